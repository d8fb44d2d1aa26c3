// Overwrite against Update, the generation options, STOP at the last
// section and while the sheets are written, and codes and references with
// awkward bytes.
#include "vetting/vetgen.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "base/paths.h"
#include "platform/files.h"
#include "vetgen_fixture.h"
#include "worksheet/ews.h"

namespace {

using namespace vetgentest;
using fixture::SECTION;
using ROWS = std::vector<std::vector<std::string>>;

CELLS Row(const char* ref, const char* description, const char* qty, const char* rate, const char* cost,
          const char* scde) {
  return {{"BQREF", ref}, {"DESCRIPTION", description}, {"UNIT", "m2"}, {"QTY", qty}, {"RATE", rate}, {"COST", cost},
          {"SCDE", scde}};
}

class UpdateTest : public VetGenTest {
 protected:
  void MakeEstimate() {
    ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "ROOF")}},
                      SECTION{"B", "Walls", {Item("W1", 2, 0, "")}}}));
    WLINE labour;
    labour.Cells = {{"DESCRIPTION", "Labour"}, {"UNIT", "hr"}, {"QTY", "3"}, {"RATE", "5"}, {"SCDE", "ROOF"}};
    Chain(2, 1, "RATE", {labour});
  }
  // A surveyor's entries on a vetting sheet, then the accepted columns.
  void Enter(const std::string& code, int row, const CELLS& cells) {
    VETSHEET sheet(project, code);
    sheet.ReadOnly = 0;
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    for (const auto& [name, text] : cells) sheet.SetCell(row, sheet.FindColumn(name), text.c_str());
    sheet.RecalculateAccepted();
    sheet.WriteHeader();
    sheet.Close();
  }
  void ChangeEstimate(int section, int row, const CELLS& cells) {
    project->Locked = 0;
    SetCells(section, row, cells, 1);
  }
  static ROWS Strip(ROWS rows, int last) {
    for (auto& r : rows) {
      r.resize(static_cast<size_t>(last));
      for (auto& cell : r)
        if (!cell.empty() && cell.back() == '#') cell.pop_back();
    }
    return rows;
  }
};

TEST_F(UpdateTest, UpdateKeepsTheQuotesAndMatchesOverwriteInTheEstimatesColumns) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1) << ReportText();
  const ROWS first = Sheet("ROOF", 14);
  ASSERT_EQ(first.size(), 5u);  // A1, A2, W1's header and labour, and the closing line
  EXPECT_EQ(first[0][0], "A1");
  EXPECT_EQ(first[2][0], "W1");
  EXPECT_EQ(first[3][4], "Labour");
  Enter("ROOF", 1, {{"RATE1", "14"}, {"AMOUNT1", "140"}, {"TAG1", "#"}});
  Enter("ROOF", 2, {{"AMOUNT2", "9"}, {"TAG2", " EC"}});
  EXPECT_EQ(Sheet("ROOF")[0][10], "140.0");

  // No change to the estimate: every byte stays.
  const std::string before = SheetBytes("ROOF");
  ui.Action = 2;
  ui.Calls.clear();
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_TRUE(ui.Called("action:Vetting Sheets already exist,Choose an Action"));
  EXPECT_FALSE(ui.Called("options"));  // the stored options serve
  EXPECT_EQ(SheetBytes("ROOF"), before);

  // A changed quantity is marked; the quotes and tags stay and are accepted
  // again; the sheet does not grow.
  ChangeEstimate(1, 1, {{"QTY", "12"}});
  ASSERT_EQ(Run(), 1) << ReportText();
  const ROWS updated = Sheet("ROOF", 17);
  ASSERT_EQ(updated.size(), 5u);
  EXPECT_EQ(updated[0][6], "12.0#");
  EXPECT_EQ(updated[0][8], "180.0");
  EXPECT_EQ(updated[0][11], "14");
  EXPECT_EQ(updated[0][12], "140");
  EXPECT_EQ(updated[0][13], "#");
  EXPECT_EQ(updated[0][10], "140.0");     // accepted: subby 1's amount
  EXPECT_EQ(updated[0][9], "11.666667");  // over the marked quantity's number
  EXPECT_EQ(updated[1][15], "9");
  EXPECT_EQ(updated[1][16], " EC");
  EXPECT_EQ(updated[1][10], "10.0");  // nobody accepted: the estimate

  // A second Update changes nothing more.
  const std::string afterUpdate = SheetBytes("ROOF");
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(SheetBytes("ROOF"), afterUpdate);

  // Overwrite builds the same estimate columns without the quotes.
  ui.Action = 1;
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(ui.Called("options"));
  const ROWS fresh = Sheet("ROOF", 17);
  EXPECT_EQ(Strip(updated, 9), Strip(fresh, 9));
  EXPECT_EQ(fresh[0][6], "12.0");
  EXPECT_EQ(fresh[0][12], "");
  EXPECT_EQ(fresh[0][10], "180.0");
}

