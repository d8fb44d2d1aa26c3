// The worksheet window's menus and buttons: the command handler of
// "WorksheetMenu"/"PopupMenu" (the Edit groups routed by WsActionFor to one
// function per action, the Worksheet menu by its item), the Window menu, the
// preparation that greys, checks and renames items before a menu drops
// down, and the button codes.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "platform/input.h"
#include "platform/window.h"
#include "print/printer.h"
#include "ui/frame.h"
#include "ui/system_settings.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/project_services.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/ws_dialogs.h"
#include "wswindow/wswdw.h"

namespace {

// Runs an action in the wait state: other windows off, STOP shown.
template <class F>
void Waiting(F&& action) {
  if (TheSystem) TheSystem->BeginWait();
  action();
  if (TheSystem) TheSystem->EndWait();
}

// The items of the worksheet menus that carry vetting texts but run
// worksheet commands in these windows; the ids stay what they are.
struct RENAMED {
  int item;
  const char* text;
};
constexpr RENAMED kWorksheetTexts[] = {
    {15, "Number Items"},       {16, "Reflow Descriptions"}, {19, "Push Quantities"},
    {20, "Set Filter"},         {22, "Worksheet Factor"},
};

}  // namespace

int WorksheetCommandBuilt(int menu, int item) {
  switch (menu) {
    case 152:
      return item == 1 || item == 2 || item == 3 || item == 5 || item == 6 || item == 7 || item == 9;
    case 158:
      // Duplicate (8) and Create Schedule (19) do nothing in these windows.
      return item >= 1 && item <= 26 && item != 2 && item != 8 && item != 11 && item != 15 && item != 18 &&
             item != 19 && item != 20 && item != 25;
    case 138:
      return item == 1 || item == 2 || item == 4;
    case 166:
      return item == 1 || item == 2 || item == 3 || item == 4 || item == 6 || item == 8 || item == 9 ||
             item == 11 || item == 12 || item == 14 || item == 15 || item == 16 || item == 18 || item == 19 ||
             item == 20 || item == 22;
    case 131:
      return 1;
    default:
      return 0;
  }
}

namespace {

// The sort dialog's answer: the key (10 x order + type), or -1 when it was
// cancelled.
int AskSortKey() {
  SORTTYPE dialog;
  return dialog.Result == 1 ? 10 * dialog.Order + dialog.Type : -1;
}

// The window's own print asks for its options first (the columns not
// hidden, and a CSV copy) and prints the sheet in a job of its own.
void PrintSheet(WS& s, int preview) { s.Print(nullptr, s.Def.Font, s.Title, 1, s.Rows, 1, preview); }

}  // namespace

