// Dialogs made from templates: creation by template name, the dialog
// procedure and its results, the keyboard interface (Tab order, Enter for
// the default button, Esc for Cancel, arrows in radio groups, mnemonics),
// modal runs, and the control helpers the program's dialogs use.
//
// Dialog units: the template's font defines the base units, the average
// character width (of the 52 letters, rounded) and the character height;
// x units are a quarter of the width, y units an eighth of the height.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/control.h"
#include "platform/dialog_template.h"
#include "platform/message.h"
#include "platform/types.h"

namespace plat {

// The dialog procedure: returns non-zero when it handled the message.
// WM_INITDIALOG: wParam the control about to get the focus, lParam the
// creation parameter; a non-zero result lets the dialog focus that control.
// Messages it leaves get the default dialog handling: WM_CLOSE posts a
// WM_COMMAND with kIdCancel; the background is the face colour.
using DialogProc = std::function<Lresult(Hwnd, uint32_t, Wparam, Lparam)>;

// Base units of the dialog font (pixels).
Size DialogBaseUnits();
// Dialog units to pixels with the base units of `dialog` (0: the default).
Rect MapDialogRect(Hwnd dialog, const Rect& units);

// Creates a dialog from the named template (modeless; visible unless the
// template says "hidden"). Returns 0 when the template is missing or
// malformed, with the reason in *error; no window then exists.
Hwnd CreateDialogFromTemplate(std::string_view templateName, Hwnd owner, DialogProc proc,
                              Lparam initParam = 0, std::string* error = nullptr);
// The same from a parsed template (the common dialogs build theirs).
Hwnd CreateDialogIndirect(const DialogTemplate& tpl, Hwnd owner, DialogProc proc, Lparam initParam = 0);

// Ends a modal run of the dialog with a result (the window stays until the
// runner destroys it).
bool EndDialog(Hwnd dialog, intptr_t result);
// Runs messages until EndDialog (or WM_QUIT, which is left queued, or the
// dialog is destroyed); returns the result, or -1 when the dialog vanished.
intptr_t RunModalDialog(Hwnd dialog);
// Creates, disables the owner (counted), runs, re-enables and destroys.
// Returns -1 when the template cannot be made.
intptr_t DialogBox(std::string_view templateName, Hwnd owner, DialogProc proc, Lparam initParam = 0,
                   std::string* error = nullptr);

// The keyboard interface: handles the message when it belongs to the
// dialog or one of its controls (translating and dispatching what it does
// not consume itself) and returns true; false for other windows' messages.
bool IsDialogMessage(Hwnd dialog, const Msg& msg);
bool IsDialog(Hwnd hwnd);  // made by this module
const DialogTemplate* TemplateOf(Hwnd dialog);

// Focus moves (as Tab and Shift+Tab do); the control given focus, or 0.
Hwnd NextTabStop(Hwnd dialog, Hwnd from, bool previous);
// The default push button's id (the template's, or the one set since).
int GetDefaultId(Hwnd dialog);
void SetDefaultId(Hwnd dialog, int id);

// Moves a dialog to the middle of the desktop (the common dialogs open so).
void CentreDialog(Hwnd dialog);

// Control helpers by id.
bool SetDlgItemText(Hwnd dialog, int id, std::string_view text);
std::string GetDlgItemText(Hwnd dialog, int id);
Lresult SendDlgItemMessage(Hwnd dialog, int id, uint32_t msg, Wparam w, Lparam l);
bool CheckDlgButton(Hwnd dialog, int id, int state);
int IsDlgButtonChecked(Hwnd dialog, int id);
// Unchecks first..last, then checks id (none when 0).
bool CheckRadioButton(Hwnd dialog, int first, int last, int id);
bool ShowDlgItems(Hwnd dialog, int first, int last, bool show);
bool EnableDlgItems(Hwnd dialog, int first, int last, bool enable);
// The control's rectangle in the dialog's client coordinates.
Rect GetDlgItemRect(Hwnd dialog, int id);

}  // namespace plat