// After Erase ALL, opening a package's sheet leaves an empty sheet behind
// (one empty row): an Update fills that row rather than adding below it.
TEST_F(UpdateTest, AnEmptySheetLeftByOpeningItIsFilledFromItsFirstRow) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1) << ReportText();
  const ROWS generated = Sheet("ROOF", 14);
  {
    VETSHEET sheet(project, "ROOF");
    ASSERT_TRUE(plat::DeleteFile(sheet.DataFileName));
    sheet.ReadOnly = 0;
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    sheet.Close();
  }
  ASSERT_EQ(Sheet("ROOF", 14).size(), 1u);
  ui.Action = 2;
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Sheet("ROOF", 14), generated);
}

TEST_F(UpdateTest, LinesThatLeftTheEstimateStayWithoutCostsAndNewOnesAreAdded) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  Enter("ROOF", 2, {{"AMOUNT1", "9"}, {"TAG1", "#"}});
  // A2 moves to another package; A3 comes in.
  project->Locked = 0;
  Rows(1, {Row("A1", "Item A1", "10", "15", "150", "ROOF"),
           {},
           Row("A2", "Item A2", "4", "2.5", "10", "GROUND"),
           {},
           Row("A3", "Item A3", "1", "7", "7", "ROOF")});
  ui.Action = 2;
  ASSERT_EQ(Run(), 1) << ReportText();
  const ROWS rows = Sheet("ROOF", 13);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1][0], "A2");
  EXPECT_EQ(rows[1][8], "");      // its cost is no longer the estimate's
  EXPECT_EQ(rows[1][12], "9");    // the quote stays
  EXPECT_EQ(rows[1][10], "9.0");  // and is still accepted
  EXPECT_EQ(rows[5][0], "A3");    // after the rows that were there
  EXPECT_EQ(rows[5][8], "7.0");
}

TEST_F(UpdateTest, OptionsComeFromTheDialogOnAFirstRunAndEveryOverwrite) {
  MakeEstimate();
  ui.SetChosen = true;
  ui.Chosen = {0, 1, 1, 1};
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(ui.Shown, vetting::VETGENOPTIONS());
  EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Generate Options"), "0\n1\n1\n1\n");
  // Overwrite shows the defaults again, whatever was stored.
  ui.Action = 1;
  ui.SetChosen = false;
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(ui.Shown, vetting::VETGENOPTIONS());
  EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Generate Options"), "1\n0\n0\n0\n");
  // Update asks too when the options file has gone.
  std::filesystem::remove(Vetting() + "Generate Options");
  ui.Action = 2;
  ui.Calls.clear();
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(ui.Called("options"));
  EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Generate Options"), "1\n0\n0\n0\n");
}

