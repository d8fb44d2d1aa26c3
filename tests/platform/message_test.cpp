// Queue rules: order of posted messages, translated characters and input,
// paint last, filtered peeks, key translation to characters and the typed
// mark, double-click timing, scroll-bar codes, the wheel, quit.
#include "platform_fixture.h"

#include "platform/input.h"
#include "platform/vkeys.h"

namespace plat::coretest {
namespace {

class Queue : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    win = Make("Sheet", kSheetStyle | kWsVisible, {100, 100, 500, 400});
    SetFocus(win);
    Pump();
    log.clear();
  }
  // Runs the program's loop shape: get, translate, dispatch.
  std::vector<Msg> Run() {
    std::vector<Msg> seen;
    Msg m;
    while (PeekMessage(&m, 0, 0, 0, kPmRemove)) {
      seen.push_back(m);
      TranslateMessage(m);
      DispatchMessage(m);
    }
    return seen;
  }
  std::vector<unsigned> Chars() const {
    std::vector<unsigned> out;
    for (const Logged& l : Of(kWmChar)) out.push_back(static_cast<unsigned>(l.wParam));
    return out;
  }
  Hwnd win = 0;
};

TEST_F(Queue, CharactersFromTranslationAndFromAKeyDownHandlerComeBeforeLaterInput) {
  // The handler posts a program key code for Tab, as the program does, with
  // the key-down's lParam.
  hook = [&](Hwnd h, uint32_t m, Wparam w, Lparam l, Lresult*) {
    if (m == kWmKeyDown && w == kVkTab) PostMessage(h, kWmChar, 0xA7, l);
    return false;
  };
  automation::PressKey(kVkTab);
  automation::TypeChar('x');
  Run();
  // Translation's 9 first, then the handler's code, then the later typed x.
  EXPECT_EQ(Chars(), (std::vector<unsigned>{9, 0xA7, 'x'}));
  auto chars = Of(kWmChar);
  EXPECT_TRUE(IsTypedChar(chars[0].lParam));
  EXPECT_FALSE(IsTypedChar(chars[1].lParam));
  EXPECT_TRUE(IsTypedChar(chars[2].lParam));
}

TEST_F(Queue, TypedPoundSignIsMarkedApartFromTheCopyKeyCode) {
  hook = [&](Hwnd h, uint32_t m, Wparam w, Lparam l, Lresult*) {
    if (m == kWmKeyDown && w == kVkF1) PostMessage(h, kWmChar, 0xA3, l);  // a program code with the same byte
    return false;
  };
  automation::TypeChar(0xA3);
  automation::PressKey(kVkF1);
  Run();
  auto chars = Of(kWmChar);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wParam, 0xA3u);
  EXPECT_TRUE(IsTypedChar(chars[0].lParam));
  EXPECT_EQ(chars[1].wParam, 0xA3u);
  EXPECT_FALSE(IsTypedChar(chars[1].lParam));
}

TEST_F(Queue, KeysTranslateToTheControlCharacters) {
  struct Case {
    unsigned vk;
    std::vector<unsigned> mods;
    int ch;  // -1: none
  } cases[] = {
      {kVkReturn, {}, 13},        {kVkEscape, {}, 27},          {kVkBack, {}, 8},
      {kVkTab, {}, 9},            {kVkTab, {kVkShift}, 9},      {kVkTab, {kVkControl}, -1},
      {'A', {kVkControl}, 1},     {'I', {kVkControl}, 9},       {'Z', {kVkControl}, 26},
      {'C', {kVkControl}, 3},     {kVkReturn, {kVkControl}, 10}, {kVkLeft, {}, -1},
      {kVkF1, {}, -1},            {'A', {}, -1},  // a letter's text comes as typed text, not from its key
  };
  for (const Case& c : cases) {
    log.clear();
    for (unsigned m : c.mods) automation::KeyDown(m);
    automation::PressKey(c.vk);
    for (unsigned m : c.mods) automation::KeyUp(m);
    Run();
    auto chars = Chars();
    if (c.ch < 0) {
      EXPECT_TRUE(chars.empty()) << c.vk;
    } else {
      ASSERT_EQ(chars.size(), 1u) << c.vk;
      EXPECT_EQ(chars[0], static_cast<unsigned>(c.ch)) << c.vk;
    }
  }
  // With Alt held a key comes as a system key, with the Alt bit.
  log.clear();
  automation::PressKeyWith(kVkF4, {kVkMenu});
  Run();
  auto sys = Of(kWmSysKeyDown);
  ASSERT_EQ(sys.size(), 2u);  // Alt itself, then F4
  EXPECT_EQ(sys[1].wParam, kVkF4);
  EXPECT_TRUE(sys[1].lParam & kKeyAltDown);
  EXPECT_EQ(RepeatCountOf(sys[1].lParam), 1u);
}

