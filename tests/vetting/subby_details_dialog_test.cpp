// The subcontractor details dialog's figures: the discounted quote and the
// value of the discount as the quotation, the % discount or the value is
// typed.
#include "vetting/subby_details_dialog.h"

#include <gtest/gtest.h>

using namespace vetting;

TEST(SubbyDetailsFigures, QuotationAndDiscountGiveTheDiscountedQuote) {
  struct Case {
    const char* quotation;
    const char* discount;
    const char* discounted;
    const char* value;
  } cases[] = {
      {"10,000", "5", "9,500.00", "500.00"},
      // A figure of 0 shows empty, as every formatted figure of the program.
      {"10000", "0", "10,000.00", ""},
      {"1,234.5", "10", "1,111.05", "123.45"},
      {"", "5", "", ""},                  // nothing typed counts 0
      {"abc", "x", "", ""},               // nor does what cannot be read
      {"2000", "-5", "2,100.00", "-100.00"},
  };
  for (const Case& c : cases) {
    DISCOUNTTEXTS t = FromQuotationAndDiscount(c.quotation, c.discount);
    EXPECT_EQ(t.discounted, c.discounted) << c.quotation << " " << c.discount;
    EXPECT_EQ(t.value, c.value) << c.quotation << " " << c.discount;
  }
}

TEST(SubbyDetailsFigures, ValueOfDiscountGivesThePercentage) {
  struct Case {
    const char* quotation;
    const char* value;
    const char* discount;  // nullptr: the field is left as it is
    const char* discounted;
  } cases[] = {
      {"10000", "1,000", "10.0000", "9,000.00"},
      {"10000", "1,600.00", "16.0000", "8,400.00"},
      {"0", "500", nullptr, "-500.00"},   // no quotation: no percentage
      {"", "", nullptr, ""},
  };
  for (const Case& c : cases) {
    VALUETEXTS t = FromValueOfDiscount(c.quotation, c.value);
    if (c.discount) {
      ASSERT_TRUE(t.discount.has_value()) << c.quotation;
      EXPECT_EQ(*t.discount, c.discount);
    } else {
      EXPECT_FALSE(t.discount.has_value()) << c.quotation;
    }
    EXPECT_EQ(t.discounted, c.discounted);
  }
}

TEST(SubbyDetailsFigures, TypedFiguresLoseTheirSeparators) {
  EXPECT_DOUBLE_EQ(FigureOf("1,234,567.5"), 1234567.5);
  EXPECT_DOUBLE_EQ(FigureOf(" 12"), 12);
  EXPECT_DOUBLE_EQ(FigureOf("-"), 0);
}

TEST(SubbyDetailsFigures, OnlyFiguresReadAsFigures) {
  struct CASE {
    const char* text;
    std::optional<double> want;
  };
  const CASE cases[] = {
      {"4650", 4650.0},      {"4,650.00", 4650.0}, {" 12 ", 12.0},  {"", 0.0},          {"   ", 0.0},
      {"-500", -500.0},      {"2.5", 2.5},         {"abc", std::nullopt}, {"4,800x", std::nullopt},
      {"12 34", std::nullopt}, {"-", std::nullopt}, {".", std::nullopt}, {"nan", std::nullopt},
  };
  for (const CASE& c : cases) EXPECT_EQ(vetting::ReadFigure(c.text), c.want) << "'" << c.text << "'";
}
