// The schedule selection loop. Each pass opens the list afresh (a button may
// have changed it) and runs the picker over it. A list that cannot be
// opened is retried a bounded number of times (or until STOP) and then the
// selection ends, saying which list; the buttons that change structures
// act only on the project's own list, since an external project is not
// loaded and has no register.
#include "project/schedule_select.h"

#include <cstdio>
#include <cstdlib>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/schedule_structures.h"
#include "ui/message_boxes.h"
#include "ui/wdw.h"
#include "worksheet/schedule.h"
#include "worksheet/ws_services.h"
#include "wswindow/pickers.h"

namespace {

constexpr int kEditStructure = 137, kEditTitle = 139, kLocal = 160, kExternal = 161, kCreate = 162, kCopy = 163;

// Opens the list, retried while it is busy; 0 when it stays unavailable.
int OpenRetrying(SCHEDULELIST& list, uint8_t mode) {
  for (int i = 0; i < kScheduleListTries; ++i) {
    if (list.Open(mode)) return 1;
    if (Services().AbortRequested()) return 0;
    Services().Yield();
  }
  return 0;
}

void ReportGivenUp(const SCHEDULELIST& list) {
  char text[400];
  std::snprintf(text, sizeof text, "The schedule list '%s' stays unavailable,No schedule is chosen",
                list.DataFileName);
  ShowErrorMessage(text);
}

bool OnlyOwnList(const SCHEDULESELECTION& s) {
  if (!s.ExternalFlag) return true;
  ShowInformation("Only the project's own schedules can be changed,Choose Local first");
  return false;
}

// The entry of the row the picker left the list on.
struct PICKED {
  int Row = 0;
  std::string Name, Title;
  int ValueColumn = 0;
};

enum class PASS { kOpen, kAgain, kGiveUp };

// Opens this pass's list for reading (made first when missing); a list
// that stays unavailable for kScheduleListTries passes, or a STOP, ends
// the selection.
PASS OpenForPass(SCHEDULELIST& list, int& unavailable) {
  if (!list.DataFileExists() && list.Open(RF_UPDATE)) list.Close();
  if (!list.Open(RF_READ)) {
    list.ShowUnavailable();
    if (++unavailable >= kScheduleListTries || Services().AbortRequested()) {
      ReportGivenUp(list);
      return PASS::kGiveUp;
    }
    return PASS::kAgain;
  }
  unavailable = 0;
  return PASS::kOpen;
}

int RunPicker(SCHEDULELIST& list, const SCHEDULESELECTION& sel, const std::string& title) {
  WINDOWDEF def;
  InitWindowDef(&def);
  def.menuName = "SelectMenu";
  std::snprintf(def.title, sizeof def.title, "%s%s", title.c_str(), sel.ExternalFlag ? " (External)" : " (Local)");
  SELECTSCHEDULEWDW picker(&def, &list, 1);
  return picker.Result;
}

PICKED PickedEntry(SCHEDULELIST& list) {
  PICKED p;
  p.Row = list.CurrentRow;
  if (p.Row >= 1 && p.Row <= list.Rows) {
    p.Name = list.PeekCell(p.Row, SCHEDULELIST::kStructureColumn);
    p.Title = list.PeekCell(p.Row, SCHEDULELIST::kTitleColumn);
    p.ValueColumn = std::atoi(list.PeekCell(p.Row, SCHEDULELIST::kNumberColumn).c_str());
  }
  return p;
}

// The buttons. Each is called with the list open; those that refuse leave
// it to close with the pass.
void EditStructure(SCHEDULESELECTION& sel, PROJECT& home, SCHEDULELIST& list, PICKED& p) {
  if (!OnlyOwnList(sel)) return;
  list.ReadEntry(p.Row, p.Name, p.Title);
  list.Close();
  if (!p.Name.empty()) NewSheetFromMaster(home, p.Name, 7);
}

void EditTitle(SCHEDULESELECTION& sel, PROJECT& home, SCHEDULELIST& list, PICKED& p) {
  if (!OnlyOwnList(sel)) return;
  list.ReadEntry(p.Row, p.Name, p.Title);
  char answer[100];
  std::snprintf(answer, sizeof answer, "%s", p.Title.c_str());
  const int proceed = AskRequest("Edit the Schedule Title", answer);
  list.Close();
  if (!proceed || p.Name.empty()) return;
  if (!OpenRetrying(list, RF_UPDATE)) {
    ReportGivenUp(list);
    return;
  }
  list.WriteEntry(p.Row, p.Name.c_str(), answer);
  list.Close();
  if (home.Schedules)
    for (int n = 1; n <= home.Schedules->Count(); ++n)
      if (home.Schedules->Entry(n).Key == p.Row)
        std::snprintf(home.Schedules->Entry(n).Title, sizeof home.Schedules->Entry(n).Title, "%s",
                      std::string(answer).c_str());
}

void ShowLocal(SCHEDULESELECTION& sel, PROJECT& home, SCHEDULELIST& list, PICKED&) {
  list.Close();
  sel.ExternalFlag = 0;
  sel.ListProject = &home;
}

void ShowExternal(SCHEDULESELECTION& sel, PROJECT&, SCHEDULELIST& list, PICKED&) {
  list.Close();
  const std::string job = ProjectHost().ChooseProject(ProjectHost().DataFolder(), "for External SCHEDULES", "");
  if (job.empty()) return;
  sel.External = std::make_unique<PROJECT>(job.c_str(), ProjectHost().DataFolder().c_str());
  sel.ListProject = sel.External.get();
  sel.ExternalFlag = 1;
}

void Create(SCHEDULESELECTION& sel, PROJECT& home, SCHEDULELIST& list, PICKED&) {
  list.Close();
  if (OnlyOwnList(sel)) AddScheduleAsMaster(home);
}

void Copy(SCHEDULESELECTION& sel, PROJECT& home, SCHEDULELIST& list, PICKED& p) {
  if (!OnlyOwnList(sel)) return;
  list.ReadEntry(p.Row, p.Name, p.Title);
  list.Close();
  int key = 0;
  if (!p.Name.empty()) COPYSCHEDULE copy(home, p.Name, p.Title, p.ValueColumn, key);
}

struct SELECTBUTTON {
  int Result;
  void (*Act)(SCHEDULESELECTION&, PROJECT&, SCHEDULELIST&, PICKED&);
};
constexpr SELECTBUTTON kSelectButtons[] = {
    {kEditStructure, EditStructure}, {kEditTitle, EditTitle}, {kLocal, ShowLocal},
    {kExternal, ShowExternal},       {kCreate, Create},       {kCopy, Copy}};

}  // namespace

