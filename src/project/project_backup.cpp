// Closing a project and backing it up (folder copies and archives).
#include "project/path_text.h"
#include "project/project_backup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/commdlg.h"
#include "platform/cp1252.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/project_restore.h"
#include "project/vetting_commands.h"
#include "ui/dlg.h"
#include "ui/draw.h"
#include "ui/mainwindow.h"
#include "ui/services.h"
#include "ui/system_settings.h"
#include "ui/wdw.h"
#include "ui/window_table.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/ws_services.h"

namespace {

constexpr size_t kArchiveWriteBuffer = 256 * 1024;

BACKUPHOST gDefaultBackupHost;
BACKUPHOST* gBackupHost = &gDefaultBackupHost;

using pathtext::Comparable;
using pathtext::SplitLast;
using pathtext::Upper;
using pathtext::WithoutSeparator;
using pathtext::WithSeparator;

// Whether path lies in folder, both taken as the files they name: relative
// parts, "..", links and letter case do not hide it.
bool InsideFolder(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  if (folder.empty()) return false;
  std::error_code error;
  const fs::path where = fs::weakly_canonical(fs::absolute(plat::HostPath(path), error), error);
  const fs::path base = fs::weakly_canonical(fs::absolute(plat::HostPath(WithoutSeparator(folder)), error), error);
  const std::string a = Upper(where.generic_string()), b = Upper(base.generic_string());
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

class BACKUPPROJECT : public DLG {
 public:
  BACKUPPROJECT(PROJECT& project, int compress) : Compress(compress) {
    Services().DisableAllWindows();
    if (!Create("BackupProjectModal", 0)) {
      Services().EnableAllWindows();
      return;
    }
    Centre();
    Show();
    SetItemText(3, project.JobCodeText);
    CheckItem(4, Compress ? 1 : 0);
    FocusItem(1);
    MakeTopmost();
    Exec();
  }
  ~BACKUPPROJECT() override {
    if (hwnd) {
      Services().EnableAllWindows();
      Destroy();
    }
  }
  void OnCommand(int id) override {
    if (id == 1 || id == 2) {
      Choice = id == 1 ? 1 : 0;
      Done(id);
      if (hwnd) Destroy();
      return;
    }
    if (id == 4) Compress = IsChecked(4) ? 1 : 0;
  }
  int Choice = 0;
  int Compress = 0;
};

// The listings of the folders a backup reads, each taken once: the archive
// writer asks for the project folder three times and for Schedules and
// Vetting twice, and nothing writes into the project while it holds the
// exclusive lock.
class LISTINGS {
 public:
  // The entries of folder, sorted as ListFolder sorts them; null when the
  // folder cannot be read.
  const std::vector<plat::FolderEntry>* Of(const std::string& folder) {
    auto it = Taken.find(folder);
    if (it == Taken.end()) {
      LISTING listing;
      listing.Readable = plat::ListFolder(folder, "*", &listing.Entries);
      it = Taken.emplace(folder, std::move(listing)).first;
    }
    return it->second.Readable ? &it->second.Entries : nullptr;
  }
  // Whether folder holds name, answered from its listing as the platform's
  // case-blind lookup would find it: 1 a file or folder of that name, 0
  // none; -1 when only the file system can tell (no listing, a link of
  // that name, a name that is not plain ASCII).
  int Holds(const std::string& folder, const std::string& name) {
    if (!Of(folder)) return -1;
    for (char c : name)
      if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) return -1;
    LISTING& listing = Taken[folder];
    if (!listing.Indexed) {
      for (const plat::FolderEntry& e : listing.Entries) {
        // Any link among the names that fold alike leaves the answer open.
        auto [at, added] = listing.Folded.emplace(plat::FoldCase(e.name), e.isLink);
        if (!added) at->second = at->second || e.isLink;
      }
      listing.Indexed = true;
    }
    auto it = listing.Folded.find(plat::FoldCase(name));
    if (it == listing.Folded.end()) return 0;
    return it->second ? -1 : 1;
  }

 private:
  struct LISTING {
    bool Readable = false;
    std::vector<plat::FolderEntry> Entries;
    bool Indexed = false;
    std::map<std::string, bool> Folded;  // case-folded name -> a link among them
  };
  std::map<std::string, LISTING> Taken;
};

// The files of a folder (not its sub-folders), in listing order.
std::vector<std::string> FilesOf(LISTINGS& listings, const std::string& folder) {
  std::vector<std::string> names;
  const std::vector<plat::FolderEntry>* entries = listings.Of(folder);
  if (!entries) return names;
  for (const plat::FolderEntry& e : *entries)
    if (!e.isFolder) names.push_back(e.name);
  return names;
}

// Every file below folder, as paths relative to it with '\' between the
// parts; top-level folders named in skip are left out.
void AllFiles(LISTINGS& listings, const std::string& folder, const std::string& relative,
              const std::set<std::string>& skip, std::vector<std::string>& out, int depth) {
  if (depth > 32) return;
  const std::vector<plat::FolderEntry>* entries = listings.Of(folder);
  if (!entries) return;
  for (const plat::FolderEntry& e : *entries) {
    if (e.isFolder) {
      if (e.isLink || (depth == 0 && skip.count(e.name))) continue;
      AllFiles(listings, folder + e.name + "\\", relative + e.name + "\\", skip, out, depth + 1);
    } else {
      out.push_back(relative + e.name);
    }
  }
}

// The archive writer: records into an open stream, each name remembered so
// that the closing copies leave out what was written already.
class ARCHIVEWRITER {
 public:
  ARCHIVEWRITER(PROJECT& project, RECFILE& file) : Project(project), File(file), Folder(project.FolderText) {}

