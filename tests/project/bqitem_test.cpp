// The bill-item reader over generated section sheets: what each kind of
// item reads as, forwards and backwards, under the report switches; the
// heading test, reflow and the price rounding of StoreAddOns.
#include "project/bqitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "bill_fixture.h"
#include "project/subcategories.h"
#include "worksheet/resource_totals.h"

namespace {

using billtest::CELLS;

// One item as the reader left it. The texts are copied into strings so that an entry stays valid
// after the reader moves on, and Next is the reader's NextLine after the read, the row at which
// the following read starts.
struct SEEN {
  int First, Lines;
  std::string Reference, Unit, Scde, FirstText;
  int AmountLine;
  double Quantity, Amount;
  int Misformed;
  int Next;
};

// Compares two readings field by field. The size assertion comes first because the loop indexes
// both lists by want's length, and the trace names the item that differs. A failed assertion
// leaves only this helper, so the calling test goes on.
void ExpectSameItems(const std::vector<SEEN>& got, const std::vector<SEEN>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(got[i].First, want[i].First);
    EXPECT_EQ(got[i].Lines, want[i].Lines);
    EXPECT_EQ(got[i].Reference, want[i].Reference);
    EXPECT_EQ(got[i].Unit, want[i].Unit);
    EXPECT_EQ(got[i].Scde, want[i].Scde);
    EXPECT_EQ(got[i].FirstText, want[i].FirstText);
    EXPECT_EQ(got[i].AmountLine, want[i].AmountLine);
    EXPECT_DOUBLE_EQ(got[i].Quantity, want[i].Quantity);
    EXPECT_DOUBLE_EQ(got[i].Amount, want[i].Amount);
    EXPECT_EQ(got[i].Misformed, want[i].Misformed);
    EXPECT_EQ(got[i].Next, want[i].Next);
  }
}

// Tests here load "BILL" with an empty section, fill that section with raw rows and then open it
// themselves for a reader. The rows must be written first, since the writing helpers open and
// close a sheet of their own.
class BqItemTest : public billtest::BillTest {
 protected:
  // One sheet with every edge case the reader must take.
  void WriteEdgeSheet() {
    // The row numbers at the right are the ones the tests expect, so a row put in or taken out
    // shifts the expectations of several tests. A row without cells separates items, while "0.0"
    // in DESCRIPTION does not separate but adds no line either. Rows 9 and 10 both carry a unit, a
    // quantity and a cost, which makes that item misformed.
    std::vector<CELLS> rows = {
        {{"DESCRIPTION", "[HEADING]"}},                                                       // 1
        {},                                                                                   // 2
        {{"BQREF", "A1"}, {"DESCRIPTION", "Brickwork"}},                                      // 3
        {{"DESCRIPTION", "in walls"}, {"UNIT", "m2"}, {"QTY", "4"}, {"RATE", "2.5"},          // 4
         {"COST", "10"}, {"SCDE", "BRK"}, {"VETAMT", "12"}},
        {},                                                                                   // 5
        {{"DESCRIPTION", "0.0"}},                                                             // 6
        {{"DESCRIPTION", "0.0"}, {"UNIT", "0.0"}},                                            // 7
        {},                                                                                   // 8
        {{"BQREF", "A2"}, {"DESCRIPTION", "Twice"}, {"UNIT", "nr"}, {"QTY", "1"}, {"COST", "5"}},  // 9
        {{"DESCRIPTION", "again"}, {"UNIT", "m"}, {"QTY", "2"}, {"COST", "7"}},               // 10
        {},                                                                                   // 11
        {{"DESCRIPTION", "Total of walls"}, {"UNIT", "*"}, {"COST", "22"}},                   // 12
        {},                                                                                   // 13
    };
    // 65 rows in one run exceed the 60 lines an item can hold, so reading forwards has to split
    // the run: rows 14 to 73, then 74 to 78.
    for (int i = 1; i <= 65; ++i) rows.push_back({{"DESCRIPTION", "Line " + std::to_string(i)}});  // 14-78
    rows.push_back({});                                                                      // 79
    // The last row has no blank row after it, so this item ends with the sheet. Its unit "0.0"
    // counts as no unit and gives no amount line.
    rows.push_back({{"BQREF", "Z9"}, {"DESCRIPTION", "Last"}, {"UNIT", "0.0"}});            // 80
    WriteRows(1, rows);
  }
  // Rewinds to row 1 first, so a reader that has already been used can be passed in again. The
  // item is left as the last read left it, which the status text check relies on.
  std::vector<SEEN> ReadForwards(BQITEM& item) {
    std::vector<SEEN> out;
    item.NextLine = 1;
    while (item.ReadNext()) {
      // With no lines Lines[0] isn't part of the item, so an empty text is recorded instead.
      out.push_back({item.FirstLine, item.LineCount, item.Reference, item.Unit, item.Scde,
                     item.LineCount ? item.Lines[0] : "", item.AmountLine, item.Quantity, item.Amount, item.Misformed,
                     item.NextLine});
      // Ends the loop if a reader stops advancing; the edge sheet has only 8 items.
      if (out.size() > 100) break;
    }
    return out;
  }
};

