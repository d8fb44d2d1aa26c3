// Protection of a sheet's data file: the copy in the project's BackUp
// folder, the restore from it, the timed backup while editing, the rewrite
// of the whole file without dead records (optimisation) and the end of the
// editing of a sheet shown in a window.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/clip_internal.h"
#include "worksheet/clip_reader.h"
#include "worksheet/clip_services.h"
#include "worksheet/rcf.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

namespace {

// Folder (with its separator) and name of a path, either separator.
void Split(const char* path, std::string& folder, std::string& name) { SplitPath(path ? path : "", folder, name); }

std::string BackupFolder(WS& ws) {
  std::string folder, name;
  Split(ws.DataFileName, folder, name);
  std::string base = ws.Project ? ws.Project->Folder() : folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '\\';
  return base + "BackUp\\";
}

}  // namespace

void WS::ReloadCurrentRow() {
  LoadedRecord = 0;
  Modified = 0;
  const long records = RecordsInFile();
  if (CurrentRecord >= 3 && CurrentRecord <= records && CurrentRow >= 1 && CurrentRow <= Rows) {
    LoadRow(CurrentRecord, CurrentRow);
  } else {
    CurrentRecord = Head;
    CurrentRow = 1;
    ReadRecord();
  }
  RecomputeOverflowedTotals();
}

int WS::Backup(const char* name) {
  WS* master = Master();
  if (master != this) return master->Backup(name);
  std::string folder, file;
  Split(DataFileName, folder, file);
  std::string toFolder, toName;
  if (name && name[0]) {
    Split(name, toFolder, toName);
  } else {
    toFolder = BackupFolder(*this);
    std::string bare = toFolder.substr(0, toFolder.size() - 1);
    if (!plat::IsFolder(bare)) plat::CreateFolder(bare);
    toName = file;
  }
  // An open sheet's pending record and header go to the file first, so the
  // copy is the sheet as it stands; the open count is left as it is.
  if (OpenCount > 0 && FilesWritable()) {
    WriteRecord();
    if (StreamMode != RF_READ) WriteHeader();
    File->Flush();
    SyncFile();
  }
  int ok = plat::Exists(DataFileName) ? CopyFile(file.c_str(), folder.c_str(), toName.c_str(), toFolder.c_str()) : 0;
  if (!ok) Services().Inform(wsmsg::kBackupUnsuccessful);
  return ok;
}

int WS::Restore(const char* name) {
  WS* master = Master();
  if (master != this) return master->Restore(name);
  std::string folder, file;
  Split(DataFileName, folder, file);
  std::string fromFolder, fromName;
  if (name && name[0]) {
    Split(name, fromFolder, fromName);
  } else {
    fromFolder = BackupFolder(*this);
    fromName = file;
  }
  if (!plat::Exists(fromFolder + fromName)) {
    Services().Inform(wsmsg::kRestoreNoBackup);
    return 0;
  }
  // The copy is made beside the file and checked there; only a sound copy
  // replaces the file, so a damaged backup leaves the file as it is.
  const std::string trialName = file + ".restore";
  const std::string trial = folder + trialName;
  plat::DeleteFile(trial);
  if (!CopyFile(fromName.c_str(), fromFolder.c_str(), trialName.c_str(), folder.c_str())) {
    plat::DeleteFile(trial);
    Services().Inform(wsmsg::kRestoreUnsuccessful);
    return 0;
  }
  if (!CopyIsSound(trial)) {
    plat::DeleteFile(trial);
    Services().Inform(wsmsg::kRestoreBackupDamaged);
    return 0;
  }
  // No restore under another process that is writing the file.
  plat::FileWriteLock lock;
  if (plat::Exists(DataFileName) && !lock.Acquire(DataFileName)) {
    plat::DeleteFile(trial);
    ShowFileInUse();
    return 0;
  }
  const int wasOpen = OpenCount > 0 && OwnFile && OwnFile->IsOpen();
  const uint8_t mode = static_cast<uint8_t>(StreamMode);
  if (wasOpen) {
    Modified = 0;  // what the sheet held is replaced, not written back
    KeepViewsOfMapping();
    Map.Unmap();
    OwnFile->Close();
  }
  int ok = plat::RenameFile(trial, DataFileName) ? 1 : 0;
  if (!ok) {
    plat::DeleteFile(trial);
    Services().Inform(wsmsg::kRestoreUnsuccessful);
  }
  // The lock was on the file that was replaced.
  lock.Release();
  WriteLock.Release();
  if (wasOpen) {
    if (!OwnFile->Open(DataFileName, mode) || (mode != RF_READ && !WriteLock.Acquire(DataFileName))) {
      OwnFile->Close();
      ShowFileInUse();
      MarkFileDead();
      return 0;
    }
    File = OwnFile.get();
    MapOwnFile();
    KnownSize = FileBytes();
    // Every open sheet of this file takes its header and view from the
    // restored file, so a later close cannot write the old ones back.
    for (WS* sheet : OpenSheets()) {
      if (sheet->Master() != this) continue;
      sheet->LoadedRecord = 0;
      sheet->Modified = 0;
      if (sheet->ReadHeaderRecords() <= 0) continue;
      sheet->Highest = Highest;
      sheet->ReloadCurrentRow();
    }
  }
  return ok;
}

