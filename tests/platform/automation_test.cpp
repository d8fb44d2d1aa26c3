// Automation as later tests use it: watchers answering windows from inside
// nested modal loops, scripted polled input, the idle hook, the window
// list and the desktop image.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform_fixture.h"
#include "platform/dc.h"
#include "platform/input.h"
#include "platform/vkeys.h"

namespace plat::coretest {
namespace {

using Automation = CoreTest;

// A modal loop as the program runs one: pump until the flag is cleared.
int gDepth = 0;
// The flag is passed by pointer because a handler clears it during DispatchMessage, and it is
// tested again before the next message is fetched. A quit message ends the loop as well. gDepth
// tells the watchers how many such loops are running.
void RunModal(bool* active) {
  ++gDepth;
  Msg m;
  while (*active && GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(m);
    DispatchMessage(m);
  }
  --gDepth;
}

TEST_F(Automation, WatchersAnswerWindowsFromInsideNestedModalLoops) {
  Hwnd main = Make("Main", kMainStyle | kWsVisible, {0, 0, 1280, 800});
  bool outerActive = true, innerActive = true;
  std::vector<std::string> order;
  Hwnd outer = 0, inner = 0;
  // Captures by reference, since outer and inner get their handles only later. Other messages
  // return false and so keep their usual handling.
  hook = [&](Hwnd h, uint32_t m, Wparam w, Lparam, Lresult*) {
    if (m != kWmCommand) return false;
    if (h == outer && w == 1) {
      order.push_back("outer pressed");
      // The first box opens a second one and waits for it.
      inner = Make("Inner", kPopupStyle | kWsCaption, {300, 300, 500, 400}, 0, true);
      // The watcher knows this window by its template name, not by its title "Inner", so the name
      // is set before the window is shown.
      SetTemplateName(inner, "ConfirmModal");
      ShowWindow(inner, kSwShow);
      RunModal(&innerActive);
      order.push_back("inner closed");
      outerActive = false;
    }
    if (h == inner && w == 2) {
      order.push_back("inner pressed");
      innerActive = false;
    }
    return true;
  };
  // -1 means that the watcher has not run yet; a real depth is 0 or more.
  int depthSeen = -1, innerDepth = -1;
  automation::OnWindowOpen("Outer", [&](Hwnd h) {
    depthSeen = gDepth;
    // Posted, so the watcher returns before the handler opens the inner box from the outer loop.
    // The inner watcher sends instead, and its handler runs before the call returns.
    PostMessage(h, kWmCommand, 1, 0);
  });
  automation::OnWindowOpen("ConfirmModal", [&](Hwnd h) {
    innerDepth = gDepth;
    SendMessage(h, kWmCommand, 2, 0);
  });
  outer = Make("Outer", kPopupStyle | kWsCaption, {200, 200, 400, 300}, 0, true);
  ShowWindow(outer, kSwShow);
  EXPECT_EQ(depthSeen, -1);  // never from inside the show itself
  RunModal(&outerActive);
  // The outer watcher ran inside the first loop and the inner one inside the second, which the
  // command handler had started. "inner closed" comes last because the handler resumes only when
  // its nested loop has ended.
  EXPECT_EQ(depthSeen, 1);
  EXPECT_EQ(innerDepth, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"outer pressed", "inner pressed", "inner closed"}));
  (void)main;
}

TEST_F(Automation, ScriptedPollsMoveTheCursorAndReleaseTheButtonWithoutDispatching) {
  Hwnd w = Make("Sheet", kSheetStyle | kWsVisible, {0, 0, 600, 400});
  Pump();
  automation::ButtonDown({100, 100});
  Pump();
  ASSERT_EQ(Of(kWmLButtonDown).size(), 1u);
  // The steps run one after the other, each counting its own polls: the move takes effect after 3,
  // the release 4 later, at the seventh.
  automation::PollStep move;
  move.polls = 3;
  move.move = true;
  move.pos = {150, 120};
  automation::PollStep release;
  release.polls = 4;
  release.leftButton = 0;
  automation::ScriptPolls({move, release});
  // Emptied so that any message dispatched during the tracking loop would show.
  log.clear();
  int start = automation::PollCount();
  Point last;
  // The program's tracking loop: it reads the state and never pumps.
  while (IsLeftButtonDown()) last = GetCursorPos();
  EXPECT_EQ(last, (Point{150, 120}));
  // Each full turn polls twice, once for the button and once for the cursor. Three turns make six
  // polls, and the seventh finds the button up and ends the loop.
  EXPECT_EQ(automation::PollCount() - start, 7);
  EXPECT_TRUE(log.empty());
  Pump();
  ASSERT_EQ(Of(kWmLButtonUp).size(), 1u);  // the release still arrives as a message
  EXPECT_EQ(Of(kWmLButtonUp)[0].hwnd, w);

  automation::ButtonDown({100, 100});
  automation::ReleaseButtonAfterPolls(2);
  int n = 0;
  while (IsLeftButtonDown()) ++n;
  // The first poll still sees the button down and counts; the second is the release.
  EXPECT_EQ(n, 1);
}

