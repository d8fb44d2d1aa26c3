// DLG: creation from templates, the modal lock and loop, moving, and the
// operations on controls.
#include "ui/dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/control.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/modal_loop.h"
#include "ui/picklist.h"
#include "ui/project_services.h"
#include "ui/window_table.h"

// Create counts up and Destroy sets the entry to 0. Entry 0 is counted as well, but Create does
// not test it, so dialogs of that kind can be open together.
uint16_t OpenDialogCount[kDialogKinds] = {};
plat::Hwnd LastHiddenDialog = 0;
DLG* CalculatorWindow = nullptr;

DLG::DLG() = default;

DLG::~DLG() {
  if (hwnd) Destroy();
}

void DLG::Activate() { SetActive(); }
void DLG::OnCommand(int) {}
// Closing the window counts as command 2, the same as the Escape key below, so a handler needs
// only one way to cancel.
void DLG::Close() { OnCommand(2); }

void DLG::OnKey(int code) {
  if (code == 13) OnCommand(1);
  else if (code == 27) OnCommand(2);
}

void DLG::Spare() {}
void DLG::PickCell(int, int) {}
void DLG::Paint() {}

int DLG::Create(const char* templateName, uint16_t kind) {
  if (kind >= kDialogKinds) kind = 0;
  // A second dialog of a single-instance kind is refused without a message; the caller sees only
  // the 0.
  if (kind != 0 && OpenDialogCount[kind]) return 0;
  plat::Hwnd fg = plat::GetForegroundWindow();
  int e = FindWindowEntry(fg);
  // The window to activate again in Destroy. It is left 0 when the foreground window is itself a
  // dialog in the table.
  ownerWindow = e && WindowTable[e].kind == KindDialog ? 0 : fg;
  savedLockWdw = nullptr;
  savedLockDlg = nullptr;
  savedLockKind = 0;
  procedure = reinterpret_cast<void*>(&DlgProc);
  lastHiddenDialog = LastHiddenDialog;
  // A dialog the table cannot hold would never see its messages.
  if (!WindowEntryAvailable()) {
    ShowErrorMessage(kWindowTableFullText);
    return 0;
  }
  std::string error;
  plat::Hwnd h = plat::CreateDialogFromTemplate(templateName, 0, DlgProc, 0, &error);
  if (!h) {
    char text[120];
    std::snprintf(text, sizeof text, "Modal '%s' not found", templateName);
    ShowErrorMessage(text);
    return 0;
  }
  // The handle must be stored before Register, which enters it in the table together with this
  // object.
  hwnd = h;
  dc = plat::GetDc(hwnd);
  Register();
  SetDrawTarget(hwnd);
  ++OpenDialogCount[kind];
  dialogKind = kind;
  result = 0;
  hidden = 0;
  disableCount = 0;
  modal = 0;
  // The size is kept because MoveTo and the centring calculate with it.
  plat::Rect r = plat::GetWindowRect(hwnd);
  width = r.Width();
  height = r.Height();
  DialogWindow = hwnd;
  return 1;
}

unsigned DLG::RunModal(int) {
  // A dialog that does not exist has nothing to wait for.
  if (!hwnd) return 0;
  // Opened while another holds the input (a box over the About box), it
  // takes the input for as long as it is up: else nothing could answer it.
  if (ModalLock.kind != KindNone && !ModalLock.Holds(this)) MakeModal();
  MODALSCOPE loop(MODALSCOPE::kNone, &hwnd);
  return RunWindowModal(loop);
}

// Enable undoes one Disable made during set-up. The result is cleared only after showing and
// focusing, as both can send commands that would otherwise look like the user's answer.
template <class LOOP>
unsigned DLG::RunLoop(int focusItem, LOOP loop) {
  if (!hwnd) return 0;
  Enable();
  Show();
  if (focusItem) FocusItem(focusItem);
  result = 0;
  // The loop's flag and the running state are the caller's again however
  // the loop ends (Done, the window destroyed, a quit): the main loop must
  // not be left counted in.
  struct LOOPSCOPE {
    DLG* d;
    int savedLoop = ModalLoopActive;
    int savedRunning;
    // The old value is kept rather than assuming 0: if Exec is called again inside its own loop,
    // the inner end leaves the outer one marked as running.
    explicit LOOPSCOPE(DLG* dlg) : d(dlg), savedRunning(dlg->running) { d->running = 1; }
    ~LOOPSCOPE() {
      d->running = savedRunning;
      ModalLoopActive = savedLoop;
    }
  } scope(this);
  return loop();
}

