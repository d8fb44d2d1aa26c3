// Every byte generation leaves in the Vetting folder, held against files
// kept in tests/fixtures/vetting/generated/: an Overwrite of an estimate with
// direct items, description lines, nested workups and a composite, then a
// surveyor's quote, a changed estimate and an Update, then an Overwrite
// again. The writer may change how it writes; what it writes stays.
// BRONDEL_UPDATE_GOLDEN=1 writes the files afresh (after a deliberate
// change of format only).
#include "vetting/vetgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>

#include "vetgen_fixture.h"
#include "vetting/tagging.h"

namespace {

using namespace vetgentest;
using fixture::SECTION;

std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = projecttest::ReadBytes(e.path().string());
  return files;
}

std::string GoldenFolder(const std::string& step) {
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  return fixtures ? std::string(fixtures) + "/vetting/generated/" + step + "/" : std::string();
}

class GeneratedBytes : public VetGenTest {
 protected:
  void MakeEstimate() {
    fixture::ITEM a1 = Item("A1", 10, 15, "ROOF");
    a1.Lines = {"Slate roofing, \"Welsh\" blue & grey", "fixed with copper nails"};
    fixture::ITEM a3 = Item("A3", 2.5, 0, "");
    fixture::ITEM b1 = Item("B1", 4, 0, "");
    ASSERT_TRUE(Make({SECTION{"A", "Roof", {a1, Item("A2", 4, 2.5, "GROUND"), a3}},
                      SECTION{"B", "Walls", {b1, Item("B2", 3, 7.25, "BRICK")}}}));
    // A3: a gang nested in its rate workup, and a composite in the gang.
    WLINE gang;
    gang.Cells = {{"DESCRIPTION", "Gang"}, {"UNIT", "hr"}, {"QTY", "3"}, {"BQREF", "G1"}};
    WLINE labour;
    labour.Cells = {{"DESCRIPTION", "Labour"}, {"UNIT", "hr"}, {"QTY", "2"}, {"RATE", "5"}, {"SCDE", "ROOF"}};
    WLINE wall;
    wall.Cells = {{"RC", "C1"}, {"QTY", "1.5"}, {"SCDE", "BRICK"}};
    gang.Rate = {labour, wall};
    WLINE plant;
    plant.Cells = {{"DESCRIPTION", "Plant"}, {"UNIT", "hr"}, {"QTY", "1"}, {"RATE", "12.5"}, {"SCDE", "GROUND"}};
    Chain(1, RowOf(1, "A3"), "RATE", {gang, plant});
    // B1: its cost built up, with a library resource of its own package.
    WLINE r1;
    r1.Cells = {{"RC", "R1"}, {"QTY", "6"}};
    Chain(2, RowOf(2, "B1"), "COST", {r1, labour});
  }
  int RowOf(int section, const char* ref) {
    EWS sheet(project, -1, section);
    if (!sheet.Open(RF_READ)) return 0;
    int row = 0;
    for (int r = 1; r <= sheet.Rows && !row; ++r)
      if (sheet.PeekCell(r, sheet.BQREF) == ref) row = r;
    sheet.Close();
    return row;
  }
  // The folder as the golden files of the step hold it.
  void ExpectFolder(const std::string& step) {
    const std::string golden = GoldenFolder(step);
    ASSERT_FALSE(golden.empty()) << "BRONDEL_FIXTURES is not set";
    const std::map<std::string, std::string> now = FolderFiles(Vetting());
    if (std::getenv("BRONDEL_UPDATE_GOLDEN")) {
      std::filesystem::remove_all(golden);
      std::filesystem::create_directories(golden);
      for (const auto& [name, bytes] : now) std::ofstream(golden + name, std::ios::binary) << bytes;
    }
    const std::map<std::string, std::string> want = FolderFiles(golden);
    ASSERT_FALSE(want.empty());
    std::vector<std::string> names, wanted;
    for (const auto& [name, bytes] : now) names.push_back(name);
    for (const auto& [name, bytes] : want) wanted.push_back(name);
    EXPECT_EQ(names, wanted);
    for (const auto& [name, bytes] : want) {
      auto it = now.find(name);
      if (it == now.end()) continue;
      // The first differing byte says which record went wrong.
      size_t at = 0;
      while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
      EXPECT_TRUE(it->second == bytes) << step << "/" << name << " differs from byte " << at << " (sizes "
                                       << it->second.size() << " and " << bytes.size() << ")";
    }
  }
  void Enter(const std::string& code, int row, const CELLS& cells) {
    VETSHEET sheet(project, code);
    sheet.ReadOnly = 0;
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    for (const auto& [name, text] : cells) sheet.SetCell(row, sheet.FindColumn(name), text.c_str());
    sheet.RecalculateAccepted();
    sheet.WriteHeader();
    sheet.Close();
  }
};