TEST_F(Queue, F1AsksForHelpThroughTheDefaultProcessing) {
  automation::PressKey(kVkF1);
  Run();
  ASSERT_EQ(Of(kWmKeyDown).size(), 1u);
  ASSERT_EQ(Of(kWmHelp).size(), 1u);
  EXPECT_EQ(Of(kWmHelp)[0].hwnd, win);
  EXPECT_TRUE(Of(kWmChar).empty());
}

TEST_F(Queue, PaintComesOnlyWhenNothingElseWaits) {
  InvalidateRect(win, nullptr, false);
  PostMessage(win, kWmUser, 1, 0);
  automation::TypeChar('a');
  std::vector<Msg> seen = Run();
  std::vector<uint32_t> ids;
  for (const Msg& m : seen) {
    if (m.message != kWmMouseMove) ids.push_back(m.message);
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{kWmUser, kWmKeyDown, kWmChar, kWmKeyUp, kWmPaint}));
  Rect r;
  EXPECT_FALSE(GetUpdateRect(win, &r));  // the default processing validated it
}

TEST_F(Queue, FilteredPeeksTakeOnlyWhatTheyAskFor) {
  Hwnd other = Make("Other", kSheetStyle | kWsVisible, {600, 100, 900, 400});
  Pump();
  PostMessage(win, kWmUser + 5, 0, 0);
  automation::Click({700, 200});  // on the other window
  automation::TypeChar('q');      // to the focus window
  Msg m;
  // One button release of a given window.
  ASSERT_TRUE(PeekMessage(&m, other, kWmLButtonUp, kWmLButtonUp, kPmRemove));
  EXPECT_EQ(m.hwnd, other);
  EXPECT_FALSE(PeekMessage(&m, other, kWmLButtonUp, kWmLButtonUp, kPmRemove));
  // Flushing type-ahead removes the keyboard range and nothing else.
  while (PeekMessage(&m, 0, kWmKeyFirst, kWmKeyLast, kPmRemove)) {
  }
  std::vector<uint32_t> rest;
  while (PeekMessage(&m, 0, 0, 0, kPmRemove)) {
    if (m.message != kWmPaint && m.message != kWmMouseMove) rest.push_back(m.message);
    DispatchMessage(m);
  }
  EXPECT_EQ(rest, (std::vector<uint32_t>{kWmUser + 5, kWmLButtonDown}));
}

TEST_F(Queue, DoubleClicksFollowTheTimeAndDistanceRules) {
  Point p{300, 300};
  struct Step {
    uint32_t waitMs;
    Point at;
    uint32_t expected;
  } steps[] = {
      {0, p, kWmLButtonDown},
      {500, p, kWmLButtonDblClk},         // within the time
      {100, p, kWmLButtonDown},           // a third click starts again
      {501, p, kWmLButtonDown},           // too late
      {100, {p.x + 3, p.y}, kWmLButtonDown},  // too far
      {100, {p.x + 5, p.y + 1}, kWmLButtonDblClk},
  };
  for (const Step& s : steps) {
    AdvanceClock(s.waitMs);
    log.clear();
    automation::Click(s.at);
    Run();
    std::vector<uint32_t> downs;
    for (const Logged& l : log) {
      if (l.message == kWmLButtonDown || l.message == kWmLButtonDblClk) downs.push_back(l.message);
    }
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], s.expected) << s.waitMs;
  }
  // A class without double clicks never gets one.
  Hwnd plain = Make("Plain", kSheetStyle | kWsVisible, {600, 100, 900, 400}, 0, false, kCsOwnDc);
  Run();
  log.clear();
  automation::DoubleClick({700, 200});
  Run();
  EXPECT_EQ(Of(kWmLButtonDown).size(), 2u);
  EXPECT_TRUE(Of(kWmLButtonDblClk).empty());
  EXPECT_EQ(Of(kWmLButtonDown)[0].hwnd, plain);
  // The client coordinates are packed as the program reads them.
  Point c = ScreenToClient(plain, {700, 200});
  EXPECT_EQ(SignedLoWord(Of(kWmLButtonDown)[0].lParam), c.x);
  EXPECT_EQ(SignedHiWord(Of(kWmLButtonDown)[0].lParam), c.y);
}

