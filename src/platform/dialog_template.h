// Dialog templates: the text form kept in resources/dialogs/*.dlg and its
// parsed record. Positions and sizes are in dialog units; the dialog's
// font defines the base units (see dialog.h).
//
// Format, one statement per line ("#" starts a comment):
//   dialog "Name" x y width height
//   caption "Title"
//   style popup modalframe caption sysmenu hidden   (any of these words)
//   font points "Face"
//   <kind> id "text" x y width height [flag...]
// kinds: static, ctext, rtext (left, centred, right-aligned text), edit,
//   pushbutton, defpushbutton, checkbox, radiobutton (automatic), groupbox,
//   hscrollbar, vscrollbar, icon (text = the icon's resource id or name),
//   frame (a sunken picture frame), listbox.
// flags: hidden, disabled, group (starts a group: radio buttons up to the
//   next group flag form one group), tabstop, notabstop, readonly, right,
//   centre, password, sort, uppercase, noborder.
// Controls are in Tab order. Edits, buttons, check boxes, list boxes and the
// first radio button of a group are Tab stops unless "notabstop" is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class ControlKind {
  Static, Edit, PushButton, CheckBox, RadioButton, GroupBox, ScrollBar, Icon, Frame, ListBox,
};

// Control flags.
constexpr uint32_t kCtlHidden = 1u << 0;
constexpr uint32_t kCtlDisabled = 1u << 1;
constexpr uint32_t kCtlGroup = 1u << 2;
constexpr uint32_t kCtlTabStop = 1u << 3;
constexpr uint32_t kCtlReadOnly = 1u << 4;
constexpr uint32_t kCtlDefault = 1u << 5;   // the default push button
constexpr uint32_t kCtlRight = 1u << 6;     // right-aligned text
constexpr uint32_t kCtlCentre = 1u << 7;    // centred text
constexpr uint32_t kCtlVertical = 1u << 8;  // vertical scroll bar
constexpr uint32_t kCtlPassword = 1u << 9;
constexpr uint32_t kCtlSort = 1u << 10;     // list box keeps its items sorted
constexpr uint32_t kCtlUpperCase = 1u << 12; // edit: letters become capitals
constexpr uint32_t kCtlNoBorder = 1u << 13;  // edit drawn without its sunken frame
constexpr uint32_t kCtlNoPrefix = 1u << 11; // "&" is shown as it is (set for statics with no text)

// Dialog style words.
constexpr uint32_t kDlgPopup = 1u << 0;
constexpr uint32_t kDlgModalFrame = 1u << 1;
constexpr uint32_t kDlgCaption = 1u << 2;
constexpr uint32_t kDlgSysMenu = 1u << 3;
constexpr uint32_t kDlgHidden = 1u << 4;  // created invisible (style word "hidden")

struct ControlTemplate {
  ControlKind kind = ControlKind::Static;
  int id = 0;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  uint32_t flags = 0;
};

struct DialogTemplate {
  std::string name;
  std::string caption;
  int x = 0, y = 0, cx = 0, cy = 0;
  uint32_t style = 0;
  int fontPoints = 8;
  std::string fontFace = "MS Sans Serif";
  std::vector<ControlTemplate> controls;

  const ControlTemplate* Find(int id) const;
};

// Parses a template's text; false with a reason (naming the line) when the
// text is malformed.
bool ParseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error);

// Finds and parses the named template among the resources (name compared
// without regard to case). False when it is missing or malformed; error
// then says which.
bool LoadDialogTemplate(std::string_view name, DialogTemplate& out, std::string& error);

}  // namespace plat
