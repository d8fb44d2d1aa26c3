// Menus as data: a bar of drop-downs, each a list of items (commands,
// separators, at most one level of nested sub-menu), loaded from the text
// form kept in resources/menus/*.menu. Items are addressed by position
// (from 0 here; the program counts from 1) or by command id across the whole
// tree. Command id = menu number x 100 + position from 1, separators counted.
//
// Format, one statement per line ("#" starts a comment):
//   menu "Name"
//   popup "Title"          starts a drop-down (or, inside one, a sub-menu)
//     item id "Text"       "&" marks the mnemonic, "\t" leads a key hint
//     separator
//   end                    closes the innermost popup
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class Menu;

struct MenuItem {
  int id = 0;            // 0 for separators and sub-menus
  std::string text;      // as given, with "&" and "\t"
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  std::unique_ptr<Menu> subMenu;
};

class Menu {
 public:
  Menu() = default;
  explicit Menu(std::string name) : name_(std::move(name)) {}
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& Name() const { return name_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // Null when pos is out of range.
  const MenuItem* Item(int pos) const;
  MenuItem* Item(int pos);
  // The id at a position: 0 for a separator, -1 for a sub-menu or no item.
  int ItemId(int pos) const;
  Menu* SubMenu(int pos) const;

  // By command id through this menu and its sub-menus; null when absent.
  MenuItem* FindById(int id);
  const MenuItem* FindById(int id) const;
  // Return the previous state (1 checked / 1 greyed) or -1 when no item has
  // that id; an absent id changes nothing.
  int CheckItem(int id, bool on);
  int GrayItem(int id, bool grayed);
  bool SetItemText(int id, std::string_view text);
  // Copies at most size - 1 bytes and a terminating zero; returns the number
  // copied (0 when the id is absent, and buf then holds "").
  int GetItemText(int id, char* buf, int size) const;

  bool DeleteAt(int pos);
  void Append(int id, std::string_view text);
  void AppendSeparator();
  void AppendSubMenu(std::string_view text, std::unique_ptr<Menu> sub);

  // Bumped by every change, so a drawn bar knows when to redraw.
  unsigned Revision() const { return revision_; }

 private:
  std::string name_;
  std::vector<MenuItem> items_;
  unsigned revision_ = 0;
};

// Parses the text form. Null with a reason when it is malformed.
std::unique_ptr<Menu> ParseMenu(std::string_view text, std::string& error);
// Loads a named menu from the resources (name without regard to case); null
// when no such resource exists (error says so) or it is malformed.
std::unique_ptr<Menu> LoadMenuResource(std::string_view name, std::string* error = nullptr);

// The drop-down of a bar whose first item's id / 100 is the menu number;
// null when none matches.
Menu* FindDropDown(const Menu& bar, int menuNumber);
constexpr int MenuCommandId(int menuNumber, int position) { return menuNumber * 100 + position; }

// An item text split for display: the label without "&" markers ("&&" is a
// literal "&"), the key hint after the tab, and the mnemonic letter (lower
// case, 0 when none).
struct MenuLabel {
  std::string label;
  std::string hint;
  int mnemonicIndex = -1;  // byte index of the underlined letter in label
  char mnemonic = 0;
};
MenuLabel SplitMenuText(std::string_view text);

}  // namespace plat