TEST_F(Queue, ScrollBarClicksGiveTheCodesAndTheThumbPosition) {
  int minPos = -1, maxPos = -1;
  GetScrollRange(win, kSbVert, &minPos, &maxPos);
  EXPECT_EQ(minPos, 0);
  EXPECT_EQ(maxPos, 100);
  EXPECT_EQ(GetScrollPos(win, kSbVert), 0);
  Rect wr = GetWindowRect(win);
  Point c0 = ClientToScreen(win, {0, 0});
  Rect client = GetClientRect(win);
  int barX = c0.x + client.right + 7;
  int top = c0.y, bottom = c0.y + client.bottom;
  (void)wr;
  auto codes = [&]() {
    std::vector<std::pair<unsigned, unsigned>> out;
    for (const Logged& l : Of(kWmVScroll)) out.push_back({LoWord(l.wParam), HiWord(l.wParam)});
    return out;
  };
  using V = std::vector<std::pair<unsigned, unsigned>>;
  automation::Click({barX, top + 5});
  Run();
  EXPECT_EQ(codes(), (V{{kSbLineUp, 0}, {kSbEndScroll, 0}}));
  log.clear();
  automation::Click({barX, bottom - 5});
  Run();
  EXPECT_EQ(codes(), (V{{kSbLineDown, 0}, {kSbEndScroll, 0}}));
  log.clear();
  automation::Click({barX, bottom - 40});  // below the thumb
  Run();
  EXPECT_EQ(codes(), (V{{kSbPageDown, 0}, {kSbEndScroll, 0}}));
  SetScrollPos(win, kSbVert, 50, true);
  log.clear();
  automation::Click({barX, top + 20});  // above the thumb
  Run();
  EXPECT_EQ(codes(), (V{{kSbPageUp, 0}, {kSbEndScroll, 0}}));

  // Dragging the thumb from the middle to the bottom end.
  SetScrollPos(win, kSbVert, 0, true);
  log.clear();
  int thumbY = top + kScrollBarSize + kScrollBarSize / 2;
  automation::Drag({barX, thumbY}, {barX, bottom + 50}, 3);
  Run();
  V got = codes();
  ASSERT_GE(got.size(), 3u);
  for (size_t i = 0; i + 2 < got.size(); ++i) EXPECT_EQ(got[i].first, kSbThumbTrack);
  EXPECT_EQ(got[got.size() - 2], (std::pair<unsigned, unsigned>{kSbThumbPosition, 100}));
  EXPECT_EQ(got.back().first, kSbEndScroll);
  EXPECT_EQ(GetScrollPos(win, kSbVert), 0);  // the window moves its own thumb
}

TEST_F(Queue, WheelDeltaIsSignedAndSmoothScrollingIsGatheredIntoNotches) {
  automation::Wheel({300, 300}, -1);
  automation::Wheel({300, 300}, 2);
  for (int i = 0; i < 5; ++i) automation::WheelRaw({300, 300}, 30);  // 150: one notch and 30 over
  automation::WheelRaw({300, 300}, 90);                               // 120: another
  Run();
  std::vector<int> deltas;
  for (const Logged& l : Of(kWmMouseWheel)) deltas.push_back(WheelDeltaOf(l.wParam));
  EXPECT_EQ(deltas, (std::vector<int>{-120, 240, 120, 120}));
  EXPECT_EQ(Of(kWmMouseWheel)[0].hwnd, win);
}

TEST_F(Queue, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  PostQuitMessage(3);
  PostMessage(win, kWmUser, 0, 0);
  Msg m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, kWmUser);
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, kWmQuit);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_TRUE(QuitPosted());
}

TEST_F(Queue, MessagesCarryTheirTimeAndCursorPosition) {
  AdvanceClock(1234);
  automation::Click({321, 222});
  AdvanceClock(10);
  Msg m;
  while (PeekMessage(&m, 0, 0, 0, kPmRemove)) {
    if (m.message == kWmLButtonDown) break;
  }
  ASSERT_EQ(m.message, kWmLButtonDown);
  EXPECT_EQ(m.time, 100000u + 1234);
  EXPECT_EQ(m.pt, (Point{321, 222}));
  EXPECT_EQ(GetMessagePos(), (Point{321, 222}));
}

TEST_F(Queue, AHeadlessLoopWaitingForInputThatNeverComesStopsTheTest) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Msg m;
        GetMessage(&m, 0, 0, 0);
      },
      "waits for input that nothing gives");
}

TEST_F(Queue, WaitWithATimeoutLetsTheManualClockRun) {
  uint32_t before = TickCount();
  EXPECT_FALSE(WaitMessage(5000));
  EXPECT_EQ(TickCount() - before, 5000u);
  PostMessage(win, kWmUser, 0, 0);
  EXPECT_TRUE(WaitMessage(5000));
  EXPECT_EQ(TickCount() - before, 5000u);
}

}  // namespace
}  // namespace plat::coretest
