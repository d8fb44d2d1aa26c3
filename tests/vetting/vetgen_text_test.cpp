// Generation's quick number texts against the acceptance's own helpers:
// awkward values by name, then a sweep of random ones.
#include "vetting/vetgen_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/strings.h"
#include "vetting/tagging.h"

namespace {

// Comparing bytes tells -0.0 from 0.0, which == would call equal, and lets a NaN match a NaN of
// the same bits, which == would refuse.
bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(VetgenTextTest, NumbersAreFormatNumbersBytes) {
  const double inf = std::numeric_limits<double>::infinity();
  // The values crowd where rounding or a choice of method can turn: around 5e-11 and 1e-10, on
  // both sides of 2^19 = 524288, and near 1e13. Infinities, a NaN and the smallest denormal
  // follow.
  const double values[] = {
      0,          -0.0,        0.1,          -0.1,         0.5,          1.5,         2.5,
      0.005,      1e-10,       -1e-10,       5e-11,        4.9999e-11,   1.5e-10,     2.5e-10,
      1e-11,      -1e-12,      123.456,      0.1 + 0.2,    1.0 / 3,      -2.0 / 3,    99.99999999995,
      524287.99999999994,      524288.0,     -524288.0,    524288.1,     1e6 + 0.1,   123456789.123,
      1e13,       9999999999999.0,           10000000000000.0,           -1e14,       1e300,
      inf,        -inf,        std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::denorm_min(), std::ldexp(1.0, -34),   std::ldexp(1.0, 19) - std::ldexp(1.0, -34),
  };
  for (double v : values) {
    // HelperError is shared state, so both calls start from the same marker. Had one helper
    // cleared it and the other left it alone, the comparison below would see 0 against 99.
    HelperError = 99;
    const std::string quick = vetting::QuickFormatNumber(v);
    const int quickError = HelperError;
    HelperError = 99;
    EXPECT_EQ(quick, std::string(FormatNumber(v))) << v;
    EXPECT_EQ(quickError, HelperError) << v;
  }
}

TEST(VetgenTextTest, NumbersAgreeOverRandomValues) {
  // A fixed seed makes a failure repeatable. The engine's sequence is set by the standard but the
  // distributions are the library's own, so another standard library may try other values.
  std::mt19937_64 random(29);
  // Drawing the exponent rather than the value gives each power of ten the same share. A uniform
  // draw up to 1e7 would hardly ever give a small number.
  std::uniform_real_distribution<double> exponent(-12, 7);
  std::uniform_int_distribution<long> cents(-100000000, 100000000);
  std::uniform_int_distribution<int> places(0, 6);
  for (int i = 0; i < 300000; ++i) {
    double v;
    switch (i % 3) {
      case 0: v = (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random)); break;
      // Amounts and quantities as typed, and what sums and products of them give.
      case 1: v = static_cast<double>(cents(random)) / std::pow(10.0, places(random)); break;
      // Dividing by 7 gives products that are seldom short decimals: 2.50 times 10 / 7 is 3.571428
      // and so on. The remainder keeps the sign of its dividend, so both factors can be negative.
      default: v = static_cast<double>(cents(random)) / 100 * (static_cast<double>(cents(random) % 1000) / 7); break;
    }
    ASSERT_EQ(vetting::QuickFormatNumber(v), std::string(FormatNumber(v))) << v;
  }
}

