// The worksheet window: attaching a sheet, activation, the column layout of
// a repaint, closing, and the engine's side of the window (WSWINDOW).
#include "wswindow/wswdw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/window.h"
#include "ui/draw.h"
#include "ui/mainwindow.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"
#include "worksheet/ews.h"
#include "worksheet/workup.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"

namespace {

// The display slot (colour pair and font) a sheet's window takes.
int DisplaySlotOf(WS& sheet) {
  if (auto* r = dynamic_cast<RWUS*>(&sheet)) return r->DisplaySlot;
  if (auto* q = dynamic_cast<QWUS*>(&sheet)) return q->DisplaySlot;
  if (auto* b = dynamic_cast<BQRWUS*>(&sheet)) return b->DisplaySlot;
  if (auto* e = dynamic_cast<EWS*>(&sheet)) return e->DisplaySlot;
  switch (sheet.Kind) {
    case WSK_ESTIMATE:
    case WSK_ALTCODELIST:
    case WSK_VETTING: return 1;
    case WSK_RESOURCES:
    case WSK_RESOURCESELECT: return 2;
    case WSK_QUANTITY:
    case WSK_SCHEDULE:
    case WSK_GENERIC: return 3;
    case WSK_RATE:
    case WSK_BQRATE: return 4;
    default: return 0;
  }
}

}  // namespace

WSCOLOURS ResolveDrawColours(const COLOURPAIR& window) {
  const VIDEODEFAULTS& v = VideoDefaults();
  WSCOLOURS c;
  // Selection: the display settings' highlight pair; links: pair 7's text
  // colour on the window; the caret: the window's pair inverted; a found
  // text: black on yellow; the item list's workup cells: pair 8's colour.
  c.selection = v.colours[9];
  c.link.background = window.background;
  c.link.foreground = v.colours[7].foreground;
  c.match.background = COLOUR{255, 255, 0};
  c.match.foreground = COLOUR{0, 0, 0};
  c.caret.background = window.foreground;
  c.caret.foreground = window.background;
  c.heading = COLOUR{0, 0, 0};
  c.totals = COLOUR{0, 0, 0};
  c.workup = v.colours[8].foreground;
  return c;
}

WSMENU::WSMENU(const char* name, WSWDW* window) : Window(window) { Load(name); }

WSWDW::WSWDW() { NoteWindowLife(this, 1); }

WSWDW* WSWDW::StripOwner = nullptr;

WSWDW::~WSWDW() {
  NoteWindowLife(this, 0);
  if (StripOwner == this) {
    StripOwner = nullptr;
    // Neither the row nor the edit mode of a closed sheet stays on the
    // strip: a mode box reading "OVR" would promise overtype to the next one.
    if (MainWindow) {
      MainWindow->ClearStatusNumber();
      MainWindow->ShowInsertMode(-1);
    }
  }
  WindowProject().ForgetWorksheetWindow(Project, this);
  if (created) WDW::Destroy();
  menuObject = nullptr;
  Menu.reset();
}

int WSWDW::LastColumn() const { return Sheet ? Sheet->Parms.Columns() : 0; }

int WSWDW::ColumnHidden(int column) const {
  if (!Sheet || column < 1 || column > Sheet->Parms.Columns()) return 1;
  if (Sheet->Parms.hide[column]) return 1;
  return column < static_cast<int>(ViewHidden.size()) && ViewHidden[column];
}

void WSWDW::TakeSheetLook(WS* ws, int slot) {
  const VIDEODEFAULTS& video = VideoDefaults();
  OwnColours = ws && ws->Def.Colours ? *ws->Def.Colours : video.colours[slot];
  OwnFont = ws && ws->Def.Font ? plat::DecodeFontRecord(static_cast<const uint8_t*>(ws->Def.Font))
                               : video.fonts[slot];
  colours = &OwnColours;
  font = &OwnFont;
  Draw = ResolveDrawColours(OwnColours);

  BusyFlag = 0;
  ResourceSearchText[0] = 0;
  FormulaBoxX = 0;

  if (ws) {
    // A window stepped from takes its column layout along.
    const PARMS* inherited = WindowProject().TakeInheritedLayout(Project);
    if (inherited) {
      SavedParms = *inherited;
      ws->Parms = *inherited;
    } else {
      SavedParms = ws->Parms;
    }
    BuildColumnLayout(ws->Parms, ViewHidden, Layout);
  }
}

