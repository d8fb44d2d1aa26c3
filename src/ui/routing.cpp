// Routing rules of the window and dialog procedures.
#include "ui/routing.h"

#include <cassert>

#include "platform/control.h"
#include "ui/keys.h"

using plat::HiWord;
using plat::LoWord;

// Decides what is to be done with window and dialog messages, activation, clicks, characters and
// menu commands. Each function works only from the values passed in and returns an answer without
// carrying it out or keeping state, so the rules can be tested without a window. Three things
// recur in them: the busy state and refused input, which drop user input; the lock, which a window
// or a dialog may hold; and the modal depth, which shuts off the main window's menu.
WndOp RouteWindowMessage(const WndRouteIn& in) {
  const bool busy = in.busy;
  switch (in.message) {
    case plat::kWmPaint:
      return WndOp::Paint;
    case plat::kWmSize:
      if (busy) return WndOp::Drop;
      // The platform's size codes: 0 is restored and 2 maximised, which are treated alike, and 1
      // is minimised.
      switch (in.wParam) {
        case 0:
        case 2:
          return WndOp::SizeRestored;
        case 1:
          return WndOp::SizeMinimised;
        default:
          return WndOp::SizeOther;
      }
    case plat::kWmActivate:
      return in.wParam != 0 ? WndOp::Activate : WndOp::Nothing;
    case plat::kWmQuit:
      return busy ? WndOp::Drop : WndOp::Quit;
    case plat::kWmEraseBkgnd:
      return WndOp::Nothing;
    case plat::kWmSetCursor:
      // Default handling could set the window's own cursor again, so while busy the one showing is
      // kept.
      return busy ? WndOp::KeepCursor : WndOp::Default;
    case plat::kWmHelp:
      return in.helpModifier ? WndOp::Nothing : WndOp::Help;
    case plat::kWmContextMenu:
      return WndOp::ContextMenu;
    case plat::kWmKeyDown:
      return WndOp::KeyDown;
    case plat::kWmKeyUp:
      return WndOp::KeyUp;
    case plat::kWmChar:
      if (busy || !in.acceptInput) return WndOp::Drop;
      return WndOp::Char;
    case plat::kWmSysKeyDown:
      return WndOp::SysKeyDown;
    case plat::kWmSysKeyUp:
      return WndOp::Default;
    case plat::kWmCommand:
      if (busy || !in.acceptInput) return WndOp::Drop;
      // A menu command carries no control; a control's notification does.
      return in.lParam == 0 ? WndOp::MenuCommand : WndOp::ControlCommand;
    case plat::kWmSysCommand:
      if (busy || !in.acceptInput) return WndOp::Drop;
      // The platform uses the low four bits of a system command itself, so they are masked off
      // before comparing; 0xF063 is compared as 0xF060.
      if ((in.wParam & 0xFFF0) == plat::kScClose) return WndOp::SysClose;
      // The main window's bar is not opened under a box: its commands would
      // be dropped.
      if (in.mainUnderBox && (in.wParam & 0xFFF0) == plat::kScMouseMenu) return WndOp::Drop;
      if (in.wParam == plat::kScMouseMenu) return WndOp::SysMouseMenu;
      return WndOp::SysDefault;
    case plat::kWmInitMenu:
      return busy ? WndOp::Drop : WndOp::InitMenu;
    case plat::kWmTimer:
      return WndOp::Nothing;
    case plat::kWmHScroll:
    case plat::kWmVScroll:
      return busy ? WndOp::Drop : WndOp::Scroll;
    case plat::kWmMouseMove:
      return WndOp::SetArrowOrWait;
    case plat::kWmLButtonDown:
      return WndOp::LeftButtonDown;
    case plat::kWmLButtonUp:
      return WndOp::Nothing;
    case plat::kWmLButtonDblClk:
      return busy ? WndOp::Drop : WndOp::DoubleClick;
    case plat::kWmRButtonDown:
      return WndOp::RightButtonDown;
    case plat::kWmMouseWheel:
      return busy ? WndOp::Drop : WndOp::Wheel;
    case plat::kWmExitSizeMove:
      return WndOp::Nothing;
    case plat::kWmUser:
      return busy ? WndOp::Drop : WndOp::UserMessage;
    default:
      return WndOp::Default;
  }
}

DlgOp RouteDialogMessage(const DlgRouteIn& in) {
  switch (in.message) {
    case plat::kWmMove:
    case plat::kWmSize:
    case plat::kWmWindowPosChanging:
    case plat::kWmWindowPosChanged:
    case plat::kWmMoving:
      return DlgOp::Handled;
    case plat::kWmActivate:
      // The low word is 0 when the dialog loses activation, 1 when it gains it without a click and
      // 2 when a click gives it; only 1 leads to Activate. The high word tells whether the window
      // is minimised and must not take part.
      return in.allowed && LoWord(in.wParam) == 1 ? DlgOp::Activate : DlgOp::Handled;
    case plat::kWmSetText:
      return DlgOp::Handled;
    case plat::kWmKeyDown:
      // F1 asks for help by its own message; as a key it would act twice.
      if (in.wParam == VkF1) return DlgOp::Handled;
      return in.allowed && !in.disabled ? DlgOp::Key : DlgOp::Handled;
    case plat::kWmChar:
      return in.allowed && !in.disabled && !in.busy && in.acceptInput ? DlgOp::Char : DlgOp::Handled;
    case plat::kWmPaint:
      return DlgOp::Paint;
    case plat::kWmClose:
      return DlgOp::Close;
    case plat::kWmEraseBkgnd:
    case plat::kWmNcPaint:
      return DlgOp::Default;
    case plat::kWmHelp:
      return DlgOp::Help;
    case plat::kWmInitDialog:
      return DlgOp::Show;
    case plat::kWmCommand: {
      if (!in.allowed) return DlgOp::Handled;
      unsigned code = HiWord(in.wParam);
      // Tested before disabled, so a disabled dialog still gets these two notifications while its
      // other commands end as Handled.
      if (code == 0x0200 || code == 0x0400) return DlgOp::EditNotify;
      return in.disabled ? DlgOp::Handled : DlgOp::Command;
    }
    case plat::kWmHScroll:
    case plat::kWmVScroll:
      return in.allowed ? DlgOp::Scroll : DlgOp::Handled;
    default:
      return DlgOp::Default;
  }
}