unsigned DLG::Exec(int focusItem) {
  return RunLoop(focusItem, [this] { return RunModal(); });
}

unsigned DLG::ExecTimed(uint32_t startTick, uint32_t durationMs) {
  return RunLoop(0, [&] {
    // Waits no longer than the time left, so the loop ends on time even
    // when no message comes; it keeps no window modal.
    MODALSCOPE loop(MODALSCOPE::kLeaveKeyboard);
    return RunWindowModal(loop, [&] {
      // Unsigned subtraction stays right across a wrap: from 0xFFFFFF00 to 0x00000100 gives 512
      // ms. With 3000 ms asked and 1200 elapsed, 1800 are left to wait.
      const uint32_t elapsed = plat::TickCount() - startTick;
      return MODALPASS{elapsed >= durationMs, static_cast<int>(durationMs - elapsed)};
    });
  });
}

// Only lowers the flag: the rest of the calling handler still runs, and the window stays until
// Destroy or the destructor.
void DLG::Done(int value) {
  result = value;
  ModalLoopActive = 0;
}

void DLG::Resume() {
  if (running) ModalLoopActive = 1;
}

// The order matters. The modal lock goes back and the table entry is removed while the object
// still has its window; only then is the window destroyed and another one activated.
void DLG::Destroy() {
  if (!hwnd) return;
  if (ModalLock.Holds(this)) RestoreModalLock(savedLockWdw, savedLockDlg, savedLockKind);
  Unregister();
  OpenDialogCount[dialogKind] = 0;
  plat::Hwnd old = hwnd;
  // Cleared before DestroyWindow, so a Destroy reached from messages sent meanwhile returns at
  // once and Exists already says no.
  hwnd = 0;
  // Otherwise later drawing would still be aimed at the destroyed window.
  if (CurrentDC.hwnd == old) CurrentDC = DRAWTARGET{};
  plat::DestroyWindow(old);
  if (DialogWindow == old) DialogWindow = 0;
  // The owner may have been closed while the dialog was up, hence the check.
  if (ownerWindow && plat::IsWindow(ownerWindow)) ActivateWindowObject(ownerWindow);
  else if (ModalLock.kind != KindNone) ActivateWindowObject(0);
  dc = nullptr;
  if (dialogKind == kDialogCalculator) {
    if (CalculatorWindow == this) CalculatorWindow = nullptr;
    // Must stay the last step: the object is gone afterwards, so a calculator has to be created
    // with new and not touched after Destroy. The handle is already 0, so the destructor does not
    // come back here.
    delete this;
  }
}

void DLG::MakeModal() {
  // The earlier holder is saved only on the first call. A second save would record this dialog as
  // its own predecessor, and the lock would never be given back.
  if (!ModalLock.Holds(this)) {
    savedLockWdw = ModalLock.wdw;
    savedLockDlg = ModalLock.dlg;
    savedLockKind = ModalLock.kind;
    RestoreModalLock(nullptr, this, KindDialog);
  }
  BringToTop();
  modal = 1;
}

// Gives up the modal lock as well. Show does not take it again; that needs MakeModal or another
// Exec.
void DLG::Hide() {
  if (hwnd) plat::ShowWindow(hwnd, plat::kSwHide);
  if (ModalLock.Holds(this)) RestoreModalLock(savedLockWdw, savedLockDlg, savedLockKind);
  LastHiddenDialog = hwnd;
  hidden = 1;
}

void DLG::Show() {
  if (!hwnd) return;
  plat::ShowWindow(hwnd, plat::kSwShowNormal);
  plat::UpdateWindow(hwnd);
  hidden = 0;
}

