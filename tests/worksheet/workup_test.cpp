// Workup sheets inside their masters: links, headings, titles, values.
#include <cstring>

#include "kinds_fixture.h"
#include "worksheet/ews.h"
#include "worksheet/workup.h"

using namespace kindstest;

namespace {

class KindsWorkupTest : public KindsTest {};

TEST_F(KindsWorkupTest, QuantityWorkupOfAThreeLineItemLinksAndHeadsWithTheItem) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 2);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  int first = RowOf(sheet, sheet.BQREF, "B1");
  ASSERT_GT(first, 0);
  int last = first + 2;
  std::string link = Cell(sheet, last, sheet.QTY);
  ASSERT_EQ(link[0], '`');
  EXPECT_DOUBLE_EQ(sheet.CellValue(last, sheet.QTY), 17.2);
  // The chain lives inside the section's file: its header record is a
  // record of that file.
  int header = std::atoi(link.c_str() + 1);
  EXPECT_GE(header, 3);
  EXPECT_LE(header, sheet.Highest);

  sheet.GotoRow(last);
  sheet.CurrentColumn = sheet.QTY;
  QWUS workup(&sheet, link.c_str() + 1, 0, 0);
  EXPECT_EQ(workup.Kind, WSK_QUANTITY);
  EXPECT_STREQ(workup.Heading.Line1, "B1::Excavate trenches for foundations");
  EXPECT_STREQ(workup.Heading.Line2, "not exceeding 1.0 m deep");
  EXPECT_STREQ(workup.Title, "Editing Quantity Workup");
  EXPECT_EQ(workup.Def.LastColumn, 6);
  EXPECT_EQ(workup.Def.Lines, 15);
  EXPECT_EQ(sheet.CurrentRow, last);
  ASSERT_TRUE(workup.Open(RF_READ));
  EXPECT_EQ(workup.Rows, 3);
  EXPECT_EQ(Cell(workup, 2, workup.DESCRIPTION), "Rear wall");
  workup.Close();
  sheet.Close();
}

TEST_F(KindsWorkupTest, NewQuantityWorkupOnAnEmptyCellTakesTheNextRecord) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 1);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  int row = RowOf(sheet, sheet.BQREF, "A1");
  sheet.GotoRow(row);
  sheet.SetCell(row, sheet.QTY, "");
  sheet.CurrentColumn = sheet.QTY;
  const int next = sheet.Highest + 1;
  WS* child = sheet.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(child, nullptr);
  auto* workup = dynamic_cast<QWUS*>(child);
  ASSERT_NE(workup, nullptr);
  EXPECT_EQ(Cell(sheet, row, sheet.QTY), "`" + std::to_string(next));
  // A single-row item: empty first line, reference and description on the second.
  EXPECT_STREQ(workup->Heading.Line1, "");
  EXPECT_STREQ(workup->Heading.Line2, "A1::Site establishment");
  FormulaServices().EndChildEdit(sheet, child->SlotIndex);
  sheet.Close();
}

TEST_F(KindsWorkupTest, RateWorkupTitlesFollowTheParentColumn) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 2);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  int row = RowOf(sheet, sheet.BQREF, "B2");
  sheet.GotoRow(row);
  sheet.CurrentColumn = sheet.RATE;
  RWUS rate(&sheet, "100", 0, 0);
  EXPECT_STREQ(rate.Title, "Rate Workup Sheet");
  EXPECT_EQ(rate.DisplaySlot, 4);
  sheet.CurrentColumn = sheet.COST;
  RWUS cost(&sheet, "100", 1, 0);
  EXPECT_STREQ(cost.Title, "Cost Workup Sheet");
  EXPECT_EQ(cost.DisplaySlot, 5);
  RWUS none(&sheet, "", 1, 1);
  EXPECT_STREQ(none.Title, "Workup Sheet");
  // The estimate sheet has no window: no unit and quantity heading.
  EXPECT_STREQ(cost.Heading.Unit, "");
  EXPECT_EQ(rate.Def.FirstColumn, rate.RC);
  EXPECT_EQ(rate.Def.LastColumn, rate.RATE);
  EXPECT_EQ(rate.Def.Left, 2);
  EXPECT_EQ(cost.Def.Left, 4);
  sheet.Close();
}

TEST_F(KindsWorkupTest, RateWorkupFromTheLibraryHeadsWithTheResourceCode) {
  fixture::FIXTUREPROJECT& p = Demo();
  RCF library(&p);
  ASSERT_TRUE(library.Open(RF_READ));
  int row = RowOf(library, library.RC, "MORTAR");
  library.GotoRow(row);
  library.CurrentColumn = library.RATE;
  RWUS workup(&library, Cell(library, row, library.RATE).c_str() + 1, 0, 0);
  EXPECT_STREQ(workup.Heading.Line1, "");
  EXPECT_STREQ(workup.Heading.Line2, "MORTAR::Cement mortar 1:3");
  EXPECT_STREQ(workup.Heading.Unit, "m3");
  library.Close();
}

