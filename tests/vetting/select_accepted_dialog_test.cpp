// The accepted-subcontractor dialog: the texts of a row and which
// subcontractor a radio button chooses.
#include "vetting/select_accepted_dialog.h"

#include <gtest/gtest.h>

using namespace vetting;

TEST(SelectAcceptedRows, RowTextsAndTheShareOfTheEstimate) {
  SUBBYDETAILS d;
  d.Name = "Sparks";
  d.Quotation = 10000;
  d.Discount = 5;
  d.Discounted = 9500;
  ACCEPTEDROW r = AcceptedRowTexts(d, 4750, 19000);
  EXPECT_EQ(r.name, "Sparks");
  EXPECT_EQ(r.quote, "10000.0");
  EXPECT_EQ(r.discount, "5.0");
  EXPECT_EQ(r.adjusted, "9500.0");
  EXPECT_EQ(r.vetted, "4750.0");
  EXPECT_EQ(r.share, "25.00");
  // No estimate: the share stays empty rather than dividing by zero.
  EXPECT_EQ(AcceptedRowTexts(d, 4750, 0).share, "");
}

// A slot with nobody in it is a blank row; a slot with figures but no name
// still shows them.
TEST(SelectAcceptedRows, AnEmptySlotIsBlank) {
  SUBBYDETAILS none;
  const ACCEPTEDROW blank = AcceptedRowTexts(none, 0, 19000);
  for (const std::string& t : {blank.name, blank.quote, blank.discount, blank.adjusted, blank.vetted, blank.share})
    EXPECT_EQ(t, "");
  EXPECT_EQ(AcceptedRowTexts(none, 3900, 4000).vetted, "3900.0");
  EXPECT_EQ(AcceptedRowTexts(none, 3900, 4000).share, "97.50");
}

TEST(SelectAcceptedRows, AmpersandsInNamesShowAsThemselves) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {{"Weatherseal & Co", "Weatherseal && Co"}, {"A&B&&C", "A&&B&&&&C"}, {"&", "&&"}, {"Plain", "Plain"}};
  for (const Case& c : cases) EXPECT_EQ(ControlText(c.name), c.text) << c.name;
  SUBBYDETAILS d;
  d.Name = "Weatherseal & Co";
  EXPECT_EQ(AcceptedRowTexts(d, 0, 0).name, "Weatherseal && Co");
}

TEST(SelectAcceptedRows, OnlyTheRowRadiosChooseASubby) {
  struct Case {
    int id, subby;
  } cases[] = {{9, 1}, {16, 2}, {30, 4}, {72, 10}, {101, 14}, {1, 0}, {2, 0}, {3, 0}, {164, 0}};
  for (const Case& c : cases) EXPECT_EQ(SubbyOfRadio(c.id), c.subby) << c.id;
}