namespace {

// Every row and chain of the closed sheet, hidden columns too, into the
// clip file opt; 0 when it could not be written whole.
int ExportAllRows(WS& ws, const std::string& opt) {
  RECFILE file;
  int ok = file.Open(opt.c_str(), RF_CREATE);
  if (ok) {
    ws.ClipAllColumns = 1;
    ok = ws.ExportBlockTo(1, ws.Parms.Columns(), 1, 0, file);
    ws.ClipAllColumns = 0;
    file.Flush();
    ok = ok && file.WriteOk();
    file.Close();
  }
  return ok;
}

// The rows go into a new file beside the old one; the old file is
// replaced only once every row is back. 0 (and said) when they are not.
int RewriteFromExport(WS& ws, const std::string& original, const std::string& opt) {
  const std::string fresh = original + ".new";
  const int rows = ws.Rows;
  plat::DeleteFile(fresh);
  std::snprintf(ws.DataFileName, sizeof ws.DataFileName, "%s", fresh.c_str());
  int imported = 0;
  {
    CLIPREADER wizard(opt.c_str(), "", &ws, 0);
    wizard.MapAllColumns();
    wizard.RecalcEachRecord = 0;
    if (wizard.Result == 1) imported = ws.ImportFromSpec(&wizard, &wizard, 0);
  }
  int complete = imported == 1 && !Services().AbortRequested();
  if (complete) {
    complete = ws.Open(RF_READ) && ws.Rows == rows;
    while (ws.OpenCount > 0) ws.Close();
  }
  std::snprintf(ws.DataFileName, sizeof ws.DataFileName, "%s", original.c_str());
  if (complete) complete = plat::RenameFile(fresh, original) ? 1 : 0;
  if (!complete) {
    plat::DeleteFile(fresh);
    Services().ShowError(wsmsg::kOptimizeIncomplete);
  } else {
    std::string folder, name;
    Split(opt.c_str(), folder, name);
    std::string celldir = (ws.Project ? ws.Project->Folder() : folder) + kCellDirName;
    RemoveFolderTree(name.c_str(), celldir.c_str());
  }
  plat::DeleteFile(opt);
  return complete;
}

}  // namespace