TEST_F(KindsWorkupTest, RateChainGivesTheParentItsRateAndCost) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 2);
  ASSERT_TRUE(sheet.Open(RF_READ));
  int row = RowOf(sheet, sheet.BQREF, "B2");
  // One unit of mortar: 2 hours at 5.00 and 3 bags at 4.00.
  EXPECT_DOUBLE_EQ(sheet.CellValue(row, sheet.RATE), 22.0);
  EXPECT_DOUBLE_EQ(sheet.CellValue(row, sheet.COST), 55.0);
  sheet.Close();
  // Nesting: the brick composite holds mortar, itself a composite.
  EWS walls(&p, 0, 3);
  ASSERT_TRUE(walls.Open(RF_READ));
  int c1 = RowOf(walls, walls.BQREF, "C1") + 1;
  EXPECT_NEAR(walls.CellValue(c1, walls.RATE), 1.5 * 8 + 0.06 * 450 + 0.03 * 22, 1e-9);
  walls.Close();
}

TEST_F(KindsWorkupTest, AnEleventhChildDoesNotOpen) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 1);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  std::vector<WS*> children;
  for (int i = 0; i < 11; ++i) {
    sheet.GotoRow(sheet.Rows);
    sheet.ClearRecordBuffer();
    sheet.AddRecord();
    sheet.CurrentColumn = sheet.QTY;
    sheet.CurrentRow = sheet.Rows;
    // Each new workup goes on a fresh row; HasOpenChildren refuses a new
    // link while children are open, so fill the slots directly.
    if (i < WS::kChildSlots) {
      auto* child = new QWUS(&sheet, "", i, 1);
      ASSERT_TRUE(child->Open(RF_UPDATE));
      sheet.Children[i] = child;
      child->SlotIndex = i;
      children.push_back(child);
    } else {
      EXPECT_EQ(sheet.LinkCellToNewSheet(nullptr, 0), nullptr);
    }
  }
  sheet.EndChildEdits();
  sheet.Close();
}

TEST_F(KindsWorkupTest, BillItemPaneTakesTheCostChainOverTheRateChain) {
  fixture::FIXTUREPROJECT& p = Demo();
  EWS sheet(&p, 0, 2);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  int row = RowOf(sheet, sheet.BQREF, "B2");
  std::string rateLink = Cell(sheet, row, sheet.RATE);
  // Give the item a cost chain as well.
  // A linked RATE keeps COST from taking a link: make the cost chain
  // first, then put the rate link back.
  sheet.SetCell(row, sheet.RATE, "");
  sheet.SetCell(row, sheet.COST, "");
  sheet.GotoRow(row);
  sheet.CurrentColumn = sheet.COST;
  WS* cost = sheet.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(cost, nullptr);
  const int costHeader = cost->HeaderRecord;
  FormulaServices().EndChildEdit(sheet, cost->SlotIndex);
  sheet.SetCell(row, sheet.RATE, rateLink.c_str());
  sheet.ItemRow = row;
  sheet.ShowLinkedWorkup();
  ASSERT_NE(sheet.Pane, nullptr);
  EXPECT_EQ(sheet.Pane->Kind, WSK_BQRATE);
  EXPECT_EQ(sheet.Pane->HeaderRecord, costHeader);
  EXPECT_EQ(sheet.PaneColours, 5);
  EXPECT_STREQ(sheet.Pane->Title, "Cost Workup Sheet");
  EXPECT_STREQ(sheet.Pane->Heading.Line2, "Mortar bedding");
  EXPECT_STREQ(sheet.Pane->Heading.Unit, "m3");
  // Another item re-targets the pane instead of making a new one.
  BQRWUS* pane = sheet.Pane;
  int c = RowOf(sheet, sheet.BQREF, "B1") + 2;
  sheet.SetCell(c, sheet.RATE, rateLink.c_str());
  sheet.ItemRow = c;
  sheet.RefreshLinkedWorkup();
  EXPECT_EQ(sheet.Pane, pane);
  EXPECT_EQ(sheet.Pane->HeaderRecord, std::atoi(rateLink.c_str() + 1));
  EXPECT_EQ(sheet.PaneColours, 4);
  EXPECT_EQ(sheet.Pane->ParentRow, c);
  sheet.CloseLinkedWorkup();
  sheet.Close();
}

}  // namespace