namespace {

// Links the empty current cell to a schedule chosen for its column and
// opens it; the window writes the link with the row once the schedule opens,
// so a cancelled choice or a schedule that cannot open leaves the cell empty.
// With the value column the link also names which column it carries.
void LinkCellToSchedule(WSWDW& w, int withValueColumn) {
  WS* s = w.Sheet;
  if (!s || s->ReadOnly || s->CurrentColumn < 1 || s->CurrentColumn > s->Parms.Columns()) return;
  const char* cell = s->CellPtr(s->CurrentColumn);
  if (cell && cell[0]) return;
  const int key = WindowProject().ChooseScheduleForColumn(w.Project, *s);
  // The sheet key takes two digits of the link; a larger one would open
  // another schedule than the one chosen.
  if (key <= 0 || key > 99) return;
  char link[16] = {};
  if (withValueColumn) {
    const int column = WindowProject().ChooseScheduleValueColumn(w.Project, key);
    std::snprintf(link, sizeof link, "`s%c%.02d", static_cast<char>(column + 20), key);
  } else {
    std::snprintf(link, sizeof link, "`s%.03d", key);
  }
  w.OpenScheduleFromCell(link);
  if (WindowAlive(&w) && w.Sheet) w.Sheet->Flush();
}

// The child sheet open on the sheet's cell, null when none.
WS* ChildOnCell(WS& s, int row, int column) {
  for (WS* child : s.Children)
    if (child && child->ParentRow == row && child->ParentColumn == column) return child;
  return nullptr;
}

// Points the current cell's link at another column of its schedule, asked
// by the column's title; a title that is not the schedule's changes nothing.
void ChangeLinkValueColumn(WSWDW& w) {
  WS* s = w.Sheet;
  if (!s || s->ReadOnly) return;
  const int row = s->CurrentRow, column = s->CurrentColumn;
  if (column < 1 || column > s->Parms.Columns()) return;
  std::string link = s->CellPtr(column);
  if (link.size() < 3 || (!cells::IsScheduleLink(link) && !cells::IsDataFileLink(link))) return;
  if (cells::IsScheduleLink(link)) w.OpenScheduleFromCell(link.c_str());
  if (!WindowAlive(&w) || w.Sheet != s) return;
  std::vector<std::string> titles;
  if (WS* schedule = ChildOnCell(*s, row, column)) {
    for (int c = 1; c <= schedule->Parms.Columns() && schedule->Parms.name[c][0]; ++c)
      titles.emplace_back(schedule->Parms.name[c]);
  } else if (cells::IsDataFileLink(link)) {
    // A data file is read without a window of its own: opened for its
    // column titles and closed again before the question.
    std::unique_ptr<WS> file(FormulaServices().NewSchedule(*s, link.substr(2)));
    if (!file || file->ParmsFailed || !file->Open(RF_READ)) return;
    for (int c = 1; c <= file->Parms.Columns() && file->Parms.name[c][0]; ++c) titles.emplace_back(file->Parms.name[c]);
    file->Close();
  } else {
    return;
  }
  char answer[100] = {};
  const int current = static_cast<unsigned char>(link[2]) - 20;
  if (current >= 1 && current <= static_cast<int>(titles.size()))
    std::snprintf(answer, sizeof answer, "%s", titles[static_cast<size_t>(current - 1)].c_str());
  int proceeded = 0;
  {
    REQUEST box("Enter NAME of value column", answer);
    if (!titles.empty()) {
      std::string padded;
      for (const std::string& title : titles) padded += (title + std::string(30, ' ')).substr(0, 30);
      char* list = new char[padded.size() + 1];
      std::memcpy(list, padded.c_str(), padded.size() + 1);
      box.AttachList(list);
      box.ShowItems(6, 6);
    }
    box.Exec();
    proceeded = box.Proceeded();
  }
  if (!proceeded || !WindowAlive(&w) || w.Sheet != s) return;
  const auto found = std::find(titles.begin(), titles.end(), std::string(answer));
  if (found == titles.end()) return;
  link[2] = static_cast<char>(found - titles.begin() + 1 + 20);
  s->GotoRow(row);
  s->CurrentColumn = column;
  s->EnterCellText(link.c_str());
  s->Flush();
  w.DrawCell(row, column, 0);
}

// The second Edit group's Replace: every cell of the range set to one
// text, entered as it stands; false when nothing was asked or replaced.
bool ReplaceSelectedCells(WSWDW& w, WS& s) {
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (s.ReadOnly || !w.Selection(c1, c2, r1, r2)) return false;
  char answer[80] = {};
  if (!AskRequest("Replace ALL Ranged cells with what?", answer) || !answer[0]) return false;
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      if (!s.GotoRow(r)) continue;
      s.SetCellText(answer, r, c);
      w.DrawCell(r, c, 0);
    }
  return true;
}

void InsertLineAtCursor(WSWDW& w, WS& s) {
  Waiting([&] {
    w.DrawCell(s.CurrentRow, s.CurrentColumn, 0);
    if (!s.ReadOnly && !s.HasOpenChildren() && s.InsertRow()) {
      w.InsertLineAtCursor();
      s.WriteHeader();
      s.Flush();
    }
    w.DrawCursor();
  });
}

