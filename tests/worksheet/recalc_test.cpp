// Recalculation, link values and workup chains over small fixture sheets;
// cell texts and totals are checked in the files through the independent
// reader.
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "base/frame_hooks.h"
#include "base/strings.h"
#include "formula_fixture.h"
#include "support/decimal_comma_locale.h"
#include "support/xorshift.h"
#include "worksheet/formula.h"
#include "worksheet/formula_internal.h"

namespace formulatest {
namespace {

using testsupport::DataFileReader;
using testsupport::DfCell;
using testsupport::DfHeader;

// The text of a column over the rows of a file, by the independent reader.
std::vector<std::string> FileColumn(const std::string& path, const PARMS& parms, int column, long header = 1) {
  DataFileReader reader;
  EXPECT_TRUE(reader.Load(path));
  std::vector<std::string> out;
  for (const std::string& area : reader.Rows(header, header == 1 ? 0 : parms.recordLength))
    out.push_back(DfCell(area, parms.start[column], parms.width[column]));
  return out;
}

DfHeader FileHeader(const std::string& path, long header = 1) {
  DataFileReader reader;
  EXPECT_TRUE(reader.Load(path));
  DfHeader out;
  EXPECT_TRUE(reader.ParseHeader(header, out));
  return out;
}

TEST_F(FormulaTest, StoringFollowsTheWidthRule) {
  // Column 1 is the input (a text column, so its text reaches the
  // expression unformatted); columns 2 to 7 copy it into narrower columns.
  WS& ws = Sheet("WIDTH", {{"IN", 12, 0}, {"W6", 6, 1, 0, 0, "A", '9'}, {"W4", 4, 1, 0, 0, "A", '9'},
                           {"W3", 3, 1, 0, 0, "A", '9'}, {"W2", 2, 1, 0, 0, "A", '9'},
                           {"W1", 1, 1, 0, 0, "A", '9'}, {"WIDE", 20, 1, 0, 0, "A", '9'}},
                 {{"123.456"}, {"1234"}, {"0"}, {"0.4"}, {"1e400"}, {"12!"}});
  SetFormula(ws, 1, "");
  Fill(ws, {{}, {}, {}, {}, {}, {"12!", "", "", "", "", "", "12!"}});
  DefaultFrameHooks().Clear();
  ws.AutoRecalc = 1;
  ws.RecalcRange(1, ws.Rows, 1, ws.Parms.Columns());
  ws.Close();
  std::string path = dir + "WIDTH";
  auto col = [&](int c) { return FileColumn(path, ws.Parms, c); };
  EXPECT_EQ((std::vector<std::string>{"123.4", "1234.", "0.0", "0.4", "OVF", "12.0"}), col(2));
  EXPECT_EQ((std::vector<std::string>{"123", "OVF", "0.0", "0.4", "OVF", "12."}), col(3));
  // Columns too narrow for "OVF" keep what fits of it.
  EXPECT_EQ((std::vector<std::string>{"OV", "OV", "0.", "0.", "OV", "12"}), col(4));
  EXPECT_EQ((std::vector<std::string>{"O", "O", "", "", "O", "O"}), col(5));  // "0" alone becomes empty
  EXPECT_EQ((std::vector<std::string>{"", "", "", "", "", ""}), col(6));
  EXPECT_EQ((std::vector<std::string>{"123.456", "1234.0", "0.0", "0.4", "OVF", "12!"}), col(7));
  EXPECT_GE(DefaultFrameHooks().BeepCount, 5);
  EXPECT_TRUE(testsupport::CheckDataFile(path).Ok());
}

TEST_F(FormulaTest, RecalculationKeepsOldTextsOnlyWithTheKeepFlag) {
  WS& ws = Sheet("KEEP", {{"A"}, {"B", 10, 1, 0, 0, "?1;0"}, {"C", 10, 1, 0, 0, "?1;0"}},
                 {{"1", "old", "old"}});
  ws.ParseColumnDirectives("Z0", 2, 1);
  ws.AutoRecalc = 1;
  ws.RecalcRange(1, 1, 1, 3);
  EXPECT_EQ("old", Text(ws, 1, 2));
  EXPECT_EQ("", Text(ws, 1, 3));
  // Recalculation leaves the current row and column as it found them.
  ws.GotoRow(1);
  ws.CurrentColumn = 2;
  ws.RecalcRange(1, 1, 1, 3);
  EXPECT_EQ(1, ws.CurrentRow);
  EXPECT_EQ(2, ws.CurrentColumn);
  // A read-only sheet or one without automatic recalculation is left alone.
  Fill(ws, {{"1", "x", "x"}});
  ws.AutoRecalc = 0;
  ws.RecalcRange(1, 1, 1, 3);
  EXPECT_EQ("x", Text(ws, 1, 3));
}

class WorkupTest : public FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    SetMaster(WSK_QUANTITY, {{"DESCRIPTION", 20, 0}, {"QTY", 10, 1, 1, 0, "", '3'}, {"N", 8, 1, 1}});
    SetMaster(WSK_RATE, {{"DESCRIPTION", 20, 0}, {"QTY", 10, 1, 1}, {"RATE", 10, 2}, {"COST", 10, 3, 1, 2}});
  }
  WS& Parent(int kind = WSK_GENERIC) {
    return Sheet("BILL", {{"DESCRIPTION", 20, 0}, {"QTY", 10, 1, 1, 1, "", '2'}, {"RATE", 10, 2, 0, 2},
                          {"COST", 10, 3, 1, 2}, {"SCH", 30, 0, 0, 4}},
                 {{"Walls"}, {"Roof", "4"}}, kind);
  }
};

TEST_F(WorkupTest, QuantityWorkupTotalsClimbAndAreReadFromTheChainHeader) {
  WS& bill = Parent();
  const int highest = bill.Highest;
  bill.GotoRow(1);
  bill.CurrentColumn = bill.QTY;
  WS* child = bill.LinkCellToNewSheet(nullptr, 1);
  ASSERT_NE(nullptr, child);
  const std::string link = "`" + std::to_string(highest + 1);
  EXPECT_EQ(link, Text(bill, 1, bill.QTY));
  EXPECT_EQ(child, bill.FindOpenChild(1, bill.QTY));
  // A second double click activates the open child instead of a new one.
  bill.GotoRow(1);
  bill.CurrentColumn = bill.QTY;
  EXPECT_EQ(child, bill.LinkCellToNewSheet(nullptr, 1));

  Fill(*child, {{"Long wall", "10.3"}, {"Short wall", "2.046", "5"}});
  EXPECT_DOUBLE_EQ(4 + 12.346, bill.Totals[bill.QTY]);  // only QTY changes climb
  EXPECT_DOUBLE_EQ(12.35, bill.CellValue(1, bill.QTY));
  bill.EndChildEdits();
  EXPECT_FALSE(bill.HasOpenChildren());
  EXPECT_DOUBLE_EQ(12.346, bill.QuantityLinkValue(link.c_str() + 1));
  EXPECT_DOUBLE_EQ(12.35, bill.CellValue(1, bill.QTY));

  // Link numbers that name no chain header read as 0.
  for (const char* bad : {"`2", "`1", "`0", "`99999", "`-5", "`abc"}) {
    Fill(bill, {{"", bad}});
    EXPECT_DOUBLE_EQ(0, bill.CellValue(1, bill.QTY)) << bad;
  }
  Fill(bill, {{"", link}});
  const std::string path = dir + "BILL";
  bill.Close();
  auto report = testsupport::CheckDataFile(path, {{highest + 1, project.masters[WSK_QUANTITY]->recordLength}});
  EXPECT_TRUE(report.Ok()) << report.Text();
  DfHeader chain = FileHeader(path, highest + 1);
  ASSERT_GE(chain.totals.size(), 2u);
  EXPECT_EQ("12.346", chain.totals[1]);
}

TEST_F(WorkupTest, LinkedCostsGiveRatesAndFunctionTotals) {
  WS& bill = Parent();
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  WS* child = bill.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(nullptr, child);
  const std::string link = Text(bill, 2, bill.COST);
  Fill(*child, {{"Tiles", "", "", "30"}, {"Labour", "", "", "20"}});
  EXPECT_DOUBLE_EQ(50, bill.Totals[bill.COST]);
  // While the workup is open its totals are those it holds, not its header's.
  bill.GotoRow(2);
  bill.CurrentColumn = bill.DESCRIPTION;
  EXPECT_EQ("50.000000", bill.EvaluateFunction("@COLUMNTOTALS(COST,COST)"));
  EXPECT_EQ("50.000000", bill.EvaluateFunction("@COLUMNTOTAL(CWUS,COST)"));
  bill.EndChildEdits();

  bill.AutoRecalc = 1;
  bill.RecalcRange(2, 2, 1, bill.Parms.Columns());
  EXPECT_EQ("12.5", Text(bill, 2, bill.RATE));
  EXPECT_DOUBLE_EQ(50, bill.CellValue(2, bill.COST));

  bill.GotoRow(2);
  bill.CurrentColumn = bill.DESCRIPTION;
  EXPECT_EQ("50.000000", bill.EvaluateFunction("@COLUMNTOTALS(COST,COST)"));
  EXPECT_EQ("200.000000", bill.EvaluateFunction("@COLUMNTOTAL(RWUS,COST)"));
  EXPECT_EQ("50.000000", bill.EvaluateFunction("@COLUMNTOTAL(CWUS,COST)"));
  EXPECT_EQ("50.000000", bill.EvaluateFunction("@COLUMNTOTAL(RCWUS,COST)"));
  EXPECT_EQ("0.000000", bill.EvaluateFunction("@COLUMNTOTAL(RWUS,NOSUCH)"));

  // With no quantity the rate is left as it is.
  Fill(bill, {{}, {"Roof", "0", "7"}});
  bill.RecalcRange(2, 2, 1, bill.Parms.Columns());
  EXPECT_EQ("7", Text(bill, 2, bill.RATE));
  const std::string path = dir + "BILL";
  bill.Close();
  EXPECT_EQ("7", FileColumn(path, bill.Parms, bill.RATE)[1]);
  EXPECT_EQ(link, FileColumn(path, bill.Parms, bill.COST)[1]);
}