// Texts of up to six decimals are made from the digits alone: they must be
// the shortest texts exactly, at the edges of six decimals, of 2^19 and of
// a product's rounding, and over a sweep of typed-looking values and their
// neighbours.
TEST(VetgenTextTest, FewDecimalTextsAreTheShortestTexts) {
  // Three texts must agree: the quick one, the one made by the general method and the helper's.
  // The first two must also leave the same HelperError.
  auto same = [](double v) {
    HelperError = 99;
    const std::string quick = vetting::QuickFormatNumber(v);
    const int quickError = HelperError;
    HelperError = 99;
    const std::string general = vetting::QuickFormatNumberByChars(v);
    // The order matters: HelperError is compared before FormatNumber runs, since that call could
    // change it.
    return quick == general && quickError == HelperError && quick == std::string(FormatNumber(v));
  };
  // Beside the typed-looking values stand halves of the sixth decimal, such as 0.0000005, and the
  // doubles next to 0.5, 0.000001 and 524288, which need many more digits than the number they lie
  // beside.
  const double values[] = {
      0,          -0.0,       1,          -1,           10,          0.000001,   -0.000001,  0.0000005,
      0.0000015,  0.0000001,  0.123456,   0.1234565,    0.1234567,   1.999999,   1.9999995,  0.1 + 0.2,
      0.3,        2.675,      1.005,      4.35,         0.07,        100.01,     99.999999,  524287.999999,
      524287.5,   524288.0,   -524287.75, 1234.5678,    1234.56789,  0.0001,     5e-7,       4.9999999e-7,
      std::nextafter(0.5, 1.0), std::nextafter(0.5, 0.0), std::nextafter(524288.0, 0.0),
      std::nextafter(0.000001, 1.0), 33.333333, 1.0 / 3, 2.0 / 3, 0.1 * 3, 1e-6 * 7,
  };
  for (double v : values) EXPECT_TRUE(same(v)) << v;
  std::mt19937_64 random(30);
  // Read as millionths, the limits are 524287.999999 either way, the last six-decimal value below
  // 2^19.
  std::uniform_int_distribution<long long> digits(-524287999999LL, 524287999999LL);
  for (int i = 0; i < 300000; ++i) {
    const int places = static_cast<int>(random() % 9);
    // The whole-number division drops the digits beyond the wanted places. With 123456789012 and
    // two places, 12345678 is left and v becomes 123456.78.
    double v = static_cast<double>(digits(random) / static_cast<long long>(std::pow(10, 6 - std::min(places, 6)))) /
               std::pow(10.0, std::min(places, 6));
    // Seven or eight places replace the value just made, so that texts too long for the
    // six-decimal method are tried too: 123456789012 with seven places is 12345.6789012.
    if (places > 6) v = static_cast<double>(digits(random)) / std::pow(10.0, places);
    // The neighbours of a typed value are not typed values.
    if (i % 5 == 0) v = std::nextafter(v, random() & 1 ? 1e9 : -1e9);
    // The factor runs from 0 to 124.875 in eighths, so some products pass 2^19 and some are zero,
    // of either sign.
    if (i % 7 == 0) v = v * (static_cast<double>(random() % 1000) / 8);
    ASSERT_TRUE(same(v)) << v;
  }
}

TEST(VetgenTextTest, RateCellsAreTheHelpersBytes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Among the pairs are zero quantities of both signs and quotients beyond the range of a double,
  // such as 1e308 / 1e-308, besides costs that are themselves infinite or NaN.
  struct Case {
    double cost, quantity;
  } cases[] = {
      {100, 3},          {-100, 3},          {0, 5},          {-0.0, 5},        {5, 0},
      {5, -0.0},         {0.005, 1},         {0.0000005, 1},  {0.0000015, 1},   {0.0000025, 1},
      {2.5, 1},          {0.5, 1},           {1.5, 1},        {-0.5, 1},        {1e-9, 1},
      {-1e-9, 1},        {1e-300, 1e-10},    {1e15, 1},       {123456789.987654, 1}, {1e300, 1},
      {-1e300, 1e-10},   {1e308, 1e-308},    {9.9999995, 1},  {99999.9999995, 1}, {0.1 + 0.2, 1},
      {inf, 1},          {-inf, 1},          {nan, 1},        {1, 3},           {2, 3},
      {12.345, 0.001},   {1234567, 0.5},     {-9999999.5, 1}, {4.35, 1},        {1.005, 1},
  };
  // Narrow widths force the cell to cope with a rate that does not fit. The steps from 62 to 65
  // would show a change of behaviour around 64 characters.
  for (int width : {1, 2, 3, 4, 5, 8, 12, 16, 30, 62, 63, 64, 65, 120, 255})
    for (const Case& c : cases)
      EXPECT_EQ(vetting::QuickAcceptedRateCell(c.cost, c.quantity, width),
                vetting::AcceptedRateCell(c.cost, c.quantity, width))
          << c.cost << " / " << c.quantity << " width " << width;
}

