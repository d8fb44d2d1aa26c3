// Dialogs from templates driven as a user drives them: typing into edits,
// Tab order, Enter and Esc, radio groups, mnemonics, notifications sent at
// once (also inside a programmatic text change), characters and key-downs no
// control uses, and a missing template reported instead of hanging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

namespace am = plat::automation;

struct Event {
  uint32_t msg;
  unsigned id;
  unsigned code;
  bool operator==(const Event&) const = default;
};

class ToolkitDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform(BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
  }
  void TearDown() override {
    am::ClearWatchers();
    StopPlatform();
  }
  // A procedure that records commands and characters and ends on 1 and 2.
  DialogProc Recorder(bool endOnOkCancel = true) {
    return [this, endOnOkCancel](Hwnd h, uint32_t msg, Wparam w, Lparam) -> Lresult {
      if (msg == kWmCommand) {
        events.push_back({msg, LoWord(w), HiWord(w)});
        if (endOnOkCancel && (LoWord(w) == 1 || LoWord(w) == 2)) EndDialog(h, LoWord(w));
        return 1;
      }
      if (msg == kWmChar) {
        events.push_back({msg, static_cast<unsigned>(w), 0});
        return 1;
      }
      return msg == kWmInitDialog ? 1 : 0;
    };
  }
  std::vector<unsigned> Commands(unsigned code) const {
    std::vector<unsigned> out;
    for (const Event& e : events)
      if (e.msg == kWmCommand && e.code == code) out.push_back(e.id);
    return out;
  }
  std::vector<Event> events;
};

