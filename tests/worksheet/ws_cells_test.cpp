// Cells and totals: writing cells with totals kept by difference, schedule
// use counts, the derived rate, clearing, finding columns and texts, the list
// builders, and the flag carried into linked rate sheets.
#include <cstring>

#include "base/strings.h"
#include "store_fixture.h"

using namespace storetest;

namespace {

// F, DESCRIPTION, QTY, RATE, COST (a rate-sheet link column), CODE.
const std::vector<COLSPEC> kItem = {{"F", 3},
                                    {"DESCRIPTION", 30},
                                    {"QTY", 10, 1, 1, 0, "", '2'},
                                    {"RATE", 10, 2, 0, 0, "", '2'},
                                    {"COST", 12, 3, 1, 2, "", '2'},
                                    {"CODE", 12}};
const int kF = 1, kDesc = 2, kQty = 3, kRate = 4, kCost = 5, kCode = 6;

}  // namespace

class StoreCellsTest : public StoreTest {
 protected:
  std::unique_ptr<WS> Items(const std::string& name, int rows) {
    auto ws = MakeSheet(name, kItem);
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    for (int i = 2; i <= rows; i++) {
      ws->ClearRecordBuffer();
      EXPECT_EQ(1, ws->AddRecord());
    }
    return ws;
  }
};

TEST_F(StoreCellsTest, TotalsFollowEveryWriteByDifference) {
  auto ws = Items("totals", 3);
  ws->SetCell(1, kQty, "10");
  ws->SetCell(2, kQty, "5");
  ws->SetCell(3, kQty, "2.5");
  EXPECT_DOUBLE_EQ(17.5, ws->ColumnTotal(kQty));
  ws->SetCell(1, kQty, "7");
  EXPECT_DOUBLE_EQ(14.5, ws->ColumnTotal(kQty));
  ws->SetCell(2, kDesc, "no total here");
  EXPECT_DOUBLE_EQ(0, ws->ColumnTotal(kDesc));
  ASSERT_EQ(1, ws->GotoRow(1));
  ws->Flush();
  std::string before = ReadFile(dir + "totals");
  ws->SetCell(1, kQty, "7");  // the same text: nothing written, nothing added
  EXPECT_DOUBLE_EQ(14.5, ws->ColumnTotal(kQty));
  ws->Flush();
  EXPECT_EQ(before, ReadFile(dir + "totals"));
  // Deleting a row takes its value out of the total.
  ASSERT_EQ(1, ws->GotoRow(2));
  ASSERT_EQ(1, ws->DeleteRow());
  EXPECT_DOUBLE_EQ(9.5, ws->ColumnTotal(kQty));
  ws->Close();
  // The totals travel in the header.
  ASSERT_EQ(1, ws->Open(RF_READ));
  EXPECT_DOUBLE_EQ(9.5, ws->ColumnTotal(kQty));
  ws->Factor = 2.0;
  EXPECT_DOUBLE_EQ(4.75, ws->ColumnTotal(kQty));
  ws->Close();
  EXPECT_TRUE(Check("totals").Ok()) << Check("totals").Text();
}

TEST_F(StoreCellsTest, TextsAreCutAndOldTailsStayBehindTheTerminator) {
  auto ws = Items("cut", 1);
  ws->SetCell(1, kCode, "ABCDEFGHIJKLMNOP");  // width 12: 11 characters
  EXPECT_EQ("ABCDEFGHIJK", Cell(*ws, kCode));
  ws->SetCell(1, kCode, "XY");
  ws->Close();
  std::string record = ReadFile(dir + "cut").substr(2 * RecordLengthOf(kItem), RecordLengthOf(kItem));
  const int start = 3 + 30 + 10 + 10 + 12 + 1;  // offset 1 in the record is cell-area byte 0
  EXPECT_EQ(std::string("XY\0DEFGHIJK\0", 12), record.substr(start, 12));
  EXPECT_EQ((std::vector<std::string>{"XY"}), ColumnByReader("cut", start, 12));
}