TEST_F(WorkupTest, ParentCellsAndBraceQuantitiesFromAWorkup) {
  WS& bill = Parent(WSK_ESTIMATE);
  Fill(bill, {{}, {"Roof", "4.5"}});
  bill.GotoRow(2);
  bill.CurrentColumn = bill.RATE;
  WS* child = bill.LinkCellToNewSheet(nullptr, 1);
  ASSERT_NE(nullptr, child);
  child->GotoRow(1);
  child->CurrentColumn = child->DESCRIPTION;
  EXPECT_EQ("4.500000", child->EvaluateFunction("@CELL(PARENTEWS,CURRENTROW,QTY)"));
  EXPECT_EQ("4.500000", child->EvaluateFunction("@CELL(PARENT,2,QTY)"));
  EXPECT_EQ("", child->EvaluateFunction("@CELL(PARENTRCF,2,QTY)"));  // the cell's own (empty) text
  std::string text = "{B}x2";
  child->ExpandReferences('{', text, 0, 1);
  EXPECT_EQ("4.5x2", text);
  text = "{Q}";
  child->ExpandReferences('{', text, 0, 1);
  EXPECT_EQ("4.5", text);
  // A COST cell cannot take a workup while the row's RATE is a link.
  bill.EndChildEdits();
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 1));
  // A column without a workup kind takes none.
  bill.CurrentColumn = bill.DESCRIPTION;
  EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 1));
}

TEST_F(WorkupTest, TenChildSlots) {
  WS& bill = Parent();
  Fill(bill, {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
  // An empty cell takes a new workup only while no child is open.
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  ASSERT_NE(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  bill.EndChildEdits();
  for (int r = 2; r <= 11; ++r) {
    bill.GotoRow(r);
    bill.CurrentColumn = bill.COST;
    ASSERT_NE(nullptr, bill.LinkCellToNewSheet(nullptr, 0)) << r;
    bill.EndChildEdits();
  }
  std::vector<WS*> open;
  for (int r = 1; r <= 11; ++r) {
    bill.GotoRow(r);
    bill.CurrentColumn = bill.COST;
    open.push_back(bill.LinkCellToNewSheet(nullptr, 0));
  }
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(nullptr, open[static_cast<size_t>(i)]);
    EXPECT_EQ(i, open[static_cast<size_t>(i)]->SlotIndex);
  }
  EXPECT_EQ(nullptr, open[10]);  // all ten slots in use
  bill.EndChildEdits();
  EXPECT_FALSE(bill.HasOpenChildren());
  // A cell holding 0 is emptied and takes a new workup; other numbers do not.
  Fill(bill, {{"", "", "", "0"}, {"", "", "", "5"}});
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  ASSERT_NE(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  EXPECT_EQ('`', Text(bill, 1, bill.COST)[0]);
  bill.EndChildEdits();
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  EXPECT_EQ("5", Text(bill, 2, bill.COST));
}

TEST_F(WorkupTest, ALinkThatNamesNoChainOpensNothingAndSaysWhy) {
  WS& bill = Parent();
  for (const char* bad : {"`2", "`3", "`500"}) {
    Fill(bill, {{"", "", "", bad}});
    bill.GotoRow(1);
    bill.CurrentColumn = bill.COST;
    recorder.Calls.clear();
    EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 1)) << bad;
    // One message, about the link; the file is not in use.
    const auto errors = recorder.Texts("error");
    ASSERT_EQ(1u, errors.size()) << bad;
    EXPECT_NE(std::string::npos, errors[0].find("is not a workup sheet")) << errors[0];
    EXPECT_FALSE(bill.HasOpenChildren());
    EXPECT_EQ(bad, Text(bill, 1, bill.COST));
  }
}

// A column's workup kind changed after its workups were made: a chain of
// the other kind (records of another length) is refused, never read at the
// wrong length as broken links, whose "repair" ended the program.
TEST_F(WorkupTest, AChainOfTheOtherKindIsRefusedAndTheFileStaysWhole) {
  ASSERT_NE(project.masters[WSK_QUANTITY]->recordLength, project.masters[WSK_RATE]->recordLength);
  WS& bill = Parent();
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  WS* child = bill.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(nullptr, child);
  Fill(*child, {{"Tiles", "", "", "30"}, {"Labour", "", "", "20"}});
  bill.EndChildEdits();
  const std::string link = Text(bill, 2, bill.COST);
  const int header = std::stoi(link.substr(1));
  bill.Parms.workup[bill.COST] = 1;  // now a quantity column

  struct Way {
    const char* name;
    std::function<void()> open;
  };
  const Way ways[] = {
      {"recalculation", [&] { bill.RefreshLinkedCell(2, bill.COST); }},
      {"double click",
       [&] {
         bill.GotoRow(2);
         bill.CurrentColumn = bill.COST;
         EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 1));
       }},
  };
  for (const Way& way : ways) {
    recorder.Calls.clear();
    way.open();
    EXPECT_FALSE(bill.Dead()) << way.name;
    const auto errors = recorder.Texts("error");
    ASSERT_EQ(1u, errors.size()) << way.name;
    EXPECT_NE(std::string::npos, errors[0].find("is not a workup sheet")) << errors[0];
    EXPECT_FALSE(bill.HasOpenChildren()) << way.name;
    EXPECT_EQ(link, Text(bill, 2, bill.COST)) << way.name;
  }
  const std::string path = dir + "BILL";
  bill.Close();
  auto report = testsupport::CheckDataFile(path, {{header, project.masters[WSK_RATE]->recordLength}});
  EXPECT_TRUE(report.Ok()) << report.Text();
  DfHeader chain = FileHeader(path, header);
  ASSERT_GE(chain.totals.size(), 4u);
  EXPECT_EQ("50.0", chain.totals[3]);
}