void WSWDW::AttachWorksheet(WINDOWDEF* def, WS* ws) {
  Sheet = ws;
  sheet = ws;
  Project = ws ? ws->Project : nullptr;

  static const char kDefaultMenu[] = "WorksheetMenu";
  const char* name = ws && ws->Def.Menu[0] ? ws->Def.Menu : kDefaultMenu;
  def->menuName = name;
  def->kind = 8;
  def->vScroll = kScrollBar;
  def->hScroll = kScrollBar;
  reservedLines = 1;
  TakeSheetLook(ws, ws ? DisplaySlotOf(*ws) : 0);
  Menu = std::make_unique<WSMENU>(name, this);
  menuObject = Menu.get();

  WDW::Create(def);
  reservedLines = 1;
  Caret = 1;

  FrozenFrom = FrozenTo = 0;
  if (ws && ws->Kind == WSK_ESTIMATE) WindowProject().FrozenRange(Project, ws->Kind, FrozenFrom, FrozenTo);

  int kind = ws ? ws->Kind : 0;
  switch (kind) {
    case WSK_RESOURCES:
    case WSK_CODELIST:
    case WSK_SUBCONTRACTS:
    case WSK_VETTING:
    case 15: textTop = 34 + (ws->RC ? 20 : 0); break;
    case WSK_BQRATE: textTop = 214; break;
    default: textTop = 54; break;
  }
  editBuffer[0] = 0;
  ResourceLibrary = 176;
  if (hwnd) SetupFont();
}

void WSWDW::ComputeWindowRect() {
  if (!Sheet) return;
  SetupFont();
  const WSDEF& d = Sheet->Def;
  const PARMS& p = Sheet->Parms;
  int first = std::clamp<int>(d.FirstColumn, 1, std::max(1, p.Columns()));
  int last = std::clamp<int>(d.LastColumn, first, std::max(1, p.Columns()));
  Rect[0] = static_cast<int>(d.Left * charWidth);
  Rect[1] = d.Top * lineHeight;
  Rect[2] = static_cast<int>(Rect[0] + (p.start[last + 1] - p.start[first] + 6) * charWidth);
  Rect[3] = d.Lines * lineHeight + Rect[1];
}

void WSWDW::ResizeToWorksheet() {
  ComputeWindowRect();
  SetPosition(Rect[0], Rect[1], Rect[2] - Rect[0], Rect[3] - Rect[1]);
}

int WSWDW::VisibleIndexOfColumn(int column) const {
  for (int k = 1; k <= Layout.count; ++k)
    if (Layout.map[k] == column) return k;
  return 0;
}

void WSWDW::ComputeVisibleRange() {
  if (!Sheet) return;
  WS& s = *Sheet;
  const int n = s.Parms.Columns();
  if (n < 1) return;
  while (s.FirstColumn < n && ColumnHidden(s.FirstColumn)) ++s.FirstColumn;
  if (s.FirstColumn < 1) s.FirstColumn = 1;
  LastShownColumn = s.FirstColumn;
  int first = VisibleIndexOfColumn(s.FirstColumn);
  if (first == 0) {
    // Every column from the first shown on is hidden: show the last one.
    if (Layout.count == 0) return;
    first = Layout.count;
    s.FirstColumn = Layout.map[first];
  }
  LastShownColumn = Layout.map[LastShownIndex(Layout, first, columns, WholeColumnsOnly)];
  if (s.CurrentColumn > LastShownColumn) s.CurrentColumn = LastShownColumn;
  if (s.CurrentColumn < s.FirstColumn) s.CurrentColumn = s.FirstColumn;
  s.LastShownRow = std::min(s.Rows, s.TopRow + rows - 1);
}

void WSWDW::ClearToEndOfLine() {
  if (!Sheet) return;
  int keep = Sheet->CurrentColumn;
  int first = VisibleIndexOfColumn(Sheet->FirstColumn);
  int to = VisibleIndexOfColumn(LastShownColumn);
  // A current column past the last shown one clears nothing on this line.
  int from = Sheet->CurrentColumn > LastShownColumn ? to + 1
             : Sheet->CurrentColumn <= Sheet->FirstColumn ? first
                                                          : VisibleIndexOfColumn(Sheet->CurrentColumn);
  if (first && to) {
    if (!from) from = first;
    for (int k = from; k <= to; ++k) {
      int saveRow = currentRow;
      MoveTo(CellLeft(k), saveRow);
      ClearCells(Layout.visible.width[k], 1, 0);
    }
  }
  Sheet->CurrentColumn = keep;
}