TEST_F(StoreCellsTest, ScheduleLinksCountTheirUses) {
  auto ws = Items("schedules", 2);
  ws->SetCell(1, kCode, "`s004Walls");
  ws->SetCell(2, kCode, "`s004Floor");
  EXPECT_EQ(2, project.scheduleUses[4]);
  ws->SetCell(1, kCode, "");
  EXPECT_EQ(1, project.scheduleUses[4]);
  ws->SetCell(2, kCode, "`s007Roof");
  EXPECT_EQ(0, project.scheduleUses[4]);
  EXPECT_EQ(1, project.scheduleUses[7]);
  ASSERT_EQ(1, ws->GotoRow(2));
  ASSERT_EQ(1, ws->DeleteRow());  // the last row: blanked, its link released
  EXPECT_EQ(0, project.scheduleUses[7]);
  ws->Close();
}

TEST_F(StoreCellsTest, ReadOnlySheetWritesNothing) {
  auto ws = Items("readonly", 1);
  ws->SetCell(1, kQty, "4");
  ws->Close();
  std::string before = ReadFile(dir + "readonly");
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->ReadOnly = 1;
  ws->SetCell(1, kQty, "9");
  EXPECT_EQ(0, ws->InsertRow());
  EXPECT_EQ(0, ws->DeleteRow());
  ws->ClearRecordBuffer();
  EXPECT_EQ(0, ws->AddRecord());
  ws->CurrentColumn = kQty;
  ws->ClearCell();
  ws->Close();
  // Only the header and view record are rewritten; the rows are as they were.
  const size_t l = RecordLengthOf(kItem);
  EXPECT_EQ(before.substr(0, l), ReadFile(dir + "readonly").substr(0, l));
  EXPECT_EQ(before.substr(2 * l), ReadFile(dir + "readonly").substr(2 * l));
}

TEST_F(StoreCellsTest, ClearingRateRespectsALinkedCost) {
  auto ws = Items("clear", 2);
  ws->SetCell(1, kRate, "3");
  ws->SetCell(1, kCost, "30");
  ws->SetCell(2, kCost, "`9999");
  ws->SetCell(2, kRate, "4");
  ASSERT_EQ(1, ws->GotoRow(2));
  ws->CurrentColumn = kRate;
  ws->ClearCell();
  EXPECT_EQ("4", Cell(*ws, kRate));
  EXPECT_EQ("`9999", Cell(*ws, kCost));
  ASSERT_EQ(1, ws->GotoRow(1));
  ws->CurrentColumn = kRate;
  ws->ClearCell();
  EXPECT_EQ("", Cell(*ws, kRate));
  EXPECT_EQ("", Cell(*ws, kCost));
  EXPECT_EQ(kRate, ws->CurrentColumn);
  EXPECT_DOUBLE_EQ(0, ws->ColumnTotal(kCost));
  ws->Close();
}

TEST_F(StoreCellsTest, DerivedRateFromALinkedCost) {
  auto ws = Items("derived", 1);
  ws->SetCell(1, kCost, "`9999");
  ws->SetCell(1, kQty, "12.5");
  ASSERT_EQ(1, ws->GotoRow(1));
  char expected[64];
  std::snprintf(expected, sizeof expected, "%s", FormatNumber(ws->CellValue(1, kCost) / 12.5));
  ws->FormatForColumn(expected, kRate, 0);
  EXPECT_EQ(std::string(expected), Cell(*ws, kRate));
  ws->SetCell(1, kQty, "0");
  std::snprintf(expected, sizeof expected, "%s", FormatNumber(0));
  ws->FormatForColumn(expected, kRate, 0);
  EXPECT_EQ(std::string(expected), Cell(*ws, kRate));
  // Without a link in COST the rate is the user's.
  ws->SetCell(1, kCost, "100");
  ws->SetCell(1, kRate, "8");
  ws->SetCell(1, kQty, "5");
  EXPECT_EQ("8", Cell(*ws, kRate));
  ws->Close();
}

