// Generation of vetting sheets on fixture projects: directly coded items,
// the item rules with their error-report lines, the section tolerance, the
// choice between Overwrite and Update, the options, STOP, and codes and
// references with awkward bytes.
#include "vetting/vetgen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "base/paths.h"
#include "platform/files.h"
#include "vetgen_fixture.h"
#include "vetting/vetgen_rules.h"

namespace {

using namespace vetgentest;
using fixture::SECTION;

TEST_F(VetGenTest, DirectItemsBuildOneSheetPerPackageAndLockTheProject) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}},
                    SECTION{"B", "Walls", {Item("B1", 2, 50, "ROOF")}}}));
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(ui.Called("options"));
  EXPECT_EQ(ui.Shown, vetting::VETGENOPTIONS());
  EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Generate Options"), "1\n0\n0\n0\n");
  EXPECT_TRUE(ui.Called("inform:Total amount (including UNVETTED '*' items)|put to vetting sheets = 260"));
  EXPECT_TRUE(Shown("inform", kGenerationComplete));
  EXPECT_EQ(Collection("ROOF"),
            "A1,B,\"\",\"\",\"Item A1\",m2,10.0,15.0,150.0,15.0,150.0\r\n"
            "B1,B,\"\",\"\",\"Item B1\",m2,2.0,50.0,100.0,50.0,100.0\r\n"
            ",,,,\"\",,,,,,\r\n");
  using ROW = std::vector<std::string>;
  const std::vector<ROW> roof = Sheet("ROOF");
  ASSERT_EQ(roof.size(), 3u);
  EXPECT_EQ(roof[0], (ROW{"A1", "B", "", "", "Item A1", "m2", "10.0", "15.0", "150.0", "15.000000", "150.0"}));
  EXPECT_EQ(roof[1], (ROW{"B1", "B", "", "", "Item B1", "m2", "2.0", "50.0", "100.0", "50.000000", "100.0"}));
  // The consolidated file's closing line of empty fields; its accepted cost
  // is the estimate's, 0.
  const ROW blank = {"", "", "", "", "", "", "", "", "", "", "0.0"};
  EXPECT_EQ(roof[2], blank);
  EXPECT_EQ(Sheet("GROUND").size(), 2u);
  // A package without lines still gets its (empty) sheet.
  EXPECT_EQ(Sheet("BRICK"), (std::vector<ROW>{blank}));
  // Locked, closed and opened again.
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->Locked, 1);
  EXPECT_TRUE(std::filesystem::exists(Folder("VET") + "ProjectLocked"));
  EXPECT_TRUE(ui.Called("toggle"));
  {
    VETSHEET sheet(project, "ROOF");
    EXPECT_DOUBLE_EQ(sheet.ColumnTotal(sheet.COST), 250.0);
    EXPECT_DOUBLE_EQ(sheet.ColumnTotal(sheet.AcceptedCostColumn()), 250.0);
  }
}

}  // namespace