  void Plain(const std::string& relative) {
    Services().StatusLine(4, relative);
    Ok = Ok && File.WriteBackupFileRecord(relative.c_str(), Folder.c_str());
    Written.insert(Comparable(relative));
  }
  // present: the data file was just found, by the caller.
  void Sheet(WS* sheet, int kind, int number, bool present = false) {
    if (!sheet || !Ok || (!present && !sheet->DataFileExists())) return;
    Services().StatusLine(4, sheet->Title[0] ? sheet->Title : sheet->DataFileName);
    Ok = File.WriteIntField(kind) && File.WriteIntLine(number);
    // Rows go out over the visible columns, the block's own form; the exact
    // copy of the data file follows at the end.
    const int keep = sheet->ClipAllColumns;
    sheet->ClipAllColumns = 0;
    Ok = Ok && sheet->ExportRowsTo(1, sheet->Parms.Columns(), 1, 0, File);
    sheet->ClipAllColumns = keep;
  }
  void Write() {
    const std::string job = Project.JobCodeText;
    Ok = File.WriteLine(job.c_str());
    for (const std::string& name : FilesOf(Listed, Folder))
      if (Upper(name).find("PARMS") != std::string::npos) Plain(name);
    std::vector<std::string> present = FilesOf(Listed, Folder);
    for (const char* part : {"Control", "Defaults", "MRC", "SubCategories", "SCList", "Subbylist", "Variables"}) {
      const std::string wanted = Upper(job + "." + part);
      for (const std::string& name : present)
        if (Upper(name) == wanted) {
          Plain(name);  // under the folder's own spelling, so a restore gives the same name back
          break;
        }
    }
    Sheet(Project.SectionList.get(), 6, 0);
    Sheet(Project.AlternateSectionList.get(), 16, 0);
    Sheet(Project.OwnResources, 5, 0);
    for (const std::string& name : FilesOf(Listed, Folder + "Schedules\\")) Plain("Schedules\\" + name);
    for (int s = 1; s <= Project.SectionCount() && Ok; ++s) {
      // The listing taken above answers for the folder while the backup
      // holds it; only what it cannot tell is asked of the file system.
      const int held = Listed.Holds(Folder, std::string(Project.JobCodeText) + ".b" + std::to_string(s - 1));
      if (held == 0 || (held < 0 && !Project.SectionFileExists(s))) continue;
      EWS sheet(&Project, -1, s);
      if (sheet.ParmsFailed) {
        Ok = 0;
        break;
      }
      Sheet(&sheet, 2, s, true);
    }
    for (const std::string& name : FilesOf(Listed, Folder + "Vetting\\")) Plain("Vetting\\" + name);
    // Whatever the records above leave out: the data files themselves
    // (hidden columns, quotes), the currencies, the area sheet, the
    // summary, the workup folders.
    std::vector<std::string> rest;
    AllFiles(Listed, Folder, "", {"BackUp", "celldir"}, rest, 0);
    // A name the restore could not take back (a control byte) is left out
    // rather than failing the whole backup.
    for (const std::string& name : rest)
      if (!Written.count(Comparable(name)) && Ok && ArchivePathAllowed(name)) Plain(name);
    File.Flush();
    Ok = Ok && File.WriteOk();
  }