// Rates a text of up to six decimals reads back as are printed from their
// digits when the six-decimal text fits: at the edge of the width, at the
// seventh decimal, negative, and over typed costs and quantities.
TEST(VetgenTextTest, FewDecimalRatesAreTheHelpersBytes) {
  // 1 / 64 is 0.015625 and uses all six decimals, while 1 / 2e6 is 0.0000005 and needs a seventh,
  // so the pairs fall on both sides of the limit.
  struct Case {
    double cost, quantity;
  } cases[] = {
      {25, 10},         {-25, 10},       {7.5, 3},        {1, 8},          {1, 64},           {1, 1e6},
      {1, 2e6},         {3, 2e6},        {524287.5, 1},   {524288, 1},     {-524287.999999, 1}, {0.000001, 1},
      {0.0000005, 1},   {1.2345675, 1},  {12345.678901, 1}, {99999.999999, 1}, {2.675, 1},     {0.1 + 0.2, 1},
  };
  // The widths lie around the lengths of the six-decimal texts: 0.125000 takes 8 characters,
  // 12345.678901 takes 12 and -524287.999999 takes 14.
  for (int width : {1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 20})
    for (const Case& c : cases)
      EXPECT_EQ(vetting::QuickAcceptedRateCell(c.cost, c.quantity, width),
                vetting::AcceptedRateCell(c.cost, c.quantity, width))
          << c.cost << " / " << c.quantity << " width " << width;
  std::mt19937_64 random(32);
  // Most of these divide whole cents into a short decimal: 0.01 / 16 is 0.000625. With 3 and 7 the
  // quotient mostly never ends, which keeps the general method in the sweep.
  const double quantities[] = {1, 2, 4, 5, 8, 10, 16, 20, 25, 0.5, 0.25, 0.125, 1.25, 2.5, 40, 100, 3, 7};
  for (int i = 0; i < 200000; ++i) {
    // The cast comes before the subtraction because the engine's numbers are unsigned and would
    // wrap round instead of going below zero.
    const double cost = static_cast<double>(static_cast<long long>(random() % 200000000) - 100000000) / 100;
    const double quantity = quantities[random() % std::size(quantities)] * (random() % 3 ? 1 : -1);
    const int width = static_cast<int>(random() % 16) + 1;
    ASSERT_EQ(vetting::QuickAcceptedRateCell(cost, quantity, width), vetting::AcceptedRateCell(cost, quantity, width))
        << cost << " / " << quantity << " width " << width;
  }
}

TEST(VetgenTextTest, RateCellsAgreeOverRandomValues) {
  std::mt19937_64 random(25);
  // The quantity takes a third of such an exponent and is rounded to three decimals, so 6 gives
  // 100, and anything below about -9.9 gives 0. Division by zero is therefore part of the sweep.
  std::uniform_real_distribution<double> exponent(-12, 16);
  std::uniform_int_distribution<int> widths(1, 20);
  for (int i = 0; i < 200000; ++i) {
    const double cost = (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random));
    // Quantities as surveyors type them: a few decimals, sometimes whole.
    const double quantity = std::round(std::pow(10.0, exponent(random) / 3) * 1000) / 1000;
    const int width = widths(random);
    ASSERT_EQ(vetting::QuickAcceptedRateCell(cost, quantity, width), vetting::AcceptedRateCell(cost, quantity, width))
        << cost << " / " << quantity << " width " << width;
  }
}

