// Tables of expressions and the values the evaluator gives them, including
// every input that it reads as 0.
#include "worksheet/evaluate.h"
#include "support/xorshift.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* text;
  double value;
};

void CheckTable(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    double out = -12345;
    double v = EvaluateExpression(cases[i].text, &out);
    EXPECT_DOUBLE_EQ(cases[i].value, v) << "\"" << cases[i].text << "\"";
    EXPECT_DOUBLE_EQ(v, out) << "\"" << cases[i].text << "\"";
  }
}

TEST(EvaluateExpression, OperatorsAndPriorities) {
  static const Case cases[] = {
      {"1+2x3", 7},     {"2x3+1", 7},      {"(1+2)x3", 9},   {"2*(3+4)", 14},
      {"2^3^2", 64},    {"10-4-3", 3},     {"8/2/2", 2},     {"-5+2", -3},
      {"5x-3", -15},    {"5--3", 8},       {"0|7", 7},       {"3|7", 3},
      {"3&0", 0},       {"3&7", 3},        {"1+2<4", 1},     {"5=5", 1},
      {"5!5", 0},       {"5!4", 1},        {"2>1", 1},       {"2<1", 0},
      {"1+2x3^2", 19},  {"2x(3+4)x2", 28}, {"((2))", 2},     {"(1+2)x(3+4)", 21},
      {"12.5", 12.5},   {".5+.25", 0.75},  {"1.5e2", 150},   {"1e-5", -4},
      {"2x3x4-1", 23},  {"1+2x3+4", 11},   {"1<2+3", 1},     {"100/8", 12.5},
      {"2+3x4^2-1", 49}, {"1-2x3<0", 1},   {"(1)", 1},       {"+5", 5},
  };
  CheckTable(cases, std::size(cases));
}

TEST(EvaluateExpression, TokensAndSilentRules) {
  static const Case cases[] = {
      // A division by zero gives 0 for that division only.
      {"5/0", 0}, {"5/0+2", 2},
      // What follows ";" is read but does not change the value.
      {"2+3;4", 5},
      // Blanks vanish; capital X is no operator; junk after digits is dropped.
      {"1 2", 12}, {"2X3", 2}, {"12abc", 12}, {"abc", 0}, {"abc+3", 3},
      // A missing last operand counts as 0.
      {"5+", 5}, {"5x", 0},
      // Only the number forms are read: no infinity, NaN or hex words.
      {"inf", 0}, {"nan+1", 1}, {"0x10", 0},
      // Other white space stays and ends the number.
      {"3\t4", 3},
  };
  CheckTable(cases, std::size(cases));
}

TEST(EvaluateExpression, WholeValueZero) {
  static const char* zeros[] = {
      "",       "=5",    "(=5)",  "5)",     "(5",      "5+(3",   "2(3)",
      "(2)(3)", "1+2)",  "(1+2",  "((1)",   "   ",     "=",      "(",
      ")",      "2x(3",  "1+(2)(3)",
  };
  for (const char* z : zeros) EXPECT_EQ(0.0, EvaluateExpression(z, nullptr)) << "\"" << z << "\"";
}

TEST(EvaluateExpression, NestingLimit) {
  auto nested = [](int n) {
    return std::string(static_cast<size_t>(n), '(') + "1" + std::string(static_cast<size_t>(n), ')');
  };
  EXPECT_EQ(1.0, EvaluateExpression(nested(9), nullptr));
  EXPECT_EQ(0.0, EvaluateExpression(nested(10), nullptr));
  // Waiting lower-priority operators count towards the same limit.
  EXPECT_EQ(1.0 + 2 * std::pow(3.0, 1), EvaluateExpression("1+2x3^1", nullptr));
  std::string deep = "1";
  for (int i = 0; i < 8; ++i) deep = "(" + deep + "+1";
  deep += std::string(8, ')');
  EXPECT_EQ(9.0, EvaluateExpression(deep, nullptr));
  std::string wrapped = "(";
  wrapped.append(nested(9)).append(")");
  EXPECT_EQ(0.0, EvaluateExpression(wrapped, nullptr));
}

TEST(EvaluateExpression, LongTextsAreReadWhole) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "1+";
  text += "1";
  EXPECT_EQ(401.0, EvaluateExpression(text, nullptr));
}

TEST(EvaluateExpression, NonFiniteResultsAreReturnedForTheFormatter) {
  EXPECT_TRUE(std::isinf(EvaluateExpression("10^400", nullptr)));
  EXPECT_TRUE(std::isinf(EvaluateExpression("1e400", nullptr)));
  EXPECT_TRUE(std::isnan(EvaluateExpression("(0-8)^0.5", nullptr)));
  // A signed exponent never reaches the number: "-" is an operator.
  EXPECT_EQ(-399.0, EvaluateExpression("1e-400", nullptr));
  EXPECT_EQ(0.0, ReadDecimalPrefix("1e-400"));
}

TEST(ReadDecimalPrefix, Forms) {
  size_t used = 99;
  EXPECT_EQ(-3.0, ReadDecimalPrefix("-3abc", &used));
  EXPECT_EQ(2u, used);
  EXPECT_EQ(1.0, ReadDecimalPrefix("1e", &used));
  EXPECT_EQ(1u, used);
  EXPECT_EQ(100.0, ReadDecimalPrefix("1e+2x", &used));
  EXPECT_EQ(4u, used);
  EXPECT_EQ(0.0, ReadDecimalPrefix("-.", &used));
  EXPECT_EQ(0u, used);
  EXPECT_EQ(5.0, ReadDecimalPrefix("5.", &used));
  EXPECT_EQ(2u, used);
}


// Short decimal texts are read without from_chars; every value must be the
// one it gives, sign of zero included.
TEST(ReadDecimalPrefix, ShortDecimalsAreFromCharsValues) {
  std::vector<std::string> texts = {"0", "-0", "0.1", "0.3", "-.5", "123456789012345", "1234567890123456",
                                    "0.000000000000001", "9007199254740993", "4.35", "1.005", "99999999999.99",
                                    "000000000000012.5", "7.", "2.675", "0.1e1"};
  testsupport::XORSHIFT next(0x243f6a8885a308d3ull);
  for (int i = 0; i < 50000; ++i) {
    std::string digits = std::to_string(next() % 1000000000000000ull);
    digits.resize(1 + next() % digits.size());
    const size_t point = next() % (digits.size() + 1);
    std::string t = digits.substr(0, point) + "." + digits.substr(point);
    if (next() % 4 == 0) t = "-" + t;
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const double got = ReadDecimalPrefix(t);
    const bool negative = t[0] == '-';
    double want = 0;
    std::string body = t.substr(negative ? 1 : 0);
    std::from_chars(body.data(), body.data() + body.size(), want, std::chars_format::general);
    if (negative) want = -want;
    EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got)) << t << ": " << got << " against " << want;
  }
}

}  // namespace
