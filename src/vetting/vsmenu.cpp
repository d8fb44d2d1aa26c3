// The vetting-sheet window's menu: the routing table from command ids to
// actions, the actions on the window, its sheet and its project, the Window
// menu and the preparation before a menu drops down.
#include "vetting/vsmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/input.h"
#include "base/recfile.h"
#include "project/project.h"
#include "project/project_open.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"
#include "vetting/main_commands.h"
#include "vetting/vetting_host.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws_services.h"
#include "wswindow/window_project.h"

VSACTION VsActionFor(int menu, int item) {
  using A = VSACTION;
  switch (menu) {
    case 152:
      switch (item) {
        case 1: return A::kOpen;
        case 2: return A::kCloseWorksheet;
        case 3: return A::kCloseProject;
        case 5: return A::kPageSetup;
        case 6: return A::kPreview;
        case 7: return A::kPrint;
        case 9: return A::kExit;
        default: return A::kNone;
      }
    case 158:
      switch (item) {
        case 1: return A::kUndo;
        case 3: return A::kCut;
        case 4: return A::kCopy;
        case 5: return A::kPaste;
        case 6: return A::kClear;
        case 9: return A::kSelectAll;
        case 10: return A::kReplaceCells;
        case 12: return A::kInsertLine;
        case 13: return A::kRemoveLine;
        case 14: return A::kDeleteCell;
        case 16: return A::kExportClip;
        case 17: return A::kImportClip;
        case 19: return A::kInsertSchedule;
        case 21: return A::kUnderline;
        case 22: return A::kBold;
        case 23: return A::kItalic;
        case 24: return A::kNormal;
        default: return A::kNone;  // 7 Delete, 26 Find and 27 Repeat go through the keys
      }
    case 138:
      switch (item) {
        case 1: return A::kTopOfColumn;
        case 2: return A::kBottomOfColumn;
        case 4: return A::kLineNumber;
        default: return A::kNone;
      }
    case 166:
      switch (item) {
        case 1: return A::kChangeParameters;
        case 2: return A::kOptimize;
        case 3: return A::kRecalculate;
        case 6: return A::kToggleLock;
        case 8: return A::kHideColumns;
        case 9: return A::kUnhideColumns;
        case 11: return A::kBackup;
        case 12: return A::kRestore;
        case 14: return A::kTagAccepted;
        case 15: return A::kAcceptTagged;
        case 16: return A::kChooseAccepted;
        case 19: return A::kFilter;
        case 20: return A::kClearFilter;
        case 22: return A::kExportCite;
        default: return A::kNone;  // 4 Sort, 17 AutoNumber, 23 Update from CITE
      }
    case 203:
      switch (item) {
        case 1: return A::kTagAccepted;
        case 2: return A::kTagSpreadLumpSum;
        case 3: return A::kTagEstimatedCost;
        case 4: return A::kTagSubbyQuote;
        case 5: return A::kTagIncluded;
        case 6: return A::kTagUnaccepted;
        case 7: return A::kResetToEstimated;
        default: return A::kNone;
      }
    case 131: return item >= 1 ? A::kWindowMenu : A::kNone;
    case 132: return item >= 1 ? A::kModule : A::kNone;
    case 128: return item >= 1 ? A::kSystem : A::kNone;
    case 129: return item >= 1 ? A::kHelp : A::kNone;
    default: return A::kNone;
  }
}

int VsActionBuilt(VSACTION action) { return action != VSACTION::kNone; }

namespace vetting {

COLUMNRANGE CriteriaColumns(int selecting, int firstSelected, int lastSelected, int columns, int current) {
  if (columns < 1) return {};
  auto within = [&](int c) { return std::clamp(c, 1, columns); };
  if (firstSelected > lastSelected) std::swap(firstSelected, lastSelected);
  if (!selecting || (firstSelected <= 1 && lastSelected >= columns)) return {within(current), within(current)};
  return {within(firstSelected), within(lastSelected)};
}

int InsertScheduleApplies(WS& s) {
  const int c = s.CurrentColumn;
  if (s.ReadOnly || s.CurrentRow < 1 || c < 1 || c > s.Parms.Columns()) return 0;
  // A column whose link allows schedules (workup code above 3), on an
  // empty cell: a link never goes over what the cell holds.
  if (s.Parms.workup[c] <= 3) return 0;
  return s.PeekCell(s.CurrentRow, c).empty() ? 1 : 0;
}

}  // namespace vetting