TEST_F(UpdateTest, CancelAbortAndOverwriteCancelledLeaveTheSheetsAsTheyWere) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  const std::string sheet = SheetBytes("ROOF");
  const std::string options = projecttest::ReadBytes(Vetting() + "Generate Options");
  struct CASE {
    const char* name;
    int action, proceed;
  } cases[] = {{"abort", 3, 1}, {"box closed", 0, 1}, {"overwrite, options cancelled", 1, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    ui.Action = c.action;
    ui.Proceed = c.proceed;
    stopping.Clear();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(SheetBytes("ROOF"), sheet);
    EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Generate Options"), options);
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
    // The shared hold is back: another whole-project operation may run.
    EXPECT_TRUE(project->Lock(1));
    project->Lock(3);
  }
}

TEST_F(UpdateTest, StopInTheLastSectionTouchesNoSheet) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  const std::string sheet = SheetBytes("ROOF");
  ui.Action = 1;  // even Overwrite
  ui.Calls.clear();
  stopping.Clear();
  stopping.StopAt = "Walls";
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(SheetBytes("ROOF"), sheet);
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
  EXPECT_FALSE(ui.Called("inform:Total"));
  EXPECT_EQ(stopping.Busy, 0);  // the wait state ended
}

TEST_F(UpdateTest, StopWhileWritingSaysWhichPackagesWereNotRebuilt) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  const std::string ground = SheetBytes("GROUND"), brick = SheetBytes("BRICK");
  ChangeEstimate(1, 1, {{"QTY", "11"}});
  ui.Action = 2;
  ui.Calls.clear();
  stopping.Clear();
  stopping.StopAt = "Roofing";  // shown as its sheet is about to be written
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Sheet("ROOF")[0][6], "11.0#");
  EXPECT_EQ(SheetBytes("GROUND"), ground);
  EXPECT_EQ(SheetBytes("BRICK"), brick);
  EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: GROUND BRICK"));
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
  EXPECT_FALSE(ui.Called("toggle"));
}

TEST_F(UpdateTest, AwkwardCodesAndReferencesComeThroughIntact) {
  const std::string code = "R&<\xE9,\"Q";
  const std::string ref = "A,1\"&<\xFC";
  fixture::ITEM item = Item("X", 2, 3, "");
  item.Ref = ref;
  item.Subcontract = code;
  item.Lines = {"Desc, with \"quotes\" & <tags> \xA3"};
  ASSERT_TRUE(Make({SECTION{"A", "Odd", {item}}}, {{code, "Odd package", {}}}));
  ASSERT_EQ(Run(), 1) << ReportText();
  // The data file keeps no double quote: it becomes an apostrophe there.
  const std::string stored = "R&<\xE9,'Q";
  // Names are Windows-1252 in the program and UTF-8 on the disk.
  ASSERT_TRUE(FileExists((Vetting() + "VET." + stored).c_str()));
  const ROWS rows = Sheet(stored);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "A,1'&<\xFC");
  EXPECT_EQ(rows[0][4], "Desc, with 'quotes' & <tags> \xA3");
  EXPECT_EQ(rows[0][8], "6.0");
}

}  // namespace

namespace {

// The sheet opens for the look taken before anything is written, and no
// longer when the run comes to fill it.
int gGroundOpens = 0;
bool FailGroundSheet(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kOpen && path.size() >= 10 && path.substr(path.size() - 10) == "VET.GROUND" &&
         ++gGroundOpens > 1;
}

TEST_F(UpdateTest, ASheetThatCannotBeOpenedIsNamedAndTheRunIsNotComplete) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  ChangeEstimate(1, 1, {{"QTY", "11"}});
  ui.Action = 2;
  ui.Calls.clear();
  stopping.Clear();
  gGroundOpens = 0;
  plat::SetFileFaultHook(FailGroundSheet);
  const int result = Run();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Sheet("ROOF")[0][6], "11.0#");
  EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: GROUND"));
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
}

