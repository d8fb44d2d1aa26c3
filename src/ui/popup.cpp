// The pop-up menu: the first drop-down of "PopupMenu", prepared by the
// window through a temporary command handler and tracked at the cursor.
#include "ui/popup.h"

#include "platform/input.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/window.h"
#include "ui/menu.h"
#include "ui/wdw.h"
#include "ui/window_table.h"

void ShowPopupMenu(const plat::Msg& msg, plat::Hwnd hwnd) {
  int e = FindWindowEntry(hwnd);
  if (!e || WindowTable[e].kind != KindWindow) return;
  WDW* w = WindowTable[e].wdw;
  if (!w->popupMenuAllowed) return;
  plat::Point cursor = plat::GetCursorPos();
  if (!plat::GetClientRect(hwnd).Contains(plat::ScreenToClient(hwnd, cursor))) return;
  std::unique_ptr<plat::Menu> bar = LoadMenuBar("PopupMenu");
  if (!bar) return;
  plat::Menu* sub = bar->SubMenu(0);
  if (!sub) return;
  MENU temporary;
  temporary.Borrow(sub);
  temporary.ctrlHeld = plat::IsCtrlDown();
  w->PrepareMenu(&temporary);
  (void)msg;
  plat::TrackPopupMenu(sub, cursor, hwnd, true, false);
}
