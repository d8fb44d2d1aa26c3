// MENU and the item operations on its menu bar.
#include "ui/menu.h"

#include <cstdio>
#include <string>

#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "ui/window_table.h"

// Loads menu bars, shows them on windows and changes their items by number. A MENU owns the bar it
// loads and may instead work on a drop-down lent through Borrow; its own bar wins when both are
// present. The text operations find their drop-down through FindSubMenu, while graying goes
// straight to the bar by command id, menu number x 100 + item. LastActivatedMenu follows Load and
// Activate, and the destructor clears it if it points at the dying object.
MENU* LastActivatedMenu = nullptr;

namespace {

// Menus that windows of the program name but the built-in resources do not
// hold. A window naming one gets this bar instead of ending the program.
const char* const kSuppliedMenus[][2] = {
    {"PISMenu",
     "menu \"PISMenu\"\n"
     "popup \"&Help\"\n"
     "  item 25501 \"&Help Topics\"\n"
     "end\n"},
    {"SelectMenu",
     "menu \"SelectMenu\"\n"
     "popup \"&Window\"\n"
     "  item 13101 \"Stack &Projects\"\n"
     "  item 13102 \"Stack &Worksheets\"\n"
     "  item 13103 \"Set Default Window Size\"\n"
     "end\n"
     "popup \"&Help\"\n"
     "  item 12901 \"&Help Topics\"\n"
     "end\n"},
    {"SelectFromWSMenu",
     "menu \"SelectFromWSMenu\"\n"
     "popup \"&Help\"\n"
     "  item 12901 \"&Help Topics\"\n"
     "end\n"},
};

}  // namespace

std::unique_ptr<plat::Menu> LoadMenuBar(const char* name) {
  if (!name) return nullptr;
  // A built-in resource wins over a supplied text of the same name.
  if (auto menu = plat::LoadMenuResource(name)) return menu;
  for (const auto& supplied : kSuppliedMenus) {
    if (!plat::SameResourceName(name, supplied[0])) continue;
    std::string error;
    return plat::ParseMenu(supplied[1], error);
  }
  return nullptr;
}

void AttachMenuBar(plat::Hwnd hwnd, plat::Menu* menu) {
  if (hwnd && plat::GetWindowMenu(hwnd) != menu) plat::SetWindowMenu(hwnd, menu);
}

plat::Menu* AttachedMenuBar(plat::Hwnd hwnd) { return hwnd ? plat::GetWindowMenu(hwnd) : nullptr; }

MENU::MENU() = default;
// The body runs before the handle member frees the bar, so windows can still be compared with it
// here.
MENU::~MENU() {
  if (LastActivatedMenu == this) LastActivatedMenu = nullptr;
  // A window still showing this bar must not keep it after it is freed.
  if (handle)
    for (const WINDOWTABLEENTRY& e : WindowTable)
      if (e.handle && plat::IsWindow(e.handle) && plat::GetWindowMenu(e.handle) == handle.get())
        plat::SetWindowMenu(e.handle, nullptr);
}

void MENU::Activate() { LastActivatedMenu = this; }
void MENU::DoCommand(int, int) {}
void MENU::DoWindowMenu(int) {}

int MENU::Load(const char* name) {
  handle = LoadMenuBar(name);
  // Only the pointer is kept, so the name must outlive this object; a literal does.
  resourceName = name;
  LastActivatedMenu = this;
  return 1;
}

plat::Menu* MENU::FindSubMenu(int menuNumber) {
  plat::Menu* bar = MenuBar() ? MenuBar() : borrowed;
  if (!bar) return nullptr;
  if (borrowed && bar == borrowed) {
    // A lent drop-down is itself the menu whose items are addressed.
    for (int pos = 0; pos < bar->Count(); ++pos) {
      int id = bar->ItemId(pos);
      // The first item with a positive id decides for the whole drop-down: 12901 / 100 gives menu
      // 129.
      if (id > 0) return id / 100 == menuNumber ? bar : nullptr;
    }
    return nullptr;
  }
  return plat::FindDropDown(*bar, menuNumber);
}

void MENU::AppendItem(int menuNumber, const char* text) {
  plat::Menu* drop = FindSubMenu(menuNumber);
  // The new id follows from the position: a fourth item in menu 129 becomes 12904.
  if (drop) drop->Append(menuNumber * 100 + drop->Count() + 1, text ? text : "");
}

void MENU::DeleteItems(int menuNumber, int first, int last) {
  plat::Menu* drop = FindSubMenu(menuNumber);
  if (!drop) return;
  // Each deletion moves the later items up, so the same position is deleted every time: items 3 to
  // 5 go as three deletions at position 2.
  for (int n = 0; n < last - first + 1; ++n) drop->DeleteAt(first - 1);
}

void MENU::CheckItem(int menuNumber, int item, int on) {
  plat::Menu* drop = FindSubMenu(menuNumber);
  if (drop) drop->CheckItem(menuNumber * 100 + item, on != 0);
}

void MENU::SetItemText(int menuNumber, int item, const char* text) {
  plat::Menu* drop = FindSubMenu(menuNumber);
  if (drop) drop->SetItemText(menuNumber * 100 + item, text ? text : "");
}

char* MENU::GetItemText(int menuNumber, int item, char* buffer) {
  // The buffer needs room for 50 bytes; it is emptied first, so a missing menu yields an empty
  // string.
  buffer[0] = 0;
  plat::Menu* drop = FindSubMenu(menuNumber);
  if (drop) drop->GetItemText(menuNumber * 100 + item, buffer, 50);
  return buffer;
}

namespace {

void SetGrayRange(plat::Menu* bar, int menuNumber, int first, int last, bool gray) {
  if (!bar) return;
  // Zero leaves an end of the range open: 0, 0 for menu 129 covers 12901 to 12919.
  if (first == 0) first = 1;
  if (last == 0) last = 19;
  for (int item = first; item <= last; ++item) bar->GrayItem(menuNumber * 100 + item, gray);
}

}  // namespace

void MENU::GrayItems(int menuNumber, int first, int last) {
  SetGrayRange(MenuBar() ? MenuBar() : borrowed, menuNumber, first, last, true);
}

void MENU::EnableItems(int menuNumber, int first, int last) {
  SetGrayRange(MenuBar() ? MenuBar() : borrowed, menuNumber, first, last, false);
}