// The cursor's line selected whole and removed as one undo step.
void RemoveCursorLine(WSWDW& w, WS& s) {
  Waiting([&] {
    SELECTION& sel = w.selection;
    sel.anchorColumn = 1;
    sel.endColumn = w.LastColumn();
    sel.anchorRow = sel.endRow = s.CurrentRow;
    sel.Normalise();
    sel.selecting = 1;
    w.PushUndo(9);  // undone as Ctrl+Del's removal is
    s.DeleteSelection();
    w.DrawCursor();
  });
}

}  // namespace

WSACTION WsActionFor(int group, int item, int ctrlHeld) {
  using A = WSACTION;
  if (group != 153 && group != 158) return A::kNone;
  const int second = group == 153;
  // The second group never uses the clipboard.
  const int ctrl = ctrlHeld && !second;
  switch (item) {
    case 1: return A::kUndo;
    case 3: return A::kCut;
    case 4: return ctrl ? A::kCopyToClipboard : A::kCopy;
    case 5: return ctrl ? A::kPasteFromClipboard : A::kPaste;
    case 6: return A::kClear;
    case 9: return A::kSelectAll;
    case 10: return second ? A::kReplaceRangedCells : A::kReplaceCells;
    case 12: return A::kInsertLine;
    case 13: return A::kRemoveLine;
    case 14: return ctrl ? A::kClearCell : A::kDeleteCell;
    case 16: return A::kExportBlock;
    case 17: return A::kImportFile;
    case 19: return second ? A::kLinkSchedule : A::kNone;
    case 21: return A::kUnderline;
    case 22: return A::kBold;
    case 23: return A::kItalic;
    case 24: return A::kNormal;
    case 26: return A::kFind;
    case 27: return second ? A::kNone : A::kRepeatFind;
    case 29: return second ? A::kNone : A::kProjectVariables;
    default: return A::kNone;
  }
}

namespace {

// One Edit command carried out on the window and its sheet. Each action is
// a member; true when it leaves the window for the scroll bars' update,
// false when it is done. From the menu bar (158) a command that changes the
// sheet takes a timed backup first; from the second Edit group (153) none.
class WSEDITCOMMAND {
 public:
  WSEDITCOMMAND(WSWDW& w, WS& s, int withBackup) : w(w), s(s), withBackup(withBackup) {}

  using RUN = bool (WSEDITCOMMAND::*)();
  struct ENTRY {
    WSACTION Action;
    RUN Run;
  };
  static const ENTRY kTable[];
  static RUN Find(WSACTION action);

 private:
  void Backup() {
    if (withBackup) s.TimedBackup();
  }
  bool Undo() {
    w.RunEditKey(EDITKEY::Undo, 0);
    return true;
  }
  bool Cut() { return w.RunEditKey(EDITKEY::Cut, 0) != 0; }
  bool Copy() {
    Backup();
    return w.RunEditKey(EDITKEY::Copy, 0) != 0;
  }
  bool CopyToClipboard() {
    Backup();
    Waiting([&] { s.CopyToClipboard(); });
    return true;
  }
  bool Paste() {
    Backup();
    return w.RunEditKey(EDITKEY::Paste, 0) != 0;
  }
  bool PasteFromClipboard() {
    Backup();
    Waiting([&] { s.PasteFromClipboard(); });
    return true;
  }
  bool Clear() {
    if (s.ReadOnly) return true;
    Backup();
    Waiting([&] { s.ClearSelectedCells(); });
    return true;
  }
  bool SelectAll() {
    w.SelectAll();
    return true;
  }
  bool ReplaceCells() {
    w.ReplaceCellsWith();
    return true;
  }
  bool ReplaceRangedCells() { return ReplaceSelectedCells(w, s); }
  bool InsertLine() {
    Backup();
    InsertLineAtCursor(w, s);
    return true;
  }
  bool RemoveLine() {
    Backup();
    if (s.ReadOnly || s.HasOpenChildren()) return true;
    RemoveCursorLine(w, s);
    return true;
  }
  bool ClearCell() {
    if (s.ReadOnly) return true;
    Backup();
    Waiting([&] { s.ClearCell(); });
    w.DrawCursor();
    return true;
  }
  bool DeleteCell() { return w.RunEditKey(EDITKEY::DeleteCell, 0) != 0; }
  bool ExportBlock() {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    if (!w.Selection(c1, c2, r1, r2)) return false;
    Backup();
    std::string path = "Untitled";
    if (!WindowHost().ChooseExportFile(path)) return false;
    Waiting([&] { s.ExportBlock(c1, c2, r1, r2, path.c_str()); });
    return true;
  }
  bool ImportFile() {
    if (s.ReadOnly) return false;
    Backup();
    std::string path;
    if (!WindowHost().ChooseImportFile(path)) return false;
    Waiting([&] { s.Paste(path.c_str(), 1, 0); });
    w.InvalidateAll();
    return true;
  }
  bool LinkSchedule() {
    LinkCellToSchedule(w, 0);
    return false;
  }
  bool Underline() {
    w.RunEditKey(EDITKEY::Underline, 0);
    return true;
  }
  bool Bold() {
    w.RunEditKey(EDITKEY::Bold, 0);
    return true;
  }
  bool Italic() {
    w.RunEditKey(EDITKEY::Italic, 0);
    return true;
  }
  bool Normal() {
    w.RunEditKey(EDITKEY::Normal, 0);
    return true;
  }
  bool FindText() {
    Backup();
    w.Find("");
    return true;
  }
  bool RepeatFind() {
    Backup();
    w.RepeatFind();
    return true;
  }
  bool ProjectVariables() {
    WindowProject().EditProjectVariables(w.Project);
    return false;
  }

