// The pump's handling seen from outside: the hooks the base helpers call,
// context help, the user message, input switched off inside the yield,
// type-ahead flushing and the sample window.
#include "ui/frame.h"

#include <cstdio>
#include <string>

#include "base/frame_hooks.h"
#include "platform/help.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "ui/message_boxes.h"
#include "ui/picklist.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class KEYWDW : public WDW {
 public:
  KEYWDW() {
    WINDOWDEF def;
    InitWindowDef(&def);
    std::snprintf(def.title, sizeof def.title, "%s", "Keys");
    Create(&def);
    SetPosition(50, 50, 200, 100);
    Restore();
    helpId = 164;
  }
  ~KEYWDW() override { Destroy(); }
  void OnChar(const plat::Msg&, int code) override { chars.push_back(code); }
  void OnDoubleClick() override { ++doubleClicks; }
  std::vector<int> chars;
  int doubleClicks = 0;
};

class Frame : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
  }
};

TEST_F(Frame, BaseHelpersReachTheStripThroughTheHooks) {
  EXPECT_EQ(FrameHooks().MainWindowExists(), 1);
  FrameHooks().ShowStatus("from the helpers", 3);
  EXPECT_STREQ(main->StatusText(3), "from the helpers");
}

TEST_F(Frame, HelpAsksForTheActiveWindowsContext) {
  plat::ClearRecordedHelpRequests();
  int boxes = 0;
  std::string said;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd h) {
    ++boxes;
    said = Text(h, 2);
    am::PressControl(h, 1);
  }, false);
  KEYWDW w;
  plat::SetActiveWindow(w.hwnd);
  plat::PostMessage(w.hwnd, plat::kWmHelp, 0, 0);
  am::PumpPending();
  ASSERT_FALSE(plat::RecordedHelpRequests().empty());
  EXPECT_EQ(plat::RecordedHelpRequests().back().context, 164);
  EXPECT_EQ(plat::RecordedHelpRequests().back().file, "Tolvane.Hlp");
  // No help file is installed here: the user is told so.
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(said, "The help files are not installed");

  // Not from inside a long operation's yield, where a box would stop it.
  BusyFlag = 1;
  plat::PostMessage(w.hwnd, plat::kWmHelp, 0, 0);
  YieldToUser();
  BusyFlag = 0;
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(plat::RecordedHelpRequests().size(), 2u);

  // An installed help file opens without a word.
  std::string file = ::testing::TempDir() + "frame_help_test.hlp";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("help", f);
  std::fclose(f);
  DefaultFrameServices().HelpFile = file;
  plat::PostMessage(w.hwnd, plat::kWmHelp, 0, 0);
  am::PumpPending();
  std::remove(file.c_str());
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(plat::RecordedHelpRequests().back().outcome, plat::HelpOutcome::kRecorded);
}

// While a box waits for an answer the main window stays enabled, but its
// bar does not drop down (its commands would be dropped); STOP still takes
// its click; the bar works again once the box is gone.
TEST_F(Frame, TheMainWindowsBarStaysShutWhileABoxWaits) {
  auto bar = plat::LoadMenuResource("MainMenu");
  ASSERT_TRUE(bar);
  plat::SetWindowMenu(main->hwnd, bar.get());
  plat::Rect r = plat::MenuBarRect(main->hwnd);
  plat::Point onBar{r.left + 12, r.top + r.Height() / 2};
  bool opened = false;
  int passes = 0;
  am::SetIdleHook([&]() {
    if (plat::MenuTracking()) {
      opened = true;
      am::PressKey(plat::kVkEscape);
      am::PressKey(plat::kVkEscape);
      return true;
    }
    if (plat::Hwnd box = am::FindDialog("InformationModal")) {
      switch (passes++) {
        case 0: am::Click(onBar); break;
        case 1:
          plat::SetFocus(main->hwnd);
          am::PressKey(plat::kVkMenu);  // Alt alone
          break;
        case 2: am::PressKeyWith('P', {plat::kVkMenu}); break;
        default: am::PressControl(box, 1); break;
      }
    }
    return true;
  });
  ShowInformation("Waiting");
  EXPECT_GE(passes, 4);
  EXPECT_FALSE(opened);

  // Afterwards a click on the bar opens it.
  am::AdvanceClock(1000);
  am::Click(onBar);
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(plat::MenuTracking());
  plat::SetWindowMenu(main->hwnd, nullptr);
}