TEST_F(GeneratedBytes, OverwriteUpdateAndOverwriteAgainWriteTheKeptBytes) {
  MakeEstimate();
  ui.SetChosen = true;
  ui.Chosen.AllDescriptionLines = 1;
  ASSERT_EQ(Run(), 1) << ReportText();
  ExpectFolder("overwrite");

  // A quote entered and accepted, and the estimate's quantity of A2
  // changed.
  Enter("ROOF", 1, {{"AMOUNT1", "140"}, {"TAG1", "#"}, {"AMOUNT2", "155.5"}});
  project->Locked = 0;
  SetCells(1, RowOf(1, "A2"), {{"QTY", "5"}}, 1);
  ui.Action = 2;
  ui.SetChosen = false;
  stopping.Clear();
  ASSERT_EQ(Run(), 1) << ReportText();
  ExpectFolder("update");

  ui.Action = 1;
  ui.SetChosen = true;
  ui.Chosen.AllDescriptionLines = 0;
  stopping.Clear();
  ASSERT_EQ(Run(), 1) << ReportText();
  ExpectFolder("overwrite-again");
}

// Lines go to their files as they are written when a package's lines pass
// a size: all of them (1), some packages' (280), or none; and the packages
// are consolidated on one thread or several. The folder holds the same
// bytes whichever way each package's lines reached consolidation.
TEST_F(GeneratedBytes, LinesWrittenOutAsTheyGoEndInTheKeptBytes) {
  MakeEstimate();
  ui.SetChosen = true;
  ui.Chosen.AllDescriptionLines = 1;
  spillAbove = 1;
  consolidationThreads = 1;
  ASSERT_EQ(Run(), 1) << ReportText();
  ExpectFolder("overwrite");

  Enter("ROOF", 1, {{"AMOUNT1", "140"}, {"TAG1", "#"}, {"AMOUNT2", "155.5"}});
  project->Locked = 0;
  SetCells(1, RowOf(1, "A2"), {{"QTY", "5"}}, 1);
  ui.Action = 2;
  ui.SetChosen = false;
  stopping.Clear();
  spillAbove = 280;
  consolidationThreads = 3;
  ASSERT_EQ(Run(), 1) << ReportText();
  ExpectFolder("update");

  ui.Action = 1;
  ui.SetChosen = true;
  ui.Chosen.AllDescriptionLines = 0;
  stopping.Clear();
  spillAbove = 0;
  consolidationThreads = 4;
  ASSERT_EQ(Run(), 1) << ReportText();
  ExpectFolder("overwrite-again");
}

// Codes differing only in case share one collection file, which each of
// them consolidates in turn: both packages' lines stay in it, consolidated
// twice (so it ends with two lines of empty fields).
TEST_F(GeneratedBytes, CodesDifferingInCaseShareTheirCollectionFile) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "roof")}}},
                   {{"ROOF", "Roofing", {{"Apex Roofs", 4000, 0, "", ""}}},
                    {"roof", "More roofing", {{"Slate & Co", 4200, 0, "", ""}}}}));
  ui.SetChosen = true;
  Run();
  const std::string text = Collection("ROOF");
  EXPECT_NE(text.find("A1,B,"), std::string::npos) << text;
  EXPECT_NE(text.find("A2,B,"), std::string::npos) << text;
  const std::string empty = ",,,,\"\",,,,,,\r\n";
  EXPECT_EQ(text.substr(text.size() - 2 * empty.size()), empty + empty) << text;
  EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Collection.temp"), text);
}