TEST_F(BqItemTest, ReadsEveryKindOfItemForwards) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}));
  WriteEdgeSheet();
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  const std::vector<SEEN> want = {
      {1, 1, "", "", "", "[HEADING]", 0, 0, 0, 0, 3},
      {3, 2, "A1", "m2", "BRK", "Brickwork", 4, 4, 10, 0, 6},
      {6, 0, "", "", "", "", 0, 0, 0, 0, 9},  // only "0.0": no lines, no unit
      {9, 2, "A2", "m", "", "Twice", 10, 2, 7, 1, 12},
      {12, 1, "", "*", "", "Total of walls", 12, 0, 22, 0, 14},
      {14, 60, "", "", "", "Line 1", 0, 0, 0, 0, 74},  // 60 lines; the 61st row begins the next
      {74, 5, "", "", "", "Line 61", 0, 0, 0, 0, 80},
      {80, 1, "Z9", "", "", "Last", 0, 0, 0, 0, 81},
  };
  ExpectSameItems(ReadForwards(item), want);
  EXPECT_EQ(project->MisformedItems, 1);
  // The read that returned false left the last item's reference and row in place, so the status
  // still names Z9.
  EXPECT_STREQ(item.StatusText(), "BQRef 'Z9' - Line 80");
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

// Takes the full reader's result as the expectation instead of a second table, so the two ways of
// constructing a reader can't drift apart. Both readers work on the same open sheet, one after the
// other.
TEST_F(BqItemTest, AReaderWithoutResourceUseReadsTheSameItems) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}));
  WriteEdgeSheet();
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM full(project, &sheet);
  const std::vector<SEEN> want = ReadForwards(full);
  BQITEM bare(project, &sheet, BQITEM::WITHOUTRESOURCEUSE{});
  EXPECT_EQ(bare.ResourceUse, nullptr);
  // Every field as the full reader gives it.
  ExpectSameItems(ReadForwards(bare), want);
  // The amount line's stored rate and cost, kept as it was read, are what
  // the sheet holds on that row (items twice priced included).
  bare.NextLine = 1;
  int priced = 0;
  while (bare.ReadNext()) {
    SCOPED_TRACE("item at row " + std::to_string(bare.FirstLine));
    if (!bare.AmountLine) {
      EXPECT_EQ(bare.AmountLineRate, "");
      EXPECT_EQ(bare.AmountLineCost, "");
      continue;
    }
    ++priced;
    EXPECT_EQ(bare.AmountLineRate, sheet.PeekCell(bare.AmountLine, sheet.RATE));
    EXPECT_EQ(bare.AmountLineCost, sheet.PeekCell(bare.AmountLine, sheet.COST));
  }
  EXPECT_GE(priced, 3);
  sheet.Close();
}

// Every field of an item read the general way, row by row: each cell's
// whole text copied, its "{...}" references expanded, then cut to the field.
struct GENERAL {
  std::string Reference, Unit, Quantity, Rate, Cost, Scde, F, Assign, Mu, Oh, AmountRate, AmountCost;
  std::vector<std::string> Lines;
  // NextLine follows the reader's meaning: the row after the blank one, the first row that no
  // longer fitted, or Rows + 1 at the end of the sheet.
  int AmountLine = 0, AmountRecord = 0, Misformed = 0, NextLine = 0;
  double QuantityValue = 0, RateValue = 0, CostValue = 0, CcAdj = 0, MuAmt = 0, AssignAmt = 0, OhAmt = 0;
};

