// The worksheet window's move keys: the program key codes of the frame's
// key translation, what each moves, and the Shift rules that grow the
// selection with the move. Typing and the editing commands of the key
// handler come with the editing of cells.
#include <algorithm>
#include <cstring>

#include "platform/input.h"
#include "ui/system_settings.h"
#include "worksheet/ws.h"
#include "wswindow/wswdw.h"

MOVEKEYACTION MoveKeyFor(int code, int enterMovesDown) {
  using M = MOVEKEY;
  using R = SHIFTRULE;
  switch (code) {
    case 0x0d: return enterMovesDown ? MOVEKEYACTION{M::LineDown, R::Clear} : MOVEKEYACTION{M::Enter, R::Clear};
    case 0x1b:
    case 0xa0:
    case 0xb4: return {M::Close, R::Keep};
    case 0xaa: return {M::FirstRow, R::Clear};
    case 0x8c: return {M::FirstRow, R::Line};
    case 0xab: return {M::LastRow, R::Clear};
    case 0x8d: return {M::LastRow, R::Line};
    case 0xac: return {M::FirstShown, R::Clear};
    case 0xad: return {M::LastShown, R::Clear};
    case 0x8f: return {M::LastShown, R::RightRule};
    case 0xb2: return {M::Home, R::Clear};
    case 0x90: return {M::Home, R::Page};
    case 0xb3: return {M::End, R::Clear};
    case 0x91: return {M::End, R::Page};
    case 0xb6: return {M::LineUp, R::Clear};
    case 0x92: return {M::LineUp, R::Line};
    case 0xb7: return {M::LineDown, R::Clear};
    case 0x93: return {M::LineDown, R::Line};
    case 0xb8: return {M::Left, R::Clear};
    case 0x94: return {M::Left, R::LeftRule};
    case 0xb9: return {M::Right, R::Clear};
    case 0x95: return {M::Right, R::RightRule};
    case 0xbe: return {M::PageUp, R::Clear};
    case 0x96: return {M::PageUp, R::Page};
    case 0xbf: return {M::PageDown, R::Clear};
    case 0x97: return {M::PageDown, R::Page};
    case 0xa1: return {M::SelectAll, R::Keep};
    case 0xa7: return {M::Tab, R::Keep};
    case 0xae: return {M::BackTab, R::Keep};
    case 0xba: return {M::CaretHome, R::Keep};
    case 0xbb: return {M::CaretEnd, R::Keep};
    case 0xb5: return {M::DoubleClick, R::Keep};
    default: return {};
  }
}

void WSWDW::ApplyShiftRule(SHIFTRULE rule, MOVEKEY move) {
  if (!Sheet) return;
  WS& s = *Sheet;
  SELECTION& sel = selection;
  const int last = LastColumn();
  switch (rule) {
    case SHIFTRULE::Clear: ClearCellSelection(); return;
    case SHIFTRULE::Keep: return;
    case SHIFTRULE::Line:
      if (move == MOVEKEY::FirstRow || move == MOVEKEY::LastRow) {
        sel.endRow = s.CurrentRow;
        if (!sel.selecting) {
          sel.anchorColumn = 1;
          sel.endColumn = last;
        }
      } else if (!sel.selecting) {
        sel.anchorColumn = 1;
        sel.endColumn = last;
        sel.endRow = sel.anchorRow;
      } else if (move == MOVEKEY::LineUp) {
        sel.endRow = std::max(1, sel.endRow - 1);
      } else {
        if (sel.endRow >= s.Rows) return;
        ++sel.endRow;
      }
      break;
    case SHIFTRULE::Page:
      if (!sel.selecting) {
        sel.anchorColumn = 1;
        sel.endColumn = last;
      }
      sel.endRow = s.CurrentRow;
      break;
    case SHIFTRULE::LeftRule:
      if (!sel.selecting)
        sel.endColumn = move == MOVEKEY::Left ? sel.anchorColumn : s.CurrentColumn + 1;
      else
        sel.endColumn = std::max(1, sel.endColumn - 1);
      break;
    case SHIFTRULE::RightRule:
      if (sel.endColumn >= last) return;
      ++sel.endColumn;
      break;
  }
  ExtendSelection(sel.endColumn, sel.endRow);
}