namespace {

using CELLS = billtest::CELLS;

CELLS Row(const char* ref, const char* scde, const char* cost, std::initializer_list<CELLS::value_type> more = {}) {
  CELLS c = {{"BQREF", ref}, {"DESCRIPTION", "Thing"}, {"UNIT", "m2"}, {"QTY", "1"},
             {"RATE", cost}, {"COST", cost},          {"SCDE", scde}};
  for (const auto& m : more) {
    bool replaced = false;
    for (auto& [name, text] : c)
      if (std::string(name) == m.first) text = m.second, replaced = true;
    if (!replaced) c.push_back(m);
  }
  return c;
}

struct RULECASE {
  const char* Name;
  std::vector<CELLS> Rows;
  vetting::VETGENOPTIONS Options;
  const char* Report;      // the error report, "" when clean
  const char* RoofLines;   // the first line ROOF's collection holds, "" none
};

TEST_F(VetGenTest, EachItemRuleDecidesAsItsTurnComes) {
  vetting::VETGENOPTIONS ignoreQty, ignoreCost;
  ignoreQty.IgnoreUnquantifiedItems = 1;
  ignoreCost.IgnoreUncostedItems = 1;
  const CELLS blank = {};
  const RULECASE cases[] = {
      {"flag 0 skips", {Row("X1", "NOPE", "5", {{"F", "0"}})}, {}, "", ""},
      {"no unit line skips", {Row("X1", "NOPE", "5", {{"UNIT", ""}})}, {}, "", ""},
      {"unquantified skipped when asked", {Row("X1", "NOPE", "5", {{"QTY", ""}})}, ignoreQty, "", ""},
      {"unquantified kept otherwise", {Row("X1", "ROOF", "5", {{"QTY", ""}})}, {},  "",
       "X1,B,\"\",\"\",\"Thing\",m2,0.0,5.0,5.0,5.0,5.0\r\n"},
      {"subtotal unit skips", {Row("X1", "NOPE", "5", {{"UNIT", "*"}})}, {}, "", ""},
      {"reference # skips", {Row("#X1", "NOPE", "5")}, {}, "", ""},
      {"unvetted counts without a line", {Row("X1", "*", "500")}, {}, "", ""},
      {"unvetted comes before the reference test", {Row("", "*", "500")}, {}, "", ""},
      {"reference required", {Row("", "ROOF", "5")}, {}, "A,1,Requires BQREF Code\n", ""},
      {"duplicate reference", {Row("X1", "ROOF", "5"), blank, Row("X1", "ROOF", "5")}, {},
       "A,3,Duplicate BQREF Code 'X1'\n", ""},
      {"uncosted skipped when asked", {Row("X1", "NOPE", "")}, ignoreCost, "", ""},
      {"uncosted kept otherwise", {Row("X1", "NOPE", "")}, {}, "A,1,Invalid SCDE\n", ""},
      {"package not in the list", {Row("X1", "NOPE", "5")}, {}, "A,1,Invalid SCDE\n", ""},
      {"no package and no workup", {Row("X1", "", "5")}, {}, "A,1,Invalid SCDE\n", ""},
      {"package code compared whole", {Row("X1", "ROO", "5")}, {}, "A,1,Invalid SCDE\n", ""},
      {"coded item goes to its package", {Row("X1", "ROOF", "5")}, {},  "",
       "X1,B,\"\",\"\",\"Thing\",m2,1.0,5.0,5.0,5.0,5.0\r\n"},
  };
  ASSERT_TRUE(Make({SECTION{"A", "Rules", {Item("Z1", 1, 1, "ROOF")}}}));
  ui.Action = 1;
  ui.SetChosen = true;
  for (const RULECASE& c : cases) {
    SCOPED_TRACE(c.Name);
    project->Locked = 0;
    Rows(1, c.Rows);
    ui.Chosen = c.Options;
    ui.Calls.clear();
    ui.PrintedReport.clear();
    const int result = Run();
    EXPECT_EQ(result, c.Report[0] ? 0 : 1);
    EXPECT_EQ(ReportText(), c.Report);
    if (c.Report[0]) {
      EXPECT_TRUE(ui.Called("print"));
      EXPECT_EQ(ui.PrintedReport, c.Report);
    }
    if (result) {
      EXPECT_EQ(Collection("ROOF").substr(0, std::string(c.RoofLines).size()), c.RoofLines);
    }
  }
}

TEST_F(VetGenTest, AReferenceSeenInAnEarlierSectionIsADuplicate) {
  ASSERT_TRUE(Make({SECTION{"A", "One", {Item("A1", 1, 5, "ROOF")}}, SECTION{"B", "Two", {Item("A1", 1, 5, "ROOF")}}}));
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReportText(), "B,1,Duplicate BQREF Code 'A1'\n");
  EXPECT_TRUE(Shown("inform", "Errors have been encountered.,These will be printed and the process,terminated"));
  // Nothing was consolidated and no sheet was made.
  EXPECT_FALSE(std::filesystem::exists(Vetting() + "VET.ROOF"));
  EXPECT_EQ(Collection("ROOF"), "A1,B,\"\",\"\",\"Item A1\",m2,1.0,5.0,5.0,5.0,5.0\n");
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
}

}  // namespace

namespace {

TEST_F(VetGenTest, ASectionShortOfItsTotalIsAnElementError) {
  // 1,500 of the section total; the 500 of B2 go to no package.
  ASSERT_TRUE(Make({SECTION{"A", "Clean", {Item("A1", 1, 1000, "ROOF"), Item("A2", 1, 500, "*")}},
                    SECTION{"B", "Short", {Item("B1", 1, 1000, "ROOF"), Item("B2", 1, 500, "NOPE")}}}));
  project->MisformedItems = 1;  // left over from an earlier read: not this run's
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReportText(),
            "B,3,Invalid SCDE\n"
            "B,4,Element 'B - Short',Totals '1500',but '1000' distributed\n");
  // The unvetted 500 of section A count in the total put to the sheets.
  EXPECT_TRUE(ui.Called("inform:Total amount (including UNVETTED '*' items)|put to vetting sheets = 2,500"));
}