TEST_F(StoreCellsTest, FindingColumns) {
  auto ws = MakeSheet("names", {{"Qty", 5}, {"this", 5}, {"QUANT", 5}, {"Section Name", 5}, {"rc", 5}});
  EXPECT_EQ(3, ws->QTY);  // the highest match wins
  EXPECT_EQ(4, ws->DESCRIPTION);
  EXPECT_EQ(5, ws->RC);
  EXPECT_EQ(0, ws->COST);
  EXPECT_EQ(1, ws->FindColumn("qty"));
  ws->CurrentColumn = 5;
  EXPECT_EQ(2, ws->FindColumn("this"));  // a column of that name first
  EXPECT_EQ(2, ws->FindColumn("THIS"));
  auto plain = MakeSheet("plain", {{"A", 5}, {"B", 5}});
  plain->CurrentColumn = 2;
  EXPECT_EQ(0, plain->FindColumn("this"));
  EXPECT_EQ(2, plain->FindColumn("THIS"));
  EXPECT_EQ(0, plain->FindColumn("C"));
  char names[3 * 4];
  plain->ColumnNamesList(names, 4);
  EXPECT_STREQ("A", names);
  EXPECT_STREQ("B", names + 4);
  EXPECT_STREQ("", names + 8);
}

TEST_F(StoreCellsTest, FindTextOverABlock) {
  auto ws = Items("find", 4);
  ws->SetCell(2, kDesc, "Brick wall");
  ws->SetCell(3, kCode, "WALL-3");
  ws->SetCell(4, kDesc, "x");
  const char* hit = ws->FindText("wall", 1, 4, kDesc, kCode, 1);
  EXPECT_STREQ("wall", hit);
  EXPECT_EQ(2, ws->CurrentRow);
  hit = ws->FindText("wall", 3, 4, kDesc, kCode, 1);
  EXPECT_STREQ("WALL-3", hit);
  EXPECT_EQ(3, ws->CurrentRow);
  hit = ws->FindText("?", 4, 1, kDesc, kDesc, -1);
  EXPECT_STREQ("x", hit);
  EXPECT_STREQ("", ws->FindText("nothing", 1, 4, 1, 6, 1));
  EXPECT_STREQ("", ws->FindText("wall", 3, 4, kDesc, kDesc, 0));  // one row only
  EXPECT_STREQ("", ws->FindText("", 1, 4, 1, 6, 1));
  EXPECT_STREQ("", ws->FindText("wall", 5, 4, 1, 6, 1));
  services.Abort = 1;
  EXPECT_STREQ("", ws->FindText("wall", 1, 4, 1, 6, 1));
  ws->Close();
}

