// The routing rules of the window and dialog procedures, kept as plain
// functions of the message and the program's input state, so that what gets
// through while the program is busy, while a modal lock is held or while
// input is switched off can be read and tested as a table.
#pragma once

#include <cstdint>

#include "platform/message.h"

// Kinds of table entries and of the modal lock.
enum : uint16_t { KindNone = 0, KindWindow = 1, KindDialog = 2 };

// What the window procedure does with one message.
enum class WndOp {
  Default,          // the platform's default processing
  Drop,             // dropped: nothing happens, result 0
  Paint,
  SizeRestored,     // restored or maximised
  SizeMinimised,
  SizeOther,        // invalidate, then default processing
  Activate,
  Quit,
  KeepCursor,       // result 1: the cursor stays as it is
  Help,
  ContextMenu,
  KeyDown,
  KeyUp,
  Char,
  SysKeyDown,
  MenuCommand,      // prepare the menu, then route the command
  ControlCommand,   // a control's notification to a window: nothing
  SysClose,         // prepare the menu, then close
  SysMouseMenu,     // prepare the menu twice, nothing else
  SysDefault,       // prepare the menu, then default processing
  InitMenu,         // the bar is about to open: prepare the menu
  Scroll,
  SetArrowOrWait,   // mouse move: the system object's current cursor
  LeftButtonDown,
  DoubleClick,
  RightButtonDown,  // left-button handling unless selecting, then default
  Wheel,
  UserMessage,
  Nothing,          // handled, nothing done
};

struct WndRouteIn {
  unsigned message = 0;
  plat::Wparam wParam = 0;
  plat::Lparam lParam = 0;
  bool busy = false;         // the wait state is on
  bool acceptInput = true;   // 0 inside the yield
  bool helpModifier = false; // Shift or Ctrl held (help key)
  bool mainUnderBox = false; // the main window while a modal loop runs
};

WndOp RouteWindowMessage(const WndRouteIn& in);

// What the dialog procedure does with one message.
enum class DlgOp {
  Default,        // default processing, result FALSE
  Handled,        // nothing done, result TRUE
  Activate,
  Paint,
  Close,
  Help,
  Show,           // the initial show
  Command,        // the dialog's command handler with the control id
  EditNotify,     // focus-loss and redraw notifications of edits: FALSE
  Scroll,         // store the message, then the command handler
  Key,            // a key no control took: its program key code goes on as a character
  Char,           // a character no control took: the dialog's key handler
};

struct DlgRouteIn {
  unsigned message = 0;
  plat::Wparam wParam = 0;
  bool allowed = true;      // no lock, or a dialog lock held by this dialog
  bool disabled = false;    // the dialog's disable count is not 0
  bool busy = false;        // the wait state is on
  bool acceptInput = true;  // 0 inside the yield
};

DlgOp RouteDialogMessage(const DlgRouteIn& in);

// Whether a message that reached a dialog makes the procedure post the quit
// message when the quit flag is set.
bool DialogMessagePostsQuit(unsigned message, DlgOp op);

// Activation by the modal lock.
enum class ActivateOp {
  Object,             // the registered object's own activation
  LockWindow,         // the window holding the lock
  NotifyThenLockDlg,  // the window's attached-notify, then the dialog holding the lock
  LockDlg,            // the dialog holding the lock
  LoopWindow,         // the front window that takes input (the one a loop runs for)
};
// mainUnderLoop: the main window is being activated while a modal loop runs.
// Its menu bar and keys are off then, so the keyboard would reach nothing:
// the window the loop runs for keeps it instead.
ActivateOp RouteActivation(uint16_t lockKind, bool targetIsWindow, bool mainUnderLoop = false);

// A left click in a registered window: whether its mouse-down handler runs
// (the attached-notify always runs).
bool MouseDownReachesWindow(uint16_t lockKind, bool lockHeldByThis);

// Where a character goes once the foreground window is known.
enum class CharTarget { None, Window, Dialog };
CharTarget RouteCharacter(uint16_t foregroundKind, uint16_t lockKind);

// The replacement of control characters and the double quote.
// Returns the code and sets isKeyCode when the result is a program key code.
int RemapCharacter(int ch, bool* isKeyCode);

// A command identifier split into menu number and item.
struct MenuCommandId {
  int menu;
  int item;
};
MenuCommandId SplitCommandId(plat::Wparam wParam);

// Whether a menu command goes to the window's menu object: not while input
// is off (menu 0 is let through), and never to the main window while a modal
// loop runs (a box waiting inside a handler must not see the project closed
// under it).
// Whether the pump may give a key to a window's menu bar (Alt, Alt+letter):
// not to the main window's while a modal loop runs (its commands would be
// dropped), nor to any while the program is busy or inside the yield, where
// a bar held open would stop the long operation.
bool MenuBarKeysAllowed(bool toMainWindow, int modalDepth, bool busy, bool acceptInput);

bool MenuCommandAllowed(const MenuCommandId& id, bool acceptInput, bool toMainWindow,
                        int modalDepth);