VSMENU::VSMENU(const char* name, VSWDW* window) : Window(window) { Load(name); }

namespace {

template <class F>
void Waiting(F&& action) {
  WAITSTATE wait;
  action();
}

// The tag commands change tags and accepted figures on many lines: one undo
// step keeps the whole sheet first, so that one Ctrl+Z takes the command
// back rather than the typing before it, which would leave a tag on an
// amount that is gone (and the line accepted at nothing). A command that
// changed nothing leaves no step.
template <class RUN>
void Undoable(VSWDW& w, RUN run) {
  const int pushed = w.PushUndo(3);
  const int changed = run();
  if (pushed && !changed && WindowAlive(&w)) w.DropNewestUndo();
}

}  // namespace

namespace {

// One command carried out on the window that owns the menu. Each action is
// a member; true when it leaves the window for the scroll bars' update,
// false when it is done (or ended the window's edit).
class VSCOMMAND {
 public:
  VSCOMMAND(VSMENU& menu, VSWDW& w, int item)
      : Menu(menu),
        w(w),
        s(*w.VetSheet),
        project(dynamic_cast<PROJECT*>(s.Project)),
        ctrl(plat::IsCtrlDown() ? 1 : 0),
        item(item) {}

  using RUN = bool (VSCOMMAND::*)();
  struct ENTRY {
    VSACTION Action;
    RUN Run;
  };
  static const ENTRY kTable[];
  static RUN Find(VSACTION action);

