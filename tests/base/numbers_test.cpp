// Tests of the number helpers: the number text and its overflow rule,
// rounding, separators, fitting a number into a column, and the small
// conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/frame_hooks.h"
#include "base/strings.h"
#include "support/xorshift.h"

namespace {

class NumbersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameHooks(nullptr);
    DefaultFrameHooks().Clear();
  }
};

TEST_F(NumbersTest, FormatNumberTable) {
  struct Case {
    double x;
    const char* text;
    int error;
  } cases[] = {
      {5, "5.0", 0},
      {2.5, "2.5", 0},
      {0, "0.0", 0},
      {-3.25, "-3.25", 0},
      {1.0 / 3, "0.3333333333", 0},
      {9999999999999.0, "9999999999999.0", 0},
      {-9999999999999.0, "-9999999999999.0", 0},
      {10000000000000.0, "OVF", kHelperTooLarge},
      {-10000000000000.0, "OVF", kHelperTooLarge},
      {-1e300, "OVF", kHelperTooLarge},  // would not fit any buffer in full
      {std::numeric_limits<double>::infinity(), "OVF", kHelperTooLarge},
      {std::nan(""), "OVF", kHelperTooLarge},
  };
  for (const auto& c : cases) {
    HelperError = 1234;
    EXPECT_STREQ(FormatNumber(c.x), c.text) << c.x;
    EXPECT_EQ(HelperError, c.error) << c.x;
  }
  EXPECT_EQ(DefaultFrameHooks().BeepCount, 5);  // one beep per overflow
  // Its length is told without printing: past the limit, -1 and no beep.
  EXPECT_EQ(-1, NumberTextLength(10000000000000.0));
  EXPECT_EQ(-1, NumberTextLength(std::nan("")));
  EXPECT_EQ(15, NumberTextLength(9999999999999.0));
  EXPECT_EQ(4, NumberTextLength(-0.0));
  EXPECT_EQ(DefaultFrameHooks().BeepCount, 5);
}

TEST_F(NumbersTest, CheckNumberLimitKeepsTheSuitesMarker) {
  double x = 99999999999.0;
  CheckNumberLimit(x);
  EXPECT_EQ(x, 99999999999.0);
  EXPECT_EQ(HelperError, 0);
  x = 99999999999.5;
  CheckNumberLimit(x);
  EXPECT_EQ(x, -1.0);
  EXPECT_EQ(HelperError, kHelperTooLarge);
  EXPECT_EQ(DefaultFrameHooks().BeepCount, 1);
  x = -1e20;  // only large positive values are marked
  CheckNumberLimit(x);
  EXPECT_EQ(x, -1e20);
}

TEST_F(NumbersTest, RoundingTable) {
  struct Case {
    double x;
    int decimals;
    double nearest, halfUp;
  } cases[] = {
      {2.005, 2, 2.0, 2.01},     // half up adds 0.0049 first
      {2.675, 2, 2.67, 2.68},    // nearest follows the printed binary value
      {0, 3, 0, 0.0},            // 0 + 0.00049 prints as 0.000
      {1234.5, 0, 1234, 1235},
      {-2.5, 0, -2, -2},         // the addition moves negatives towards zero
      {199999999999.0, 2, -1, -1},  // beyond the limit: the marker
  };
  for (const auto& c : cases) {
    double a = c.x, b = c.x;
    EXPECT_DOUBLE_EQ(RoundNumber(a, c.decimals), c.nearest) << c.x;
    EXPECT_DOUBLE_EQ(a, c.nearest);
    EXPECT_DOUBLE_EQ(RoundHalfUp(b, c.decimals), c.halfUp) << c.x;
  }
}

TEST_F(NumbersTest, RoundTextAndSeparatorsTable) {
  struct Case {
    const char* text;
    int decimals;
    const char* rounded;
    const char* withCommas;
  } cases[] = {
      {"3.14159", 2, "3.14", "3.14"},
      {"0.001", 2, "", ""},
      {"abc", 1, "", ""},
      {"1234567.891", 2, "1234567.89", "1,234,567.89"},
      {"-123", 0, "-123", "-123"},
      {"-1234", 0, "-1234", "-1,234"},
      {"123456", 0, "123456", "123,456"},
      {"1000", 1, "1000.0", "1,000.0"},
      {"999", 0, "999", "999"},
  };
  for (const auto& c : cases) {
    char a[40], b[40];
    std::snprintf(a, sizeof a, "%s", c.text);
    std::snprintf(b, sizeof b, "%s", c.text);
    EXPECT_STREQ(RoundText(a, c.decimals), c.rounded) << c.text;
    EXPECT_STREQ(FormatNumberTextWithCommas(b, c.decimals), c.withCommas) << c.text;
  }
  EXPECT_STREQ(FormatDoubleWithCommas(1234567.891, 2), "1,234,567.89");
  EXPECT_STREQ(FormatDoubleWithCommas(-1234567, 0), "-1,234,567");
  EXPECT_STREQ(FormatDoubleWithCommas(-1e200, 2), "OVF");  // never cut to a wrong number
  char small[6] = "1";
  EXPECT_STREQ(RoundText(small, 6), "OVF");  // 1.000000 has no room
}