// Runs the queue as a program's loop does with a modeless dialog: its
// messages go through the dialog's keyboard interface.
void Pump(Hwnd dlg) {
  Msg m;
  for (int i = 0; i < 10000 && PeekMessage(&m, 0, 0, 0, kPmRemove); ++i) {
    if (m.message == kWmQuit) break;
    if (!IsDialogMessage(dlg, m)) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
}

TEST_F(ToolkitDialog, MissingTemplateIsReportedAndNeverRuns) {
  std::string error;
  EXPECT_EQ(CreateDialogFromTemplate("NoSuchModal", 0, Recorder(), 0, &error), 0u);
  EXPECT_NE(error.find("NoSuchModal"), std::string::npos);
  EXPECT_EQ(DialogBox("NoSuchModal", 0, Recorder()), -1);
  EXPECT_EQ(am::FindDialog("NoSuchModal"), 0u);
}

TEST_F(ToolkitDialog, RequestTypedTextEnterAndEsc) {
  am::OnWindowOpen("RequestModal", [](Hwnd h) {
    EXPECT_TRUE(am::GetControl(h, 5).focused);
    am::TypeText("Hello \xA3" "5");
    am::PressKey(kVkReturn);
  });
  std::string typed;
  DialogProc rec = Recorder();
  intptr_t r = DialogBox("RequestModal", 0, [&](Hwnd h, uint32_t m, Wparam w, Lparam l) -> Lresult {
    if (m == kWmCommand && LoWord(w) == 1) typed = GetDlgItemText(h, 5);
    if (m == kWmInitDialog) {
      am::FocusControl(h, 5);
      return 0;
    }
    return rec(h, m, w, l);
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(typed, "Hello \xA3" "5");
  // Focus and every typed character were notified, with their codes.
  EXPECT_EQ(Commands(kEnSetFocus), std::vector<unsigned>{5});
  EXPECT_EQ(Commands(kEnChange).size(), 8u);
  EXPECT_EQ(Commands(kEnUpdate).size(), 8u);

  events.clear();
  am::OnWindowOpen("RequestModal", [](Hwnd) { am::PressKey(kVkEscape); });
  EXPECT_EQ(DialogBox("RequestModal", 0, Recorder()), 2);  // the hidden Cancel still cancels
}

TEST_F(ToolkitDialog, ProgrammaticTextChangeNotifiesBeforeItReturns) {
  Hwnd dlg = 0;
  std::vector<std::string> seen;
  dlg = CreateDialogFromTemplate("RequestModal", 0, [&](Hwnd h, uint32_t m, Wparam w, Lparam) -> Lresult {
    if (m == kWmCommand && HiWord(w) == kEnChange) seen.push_back(GetDlgItemText(h, LoWord(w)));
    return m == kWmInitDialog;
  });
  ASSERT_NE(dlg, 0u);
  EXPECT_TRUE(SetDlgItemText(dlg, 5, "abc"));
  ASSERT_EQ(seen, std::vector<std::string>{"abc"});  // synchronous
  // The limit applies to typing; a select-all focus lets typing replace it.
  SendDlgItemMessage(dlg, 5, kEmLimitText, 4, 0);
  am::FocusControl(dlg, 5);
  am::TypeText("wxyz12");
  Pump(dlg);
  EXPECT_EQ(GetDlgItemText(dlg, 5), "wxyz");
  EXPECT_EQ(am::GetControl(dlg, 5).selStart, 4);
  DestroyWindow(dlg);
}

TEST_F(ToolkitDialog, TabVisitsTheControlsInTemplateOrder) {
  Hwnd dlg = CreateDialogFromTemplate("PrinterDefaultsModal", 0, Recorder(false));
  ASSERT_NE(dlg, 0u);
  Pump(dlg);
  auto focusedId = [&] { return GetDlgCtrlId(GetFocus()); };
  EXPECT_EQ(focusedId(), 3);
  std::vector<int> order;
  for (int i = 0; i < 9; ++i) {
    am::PressKey(kVkTab);
    Pump(dlg);
    order.push_back(focusedId());
  }
  EXPECT_EQ(order, (std::vector<int>{9, 4, 11, 5, 10, 6, 7, 1, 3}));
  am::PressKeyWith(kVkTab, {kVkShift});
  Pump(dlg);
  EXPECT_EQ(focusedId(), 1);
  // Disabled and hidden controls are skipped.
  EnableDlgItems(dlg, 6, 6, false);
  ShowDlgItems(dlg, 7, 7, false);
  am::PressKeyWith(kVkTab, {kVkShift});
  Pump(dlg);
  EXPECT_EQ(focusedId(), 10);
  // Tab into an edit selects its whole text.
  SetDlgItemText(dlg, 3, "12");
  am::PressKey(kVkTab);
  am::PressKey(kVkTab);
  Pump(dlg);
  EXPECT_EQ(focusedId(), 3);
  EXPECT_EQ(am::GetControl(dlg, 3).selEnd, 2);
  DestroyWindow(dlg);
}

TEST_F(ToolkitDialog, EnterPressesTheDefaultOrFocusedButtonEscCancels) {
  Hwnd dlg = CreateDialogFromTemplate("ConfirmModal", 0, Recorder(false));
  ASSERT_NE(dlg, 0u);
  Pump(dlg);
  EXPECT_TRUE(am::GetControl(dlg, 1).isDefault);
  // Focus is on No (the first Tab stop): Enter presses the focused button.
  EXPECT_EQ(GetDlgCtrlId(GetFocus()), 2);
  am::PressKey(kVkReturn);
  Pump(dlg);
  EXPECT_EQ(Commands(kBnClicked), std::vector<unsigned>{2});
  events.clear();
  // From a non-button the default button answers; Esc always sends Cancel.
  Hwnd other = CreateDialogFromTemplate("RequestModal", 0, Recorder(false));
  Pump(other);
  am::PressKey(kVkReturn);
  am::PressKey(kVkEscape);
  Pump(other);
  EXPECT_EQ(Commands(kBnClicked), (std::vector<unsigned>{1, 2}));
  // The close box (WM_CLOSE) cancels.
  events.clear();
  SendMessage(other, kWmClose, 0, 0);
  Pump(other);
  EXPECT_EQ(Commands(kBnClicked), std::vector<unsigned>{2});
  // A disabled default button gives a beep instead.
  events.clear();
  am::ClearBeeps();
  EnableDlgItems(other, 1, 1, false);
  am::FocusControl(other, 5);
  am::PressKey(kVkReturn);
  Pump(other);
  EXPECT_TRUE(Commands(kBnClicked).empty());
  EXPECT_EQ(am::Beeps().size(), 1u);
  DestroyWindow(other);
  DestroyWindow(dlg);
}

TEST_F(ToolkitDialog, ArrowsMoveAndCheckWithinARadioGroup) {
  Hwnd dlg = CreateDialogFromTemplate("OptionsModal", 0, Recorder(false));
  ASSERT_NE(dlg, 0u);
  CheckRadioButton(dlg, 3, 5, 4);
  am::FocusControl(dlg, 4);
  am::PressKey(kVkDown);
  Pump(dlg);
  EXPECT_EQ(GetDlgCtrlId(GetFocus()), 5);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 5), 1);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 4), 0);
  am::PressKey(kVkDown);  // wraps within the group
  Pump(dlg);
  EXPECT_EQ(GetDlgCtrlId(GetFocus()), 3);
  EXPECT_EQ(Commands(kBnClicked), (std::vector<unsigned>{5, 3}));
  // A hidden choice is skipped.
  ShowDlgItems(dlg, 5, 5, false);
  am::PressKey(kVkUp);
  Pump(dlg);
  EXPECT_EQ(GetDlgCtrlId(GetFocus()), 4);
  // Tab leaves the group and comes back to its checked button.
  am::PressKey(kVkTab);
  am::PressKeyWith(kVkTab, {kVkShift});
  Pump(dlg);
  EXPECT_EQ(GetDlgCtrlId(GetFocus()), 4);
  DestroyWindow(dlg);
}