  WSWDW& w;
  WS& s;
  const int withBackup;
};

// The Edit groups, action by action.
constexpr WSEDITCOMMAND::ENTRY WSEDITCOMMAND::kTable[] = {
    {WSACTION::kUndo, &WSEDITCOMMAND::Undo},
    {WSACTION::kCut, &WSEDITCOMMAND::Cut},
    {WSACTION::kCopy, &WSEDITCOMMAND::Copy},
    {WSACTION::kCopyToClipboard, &WSEDITCOMMAND::CopyToClipboard},
    {WSACTION::kPaste, &WSEDITCOMMAND::Paste},
    {WSACTION::kPasteFromClipboard, &WSEDITCOMMAND::PasteFromClipboard},
    {WSACTION::kClear, &WSEDITCOMMAND::Clear},
    {WSACTION::kSelectAll, &WSEDITCOMMAND::SelectAll},
    {WSACTION::kReplaceCells, &WSEDITCOMMAND::ReplaceCells},
    {WSACTION::kReplaceRangedCells, &WSEDITCOMMAND::ReplaceRangedCells},
    {WSACTION::kInsertLine, &WSEDITCOMMAND::InsertLine},
    {WSACTION::kRemoveLine, &WSEDITCOMMAND::RemoveLine},
    {WSACTION::kDeleteCell, &WSEDITCOMMAND::DeleteCell},
    {WSACTION::kClearCell, &WSEDITCOMMAND::ClearCell},
    {WSACTION::kExportBlock, &WSEDITCOMMAND::ExportBlock},
    {WSACTION::kImportFile, &WSEDITCOMMAND::ImportFile},
    {WSACTION::kLinkSchedule, &WSEDITCOMMAND::LinkSchedule},
    {WSACTION::kUnderline, &WSEDITCOMMAND::Underline},
    {WSACTION::kBold, &WSEDITCOMMAND::Bold},
    {WSACTION::kItalic, &WSEDITCOMMAND::Italic},
    {WSACTION::kNormal, &WSEDITCOMMAND::Normal},
    {WSACTION::kFind, &WSEDITCOMMAND::FindText},
    {WSACTION::kRepeatFind, &WSEDITCOMMAND::RepeatFind},
    {WSACTION::kProjectVariables, &WSEDITCOMMAND::ProjectVariables},
};

WSEDITCOMMAND::RUN WSEDITCOMMAND::Find(WSACTION action) {
  for (const ENTRY& e : kTable)
    if (e.Action == action) return e.Run;
  return nullptr;
}

// One Edit command, from the menu bar (158) or the second Edit group (153).
void EditCommand(WSWDW& w, int ctrlHeld, int group, int item) {
  WS* s = w.Sheet;
  if (!s) return;
  const WSACTION action = WsActionFor(group, item, ctrlHeld);
  const WSEDITCOMMAND::RUN run = WSEDITCOMMAND::Find(action);
  assert(run || action == WSACTION::kNone);  // every action has its member
  if (!run) return;
  WSEDITCOMMAND command(w, *s, group == 158);
  if (!(command.*run)()) return;
  if (WindowAlive(&w) && w.Sheet) w.UpdateScrollBars(w.Sheet->CurrentRow, w.Sheet->CurrentColumn);
}

// The Goto menu.
void GotoCommand(WSWDW& w, WS& s, int item) {
  if (item == 1) {
    w.GoToCell(1, s.CurrentColumn);
  } else if (item == 2) {
    w.GoToCell(s.Rows, s.CurrentColumn);
  } else if (item == 4) {
    char answer[80] = {};
    if (!AskRequest("Line Number", answer)) return;
    w.GoToRow(std::max(1, std::atoi(answer)));
  }
}

// The Worksheet menu, one function per item.
void ChangeParameters(WSWDW& w, WS& s, int, int) {
  s.EditParameters(s.Kind);
  if (WindowAlive(&w)) w.InvalidateAll();
}

void Optimize(WSWDW& w, WS& s, int, int) {
  DisableAllWindows();
  WindowHost().OptimizeWorksheet(w.Project, s);
  EnableAllWindows();
  if (WindowAlive(&w)) w.InvalidateAll();
}

void Recalculate(WSWDW& w, WS& s, int ctrlHeld, int) {
  if (ctrlHeld) {
    Waiting([&] { s.Recover(); });
  } else {
    Waiting([&] {
      if (MainWindow) MainWindow->ShowStop();
      s.Recalculate();
      if (MainWindow) MainWindow->ShowGo();
    });
  }
  w.InvalidateAll();
}

void SortColumn(WSWDW& w, WS& s, int, int) {
  if (s.ReadOnly) return;
  int c1 = s.CurrentColumn, c2 = c1, r1 = 1, r2 = s.Rows;
  w.Selection(c1, c2, r1, r2);
  const int key = AskSortKey();
  if (key < 0 || !WindowAlive(&w)) return;
  Waiting([&] {
    w.PushUndo(3);
    if (MainWindow) {
      MainWindow->ShowStop();
      MainWindow->ShowStatus("Sorting Data", 1);
    }
    s.Sort(c1, r1, r2, key);
    if (MainWindow) MainWindow->ShowReady();
  });
  w.InvalidateAll();
}

void ToggleLock(WSWDW& w, WS&, int, int) { w.ToggleLock(); }

// Hide Columns (item 8) hides the selected columns or the current one;
// Unhide Columns (item 9) shows them all.
void HideColumns(WSWDW& w, WS& s, int, int item) {
  const int all = item == 9;
  const SELECTION& sel = w.selection;
  const int first = all ? 1 : (sel.selecting ? sel.minColumn : s.CurrentColumn);
  const int last = all ? w.LastColumn() : (sel.selecting ? sel.maxColumn : s.CurrentColumn);
  for (int c = std::max(1, first); c <= last && c <= w.LastColumn(); ++c) {
    s.Parms.hide[c] = all ? 0 : 1;
    w.SavedParms.hide[c] = all ? 0 : 1;
  }
  if (!all && w.ColumnHidden(s.CurrentColumn)) w.GoToColumn(1);
  w.InvalidateAll();
}

void Backup(WSWDW&, WS& s, int, int) {
  Waiting([&] {
    if (!s.CheckIntegrity()) ShowErrorMessage("Worksheet Corrupt,Cannot do 'Backup'");
    else s.Backup("");
  });
}

void Restore(WSWDW& w, WS& s, int, int) {
  Waiting([&] { s.Restore(""); });
  w.InvalidateAll();
}

void UnitPosition(WSWDW&, WS& s, int, int) { s.AskUnitPosition(); }

void NumberItems(WSWDW& w, WS& s, int, int) {
  s.NumberSectionItems();
  w.InvalidateAll();
}

void ReflowDescriptions(WSWDW& w, WS& s, int, int) {
  s.ReflowItemDescriptions();
  w.InvalidateAll();
}

void ToggleDisplay(WSWDW& w, WS& s, int, int) {
  s.DisplayFlag = s.DisplayFlag ? 0 : 1;
  w.InvalidateAll();
}

void PushQuantities(WSWDW& w, WS& s, int, int) {
  Waiting([&] { s.PushAllQuantities(); });
  w.InvalidateAll();
}

void ColumnCriteria(WSWDW& w, WS& s, int, int) {
  // The box hands back up to 79 characters; the filter keeps 49.
  const int c = s.CurrentColumn;
  if (c < 1 || c >= PARMS::kSlots) return;
  char answer[80];
  std::snprintf(answer, sizeof answer, "%s", s.Filter[c]);
  if (!AskRequest("Enter the Column Record Criteria", answer)) return;
  answer[49] = 0;
  std::memcpy(s.Filter[c], answer, 50);
  s.FilterActive = 1;
  w.InvalidateAll();
  // The cursor leaves a row the filter now hides for a shown one,
  // or what is typed next goes into a line drawn empty.
  if (s.CurrentRow >= 1) w.GoToRow(s.CurrentRow);
}

void Factor(WSWDW& w, WS& s, int, int) {
  char answer[80];
  std::snprintf(answer, sizeof answer, "%f", s.Factor);
  if (!AskRequest("Enter new Worksheet FACTOR", answer)) return;
  if (s.SetFactor(std::strtod(answer, nullptr))) w.DrawValueHeading();
}

struct WORKSHEETITEM {
  int Item;
  void (*Run)(WSWDW& w, WS& s, int ctrlHeld, int item);
};
constexpr WORKSHEETITEM kWorksheetMenu[] = {
    {1, ChangeParameters}, {2, Optimize},        {3, Recalculate},     {4, SortColumn},
    {6, ToggleLock},       {8, HideColumns},     {9, HideColumns},     {11, Backup},
    {12, Restore},         {14, UnitPosition},   {15, NumberItems},    {16, ReflowDescriptions},
    {18, ToggleDisplay},   {19, PushQuantities}, {20, ColumnCriteria}, {22, Factor},
};

void WorksheetCommand(WSWDW& w, WS& s, int ctrlHeld, int item) {
  for (const WORKSHEETITEM& entry : kWorksheetMenu)
    if (entry.Item == item) return entry.Run(w, s, ctrlHeld, item);
}

}  // namespace

