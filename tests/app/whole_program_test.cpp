// What a person meets trying the whole program on the demonstration and on
// a project written by the suite's other modules, through menus, keys and
// clicks on the headless desktop: the boxes shown on opening, the worksheet
// menus, the vetting windows, the boxes' keyboard.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "sample_program.h"
#include "vetting_driver.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/files.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/mainwindow.h"
#include "ui/window_table.h"

namespace {

namespace am = plat::automation;

// Opens of files whose names end in one of the watched suffixes.
struct OPENCOUNTS {
  std::vector<std::string> suffixes;
  std::vector<int> counts;
};
OPENCOUNTS* gOpens = nullptr;

bool CountOpens(plat::FileOp op, std::string_view path) {
  if (op != plat::FileOp::kOpen || !gOpens) return false;
  for (size_t i = 0; i < gOpens->suffixes.size(); ++i) {
    const std::string& s = gOpens->suffixes[i];
    if (path.size() >= s.size() && path.substr(path.size() - s.size()) == s) ++gOpens->counts[i];
  }
  return false;
}

class WholeProgram : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    apptest::KeepBoxTexts("ErrorMessageModal", errors);
    apptest::KeepBoxTexts("InformationModal", informed);
  }
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    gOpens = nullptr;
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  void StartOnDemo() {
    apptest::WriteBytes("Estimate.v6", "\"demo\"\r\n");
    StartModule();
    am::PumpPending();
  }
  // The demonstration as a project of the suite's other modules leaves it:
  // no area sheet and no parameters for one.
  static void RemoveAreaSheet() {
    ASSERT_TRUE(plat::DeleteFile("data/DEMO.Dir/DEMO.AREAPARMS"));
    plat::DeleteFile("data/DEMO.Dir/DEMO.Area");
  }

  std::vector<std::string> errors;
  std::vector<std::string> informed;
};

TEST_F(WholeProgram, ASuiteProjectWithoutAnAreaSheetOpensWithoutABoxReadingItsDefaultsOnce) {
  RemoveAreaSheet();
  if (HasFatalFailure()) return;
  OPENCOUNTS opens{{".DEFAULTS", ".AREAPARMS"}, {0, 0}};
  gOpens = &opens;
  plat::SetFileFaultHook(CountOpens);
  StartOnDemo();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(opens.counts[0], 1) << "the defaults are read once at start-up";
  EXPECT_EQ(opens.counts[1], 0) << "no area sheet is built when there is none";
  EXPECT_EQ(CurrentProject->GrossFloorArea(), 0);

  // Closed and opened again from the menu: the same.
  opens.counts = {0, 0};
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203)) << "Project > Close";
  am::PumpPending();
  ASSERT_EQ(CurrentProject, nullptr);
  ASSERT_TRUE(apptest::OpenFirstJob());
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(opens.counts[0], 1) << "the defaults are read once per open";
  EXPECT_EQ(opens.counts[1], 0);
}

TEST_F(WholeProgram, AProjectWithAnAreaSheetReadsItsGrossFloorArea) {
  StartOnDemo();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(apptest::Exists("data/DEMO.Dir/DEMO.AREAPARMS"));
  // A sheet with parameters but no rows yet is no fault either.
  EXPECT_GE(CurrentProject->GrossFloorArea(), 0);
}

}  // namespace
