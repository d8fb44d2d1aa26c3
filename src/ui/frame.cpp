// The window and dialog procedures, the message pump with its idle work,
// nested modal loops and the yield of long operations.
#include "ui/frame.h"

#include "platform/automation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/control.h"
#include "platform/dialog.h"
#include "platform/help.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "ui/dlg.h"
#include "ui/draw.h"
#include "ui/keys.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/popup.h"
#include "ui/project_services.h"
#include "ui/routing.h"
#include "ui/services.h"
#include "ui/wait.h"
#include "ui/wdw.h"
#include "ui/window_table.h"

const char kWindowClassName[] = "BrondelClass";
int ShiftSelect = 1;

namespace {

// Consecutive pumps that found nothing to do, for the headless guard.
int gEmptyPumps = 0;

// On the headless desktop nothing arrives unless a test gives it; a loop
// left waiting would spin for ever, so it ends the run with a message.
void GuardAgainstEndlessWait() {
  if (++gEmptyPumps < 200000) return;
  plat::Backend* backend = plat::CurrentBackend();
  if (backend && backend->Name() == "headless") {
    std::fprintf(stderr, "headless desktop: a modal loop waits for input that nothing gives\n");
    // What is shown says which window the test left unanswered.
    for (const auto& w : plat::automation::ListWindows())
      if (w.visible)
        std::fprintf(stderr, "  shown: '%s' (%s)%s\n", w.title.c_str(), w.templateName.c_str(),
                     w.active ? " active" : "");
    std::abort();
  }
  gEmptyPumps = 0;
}

// How long the pump waits at most while the idle work still has something
// to do, so that it neither spins nor misses the work's due time.
constexpr int kIdleWaitMs = 100;

void TopmostRule() {
  if (!TopmostRequest) return;
  plat::Hwnd active = plat::GetActiveWindow();
  if (active && active != TopmostRequest) {
    plat::SetWindowPos(active, plat::kHwndTopmost, 0, 0, 0, 0, plat::kSwpNoMove | plat::kSwpNoSize);
    TopmostRequest = 0;
  }
}

WDW* RegisteredWdw(plat::Hwnd hwnd) {
  int e = FindWindowEntry(hwnd);
  return e && WindowTable[e].kind == KindWindow ? WindowTable[e].wdw : nullptr;
}

DLG* RegisteredDlg(plat::Hwnd hwnd) {
  int e = FindWindowEntry(hwnd);
  return e && WindowTable[e].kind == KindDialog ? WindowTable[e].dlg : nullptr;
}

void PostKeyCode(plat::Hwnd hwnd, KEYCODE code, plat::Lparam lParam) {
  // Program key codes travel without the typed mark.
  plat::PostMessage(hwnd, plat::kWmChar, code, lParam & ~plat::kCharTyped);
}

void PaintKeepingActive(plat::Hwnd hwnd, WDW* w) {
  plat::Hwnd before = plat::GetActiveWindow();
  SetDrawTarget(hwnd);
  w->Paint();
  if (before && plat::IsWindow(before) && plat::GetActiveWindow() != before) plat::SetActiveWindow(before);
}

void ClampBelowStrip(plat::Hwnd hwnd) {
  if (!MainWindow || hwnd == MainWindow->hwnd || !MainWindow->hwnd) return;
  plat::Rect r = plat::GetWindowRect(hwnd);
  int limit = plat::GetWindowRect(MainWindow->hwnd).bottom - MainWindow->stripHeight;
  if (r.bottom > limit) {
    // Cut at the strip, but never below its caption and a line: a window
    // moved down to the foot would be cut to nothing. A maximised window
    // fills the room above the strip and stays maximised: the next sheet
    // opened in its place opens maximised too.
    const WDW* w = RegisteredWdw(hwnd);
    const int line = w && w->lineHeight > 0 ? static_cast<int>(w->lineHeight) : 16;
    const int least = r.Height() - plat::GetClientRect(hwnd).Height() + line;
    const int height = std::max(limit - r.top, least);
    if (height < r.Height()) {
      plat::SetWindowPos(hwnd, 0, r.left, r.top, r.Width(), height,
                         plat::kSwpNoZOrder | plat::kSwpNoActivate | plat::kSwpKeepMaximised);
      MainWindow->Paint();
    }
  }
}

plat::Lresult Dispatch(plat::Hwnd hwnd, uint32_t message, plat::Wparam wParam, plat::Lparam lParam) {
  if (!FindWindowObject(hwnd) || CurrentWindowKind != KindWindow)
    return plat::DefWindowProc(hwnd, message, wParam, lParam);
  TopmostRule();
  WDW* w = CurrentWdw;
  WndRouteIn in;
  in.message = message;
  in.wParam = wParam;
  in.lParam = lParam;
  in.busy = BusyFlag != 0;
  in.acceptInput = AcceptInput != 0;
  in.helpModifier = plat::IsShiftDown() || plat::IsCtrlDown();
  in.mainUnderBox = w == MainWindow && ModalDepth > 0;
  switch (RouteWindowMessage(in)) {
    case WndOp::Drop:
    case WndOp::Nothing:
    case WndOp::ControlCommand: return 0;
    case WndOp::Default: return plat::DefWindowProc(hwnd, message, wParam, lParam);
    case WndOp::Paint: {
      plat::Rect r;
      if (plat::GetUpdateRect(hwnd, &r)) {
        plat::PaintStruct ps;
        plat::BeginPaint(hwnd, &ps);
        PaintKeepingActive(hwnd, w);
        plat::EndPaint(hwnd, &ps);
      }
      return plat::DefWindowProc(hwnd, message, wParam, lParam);
    }
    case WndOp::SizeRestored:
      // The main window is the screen: when the host window takes a new
      // size, its layout follows and the strip moves to the new foot.
      if (w == MainWindow) MainWindow->FollowScreenSize();
      ClampBelowStrip(hwnd);
      w->InvalidateAll();
      w->BringToTop();
      w->minimised = 0;
      return 0;
    case WndOp::SizeMinimised: w->OnMinimize(); return 0;
    case WndOp::SizeOther:
      w->InvalidateAll();
      plat::DefWindowProc(hwnd, message, wParam, lParam);
      return 0;
    case WndOp::Activate: ActivateWindowObject(hwnd); return 0;
    case WndOp::Quit: QuitRequested = 1; return 0;
    case WndOp::KeepCursor: return 1;
    case WndOp::Help: ShowHelpForActive(); return 0;
    case WndOp::ContextMenu: ShowPopupMenu(CurrentMessage, hwnd); return 0;
    case WndOp::KeyDown: {
      unsigned vk = static_cast<unsigned>(wParam);
      if (vk == plat::kVkShift) {
        if (ShiftSelect && !w->IsSelecting()) w->OnShiftDown();
        return 0;
      }
      if (vk == plat::kVkControl) return 0;
      if (vk == plat::kVkOem2 && plat::IsCtrlDown()) {
        plat::PostMessage(hwnd, plat::kWmChar, '?', lParam | plat::kCharTyped);
        return 0;
      }
      KEYCODE code = TranslateKey(message, 0, static_cast<int>(vk));
      if (code) PostKeyCode(hwnd, code, lParam);
      else plat::DefWindowProc(hwnd, message, wParam, lParam);
      return 0;
    }
    case WndOp::KeyUp: {
      unsigned vk = static_cast<unsigned>(wParam);
      if (vk == plat::kVkShift) {
        if (ShiftSelect) w->OnShiftUp();
        return 0;
      }
      if (vk == plat::kVkControl || vk == plat::kVkMenu) return 0;
      plat::DefWindowProc(hwnd, message, wParam, lParam);
      return 0;
    }
    case WndOp::Char: OnCharMessage(CurrentMessage); return 0;
    case WndOp::SysKeyDown: {
      KEYCODE code = TranslateKey(message, 0, static_cast<int>(wParam));
      if (code) PostKeyCode(hwnd, code, lParam);
      else plat::DefWindowProc(hwnd, message, wParam, lParam);
      return 0;
    }
    case WndOp::MenuCommand:
      w->PrepareMenu(w->menuObject);
      OnMenuCommand(wParam, hwnd);
      return 0;
    case WndOp::SysClose:
      w->PrepareMenu(w->menuObject);
      // The main window is not closed under a box that waits for an answer.
      if (w == MainWindow && ModalDepth > 0) return 0;
      w->Close();
      return 0;
    case WndOp::SysMouseMenu:
      w->PrepareMenu(w->menuObject);
      w->PrepareMenu(w->menuObject);
      return 0;
    case WndOp::InitMenu: w->PrepareMenu(w->menuObject); return 0;
    case WndOp::SysDefault:
      w->PrepareMenu(w->menuObject);
      plat::DefWindowProc(hwnd, message, wParam, lParam);
      return 0;
    case WndOp::Scroll:
      w->lastMessage = CurrentMessage;
      w->OnScroll(CurrentMessage, static_cast<int>(plat::LoWord(wParam)));
      return 0;
    case WndOp::SetArrowOrWait:
      plat::SetCursor(TheSystem ? TheSystem->currentCursor : plat::CursorShape::kArrow);
      return 0;
    case WndOp::LeftButtonDown: OnLeftButtonDown(CurrentMessage, hwnd); return 0;
    case WndOp::DoubleClick: w->OnDoubleClick(); return 0;
    case WndOp::RightButtonDown:
      if (!w->IsSelecting()) OnLeftButtonDown(CurrentMessage, hwnd);
      return plat::DefWindowProc(hwnd, message, wParam, lParam);
    case WndOp::Wheel:
      w->lastMessage = CurrentMessage;
      // The delta is signed, so turning the wheel towards the user scrolls down.
      w->OnScroll(CurrentMessage, plat::WheelDeltaOf(wParam));
      return 0;
    case WndOp::UserMessage:
      // Parameter 1 would run the start-up again over the live program; only
      // bringing the current project forward is honoured.
      if (wParam == 2) ProjectServices().ActivateCurrentWindow();
      return 0;
  }
  return 0;
}

// Enter and Esc in one of the program's dialogs are the dialog's own keys:
// they go to its key handler (OK and Cancel by default), never to a control
// as a command of the same number (the calculator's digit buttons 1 and 2)
// nor to an edit as a character. Enter on a focused push button presses
// that button, as the dialog manager does.
bool DialogKey(const plat::Msg& m) {
  if (m.message != plat::kWmKeyDown) return false;
  const unsigned vk = static_cast<unsigned>(m.wParam);
  if (vk != plat::kVkReturn && vk != plat::kVkEscape) return false;
  if (!DialogWindow || !plat::IsWindow(DialogWindow) || !m.hwnd) return false;
  if (plat::GetTopLevel(m.hwnd) != DialogWindow) return false;
  DLG* d = RegisteredDlg(DialogWindow);
  if (!d) return false;
  plat::Hwnd focus = plat::GetFocus();
  if (vk == plat::kVkReturn && focus && plat::GetTopLevel(focus) == DialogWindow && plat::IsControl(focus) &&
      plat::KindOfControl(focus) == plat::ControlKind::PushButton)
    return false;
  const bool allowed = ModalLock.kind == KindNone || ModalLock.Holds(d);
  if (allowed && !d->IsDisabled() && !BusyFlag && AcceptInput) d->OnKey(vk == plat::kVkReturn ? 13 : 27);
  return true;
}

}  // namespace