TEST(VetgenTextTest, LeadingNumbersAreTheHelpersValues) {
  // The texts cover exponents without digits, values too large or too small for a double, words
  // and hexadecimal that a C library reader may accept, and 9007199254740993, which is 2^53 + 1
  // and has no double of its own.
  const char* texts[] = {
      "",          " ",        "12",         "12.50",      "-12.5",     "+7",        "-0",         "-0.000",
      "0.005",     "  3.25#",  "\t4",        " \t 5",      "12.0#",     "1e3",       "1E-3x",      "1e",
      "1e+",       "2e-",      ".5",         "5.",         "-.5",       "-.",        ".",          "-",
      "abc",       "0x10",     "inf",        "nan",        "1e400",     "-1e400",    "1e-400",     "-1e-400",
      "4.9e-324",  "2.2250738585072011e-308", "1.7976931348623157e308",  "1.7976931348623159e308",
      "123456789012345678901234567890", "0.1000000000000000055511151231257827",
      "9007199254740993", "1,234.5",  "12 34",      "--5",       "+-5",       "1.2.3",     "  -  4",
  };
  for (const char* t : texts)
    EXPECT_TRUE(SameDouble(vetting::QuickLeadingNumber(t), vetting::LeadingNumber(t)))
        << "'" << t << "': " << vetting::QuickLeadingNumber(t) << " against " << vetting::LeadingNumber(t);
  // A zero byte ends the text, as it ends the C string the helper reads.
  const std::string withZero("12\0" "34", 5);
  // The length is given because a string built from the pointer alone would end at the zero. The
  // literal is in two parts because \034 in one piece would be a single octal character.
  EXPECT_TRUE(SameDouble(vetting::QuickLeadingNumber(withZero), vetting::LeadingNumber(withZero)));
}

// Texts of up to 15 digits are read by one division: at 15 and 16 digits,
// with the point anywhere among them, leading zeros, signs and a marker.
TEST(VetgenTextTest, ShortDecimalTextsReadAsTheHelperReadsThem) {
  // Fifteen digits stay below 2^53 and the power of ten is exact as well, so one division rounds
  // correctly. Sixteen digits may not fit: 9999999999999999 has no exact double, and
  // 4503599627370496.5 lies halfway between two.
  const char* texts[] = {
      "999999999999999",  "9999999999999999", "0.999999999999999", "0.9999999999999999", "123456789012345.",
      ".123456789012345", "000000000000000001", "0.000000000000001", "-0.000",   "1.7976931348623157",
      "4503599627370497", "4503599627370496.5", "2.675",            "150.0#",   "-12.5x",
  };
  for (const char* t : texts)
    EXPECT_TRUE(SameDouble(vetting::QuickLeadingNumber(t), vetting::LeadingNumber(t))) << t;
  std::mt19937_64 random(34);
  for (int i = 0; i < 300000; ++i) {
    const int count = static_cast<int>(random() % 17) + 1;
    std::string t = random() % 4 ? "" : "-";
    // The point may fall before any digit or after the last. In the latter case the loop never
    // reaches it and the text stays whole: five digits with point 2 give 12.345, with point 5 they
    // give 12345.
    const int point = static_cast<int>(random() % (count + 1));
    for (int d = 0; d < count; ++d) {
      if (d == point) t.push_back('.');
      t.push_back(static_cast<char>('0' + random() % 10));
    }
    ASSERT_TRUE(SameDouble(vetting::QuickLeadingNumber(t), vetting::LeadingNumber(t))) << t;
  }
}

TEST(VetgenTextTest, LeadingNumbersAgreeOverRandomTexts) {
  std::mt19937_64 random(26);
  // The digits are repeated so that five picks in six are digits. With equal shares most texts
  // would break off after a character or two and test little.
  const std::string alphabet = "0123456789012345678901234567890123456789.-+eE #x";
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> lengths(0, 24);
  std::uniform_real_distribution<double> exponent(-30, 30);
  // The longest text is a %.4f of nearly 1e30, below 40 characters with its sign, so nothing is
  // cut off.
  char printed[64];
  for (int i = 0; i < 200000; ++i) {
    std::string t;
    // Odd rounds make random characters, possibly none. Even rounds print numbers, by turns with
    // four decimals and with 17 digits; four decimals turn a tiny negative number into -0.0000,
    // whose sign must survive the reading.
    if (i % 2) {
      for (int n = lengths(random); n > 0; --n) t.push_back(alphabet[pick(random)]);
    } else {
      // Numbers as the program prints them, with all their digits.
      std::snprintf(printed, sizeof printed, i % 4 ? "%.17g" : "%.4f",
                    (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random)));
      t = printed;
    }
    ASSERT_TRUE(SameDouble(vetting::QuickLeadingNumber(t), vetting::LeadingNumber(t))) << "'" << t << "'";
  }
}

}  // namespace