TEST_F(Automation, TheIdleHookFeedsAWaitingLoop) {
  Hwnd w = Make("Sheet", kSheetStyle | kWsVisible, {0, 0, 600, 400});
  SetFocus(w);
  int calls = 0;
  // Called when the loop has nothing left to fetch. The first call supplies the keys, the second
  // ends the loop, so a count of 2 shows that the typed text was used up in between.
  automation::SetIdleHook([&] {
    ++calls;
    if (calls == 1) automation::TypeText("ok");
    else PostQuitMessage(0);
    return true;
  });
  Msg m;
  while (GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(m);
    DispatchMessage(m);
  }
  // The hook holds a reference to a local counter, so it must be gone before the test returns.
  automation::SetIdleHook(nullptr);
  EXPECT_EQ(calls, 2);
  std::string typed;
  // The characters come from TranslateMessage in the loop above; without it only key messages
  // would arrive.
  for (const Logged& l : Of(kWmChar)) typed += static_cast<char>(l.wParam);
  EXPECT_EQ(typed, "ok");
}

// The program reads modifiers from the asynchronous state when it handles a
// key, long after the whole press was queued.
TEST_F(Automation, ModifiersOfAPressReadAsHeldWhileItsKeyIsHandled) {
  struct CASE {
    const char* name;
    unsigned vk;
    std::vector<unsigned> held;
  };
  const CASE cases[] = {
      {"Ctrl+Home", kVkHome, {kVkControl}},
      {"Shift+Tab", kVkTab, {kVkShift}},
      {"Alt+P", 'P', {kVkMenu}},
      {"Ctrl+Shift+End", kVkEnd, {kVkControl, kVkShift}},
  };
  Hwnd w = Make("Sheet", kSheetStyle | kWsVisible, {0, 0, 600, 400});
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    SetFocus(w);
    Pump();
    std::vector<unsigned> seen;
    int handled = 0;
    hook = [&](Hwnd, uint32_t m, Wparam k, Lparam, Lresult*) {
      // Alt+P arrives as a system key message, the other presses as plain ones, so both kinds are
      // accepted.
      if ((m == kWmKeyDown || m == kWmSysKeyDown) && k == c.vk) {
        ++handled;
        for (unsigned mod : {kVkShift, kVkControl, kVkMenu})
          if (GetAsyncKeyState(mod)) seen.push_back(mod);
      }
      return false;
    };
    // The modifiers are passed as a braced list, whose length is fixed in the source. A case with
    // three of them would need a branch of its own.
    if (c.held.size() == 1) automation::PressKeyWith(c.vk, {c.held[0]});
    else automation::PressKeyWith(c.vk, {c.held[0], c.held[1]});
    Pump();
    // The hook refers to variables of this turn of the loop and must not outlive them.
    hook = nullptr;
    EXPECT_EQ(handled, 1);
    std::vector<unsigned> want = c.held;
    // The hook probes Shift, Control and Alt in a fixed order that need not match the table's, so
    // both lists are sorted before they are compared.
    std::sort(want.begin(), want.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, want);
    for (unsigned mod : {kVkShift, kVkControl, kVkMenu}) EXPECT_FALSE(GetAsyncKeyState(mod)) << mod;
  }
}

