// The account-code export and the bid bill over the export fixture: every
// file against a golden file (also under a decimal-comma locale), the field
// clean-up and number form, a failed append reported, and the explosion's
// lock given back.
#include "project/account_exports.h"

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "project/control_lock.h"
#include "project/project.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "ui/window_table.h"
#include "worksheet/fmt.h"
#include "worksheet/workup.h"
#include "support/decimal_comma_locale.h"

namespace {

TEST(AccountFileRules, FieldsAndNumbers) {
  const struct {
    const char* raw;
    const char* field;
  } fields[] = {{"Brick | wall", "Brick   wall"}, {"a\r\nb", "a  b"}, {"Caf\xE9 & <x>", "Caf\xE9 & <x>"}, {"", ""}};
  // Each bar, carriage return and line feed becomes one space, with no runs merged: "Brick | wall"
  // has a space on either side of the bar and so ends with three, and "\r\n" gives two. The byte
  // E9, the ampersand and the angle brackets pass through unchanged.
  for (const auto& c : fields) EXPECT_EQ(accountfile::Field(c.raw), c.field) << c.raw;
  const struct {
    double value;
    const char* text;
  } numbers[] = {{1234567.89, "1234567.89"}, {1250000, "1250000"}, {12.5, "12.5"}, {0, "0"},
                 {-0.0, "0"},                {0.00001, "1e-05"},    {10.0 / 3, "3.33333333333333"}};
  // Up to 15 significant digits are kept, so 10/3 ends after fourteen decimals, while 1250000
  // stays free of an exponent. Negative zero loses its sign.
  for (const auto& c : numbers) EXPECT_EQ(accountfile::Number(c.value), c.text) << c.value;
}

class AccountExportTest : public billtest::BillTest {
 protected:
  // Writes the project's files first, then loads them as the program would and edits cells on the
  // loaded project. A null return means a step failed, so callers assert on the result before
  // using project.
  PROJECT* Build() {
    std::vector<fixture::SECTION> sections = exporttest::Sections();
    fixture::ITEM built = billtest::Item("A/3", 4, 0, "m2");
    built.Lines = {"Built up | rate"};
    built.RateWorkup = {{"R1", 2}, {"R2", 3}};
    sections[0].Items.push_back(built);
    fixture::ITEM seven = billtest::Item("", 1, 5, "nr");
    seven.Lines = {"L1", "L2", "L3", "L4", "L5", "L6", "L7"};
    sections[1].Items.push_back(seven);
    std::vector<fixture::COLUMN> columns = fixture::SectionColumnsWithMarkups();
    columns.push_back(fixture::TextColumn("ACCT", 10));
    columns.push_back(fixture::TextColumn("ACTVTY", 10));
    // The rate build-ups carry a bill reference, an activity and an account
    // column too.
    auto rateColumns = [](fixture::FIXTUREPROJECT& fp) {
      std::vector<fixture::COLUMN> rate = fixture::RateColumns();
      for (const char* name : {"BQREF", "ACTVTY", "ACCT"}) rate.push_back(fixture::TextColumn(name, 10));
      fixture::WriteParms(fp.ProjectFolder + "BILL.RATEPARMS", rate);
    };
    fixture::FIXTUREPROJECT& fp = builder->CreateProject("BILL", "Bill items");
    fixture::WriteParms(fp.ProjectFolder + "BILL.SECTIONPARMS", columns);
    rateColumns(fp);
    fp.LoadMasters();
    if (!builder->WriteResources(fp, billtest::Resources()) || !builder->WriteSections(fp, sections)) return nullptr;
    // The fixture's own project objects are dropped before Load opens the same project from the
    // files just written.
    builder->Projects.clear();
    InstallProjectServices();
    project = Load("BILL");
    if (!project) return nullptr;
    // The bar inside the account code is a character that accountfile::Field turns into a space.
    SetCells(1, 3, {{"ACCT", "AC|1"}, {"ACTVTY", "ACT1"}});
    SetCells(1, 7, {{"ACCT", "AC2"}});
    // Build-up row 1 opens a bill reference and runs its description on
    // into row 2 (no unit); row 2 sets the activity and account that the
    // later items carry.
    {
      EWS sheet(project, -1, 1);
      if (!sheet.Open(RF_UPDATE)) return nullptr;
      // The rate cell of row 11, the "A/3" item, holds a link to its build-up instead of a number.
      // The build-up is opened by the text after the link's first character, hence the + 1 below.
      const std::string link = sheet.PeekCell(11, sheet.RATE);
      RWUS workup(&sheet, link.c_str() + 1, 0, 0);
      if (!workup.Open(RF_UPDATE)) return nullptr;
      workup.SetCell(1, workup.FindColumn("BQREF"), "W|1");
      workup.SetCell(1, workup.UNIT, "");
      workup.SetCell(2, workup.FindColumn("ACTVTY"), "WACT");
      workup.SetCell(2, workup.FindColumn("ACCT"), "WAC");
      workup.WriteHeader();
      workup.Close();
      sheet.Close();
    }
    // The host stands in for the set-up dialog: 1 goes ahead with the ACCT column and the range 1
    // to 2, 0 cancels.
    host.AccountAnswer = 1;
    host.AccountTitle = "ACCT";
    host.AccountFirst = 1;
    host.AccountLast = 2;
    return project;
  }
  std::string File(const char* name) { return testsupport::ReadWholeFile(Folder("BILL") + name); }
  void ExpectGolden(const char* name) {
    const std::string bytes = File(name);
    const std::string golden = exporttest::Golden(std::string("account_") + name + ".txt", bytes);
    // Without this check an empty golden text would match an empty export file and the comparison
    // would pass.
    EXPECT_FALSE(golden.empty()) << name;
    EXPECT_EQ(bytes, golden) << name;
  }
};

TEST_F(AccountExportTest, FilesMatchGoldenFiles) {
  ASSERT_TRUE(Build());
  EXPECT_EQ(project->ExportAccountCodes(), 1);
  for (const char* name : {"secthdr.dat", "boqfile.dat", "estfile.dat", "subboqfile.dat"}) ExpectGolden(name);
  // AccountMarkups is not set here, so this run puts nothing into the bid bill.
  EXPECT_EQ(File("bidbill.dat"), "");
  EXPECT_EQ(Errors("Lines of the account export were lost"), 0);
  EXPECT_FALSE(Ended());

  // Run again under a decimal-comma locale: the files are replaced, not
  // appended to, and hold the same bytes.
  testsupport::DecimalCommaLocale comma;
  // The checks above have already run, and a failure among them still fails the test despite the
  // skip.
  if (!comma.Name()) GTEST_SKIP() << "no decimal-comma locale installed";
  EXPECT_EQ(project->ExportAccountCodes(), 1);
  for (const char* name : {"secthdr.dat", "boqfile.dat", "estfile.dat", "subboqfile.dat"}) ExpectGolden(name);
}

TEST_F(AccountExportTest, BidBillReplacesOnlyItsOwnFile) {
  ASSERT_TRUE(Build());
  ASSERT_EQ(project->ExportAccountCodes(), 1);
  // Taken before markups are switched on, to show at the end that the bid bill runs leave this
  // file alone.
  const std::string boq = File("boqfile.dat");
  host.AccountMarkups = 1;
  project->SectionRecord(1)->Markup = 10;
  EXPECT_EQ(project->ExportAccountCodes(), 1);
  // The second run would double the lines if the bid bill were appended to instead of replaced.
  EXPECT_EQ(project->ExportAccountCodes(), 1);
  ExpectGolden("bidbill.dat");
  EXPECT_EQ(File("boqfile.dat"), boq);
}

TEST_F(AccountExportTest, CancelWritesNothingAndLostLinesAreReported) {
  ASSERT_TRUE(Build());
  host.AccountAnswer = 0;
  EXPECT_EQ(project->ExportAccountCodes(), 0);
  EXPECT_FALSE(std::filesystem::exists(Folder("BILL") + "secthdr.dat"));
  host.AccountAnswer = 1;
  // A folder where the estimate lines go: every append fails.
  std::filesystem::create_directory(Folder("BILL") + "boqfile.dat");
  EXPECT_EQ(project->ExportAccountCodes(), 1);
  // Every line for that file fails, yet the loss is reported once for the whole run, and the
  // export still returns 1.
  EXPECT_EQ(Errors("Lines of the account export were lost,'"), 1);
}

TEST_F(AccountExportTest, BuildUpLinkingToItselfEnds) {
  ASSERT_TRUE(Build());
  {
    EWS sheet(project, -1, 1);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    const std::string link = sheet.PeekCell(11, sheet.RATE);
    RWUS workup(&sheet, link.c_str() + 1, 0, 0);
    ASSERT_TRUE(workup.Open(RF_UPDATE));
    // The whole link goes in, first character included, so row 2 of the build-up takes its rate
    // from the build-up itself. Following it without a check would never end.
    workup.SetCell(2, workup.RATE, link.c_str());
    workup.WriteHeader();
    workup.Close();
    sheet.Close();
  }
  EXPECT_EQ(project->ExportAccountCodes(), 1);
  EXPECT_EQ(Errors("Rate build-ups link to each other,The circular link is left out"), 1);
  EXPECT_EQ(File("estfile.dat"), "");
  EXPECT_FALSE(Ended());
}

TEST_F(AccountExportTest, ExplosionEndsOnTheSharedHold) {
  ASSERT_TRUE(Build());
  EXPECT_EQ(project->ExplodeAllComposites(), 1);
  EXPECT_EQ(project->LockMode, CONTROLLOCK::kShared);
}

// The program's own host runs the set-up dialog on the project's sections
// and columns; cancelling it exports nothing.
class AccountDialogTest : public AccountExportTest {
 protected:
  void SetUp() override {
    AccountExportTest::SetUp();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    plat::automation::UseManualClock();
    ResetWindowTable();
  }
  void TearDown() override {
    // Watchers go first because the test's lambda holds references to locals that no longer exist
    // by now.
    plat::automation::ClearWatchers();
    AccountExportTest::TearDown();
    ResetWindowTable();
    plat::StopPlatform();
  }
};

TEST_F(AccountDialogTest, TheDialogShowsTheRangeAndCancelExportsNothing) {
  ASSERT_TRUE(Build());
  project->FirstSection = 1;
  project->LastSection = 2;
  std::string first, column;
  // Starts at -1 so that a dialog that never opened is not taken for one with its OK button
  // disabled, which reads 0.
  int okEnabled = -1;
  // Set before the export starts, since the watcher has to read the dialog and press control 2,
  // its cancel button, while the export is still waiting for an answer.
  plat::automation::OnWindowOpen("AccountBridgingModal", [&](plat::Hwnd h) {
    first = plat::automation::GetControl(h, 3).text;
    column = plat::automation::GetControl(h, 6).text;
    okEnabled = plat::automation::GetControl(h, 1).enabled;
    plat::automation::PressControl(h, 2);
  });
  // With no host set, the program's own one serves the export. The fixture's host would answer 1
  // without showing a dialog.
  SetProjectHost(nullptr);
  EXPECT_EQ(project->ExportAccountCodes(), 0);
  SetProjectHost(&host);
  EXPECT_EQ(first, "Sub & structure <1>");
  EXPECT_EQ(column, "Press to Select");
  // No account column has been chosen yet, so OK cannot be pressed.
  EXPECT_EQ(okEnabled, 0);
  EXPECT_FALSE(std::filesystem::exists(Folder("BILL") + "secthdr.dat"));
}

}  // namespace