// The pump asks for the idle work on every pass that may wait, also while
// the wait state is on (a box inside a long operation): the poll itself
// decides what it does then. A pass that does not wait never asks.
TEST_F(Frame, EveryWaitingPassAsksForTheIdleWork) {
  RECORDINGFRAMESERVICES& frame = DefaultFrameServices();
  frame.IdleAnswer = 1;
  int& polls = frame.IdlePolls;
  KEYWDW w;
  am::PumpPending();
  polls = 0;
  for (int busy : {0, 1}) {
    BusyFlag = busy;
    plat::PostMessage(w.hwnd, plat::kWmTimer, 0, 0);
    PumpMessage(1);
    EXPECT_EQ(polls, 1) << "busy " << busy;
    PumpMessage(0);
    EXPECT_EQ(polls, 1) << "busy " << busy;
    polls = 0;
  }
  BusyFlag = 0;
}

TEST_F(Frame, UserMessageOnlyBringsTheProjectForward) {
  RECORDINGPROJECTS& projects = DefaultProjectServices();
  plat::PostMessage(main->hwnd, plat::kWmUser, 1, 0);  // start-up again: ignored
  am::PumpPending();
  EXPECT_EQ(projects.CallsOf("activate window").size(), 0u);
  plat::PostMessage(main->hwnd, plat::kWmUser, 2, 0);
  am::PumpPending();
  EXPECT_EQ(projects.CallsOf("activate window").size(), 1u);
}

TEST_F(Frame, InsideTheYieldKeysAreDroppedNotQueuedAndBusyDropsDoubleClicks) {
  KEYWDW w;
  plat::SetActiveWindow(w.hwnd);
  am::TypeText("ab");
  for (int i = 0; i < 10; ++i) YieldToUser();
  am::PumpPending();
  EXPECT_TRUE(w.chars.empty());
  am::TypeText("c");
  am::PumpPending();
  EXPECT_EQ(w.chars, (std::vector<int>{'c'}));

  BusyFlag = 1;
  am::DoubleClick(Desktop(w.hwnd, 20, 20));
  am::PumpPending();
  BusyFlag = 0;
  EXPECT_EQ(w.doubleClicks, 0);
  am::AdvanceClock(1000);
  am::DoubleClick(Desktop(w.hwnd, 20, 20));
  am::PumpPending();
  EXPECT_EQ(w.doubleClicks, 1);
}

TEST_F(Frame, TypeAheadIsFlushed) {
  KEYWDW w;
  plat::SetActiveWindow(w.hwnd);
  am::TypeText("xyz");
  FlushKeyboardMessages();
  am::PumpPending();
  EXPECT_TRUE(w.chars.empty());
}

TEST_F(Frame, FitWindowOnScreenKeepsTheWindowInside) {
  KEYWDW w;
  plat::MoveWindow(w.hwnd, 900, 700, 100, 50, false);
  FitWindowOnScreen(w.hwnd, 500, 500, 0);
  // Cut at the screen's edge, then lifted above the main window's strip.
  EXPECT_EQ(plat::GetWindowRect(w.hwnd), (plat::Rect{900, 700, 1024, 768 - 24}));
  EXPECT_EQ(w.windowWidth, 124);
  EXPECT_EQ(w.windowHeight, 68);
}

TEST_F(Frame, SampleWindowShowsThreeLinesWithItsMenu) {
  COLOURPAIR pair{{0, 0, 128}, {255, 255, 0}};
  plat::FontRecord font = plat::DefaultScreenFont();
  SAMPLEWDW sample(&pair, &font, "PISMenu");
  am::PumpPending();
  EXPECT_EQ(plat::GetWindowText(sample.hwnd), "Sample Display");
  EXPECT_EQ(plat::GetWindowRect(sample.hwnd).left, 0);
  EXPECT_EQ(plat::GetWindowRect(sample.hwnd).top, 0);
  EXPECT_EQ(sample.clientWidth, 200);
  EXPECT_NE(plat::GetWindowMenu(sample.hwnd), nullptr);
  sample.Paint();
  EXPECT_TRUE(am::HasText(sample.hwnd, "This is a SAMPLE"));
  EXPECT_TRUE(am::HasText(sample.hwnd, "of the FONT/COLOURS that"));
  EXPECT_TRUE(am::HasText(sample.hwnd, "are currently SELECTED"));
  EXPECT_EQ(sample.helpId, 1120);
}

}  // namespace
}  // namespace uitest
