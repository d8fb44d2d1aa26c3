// The mouse in a worksheet window: a press moves the cell cursor and the
// caret and may drag a selection of cells, whole rows or whole columns; a
// double click opens what the current cell stands for (a workup, a
// schedule, a composite resource's parts, the calculator); a click is first
// offered to the buttons and to the item list of a bill-item workup.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/dlg.h"
#include "ui/draw.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/formula_services.h"
#include "worksheet/schedule.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

const char kAllChildSlotsInUse[] =
    "This worksheet has 10 linked sheets open,Close one of them to open this schedule";

void WSWDW::MouseToGridCell(int* column, int* line) {
  PointToGridCell(plat::ScreenToClient(hwnd, plat::GetCursorPos()), column, line);
}

void WSWDW::PointToGridCell(plat::Point p, int* column, int* line, int* character) {
  const int t = static_cast<int>(p.x / charWidth + 1.0);
  const double q = lineHeight > 0 ? static_cast<double>(p.y - textTop) / lineHeight : 0.0;
  const int l = static_cast<int>(q) + (q > 0 ? 1 : 0);
  if (character) *character = t;
  *line = l;
  int first = VisibleIndexOfColumn(Sheet ? Sheet->FirstColumn : 1);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (!first || !last) {
    *column = 0;
    return;
  }
  int edge = 1, i = first;
  for (; i <= last; ++i) {
    edge += Layout.visible.width[i];
    if (edge > t) break;
  }
  *column = i <= Layout.count ? Layout.map[i] : LastColumn() + 1;
}

int WSWDW::PreviewClick() {
  int id = HitTest(1);
  if (id) {
    OnButton(id);
    return 1;
  }
  if (!Sheet) return 0;
  WS& s = *Sheet;
  plat::Point p = plat::ScreenToClient(hwnd, lastMessage.pt);
  if (s.Kind == WSK_BQRATE) {
    auto* parent = dynamic_cast<EWS*>(s.Parent);
    if (parent && parent->ViewMode == 1 && lineHeight > 0) {
      int line = p.y / lineHeight;
      if (line < textTop / lineHeight - 1) {
        int row = ListFirst + line;
        if (row >= 1 && row <= parent->Rows && parent->GotoRow(row)) {
          bool linked = (parent->RATE && cells::IsLink(parent->CellPtr(parent->RATE))) ||
                        (parent->COST && cells::IsLink(parent->CellPtr(parent->COST)));
          if (linked) {
            parent->ItemRow = row;
            parent->OnItemChanged();
          }
        }
        return 1;
      }
    }
  }
  if (s.Kind == WSK_JOBLIST || s.Kind == WSK_RESOURCESELECT || s.Kind == 15) {
    int c = 0, l = 0;
    MouseToGridCell(&c, &l);
    int v = VisibleIndexOfColumn(c);
    if (l >= 1 && l <= rows && s.TopRow + l - 1 <= s.LastShownRow && v &&
        v >= VisibleIndexOfColumn(s.FirstColumn) && v <= VisibleIndexOfColumn(LastShownColumn)) {
      SelectRowAndSectionTotals(0);
      s.GotoRow(s.TopRow + l - 1);
      SelectRowAndSectionTotals(1);
    }
    return 1;
  }
  return 0;
}