bool FailWorkingCopy(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kOpen && path.size() >= 15 && path.substr(path.size() - 15) == "Collection.temp";
}

// A working copy that cannot be written leaves each package's collection
// file holding its lines as collected (no file is consolidated), though
// other threads were consolidating them as it failed.
TEST_F(GeneratedBytes, AWorkingCopyThatCannotBeWrittenLeavesTheLinesAsCollected) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}}}));
  ui.SetChosen = true;
  consolidationThreads = 3;
  plat::SetFileFaultHook(FailWorkingCopy);
  Run();
  plat::SetFileFaultHook(nullptr);
  EXPECT_FALSE(std::filesystem::exists(Vetting() + "Collection.temp"));
  for (const char* code : {"ROOF", "GROUND"}) {
    const std::string text = Collection(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find('\r'), std::string::npos) << code << ": " << text;
    EXPECT_EQ(text.find(",,,,\"\",,,,,,"), std::string::npos) << code << ": " << text;
  }
}

// Generation writes the accepted columns of new lines itself and leaves out
// the recalculation where it would change nothing; where the column's
// rounding makes it differ, the recalculation runs. Either way a
// recalculation afterwards finds nothing to change.
TEST_F(GeneratedBytes, EveryGeneratedSheetAlreadyHoldsItsRecalculatedAcceptedColumns) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof",
                            {Item("A1", 10, 15, "ROOF"), Item("A2", 3, 7.255, "ROOF"), Item("A3", 2.35, 0, ""),
                             Item("A4", 0, 4, "GROUND")}}}));
  // A3's workup line costs 2.59 a unit: 6.0865 for the item, which the
  // sheet's cost column shows as 6.09.
  WLINE line;
  line.Cells = {{"DESCRIPTION", "Fixing"}, {"UNIT", "hr"}, {"QTY", "1"}, {"RATE", "2.59"}, {"SCDE", "ROOF"}};
  Chain(1, RowOf(1, "A3"), "RATE", {line});
  ASSERT_EQ(Run(), 1) << ReportText();
  bool rounded = false;
  for (const char* code : {"ROOF", "GROUND", "BRICK"}) {
    SCOPED_TRACE(code);
    const std::string before = SheetBytes(code);
    VETSHEET sheet(project, code);
    sheet.ReadOnly = 0;
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    const int cost = sheet.AcceptedCostColumn();
    for (int r = 1; r <= sheet.Rows; ++r) {
      const std::string estimate = sheet.PeekCell(r, sheet.COST);
      if (!estimate.empty() && sheet.PeekCell(r, cost) != FormatNumber(vetting::LeadingNumber(estimate)))
        rounded = true;
    }
    sheet.RecalculateAccepted();
    sheet.WriteHeader();
    sheet.Close();
    EXPECT_TRUE(SheetBytes(code) == before);
  }
  EXPECT_TRUE(rounded);
}