// A second, plain implementation of the reading rules, used as the yardstick for BQITEM. It walks
// from row first to the end of the item and moves the sheet's current row as it goes. A change to
// the reader's rules has to be made here as well.
GENERAL ReadGenerally(PROJECT& project, EWS& s, int first) {
  GENERAL g;
  // References are expanded before the cut, so the limit applies to the expanded text. One place
  // of size is kept for the terminating zero: size 20 leaves at most 19 characters.
  auto text = [&](int column, size_t size) {
    std::string t = cells::Text(s, column);
    if (t.empty() || t == "0.0") return std::string();
    s.ExpandReferences('{', t, column, s.CurrentRow);
    return t.substr(0, std::min(t.size(), size - 1));
  };
  // A later row replaces what an earlier one gave. With once set, a second filled cell also marks
  // the item misformed. Empty cells and "0.0" are skipped before either happens, so they neither
  // clear a field nor count as a second value.
  auto keep = [&](int column, std::string& field, size_t size, bool once) {
    if (column <= 0) return;
    const std::string raw = cells::Text(s, column);
    if (raw.empty() || raw == "0.0") return;
    const std::string t = text(column, size);
    if (once && !field.empty()) g.Misformed = 1;
    field = t;
  };
  // A zero never replaces an earlier figure, so an add-on found on one row survives a zero further
  // down.
  auto value = [&](int column, double& field) {
    if (!column || text(column, 64).empty()) return;
    const double v = plat::ParseDoubleC(text(column, 64).c_str());
    if (v != 0) field = v;
  };
  for (int r = first; r <= s.Rows; ++r) {
    EXPECT_TRUE(s.GotoRow(r));
    if (cells::Text(s, s.DESCRIPTION).empty() || static_cast<int>(g.Lines.size()) >= BQITEM::kMaxLines) {
      // A blank description ends the item and is stepped over. At the line limit the row has
      // content and must begin the next item, so nothing is added. If both hold, the blank row is
      // still consumed.
      g.NextLine = r + (cells::Text(s, s.DESCRIPTION).empty() ? 1 : 0);
      break;
    }
    // Set on every row taken, so it is right if the loop runs off the end of the sheet without a
    // break.
    g.NextLine = s.Rows + 1;
    keep(s.BQREF, g.Reference, 20, true);
    keep(s.SCDE, g.Scde, 12, false);
    keep(s.F, g.F, 5, false);
    const std::string line = text(s.DESCRIPTION, BQITEM::kLineSize);
    if (!line.empty()) g.Lines.push_back(line);
    const std::string unit = cells::Text(s, s.UNIT);
    if (!unit.empty() && unit != "0.0") {
      keep(s.UNIT, g.Unit, 10, true);
      // Each further unit moves the amount line down, so the last row with a unit supplies the
      // record, rate and cost kept here. Those two are taken as stored, without expansion or
      // cutting.
      g.AmountLine = r;
      g.AmountRecord = s.CurrentRecord;
      g.AmountRate = s.PeekCell(r, s.RATE);
      g.AmountCost = s.PeekCell(r, s.COST);
    }
    // Takes a cell as text and as a number. CellValue supplies the number because the cell may
    // hold a link to a workup, whose text is not a figure. An empty or "0.0" cell leaves both
    // untouched: A2's note row with QTY "0.0" keeps the 3 from the row above.
    auto amount = [&](int column, std::string& field, double& v, bool once) {
      if (column <= 0 || cells::Text(s, column).empty() || cells::Text(s, column) == "0.0") return;
      keep(column, field, 20, once);
      v = s.CellValue(r, column);
    };
    amount(s.QTY, g.Quantity, g.QuantityValue, true);
    // A second rate is allowed and simply replaces the first; only a repeated reference, unit,
    // quantity or cost makes an item misformed.
    amount(s.RATE, g.Rate, g.RateValue, false);
    amount(s.COST, g.Cost, g.CostValue, true);
    keep(s.FindColumn("ASSIGN"), g.Assign, 20, false);
    keep(s.FindColumn("MU"), g.Mu, 21, false);
    keep(s.FindColumn("OH"), g.Oh, 20, false);
    value(project.CCADJcol, g.CcAdj);
    value(project.MUAMTcol, g.MuAmt);
    value(project.ASSIGNAMTcol, g.AssignAmt);
    value(project.OHAMTcol, g.OhAmt);
  }
  return g;
}