namespace {

// Where the button went up, when its release waits in the queue.
bool ReleasePoint(plat::Hwnd hwnd, plat::Point* end) {
  plat::Msg up;
  if (!plat::PeekMessage(&up, hwnd, plat::kWmLButtonUp, plat::kWmLButtonUp, plat::kPmNoRemove)) return false;
  *end = plat::ScreenToClient(hwnd, up.pt);
  return true;
}

// Follows a drag that began with the press being handled: `at` is called
// with each new mouse position (client coordinates) while the button is
// held. When the release already waits in the queue (the whole drag
// arrived before the press was handled, as a quick hand or a remote
// display delivers it), the drag ends once, where the button went up,
// provided that is not where it went down. A held drag ends at the release
// too: the last move often arrives in the same read as the release, after
// the loop's last look at the mouse, and the line under the release is the
// one the user aimed at.
template <class F>
void FollowDrag(plat::Hwnd hwnd, plat::Point pressed, F&& at) {
  plat::Point end{};
  if (!plat::IsLeftButtonDown()) {
    if (ReleasePoint(hwnd, &end) && (end.x != pressed.x || end.y != pressed.y)) at(end);
    return;
  }
  while (plat::IsLeftButtonDown()) at(plat::ScreenToClient(hwnd, plat::GetCursorPos()));
  if (ReleasePoint(hwnd, &end)) at(end);
}

}  // namespace

void WSWDW::OnMouseDown(const plat::Msg&, int x, int y) {
  if (!Sheet || BusyFlag) return;
  WS& s = *Sheet;
  CommitEdit();
  if (PreviewClick()) return;
  // The cell is the one under the press, not under the mouse now: by the
  // time the press is handled the mouse may be far on.
  const plat::Point pressed{x, y};
  int c = 0, l = 0;
  PointToGridCell(pressed, &c, &l);
  l = std::min(l, rows);
  int v = VisibleIndexOfColumn(c);
  bool outside = l < 1 || !v || v < VisibleIndexOfColumn(s.FirstColumn) || v > VisibleIndexOfColumn(LastShownColumn);
  if (outside) {
    if (l == 0 && v && s.Rows >= 1) {
      // A heading selects whole columns, and a drag along the headings more.
      StartSelection(c, 1);
      ExtendSelection(c, s.Rows);
      int shown = c;
      FollowDrag(hwnd, pressed, [&](plat::Point p) {
        int cc = 0, ll = 0;
        PointToGridCell(p, &cc, &ll);
        if (cc != shown && VisibleIndexOfColumn(cc)) {
          shown = cc;
          ExtendSelection(cc, s.Rows);
        }
      });
    }
    return;
  }
  int row = s.TopRow + l - 1;
  if (row > s.LastShownRow || !RowShown(row)) {
    // Below the sheet's last line, or on a line the column filter hides,
    // there is no cell to go to: the cursor stays, and the beep says so, or
    // the next keys would go unnoticed into the line the cursor is on.
    plat::MessageBeep(0);
    return;
  }
  DrawLine(s.CurrentRow);
  int caret = 1;
  if (row == s.CurrentRow && c == s.CurrentColumn) {
    std::string text = s.CellPtr(c);
    int offset = static_cast<int>(x - CellLeft(v) * charWidth);
    std::vector<int> widths(text.size() + 2, 0);
    for (size_t k = 1; k <= text.size(); ++k) widths[k] = CellTextWidth(text.substr(0, k));
    widths[text.size() + 1] = widths[text.size()];
    int k = CaretForOffset(widths, offset);
    caret = k ? std::max(k, 1) : (Caret ? Caret : 1);
  }
  if (!s.Parms.protect[c]) {
    s.CurrentColumn = c;
    DrawCell(row, c, caret);
  } else {
    s.GotoRow(row);
    GoToColumn(c);
  }
  LoadEditBuffer();
  if (!s.Parms.protect[c]) Caret = caret;  // the character clicked on
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);

  // Dragging: a run straight down selects whole rows, otherwise cells.
  int c0 = 0, l0 = 0, t0 = 0;
  PointToGridCell(pressed, &c0, &l0, &t0);
  if (l0 <= rows && l0 >= 1) {
    StartSelection(c0, s.TopRow + l0 - 1);
    bool wholeRows = false;
    int lastCol = -1, lastLine = -1;
    FollowDrag(hwnd, pressed, [&](plat::Point p) {
      int t = 0, cc = 0, ll = 0;
      PointToGridCell(p, &cc, &ll, &t);
      int vc = VisibleIndexOfColumn(cc);
      if (!vc || vc > VisibleIndexOfColumn(LastShownColumn)) ScrollRightOneColumn();
      else if (t < 1) ScrollLeftOneColumn();
      if (ll > rows) ViewLineDown();
      else if (ll < 1) ViewLineUp();
      ll = std::clamp(ll, 1, rows);
      if (cc == lastCol && ll == lastLine) return;
      lastCol = cc;
      lastLine = ll;
      int dx = t - t0;
      if (wholeRows || (dx * dx < 3 && ll != l0)) {
        // Whole rows up to and including the line under the mouse: a lump
        // sum spread over the lit lines must reach the line released on.
        selection.anchorColumn = 1;
        wholeRows = true;
        int endRow = std::clamp(s.TopRow + ll - 1, 1, std::max(1, s.Rows));
        ExtendSelection(LastColumn(), endRow);
      } else if (VisibleIndexOfColumn(cc)) {
        ExtendSelection(cc, std::clamp(s.TopRow + ll - 1, 1, std::max(1, s.Rows)));
      }
    });
  }
  if (!Sheet) return;
  if (plat::IsCtrlDown() && !cells::IsLink(s.CellPtr(s.CurrentColumn))) {
    plat::Msg none;
    OnChar(none, 0xa8);
  }
  plat::Msg none;
  OnChar(none, 0);
  if (editBuffer[0] == '*' || (editBuffer[0] == '#' && WindowProject().SubtotalsOn(Project))) Paint();
}

