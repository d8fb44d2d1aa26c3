// The framework's services from above, with their stand-ins.
#include "ui/services.h"

#include "platform/help.h"

PROJECT* OpenProjects[5] = {};
PROJECT* CurrentProject = nullptr;

const char ProgramName[] = "Brondel";
const char ReleaseText[] = "Version 6 Release 2.408";
const char ModifiedText[] = "Modified : 12.03.04";

namespace {

const char* NoText(PROJECT*) { return ""; }
void NoProject(PROJECT*) {}
int NotHidden(PROJECT*) { return 0; }
void ForgetNothing(PROJECT*, WDW*) {}
int NoIdleWork() { return 0; }
int NoProjectWindow() { return 0; }
void PrepareNothing(MENU*) {}
int NotRecording() { return -1; }
void RecordNothing(int) {}
const char* NoTitleLine() { return ""; }
const char* DefaultHelpFile() { return "Tolvane.Hlp"; }

FRAMESERVICES Defaults() {
  FRAMESERVICES s;
  s.ProjectJobCode = NoText;
  s.ProjectTitle = NoText;
  s.ActivateProject = NoProject;
  s.HideProjectWindows = NoProject;
  s.RestoreProjectWindows = NoProject;
  s.ProjectWindowsHidden = NotHidden;
  s.ForgetProjectWindow = ForgetNothing;
  s.ProjectIdlePoll = NoIdleWork;
  s.ActivateProjectWindow = NoProjectWindow;
  s.PrepareMainMenu = PrepareNothing;
  s.MacroRecordKey = NotRecording;
  s.RecordMacroCode = RecordNothing;
  s.SystemTitleLine = NoTitleLine;
  s.HelpFilePath = DefaultHelpFile;
  return s;
}

FRAMESERVICES gServices = Defaults();

template <typename F>
void Take(F& slot, F given) {
  if (given) slot = given;
}

}  // namespace

void SetFrameServices(const FRAMESERVICES& s) {
  gServices = Defaults();
  Take(gServices.ProjectJobCode, s.ProjectJobCode);
  Take(gServices.ProjectTitle, s.ProjectTitle);
  Take(gServices.ActivateProject, s.ActivateProject);
  Take(gServices.HideProjectWindows, s.HideProjectWindows);
  Take(gServices.RestoreProjectWindows, s.RestoreProjectWindows);
  Take(gServices.ProjectWindowsHidden, s.ProjectWindowsHidden);
  Take(gServices.ForgetProjectWindow, s.ForgetProjectWindow);
  Take(gServices.ProjectIdlePoll, s.ProjectIdlePoll);
  Take(gServices.ActivateProjectWindow, s.ActivateProjectWindow);
  Take(gServices.PrepareMainMenu, s.PrepareMainMenu);
  Take(gServices.MacroRecordKey, s.MacroRecordKey);
  Take(gServices.RecordMacroCode, s.RecordMacroCode);
  Take(gServices.SystemTitleLine, s.SystemTitleLine);
  Take(gServices.HelpFilePath, s.HelpFilePath);
}

void ResetFrameServices() { gServices = Defaults(); }

const FRAMESERVICES& FrameServices() { return gServices; }