TEST_F(BqItemTest, AwkwardItemsReadAsTheirCellsReadGenerally) {
  // A priced workup first, so that rate and cost cells can hold real links.
  fixture::ITEM workup = billtest::Item("W", 2, 0);
  workup.RateWorkup = {{"C1", 1}, {"R1", 2}};
  ASSERT_TRUE(MakeProject({{"S1", "One", {workup}}}));
  // The link text is copied into the rate of A3 and the cost of A4 below, so all three cells lead
  // to the workup of W.
  const std::string link = Cell(1, 1, "RATE");
  ASSERT_TRUE(cells::IsChainLink(link)) << link;
  const std::string wide(70, 'W');
  std::vector<CELLS> rows = {
      {{"BQREF", "A1"}, {"DESCRIPTION", "Three lines"}},
      {{"DESCRIPTION", "of description"}, {"SCDE", "BRK"}, {"F", "1"}},
      {{"DESCRIPTION", "ending here"}, {"UNIT", "m2"}, {"QTY", "4.5"}, {"RATE", "2.25"}, {"COST", "10.125"}},
      {},
      {{"BQREF", "A2"}, {"DESCRIPTION", "Amount line first"}, {"UNIT", "nr"}, {"QTY", "3"}, {"COST", "9"}},
      {{"DESCRIPTION", "then a note"}, {"SCDE", "0.0"}, {"QTY", "0.0"}},
      {},
      {{"BQREF", "A3"}, {"DESCRIPTION", "Rate through a workup"}, {"UNIT", "m2"}, {"QTY", "2"}, {"RATE", link}},
      {},
      {{"BQREF", "A4"}, {"DESCRIPTION", "Cost through a workup"}, {"UNIT", "item"}, {"COST", link}},
      {},
      {{"BQREF", "A5"}, {"DESCRIPTION", "Lump sum"}, {"UNIT", "sum"}, {"COST", "1500"}, {"SCDE", "*"}},
      {},
      {{"BQREF", "A6"}, {"DESCRIPTION", "Misformed"}, {"UNIT", "m"}, {"QTY", "1"}, {"COST", "2"}},
      {{"BQREF", "A6b"}, {"DESCRIPTION", "twice"}, {"UNIT", "m3"}, {"QTY", "5"}, {"COST", "6"}},
      {},
      {{"BQREF", "A7"}, {"DESCRIPTION", "Refs {Brickwork:1:5} and {nope} {Q}"}, {"UNIT", "{m:1}"},
       {"QTY", "7"}, {"ASSIGN", "{x"}, {"MU", "5%"}, {"OH", "{OH:2:2}"}},
      {},
      {{"BQREF", wide}, {"DESCRIPTION", wide + wide + wide}, {"UNIT", wide}, {"SCDE", wide}, {"F", wide}},
      {},
      {{"BQREF", "A9"}, {"DESCRIPTION", "Add-ons"}, {"UNIT", "m"}, {"QTY", "2"}, {"COST", "8"}, {"CCADJ", "1.5"},
       {"MUAMT", "0.0"}, {"ASSIGNAMT", "-2"}, {"OHAMT", "{3:1:1}"}},
      {{"DESCRIPTION", "0.0"}, {"BQREF", "0.0"}, {"UNIT", "0.0"}, {"COST", "0.0"}},
      {},
      {{"DESCRIPTION", "No unit, but priced"}, {"RATE", "4"}, {"COST", "12"}},
  };
  // These follow the priced row without a blank between them. That row and Long 1 to 59 fill one
  // item of 60 lines, and Long 60 to 62 form another.
  for (int i = 1; i <= 62; ++i) rows.push_back({{"DESCRIPTION", "Long " + std::to_string(i)}, {"QTY", "1"}});
  // Keeps the workup item and its chain: the rows go after it.
  {
    EWS sheet(project, -1, 1);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    for (const CELLS& row : rows) {
      sheet.GotoRow(sheet.Rows);
      sheet.ClearRecordBuffer();
      sheet.AddRecord();
      for (const auto& [name, text] : row) sheet.SetCell(sheet.Rows, sheet.FindColumn(name), text.c_str());
    }
    sheet.WriteHeader();
    sheet.Close();
  }
  // Runs over the same rows twice, as the switch may change only the bid and the rate. It is set
  // before the reads because the reader works out both figures while reading.
  for (const int markups : {0, 1}) {
    SCOPED_TRACE(markups ? "with markups" : "plain");
    project->IncludeMarkups = markups;
    // The field belongs to the project and outlives a reader, so the first pass would otherwise
    // show in the second.
    project->MisformedItems = 0;
    EWS sheet(project, -1, 1);
    ASSERT_TRUE(sheet.Open(RF_READ));
    BQITEM item(project, &sheet, BQITEM::WITHOUTRESOURCEUSE{});
    item.NextLine = 1;
    int items = 0;
    while (item.ReadNext() && items < 100) {
      ++items;
      const int first = item.FirstLine, next = item.NextLine;
      SCOPED_TRACE("item at row " + std::to_string(first));
      const GENERAL g = ReadGenerally(*project, sheet, first);
      EXPECT_EQ(item.Reference, g.Reference);
      // An assertion rather than an expectation, because the loop below indexes both sets of lines
      // by this count.
      ASSERT_EQ(item.LineCount, static_cast<int>(g.Lines.size()));
      for (int l = 0; l < item.LineCount; ++l) EXPECT_EQ(item.Lines[l], g.Lines[static_cast<size_t>(l)]);
      EXPECT_EQ(item.Unit, g.Unit);
      EXPECT_EQ(item.QuantityText, g.Quantity);
      EXPECT_EQ(item.RateText, g.Rate);
      EXPECT_EQ(item.CostText, g.Cost);
      EXPECT_EQ(item.Scde, g.Scde);
      EXPECT_EQ(item.FText, g.F);
      EXPECT_EQ(item.AssignText, g.Assign);
      EXPECT_EQ(item.MuText, g.Mu);
      EXPECT_EQ(item.OhText, g.Oh);
      EXPECT_EQ(item.AmountLine, g.AmountLine);
      EXPECT_EQ(item.AmountRecord, g.AmountRecord);
      EXPECT_EQ(item.AmountLineRate, g.AmountRate);
      EXPECT_EQ(item.AmountLineCost, g.AmountCost);
      EXPECT_EQ(item.Misformed, g.Misformed);
      EXPECT_EQ(next, g.NextLine);
      EXPECT_EQ(item.Quantity, g.QuantityValue);
      EXPECT_EQ(item.Amount, g.CostValue);
      EXPECT_EQ(item.CcAdj, g.CcAdj);
      EXPECT_EQ(item.MuAmt, g.MuAmt);
      EXPECT_EQ(item.AssignAmt, g.AssignAmt);
      EXPECT_EQ(item.OhAmt, g.OhAmt);
      // The comparison is exact, so the terms are added in a fixed order; another order could
      // differ in the last bit. For A9 cost, CCADJ and ASSIGNAMT make 8 + 1.5 - 2 = 7.5, before
      // what its OHAMT reference yields.
      const double bid = g.CostValue + (markups ? g.CcAdj + g.AssignAmt + g.OhAmt + g.MuAmt : 0);
      EXPECT_EQ(item.BidAmount, bid);
      EXPECT_EQ(item.Rate, markups && g.QuantityValue != 0 ? bid / g.QuantityValue : g.RateValue);
    }
    // W, A1 to A7, the item of wide texts, A9, and the two parts of the long run.
    EXPECT_EQ(items, 12);
    EXPECT_EQ(project->MisformedItems, 1);
    sheet.Close();
  }
  EXPECT_EQ(Ended(), 0);
}

