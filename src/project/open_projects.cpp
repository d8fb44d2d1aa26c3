// The project layer's services to the frame and the start-up, and the
// engine's edit-end calls routed to the sheet's project.
#include "project/open_projects.h"

#include <vector>

#include "platform/files.h"
#include "platform/window.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/project_open.h"
#include "ui/wdw.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws_services.h"

// Passes calls from the frame and the worksheet engine on to the project they concern, keeping no
// state here. Frame calls name a PROJECT or act on CurrentProject; engine calls bring a sheet,
// whose project ProjectOf looks up first. Apart from opening, closing and the idle poll, a missing
// project gives 0, an empty text or no action.
int PROJECTLAYERSERVICES::OpenProject(const std::string& jobCode, int flag) { return OpenProjectCode(jobCode, flag); }

void PROJECTLAYERSERVICES::CloseProject(PROJECT* project) { CloseAndFreeProject(project); }

std::string PROJECTLAYERSERVICES::JobCode(PROJECT* project) { return project ? project->JobCodeText : ""; }
std::string PROJECTLAYERSERVICES::Title(PROJECT* project) { return project ? project->Defaults.Title : ""; }

void PROJECTLAYERSERVICES::Activate(PROJECT* project) {
  if (project) project->Activate();
}

int PROJECTLAYERSERVICES::ActivateCurrentWindow() {
  PROJECT* p = CurrentProject;
  if (!p) return 0;
  // ActiveWindow is preferred to Window; a project with neither still returns 1, since the result
  // tells only whether a project is current.
  WDW* w = p->ActiveWindow ? p->ActiveWindow : p->Window;
  if (w) {
    if (w->hwnd && plat::IsIconic(w->hwnd)) w->Restore();
    w->BringToTop();
    w->Activate();
  }
  return 1;
}

void PROJECTLAYERSERVICES::HideWindows(PROJECT* project) {
  if (project) project->HideWindows();
}
void PROJECTLAYERSERVICES::RestoreWindows(PROJECT* project) {
  if (project) project->RestoreWindows();
}
int PROJECTLAYERSERVICES::WindowsHidden(PROJECT* project) {
  if (!project) return 0;
  // RestoreWindows empties these entries, so one non-null entry is enough to mean hidden.
  for (WDW* w : project->HiddenWindows)
    if (w) return 1;
  return 0;
}

// Only compares the window pointer, never follows it, and clears it from ActiveWindow, Window and
// HiddenWindows so that a later Activate or RestoreWindows cannot reach it.
void PROJECTLAYERSERVICES::ForgetWindow(PROJECT* project, WDW* window) {
  if (!project) return;
  if (project->ActiveWindow == window) project->ActiveWindow = nullptr;
  if (project->Window == window) project->Window = nullptr;
  for (WDW*& w : project->HiddenWindows)
    if (w == window) w = nullptr;
}

int PROJECTLAYERSERVICES::IdlePoll() { return ProjectIdlePoll(); }

PROJECTLAYERSERVICES& ProjectLayerServices() {
  static PROJECTLAYERSERVICES services;
  return services;
}

void ProjectEditEnded(WS& sheet) {
  if (PROJECT* p = ProjectOf(sheet)) p->EditEnded(sheet);
}

int ProjectReleaseSheet(WS& sheet) {
  PROJECT* p = ProjectOf(sheet);
  return p ? p->ReleaseSheet(sheet) : 0;
}

std::string ProjectRememberedTemplate(WS& sheet) {
  PROJECT* p = ProjectOf(sheet);
  return p ? p->ImportTemplate : "";
}

void ProjectRememberTemplate(WS& sheet, const std::string& name) {
  if (PROJECT* p = ProjectOf(sheet)) p->ImportTemplate = name;
}