bool FRAMEMESSAGEFILTER::PreTranslate(const plat::Msg& m) {
  if (DialogKey(m)) return true;
  if (DialogWindow && plat::IsWindow(DialogWindow) && plat::IsDialogMessage(DialogWindow, m)) return true;
  return MenuBarKeysAllowed(MainWindow && m.hwnd && plat::GetTopLevel(m.hwnd) == MainWindow->hwnd, ModalDepth,
                            BusyFlag != 0, AcceptInput != 0) &&
         plat::TranslateMenuKey(m);
}

FRAMEMESSAGEFILTER gFrameFilter;

plat::Lresult WndProc(plat::Hwnd hwnd, uint32_t message, plat::Wparam wParam, plat::Lparam lParam) {
  CurrentMessage.hwnd = hwnd;
  CurrentMessage.message = message;
  CurrentMessage.wParam = wParam;
  CurrentMessage.lParam = lParam;
  CurrentMessage.time = plat::GetMessageTime();
  CurrentMessage.pt = plat::GetMessagePos();
  TopmostRule();
  plat::Lresult result = Dispatch(hwnd, message, wParam, lParam);
  if (QuitRequested) plat::PostQuitMessage(0);
  return result;
}

plat::Lresult DlgProc(plat::Hwnd hwnd, uint32_t message, plat::Wparam wParam, plat::Lparam lParam) {
  TopmostRule();
  DLG* d = RegisteredDlg(hwnd);
  if (!d) return 1;
  DlgRouteIn in;
  in.message = message;
  in.wParam = wParam;
  in.allowed = ModalLock.kind == KindNone || ModalLock.Holds(d);
  in.disabled = d->IsDisabled();
  in.busy = BusyFlag != 0;
  in.acceptInput = AcceptInput != 0;
  DlgOp op = RouteDialogMessage(in);
  plat::Lresult result = 1;
  switch (op) {
    case DlgOp::Handled: break;
    case DlgOp::Default:
    case DlgOp::EditNotify: result = 0; break;
    case DlgOp::Activate: ActivateWindowObject(hwnd); break;
    case DlgOp::Paint: {
      plat::Rect r;
      if (plat::GetUpdateRect(hwnd, &r)) {
        plat::PaintStruct ps;
        plat::BeginPaint(hwnd, &ps);
        d->Paint();
        plat::EndPaint(hwnd, &ps);
      }
      break;
    }
    case DlgOp::Close: d->Close(); break;
    case DlgOp::Help: ShowHelpForActive(); break;
    case DlgOp::Show: plat::ShowWindow(hwnd, plat::kSwShowNormal); break;
    case DlgOp::Command: d->OnCommand(static_cast<int16_t>(plat::LoWord(wParam))); break;
    case DlgOp::Scroll:
      d->lastScroll.hwnd = hwnd;
      d->lastScroll.message = message;
      d->lastScroll.wParam = wParam;
      d->lastScroll.lParam = lParam;
      d->OnCommand(plat::GetDlgCtrlId(static_cast<plat::Hwnd>(lParam)));
      break;
    case DlgOp::Key: {
      // As in a window: the program's key code comes back as a character.
      KEYCODE code = TranslateKey(message, 0, static_cast<int>(wParam));
      if (code) PostKeyCode(hwnd, code, lParam);
      break;
    }
    case DlgOp::Char: {
      plat::Msg m = CurrentMessage;
      m.hwnd = hwnd;
      m.message = message;
      m.wParam = wParam;
      m.lParam = lParam;
      OnCharMessage(m);
      break;
    }
  }
  if (DialogMessagePostsQuit(message, op) && QuitRequested) plat::PostQuitMessage(0);
  return result;
}

