// The open projects as the frame and the start-up reach them: the project
// layer's PROJECTSERVICES (ui/project_services.h), and the engine's
// edit-end calls routed to the project that holds the sheet.
#pragma once

#include <string>

#include "ui/project_services.h"

class WS;

class PROJECTLAYERSERVICES : public PROJECTSERVICES {
 public:
  // Opens the job of the data folder (the project host's); an open project
  // of that code, whatever its case, is brought forward instead. A project
  // held elsewhere shows "Cannot OPEN,Project in USE"; a sixth project
  // "Maximum of 5 projects are OPEN".
  int OpenProject(const std::string& jobCode, int flag) override;
  void CloseProject(PROJECT* project) override;
  std::string JobCode(PROJECT* project) override;
  std::string Title(PROJECT* project) override;
  void Activate(PROJECT* project) override;
  int ActivateCurrentWindow() override;
  void HideWindows(PROJECT* project) override;
  void RestoreWindows(PROJECT* project) override;
  int WindowsHidden(PROJECT* project) override;
  void ForgetWindow(PROJECT* project, WDW* window) override;
  int IdlePoll() override;
};

// The instance the program installs.
PROJECTLAYERSERVICES& ProjectLayerServices();

// The project's part of ending a sheet's edit, and its release of a sheet
// it holds (see CLIPSERVICES::EditEnded and ReleaseSheet); nothing for a
// sheet without a project.
void ProjectEditEnded(WS& sheet);
int ProjectReleaseSheet(WS& sheet);
// The import template the sheet's project remembers ("" none).
std::string ProjectRememberedTemplate(WS& sheet);
void ProjectRememberTemplate(WS& sheet, const std::string& name);