int WS::Optimize() {
  if (ReadOnly || !IsMaster()) return 0;
  char text[600];
  std::snprintf(text, sizeof text, wsmsg::kOptimizingFormat, Title);
  Services().StatusLine(2, text);
  // A damaged file must not replace the last good backup: check first.
  if (!CheckIntegrity()) {
    std::snprintf(text, sizeof text, wsmsg::kOptimizeUnableFormat, plat::HostPath(DataFileName).c_str());
    Services().ShowError(text);
    return 0;
  }
  if (!Backup("")) return 0;
  ImportProgress = 1;
  // A sheet that is open (in its window or not) is closed for the rewrite
  // and opened again as it was; its clip file is never touched.
  const int openCount = OpenCount;
  const uint8_t mode = static_cast<uint8_t>(StreamMode ? StreamMode : RF_UPDATE);
  const int keptAuto = AutoRecalc;
  if (Window) ClipServices().HideWindow(Window);
  while (OpenCount > 0) Close();

  const std::string original = DataFileName;
  const std::string opt = original + ".opt";
  int ok = ExportAllRows(*this, opt);
  if (!ok || Services().AbortRequested()) {
    plat::DeleteFile(opt);
    std::snprintf(text, sizeof text, wsmsg::kOptimizeUnableFormat, plat::HostPath(original).c_str());
    Services().ShowError(text);
  } else {
    ok = RewriteFromExport(*this, original, opt);
  }
  for (int n = 0; n < openCount; n++)
    if (!Open(n == 0 ? mode : RF_READ)) break;
  // The library's code table names records that the rewrite renumbered.
  if (ok && Kind == WSK_RESOURCES)
    if (auto* library = dynamic_cast<RCF*>(this)) library->RebuildCodeTable(0);
  AutoRecalc = keptAuto;
  if (Window) {
    Window->LoadEditBuffer();
    RedrawAll();
    ClipServices().ShowWindow(Window);
  }
  ImportProgress = 0;
  Services().StatusLine(2, "");
  return ok;
}

int WS::TimedBackup() {
  const int interval = ClipServices().BackupInterval();
  if (interval <= 0) return 0;
  const unsigned now = Services().TickCount();
  if (now - LastTimedBackup < static_cast<unsigned>(interval) * 60000u) return 0;
  Services().BeginWait();
  Services().StatusLine(1, wsmsg::kTimedBackupStarting);
  if (CheckIntegrity())
    Backup("");
  else Services().ShowError(wsmsg::kTimedBackupCorrupt);
  Services().StatusLine(1, wsmsg::kTimedBackupFinished);
  LastTimedBackup = now;
  Services().EndWait();
  if (Window) Window->DrawCell(CurrentRow, CurrentColumn, 1);
  return 1;
}

void WS::EndEdit(int deleteFlag) {
  if (Window && Services().WaitActive()) return;
  WS* parent = Parent ? Parent : ScheduleOwner;
  if (Window) ClipServices().CommitPendingEdit(Window);
  if (Log) {
    Log->WriteLine("<Ending Edit>");
    Log->Close();
    Log.reset();
  }
  if (Kind == WSK_AREA) Services().EnableAllWindows();
  EndChildEdits();
  if (deleteFlag && !parent && ClipServices().BackupOnClose()) {
    Services().StatusLine(1, wsmsg::kBackingUp);
    Services().BeginWait();
    if (!CheckIntegrity()) {
      Services().EndWait();
      CorruptionExit(wsmsg::kCorruptionAtEndOfEdit);
      return;
    }
    Close();
    Backup("");
    Services().EndWait();
  } else {
    Close();
  }
  if (Window) Services().DestroySheetWindow(Window);
  Window = nullptr;
  if (parent && Parent) {
    if (COST && Totals[COST] == 0 && parent->RATE && ParentColumn == parent->RATE && parent->COST)
      parent->SetCell(ParentRow, parent->COST, "");
    const int pc = ParentColumn, pr = ParentRow, n = parent->Parms.Columns();
    if (pr >= 1 && parent->GotoRow(pr)) {
      if (pc > 1) parent->RecalcRange(pr, pr, 1, pc - 1);
      if (pc < n) parent->RecalcRange(pr, pr, pc + 1, n);
    }
    if (pc >= 1 && pc <= n && parent->Parms.showTotals[pc] && parent->Window) parent->Window->DrawColumnTotal(pc);
  }
  ClipServices().EditEnded(*this);
  if (ModalPick) Services().EndModalLoop();
  if (!parent) SlotIndex = -1;
  if (deleteFlag && ClipServices().ReleaseSheet(*this)) return;  // deleted by its holder
  if (deleteFlag && Parent) {
    for (WS*& child : Parent->Children)
      if (child == this) {
        child = nullptr;
        delete this;  // the parent's slot owned it; nothing here runs after
        return;
      }
  }
}