// ReadPrevious works upwards from FirstLine, so reading to the end first puts it below everything
// but Z9.
TEST_F(BqItemTest, ReadsBackwardsToTheTop) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}));
  WriteEdgeSheet();
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  item.NextLine = 1;
  while (item.ReadNext()) {
  }
  // The last item read was Z9 at row 80; backwards the separator above each
  // run is read with it.
  std::vector<int> firsts;
  while (item.ReadPrevious()) firsts.push_back(item.FirstLine);
  // There is no 74 here: backwards the run of 65 rows comes as one item starting at 14, though
  // forwards it is split.
  EXPECT_EQ(firsts, (std::vector<int>{14, 12, 9, 6, 3, 1}));
  // A2 read backwards still ends on its second unit.
  item.FirstLine = 12;
  ASSERT_TRUE(item.ReadPrevious());
  EXPECT_EQ(item.FirstLine, 9);
  EXPECT_STREQ(item.Unit, "m");
  EXPECT_EQ(item.AmountLine, 10);
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

TEST_F(BqItemTest, ReportSwitchesChangeTheFigures) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}));
  WriteEdgeSheet();
  // The four add-ons make 10, which doubles A1's cost of 10 when markups are included.
  SetCells(1, 4, {{"CCADJ", "1"}, {"MUAMT", "2"}, {"ASSIGNAMT", "3"}, {"OHAMT", "4"}});
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  struct CASE {
    const char* name;
    int vetted, markups, quantitiesOnly;
    double amount, bid, rate;
    const char* costText;
  };
  // Vetting takes the amount from VETAMT but leaves the stored rate of 2.5 alone, and its cost
  // text is made from the number, hence "12.0" and not the cell's "12". With markups the rate is
  // 20 / 4 = 5. Quantities only overrides the other two switches, both on in that case, and clears
  // every figure except the quantity.
  const CASE cases[] = {
      {"plain", 0, 0, 0, 10, 10, 2.5, "10"},
      {"vetted", 1, 0, 0, 12, 12, 2.5, "12.0"},
      {"markups", 0, 1, 0, 10, 20, 5, "10"},
      {"quantities only", 1, 1, 1, 0, 0, 0, ""},
  };
  // The reader finds the vetted amounts through the project, so the column has to be set before
  // the vetted case is read.
  project->VetAmountColumn = sheet.FindColumn("VETAMT");
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    project->UseVettedAmounts = c.vetted;
    project->IncludeMarkups = c.markups;
    project->QuantitiesOnly = c.quantitiesOnly;
    // Rereads from the top, since the switches take effect only when an item is read.
    item.NextLine = 1;
    ASSERT_TRUE(item.ReadNext());
    ASSERT_TRUE(item.ReadNext());  // A1
    EXPECT_DOUBLE_EQ(item.Amount, c.amount);
    EXPECT_DOUBLE_EQ(item.BidAmount, c.bid);
    EXPECT_DOUBLE_EQ(item.Rate, c.rate);
    EXPECT_STREQ(item.CostText, c.costText);
    EXPECT_DOUBLE_EQ(item.Quantity, 4);
    // The items without a unit read nothing from row 0 under any switch.
    while (item.ReadNext()) {
    }
  }
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