void WSMENU::DoCommand(int menu, int item) {
  if (!Window) return;
  WSWDW& w = *Window;
  WS* s = w.Sheet;
  WSPROJECT* project = w.Project;
  w.CommitEdit();  // a command leaves the cell being edited
  switch (menu) {
    case 128: SystemServices().SystemMenu(item); return;
    case 133: WindowHost().SelectFunctionKey(item); return;
    case 129: SystemServices().HelpMenu(item); return;
    case 132: SystemServices().RunModule(this, item); return;
    case 130:
    case 163: WindowHost().ProjectCommand(project, menu, item); return;
    case 202:
      if (item == 5) w.Close();
      else if ((item == 15 || item == 16) && s) PrintSheet(*s, item == 15);
      else WindowHost().ProjectCommand(project, menu, item);
      return;
    case 131:
      DoWindowMenu(item);
      return;
    case 152:
      switch (item) {
        case 1: WindowHost().OpenChosenProject(); return;
        case 2: w.Close(); return;
        case 3: WindowHost().CloseCurrentProject(); return;
        case 5: PrinterSetup(); return;
        case 6:
        case 7:
          if (s) PrintSheet(*s, item == 6);
          return;
        case 9: QuitRequested = 1; return;
        default: return;
      }
    case 138:
      if (s) GotoCommand(w, *s, item);
      return;
    case 153:
    case 158: {
      EditCommand(w, ctrlHeld, menu, item);
      return;
    }
    case 167:
      if (item == 1) LinkCellToSchedule(w, 1);
      else if (item == 2) ChangeLinkValueColumn(w);
      else if (item == 3) WindowProject().MaintainScheduleRegister(project);
      return;
    case 166:
      if (s) WorksheetCommand(w, *s, ctrlHeld, item);
      return;
    default:
      return;
  }
}

