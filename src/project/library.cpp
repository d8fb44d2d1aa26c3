// The external resource library of a project (another project whose
// library it prices from, or itself) and the deferred writing of the new
// resources added while editing.
//
// The library setting in "<job>.MRC" is written only when it is missing or
// the user chose another library: a library that is merely unavailable
// today (held elsewhere, on a disconnected drive) keeps its setting, and a
// read-only project is never written.
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_host.h"
#include "ui/services.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

namespace {

unsigned gLastPendingWrite = 0;

}  // namespace

int PROJECT::OpenLibrary(const char* jobCode, int lockMode, const PROJECT* same) {
  NewResources.clear();
  WaitingSheet_ = nullptr;
  ExportLinkedSheets = 1;
  LibraryObject = 1;
  if (!Lock(lockMode)) {
    Unlock();
    return 0;
  }
  (void)jobCode;  // the object was made for this job code
  ReadParmsFiles();
  if (same) ShareDefaults(*same);
  else ReadDefaults();
  ResourcesOwned = std::make_unique<RCF>(this);
  OwnResources = Resources = ResourcesOwned.get();
  if (ResourcesOwned->ParmsFailed || !ResourcesOwned->BuildCodeTable(0)) {
    Resources = OwnResources = nullptr;
    ResourcesOwned.reset();
    Unlock();
    return 0;
  }
  ActiveWindow = nullptr;
  for (EWS*& s : CachedSections) s = nullptr;
  RateWorkups = std::make_unique<RWUS>(Resources, "", 0, 0);
  Library.reset();
  return 1;
}

void PROJECT::Release() {
  RateWorkups.reset();
  if (LibraryObject) {
    Resources = OwnResources = nullptr;
    ResourcesOwned.reset();
  }
  Unlock();
}

void PROJECT::LoadExternalLibrary(int askForLibrary) {
  Library.reset();
  Resources = OwnResources;
  const std::string own = UpperText(JobCodeText);
  std::string stored;
  const int hadFile = projectfiles::ReadLibraryCode(MakeProjectFilePath(projectfiles::kLibraryName), stored);
  std::string code = hadFile ? stored : std::string(JobCodeText);
  if (askForLibrary || ProjectHost().ControlDown()) code.clear();
  int chosen = 0;  // the user picked a library in the loop below
  std::unique_ptr<PROJECT> library;
  for (;;) {
    const int self = UpperText(code) == own;
    if (LibraryProjectExists(DataFolder, code.c_str())) {
      auto candidate = std::make_unique<PROJECT>(code.c_str(), DataFolder);
      if (candidate->OpenLibrary(code.c_str(), self ? 0 : 3, self ? this : nullptr)) library = std::move(candidate);
    }
    if (library) break;
    if (self) {
      // Even the project's own library cannot be opened: there is nothing
      // to fall back on, so the project goes on without one.
      Services().ShowError("Resource Library not available,'" + code + "'");
      break;
    }
    if (!code.empty()) Services().Inform("Current External Library not available,Select Another");
    const int waiting = Services().WaitActive();
    if (waiting) Services().EndWait();
    std::string pick = ProjectHost().ChooseProject(DataFolder, "for the EXTERNAL Library", code);
    if (waiting) Services().BeginWait();
    chosen = !pick.empty();
    code = pick.empty() ? std::string(JobCodeText) : UpperText(pick);
  }
  if (library) {
    // The library's rate workups show the columns this project shows.
    if (library->RateWorkups && RateWorkups) {
      PARMS& theirs = library->RateWorkups->Parms;
      for (int c = 1; c <= theirs.Columns(); ++c) theirs.hide[c] = 0;
      for (int c = 1; c <= RateWorkups->Parms.Columns(); ++c) {
        int lc = library->RateWorkups->FindColumn(RateWorkups->Parms.name[c]);
        if (lc) theirs.hide[lc] = RateWorkups->Parms.hide[c];
      }
    }
    // The project keeps pricing from its own library; the external one is
    // asked for codes its own does not hold (which are then copied in).
    Library = std::move(library);
  }
  std::snprintf(LibraryJobCode, sizeof LibraryJobCode, "%s", UpperText(code).c_str());
  if (!Locked && (!hadFile || (chosen && UpperText(stored) != UpperText(code))))
    projectfiles::WriteLibraryCode(MakeProjectFilePath(projectfiles::kLibraryName), LibraryJobCode);
  UsesExternalLibrary = Library && UpperText(Library->JobCodeText) != own ? 1 : 0;
}

void PROJECT::ChangeExternalLibrary(const char* jobCode) {
  if (!jobCode || std::strcmp(jobCode, LibraryJobCode) == 0) return;
  if (Library) {
    Library->Release();
    Library.reset();
  }
  Resources = OwnResources;
  if (!Locked) projectfiles::WriteLibraryCode(MakeProjectFilePath(projectfiles::kLibraryName), UpperText(jobCode));
  LoadExternalLibrary();
}

int PROJECT::PendingResourceCount() const {
  return Resources ? static_cast<int>(Resources->Pending().size()) : static_cast<int>(NewResources.size());
}

int PROJECT::CommitPendingResources() {
  if (!Resources || PendingResourceCount() == 0) return 1;
  return Resources->CommitNewResources();
}

int ProjectIdlePoll() {
  if (Services().WaitActive()) return 0;
  PROJECT* p = CurrentProject;
  if (!p || !p->Resources || p->PendingResourceCount() == 0) return 0;
  const unsigned now = Services().TickCount();
  if (now - gLastPendingWrite > PROJECT::kPendingWriteMs) {
    gLastPendingWrite = now;
    p->CommitPendingResources();
    // What is left after a failed write is tried again 5000 ms on.
    return 1;
  }
  return 1;
}

int ProjectIdleWaitMs() {
  if (Services().WaitActive()) return -1;
  PROJECT* p = CurrentProject;
  if (!p || !p->Resources || p->PendingResourceCount() == 0) return -1;
  const unsigned elapsed = Services().TickCount() - gLastPendingWrite;
  return elapsed > PROJECT::kPendingWriteMs ? 0 : static_cast<int>(PROJECT::kPendingWriteMs - elapsed + 1);
}

void ResetPendingWriteClock() { gLastPendingWrite = 0; }