TEST_F(StoreCellsTest, PairListsGrowAndFillSlots) {
  auto ws = Items("pairs", 3);
  ws->SetCell(1, kCode, "A1");
  ws->SetCell(1, kDesc, "First");
  ws->SetCell(2, kCode, "B22");
  ws->SetCell(3, kDesc, std::string(29, 'z').c_str());
  ws->Close();
  std::string list;
  EXPECT_EQ(3, ws->PairList(list, kCode, kDesc, 0));
  std::string pad = std::string(10, ' ');
  EXPECT_EQ(pad + "A1  First," + std::string(9, ' ') + "B22  ," + std::string(12, ' ') + "  " +
                std::string(29, 'z') + ",",
            list);
  char slots[5 * 20];
  std::memset(slots, 'q', sizeof slots);
  EXPECT_EQ(3, ws->PairList(list, 0, kCode, 20, slots));
  EXPECT_STREQ("A1", slots);
  EXPECT_STREQ("B22", slots + 20);
  EXPECT_STREQ("", slots + 40);
  EXPECT_STREQ("", slots + 60);
  int count = 0;
  char* values = ws->ColumnValueList(0, kCode, 8, &count);
  ASSERT_NE(nullptr, values);
  EXPECT_EQ(3, count);
  EXPECT_STREQ("A1", values);
  EXPECT_STREQ("B22", values + 8);
  EXPECT_STREQ(" ", values + 16);
  EXPECT_STREQ("", values + 24);
  delete[] values;
  // Many long rows: the stride-0 list grows instead of overflowing.
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  for (int i = 0; i < 300; i++) {
    ws->ClearRecordBuffer();
    std::snprintf(ws->CellPtr(kDesc), 30, "%s", std::string(29, 'w').c_str());
    ASSERT_EQ(1, ws->AddRecord());
  }
  ws->Close();
  EXPECT_EQ(303, ws->PairList(list, kCode, kDesc, 0));
  EXPECT_GT(list.size(), 303u * 40u);
  ws->DataFileName[0] = 0;
  std::snprintf(ws->DataFileName, sizeof ws->DataFileName, "%s", (dir + "gone/none").c_str());
  services.Calls.clear();
  EXPECT_EQ(nullptr, ws->ColumnValueList(0, kCode, 8, &count));
  EXPECT_EQ(std::vector<std::string>{"This File is Unavailable for access:,'none'"}, services.Texts("error"));
}

class StoreFlagTest : public StoreCellsTest {
 protected:
  // Opens for update the rate sheet of a chain (0 for a new one) behind the
  // parent's COST cell of a row.
  void OpenRateSheet(WS& sheet, WS& parent, int head, int row) {
    sheet.Define(&project, WSK_RATE, "", (dir + "JOB.RATEPARMS").c_str(), "");
    ASSERT_EQ(1, sheet.Init());
    sheet.AttachToParent(&parent, head, row, kCost);
    ASSERT_EQ(1, sheet.Open(RF_UPDATE));
  }
  // A rate sheet chained from the parent's COST cell of a row.
  int MakeRateChain(WS& parent, int row, int rows) {
    WS chain;
    EXPECT_NO_FATAL_FAILURE(OpenRateSheet(chain, parent, 0, row));
    for (int i = 2; i <= rows; i++) {
      chain.ClearRecordBuffer();
      EXPECT_EQ(1, chain.AddRecord());
    }
    int h = chain.HeaderRecord;
    chain.Close();
    parent.SetCell(row, kCost, ("`" + std::to_string(h)).c_str());
    return h;
  }
  std::vector<std::string> ChainFlags(int h) {
    return ColumnByReader("flags", 1, 3, h, RecordLengthOf(kRateSheet));
  }
  const std::vector<COLSPEC> kRateSheet = {{"F", 3}, {"DESCRIPTION", 20}, {"QTY", 10, 1}, {"RATE", 10, 2},
                                           {"COST", 12, 3, 1, 2}, {"CODE", 5}};
};