TEST_F(ToolkitDialog, MnemonicsAndKeysNoControlUses) {
  Hwnd dlg = CreateDialogFromTemplate("PrinterDefaultsModal", 0, Recorder(false));
  ASSERT_NE(dlg, 0u);
  Pump(dlg);
  // Alt+B toggles "Include &Boxed Format"; with focus off an edit the
  // letter alone works too.
  am::KeyDown(kVkMenu);  // held while the key is handled
  am::PressKey('B');
  Pump(dlg);
  am::KeyUp(kVkMenu);
  Pump(dlg);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 5), 1);
  EXPECT_EQ(GetDlgCtrlId(GetFocus()), 5);
  am::TypeText("g");
  Pump(dlg);
  EXPECT_EQ(Commands(kBnClicked), (std::vector<unsigned>{5, 6}));
  // A letter nothing claims reaches the dialog as a character.
  events.clear();
  am::TypeText("q");
  Pump(dlg);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{kWmChar, 'q', 0}));
  // In an edit a typed letter is text, but a control character it does not
  // use (Ctrl+C with nothing selected) reaches the dialog.
  am::FocusControl(dlg, 3);
  SendDlgItemMessage(dlg, 3, kEmSetSel, static_cast<Wparam>(-1), 0);
  events.clear();
  am::KeyDown(kVkControl);
  am::PressKey('C');
  Pump(dlg);
  am::KeyUp(kVkControl);
  Pump(dlg);
  EXPECT_NE(std::find(events.begin(), events.end(), Event{kWmChar, 3, 0}), events.end());
  // A program key code posted as a character never becomes text.
  Hwnd edit = GetDlgItem(dlg, 3);
  SetDlgItemText(dlg, 3, "");
  PostMessage(edit, kWmChar, 0xA3, 1);
  Pump(dlg);
  EXPECT_EQ(GetDlgItemText(dlg, 3), "");
  DestroyWindow(dlg);
}

