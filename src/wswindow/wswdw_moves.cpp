// Moving the shown rectangle and the cell cursor: scroll bars and wheel,
// column scrolls (with a frozen block kept at the left), caret and column
// moves, line and page moves with the row appended at the end, Enter, the
// screen side of inserting and deleting a line, go to row, column and cell,
// and the rectangular selection. A line move scrolls the grid's pixels and
// draws one line; only column scrolls repaint the whole grid.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/input.h"
#include "platform/message.h"
#include "platform/window.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "worksheet/cell_text.h"
#include "worksheet/ws.h"
#include "wswindow/wswdw.h"

namespace {

bool IsMarker(unsigned char c) { return c >= 1 && c <= 8; }

void TraceGoTo(WSWDW& w, int row, int column) {
  char text[80];
  std::snprintf(text, sizeof text, "<Go To Row %d, Column %d>", row, column);
  w.TraceLine(text, 1);
}

}  // namespace

// ---- scroll bars and wheel --------------------------------------------------------

void WSWDW::OnScroll(const plat::Msg& msg, int code) {
  if (!Sheet) return;
  EraseCursor();
  WS& s = *Sheet;
  const int p = static_cast<int>(plat::HiWord(msg.wParam));
  if (msg.message == plat::kWmHScroll) {
    switch (code) {
      case plat::kSbLineLeft:
      case plat::kSbPageLeft: ScrollLeftOneColumn(); break;
      case plat::kSbLineRight:
      case plat::kSbPageRight: ScrollRightOneColumn(); break;
      case plat::kSbThumbPosition: {
        // The thumb position is a percentage turned into a visible index, which map turns into a
        // sheet column. The clamp matters on narrow sheets: with one visible column and p = 100
        // the sum is 0.
        int index = 1 + (Layout.count - 2) * p / 100;
        index = std::clamp(index, 1, std::max(1, Layout.count));
        if (Layout.count >= 1) GoToColumn(Layout.map[index]);
        break;
      }
      case plat::kSbThumbTrack: return;
      default: break;
    }
  } else if (msg.message == plat::kWmVScroll) {
    switch (code) {
      case plat::kSbLineUp: ViewLineUp(); break;
      case plat::kSbLineDown: ViewLineDown(); break;
      case plat::kSbPageUp: PageUp(); break;
      case plat::kSbPageDown: PageDown(); break;
      // In a sheet of 250 rows, p = 40 goes to row 101; p = 100 would give 251, which min brings
      // back to the last row.
      case plat::kSbThumbPosition: GoToRow(std::min(s.Rows, p * s.Rows / 100 + 1)); break;
      case plat::kSbThumbTrack:
        if (MainWindow) MainWindow->ShowStatusNumber(p * s.Rows / 100 + 1);
        return;
      default: break;
    }
  } else if (msg.message == plat::kWmMouseWheel) {
    // One wheel notch, 120 either way, moves the view three lines; a different delta moves
    // nothing.
    if (code == 120)
      for (int i = 0; i < 3; ++i) ViewLineUp();
    else if (code == -120)
      for (int i = 0; i < 3; ++i) ViewLineDown();
  }
  if (!Sheet) return;
  UpdateScrollBars(Sheet->CurrentRow, Sheet->CurrentColumn);
  DrawCursor();
}

// ---- column scrolls ---------------------------------------------------------------------

void WSWDW::ScrollLeftOneColumn() {
  if (!Sheet) return;
  WS& s = *Sheet;
  // Without a frozen block FirstColumn itself moves, to the nearest column on the left that is not
  // hidden. When there is none, nothing is repainted.
  if (FrozenTo == 0) {
    for (int c = s.FirstColumn - 1; c >= 1; --c)
      if (!ColumnHidden(c)) {
        s.FirstColumn = c;
        Paint();
        return;
      }
    return;
  }
  // With a frozen block, FirstColumn stays and the scroll works through ViewHidden, which hides
  // the columns between the block and the first one shown behind it. Block 1 to 2 with column 5
  // next to it: candidate becomes 4, and column 3 alone stays hidden in between.
  int after = VisibleIndexOfColumn(FrozenTo) + 1;
  if (after < 1 || after > Layout.count) return;
  int c = Layout.map[after];
  int candidate = 0;
  // Tests the sheet's own hide flags and not ViewHidden, because the columns hidden by the view
  // are the very ones to bring back.
  for (int k = c - 1; k > FrozenTo; --k)
    if (!s.Parms.hide[k]) {
      candidate = k;
      break;
    }
  if (!candidate) return;
  // The flags are built afresh on each scroll, so the columns left of the block have to be hidden
  // again too.
  ViewHidden.assign(s.Parms.Columns() + 2, 0);
  for (int k = 1; k < FrozenFrom; ++k) ViewHidden[k] = 1;
  for (int k = FrozenTo + 1; k < candidate; ++k) ViewHidden[k] = 1;
  Paint();
}

