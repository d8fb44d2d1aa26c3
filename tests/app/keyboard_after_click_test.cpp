// Where the keyboard goes after a click on the main window while a worksheet
// window is open: the subcontractors' details run their own loop, in which
// the main window's bar and keys are off, so the details keep the keys; a
// list of subcontracts runs no loop, and the main window takes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "sample_program.h"
#include "ui/mainwindow.h"
#include "ui/window_table.h"
#include "wswindow/wswdw.h"

namespace {

namespace am = plat::automation;

class KeysAfterClick : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    apptest::WriteBytes("Estimate.v6", "\"demo\"\r\n");
    StartModule();
    am::PumpPending();
  }
  void TearDown() override {
    am::ClearWatchers();
    am::SetIdleHook(nullptr);
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }

  static plat::Hwnd SheetWindowTitled(const std::string& title) {
    for (const auto& w : am::ListWindows())
      if (w.title == title && FindWindowEntry(w.hwnd) && dynamic_cast<WSWDW*>(WindowTable[FindWindowEntry(w.hwnd)].wdw))
        return w.hwnd;
    return 0;
  }
  // The sheet's window made small, so that the main window shows around it.
  static void Shrink(plat::Hwnd sheet) { plat::MoveWindow(sheet, 40, 60, 500, 300, true); }

  // Points on the main window that no other window covers.
  struct CLICK {
    const char* where;
    plat::Point (*at)();
  };
  static plat::Point OnStrip() {
    const plat::Rect r = MainWindow->StatusLineRect(1);
    return plat::ClientToScreen(MainWindow->hwnd, {r.left + 4, r.top + r.Height() / 2});
  }
  static plat::Point OnFreeArea() {
    const plat::Rect r = plat::GetWindowRect(MainWindow->hwnd);
    return {r.right - 40, r.top + (r.bottom - r.top) / 2};
  }
  static constexpr CLICK kClicks[] = {{"status strip", OnStrip}, {"free area", OnFreeArea}};
};

// After each click Alt+P and F10 open the details window's Project menu and
// Esc (after the menu has gone) ends the details' edit.
TEST_F(KeysAfterClick, TheDetailsWindowKeepsTheKeysWhileItsLoopRuns) {
  const std::string title = "Editing Subcontractor Details";
  struct KEY {
    const char* name;
    void (*press)();
  };
  const KEY keys[] = {
      {"Alt+P", [] { am::PressKeyWith('P', {plat::kVkMenu}); }},
      {"F10", [] { am::PressKey(plat::kVkF10); }},
  };
  // The steps: for each click, each key that opens the bar, and last a click
  // then Esc.
  struct STEP {
    const CLICK* click;
    const KEY* key;  // null: Esc
  };
  std::vector<STEP> steps;
  for (const CLICK& c : kClicks)
    for (const KEY& k : keys) steps.push_back({&c, &k});
  steps.push_back({&kClicks[0], nullptr});

  size_t next = 0;
  int phase = 0;  // 0 click, 1 key, 2 wait for the bar
  std::vector<std::string> opened;
  plat::Hwnd sheet = 0;
  am::SetIdleHook([&]() {
    if (plat::MenuTracking()) {
      // One Esc at a time: one too many would reach the window and end it.
      if (phase == 2) {
        const auto menus = plat::OpenMenus();
        const bool project = !menus.empty() && menus.back().menu && menus.back().menu->ItemId(0) / 100 == 152;
        if (project && plat::GetActiveWindow() == sheet)
          opened.push_back(steps[next].key->name + std::string(" after ") + steps[next].click->where);
        ++next;
        phase = 0;
      }
      am::PressKey(plat::kVkEscape);
      return true;
    }
    if (!sheet) {
      sheet = SheetWindowTitled(title);
      if (!sheet) return true;
      Shrink(sheet);
    }
    if (next >= steps.size()) return false;
    const STEP& step = steps[next];
    if (phase == 0) {
      am::Click(step.click->at());
      phase = 1;
    } else if (phase == 1) {
      EXPECT_EQ(plat::GetActiveWindow(), sheet) << "after a click on the " << step.click->where;
      if (step.key) step.key->press();
      else am::PressKey(plat::kVkEscape);
      phase = 2;
    } else {
      // The key did nothing: go on with the next step.
      ++next;
      phase = 0;
    }
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15303)) << "Edit > Subcontractor Details";
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"Alt+P after status strip", "F10 after status strip",
                                              "Alt+P after free area", "F10 after free area"}));
  EXPECT_EQ(SheetWindowTitled(title), 0u) << "Esc after a click ends the edit";
  EXPECT_EQ(ModalDepth, 0);
}

// Without a loop a click on the main window gives it the keys: Alt+P opens
// its own Project menu.
TEST_F(KeysAfterClick, TheMainWindowTakesTheKeysBesideAListWindow) {
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "Edit > List of Subcontracts";
  am::PumpPending();
  const plat::Hwnd list = SheetWindowTitled("Editing Subcontractor's List");
  ASSERT_NE(list, 0u);
  Shrink(list);
  am::PumpPending();
  for (const CLICK& c : kClicks) {
    SCOPED_TRACE(c.where);
    am::Click(c.at());
    am::PumpPending();
    EXPECT_EQ(plat::GetActiveWindow(), MainWindow->hwnd);
    bool opened = false;
    am::SetIdleHook([&]() {
      if (!plat::MenuTracking()) return false;
      const auto menus = plat::OpenMenus();
      if (!opened) opened = !menus.empty() && menus.back().menu && menus.back().menu->ItemId(0) / 100 == 152;
      am::PressKey(plat::kVkEscape);
      return true;
    });
    am::PressKeyWith('P', {plat::kVkMenu});
    am::PumpPending();
    am::SetIdleHook(nullptr);
    EXPECT_TRUE(opened);
  }
}

}  // namespace
