// The journal that makes a transfer of accepted amounts all or nothing
// across the estimate's section files: a redo log. The transfer writes each
// changed section's new data file beside it under a staged name (the old
// file untouched) and takes from it the byte ranges that differ. At the
// commit the journal, holding every section's new ranges, is written under
// a temporary name, made durable and renamed into place (the commit
// point); then the ranges are written into the sections in place, each
// section synced, and the journal removed. A kill anywhere leaves either
// no committed journal (every section holds its old data; staged files
// are left-overs) or a committed one, which writes every section's new
// ranges again (writing them twice changes nothing). The next open of the
// project, or the next transfer, finishes or undoes what it finds and says
// which.
//
// Files, in the project folder:
//   "<job>.TransferJournal"      the journal, present from the start of
//                                the staging to the end of the commit
//   "<job>.TransferJournal~"     the journal being written; never read
//   "~<job>.b<n>"                the staged data file of "<job>.b<n>"
//
// Journal format (numbers in decimal; "CRLF" is CR LF):
//   "Transfer Journal 1" CRLF                        kJournalHeading
//   then either "STAGING" CRLF "END" CRLF            staged files may exist,
//                                                    nothing is committed
//   or          "COMMIT <n>" CRLF                    n >= 1 sections, each:
//                 "<name>|<size>|<k>" CRLF           the section's file name (no
//                                                    folder), its new size, and k
//                                                    ranges, each:
//                   "<offset>|<length>" CRLF         followed by the range's
//                   <length bytes> CRLF              new bytes, raw
//               "END <h>" CRLF                       h: 16 lower-case hex digits,
//                                                    the 64-bit FNV-1a hash of
//                                                    every byte before this line
// A journal that does not read exactly so is damaged: nothing is written
// from it and it is kept for the user to look at.
#pragma once

#include <cstdint>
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
struct RANGE {
  uint64_t Offset = 0;
  std::string Bytes;
  bool operator==(const RANGE&) const = default;
};
struct SECTIONCHANGE {
  std::string Name;  // the section's file name, no folder
  uint64_t Size = 0;
  std::vector<RANGE> Ranges;
  bool operator==(const SECTIONCHANGE&) const = default;
};
struct JOURNAL {
  bool Committed = false;
  std::vector<SECTIONCHANGE> Sections;  // when committed
};
// The ranges in which after differs from before (ranges a few bytes apart
// joined), and after's size.
SECTIONCHANGE Difference(const std::string& name, const std::string& before, const std::string& after);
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
  // The staged file of sectionPath is written; before is what the section
  // holds. 1 its changes taken; 0 (the staged file removed) when it cannot
  // be read.
  int Staged(const std::string& sectionPath, const std::string& before);
  // What Commit did.
  enum RESULT {
    kNotCommitted = 0,  // nothing changed: the staged files are removed
    kDone = 1,          // every section holds its new data
    kPending = 2,       // committed, but a section could not be written: the next open finishes it
  };
  RESULT Commit();
  // Removes the staged files and the journal: every section keeps its data.
  void Abandon();
  // The file a kPending commit stopped at.
  const std::string& FailedFile() const { return Failed; }

 private:
  std::string Folder, Job, JournalPath;
  std::vector<SECTIONCHANGE> Sections;
  bool Begun = false, Finished = false;
  std::string Failed;
};

}  // namespace transferjournal
