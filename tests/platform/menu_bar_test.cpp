// Menus on screen: the owner prepares a menu before it opens, commands are
// posted with the item's id, the bar opens by mouse and by Alt, the Tag
// sub-menu is reached by mnemonics, and pop-up menus return their choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

namespace am = plat::automation;

class ToolkitMenuBar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform(BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    CreateParams p;
    p.className = "Test";
    p.title = "Main";
    p.style = kWsPopup | kWsCaption | kWsSysMenu | kWsVisible;
    p.rect = Rect{0, 0, 800, 600};
    p.proc = [this](Hwnd h, uint32_t m, Wparam w, Lparam l) -> Lresult {
      if (m == kWmInitMenu) log.push_back({m, 0});
      if (m == kWmInitMenuPopup) {
        Menu* drop = MenuFromWparam(w);
        log.push_back({m, drop->ItemId(0)});
        if (greyOnPrepare) drop->GrayItem(greyOnPrepare, true);
      }
      if (m == kWmCommand) log.push_back({m, static_cast<int>(LoWord(w))});
      if (m == kWmChar || m == kWmSysChar) chars.push_back(static_cast<int>(w));
      return DefWindowProc(h, m, w, l);
    };
    main = CreateWindow(p);
    SetActiveWindow(main);
  }
  void TearDown() override {
    if (IsWindow(main)) SetWindowMenu(main, nullptr);
    StopPlatform();
  }
  void Attach(const char* name) {
    bar = LoadMenuResource(name);
    ASSERT_TRUE(bar);
    SetWindowMenu(main, bar.get());
  }
  // A program loop: keyboard access to the bar first.
  void Pump() {
    Msg m;
    for (int i = 0; i < 10000 && PeekMessage(&m, 0, 0, 0, kPmRemove); ++i) {
      if (m.message == kWmQuit) break;
      if (TranslateMenuKey(m)) continue;
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
  std::vector<int> Commands() const {
    std::vector<int> out;
    for (auto& [m, id] : log)
      if (m == kWmCommand) out.push_back(id);
    return out;
  }
  bool NoMenuWindowsLeft() const {
    for (Hwnd h : ZOrder())
      if (GetClassName(h) == "MenuPopup") return false;
    return !MenuTracking();
  }
  Hwnd main = 0;
  std::unique_ptr<Menu> bar;
  int greyOnPrepare = 0;
  std::vector<std::pair<uint32_t, int>> log;
  std::vector<int> chars;  // characters the window received
};

TEST_F(ToolkitMenuBar, ChoosingPreparesFirstAndPostsTheId) {
  Attach("MainMenu");
  EXPECT_TRUE(HasMenuBar(main));
  EXPECT_FALSE(MenuBarRect(main).Empty());
  greyOnPrepare = 15203;
  // The owner greys the item while preparing, so it cannot be chosen.
  EXPECT_FALSE(am::ChooseMenuItem(main, 15203));
  EXPECT_EQ(log.front().first, static_cast<uint32_t>(kWmInitMenu));
  EXPECT_EQ(log[1], (std::pair<uint32_t, int>{kWmInitMenuPopup, 15201}));
  EXPECT_TRUE(am::ChooseMenuItem(main, 12807));
  EXPECT_FALSE(am::ChooseMenuItem(main, 12805));  // a separator's place
  Pump();
  EXPECT_EQ(Commands(), std::vector<int>{12807});
  auto states = am::MenuStates(main, 152);
  ASSERT_EQ(states.size(), 9u);
  EXPECT_TRUE(states[2].grayed);
  EXPECT_EQ(states[3].id, 0);
  EXPECT_EQ(states[8].text, "E&xit");
}

TEST_F(ToolkitMenuBar, ClickOnTheBarOpensTheDropDown) {
  Attach("MainMenu");
  Rect r = MenuBarRect(main);
  am::Click(Point{r.left + 12, r.top + r.Height() / 2});
  am::PressKey(kVkDown);
  am::PressKey(kVkDown);
  am::PressKey(kVkReturn);
  Pump();
  EXPECT_EQ(Commands(), std::vector<int>{15202});
  EXPECT_TRUE(NoMenuWindowsLeft());
}

// Mouse only: hovering opens the sub-menu, a greyed item ignores the click,
// a click on an item chooses it. The steps run while the menu waits.
TEST_F(ToolkitMenuBar, MouseHoverOpensTheSubMenuAndAClickChooses) {
  Attach("WorksheetMenu");
  bar->GrayItem(20302, true);
  Rect r = MenuBarRect(main);
  int step = 0;
  std::vector<std::size_t> levelsSeen;
  am::SetIdleHook([&]() {
    auto open = OpenMenus();
    if (open.empty()) return false;
    levelsSeen.push_back(open.size());
    auto centre = [](const Rect& x) { return Point{(x.left + x.right) / 2, (x.top + x.bottom) / 2}; };
    switch (step++) {
      case 0: am::MoveMouse(centre(open[0].items[13])); return true;  // "&Tag Items As"
      case 1: am::Click(centre(open[1].items[1])); return true;       // greyed
      case 2: am::Click(centre(open[1].items[4])); return true;       // "&Included"
      default: return false;
    }
  });
  am::Click(Point{r.left + 4, r.top + r.Height() / 2});  // Project first
  am::PressKey(kVkRight);
  am::PressKey(kVkRight);
  am::PressKey(kVkRight);  // to Worksheet
  Pump();
  am::SetIdleHook(nullptr);
  EXPECT_EQ(Commands(), std::vector<int>{20305});
  EXPECT_EQ(levelsSeen, (std::vector<std::size_t>{1, 2, 2}));
  EXPECT_TRUE(NoMenuWindowsLeft());
}

TEST_F(ToolkitMenuBar, AltAloneOpensTheFirstDropDownAndArrowsMove) {
  Attach("MainMenu");
  am::PressKey(kVkMenu);
  am::PressKey(kVkRight);   // to Edit
  am::PressKey(kVkReturn);  // its first item is hot when opened by keyboard
  Pump();
  EXPECT_EQ(Commands(), std::vector<int>{15301});
  // Esc closes without a command.
  log.clear();
  am::PressKey(kVkMenu);
  am::PressKey(kVkEscape);
  Pump();
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(NoMenuWindowsLeft());
}

// The key that closes the menu or chooses in it is the menu's: the window
// under it gets no character from it (an Esc would close it too).
TEST_F(ToolkitMenuBar, EscAndEnterInAMenuReachNoWindow) {
  Attach("MainMenu");
  Rect r = MenuBarRect(main);
  const Point onBar{r.left + 12, r.top + r.Height() / 2};
  struct Case {
    const char* what;
    std::function<void()> open;
    unsigned key;
    std::vector<int> commands;
  };
  const std::vector<Case> cases = {
      {"Esc after Alt", [] { am::PressKey(kVkMenu); }, kVkEscape, {}},
      {"Esc in a drop-down opened by click", [&] { am::Click(onBar); }, kVkEscape, {}},
      {"Esc after Alt+P", [] { am::PressKeyWith('P', {kVkMenu}); }, kVkEscape, {}},
      {"Enter chooses", [] { am::PressKey(kVkMenu); }, kVkReturn, {15201}},
  };
  for (const Case& c : cases) {
    log.clear();
    chars.clear();
    bool pressed = false;
    am::SetIdleHook([&]() {
      if (!MenuTracking() || pressed) return false;
      pressed = true;
      am::PressKey(c.key);
      return true;
    });
    am::AdvanceClock(1000);
    c.open();
    Pump();
    am::SetIdleHook(nullptr);
    Pump();
    EXPECT_TRUE(pressed) << c.what;
    EXPECT_EQ(Commands(), c.commands) << c.what;
    EXPECT_TRUE(chars.empty()) << c.what << ": " << (chars.empty() ? 0 : chars.front());
    EXPECT_TRUE(NoMenuWindowsLeft()) << c.what;
  }
}

// Alt+letter opens the bar's menu with that letter and chooses nothing in
// it, though the host gives the letter as text too (as a real keyboard
// does); F10 selects the bar, and a letter that no item of the open menu
// takes opens the bar's menu with it; an item without a marked letter
// answers to its first letter.
TEST_F(ToolkitMenuBar, AltLetterOpensItsMenuOnlyAndLettersChooseInside) {
  Attach("MainMenu");
  struct Case {
    const char* what;
    std::function<void()> keys;
    int openMenuFirstId;  // the open drop-down's first item
  };
  const std::vector<Case> cases = {
      {"Alt+P", [] { am::PressKeyWith('P', {kVkMenu}); }, 15201},
      {"Alt+H", [] { am::KeyDown(kVkMenu); am::TypeChar('h'); am::KeyUp(kVkMenu); }, 12901},
      {"F10 then h", [] { am::PressKey(0x79); am::TypeChar('h'); }, 12901},
      {"Alt alone then s", [] { am::PressKey(kVkMenu); am::TypeChar('s'); }, 12801},
  };
  for (const Case& c : cases) {
    log.clear();
    int seen = 0;
    am::SetIdleHook([&]() {
      auto open = OpenMenus();
      if (open.empty()) return false;
      seen = open.back().menu->ItemId(0);
      am::PressKey(kVkEscape);
      return true;
    });
    c.keys();
    Pump();
    am::SetIdleHook(nullptr);
    EXPECT_EQ(seen, c.openMenuFirstId) << c.what;
    EXPECT_TRUE(Commands().empty()) << c.what;
    EXPECT_TRUE(NoMenuWindowsLeft()) << c.what;
  }
  // Inside the open Project menu x is Exit's letter; "Release Notes" has
  // none marked and answers to its first letter.
  log.clear();
  am::PressKeyWith('P', {kVkMenu});
  am::TypeChar('x');
  Pump();
  EXPECT_EQ(Commands(), std::vector<int>{15209});
  log.clear();
  am::PressKeyWith('H', {kVkMenu});
  am::TypeChar('r');
  Pump();
  EXPECT_EQ(Commands(), std::vector<int>{12902});
}

// Two titles of one bar may take the same letter (the vetting window's
// "&Worksheet" and "&Window"): the letter again, typed with Alt still held or
// alone, moves on to the next title that has it when no item of the open
// drop-down takes it, so the second title stays reachable from the keys.
// (Pressing Alt again leaves the menu, as Alt does in any menu.)
TEST_F(ToolkitMenuBar, ALetterTwoTitlesShareMovesBetweenThem) {
  Attach("VSMenu");
  for (bool altHeld : {true, false}) {
    std::vector<int> seen;
    int idle = 0;
    am::SetIdleHook([&]() {
      auto open = OpenMenus();
      if (open.empty()) return false;
      const int first = open.back().menu->ItemId(0);
      if (++idle > 20) {
        am::PressKey(kVkEscape);  // the letter moved nowhere: end, the check below fails
        return true;
      }
      if (!seen.empty() && seen.back() == first) return false;
      seen.push_back(first);
      if (seen.size() == 2) am::PressKey(kVkEscape);
      else if (altHeld) am::PressKey('W');
      else am::TypeChar('w');
      return true;
    });
    am::KeyDown(kVkMenu);
    am::PressKey('W');
    if (!altHeld) am::KeyUp(kVkMenu);
    Pump();
    if (altHeld) am::KeyUp(kVkMenu);
    Pump();
    am::SetIdleHook(nullptr);
    EXPECT_EQ(seen, (std::vector<int>{16601, 13101})) << (altHeld ? "Alt held" : "w alone");
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(NoMenuWindowsLeft());
  }
}

TEST_F(ToolkitMenuBar, MnemonicsReachTheTagSubMenu) {
  Attach("WorksheetMenu");
  am::KeyDown(kVkMenu);
  am::PressKey('W');
  am::TypeChar('t');
  am::TypeChar('e');
  Pump();
  am::KeyUp(kVkMenu);
  Pump();
  EXPECT_EQ(Commands(), std::vector<int>{20303});
  // The sub-menu was prepared too, after its drop-down.
  std::vector<int> prepared;
  for (auto& [m, id] : log)
    if (m == kWmInitMenuPopup) prepared.push_back(id);
  EXPECT_EQ(prepared, (std::vector<int>{16601, 20301}));
}

TEST_F(ToolkitMenuBar, PopupReturnsTheChoiceAndSkipsSeparatorsAndGreyedItems) {
  auto popup = LoadMenuResource("PopupMenu");
  Menu* edit = popup->SubMenu(0);
  am::PressKey(kVkDown);  // Undo
  am::PressKey(kVkDown);  // over the separator to Cut
  am::PressKey(kVkDown);  // Copy
  am::PressKey(kVkReturn);
  EXPECT_EQ(TrackPopupMenu(edit, Point{300, 300}, main, true, true), 15804);
  Pump();
  EXPECT_TRUE(Commands().empty());  // returned, not posted
  edit->GrayItem(15801, true);
  am::PressKey(kVkDown);
  am::PressKey(kVkReturn);  // greyed: nothing happens
  am::PressKey(kVkEscape);
  EXPECT_EQ(TrackPopupMenu(edit, Point{300, 300}, main, true, true), 0);
  // Neither the Enters that chose nor the Esc that closed reach the owner.
  Pump();
  EXPECT_TRUE(chars.empty());
  // A click outside closes it.
  am::Click(Point{900, 700});
  EXPECT_EQ(TrackPopupMenu(edit, Point{300, 300}, main), 0);
  EXPECT_TRUE(NoMenuWindowsLeft());
}

}  // namespace
}  // namespace plat
