// The window and dialog procedures' routing, as tables of message and input
// state against the operation the procedure calls.
#include "ui/routing.h"

#include <gtest/gtest.h>

#include "platform/control.h"
#include "ui/keys.h"

namespace {

// Message, parameters, then the operation when idle, when busy, and inside
// the yield (input off, not busy).
struct WndRow {
  unsigned msg;
  plat::Wparam wParam;
  // Nonzero in just two rows: the character, and the kWmCommand row with 0x1234, which routes to
  // ControlCommand where the row with zero here routes to MenuCommand.
  plat::Lparam lParam;
  // The order must match the order in which the test below changes its flags, since the table
  // fills these by position.
  WndOp idle, busy, inputOff;
};

// Busy and input off are separate conditions. Characters, commands and system commands are dropped
// under both, while sizing, quit, menu opening, scrolling, double clicks, the wheel and user
// messages are dropped just when busy. Keys going down or up pass in all three columns. Among the
// sizes, wParam 0 and 2 share SizeRestored, 1 is SizeMinimised and 3 is SizeOther.
const WndRow kWndRows[] = {
    {plat::kWmPaint, 0, 0, WndOp::Paint, WndOp::Paint, WndOp::Paint},
    {plat::kWmSize, 0, 0, WndOp::SizeRestored, WndOp::Drop, WndOp::SizeRestored},
    {plat::kWmSize, 2, 0, WndOp::SizeRestored, WndOp::Drop, WndOp::SizeRestored},
    {plat::kWmSize, 1, 0, WndOp::SizeMinimised, WndOp::Drop, WndOp::SizeMinimised},
    {plat::kWmSize, 3, 0, WndOp::SizeOther, WndOp::Drop, WndOp::SizeOther},
    {plat::kWmActivate, 1, 0, WndOp::Activate, WndOp::Activate, WndOp::Activate},
    {plat::kWmActivate, 2, 0, WndOp::Activate, WndOp::Activate, WndOp::Activate},
    {plat::kWmActivate, 0, 0, WndOp::Nothing, WndOp::Nothing, WndOp::Nothing},
    {plat::kWmQuit, 0, 0, WndOp::Quit, WndOp::Drop, WndOp::Quit},
    {plat::kWmEraseBkgnd, 0, 0, WndOp::Nothing, WndOp::Nothing, WndOp::Nothing},
    {plat::kWmSetCursor, 0, 0, WndOp::Default, WndOp::KeepCursor, WndOp::Default},
    {plat::kWmHelp, 0, 0, WndOp::Help, WndOp::Help, WndOp::Help},
    {plat::kWmContextMenu, 0, 0, WndOp::ContextMenu, WndOp::ContextMenu, WndOp::ContextMenu},
    {plat::kWmKeyDown, VkDown, 0, WndOp::KeyDown, WndOp::KeyDown, WndOp::KeyDown},
    {plat::kWmKeyUp, VkDown, 0, WndOp::KeyUp, WndOp::KeyUp, WndOp::KeyUp},
    {plat::kWmChar, 'a', 1, WndOp::Char, WndOp::Drop, WndOp::Drop},
    {plat::kWmSysKeyDown, VkF4, 0, WndOp::SysKeyDown, WndOp::SysKeyDown, WndOp::SysKeyDown},
    {plat::kWmSysKeyUp, VkF4, 0, WndOp::Default, WndOp::Default, WndOp::Default},
    {plat::kWmCommand, 15405, 0, WndOp::MenuCommand, WndOp::Drop, WndOp::Drop},
    {plat::kWmCommand, 0x03000005, 0x1234, WndOp::ControlCommand, WndOp::Drop, WndOp::Drop},
    {plat::kWmSysCommand, plat::kScClose, 0, WndOp::SysClose, WndOp::Drop, WndOp::Drop},
    {plat::kWmSysCommand, plat::kScMouseMenu, 0, WndOp::SysMouseMenu, WndOp::Drop, WndOp::Drop},
    {plat::kWmSysCommand, 0xF020, 0, WndOp::SysDefault, WndOp::Drop, WndOp::Drop},
    {plat::kWmInitMenu, 0, 0, WndOp::InitMenu, WndOp::Drop, WndOp::InitMenu},
    {plat::kWmTimer, 0, 0, WndOp::Nothing, WndOp::Nothing, WndOp::Nothing},
    {plat::kWmHScroll, 0, 0, WndOp::Scroll, WndOp::Drop, WndOp::Scroll},
    {plat::kWmVScroll, 1, 0, WndOp::Scroll, WndOp::Drop, WndOp::Scroll},
    {plat::kWmMouseMove, 0, 0, WndOp::SetArrowOrWait, WndOp::SetArrowOrWait, WndOp::SetArrowOrWait},
    {plat::kWmLButtonDown, 0, 0, WndOp::LeftButtonDown, WndOp::LeftButtonDown, WndOp::LeftButtonDown},
    {plat::kWmLButtonUp, 0, 0, WndOp::Nothing, WndOp::Nothing, WndOp::Nothing},
    {plat::kWmLButtonDblClk, 0, 0, WndOp::DoubleClick, WndOp::Drop, WndOp::DoubleClick},
    {plat::kWmRButtonDown, 0, 0, WndOp::RightButtonDown, WndOp::RightButtonDown, WndOp::RightButtonDown},
    {plat::kWmMouseWheel, 0, 0, WndOp::Wheel, WndOp::Drop, WndOp::Wheel},
    {plat::kWmExitSizeMove, 0, 0, WndOp::Nothing, WndOp::Nothing, WndOp::Nothing},
    {plat::kWmUser, 2, 0, WndOp::UserMessage, WndOp::Drop, WndOp::UserMessage},
    {0x0030, 0, 0, WndOp::Default, WndOp::Default, WndOp::Default},
};

// One input is routed three times per row with a single flag changed each time. The first call
// relies on the defaults of WndRouteIn standing for an idle window that accepts input.
TEST(WindowRouting, MessageByBusyByInputSwitch) {
  for (const WndRow& row : kWndRows) {
    WndRouteIn in;
    in.message = row.msg;
    in.wParam = row.wParam;
    in.lParam = row.lParam;
    EXPECT_EQ(RouteWindowMessage(in), row.idle) << "idle, message " << std::hex << row.msg;
    in.busy = true;
    EXPECT_EQ(RouteWindowMessage(in), row.busy) << "busy, message " << std::hex << row.msg;
    // Busy must be cleared before input is switched off, or the third column would be measured
    // with both flags set. A kWmSize with wParam 0, for instance, is dropped when busy but is
    // still SizeRestored with input off.
    in.busy = false;
    in.acceptInput = false;
    EXPECT_EQ(RouteWindowMessage(in), row.inputOff) << "input off, message " << std::hex << row.msg;
  }
}

// The table leaves helpModifier at its default and gets Help for the same message, so the flag
// alone turns the result into Nothing.
TEST(WindowRouting, HelpKeyWithShiftOrCtrlDoesNothing) {
  WndRouteIn in;
  in.message = plat::kWmHelp;
  in.helpModifier = true;
  EXPECT_EQ(RouteWindowMessage(in), WndOp::Nothing);
}

// Message, parameter, then the operation when allowed and enabled, when not
// allowed (another object holds the lock), and when allowed but disabled.
struct DlgRow {
  unsigned msg;
  // For kWmCommand the low word is the control and the high word its notification: 0x02000005 is
  // notification 0x0200 from control 5.
  plat::Wparam wParam;
  // Blocked is the stricter state: activation, scrolling and EditNotify become Handled there but
  // still get through to a disabled dialog.
  DlgOp allowed, blocked, disabled;
};

// Painting, closing, help, kWmInitDialog and the default cases give the same operation in all
// three columns, so neither a lock nor disabling holds them back. Keys, characters and Command
// need a dialog that is both allowed and enabled. Handled is thus the result both for messages
// that are ignored in any state and for those a state suppresses.
const DlgRow kDlgRows[] = {
    {plat::kWmMove, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmSize, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmWindowPosChanging, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmWindowPosChanged, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmMoving, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmActivate, 1, DlgOp::Activate, DlgOp::Handled, DlgOp::Activate},
    {plat::kWmActivate, 2, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},  // click activation
    {plat::kWmActivate, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmSetText, 0, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmKeyDown, VkDown, DlgOp::Key, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmKeyDown, VkF5, DlgOp::Key, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmKeyDown, VkF1, DlgOp::Handled, DlgOp::Handled, DlgOp::Handled},  // help has its own message
    {plat::kWmChar, 'a', DlgOp::Char, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmPaint, 0, DlgOp::Paint, DlgOp::Paint, DlgOp::Paint},
    {plat::kWmClose, 0, DlgOp::Close, DlgOp::Close, DlgOp::Close},
    {plat::kWmEraseBkgnd, 0, DlgOp::Default, DlgOp::Default, DlgOp::Default},
    {plat::kWmNcPaint, 0, DlgOp::Default, DlgOp::Default, DlgOp::Default},
    {plat::kWmHelp, 0, DlgOp::Help, DlgOp::Help, DlgOp::Help},
    {plat::kWmInitDialog, 0, DlgOp::Show, DlgOp::Show, DlgOp::Show},
    {plat::kWmCommand, 1, DlgOp::Command, DlgOp::Handled, DlgOp::Handled},
    {plat::kWmCommand, 0x01000005, DlgOp::Command, DlgOp::Handled, DlgOp::Handled},   // edit gets focus
    {plat::kWmCommand, 0x03000005, DlgOp::Command, DlgOp::Handled, DlgOp::Handled},   // edit changed
    {plat::kWmCommand, 0x02000005, DlgOp::EditNotify, DlgOp::Handled, DlgOp::EditNotify},
    {plat::kWmCommand, 0x04000005, DlgOp::EditNotify, DlgOp::Handled, DlgOp::EditNotify},
    {plat::kWmHScroll, 4, DlgOp::Scroll, DlgOp::Handled, DlgOp::Scroll},
    {plat::kWmVScroll, 0, DlgOp::Scroll, DlgOp::Handled, DlgOp::Scroll},
    {0x0030, 0, DlgOp::Default, DlgOp::Default, DlgOp::Default},
};

TEST(DialogRouting, MessageByLockByDisable) {
  for (const DlgRow& row : kDlgRows) {
    DlgRouteIn in;
    in.message = row.msg;
    in.wParam = row.wParam;
    EXPECT_EQ(RouteDialogMessage(in), row.allowed) << "allowed, message " << std::hex << row.msg;
    in.allowed = false;
    EXPECT_EQ(RouteDialogMessage(in), row.blocked) << "blocked, message " << std::hex << row.msg;
    // The lock flag is restored first so that the last column shows disabling alone. With it still
    // false, kWmHScroll would be tested as blocked, which expects Handled, and not as disabled,
    // which expects Scroll.
    in.allowed = true;
    in.disabled = true;
    EXPECT_EQ(RouteDialogMessage(in), row.disabled) << "disabled, message " << std::hex << row.msg;
  }
}

// Either condition is enough to hold a character back, so each is set with the other one cleared.
TEST(DialogRouting, CharactersWaitOutTheWaitStateAndTheYield) {
  DlgRouteIn in;
  in.message = plat::kWmChar;
  in.busy = true;
  EXPECT_EQ(RouteDialogMessage(in), DlgOp::Handled);
  in.busy = false;
  in.acceptInput = false;
  EXPECT_EQ(RouteDialogMessage(in), DlgOp::Handled);
  // Input is still off here, carried over from the check before, and the key is routed all the
  // same.
  in.message = plat::kWmKeyDown;  // the key itself still becomes a character
  EXPECT_EQ(RouteDialogMessage(in), DlgOp::Key);
}

// The message number does not decide this by itself: kWmCommand appears with three operations, and
// just the one routed as Command posts the quit. A caller therefore has to pass the operation that
// the routing returned for that message.
TEST(DialogRouting, QuitIsPostedAfterMessagesThatReachedTheDialog) {
  EXPECT_TRUE(DialogMessagePostsQuit(plat::kWmClose, DlgOp::Close));
  EXPECT_TRUE(DialogMessagePostsQuit(plat::kWmCommand, DlgOp::Command));
  EXPECT_FALSE(DialogMessagePostsQuit(plat::kWmCommand, DlgOp::Handled));
  EXPECT_FALSE(DialogMessagePostsQuit(plat::kWmCommand, DlgOp::EditNotify));
  EXPECT_TRUE(DialogMessagePostsQuit(plat::kWmVScroll, DlgOp::Scroll));
  EXPECT_FALSE(DialogMessagePostsQuit(plat::kWmMove, DlgOp::Handled));
}

// The second argument of RouteActivation changes the result only under a dialog lock, where true
// adds the notification. The third may be left out, and then an unlocked activation goes to the
// object itself.
TEST(LockRouting, ActivationMouseAndCharactersByLock) {
  EXPECT_EQ(RouteActivation(KindNone, true), ActivateOp::Object);
  EXPECT_EQ(RouteActivation(KindNone, false), ActivateOp::Object);
  EXPECT_EQ(RouteActivation(KindWindow, true), ActivateOp::LockWindow);
  EXPECT_EQ(RouteActivation(KindWindow, false), ActivateOp::LockWindow);
  EXPECT_EQ(RouteActivation(KindDialog, true), ActivateOp::NotifyThenLockDlg);
  EXPECT_EQ(RouteActivation(KindDialog, false), ActivateOp::LockDlg);
  // The main window activated while a loop runs: the loop's window keeps
  // the keyboard, unless a lock says where it goes.
  EXPECT_EQ(RouteActivation(KindNone, true, true), ActivateOp::LoopWindow);
  // With a lock in force the third argument makes no difference: both results equal those of the
  // two-argument calls above.
  EXPECT_EQ(RouteActivation(KindWindow, true, true), ActivateOp::LockWindow);
  EXPECT_EQ(RouteActivation(KindDialog, true, true), ActivateOp::NotifyThenLockDlg);

  // lock kind x held by this window -> mouse-down handler called
  EXPECT_TRUE(MouseDownReachesWindow(KindNone, false));
  EXPECT_TRUE(MouseDownReachesWindow(KindWindow, true));
  // A window lock is not enough by itself; the clicked window has to be the one holding it.
  EXPECT_FALSE(MouseDownReachesWindow(KindWindow, false));
  EXPECT_FALSE(MouseDownReachesWindow(KindDialog, false));

  // foreground kind x lock kind -> target
  EXPECT_EQ(RouteCharacter(KindWindow, KindNone), CharTarget::Window);
  EXPECT_EQ(RouteCharacter(KindWindow, KindWindow), CharTarget::Window);
  // When the foreground kind and the lock kind disagree, the character is discarded and not
  // redirected to the lock holder. The opposite pairing, a dialog in front under a window lock,
  // gives None as well.
  EXPECT_EQ(RouteCharacter(KindWindow, KindDialog), CharTarget::None);
  EXPECT_EQ(RouteCharacter(KindDialog, KindNone), CharTarget::Dialog);
  EXPECT_EQ(RouteCharacter(KindDialog, KindDialog), CharTarget::Dialog);
  EXPECT_EQ(RouteCharacter(KindDialog, KindWindow), CharTarget::None);
  EXPECT_EQ(RouteCharacter(KindNone, KindNone), CharTarget::None);
}

// The flag separates a command from typed text with the same value: 0x03 (Ctrl+C) becomes 0xA3
// with the flag set, while a typed 0xA3 stays 0xA3 with it clear. The command codes follow no
// fixed offset from the letter, as 0x01 gives 0xA1 but 0x07 gives 0x8B. Tab (0x09) and Enter
// (0x0D) lie in the control range too, yet pass through unchanged and unflagged.
TEST(CharacterRemap, ControlLettersBecomeCommandsAndQuotesSingle) {
  struct {
    int in, out;
    bool key;
  } rows[] = {{0x01, 0xA1, true}, {0x03, 0xA3, true}, {0x06, 0xA6, true}, {0x07, 0x8B, true},
              {0x16, 0xA4, true}, {0x17, 0xA0, true}, {0x18, 0xA2, true}, {0x1A, 0xA5, true},
              {0x22, 0x27, false}, {'a', 'a', false}, {0xA3, 0xA3, false}, {0x09, 0x09, false},
              {0x0D, 0x0D, false}};
  for (auto& r : rows) {
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten fails
    // the check.
    bool key = !r.key;
    EXPECT_EQ(RemapCharacter(r.in, &key), r.out) << r.in;
    EXPECT_EQ(key, r.key) << r.in;
  }
}

// An id is the menu number times 100 plus the item, so 15405 is menu 154, item 5. Only the low 16
// bits count: 0x10000 + 15201 is 80737, which undivided into words would give menu 807, item 37,
// but the result is menu 152, item 1.
TEST(MenuRouting, CommandIdsSplitAndModalRule) {
  struct {
    plat::Wparam id;
    int menu, item;
  } rows[] = {{15405, 154, 5}, {12904, 129, 4}, {12807, 128, 7}, {1, 0, 1}, {0x10000 + 15201, 152, 1}};
  for (auto& r : rows) {
    MenuCommandId id = SplitCommandId(r.id);
    EXPECT_EQ(id.menu, r.menu);
    EXPECT_EQ(id.item, r.item);
  }
  MenuCommandId cmd{152, 3};
  // Menu number 0 is what ids below 100 split into, as with id 1 in the table.
  MenuCommandId zero{0, 5};
  EXPECT_TRUE(MenuCommandAllowed(cmd, true, true, 0));
  EXPECT_FALSE(MenuCommandAllowed(cmd, false, false, 0));
  // The same arguments that refuse menu 152 let menu 0 through.
  EXPECT_TRUE(MenuCommandAllowed(zero, false, false, 0));
  // This call and the next differ just in the third argument, so a waiting box stops the main
  // window's commands but not those of another window's menu.
  EXPECT_FALSE(MenuCommandAllowed(cmd, true, true, 1));   // a box is waiting
  EXPECT_TRUE(MenuCommandAllowed(cmd, true, false, 1));   // another window's own menu
}

TEST(WindowRouting, TheMainWindowsBarStaysShutUnderABox) {
  WndRouteIn in;
  in.message = plat::kWmSysCommand;
  // The extra low bits matter to the routing: plain kScMouseMenu gives SysMouseMenu in the table
  // above, but with 5 added it is SysDefault.
  in.wParam = plat::kScMouseMenu | 5;  // a click on the bar
  EXPECT_EQ(RouteWindowMessage(in), WndOp::SysDefault);
  // The message is unchanged, so the flag alone turns SysDefault into Drop.
  in.mainUnderBox = true;
  EXPECT_EQ(RouteWindowMessage(in), WndOp::Drop);
  in.wParam = plat::kScClose;
  EXPECT_EQ(RouteWindowMessage(in), WndOp::SysClose);  // its own guard keeps the window

  // The arguments are whether the bar is the main window's, how many boxes wait, busy, and whether
  // input is accepted. The refusals below come from a box over the main window, from the busy
  // state, or from input being off; the last two apply to another window's bar as well.
  EXPECT_TRUE(MenuBarKeysAllowed(true, 0, false, true));
  EXPECT_FALSE(MenuBarKeysAllowed(true, 1, false, true));   // a box is waiting
  EXPECT_TRUE(MenuBarKeysAllowed(false, 1, false, true));   // another window's bar
  EXPECT_FALSE(MenuBarKeysAllowed(false, 0, true, true));   // busy
  EXPECT_FALSE(MenuBarKeysAllowed(false, 0, false, false)); // inside the yield
}

}  // namespace