void WSWDW::ScrollRightOneColumn() {
  if (!Sheet) return;
  WS& s = *Sheet;
  if (VisibleIndexOfColumn(LastShownColumn) >= Layout.count - 1) return;
  if (FrozenTo == 0) {
    ++s.FirstColumn;
    Paint();
    return;
  }
  // A block of n columns takes the visible places 1 to n, so n + 2 is the second column behind it,
  // the one that is to become the first. For block 1 to 2 the index is 4; if that is column 4,
  // column 3 gets hidden. This counts on no column inside the block being hidden.
  int index = (FrozenTo - FrozenFrom) + 3;
  if (index > Layout.count) return;
  int c = Layout.map[index];
  ViewHidden.assign(s.Parms.Columns() + 2, 0);
  for (int k = 1; k < FrozenFrom; ++k) ViewHidden[k] = 1;
  for (int k = FrozenTo + 1; k < c; ++k) ViewHidden[k] = 1;
  Paint();
}

// ---- caret and column moves ------------------------------------------------------------------

void WSWDW::CursorRight() {
  if (!Sheet) return;
  const int len = static_cast<int>(std::strlen(editBuffer));
  const bool link = cells::IsLink(editBuffer);
  // Caret counts from 1 and may stand one past the text: in "ab" it goes 1, 2, 3, and the next
  // press leaves the cell. A link is not walked through, and neither is a text while Shift is
  // held.
  if (Caret <= len && !plat::IsShiftDown() && !link) {
    ++Caret;
    // Caret has already moved on, so the character it passed is at index Caret - 2. Passing a
    // marker switches the attributes for what is typed next.
    unsigned char passed = static_cast<unsigned char>(editBuffer[Caret - 2]);
    if (IsMarker(passed)) SetTypingAttribute(passed);
    return;
  }
  // The edit is committed while CurrentColumn still names the cell it was made in.
  CommitEdit();
  if (Sheet->CurrentColumn < LastColumn()) GoToColumn(Sheet->CurrentColumn + 1);
  LoadEditBuffer();
}

void WSWDW::CursorLeft() {
  if (!Sheet) return;
  // Markers are the bytes 1 to 8 only: a pound sign or an accented letter
  // is a character the caret stops before.
  while (Caret > 1 && IsMarker(static_cast<unsigned char>(editBuffer[Caret - 2]))) --Caret;
  if (Caret < 2) {
    if (Sheet->CurrentColumn > 1) {
      CommitEdit();
      // From the first column behind a frozen block, the step left first brings back a column that
      // the view hides there; otherwise GoToColumn would find its target out of view.
      if (FrozenFrom && VisibleIndexOfColumn(Sheet->CurrentColumn) == VisibleIndexOfColumn(FrozenTo) + 1)
        ScrollLeftOneColumn();
      GoToColumn(Sheet->CurrentColumn - 1);
      LoadEditBuffer();
    }
  } else {
    --Caret;
  }
  // The attributes are worked out afresh from the nearest marker, looking left from the character
  // at the caret. With no marker they stay off; an empty buffer starts the loop at -1 and skips
  // it.
  Underline = Bold = Italic = 0;
  const int len = static_cast<int>(std::strlen(editBuffer));
  for (int i = std::min(Caret - 1, len - 1); i >= 0; --i)
    if (IsMarker(static_cast<unsigned char>(editBuffer[i]))) {
      SetTypingAttribute(static_cast<unsigned char>(editBuffer[i]));
      break;
    }
}