// A press that no window takes still lets go of its modifiers, and a new
// press of the modifier queued behind a held release stays down.
TEST_F(Automation, HeldModifiersAreReleasedWhenTheirEventsLeaveTheQueue) {
  Hwnd w = Make("Sheet", kSheetStyle | kWsVisible, {0, 0, 600, 400});
  SetFocus(w);
  Pump();
  // A disabled window takes no keys, so the press is dropped; its Control must still come up once
  // the queue is drained.
  DisableWindowCounted(w);
  automation::PressKeyWith(kVkHome, {kVkControl});
  EXPECT_TRUE(GetAsyncKeyState(kVkControl)) << "held until its release is taken";
  Pump();
  EXPECT_FALSE(GetAsyncKeyState(kVkControl));
  EnableWindowCounted(w);
  SetFocus(w);

  automation::PressKeyWith(kVkHome, {kVkControl});
  // The queue now holds the release from the first press and, behind it, a new press. Taking out
  // the release must not undo the later press.
  automation::KeyDown(kVkControl);
  Pump();
  EXPECT_TRUE(GetAsyncKeyState(kVkControl)) << "pressed again after the held release";
  automation::KeyUp(kVkControl);
  Pump();
  EXPECT_FALSE(GetAsyncKeyState(kVkControl));
}

TEST_F(Automation, WindowListAndDesktopImage) {
  Hwnd main = Make("Main", kMainStyle | kWsVisible, {0, 0, 1280, 800});
  Hwnd sheet = Make("Sheet", kSheetStyle | kWsVisible, {100, 100, 500, 400}, main);
  Hwnd hidden = Make("Hidden", kSheetStyle, {0, 0, 50, 50}, main);
  DisableWindowCounted(sheet);
  auto list = automation::ListWindows();
  ASSERT_EQ(list.size(), 3u);
  // A handle that is not in the list gives a default WindowInfo, so the checks below fail instead
  // of reading past the end.
  auto find = [&](Hwnd h) {
    for (const auto& i : list) {
      if (i.hwnd == h) return i;
    }
    return automation::WindowInfo{};
  };
  EXPECT_EQ(find(sheet).title, "Sheet");
  EXPECT_EQ(find(sheet).rect, (Rect{100, 100, 500, 400}));
  EXPECT_FALSE(find(sheet).enabled);
  EXPECT_TRUE(find(sheet).visible);
  EXPECT_FALSE(find(hidden).visible);
  // A smaller index is nearer the front: the sheet lies above its owner.
  EXPECT_LT(find(sheet).zIndex, find(main).zIndex);
  EXPECT_EQ(find(sheet).owner, main);
  EXPECT_EQ(automation::FindByTitle("Sheet"), sheet);
  // The hidden window is in the list, but the search by title passes over it.
  EXPECT_EQ(automation::FindByTitle("Hidden"), 0u);

  hook = [&](Hwnd h, uint32_t m, Wparam, Lparam, Lresult*) {
    if (m != kWmPaint) return false;
    PaintStruct ps;
    Dc* dc = BeginPaint(h, &ps);
    dc->FillRect(GetClientRect(h), h == sheet ? Rgb(10, 20, 30) : Rgb(250, 250, 250));
    EndPaint(h, &ps);
    return true;
  };
  // Painting happens when the paint messages are dispatched, so this has to come before the
  // desktop is saved.
  Pump();
  // The process number keeps test runs at the same time from sharing one file.
  std::string path =
      (std::filesystem::temp_directory_path() / ("core_desktop_" + std::to_string(getpid()) + ".png")).string();
  ASSERT_TRUE(SaveDesktopPng(path));
  auto png = Bitmap::FromPngFile(path);
  // Removed before the check of the image, so a failed read leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->Width(), 1280);
  Point inSheet = ClientToScreen(sheet, {10, 10});
  EXPECT_EQ(png->Pixel(inSheet.x, inSheet.y), Rgb(10, 20, 30));
  // This point lies outside the sheet, which ends at 500 across and 400 down, so it shows the main
  // window's colour.
  EXPECT_EQ(png->Pixel(700, 600), Rgb(250, 250, 250));
  // The active sheet's caption is drawn in the active colour.
  EXPECT_EQ(png->Pixel(300, 100 + 4 + 2), Rgb(0, 0, 128));
}

}  // namespace
}  // namespace plat::coretest
