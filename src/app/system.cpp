// The system object: its start-up, the system file and the open-projects
// list.
#include "app/system.h"

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/function_keys.h"
#include "app/passwords.h"
#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "platform/single_copy.h"
#include "ui/dlg.h"
#include "ui/message_boxes.h"
#include "ui/project_services.h"
#include "ui/window_table.h"

const char kSystemFile[] = "WINDOWS.QMX";
const char kOpenProjectsFile[] = "Estimate.v6";
const char kSettingsFile[] = "Windows.def";
int SYSTEM::askForMissingSettings = 1;

namespace {

// ---- system file helpers ----------------------------------------------------

// The text between the first two double quotes of a line (all of it after
// the first when there is no second; empty when there is no quote).
void QuotedText(const std::string& line, char* out, size_t size) {
  size_t a = line.find('"');
  std::string t;
  if (a != std::string::npos) {
    size_t b = line.find('"', a + 1);
    t = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  }
  std::snprintf(out, size, "%s", t.c_str());
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

int IsValidJobCode(const char* code) {
  if (!code) return 0;
  size_t n = std::strlen(code);
  if (n == 0 || n > 30) return 0;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(code[i]);
    if (c < 32 || c == '\\' || c == '/' || c == '.' || c == '"' || c == ':' || c == 127) return 0;
  }
  return 1;
}

SYSTEM* System() { return static_cast<SYSTEM*>(TheSystem); }

SYSTEM::SYSTEM() {
  SyncPrinterDefaults();
  SetPrinterDefaults(&reportPrinterDefaults);
  SetVideoDefaults(&videoDefaults);
  SetSearchState(&search);
}

void SYSTEM::Init() {
  // Another copy of this program running for this user: raise it and end.
  if (plat::CheckSingleCopy("Brondel") == plat::SingleCopyResult::kAnotherCopyRunning) {
    // No box: the window that comes forward is the answer; a start from a
    // terminal still learns why nothing opened.
    std::fprintf(stderr, "Brondel is already running: its window is brought to the front\n");
    plat::EndSecondCopy();
  }
  // The screen font: the first display font of the defaults until the
  // settings file is read.
  screenFont = videoDefaults.fonts[0];
  waitCount = 0;
  waitCursorFlag = 0;
  for (auto& p : OpenProjects) p = nullptr;
  CurrentProject = nullptr;
  jobPickerRow = 0;
  jobPickerState = 0;
  reopenedProjects = 0;
  MacroRecordKey = -1;
  SetArrowCursor();
  preferences = std::make_unique<PREFERENCES>("Tolvane");
  SetPreferences(preferences.get());
  settings = std::make_unique<SYSFILE>(kSettingsFile, &printerDefaults, &videoDefaults, askForMissingSettings);
  SyncPrinterDefaults();
  screenFont = videoDefaults.fonts[0];
  defaultColours = videoDefaults.colours[0];
  char cwd[255] = {};
  if (!getcwd(cwd, sizeof cwd - 1)) cwd[0] = 0;
  std::snprintf(programFolder, sizeof programFolder, "%s", plat::FromHostName(cwd).c_str());
  AddBackslash(programFolder, sizeof programFolder);
  clipFolder[0] = 0;
  clipPath[0] = 0;
  ReadFunctionKeys();
  ReadPasswordKeys();
  search = SEARCHSTATE{};
  // What an earlier run left in the program folder goes, but only while no
  // other copy runs there: its transfer and temporary files are in use.
  plat::KeepProgramFolder([] {
    DeleteFiles("*.transfer", "");
    DeleteFiles("*.tmp", "");
    RemoveFolderTree("celldir", "");
  });
}

SYSTEM::~SYSTEM() {
  RecordAndCloseProjects();
  SetPreferences(nullptr);
  preferences.reset();
  if (CalculatorWindow) CalculatorWindow->Destroy();  // which frees it
  settings.reset();
  if (CurrentProject) {
    ProjectServices().CloseProject(CurrentProject);
    CurrentProject = nullptr;
  }
  SetPrinterDefaults(nullptr);
  SetVideoDefaults(nullptr);
  SetSearchState(nullptr);
}

void SYSTEM::SyncPrinterDefaults() {
  int colour = reportPrinterDefaults.colourPrinting;
  void* dialog = reportPrinterDefaults.dialog;
  reportPrinterDefaults = printerDefaults;
  reportPrinterDefaults.colourPrinting = colour;  // the print engine's own
  reportPrinterDefaults.dialog = dialog;
  reportPrinterDefaults.boxShading = ClampedShading(printerDefaults.boxShading);
  reportPrinterDefaults.leftMargin = ClampedMargin(printerDefaults.leftMargin);
  reportPrinterDefaults.topMargin = ClampedMargin(printerDefaults.topMargin);
  reportPrinterDefaults.textIndent = ClampedMargin(printerDefaults.textIndent);
}

void SYSTEM::EditPrinterDefaults() {
  // A plain cancel leaves the settings file as it is.
  if (OpenPrinterDefaults(printerDefaults) && settings) settings->Write();
  SyncPrinterDefaults();
}

namespace {

// The open projects' job codes, through a temporary file; 1 written.
int WriteOpenProjectsList() {
  std::string temp = std::string(kOpenProjectsFile) + ".new";
  RECFILE f;
  int written = f.Open(temp.c_str(), RF_CREATE);
  for (PROJECT* p : OpenProjects)
    if (p && written) written = f.WriteQuotedLine(ProjectServices().JobCode(p).c_str());
  if (f.IsOpen()) {
    f.Flush();
    written = written && f.WriteOk();
    f.Close();
  }
  if (written && plat::RenameFile(temp, kOpenProjectsFile)) return 1;
  plat::DeleteFile(temp);
  return 0;
}

}  // namespace

int SYSTEM::RecordAndCloseProjects() {
  bool any = false;
  for (PROJECT* p : OpenProjects) any = any || p;
  // The list is the folder keeper's: a copy started beside another one
  // leaves it to that one.
  const bool records = plat::KeepsProgramFolder();
  if (!any) {
    // A run that opened none of the projects the list names (another copy
    // in this program folder holds them) has no say over that list.
    if (reopenedProjects && records) plat::DeleteFile(kOpenProjectsFile);
    return 1;
  }
  int savedQuit = QuitRequested;
  QuitRequested = 0;
  const int written = records ? WriteOpenProjectsList() : 1;
  // Close them all, whether or not the list could be kept.
  for (int i = 0; i < 5; ++i) {
    PROJECT* p = OpenProjects[i];
    if (!p) continue;
    ProjectServices().CloseProject(p);
    OpenProjects[i] = nullptr;
    if (CurrentProject == p) CurrentProject = nullptr;
  }
  QuitRequested = savedQuit ? savedQuit : 1;
  return written;
}

int SYSTEM::ReopenProjects() {
  RECFILE f;
  if (!f.Open(kOpenProjectsFile, RF_READ)) return 0;
  int opened = 0;
  char line[300];
  for (;;) {
    f.ReadLine(line);
    if (f.Failed()) break;
    char job[300];
    QuotedText(line, job, sizeof job);
    if (!job[0]) break;
    if (!IsValidJobCode(job)) continue;  // never let a damaged line become a path
    if (ProjectServices().OpenProject(job, 1)) ++opened;
  }
  f.Close();
  if (opened) reopenedProjects = 1;
  return opened;
}

int SYSTEM::ReadSystemFile(const char* fileName) {
  RECFILE f;
  if (!f.Open(fileName, RF_READ)) return 0;
  systemFileLines.clear();
  char line[1000];
  for (;;) {
    f.ReadLine(line);
    if (f.Failed()) break;
    systemFileLines.emplace_back(line);
  }
  f.Close();
  auto at = [this](int n) {
    return n <= static_cast<int>(systemFileLines.size()) ? systemFileLines[n - 1] : std::string();
  };
  QuotedText(at(1), line1Text, sizeof line1Text);
  QuotedText(at(5), dataFolder, sizeof dataFolder);
  QuotedText(at(8), firstText, sizeof firstText);
  QuotedText(at(9), secondText, sizeof secondText);
  QuotedText(at(14), line14Text, sizeof line14Text);
  std::string l16 = at(16);
  std::string bare;
  for (char c : l16)
    if (c != '"') bare += c;
  std::snprintf(line16Text, sizeof line16Text, "%s", bare.c_str());
  CopyBounded(templatesFolder, std::string(dataFolder) + "Templates\\");
  return 1;
}

int SYSTEM::WriteSystemFile(const char* fileName) {
  std::vector<std::string> lines = systemFileLines;
  if (lines.size() < 16) lines.resize(16);
  lines[0] = Quoted(line1Text);
  lines[4] = Quoted(dataFolder);
  lines[7] = Quoted(firstText);
  lines[8] = Quoted(secondText);
  lines[13] = Quoted(line14Text);
  lines[15] = line16Text;
  std::string temp = std::string(fileName) + ".new";
  RECFILE f;
  int ok = f.Open(temp.c_str(), RF_CREATE);
  for (size_t i = 0; ok && i < lines.size(); ++i) ok = f.WriteLine(lines[i].c_str());
  if (f.IsOpen()) {
    f.Flush();
    ok = ok && f.WriteOk();
    f.Close();
  }
  if (!ok || !plat::RenameFile(temp, fileName)) {
    plat::DeleteFile(temp);
    ShowErrorMessage("'QMX' File unavailable,Cannot Continue");
    return 0;
  }
  systemFileLines = lines;
  return 1;
}