TEST_F(StoreFlagTest, FlagGoesDownThroughLinkedRateSheetsAndStopsOnACycle) {
  WriteFile(dir + "JOB.RATEPARMS", ParmsBytes(kRateSheet));
  auto ws = Items("flags", 2);
  int h1 = MakeRateChain(*ws, 1, 3);
  // A rate sheet of the first chain's row 2, itself a chain in the file.
  WS first;
  ASSERT_NO_FATAL_FAILURE(OpenRateSheet(first, *ws, h1, 1));
  first.FindStandardColumns();
  int h2 = MakeRateChain(first, 2, 2);
  // The nested sheet's row 1 links back to the first sheet: a cycle.
  WS second;
  ASSERT_NO_FATAL_FAILURE(OpenRateSheet(second, first, h2, 2));
  second.SetCell(1, kCost, ("`" + std::to_string(h1)).c_str());
  second.Close();
  first.Close();

  ASSERT_EQ(1, ws->GotoRow(1));
  ws->CurrentColumn = kF;
  ws->EnterCellText("0");
  EXPECT_EQ("0", Cell(*ws, kF));
  ws->Flush();
  EXPECT_EQ((std::vector<std::string>{"0", "0", "0"}), ChainFlags(h1));
  EXPECT_EQ((std::vector<std::string>{"0", "0"}), ChainFlags(h2));
  EXPECT_EQ(0, services.WaitActive());
  // Back to empty the same way.
  ASSERT_EQ(1, ws->GotoRow(1));
  ws->CurrentColumn = kF;
  ws->EnterCellText("");
  ws->Flush();
  EXPECT_EQ((std::vector<std::string>{"", "", ""}), ChainFlags(h1));
  EXPECT_EQ((std::vector<std::string>{"", ""}), ChainFlags(h2));
  ws->Close();
  EXPECT_TRUE(Check("flags", {{h1, RecordLengthOf(kRateSheet)}, {h2, RecordLengthOf(kRateSheet)}}).Ok())
      << Check("flags", {{h1, RecordLengthOf(kRateSheet)}, {h2, RecordLengthOf(kRateSheet)}}).Text();
}

TEST_F(StoreFlagTest, FlagReachesARateSheetThatIsOpenInItsSlot) {
  WriteFile(dir + "JOB.RATEPARMS", ParmsBytes(kRateSheet));
  auto ws = Items("flags", 2);
  int h = MakeRateChain(*ws, 1, 3);
  WS open;
  ASSERT_NO_FATAL_FAILURE(OpenRateSheet(open, *ws, h, 1));
  open.FindStandardColumns();
  ASSERT_EQ(1, open.GotoRow(2));
  ws->Children[0] = &open;

  ASSERT_EQ(1, ws->GotoRow(1));
  ws->CurrentColumn = kF;
  ws->EnterCellText("0");
  // The open sheet sees the flags in every row, the one it holds included,
  // and stays where it was.
  EXPECT_EQ(2, open.CurrentRow);
  EXPECT_EQ(1, open.OpenCount);
  EXPECT_EQ("0", Cell(open, kF));  // the record it holds
  // Its later writes and its close keep them.
  open.SetCell(2, kDesc, "edited");
  ws->Children[0] = nullptr;
  open.Close();
  ws->Close();
  EXPECT_EQ((std::vector<std::string>{"0", "0", "0"}), ChainFlags(h));
  EXPECT_TRUE(Check("flags", {{h, RecordLengthOf(kRateSheet)}}).Ok());
}

TEST_F(StoreCellsTest, TypedEntriesRecalculateTheRowAndClearACost) {
  auto ws = MakeSheet("typed", {{"A", 10, 1}, {"B", 10, 1}, {"C", 10, 1, 1, 0, "AxB"}, {"QTY", 10, 1},
                               {"COST", 10, 3, 1}});
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ASSERT_EQ(1, ws->GotoRow(1));
  ws->CurrentColumn = 1;
  ws->EnterCellText("3");
  ws->CurrentColumn = 2;
  ws->EnterCellText("4");
  EXPECT_DOUBLE_EQ(12, ws->CellValue(1, 3));
  EXPECT_DOUBLE_EQ(12, ws->ColumnTotal(3));
  ws->AutoRecalc = 0;  // bulk work: no recalculation per entry
  ws->CurrentColumn = 1;
  ws->EnterCellText("5");
  EXPECT_DOUBLE_EQ(12, ws->CellValue(1, 3));
  ws->AutoRecalc = 1;
  // Emptying the quantity empties a cost that is not a link.
  ws->SetCell(1, 4, "2");
  ws->SetCell(1, 5, "40");
  ws->CurrentColumn = 4;
  ws->EnterCellText("");
  EXPECT_EQ("", Cell(*ws, 5));
  EXPECT_DOUBLE_EQ(0, ws->ColumnTotal(5));
  ws->Close();
}
