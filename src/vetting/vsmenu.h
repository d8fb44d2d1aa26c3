// VSMENU, the command handler of a vetting-sheet window's menu bar
// ("VSMenu"), its popup menu and its tag buttons. The routing from a
// command to what it does is a pure table (VsActionFor), so that every id
// of the menu can be checked against it; DoCommand carries the actions out
// on the window that owns the menu, its sheet or its project.
#pragma once

#include "ui/menu.h"

class VSWDW;
class WS;

enum class VSACTION {
  kNone,
  // Project menu
  kOpen, kCloseWorksheet, kCloseProject, kPageSetup, kPreview, kPrint, kExit,
  // Edit menu
  kUndo, kCut, kCopy, kPaste, kClear, kSelectAll, kReplaceCells, kInsertLine, kRemoveLine, kDeleteCell,
  kExportClip, kImportClip, kInsertSchedule, kUnderline, kBold, kItalic, kNormal,
  // Goto menu
  kTopOfColumn, kBottomOfColumn, kLineNumber,
  // Worksheet menu
  kChangeParameters, kOptimize, kRecalculate, kToggleLock, kHideColumns, kUnhideColumns, kBackup, kRestore,
  kAcceptTagged, kChooseAccepted, kFilter, kClearFilter, kExportCite,
  // Tag Items As
  kTagAccepted, kTagSpreadLumpSum, kTagEstimatedCost, kTagSubbyQuote, kTagIncluded, kTagUnaccepted,
  kResetToEstimated,
  // Window, Modules, System and Help menus
  kWindowMenu, kModule, kSystem, kHelp,
};

// What the command menu x 100 + item does; kNone for every id that does
// nothing.
VSACTION VsActionFor(int menu, int item);
// Whether this build carries the action out; the menu greys the rest.
int VsActionBuilt(VSACTION action);

namespace vetting {
// Whether Insert Schedule can link the sheet's current cell: the sheet can
// change, the cell is empty and its column's link allows schedules.
int InsertScheduleApplies(WS& sheet);

// The columns whose criteria Worksheet > Select sets: the selected ones, or
// the current column without a selection. Whole rows (a drag straight down
// selects them) choose no columns: every cell of a line holding one text
// would match nothing, so they stand for the current column too.
struct COLUMNRANGE {
  int first = 0, last = 0;
  bool operator==(const COLUMNRANGE&) const = default;
};
COLUMNRANGE CriteriaColumns(int selecting, int firstSelected, int lastSelected, int columns, int current);
}  // namespace vetting

class VSMENU : public MENU {
 public:
  VSMENU(const char* name, VSWDW* window);
  void DoCommand(int menu, int item) override;
  void DoWindowMenu(int item) override;
  VSWDW* Window;
};
