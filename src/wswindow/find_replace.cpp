// Find and replace in a worksheet window. The search settings are one block
// shared by every window (SearchState); a hit is this window's own only
// while OwnHit is set, so a replacement never splices at a hit that another
// window, an edited search text or a failed search left behind.
#include "wswindow/find_replace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/window.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

namespace {

// A stored text holds at most 39 characters, which leaves the last byte of the 40-byte fields for
// the terminator.
constexpr size_t kSearchTextMax = 39;

// The cast matters because toupper is undefined for negative values, which characters above 0x7f
// have where char is signed.
int Upper(int c) { return std::toupper(static_cast<unsigned char>(c)); }

// Copies with both a precision and a size limit, so longer text is cut to 39 characters and always
// terminated; null stores an empty text.
void StoreText(char (&field)[40], const char* text) {
  std::snprintf(field, sizeof field, "%.*s", static_cast<int>(kSearchTextMax), text ? text : "");
}

// A cell text that begins with a backquote is a link. FindNext passes over such cells and the
// replace methods leave them alone.
int IsLinkText(const char* text) { return text && text[0] == '`'; }

}  // namespace

int MatchesAt(const std::string& text, size_t offset, const std::string& search, int matchCase) {
  // The offset is compared with the size before the subtraction, because an unsigned difference
  // would wrap. With 5 characters of text, offset 3 and a 3-character search, only 2 remain and
  // the answer is 0.
  if (search.empty() || offset > text.size() || text.size() - offset < search.size()) return 0;
  for (size_t i = 0; i < search.size(); ++i) {
    int a = static_cast<unsigned char>(text[offset + i]), b = static_cast<unsigned char>(search[i]);
    if (matchCase ? a != b : Upper(a) != Upper(b)) return 0;
  }
  return 1;
}