void WSWDW::OnChar(const plat::Msg&, int code) {
  if (!Sheet) return;
  WS& s = *Sheet;
  if (plat::IsShiftDown() && selection.endColumn == 0 && !selection.selecting)
    StartSelection(s.CurrentColumn, s.CurrentRow);
  MOVEKEYACTION a = MoveKeyFor(code, Preferences().enterMovesDown);
  if (a.move == MOVEKEY::FirstShown && plat::IsShiftDown()) a.rule = SHIFTRULE::LeftRule;
  if (a.move != MOVEKEY::None && a.move != MOVEKEY::Close) EraseCursor();
  switch (a.move) {
    case MOVEKEY::None: break;
    case MOVEKEY::Close: Close(); return;  // the window is gone
    case MOVEKEY::Enter:
      ClearCellSelection();
      CommitEdit();
      EnterKey();
      break;
    case MOVEKEY::LineUp: CommitEdit(); LineUp(); break;
    case MOVEKEY::LineDown: CommitEdit(); LineDown(); break;
    case MOVEKEY::FirstRow:
    case MOVEKEY::LastRow:
      CommitEdit();
      GoToRow(a.move == MOVEKEY::FirstRow ? 1 : s.Rows);
      if (a.rule == SHIFTRULE::Line) selection.endRow = s.CurrentRow;
      Caret = 1;
      break;
    case MOVEKEY::FirstShown: CommitEdit(); GoToColumn(s.FirstColumn); break;
    case MOVEKEY::LastShown: CommitEdit(); GoToColumn(LastShownColumn); break;
    case MOVEKEY::Home: CommitEdit(); GoToCell(1, s.FirstColumn); break;
    case MOVEKEY::End: CommitEdit(); GoToCell(s.Rows, LastShownColumn); break;
    case MOVEKEY::Left:
      if (a.rule == SHIFTRULE::LeftRule) Caret = 1;
      CursorLeft();
      break;
    case MOVEKEY::Right: CursorRight(); break;
    case MOVEKEY::PageUp: CommitEdit(); PageUp(); break;
    case MOVEKEY::PageDown: CommitEdit(); PageDown(); break;
    case MOVEKEY::SelectAll: CommitEdit(); SelectAll(); break;
    case MOVEKEY::Tab:
      ClearCellSelection();
      CommitEdit();
      if (s.CurrentColumn < LastColumn()) {
        if ((s.Kind == WSK_RATE || s.Kind == WSK_BQRATE) && s.RC && s.CurrentColumn == s.RC && s.QTY &&
            s.CellPtr(s.RC)[0])
          GoToColumn(s.QTY - 1);
        else
          GoToColumn(s.CurrentColumn + 1);
      }
      LoadEditBuffer();
      break;
    case MOVEKEY::BackTab:
      ClearCellSelection();
      CommitEdit();
      Caret = 1;
      CursorLeft();
      break;
    case MOVEKEY::CaretHome: CommitEdit(); Caret = 1; break;
    case MOVEKEY::CaretEnd: CommitEdit(); Caret = static_cast<int>(std::strlen(editBuffer)) + 1; break;
    case MOVEKEY::DoubleClick: CommitEdit(); OnDoubleClick(); break;
  }
  if (!Sheet || Sheet->Window != this) return;  // a double click may end the edit
  if (a.move != MOVEKEY::None) ApplyShiftRule(a.rule, a.move);
  // After every key: thumbs, cursor, strip and a workup's heading.
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  DrawCursor();
  if (s.Parent && s.Kind != WSK_BQRATE) DrawUnitHeading();
}