// Key-downs that the focused control has no use for are the dialog's own:
// arrows on a push button or with nothing focused, and function keys from
// any control; keys a control uses stay with it.
TEST_F(ToolkitDialog, KeyDownsNoControlUsesReachTheDialog) {
  constexpr unsigned kF5 = kVkF1 + 4, kF7 = kVkF1 + 6;
  std::vector<unsigned> keys;
  Hwnd dlg = CreateDialogFromTemplate("CalculatorModal", 0, [&](Hwnd, uint32_t msg, Wparam w, Lparam) -> Lresult {
    if (msg == kWmKeyDown) keys.push_back(static_cast<unsigned>(w));
    return msg == kWmInitDialog ? 1 : 0;
  });
  ASSERT_NE(dlg, 0u);
  Pump(dlg);
  const struct {
    int control;  // 0: nothing has the focus
    unsigned vk;
    bool toDialog;
  } rows[] = {
      {13, kVkDown, true},   {13, kVkLeft, true},  {13, kF5, true},  {13, kVkPrior, true},
      {0, kVkRight, true},   {36, kF5, true},    {36, kVkF12, true}, {36, kVkUp, true},
      {36, kVkLeft, false},  {36, kVkHome, false}, {36, kVkDelete, false},
      {45, kF7, true},     {45, kVkDown, false}, {45, kVkNext, false},
  };
  for (const auto& r : rows) {
    if (r.control) am::FocusControl(dlg, r.control);
    else SetFocus(0);
    keys.clear();
    am::PressKey(r.vk);
    Pump(dlg);
    EXPECT_EQ(keys, r.toDialog ? std::vector<unsigned>{r.vk} : std::vector<unsigned>{})
        << "control " << r.control << " key " << std::hex << r.vk;
  }
  // Tab, Enter and Esc keep their dialog meanings and are not passed on.
  am::FocusControl(dlg, 13);
  keys.clear();
  am::PressKey(kVkTab);
  Pump(dlg);
  EXPECT_TRUE(keys.empty());
  EXPECT_NE(GetDlgCtrlId(GetFocus()), 13);
  DestroyWindow(dlg);
}

TEST_F(ToolkitDialog, FocusComesBackWhenTheDialogIsActiveAgain) {
  Hwnd a = CreateDialogFromTemplate("RequestModal", 0, Recorder(false));
  ASSERT_NE(a, 0u);
  am::FocusControl(a, 5);
  Hwnd b = CreateDialogFromTemplate("ConfirmModal", a, Recorder(false));
  ASSERT_NE(b, 0u);
  EXPECT_EQ(GetActiveWindow(), b);
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), GetDlgItem(a, 5));
  // Focusing the dialog itself passes the focus on to that control.
  SetFocus(a);
  EXPECT_EQ(GetFocus(), GetDlgItem(a, 5));
  DestroyWindow(a);
}

TEST_F(ToolkitDialog, GeometryFollowsTheDialogUnits) {
  Hwnd dlg = CreateDialogFromTemplate("RequestModal", 0, Recorder(false));
  ASSERT_NE(dlg, 0u);
  Size base = DialogBaseUnits();
  EXPECT_GT(base.cx, 3);
  EXPECT_GT(base.cy, 8);
  auto px = [&](int x, int y) { return Point{(x * base.cx + 2) / 4, (y * base.cy + 4) / 8}; };
  Rect edit = GetDlgItemRect(dlg, 5);
  EXPECT_EQ((Point{edit.left, edit.top}), px(10, 47));
  EXPECT_EQ((Point{edit.right, edit.bottom}), px(10 + 137, 47 + 12));
  Rect client = GetClientRect(dlg);
  EXPECT_EQ((Point{client.right, client.bottom}), px(209, 86));
  Rect win = GetWindowRect(dlg);
  EXPECT_EQ((Point{win.left, win.top}), px(104, 18));
  EXPECT_FALSE(am::GetControl(dlg, 6).visible);
  EXPECT_FALSE(am::GetControl(dlg, 2).visible);
  EXPECT_EQ(am::FindDialog("requestmodal"), dlg);
  EXPECT_EQ(am::FindDialog("Request Modal"), dlg);
  DestroyWindow(dlg);
}

TEST_F(ToolkitDialog, AnswerWhenOpensPressesInsideTheModalRun) {
  am::AnswerWhenOpensWithText("RequestModal", 5, "typed \"x\"", 1);
  std::string got;
  intptr_t r = DialogBox("RequestModal", 0, [&](Hwnd h, uint32_t m, Wparam w, Lparam) -> Lresult {
    if (m == kWmCommand && LoWord(w) == 1) {
      got = GetDlgItemText(h, 5);
      EndDialog(h, 1);
    }
    return m == kWmInitDialog;
  });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(got, "typed \"x\"");
}

}  // namespace
}  // namespace plat
