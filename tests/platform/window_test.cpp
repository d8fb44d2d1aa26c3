// Window manager rules: z-order with owners, dialogs and topmost windows,
// activation without recursion, counted enabling, non-client sizes, the
// size kinds of minimise and maximise, coordinate conversion.
#include "platform_fixture.h"

#include "platform/dc.h"
#include "platform/vkeys.h"

namespace plat::coretest {
namespace {

using Wm = CoreTest;

int ZIndex(Hwnd h) {
  auto z = ZOrder();
  for (size_t i = 0; i < z.size(); ++i) {
    if (z[i] == h) return static_cast<int>(i);
  }
  return -1;
}

TEST_F(Wm, OwnedWindowsDialogsAndTopmostKeepTheirPlaces) {
  Hwnd main = Make("Main", kMainStyle, {0, 0, 1280, 800});
  Hwnd sheet1 = Make("Sheet 1", kSheetStyle, {0, 0, 400, 300}, main);
  Hwnd sheet2 = Make("Sheet 2", kSheetStyle, {50, 50, 450, 350}, main);
  Hwnd box = Make("Box", kPopupStyle | kWsCaption, {100, 100, 300, 200}, 0, /*dialog=*/true);
  for (Hwnd h : {main, sheet1, sheet2, box}) ShowWindow(h, kSwShow);

  // Raising the main window leaves its owned windows above it and the
  // unowned dialog above all of them.
  BringWindowToTop(main);
  EXPECT_LT(ZIndex(box), ZIndex(sheet1));
  EXPECT_LT(ZIndex(sheet1), ZIndex(main));
  EXPECT_LT(ZIndex(sheet2), ZIndex(main));

  // A click on the main window does not bury the box either.
  automation::Click({1200, 700});
  Pump();
  EXPECT_EQ(ZIndex(box), 0);
  EXPECT_EQ(GetActiveWindow(), main);

  // "After the main window": directly below it, then lifted above its owner.
  SetWindowPos(sheet1, main, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize | kSwpNoActivate);
  EXPECT_LT(ZIndex(sheet1), ZIndex(main));

  BringWindowToTop(sheet1);
  EXPECT_LT(ZIndex(sheet1), ZIndex(sheet2));
  BringWindowToTop(sheet2);
  EXPECT_LT(ZIndex(sheet2), ZIndex(sheet1));

  // Topmost goes above the dialog; no-topmost puts it back in its band.
  SetWindowPos(sheet1, kHwndTopmost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize | kSwpNoActivate);
  EXPECT_EQ(ZIndex(sheet1), 0);
  EXPECT_TRUE(IsTopmost(sheet1));
  SetWindowPos(sheet1, kHwndNoTopmost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize | kSwpNoActivate);
  EXPECT_LT(ZIndex(box), ZIndex(sheet1));

  // A pop-up list owned by a sheet stays above that sheet when the other
  // sheet is raised... but never below its owner.
  Hwnd list = Make("", kPopupStyle, {10, 10, 100, 100}, sheet2);
  ShowWindow(list, kSwShow);
  BringWindowToTop(sheet1);
  EXPECT_LT(ZIndex(list), ZIndex(sheet2));
  EXPECT_EQ(GetOwner(list), sheet2);
}

TEST_F(Wm, DestroyingAWindowTakesItsOwnedWindowsAndPassesActivationToTheOwner) {
  Hwnd main = Make("Main", kMainStyle, {0, 0, 1280, 800});
  Hwnd sheet = Make("Sheet", kSheetStyle, {0, 0, 400, 300}, main);
  Hwnd picker = Make("Picker", 0x00C80000, {10, 10, 200, 200}, sheet);
  for (Hwnd h : {main, sheet, picker}) ShowWindow(h, kSwShow);
  EXPECT_EQ(GetActiveWindow(), picker);
  DestroyWindow(sheet);
  EXPECT_FALSE(IsWindow(picker));
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), main);
}

