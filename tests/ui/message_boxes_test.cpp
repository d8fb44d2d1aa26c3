// The message boxes driven as a user drives them: the lines they show, the
// result of each button, of Esc and of the close box.
#include "ui/message_boxes.h"

#include <cstring>
#include <string>

#include "platform/vkeys.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Opens message boxes through their ordinary calls and answers them from a hook. Such a call
// returns only when its box has ended, so a test sets the hook first, lets it read controls and
// press something, and checks the result afterwards. OnOpen covers the usual hook and leaves what
// it read in seen and visible. The last tests also use the main window, for the status strip and
// for what stays blocked under a box.
class Boxes : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
  }
  // Reads the named controls when the box opens, then runs `act`.
  void OnOpen(const char* name, std::vector<int> ids, std::function<void(plat::Hwnd)> act) {
    // ids and act are copied because the hook runs after OnOpen has returned.
    am::OnWindowOpen(name, [this, ids, act](plat::Hwnd h) {
      // Only seen starts afresh; visible keeps growing over several openings, so a test that
      // compares it clears it first.
      seen.clear();
      for (int id : ids) {
        seen.push_back(Text(h, id));
        visible.push_back(am::GetControl(h, id).visible);
      }
      act(h);
    });
  }
  std::vector<std::string> seen;
  std::vector<bool> visible;
};

TEST_F(Boxes, ErrorBoxShowsThreeLinesAndEndsOnProceedOrEsc) {
  OnOpen("ErrorMessageModal", {2, 3, 4}, [](plat::Hwnd h) { am::PressControl(h, 1); });
  // Commas split the text into lines; the fourth part, S, reaches none of the three lines read.
  ShowErrorMessage("P,Q,R,S");
  EXPECT_EQ(seen, (std::vector<std::string>{"P", "Q", "R"}));
  EXPECT_EQ(am::FindDialog("ErrorMessageModal"), 0u);

  OnOpen("ErrorMessageModal", {2, 3, 4}, [](plat::Hwnd) { am::PressKey(plat::kVkEscape); });
  ShowErrorMessage("Only one line");
  EXPECT_EQ(seen, (std::vector<std::string>{"Only one line", "", ""}));
  EXPECT_EQ(am::FindDialog("ErrorMessageModal"), 0u);
  EXPECT_EQ(ModalLoopActive, 0);
  EXPECT_EQ(ModalDepth, 0);
}

TEST_F(Boxes, InformationIgnoresEscAndCloseBoxUntilProceed) {
  int idlePasses = 0;
  bool stayedOpen = false;
  OnOpen("InformationModal", {2, 3}, [](plat::Hwnd h) {
    am::PressKey(plat::kVkEscape);
    plat::PostMessage(h, plat::kWmClose, 0, 0);
  });
  am::SetIdleHook([&]() {
    plat::Hwnd h = am::FindDialog("InformationModal");
    // The count rises only while the box is found, so Enter is pressed once, on the first idle
    // pass that still sees the box after Esc and the close request were sent.
    if (h && ++idlePasses == 1) {
      stayedOpen = true;
      am::PressKey(plat::kVkReturn);
    }
    return true;
  });
  ShowInformation("P,Q,R");
  EXPECT_EQ(seen, (std::vector<std::string>{"P", "Q"}));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(am::FindDialog("InformationModal"), 0u);
}

