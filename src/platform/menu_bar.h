// Menus on screen: a window's menu bar (drawn in the area the window
// manager reserves), drop-downs opened by mouse or by Alt, one nested
// sub-menu, and pop-up menus tracked at the cursor.
//
// Before the bar opens its owner gets WM_INITMENU (wParam: the bar) and
// before each drop-down or pop-up opens WM_INITMENUPOPUP (wParam: the
// drop-down, lParam: its position in the bar), both sent, so the owner can
// prepare the items. A chosen command is posted to the owner as WM_COMMAND
// with the item's id in the low word and 0 in the high word and lParam.
#pragma once

#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/message.h"
#include "platform/types.h"

namespace plat {

// A Menu as a message parameter and back.
inline Wparam MenuToWparam(Menu* m) { return reinterpret_cast<Wparam>(m); }
inline Menu* MenuFromWparam(Wparam w) { return reinterpret_cast<Menu*>(w); }

// Attaches a menu as the window's bar (null removes it). The caller keeps
// ownership and must detach the menu before freeing it.
void SetWindowMenu(Hwnd hwnd, Menu* menu);
Menu* GetWindowMenu(Hwnd hwnd);
// Redraws the bar after items changed.
void DrawMenuBar(Hwnd hwnd);

// Tracks a pop-up menu with its top left corner at a desktop point (moved
// to stay on the desktop). With returnCommand the chosen id is returned and
// nothing is posted; otherwise the command is posted to the owner and the
// id returned. 0 when nothing was chosen. rightButton: the right button
// chooses too.
int TrackPopupMenu(Menu* menu, Point desktop, Hwnd owner, bool rightButton = true, bool returnCommand = false);

// Opens the bar of the window (its top-level window) at drop-down `index`
// as the keyboard does; letter != 0 opens the drop-down whose title has that
// mnemonic instead. Returns the command chosen (already posted) or 0.
int OpenMenuBar(Hwnd hwnd, int index, char letter = 0);

// Keyboard access to the bar for message loops, like an accelerator
// translation: Alt pressed and released alone opens the first drop-down,
// Alt+letter the drop-down with that mnemonic. Returns true when the
// message was used (the loop then neither translates nor dispatches it).
bool TranslateMenuKey(const Msg& msg);

// For automation: the menu windows open now (innermost last) and the
// items of the innermost one.
struct OpenMenuInfo {
  Hwnd hwnd = 0;
  Menu* menu = nullptr;
  int hot = -1;
  std::vector<Rect> items;  // each item's rectangle on the desktop
};
std::vector<OpenMenuInfo> OpenMenus();
bool MenuTracking();

// Chooses a command as a user would through the bar: the owner prepares
// the bar and the drop-down that holds the id, then, when the item exists
// and is not greyed, the command is posted. Returns false otherwise.
bool ChooseMenuCommand(Hwnd hwnd, int id);

}  // namespace plat
