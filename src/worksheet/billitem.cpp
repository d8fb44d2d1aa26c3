// Bill item commands of estimate sheets: numbering, description reflow and
// the unit-position spacing.
#include "worksheet/billitem.h"

#include <cstdio>
#include <cstring>

#include "worksheet/clip_services.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

using formula::CellText;

namespace {

BILLITEMDIALOGS gDefaultDialogs;
// Never null: SetBillItemDialogs puts the default back when it is given null, so BillItemDialogs
// can dereference it unchecked. The pointer does not own its target, which must stay alive while
// it is set.
BILLITEMDIALOGS* gCurrentDialogs = &gDefaultDialogs;

bool IsStyle(unsigned char c) { return c >= 1 && c <= 8; }
// Of the style codes 1 to 8 the even ones count as underlined: 2 gives (2 - 1) & 1 = 1, while 1
// gives 0.
bool IsUnderlined(unsigned char c) { return IsStyle(c) && ((c - 1) & 1); }

// The selection of the sheet's window: 1 with its first and last row.
int SelectedRows(WS& sheet, int& first, int& last) {
  if (!sheet.Window) return 0;
  int c1 = 0, c2 = 0;
  if (!sheet.Window->Selection(c1, c2, first, last)) return 0;
  // The callers walk downwards from first to last, so a selection that comes back in reverse order
  // is turned round here.
  if (first > last) std::swap(first, last);
  return first >= 1;
}

}  // namespace

// An answer other than 1 makes NumberSectionItems stop, so with these default dialogs it numbers
// nothing.
int BILLITEMDIALOGS::AskNumbering(int&, std::string&) { return 0; }
BILLITEMDIALOGS& BillItemDialogs() { return *gCurrentDialogs; }
void SetBillItemDialogs(BILLITEMDIALOGS* dialogs) { gCurrentDialogs = dialogs ? dialogs : &gDefaultDialogs; }

// Skips blank descriptions from row on, then gathers the filled ones up to the next blank. Returns
// 0 when no filled row is left or the sheet has no description column. Callers pass next back in
// as row; past the last row that gives 0 and ends their loops.
int ReadBillItem(WS& sheet, int row, BILLITEMRUN& item, int& next) {
  item = BILLITEMRUN();
  int r = row;
  while (r <= sheet.Rows && CellText(sheet, r, sheet.DESCRIPTION).empty()) ++r;
  if (r > sheet.Rows || !sheet.DESCRIPTION) return 0;
  item.First = r;
  // A longer run is split: 75 filled rows give an item of 60 lines, and the next call returns the
  // other 15 as an item of their own.
  while (r <= sheet.Rows && item.Lines.size() < 60) {
    std::string text = CellText(sheet, r, sheet.DESCRIPTION);
    if (text.empty()) break;
    item.Lines.push_back(text);
    ++r;
  }
  next = r;
  return 1;
}

// Returns 0 for an ordinary item, 1 for a heading and 2 for a heading mainly in capitals. The text
// must be underlined or bracketed from its first character to its last.
int BillItemHeadingType(const std::vector<std::string>& lines) {
  if (lines.empty() || lines[0].empty() || lines.back().empty()) return 0;
  const unsigned char f = lines[0][0], l = lines.back().back();
  bool heading = false;
  // The text ends without an underline code, so the last line must itself start underlined and
  // hold no code that ends the underlining.
  if (IsUnderlined(f) && !IsUnderlined(l)) {
    const std::string& last = lines.back();
    if (!IsUnderlined(static_cast<unsigned char>(last[0]))) return 0;
    for (size_t i = 1; i < last.size(); ++i)
      if (IsStyle(static_cast<unsigned char>(last[i])) && !IsUnderlined(static_cast<unsigned char>(last[i]))) return 0;
    heading = true;
  } else if ((IsUnderlined(f) && IsUnderlined(l)) || (f == '[' && l == ']')) {
    heading = true;
  }
  if (!heading) return 0;
  const std::string body = lines[0].substr(1);
  int upper = 0;
  for (char c : body)
    if (c >= 'A' && c <= 'Z') ++upper;
  // Integer division makes this more than half of the first line after its opening character: 6
  // capitals in 10 give 1, so type 2, but 5 in 10 give 2, so type 1.
  return upper > 0 && static_cast<int>(body.size()) / upper < 2 ? 2 : 1;
}

// Pulls words up from each following line while they fit. An overlong line is not split, so the
// line count can shrink but never grow.
void ReflowBillItemText(std::vector<std::string>& lines, int width) {
  if (lines.size() < 2) return;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    for (;;) {
      std::string& a = lines[i];
      std::string& b = lines[i + 1];
      if (b.find(' ') == std::string::npos && !b.empty() && a.size() + b.size() >= static_cast<size_t>(width)) break;
      if (b.empty()) {
        // An emptied line is dropped, and the loop goes on filling line i from the one that moved
        // up.
        lines.erase(lines.begin() + static_cast<long>(i) + 1);
        if (i + 1 >= lines.size()) break;
        continue;
      }
      size_t blank = b.find(' ');
      std::string word = blank == std::string::npos ? b : b.substr(0, blank);
      // Leaves room for the joining blank: at width 20, 14 characters take a word of 5 (14 + 1 + 5
      // = 20) but not one of 6. Style codes count as characters too.
      if (a.size() + word.size() >= static_cast<size_t>(width)) break;
      a += ' ';
      a += word;
      if (blank == std::string::npos) {
        b.clear();
        continue;
      }
      // A style code in force carries over the break.
      char style = 0;
      for (char c : a)
        if (IsStyle(static_cast<unsigned char>(c))) style = c;
      b.erase(0, blank + 1);
      if (style) b.insert(b.begin(), style);
    }
    // Brackets become underline codes 2 and 1 in every line but the last, which keeps its
    // brackets.
    if (i + 1 < lines.size())
      for (char& c : lines[i]) {
        if (c == '[') c = 2;
        else if (c == ']') c = 1;
      }
  }
}