TEST_F(Wm, ActivationMessagesAreSentOnceAndNeverForTheActiveWindow) {
  Hwnd a = Make("A", kMainStyle, {0, 0, 600, 400});
  Hwnd b = Make("B", kSheetStyle, {100, 100, 500, 400}, a);
  ShowWindow(a, kSwShow);
  ShowWindow(b, kSwShow);
  log.clear();

  // A handler that re-activates its window from inside WM_ACTIVATE, as the
  // program's activation code does, must not recurse.
  int activations = 0;
  hook = [&](Hwnd h, uint32_t m, Wparam w, Lparam, Lresult*) {
    if (m == kWmActivate && LoWord(w) != kWaInactive) {
      ++activations;
      EXPECT_LT(activations, 5);
      SetActiveWindow(h);
      BringWindowToTop(h);
      SetFocus(h);
    }
    return false;
  };
  SetActiveWindow(a);
  ASSERT_EQ(Of(kWmActivate).size(), 2u);
  EXPECT_EQ(Of(kWmActivate)[0].hwnd, b);
  EXPECT_EQ(LoWord(Of(kWmActivate)[0].wParam), kWaInactive);
  EXPECT_EQ(static_cast<Hwnd>(Of(kWmActivate)[0].lParam), a);
  EXPECT_EQ(Of(kWmActivate)[1].hwnd, a);
  EXPECT_EQ(LoWord(Of(kWmActivate)[1].wParam), kWaActive);
  EXPECT_EQ(static_cast<Hwnd>(Of(kWmActivate)[1].lParam), b);
  EXPECT_EQ(activations, 1);

  log.clear();
  SetActiveWindow(a);
  SetFocus(a);
  EXPECT_TRUE(Of(kWmActivate).empty());
  EXPECT_TRUE(Of(kWmSetFocus).empty());

  // A click activates with the click code.
  log.clear();
  automation::Click({300, 300});
  Pump();
  ASSERT_FALSE(Of(kWmActivate).empty());
  EXPECT_EQ(Of(kWmActivate).back().hwnd, b);
  EXPECT_EQ(LoWord(Of(kWmActivate).back().wParam), kWaClickActive);
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(Wm, EnablingIsCountedAndADisabledWindowGetsNoInput) {
  Hwnd main = Make("Main", kMainStyle, {0, 0, 1280, 800});
  Hwnd sheet = Make("Sheet", kSheetStyle, {100, 100, 500, 400}, main);
  ShowWindow(main, kSwShow);
  ShowWindow(sheet, kSwShow);
  SetActiveWindow(main);

  DisableWindowCounted(sheet);
  DisableWindowCounted(sheet);
  EnableWindowCounted(sheet);
  EXPECT_FALSE(IsWindowEnabled(sheet));
  EXPECT_EQ(DisableCount(sheet), 1);

  log.clear();
  automation::Click({300, 300});
  Pump();
  EXPECT_TRUE(Of(kWmLButtonDown).empty());
  EXPECT_EQ(GetActiveWindow(), main);  // a click on a disabled window activates nothing

  EnableWindowCounted(sheet);
  EXPECT_TRUE(IsWindowEnabled(sheet));
  EnableWindowCounted(sheet);  // more enables than disables stay enabled
  EXPECT_EQ(DisableCount(sheet), 0);
  automation::Click({300, 300});
  Pump();
  ASSERT_EQ(Of(kWmLButtonDown).size(), 1u);
  EXPECT_EQ(Of(kWmLButtonDown)[0].hwnd, sheet);

  // Keys to a disabled focus window are dropped too.
  SetFocus(sheet);
  DisableWindowCounted(sheet);
  log.clear();
  automation::PressKey(kVkDown);
  Pump();
  EXPECT_TRUE(Of(kWmKeyDown).empty());
  // The plain switch is not counted.
  EnableWindow(sheet, false);
  EnableWindow(sheet, false);
  EnableWindow(sheet, true);
  EXPECT_TRUE(IsWindowEnabled(sheet));
}

TEST_F(Wm, NonClientSizesAreFixedPerStyle) {
  struct Case {
    uint32_t style;
    bool menu;
    Size expected;
  } cases[] = {
      {0x82CA0000, false, {6, 26}},   // main window: dialog frame and caption
      {0x82CA0000, true, {6, 46}},    // ... with its menu bar
      {0x00040000, false, {8, 8}},    // sizing frame only
      {0x80800000, false, {2, 2}},    // pop-up list with a border
      {0x02FF0000, false, {23, 43}},  // sheet: frame, caption and both bars
      {0x00FF0000, false, {23, 43}},
      {0x00C80000, false, {6, 26}},   // caption and system menu
      {0x00CC0000, false, {8, 28}},   // caption with a sizing frame
      {0x00240000, false, {23, 8}},   // sizing frame and a vertical bar
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NonClientSize(c.style, c.menu), c.expected) << std::hex << c.style;
  }
  Hwnd sheet = Make("Sheet", kSheetStyle, {10, 20, 410, 320});
  Rect client = GetClientRect(sheet);
  EXPECT_EQ(client, (Rect{0, 0, 400 - 23, 300 - 43}));
  EXPECT_EQ(ClientToScreen(sheet, {0, 0}), (Point{10 + 4, 20 + 4 + 20}));
  EXPECT_EQ(ScreenToClient(sheet, {14, 44}), (Point{0, 0}));
  EXPECT_EQ(ScreenWidth(), 1280);
  EXPECT_EQ(ScreenHeight(), 800);
}