void WSWDW::OnDoubleClick() {
  if (!Sheet || BusyFlag) return;
  WS& s = *Sheet;
  if (s.Kind == WSK_BQRATE) {
    auto* parent = dynamic_cast<EWS*>(s.Parent);
    plat::Point p = plat::ScreenToClient(hwnd, plat::GetCursorPos());
    int line = lineHeight > 0 ? p.y / lineHeight + 1 : 0;
    if (parent && lineHeight > 0 && line < (textTop - 6) / lineHeight - 2) {
      int t = static_cast<int>(p.x / charWidth + 1.0);
      int row = ListFirst + line - 1;
      if (row < 1 || row > parent->Rows || !parent->GotoRow(row)) return;
      if (parent->UNIT && !parent->CellPtr(parent->UNIT)[0]) return;
      int column = 0;
      bool linked = (parent->RATE && cells::IsLink(parent->CellPtr(parent->RATE))) ||
                    (parent->COST && cells::IsLink(parent->CellPtr(parent->COST)));
      if (t > 90) column = parent->COST;
      else if (t > 79) column = linked ? 0 : parent->RATE;
      else if (t > 68) column = parent->QTY;
      if (!column) return;
      parent->CurrentColumn = column;
      WS* child = parent->LinkCellToNewSheet(nullptr, 0);
      if (child && column != parent->QTY) {
        // The docked pane shows a rate or cost workup; the sheet made here
        // only created the link.
        for (WS*& slot : parent->Children)
          if (slot == child) slot = nullptr;
        while (child->OpenCount > 0) child->Close();
        delete child;
      }
      plat::Msg m;
      OnMouseDown(m, p.x, p.y);
      return;
    }
  }
  if (s.CurrentRow < 1) return;
  if (s.UNIT && !s.CellPtr(s.UNIT)[0]) return;
  if (s.Kind != WSK_RESOURCES && (s.CurrentColumn == s.RATE || s.CurrentColumn == s.COST) && s.RC &&
      s.CellPtr(s.RC)[0])
    return;
  const std::string cell = s.CellPtr(s.CurrentColumn);
  if ((s.Kind == WSK_RATE || s.Kind == WSK_BQRATE) && s.CC && s.CurrentColumn == s.CC && cell == "+") {
    if (s.ReadOnly) return;
    int row = s.CurrentRow, before = s.Rows;
    const std::string code = s.RC ? s.CellPtr(s.RC) : "";
    CursorOff();
    // The step is taken before the lines go in: it keeps the whole file, so
    // undo gives back the composite line exactly as it stood.
    const int recorded = PushUndo(8);
    const int changed = s.PushQuantityToCalc();
    int added = s.Rows - before;
    if (recorded && !changed) {
      DropNewestUndo();
    } else if (recorded) {
      undoRing[undoTop].Text = code.substr(0, 99);
      SetUndoLines(added);
    }
    s.GotoRow(row);
    s.CurrentColumn = s.CC;
    Paint();
    if (added > 0) {
      StartSelection(1, row);
      ExtendSelection(LastShownColumn, row + added);
    }
    RefreshTotals();
    CursorOn();
    return;
  }
  if (plat::IsShiftDown() && !cells::IsLink(cell)) {
    std::string result;
    if (WindowHost().RunCalculator(result) && !s.ReadOnly) {
      std::snprintf(editBuffer, sizeof editBuffer, "%s", result.c_str());
      s.SetCellText(editBuffer, s.CurrentRow, s.CurrentColumn);
      DrawCell(s.CurrentRow, s.CurrentColumn, 1);
    }
    return;
  }
  if (cells::IsScheduleLink(cell)) {
    OpenScheduleFromCell(cell.c_str());
    if (Sheet) Sheet->Flush();
    return;
  }
  int row = s.CurrentRow;
  WS* child = s.LinkCellToNewSheet(this, 1);
  if (!child) return;
  s.WriteHeader();
  if (s.Kind == WSK_RESOURCES && s.CC && !s.ReadOnly) {
    s.SetCell(row, s.CC, "+");
    s.WriteRecord();
  }
}