// The first item has no quantity to divide by and keeps its stored rate of 7. The second gets 10 /
// 4 = 2.5 in place of its stored 7, even though it has no add-ons.
TEST_F(BqItemTest, MarkupsMakeTheRateFromTheBidUnlessTheQuantityIsZero) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}));
  WriteRows(1, {{{"DESCRIPTION", "No quantity"}, {"UNIT", "item"}, {"RATE", "7"}, {"COST", "10"}},
                {},
                {{"DESCRIPTION", "Four"}, {"UNIT", "m"}, {"QTY", "4"}, {"RATE", "7"}, {"COST", "10"}}});
  project->IncludeMarkups = 1;
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  ASSERT_TRUE(item.ReadNext());
  EXPECT_DOUBLE_EQ(item.Rate, 7);
  EXPECT_DOUBLE_EQ(item.BidAmount, 10);
  ASSERT_TRUE(item.ReadNext());
  EXPECT_DOUBLE_EQ(item.Rate, 2.5);
  sheet.Close();
}

TEST_F(BqItemTest, LongCellsAreCutAtTheField) {
  // The columns are made wider than the 50 characters written, so that the cut seen below is the
  // reader's and not the column's.
  std::vector<fixture::COLUMN> columns = fixture::SectionColumnsWithMarkups();
  for (auto& c : columns)
    if (c.Name == "BQREF" || c.Name == "UNIT" || c.Name == "SCDE" || c.Name == "F") c.Width = 60;
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}, columns));
  const std::string longText(50, 'X');
  WriteRows(1, {{{"BQREF", longText}, {"DESCRIPTION", "Long"}, {"UNIT", longText}, {"SCDE", longText},
                 {"F", longText}}});
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  ASSERT_TRUE(item.ReadNext());
  EXPECT_EQ(std::strlen(item.Reference), 19u);
  EXPECT_EQ(std::strlen(item.Unit), 9u);
  EXPECT_EQ(std::strlen(item.Scde), 11u);
  EXPECT_EQ(std::strlen(item.FText), 4u);
  sheet.Close();
}