TEST_F(NumbersTest, FormatNumberInPlaceTable) {
  struct Case {
    const char* text;
    int decimals, width, commas;
    const char* result;
  } cases[] = {
      {"12,5", 2, 10, 0, "12,5"},             // not a number: unchanged
      {"0.00", 2, 10, 0, ""},
      {"123456.78", 2, 10, 0, "123456.78"},
      {"1234.5678", 2, 7, 0, "1234.5"},       // decimals may go
      {"123456.78", 2, 6, 0, "OVF"},          // whole digits never go
      {"12345678.00", 2, 9, 0, "12345678"},
      {"123456.78", 2, 7, 0, "123456"},
      {"1234567.89", 2, 9, 0, "1234567"},     // no point left dangling
      {"-1234.5678", 3, 7, 0, "-1234"},
      {"1234567", 0, 10, 1, "1,234,567"},
      {"1234567", 0, 9, 1, "1234567"},        // separators only when they fit
      {"  -5", 1, 10, 0, "-5.0"},
      {"+7.26", 1, 10, 0, "7.3"},
      {"999999999999", 0, 20, 0, "OVF"},      // beyond the number limit
      {"5", 0, 1, 0, "OVF"},
  };
  for (const auto& c : cases) {
    char text[40];
    std::snprintf(text, sizeof text, "%s", c.text);
    EXPECT_STREQ(FormatNumberInPlace(text, c.decimals, c.width, c.commas), c.result)
        << c.text << " width " << c.width;
  }
}

