// Windows that close while something else still knows them: a sheet's
// window closed by its close box or by Project > Close Worksheet, then the
// project opened again, through the running program on the sample folder.
#include <string>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "sample_program.h"
#include "vetting_driver.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/mainwindow.h"
#include "ui/window_table.h"
#include "wswindow/pickers.h"
#include "wswindow/wswdw.h"

namespace {

namespace am = plat::automation;

class WindowLifetime : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
  }
  void TearDown() override {
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  // The front shown worksheet window that is not a chooser, or 0.
  static plat::Hwnd FrontSheetWindow() {
    for (const auto& w : am::ListWindows()) {
      if (!w.visible) continue;
      const int e = FindWindowEntry(w.hwnd);
      WDW* wdw = e ? WindowTable[e].wdw : nullptr;
      if (!dynamic_cast<WSWDW*>(wdw)) continue;
      if (dynamic_cast<SELECTWDW*>(wdw) || dynamic_cast<SELECTRCWDW*>(wdw) || dynamic_cast<SELECTSCHEDULEWDW*>(wdw) ||
          dynamic_cast<SELECTFROMWSWDW*>(wdw))
        continue;
      return w.hwnd;
    }
    return 0;
  }
};

}  // namespace

// Each opens a sheet of the demonstration from the Edit menu, Enter taking
// what a chooser offers, and closes it one way.
struct CLOSECASE {
  int editItem;
  bool closeBox;
};

class SheetClosed : public WindowLifetime, public ::testing::WithParamInterface<CLOSECASE> {};

TEST_P(SheetClosed, ThenTheProjectOpensAgain) {
  const CLOSECASE c = GetParam();
  StartModule();
  am::PumpPending();
  ASSERT_TRUE(apptest::OpenFirstJob());
  ASSERT_NE(CurrentProject, nullptr);
  // Enter answers the choosers until the sheet's window shows; then it is
  // closed (from inside the loop of a sheet that keeps the command).
  plat::Hwnd sheet = 0;
  auto closeSheet = [&] {
    if (sheet || !(sheet = FrontSheetWindow())) return false;
    if (c.closeBox) plat::PostMessage(sheet, plat::kWmSysCommand, plat::kScClose, 0);
    else am::ChooseMenuItem(MainWindow->hwnd, 15202);
    return true;
  };
  int presses = 0;
  am::SetIdleHook([&] {
    if (!sheet && !closeSheet() && ++presses < 50) am::PressKey(plat::kVkReturn);
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, c.editItem));
  am::PumpPending();
  am::SetIdleHook(nullptr);
  closeSheet();
  am::PumpPending();
  ASSERT_NE(sheet, 0u);
  ASSERT_FALSE(plat::IsWindow(sheet));
  ASSERT_TRUE(apptest::OpenFirstJob());
  EXPECT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(MainWindow && plat::IsWindow(MainWindow->hwnd));
}

INSTANTIATE_TEST_SUITE_P(EditMenu, SheetClosed,
                         ::testing::Values(CLOSECASE{15302, true}, CLOSECASE{15302, false}, CLOSECASE{15301, true},
                                           CLOSECASE{15301, false}, CLOSECASE{15303, true}));

// The details sheet is modal: while it is up, Project > Close Project on the
// main window waits, so the project it edits is never freed under it.
TEST_F(WindowLifetime, TheProjectStaysWhileItsDetailsSheetIsEdited) {
  StartModule();
  am::PumpPending();
  ASSERT_TRUE(apptest::OpenFirstJob());
  PROJECT* open = CurrentProject;
  ASSERT_NE(open, nullptr);
  plat::Hwnd sheet = 0;
  int stage = 0;
  am::SetIdleHook([&] {
    if (stage == 0 && (sheet = FrontSheetWindow())) {
      stage = 1;
      am::ChooseMenuItem(MainWindow->hwnd, 15203);
    } else if (stage == 1) {
      stage = 2;
      EXPECT_EQ(CurrentProject, open);
      EXPECT_TRUE(plat::IsWindow(sheet));
      plat::PostMessage(sheet, plat::kWmSysCommand, plat::kScClose, 0);
    }
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15303));
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_EQ(stage, 2);
  EXPECT_FALSE(plat::IsWindow(sheet));
  EXPECT_EQ(CurrentProject, open);
  // The command waited, not lost: the project closes now when asked.
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203));
  am::PumpPending();
  EXPECT_EQ(CurrentProject, nullptr);
}

// The details sheet's own Project > Close Project ends the edit and closes
// the project; the command's loop then touches nothing of it, and the
// program goes on (the project opens again, a click reaches the desktop).
TEST_F(WindowLifetime, TheDetailsSheetsOwnCloseProjectEndsItsEdit) {
  StartModule();
  am::PumpPending();
  ASSERT_TRUE(apptest::OpenFirstJob());
  ASSERT_NE(CurrentProject, nullptr);
  plat::Hwnd sheet = 0;
  am::SetIdleHook([&] {
    if (!sheet && (sheet = FrontSheetWindow())) {
      EXPECT_TRUE(am::ChooseMenuItem(sheet, 15203));
    }
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15303));
  am::PumpPending();
  am::SetIdleHook(nullptr);
  ASSERT_NE(sheet, 0u);
  EXPECT_FALSE(plat::IsWindow(sheet));
  EXPECT_EQ(CurrentProject, nullptr);
  am::Click(plat::Point{300, 300});
  am::PumpPending();
  ASSERT_TRUE(apptest::OpenFirstJob());
  EXPECT_NE(CurrentProject, nullptr);
}