// The sheet is never opened: HeadingType and ReflowText work only on the lines held in the item,
// which the test fills in directly.
TEST_F(BqItemTest, HeadingsAndReflow) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {}}}));
  EWS sheet(project, -1, 1);
  BQITEM item(project, &sheet);
  struct CASE {
    std::vector<std::string> lines;
    int type;
  };
  // Type 1 is a heading in mixed case, type 2 one in capitals. The fifth case is type 2 although
  // its second line is in small letters. An opening mark alone isn't enough, as the sixth case
  // shows, nor is a closing bracket alone.
  const CASE cases[] = {
      {{"[Heading]"}, 1},
      {{"[HEADING]"}, 2},
      {{"Heading]"}, 0},
      {{"\x02Under", "lined\x02"}, 1},
      {{"\x02UNDER", "\x02rest\x04"}, 2},
      {{"\x02Under", "plain\x01"}, 0},
      {{}, 0},  // an item of "0.0" descriptions only
  };
  for (const CASE& c : cases) {
    item.Reset();
    for (const std::string& l : c.lines) std::snprintf(item.Lines[item.LineCount++], BQITEM::kLineSize, "%s", l.c_str());
    EXPECT_EQ(item.HeadingType(), c.type) << (c.lines.empty() ? "(none)" : c.lines[0]);
  }
  item.Reset();
  for (const char* l : {"Brick walls in", "", "cement mortar", "[Note]"})
    std::snprintf(item.Lines[item.LineCount++], BQITEM::kLineSize, "%s", l);
  // The joined text has 28 characters and fits in 30; "[Note]" would bring it to 35 and so stands
  // on its own line. The empty line leaves neither a line nor a double space.
  item.ReflowText(30);
  ASSERT_EQ(item.LineCount, 2);
  EXPECT_STREQ(item.Lines[0], "Brick walls in cement mortar");
  EXPECT_STREQ(item.Lines[1], "[Note]");
}

// The price is rounded first and the markup takes up the difference: 10 / 3 becomes 3.33, three of
// them make 9.99, and 9.99 - 10 gives -0.01. The sheet is opened for update because StoreAddOns
// writes to the amount line.
TEST_F(BqItemTest, StoreAddOnsRoundsThePriceIntoTheMarkup) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {billtest::Item("A", 3, 10.0 / 3)}}}));
  SetCells(1, 1, {{"COST", "10"}});
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  BQITEM item(project, &sheet);
  ASSERT_TRUE(item.ReadNext());
  ASSERT_DOUBLE_EQ(item.Amount, 10);
  project->Decimals[0] = 2;
  project->Decimals[1] = 2;
  item.StoreAddOns();
  EXPECT_NEAR(item.MuAmt, -0.01, 1e-9);
  EXPECT_NEAR(sheet.CellValue(1, sheet.FindColumn("MUAMT")), -0.01, 1e-9);
  // Quantity 0: the markup stays as it was; no amount line: nothing written.
  item.Quantity = 0;
  // A value that rounding could not produce, so it shows that a zero quantity leaves the markup
  // alone.
  item.MuAmt = 5;
  item.StoreAddOns();
  EXPECT_DOUBLE_EQ(item.MuAmt, 5);
  item.AmountLine = 0;
  item.StoreAddOns();
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

// ---- resources of items: direct codes, composites, categories, workups ----

class CollectTest : public billtest::BillTest {};

