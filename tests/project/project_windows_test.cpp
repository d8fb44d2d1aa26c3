// The project's windows while the main window is minimised: those of this
// project that are not minimised themselves are hidden and remembered, and
// shown again afterwards; other projects' windows are left alone; a window
// destroyed meanwhile is forgotten.
#include <gtest/gtest.h>

#include <memory>

#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/window.h"
#include "project/open_projects.h"
#include "project/project.h"
#include "ui/wdw.h"
#include "ui/window_table.h"

namespace {

class SHEETWINDOW : public WDW {
 public:
  explicit SHEETWINDOW(PROJECT* owner) {
    WINDOWDEF def;
    InitWindowDef(&def);
    Create(&def);
    SetPosition(10, 10, 200, 100);
    Restore();
    ownerProject = owner;
  }
  ~SHEETWINDOW() override { Destroy(); }
};

class ProjectWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    plat::automation::UseManualClock();
    ResetWindowTable();
  }
  void TearDown() override {
    ResetWindowTable();
    plat::StopPlatform();
  }
};

TEST_F(ProjectWindowsTest, HiddenWhileMinimisedAndRestoredAfter) {
  PROJECT mine("A", "/tmp/"), other("B", "/tmp/");
  auto first = std::make_unique<SHEETWINDOW>(&mine);
  auto iconic = std::make_unique<SHEETWINDOW>(&mine);
  auto foreign = std::make_unique<SHEETWINDOW>(&other);
  auto gone = std::make_unique<SHEETWINDOW>(&mine);
  plat::ShowWindow(iconic->hwnd, plat::kSwShowMinimized);
  mine.HideWindows();
  EXPECT_EQ(first->hidden, 1);
  EXPECT_EQ(gone->hidden, 1);
  EXPECT_EQ(iconic->hidden, 0);
  EXPECT_EQ(foreign->hidden, 0);
  EXPECT_EQ(ProjectLayerServices().WindowsHidden(&mine), 1);
  EXPECT_EQ(ProjectLayerServices().WindowsHidden(&other), 0);
  gone.reset();  // destroyed while hidden
  mine.RestoreWindows();
  EXPECT_EQ(first->hidden, 0);
  EXPECT_TRUE(plat::IsWindowVisible(first->hwnd));
  EXPECT_EQ(ProjectLayerServices().WindowsHidden(&mine), 0);
  // The last active window is forgotten when it goes.
  mine.ActiveWindow = first.get();
  ProjectLayerServices().ForgetWindow(&mine, first.get());
  EXPECT_EQ(mine.ActiveWindow, nullptr);
}

}  // namespace