void DLG::MoveTo(int x, int y) {
  if (!hwnd) return;
  // Hidden for the move as before, but the modal lock stays where it is.
  bool wasHidden = hidden != 0;
  plat::ShowWindow(hwnd, plat::kSwHide);
  LastHiddenDialog = hwnd;
  hidden = 1;
  // Placed beside a window that lies partly off the screen (a formula box
  // near its edge), a dialog would be out of reach: it is kept on the
  // screen, at its top left when it is larger.
  x = std::max(0, std::min(x, plat::ScreenWidth() - width));
  // The lower bound is applied last, so it wins for an oversized dialog: 900 high on a screen of
  // 768, the minimum is at most -132 and y becomes 0.
  y = std::max(0, std::min(y, plat::ScreenHeight() - height));
  plat::SetWindowPos(hwnd, 0, x, y, width, height, plat::kSwpNoZOrder | plat::kSwpNoActivate | plat::kSwpNoSize);
  plat::Rect r = plat::GetWindowRect(hwnd);
  width = r.Width();
  height = r.Height();
  // A dialog fresh from Create does not count as hidden, so centring it also shows it.
  if (!wasHidden) Show();
}

// A quarter of the spare height goes above: 400 high on a screen of 800, the top is at 100, where
// Centre puts it at 200.
void DLG::CentreHigh() { MoveTo((plat::ScreenWidth() - width) / 2, (plat::ScreenHeight() - height) / 4); }
void DLG::Centre() { MoveTo((plat::ScreenWidth() - width) / 2, (plat::ScreenHeight() - height) / 2); }

void DLG::SetActive() {
  if (!hwnd) return;
  SetDrawTarget(hwnd);
  if (ownerProject) CurrentProject = ownerProject;
  DialogWindow = hwnd;
  plat::SetActiveWindow(hwnd);
  plat::Hwnd focus = plat::GetFocus();
  // A control of this dialog that already has the focus keeps it.
  if (!focus || plat::GetTopLevel(focus) != hwnd) plat::SetFocus(hwnd);
}

void DLG::BringToTop() {
  if (hwnd) plat::SetWindowPos(hwnd, plat::kHwndTop, 0, 0, 0, 0, plat::kSwpNoMove | plat::kSwpNoSize);
}

void DLG::MakeTopmost() {
  if (hwnd) plat::SetWindowPos(hwnd, plat::kHwndTopmost, 0, 0, 0, 0, plat::kSwpNoMove | plat::kSwpNoSize);
}

// Calls nest: the window changes only when the count leaves 0 or returns to it, so two calls of
// Disable need two of Enable.
void DLG::Disable() {
  if (disableCount == 0 && hwnd) plat::EnableWindow(hwnd, false);
  ++disableCount;
}

void DLG::Enable() {
  // A surplus Enable is ignored, which lets RunLoop call it without knowing whether the dialog was
  // disabled.
  if (disableCount <= 0) return;
  if (--disableCount == 0 && hwnd) plat::EnableWindow(hwnd, true);
}

void DLG::InvalidateAll() {
  if (hwnd) plat::InvalidateRect(hwnd, nullptr, false);
}

int DLG::Register() { return RegisterWindowObject(hwnd, nullptr, this); }
void DLG::Unregister() { UnregisterWindowObject(this); }

// ---- controls -----------------------------------------------------------------

char* DLG::GetItemText(int id, char* buffer) {
  std::string text = hwnd ? plat::GetDlgItemText(hwnd, id) : std::string();
  // The buffer must hold at least 80 characters, whatever the control's length. Double quotes are
  // then turned into single ones, so the text can differ from what is on the screen.
  std::snprintf(buffer, 80, "%s", text.c_str());
  for (char* p = buffer; *p; ++p)
    if (*p == '"') *p = '\'';
  return buffer;
}

void DLG::SetItemText(int id, const char* text) {
  if (!hwnd) return;
  // The draw target is put back afterwards, so setting a text does not redirect a caller that is
  // drawing elsewhere.
  DRAWTARGET previous = CurrentDC;
  SetDrawTarget(hwnd);
  plat::SetDlgItemText(hwnd, id, text ? text : "");
  CurrentDC = previous;
}