int DefaultPlacementOfKind(int kind) {
  switch (kind) {
    case WSK_ESTIMATE: return 0;
    case WSK_RESOURCES: return 1;
    case WSK_QUANTITY: return 2;
    case WSK_RATE: return 3;
    case WSK_JOBLIST: return 6;
    default: return -1;
  }
}

void WSMENU::DoWindowMenu(int item) {
  if (!Window) return;
  WSWDW& w = *Window;
  switch (item) {
    case 1: WindowHost().RefreshAllProjectWindows(); return;
    case 2:
      w.Hide();
      WindowHost().RefreshSectionWindows(w.Project);
      if (!WindowAlive(&w)) return;
      w.ResizeToWorksheet();
      w.Restore();
      return;
    case 3: {
      if (!w.Sheet || !w.hwnd) return;
      const int n = DefaultPlacementOfKind(w.Sheet->Kind);
      if (n < 0 || n >= kPlacements) return;
      // The window's place on the screen, not its client rectangle (whose
      // corner is always 0, 0).
      const plat::Rect r = plat::GetWindowRect(w.hwnd);
      int32_t* p = VideoDefaults().placements[n];
      p[0] = w.charWidth > 0 ? static_cast<int32_t>(std::lround(r.left / w.charWidth)) : 0;
      p[1] = w.lineHeight > 0 ? r.top / w.lineHeight : 0;
      p[2] = w.Sheet->FirstColumn;
      p[3] = w.LastShownColumn;
      p[4] = w.lineHeight > 0 ? w.clientHeight / w.lineHeight : 0;
      SystemServices().WriteSettingsFile();
      return;
    }
    case 4: w.ToggleFreezeColumns(); return;
    default:
      if (item >= 5 && item - 5 < WSMENU::kWindowListSize)
        if (WDW* target = WindowList[item - 5]) target->Activate();
      return;
  }
}

