// Menu data model and reader of the menu text format (see menu.h).
#include "platform/menu.h"

#include <cstring>

#include "platform/resource.h"
#include "platform/resource_text.h"

namespace plat {

// Holds menus as a tree in which an item owns its sub-menu, and builds that tree from text.
// LoadMenuResource fetches the text and ParseMenu turns it into a bar line by line, keeping a
// stack of the menus still open. Changes by command id find their item through FindById, which
// searches the sub-menus too, and raise the revision of the menu they were called on. Item
// pointers go stale once items are added to or deleted from the menu that holds them.
const MenuItem* Menu::Item(int pos) const {
  return pos >= 0 && pos < Count() ? &items_[pos] : nullptr;
}

MenuItem* Menu::Item(int pos) { return pos >= 0 && pos < Count() ? &items_[pos] : nullptr; }

int Menu::ItemId(int pos) const {
  const MenuItem* it = Item(pos);
  if (!it || it->subMenu) return -1;
  return it->separator ? 0 : it->id;
}

Menu* Menu::SubMenu(int pos) const {
  const MenuItem* it = Item(pos);
  return it ? it->subMenu.get() : nullptr;
}

MenuItem* Menu::FindById(int id) {
  return const_cast<MenuItem*>(static_cast<const Menu*>(this)->FindById(id));
}

const MenuItem* Menu::FindById(int id) const {
  // Nought is what separators and sub-menu titles carry, so it names no command.
  if (id == 0) return nullptr;
  for (const MenuItem& it : items_) {
    // A sub-menu's own item is never the answer, only what lies inside it. The search goes in
    // depth first, so of two items with one id the earlier in reading order wins.
    if (it.subMenu) {
      if (const MenuItem* f = it.subMenu->FindById(id)) return f;
    } else if (!it.separator && it.id == id) {
      return &it;
    }
  }
  return nullptr;
}

int Menu::CheckItem(int id, bool on) {
  MenuItem* it = FindById(id);
  if (!it) return -1;
  int was = it->checked ? 1 : 0;
  it->checked = on;
  // Raised even when the state was already the one asked for.
  ++revision_;
  return was;
}

int Menu::GrayItem(int id, bool grayed) {
  MenuItem* it = FindById(id);
  if (!it) return -1;
  int was = it->grayed ? 1 : 0;
  it->grayed = grayed;
  ++revision_;
  return was;
}

bool Menu::SetItemText(int id, std::string_view text) {
  MenuItem* it = FindById(id);
  if (!it) return false;
  it->text = std::string(text);
  ++revision_;
  return true;
}

int Menu::GetItemText(int id, char* buf, int size) const {
  if (!buf || size <= 0) return 0;
  buf[0] = 0;
  const MenuItem* it = FindById(id);
  if (!it) return 0;
  int n = static_cast<int>(it->text.size());
  // Longer texts are cut by bytes: "Delete" into a buffer of 5 gives "Dele" and returns 4.
  if (n > size - 1) n = size - 1;
  std::memcpy(buf, it->text.data(), static_cast<std::size_t>(n));
  buf[n] = 0;
  return n;
}

bool Menu::DeleteAt(int pos) {
  if (pos < 0 || pos >= Count()) return false;
  // A sub-menu goes with its item, and the items after it move down one position while their ids
  // stay as they are.
  items_.erase(items_.begin() + pos);
  ++revision_;
  return true;
}

void Menu::Append(int id, std::string_view text) {
  MenuItem it;
  it.id = id;
  it.text = std::string(text);
  items_.push_back(std::move(it));
  ++revision_;
}

void Menu::AppendSeparator() {
  MenuItem it;
  it.separator = true;
  items_.push_back(std::move(it));
  ++revision_;
}

void Menu::AppendSubMenu(std::string_view text, std::unique_ptr<Menu> sub) {
  MenuItem it;
  it.text = std::string(text);
  it.subMenu = std::move(sub);
  items_.push_back(std::move(it));
  ++revision_;
}

std::unique_ptr<Menu> ParseMenu(std::string_view text, std::string& error) {
  std::unique_ptr<Menu> bar;
  // These pointers own nothing; the tree under bar does. They stay good while items are appended,
  // because each Menu is an object of its own on the heap and only the pointer to it moves when a
  // list grows.
  std::vector<Menu*> open;  // the bar, then the drop-down, then a sub-menu
  std::string why;
  bool ok = ForEachResourceLine(text, error, [&](int lineNo, const std::vector<ResourceToken>& t) {
    auto fail = [&](const std::string& msg) {
      why = "line " + std::to_string(lineNo) + ": " + msg;
      return false;
    };
    const std::string& key = t[0].text;
    if (t[0].kind != ResourceToken::Word) return fail("expected a keyword");
    if (key == "menu") {
      if (bar) return fail("second menu statement");
      if (t.size() != 2 || t[1].kind != ResourceToken::Text) return fail("menu needs a name");
      bar = std::make_unique<Menu>(t[1].text);
      open.push_back(bar.get());
      return true;
    }
    if (!bar) return fail("the menu must start with a menu statement");
    if (key == "popup") {
      if (t.size() != 2 || t[1].kind != ResourceToken::Text) return fail("popup needs a title");
      if (open.size() >= 3) return fail("sub-menus nest only one level");
      auto sub = std::make_unique<Menu>(t[1].text);
      // Taken before the move below, which leaves sub empty.
      Menu* raw = sub.get();
      open.back()->AppendSubMenu(t[1].text, std::move(sub));
      open.push_back(raw);
      return true;
    }
    if (key == "end") {
      if (t.size() != 1) return fail("end takes nothing");
      // With only the bar open there is nothing to close; popping it would leave open empty for
      // the next statement's back().
      if (open.size() < 2) return fail("end without popup");
      open.pop_back();
      return true;
    }
    // From here on a drop-down must be open, so nothing but popups can stand directly on the bar.
    // An unknown word at that level gets this message too.
    if (open.size() < 2) return fail(key + " outside a popup");
    if (key == "item") {
      if (t.size() != 3 || t[1].kind != ResourceToken::Number || t[2].kind != ResourceToken::Text ||
          t[1].value <= 0 || t[1].value > 65535)
        return fail("item needs an id from 1 to 65535 and a text");
      open.back()->Append(int(t[1].value), t[2].text);
      return true;
    }
    if (key == "separator") {
      if (t.size() != 1) return fail("separator takes nothing");
      open.back()->AppendSeparator();
      return true;
    }
    return fail("unknown statement " + key);
  });
  if (!ok) {
    // An empty why means the callback refused nothing, so the message ForEachResourceLine left in
    // error is kept.
    if (!why.empty()) error = why;
    return nullptr;
  }
  if (!bar) {
    error = "no menu statement";
    return nullptr;
  }
  // Only the bar itself may still be open at the end of the text.
  if (open.size() != 1) {
    error = "popup without end";
    return nullptr;
  }
  return bar;
}

std::unique_ptr<Menu> LoadMenuResource(std::string_view name, std::string* error) {
  std::string why;
  auto bytes = FindResource(ResourceType::Menu, name);
  std::unique_ptr<Menu> m;
  if (!bytes)
    why = "no menu named " + std::string(name);
  else
    m = ParseMenu(*bytes, why);
  // Written on success as well, so a message from an earlier call does not linger.
  if (error) *error = why;
  return m;
}

Menu* FindDropDown(const Menu& bar, int menuNumber) {
  for (int i = 0; i < bar.Count(); ++i) {
    Menu* d = bar.SubMenu(i);
    if (!d || d->Count() == 0) continue;
    int first = d->ItemId(0);
    // Matches by id, not by place in the bar: a first id of 301 gives 3. A separator (0) or
    // sub-menu (-1) in first place is ruled out, as either would divide to 0.
    if (first > 0 && first / 100 == menuNumber) return d;
  }
  return nullptr;
}

MenuLabel SplitMenuText(std::string_view text) {
  MenuLabel out;
  std::size_t tab = text.find('\t');
  std::string_view left = text.substr(0, tab);
  if (tab != std::string_view::npos) out.hint = std::string(text.substr(tab + 1));
  for (std::size_t i = 0; i < left.size(); ++i) {
    char c = left[i];
    // "Save &As\tF12" gives the label "Save As", mnemonic 'a' at index 5 and the hint "F12". Only
    // the first marked letter counts, though later markers are dropped too; a lone "&" at the end
    // stays in the label.
    if (c == '&' && i + 1 < left.size()) {
      ++i;
      if (left[i] != '&' && out.mnemonic == 0) {
        out.mnemonicIndex = static_cast<int>(out.label.size());
        char m = left[i];
        out.mnemonic = (m >= 'A' && m <= 'Z') ? char(m - 'A' + 'a') : m;
      }
      out.label += left[i];
      continue;
    }
    out.label += c;
  }
  // Trailing blanks before a hint ("&Undo \tCtrl+Z") are not part of the label.
  while (!out.label.empty() && out.label.back() == ' ' && !out.hint.empty()) out.label.pop_back();
  return out;
}

}  // namespace plat