// The marker less one is a set of three bits: 1 underline, 2 bold, 4 italic. Marker 6 gives 5,
// underline and italic; marker 1 turns the three off.
void WSWDW::SetTypingAttribute(int marker) {
  if (marker < 1 || marker > 8) return;
  Underline = (marker - 1) & 1;
  Bold = ((marker - 1) >> 1) & 1;
  Italic = ((marker - 1) >> 2) & 1;
}

// ---- line and page moves ---------------------------------------------------------------------

namespace {

// The row after the last: appended as an empty row unless the sheet is
// locked (a read-only sheet takes no new rows).
bool AppendRow(WS& s) {
  if (s.ReadOnly) return false;
  s.ClearRecordBuffer();
  if (!s.AddRecord()) return false;
  s.WriteHeader();
  s.Flush();
  return true;
}

}  // namespace

// Tries the row itself, then the next match after it, then the nearest before it, and gives the
// row back unchanged when nothing matches. The search moves the sheet's current row, which on
// return need not be the row given back.
int WSWDW::MatchingRowNear(int row) {
  if (!Sheet) return row;
  WS& s = *Sheet;
  if (!s.FilterActive || s.Rows < 1) return row;
  row = std::clamp(row, 1, s.Rows);
  // The row walk skips hidden rows going on, and stops on the last row
  // whether it matches or not.
  if (s.GotoRow(row) && !s.RowFailsFilter()) return s.CurrentRow;
  if (s.CurrentRow < s.Rows && s.NextRow() && !s.RowFailsFilter()) return s.CurrentRow;
  while (s.CurrentRow > 1 && s.PrevRow())
    if (!s.RowFailsFilter() && s.CurrentRow < row) return s.CurrentRow;
  return row;
}

// Returns 1 with the sheet on the new row, or 0 with it back on the row it came from. The filter
// is tested after the step because the walk can stop on a last row that does not match.
int WSWDW::StepToMatchingRow(int d) {
  if (!Sheet) return 0;
  WS& s = *Sheet;
  const int from = s.CurrentRow;
  const int moved = d > 0 ? from < s.Rows && s.NextRow() : from > 1 && s.PrevRow();
  if (moved && s.CurrentRow != from && !s.RowFailsFilter()) return 1;
  s.GotoRow(from);
  return 0;
}

// The filter can be tested only on the current row, so the sheet goes there and then back. A
// GotoRow that ends on some other row counts as not shown.
int WSWDW::RowShown(int row) {
  if (!Sheet || row < 1 || row > Sheet->Rows) return 0;
  WS& s = *Sheet;
  if (!s.FilterActive) return 1;
  const int keep = s.CurrentRow;
  const int shown = s.GotoRow(row) && s.CurrentRow == row && !s.RowFailsFilter();
  if (keep >= 1) s.GotoRow(keep);
  return shown;
}

// Looks from row to the bottom of the view first, then upwards, and gives 0 when the view holds no
// match. With rows 10 to 20 in view and matches at 12 and 18, row 15 gives 18.
int WSWDW::ShownRowInView(int row) {
  if (!Sheet) return 0;
  WS& s = *Sheet;
  row = std::clamp(row, s.TopRow, std::max(s.TopRow, s.LastShownRow));
  for (int r = row; r <= s.LastShownRow; ++r)
    if (RowShown(r)) return r;
  for (int r = row - 1; r >= s.TopRow; --r)
    if (RowShown(r)) return r;
  return 0;
}

void WSWDW::ShowCursorRow() {
  if (!Sheet) return;
  WS& s = *Sheet;
  // The step has already moved the sheet's row; the view scrolls only if that row lies outside it.
  if (s.CurrentRow < s.TopRow || s.CurrentRow > s.LastShownRow) GoToRow(s.CurrentRow);
  else LoadEditBuffer();
}

void WSWDW::LineDown() {
  if (!Sheet) return;
  WS& s = *Sheet;
  TraceLine("Line Down", 1);
  if (s.FilterActive) {
    // No line is added past the last match: it would be hidden at once,
    // and what is typed next would go into a line not on screen.
    StepToMatchingRow(1);
    ShowCursorRow();
    return;
  }
  if (s.CurrentRow < s.Rows) {
    s.GotoRow(s.CurrentRow + 1);
  } else if (!selection.selecting && !plat::IsShiftDown() && AppendRow(s)) {
    // (Shift held anchors a selection: extending it adds no rows.)
    FlushKeyboardMessages();
  }
  // The view grows by a line until the grid is full, and then scrolls. With 20 lines showing rows
  // 1 to 20, a move to 21 makes the count 21, so TopRow becomes 2 and the pixels go up before row
  // 21 is drawn in the gap.
  if (s.CurrentRow > s.LastShownRow) {
    ++s.LastShownRow;
    if (s.LastShownRow - s.TopRow + 1 > rows) {
      ++s.TopRow;
      ScrollLinesUp();
    }
    DrawLine(s.LastShownRow);
  }
  LoadEditBuffer();
}