namespace {

// The program's front window, other than the main window, that can take the
// keyboard: shown, not minimised, enabled. While a modal loop runs the other
// windows are disabled, so this is the one the loop runs for (or a window it
// opened in front of it).
plat::Hwnd FrontInputWindow() {
  for (plat::Hwnd h : plat::ZOrder()) {
    if (MainWindow && h == MainWindow->hwnd) continue;
    if (!FindWindowEntry(h) || !plat::IsWindowVisible(h) || plat::IsIconic(h) || !plat::IsWindowEnabled(h)) continue;
    return h;
  }
  return 0;
}

bool MainUnderLoop(plat::Hwnd top) { return MainWindow && top == MainWindow->hwnd && ModalDepth > 0; }

}  // namespace

void ActivateWindowObject(plat::Hwnd hwnd) {
  int e = FindWindowEntry(hwnd);
  switch (RouteActivation(ModalLock.kind, e && WindowTable[e].kind == KindWindow, e && MainUnderLoop(hwnd))) {
    case ActivateOp::LoopWindow:
      if (plat::Hwnd front = FrontInputWindow()) {
        const int f = FindWindowEntry(front);
        if (WindowTable[f].kind == KindWindow) WindowTable[f].wdw->Activate();
        else WindowTable[f].dlg->Activate();
        return;
      }
      [[fallthrough]];
    case ActivateOp::Object:
      if (!e) return;
      if (WindowTable[e].kind == KindWindow) WindowTable[e].wdw->Activate();
      else WindowTable[e].dlg->Activate();
      return;
    case ActivateOp::LockWindow:
      if (ModalLock.wdw) ModalLock.wdw->Activate();
      return;
    case ActivateOp::NotifyThenLockDlg:
      WindowTable[e].wdw->NotifyAttached();
      if (ModalLock.dlg) ModalLock.dlg->Activate();
      return;
    case ActivateOp::LockDlg:
      if (ModalLock.dlg) ModalLock.dlg->Activate();
      return;
  }
}