// The sheets' column layout can no longer be read once the sheets are
// being written: no sheet is made without it, the old ones stay, and the
// run names them as not rebuilt instead of saying it is complete.
bool gLayoutGone = false;
TEST_F(UpdateTest, SheetsWhoseLayoutGoesWhileTheyAreWrittenAreNotRebuilt) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  Enter("ROOF", 1, {{"AMOUNT1", "140"}, {"TAG1", "#"}});
  for (int action : {1, 2}) {
    SCOPED_TRACE(action == 1 ? "Overwrite" : "Update");
    const std::string roof = projecttest::ReadBytes(Vetting() + "VET.ROOF");
    ui.Action = action;
    ui.Calls.clear();
    stopping.Clear();
    gLayoutGone = false;
    stopping.OnStatus = [](const std::string& text) {
      if (text == "Creating Vetting Sheets:") gLayoutGone = true;
    };
    plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
      return gLayoutGone && op == plat::FileOp::kOpen && path.size() >= 17 &&
             path.substr(path.size() - 17) == "VET.VetSheetParms";
    });
    const int result = Run();
    plat::SetFileFaultHook(nullptr);
    stopping.OnStatus = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(projecttest::ReadBytes(Vetting() + "VET.ROOF"), roof);
    EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: ROOF GROUND BRICK"));
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
  }
}

// The disk takes no more of the fresh sheet than the old one held, less a
// little: its rows cannot all be written. Run in a child, where the limit
// holds (a write past it fails instead of ending the process).
TEST_F(UpdateTest, AFreshSheetTheDiskDidNotTakeWholeNeverReplacesTheOld) {
  std::vector<fixture::ITEM> items;
  std::vector<std::string> refs;
  for (int i = 1; i <= 80; ++i) refs.push_back("R" + std::to_string(i));
  for (const std::string& ref : refs) items.push_back(Item(ref.c_str(), 2, 7, "ROOF"));
  ASSERT_TRUE(Make({SECTION{"A", "Roof", items}}));
  ASSERT_EQ(Run(), 1);
  Enter("ROOF", 1, {{"AMOUNT1", "13"}, {"TAG1", "#"}});
  const std::string old = SheetBytes("ROOF");
  ASSERT_GT(old.size(), 20000u);
  ui.Action = 1;
  ui.Calls.clear();
  stopping.Clear();
  // A lock held here would be the child's too, and refuse its run.
  const int held = project->LockMode;
  project->Unlock();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{old.size() - 4000, old.size() - 4000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const int result = Run();
    const bool said = Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: ROOF");
    ::_exit(result == 0 && said && !Shown("inform", kGenerationComplete) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run passed for complete";
  EXPECT_TRUE(SheetBytes("ROOF") == old) << "the old sheet, its quote with it, was replaced";
  EXPECT_FALSE(std::filesystem::exists(Vetting() + "~VET.ROOF"));
  project->Lock(held);
}

TEST_F(UpdateTest, AllDescriptionLinesGoToTheSheetWithASeparator) {
  fixture::ITEM item = Item("D1", 2, 3, "ROOF");
  item.Lines = {"First line", "Second line", "Third line"};
  fixture::ITEM workup = Item("D2", 1, 0, "");
  workup.Lines = {"Built up", "in two lines"};
  ASSERT_TRUE(Make({SECTION{"A", "Long", {item, workup}}}));
  WLINE labour;
  labour.Cells = {{"DESCRIPTION", "Labour"}, {"UNIT", "hr"}, {"QTY", "1"}, {"RATE", "4"}, {"SCDE", "ROOF"}};
  Chain(1, 6, "RATE", {labour});
  ui.SetChosen = true;
  ui.Chosen.AllDescriptionLines = 1;
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("ROOF"),
            "D1,B,\"\",\"\",\"First line\",m2,2.0,3.0,6.0,3.0,6.0\r\n"
            "D1,B,\"\",\"\",\"Second line\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "D1,B,\"\",\"\",\"Third line\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "\"\",\"\",\"\",\"\",\"\",,\"\",\"\",\"\",\"\",\"\"\r\n"
            "D2,B,\"\",\"\",\"Built up\",m2,1.0,\"\",,\"\",\r\n"
            "D2,B,\"\",\"\",\"in two lines\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
            "D2,,,,\"Labour\",hr,1.0,4.0,4.0,4.0,4.0\r\n"
            ",,,,\"\",,,,,,\r\n");
  EXPECT_EQ(Sheet("ROOF").size(), 8u);
}

}  // namespace

