// The journal that makes a transfer of accepted amounts all or nothing
// across the estimate's section files. The transfer writes each changed
// section's new data file beside it under a staged name, makes it durable,
// then commits: the journal, naming every staged file, is written under a
// temporary name, made durable and renamed into place (the commit point);
// the staged files are renamed over their sections; the journal goes. A
// kill anywhere leaves either no committed journal (the sections all hold
// their old data; staged files are left-overs) or a committed one (the
// renames still to do are done from it). The next open of the project, or
// the next transfer, finishes or undoes what it finds and says which.
//
// Files, in the project folder:
//   "<job>.TransferJournal"      the journal, present from the start of
//                                the staging to the end of the commit
//   "<job>.TransferJournal~"     the journal being written; never read
//   "~<job>.b<n>"                the staged data file of "<job>.b<n>"
//
// Journal format: text lines, each ended by CR LF:
//   line 1    "Transfer Journal 1"                    (kJournalHeading)
//   line 2    "STAGING"                               staged files may exist,
//                                                     none is committed
//          or "COMMIT <n>"                            n >= 1 files to put in place
//   n lines   "<staged name>|<section name>"          file names in the project
//                                                     folder, no folder part; the
//                                                     staged name is "~" followed
//                                                     by the section name
//   last line "END"
// A journal that does not read exactly so is damaged: nothing is renamed
// from it and it is kept for the user to look at.
#pragma once

#include <string>
#include <vector>

namespace transferjournal {

inline constexpr const char* kJournalHeading = "Transfer Journal 1";
inline constexpr const char* kJournalName = "TransferJournal";  // after "<job>."
inline constexpr const char* kStagingLine = "STAGING";
inline constexpr const char* kCommitWord = "COMMIT";
inline constexpr const char* kEndLine = "END";
inline constexpr char kStagedPrefix = '~';

// What reading a journal gives.
struct JOURNAL {
  bool Committed = false;
  std::vector<std::string> Sections;  // section file names (no folder), when committed
};
// The journal's bytes for a journal; Parse reads them back: 1 read, 0 damaged.
std::string Format(const JOURNAL& journal);
int Parse(const std::string& bytes, JOURNAL* journal);

// What the recovery found and did.
enum RECOVERY {
  kNothing = 0,    // no interrupted transfer
  kCompleted = 1,  // a committed transfer was put in place: every section new
  kUndone = 2,     // an uncommitted one was removed: every section old
  kFailed = 3,     // it could not be finished (a damaged journal, a rename refused)
};
// Whether the folder holds what an interrupted transfer leaves: the
// journal, its temporary name or a staged file.
bool Interrupted(const std::string& folder, const std::string& job);
// Finishes or undoes an interrupted transfer in the project folder (ending
// in a separator) of job; the caller holds the project alone. *file gets
// the file that stopped a kFailed recovery.
RECOVERY Recover(const std::string& folder, const std::string& job, std::string* file = nullptr);
// The message box text for a recovery's result (empty for kNothing).
std::string RecoveryMessage(RECOVERY result, const std::string& file);

// One transfer's staging and commit.
class TRANSFERJOURNAL {
 public:
  TRANSFERJOURNAL(std::string folder, std::string job);
  ~TRANSFERJOURNAL();  // undoes a staging not committed
  TRANSFERJOURNAL(const TRANSFERJOURNAL&) = delete;
  TRANSFERJOURNAL& operator=(const TRANSFERJOURNAL&) = delete;

  // Records that staging begins; 1 written. Before the first staged file.
  int Begin();
  // The staged path of a section's data file (same folder, "~" before the
  // name).
  static std::string StagedPath(const std::string& sectionPath);
  // The staged file of sectionPath is written; it is made durable here.
  // 1 done; 0 (the staged file removed) when it cannot be synced.
  int Staged(const std::string& sectionPath);
  // What Commit did.
  enum RESULT {
    kNotCommitted = 0,  // nothing changed: the staged files are removed
    kDone = 1,          // every section holds its new data
    kPending = 2,       // committed, but a rename failed: the next open finishes it
  };
  RESULT Commit();
  // Removes the staged files and the journal: every section keeps its data.
  void Abandon();
  // The file a kPending commit stopped at.
  const std::string& FailedFile() const { return Failed; }

 private:
  std::string Folder, Job, JournalPath;
  std::vector<std::string> Sections;  // file names, no folder
  bool Begun = false, Finished = false;
  std::string Failed;
};

}  // namespace transferjournal
