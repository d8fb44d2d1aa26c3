// Automation for tests, dialog and menu level: find a dialog by template
// name or title, read its controls, act on them as a user or the program
// would, answer a dialog when it opens, and read or choose menu items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog_template.h"
#include "platform/types.h"

namespace plat::automation {

struct ControlInfo {
  Hwnd hwnd = 0;
  int id = 0;
  ControlKind kind = ControlKind::Static;
  std::string className;
  std::string text;
  Rect rect;  // in the dialog's client coordinates
  bool visible = false;
  bool enabled = false;
  bool focused = false;
  bool isDefault = false;
  int check = 0;
  int selStart = 0, selEnd = 0;  // edits
  int scrollPos = 0;             // scroll bars
  std::vector<std::string> items;  // list boxes
  int curSel = -1;
};

// The topmost dialog whose template name (without regard to case) or title
// is `name`; 0 when none is open.
Hwnd FindDialog(std::string_view name);
std::vector<ControlInfo> ListControls(Hwnd dialog);
// A control by id (hwnd 0 when absent).
ControlInfo GetControl(Hwnd dialog, int id);

// As the program does: sets the text (notifications fire at once).
bool SetControlText(Hwnd dialog, int id, std::string_view text);
// Presses a button at once, as a click would end (check boxes toggle, radio
// buttons check), from inside the caller.
bool PressControl(Hwnd dialog, int id);
// Queues a mouse click at the middle of the control, as a user clicks.
bool ClickControl(Hwnd dialog, int id);
// Gives the control the focus as Tab would (an edit selects its text).
bool FocusControl(Hwnd dialog, int id);

// When a dialog whose template or title is `name` opens, presses control
// `id` (inside the loop that runs the dialog). Returns the watcher id.
int AnswerWhenOpens(std::string_view name, int id, bool once = true);
// When it opens, sets an edit's text first and then presses `id`.
int AnswerWhenOpensWithText(std::string_view name, int editId, std::string text, int id, bool once = true);

struct MenuItemState {
  int position = 0;  // from 1
  int id = 0;        // 0 separator, -1 sub-menu
  std::string text;
  bool grayed = false;
  bool checked = false;
};
// The items of the drop-down of a window's bar with that menu number.
std::vector<MenuItemState> MenuStates(Hwnd window, int menuNumber);
// Every command of the window's bar, its sub-menus included, in bar order
// (greyed ones too: the bar is not prepared).
std::vector<int> MenuCommands(Hwnd window);
// Chooses a command through the window's bar (prepared first); false when
// it is missing or greyed.
bool ChooseMenuItem(Hwnd window, int id);

}  // namespace plat::automation