  int Ok = 1;

 private:
  PROJECT& Project;
  RECFILE& File;
  std::string Folder;
  std::set<std::string> Written;
  LISTINGS Listed;
};

// Moves a finished backup into place: an older one of the same name is
// set aside first and removed only once the new one stands.
int PutInPlace(const std::string& made, const std::string& final, bool folder) {
  const std::string old = final + ".old";
  const bool had = plat::Exists(final);
  if (had) {
    if (folder) {
      std::string parent, name;
      SplitLast(old, parent, name);
      if (plat::Exists(old)) RemoveFolderTree(name.c_str(), parent.c_str());
    } else {
      plat::DeleteFile(old);
    }
    if (!plat::RenameFile(final, old)) return 0;
  }
  if (!plat::RenameFile(made, final)) {
    if (had) plat::RenameFile(old, final);
    return 0;
  }
  if (had) {
    if (folder) {
      std::string parent, name;
      SplitLast(old, parent, name);
      RemoveFolderTree(name.c_str(), parent.c_str());
    } else {
      plat::DeleteFile(old);
    }
  }
  return 1;
}

int ArchiveBackup(PROJECT& project, const std::string& target) {
  const std::string final = target + ".backup";
  const std::string partial = final + ".partial";
  plat::DeleteFile(partial);
  int ok = 0;
  {
    RECFILE file;
    if (!file.Open(partial.c_str(), RF_CREATE)) return 0;
    // Megabytes go out in one run: large writes cost the system a fraction
    // of what the stream's default small ones do.
    file.UseBuffer(kArchiveWriteBuffer);
    ARCHIVEWRITER writer(project, file);
    writer.Write();
    ok = writer.Ok;
    file.Close();
  }
  if (ok) ok = PutInPlace(partial, final, false);
  if (!ok) plat::DeleteFile(partial);
  return ok;
}

// 1 done, 0 failed, -1 refused (said here).
int FolderBackup(PROJECT& project, std::string target) {
  if (Upper(target).size() < 4 || Upper(target).substr(Upper(target).size() - 4) != ".DIR") target += ".Dir";
  Services().StatusLine(2, "To : '" + plat::HostPath(target) + "/'");
  // A folder of that name is replaced only when it is a backup of this
  // project: any other folder the user named is never removed.
  if (plat::Exists(target) &&
      (!plat::IsFolder(target) || !plat::Exists(WithSeparator(target) + project.JobCodeText + ".CONTROL"))) {
    Services().ShowError("Cannot BACKUP into '" + plat::HostPath(target) + "',It is not a backup of '" +
                         project.JobCodeText + "'");
    return -1;
  }
  std::string projectParent, projectName;
  SplitLast(WithoutSeparator(project.FolderText), projectParent, projectName);
  // The copy is made beside the target and renamed into place when whole.
  const std::string scratch = target + ".partial";
  std::string scratchParent, scratchName;
  SplitLast(scratch, scratchParent, scratchName);
  if (plat::Exists(scratch)) RemoveFolderTree(scratchName.c_str(), scratchParent.c_str());
  if (!plat::CreateFolder(scratch)) return 0;
  int ok = CopyFolderTree(projectName.c_str(), projectParent.c_str(), scratch.c_str(), "", "", "BackUp,celldir");
  if (ok) ok = PutInPlace(WithSeparator(scratch) + projectName, target, true);
  RemoveFolderTree(scratchName.c_str(), scratchParent.c_str());
  return ok;
}

// The backup itself, with the kind chosen for this one backup.
int BackupWithKind(PROJECT& project, int askFlag, int compress) {
  CloseSheets(project);
  char text[200];
  std::snprintf(text, sizeof text, "Backing Up Project '%s'", project.JobCodeText);
  Services().StatusLine(1, text);
  BACKUPHOST& host = BackupHost();
  const std::string folder = host.BackupFolder();
  std::string target;
  if (!askFlag) {
    target = folder + project.JobCodeText + " " + host.DateText();
  } else {
    target = folder + project.JobCodeText;
    if (!host.AskSaveFileName("Select Folder for Backup", target, folder)) {
      ShowReady();
      return 0;
    }
  }
  target = WithoutSeparator(target);
  if (target.empty()) return 0;
  if (InsideFolder(target, project.DataFolder)) {
    Services().ShowError("Cannot BACKUP project into itself");
    ShowReady();
    return 0;
  }
  Services().BeginWait();
  const int ok = compress ? ArchiveBackup(project, target) : FolderBackup(project, target);
  ShowReady();
  Services().EndWait();
  if (project.Window) project.Window->Activate();
  if (ok < 0) return 0;
  Services().Inform(ok ? "Project Backup Successful" : "Project Backup NOT SUCCESSFUL,Disk FULL,Deleting Backup");
  return ok;
}

// The choice and kind of one backup: the dialog when the preferences ask
// for it. 0 when the user cancelled.
int ChooseBackup(PROJECT& project, int& compress) {
  BACKUPHOST& host = BackupHost();
  compress = host.CompressBackups();
  if (!host.AskBeforeBackup()) return 1;
  return host.RunBackupDialog(project, compress);
}

}  // namespace