 private:
  bool Open() {
    ChooseAndOpenProject();
    return false;
  }
  bool CloseWorksheet() {
    w.Close();
    return false;
  }
  bool CloseProject() {
    CloseCurrentProject();
    return false;
  }
  bool PrintReports() {
    // Ending the sheets' edits frees this window and this menu: only the
    // copies taken before are used from here on.
    PROJECT* const p = project;
    const int i = item;
    vetcommands::CloseProjectSheets(p);
    if (p) PrintVettingReports(*p, i);
    return false;
  }
  bool Exit() {
    QuitRequested = 1;
    return false;
  }
  bool Undo() {
    w.RunEditKey(EDITKEY::Undo, 0);
    return true;
  }
  bool Cut() { return w.RunEditKey(EDITKEY::Cut, 0); }
  bool Copy() {
    if (!ctrl) return w.RunEditKey(EDITKEY::Copy, 0);
    s.TimedBackup();
    Waiting([&] { s.CopyToClipboard(); });
    return true;
  }
  bool Paste() {
    if (!ctrl) return w.RunEditKey(EDITKEY::Paste, 0);
    s.TimedBackup();
    Waiting([&] { s.PasteFromClipboard(); });
    return true;
  }
  bool Clear() {
    s.TimedBackup();
    Waiting([&] { s.ClearSelectedCells(); });
    return true;
  }
  bool SelectAll() {
    w.SelectAll();
    return true;
  }
  bool ReplaceCells() {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    if (!w.Selection(c1, c2, r1, r2)) return false;
    char answer[80] = {};
    // A cancelled box replaces nothing.
    if (!AskRequest("Replace ALL Ranged cells with what?", answer) || !answer[0]) return false;
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        if (!s.GotoRow(r) || s.CurrentRow != r) continue;
        s.CurrentColumn = c;
        w.FormulaColumn = c;  // each cell is entered as if typed
        s.EnterCellText(answer);
        w.DrawCell(r, c, 0);
      }
    return true;
  }
  bool InsertLine() { return !s.HasOpenChildren() && w.RunEditKey(EDITKEY::InsertLine, 0); }
  // The same step as Ctrl+Del, so that Undo brings the line back.
  bool RemoveLine() { return w.RunEditKey(EDITKEY::DeleteLine, 0); }
  bool DeleteCell() {
    if (!ctrl) return w.RunEditKey(EDITKEY::DeleteCell, 0);
    s.TimedBackup();
    Waiting([&] { s.ClearCell(); });
    return true;
  }
  bool ExportClip() {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    if (!w.Selection(c1, c2, r1, r2)) return false;
    s.TimedBackup();
    std::string path = "Untitled";
    if (!VettingHost().ChooseExportFile(path)) return false;
    Waiting([&] { s.ExportBlock(c1, c2, r1, r2, path.c_str()); });
    return true;
  }
  bool ImportClip() {
    s.TimedBackup();
    std::string path;
    if (!VettingHost().ChooseImportFile(path)) return false;
    Waiting([&] { s.Paste(path.c_str(), 1, 1); });
    return true;
  }
  bool InsertSchedule() {
    if (!vetting::InsertScheduleApplies(s)) return false;
    const int n = WindowProject().ChooseScheduleForColumn(w.Project, s);
    // The link carries the register entry in its last two digits; a
    // larger entry would open another schedule than the one chosen.
    if (n <= 0 || n > 99) return false;
    char link[16] = {};
    std::snprintf(link, sizeof link, "`s%.03d", n);
    w.OpenScheduleFromCell(link);
    // The window writes the link once the schedule opened; the row goes
    // to the file with it.
    if (WindowAlive(&w) && w.Sheet == &s) s.WriteRecord();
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
  bool TopOfColumn() {
    w.GoToCell(1, s.CurrentColumn);
    return false;
  }
  bool BottomOfColumn() {
    w.GoToCell(s.Rows, s.CurrentColumn);
    return false;
  }
  bool LineNumber() {
    char answer[80] = {};
    if (!AskRequest("Line Number", answer)) return false;
    w.GoToRow(std::max(1, std::atoi(answer)));
    return false;
  }
  bool ChangeParameters() {
    s.EditParameters(s.Kind);
    w.InvalidateAll();
    return false;
  }
  bool Optimize() {
    if (project) Waiting([&] { project->OptimizeWorksheet(s); });
    w.InvalidateAll();
    return false;
  }
  bool Recalculate() {
    Waiting([&] { s.Recalculate(); });
    w.InvalidateAll();
    return false;
  }
  bool ToggleLock() {
    w.ToggleLock();
    return false;
  }
  bool HideColumns() { return ShowColumns(false); }
  bool UnhideColumns() { return ShowColumns(true); }
  bool ShowColumns(bool all) {
    int c1 = s.CurrentColumn, c2 = s.CurrentColumn, r1 = 0, r2 = 0;
    if (all) c1 = 1, c2 = w.LastColumn();
    else w.Selection(c1, c2, r1, r2);
    for (int c = std::max(1, c1); c <= c2 && c <= w.LastColumn(); ++c) {
      s.Parms.hide[c] = all ? 0 : 1;
      w.SavedParms.hide[c] = all ? 0 : 1;
    }
    if (!all && w.ColumnHidden(s.CurrentColumn)) w.GoToColumn(1);
    w.InvalidateAll();
    return false;
  }
  bool Backup() {
    Waiting([&] { s.Backup(""); });
    return false;
  }
  bool Restore() {
    Waiting([&] {
      s.Close();
      s.Restore("");
      s.Open(RF_UPDATE);
    });
    w.InvalidateAll();
    return false;
  }
  bool TagAccepted() {
    Undoable(w, [&] { return s.TagAccepted(); });
    return true;
  }
  bool TagSpreadLumpSum() {
    Undoable(w, [&] { return s.TagSpreadLumpSum(); });
    return true;
  }
  bool TagEstimatedCost() {
    Undoable(w, [&] { return s.TagEstimatedCost(); });
    return true;
  }
  bool TagSubbyQuote() {
    char answer[80] = {};
    if (!AskRequest("Which subby NUMBER", answer)) return false;
    const char* end = nullptr;
    long n = plat::ParseLongC(answer, &end);
    // Anything but a number 1..10 tags nothing.
    if (!end || end == answer) n = 0;
    Undoable(w, [&] { return s.TagSubbyQuote(static_cast<int>(n)); });
    return true;
  }
  bool TagIncluded() {
    Undoable(w, [&] { return s.TagIncluded(); });
    return true;
  }
  bool TagUnaccepted() {
    Undoable(w, [&] { return s.TagUnaccepted(); });
    return true;
  }
  bool ResetToEstimated() {
    const int cost = s.AcceptedCostColumn();
    if (cost <= 0 || !s.COST) return false;
    const int row = s.CurrentRow, column = s.CurrentColumn;
    Undoable(w, [&] {
      int changed = 0;
      for (int r = 1; r <= s.Rows; ++r) {
        std::string estimate = s.PeekCell(r, s.COST);
        if (s.PeekCell(r, cost) != estimate) {
          s.SetCell(r, cost, estimate.c_str());
          ++changed;
        }
      }
      return changed;
    });
    w.GoToCell(row, column);
    return true;
  }
  bool AcceptTagged() {
    int columns = 0;
    Undoable(w, [&] {
      int changed = 0;
      columns = s.RecalculateAccepted(&changed);
      return changed;
    });
    Services().StatusLine(1, columns ? "Tagged Items Accepted" : "No accepted columns on this sheet");
    return true;
  }
  bool ChooseAccepted() {
    Undoable(w, [&] { return s.ChooseAcceptedSubcontractor(); });
    return true;
  }
  bool Filter() {
    char answer[80] = {};
    if (!AskRequest("Enter your criteria", answer)) return false;
    int c1 = s.CurrentColumn, c2 = s.CurrentColumn, r1 = 0, r2 = 0;
    const int selecting = w.Selection(c1, c2, r1, r2);
    const vetting::COLUMNRANGE range = vetting::CriteriaColumns(selecting, c1, c2, s.Parms.Columns(), s.CurrentColumn);
    if (range.first < 1) return false;
    std::vector<std::string> before;
    for (int c = range.first; c <= range.last; ++c) before.emplace_back(s.Filter[c]);
    const int row = s.CurrentRow;
    s.SetFilter(answer, range.first, range.last);
    // The cursor goes to the first line that matches, brought into view;
    // the cursor's own row stays loaded through the filter, and left on a
    // hidden one typing would go into a line no longer on screen.
    if (s.FirstRow() && !s.RowFailsFilter()) {
      const int first = s.CurrentRow;
      w.InvalidateAll();
      w.GoToRow(first);
      return false;
    }
    // Nothing matches: an empty sheet would hide every line, so the
    // criteria go back to what they were, and the user is told.
    for (int c = range.first; c <= range.last; ++c) s.SetFilter(before[c - range.first].c_str(), c, c);
    if (row >= 1) s.GotoRow(row);
    std::string where = s.Parms.name[range.first];
    if (range.last > range.first) where += " to " + std::string(s.Parms.name[range.last]);
    // The criteria are shown as typed: a comma in them must not split the
    // message's lines, so the lines are split at a line end instead.
    const std::string told = "No line matches '" + std::string(answer) + "'\nin " + where;
    ShowInformationSep(told.c_str(), '\n');
    w.InvalidateAll();
    if (s.CurrentRow >= 1) w.GoToRow(s.CurrentRow);
    return false;
  }
  bool ClearFilter() {
    s.ClearFilter();
    w.InvalidateAll();
    return false;
  }
  bool ExportCite() {
    s.ExportToCite();
    return false;
  }
  bool WindowMenu() {
    Menu.DoWindowMenu(item);
    return false;
  }
  bool Module() {
    VettingHost().RunModule(&Menu, item);
    return false;
  }
  bool System() {
    VettingHost().SystemMenu(item);
    return false;
  }
  bool Help() {
    VettingHost().HelpMenu(item);
    return false;
  }

  VSMENU& Menu;
  VSWDW& w;
  VETSHEET& s;
  // Commands that end this window's edit free this menu with it: what they
  // need afterwards is copied first.
  PROJECT* const project;
  const int ctrl, item;
};

// The menu, action by action.
constexpr VSCOMMAND::ENTRY VSCOMMAND::kTable[] = {
    {VSACTION::kOpen, &VSCOMMAND::Open},
    {VSACTION::kCloseWorksheet, &VSCOMMAND::CloseWorksheet},
    {VSACTION::kCloseProject, &VSCOMMAND::CloseProject},
    {VSACTION::kPageSetup, &VSCOMMAND::PrintReports},
    {VSACTION::kPreview, &VSCOMMAND::PrintReports},
    {VSACTION::kPrint, &VSCOMMAND::PrintReports},
    {VSACTION::kExit, &VSCOMMAND::Exit},
    {VSACTION::kUndo, &VSCOMMAND::Undo},
    {VSACTION::kCut, &VSCOMMAND::Cut},
    {VSACTION::kCopy, &VSCOMMAND::Copy},
    {VSACTION::kPaste, &VSCOMMAND::Paste},
    {VSACTION::kClear, &VSCOMMAND::Clear},
    {VSACTION::kSelectAll, &VSCOMMAND::SelectAll},
    {VSACTION::kReplaceCells, &VSCOMMAND::ReplaceCells},
    {VSACTION::kInsertLine, &VSCOMMAND::InsertLine},
    {VSACTION::kRemoveLine, &VSCOMMAND::RemoveLine},
    {VSACTION::kDeleteCell, &VSCOMMAND::DeleteCell},
    {VSACTION::kExportClip, &VSCOMMAND::ExportClip},
    {VSACTION::kImportClip, &VSCOMMAND::ImportClip},
    {VSACTION::kInsertSchedule, &VSCOMMAND::InsertSchedule},
    {VSACTION::kUnderline, &VSCOMMAND::Underline},
    {VSACTION::kBold, &VSCOMMAND::Bold},
    {VSACTION::kItalic, &VSCOMMAND::Italic},
    {VSACTION::kNormal, &VSCOMMAND::Normal},
    {VSACTION::kTopOfColumn, &VSCOMMAND::TopOfColumn},
    {VSACTION::kBottomOfColumn, &VSCOMMAND::BottomOfColumn},
    {VSACTION::kLineNumber, &VSCOMMAND::LineNumber},
    {VSACTION::kChangeParameters, &VSCOMMAND::ChangeParameters},
    {VSACTION::kOptimize, &VSCOMMAND::Optimize},
    {VSACTION::kRecalculate, &VSCOMMAND::Recalculate},
    {VSACTION::kToggleLock, &VSCOMMAND::ToggleLock},
    {VSACTION::kHideColumns, &VSCOMMAND::HideColumns},
    {VSACTION::kUnhideColumns, &VSCOMMAND::UnhideColumns},
    {VSACTION::kBackup, &VSCOMMAND::Backup},
    {VSACTION::kRestore, &VSCOMMAND::Restore},
    {VSACTION::kTagAccepted, &VSCOMMAND::TagAccepted},
    {VSACTION::kTagSpreadLumpSum, &VSCOMMAND::TagSpreadLumpSum},
    {VSACTION::kTagEstimatedCost, &VSCOMMAND::TagEstimatedCost},
    {VSACTION::kTagSubbyQuote, &VSCOMMAND::TagSubbyQuote},
    {VSACTION::kTagIncluded, &VSCOMMAND::TagIncluded},
    {VSACTION::kTagUnaccepted, &VSCOMMAND::TagUnaccepted},
    {VSACTION::kResetToEstimated, &VSCOMMAND::ResetToEstimated},
    {VSACTION::kAcceptTagged, &VSCOMMAND::AcceptTagged},
    {VSACTION::kChooseAccepted, &VSCOMMAND::ChooseAccepted},
    {VSACTION::kFilter, &VSCOMMAND::Filter},
    {VSACTION::kClearFilter, &VSCOMMAND::ClearFilter},
    {VSACTION::kExportCite, &VSCOMMAND::ExportCite},
    {VSACTION::kWindowMenu, &VSCOMMAND::WindowMenu},
    {VSACTION::kModule, &VSCOMMAND::Module},
    {VSACTION::kSystem, &VSCOMMAND::System},
    {VSACTION::kHelp, &VSCOMMAND::Help},
};

VSCOMMAND::RUN VSCOMMAND::Find(VSACTION action) {
  for (const ENTRY& e : kTable)
    if (e.Action == action) return e.Run;
  return nullptr;
}

}  // namespace