void DLG::SetItemTextPadded(int id, const char* text) {
  if (!hwnd) return;
  if (!text) text = "";
  int n = 0;
  if (plat::Dc* d = plat::GetDc(hwnd)) {
    d->SaveDc();
    plat::SelectDialogFont(*d);
    int controlWidth = plat::GetDlgItemRect(hwnd, id).Width();
    int textWidth = d->GetTextExtent(text).cx;
    int blank = d->GetTextExtent(" ").cx;
    // Half of the spare blanks go in front: a control 100 wide, text 40 and blank 4 give 15 spare,
    // so 7. The format below still prints one blank when n is 0.
    if (blank > 0) n = std::max(0, (controlWidth - textWidth) / blank) / 2;
    d->RestoreDc(-1);
  }
  char padded[400];
  std::snprintf(padded, sizeof padded, "%*s%s", n, " ", text);
  SetItemText(id, padded);
}

int DLG::GetEditSelection(int id) {
  if (!hwnd) return 0;
  return static_cast<int>(
      plat::HiWord(static_cast<uint64_t>(plat::SendDlgItemMessage(hwnd, id, plat::kEmGetSel, 0, 0))));
}

void DLG::SetEditLimit(int id, int n) {
  if (hwnd) plat::SendDlgItemMessage(hwnd, id, plat::kEmLimitText, static_cast<plat::Wparam>(n), 0);
}

void DLG::FocusItem(int id) {
  if (!hwnd) return;
  plat::SendDlgItemMessage(hwnd, id, plat::kEmSetSel, 0, 100);
  plat::SetFocus(plat::GetDlgItem(hwnd, id));
}

void DLG::SetCaret(int id, int position) {
  if (!hwnd) return;
  // -1 means behind the last character; other positions count from 1, so 1 becomes offset 0.
  int p = position == -1 ? static_cast<int>(plat::GetDlgItemText(hwnd, id).size()) : position - 1;
  plat::SendDlgItemMessage(hwnd, id, plat::kEmSetSel, 0, static_cast<plat::Lparam>(p) * 65536 + 65535);
}

void DLG::SetScroll(int id, int position) {
  if (!hwnd) return;
  plat::SendDlgItemMessage(hwnd, id, plat::kSbmSetRange, 1, 100);
  plat::SendDlgItemMessage(hwnd, id, plat::kSbmSetPos, static_cast<plat::Wparam>(position), 1);
}

// This is the scroll code, in the low word of the last message; the thumb position is in the high
// word.
int DLG::GetScrollInfo() { return static_cast<int>(plat::LoWord(lastScroll.wParam)); }

// Without a window the rectangle is left as it was, so the caller should initialise it.
void DLG::GetItemRect(int id, plat::Rect* out) {
  if (hwnd) *out = plat::GetDlgItemRect(hwnd, id);
}

int DLG::IsChecked(int id) { return hwnd ? plat::IsDlgButtonChecked(hwnd, id) : 0; }
void DLG::CheckItem(int id, int state) {
  if (hwnd) plat::CheckDlgButton(hwnd, id, state);
}

void DLG::SelectRadio(int first, int last, int id) {
  if (hwnd) plat::CheckRadioButton(hwnd, first, last, id);
}

int DLG::GetCheckedRadio(int first, int last) {
  for (int id = first; id <= last; ++id)
    if (IsChecked(id)) return id;
  return 0;
}

void DLG::HideItems(int first, int last) {
  if (hwnd) plat::ShowDlgItems(hwnd, first, last, false);
}
void DLG::ShowItems(int first, int last) {
  if (hwnd) plat::ShowDlgItems(hwnd, first, last, true);
}
void DLG::EnableItems(int first, int last, int enable) {
  if (hwnd) plat::EnableDlgItems(hwnd, first, last, enable != 0);
}

char* DLG::PickFromList(int id, const char* list, int itemWidth, int* selection) {
  // One buffer for all calls: copy the text before the next pick, which overwrites it. It is
  // emptied first, so leaving without a choice gives an empty string, not the previous one.
  static char shared[256];
  shared[0] = 0;
  if (!hwnd) return shared;
  plat::Rect r = plat::GetDlgItemRect(hwnd, id);
  // The control's lower left corner, in screen coordinates; the list opens there, as wide as the
  // control.
  plat::Point tl = plat::ClientToScreen(hwnd, plat::Point{r.left, r.bottom});
  plat::Rect screen{tl.x, tl.y, tl.x + r.Width(), tl.y + 200};
  SELECTFROMLISTWDW pick(hwnd, list, itemWidth, screen, shared, selection, static_cast<int>(sizeof shared));
  return shared;
}