// ---- the host ---------------------------------------------------------------------

int BACKUPHOST::BackupOnClose() { return Preferences().backupOnClose; }
int BACKUPHOST::AskBeforeBackup() { return Preferences().askBackupOptions; }
int BACKUPHOST::CompressBackups() { return Preferences().backupKind ? 1 : 0; }
std::string BACKUPHOST::BackupFolder() { return WithSeparator(Preferences().backupFolder); }
std::string BACKUPHOST::RestoreFolder() { return WithSeparator(Preferences().restoreFolder); }
std::string BACKUPHOST::DateText() { return GetDateText(); }

int BACKUPHOST::RunBackupDialog(PROJECT& project, int& compress) {
  BACKUPPROJECT box(project, compress);
  compress = box.Compress;
  return box.Choice;
}

int BACKUPHOST::AskSaveFileName(const std::string& title, std::string& path, const std::string& folder) {
  plat::FileDialogRequest r;
  r.owner = MainWindow ? MainWindow->hwnd : plat::Hwnd{};
  r.title = title;
  r.filterText = "Files Type(*.*)";
  r.pattern = "*.*";
  std::string parent, name;
  SplitLast(path, parent, name);
  r.folder = WithoutSeparator(folder.empty() ? parent : folder);
  r.fileName = name;
  std::string chosen;
  Services().DisableAllWindows();
  const bool ok = plat::AskSaveFile(r, &chosen);
  Services().EnableAllWindows();
  if (!ok || chosen.empty()) return 0;
  path = chosen;
  return 1;
}

std::string BACKUPHOST::AskOpenFileName(const std::string& pattern, const std::string& folder) {
  plat::FileDialogRequest r;
  r.owner = MainWindow ? MainWindow->hwnd : plat::Hwnd{};
  r.pattern = pattern.empty() ? "*.*" : pattern;
  r.filterText = "Files Type(" + r.pattern + ")";
  r.folder = WithoutSeparator(folder);
  r.mustExist = true;
  std::string chosen;
  Services().DisableAllWindows();
  const bool ok = plat::AskOpenFile(r, &chosen);
  Services().EnableAllWindows();
  return ok ? chosen : std::string();
}

int RECORDINGBACKUPHOST::RunBackupDialog(PROJECT& project, int& compress) {
  Steps.push_back(std::string("dialog ") + project.JobCodeText);
  int answer = 0;
  if (!DialogAnswers.empty()) {
    answer = DialogAnswers.front();
    DialogAnswers.erase(DialogAnswers.begin());
  }
  if (!DialogCompress.empty()) {
    compress = DialogCompress.front();
    DialogCompress.erase(DialogCompress.begin());
  }
  return answer;
}

int RECORDINGBACKUPHOST::AskSaveFileName(const std::string& title, std::string& path, const std::string& folder) {
  Steps.push_back("save " + title + " " + path + " in " + folder);
  if (SavePaths.empty()) return 0;
  std::string chosen = SavePaths.front();
  SavePaths.erase(SavePaths.begin());
  if (chosen.empty()) return 0;
  path = chosen;
  return 1;
}