// For the first group the answer is true whatever op says, even when the message was merely
// Handled. For commands and scrolling op decides: a refused command or an EditNotify gives false.
bool DialogMessagePostsQuit(unsigned message, DlgOp op) {
  switch (message) {
    case plat::kWmActivate:
    case plat::kWmSetText:
    case plat::kWmKeyDown:
    case plat::kWmChar:
    case plat::kWmPaint:
    case plat::kWmClose:
    case plat::kWmHelp:
    case plat::kWmInitDialog:
      return true;
    case plat::kWmCommand:
    case plat::kWmHScroll:
    case plat::kWmVScroll:
      return op == DlgOp::Command || op == DlgOp::Scroll;
    default:
      return false;
  }
}

// The lock outranks the rest: its holder is chosen whatever the target is. mainUnderLoop counts
// only when neither a window nor a dialog holds the lock, and the target itself comes last.
ActivateOp RouteActivation(uint16_t lockKind, bool targetIsWindow, bool mainUnderLoop) {
  if (lockKind == KindWindow) return ActivateOp::LockWindow;
  if (lockKind == KindDialog)
    return targetIsWindow ? ActivateOp::NotifyThenLockDlg : ActivateOp::LockDlg;
  if (mainUnderLoop) return ActivateOp::LoopWindow;
  return ActivateOp::Object;
}

bool MouseDownReachesWindow(uint16_t lockKind, bool lockHeldByThis) {
  // A dialog's lock keeps clicks from every window, and a window's lock lets only its holder
  // through.
  return lockKind == KindNone || (lockKind == KindWindow && lockHeldByThis);
}

// Characters go to the foreground object unless a lock of the other kind is held: a foreground
// window under a dialog's lock gives None. Only the kinds are compared, not which window or dialog
// holds the lock.
CharTarget RouteCharacter(uint16_t foregroundKind, uint16_t lockKind) {
  if (foregroundKind == KindWindow && (lockKind == KindNone || lockKind == KindWindow))
    return CharTarget::Window;
  if (foregroundKind == KindDialog && (lockKind == KindNone || lockKind == KindDialog))
    return CharTarget::Dialog;
  return CharTarget::None;
}

int RemapCharacter(int ch, bool* isKeyCode) {
  int out = ch;
  bool key = false;
  // Ctrl with a letter arrives as the letter's place in the alphabet, so 0x03 is Ctrl+C and 0x16
  // is Ctrl+V. The flag tells the caller that the result is a program key and not a character with
  // the same number.
  switch (ch) {
    case 0x01: out = KeySelectAll; key = true; break;
    case 0x03: out = KeyCopy; key = true; break;
    case 0x06: out = KeyFind; key = true; break;
    case 0x07: out = KeyFindAgain; key = true; break;
    case 0x16: out = KeyPaste; key = true; break;
    case 0x17: out = KeyClose; key = true; break;
    case 0x18: out = KeyCut; key = true; break;
    case 0x1A: out = KeyUndo; key = true; break;
    // A double quote becomes a single quote but stays an ordinary character, so the flag remains
    // false.
    case 0x22: out = 0x27; break;
    default: break;
  }
  if (isKeyCode) *isKeyCode = key;
  return out;
}

MenuCommandId SplitCommandId(plat::Wparam wParam) {
  // Read as a signed 16-bit number, so 0xFFFF is -1. Division drops the fraction towards zero:
  // 1205 splits into menu 12, item 5, and -1 into menu 0, item -1.
  int id = static_cast<int16_t>(LoWord(wParam));
  int menu = id / 100;
  return {menu, id - menu * 100};
}

bool MenuCommandAllowed(const MenuCommandId& id, bool acceptInput, bool toMainWindow,
                        int modalDepth) {
  assert(modalDepth >= 0);
  // Menu 0, which takes the ids from -99 to 99, stays allowed while input is refused; the modal
  // depth below can still stop it.
  if (!acceptInput && id.menu != 0) return false;
  if (toMainWindow && modalDepth > 0) return false;
  return true;
}

bool MenuBarKeysAllowed(bool toMainWindow, int modalDepth, bool busy, bool acceptInput) {
  assert(modalDepth >= 0);
  // busy counts here because RouteWindowMessage drops commands in that state, so a bar opened by
  // key would lead to nothing.
  return !(toMainWindow && modalDepth > 0) && !busy && acceptInput;
}