// Collection files left by the run before are written over rather than made
// afresh; whatever they held, the folder ends as a run into a clean folder
// leaves it: a longer old text cut, a name differing in case or a code no
// longer listed gone, a link replaced by a file and its target untouched.
TEST_F(GeneratedBytes, LeftoverCollectionFilesEndAsAFreshRunLeavesThem) {
  // BRICK has no lines: its collection file is only made by consolidation.
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}}}));
  ui.SetChosen = true;
  ASSERT_EQ(Run(), 1) << ReportText();
  const std::map<std::string, std::string> fresh = FolderFiles(Vetting());
  ASSERT_TRUE(fresh.count("Collection.ROOF") && fresh.count("Collection.GROUND") && fresh.count("Collection.BRICK"));

  namespace fs = std::filesystem;
  const std::string junk(70000, 'x');
  std::ofstream(Vetting() + "Collection.ROOF", std::ios::binary) << fresh.at("Collection.ROOF") << junk;
  fs::remove(Vetting() + "Collection.GROUND");
  std::ofstream(Vetting() + "Collection.ground", std::ios::binary) << junk;
  const std::string outside = Folder("VET") + "outside.txt";
  std::ofstream(outside, std::ios::binary) << "kept";
  fs::remove(Vetting() + "Collection.BRICK");
  fs::create_symlink(outside, Vetting() + "Collection.BRICK");
  std::ofstream(Vetting() + "Collection.OLD", std::ios::binary) << junk;
  std::ofstream(Vetting() + "Collection.temp", std::ios::binary) << junk;

  project->Locked = 0;
  ui.Action = 1;
  stopping.Clear();
  ASSERT_EQ(Run(), 1) << ReportText();
  const std::map<std::string, std::string> now = FolderFiles(Vetting());
  std::vector<std::string> names, wanted;
  for (const auto& [name, bytes] : now) names.push_back(name);
  for (const auto& [name, bytes] : fresh) wanted.push_back(name);
  EXPECT_EQ(names, wanted);
  for (const auto& [name, bytes] : fresh) {
    auto it = now.find(name);
    EXPECT_TRUE(it != now.end() && it->second == bytes) << name;
  }
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(Vetting() + "Collection.BRICK")));
  EXPECT_EQ(projecttest::ReadBytes(outside), "kept");
}

// The totals and the accepted columns a generation leaves are those the
// sheet's own recomputation gives, whatever its layout: a recomputation of
// every total and of the accepted columns afterwards changes no byte. Over
// layouts where a column rounds, cuts or transforms what it is given,
// totals a quantity with its unit's rule or a text, and an Overwrite and an
// Update that keeps rows and adds others.
struct LAYOUT {
  const char* Name;
  std::vector<std::tuple<const char*, char, int, int>> Columns;  // name, decimals code, width, totals
  std::vector<const char*> Upper, NoBlanks;                      // columns that store so
  std::vector<std::pair<const char*, int>> FormatAs;             // columns of another form
};
void PrintTo(const LAYOUT& layout, std::ostream* out) { *out << layout.Name; }

