// The system object's settings as every layer reads them: the display
// defaults (fonts, colour pairs, default window placements), the suite's
// preferences, the find-and-replace state of the worksheet windows and the
// program's folders. The application's SYSTEM owns the records and
// registers them at start-up; until then stand-in records with the
// default values answer, which is what the lower layers' tests run with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/colour.h"
#include "platform/font.h"

constexpr int kDisplayFonts = 9;
constexpr int kColourPairs = 10;
constexpr int kPlacements = 7;
constexpr int kPlacementNumbers = 5;

struct VIDEODEFAULTS {
  plat::FontRecord fonts[kDisplayFonts];
  COLOURPAIR colours[kColourPairs];
  void* dialog = nullptr;  // the display defaults dialog while it runs
  int32_t placements[kPlacements][kPlacementNumbers] = {};

  VIDEODEFAULTS();
  // Runs the display defaults dialog on this record (the application's
  // dialog; nothing before it is registered).
  void OpenVideoDefaults();
};

// Starting values of a run without a settings file.
void DefaultVideoSettings(VIDEODEFAULTS& v);

constexpr int kPreferenceTextSize = 255;

// The suite's preferences from "<module>.Preferences" in the program
// folder. This program only reads the file. Loading sets HelpFilePath.
class PREFERENCES {
 public:
  explicit PREFERENCES(const char* moduleName);
  PREFERENCES(const PREFERENCES&) = delete;
  PREFERENCES& operator=(const PREFERENCES&) = delete;

  // 1 when the file was read, 0 when it cannot be opened (defaults set).
  int Load();

  int32_t endOfEditBackup = 1;
  int32_t backupOnClose = 0;
  int32_t askBackupOptions = 0;
  int32_t editLog = 0;
  int32_t jobListSortOrder = 0;
  int32_t backupKind = 0;
  int32_t addResourcesWithoutAsking = 0;
  int32_t parameterEditingAllowed = 0;
  int32_t enterMovesDown = 0;
  int32_t timedBackupMinutes = 0;
  int32_t undoLevels = 10;
  char backupFolder[kPreferenceTextSize] = {};
  char restoreFolder[kPreferenceTextSize] = {};
  char fileName[60] = {};
  char helpFolder[kPreferenceTextSize] = {};
  char twelfthLine[kPreferenceTextSize] = {};
  int loaded = 0;  // the result of the last Load
};

// The help file every help request names: the help folder followed by
// "Tolvane.Hlp".
extern char HelpFilePath[300];

struct SEARCHSTATE {
  int32_t firstColumn = 1;
  int32_t lastColumn = 1;
  int32_t firstRow = 1;
  int32_t lastRow = 0;
  int32_t matchCase = 0;  // 0 = ignore case
  int32_t confirmReplace = 0;
  int32_t direction = 1;  // 1 next, -1 previous
  int32_t hitRow = 0;
  int32_t hitColumn = 0;
  char searchText[40] = {};
  char replaceText[40] = {};
};

// The records in use (the stand-ins until the system object registers its
// own; a null pointer goes back to the stand-in).
VIDEODEFAULTS& VideoDefaults();
void SetVideoDefaults(VIDEODEFAULTS* record);
PREFERENCES& Preferences();
void SetPreferences(PREFERENCES* record);
SEARCHSTATE& SearchState();
void SetSearchState(SEARCHSTATE* record);

class MENU;

// The X text of the calculator when it last closed (the worksheet window
// can paste it).
constexpr int kCalculatorTextSize = 20;
extern char CalculatorResult[kCalculatorTextSize];

// What the lower layers ask of the system object. The application
// implements it and installs it at start-up; until then the recording
// default below answers (empty folders and texts, nothing written or run).
class SYSTEMSERVICES {
 public:
  virtual ~SYSTEMSERVICES() = default;
  // The System (128), Help (129) and Modules (132) menus that every menu
  // object passes on, with the item chosen; and the Modules menu's
  // rebuild before a menu bar opens (the number of modules listed).
  virtual void SystemMenu(int item) = 0;
  virtual void HelpMenu(int item) = 0;
  virtual int RunModule(MENU* menu, int item) = 0;
  virtual int PrepareModulesMenu(MENU* menu) = 0;
  // Rewrites "Windows.def" from the records; 1 when written.
  virtual int WriteSettingsFile() = 0;
  // Opens the calculator, or brings the open one forward.
  virtual void OpenCalculator() = 0;
  // Runs the display defaults dialog on a record.
  virtual void OpenVideoDefaults(VIDEODEFAULTS& record) = 0;
  // The folders, each ending in a backslash (empty texts when none): data,
  // program, templates and clip-file folders; and the clip-file path, a
  // buffer of 255 bytes the worksheet menus may write. The texts live in
  // the system object's records and stay valid while it exists.
  virtual const char* DataFolder() = 0;
  virtual const char* ProgramFolder() = 0;
  virtual const char* TemplatesFolder() = 0;
  virtual const char* ClipFolder() = 0;
  virtual char* ClipPath() = 0;
  // The two texts of the system file that reports print in their headers.
  virtual const char* FirstText() = 0;
  virtual const char* SecondText() = 0;
};

// Notes the menus and dialogs asked for and answers from its fields.
class RECORDINGSYSTEMSERVICES : public SYSTEMSERVICES {
 public:
  std::vector<int> SystemMenuItems;
  std::vector<int> HelpMenuItems;
  int SettingsWrites = 0;  // WriteSettingsFile calls (each answers 0)
  int CalculatorOpens = 0;
  int VideoDialogs = 0;
  std::string Data, Program, Templates, Clip, First, Second;
  char clipPath[255] = {};

  void SystemMenu(int item) override { SystemMenuItems.push_back(item); }
  void HelpMenu(int item) override { HelpMenuItems.push_back(item); }
  int RunModule(MENU*, int) override { return 0; }
  int PrepareModulesMenu(MENU*) override { return 0; }
  int WriteSettingsFile() override {
    ++SettingsWrites;
    return 0;
  }
  void OpenCalculator() override { ++CalculatorOpens; }
  void OpenVideoDefaults(VIDEODEFAULTS&) override { ++VideoDialogs; }
  const char* DataFolder() override { return Data.c_str(); }
  const char* ProgramFolder() override { return Program.c_str(); }
  const char* TemplatesFolder() override { return Templates.c_str(); }
  const char* ClipFolder() override { return Clip.c_str(); }
  char* ClipPath() override { return clipPath; }
  const char* FirstText() override { return First.c_str(); }
  const char* SecondText() override { return Second.c_str(); }
  // Back to a fresh record.
  void Clear() { *this = RECORDINGSYSTEMSERVICES(); }
};

// The services in force; never null (the recording default until one is
// installed).
SYSTEMSERVICES& SystemServices();
// Installs services; null goes back to the recording default.
void SetSystemServices(SYSTEMSERVICES* services);
// The built-in recording default.
RECORDINGSYSTEMSERVICES& DefaultSystemServices();