TEST_F(WorkupTest, ALockedSheetOpensItsWorkupsReadOnlyAndMakesNoNewOnes) {
  WS& bill = Parent();
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  ASSERT_NE(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  bill.EndChildEdits();
  const std::string link = Text(bill, 2, bill.COST);
  const long highest = bill.Highest;
  bill.ReadOnly = 1;
  recorder.Calls.clear();
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  EXPECT_EQ(nullptr, bill.LinkCellToNewSheet(nullptr, 0));  // an empty cell
  EXPECT_EQ("", Text(bill, 1, bill.COST));
  EXPECT_TRUE(recorder.Texts("error").empty());
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  WS* child = bill.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ(1, child->ReadOnly);
  EXPECT_EQ(0, child->LockAllowed);
  bill.EndChildEdits();
  EXPECT_EQ(link, Text(bill, 2, bill.COST));
  EXPECT_EQ(highest, bill.Highest);
  bill.ReadOnly = 0;
}

TEST_F(WorkupTest, RedrawAllResizesEveryVisibleWindowDownTheChildren) {
  struct TRACEWINDOW : WINDOWDOUBLE {
    TRACEWINDOW(std::vector<std::string>& t, std::string n, int v) : trace(t), name(std::move(n)), visible(v) {}
    void Hide() override { trace.push_back(name + " hide"); }
    void ResizeToSheet() override { trace.push_back(name + " resize"); }
    void Show() override { trace.push_back(name + " show"); }
    int IsVisible() override { return visible; }
    std::vector<std::string>& trace;
    std::string name;
    int visible;
  };
  std::vector<std::string> trace;
  TRACEWINDOW parentWindow(trace, "bill", 1), shownChild(trace, "qty", 1), hiddenChild(trace, "rate", 0);
  WS& bill = Parent();
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  ASSERT_NE(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  bill.EndChildEdits();
  bill.GotoRow(1);
  bill.CurrentColumn = bill.QTY;
  WS* qty = bill.LinkCellToNewSheet(nullptr, 1);
  ASSERT_NE(nullptr, qty);
  qty->Window = &shownChild;
  bill.GotoRow(2);
  bill.CurrentColumn = bill.COST;
  WS* rate = bill.LinkCellToNewSheet(nullptr, 0);  // the link now stands in the cell
  ASSERT_NE(nullptr, rate);
  rate->Window = &hiddenChild;
  bill.Window = &parentWindow;
  bill.RedrawAll();
  EXPECT_EQ((std::vector<std::string>{"bill hide", "bill resize", "bill show", "qty hide", "qty resize", "qty show"}),
            trace);
  bill.Window = qty->Window = rate->Window = nullptr;
  bill.EndChildEdits();
}

TEST_F(WorkupTest, ResourceLibraryRateLinksAreDividedByTheFactor) {
  WS& library = Sheet("RES", {{"DESCRIPTION", 20, 0}, {"QTY"}, {"RATE", 10, 2, 0, 2}, {"COST", 10, 3, 1, 2}},
                      {{"Mix"}}, WSK_RESOURCES);
  library.GotoRow(1);
  library.CurrentColumn = library.COST;
  WS* child = library.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(nullptr, child);
  Fill(*child, {{"Sand", "", "", "300"}});
  child->Factor = 2.5;
  library.EndChildEdits();
  const std::string link = Text(library, 1, library.COST);
  EXPECT_DOUBLE_EQ(150, library.RateLinkValue(link.c_str() + 1));  // 300 / 2
  WS& other = Parent();
  (void)other;
  // The stored total of a chain comes from the chain's own header.
  WS* reopened = FormulaServices().NewWorkup(WSK_RATE, library, link.substr(1), 0, 0);
  ASSERT_NE(nullptr, reopened);
  ASSERT_EQ(1, reopened->Open(RF_READ));
  EXPECT_DOUBLE_EQ(300, reopened->StoredColumnTotal(reopened->COST));
  EXPECT_DOUBLE_EQ(0, reopened->StoredColumnTotal(0));
  reopened->Close();
  delete reopened;
}

TEST_F(WorkupTest, ScheduleLinksReadTheScheduleFileOrCountZero) {
  WS& bill = Parent();
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  const std::string link = std::string("`s") + static_cast<char>(20 + 2) + "12SCHD";
  Fill(bill, {{"", "", "", "", link}});
  EXPECT_DOUBLE_EQ(0, bill.DataFileLinkValue(link.c_str() + 2));
  EXPECT_EQ(1, bill.MissingLinkFiles);
  ASSERT_FALSE(recorder.Texts("status").empty());

  WS& schedule = Sheet("SCHEDULES/SCHD.b0", {{"ITEM", 20, 0}, {"AMOUNT", 20, 1, 1}}, {{"a", "2.5"}, {"b", "4"}});
  schedule.Close();
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  EXPECT_DOUBLE_EQ(6.5, bill.DataFileLinkValue(link.c_str() + 2));
  EXPECT_DOUBLE_EQ(6.5, bill.CellValue(1, 5 /* SCH, a text column */));
  EXPECT_DOUBLE_EQ(0, bill.CellValue(1, 5) - 6.5);
  const std::string noColumn = "`s";  // no third character
  Fill(bill, {{"", "", "", "", noColumn}});
  EXPECT_DOUBLE_EQ(0, bill.CellValue(1, 5));
}

// Schedule links come from cell text, which imports and received projects
// supply: the file they name stays inside the schedules folder.
TEST_F(WorkupTest, ScheduleLinksStayInsideTheSchedulesFolder) {
  struct {
    const char* afterLetter;
    bool confined;
  } names[] = {
      {"\02612SCHD", true},      {"\0261212\\34", true},  {"\02612a..b", true},
      {"\02612../OUT", false},   {"\02612..", false},      {"\02612x\\..\\y", false},
      {"\02612/etc/x", false},   {"\02612\\x", false},     {"\02612C:x", false},
      {"\02612", false},        {"\02612a\rb", false},   {"\02612a\nb", false},
      {"\02612a\x01", false},   {"\02612a\x7f", false},
  };
  for (const auto& n : names) EXPECT_EQ(n.confined, formula::LinkFileNameConfined(n.afterLetter)) << n.afterLetter;

  WS& outside = Sheet("OUT.b0", {{"ITEM", 20, 0}, {"AMOUNT", 20, 1, 1}}, {{"a", "2.5"}});
  outside.Close();
  WS& bill = Parent();
  const std::string bad = std::string("`s") + static_cast<char>(20 + 2) + "12../OUT";
  Fill(bill, {{"", "", "", "", bad}});
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  EXPECT_DOUBLE_EQ(0, bill.DataFileLinkValue(bad.c_str() + 2));
  EXPECT_EQ(1, bill.MissingLinkFiles);

  struct COUNTING : SERVICESDOUBLE {
    int schedules = 0;
    WS* NewSchedule(WS&, const std::string&) override {
      ++schedules;
      return nullptr;
    }
  } counting;
  SetFormulaServices(&counting);
  bill.RefreshLinkedCell(1, 5);
  bill.GotoRow(1);
  EXPECT_EQ("", bill.EvaluateFunction("@COLUMNTOTAL(SCHEDULE,SCH,AMOUNT)"));
  EXPECT_EQ("0.000000", bill.EvaluateFunction("@COLUMNTOTAL(CWUS,AMOUNT)"));
  EXPECT_EQ(0, counting.schedules);
  const std::string good = std::string("`s") + static_cast<char>(20 + 2) + "12SCHD";
  Fill(bill, {{"", "", "", "", good}});
  bill.RefreshLinkedCell(1, 5);
  EXPECT_EQ(1, counting.schedules);
  SetFormulaServices(&services);
}

TEST_F(FormulaTest, DirectiveGroupTotals) {
  const std::string d = "\x04";
  WS& ws = Sheet("GROUPS", {{"KEY", 12, 0}, {"B"}, {"S"}, {"G", 12, 1, 0, 0, "^S?,M1,C3;B"}},
                 {{"Heading"}, {d + "one", "1.5", "1"}, {d + "two", "2.25", "2"}, {d + "three", "3", "3"}, {"Next"}});
  ws.GotoRow(3);
  ws.CurrentColumn = 4;
  EXPECT_DOUBLE_EQ(2.25, ws.EvaluateColumnFormula(4, 3));
  EXPECT_EQ("2.25", Text(ws, 3, 4));
  EXPECT_EQ("6.00", Text(ws, 1, 4));
  EXPECT_STREQ("^S?,M1,C3;B", ws.Parms.formula[4]);

  // No heading row above: only the row's own value is written.
  WS& flat = Sheet("FLAT", {{"KEY", 12, 0}, {"B"}, {"S"}, {"G", 12, 1, 0, 0, "^S?,M1,C3"}},
                   {{d + "one", "1", "1"}, {d + "two", "2", "2"}});
  EXPECT_DOUBLE_EQ(0, flat.EvaluateColumnFormula(4, 2));
  EXPECT_EQ("0.00", Text(flat, 2, 4));
  EXPECT_EQ("", Text(flat, 1, 4));
  EXPECT_STREQ("^S?,M1,C3;", flat.Parms.formula[4]);  // keeps a ";" from now on

  // S items: a quoted key, then stepping its number.
  ws.ParseColumnDirectives("S'PART07", 4, 1);
  ws.ParseColumnDirectives("S+", 4, 1);
  EXPECT_EQ("PART08", ws.WorkBlocks[4].Key);
  ws.ParseColumnDirectives("S+,M2!,C5,Z0,Xignored,,C9", 4, 1);
  EXPECT_EQ("PART09", ws.WorkBlocks[4].Key);
  EXPECT_EQ(2, ws.WorkBlocks[4].KeyColumn);
  EXPECT_EQ(5, ws.WorkBlocks[4].SumColumn);  // the empty item ended the parse
  EXPECT_EQ(0, ws.WorkBlocks[4].Keep);
  ws.ParseColumnDirectives("S[1:1:3]{Q}", 4, 2);
  EXPECT_EQ("", ws.WorkBlocks[4].Key);  // {Q} without a parent empties it
  ws.ParseColumnDirectives(("S" + std::string(40, 'k')).c_str(), 4, 2);
  EXPECT_EQ(29u, ws.WorkBlocks[4].Key.size());

  int row = 5;
  EXPECT_EQ(1, ws.FindRowByText("head", 1, row, -1));
  EXPECT_EQ(1, row);
  row = 1;
  EXPECT_EQ(5, ws.FindRowByText("NEXT", 1, row, 1));
  row = 4;
  EXPECT_EQ(0, ws.FindRowByText("", 1, row, -1));
  EXPECT_EQ(0, ws.FindRowByText("x", 0, row, -1));
}

TEST_F(FormulaTest, DirectiveAndTextFormulasRecalculateWithoutEnd) {
  const std::string d = "\x04";
  WS& ws = Sheet("LOOP", {{"KEY", 12, 0}, {"B"}, {"G", 12, 1, 0, 0, "^S?,M1,C2;B+G"}, {"T", 12, 0, 0, 0, "[T:1:3]x"}},
                 {{"Head"}, {d + "a", "1"}, {d + "b", "2"}});
  ws.AutoRecalc = 1;
  ws.FormulaWrites = 0;
  ws.GotoRow(2);
  ws.CurrentColumn = 2;
  ws.EnterCellText("5");  // B is used by G's formula: the row recalculates
  EXPECT_EQ("5.0", Text(ws, 2, 3));  // the number form replaces the directive's "%.2f"
  EXPECT_EQ("7.00", Text(ws, 1, 3));
  EXPECT_EQ("x", Text(ws, 2, 4));
  // One evaluation writes the row's cell and the heading once each, and the
  // text formula its cell once.
  EXPECT_EQ(3, ws.FormulaWrites);
}

TEST_F(FormulaTest, ProgressAndStopDuringImports) {
  WS& ws = Sheet("STOP", {{"A", 20}, {"B", 20, 1, 0, 0, "A+1"}}, {{"1"}, {"2"}, {"3"}});
  ws.AutoRecalc = 1;
  ws.ImportProgress = 1;
  recorder.Abort = 1;
  ws.RecalcRange(1, 3, 1, 2);
  EXPECT_EQ("", Text(ws, 1, 2));  // stopped at its first row
  ASSERT_FALSE(recorder.Texts("status").empty());
  EXPECT_EQ("3:1", recorder.Texts("status").back());
  recorder.Abort = 0;
  ws.RecalcRange(1, 3, 1, 2);
  EXPECT_EQ("4.0", Text(ws, 3, 2));
  EXPECT_EQ("3:3", recorder.Texts("status").back());
  // Without the import flag the abort request does not stop it.
  ws.ImportProgress = 0;
  recorder.Abort = 1;
  Fill(ws, {{"5"}});
  ws.RecalcRange(1, 3, 1, 2);
  EXPECT_EQ("6.0", Text(ws, 1, 2));
}

TEST_F(WorkupTest, LinkCyclesEnd) {
  WS& bill = Parent();
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  WS* a = bill.LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(nullptr, a);
  const std::string linkA = Text(bill, 1, bill.COST);
  // A's second row links to a further workup B, whose row links back to A,
  // and A's first row links to A itself.
  Fill(*a, {{"self", "", "", linkA}, {"b"}});
  a->GotoRow(2);
  a->CurrentColumn = a->COST;
  WS* b = a->LinkCellToNewSheet(nullptr, 0);
  ASSERT_NE(nullptr, b);
  Fill(*b, {{"back", "", "", linkA}});
  bill.EndChildEdits();
  bill.AutoRecalc = 1;
  bill.Recalculate();  // must come back
  bill.RefreshLinkedCell(1, bill.COST);
  const std::string path = dir + "BILL";
  bill.Close();
  EXPECT_TRUE(testsupport::CheckDataFile(path).Ok());
}

TEST_F(WorkupTest, BusyFilesAreRetriedToALimitOrUntilStopped) {
  WS& bill = Parent();
  bill.GotoRow(1);
  bill.CurrentColumn = bill.COST;
  ASSERT_NE(nullptr, bill.LinkCellToNewSheet(nullptr, 0));
  bill.EndChildEdits();
  const std::string link = Text(bill, 1, bill.COST);
  bill.Close();
  ASSERT_EQ(1, bill.Open(RF_READ));
  // A workup cannot be opened for update inside a file open for reading.
  WS* workup = FormulaServices().NewWorkup(WSK_RATE, bill, link.substr(1), 0, 0);
  ASSERT_NE(nullptr, workup);
  recorder.Clear();
  EXPECT_EQ(0, OpenRetrying(*workup, RF_UPDATE, "Retry #%d", 4, 0));
  auto status = recorder.Texts("status");
  ASSERT_EQ(4u, status.size());
  EXPECT_EQ("3:Retry #1", status[0]);
  EXPECT_EQ("3:Retry #3", status[2]);
  EXPECT_EQ("3:", status[3]);
  EXPECT_EQ(1u, recorder.Texts("error").size());
  recorder.Clear();
  recorder.Abort = 1;
  EXPECT_EQ(0, OpenRetrying(*workup, RF_UPDATE, "Retrying RC Read", 1000, 0));
  EXPECT_EQ(1u, recorder.Texts("status").size());
  recorder.Abort = 0;
  EXPECT_EQ(1, OpenRetrying(*workup, RF_READ, "Retrying", 3, 0));
  workup->Close();
  delete workup;
}

TEST_F(FormulaTest, AUserLocaleChangesNoStoredNumber) {
  testsupport::DecimalCommaLocale comma;
  if (!comma.Name()) GTEST_SKIP() << "no locale with a decimal comma";
  WS& ws = Sheet("LOCALE", {{"A", 20}, {"B", 20, 1, 0, 0, "A/4+{V}"}, {"C", 20, 0, 0, 0, "^S?,M1,C2;A"}},
                 {{"Head"}, {"10.5"}});
  services.variables["V"] = "0.125";
  ws.AutoRecalc = 1;
  ws.RecalcRange(1, 2, 1, 3);
  comma.Restore();
  EXPECT_EQ("2.75", Text(ws, 2, 2));
  EXPECT_EQ("10.5", Text(ws, 2, 3));
  EXPECT_DOUBLE_EQ(2.75, ws.CellValue(2, 2));
}

TEST_F(FormulaTest, RateWorkupQuantitiesComeFromTheirFormula) {
  WS& ws = Sheet("RW", {{"QTY", 20, 1, 0, 0, "B*2"}, {"B", 20}}, {{"1", "3"}, {"`9", "4"}, {"", "2.5"}}, WSK_RATE);
  ws.AutoRecalc = 1;
  ws.RecalcRange(1, 3, 1, 2);
  EXPECT_EQ("6.0", Text(ws, 1, 1));
  EXPECT_EQ("`9", Text(ws, 2, 1));  // a linked quantity is left alone
  EXPECT_EQ("5.0", Text(ws, 3, 1));
  // Without a QTY formula the typed quantities stay.
  WS& typed = Sheet("RW2", {{"QTY", 20}, {"B", 20, 1, 0, 0, "A+1"}}, {{"7", ""}}, WSK_RATE);
  typed.AutoRecalc = 1;
  typed.RecalcRange(1, 1, 1, 2);
  EXPECT_EQ("7", Text(typed, 1, 1));
  EXPECT_EQ("8.0", Text(typed, 1, 2));
}

TEST(IncrementNumberText, Table) {
  struct {
    const char* text;
    int delta;
    const char* result;
  } cases[] = {{"A009", 1, "A010"}, {"A999", 1, "A1000"}, {"A000", -1, "A-01"}, {"PART", 1, "PART1"},
               {"", 1, "1"},        {"7", -1, "6"},       {"X12", -1, "X11"},   {"B0099", 1, "B0100"}};
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(c.result, IncrementNumberText(text, c.delta)) << c.text;
  }
}

}  // namespace
}  // namespace formulatest