TEST_F(Wm, MinimiseMaximiseAndRestoreReportTheirSizeKinds) {
  Hwnd main = Make("Main", kMainStyle, {0, 0, 1280, 800});
  Hwnd sheet = Make("Sheet", kSheetStyle, {100, 100, 500, 400}, main);
  ShowWindow(main, kSwShow);
  ShowWindow(sheet, kSwShow);
  log.clear();
  EXPECT_EQ(GetRestoredRect(sheet), (Rect{100, 100, 500, 400}));
  ShowWindow(sheet, kSwShowMaximized);
  ASSERT_EQ(Of(kWmSize).size(), 1u);
  EXPECT_EQ(Of(kWmSize)[0].wParam, kSizeMaximized);
  EXPECT_EQ(GetWindowRect(sheet), (Rect{0, 0, 1280, 800}));
  EXPECT_EQ(GetRestoredRect(sheet), (Rect{100, 100, 500, 400})) << "where a restore puts it";
  ShowWindow(sheet, kSwRestore);
  EXPECT_EQ(Of(kWmSize).back().wParam, kSizeRestored);
  EXPECT_EQ(GetWindowRect(sheet), (Rect{100, 100, 500, 400}));
  EXPECT_EQ(LoWord(Of(kWmSize).back().lParam), 400u - 23);
  EXPECT_EQ(HiWord(Of(kWmSize).back().lParam), 300u - 43);

  // The minimise box sends the system command; the default processing
  // minimises and activation passes on.
  log.clear();
  Rect wr = GetWindowRect(sheet);
  Point minBox{wr.right - 4 - 2 - 16 - 2 - 16 - 16 + 8, wr.top + 4 + 10};
  automation::Click(minBox);
  Pump();
  ASSERT_FALSE(Of(kWmSysCommand).empty());
  EXPECT_EQ(Of(kWmSysCommand)[0].wParam, kScMinimize);
  EXPECT_TRUE(IsIconic(sheet));
  EXPECT_EQ(Of(kWmSize).back().wParam, kSizeMinimized);
  EXPECT_EQ(GetActiveWindow(), main);
  ShowWindow(sheet, kSwRestore);
  EXPECT_FALSE(IsIconic(sheet));
  EXPECT_EQ(Of(kWmSize).back().wParam, kSizeRestored);
}

TEST_F(Wm, CloseBoxSendsTheCloseCommandAndCaptionDragMoves) {
  Hwnd main = Make("Main", kMainStyle, {0, 0, 1280, 800});
  Hwnd box = Make("Sample", 0x00C80000, {200, 200, 400, 300}, main);
  ShowWindow(main, kSwShow);
  ShowWindow(box, kSwShow);
  log.clear();
  automation::Drag({250, 210}, {300, 260});
  Pump();
  EXPECT_EQ(GetWindowRect(box), (Rect{250, 250, 450, 350}));
  EXPECT_FALSE(Of(kWmMove).empty());
  EXPECT_EQ(Of(kWmExitSizeMove).size(), 1u);

  // The program handles the close command itself here: the window stays.
  hook = [&](Hwnd h, uint32_t m, Wparam w, Lparam, Lresult*) { return h == box && m == kWmSysCommand && w == kScClose; };
  Rect wr = GetWindowRect(box);
  automation::Click({wr.right - 3 - 2 - 8, wr.top + 3 + 10});
  Pump();
  ASSERT_EQ(Of(kWmSysCommand).size(), 1u);
  EXPECT_EQ(Of(kWmSysCommand)[0].wParam, kScClose);
  EXPECT_TRUE(IsWindow(box));
  hook = nullptr;
  automation::Click({wr.right - 3 - 2 - 8, wr.top + 3 + 10});
  Pump();
  EXPECT_FALSE(IsWindow(box));
}

