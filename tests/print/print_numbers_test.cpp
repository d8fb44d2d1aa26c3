// Number texts of printed cells: separators, decimals, overflow and reading
// a number back.
#include <gtest/gtest.h>

#include "print/print_numbers.h"

TEST(PrintNumbers, FormatNumberInPlaceFitsOrShowsOverflow) {
  struct Case {
    const char* text;
    int decimals, width;
    const char* out;
  } cases[] = {
      {"1234.5", 2, 14, "1,234.50"},
      {"1234", 0, 19, "1,234"},
      {"12,5", 2, 14, "12,5"},          // not a plain number: as it stands
      {"J12/3", 0, 19, "J12/3"},
      {"0.00", 2, 14, ""},
      {"-1234567.891", 2, 20, "-1,234,567.89"},
      {"12345678.00", 2, 12, "12345678.00"},  // fits only without separators
      {"12345678.00", 2, 11, "12,345,678"},
      {"12345678.00", 2, 9, "12345678"},      // decimals dropped, never cut
      {"12345678.00", 2, 8, "OVF"},
      {"123456789012", 2, 30, "OVF"},
      {"5", 2, 1, ""},
      {"5", 2, 2, "5"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printnum::FormatNumberInPlace(c.text, c.decimals, c.width, true), c.out) << c.text;
  EXPECT_EQ(printnum::FormatNumber(5.0), "5.0");
  EXPECT_EQ(printnum::FormatNumber(2.50), "2.5");
  EXPECT_EQ(printnum::FormatNumber(9999999999999.0), "9999999999999.0");
  EXPECT_EQ(printnum::FormatNumber(-10000000000000.0), "OVF");
  EXPECT_DOUBLE_EQ(printnum::ReadNumber("1,234.50abc"), 1234.5);
  EXPECT_DOUBLE_EQ(printnum::ReadNumber("abc"), 0.0);
}