namespace formulatest {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cell texts that the number paths must take apart as the text path does.
const std::vector<std::string> kAwkward = {
    "",    "0",       "-0",   "1.005",  "2.5",    "-2.5",           "0.495",       "12.345", "OVF",    "x!",
    "12!", "{V}",     "{W}",  "{-1,B}", "1e3",    "99999999999999", "9999999.999", "2+3",    ";x",     "3;note",
    "=",   "5=5",     "a==a", "-",      ".",      "1.2.3",          " 4",          "5 6",    "+7",     "-.5",
    "(2)", "@OMIT()", "\\A",  "0.005",  "123456", "-12.5",          "7.",          "1.25!",  "0.0049", "99999.5",
    "abc"};

// A recalculation through the number paths and one through the text path
// alone, each on its own copy of the same sheet, must leave the same bytes
// in the file and beep as often.
class RecalcPathsTest : public WorkupTest {
 protected:
  struct RUN {
    std::string bytes;
    int beeps = 0;
    size_t errors = 0;  // messages shown, such as a header that would not fit
    std::vector<uint64_t> totals;  // bit for bit: the header shows only ten decimals
    int helperError = 0;           // the error state the passes leave
  };

  // Called on the sheet made, before its recalculations.
  using SETUP = std::function<void(WS&)>;

  RUN Run(const std::string& name, bool quick, const std::vector<COL>& cols,
          const std::vector<std::vector<std::string>>& rows, int links, int kind, const SETUP& setup = {}) {
    const WS::QUICKPATHSCOPE paths(quick);
    DefaultFrameHooks().Clear();
    const size_t errorsBefore = recorder.Texts("error").size();
    WS& ws = Sheet(name, cols, rows, kind);
    // Rate workups behind some costs, as the estimate's rows have them.
    for (int r = 2; ws.COST && r <= ws.Rows && r <= 1 + links * 3; r += 3) {
      ws.GotoRow(r);
      ws.CurrentColumn = ws.COST;
      if (WS* child = ws.LinkCellToNewSheet(nullptr, 0)) Fill(*child, {{"A", "2", "4.5"}, {"B", "1", "7"}});
      ws.EndChildEdits();
    }
    ws.AutoRecalc = 1;
    if (setup) setup(ws);
    // Again and again: cells that read themselves or the row above move on.
    for (int pass = 0; pass < 3; ++pass) ws.Recalculate();
    ws.RecalcRange(2, ws.Rows - 1, 2, ws.Parms.Columns() - 1);
    RUN run;
    run.beeps = DefaultFrameHooks().BeepCount;
    run.errors = recorder.Texts("error").size() - errorsBefore;
    run.helperError = HelperError;
    for (int c = 1; c <= ws.Parms.Columns(); ++c) {
      uint64_t bits = 0;
      std::memcpy(&bits, &ws.Totals[c], sizeof bits);
      run.totals.push_back(bits);
    }
    const std::string path = ws.DataFileName;
    ws.Close();
    run.bytes = FileBytes(path);
    SetWsServices(&recorder);
    return run;
  }

