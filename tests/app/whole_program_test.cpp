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
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/mainwindow.h"
#include "ui/window_table.h"
#include "wswindow/wswdw.h"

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

  // The front window of the program that is a worksheet window.
  static WSWDW* FrontSheetWindow() {
    for (const auto& w : am::ListWindows()) {
      const int i = FindWindowEntry(w.hwnd);
      if (auto* ws = i > 0 ? dynamic_cast<WSWDW*>(WindowTable[i].wdw) : nullptr) return ws;
    }
    return nullptr;
  }
  // The Edit menu's first item as the user sees it dropped down: F10 opens
  // the bar on Project, Right moves on to Edit.
  static am::MenuItemState EditUndoItem(WSWDW* w) {
    // The drop-down runs its own loop: it is read and closed from there.
    std::vector<am::MenuItemState> items;
    int passes = 0;
    am::SetIdleHook([&]() {
      if (!plat::MenuTracking()) return true;
      if (passes++ == 0) {
        am::PressKey(plat::kVkRight);
      } else {
        // One Esc at a time: one too many would reach the window and close it.
        if (items.empty()) items = am::MenuStates(w->hwnd, 158);
        am::PressKey(plat::kVkEscape);
      }
      return true;
    });
    am::PressKey(plat::kVkF10);
    am::PumpPending();
    am::SetIdleHook(nullptr);
    return items.empty() ? am::MenuItemState{} : items.front();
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

TEST_F(WholeProgram, TheEditMenusUndoItemNamesTheNewestStepAndIsGreyedWhenThereIsNone) {
  StartOnDemo();
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "Edit > List of Subcontracts";
  am::PumpPending();
  WSWDW* w = FrontSheetWindow();
  ASSERT_NE(w, nullptr);
  am::MenuItemState undo = EditUndoItem(w);
  EXPECT_EQ(undo.id, 15801);
  EXPECT_EQ(undo.text, "Undo\tCtrl Z");
  EXPECT_TRUE(undo.grayed);
  for (int i = 0; i < 3; ++i) {
    am::PressKeyWith(plat::kVkInsert, {plat::kVkControl});
    am::PumpPending();
  }
  undo = EditUndoItem(w);
  EXPECT_EQ(undo.text, "Undo Insert Line(3)\tCtrl Z");
  EXPECT_FALSE(undo.grayed);
  // Taken back from the menu itself, one step at a time.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15801));
  am::PumpPending();
  EXPECT_EQ(EditUndoItem(w).text, "Undo Insert Line(2)\tCtrl Z");
  for (int i = 0; i < 2; ++i) {
    am::PressKeyWith('Z', {plat::kVkControl});
    am::PumpPending();
  }
  undo = EditUndoItem(w);
  EXPECT_EQ(undo.text, "Undo\tCtrl Z");
  EXPECT_TRUE(undo.grayed);
}

}  // namespace
