// PREFERENCES: the suite's user preferences from "<module>.Preferences" in
// the program folder (backup and restore folders, help folder, backup
// switches, timed backups, editing switches, undo levels). This program
// only reads the file. Loading also sets the help file's path.
#pragma once

#include <cstdint>

constexpr int kPreferenceTextSize = 255;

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