  void Compare(const std::string& what, const std::vector<COL>& cols, const std::vector<std::vector<std::string>>& rows,
               int links = 2, int kind = WSK_GENERIC, const SETUP& setup = {}) {
    const std::string tag = std::to_string(++runs_);
    const RUN quick = Run("Q" + tag, true, cols, rows, links, kind, setup);
    const RUN text = Run("T" + tag, false, cols, rows, links, kind, setup);
    EXPECT_EQ(text.beeps, quick.beeps) << what;
    EXPECT_EQ(text.errors, quick.errors) << what;
    EXPECT_EQ(text.helperError, quick.helperError) << what;
    EXPECT_EQ(text.totals, quick.totals) << what;
    errors_ += text.errors;
    ASSERT_EQ(text.bytes.size(), quick.bytes.size()) << what;
    if (text.bytes != quick.bytes) {
      size_t at = 0;
      while (text.bytes[at] == quick.bytes[at]) ++at;
      const size_t from = at > 40 ? at - 40 : 0;
      ADD_FAILURE() << what << ": the files differ at byte " << at << "\n text: " << text.bytes.substr(from, 100)
                    << "\nquick: " << quick.bytes.substr(from, 100);
    }
  }
  int runs_ = 0;
  size_t errors_ = 0;
};

// Formula columns of every form, in columns of each format code and
// width, over rows of awkward cell texts and random numbers.
TEST_F(RecalcPathsTest, NumberPathsLeaveTheFileTheTextPathLeaves) {
  services.variables["V"] = "4.25";
  services.area = 250.5;
  const std::vector<std::string> formulas = {"BxC",
                                             "?D;D;BxC",
                                             "B*2+E",
                                             "{-1,F}+E/2",
                                             "@SUM(THIS,CURRENTROW,CURRENTROW,QTY,COST)",
                                             "?B;C",
                                             "?B==C;1;2",
                                             "?B=C;1;2",
                                             "?#B;1;2",
                                             "?B-C;B/C;C-B",
                                             "@SUM(THIS,CURRENTROW,CURRENTROW,E,F)",
                                             "@SUM(THIS,1,3,QTY,QTY)",
                                             "@SUM(THIS,3,1,QTY,QTY)",
                                             "@SUM(THIS,CURRENTROW,CURRENTROW,THIS,THIS)",
                                             "@SUM(THIS,'Item 2,CURRENTROW,QTY,RATE)",
                                             "@SUM(THIS,CURRENTROW,CURRENTROW,CURRENTCOLUMN,F)",
                                             "@SUM(PARENT,1,1,QTY,QTY)",
                                             "@SUM(THIS,1,2,QTY)",
                                             "@SUM(THIS,CURRENTROW,CURRENTROW,QTY,COST)*2",
                                             "@OMIT()*C",
                                             "@CELL(THIS,CURRENTROW,QTY)",
                                             "{0,C}+1",
                                             "{.,B}*2",
                                             "{+1,C}",
                                             "{V}*B",
                                             "{G}+B",
                                             "{C}",
                                             "[B]",
                                             ">3,B*2",
                                             "B~D",
                                             "'x;",
                                             "\\A+B",
                                             "B^2",
                                             "A+B",
                                             "B/0",
                                             "(B+C)/(D-E)",
                                             "B<C",
                                             "B|C&D",
                                             "B+C!",
                                             ""};
  // QTY, RATE, COST and the formula columns in each format and width.
  const char codes[] = {'0', '1', '2', '3', '6', '9', 'q', 'r', 'c'};
  const int widths[] = {4, 5, 6, 8, 12, 20};
  testsupport::XORSHIFT next(0x9e3779b97f4a7c15ull);
  auto randomText = [&]() -> std::string {
    switch (next() % 4) {
      case 0: return kAwkward[next() % kAwkward.size()];
      case 1: return std::to_string(next() % 100);
      default: {
        char text[40];
        const double v = static_cast<double>(next() % 10000000000ull) / std::pow(10.0, static_cast<int>(next() % 9));
        std::snprintf(text, sizeof text, "%s%.*f", next() % 3 ? "" : "-", static_cast<int>(next() % 5), v);
        return text;
      }
    }
  };
  for (int set = 0; set < 12; ++set) {
    std::vector<COL> cols = {{"DESCRIPTION", 20, 0},
                             {"QTY", 10, 1, 1, 0, "", 'q'},
                             {"RATE", 10, 2, 0, 0, "", 'r'},
                             {"COST", 12, 3, 1, 2, "", 'c'}};
    // One in three sets has a unit, whose "T" gives quantities two decimals.
    if (set % 3 == 2) cols.push_back(COL("UNIT", 6, 0));
    for (int k = 0; k < 6; ++k) {
      const int width = widths[next() % std::size(widths)];
      cols.push_back(COL("F" + std::to_string(k), width, 1, static_cast<int>(next() % 2), 0, "",
                         codes[next() % std::size(codes)]));
    }
    for (size_t c = 1; c < cols.size(); ++c) {
      if (cols[c].name == "UNIT") continue;
      if (c == 3 ? set % 2 == 0 : c >= 4 || next() % 4 == 0)
        cols[c].formula = set == 0 && c >= 3 && c - 3 < 5 ? formulas[c - 3] : formulas[next() % formulas.size()];
    }
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 14; ++r) {
      std::vector<std::string> row = {"Item " + std::to_string(r)};
      for (size_t c = 1; c < cols.size(); ++c) {
        if (cols[c].name == "UNIT") row.push_back(next() % 3 == 0 ? "t" : next() % 2 ? "T" : "m");
        else row.push_back(randomText());
      }
      rows.push_back(row);
    }
    std::string what = "set " + std::to_string(set) + ":";
    for (const COL& c : cols)
      what += " [" + c.name + " " + std::to_string(c.width) + c.formatCode + " " + c.formula + "]";
    Compare(what, cols, rows, 2, set % 4 == 3 ? WSK_ESTIMATE : WSK_GENERIC);
  }
}

// Short records whose header only just holds the totals: cells whose new
// total would outgrow it are refused, as the whole count refuses them.
TEST_F(RecalcPathsTest, TotalsPressingOnTheHeaderAreRefusedAlike) {
  const std::vector<COL> cols = {{"N", 3, 0},
                                 {"A", 12, 1, 1, 0, "", '3'},
                                 {"B", 12, 1, 1, 0, "A*1.5-{-1,C}", '2'},
                                 {"C", 12, 1, 1, 0, "?A-3;B/7;{-1,B}*3", '6'},
                                 {"D", 12, 1, 1, 0, "@SUM(THIS,1,CURRENTROW,A,C)", '1'}};
  const std::vector<std::string> values = {"1", "2.5", "-3.125", "1234567.89", "0.001", "-99999.5", "7", "12.3456"};
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 12; ++r) rows.push_back({"r", values[static_cast<size_t>(r) % values.size()]});
  Compare("tight header", cols, rows, 0);
  EXPECT_GT(errors_, 0u);
}

// Totals whose texts change length as they go: across powers of ten, to
// and from a minus sign, through zero and negative zero, with "OVF" cells
// and a column without totals beside them; in records that hold the header
// with room to spare and in ones it outgrows, and with rate workups behind
// the costs, whose totals climb into the sheet's. Each run must refuse the
// same cells with the same message as the text path.
TEST_F(RecalcPathsTest, TotalsChangingTheirLengthsAreCheckedAsTheWholeCount) {
  struct CASE {
    const char* what;
    std::vector<COL> cols;
    std::vector<std::string> values;  // of the first data column, row by row
    int links;
    bool refuses;  // the header is outgrown at some cell
  };
  const std::vector<std::string> signs = {"1", "-2.5", "0", "-0", "", "9.99", "-9.99", "99.5", "0.001", "-1000"};
  const std::vector<std::string> powers = {"9.99",     "99.99",      "999.99",     "9999.99",
                                           "99999.99", "-999999.99", "1234567.89", "0.01"};
  const std::vector<std::string> growing = {"9.99", "0.99", "99.5", "-9.9", "9", "0.01", "99", "9.5"};
  const std::vector<CASE> cases = {
      {"room to spare",
       {{"N", 3, 0},
        {"A", 12, 1, 1, 0, "", '3'},
        {"B", 12, 1, 1, 0, "{-1,B}*-3+A", '2'},
        {"C", 14, 1, 1, 0, "B/1000", '6'},
        {"D", 10, 1, 0, 0, "A*2"},
        {"E", 12, 1, 1, 0, "A*-1", '1'},
        {"G", 10, 0, 1, 0, "A"},
        {"PAD", 60, 0}},
       signs,
       0,
       false},
      {"across powers of ten and signs",
       {{"N", 3, 0},
        {"A", 12, 1, 1, 0, "", '2'},
        {"B", 9, 1, 1, 0, "A*3", '2'},
        {"C", 9, 1, 1, 0, "{-1,C}+A", '1'},
        {"E", 9, 1, 1, 0, "A*-1", '0'},
        {"G", 9, 0, 1, 0, "A/-7"}},
       powers,
       0,
       false},
      {"OVF and no totals",
       {{"N", 3, 0},
        {"A", 5, 1, 1, 0, "", '2'},
        {"F", 4, 1, 1, 0, "{-1,F}*10+A", '1'},
        {"H", 4, 1, 0, 0, "{-1,H}*10+A", '1'},
        {"G", 6, 0, 1, 0, "A/-7"}},
       growing,
       0,
       true},
      {"workups behind the costs",
       {{"DESCRIPTION", 4, 0},
        {"QTY", 6, 1, 1, 0, "", '2'},
        {"RATE", 6, 2, 0, 0, "", 'r'},
        {"COST", 8, 3, 1, 2, "?D;D;BxC", 'c'},
        {"W", 7, 1, 1, 0, "{-1,E}*-2+D", '2'}},
       growing,
       3,
       true},
      {"negative zeros read back",
       {{"N", 3, 0},
        {"A", 8, 1, 1, 0, "", '2'},
        {"B", 8, 1, 1, 0, "A*-1", '2'},
        {"C", 8, 1, 1, 0, "B*2", '2'},
        {"D", 8, 1, 1, 0, "C-B", '1'},
        {"G", 8, 0, 1, 0, "B*3"},
        {"PAD", 60, 0}},
       {"0", "-0", "", "0.00", "-0.0", "1", "-1.5"},
       0,
       false},
      {"workups with room to spare",
       {{"DESCRIPTION", 12, 0},
        {"QTY", 10, 1, 1, 0, "", '2'},
        {"RATE", 10, 2, 0, 0, "", 'r'},
        {"COST", 12, 3, 1, 2, "?D;D;BxC", 'c'},
        {"W", 12, 1, 1, 0, "{-1,E}+D/3", '6'},
        {"PAD", 80, 0}},
       signs,
       3,
       false},
  };
  for (const CASE& c : cases) {
    std::vector<std::vector<std::string>> rows;
    for (size_t r = 0; r < 40; ++r) {
      std::vector<std::string> row = {"r" + std::to_string(r % 10), c.values[r % c.values.size()]};
      // The workup cases' rates, for the costs not linked.
      if (c.links) row.push_back(std::to_string(r % 5) + ".25");
      rows.push_back(row);
    }
    const size_t before = errors_;
    Compare(c.what, c.cols, rows, c.links);
    EXPECT_EQ(c.refuses, errors_ > before) << c.what;
  }
}

// A group total written into the heading row above while later rows are
// worked on: the totals must still count what the heading ends up holding.
// A target formula writes its own cell before the pass stores its result
// there, so the total's change starts from the text written meanwhile; and
// the row above, read by a later column, is the one the group total wrote.
TEST_F(RecalcPathsTest, CellsWrittenByFormulasDuringThePassAreCountedAlike) {
  const std::string d = "\x04";
  const std::vector<COL> cols = {{"KEY", 12, 0},
                                 {"B", 12, 1, 1},
                                 {"S", 12, 1, 1},
                                 {"G", 12, 1, 1, 0, "^S?,M1,C3;B"},
                                 {"H", 12, 1, 1, 0, "G*2"},
                                 {"T", 12, 1, 1, 0, ">6,B*3"},
                                 {"P", 12, 1, 1, 0, "{-1,D}+{-1,F}"}};
  std::vector<std::vector<std::string>> rows;
  for (int group = 0; group < 3; ++group) {
    rows.push_back({"Heading " + std::to_string(group)});
    for (int k = 1; k <= 3; ++k)
      rows.push_back({d + "item" + std::to_string(k), std::to_string(k * (group + 2)) + ".25", std::to_string(k)});
  }
  Compare("group totals", cols, rows, 0);
}