void WSWDW::OpenScheduleFromCell(const char* linkText) {
  if (!Sheet || !linkText) return;
  WS& s = *Sheet;
  for (WS* child : s.Children)
    if (child && child->ParentRow == s.CurrentRow && child->ParentColumn == s.CurrentColumn) {
      if (auto* w = dynamic_cast<WSWDW*>(child->Window)) w->Activate();
      return;
    }
  int slot = -1;
  for (int i = 0; i < WS::kChildSlots; ++i)
    if (!s.Children[i]) {
      slot = i;
      break;
    }
  // The link is written only when the schedule can open, and the user is
  // told why it did not.
  if (slot < 0) {
    ShowInformation(kAllChildSlotsInUse);
    return;
  }
  std::string link = linkText;
  if (link.size() <= 5) {
    if (s.ReadOnly) {
      plat::MessageBeep(0);
      return;
    }
    std::string folder = s.Project ? s.Project->SchedulesFolder() : std::string("SCHEDULES/");
    plat::CreateFolder(folder);  // an existing folder is no error
    std::string name = s.MakeUniqueDataFileName();
    if (name.size() < 4) return;
    link += name.substr(name.size() - 4, 2);
    link += name.substr(name.size() - 2);
  }
  const int row = s.CurrentRow, column = s.CurrentColumn;
  WS* schedule = FormulaServices().NewSchedule(s, link.substr(2));
  if (!schedule) return;
  s.Children[slot] = schedule;
  schedule->ParentRow = row;
  schedule->ParentColumn = column;
  schedule->OpenWindow(nullptr, slot, 1);
  if (auto* w = dynamic_cast<WSWDW*>(schedule->Window)) w->helpId = 164;
  if (link != linkText && !s.ReadOnly) {
    s.SetCell(row, column, link.c_str());
    s.WriteRecord();
  }
}

void WSWDW::NotifyAttached() {
  DRAWTARGET previous = CurrentDC;
  if (hwnd) SetDrawTarget(hwnd);
  int c = 0, l = 0;
  if (attachedWindow) {
    MouseToGridCell(&c, &l);
    attachedWindow->PickCell(l, c);
    attachedWindow->Activate();
  } else if (attachedDialog) {
    MouseToGridCell(&c, &l);
    attachedDialog->PickCell(l, c);
    attachedDialog->Activate();
  } else {
    CurrentDC = previous;
  }
}