class LayoutTotals : public GeneratedBytes, public ::testing::WithParamInterface<LAYOUT> {
 protected:
  void ChangeLayout(const LAYOUT& layout) {
    PARMS p;
    const std::string file = Folder("VET") + "VET.VetSheetParms";
    p.SetFileName(file.c_str());
    ASSERT_EQ(p.Load(), 1);
    auto column = [&](const char* name) {
      for (int c = 1; c <= p.Columns(); ++c)
        if (std::string(p.name[c]) == name) return c;
      ADD_FAILURE() << name;
      return 0;
    };
    for (const auto& [name, code, width, totals] : layout.Columns) {
      const int c = column(name);
      p.formatCode[c] = static_cast<unsigned char>(code);
      p.width[c] = static_cast<int16_t>(width);
      p.showTotals[c] = static_cast<int16_t>(totals);
    }
    for (const char* name : layout.Upper) p.upperCase[column(name)] = 1;
    for (const char* name : layout.NoBlanks) p.allowSpaces[column(name)] = 0;
    for (const auto& [name, as] : layout.FormatAs) p.formatAs[column(name)] = static_cast<int16_t>(as);
    p.RecomputeStarts();
    p.recordLength = static_cast<int16_t>(p.start[p.Columns() + 1] + 20);
    ASSERT_EQ(p.Save(), 1);
  }
  // Every cell a line's field fills on a sheet made afresh holds its text
  // and nothing after it (the accepted columns are written over a field).
  void ExpectCellsEndAtTheirTexts() {
    for (const char* code : {"ROOF", "GROUND", "BRICK"}) {
      SCOPED_TRACE(code);
      VETSHEET sheet(project, code);
      ASSERT_TRUE(sheet.Open(RF_READ));
      std::vector<char> bytes;
      for (int r = 1; r <= sheet.Rows; ++r) {
        const char* record = nullptr;
        const int peeked = sheet.PeekRow(r, bytes, record);
        ASSERT_NE(peeked, 0);
        const char* cells = peeked == 2 ? sheet.Buffer().data() : record + 1;
        for (int c = 1; c <= vetting::kCollectionFields; ++c) {
          if (c == sheet.AcceptedCostColumn() || c == sheet.AcceptedRateColumn()) continue;
          const char* cell = cells + sheet.Parms.start[c] - 1;
          const size_t width = static_cast<size_t>(sheet.Parms.width[c]);
          const size_t used = strnlen(cell, width);
          EXPECT_EQ(std::count(cell + used, cell + width, 0), static_cast<long>(width - used))
              << "row " << r << " column " << c << " after \"" << std::string(cell, used) << "\"";
        }
      }
      sheet.Close();
    }
  }
  void ExpectRecomputed() {
    for (const char* code : {"ROOF", "GROUND", "BRICK"}) {
      SCOPED_TRACE(code);
      const std::string before = SheetBytes(code);
      ASSERT_FALSE(before.empty());
      VETSHEET sheet(project, code);
      sheet.ReadOnly = 0;
      ASSERT_TRUE(sheet.Open(RF_UPDATE));
      for (int c = 1; c <= vetting::kCollectionFields; ++c) sheet.RecomputeColumnTotal(c);
      sheet.RecalculateAccepted();
      sheet.WriteHeader();
      sheet.Close();
      EXPECT_TRUE(SheetBytes(code) == before);
    }
  }
};