// Formulas of references and numbers joined by the four operators, whose
// values are found without the evaluator: each operator, their priorities
// and order, a zero divisor, signs, and such forms as the parts of a
// conditional; and forms that look alike but are the evaluator's.
TEST_F(RecalcPathsTest, OneAndTwoReferenceFormulasAreTheEvaluatorsValues) {
  const std::vector<COL> cols = {{"DESCRIPTION", 12, 0},
                                 {"QTY", 12, 1, 1, 0, "", '3'},
                                 {"RATE", 12, 2, 1, 0, "", '2'},
                                 {"P", 12, 1, 1, 0, "B-C", '4'},
                                 {"Q", 12, 1, 1, 0, "B/C", '4'},
                                 {"R", 12, 1, 1, 0, "B*C", '2'},
                                 {"S", 12, 1, 1, 0, "C+B", '1'},
                                 {"T", 12, 1, 1, 0, "?B-C;B/C;C-B", '3'},
                                 {"U", 12, 1, 1, 0, "?C;D;B", '2'},
                                 {"V", 14, 1, 1, 0, "G", '6'},
                                 {"W", 14, 1, 1, 0, "B*2+C", '4'},
                                 {"X", 14, 1, 1, 0, "B-C*C+B/C-2", '6'},
                                 {"Y", 14, 1, 1, 0, "3/C+B*2/B-1.5", '5'},
                                 {"Z", 14, 1, 1, 0, "?B-1;C/B*3;2-C", '2'},
                                 {"AA", 14, 1, 1, 0, "B+C^2", '2'},
                                 {"AB", 14, 1, 1, 0, "B2+C", '2'},
                                 {"AC", 14, 1, 1, 0, "B+", '2'},
                                 {"AD", 14, 1, 1, 0, "2e1*B", '2'},
                                 {"AE", 14, 1, 1, 0, "B*C+C*B", '2'}};
  const std::vector<std::string> values = {"3", "0", "-2.5", "7.125", "0.001", "-0", "12", "4", "", "2.5"};
  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < values.size() * 2; ++r)
    rows.push_back({"r", values[r % values.size()], values[(r * 3 + 1) % values.size()]});
  // Products of a negative and a zero are a negative zero, which a sum of
  // them keeps and its text shows.
  rows.push_back({"r", "-2.5", "0"});
  rows.push_back({"r", "0", "-7.125"});
  Compare("two references", cols, rows, 0);
}

// Formulas whose references are read from the row's bytes once: a cell
// written by an earlier column of the same row, the row above as the pass
// wrote it, a conditional whose parts read the same columns (and the row
// above), a sum over the row with cells that are not plain, a negative
// zero; in columns of each format code and width, narrow ones cutting and
// overflowing, over rows of awkward texts (braces, ";", escapes, links).
TEST_F(RecalcPathsTest, CellsReadOnceARowAreTheTextPaths) {
  services.variables["V"] = "2.5";
  const std::vector<std::string> formulas = {
      "B*2+E",           "{-1,F}+E/2",     "?E;E-F;F", "@SUM(THIS,CURRENTROW,CURRENTROW,E,G)",
      "?B-C;{-1,I}+B;D", "E+F+G-H",        "B*0-0",    "?D;D+D;BxC-D",
      "{-1,.}-C+{-1,E}", "?{-1,F};F;{0,B}"};
  const char codes[] = {'0', '1', '2', '3', '6', '9', 'q', 'r', 'c'};
  const int widths[] = {3, 4, 5, 6, 8, 12, 20};
  const std::vector<std::string> extra = {"{V}",  "3;4",    "5\\6",    "`1",     "{-1,B}", "-0",    "-0.0", "0.5",
                                          "7.25", "-3.125", "1234567", "99.999", "OVF",    "1.2.3", "",     "2!"};
  testsupport::XORSHIFT next(0x5851f42d4c957f2dull);
  for (int set = 0; set < 10; ++set) {
    std::vector<COL> cols = {{"DESCRIPTION", 20, 0},
                             {"QTY", 10, 1, 1, 0, "", 'q'},
                             {"RATE", 10, 2, 0, 0, "", 'r'},
                             {"COST", 12, 3, 1, 2, set % 2 ? "?D;D;BxC" : "", 'c'}};
    if (set % 3 == 2) cols.push_back(COL("UNIT", 6, 0));
    // Set 0 has the formulas in order; the others draw them.
    for (size_t k = 0; k < 6; ++k) {
      const std::string& f = set == 0 ? formulas[k] : formulas[next() % formulas.size()];
      cols.push_back(COL("F" + std::to_string(k), widths[next() % std::size(widths)], 1, static_cast<int>(next() % 2),
                         0, f, codes[next() % std::size(codes)]));
    }
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 16; ++r) {
      std::vector<std::string> row = {"Item " + std::to_string(r)};
      for (size_t c = 1; c < cols.size(); ++c) {
        if (cols[c].name == "UNIT") row.push_back(next() % 2 ? "T" : "m");
        else if (next() % 3 == 0) row.push_back(extra[next() % extra.size()]);
        else if (next() % 2) row.push_back(kAwkward[next() % kAwkward.size()]);
        else row.push_back(std::to_string(static_cast<int>(next() % 200) - 60) + "." + std::to_string(next() % 100));
      }
      rows.push_back(row);
    }
    std::string what = "set " + std::to_string(set) + ":";
    for (const COL& c : cols)
      what += " [" + c.name + " " + std::to_string(c.width) + c.formatCode + " " + c.formula + "]";
    Compare(what, cols, rows, 2, set % 4 == 3 ? WSK_ESTIMATE : WSK_GENERIC);
  }
  // Plain numbers whose text fits the cell but whose column form does not:
  // ".125" in three decimals is "0.125", which four characters cut to
  // "0.12"; and the same in the row above and in a conditional's parts.
  const std::vector<COL> narrow = {
      {"DESCRIPTION", 12, 0},        {"QTY", 5, 1, 1, 0, "", '3'},       {"RATE", 4, 1, 0, 0, "", '2'},
      {"P", 5, 1, 1, 0, "B+C", '3'}, {"Q", 5, 1, 0, 0, "?B;C;B-C", '2'}, {"R", 6, 1, 0, 0, "{-1,B}+Q", '1'}};
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> tight = {".125", "-.5", ".25", "-.12", "0.5", ".999", "1.5", ".05", "-0", "9.99"};
  for (size_t r = 0; r < tight.size() * 2; ++r)
    rows.push_back({"r", tight[r % tight.size()], tight[(r * 3 + 1) % tight.size()]});
  Compare("narrow", narrow, rows, 0);
}

// Results in columns too narrow for them: decimals dropped one by one, then
// "OVF" (with its beep), cut short in the narrowest; conditionals' texts
// and numbers at every magnitude, signs and zeros among them.
TEST_F(RecalcPathsTest, NarrowColumnsDropDecimalsThenOverflowAlike) {
  std::vector<COL> cols = {{"DESCRIPTION", 12, 0}, {"QTY", 14, 1, 1, 0, "", '6'}, {"RATE", 14, 2, 1, 0, "", '6'}};
  const std::vector<std::string> formulas = {"B/C", "B*C", "?B;C;B/C", "B-C", "?C;B/3;C*1000", "{-1,F}+B/7", "B*C*C"};
  int k = 0;
  for (int width : {1, 2, 3, 4, 5, 6, 8, 11, 14})
    for (size_t f = 0; f < formulas.size(); f += 2 + width % 2) {
      ++k;
      cols.push_back(COL("N" + std::to_string(k), width, 1, k % 2, 0,
                         formulas[(f + static_cast<size_t>(width)) % formulas.size()], "0269qrc"[k % 7]));
    }
  const std::vector<std::string> values = {"3",      "0",         "-2.5",        "7.125",     "0.001",     "-0",
                                           "12",     "123456.75", "1e-7",        "999999.99", "-0.000001", "",
                                           "400000", "3.3333333", "98765432109", "0.5"};
  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < values.size() * 2; ++r)
    rows.push_back({"r", values[r % values.size()], values[(r * 5 + 3) % values.size()]});
  Compare("narrow", cols, rows, 0);
}

// Services that stop a pass at a row as an import's STOP does, or that add
// rows to the sheet while the pass yields to the user.
struct PASSHOOKS : RECORDINGSERVICES {
  int stopAt = 0;
  int lastRow = 0;
  std::function<void()> onYield;
  void StatusLine(int line, const std::string& text) override {
    RECORDINGSERVICES::StatusLine(line, text);
    if (line != 3) return;
    const int row = std::atoi(text.c_str());
    // Each pass starts afresh, to be stopped again at the same row.
    if (row <= lastRow) Abort = 0;
    lastRow = row;
    if (row == stopAt) Abort = 1;
  }
  void Yield() override {
    if (onYield) onYield();
  }
};

// The formula benchmark's columns up to X ("{-1,F}"), and its rows of items.
std::vector<COL> BenchColumns() {
  return {{"DESCRIPTION", 30, 0},
          {"QTY", 12, 1, 1},
          {"RATE", 12, 2},
          {"COST", 12, 3, 1, 2, "?D;D;BxC"},
          {"W", 12, 1, 1, 0, "B*2+E"},
          {"X", 12, 1, 1, 0, "{-1,F}+E/2"}};
}
std::vector<std::vector<std::string>> BenchRows(int count) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= count; ++r)
    rows.push_back({"Item " + std::to_string(r), std::to_string(1 + r % 7), std::to_string(10 + r % 13)});
  return rows;
}