TEST_F(Boxes, RequestTellsProceedFromCancel) {
  char answer[80];
  std::snprintf(answer, sizeof answer, "%s", "old");
  std::string shown;
  am::OnWindowOpen("RequestModal", [&](plat::Hwnd h) {
    seen = {Text(h, 3), Text(h, 4)};
    shown = am::GetControl(h, 5).text;
    am::SetControlText(h, 5, "ab\"cd");
    am::PressControl(h, 1);
  });
  // Only the first comma splits here: the second line keeps its own comma.
  EXPECT_EQ(AskRequest("Job Code,of the project, please", answer), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Job Code", "of the project, please"}));
  EXPECT_EQ(shown, "old");
  EXPECT_STREQ(answer, "ab'cd");

  // Esc: the typed text does not replace what the caller had.
  am::OnWindowOpen("RequestModal", [&](plat::Hwnd h) {
    am::SetControlText(h, 5, "typed then cancelled");
    am::PressKey(plat::kVkEscape);
  });
  EXPECT_EQ(AskRequest("Name", answer), 0);
  EXPECT_STREQ(answer, "ab'cd");

  std::string longText(100, 'x');
  am::AnswerWhenOpensWithText("RequestModal", 5, longText, 1);
  EXPECT_EQ(AskRequest("Name", answer), 1);
  // 79 characters and the terminating zero fill the 80 bytes of answer.
  EXPECT_EQ(std::strlen(answer), 79u);
}

TEST_F(Boxes, ConfirmYesNoEscAndCloseBox) {
  OnOpen("ConfirmModal", {3, 4, 5}, [](plat::Hwnd h) { am::PressControl(h, 1); });
  // Control 1 gives 1; the No button, Esc and the close box give 0 alike.
  EXPECT_EQ(AskYesNo("Delete,the sheet,now?"), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Delete", "the sheet", "now?"}));

  am::AnswerWhenOpens("ConfirmModal", 2);
  EXPECT_EQ(AskYesNo("Sure?"), 0);

  am::OnWindowOpen("ConfirmModal", [](plat::Hwnd) { am::PressKey(plat::kVkEscape); });
  EXPECT_EQ(AskYesNo("Sure?"), 0);

  am::OnWindowOpen("ConfirmModal", [](plat::Hwnd h) { plat::PostMessage(h, plat::kWmClose, 0, 0); });
  EXPECT_EQ(AskYesNo("Sure?"), 0);
}

// Radios 3, 4 and 5 stand for results 1, 2 and 3, so the result is the id less 2, and Esc gives 0.
// With two or three choices radio 4 is preselected, with one choice radio 3: "X,Y" with nothing
// pressed returns 4 - 2 = 2.
TEST_F(Boxes, OptionsPreselectOnlyWhatIsShown) {
  struct Case {
    const char* choices;
    int press;  // control pressed before Proceed (0 none), -1 for Esc, -2 Space and Enter
    int result;
    std::vector<bool> shownRadios;
    int checked;  // the radio checked when the box opens
  };
  const Case cases[] = {
      {"X,Y", 0, 2, {true, true, false}, 4},
      {"X,Y,Z", 5, 3, {true, true, true}, 4},
      {"X,Y,Z", -1, 0, {true, true, true}, 4},
      {"X", 0, 1, {true, false, false}, 3},
      {"X,Y", 5, 2, {true, true, false}, 4},  // a hidden choice cannot be taken
      // Space presses the focused answer: the preselected one.
      {"X,Y,Z", -2, 2, {true, true, true}, 4},
      {"X", -2, 1, {true, false, false}, 3},
  };
  for (const Case& c : cases) {
    int checked = 0, focused = 0;
    bool cancelShown = true;
    OnOpen("OptionsModal", {3, 4, 5}, [&](plat::Hwnd h) {
      for (int id = 3; id <= 5; ++id) {
        if (am::GetControl(h, id).check) checked = id;
        if (am::GetControl(h, id).focused) focused = id;
      }
      cancelShown = am::GetControl(h, 2).visible;
      if (c.press == -1) {
        am::PressKey(plat::kVkEscape);
        return;
      }
      if (c.press == -2) {
        am::PressKey(plat::kVkSpace);
        am::PressKey(plat::kVkReturn);
        return;
      }
      if (c.press) {
        // The handler is called directly, without a click, so that id 5 reaches the box even when
        // that radio is hidden, as in the "X,Y" row, where the result must stay 2.
        OPTIONS* box = static_cast<OPTIONS*>(WindowTable[FindWindowEntry(h)].dlg);
        box->OnCommand(c.press);
      }
      am::PressControl(h, 1);
    });
    visible.clear();
    OPTIONS box("Choose,one", c.choices);
    EXPECT_EQ(box.chosen, c.result) << c.choices;
    EXPECT_EQ(visible, c.shownRadios) << c.choices;
    EXPECT_EQ(checked, c.checked) << c.choices;
    EXPECT_EQ(focused, c.checked) << "the preselected answer has the focus: " << c.choices;
    EXPECT_FALSE(cancelShown);
    EXPECT_EQ(seen[0], "X");
  }
}

TEST_F(Boxes, MissingTemplateIsReportedAndTheDialogReturnsCancelled) {
  class LOST : public DLG {
   public:
    LOST() {
      DisableAllWindows();
      if (!Create("NoSuchModal", 0)) {
        // A failed Create has to undo DisableAllWindows here, as Exec is never reached; otherwise
        // the other windows would stay disabled.
        EnableAllWindows();
        result = 2;
        return;
      }
      Exec();
    }
  };
  // The failure is itself shown in an error box, which has to be answered before the constructor
  // of LOST can go on.
  OnOpen("ErrorMessageModal", {2}, [](plat::Hwnd h) { am::PressControl(h, 1); });
  LOST lost;
  EXPECT_EQ(seen, (std::vector<std::string>{"Modal 'NoSuchModal' not found"}));
  EXPECT_EQ(lost.result, 2);
  EXPECT_FALSE(lost.Exists());
  EXPECT_EQ(lost.Exec(), 0u);  // returns at once, no window to wait for
  EXPECT_EQ(ModalDepth, 0);
}

TEST_F(Boxes, StatusShowsProgressOnTheStrip) {
  {
    STATUS status("Printing Progress", 0);
    EXPECT_STREQ(main->StatusText(1), "Printing Progress");
    EXPECT_EQ(main->stopGoState, 1);
    status.SetPage(3);
    EXPECT_STREQ(main->StatusText(3), "Page 3 :: Line 0");
  }
  // The end of the block destroys status, which puts "Ready" and the GO state back.
  EXPECT_STREQ(main->StatusText(1), "Ready");
  EXPECT_EQ(main->stopGoState, 0);
}

TEST_F(Boxes, MainWindowMenuAndTabsWaitWhileABoxIsOpen) {
  PROJECT* fake = reinterpret_cast<PROJECT*>(0x1000);
  // Tab n shows slot n - 1, so slot 1 is the tab clicked as TabRect(2).
  OpenProjects[1] = fake;
  RECORDINGPROJECTS& projects = DefaultProjectServices();
  projects.JobCodes[fake] = "JOB2";
  main->Paint();
  bool stopWorked = false;
  am::OnWindowOpen("ConfirmModal", [&](plat::Hwnd h) {
    // The command and the tab click sent while the box is open must be dropped, not kept until it
    // closes.
    plat::PostMessage(main->hwnd, plat::kWmCommand, 15405, 0);
    am::Click(Middle(main->hwnd, main->TabRect(2)));
    am::Click(Middle(main->hwnd, main->StopGoRect()));
    am::PumpPending();
    // The button is switched to STOP here; the next click has to set AbortRequested although the
    // box is still open.
    main->ShowStop();
    am::AdvanceClock(1000);  // not a double click
    am::Click(Middle(main->hwnd, main->StopGoRect()));
    am::PumpPending();
    stopWorked = main->AbortRequested == 1;
    // The box stays above the main window after the clicks on it.
    for (const auto& w : am::ListWindows()) {
      if (w.hwnd == h) break;
      EXPECT_NE(w.hwnd, main->hwnd);
    }
    am::PressControl(h, 1);
  });
  EXPECT_EQ(AskYesNo("Go on?"), 1);
  EXPECT_TRUE(menu->commands.empty());
  EXPECT_EQ(projects.CallsOf("activate").size(), 0u);
  EXPECT_TRUE(stopWorked);

  // Without a box both reach their handlers.
  am::AdvanceClock(1000);
  plat::PostMessage(main->hwnd, plat::kWmCommand, 15405, 0);
  am::Click(Middle(main->hwnd, main->TabRect(2)));
  am::PumpPending();
  ASSERT_EQ(menu->commands.size(), 1u);
  // 15405 arrives as 154 and 5, since 154 * 100 + 5 = 15405. The count of one also shows that the
  // command sent under the box was not delivered late.
  EXPECT_EQ(menu->commands[0], std::make_pair(154, 5));
  EXPECT_EQ(projects.CallsOf("activate").size(), 1u);
}

}  // namespace
}  // namespace uitest