// Works from left to right over the original text and builds a new string. Replacing "aa" in "aaa"
// with "b" gives "ba": the match at 0 moves on to 2, where one character is left and is copied.
std::string ReplaceAllOccurrences(const std::string& text, const std::string& search, const std::string& replacement,
                                  int matchCase) {
  // An empty search would never advance through the text, so it returns the text unchanged.
  if (search.empty()) return text;
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    if (MatchesAt(text, at, search, matchCase)) {
      out += replacement;
      at += search.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

// ---- searching -------------------------------------------------------------------------

void WSWDW::Find(const char* text) {
  // Turns the selection into the shared search range and runs the dialog, whose buttons call back
  // into FindNext, ReplaceCurrentMatch and ReplaceAll. A resource picker searches from RC to
  // DESCRIPTION over all rows; another window uses its selection or, without one, the whole
  // current column.
  if (!Sheet) return;
  WS& s = *Sheet;
  TraceLine("<Find>", 1);
  EraseCursor();
  SEARCHSTATE& st = SearchState();
  // An empty or null text keeps the previous search text.
  if (text && text[0]) StoreText(st.searchText, text);
  if (s.Kind == WSK_RESOURCESELECT) {
    int rc = std::max(1, s.FindColumn("RC"));
    int description = s.FindColumn("DESCRIPTION");
    // Keeps the range from running backwards when DESCRIPTION is not found or stands before RC.
    if (description < rc) description = rc;
    StartSelection(rc, 1);
    ExtendSelection(description, std::max(1, s.Rows));
  } else if (!selection.selecting) {
    StartSelection(s.CurrentColumn, 1);
    ExtendSelection(s.CurrentColumn, std::max(1, s.Rows));
  }
  st.firstColumn = selection.minColumn;
  st.lastColumn = selection.maxColumn;
  st.firstRow = selection.minRow;
  st.lastRow = selection.maxRow;
  st.hitRow = s.CurrentRow;
  // The FIND constructor takes one step of the direction off this column, and FindNext adds it
  // again. With first column 3 and direction 1 the state goes to 2, and the first search starts at
  // column 3 itself.
  st.hitColumn = st.firstColumn;
  OwnHit = 0;
  { FIND dialog(this); }
  // Commands given in the dialog can close this window, so it is checked before members are used
  // again.
  if (!WindowAlive(this) || !Sheet) return;
  ClearCellSelection();
  DrawCursor();
}

void WSWDW::RepeatFind() {
  if (!Sheet) return;
  TraceLine("<Repeat Find>", 1);
  // Only the row comes from the cursor; the column goes on from the one in the shared state, and
  // the range is that of the last Find.
  SearchState().hitRow = Sheet->CurrentRow;
  FindNext(SearchState().direction);
}

// Scans the stored range cell by cell from one column beyond the last hit, and takes one hit per
// cell. At the end of a row it goes on in the next row in direction d; it does not wrap at the end
// of the range. Returns 1 with the hit current and highlighted, or 0 with the cursor put back.
int WSWDW::FindNext(int d) {
  if (!Sheet) return 0;
  WS& s = *Sheet;
  SEARCHSTATE& st = SearchState();
  const int keepRow = s.CurrentRow, keepColumn = s.CurrentColumn;
  if (!st.searchText[0]) return 0;
  // Anything but a negative value counts as forward, so the steps below are exactly 1 or -1.
  d = d < 0 ? -1 : 1;
  if (s.CurrentRow >= 1) DrawCell(s.CurrentRow, s.CurrentColumn, 0);
  EraseCursor();
  OwnHit = 0;
  int r = st.hitRow, c = st.hitColumn + d;
  // The range was stored when Find ran, and the sheet may have fewer rows by now.
  const int lastRow = std::min(st.lastRow, s.Rows);
  while (r >= st.firstRow && r <= lastRow) {
    while (c >= st.firstColumn && c <= st.lastColumn) {
      // The search is limited to a single cell so that a hit points into that cell's text, which
      // the offset below depends on.
      const char* hit = s.FindText(st.searchText, r, r, c, c, 0);
      if (hit && hit[0] && !IsLinkText(s.CellPtr(c))) {
        st.hitRow = r;
        st.hitColumn = c;
        GoToCell(r, c);
        MatchColumn = c;
        // The offset is where the match starts in the cell: a hit on "PIPE" in "CONC PIPE" gives
        // 5. HitWindowValid tests the text there again, and ReplaceCurrentMatch cuts there.
        MatchOffset = static_cast<int>(hit - s.CellPtr(c));
        OwnHit = 1;
        HighlightMatch();
        return 1;
      }
      c += d;
    }
    // The new row is entered at its far end when searching backwards, at its first column when
    // searching forwards.
    c = d < 0 ? st.lastColumn : st.firstColumn;
    r += d;
  }
  // After a failed search the column still moves one step. From a hit in column 4 a failed forward
  // search leaves 5, so a backward search then starts at 4 and meets that hit again.
  st.hitColumn += d;
  // The scan may have moved the sheet's current row, so row and column are both restored.
  if (keepRow >= 1) s.GotoRow(keepRow);
  s.CurrentColumn = keepColumn;
  MatchColumn = 0;
  Services().Inform("Not Found");
  if (WindowAlive(this)) DrawCursor();
  return 0;
}

// Confirms the hit by its position and then by its text: the shared state, the cursor and
// MatchColumn must name the same cell, and the search text must still stand at MatchOffset.
// Rereading the cell catches edits made since the hit.
int WSWDW::HitWindowValid() const {
  if (!OwnHit || !Sheet) return 0;
  const WS& s = *Sheet;
  const SEARCHSTATE& st = SearchState();
  if (st.hitRow != s.CurrentRow || st.hitColumn != s.CurrentColumn || MatchColumn != s.CurrentColumn) return 0;
  if (s.CurrentRow < 1 || s.CurrentRow > s.Rows) return 0;
  std::string text = const_cast<WS&>(s).CellPtr(s.CurrentColumn);
  if (IsLinkText(text.c_str())) return 0;
  return MatchesAt(text, static_cast<size_t>(std::max(MatchOffset, 0)), st.searchText, st.matchCase);
}

int WSWDW::ReplaceCurrentMatch() {
  if (!Sheet || SearchState().hitColumn == 0) return 0;
  // Only this window's last hit, still in the current cell and still
  // matching, is replaced; anything else is searched for first.
  if (!HitWindowValid()) return 0;
  WS& s = *Sheet;
  if (s.ReadOnly) return 0;
  const SEARCHSTATE& st = SearchState();
  std::string t = s.CellPtr(s.CurrentColumn);
  const size_t at = static_cast<size_t>(MatchOffset);
  // Joins the text before the match, the replacement and the rest. With "CONC PIPE", offset 5,
  // search "PIPE" and replacement "DUCT" the result is "CONC DUCT".
  std::string replaced = t.substr(0, at) + st.replaceText + t.substr(at + std::strlen(st.searchText));
  s.TimedBackup();
  // The undo step is taken before the cell is written, while it still holds the old text.
  PushUndo(7);
  TypingCoalesced = 0;
  s.EnterCellText(replaced.c_str());
  // The hit is used up: its offset no longer describes the new text, so another replacement needs
  // a new search.
  OwnHit = 0;
  MatchColumn = 0;
  DrawCell(s.CurrentRow, s.CurrentColumn, 0);
  LoadEditBuffer();
  return 1;
}

// Works over the range stored by Find, not the current selection, and returns the number of cells
// changed. A cell with three occurrences counts once.
int WSWDW::ReplaceAll() {
  if (!Sheet) return 0;
  WS& s = *Sheet;
  const SEARCHSTATE& st = SearchState();
  if (!st.searchText[0] || s.ReadOnly) return 0;
  // Rows removed since the range was stored are left out; if none remain, no undo step is made.
  const int lastRow = std::min(st.lastRow, s.Rows);
  if (st.firstRow > lastRow) return 0;
  s.TimedBackup();
  // One step gives the whole range back.
  PushUndo(3);
  const int keepColumn = s.CurrentColumn;
  int changed = 0;
  {
    WAITSTATE wait;
    for (int r = st.firstRow; r <= lastRow; ++r) {
      if (!s.GotoRow(r)) continue;
      for (int c = st.firstColumn; c <= st.lastColumn && c <= s.Parms.Columns(); ++c) {
        s.CurrentColumn = c;
        std::string text = s.CellPtr(c);
        if (IsLinkText(text.c_str())) continue;
        std::string result = ReplaceAllOccurrences(text, st.searchText, st.replaceText, st.matchCase);
        if (result != text) ++changed;
        s.SetCellText(result.c_str(), r, c);
      }
    }
  }
  s.CurrentColumn = keepColumn;
  OwnHit = 0;
  MatchColumn = 0;
  // Without a change the step pushed above is taken off again, so the next undo does not go to an
  // empty step.
  if (!changed) DropNewestUndo();
  InvalidateAll();
  return changed;
}

// Writes one text over whole cells of the selection, unlike ReplaceAll, which changes only the
// matching parts. Cancel, an empty text, a read-only sheet or a missing selection only puts the
// cursor back.
void WSWDW::ReplaceCellsWith() {
  if (!Sheet) return;
  WS& s = *Sheet;
  const int keepRow = s.CurrentRow, keepColumn = s.CurrentColumn;
  std::string text;
  int choice = 0;
  {
    REPLACECELLS dialog;
    text = dialog.Text;
    choice = dialog.Choice;
  }
  if (!WindowAlive(this) || !Sheet) return;
  if (s.ReadOnly || !selection.selecting || (choice != 3 && choice != 4) || text.empty()) {
    GoToCell(keepRow, keepColumn);
    return;
  }
  // A copy keeps the range fixed while the loops below move through the sheet.
  const SELECTION sel = selection;
  std::vector<int> rows;
  if (choice == 3) {
    for (int r = sel.minRow; r <= sel.maxRow && r <= s.Rows; ++r) rows.push_back(r);
  } else {
    rows = WindowProject().BillItemRows(Project, s, sel.minRow, sel.maxRow);
  }
  s.TimedBackup();
  PushUndo(3);
  {
    WAITSTATE wait;
    for (int r : rows) {
      if (!s.GotoRow(r)) continue;
      for (int c = sel.minColumn; c <= sel.maxColumn && c <= s.Parms.Columns(); ++c) {
        // Links to workups, schedules and data files stay as they are.
        if (IsLinkText(s.CellPtr(c))) continue;
        s.SetCellText(text.c_str(), r, c);
        DrawCell(r, c, 0);
      }
    }
  }
  GoToCell(keepRow, keepColumn);
}

// ---- the dialogs -----------------------------------------------------------------------

FIND::FIND(WSWDW* window) : Window(window) {
  helpId = 260;
  // The fields' change notices until they are filled are not the user's.
  Filling = 1;
  // Each way out of this constructor must call EnableAllWindows, or the program's windows stay
  // disabled.
  DisableAllWindows();
  if (!Create("FINDModal", 0)) {
    EnableAllWindows();
    return;
  }
  plat::Rect r = plat::GetWindowRect(hwnd);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Places the dialog in the lower right corner, 15 pixels above the bottom. On a 1024 by 768
  // screen a 300 by 200 dialog goes to 724, 553.
  MoveTo(plat::ScreenWidth() - w, plat::ScreenHeight() - 15 - h);
  const bool picker = window && window->Sheet && window->Sheet->Kind == WSK_RESOURCESELECT;
  // A resource picker gets no replace or case controls; it gets command 12 instead, which acts as
  // a double click in the window.
  if (picker) {
    HideItems(4, 6);
    HideItems(8, 10);
  } else {
    HideItems(12, 12);
  }
  SEARCHSTATE& st = SearchState();
  SetItemText(3, st.searchText);
  SetItemText(4, st.replaceText);
  // The box shows the opposite of the setting: checked means that case is ignored. OnCommand
  // reverses it the same way.
  CheckItem(5, st.matchCase == 0 ? 1 : 0);
  CheckItem(6, st.confirmReplace ? 1 : 0);
  Filling = 0;
  st.hitColumn -= st.direction;
  Exec(3);
  EnableAllWindows();
  // Cancel has already destroyed the dialog by this point.
  if (hwnd) Destroy();
}

void FIND::OnCommand(int id) {
  if (Filling && id != 2) return;
  SEARCHSTATE& st = SearchState();
  WSWDW* w = Window && WindowAlive(Window) ? Window : nullptr;
  char text[80] = {};
  switch (id) {
    case 1:
    case 11:
      st.direction = id == 1 ? 1 : -1;
      if (w) w->FindNext(st.direction);
      SetActive();
      break;
    case 3:
      GetItemText(3, text);
      // Must run before the new text is stored. It compares only the 39 characters that StoreText
      // keeps, so text beyond the limit does not give up the hit.
      if (std::strncmp(text, st.searchText, kSearchTextMax) != 0 && w) w->OwnHit = 0;
      StoreText(st.searchText, text);
      break;
    case 4:
      GetItemText(4, text);
      StoreText(st.replaceText, text);
      break;
    case 5: st.matchCase = IsChecked(5) ? 0 : 1; break;
    case 6: st.confirmReplace = IsChecked(6) ? 0 : 1; break;
    case 9:
      // Without a hit of this window's own in the current cell there is
      // nothing to replace yet: the press searches.
      if (w) {
        // After a replacement the search below moves on at once, so repeated presses walk through
        // the hits.
        if (st.hitColumn && w->HitWindowValid()) w->ReplaceCurrentMatch();
        w->FindNext(st.direction);
      }
      SetActive();
      break;
    case 10:
      if (w) w->ReplaceAll();
      SetActive();
      break;
    case 12:
      if (w) w->OnDoubleClick();
      break;
    case 2:
      Done(id);
      Destroy();
      return;
    default: break;
  }
  // The command may have closed the window, so the earlier test no longer suffices.
  if (w && WindowAlive(w)) w->UpdateStatusStrip();
}

// The constructor runs the dialog to its end. If it cannot be created, Text stays empty and Choice
// 0, which the caller treats like Cancel.
REPLACECELLS::REPLACECELLS() {
  DisableAllWindows();
  if (!Create("ReplaceCellContents", 0)) {
    EnableAllWindows();
    return;
  }
  Centre();
  SelectRadio(3, 4, 3);
  // 79 characters plus the terminator fill the 80-byte buffer in OnCommand.
  SetEditLimit(5, 79);
  Exec(5);
  EnableAllWindows();
  if (hwnd) Destroy();
}

void REPLACECELLS::OnCommand(int id) {
  if (id == 1) {
    char text[80] = {};
    GetItemText(5, text);
    Text = text;
    Choice = GetCheckedRadio(3, 4);
    if (Choice != 3 && Choice != 4) Choice = 3;
  } else if (id == 2) {
    Text.clear();
    Choice = 0;
  } else {
    return;
  }
  Done(id);
  Destroy();
}