// The pass stopped part way, and rows added above and below the pass's row
// while it works: the rows left, the row above read from the pass's copy
// and the totals must be the text path's.
TEST_F(RecalcPathsTest, PassesStoppedOrGrownPartWayAreTheTextPaths) {
  std::vector<COL> cols = BenchColumns();
  cols.push_back({"Y", 12, 1, 1, 0, "@SUM(THIS,CURRENTROW,CURRENTROW,E,F)"});
  const std::vector<std::vector<std::string>> rows = BenchRows(24);
  PASSHOOKS hooks;
  for (int stopAt : {1, 2, 9, 24}) {
    hooks = PASSHOOKS();
    hooks.stopAt = stopAt;
    Compare("stopped at " + std::to_string(stopAt), cols, rows, 3, WSK_GENERIC, [&](WS& ws) {
      ws.ImportProgress = 1;
      SetWsServices(&hooks);
    });
  }
  for (int at : {1, 6, 24}) {
    for (bool insert : {false, true}) {
      hooks = PASSHOOKS();
      Compare(std::string(insert ? "inserted" : "appended") + " at " + std::to_string(at), cols, rows, 3, WSK_GENERIC,
              [&, at, insert](WS& ws) {
                SetWsServices(&hooks);
                int added = 0;
                hooks.onYield = [&ws, at, insert, added]() mutable {
                  if (ws.Pass.Row != at || added++ >= 2) return;
                  ws.GotoRow(insert ? std::max(at - 1, 1) : ws.Rows);
                  if (insert) {
                    ws.InsertRow();
                  } else {
                    ws.ClearRecordBuffer();
                    ws.AddRecord();
                  }
                  ws.SetCell(ws.CurrentRow, 2, "4.5");
                  ws.SetCell(ws.CurrentRow, 3, "-3");
                };
              });
    }
  }
}

// Totals of formula columns noted from the numbers the pass wrote: whole
// 64ths and finer, around 400,000, signs and negative zero, in columns of
// each format code and width (every digit shown or not), beside typed
// totals and linked costs, and numbers too long for the column; and sums
// such as 0.1 + 0.2, whose short text reads back as another number.
TEST_F(RecalcPathsTest, TotalsOfTheWrittenNumbersAreTheTextPaths) {
  std::vector<COL> cols = {{"DESCRIPTION", 12, 0},
                           {"QTY", 12, 1, 1, 0, "", '3'},
                           {"RATE", 12, 2, 1, 0, "", '2'},
                           {"COST", 12, 3, 1, 2, "?D;D;BxC", 'c'}};
  const std::vector<std::string> formulas = {"B/C", "B*C",   "B-C",     "B/64", "0-B/C",
                                             "B*0", "B*C*C", "B+C/128", "B+C",  "C-B*3"};
  int k = 0;
  for (char code : {'0', '1', '2', '3', '6', '9', 'q', 'r', 'c'})
    for (int as : {0, 1}) {
      ++k;
      cols.push_back(COL("N" + std::to_string(k), "\x05\x08\x0e\x0b"[k % 4], as, 1, 0,
                         formulas[static_cast<size_t>(k) % formulas.size()], code));
    }
  const std::vector<std::string> values = {"3",    "0",   "-2.5",          "7.125",  "0.015625",  "-0",
                                           "12",   "64",  "399999.984375", "400000", "-399999.5", "0.5",
                                           "1e-7", "",    "98765432109",   "-1.25",  "0.0078125", "100",
                                           "0.1",  "0.2", "1.1",           "0.7",    "-0.3",      "2.675"};
  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < values.size() * 2; ++r)
    rows.push_back({"r", values[r % values.size()], values[(r * 7 + 2) % values.size()]});
  Compare("written totals", cols, rows, 3);
  // The same sums alone, their totals small enough to show a last bit, in
  // cells that add to themselves so that every pass writes them.
  std::vector<COL> sums = {{"DESCRIPTION", 12, 0}, {"QTY", 12, 1, 1, 0, "", '3'}, {"RATE", 12, 2, 1, 0, "", '2'}};
  k = 0;
  for (const char* formula : {"#+B", "#-C*3", "B*C+#", "@SUM(THIS,CURRENTROW,CURRENTROW,D,E)"})
    for (char code : {'0', '3', '6', '9'}) {
      std::string text = formula;
      // Columns D on: the cell's own letter.
      if (const size_t at = text.find('#'); at != std::string::npos) text[at] = static_cast<char>('D' + k);
      ++k;
      sums.push_back(COL("S" + std::to_string(k), 14, k % 2, 1, 0, text, code));
    }
  const std::vector<std::string> small = {"0.1", "0.2", "1.1", "0.7", "-0.3", "2.675", "-0", "3"};
  rows.clear();
  for (size_t r = 0; r < small.size() * 2; ++r)
    rows.push_back({"r", small[r % small.size()], small[(r * 3 + 1) % small.size()]});
  Compare("short sums", sums, rows, 0);
}

// A window that notes the cells and totals it is asked to draw.
struct DRAWNWINDOW : WINDOWDOUBLE {
  std::vector<std::string> drawn;
  void DrawCell(int r, int c, int) override { drawn.push_back(std::to_string(r) + "," + std::to_string(c)); }
  void DrawColumnTotal(int c) override { drawn.push_back("total " + std::to_string(c)); }
};

// Columns the pass may pass by (unused, or used without a formula), as the
// last column too, beside formula and link columns, with and without a
// window showing some of them: the cells drawn, the files and the totals
// must be the text path's.
TEST_F(RecalcPathsTest, ColumnsPassedByAndShownAreTheTextPaths) {
  const std::vector<std::vector<COL>> layouts = {
      // The last column unused.
      {{"DESCRIPTION", 12, 0},
       {"QTY", 10, 1, 1},
       {"RATE", 10, 2},
       {"COST", 10, 3, 1, 2, "?D;D;BxC"},
       {"W", 10, 1, 1, 0, "B*2+E"},
       {"NOTE", 8, 0}},
      // The last column used by a formula but without one of its own, and
      // a column one character wide that can hold no link.
      {{"DESCRIPTION", 12, 0},
       {"QTY", 10, 1, 1},
       {"RATE", 10, 2},
       {"COST", 10, 3, 1, 2, "?D;D;BxC"},
       {"ONE", 1, 0},
       {"W", 10, 1, 1, 0, "B*2+G"},
       {"G", 10, 1, 1}},
      // Formulas in the first and last columns, idle ones between.
      {{"DESCRIPTION", 12, 0, 0, 0, "[B]"},
       {"QTY", 10, 1, 1},
       {"RATE", 10, 2},
       {"COST", 10, 3, 1, 2},
       {"PAD", 20, 0},
       {"Z", 10, 1, 1, 0, "B+D"}},
  };
  std::vector<std::vector<std::string>> rows;
  for (int r = 1; r <= 12; ++r)
    rows.push_back({"Item " + std::to_string(r), std::to_string(1 + r % 5), std::to_string(3 + r % 4), "", "", "",
                    std::to_string(r % 3)});
  // Shown columns: none, all, the idle middle ones, one formula column.
  const std::vector<std::pair<int, int>> windows = {{0, 0}, {1, 7}, {2, 3}, {4, 5}, {6, 6}};
  int layout = 0;
  for (const std::vector<COL>& cols : layouts) {
    ++layout;
    for (const auto& [first, last] : windows) {
      std::vector<DRAWNWINDOW> drawn(2);
      int run = 0;
      const std::string what =
          "layout " + std::to_string(layout) + " shown " + std::to_string(first) + "-" + std::to_string(last);
      Compare(what, cols, rows, 2, WSK_GENERIC, [&, first = first, last = last](WS& ws) {
        DRAWNWINDOW& window = drawn[static_cast<size_t>(run++)];
        if (!first) return;
        ws.Window = &window;
        ws.FirstColumn = first;
        ws.Def.LastColumn = static_cast<int16_t>(last);
      });
      EXPECT_EQ(drawn[1].drawn, drawn[0].drawn) << what;
      if (first) {
        EXPECT_FALSE(drawn[0].drawn.empty()) << what;
      }
    }
  }
}

// A number cell whose text the pass noted for the totals, written again
// by a later column of the same row: with a longer text that begins with
// the noted one, with a shorter one and with the same; noted texts that
// fill their cells and cells at the record's end.
TEST_F(RecalcPathsTest, NotedCellsWrittenAgainInTheRowAreReadAgain) {
  // Column B is the input; later columns write B and the columns before.
  const std::vector<COL> cols = {{"N", 3, 0},
                                 {"B", 10, 1, 1, 0, "", '3'},
                                 {"P", 12, 1, 1, 0, "B*2", '3'},
                                 {"Q", 8, 1, 0, 0, ">3,B*2+0.05"},
                                 {"R", 6, 1, 1, 0, "B*4", '1'},
                                 {"S", 8, 1, 0, 0, ">5,B/2"},
                                 {"V", 8, 0, 1, 0, "B*8"},
                                 {"X", 8, 1, 0, 0, ">7,B*8"},
                                 {"T", 5, 1, 1, 0, "B*3", '2'},
                                 {"U", 5, 1, 1, 0, "B+1"},
                                 {"Y", 8, 1, 0, 0, ">2,B+1"}};
  // 61728.25 doubled is "123456.5", whose first eight bytes the text
  // written over it shares.
  const std::vector<std::string> values = {"1", "2.5", "12.25", "0", "-1", "-12.5", "100", "0.5", "7", "61728.25"};
  std::vector<std::vector<std::string>> rows;
  for (size_t r = 0; r < values.size() * 2; ++r) rows.push_back({"r", values[r % values.size()]});
  Compare("written again", cols, rows, 0);
}

