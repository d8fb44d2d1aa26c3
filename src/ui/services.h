// What the window framework needs from the parts of the program above it:
// the open projects, the project idle work, the main menu's preparation,
// the function-key recorder, the system file's title texts and help. The
// application registers its real functions at start-up; until then small
// stand-ins answer (no project open, no idle work, nothing recorded), which
// is also what the framework's own tests run against.
#pragma once

#include <cstdint>

class PROJECT;
class MENU;
class WDW;

// The open projects, slots 0 to 4 (not compacted), and the current one.
extern PROJECT* OpenProjects[5];
extern PROJECT* CurrentProject;

struct FRAMESERVICES {
  // The project's job code and title (empty texts for none).
  const char* (*ProjectJobCode)(PROJECT* project) = nullptr;
  const char* (*ProjectTitle)(PROJECT* project) = nullptr;
  // Makes the project current and brings its windows forward.
  void (*ActivateProject)(PROJECT* project) = nullptr;
  // Hides (remembering) and shows again the project's windows; whether
  // they are hidden already.
  void (*HideProjectWindows)(PROJECT* project) = nullptr;
  void (*RestoreProjectWindows)(PROJECT* project) = nullptr;
  int (*ProjectWindowsHidden)(PROJECT* project) = nullptr;
  // A window of the project is being destroyed: forget it as the last
  // active one.
  void (*ForgetProjectWindow)(PROJECT* project, WDW* window) = nullptr;
  // Non-zero while there is idle work (pending new resources). Called on
  // every waiting pass of the pump, also while the wait state is on: it
  // must then report 0 and write nothing.
  int (*ProjectIdlePoll)() = nullptr;
  // Brings the current project's window forward; 0 when none is current.
  int (*ActivateProjectWindow)() = nullptr;
  // The main window's menu preparation before a command.
  void (*PrepareMainMenu)(MENU* menu) = nullptr;
  // Function-key recording: the key being recorded (-1 none) and the
  // append of a code to it.
  int (*MacroRecordKey)() = nullptr;
  void (*RecordMacroCode)(int code) = nullptr;
  // The two system-file texts of the main window's title line, "%s (%s)".
  const char* (*SystemTitleLine)() = nullptr;
  // The help file's path.
  const char* (*HelpFilePath)() = nullptr;
};

void SetFrameServices(const FRAMESERVICES& services);
void ResetFrameServices();
const FRAMESERVICES& FrameServices();

// The program's name and release as the main window shows them.
extern const char ProgramName[];
extern const char ReleaseText[];
extern const char ModifiedText[];