void WSWDW::LineUp() {
  if (!Sheet) return;
  WS& s = *Sheet;
  TraceLine("Line Up", 1);
  if (s.FilterActive) {
    StepToMatchingRow(-1);
    ShowCursorRow();
    return;
  }
  if (s.CurrentRow > s.TopRow) {
    s.GotoRow(s.CurrentRow - 1);
  } else if (s.TopRow > 1) {
    --s.TopRow;
    // The bottom row leaves the view only when the grid overflows. With 20 lines and TopRow going
    // from 5 to 4, a last row of 24 becomes 23, but 23 stays.
    if (s.LastShownRow - s.TopRow + 1 > rows) --s.LastShownRow;
    ScrollLinesDown();
    s.GotoRow(s.TopRow);
    DrawLine(s.TopRow);
  }
  LoadEditBuffer();
}

void WSWDW::PageUp() {
  if (!Sheet) return;
  // A page keeps one line in common: with 20 lines, going up from TopRow 41 gives 22, and row 41
  // becomes the bottom line. ScrollToRow clamps a result below 1.
  ScrollToRow(Sheet->TopRow - rows + 1);
  if (Sheet->FilterActive) ShowCursorRow();  // a page of hidden lines
}

void WSWDW::PageDown() {
  if (!Sheet) return;
  ScrollToRow(Sheet->TopRow + rows - 1);
  if (Sheet->FilterActive) ShowCursorRow();
}

void WSWDW::EnterKey() {
  if (!Sheet) return;
  WS& s = *Sheet;
  if (s.FilterActive) {
    StepToMatchingRow(1);
    ShowCursorRow();
    GoToColumn(s.FirstColumn);
    LoadEditBuffer();
    return;
  }
  // Unlike LineDown, Enter adds a row at the end even with Shift held or a selection under way. If
  // no row can be added, the cursor still returns to the first column.
  if (s.CurrentRow < s.Rows) s.GotoRow(s.CurrentRow + 1);
  else AppendRow(s);
  if (s.CurrentRow > s.LastShownRow) {
    ++s.LastShownRow;
    if (s.LastShownRow - s.TopRow + 1 > rows) {
      ++s.TopRow;
      ScrollLinesUp();
    }
    DrawLine(s.LastShownRow);
  }
  GoToColumn(s.FirstColumn);
  LoadEditBuffer();
}

void WSWDW::ViewLineDown() {
  if (!Sheet) return;
  WS& s = *Sheet;
  if (s.LastShownRow >= s.Rows) return;
  int former = s.CurrentRow;
  ScrollLinesUp();
  ++s.TopRow;
  ++s.LastShownRow;
  DrawLine(s.LastShownRow);
  // The view moves and the cursor stays on its row, unless that row has left at the top: with
  // TopRow going from 5 to 6, a cursor on 5 is taken along to 6.
  int row = std::max(former, s.TopRow);
  if (s.FilterActive) {
    // The cursor goes to a line the filter shows, and stays on the one it
    // was on when no such line is in view.
    const int shown = ShownRowInView(row);
    row = shown ? shown : former;
  }
  s.GotoRow(row);
}

void WSWDW::ViewLineUp() {
  if (!Sheet) return;
  WS& s = *Sheet;
  if (s.TopRow <= 1) return;
  int former = s.CurrentRow;
  ScrollLinesDown();
  --s.TopRow;
  if (s.LastShownRow - s.TopRow + 1 > rows) --s.LastShownRow;
  DrawLine(s.TopRow);
  // The mirror case: a cursor on the row that dropped off the bottom moves up to the new last one.
  int row = std::min(former, s.LastShownRow);
  if (s.FilterActive) {
    const int shown = ShownRowInView(row);
    row = shown ? shown : former;
  }
  s.GotoRow(row);
}