TEST_F(Wm, MinimisedWindowsRestoreFromTheirBarAndMaximisedOnesFollowTheDesktop) {
  Hwnd main = Make("Main", kMainStyle | kWsVisible, {0, 0, 1280, 800});
  Hwnd sheet = Make("Sheet", kSheetStyle | kWsVisible, {100, 100, 500, 400}, main);
  ShowWindow(sheet, kSwMinimize);
  ASSERT_TRUE(IsIconic(sheet));
  EXPECT_NE(WindowFromPoint({200, 200}), sheet);
  // The bar sits at the foot of the desktop; a click restores the window.
  EXPECT_TRUE(automation::IconBarOf(sheet).Contains({20, 800 - 16}));
  EXPECT_TRUE(automation::IconBarOf(main).Empty());
  automation::Click({20, 800 - 16});
  Pump();
  EXPECT_FALSE(IsIconic(sheet));
  EXPECT_TRUE(automation::IconBarOf(sheet).Empty());
  EXPECT_EQ(Of(kWmSysCommand).back().wParam, kScRestore);
  EXPECT_EQ(Of(kWmSize).back().wParam, kSizeRestored);

  ShowWindow(main, kSwShowMaximized);
  log.clear();
  automation::ResizeDesktop(1024, 700);
  Pump();
  EXPECT_EQ(ScreenWidth(), 1024);
  EXPECT_EQ(GetWindowRect(main), (Rect{0, 0, 1024, 700}));
  EXPECT_TRUE(IsZoomed(main));
  ASSERT_FALSE(Of(kWmSize).empty());
  EXPECT_EQ(Of(kWmSize).back().hwnd, main);
  EXPECT_EQ(GetWindowRect(sheet), (Rect{100, 100, 500, 400}));  // not maximised: left alone
  EXPECT_EQ(GetDc(sheet)->GetDeviceCaps(kHorzRes), 1024);
  EXPECT_EQ(GetDc(sheet)->GetDeviceCaps(kVertRes), 700);
}

// While a modal window waits, a click behind it (on an enabled window or a
// disabled one) leaves it active and in front, with a beep; the enabled
// window still gets its click. A window in front of it (a list it opened)
// is activated as usual, and a hidden or disabled modal window holds
// nothing.
TEST_F(Wm, AModalWindowKeepsActivationWhenTheUserClicksBehindIt) {
  Hwnd main = Make("Main", kMainStyle, {0, 0, 1280, 800});
  Hwnd sheet = Make("Sheet", kSheetStyle, {0, 0, 400, 300}, main);
  Hwnd box = Make("Box", kPopupStyle | kWsCaption, {500, 300, 800, 500}, 0, /*dialog=*/true);
  for (Hwnd h : {main, sheet, box}) ShowWindow(h, kSwShow);
  DisableWindowCounted(sheet);
  struct CASE {
    const char* what;
    Point at;
    bool modalShown;
    Hwnd activeAfter;
    bool beeps, clickReaches;
  };
  const CASE cases[] = {
      {"the enabled main window", {1200, 700}, true, box, true, true},
      {"the disabled sheet", {100, 100}, true, box, true, false},
      {"the box itself", {600, 400}, true, box, false, true},
      {"the main window, the box hidden", {1200, 700}, false, main, false, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(box, c.modalShown ? kSwShow : kSwHide);
    SetActiveWindow(c.modalShown ? box : sheet);
    EXPECT_EQ(SetModalWindow(box), 0u);
    BringWindowToTop(main);
    automation::ClearBeeps();
    log.clear();
    automation::AdvanceClock(2000);
    automation::Click(c.at);
    Pump();
    EXPECT_EQ(GetActiveWindow(), c.activeAfter);
    EXPECT_EQ(!automation::Beeps().empty(), c.beeps);
    bool reached = false;
    for (const Logged& l : Of(kWmLButtonDown)) reached = reached || l.hwnd == WindowFromPoint(c.at);
    EXPECT_EQ(reached, c.clickReaches);
    if (c.modalShown) {
      EXPECT_EQ(ZOrder().front(), box);
    }
    EXPECT_EQ(SetModalWindow(0), box);
  }
  // A list the box opened stands in front of it and takes its clicks.
  ShowWindow(box, kSwShow);
  SetModalWindow(box);
  Hwnd list = Make("", kPopupStyle, {520, 320, 700, 480}, box);
  ShowWindow(list, kSwShow);
  SetActiveWindow(box);
  automation::ClearBeeps();
  automation::AdvanceClock(2000);
  automation::Click({600, 400});
  Pump();
  EXPECT_EQ(GetActiveWindow(), list);
  EXPECT_TRUE(automation::Beeps().empty());
  EXPECT_FALSE(IsBehindModalWindow(list));
  EXPECT_TRUE(IsBehindModalWindow(main));
  SetModalWindow(0);
  EXPECT_FALSE(IsBehindModalWindow(main));
}

}  // namespace
}  // namespace plat::coretest