namespace {

// The sheets' renames; the options file, put in place before any sheet is
// made, has a failure test of its own.
bool FailRenames(plat::FileOp op, std::string_view path) {
  return op == plat::FileOp::kRename && path.find("Generate Options") == std::string_view::npos;
}

TEST_F(UpdateTest, AnOverwriteThatCannotReplaceASheetKeepsTheOldOne) {
  MakeEstimate();
  ASSERT_EQ(Run(), 1);
  Enter("ROOF", 1, {{"AMOUNT1", "140"}, {"TAG1", "#"}});
  const std::string before = SheetBytes("ROOF");
  ui.Action = 1;
  stopping.Clear();
  plat::SetFileFaultHook(FailRenames);
  const int result = Run();
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(SheetBytes("ROOF"), before);
  EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: ROOF GROUND BRICK"));
  // No half-made sheet is left behind.
  EXPECT_FALSE(FileExists((Vetting() + "~VET.ROOF").c_str()));
}

}  // namespace

namespace {

// The steps that put a fresh sheet in place (its sync, its rename), failed
// or slowed: the hook is asked from the thread that does them while the
// run waits for it.
struct FAULT {
  plat::FileOp op;
  std::string name;  // the end of the path failed; empty: every one
};
std::vector<FAULT> gFaults;
std::atomic<int> gSyncDelayMs{0};

bool FinishingFaults(plat::FileOp op, std::string_view path) {
  if (op == plat::FileOp::kSync && gSyncDelayMs > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(gSyncDelayMs.load()));
  for (const FAULT& f : gFaults)
    if (f.op == op &&
        (f.name.empty() || (path.size() >= f.name.size() && path.substr(path.size() - f.name.size()) == f.name)))
      return true;
  return false;
}

class FinishingTest : public UpdateTest {
 protected:
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    gFaults.clear();
    gSyncDelayMs = 0;
    UpdateTest::TearDown();
  }
  // A generated estimate whose sheets then hold a surveyor's entries, so
  // that each old sheet differs from the one a new run makes; what a fresh
  // run makes goes to fresh.
  void Generated() {
    MakeEstimate();
    ASSERT_EQ(Run(), 1) << ReportText();
    for (const char* code : kCodes) fresh[code] = SheetBytes(code);
    for (const char* code : kCodes) Enter(code, 1, {{"AMOUNT1", "140"}, {"TAG1", "#"}});
    for (const char* code : kCodes) old[code] = SheetBytes(code);
    for (const char* code : kCodes) ASSERT_NE(old[code], fresh[code]);
    ui.Action = 1;
    ui.Calls.clear();
    stopping.Clear();
  }
  std::vector<std::string> HalfMade() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Vetting()))
      if (e.path().filename().string()[0] == '~') names.push_back(e.path().filename().string());
    return names;
  }
  static constexpr const char* kCodes[] = {"ROOF", "GROUND", "BRICK"};
  std::map<std::string, std::string> fresh, old;
};