std::string RECORDINGBACKUPHOST::AskOpenFileName(const std::string& pattern, const std::string& folder) {
  Steps.push_back("open " + pattern + " in " + folder);
  if (OpenPaths.empty()) return "";
  std::string chosen = OpenPaths.front();
  OpenPaths.erase(OpenPaths.begin());
  return chosen;
}

BACKUPHOST& BackupHost() { return *gBackupHost; }
void SetBackupHost(BACKUPHOST* host) { gBackupHost = host ? host : &gDefaultBackupHost; }

// ---- closing --------------------------------------------------------------------------

void CloseSheets(PROJECT& project) {
  if (project.AreaSheet) {
    WORKSHEET* area = project.AreaSheet;
    area->EndEdit(1);
    // The end of the edit deletes it through the project when routed there.
    if (project.AreaSheet == area) {
      project.AreaSheet = nullptr;
      delete area;
    }
  }
  for (int i = 0; i < PROJECT::kCachedSections; ++i) {
    EWS* s = project.CachedSections[i];
    if (!s) continue;
    if (s->Window) s->EndEdit(1);
    if (project.CachedSections[i] == s) {
      project.CachedSections[i] = nullptr;
      delete s;
    }
  }
  for (int i = 0; i < PROJECT::kCachedSections; ++i) {
    WS* s = project.OpenVettingSheets[i];
    if (!s) continue;
    if (s->Window) s->EndEdit(1);
    if (project.OpenVettingSheets[i] == s) {
      project.OpenVettingSheets[i] = nullptr;
      delete s;
    }
  }
  // The project owns these; their windows go, the objects stay.
  for (WS* s : {static_cast<WS*>(project.OwnResources), static_cast<WS*>(project.SectionList.get())})
    if (s && s->Window) s->EndEdit(0);
  if (project.SubcontractList && project.SubcontractList->Window) project.SubcontractList->EndEdit(1);
  for (WS* s : std::vector<WS*>(project.LoopSheets)) {
    if (s->Window) s->EndEdit(1);
    s->Project = nullptr;
  }
  project.LoopSheets.clear();
}

void CloseProject(PROJECT* project, int deleteFlag) {
  if (!project) return;
  // New resources still waiting: a failed write is offered again until the
  // user gives them up.
  while (project->PendingResourceCount() > 0 && !project->CommitPendingResources()) {
    std::string code;
    if (project->Resources && !project->Resources->Pending().empty())
      code = project->Resources->Pending().back().Record.Code;
    char question[200];
    std::snprintf(question, sizeof question, "Cannot Save - '%s',RETRY", code.c_str());
    if (!Services().Confirm(question)) {
      if (project->Resources) project->Resources->Pending().clear();
      project->NewResources.clear();
      break;
    }
  }
  if (CurrentProject == project) CurrentProject = nullptr;
  CloseSheets(*project);
  if (project->Window) VettingCommands().BeginBulkOperation(*project);
  project->Unlock();
  if (project->Changed) {
    project->StampControlVersion(ProgramName);
    BACKUPHOST& host = BackupHost();
    if (project->BackupOnClose && host.BackupOnClose()) {
      Services().DisableAllWindows();
      if (MainWindow) MainWindow->BringToTop();
      int compress = 0;
      const int answer = ChooseBackup(*project, compress);
      if (answer) {
        if (!project->Lock(CONTROLLOCK::kExclusive)) {
          PROJECT::ReportInUse(3);
        } else {
          BackupWithKind(*project, host.AskBeforeBackup(), compress);
          project->Unlock();
        }
      }
      Services().EnableAllWindows();
    }
  }
  project->CloseFiles();
  CurrentProject = nullptr;
  for (int i = PROJECT::kSlots - 1; i >= 0; --i)
    if (OpenProjects[i]) {
      OpenProjects[i]->Activate();
      break;
    }
  if (!CurrentProject && MainWindow) {
    MainWindow->BringToTop();
    MainWindow->InvalidateAll();
  }
  if (deleteFlag) delete project;
}

int BackupProject(PROJECT& project, int askFlag) {
  return BackupWithKind(project, askFlag, BackupHost().CompressBackups());
}

int BackupCommand(PROJECT& project) {
  int compress = 0;
  if (!ChooseBackup(project, compress)) return 0;
  if (!project.Lock(CONTROLLOCK::kExclusive)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  const int ok = BackupWithKind(project, BackupHost().AskBeforeBackup(), compress);
  project.Lock(CONTROLLOCK::kShared);
  return ok;
}