// The formula benchmark's sheet, rows and links as it has them.
TEST_F(RecalcPathsTest, TheBenchmarkSheetsPassesAreTheTextPaths) {
  std::vector<COL> cols = BenchColumns();
  cols.push_back({"Y", 12, 1, 1, 0, "@SUM(THIS,CURRENTROW,CURRENTROW,E,F)"});
  cols.push_back({"Z", 12, 1, 1, 0, "@SUM(THIS,CURRENTROW,CURRENTROW,QTY,X)"});
  const std::vector<std::vector<std::string>> rows = BenchRows(60);
  Compare("bench", cols, rows, 6);
}

// Rows written back by their cells alone where the file's slot already ends
// as the write would end it, and whole where it does not: rows inserted,
// appended and deleted (links out of order, counting past 9s and 99s), a
// quote put into the buffer, and slots another writer left ending in forms
// the reader takes but the writer never makes (a leading zero, a stray
// byte among the blanks, a line end changed, a quote dropped).
TEST_F(RecalcPathsTest, RowsWrittenInPlaceAreTheTextPaths) {
  const std::vector<COL> cols = BenchColumns();
  std::vector<std::vector<std::string>> rows = BenchRows(130);
  // Bytes put into the file under the open sheet, as another writer would.
  auto patch = [](WS& ws, int row, int from, const std::string& bytes) {
    ws.GotoRow(row);
    const long at = static_cast<long>(ws.CurrentRecord - 1) * ws.Parms.recordLength + from;
    std::fstream file(ws.DataFileName, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto links = [](WS& ws, int row) {
    ws.GotoRow(row);
    return std::to_string(ws.PrevLink) + "," + std::to_string(ws.NextLink) + ",";
  };
  Compare("rows in order", cols, rows, 6);
  Compare("rows inserted, appended and deleted", cols, rows, 3, WSK_GENERIC, [](WS& ws) {
    for (int r : {4, 40, 41, 99, 120}) {
      ws.GotoRow(r);
      ws.InsertRow();
      ws.SetCell(r, 2, "3");
      ws.SetCell(r, 3, "9.5");
    }
    for (int k = 0; k < 12; ++k) {
      ws.GotoRow(ws.Rows);
      ws.ClearRecordBuffer();
      ws.AddRecord();
      ws.SetCell(ws.Rows, 2, std::to_string(k).c_str());
    }
    for (int r : {7, 60, 61}) {
      ws.GotoRow(r);
      ws.DeleteRow();
    }
  });
  Compare("a quote in the buffer", cols, rows, 2, WSK_GENERIC, [](WS& ws) {
    ws.GotoRow(8);
    ws.Buffer()[2] = '"';
    ws.Modified = 1;
    ws.GotoRow(9);
    ws.Buffer()[40] = '"';
    ws.Modified = 1;
  });
  Compare("tails another writer left", cols, rows, 2, WSK_GENERIC, [&](WS& ws) {
    const int length = ws.Parms.recordLength;
    const int tailAt = length - datafile::kLinkOffset;
    patch(ws, 10, tailAt, "0" + links(ws, 10));
    patch(ws, 20, tailAt, links(ws, 20) + "x");
    patch(ws, 30, length - 2, "\n\n");
    patch(ws, 40, length - 3, "x");
    patch(ws, 50, tailAt - 1, " ");
    patch(ws, 60, 0, " ");
    patch(ws, 70, tailAt, links(ws, 70).insert(links(ws, 70).find(',') + 1, "0"));
    ws.GotoRow(1);
  });
}

// Link refreshes the quick path spares, pass after pass, against the text
// path's: links at the first, a middle and the last row, a link naming no
// chain and one naming a record that is no chain header; and between
// passes a workup edited through another sheet, one patched in the file by
// another writer, the project's decimals and the master's formula changed,
// and the control key held.
class SparedRefreshTest : public WorkupTest {
 protected:
  struct PASSES {
    std::vector<std::string> seen;  // per pass: the parent's texts and totals
    std::vector<long> spared;       // per pass: refreshes spared
    std::string bytes;
    int beeps = 0;
    size_t errors = 0;
  };
  static constexpr int kPasses = 14;

  PASSES Run(const std::string& name, bool quick, bool changes) {
    const WS::QUICKPATHSCOPE paths(quick);
    DefaultFrameHooks().Clear();
    project.quantityDecimals = 3;
    const size_t errorsBefore = recorder.Texts("error").size();
    SetMaster(WSK_RATE,
              {{"DESCRIPTION", 20, 0}, {"QTY", 10, 1, 1}, {"RATE", 10, 2}, {"COST", 10, 3, 1, 2, "BxC", 'q'}});
    PARMS& rateMaster = *masters.back();
    WS& ws = Sheet(name,
                   {{"DESCRIPTION", 20, 0},
                    {"QTY", 10, 1, 1, 0, "", '2'},
                    {"RATE", 10, 2, 0, 0, "", '2'},
                    {"COST", 12, 3, 1, 2, "", '3'},
                    {"W", 12, 1, 1, 0, "D*2+B", '2'}},
                   {{"a", "2"}, {"b", "3"}, {"c", "1", "5"}, {"d", "4"}, {"e", "2"}, {"f", "7"}});
    std::map<int, std::string> links;
    const std::vector<std::vector<std::vector<std::string>>> workups = {
        {{"A", "2", "4.5"}, {"B", "1", "7"}},
        {{"A", "3", "1.25"}},
        {{"A", "2", "77.25"}, {"B", "1", "0.3333"}, {"C", "5", "2"}}};
    const int linked[] = {1, 3, 6};
    for (int k = 0; k < 3; ++k) {
      ws.GotoRow(linked[k]);
      ws.CurrentColumn = ws.COST;
      WS* child = ws.LinkCellToNewSheet(nullptr, 0);
      EXPECT_NE(nullptr, child);
      if (child) Fill(*child, workups[k]);
      ws.EndChildEdits();
      links[linked[k]] = Text(ws, linked[k], ws.COST);
    }
    ws.SetCell(4, ws.COST, "`99999");  // names no record of the file
    ws.SetCell(5, ws.COST, "`3");      // the first data record: no chain header
    ws.AutoRecalc = 1;
    PASSES out;
    long spared = WS::SparedRefreshes;
    for (int pass = 0; pass < kPasses; ++pass) {
      recorder.Control = 0;
      if (changes && pass == 3) {
        // Another sheet object opens the middle row's chain and changes it.
        WS* other = FormulaServices().NewWorkup(WSK_RATE, ws, links[3].substr(1), 0, 0);
        EXPECT_NE(nullptr, other);
        if (other) {
          other->ParentRow = 3;
          other->ParentColumn = ws.COST;
          EXPECT_EQ(1, other->Open(RF_UPDATE));
          other->AutoRecalc = 0;  // its COST is left for the parent's pass
          other->SetCell(1, 2, "6");
          other->Close();
          delete other;
        }
      }
      if (changes && pass == 5) {
        // Another writer changes the last row's chain in the file itself.
        const std::string path = ws.DataFileName;
        const size_t at = FileBytes(path).find("77.25");
        EXPECT_NE(std::string::npos, at);
        if (at != std::string::npos) {
          std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
          file.seekp(static_cast<std::streamoff>(at));
          file.write("88.75", 5);
        }
      }
      if (changes && pass == 7) project.quantityDecimals = 1;
      if (changes && pass == 9) {
        std::snprintf(rateMaster.formula[4], PARMS::kFormulaSize, "%s", "BxC+1");
        rateMaster.ComputeUsed();
      }
      // Held, the workups open on their first rows and say so in their headers.
      if (changes && pass == 11) recorder.Control = 1;
      ws.Recalculate();
      std::string seen;
      for (int r = 1; r <= ws.Rows; ++r)
        for (int c : {ws.RATE, ws.COST, static_cast<int16_t>(5)}) seen += Text(ws, r, c) + "|";
      for (int c = 1; c <= ws.Parms.Columns(); ++c) seen += std::to_string(ws.Totals[c]) + ";";
      for (int r : linked) seen += std::to_string(ws.CellValue(r, ws.COST)) + ";";
      out.seen.push_back(seen);
      out.spared.push_back(WS::SparedRefreshes - spared);
      spared = WS::SparedRefreshes;
    }
    recorder.Control = 0;
    out.beeps = DefaultFrameHooks().BeepCount;
    out.errors = recorder.Texts("error").size() - errorsBefore;
    const std::string path = ws.DataFileName;
    ws.Close();
    out.bytes = FileBytes(path);
    return out;
  }
};

TEST_F(SparedRefreshTest, SparedLinkRefreshesLeaveWhatTheTextPathLeaves) {
  const PASSES plain = Run("U", false, false);
  for (bool changes : {false, true}) {
    const std::string tag = changes ? "changed" : "plain";
    const PASSES quick = Run("Q" + tag, true, changes);
    const PASSES text = Run("T" + tag, false, changes);
    EXPECT_EQ(text.beeps, quick.beeps) << tag;
    EXPECT_EQ(text.errors, quick.errors) << tag;
    EXPECT_GT(text.errors, 0u) << tag;  // the two bad links said so, each pass
    ASSERT_EQ(text.seen.size(), quick.seen.size());
    for (size_t pass = 0; pass < text.seen.size(); ++pass) {
      EXPECT_EQ(text.seen[pass], quick.seen[pass]) << tag << " pass " << pass;
      EXPECT_EQ(0, text.spared[pass]);
    }
    EXPECT_EQ(text.bytes, quick.bytes) << tag;
    // Each chain's refresh is spared once a refresh gave its bytes back,
    // but in the pass of each change.
    EXPECT_EQ(3, quick.spared[2]) << tag;
    EXPECT_EQ(3, quick.spared[kPasses - 1]) << tag;
    if (changes) {
      for (int pass : {3, 5, 7, 9, 11}) EXPECT_LT(quick.spared[pass], 3) << "pass " << pass;
      // The changes were seen: the costs differ from the unchanged run's.
      for (int pass : {3, 5, 7, 9}) EXPECT_NE(plain.seen[pass], text.seen[pass]) << "pass " << pass;
    }
  }
}

}  // namespace
}  // namespace formulatest