TEST_F(NumbersTest, SmallConversions) {
  struct Letter {
    int n;
    char c;
  } letters[] = {{1, 'A'}, {26, 'Z'}, {27, 'a'}, {40, 'n'}};
  for (const auto& l : letters) EXPECT_EQ(ColumnLetter(l.n), l.c) << l.n;

  // marker 1 + underline + 2 bold + 4 italic; attributes 2, 3, 4, 5 normal
  struct Marker {
    int marker;
    int underline, bold, italic, normal;
  } markers[] = {{1, 0, 0, 0, 1}, {2, 1, 0, 0, 0}, {3, 0, 1, 0, 0}, {5, 0, 0, 1, 0},
                 {8, 1, 1, 1, 0}, {9, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
  for (const auto& m : markers) {
    EXPECT_EQ(MarkerHasAttribute(m.marker, 2), m.underline) << m.marker;
    EXPECT_EQ(MarkerHasAttribute(m.marker, 3), m.bold) << m.marker;
    EXPECT_EQ(MarkerHasAttribute(m.marker, 4), m.italic) << m.marker;
    EXPECT_EQ(MarkerHasAttribute(m.marker, 5), m.normal) << m.marker;
  }
  struct Shade {
    int shade;
    uint16_t v;
  } shades[] = {{0, 255}, {5, 204}, {25, 0}, {12, 132}};
  for (const auto& s : shades) {
    COLOUR c;
    ShadeColour(&c, s.shade);
    EXPECT_EQ(c, (COLOUR{s.v, s.v, s.v})) << s.shade;
  }
  EXPECT_EQ(Min(3, -2), -2);
  EXPECT_EQ(Max(3, -2), 3);
}

}  // namespace

namespace {

// Whatever the value, width and decimals, a fitted number keeps every
// whole digit: it is "OVF", empty for zero, or a text of at most width - 1
// characters whose whole part is that of the rounded value.
TEST_F(NumbersTest, FittedNumbersNeverLoseWholeDigits) {
  testsupport::XORSHIFT next(0x9e3779b97f4a7c15ull);
  for (int i = 0; i < 20000; ++i) {
    const int digits = static_cast<int>(next() % 12);
    double value = static_cast<double>(next() % 1000000007) / std::pow(10.0, static_cast<int>(next() % 8));
    value *= std::pow(10.0, digits % 6);
    if (next() % 3 == 0) value = -value;
    const int decimals = static_cast<int>(next() % 5);
    const int width = 1 + static_cast<int>(next() % 14);
    const int commas = static_cast<int>(next() % 2);
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    const std::string given = text;
    FormatNumberInPlace(text, decimals, width, commas);
    const std::string out = text;
    if (out == "OVF") continue;
    double rounded = std::stod(given);  // the value the text holds
    RoundNumber(rounded, decimals);
    if (out.empty()) {
      EXPECT_EQ(rounded, 0.0) << given;
      continue;
    }
    EXPECT_LE(static_cast<int>(out.size()), width - 1) << given << " width " << width;
    std::string plain;
    for (char c : out)
      if (c != ',') plain.push_back(c);
    EXPECT_EQ(std::trunc(std::stod(plain)), std::trunc(rounded)) << given << " -> " << out;
  }
}

}  // namespace

namespace {

// The number text and the rounding are printf's "%.10f" and "%.*f" forms in
// the C locale, however they are produced: awkward values (ties, values
// just either side of a tie, the limits, negative zero) and a large random
// set agree with printf itself.
TEST_F(NumbersTest, NumberTextsAreThePrintfForms) {
  auto printed = [](const char* format, int decimals, double x) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, decimals, x);
    return std::string(buf);
  };
  auto expectedText = [&](double x) {
    std::string s = printed("%.*f", 10, x);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s += '0';
    return s;
  };
  std::vector<double> values = {0.125,          0.375,          2.5,          -2.5,        0.05,
                                1.005,          1.015,          -0.0,         0.00000000005, 0.000000000049999,
                                1e-11,          9999999999999.0, 99999999999.0, 123456789.123456789,
                                0.1 + 0.2,      1.0 / 3,        2.0 / 3,      5e-7,        4.9999999e-7};
  values.push_back(std::nextafter(0.125, 1.0));
  values.push_back(std::nextafter(0.125, 0.0));
  // The smallest and largest magnitudes, and halves of the tenth decimal
  // (odd multiples of 1/2048 end in a 5 at the eleventh).
  for (double v : {5e-324, -5e-324, 2.2250738585072014e-308, 1e-300, std::nextafter(9999999999999.0, 0.0),
                   8796093022208.5, 4398046511103.75, 1.0 / 2048, 3.0 / 2048, -5.0 / 2048, 9999999999998.9995,
                   0.99999999995, 0.999999999949999, 9.99999999995, -99.999999999951})
    values.push_back(v);
  testsupport::XORSHIFT next(0x243f6a8885a308d3ull);
  for (int i = 0; i < 50000; ++i) {
    double v = static_cast<double>(next() % 100000000007ull) / std::pow(10.0, static_cast<int>(next() % 12));
    if (next() % 4 == 0) v = -v;
    if (next() % 8 == 0) v = static_cast<double>(next() % 2000) / 8 + 0.0;  // exact ties
    if (next() % 8 == 1) v = static_cast<double>(2 * (next() % 10000000000000ull) + 1) / 2048;  // ties at ten
    if (next() % 16 == 2) v = std::ldexp(static_cast<double>(next() % (1ull << 43)), -static_cast<int>(next() % 120));
    values.push_back(v);
  }
  int wrong = 0;
  for (double x : values) {
    if (std::string(FormatNumber(x)) != expectedText(x) && ++wrong < 10)
      ADD_FAILURE() << "FormatNumber(" << printed("%.*e", 17, x) << ") = " << FormatNumber(x);
    if (NumberTextLength(x) != static_cast<int>(expectedText(x).size()) && ++wrong < 10)
      ADD_FAILURE() << "NumberTextLength(" << printed("%.*e", 17, x) << ") = " << NumberTextLength(x);
    for (int decimals : {0, 1, 2, 3, 4, 6}) {
      if (std::fabs(x) > 99999999999.0) continue;
      double rounded = x;
      RoundNumber(rounded, decimals);
      char text[64];
      std::snprintf(text, sizeof text, "%s", printed("%.*f", decimals, x).c_str());
      if (rounded != std::strtod(text, nullptr) && ++wrong < 10)
        ADD_FAILURE() << "RoundNumber(" << printed("%.*e", 17, x) << ", " << decimals << ") = " << rounded;
    }
  }
  EXPECT_EQ(0, wrong);
}

}  // namespace