void WSWDW::PrepareMenu(MENU* menu) {
  if (!menu) return;
  menu->ctrlHeld = plat::IsCtrlDown() ? 1 : 0;
  menu->GrayItems(167, 1, 2);
  menu->GrayItems(166, 21, 21);

  // Locking is switched while no project is open, so that no open project
  // holds a lock taken under the other setting.
  if (CurrentProject) {
    menu->GrayItems(128, 9, 12);
  } else {
    menu->EnableItems(128, 9, 12);
    const int locking = WindowHost().ProjectLockingEnabled() ? 1 : 0;
    menu->CheckItem(128, 9, locking);
    menu->CheckItem(128, 10, !locking);
  }

  menu->EnableItems(166, 1, 19);
  menu->CheckItem(166, 18, Sheet && Sheet->DisplayFlag ? 1 : 0);
  WindowHost().RefreshOpenProjectsMenu(menu);
  menu->EnableItems(202, 1, 19);
  menu->EnableItems(130, 2, 12);
  menu->GrayItems(202, 4, 4);

  if (menu->ctrlHeld) {
    menu->SetItemText(158, 4, "Copy to Clipboard");
    menu->SetItemText(158, 5, "Paste from Clipboard");
  } else {
    menu->SetItemText(158, 4, "Copy\tCtrl+C");
    menu->SetItemText(158, 5, "Paste\tCtrl+V");
  }
  // With Ctrl held this window's Recalculate rebuilds the data file instead.
  if (dynamic_cast<WSMENU*>(menu)) menu->SetItemText(166, 3, menu->ctrlHeld ? "Recover Data" : "&Recalculate");

  const int selected = Sheet && selection.selecting;
  static const int kSelectionItems[] = {3, 4, 7, 10, 16};
  for (int item : kSelectionItems) {
    if (selected) menu->EnableItems(158, item, item);
    else menu->GrayItems(158, item, item);
  }
  if (selected) menu->GrayItems(158, 12, 14);
  else menu->EnableItems(158, 12, 14);

  PrepareUndoItem(menu);

  if (Sheet && Sheet->LockAllowed) menu->EnableItems(166, 6, 6);
  else menu->GrayItems(166, 6, 6);

  // The project's own settings, but never the prototype's.
  std::string job = Project ? Project->JobCode() : std::string();
  for (char& c : job) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (Project && job != "PROTOTYPE") {
    menu->EnableItems(128, 3, 3);
    menu->EnableItems(130, 10, 10);
  } else {
    menu->GrayItems(128, 3, 3);
  }

  if (Sheet && (Sheet->Kind == WSK_QUANTITY || Sheet->Kind == WSK_RATE || Sheet->Kind == 15)) {
    menu->GrayItems(166, 11, 12);
    menu->GrayItems(166, 2, 2);
  }
  if (Sheet) {
    const int k = Sheet->Kind;
    if (k == WSK_QUANTITY || k == WSK_RATE || k == 15 || k == WSK_GENERIC || k == WSK_ESTIMATE ||
        k == WSK_RESOURCES || k == WSK_CODELIST || k == WSK_SCHEDULE || k == WSK_BQRATE)
      if (auto* own = dynamic_cast<WSMENU*>(menu)) FillWindowMenu(*own);
  }
  // The sheet's changes wait while a child sheet is open over it.
  if (Sheet && Sheet->HasOpenChildren()) {
    static const int kChanging[] = {1, 3, 5, 6, 10, 12, 13, 14, 17, 21, 22, 23, 24};
    for (int item : kChanging) menu->GrayItems(158, item, item);
  }
  if (Sheet && Sheet->ReadOnly) {
    menu->GrayItems(166, 1, 1);
    menu->GrayItems(166, 4, 4);
  }

  if (dynamic_cast<WSMENU*>(menu)) {
    for (const RENAMED& r : kWorksheetTexts) menu->SetItemText(166, r.item, r.text);
  }

  // Items whose commands are not in this window's build are greyed so that
  // none of them silently does nothing.
  static const int kGroups[] = {152, 158, 138, 166, 203};
  for (int group : kGroups) {
    for (int item = 1; item <= 30; ++item) {
      if (!WorksheetCommandBuilt(group, item)) menu->GrayItems(group, item, item);
    }
  }
}

void WSWDW::PrepareUndoItem(MENU* menu) {
  if (!menu) return;
  // Undo names the newest step and counts the ring; nothing to take back
  // greys it.
  menu->SetItemText(158, 1, UndoMenuText().c_str());
  if (Sheet && undoTop >= 0) menu->EnableItems(158, 1, 1);
  else menu->GrayItems(158, 1, 1);
}

void WSWDW::FillWindowMenu(WSMENU& menu) {
  // Only a menu with a Window menu lists windows; the worksheet menus
  // have none.
  if (!menu.FindSubMenu(131)) return;
  menu.DeleteItems(131, 5, 5 + WSMENU::kWindowListSize);
  for (WDW*& entry : menu.WindowList) entry = nullptr;
  int n = 0;
  auto add = [&](const std::string& text, WDW* window, int checked) {
    if (n >= WSMENU::kWindowListSize - 1) return;
    menu.AppendItem(131, text.c_str());
    menu.WindowList[n] = window;
    menu.CheckItem(131, 5 + n, checked);
    ++n;
  };
  for (const WINDOWENTRY& e : WindowProject().OpenWindows(Project)) add(e.Text, e.Window, e.Window == this);
}