TEST_F(VetGenTest, MisformedItemsAreNamedBeforeTheElementError) {
  ASSERT_TRUE(Make({SECTION{"A", "Odd", {Item("A1", 1, 1000, "ROOF")}}, SECTION{"B", "Later", {Item("A1", 1, 5, "ROOF")}}}));
  // A second unit on a further line: the reader flags the item.
  Rows(1, {{{"BQREF", "A1"}, {"DESCRIPTION", "Two units"}, {"UNIT", "m2"}},
           {{"DESCRIPTION", "more"}, {"UNIT", "m"}, {"QTY", "1"}, {"RATE", "1000"}, {"COST", "1000"}, {"SCDE", "NOPE"}}});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReportText(),
            "A,1,Invalid SCDE\n"
            "A,2,Misformed Bill Items Exist\n"
            "A,2,Element 'A - Odd',Totals '1000',but '0' distributed\n"
            // The references seen so far still count after the element error.
            "B,1,Duplicate BQREF Code 'A1'\n");
  EXPECT_EQ(project->MisformedItems, 0);
}

TEST_F(VetGenTest, NoListOrDuplicatePackageCodesStopBeforeCollecting) {
  ASSERT_TRUE(Make({SECTION{"A", "One", {Item("A1", 1, 5, "ROOF")}}}, {}));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shown("error", "Enter the List of Subcontracts first"));
  TearDown();
  SetUp();
  ASSERT_TRUE(Make({SECTION{"A", "One", {Item("A1", 1, 5, "ROOF")}}},
                   {{"ROOF", "Roofing", {}}, {"A,B", "Comma", {}}, {"ROOF", "Again", {}}, {"", "No code", {}},
                    {"ROOF", "Thrice", {}}, {"A", "Part of A,B", {}}}));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shown("error", "The following duplicate Package,Codes prevent continuing,'ROOF+ROOF+'"));
  EXPECT_FALSE(ui.Called("inform:Total"));
}

TEST_F(VetGenTest, AProjectInUseElsewhereIsLeftAlone) {
  ASSERT_TRUE(Make({SECTION{"A", "One", {Item("A1", 1, 5, "ROOF")}}}));
  PROJECT other("VET", root.c_str());
  ASSERT_TRUE(other.LoadFiles());  // a second shared hold on the control file
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shown("error", "Cannot PROCEED,Project in USE"));
  EXPECT_FALSE(ui.Called("options"));
  other.CloseFiles();
}

}  // namespace

namespace {

// The section opens for the look taken before anything is written, and no
// longer when its items are collected.
int gSectionBOpens = 0;
bool FailSectionB(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kOpen && path.size() >= 6 && path.substr(path.size() - 6) == "VET.b1" &&
         ++gSectionBOpens > 1;
}

TEST_F(VetGenTest, ASectionThatCannotBeReadStopsTheRunInsteadOfBuildingShortSheets) {
  ASSERT_TRUE(Make({SECTION{"A", "One", {Item("A1", 1, 5, "ROOF")}}, SECTION{"B", "Two", {Item("B1", 1, 5, "ROOF")}}}));
  gSectionBOpens = 0;
  plat::SetFileFaultHook(FailSectionB);
  const int result = Run();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReportText(), "B,0,Section worksheet could not be read\n");
  EXPECT_FALSE(FileExists((Vetting() + "VET.ROOF").c_str()));
}

TEST_F(VetGenTest, APackageCodeThatWouldNameAFileElsewhereIsRefused) {
  EXPECT_FALSE(vetting::CodeNamesNoFile("R&<,\xE9"));
  EXPECT_TRUE(vetting::CodeNamesNoFile("../ROOF"));
  EXPECT_TRUE(vetting::CodeNamesNoFile("A\\B"));
  ASSERT_TRUE(Make({SECTION{"A", "One", {Item("A1", 1, 5, "ROOF")}}}, {{"ROOF", "Roofing", {}}, {"../X", "Out", {}}}));
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(Shown("error", "Package Code '../X',cannot name a Vetting Sheet file"));
  EXPECT_FALSE(ui.Called("inform:Total"));
}

}  // namespace

namespace {

// The vetting sheets of a folder and their bytes (the collection files
// are a run's own work files).
std::map<std::string, std::string> FolderFiles(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.is_regular_file() && e.path().filename().string().rfind("Collection.", 0) != 0)
      out[e.path().filename().string()] = projecttest::ReadBytes(e.path().string());
  return out;
}

// A data file's header record with its row count (field 4) replaced, the
// record's length kept.
void SetHeaderRows(const std::string& path, const std::string& rows) {
  std::string bytes = projecttest::ReadBytes(path);
  const size_t end = bytes.find("\r\n");
  ASSERT_NE(end, std::string::npos);
  size_t at = 0;
  for (int field = 1; field < 4; ++field) at = bytes.find(',', at) + 1;
  const size_t comma = bytes.find(',', at);
  std::string record = bytes.substr(0, at) + rows + bytes.substr(comma, end - comma);
  while (!record.empty() && record.back() == ' ') record.pop_back();
  ASSERT_LE(record.size(), end);
  record.append(end - record.size(), ' ');
  bytes.replace(0, end, record);
  projecttest::WriteBytes(path, bytes);
}

