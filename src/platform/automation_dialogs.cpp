// Dialog- and menu-level automation for tests.
#include "platform/automation_dialogs.h"

#include "platform/automation.h"
#include "platform/control.h"
#include "platform/dialog.h"
#include "platform/menu_bar.h"
#include "platform/resource.h"
#include "platform/window.h"

namespace plat::automation {

// Takes the first match from the z-order, so a hidden dialog never hides a visible one below it.
// The title must match exactly, case included.
Hwnd FindDialog(std::string_view name) {
  for (Hwnd h : ZOrder()) {
    if (!IsWindowVisible(h) || !IsDialogWindow(h)) continue;
    if (SameResourceName(GetTemplateName(h), name) || GetWindowText(h) == name) return h;
  }
  return 0;
}

ControlInfo GetControl(Hwnd dialog, int id) {
  ControlInfo info;
  Hwnd c = GetDlgItem(dialog, id);
  // Without the control the defaults go back, so callers tell absence by hwnd 0; curSel stays -1.
  if (!c) return info;
  info.hwnd = c;
  info.id = id;
  info.kind = KindOfControl(c);
  info.className = GetClassName(c);
  info.text = GetWindowText(c);
  info.rect = GetDlgItemRect(dialog, id);
  info.visible = IsWindowVisible(c);
  info.enabled = IsWindowEnabled(c);
  info.focused = GetFocus() == c;
  info.isDefault = (ControlFlags(c) & kCtlDefault) != 0;
  switch (info.kind) {
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      info.check = static_cast<int>(SendMessage(c, kBmGetCheck, 0, 0));
      break;
    case ControlKind::Edit: {
      // One result carries both ends: a selection from 3 to 7 comes as 0x00070003, low word 3 and
      // high word 7.
      Lresult sel = SendMessage(c, kEmGetSel, 0, 0);
      info.selStart = static_cast<int>(LoWord(static_cast<uint64_t>(sel)));
      info.selEnd = static_cast<int>(HiWord(static_cast<uint64_t>(sel)));
      break;
    }
    case ControlKind::ScrollBar:
      info.scrollPos = static_cast<int>(SendMessage(c, kSbmGetPos, 0, 0));
      break;
    case ControlKind::ListBox: {
      int n = static_cast<int>(SendMessage(c, kLbGetCount, 0, 0));
      for (int i = 0; i < n; ++i) {
        // The message fills a std::string through its address, not a character buffer. A fresh
        // string for each row keeps one row's text out of the next.
        std::string t;
        SendMessage(c, kLbGetText, static_cast<Wparam>(i), reinterpret_cast<Lparam>(&t));
        info.items.push_back(t);
      }
      info.curSel = static_cast<int>(SendMessage(c, kLbGetCurSel, 0, 0));
      break;
    }
    default:
      break;
  }
  return info;
}

std::vector<ControlInfo> ListControls(Hwnd dialog) {
  std::vector<ControlInfo> out;
  for (Hwnd c : GetChildren(dialog))
    if (IsControl(c)) out.push_back(GetControl(dialog, GetDlgCtrlId(c)));
  return out;
}

bool SetControlText(Hwnd dialog, int id, std::string_view text) { return SetDlgItemText(dialog, id, text); }

// The click is sent, not queued, so its handlers have run by the return and may have closed the
// dialog: the handle is not used after it. True means only that the click was sent.
bool PressControl(Hwnd dialog, int id) {
  Hwnd c = GetDlgItem(dialog, id);
  if (!c || !IsWindowEnabled(c)) return false;
  SendMessage(c, kBmClick, 0, 0);
  return true;
}

bool ClickControl(Hwnd dialog, int id) {
  Hwnd c = GetDlgItem(dialog, id);
  if (!c) return false;
  Rect r = GetWindowRect(c);
  // Desktop coordinates, halves cut off: edges 100 and 181 give 140. Nothing is checked here for a
  // disabled or covered control.
  Click(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  return true;
}

bool FocusControl(Hwnd dialog, int id) {
  Hwnd c = GetDlgItem(dialog, id);
  if (!c) return false;
  SetFocus(c);
  if (KindOfControl(c) == ControlKind::Edit) SendMessage(c, kEmSetSel, 0, -1);
  return true;
}

int AnswerWhenOpens(std::string_view name, int id, bool once) {
  // The id is captured by value because the action runs after this call has returned.
  // PressControl's result is dropped, so a missing or disabled control leaves the dialog
  // unanswered.
  return OnWindowOpen(name, [id](Hwnd h) { PressControl(h, id); }, once);
}

int AnswerWhenOpensWithText(std::string_view name, int editId, std::string text, int id, bool once) {
  return OnWindowOpen(
      name,
      [editId, text, id](Hwnd h) {
        // Text goes in before the press, whose handler may read it or close the dialog.
        SetDlgItemText(h, editId, text);
        PressControl(h, id);
      },
      once);
}

std::vector<MenuItemState> MenuStates(Hwnd window, int menuNumber) {
  std::vector<MenuItemState> out;
  // Starting from the top-level window lets a caller pass a child window too.
  Menu* bar = GetWindowMenu(GetTopLevel(window));
  if (!bar) return out;
  Menu* drop = FindDropDown(*bar, menuNumber);
  if (!drop) return out;
  for (int i = 0; i < drop->Count(); ++i) {
    const MenuItem* it = drop->Item(i);
    out.push_back({i + 1, drop->ItemId(i), it->text, it->grayed, it->checked});
  }
  return out;
}

namespace {
void CollectCommands(const Menu& menu, std::vector<int>& out) {
  for (int i = 0; i < menu.Count(); ++i) {
    // Sub-menus are entered where they stand: 101, a sub-menu of 201 and 202, then 102 gives 101,
    // 201, 202, 102. Separators have id 0 and are left out.
    if (const Menu* sub = menu.SubMenu(i)) CollectCommands(*sub, out);
    else if (menu.ItemId(i) > 0) out.push_back(menu.ItemId(i));
  }
}
}  // namespace

std::vector<int> MenuCommands(Hwnd window) {
  std::vector<int> out;
  if (const Menu* bar = GetWindowMenu(GetTopLevel(window))) CollectCommands(*bar, out);
  return out;
}

bool ChooseMenuItem(Hwnd window, int id) { return ChooseMenuCommand(window, id); }

}  // namespace plat::automation