void WSWDW::ClearToEndOfPage() {
  if (!Sheet) return;
  int keep = Sheet->CurrentColumn;
  int line = currentRow;
  if (line < rows) ClearToEndOfLine();
  Sheet->CurrentColumn = Sheet->FirstColumn;
  for (int l = line + 1; l < rows; ++l) {
    MoveTo(0, l);
    ClearToEndOfLine();
  }
  Sheet->CurrentColumn = keep;
}

void WSWDW::Activate() {
  if (!hwnd) return;
  if (Project) WindowProject().MakeCurrent(Project);
  SetDrawTarget(hwnd);
  if (!hidden) {
    plat::SetFocus(hwnd);
    plat::SetActiveWindow(hwnd);
  }
  BringToTop();
  if (menuObject) menuObject->Activate();
  WindowProject().SetActiveWorksheetWindow(Project, this);
  UpdateStatusStrip();
}

void WSWDW::Destroy() {
  WindowProject().ForgetWorksheetWindow(Project, this);
  WDW::Destroy();
}

int WSWDW::GetCurrentRow() { return Sheet ? Sheet->CurrentRow : 0; }

void WSWDW::Close() {
  if (!Sheet) return;
  Sheet->EndEdit(1);
}

void WSWDW::PaintBody() {
  if (!Sheet || Sheet->OpenCount == 0) return;
  WS& s = *Sheet;
  Painting = 1;
  const int keepRow = s.CurrentRow, keepColumn = s.CurrentColumn, keepCaret = Caret;
  SetDrawTarget(hwnd);
  BuildColumnLayout(s.Parms, ViewHidden, Layout);
  ComputeVisibleRange();
  DrawHeadingFrame();
  DrawLineFrame();
  s.LastShownRow = std::min(s.TopRow + rows - 1, s.LastShownRow);
  for (int r = s.TopRow; r <= s.LastShownRow; ++r) DrawLine(r);
  MoveTo(0, std::max(0, s.LastShownRow - s.TopRow + 1));
  int restoreColumn = keepColumn;
  s.CurrentColumn = s.FirstColumn;
  ClearToEndOfPage();
  RefreshTotals();
  if (keepRow >= 1) s.GotoRow(keepRow);
  s.CurrentColumn = restoreColumn;
  ComputeVisibleRange();
  AfterRowsPainted();
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  Caret = keepCaret;
  Painting = 0;
}

void WSWDW::PaintButtonBar() {
  // The kind's buttons belong to the button bar; what the window itself
  // shows above the headings is the workup heading of a workup sheet and the
  // item list of a bill-item workup.
  if (!Sheet || Sheet->OpenCount == 0) return;
  DrawButtonBar();
  if (Sheet->Kind == WSK_BQRATE) DrawParentItemList();
  else if (Sheet->Parent) DrawUnitHeading();
}

void WSWDW::LoadEditBuffer() {
  if (!Sheet || Sheet->CurrentRow < 1) {
    editBuffer[0] = 0;
    return;
  }
  std::snprintf(editBuffer, sizeof editBuffer, "%s", Sheet->CellPtr(Sheet->CurrentColumn));
  if (undoTop >= 0) undoRing[undoTop].Loaded = 1;
  // A caret left where the last cell's typing ended would splice the next
  // figure into this cell's text.
  Caret = 1;
  Underline = Bold = Italic = 0;
}

void WSWDW::CommitEdit() {
  // The next character typed starts a new undo step. Typing written through
  // has nothing left to write; typing held in the record buffer is entered
  // now. The edit buffer itself is never written: it may be left from
  // another cell (or never loaded).
  TypingCoalesced = 0;
  CommitPending();
}

void WSWDW::TraceLine(const std::string& text, int newLine) {
  if (Sheet) Sheet->WriteLog(text.c_str(), newLine);
}

// ---- the engine's side -----------------------------------------------------------------

int WSWDW::Selection(int& firstColumn, int& lastColumn, int& firstRow, int& lastRow) {
  if (!selection.selecting) return 0;
  firstColumn = selection.minColumn;
  lastColumn = selection.maxColumn;
  firstRow = selection.minRow;
  lastRow = selection.maxRow;
  return 1;
}