void WS::NumberSectionItems() {
  int first = 0, last = 0;
  if (Kind != WSK_ESTIMATE || !SelectedRows(*this, first, last)) return;
  int withSection = 0;
  std::string text = "/";
  if (BillItemDialogs().AskNumbering(withSection, text) != 1) return;
  char prefix[80] = {};
  if (withSection) std::snprintf(prefix, sizeof prefix, "%d%s", Def.Section, text.c_str());
  Services().BeginWait();
  int n = 1, row = first, next = 0;
  BILLITEMRUN item;
  while (ReadBillItem(*this, row, item, next) && item.First <= last) {
    if (!BillItemHeadingType(item.Lines)) {
      // Headings get no number and use none up. With section 3 and the text "/", the items become
      // 3/1, 3/2 and so on, starting from 1 at each run.
      std::string reference = std::string(prefix) + std::to_string(n++);
      SetCellText(reference.c_str(), item.First, BQREF);
    }
    row = next;
  }
  if (Window) Window->RefreshTotals();
  Services().EndWait();
}

void WS::ReflowItemDescriptions() {
  int first = 0, last = 0;
  if (!DESCRIPTION || ReadOnly || !SelectedRows(*this, first, last)) return;
  if (Window) Window->ClearCellSelection();
  const int width = Parms.width[DESCRIPTION] - 1;
  int row = first, next = 0;
  BILLITEMRUN item;
  // An item belongs to the selection when it starts there, even if it ends below it.
  while (ReadBillItem(*this, row, item, next) && item.First <= last) {
    std::vector<std::string> lines = item.Lines;
    int count = static_cast<int>(lines.size());
    ReflowBillItemText(lines, width > 0 ? width : 1);
    const int f = item.First;
    // Fewer lines: the top rows go, their other cells move down.
    while (static_cast<int>(lines.size()) < count) {
      // Filled cells overwrite those of the row below and empty ones are skipped, so that row's
      // own values survive where the top row has none. This has to happen before DeleteRow removes
      // row f.
      for (int c = 1; c <= Parms.Columns(); ++c) {
        std::string cell = CellText(*this, f, c);
        if (!cell.empty() && c != DESCRIPTION) SetCellText(cell.c_str(), f + 1, c);
      }
      GotoRow(f);
      DeleteRow();
      // The rows below have moved up by one, so the selection's end moves with them; otherwise the
      // loop would run into items that were not selected.
      --last;
      --count;
    }
    // More lines: new rows go in at the top of the item, so the next item
    // keeps its rows; the first row's other cells move up with it.
    while (static_cast<int>(lines.size()) > count) {
      GotoRow(f);
      if (!InsertRow()) break;
      for (int c = 1; c <= Parms.Columns(); ++c) {
        if (c == DESCRIPTION) continue;
        std::string cell = CellText(*this, f + 1, c);
        if (cell.empty()) continue;
        SetCellText(cell.c_str(), f, c);
        SetCellText("", f + 1, c);
      }
      ++last;
      ++count;
    }
    for (int i = 0; i < count; ++i) SetCellText(lines[i].c_str(), f + i, DESCRIPTION);
    row = f + count;
  }
  WriteHeader();
  Flush();
  GotoRow(first);
  CurrentColumn = DESCRIPTION;
  if (Window) Window->RefreshTotals();
}

void WS::AskUnitPosition() {
  int choice = ClipServices().OptionsBox(wsmsg::kUnitPlacementQuestion, wsmsg::kUnitPlacementChoices);
  int first = 0, last = 0;
  if (choice == 0 || Kind != WSK_ESTIMATE || !UNIT || !SelectedRows(*this, first, last)) return;
  Services().BeginWait();
  int r = first;
  while (r < last && r <= Rows && !Services().AbortRequested()) {
    Services().Yield();
    if (CellText(*this, r, UNIT).empty()) {
      ++r;
      continue;
    }
    Services().StatusLine(0, std::to_string(r));
    // Choice 1 puts a blank row above each row with a unit. With a unit in row 5, the blank takes
    // row 5, the unit moves to 6 and the scan resumes at 7; stepping by one would meet the same
    // unit again.
    if (choice == 1) {
      GotoRow(r);
      InsertRow();
      r += 2;
      ++last;
    } else {
      ++r;
      // The other choice puts the blank row below the unit, and only where the next row has a
      // description or unit, so an existing gap is not widened.
      if (r <= Rows && (!CellText(*this, r, DESCRIPTION).empty() || !CellText(*this, r, UNIT).empty())) {
        GotoRow(r);
        InsertRow();
        ++last;
        ++r;
      }
    }
  }
  if (Window) Window->RefreshTotals();
  Services().EndWait();
  // Also reached after an abort, since the rows inserted until then stay in the sheet.
  WriteHeader();
  Flush();
}

void WS::EndEditIfActive() {
  // EndEdit sets SlotIndex to -1 for a sheet without a parent, so a sheet already ended that way
  // is left alone.
  if (SlotIndex >= 0) EndActiveEdit();
}