void OnLeftButtonDown(const plat::Msg& msg, plat::Hwnd hwnd) {
  // A click behind a waiting box leaves the keyboard with the box, and one
  // on the main window with the window whose loop runs (its activation has
  // given that window the keyboard).
  const plat::Hwnd top = plat::GetTopLevel(hwnd);
  if (top != plat::GetForegroundWindow() && !BusyFlag && !plat::IsBehindModalWindow(hwnd) &&
      !(MainUnderLoop(top) && FrontInputWindow()))
    FocusWindow(hwnd);
  WDW* w = RegisteredWdw(hwnd);
  if (!w) return;
  w->lastMessage = msg;
  plat::Hwnd active = plat::GetActiveWindow();
  SetDrawTarget(hwnd);
  plat::Point p = plat::ScreenToClient(hwnd, msg.pt);
  w->NotifyAttached();
  // The window may have gone while its attached dialog was told.
  if (RegisteredWdw(hwnd) == w && MouseDownReachesWindow(ModalLock.kind, ModalLock.Holds(w)))
    w->OnMouseDown(msg, p.x, p.y);
  SetDrawTarget(active);
}

int IsProgramKeyCode(const plat::Msg& msg, int code) { return code >= 0x80 && !plat::IsTypedChar(msg.lParam); }

