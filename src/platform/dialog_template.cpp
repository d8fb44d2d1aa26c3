// Reader of the dialog template text format (described in dialog_template.h).
#include "platform/dialog_template.h"

#include "platform/resource.h"
#include "platform/resource_text.h"

namespace plat {
namespace {

// Turns the line-based text of a dialog into a DialogTemplate record. LoadDialogTemplate fetches
// the text from the resources and hands it to ParseDialogTemplate, which runs one callback per
// tokenised line and looks keywords up in the word tables below. The callback accepts nothing
// before the dialog statement. Radio groups are settled in a pass after the last line, because
// they depend on the order of neighbouring controls.
struct KindWord {
  const char* word;
  ControlKind kind;
  uint32_t flags;
};

// The flags are only a starting value that the flag words on a line then change. Radio buttons
// start without a Tab stop because theirs depends on their place in a group.
constexpr KindWord kKinds[] = {
    {"static", ControlKind::Static, 0},
    {"ctext", ControlKind::Static, kCtlCentre},
    {"rtext", ControlKind::Static, kCtlRight},
    {"edit", ControlKind::Edit, kCtlTabStop},
    {"pushbutton", ControlKind::PushButton, kCtlTabStop},
    {"defpushbutton", ControlKind::PushButton, kCtlTabStop | kCtlDefault},
    {"checkbox", ControlKind::CheckBox, kCtlTabStop},
    {"radiobutton", ControlKind::RadioButton, 0},
    {"groupbox", ControlKind::GroupBox, 0},
    {"hscrollbar", ControlKind::ScrollBar, 0},
    {"vscrollbar", ControlKind::ScrollBar, kCtlVertical},
    {"icon", ControlKind::Icon, 0},
    {"frame", ControlKind::Frame, 0},
    {"listbox", ControlKind::ListBox, kCtlTabStop},
};

struct FlagWord {
  const char* word;
  uint32_t set;
  uint32_t clear;
};

constexpr FlagWord kFlags[] = {
    {"hidden", kCtlHidden, 0},     {"disabled", kCtlDisabled, 0}, {"group", kCtlGroup, 0},
    {"tabstop", kCtlTabStop, 0},   {"notabstop", 0, kCtlTabStop}, {"readonly", kCtlReadOnly, 0},
    {"right", kCtlRight, 0},       {"centre", kCtlCentre, 0},     {"password", kCtlPassword, 0},
    {"sort", kCtlSort, 0},         {"uppercase", kCtlUpperCase, 0},
    {"noborder", kCtlNoBorder, 0},
};

struct StyleWord {
  const char* word;
  uint32_t bit;
};

constexpr StyleWord kStyles[] = {
    {"popup", kDlgPopup}, {"modalframe", kDlgModalFrame}, {"caption", kDlgCaption}, {"sysmenu", kDlgSysMenu},
    {"hidden", kDlgHidden}};

bool IsNumber(const ResourceToken& t) { return t.kind == ResourceToken::Number; }

}  // namespace

// Duplicate ids are not rejected by the parser, so the first match in Tab order wins. The pointer
// refers into controls and dangles once that vector is changed or destroyed.
const ControlTemplate* DialogTemplate::Find(int id) const {
  for (const ControlTemplate& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// The record is reset first and filled as lines are read, so after a failure it may hold the part
// parsed before the bad line.
bool ParseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error) {
  out = DialogTemplate();
  bool haveHeader = false;
  // Holds the callback's own reason apart from error, which ForEachResourceLine is also given.
  std::string why;
  bool ok = ForEachResourceLine(text, error, [&](int lineNo, const std::vector<ResourceToken>& t) {
    auto fail = [&](const std::string& msg) {
      why = "line " + std::to_string(lineNo) + ": " + msg;
      return false;
    };
    if (t[0].kind != ResourceToken::Word) return fail("expected a keyword");
    const std::string& key = t[0].text;
    if (key == "dialog") {
      if (haveHeader) return fail("second dialog statement");
      if (t.size() != 6 || t[1].kind != ResourceToken::Text || !IsNumber(t[2]) || !IsNumber(t[3]) ||
          !IsNumber(t[4]) || !IsNumber(t[5]))
        return fail("dialog needs a name, x, y, width and height");
      out.name = t[1].text;
      out.x = int(t[2].value), out.y = int(t[3].value), out.cx = int(t[4].value), out.cy = int(t[5].value);
      haveHeader = true;
      return true;
    }
    if (!haveHeader) return fail("the template must start with a dialog statement");
    if (key == "caption") {
      if (t.size() != 2 || t[1].kind != ResourceToken::Text) return fail("caption needs one text");
      out.caption = t[1].text;
      return true;
    }
    // Bits accumulate, so several style lines add up.
    if (key == "style") {
      for (std::size_t i = 1; i < t.size(); ++i) {
        bool found = false;
        for (const StyleWord& s : kStyles)
          if (t[i].text == s.word) out.style |= s.bit, found = true;
        if (!found) return fail("unknown style " + t[i].text);
      }
      return true;
    }
    // Without a font statement the defaults of DialogTemplate stay in force.
    if (key == "font") {
      if (t.size() != 3 || !IsNumber(t[1]) || t[2].kind != ResourceToken::Text || t[1].value <= 0)
        return fail("font needs a point size and a face");
      out.fontPoints = int(t[1].value);
      out.fontFace = t[2].text;
      return true;
    }
    // A matching kind returns from inside the loop, so falling out of it means the keyword is
    // unknown.
    for (const KindWord& k : kKinds) {
      if (key != k.word) continue;
      if (t.size() < 7 || !IsNumber(t[1]) || t[2].kind != ResourceToken::Text || !IsNumber(t[3]) ||
          !IsNumber(t[4]) || !IsNumber(t[5]) || !IsNumber(t[6]))
        return fail(key + " needs an id, a text, x, y, width and height");
      ControlTemplate c;
      c.kind = k.kind;
      c.id = int(t[1].value);
      c.text = t[2].text;
      c.x = int(t[3].value), c.y = int(t[4].value), c.cx = int(t[5].value), c.cy = int(t[6].value);
      if (c.cx < 0 || c.cy < 0) return fail("negative size");
      c.flags = k.flags;
      // Flag words start at token 7 and apply from left to right, so the later of two opposing
      // words wins. An edit starts with kCtlTabStop; "notabstop" clears it, and a following
      // "tabstop" would set it again.
      for (std::size_t i = 7; i < t.size(); ++i) {
        bool found = false;
        for (const FlagWord& f : kFlags)
          if (t[i].text == f.word) c.flags = (c.flags | f.set) & ~f.clear, found = true;
        if (!found) return fail("unknown flag " + t[i].text);
      }
      out.controls.push_back(std::move(c));
      return true;
    }
    return fail("unknown statement " + key);
  });
  if (!ok) {
    // An empty reason means the callback rejected nothing, so the text already in error is kept.
    if (!why.empty()) error = why;
    return false;
  }
  if (!haveHeader) {
    error = "no dialog statement";
    return false;
  }
  // The first radio button of each group is its Tab stop.
  bool groupOpen = false;
  // A control of another kind closes the group. For radio buttons A, B and C with "group" on C, A
  // opens a group, B joins it and C opens the next, so A and C get both flags.
  for (ControlTemplate& c : out.controls) {
    bool starts = (c.flags & kCtlGroup) != 0;
    if (c.kind == ControlKind::RadioButton) {
      if (starts || !groupOpen) c.flags |= kCtlTabStop | kCtlGroup;
      groupOpen = true;
    } else {
      groupOpen = false;
    }
  }
  return true;
}

// When the name is not found, out is left untouched; parse errors pass through with their line
// number.
bool LoadDialogTemplate(std::string_view name, DialogTemplate& out, std::string& error) {
  auto bytes = FindResource(ResourceType::Dialog, name);
  if (!bytes) {
    error = "no dialog template named " + std::string(name);
    return false;
  }
  return ParseDialogTemplate(*bytes, out, error);
}

}  // namespace plat
