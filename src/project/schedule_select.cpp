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

}  // namespace

void SelectSchedule(SCHEDULESELECTION& sel, PROJECT& home, const std::string& title) {
  sel.Home = &home;
  sel.ListProject = &home;
  sel.ExternalFlag = 0;
  sel.ChosenKey = 0;
  int unavailable = 0;
  for (;;) {
    SCHEDULELIST list(sel.ListProject);
    if (!list.DataFileExists() && list.Open(RF_UPDATE)) list.Close();
    if (!list.Open(RF_READ)) {
      list.ShowUnavailable();
      if (++unavailable >= kScheduleListTries || Services().AbortRequested()) {
        ReportGivenUp(list);
        break;
      }
      continue;
    }
    unavailable = 0;
    WINDOWDEF def;
    InitWindowDef(&def);
    def.menuName = "SelectMenu";
    std::snprintf(def.title, sizeof def.title, "%s%s", title.c_str(), sel.ExternalFlag ? " (External)" : " (Local)");
    int result = 0;
    {
      SELECTSCHEDULEWDW picker(&def, &list, 1);
      result = picker.Result;
    }
    sel.Result = result;
    const int row = list.CurrentRow;
    std::string name, rowTitle;
    int valueColumn = 0;
    if (row >= 1 && row <= list.Rows) {
      name = list.PeekCell(row, SCHEDULELIST::kStructureColumn);
      rowTitle = list.PeekCell(row, SCHEDULELIST::kTitleColumn);
      valueColumn = std::atoi(list.PeekCell(row, SCHEDULELIST::kNumberColumn).c_str());
    }
    if (result == 0 || result == 1) {
      if (result == 1 && !name.empty()) {
        sel.ChosenKey = row;
        if (sel.ExternalFlag)
          sel.ChosenKey = list.AddSchedule(name.c_str(), rowTitle.c_str(), valueColumn, sel.Home);
      }
      list.Close();
      break;
    }
    switch (result) {
      case kEditStructure:
        if (!OnlyOwnList(sel)) break;
        list.ReadEntry(row, name, rowTitle);
        list.Close();
        if (!name.empty()) NewSheetFromMaster(home, name, 7);
        break;
      case kEditTitle: {
        if (!OnlyOwnList(sel)) break;
        list.ReadEntry(row, name, rowTitle);
        char answer[100];
        std::snprintf(answer, sizeof answer, "%s", rowTitle.c_str());
        const int proceed = AskRequest("Edit the Schedule Title", answer);
        list.Close();
        if (!proceed || name.empty()) break;
        if (!OpenRetrying(list, RF_UPDATE)) {
          ReportGivenUp(list);
          break;
        }
        list.WriteEntry(row, name.c_str(), answer);
        list.Close();
        if (home.Schedules)
          for (int n = 1; n <= home.Schedules->Count(); ++n)
            if (home.Schedules->Entry(n).Key == row)
              std::snprintf(home.Schedules->Entry(n).Title, sizeof home.Schedules->Entry(n).Title, "%s",
                            std::string(answer).c_str());
        break;
      }
      case kLocal:
        list.Close();
        sel.ExternalFlag = 0;
        sel.ListProject = &home;
        break;
      case kExternal: {
        list.Close();
        const std::string job = ProjectHost().ChooseProject(ProjectHost().DataFolder(), "for External SCHEDULES", "");
        if (job.empty()) break;
        sel.External = std::make_unique<PROJECT>(job.c_str(), ProjectHost().DataFolder().c_str());
        sel.ListProject = sel.External.get();
        sel.ExternalFlag = 1;
        break;
      }
      case kCreate:
        list.Close();
        if (OnlyOwnList(sel)) AddScheduleAsMaster(home);
        break;
      case kCopy: {
        if (!OnlyOwnList(sel)) break;
        list.ReadEntry(row, name, rowTitle);
        list.Close();
        int key = 0;
        if (!name.empty()) COPYSCHEDULE copy(home, name, rowTitle, valueColumn, key);
        break;
      }
      default: list.Close(); break;
    }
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