// ---- pixel scrolls ---------------------------------------------------------------------------

void WSWDW::ScrollRows(int first, int last, int direction) {
  if (!hwnd || !dc || first > last) return;
  SetDrawTarget(hwnd);
  plat::Rect rect{0, textTop + std::max(0, (first - 1) * lineHeight), clientWidth, textTop + last * lineHeight};
  ScrollClientArea(rect, 0, direction * lineHeight);
  DrawLineFrame();
  // Scrolling marks the uncovered strip for repainting. Validating the area withdraws that, as the
  // line moves draw the new line themselves.
  plat::ValidateRect(hwnd, &rect);
}

void WSWDW::ScrollLinesUp() { ScrollRows(1, rows, -1); }
void WSWDW::ScrollLinesDown() { ScrollRows(1, rows, 1); }

void WSWDW::ScrollClientArea(const plat::Rect& rect, int dx, int dy) {
  plat::ScrollWindow(hwnd, dx, dy, &rect, &rect);
  plat::Rect strip = rect;
  // The strip laid bare is at the bottom when the pixels go up and at the top when they go down:
  // dy = -16 with bottom 360 fills 344 to 360. dx plays no part in it.
  if (dy < 1)
    strip.top = rect.bottom + dy;
  else
    strip.bottom = rect.top + dy;
  FillRectColour(dc, strip, OwnColours.background);
}

void WSWDW::UpdateScrollBars(int row, int column) {
  if (!Sheet || !hwnd) return;
  if (Sheet->Rows > 0) plat::SetScrollPos(hwnd, plat::kSbVert, (row - 1) * 100 / Sheet->Rows, true);
  int v = VisibleIndexOfColumn(column);
  // Thumb positions run from 0 to 100: the third of five visible columns stands at 50. A hidden
  // column, or a layout of one column, gives 0 and avoids a division by zero.
  int thumb = Layout.count > 1 && v ? (v - 1) * 100 / (Layout.count - 1) : 0;
  plat::SetScrollPos(hwnd, plat::kSbHorz, thumb, true);
  UpdateStatusStrip();
}

void WSWDW::InsertLineAtCursor() {
  if (!Sheet) return;
  WS& s = *Sheet;
  int line = s.CurrentRow - s.TopRow + 1;
  // The lines from the cursor down move one place and leave a blank line at the cursor, which is
  // not drawn here.
  ScrollRows(line, rows, 1);
  if (s.LastShownRow - s.TopRow + 1 < rows) ++s.LastShownRow;
  Caret = 1;
}

void WSWDW::DeleteLineAtCursor() {
  if (!Sheet) return;
  WS& s = *Sheet;
  int keep = s.CurrentRow;
  int line = s.CurrentRow - s.TopRow + 1;
  ScrollRows(line, rows, -1);
  // Rows is taken to be the count after the deletion. If the sheet now ends above the bottom of
  // the grid, the view shrinks; otherwise the row that moved up into the last line is drawn below.
  if (s.LastShownRow > s.Rows) s.LastShownRow = s.Rows;
  Caret = 1;
  if (s.TopRow + rows - 1 <= s.Rows) {
    s.LastShownRow = s.TopRow + rows - 1;
    DrawLine(s.LastShownRow);
  }
  // After the last row was deleted, the cursor goes to the new last one.
  s.GotoRow(std::min(keep, std::max(1, s.Rows)));
  LoadEditBuffer();
  DrawCursor();
}

void WSWDW::SelectAll() {
  if (!Sheet) return;
  StartSelection(1, 1);
  ExtendSelection(LastColumn(), Sheet->Rows);
}

// ---- the selection ---------------------------------------------------------------------------

void WSWDW::StartSelection(int column, int row) {
  // The former selection has to be cleared first, since its bounds tell which cells to redraw. The
  // new one is merely anchored: selecting stays 0 until ExtendSelection sets it.
  ClearCellSelection();
  selection.anchorColumn = column;
  selection.endColumn = column - 1;
  selection.anchorRow = selection.endRow = row;
  selection.selecting = 0;
  selection.cursorColumn = Sheet ? Sheet->CurrentColumn : 0;
  selection.cursorRow = Sheet ? Sheet->CurrentRow : 0;
  selection.Normalise();
}

