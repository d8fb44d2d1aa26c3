// SYSTEM, the one system object: the printer and display defaults, the
// preferences, the program, data, templates and clip-file folders, the
// texts of the shared system file "WINDOWS.QMX", the find-and-replace state
// of the worksheet windows, and the open-projects list that the exit
// records in "Estimate.v6" and the next start reopens. The projects
// themselves are opened and closed through the project services
// (ui/project_services.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "app/sysfile.h"
#include "print/printer_defaults.h"
#include "ui/system_settings.h"
#include "ui/wait.h"

class PRINTJOB;

// A job code as the start-up accepts it from "Estimate.v6": 1 to 30
// characters, no separators, dots, quotes or control characters.
int IsValidJobCode(const char* code);

extern const char kSystemFile[];
extern const char kOpenProjectsFile[];
extern const char kSettingsFile[];

class SYSTEM : public BASESYSTEM {
 public:
  SYSTEM();
  // Closes and records the open projects, then frees what it owns.
  ~SYSTEM() override;

  // The start-up part of the system object; ends the process with -1 when
  // another copy of the program runs (after raising that copy).
  void Init();

  // 1 when the file was read; a missing file changes nothing.
  int ReadSystemFile(const char* fileName);
  // Rewrites the file through a temporary file, keeping the lines this
  // program does not use as they were; on failure shows "'QMX' File
  // unavailable,Cannot Continue", keeps the old file and returns 0.
  int WriteSystemFile(const char* fileName);
  const char* GetDataFolder() const { return dataFolder; }

  // Writes the job codes of the open projects to "Estimate.v6" (through a
  // temporary file) and closes every open project, whether or not the file
  // could be written. 1 when the list was written. No project open: the
  // file is deleted, unless the start-up reopened none of the projects it
  // names (they were in use by another copy, say): it is then left as it is.
  // A copy that is not the program folder's keeper (plat::KeepsProgramFolder)
  // leaves the file alone either way.
  int RecordAndCloseProjects();
  // Opens the projects "Estimate.v6" names, in its order up to the first
  // empty line, skipping lines that are no job code; returns how many
  // opened.
  int ReopenProjects();

  // Help menu.
  void HelpMenu(int item);
  // The printer defaults dialog on the stored record, then the settings
  // file is rewritten and the reports take the new values.
  void EditPrinterDefaults();
  // Gives the reports the stored printer defaults with the values they can
  // use: shading 0 to 25, margins and indent not negative. The stored
  // record keeps what the file holds.
  void SyncPrinterDefaults();
  // Prints an error file on the caller's print job (see errorlog.h).
  int PrintErrorFile(PRINTJOB* job, const char* fileName, const char* title);

  PRINTERDEFAULTS printerDefaults;       // as "Windows.def" holds them
  PRINTERDEFAULTS reportPrinterDefaults;  // what the print engine reads
  VIDEODEFAULTS videoDefaults;
  std::unique_ptr<PREFERENCES> preferences;
  char dataFolder[255] = {};
  char firstText[100] = {};
  char secondText[30] = {};
  char line16Text[30] = {};
  char programFolder[255] = {};
  char clipFolder[255] = {};
  char clipPath[255] = {};
  char line1Text[30] = {};
  char line14Text[50] = {};
  char templatesFolder[256] = {};
  int reopenedProjects = 0;  // the start-up opened a project of "Estimate.v6"
  int32_t jobPickerRow = 0;
  int32_t jobPickerState = 0;
  std::unique_ptr<SYSFILE> settings;
  SEARCHSTATE search;
  // The system file as last read, line by line, so a rewrite keeps what
  // this program does not use.
  std::vector<std::string> systemFileLines;
  // Whether a missing "Windows.def" runs the defaults dialogs (as the
  // program does; tests starting without the file may switch it off).
  static int askForMissingSettings;
};

// The system object as SYSTEM (null before start-up made it).
SYSTEM* System();
