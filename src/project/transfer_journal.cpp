// The transfer journal: its text, the staging and commit of a transfer's
// section files, and the recovery of an interrupted one (see
// transfer_journal.h).
#include "project/transfer_journal.h"

#include <fcntl.h>

#include <cstdio>
#include <utility>

#include "platform/files.h"
#include "project/control_lock.h"
#include "project/project.h"
#include "worksheet/ws_services.h"

namespace transferjournal {

namespace {

// A name the journal may hold: a plain file name of the folder.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == '|') return false;
  return true;
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the folder's entries (names made, renamed, removed) durable.
bool SyncFolder(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const int fd = plat::OpenFd(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 && plat::SyncAndClose(fd, plat::HostPath(folder));
}

bool SyncFile(const std::string& path) {
  const int fd = plat::OpenFd(path, O_RDWR | O_CLOEXEC);
  return fd >= 0 && plat::SyncAndClose(fd, plat::HostPath(path));
}

// Writes bytes under path's temporary name, durably, and renames it to path.
bool WriteDurably(const std::string& path, const std::string& bytes) {
  const std::string temp = path + "~";
  const std::string host = plat::ClearFileName(temp);
  FILE* f = host.empty() ? nullptr : plat::CreateNewFile(temp, host);
  if (!f) {
    plat::DeleteFile(temp);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  const int fd = ok ? plat::DuplicateDescriptor(fileno(f)) : -1;
  ok = (std::fclose(f) == 0) && ok;
  ok = fd >= 0 && plat::SyncAndClose(fd, host) && ok;
  if (!ok || !plat::RenameFile(temp, path)) {
    plat::DeleteFile(temp);
    return false;
  }
  return true;
}

// Removes every staged file and the journal's temporary name; true when
// there was anything to remove.
bool RemoveStaged(const std::string& folder, const std::string& job) {
  bool found = false;
  std::vector<plat::FolderEntry> entries;
  const std::string pattern = std::string(1, kStagedPrefix) + job + ".b*";
  if (plat::ListFolder(folder, pattern, &entries))
    for (const plat::FolderEntry& e : entries) {
      if (e.isFolder) continue;
      plat::DeleteFile(folder + e.name);
      found = true;
    }
  const std::string temp = folder + job + "." + kJournalName + "~";
  if (plat::Exists(temp)) {
    plat::DeleteFile(temp);
    found = true;
  }
  return found;
}

}  // namespace

std::string Format(const JOURNAL& journal) {
  std::string out = std::string(kJournalHeading) + "\r\n";
  if (!journal.Committed) {
    out += std::string(kStagingLine) + "\r\n";
  } else {
    out += std::string(kCommitWord) + " " + std::to_string(journal.Sections.size()) + "\r\n";
    for (const std::string& s : journal.Sections) out += kStagedPrefix + s + "|" + s + "\r\n";
  }
  out += std::string(kEndLine) + "\r\n";
  return out;
}

int Parse(const std::string& bytes, JOURNAL* journal) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return 0;  // every line ends in CR LF
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  if (lines.size() < 3 || lines[0] != kJournalHeading || lines.back() != kEndLine) return 0;
  JOURNAL read;
  if (lines[1] == kStagingLine) {
    if (lines.size() != 3) return 0;
    *journal = read;
    return 1;
  }
  const std::string word = std::string(kCommitWord) + " ";
  if (lines[1].compare(0, word.size(), word) != 0) return 0;
  const std::string count = lines[1].substr(word.size());
  if (count.empty() || count.size() > 6 || count.find_first_not_of("0123456789") != std::string::npos) return 0;
  const size_t n = std::stoul(count);
  if (n < 1 || lines.size() != n + 3) return 0;
  read.Committed = true;
  for (size_t i = 0; i < n; ++i) {
    const std::string& line = lines[2 + i];
    const size_t bar = line.find('|');
    if (bar == std::string::npos) return 0;
    const std::string staged = line.substr(0, bar), section = line.substr(bar + 1);
    if (!PlainName(section) || staged != kStagedPrefix + section) return 0;
    read.Sections.push_back(section);
  }
  *journal = std::move(read);
  return 1;
}

bool Interrupted(const std::string& folder, const std::string& job) {
  const std::string path = folder + job + "." + kJournalName;
  if (plat::Exists(path) || plat::Exists(path + "~")) return true;
  std::vector<plat::FolderEntry> entries;
  const std::string pattern = std::string(1, kStagedPrefix) + job + ".b*";
  return plat::ListFolder(folder, pattern, &entries) && !entries.empty();
}

RECOVERY Recover(const std::string& folder, const std::string& job, std::string* file) {
  const std::string path = folder + job + "." + kJournalName;
  if (!plat::Exists(path)) return RemoveStaged(folder, job) ? kUndone : kNothing;
  std::string bytes;
  bool read = false;
  if (FILE* f = plat::OpenFile(path, "rb")) {
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && bytes.size() < (1u << 24)) bytes.append(buffer, got);
    read = !std::ferror(f);
    std::fclose(f);
  }
  JOURNAL journal;
  if (!read || !Parse(bytes, &journal)) {
    if (file) *file = plat::HostPath(path);
    return kFailed;
  }
  if (!journal.Committed) {
    RemoveStaged(folder, job);
    SyncFolder(folder);
    return plat::DeleteFile(path) ? kUndone : kFailed;
  }
  // A staged file still there is yet to go in place; one that is gone
  // already did.
  for (const std::string& section : journal.Sections) {
    const std::string staged = folder + kStagedPrefix + section;
    if (!plat::Exists(staged)) continue;
    if (!plat::RenameFile(staged, folder + section)) {
      if (file) *file = plat::HostPath(staged);
      return kFailed;
    }
  }
  SyncFolder(folder);
  if (!plat::DeleteFile(path)) {
    if (file) *file = plat::HostPath(path);
    return kFailed;
  }
  SyncFolder(folder);
  return kCompleted;
}

std::string RecoveryMessage(RECOVERY result, const std::string& file) {
  switch (result) {
    case kCompleted:
      return "The last Transfer of Accepted Quotes was interrupted,It has now been completed: every section,holds "
             "the transferred amounts";
    case kUndone:
      return "The last Transfer of Accepted Quotes was interrupted,It has been undone: every section holds,the "
             "amounts it had before it";
    case kFailed:
      return "The last Transfer of Accepted Quotes was interrupted,and cannot be finished: '" + file +
             "',Nothing more has been changed";
    default:
      return "";
  }
}

TRANSFERJOURNAL::TRANSFERJOURNAL(std::string folder, std::string job)
    : Folder(std::move(folder)), Job(std::move(job)) {
  JournalPath = Folder + Job + "." + kJournalName;
}

TRANSFERJOURNAL::~TRANSFERJOURNAL() {
  if (Begun && !Finished) Abandon();
}

int TRANSFERJOURNAL::Begin() {
  Begun = WriteDurably(JournalPath, Format(JOURNAL{}));
  return Begun ? 1 : 0;
}

std::string TRANSFERJOURNAL::StagedPath(const std::string& sectionPath) {
  const size_t slash = sectionPath.find_last_of("/\\");
  return sectionPath.substr(0, slash + 1) + kStagedPrefix + NamePart(sectionPath);
}

int TRANSFERJOURNAL::Staged(const std::string& sectionPath) {
  const std::string staged = StagedPath(sectionPath);
  if (!SyncFile(staged)) {
    plat::DeleteFile(staged);
    return 0;
  }
  Sections.push_back(NamePart(sectionPath));
  return 1;
}

TRANSFERJOURNAL::RESULT TRANSFERJOURNAL::Commit() {
  if (!Begun || Finished) return kNotCommitted;
  if (Sections.empty()) {
    Abandon();
    return kDone;
  }
  // The staged files' names must be durable before the journal names them.
  JOURNAL journal;
  journal.Committed = true;
  journal.Sections = Sections;
  if (!SyncFolder(Folder) || !WriteDurably(JournalPath, Format(journal))) {
    Abandon();
    return kNotCommitted;
  }
  Finished = true;
  for (const std::string& section : Sections)
    if (!plat::RenameFile(Folder + kStagedPrefix + section, Folder + section)) {
      Failed = plat::HostPath(Folder + kStagedPrefix + section);
      return kPending;
    }
  if (!SyncFolder(Folder) || !plat::DeleteFile(JournalPath)) {
    Failed = plat::HostPath(JournalPath);
    return kPending;
  }
  SyncFolder(Folder);
  return kDone;
}

void TRANSFERJOURNAL::Abandon() {
  for (const std::string& section : Sections) plat::DeleteFile(Folder + kStagedPrefix + section);
  RemoveStaged(Folder, Job);
  if (Begun) {
    SyncFolder(Folder);
    plat::DeleteFile(JournalPath);
  }
  Sections.clear();
  Finished = true;
}

}  // namespace transferjournal

void PROJECT::FinishInterruptedTransfer() {
  if (!transferjournal::Interrupted(FolderText, JobCodeText)) return;
  const int mode = LockMode;
  if (!Lock(CONTROLLOCK::kExclusive)) {
    Services().ShowError(
        "The last Transfer of Accepted Quotes was interrupted,It will be finished when no other copy,of the "
        "program has this project open");
    return;
  }
  std::string file;
  const transferjournal::RECOVERY result = transferjournal::Recover(FolderText, JobCodeText, &file);
  Lock(mode);
  const std::string text = transferjournal::RecoveryMessage(result, file);
  if (result == transferjournal::kFailed) Services().ShowError(text);
  else if (!text.empty()) Services().Inform(text);
}
