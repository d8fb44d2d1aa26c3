// The worksheet commands' small dialogs.
#include "wswindow/ws_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/strings.h"
#include "ui/frame.h"
#include "ui/window_table.h"
#include "worksheet/rcf.h"
#include "worksheet/ws.h"
#include "wswindow/wswdw.h"

// ---- SORTTYPE --------------------------------------------------------------------------

SORTTYPE::SORTTYPE() {
  DisableAllWindows();
  if (!Create("SortOptionsModal", 0)) {
    EnableAllWindows();
    return;
  }
  Centre();
  Show();
  // Preselecting the first button of each group means OK without any choice gives Type 0 and Order
  // 0.
  SelectRadio(3, 5, 3);
  SelectRadio(6, 7, 6);
  Exec();
  EnableAllWindows();
  // OnCommand already destroys the window on OK or Cancel; this covers an Exec that ends with the
  // window still up.
  if (hwnd) Destroy();
}

void SORTTYPE::OnCommand(int id) {
  if (id != 1 && id != 2) return;
  Result = id;
  // The radios must be read before Destroy. Ids 3 to 5 become Type 0 to 2 and ids 6 and 7 become
  // Order 0 and 1, so buttons 5 and 7 give Type 2, Order 1. No checked button counts as the first.
  const int type = GetCheckedRadio(3, 5), order = GetCheckedRadio(6, 7);
  Type = type ? type - 3 : 0;
  Order = order ? order - 6 : 0;
  Done(id);
  Destroy();
}

// ---- EDITTEXT ----------------------------------------------------------------------------

std::string InsertColumnLetter(const std::string& text, int caret, char letter, int size) {
  // A caret outside the text is clamped to its nearest end. With "A+B", caret 2 and letter C the
  // result is "A+(C)B".
  const size_t at = std::min(text.size(), static_cast<size_t>(std::max(caret, 0)));
  std::string result = text.substr(0, at) + "(" + letter + ")" + text.substr(at);
  // One byte is kept for the terminator, so that 6-character result needs size 7. Testing size
  // first keeps size - 1 from wrapping to a huge unsigned limit.
  if (size <= 0 || result.size() > static_cast<size_t>(size - 1)) return text;
  return result;
}

EDITTEXT::EDITTEXT(char* text, int size, int x, int y, WS* sheet) : Text(text), Size(size), Sheet(sheet) {
  DisableAllWindows();
  // Filling makes OnCommand ignore commands raised while the box is loaded, so loading neither
  // rewrites Text nor recalculates.
  Filling = 1;
  if (!Create("EditTextModal", 0)) {
    EnableAllWindows();
    return;
  }
  SetItemText(3, Text);
  // The cap of 79 matches the 80-byte buffer OnCommand reads into, even when the caller's buffer
  // is larger.
  SetEditLimit(3, std::min(Size - 1, 79));
  Filling = 0;
  MoveTo(x, y);
  Exec(3);
  EnableAllWindows();
  if (hwnd) Destroy();
}

void EDITTEXT::OnCommand(int id) {
  if (Filling) return;
  if (id == 3) {
    char buffer[80] = {};
    GetItemText(3, buffer);
    // Each change goes straight into the caller's buffer, so there is no earlier text to go back
    // to when the dialog ends.
    std::snprintf(Text, static_cast<size_t>(Size), "%s", buffer);
    if (Sheet && Sheet->CurrentColumn >= 1) Sheet->RecalcRange(Sheet->CurrentColumn, Sheet->CurrentColumn, 1, Sheet->Rows);
    return;
  }
  if (id == 4) {
    if (!Sheet) return;
    const int caret = GetEditSelection(3);
    Disable();
    constexpr int kWidth = 30;
    const int n = Sheet->Parms.Columns();
    // Entries are fixed 30-byte slots, column c starting at (c - 1) * 30, so column 3 is at byte
    // 60. The extra slot stays zeroed after the last name.
    std::vector<char> list(static_cast<size_t>(n + 1) * kWidth, 0);
    for (int c = 1; c <= n; ++c)
      // A name longer than an entry is cut to it.
      std::snprintf(list.data() + (c - 1) * kWidth, kWidth, "%.*s", kWidth - 1,
                    Sheet->Parms.name[c][0] ? Sheet->Parms.name[c] : " ");
    int chosen = 1;
    const char* picked = PickFromList(4, list.data(), kWidth, &chosen);
    BringToTop();
    if (picked && picked[0] && chosen >= 1 && chosen <= n) {
      std::string updated = InsertColumnLetter(Text, caret, ParmsColumnLetter(chosen), std::min(Size, 80));
      // With Filling set, the edit handler skips this change, so the store and the recalculation
      // are done here instead.
      Filling = 1;
      SetItemText(3, updated.c_str());
      Filling = 0;
      std::snprintf(Text, static_cast<size_t>(Size), "%s", updated.c_str());
      // "(X)" is three characters, so a caret at 2 moves to 5, just behind the insertion.
      SetCaret(3, caret + 3);
      if (Sheet->CurrentColumn >= 1) Sheet->RecalcRange(Sheet->CurrentColumn, Sheet->CurrentColumn, 1, Sheet->Rows);
    }
    Enable();
    Resume();
    return;
  }
  if (id == 1) {
    Done(1);
    Destroy();
  }
}

