// Choosing, opening and closing a project as the user does it.
#include "project/project_open.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/paths.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "platform/window.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/project_rerate.h"
#include "ui/mainwindow.h"
#include "ui/project_services.h"
#include "ui/wdw.h"
#include "worksheet/fmt.h"
#include "worksheet/formula_internal.h"
#include "worksheet/joblist.h"
#include "worksheet/rcf.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"
#include "wswindow/pickers.h"

namespace {

// The row last picked in the job list, for the rest of the run.
int gLastPickedRow = 0;
int gPickerRunning = 0;

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

std::string JobCodeFault(const std::string& code) {
  char text[80];
  if (code.size() > static_cast<size_t>(kJobCodeMax)) {
    std::snprintf(text, sizeof text, "JOB CODE MUST NOT EXCEED %d CHARACTERS", kJobCodeMax);
    return text;
  }
  for (unsigned char c : code)
    if (c < 0x20 || c == 0x7f || std::strchr("\\/.:*?\"<>|", c)) return "ILLEGAL CHARACTER IN JOB CODE";
  return "";
}

int CheckJobCode(std::string& code) {
  std::string fault = JobCodeFault(code);
  if (fault.empty()) return 1;
  Services().Inform(fault);
  if (code.size() > static_cast<size_t>(kJobCodeMax)) code.resize(kJobCodeMax);
  return 0;
}

int ProjectExists(const std::string& dataFolder, const std::string& job) {
  if (job.empty() || !JobCodeFault(job).empty()) return 0;
  return LibraryProjectExists(WithSeparator(dataFolder).c_str(), job.c_str());
}

std::string ChooseFromJobList(const std::string& dataFolder, const std::string& prompt) {
  std::string data = WithSeparator(dataFolder);
  if (plat::GetPathKind(data) != plat::PathKind::kFolder) {
    Services().Inform("Project Data Folder '" + plat::HostPath(data) + "' is not available,Choose another");
    return "";
  }
  if (gPickerRunning) return "";
  gPickerRunning = 1;
  std::string chosen;
  {
    JOBLIST list(data.c_str(), prompt.c_str());
    if (list.ParmsFailed) {
      // Already reported by the sheet: the program folder lacks the list's layout.
    } else {
      if (!list.DataFileExists()) {
        Services().BeginWait();
        list.Recreate();
        Services().EndWait();
      }
      // The picker starts on the row picked last, or on the first job when
      // none was (the list's empty row opens nothing).
      int start = 0;
      if (list.Open(RF_READ)) {
        if (gLastPickedRow >= 1 && gLastPickedRow <= list.Rows) start = gLastPickedRow;
        for (int r = 1; !start && r <= list.Rows; ++r)
          if (!formula::CellText(list, r, 1).empty()) start = r;
        list.Close();
      }
      int row = RunJobListPicker(list, std::max(1, start), list.Title);
      if (row > 0 && list.Open(RF_READ)) {
        if (row <= list.Rows) chosen = formula::CellText(list, row, 1);
        list.Close();
        if (!chosen.empty()) gLastPickedRow = row;
      }
    }
  }
  gPickerRunning = 0;
  return chosen;
}

int ChooseAndOpenProject() {
  std::string code = ProjectHost().ChooseProject(ProjectHost().DataFolder(), "TO OPEN", "");
  if (code.empty()) return 0;
  return ProjectServices().OpenProject(code, 1);
}

int OpenProjectCode(const std::string& jobCode, int menuFlag) {
  if (!JobCodeFault(jobCode).empty() || jobCode.empty()) return 0;
  const int open = FindOpenProject(jobCode.c_str());
  if (open >= 0) {
    OpenProjects[open]->Activate();
    if (OpenProjects[open]->Window) OpenProjects[open]->Window->Activate();
    return 1;
  }
  const std::string data = ProjectHost().DataFolder();
  if (!ProjectExists(data, jobCode)) return 0;
  int free = 0;
  for (PROJECT* p : OpenProjects) free += p ? 0 : 1;
  if (!free) {
    // Refused before anything is made, so a loaded project always has a slot.
    Services().ShowError("Maximum of 5 Projects OPEN,Close one first");
    return 0;
  }
  // The project takes its folder's own spelling of the code.
  std::string job = jobCode;
  std::vector<plat::FolderEntry> entries;
  if (plat::ListFolder(data, jobCode + ".Dir", &entries) && !entries.empty() && entries[0].name.size() > 4)
    job = entries[0].name.substr(0, entries[0].name.size() - 4);
  auto* project = new PROJECT(job.c_str(), data.c_str());
  if (!project->LoadFiles()) {
    if (project->LoadFailure == 1) PROJECT::ReportInUse(1);
    if (CurrentProject == project) CurrentProject = nullptr;
    delete project;
    return 0;
  }
  if (!FinishLoad(*project, menuFlag)) {
    // Refused by the password: nothing of it may stay held.
    CloseAndFreeProject(project);
    return 0;
  }
  return 1;
}

int FinishLoad(PROJECT& project, int menuFlag) {
  const std::string stored = project.Defaults.Password;
  if (!stored.empty()) {
    char prompt[80];
    std::snprintf(prompt, sizeof prompt, "Enter PASSWORD for '%s'", project.JobCodeText);
    std::string answer;
    const int proceeded = ProjectHost().AskPassword(prompt, answer);
    if (answer.size() > 27) answer.resize(27);
    if (!proceeded || !ProjectHost().PasswordMatches(stored, answer)) {
      Services().ShowError("Sorry - PASSWORD Incorrect");
      return 0;
    }
  }
  // The library's restore from its BackUp copy changes data, so it waits
  // until the password has admitted the user.
  if (ProjectHost().ControlDown() && ProjectHost().ShiftDown() && project.OwnResources && !project.Locked)
    if (project.OwnResources->Restore("")) project.OwnResources->RebuildCodeTable(0);
  ProjectHost().DrawProjectTabs();
  if (project.SectionList) {
    const int djc = project.SectionList->FindColumn("DJC");
    if (djc > 0) project.SectionList->Parms.hide[djc] = project.ShowDJC ? 0 : 1;
  }
  project.SetFlagFile(PROJECT::kNoDistributions, 1);
  if (project.ShowDJC) project.UpdateTotals(0);
  if (menuFlag) project.Window = nullptr;
  CheckStructure(project);
  if (ReleaseNeedsRerate(project.Release_) && !ProjectHost().ControlDown()) {
    Services().Inform("Need to Re-rate this,earlier version Project");
    RerateProject(project);
  }
  // Subtotal sections keep no data of their own; data left in one is hidden.
  for (int s = 1; s <= project.SectionCount(); ++s) {
    const std::string code = project.SectionCode(s);
    if (code.empty() || (code[0] != '*' && code[0] != '#')) continue;
    if (!project.SectionFileExists(s)) continue;
    char question[200];
    std::snprintf(question, sizeof question,
                  "SubTotal '%s - %s',has worksheet data which is hidden,This data SHOULD be deleted", code.c_str(),
                  project.SectionName(s).c_str());
    if (Services().Confirm(question)) plat::DeleteFile(project.SectionFilePath(s));
  }
  return 1;
}

int CheckStructure(PROJECT& project) {
  struct CHECK {
    const char* sheet;
    WS* ws;
    bool description, quantity, rate, cost;
    const char* text;
    int kind;  // of a sheet whose columns a project parameter file holds, else 0
    const char* parms;
  };
  const char* three = "'Qty' 'Rate' and 'Cost' Column";
  const CHECK checks[] = {
      {"Section Code List", project.SectionList.get(), true, false, false, true, "'Description' and 'Cost' Column", 0,
       ""},
      {"Resource Library", project.OwnResources, false, true, true, true, three, WSK_RESOURCES, "RESOURCEPARMS"},
      {"Estimate Worksheet", project.EstimateTemplate.get(), false, true, true, true, three, WSK_ESTIMATE,
       "SECTIONPARMS"},
      {"Cost/Rate Workupsheet", project.RateWorkups.get(), false, true, true, true, three, WSK_RATE, "RATEPARMS"},
      {"Quantity Workupsheet", project.QuantityWorkups.get(), false, true, false, false, "'Qty'", WSK_QUANTITY,
       "QUANTITYPARMS"},
  };
  int all = 1;
  for (const CHECK& c : checks) {
    if (c.ws) c.ws->FindStandardColumns();  // a sheet not yet opened has not looked
    bool ok = c.ws && (!c.description || c.ws->DESCRIPTION) && (!c.quantity || c.ws->QTY) && (!c.rate || c.ws->RATE) &&
              (!c.cost || c.ws->COST);
    if (ok) continue;
    all = 0;
    // A parameter file that could not be read is named: the sheet's
    // columns are not missing, they are unknown.
    if (c.kind && !project.MasterParms(c.kind)) {
      const std::string path = project.MakeProjectFilePath(c.parms);
      Services().Inform("'" + plat::PrintableName(ShortName(path.c_str())) + "' cannot be read,The '" + c.sheet +
                        "' has no columns");
      continue;
    }
    char text[200];
    std::snprintf(text, sizeof text, "The '%s' must have a,%s", c.sheet, c.text);
    Services().Inform(text);
  }
  return all;
}

void CloseAndFreeProject(PROJECT* project) { CloseProject(project, 1); }

void CloseCurrentProject() {
  PROJECT* p = CurrentProject;
  if (!p) return;
  ProjectServices().CloseProject(p);
  if (MainWindow) {
    if (CurrentProject) MainWindow->Activate();
    else MainWindow->BringToTop();
  }
}