void OnCharMessage(const plat::Msg& msg) {
  RepeatCount = static_cast<int>(msg.lParam & 0xFF);
  plat::Msg m = msg;
  int code = static_cast<int>(msg.wParam & 0xFF);
  const bool typed = plat::IsTypedChar(msg.lParam);
  if (typed || code < 0x80) {
    bool isKey = false;
    code = RemapCharacter(code, &isKey);
    if (isKey) m.lParam &= ~plat::kCharTyped;
    m.wParam = static_cast<plat::Wparam>(code);
  }
  if (code == KeyCtrlTab && !plat::IsTypedChar(m.lParam)) {
    if (WDW* next = NextProgramWindow()) next->Activate();
    return;
  }
  plat::Hwnd fg = plat::GetForegroundWindow();
  int e = FindWindowEntry(fg);
  if (!e) return;
  const WINDOWTABLEENTRY entry = WindowTable[e];
  if (entry.kind == KindWindow && (ModalLock.kind == KindNone || ModalLock.Holds(entry.wdw))) {
    bool ctrl = plat::IsCtrlDown();
    // The Tab key's program code is already on its way; its character is not.
    if (code == 9 && !ctrl) return;
    if (FrameServices().MacroRecordKey() != -1) FrameServices().RecordMacroCode(code);
    entry.wdw->OnChar(m, code);
  } else if (entry.kind == KindDialog && (ModalLock.kind == KindNone || ModalLock.Holds(entry.dlg))) {
    for (int i = 0; i < RepeatCount; ++i) {
      if (RegisteredDlg(fg) != entry.dlg) break;
      entry.dlg->OnKey(code);
    }
  }
}

void OnMenuCommand(plat::Wparam commandId, plat::Hwnd hwnd) {
  MenuCommandId id = SplitCommandId(commandId);
  WDW* w = RegisteredWdw(hwnd);
  bool toMain = w && w == MainWindow;
  if (!MenuCommandAllowed(id, AcceptInput != 0, toMain, ModalDepth)) return;
  if (w && w->menuObject) w->menuObject->DoCommand(id.menu, id.item);
}

int PumpMessage(int wait) {
  TopmostRule();
  if (wait) {
    // The idle work runs on every waiting pass, busy or not (the poll itself
    // holds back while the wait state is on); while it has work left the
    // wait is bounded, so its five-second rule is kept without spinning.
    bool idleWork = FrameServices().IdlePoll() != 0;
    plat::Msg probe;
    if (!plat::PeekMessage(&probe, 0, 0, 0, plat::kPmNoRemove)) plat::WaitMessage(idleWork ? kIdleWaitMs : -1);
  }
  plat::Msg m;
  bool took = plat::PeekMessage(&m, 0, 0, 0, plat::kPmRemove);
  if (took) gEmptyPumps = 0;
  else if (wait) GuardAgainstEndlessWait();
  if (took) {
    CurrentMessage = m;
    if (m.message == plat::kWmQuit) {
      if (!BusyFlag) QuitRequested = 1;
    } else if (!gFrameFilter.PreTranslate(m)) {
      plat::TranslateMessage(m);
      plat::DispatchMessage(m);
    }
  }
  if (ModalLock.kind == KindWindow && ModalLock.wdw) {
    ModalLock.wdw->BringToTop();
  } else if (ModalLock.kind == KindDialog && ModalLock.dlg) {
    DLG* d = ModalLock.dlg;
    plat::Hwnd owner = d->ownerWindow;
    plat::Msg up;
    if (owner && plat::IsWindow(owner) &&
        plat::PeekMessage(&up, owner, plat::kWmLButtonUp, plat::kWmLButtonUp, plat::kPmRemove)) {
      bool consumed = DialogWindow && plat::IsWindow(DialogWindow) && plat::IsDialogMessage(DialogWindow, up);
      if (!consumed)
        if (WDW* w = RegisteredWdw(owner)) w->NotifyAttached();
    }
    if (ModalLock.kind == KindDialog && ModalLock.dlg) ModalLock.dlg->BringToTop();
  }
  return 1;
}

