// Reading the preferences file.
#include "app/preferences.h"

#include <cstdio>
#include <cstring>

#include "base/recfile.h"

// Loads the preferences from a text file with one item per line in a fixed order, or sets defaults
// when the file cannot be opened. The constructor builds the file name and loads at once. Either
// way, Load ends by rebuilding HelpFilePath from the help folder and holding undoLevels within 1
// to 15.
char HelpFilePath[300] = "Help Files\\Tolvane.Hlp";

namespace {

int ReadNumber(RECFILE& f) {
  int v = 0;
  f.ReadIntLine(v);
  return v;
}

int ClampUndo(int n) {
  if (n > 15) n = 15;
  if (n < 1) n = 1;
  return n;
}

}  // namespace

PREFERENCES::PREFERENCES(const char* moduleName) {
  std::snprintf(fileName, sizeof fileName, "%s.Preferences", moduleName ? moduleName : "");
  Load();
}

int PREFERENCES::Load() {
  RecfileTrackingOn = 0;
  RECFILE f;
  int result = 0;
  if (f.Open(fileName, RF_READ)) {
    endOfEditBackup = ReadNumber(f);
    f.ReadLine(backupFolder);
    f.ReadLine(restoreFolder);
    timedBackupMinutes = ReadNumber(f);
    enterMovesDown = ReadNumber(f);
    editLog = ReadNumber(f);
    f.ReadLine(helpFolder);
    backupOnClose = ReadNumber(f);
    askBackupOptions = ReadNumber(f);
    jobListSortOrder = ReadNumber(f);
    backupKind = ReadNumber(f);
    f.ReadLine(twelfthLine);
    // The file may end after its twelfth line; undoLevels is then 10, not the 1 that a clamped 0
    // would give.
    if (f.ReachedEnd())
      undoLevels = 10;
    else
      undoLevels = ReadNumber(f);
    addResourcesWithoutAsking = ReadNumber(f);
    parameterEditingAllowed = ReadNumber(f);
    undoLevels = ClampUndo(undoLevels);
    f.Close();
    result = 1;
  } else {
    endOfEditBackup = 1;
    std::snprintf(backupFolder, sizeof backupFolder, "A:\\");
    std::snprintf(restoreFolder, sizeof restoreFolder, "A:\\");
    timedBackupMinutes = enterMovesDown = editLog = 0;
    std::snprintf(helpFolder, sizeof helpFolder, "Help Files\\");
    backupOnClose = askBackupOptions = jobListSortOrder = backupKind = 0;
    twelfthLine[0] = 0;
    undoLevels = 10;
    addResourcesWithoutAsking = parameterEditingAllowed = 0;
  }
  // The name is appended directly, so helpFolder must bring its own trailing backslash.
  std::snprintf(HelpFilePath, sizeof HelpFilePath, "%sTolvane.Hlp", helpFolder);
  undoLevels = ClampUndo(undoLevels);
  loaded = result;
  return result;
}
