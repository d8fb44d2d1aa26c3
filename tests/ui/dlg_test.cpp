// Dialog operations on controls, single-instance kinds, destruction and
// re-activation, and the pump's idle wait.
#include "ui/dlg.h"

#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/vkeys.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/window_table.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class Dialogs : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
  }
};

TEST_F(Dialogs, ControlOperations) {
  DLG d;
  ASSERT_EQ(d.Create("OptionsModal", 0), 1);
  EXPECT_EQ(d.GetCheckedRadio(3, 5), 0);
  d.SelectRadio(3, 5, 4);
  EXPECT_EQ(d.GetCheckedRadio(3, 5), 4);
  EXPECT_EQ(d.IsChecked(4), 1);
  d.SelectRadio(3, 5, 0);
  EXPECT_EQ(d.GetCheckedRadio(3, 5), 0);

  char buf[100];
  d.SetItemText(6, "say \"hello\"");
  EXPECT_STREQ(d.GetItemText(6, buf), "say 'hello'");
  std::string wide(200, 'W');
  d.SetItemText(6, wide.c_str());
  EXPECT_EQ(std::strlen(d.GetItemText(6, buf)), 79u);

  d.SetItemTextPadded(6, wide.c_str());
  EXPECT_EQ(am::GetControl(d.hwnd, 6).text, " " + wide);
  d.SetItemTextPadded(6, "Hi");
  std::string padded = am::GetControl(d.hwnd, 6).text;
  EXPECT_GT(padded.find("Hi"), 5u);
  EXPECT_EQ(padded.substr(padded.find_first_not_of(' ')), "Hi");

  d.HideItems(3, 4);
  EXPECT_FALSE(am::GetControl(d.hwnd, 3).visible);
  EXPECT_FALSE(am::GetControl(d.hwnd, 4).visible);
  EXPECT_TRUE(am::GetControl(d.hwnd, 5).visible);
  d.ShowItems(3, 4);
  EXPECT_TRUE(am::GetControl(d.hwnd, 3).visible);
  d.EnableItems(1, 2, 0);
  EXPECT_FALSE(am::GetControl(d.hwnd, 1).enabled);

  plat::Rect r;
  d.GetItemRect(1, &r);
  EXPECT_EQ(r, am::GetControl(d.hwnd, 1).rect);
  d.Destroy();
  EXPECT_FALSE(d.Exists());
}

TEST_F(Dialogs, EditSelectionAndLimit) {
  DLG d;
  ASSERT_EQ(d.Create("RequestModal", 0), 1);
  d.SetEditLimit(5, 4);
  d.SetItemText(5, "abcdefgh");
  d.FocusItem(5);
  EXPECT_TRUE(am::GetControl(d.hwnd, 5).focused);
  EXPECT_EQ(d.GetEditSelection(5), am::GetControl(d.hwnd, 5).selEnd);
  d.Destroy();
}

TEST_F(Dialogs, KindsOpenOnceAndDestroyReactivatesTheOwner) {
  class SHEET : public WDW {
   public:
    SHEET() {
      WINDOWDEF def;
      InitWindowDef(&def);
      Create(&def);
      SetPosition(10, 10, 200, 100);
      Restore();
    }
    ~SHEET() override { Destroy(); }
  } sheet;
  plat::SetActiveWindow(sheet.hwnd);
  DLG a, b;
  ASSERT_EQ(a.Create("ConfirmModal", kDialogPrinterDefaults), 1);
  EXPECT_EQ(a.ownerWindow, sheet.hwnd);
  EXPECT_EQ(b.Create("ConfirmModal", kDialogPrinterDefaults), 0);  // no message, no window
  EXPECT_FALSE(b.Exists());
  // A dialog made while a dialog is in front has no owner window.
  plat::SetActiveWindow(a.hwnd);
  DLG c;
  ASSERT_EQ(c.Create("ErrorMessageModal", 0), 1);
  EXPECT_EQ(c.ownerWindow, 0u);
  c.Destroy();
  a.Destroy();
  EXPECT_EQ(OpenDialogCount[kDialogPrinterDefaults], 0);
  EXPECT_EQ(plat::GetForegroundWindow(), sheet.hwnd);
  EXPECT_EQ(b.Create("ConfirmModal", kDialogPrinterDefaults), 1);
}

TEST_F(Dialogs, ThePumpWaitsWithATimeoutWhileIdleWorkIsPending) {
  RECORDINGFRAMESERVICES& frame = DefaultFrameServices();
  frame.IdleAnswers = {1, 1, 1};
  uint32_t before = plat::TickCount();
  for (int i = 0; i < 3; ++i) PumpMessage(1);
  // Each empty pass waited a bounded time instead of returning at once.
  EXPECT_EQ(plat::TickCount() - before, 300u);
  EXPECT_EQ(frame.IdlePolls, 3);
}

TEST_F(Dialogs, ClipboardCopyAndPaste) {
  main->CopyTextToClipboard("one\ttwo\r\n");
  auto text = main->PasteTextFromClipboard();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text.get(), "one\ttwo\r\n");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

