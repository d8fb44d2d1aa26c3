// The project object: construction, the open-project slots, activation,
// the in-use lock, the flag files, hiding the windows and the host seam.
#include "project/project.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/message.h"
#include "platform/window.h"
#include "project/currencies.h"
#include "project/project_host.h"
#include "project/project_open.h"
#include "project/subcategories.h"
#include "ui/mainwindow.h"
#include "ui/message_boxes.h"
#include "ui/services.h"
#include "ui/wdw.h"
#include "ui/window_table.h"
#include "worksheet/clip_services.h"
#include "worksheet/fmt.h"
#include "worksheet/sumfile.h"
#include "worksheet/workup.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/ws_services.h"
#include "wswindow/wswdw.h"

// Builds a project's paths, gives it a place in OpenProjects, guards its control file with a lock
// and tears its sheets down in a fixed order. Questions to the user and window actions go through
// ProjectHost(), so an installed host can replace them. The reason for a refused lock is kept in
// one variable shared by all projects, which ReportInUse reads. The later methods answer the
// engine and the print side from the project's fields, turning the register's positions from 1
// into indexes from 0.
int ProjectLockingEnabled = 1;

namespace {

void Copy(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

}  // namespace

// ---- the host seam ----

std::string PROJECTHOST::ChooseProject(const std::string& dataFolder, const std::string& prompt, const std::string&) {
  return ChooseFromJobList(dataFolder, prompt);
}
int PROJECTHOST::AskPassword(const std::string& prompt, std::string& answer) {
  char text[100] = {};
  // The :: reaches the global function; the plain name would find this member instead. The answer
  // is filled in even when the call reports that the user did not proceed.
  int proceeded = ::AskPassword(prompt.c_str(), text);
  answer = text;
  return proceeded;
}
// The base host accepts no password; a derived host has to override this to let one match.
int PROJECTHOST::PasswordMatches(const std::string&, const std::string&) { return 0; }

int PROJECTHOST::ReopenProject(PROJECT* project, const std::string& jobCode) {
  // Copied before the delete below, because the new object still needs the data folder. For the
  // same reason jobCode must not refer to storage inside the old project.
  std::string data = project ? project->DataFolder : "";
  if (project) {
    project->CloseFiles();
    delete project;
  }
  auto* fresh = new PROJECT(jobCode.c_str(), data.c_str());
  // On failure the old project is already gone, so the caller is left with neither object.
  if (!fresh->LoadFiles()) {
    delete fresh;
    return 0;
  }
  return 1;
}

void PROJECTHOST::ActivateSheetWindow(WSWINDOW* window) {
  // A window that is not a WSWDW is merely shown; a null window fails both tests and nothing
  // happens.
  if (auto* w = dynamic_cast<WSWDW*>(window)) {
    w->Restore();
    w->Activate();
  } else if (window) {
    window->Show();
  }
}
void PROJECTHOST::SetHelpContext(WSWINDOW* window, int context) {
  if (auto* w = dynamic_cast<WSWDW*>(window)) w->helpId = context;
}
void PROJECTHOST::ResetSheetWindow(WSWINDOW* window) {
  if (auto* w = dynamic_cast<WSWDW*>(window)) {
    w->GoToCell(1, 1);
    w->ResizeToWorksheet();
    w->Restore();
    return;
  }
  if (!window) return;
  window->ScrollToRow(1);
  window->ResizeToSheet();
  window->Show();
}
void PROJECTHOST::DrawProjectTabs() {
  if (MainWindow) MainWindow->DrawWindowTabs();
}
int PROJECTHOST::ControlDown() { return Services().ControlKeyDown(); }
int PROJECTHOST::ShiftDown() { return ClipServices().ShiftKeyDown(); }
std::string PROJECTHOST::DataFolder() { return ClipServices().DataFolder(); }
std::string PROJECTHOST::SubcontractorName(PROJECT&, WS&, int) { return std::string(); }

std::string RECORDINGPROJECTHOST::ChooseProject(const std::string&, const std::string& prompt, const std::string&) {
  Prompts.push_back(prompt);
  // With no choice queued the answer is empty, which LoadExternalLibrary takes as a cancelled pick
  // and falls back to the project's own code.
  if (Choices.empty()) return "";
  std::string c = Choices.front();
  Choices.erase(Choices.begin());
  return c;
}
int RECORDINGPROJECTHOST::AskPassword(const std::string& prompt, std::string& answer) {
  Prompts.push_back(prompt);
  if (Passwords.empty()) return 0;
  answer = Passwords.front();
  Passwords.erase(Passwords.begin());
  return 1;
}
void RECORDINGPROJECTHOST::ActivateSheetWindow(WSWINDOW* window) {
  Steps.push_back("activate");
  PROJECTHOST::ActivateSheetWindow(window);
}
// Unlike the activate and reset steps, this one is recorded without being passed on to the base
// host.
void RECORDINGPROJECTHOST::SetHelpContext(WSWINDOW*, int context) { Steps.push_back("help " + std::to_string(context)); }
void RECORDINGPROJECTHOST::ResetSheetWindow(WSWINDOW* window) {
  Steps.push_back("reset");
  PROJECTHOST::ResetSheetWindow(window);
}

namespace {
PROJECTHOST* gHost = nullptr;
}
PROJECTHOST& DefaultProjectHost() {
  static PROJECTHOST host;
  return host;
}
PROJECTHOST& ProjectHost() { return gHost ? *gHost : DefaultProjectHost(); }
// The pointer is kept, not owned: the host must outlive its use here, and null brings the default
// host back.
void SetProjectHost(PROJECTHOST* host) { gHost = host; }

// ---- construction ----

PROJECT::PROJECT(const char* jobCode, const char* dataFolder) {
  // Order matters: the folder is built from the job code and data folder, and the later paths from
  // the folder. No separator is added after the data folder, so it must end in one: "D/" and "ABC"
  // give "D/ABC.Dir/" and then "D/ABC.Dir/RATES/". Texts too long for their field are cut off.
  Copy(JobCodeText, sizeof JobCodeText, jobCode);
  Copy(DataFolder, sizeof DataFolder, dataFolder);
  Copy(FolderText, sizeof FolderText, plat::FormatCString("%s%s.Dir%s", DataFolder, JobCodeText, "/").c_str());
  Copy(RatesFolder, sizeof RatesFolder, plat::FormatCString("%sRATES%s", FolderText, "/").c_str());
  Copy(QuantsFolder, sizeof QuantsFolder, plat::FormatCString("%sQUANTS%s", FolderText, "/").c_str());
  Copy(SchedulesFolderText, sizeof SchedulesFolderText, plat::FormatCString("%sSCHEDULES%s", FolderText, "/").c_str());
  Copy(VettingFolder, sizeof VettingFolder, plat::FormatCString("%sVetting%s", FolderText, "/").c_str());
  Copy(ControlFileName, sizeof ControlFileName, MakeProjectFilePath("CONTROL").c_str());
}

void PROJECT::FreeSheets() {
  // The library's hold is released before its object goes. The workups are freed ahead of
  // ResourcesOwned because RateWorkups is built on that library, and the two plain pointers are
  // nulled so that neither outlasts it.
  if (Library) Library->Release();
  Library.reset();
  Schedules.reset();
  Summary.reset();
  AlternateSectionList.reset();
  SectionList.reset();
  EstimateTemplate.reset();
  RateWorkups.reset();
  QuantityWorkups.reset();
  Resources = OwnResources = nullptr;
  ResourcesOwned.reset();
}

PROJECT::~PROJECT() {
  // A project still in a slot is taken out, so no pointer to it is left.
  ClearSlot();
  for (EWS*& s : CachedSections) {
    delete s;
    s = nullptr;
  }
  // The sheets go while the project they report to is still whole.
  FreeSheets();
  Control.Release();
}

std::string PROJECT::MakeProjectFilePath(const char* name) const {
  char path[600];
  std::snprintf(path, sizeof path, "%s%s.%s", FolderText, JobCodeText, name);
  return path;
}

int PROJECT::ControlFileExists() const { return plat::Exists(ControlFileName) ? 1 : 0; }

// ---- slots and activation ----

int PROJECT::RegisterSlot() {
  // A project already registered keeps its slot, so calling this twice cannot fill two. The comma
  // expression sets Slot and then returns 1.
  for (int i = 0; i < kSlots; ++i)
    if (OpenProjects[i] == this) return Slot = i, 1;
  for (int i = 0; i < kSlots; ++i)
    if (!OpenProjects[i]) {
      OpenProjects[i] = this;
      Slot = i;
      return 1;
    }
  return 0;
}

void PROJECT::ClearSlot() {
  for (PROJECT*& p : OpenProjects)
    if (p == this) p = nullptr;
  Slot = -1;
  // If this was the current project, the one in the highest occupied slot takes over: with 0 and 2
  // left, slot 2 is activated. With none left CurrentProject stays null.
  if (CurrentProject == this) {
    CurrentProject = nullptr;
    for (int i = kSlots - 1; i >= 0; --i)
      if (OpenProjects[i]) {
        OpenProjects[i]->Activate();
        break;
      }
  }
}

void PROJECT::Activate() {
  CurrentProject = this;
  if (Window) {
    // ActiveWindow is activated after the resource window and Window, so it is the last to receive
    // the activation.
    if (Resources && Resources->SelectOpen && Resources->Window) ProjectHost().ActivateSheetWindow(Resources->Window);
    Window->Activate();
  }
  if (ActiveWindow) ActiveWindow->Activate();
  ProjectHost().DrawProjectTabs();
}

void PROJECT::HideWindows() {
  for (int i = 1; i < kWindowTableSize; ++i) {
    const WINDOWTABLEENTRY& e = WindowTable[i];
    if (!e.handle || !e.wdw || e.kind != KindWindow || e.wdw->ownerProject != this) continue;
    // Minimised windows are left out of HiddenWindows, so RestoreWindows does not open them up
    // later.
    if (plat::IsIconic(e.handle)) continue;
    e.wdw->Hide();
    HiddenWindows[i] = e.wdw;
  }
}

void PROJECT::RestoreWindows() {
  for (int i = 0; i < kHiddenWindows; ++i)
    if (HiddenWindows[i]) {
      // Only a window still registered is touched: one destroyed while
      // hidden is simply forgotten.
      for (int k = 1; k < kWindowTableSize; ++k)
        if (WindowTable[k].wdw == HiddenWindows[i]) {
          HiddenWindows[i]->Restore();
          break;
        }
      // Cleared whether or not the window was found, so WindowsHidden reports 0 afterwards.
      HiddenWindows[i] = nullptr;
    }
}

int FindOpenProject(const char* jobCode) {
  if (!jobCode) return -1;
  for (int i = 0; i < PROJECT::kSlots; ++i)
    if (OpenProjects[i] && plat::NamesEqualNoCase(OpenProjects[i]->JobCodeText, jobCode)) return i;
  return -1;
}

int LibraryProjectExists(const char* dataFolder, const char* jobCode) {
  // An empty code never exists as a library; LoadExternalLibrary clears the code to force the user
  // to choose.
  if (!jobCode || !jobCode[0]) return 0;
  char path[600];
  // Must build the same path as the constructor's ControlFileName: "D/" and "ABC" give
  // "D/ABC.Dir/ABC.CONTROL".
  std::snprintf(path, sizeof path, "%s%s.Dir%s%s.CONTROL", dataFolder ? dataFolder : "", jobCode, "/", jobCode);
  return plat::Exists(path) ? 1 : 0;
}

// Gives null both for a sheet without a project and for one whose project is another kind of
// WSPROJECT.
PROJECT* ProjectOf(WS& sheet) { return dynamic_cast<PROJECT*>(sheet.Project); }

// ---- the lock ----

namespace {

// Why the last Lock was refused, when the control file would not open.
struct LOCKREFUSAL {
  int error = 0;
  std::string folder;
} gLockRefusal;

}  // namespace

int PROJECT::Lock(int mode) {
  gLockRefusal = {};
  // Asking for the mode already held succeeds without touching the file, but only if the control
  // file is really held; otherwise it is taken afresh.
  if (!ProjectLockingEnabled || (mode == LockMode && (mode == 0 || Control.Held()))) return 1;
  const int previous = LockMode;
  // The old hold is given up before the new one is tried, so another copy can get in between. If
  // mode 3 is held and 1 is refused, 3 is taken again and the result is still 0.
  Control.Release();
  LockMode = 0;
  if (mode == 0) return 1;
  if (Control.Take(ControlFileName, mode)) {
    LockMode = mode;
    return 1;
  }
  // The error is read before the second Take, so it describes the request that was refused.
  if (plat::WriteRefused(Control.OpenError())) gLockRefusal = {Control.OpenError(), FolderText};
  // The previous hold comes back; when even that fails the project is
  // left without a hold, which the next request retries.
  if (previous && Control.Take(ControlFileName, previous)) LockMode = previous;
  return 0;
}

void PROJECT::Unlock() {
  Control.Release();
  LockMode = 0;
}

void PROJECT::ReportInUse(int reason) {
  const char* what = reason == 1 ? "OPEN" : reason == 2 ? "EDIT this File for" : "PROCEED";
  // Describes the latest Lock call of whichever project made it, so report a refusal before
  // anything else asks for a lock.
  if (gLockRefusal.error) {
    Services().ShowError(std::string("Cannot ") + what + ",The project folder cannot be written,'" +
                         plat::PrintableName(plat::HostPath(gLockRefusal.folder)) + "'," +
                         plat::WriteFailureCause(gLockRefusal.error));
    return;
  }
  char text[120];
  std::snprintf(text, sizeof text, "Cannot %s,Project in USE", what);
  Services().ShowError(text);
}

// ---- flag files ----

const char* PROJECT::FlagFileName(int kind) {
  switch (kind) {
    case kNoCollectResources: return "NoCollectResources";
    case kNoDistributions: return "NoDistributions";
    case kProjectLocked: return "ProjectLocked";
    case kNoTransferQuotes: return "NoTransferQuotes";
    default: return nullptr;
  }
}

void PROJECT::SetFlagFile(int kind, int remove, int a, int b) {
  const char* name = FlagFileName(kind);
  if (!name) return;
  char path[600];
  std::snprintf(path, sizeof path, "%s%s", FolderText, name);
  if (remove) {
    if (plat::Exists(path)) plat::DeleteFile(path);
    return;
  }
  // A and b are passed to the file writer; removal ignores them.
  projectfiles::WriteFlagFile(path, a, b);  // a flag that cannot be made is skipped
}

int PROJECT::FlagFileExists(const char* name) const {
  char path[600];
  std::snprintf(path, sizeof path, "%s%s", FolderText, name ? name : "");
  // The name is tested as well, because an empty one would make the path the project folder
  // itself.
  return name && name[0] && plat::Exists(path) ? 1 : 0;
}

int ToggleLock(PROJECT* project) {
  if (!project) return 0;
  const int locked = project->Locked ? 0 : 1;
  // The second argument means remove: a locked project gives locked 0 and so deletes the flag. The
  // file must be changed before the reopen, which carries over only the job code and data folder.
  project->SetFlagFile(PROJECT::kProjectLocked, !locked);
  project->BackupOnClose = 0;
  // A copy, since the reopen deletes the project that holds the original text.
  std::string job = project->JobCodeText;
  ProjectHost().ReopenProject(project, job);
  return locked;
}

// ---- engine sides ----

const PARMS* PROJECT::MasterParms(int kind) {
  // Masters has six places so that a kind is its own index; 0 and 1 stay unused. A valid kind can
  // still give null when its master is not loaded.
  if (kind < 2 || kind > 5) return nullptr;
  return Masters[kind].get();
}

int PROJECT::IsSectionList(const WS* sheet) {
  // Any sheet of kind WSK_CODELIST counts too, not just the project's own SectionList.
  return sheet && ((SectionList && sheet == SectionList.get()) || sheet->Kind == WSK_CODELIST) ? 1 : 0;
}

void PROJECT::AddScheduleUse(int key, int delta) {
  if (Schedules) Schedules->AddToCount(key, delta);
}

void PROJECT::MarkSectionOpen(int section, WSWINDOW* window) {
  if (SECTIONSLOT* s = SectionRecord(section)) {
    // A null window marks the section as closed; a section without a record is ignored.
    s->Open = window ? 1 : 0;
    s->Window = window;
  }
}

int PROJECT::FindScheduleKey(int key, std::string& structure, std::string& title, int& number) {
  if (!Schedules || key == 0) return -1;
  char name[SCHEDULETABLE::kNameSize] = {}, text[SCHEDULETABLE::kTitleSize] = {};
  int k = key;
  int n = Schedules->Find(name, sizeof name, text, sizeof text, number, k);
  if (!n) return -1;
  structure = name;
  title = text;
  // Find counts from 1 with 0 for not found, while the engine expects an index from 0: a find at 3
  // returns 2.
  return n - 1;
}

int PROJECT::AddScheduleKey(int key, const std::string& structure, const std::string& title, int number) {
  if (!Schedules) return -1;
  const int before = Schedules->Count();
  const int after = Schedules->Append(structure.c_str(), title.c_str(), number, key);
  // Success is judged by the count growing: from 4 to 5 entries the new index is 4. An unchanged
  // count gives -1.
  return after > before ? after - 1 : -1;
}

void PROJECT::SetScheduleUseCount(int index, int count) {
  // Index runs from 0 and Entry from 1, hence the + 1; an index outside the register is ignored.
  if (Schedules && index >= 0 && index < Schedules->Count()) Schedules->Entry(index + 1).Count = count;
}

void PROJECT::ForgetEstimateSheet(int slotIndex, WS* sheet) {
  // The slot is cleared only while it still holds this sheet, so a late call cannot drop another
  // sheet that has taken its place.
  if (slotIndex >= 0 && slotIndex < kCachedSections && CachedSections[slotIndex] == sheet)
    CachedSections[slotIndex] = nullptr;
}

// ---- the print side ----

std::string PROJECTPRINTSIDE::JobCode() const { return Owner.JobCodeText; }
std::string PROJECTPRINTSIDE::Folder() const { return Owner.FolderText; }
std::string PROJECTPRINTSIDE::Title() const { return Owner.Defaults.Title; }
std::string PROJECTPRINTSIDE::SubTitle() const { return Owner.Defaults.SubTitle; }
std::string PROJECTPRINTSIDE::Location() const { return Owner.Defaults.Location; }
std::string PROJECTPRINTSIDE::BidCurrency() const { return Owner.Defaults.BidCurrency; }
std::string PROJECTPRINTSIDE::Estimator() const { return Owner.Defaults.Estimator; }
std::string PROJECTPRINTSIDE::SectionName(int section) const {
  const SECTIONSLOT* s = Owner.SectionRecord(section);
  return s ? s->Name : "";
}
int PROJECTPRINTSIDE::PreviewChoice() const { return Owner.PreviewChoice; }
int PROJECTPRINTSIDE::GenerateCsvFile() const { return Owner.GenerateCsv; }
std::string PROJECTPRINTSIDE::CsvFileName() const { return Owner.PrintFileName; }

// The cast selects the const overload; without it this method would call itself without end.
std::string PROJECT::SectionCode(int section) { return static_cast<const PROJECT*>(this)->SectionCode(section); }

std::string PROJECT::SubcontractorName(WS& sheet, int s) { return ProjectHost().SubcontractorName(*this, sheet, s); }

void PROJECT::SetCsvName(const std::string& name) { Copy(PrintFileName, sizeof PrintFileName, name.c_str()); }