void WSWDW::ExtendSelection(int column, int row) {
  if (!Sheet) return;
  WS& s = *Sheet;
  SELECTION old = selection;
  int keep = s.CurrentRow;
  selection.endRow = row;
  selection.endColumn = column;
  selection.selecting = 1;
  selection.Normalise();
  // The area redrawn spans the old and the new selection, so that a shrinking one loses its marks.
  // Going from columns 2 to 5 back to 2 to 3 redraws 4 and 5 as well. Rows out of view are left
  // out.
  int c1 = std::min(old.minColumn, selection.minColumn), c2 = std::max(old.maxColumn, selection.maxColumn);
  int r1 = std::max(std::min(old.minRow, selection.minRow), s.TopRow);
  int r2 = std::min(std::max(old.maxRow, selection.maxRow), s.LastShownRow);
  c1 = std::max(c1, 1);
  c2 = std::min(c2, LastColumn());
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) DrawCell(r, c, 0);
  if (keep >= 1) s.GotoRow(keep);
  EraseCursor();
  CreateTagButtons();
}

void WSWDW::ClearCellSelection() {
  if (!Sheet || !selection.selecting) return;
  WS& s = *Sheet;
  int r1 = std::max(selection.minRow, s.TopRow), r2 = std::min(selection.maxRow, s.LastShownRow);
  int c1 = std::max(selection.minColumn, 1), c2 = std::min(selection.maxColumn, LastColumn());
  int keep = s.CurrentRow;
  // The bounds were copied above because the selection must be empty before the cells are redrawn,
  // or they would be drawn as selected again.
  selection.maxRow = selection.maxColumn = selection.endRow = selection.endColumn = 0;
  selection.selecting = 0;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) DrawCell(r, c, 0);
  if (keep >= 1) s.GotoRow(keep);
  CreateTagButtons();
}

void WSWDW::OnShiftDown() {
  if (Sheet) StartSelection(Sheet->CurrentColumn, Sheet->CurrentRow);
}

// ---- go to ------------------------------------------------------------------------------------

void WSWDW::GoToColumn(int column) {
  if (!Sheet) return;
  WS& s = *Sheet;
  TraceGoTo(*this, s.CurrentRow, column);
  const int last = LastColumn();
  if (last < 1) return;
  // d is the way the search below passes protected columns; a call for the current column counts
  // as a move right.
  int d = column < s.CurrentColumn ? -1 : 1;
  int c = std::clamp(column, 1, last);

  if (FrozenFrom) {
    int vc = VisibleIndexOfColumn(c);
    // A column already on screen, in the block or behind it, needs no scrolling and takes the
    // ordinary path further down.
    bool plain = c >= FrozenFrom && vc && vc <= VisibleIndexOfColumn(LastShownColumn);
    if (!plain) {
      // Columns before the block and hidden ones are not reached; others
      // are scrolled into view one column at a time behind the block.
      if (s.Parms.hide[c] || c < FrozenFrom) return;
      if (c > FrozenFrom) {
        if (d > 0) {
          while (LastShownColumn < c) {
            int before = LastShownColumn;
            ScrollRightOneColumn();
            // ScrollRightOneColumn can return without scrolling; an unchanged last column then
            // ends the loop, which would otherwise never finish.
            if (LastShownColumn == before) break;
          }
        } else {
          int after = VisibleIndexOfColumn(FrozenTo) + 1;
          while (after >= 1 && after <= Layout.count && c < Layout.map[after]) {
            int before = Layout.map[after];
            ScrollLeftOneColumn();
            after = VisibleIndexOfColumn(FrozenTo) + 1;
            // The same guard for the way left: stop when the first column behind the block did not
            // change.
            if (after < 1 || after > Layout.count || Layout.map[after] == before) break;
          }
        }
      }
      if (!VisibleIndexOfColumn(c)) return;
      // A scroll repainted the cursor where it was; it moves from there.
      EraseCursor();
      s.CurrentColumn = c;
      DrawCell(s.CurrentRow, c, 1);
      LoadEditBuffer();
      return;
    }
  }

  EraseCursor();
  s.CurrentColumn = c;
  // Past protected and hidden columns, turning back at an edge; a sheet in
  // which no column can take the cursor leaves it on the target.
  int steps = 0;
  while ((s.Parms.protect[s.CurrentColumn] || ColumnHidden(s.CurrentColumn)) && steps <= 2 * last + 2) {
    ++steps;
    s.CurrentColumn += d;
    if (s.CurrentColumn < 1 || s.CurrentColumn > last) {
      // Stepping off an edge means the edge column was tried already, so the search resumes beside
      // it: 0 becomes 2, and last + 1 becomes last - 1. The clamp covers a sheet with one column.
      d = -d;
      s.CurrentColumn += 2 * d;
      s.CurrentColumn = std::clamp(s.CurrentColumn, 1, last);
    }
  }
  if (steps > 2 * last + 2) s.CurrentColumn = c;

  if (s.CurrentColumn < s.FirstColumn) {
    s.FirstColumn = s.CurrentColumn;
    Paint();
    return;
  }
  int vc = VisibleIndexOfColumn(s.CurrentColumn);
  if (vc > VisibleIndexOfColumn(LastShownColumn)) {
    LastShownColumn = s.CurrentColumn;
    // Uses the same measure as LastShownIndex. With columns = 80, WholeColumnsOnly 1 and a target
    // at 71 of width 10, a first column at 1 gives 81, too much; the next one, at 9, gives 73 and
    // the loop ends.
    int vf = VisibleIndexOfColumn(s.FirstColumn);
    // The first shown column moves right until the current one ends inside
    // the grid, where the layout shows it.
    while (vf && vf < vc &&
           (Layout.x[vc] + WholeColumnsOnly * Layout.visible.width[vc] - Layout.x[vf]) + 1 >= columns) {
      ++vf;
      s.FirstColumn = Layout.map[vf];
    }
    Paint();
    return;
  }
  DrawCell(s.CurrentRow, s.CurrentColumn, 1);
  LoadEditBuffer();
}