// ---- AUTONUMBER --------------------------------------------------------------------------

std::string NumberingSample(int section, int withSection, const std::string& separator) {
  if (!withSection) return "99";
  char text[80];
  // Section 3 with separator "/" shows "3/99".
  std::snprintf(text, sizeof text, "%d%s99", section, separator.c_str());
  return text;
}

AUTONUMBER::AUTONUMBER(int section, int withSection, const std::string& separator)
    : Section(section), WithSection(withSection), Separator(separator) {
  helpId = 640;
  DisableAllWindows();
  if (!Create("AutonumberBillItems", 0)) {
    EnableAllWindows();
    return;
  }
  Centre();
  Show();
  Result = 0;
  CheckItem(3, WithSection);
  SetItemText(4, Separator.c_str());
  SetEditLimit(4, 9);
  Fill();
  // Result is Cancel before the dialog runs, so an end without a command is not taken as OK.
  Result = 2;
  Exec();
  EnableAllWindows();
  if (hwnd) Destroy();
}

void AUTONUMBER::Fill() {
  CheckItem(3, WithSection);
  EnableItems(4, 5, WithSection);
  SetItemTextPadded(7, NumberingSample(Section, WithSection, Separator).c_str());
}

// Any command other than OK or Cancel just rereads the controls and redraws the sample through
// Fill.
void AUTONUMBER::OnCommand(int id) {
  if (!hwnd) return;
  WithSection = IsChecked(3) ? 1 : 0;
  char text[80] = {};
  GetItemText(4, text);
  // The separator stands between numbers in a bill reference: a few
  // characters at most.
  text[9] = 0;
  Separator = text;
  if (id == 1 || id == 2) {
    Result = id;
    Done(id);
    Destroy();
    return;
  }
  Fill();
}

int WINDOWBILLITEMDIALOGS::AskNumbering(int& withSection, std::string& text) {
  int section = 0;
  if (auto* w = dynamic_cast<WSWDW*>(GetActiveWdw()))
    if (w->Sheet) section = w->Sheet->Def.Section;
  AUTONUMBER dialog(section, 1, text.empty() ? "/" : text);
  // The caller's values are written only after OK; Cancel or a dialog that could not be created
  // returns 2 and leaves them alone.
  if (dialog.Result != 1) return dialog.Result;
  withSection = dialog.WithSection;
  text = dialog.Separator;
  return 1;
}

// ---- ADDRC -------------------------------------------------------------------------------------

namespace {

struct ADDRCFIELD {
  int id;
  char* field;
  size_t size;
  int upper;
};

// Loading and reading back share this table, so a field added here takes part in both. The entries
// point into the record itself, which must outlive them.
std::vector<ADDRCFIELD> FieldsOf(RESOURCERECORD& r) {
  return {{8, r.Code, sizeof r.Code, 0},         {3, r.Description, sizeof r.Description, 0},
          {4, r.Type, sizeof r.Type, 1},         {5, r.Unit, sizeof r.Unit, 0},
          {6, r.RateText, sizeof r.RateText, 0}, {7, r.Scde, sizeof r.Scde, 1}};
}

}  // namespace

ADDRC::ADDRC(RESOURCERECORD& record, int showScde, int focusOk) : Record(record), ShowScde(showScde) {
  helpId = 450;
  DisableAllWindows();
  if (!Create("AddNewRCModal", 0)) {
    EnableAllWindows();
    Record.Clear();
    return;
  }
  Centre();
  for (const ADDRCFIELD& f : FieldsOf(Record)) {
    SetItemText(f.id, f.field);
    SetEditLimit(f.id, static_cast<int>(f.size) - 1);
  }
  if (!ShowScde) HideItems(7, 7), HideItems(10, 10);
  HideItems(16, 16);
  Show();
  FocusItem(focusOk ? 1 : 3);
  // OK with a required field blank runs the same window again with the entries kept. Code and Scde
  // may stay empty. Result is reset each round so an earlier OK cannot carry over.
  for (;;) {
    Result = 0;
    Exec();
    if (Result != 1) break;
    if (Record.Description[0] && Record.Type[0] && Record.Unit[0] && Record.RateText[0]) break;
    if (!hwnd) break;
  }
  EnableAllWindows();
  // OnCommand leaves the window standing because the loop may need it again, so it is destroyed
  // here.
  if (hwnd) Destroy();
}

void ADDRC::OnCommand(int id) {
  if (id == 2) {
    Result = 2;
    Record.Clear();
    Done(id);
    return;
  }
  if (id != 1) return;
  Result = 1;
  for (const ADDRCFIELD& f : FieldsOf(Record)) {
    // A hidden Scde box is not read, so the record keeps the value it came with.
    if (f.id == 7 && !ShowScde) continue;
    char text[80] = {};
    GetItemText(f.id, text);
    if (f.upper)
      for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    // The capitals are put back in the box so that a repeated question shows what was stored.
    if (f.upper) SetItemText(f.id, text);
    std::snprintf(f.field, f.size, "%s", text);
  }
  Done(id);
}

int AskNewResource(RESOURCERECORD& record, int showScde, int focusOk) {
  ADDRC dialog(record, showScde, focusOk);
  return dialog.Result == 1 ? 1 : 0;
}