void YieldToUser() {
  plat::Hwnd active = plat::GetActiveWindow();
  int savedAccept = AcceptInput;
  AcceptInput = 0;
  PumpMessage(0);
  AcceptInput = savedAccept;
  SetDrawTarget(active);
}

void RunMainLoop() {
  while (!QuitRequested) {
    if (BusyFlag && ModalDepth == 0) {
      // A wait state that no operation ends any more would take every
      // message away for good.
      if (TheSystem) TheSystem->EndAllWaits();
      BusyFlag = 0;
    }
    PumpMessage(1);
  }
}

WDW* GetActiveWdw() { return RegisteredWdw(plat::GetForegroundWindow()); }
DLG* GetActiveDlg() { return RegisteredDlg(plat::GetForegroundWindow()); }

void GetActiveWindowHandle(plat::Hwnd* out) { *out = plat::GetActiveWindow(); }

WDW* NextProgramWindow() {
  int active = FindWindowEntry(plat::GetForegroundWindow());
  if (!active) return nullptr;
  // A window a box has disabled takes no keys: brought forward, it would
  // bury the box's window (a picker runs without a lock) under itself.
  auto eligible = [](int i) {
    const WINDOWTABLEENTRY& e = WindowTable[i];
    return e.kind == KindWindow && e.wdw != MainWindow && plat::IsWindowVisible(e.handle) &&
           plat::IsWindowEnabled(e.handle);
  };
  for (int i = active + 1; i < kWindowTableSize; ++i)
    if (eligible(i)) return WindowTable[i].wdw;
  for (int i = 1; i < kWindowTableSize; ++i)
    if (eligible(i)) return WindowTable[i].wdw;
  return nullptr;
}

void DisableAllWindows() {
  for (int i = kWindowTableSize - 1; i >= 1; --i) {
    WINDOWTABLEENTRY& e = WindowTable[i];
    if (e.kind == KindWindow && e.wdw != MainWindow) e.wdw->Disable();
    else if (e.kind == KindDialog) e.dlg->Disable();
  }
}

void EnableAllWindows() {
  for (int i = kWindowTableSize - 1; i >= 1; --i) {
    WINDOWTABLEENTRY& e = WindowTable[i];
    if (e.kind == KindWindow) e.wdw->Enable();
    else if (e.kind == KindDialog) e.dlg->Enable();
  }
}

void FlushKeyboardMessages() {
  plat::Msg m;
  while (plat::PeekMessage(&m, 0, plat::kWmKeyFirst, plat::kWmKeyLast, plat::kPmRemove)) {
  }
}

void FitWindowOnScreen(plat::Hwnd hwnd, int width, int height, int repaint) {
  plat::Rect r = plat::GetWindowRect(hwnd);
  width = std::min(width, plat::ScreenWidth() - r.left);
  height = std::min(height, plat::ScreenHeight() - r.top);
  if (WDW* w = RegisteredWdw(hwnd)) {
    w->windowWidth = width;
    w->windowHeight = height;
  } else if (DLG* d = RegisteredDlg(hwnd)) {
    d->width = width;
    d->height = height;
  }
  if (width >= 1 && height >= 1) plat::MoveWindow(hwnd, r.left, r.top, width, height, repaint != 0);
}

void ShowHelpForActive() {
  plat::Hwnd fg = plat::GetForegroundWindow();
  int context;
  if (WDW* w = RegisteredWdw(fg)) context = w->helpId;
  else if (DLG* d = RegisteredDlg(fg)) context = d->helpId;
  else return;
  plat::HelpOutcome outcome = plat::ShowHelp(FrameServices().HelpFilePath(), context);
  // A help key that shows nothing would look broken: say why, in the words
  // of the Help menu; but a box must not stop a long operation in its yield.
  if (BusyFlag || !AcceptInput) return;
  switch (outcome) {
    case plat::HelpOutcome::kNotInstalled: ShowInformation("The help files are not installed"); break;
    case plat::HelpOutcome::kOpenFailed: ShowErrorMessage("The help files cannot be opened"); break;
    default: break;
  }
}