void WSWDW::GoToRow(int row) {
  if (!Sheet) return;
  WS& s = *Sheet;
  TraceGoTo(*this, row, s.CurrentColumn);
  EraseCursor();
  if (s.Rows < 1) return;
  row = MatchingRowNear(std::clamp(row, 1, s.Rows));
  if (row < s.TopRow || row > s.LastShownRow) {
    // Puts the row about mid-grid: row 100 with 20 lines gives TopRow 90. ScrollToRow leaves the
    // cursor on its top row, so it is erased again before being drawn on the row asked for.
    ScrollToRow(row - rows / 2);
    EraseCursor();
  }
  DrawCell(row, s.CurrentColumn, std::max(Caret, 1));
  LoadEditBuffer();
  UpdateStatusStrip();
}

void WSWDW::GoToCell(int row, int column) {
  GoToColumn(column);
  GoToRow(row);
}

void WSWDW::ScrollToRow(int row) {
  if (!Sheet) return;
  WS& s = *Sheet;
  TraceGoTo(*this, row, s.CurrentColumn);
  int keepColumn = s.CurrentColumn;
  s.TopRow = std::clamp(row, 1, std::max(1, s.Rows));
  // With the window hidden or the sheet closed, nothing is drawn, but TopRow and the cursor's row
  // still change.
  if (!hidden && hwnd && s.OpenCount > 0) {
    BuildColumnLayout(s.Parms, ViewHidden, Layout);
    ComputeVisibleRange();
    int drawn = 0;
    for (int r = s.TopRow; r <= s.LastShownRow; ++r, ++drawn) DrawLine(r);
    // A page that ends early has its rest cleared, from the end of the last line drawn: five lines
    // give MoveTo(0, 4). CurrentColumn is borrowed for this, which is why keepColumn restores it
    // below.
    if (drawn < rows) {
      MoveTo(0, std::max(0, drawn - 1));
      s.CurrentColumn = LastColumn() + 1;
      if (drawn == 0) {
        s.CurrentColumn = s.FirstColumn;
        MoveTo(0, 0);
      }
      ClearToEndOfPage();
    }
  }
  s.CurrentColumn = keepColumn;
  if (s.Rows >= 1) s.GotoRow(MatchingRowNear(s.TopRow));
  LoadEditBuffer();
  DrawCursor();
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
}

void WSWDW::SetFirstShownColumn(int column) {
  if (!Sheet) return;
  Sheet->FirstColumn = std::clamp(column, 1, std::max(1, LastColumn()));
  Paint();
}