class RECORDINGDLG : public DLG {
 public:
  explicit RECORDINGDLG(const char* name) { Create(name, 0); }
  void OnCommand(int id) override { commands.push_back(id); }
  void OnKey(int code) override { keys.push_back(code); }
  std::vector<int> commands;
  std::vector<int> keys;
};

TEST_F(Dialogs, ScrollBarsReachTheCommandHandlerWithTheirMessageKept) {
  RECORDINGDLG d("CalculatorModal");
  ASSERT_TRUE(d.Exists());
  d.SetScroll(45, 30);
  EXPECT_EQ(am::GetControl(d.hwnd, 45).scrollPos, 30);
  plat::Hwnd bar = plat::GetDlgItem(d.hwnd, 45);
  plat::SendMessage(d.hwnd, plat::kWmVScroll, plat::MakeWparam(4, 77), static_cast<plat::Lparam>(bar));
  ASSERT_FALSE(d.commands.empty());
  EXPECT_EQ(d.commands.back(), 45);
  EXPECT_EQ(d.GetScrollInfo(), 4);
  EXPECT_EQ(plat::HiWord(d.lastScroll.wParam), 77u);

  // Nothing reaches a dialog while another object holds the lock.
  DLG other;
  ASSERT_EQ(other.Create("ConfirmModal", 0), 1);
  other.MakeModal();
  d.commands.clear();
  plat::SendMessage(d.hwnd, plat::kWmCommand, 18, 0);
  EXPECT_TRUE(d.commands.empty());
  other.Destroy();
  d.commands.clear();
  plat::SendMessage(d.hwnd, plat::kWmCommand, 18, 0);
  EXPECT_EQ(d.commands, (std::vector<int>{18}));
  // Nor while it is disabled.
  d.Disable();
  d.commands.clear();
  plat::SendMessage(d.hwnd, plat::kWmCommand, 18, 0);
  EXPECT_TRUE(d.commands.empty());
  d.Enable();
}

TEST_F(Dialogs, ACharacterForAForegroundDialogArrivesAsOftenAsItRepeats) {
  class PLAIN : public WDW {
   public:
    PLAIN() {
      WINDOWDEF def;
      InitWindowDef(&def);
      Create(&def);
    }
    ~PLAIN() override { Destroy(); }
  } w;
  RECORDINGDLG d("ConfirmModal");
  plat::SetActiveWindow(d.hwnd);
  plat::PostMessage(w.hwnd, plat::kWmChar, 'k', 3 | plat::kCharTyped);
  am::PumpPending();
  EXPECT_EQ(d.keys, (std::vector<int>{'k', 'k', 'k'}));
}

// Real key presses through the program's pump, as a modal loop runs them.
TEST_F(Dialogs, KeysNoControlUsesReachTheDialogsKeyHandler) {
  RECORDINGDLG d("CalculatorModal");
  ASSERT_TRUE(d.Exists());
  d.SetActive();
  auto pump = [] {
    plat::Msg m;
    for (int i = 0; i < 100 && plat::PeekMessage(&m, 0, 0, 0, plat::kPmNoRemove); ++i) PumpMessage(0);
  };
  plat::Hwnd plus = plat::GetDlgItem(d.hwnd, 13);
  plat::SetFocus(plus);
  am::PressKey(plat::kVkDown);
  am::PressKey(VkF5);
  am::TypeChar('q');
  pump();
  EXPECT_EQ(d.keys, (std::vector<int>{KeyDown, KeyF5, 'q'}));

  // Tab still walks the controls; the edit keeps its arrows and its text.
  d.keys.clear();
  am::PressKey(plat::kVkTab);
  pump();
  EXPECT_NE(plat::GetFocus(), plus);
  plat::SetFocus(plat::GetDlgItem(d.hwnd, 36));
  am::PressKey(plat::kVkLeft);
  am::TypeChar('7');
  pump();
  EXPECT_TRUE(d.keys.empty());
  // A function key means nothing to the edit and reaches the key handler
  // once; F1 asks for help and is no key for it.
  am::AnswerWhenOpens("InformationModal", 1);  // no help is installed here
  am::PressKey(VkF5);
  am::PressKey(VkF12);
  am::PressKey(VkF1);
  pump();
  EXPECT_EQ(d.keys, (std::vector<int>{KeyF5, KeyF12}));
  d.keys.clear();

  // Nothing typed gets through while the wait state is on.
  plat::SetFocus(plus);
  BusyFlag = 1;
  am::TypeChar('q');
  pump();
  BusyFlag = 0;
  EXPECT_TRUE(d.keys.empty());
  d.Destroy();
}

TEST_F(Dialogs, DefaultKeysAreOkAndCancel) {
  RECORDINGDLG d("ConfirmModal");
  d.DLG::OnKey(13);
  d.DLG::OnKey(27);
  d.DLG::OnKey('x');
  EXPECT_EQ(d.commands, (std::vector<int>{1, 2}));
  d.Close();
  EXPECT_EQ(d.commands.back(), 2);
}

}  // namespace
}  // namespace uitest