// Each item reaches its resources by a different route, so one loop covers them all. Items stand
// on every other row, which is why the cells are set on rows 1, 3 and 5.
TEST_F(CollectTest, ItemsReachTheirResourcesAndCategories) {
  fixture::ITEM workup = billtest::Item("W", 2, 0);
  workup.RateWorkup = {{"R1", 3}, {"R2", 1}};  // 34 a unit
  fixture::ITEM quantity = billtest::Item("Q", 0, 5);
  quantity.QuantityWorkup = {{"Wall one", 2}, {"Wall two", 4}};
  ASSERT_TRUE(MakeProject({{"S1", "One",
                            {billtest::Item("D", 2, 10), billtest::Item("C", 1, 18), billtest::Item("K", 3, 4),
                             billtest::Item("U", 1, 7), workup, quantity}}}));
  SetCells(1, 1, {{"RC", "R1"}});
  SetCells(1, 3, {{"RC", "C1"}, {"CC", "+"}});
  SetCells(1, 5, {{"CC", "MA"}});
  // Percentages count from 0 while Categories.Amount has labour at 1, so this entry belongs to
  // Amount[1]. Only labour is given a percentage, so the adjustments below are a tenth of the
  // labour amount.
  project->Defaults.Percentages[0] = 10;  // labour
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  struct WANT {
    const char* ref;
    double quantity, labour, material, other, hours, adjustment;
  };
  // Hours are the labour quantity, not money. W is 2 units of 3 R1 and 1 R2: labour 2 x 30 = 60,
  // material 2 x 4 = 8, hours 6. Q was built with quantity 0 and reads 2 + 4 = 6 from its workup,
  // so at rate 5 it puts 30 under other.
  const WANT want[] = {
      {"D", 2, 20, 0, 0, 2, 2},     // R1 x 2
      {"C", 1, 10, 8, 0, 1, 1},     // C1 through its build-up
      {"K", 3, 0, 12, 0, 0, 0},     // coded MA on the line
      {"U", 1, 0, 0, 7, 0, 0},      // nothing known: OTHER
      {"W", 2, 60, 8, 0, 6, 6},     // rate workup: 3 R1 + 1 R2 a unit
      {"Q", 6, 0, 0, 30, 0, 0},     // quantity workup total 6
  };
  for (const WANT& w : want) {
    SCOPED_TRACE(w.ref);
    ASSERT_TRUE(item.ReadNext());
    EXPECT_STREQ(item.Reference, w.ref);
    EXPECT_DOUBLE_EQ(item.Quantity, w.quantity);
    // Analyse must come before CalcCCAdjustment, which works from the category amounts it fills
    // in.
    item.Analyse(sheet);
    item.CalcCCAdjustment();
    EXPECT_NEAR(item.Categories.Amount[1], w.labour, 1e-9);
    EXPECT_NEAR(item.Categories.Amount[2], w.material, 1e-9);
    EXPECT_NEAR(item.Categories.Amount[7], w.other, 1e-9);
    EXPECT_NEAR(item.Categories.Total, w.hours, 1e-9);
    EXPECT_NEAR(item.CcAdj, w.adjustment, 1e-9);
  }
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

TEST_F(CollectTest, SubCategoryAdjustmentsWithTheDefaultsSwitch) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {billtest::Item("S", 2, 20), billtest::Item("L", 1, 10)}}}));
  SetCells(1, 1, {{"RC", "R4"}});
  SetCells(1, 3, {{"RC", "R1"}});
  // The file has to be in the project folder before SubCategories->Read below, which loads the
  // percentage that the second pass depends on.
  projecttest::WriteBytes(Folder("BILL") + "BILL.Subcategories", projecttest::Subcategories());
  project->Defaults.Percentages[0] = 10;
  ASSERT_TRUE(project->SubCategories->Read());
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM item(project, &sheet);
  struct WANT {
    int subCategories;
    double first, second;  // CcAdj of S (R4, LA01) and of L (R1, LA)
  };
  // S is 2 x 20 = 40 of labour: 4 at the category's 10 % with the switch off, 5 at 12.5 % with it
  // on. L has no sub-category and stays at 1 both times.
  for (const WANT& w : {WANT{0, 4, 1}, WANT{1, 5, 1}}) {
    SCOPED_TRACE(w.subCategories);
    project->Defaults.SubCategorySwitch = w.subCategories;
    item.NextLine = 1;
    ASSERT_TRUE(item.ReadNext());
    item.Analyse(sheet);
    item.CalcCCAdjustment();
    EXPECT_NEAR(item.CcAdj, w.first, 1e-9);  // 40 at 10 %, or at LA 01's 12.5 %
    ASSERT_TRUE(item.ReadNext());
    item.Analyse(sheet);
    item.CalcCCAdjustment();
    EXPECT_NEAR(item.CcAdj, w.second, 1e-9);  // no sub-category: the category's 10 %
  }
  sheet.Close();
}

}  // namespace
