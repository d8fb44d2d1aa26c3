// Which lines of a vetting sheet make the items of its CITE bill.
#include "vetting/cite_sheet.h"

#include <gtest/gtest.h>

using namespace vetting;

TEST(CiteSheetItems, RunsOfBillItemLinesMakeItems) {
  std::vector<CITEROW> rows = {
      {1, "B", "A1", "Brick wall", "m2", "85"},
      {2, "B", "", "in cement mortar", "", ""},
      {3, "W1", "A1", "Labourer", "hr", "12"},   // a resource line ends the item
      {4, "", "", "", "", ""},
      {5, "B", "A2", "Roof", "m2", "140#"},     // a marked quantity
      {6, "B", "A3", "Gutter", "m", "40"},      // no line between: the same item
      {7, "", "", "", "", ""},
      {8, "B", "", "", "", ""},                // an item without reference
      {9, "K", "", "", "", ""},
      {10, "B", "A9", "Last item", "nr", "1"},  // open at the end of the sheet
  };
  std::vector<CITESHEETITEM> items = CiteItems(rows);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].firstRow, 1);
  EXPECT_EQ(items[0].reference, "A1");
  EXPECT_EQ(items[0].description, "Brick wall in cement mortar ");
  EXPECT_EQ(items[0].unit, "m2");
  EXPECT_EQ(items[0].quantity, "85");
  EXPECT_EQ(items[1].firstRow, 5);
  EXPECT_EQ(items[1].reference, "A3") << "the last reference of the run";
  EXPECT_EQ(items[1].description, "Roof Gutter ");
  EXPECT_EQ(items[1].unit, "m");
  EXPECT_EQ(items[1].quantity, "40");
  EXPECT_EQ(items[2].firstRow, 8);
  EXPECT_EQ(items[2].reference, "");
  EXPECT_EQ(items[2].description, " ");
  EXPECT_EQ(items[3].firstRow, 10);
  EXPECT_EQ(items[3].description, "Last item ");
  // The marker of a changed quantity never reaches the bill.
  EXPECT_EQ(CiteItems({{1, "B", "X", "d", "m", "140#"}, {2, "", "", "", "", ""}})[0].quantity, "140");
  EXPECT_TRUE(CiteItems({{1, "W", "", "", "", ""}}).empty());
}