TEST_F(FinishingTest, ASheetThatCannotBeSyncedOrPutInPlaceKeepsTheOldOne) {
  using plat::FileOp;
  struct CASE {
    std::vector<FAULT> faults;
    std::vector<std::string> notRebuilt;  // in the list's order
  };
  const std::vector<CASE> cases = {
      {{{FileOp::kSync, "~VET.GROUND"}}, {"GROUND"}},
      {{{FileOp::kRename, "/VET.GROUND"}}, {"GROUND"}},
      {{{FileOp::kSync, "~VET.ROOF"}}, {"ROOF"}},
      {{{FileOp::kRename, "/VET.BRICK"}}, {"BRICK"}},
      {{{FileOp::kSync, ""}}, {"ROOF", "GROUND", "BRICK"}},
      // One found at once (the sheet cannot be opened), one only when its
      // rename fails later: still named in the list's order.
      {{{FileOp::kOpen, "~VET.GROUND"}, {FileOp::kRename, "/VET.ROOF"}}, {"ROOF", "GROUND"}},
  };
  bool first = true;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.faults.front().name + " " + std::to_string(static_cast<int>(c.faults.front().op)));
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    Generated();
    gFaults = c.faults;
    plat::SetFileFaultHook(FinishingFaults);
    const int result = Run();
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(result, 0);
    gFaults.clear();
    std::vector<std::string> built;
    std::string list;
    for (const char* code : kCodes) {
      const bool failed = std::find(c.notRebuilt.begin(), c.notRebuilt.end(), code) != c.notRebuilt.end();
      EXPECT_EQ(SheetBytes(code), failed ? old[code] : fresh[code]) << code;
      if (!failed) built.push_back(code);
    }
    for (const std::string& code : c.notRebuilt) list += (list.empty() ? "" : " ") + code;
    EXPECT_EQ(last.Built, built);
    EXPECT_EQ(last.NotRebuilt, c.notRebuilt);
    EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: " + list));
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
    EXPECT_FALSE(ui.Called("toggle"));
    EXPECT_TRUE(HalfMade().empty());
  }
}

TEST_F(FinishingTest, AStopWaitsForTheSheetsAlreadyHandedOver) {
  Generated();
  // Each sync takes a while: a run that did not wait for them would end
  // with the first sheets not yet in place.
  gSyncDelayMs = 40;
  plat::SetFileFaultHook(FinishingFaults);
  stopping.StopAt = "Groundworks";  // shown as its sheet is about to be written
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(SheetBytes("ROOF"), fresh["ROOF"]);
  EXPECT_EQ(SheetBytes("GROUND"), fresh["GROUND"]);
  EXPECT_EQ(SheetBytes("BRICK"), old["BRICK"]);
  EXPECT_TRUE(HalfMade().empty());
  EXPECT_EQ(last.Built, (std::vector<std::string>{"ROOF", "GROUND"}));
  EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: BRICK"));
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
  EXPECT_FALSE(ui.Called("toggle"));
  EXPECT_EQ(stopping.Busy, 0);
}

// Records what the folder holds when the run toggles the project's lock.
class WATCHINGUI : public RECORDINGVETGENUI {
 public:
  std::function<void()> AtToggle;
  void ToggleLock(PROJECT& project) override {
    if (AtToggle) AtToggle();
    RECORDINGVETGENUI::ToggleLock(project);
  }
};

TEST_F(FinishingTest, TheProjectIsToggledOnlyOnceEverySheetIsInPlace) {
  Generated();
  gSyncDelayMs = 40;
  plat::SetFileFaultHook(FinishingFaults);
  WATCHINGUI watching;
  watching.Action = 1;
  bool toggled = false;
  watching.AtToggle = [&] {
    toggled = true;
    for (const char* code : kCodes) EXPECT_EQ(SheetBytes(code), fresh[code]) << code;
    EXPECT_TRUE(HalfMade().empty());
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
  };
  SetVetGenUi(&watching);
  EXPECT_EQ(Run(), 1) << ReportText();
  SetVetGenUi(&ui);
  EXPECT_TRUE(toggled);
  EXPECT_TRUE(Shown("inform", kGenerationComplete));
}

// Program names are matched without regard to case: two codes that differ
// only in it name one sheet, and the later one's sheet replaces the
// earlier's as it would if each were finished before the next began.
TEST_F(FinishingTest, CodesDifferingOnlyInCaseShareOneSheetWithoutLosingEither) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF")}}},
                   {{"ROOF", "Roofing", {}}, {"roof", "Roofing again", {}}, {"BRICK", "Brickwork", {}}}));
  gSyncDelayMs = 40;
  plat::SetFileFaultHook(FinishingFaults);
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(last.Built, (std::vector<std::string>{"ROOF", "roof", "BRICK"}));
  EXPECT_TRUE(HalfMade().empty());
  EXPECT_TRUE(FileExists((Vetting() + "VET.ROOF").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Vetting() + "VET.roof"));
  const ROWS rows = Sheet("roof");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0][0], "A1");
}

}  // namespace