void VSMENU::DoCommand(int menu, int item) {
  if (!Window || !Window->VetSheet) return;
  VSWDW& w = *Window;
  VETSHEET& s = *w.VetSheet;
  VSCOMMAND command(*this, w, item);
  const VSCOMMAND::RUN run = VSCOMMAND::Find(VsActionFor(menu, item));
  // A command is the user's next input after the last key: an amount that
  // follows a typed rate ("?#" formulas) must not be worked out again from
  // the rate when the command writes the amount or its row.
  w.FormulaColumn = s.CurrentColumn;
  if (!run || !(command.*run)()) return;
  if (!WindowAlive(&w) || !w.Sheet) return;
  if (menu == 158) w.UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
}

void VSMENU::DoWindowMenu(int item) {
  if (!Window) return;
  switch (item) {
    case 1: VettingHost().RefreshAllProjectWindows(); return;
    case 2:
      Window->Hide();
      if (auto* p = dynamic_cast<PROJECT*>(Window->Project)) p->RefreshSectionWindows();
      Window->ResizeToWorksheet();
      Window->Restore();
      return;
    case 3: return;  // a vetting sheet keeps no default window size
    case 4: Window->ToggleFreezeColumns(); return;
    default: return;
  }
}

void VSWDW::PrepareMenu(MENU* menu) {
  if (!menu) return;
  menu->ctrlHeld = plat::IsCtrlDown() ? 1 : 0;
  if (menu->ctrlHeld) {
    menu->SetItemText(158, 4, "Copy to Clipboard");
    menu->SetItemText(158, 5, "Paste from Clipboard");
  } else {
    menu->SetItemText(158, 4, "&Copy \tCtrl+C");
    menu->SetItemText(158, 5, "&Paste \tCtrl+V");
  }
  PrepareUndoItem(menu);
  const int selected = Sheet && selection.selecting;
  static const int kSelectionItems[] = {3, 10, 16};
  for (int item : kSelectionItems) {
    if (selected) menu->EnableItems(158, item, item);
    else menu->GrayItems(158, item, item);
  }
  if (Sheet && Sheet->LockAllowed) menu->EnableItems(166, 6, 6);
  else menu->GrayItems(166, 6, 6);
  if (Sheet && vetting::InsertScheduleApplies(*Sheet)) menu->EnableItems(158, 19, 19);
  else menu->GrayItems(158, 19, 19);
  static const int kGroups[] = {152, 158, 138, 166, 203};
  for (int group : kGroups)
    for (int item = 1; item <= 30; ++item) {
      VSACTION a = VsActionFor(group, item);
      if (a != VSACTION::kNone && !VsActionBuilt(a)) menu->GrayItems(group, item, item);
    }
  // Delete, Sort to Column, AutoNumber Bill Items and Update from CITE have no
  // work on a vetting sheet (and no key does it instead, unlike Find): greyed,
  // they do not pass for commands that failed without a word.
  menu->GrayItems(158, 7, 7);
  menu->GrayItems(166, 4, 4);
  menu->GrayItems(166, 17, 17);
  menu->GrayItems(166, 23, 23);
}