TEST_P(LayoutTotals, TotalsAndAcceptedColumnsAreTheRecomputedOnes) {
  // BRICK's sheet: only a quantity column rounding 2.5 changes an accepted
  // rate. Stored in upper case, A7's reference reads the costs above.
  fixture::ITEM braces = Item("A7", 4, 2.5, "ROOF");
  braces.Lines = {"{c} braces"};
  fixture::ITEM sum = Item("A8", 2, 3, "ROOF");
  sum.Lines = {"2+3 m2, laid, fixed"};
  ASSERT_TRUE(Make({SECTION{"A", "Roof",
                            {Item("A1", 10, 15, "ROOF"), Item("A2", 3, 7.255, "ROOF"), Item("A3", 2.35, 0, ""),
                             Item("A4", -2, 5.5, "ROOF"), Item("A5", 1234567.891, 0.333, "ROOF"),
                             Item("A6", 0.0049, 2, "GROUND", "t"), braces, sum, Item("a 9", 3, 99999999, "ROOF", "kg"),
                             Item("A10", 1.005, 3, "ROOF", "T")}},
                    SECTION{"B", "Walls", {Item("B1", 2.5, 4, "BRICK"), Item("B2", 3, 7.25, "BRICK")}}}));
  // Workup lines in tonnes: their quantities have three decimals.
  WLINE steel;
  steel.Cells = {{"DESCRIPTION", "Steel"}, {"UNIT", "T"}, {"QTY", "1.237"}, {"RATE", "2.59"}, {"SCDE", "ROOF"}};
  WLINE fixings;
  fixings.Cells = {{"DESCRIPTION", "Fixings"}, {"UNIT", "t"}, {"QTY", "0.005"}, {"RATE", "2.59"}, {"SCDE", "ROOF"}};
  Chain(1, RowOf(1, "A3"), "RATE", {steel, fixings});
  ChangeLayout(GetParam());
  ASSERT_EQ(Run(), 1) << ReportText();
  {
    SCOPED_TRACE("overwrite");
    ExpectRecomputed();
    ExpectCellsEndAtTheirTexts();
  }
  // A quote accepted on a kept row, a changed quantity, and an item whose
  // new description makes it a new row after the kept ones.
  Enter("ROOF", 1, {{"AMOUNT1", "140"}, {"TAG1", "#"}});
  project->Locked = 0;
  SetCells(1, RowOf(1, "A2"), {{"QTY", "5"}}, 1);
  SetCells(1, RowOf(1, "A5"), {{"DESCRIPTION", "Renamed line"}}, 1);
  ui.Action = 2;
  stopping.Clear();
  ASSERT_EQ(Run(), 1) << ReportText();
  SCOPED_TRACE("update");
  ExpectRecomputed();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTotals,
    ::testing::Values(
        LAYOUT{"AsMade", {}, {}, {}, {}},
        // Whole-number costs: the accepted cost of most lines is rounded.
        LAYOUT{"WholeCosts", {{"COST", '0', 14, 1}, {" COST", '0', 14, 1}}, {}, {}, {}},
        // Narrow columns: texts cut, decimals cut, whole parts too wide.
        LAYOUT{"Narrow", {{"COST", 'c', 6, 1}, {" COST", 'c', 5, 1}, {" RATE", 'r', 4, 0}, {"QTY", '3', 6, 1}}, {}, {}, {}},
        // A quantity total, where a unit of "T" shows two decimals of a
        // whole-number column.
        LAYOUT{"Tonnes", {{"QTY", '0', 12, 1}}, {}, {}, {}},
        // Texts totalled (a reference in one of them reads the rows above),
        // and columns that store in upper case or without blanks.
        LAYOUT{"Texts", {{"DESCRIPTION", '0', 40, 1}, {"BQREF", '0', 12, 1}}, {"UNIT", "DESCRIPTION"}, {"BQREF", "UNIT"}, {}},
        // Descriptions and units in number columns, which store no commas.
        LAYOUT{"CommasOut", {{"DESCRIPTION", '2', 40, 1}}, {}, {}, {{"DESCRIPTION", 1}, {"UNIT", 5}}}),
    [](const ::testing::TestParamInfo<LAYOUT>& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

bool FailRoofCollection(plat::FileOp op, std::string_view path) {
  const std::string_view file = "Collection.ROOF";
  return op == plat::FileOp::kOpen && path.size() >= file.size() && path.substr(path.size() - file.size()) == file;
}

// A package whose collection file takes none of its lines loses none: held
// in memory, they fill its sheet as a file holding them unconsolidated
// would; written out as they came (and so gone from memory), the package
// is not rebuilt and its old sheet stays. The run is complete only in the
// first case.
TEST_F(GeneratedBytes, ACollectionFileThatCannotBeWrittenLosesNoLines) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}}}));
  ui.SetChosen = true;
  ASSERT_EQ(Run(), 1);
  const auto roof = Sheet("ROOF"), ground = Sheet("GROUND");
  ASSERT_FALSE(roof.empty());
  struct CASE {
    size_t SpillAbove;
    unsigned Threads;
    int Result;
  };
  for (const CASE& c : {CASE{0, 1, 1}, CASE{0, 3, 1}, CASE{1, 1, 0}, CASE{1, 3, 0}}) {
    SCOPED_TRACE(testing::Message() << "spill above " << c.SpillAbove << ", threads " << c.Threads);
    spillAbove = c.SpillAbove;
    consolidationThreads = c.Threads;
    ui.Action = 1;  // Overwrite
    stopping.Calls.clear();
    const std::string before = SheetBytes("ROOF");
    plat::SetFileFaultHook(FailRoofCollection);
    const int result = Run();
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(Sheet("GROUND"), ground);
    if (c.Result) {
      // Filled from the lines unconsolidated: the item's row, without the
      // rows consolidation ends the lines with.
      const auto now = Sheet("ROOF");
      ASSERT_FALSE(now.empty());
      EXPECT_EQ(now[0], roof[0]);
    } else {
      EXPECT_EQ(SheetBytes("ROOF"), before);
      EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: ROOF"));
    }
  }
}

}  // namespace