void SelectSchedule(SCHEDULESELECTION& sel, PROJECT& home, const std::string& title) {
  sel.Home = &home;
  sel.ListProject = &home;
  sel.ExternalFlag = 0;
  sel.ChosenKey = 0;
  int unavailable = 0;
  for (;;) {
    SCHEDULELIST list(sel.ListProject);
    const PASS pass = OpenForPass(list, unavailable);
    if (pass == PASS::kGiveUp) break;
    if (pass == PASS::kAgain) continue;
    const int result = RunPicker(list, sel, title);
    sel.Result = result;
    PICKED picked = PickedEntry(list);
    if (result == 0 || result == 1) {
      // Enter chooses the row (an external one is added to the register
      // first); Esc chooses nothing.
      if (result == 1 && !picked.Name.empty()) {
        sel.ChosenKey = picked.Row;
        if (sel.ExternalFlag)
          sel.ChosenKey = list.AddSchedule(picked.Name.c_str(), picked.Title.c_str(), picked.ValueColumn, sel.Home);
      }
      list.Close();
      break;
    }
    const SELECTBUTTON* button = nullptr;
    for (const SELECTBUTTON& b : kSelectButtons)
      if (b.Result == result) {
        button = &b;
        break;
      }
    if (button) button->Act(sel, home, list, picked);
    else list.Close();
  }
  if (sel.ListProject == sel.External.get()) sel.ListProject = &home;
  sel.External.reset();
}

int ChooseScheduleForColumn(WS& sheet) {
  const int c = sheet.CurrentColumn;
  if (c < 1 || c > sheet.Parms.Columns() || sheet.Parms.workup[c] <= 3) return 0;
  auto* project = dynamic_cast<PROJECT*>(sheet.Project);
  if (!project) return 0;
  SCHEDULESELECTION selection;
  SelectSchedule(selection, *project, "Select the Schedule's STRUCTURE");
  return selection.ChosenKey;
}

void MaintainScheduleRegister(PROJECT& project) {
  SCHEDULESELECTION selection;
  SelectSchedule(selection, project, "Schedule Register Maintenance");
}
