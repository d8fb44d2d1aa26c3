// Closing a project and backing it up: the close with its backup, the
// backup command, and the two kinds of backup (a copy of the project
// folder, or one archive of typed records that the restore reads back).
//
// Archive "<target>.backup", read by project_restore.cpp:
//   line 1       the job code, CR LF
//   type 0       "0," n "," path CR LF, the file's bytes unchanged, LF;
//                n = LF bytes in the file + 1; path relative to the project
//                folder, '\' between folders (RECFILE's backup record).
//   types 2, 5,  "<kind>,<n>" CR LF, then the sheet's block
//   6, 16        export over every column that is not hidden (header line
//                "<rows>,<factor>" then row lines with nested workup
//                blocks). n is the section number for kind 2 (the estimate
//                sheet of a section), 0 for 5 (resource library), 6 (section
//                code list) and 16 (alternate section list). Readers take 15
//                as 6.
// Records in the order written:
//   1. type 0 for every file of the project folder whose name, in
//      capitals, holds "PARMS";
//   2. type 0 for <job>.Control, .Defaults, .MRC, .SubCategories, .SCList,
//      .Subbylist, .Variables when present;
//   3. the section code list (6), the alternate list (16), the library (5),
//      each when its data file exists;
//   4. type 0 for every file of "Schedules" ("Schedules\<file>");
//   5. type 2 for each section whose data file exists;
//   6. type 0 for every file of "Vetting" ("Vetting\<file>");
//   7. type 0 for every other file of the project folder and its
//      sub-folders (BackUp and celldir left out), the worksheets' own data
//      files among them. Block rows cannot carry hidden columns or double
//      quotes, so these exact copies are what gives every cell back; a
//      reader that applies them after the blocks ends with the files as
//      they were, and this program's restore skips a block whose data file
//      comes as a copy. A name no restore could take back (a control
//      byte) is left out of this step.
// Both kinds are written beside their final name and renamed into place
// only when complete, so a failed backup never destroys an earlier one of
// the same name. The caller's exclusive hold is kept until the last record
// (or the last file of the folder copy) is written.
#pragma once

#include <string>
#include <vector>

class PROJECT;

// What the backup needs from the layers above: the user's preferences, the
// save-file dialog and the backup dialog. The default reads the program's
// preferences and runs the platform's dialogs; the recording host answers
// from its fields, for tests.
class BACKUPHOST {
 public:
  virtual ~BACKUPHOST() = default;
  virtual int BackupOnClose();      // back up a changed project when it closes
  virtual int AskBeforeBackup();    // run the backup dialog first
  virtual int CompressBackups();    // an archive instead of a folder copy
  virtual std::string BackupFolder();   // ends with a separator ("" = current folder)
  virtual std::string RestoreFolder();  // where the restore's file dialog starts
  // The "BackupProjectModal" dialog: 1 back up, 0 cancel; compress in/out.
  virtual int RunBackupDialog(PROJECT& project, int& compress);
  // The save-file dialog: path in (the proposal) and out; 0 when cancelled.
  virtual int AskSaveFileName(const std::string& title, std::string& path, const std::string& folder);
  // The open-file dialog: the chosen path, "" when cancelled.
  virtual std::string AskOpenFileName(const std::string& pattern, const std::string& folder);
  // Today as "%a %d %b %Y".
  virtual std::string DateText();
};

class RECORDINGBACKUPHOST : public BACKUPHOST {
 public:
  int OnClose = 0, Ask = 0, Compress = 0;
  std::string Folder, Restore, Date = "Sat 19 Dec 2026";
  std::vector<int> DialogAnswers;      // front first; 0 when none left
  std::vector<int> DialogCompress;     // the compress state the user leaves
  std::vector<std::string> SavePaths;  // "" cancels
  std::vector<std::string> OpenPaths;  // "" cancels
  std::vector<std::string> Steps;      // what was asked
  int BackupOnClose() override { return OnClose; }
  int AskBeforeBackup() override { return Ask; }
  int CompressBackups() override { return Compress; }
  std::string BackupFolder() override { return Folder; }
  std::string RestoreFolder() override { return Restore; }
  int RunBackupDialog(PROJECT& project, int& compress) override;
  int AskSaveFileName(const std::string& title, std::string& path, const std::string& folder) override;
  std::string AskOpenFileName(const std::string& pattern, const std::string& folder) override;
  std::string DateText() override { return Date; }
};

BACKUPHOST& BackupHost();
void SetBackupHost(BACKUPHOST* host);  // null: the default

// Ends the edits of the project's open sheets (the area sheet, cached
// sections, open vetting sheets, library, section list); before every
// whole-project operation.
void CloseSheets(PROJECT& project);

// Closes the project: pending resources written (asking to retry a failed
// write), sheets ended, lock released, a changed project backed up when
// the preferences and the project ask for it, everything freed, the slot
// cleared and the highest other project made current. With deleteFlag the
// object is deleted too; otherwise the empty object stays for the caller.
void CloseProject(PROJECT* project, int deleteFlag);

// Backs the project up; the caller holds the exclusive lock. askFlag 0
// names the backup "<backup folder><job> <date>", 1 asks for the target.
// 1 done, 0 not (said to the user, except a cancelled target).
int BackupProject(PROJECT& project, int askFlag);

// The project command "backup": the dialog when the preferences ask for
// it, the exclusive hold, the backup, the shared hold again. 1 backed up.
int BackupCommand(PROJECT& project);