// A read error before the sheets are written stops the run: an Overwrite
// over a section list, a subcontract list or a section that cannot be read
// leaves every old sheet (quotes typed into it included) byte for byte,
// and the message names the file and says nothing was changed.
TEST_F(VetGenTest, AnUnreadableEstimateLeavesEveryOldSheetAsItWas) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}},
                    SECTION{"B", "Walls", {Item("B1", 2, 50, "ROOF")}}}));
  ASSERT_EQ(Run(), 1);
  {
    // A subcontractor's quote typed into the sheet.
    VETSHEET sheet(project, "ROOF");
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    sheet.ReadOnly = 0;
    sheet.SetCellText("140", 1, sheet.FindColumn("RATE1") + 1);
    sheet.Close();
  }
  const auto before = FolderFiles(Vetting());
  ASSERT_GE(before.size(), 3u);
  const std::string folder = Folder("VET");
  struct CASE {
    const char* Name;
    std::string File;  // the file made unreadable
    bool AtOpen;       // damaged before the project is opened (else a refused open)
  };
  const std::vector<CASE> cases = {
      {"section list", "VET.CODELIST", true},
      {"subcontract list", "VET.SCLIST", false},
      {"section", "VET.b1", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder + c.File;
    const std::string kept = projecttest::ReadBytes(path);
    if (c.AtOpen) SetHeaderRows(path, "999999999");
    delete project;
    project = Load("VET");
    ASSERT_NE(project, nullptr);
    static std::string gFailing;
    gFailing = c.AtOpen ? "" : c.File;
    plat::SetFileFaultHook([](plat::FileOp op, std::string_view p) {
      return !gFailing.empty() && op == plat::FileOp::kOpen && p.size() >= gFailing.size() &&
             p.substr(p.size() - gFailing.size()) == gFailing;
    });
    stopping.Calls.clear();
    ui.Calls.clear();
    ui.Action = 1;  // Overwrite
    const int result = Run();
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(result, 0);
    const auto after = FolderFiles(Vetting());
    std::string changed;
    for (const auto& [name, bytes] : before)
      if (!after.count(name) || after.at(name) != bytes) changed += " " + name;
    for (const auto& [name, bytes] : after)
      if (!before.count(name)) changed += " " + name + "(new)";
    EXPECT_EQ(changed, "");
    bool named = false;
    for (const std::string& t : Messages("error"))
      named = named || (t.find(c.File) != std::string::npos && t.find("Nothing has been changed") != std::string::npos);
    EXPECT_TRUE(named) << "no message names " << c.File << " and says nothing was changed";
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
    if (c.AtOpen) projecttest::WriteBytes(path, kept);
  }
}

}  // namespace

namespace {

// Opens of the subcontract list fail once consolidation has written the
// working copy: the list read at the start reads no longer when the sheets
// are about to be made.
bool gConsolidated = false;
bool FailListAfterConsolidation(plat::FileOp op, std::string_view path) {
  if (path.find("Collection.temp") != std::string_view::npos) gConsolidated = true;
  const std::string_view list = "VET.SCLIST";
  return gConsolidated && op == plat::FileOp::kOpen && path.size() >= list.size() &&
         path.substr(path.size() - list.size()) == list;
}

// No sheet made is no generation: the run says which packages were not
// rebuilt and leaves the project's lock as it was, whether sheets existed
// or not.
TEST_F(VetGenTest, AListThatCannotBeReadWhenTheSheetsAreMadeIsNoCompleteRun) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}}}));
  for (int action : {1, 2}) {
    SCOPED_TRACE(action == 1 ? "first run" : "update");
    if (action == 2) {
      ASSERT_EQ(Run(), 1);
    }
    const int locked = project->Locked;
    const std::string sheet = action == 2 ? SheetBytes("ROOF") : "";
    ui.Action = action;
    stopping.Calls.clear();
    gConsolidated = false;
    plat::SetFileFaultHook(FailListAfterConsolidation);
    const int result = Run();
    plat::SetFileFaultHook(nullptr);
    ASSERT_TRUE(gConsolidated);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
    EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: ROOF GROUND BRICK"));
    EXPECT_EQ(last.Built, std::vector<std::string>{});
    EXPECT_EQ(project->Locked, locked);
    EXPECT_EQ(SheetBytes("ROOF"), sheet);
  }
}

}  // namespace