void WSWDW::DefaultRect(int& left, int& top, int& right, int& bottom) {
  ComputeWindowRect();
  left = Rect[0];
  top = Rect[1];
  right = Rect[2];
  bottom = Rect[3];
}

void WSWDW::GetScreenRect(int& left, int& top, int& right, int& bottom) {
  left = Rect[0];
  top = Rect[1];
  right = Rect[2];
  bottom = Rect[3];
}

void WSWDW::SetScreenRect(int left, int top, int right, int bottom) {
  Rect[0] = left;
  Rect[1] = top;
  Rect[2] = right;
  Rect[3] = bottom;
  SetPosition(left, top, right - left, bottom - top);
  CalcLayout();
}

int WSWDW::FindMatchCase() { return SearchState().matchCase; }

void WSWDW::NoteFind(int row, int column, int offset) {
  SEARCHSTATE& s = SearchState();
  s.hitRow = row;
  s.hitColumn = column;
  MatchColumn = column;
  MatchOffset = offset;
}

void WSWDW::SetFindRows(int first, int last) {
  SearchState().firstRow = first;
  SearchState().lastRow = last;
}

void WSWDW::HideColumns(int last) {
  // Frozen columns are hidden in this view only: the sheet's parameters,
  // which the parameter dialog saves, never carry them.
  if (!Sheet) return;
  ViewHidden.assign(Sheet->Parms.Columns() + 2, 0);
  for (int c = 1; c <= last && c < static_cast<int>(ViewHidden.size()); ++c) ViewHidden[c] = 1;
  if (Sheet->FirstColumn <= last) Sheet->FirstColumn = std::min(last + 1, std::max(1, LastColumn()));
}

void WSWDW::Show() {
  if (!hwnd) return;
  plat::ShowWindow(hwnd, plat::kSwShowNormal);
  hidden = 0;
  minimised = 0;
  InvalidateAll();
}

void WSWDW::Hide() { WDW::Hide(); }

// ---- made for the engine ----------------------------------------------------------------

WSWDW* CreateWorksheetWindow(WS& sheet, const char* title, const char* menu) {
  auto window = std::make_unique<WSWDW>();
  WINDOWDEF def;
  InitWindowDef(&def);
  std::snprintf(def.title, sizeof def.title, "%s", title ? title : sheet.Title);
  if (menu && menu[0] && !sheet.Def.Menu[0]) std::snprintf(sheet.Def.Menu, sizeof sheet.Def.Menu, "%s", menu);
  window->AttachWorksheet(&def, &sheet);
  if (!window->hwnd) return nullptr;
  return window.release();
}

void DestroyWorksheetWindow(WSWINDOW* window) {
  auto* w = dynamic_cast<WSWDW*>(window);
  if (!w) return;
  w->Destroy();
  delete w;
}

int ShowChildWindow(WS& child, int helpContext, int displaySlot) {
  child.OpenWindow(&child.Def, child.SlotIndex, 1);
  auto* w = dynamic_cast<WSWDW*>(child.Window);
  if (!w) return 0;
  w->helpId = helpContext;
  if (displaySlot >= 0 && displaySlot < kColourPairs) {
    w->OwnColours = VideoDefaults().colours[displaySlot];
    w->Draw = ResolveDrawColours(w->OwnColours);
    w->InvalidateAll();
  }
  w->Activate();
  return 1;
}

void ActivateChildWindow(WS& child) {
  if (auto* w = dynamic_cast<WSWDW*>(child.Window)) {
    if (w->hidden) w->Show();
    w->Activate();
  }
}

void WINDOWKINDDISPLAY::Placement(int n, int16_t out[5]) {
  for (int i = 0; i < 5; ++i) out[i] = 0;
  if (n < 0 || n >= kPlacements) return;
  for (int i = 0; i < kPlacementNumbers && i < 5; ++i) out[i] = static_cast<int16_t>(VideoDefaults().placements[n][i]);
}

int WINDOWKINDDISPLAY::ScreenLineOfRow(WS& sheet, int row) {
  auto* w = dynamic_cast<WSWDW*>(sheet.Window);
  if (!w || !w->hwnd || w->lineHeight <= 0 || row < sheet.TopRow || row > sheet.LastShownRow) return -1;
  plat::Point below = plat::ClientToScreen(w->hwnd, {0, w->textTop + (row - sheet.TopRow + 1) * w->lineHeight});
  return below.y / w->lineHeight;
}