namespace {

// The process killed at a step of putting the sheets in place: counted
// over the syncs, renames and opens of fresh sheets, from both threads.
std::atomic<int> gStepsLeft{-1};

bool KillAtStep(plat::FileOp op, std::string_view path) {
  const bool fresh = path.find("/~VET.") != std::string_view::npos;
  if (op == plat::FileOp::kSync || op == plat::FileOp::kRename || (op == plat::FileOp::kOpen && fresh))
    if (gStepsLeft.fetch_sub(1) == 0) ::kill(::getpid(), SIGKILL);
  return false;
}

// However the run ends, each sheet's name holds either its old sheet or
// the whole new one, never a part of one or nothing.
TEST_F(FinishingTest, AKillAtAnyStepLeavesEachSheetOldOrWholeNew) {
  Generated();
  // A lock held here would be held by the child too (one open file shared
  // across the fork), and refuse its run the hold it asks for.
  const int held = project->LockMode;
  project->Unlock();
  int killed = 0;
  for (int step = 0;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    for (const char* code : kCodes) projecttest::WriteBytes(Vetting() + "VET." + code, old[code]);
    for (const std::string& name : HalfMade()) std::filesystem::remove(Vetting() + name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gStepsLeft = step;
      plat::SetFileFaultHook(KillAtStep);
      const int result = Run();
      ::_exit(result == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    for (const char* code : kCodes) {
      const std::string now = SheetBytes(code);
      EXPECT_TRUE(now == old[code] || now == fresh[code]) << code;
      if (!wasKilled) {
        EXPECT_EQ(now, fresh[code]) << code;
      }
    }
    if (!wasKilled) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
    ++killed;
    ASSERT_LT(step, 100);
  }
  // Three sheets: at least a sync and a rename each, on the finisher's
  // thread, besides the opens on the run's.
  EXPECT_GE(killed, 6);
  project->Lock(held);
}

}  // namespace

namespace {

// The one step of an Update's sheet failed, as a full disk would fail it.
struct UPDATESTEP {
  plat::FileOp op;
  const char* tail;  // the end of the path
};
UPDATESTEP gStep;

bool FailStep(plat::FileOp op, std::string_view path) {
  const std::string_view tail = gStep.tail;
  if (op != gStep.op || path.size() < tail.size() || path.substr(path.size() - tail.size()) != tail) return false;
  errno = ENOSPC;
  return true;
}

// Whether the run said it was incomplete, naming the package among those
// not rebuilt.
bool SaidNotRebuilt(const std::vector<std::string>& errors, const std::string& code) {
  const std::string head = "Generation of Vetting Sheets incomplete,Not rebuilt: ";
  for (const std::string& e : errors)
    if (e.rfind(head, 0) == 0 && (" " + e.substr(head.size()) + " ").find(" " + code + " ") != std::string::npos)
      return true;
  return false;
}

// An Update whose sheet cannot be written whole, at whatever step: the copy
// it works on, its opening, the rows it adds (the disk full past a size),
// its sync, its rename. The old sheets keep every byte, the quote with
// them, and the run is not called complete.
TEST_F(UpdateTest, AnUpdateThatFailsAtAnyWriteLeavesTheOldSheetByteForByte) {
  std::vector<fixture::ITEM> items;
  std::vector<std::string> refs;
  for (int i = 1; i <= 80; ++i) refs.push_back("R" + std::to_string(i));
  for (size_t i = 0; i < refs.size(); ++i) items.push_back(Item(refs[i].c_str(), 2, 7, i < 40 ? "ROOF" : "GROUND"));
  ASSERT_TRUE(Make({SECTION{"A", "Roof", items}}));
  ASSERT_EQ(Run(), 1);
  Enter("ROOF", 1, {{"AMOUNT1", "13"}, {"TAG1", "#"}});
  const std::map<std::string, std::string> old = {{"ROOF", SheetBytes("ROOF")}, {"GROUND", SheetBytes("GROUND")}};
  auto putBack = [&] {
    for (const auto& [code, bytes] : old) projecttest::WriteBytes(Vetting() + "VET." + code, bytes);
  };
  // The second half of the lines moves to the roofing package: its Update
  // rewrites each kept row and grows the sheet.
  project->Locked = 0;
  {
    EWS section(project, -1, 1);
    ASSERT_TRUE(section.Open(RF_UPDATE));
    const int scde = section.FindColumn("SCDE");
    for (int r = 1; r <= section.Rows; ++r)
      if (section.PeekCell(r, scde) == "GROUND") section.SetCell(r, scde, "ROOF");
    section.Close();
  }
  ui.Action = 2;

  for (const UPDATESTEP& step :
       {UPDATESTEP{plat::FileOp::kWrite, "~VET.ROOF"}, UPDATESTEP{plat::FileOp::kOpen, "~VET.ROOF"},
        UPDATESTEP{plat::FileOp::kSync, "~VET.ROOF"}, UPDATESTEP{plat::FileOp::kRename, "/VET.ROOF"}}) {
    SCOPED_TRACE(std::string("failed at ") + step.tail + " op " + std::to_string(static_cast<int>(step.op)));
    ui.Calls.clear();
    stopping.Clear();
    gStep = step;
    plat::SetFileFaultHook(FailStep);
    const int result = Run();
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(SaidNotRebuilt(Messages("error"), "ROOF")) << testing::PrintToString(Messages("error"));
    EXPECT_FALSE(Shown("inform", kGenerationComplete));
    EXPECT_TRUE(SheetBytes("ROOF") == old.at("ROOF")) << "the old sheet was rewritten";
    EXPECT_FALSE(std::filesystem::exists(Vetting() + "~VET.ROOF"));
    putBack();
  }

  // The disk full once a file passes a size, from half the old sheet's to
  // the grown one's: the copy fails, or the rows added do. Each run is a
  // child of its own, where the limit holds; a lock held here would be the
  // child's too, and refuse its run.
  const int held = project->LockMode;
  project->Unlock();
  const auto runUnder = [this](size_t limit) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit l{limit, limit};
      if (limit && ::setrlimit(RLIMIT_FSIZE, &l) != 0) ::_exit(2);
      ui.Calls.clear();
      stopping.Clear();
      const int result = Run();
      if (result == 1) ::_exit(Shown("inform", kGenerationComplete) ? 10 : 11);
      ::_exit(SaidNotRebuilt(Messages("error"), "ROOF") && !Shown("inform", kGenerationComplete) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The sound Update, for the grown sheet's size.
  ASSERT_EQ(runUnder(0), 10);
  const std::string grown = SheetBytes("ROOF");
  ASSERT_GT(grown.size(), old.at("ROOF").size() + 5000);
  putBack();
  int failedRuns = 0;
  const size_t from = old.at("ROOF").size() / 2;
  for (size_t limit = from; limit < grown.size(); limit += (grown.size() - from) / 12) {
    SCOPED_TRACE("size limit " + std::to_string(limit));
    const int status = runUnder(limit);
    EXPECT_TRUE(status == 0 || status == 10) << status;
    failedRuns += status == 0;
    // A sheet the run did rebuild was whole: put back for the next round.
    EXPECT_TRUE(status != 0 || SheetBytes("ROOF") == old.at("ROOF")) << "the old sheet was rewritten";
    EXPECT_FALSE(std::filesystem::exists(Vetting() + "~VET.ROOF"));
    EXPECT_FALSE(std::filesystem::exists(Vetting() + "~VET.GROUND"));
    putBack();
  }
  EXPECT_GE(failedRuns, 10);
  project->Lock(held);
}

}  // namespace
