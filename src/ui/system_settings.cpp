// The settings records of the system object, the records used until it
// registers its own, the preferences file reader, and the recording default
// of the system services.
#include "ui/system_settings.h"

#include <cstdio>
#include <cstring>

#include "base/recfile.h"

char HelpFilePath[300] = "Help Files\\Tolvane.Hlp";
char CalculatorResult[kCalculatorTextSize] = {};

namespace {

plat::FontRecord MakeFont(const char* face, int height) {
  plat::FontRecord r;
  r.height = height;
  r.weight = plat::kFwNormal;
  r.SetFaceName(face);
  return r;
}

COLOURPAIR Pair(uint16_t br, uint16_t bg, uint16_t bb, uint16_t fr, uint16_t fg, uint16_t fb) {
  return COLOURPAIR{COLOUR{br, bg, bb}, COLOUR{fr, fg, fb}};
}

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

VIDEODEFAULTS gOwnVideo;
VIDEODEFAULTS* gVideo = &gOwnVideo;
PREFERENCES* gOwnPreferences = nullptr;
PREFERENCES* gPreferences = nullptr;
SEARCHSTATE gOwnSearch;
SEARCHSTATE* gSearch = &gOwnSearch;

SYSTEMSERVICES* gSystemServices = nullptr;

}  // namespace

VIDEODEFAULTS::VIDEODEFAULTS() { DefaultVideoSettings(*this); }

void VIDEODEFAULTS::OpenVideoDefaults() { SystemServices().OpenVideoDefaults(*this); }

void DefaultVideoSettings(VIDEODEFAULTS& v) {
  for (auto& f : v.fonts) f = MakeFont("Courier New", -15);
  v.fonts[0] = MakeFont("MS Sans Serif", -13);
  // Window text black on white; workup sheets and the library tinted so
  // that the kinds are told apart; headings blue, tagged items purple.
  v.colours[0] = Pair(255, 255, 255, 0, 0, 0);
  v.colours[1] = Pair(255, 255, 255, 0, 0, 0);
  v.colours[2] = Pair(255, 255, 224, 0, 0, 128);
  v.colours[3] = Pair(240, 255, 240, 0, 64, 0);
  v.colours[4] = Pair(255, 240, 240, 96, 0, 0);
  v.colours[5] = Pair(255, 240, 240, 96, 0, 0);
  v.colours[6] = Pair(192, 192, 192, 0, 0, 0);
  v.colours[7] = Pair(255, 255, 255, 0, 0, 255);
  v.colours[8] = Pair(255, 255, 255, 128, 0, 128);
  v.colours[9] = Pair(0, 0, 128, 255, 255, 255);
  std::memset(v.placements, 0, sizeof v.placements);
  v.dialog = nullptr;
}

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
    // A file that ends within its first twelve lines predates the undo
    // levels; one whose twelfth line is whole reads the missing line as 0.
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
  std::snprintf(HelpFilePath, sizeof HelpFilePath, "%sTolvane.Hlp", helpFolder);
  undoLevels = ClampUndo(undoLevels);
  loaded = result;
  return result;
}

VIDEODEFAULTS& VideoDefaults() { return *gVideo; }
void SetVideoDefaults(VIDEODEFAULTS* record) { gVideo = record ? record : &gOwnVideo; }

PREFERENCES& Preferences() {
  if (gPreferences) return *gPreferences;
  // The stand-in holds the defaults of a run without a preferences file.
  if (!gOwnPreferences) gOwnPreferences = new PREFERENCES("");
  return *gOwnPreferences;
}
void SetPreferences(PREFERENCES* record) { gPreferences = record; }

SEARCHSTATE& SearchState() { return *gSearch; }
void SetSearchState(SEARCHSTATE* record) { gSearch = record ? record : &gOwnSearch; }

RECORDINGSYSTEMSERVICES& DefaultSystemServices() {
  static RECORDINGSYSTEMSERVICES services;
  return services;
}

SYSTEMSERVICES& SystemServices() { return gSystemServices ? *gSystemServices : DefaultSystemServices(); }

void SetSystemServices(SYSTEMSERVICES* services) { gSystemServices = services; }
