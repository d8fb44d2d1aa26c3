// MENU, a window's menu command handler, and the operations on the items of
// its menu bar. Command identifiers are menu number x 100 + item, the item
// counted from 1 by its position in the drop-down, separators included.
#pragma once

#include <memory>

#include "platform/types.h"

namespace plat {
class Menu;
}

class MENU {
 public:
  MENU();
  MENU(const MENU&) = delete;
  MENU& operator=(const MENU&) = delete;
  virtual ~MENU();

  virtual void Activate();
  virtual void DoCommand(int menu, int item);
  virtual void DoWindowMenu(int item);

  // Loads the named menu resource; the load is not tested (a missing
  // resource leaves no menu, and the item operations change nothing).
  int Load(const char* name);
  plat::Menu* FindSubMenu(int menuNumber);
  void AppendItem(int menuNumber, const char* text);
  void DeleteItems(int menuNumber, int first, int last);
  void CheckItem(int menuNumber, int item, int on);
  void SetItemText(int menuNumber, int item, const char* text);
  char* GetItemText(int menuNumber, int item, char* buffer);  // at most 49 characters
  void GrayItems(int menuNumber, int first, int last);
  void EnableItems(int menuNumber, int first, int last);

  plat::Menu* MenuBar() const { return handle.get(); }
  // Wraps a menu that the caller lends (the pop-up menu's drop-down).
  void Borrow(plat::Menu* menu) { borrowed = menu; }

  std::unique_ptr<plat::Menu> handle;
  plat::Menu* borrowed = nullptr;
  int ctrlHeld = 0;  // set for the pop-up menu's temporary handler
  const char* resourceName = nullptr;
};

extern MENU* LastActivatedMenu;

// A menu bar by resource name, also for the names the program uses but
// the built-in resources lack ("PISMenu", "SelectMenu", "SelectFromWSMenu");
// null when no such menu exists.
std::unique_ptr<plat::Menu> LoadMenuBar(const char* name);
// Shows a menu bar on a window (null takes it away).
void AttachMenuBar(plat::Hwnd hwnd, plat::Menu* menu);
plat::Menu* AttachedMenuBar(plat::Hwnd hwnd);
