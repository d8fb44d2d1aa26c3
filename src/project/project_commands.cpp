// The project, project-menu and vetting command groups, the open-projects
// menu list and the project window services.
#include "project/project_commands.h"

#include <string>

#include "platform/window.h"
#include "print/printer.h"
#include "project/control_lock.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/project_maintain.h"
#include "project/project_open.h"
#include "project/project_rerate.h"
#include "project/project_restore.h"
#include "project/vetting_commands.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/project_services.h"
#include "ui/wdw.h"
#include "ui/window_table.h"
#include "worksheet/ws_services.h"

// The name and the reason take a status line each: on one line they are wider
// than the strip and the middle would be cut.
void ReportNotAvailable(const char* what) {
  Services().StatusLine(1, what);
  Services().StatusLine(2, "is not available in this release");
}

// ---- group 130 ----

void PROJECT::Command(int item) {
  // Changed is set after the defaults and area edits whatever the user did in them, because
  // neither call reports back. The clip import does report, so an import that returns 0 leaves the
  // flag as it was.
  switch (item) {
    case 2:
      Optimize();
      break;
    case 4:
    case 5:
      EditDefaults();
      Changed = 1;
      break;
    case 7:
      ExportClipFiles();
      break;
    case 8:
      if (ImportClipFiles()) Changed = 1;
      break;
    case 10:
      MakeTemplate();
      break;
    case 12:
      BackupCommand();
      break;
    case 13:
      RestoreProject();
      break;
    case 15:
      ExportAccountCodes();
      break;
    case 16:
      EditArea();
      Changed = 1;
      break;
    case 17:
      ExplodeAllComposites();
      break;
    case 19:
      ExportCITE();
      break;
    default:
      break;
  }
}

// The leading :: picks the free function. Without it, name lookup stops at this member, which
// takes no argument, and the call does not compile.
int PROJECT::BackupCommand() { return ::BackupCommand(*this); }

// ---- group 163 ----

void PROJECT::VettingCommand(int item) {
  VETTINGCOMMANDS& v = VettingCommands();
  switch (item) {
    case 1:
      v.EditSubcontractList(*this);
      break;
    case 2:
      v.GenerateVettingSheets(*this);
      break;
    case 3:
      v.SelectVettingSheet(*this);
      break;
    case 4:
      v.AcceptTaggedQuotes(*this);
      break;
    case 9:
      // A 0 from the erase leaves SheetsExist as it was.
      if (v.EraseAllVettingSheets(*this)) SheetsExist = 0;
      break;
    default:
      break;
  }
}

// ---- group 202 ----

void ProjectMenuCommand(int, int item) {
  PROJECT* p = CurrentProject;
  // Items 3 to 12 use p without testing it, so they are stopped here when no project is current.
  // Items 1, 2, 14 and 21 work without one.
  if (item >= 3 && item <= 12 && !p) return;
  switch (item) {
    case 1:
      NewProjectFromTemplate();
      return;
    case 2: {
      std::string code = ProjectHost().ChooseProject(ProjectHost().DataFolder(), "TO OPEN", "");
      if (!code.empty()) ProjectServices().OpenProject(code, 1);
      return;
    }
    case 3:
      DuplicateProject(p, nullptr);
      return;
    case 4:
      DeleteProject(p);
      return;
    case 6:
      CloseCurrentProject();
      return;
    case 8:
      p->EditCodeList();
      return;
    case 9:
      p->EditAlternateCodeList();
      return;
    case 10:
      p->EditResourceCodes();
      return;
    case 12:
      RerateProject(*p);
      return;
    case 14:
      PrinterSetup();
      return;
    case 15:
    case 16:
      // Items 15 and 16 lie outside the range tested at the top, so they need their own test
      // before p is dereferenced.
      if (!p) return;
      CloseSheets(*p);
      VettingCommands().PrintVettingReports(*p, item);
      return;
    case 21:
      QuitRequested = 1;
      return;
    default:
      break;
  }
  if (item < kFirstOpenProjectItem) return;
  // Counts open projects, not slots, and must skip empty slots just as RefreshOpenProjectsMenu
  // does, or a click reaches the wrong project. With slots 0 and 2 filled, item 24 passes slot 0
  // (23), skips slot 1 and activates slot 2.
  int listed = kFirstOpenProjectItem;
  for (PROJECT* open : OpenProjects) {
    if (!open) continue;
    if (listed++ == item) {
      open->Activate();
      return;
    }
  }
}

void RefreshOpenProjectsMenu(MENU* menu) {
  if (menu && menu->FindSubMenu(kProjectMenuGroup)) {
    menu->DeleteItems(kProjectMenuGroup, kFirstOpenProjectItem, kFirstOpenProjectItem + PROJECT::kSlots);
    // AppendItem is not given a number, so item is counted alongside it. The check mark lands on
    // the right line only if the first project appended becomes item 23, which is why the old
    // entries are deleted first.
    int item = kFirstOpenProjectItem;
    for (PROJECT* p : OpenProjects) {
      if (!p) continue;
      menu->AppendItem(kProjectMenuGroup, p->JobCodeText);
      menu->CheckItem(kProjectMenuGroup, item, p == CurrentProject ? 1 : 0);
      ++item;
    }
  }
  // Outside the menu test, so the tabs are redrawn even when menu is null or lacks the group.
  if (MainWindow) MainWindow->DrawWindowTabs();
}

void RefreshAllProjectWindows() {
  for (PROJECT* p : OpenProjects) {
    if (!p) continue;
    p->Activate();
    p->RefreshSectionWindows();
  }
}

int ActivateProjectWindow() {
  PROJECT* p = CurrentProject;
  if (!p || !p->Window) return 0;
  WDW* w = p->Window;
  w->Restore();
  w->BringToTop();
  w->Activate();
  return 1;
}
