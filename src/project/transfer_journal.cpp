// The transfer journal: its text, the staging and commit of a transfer's
// section files, and the recovery of an interrupted one (see
// transfer_journal.h).
#include "project/transfer_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "project/control_lock.h"
#include "project/project.h"
#include "worksheet/ws_services.h"

namespace transferjournal {

namespace {

constexpr size_t kSyncThreads = 16;

// A name the journal may hold: a plain file name of the folder.
bool PlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\' || c == '|') return false;
  return true;
}

// Whether a name is "<job>.b<n>", a section file of the job.
bool SectionOf(const std::string& name, const std::string& job) {
  const std::string prefix = job + ".b";
  if (name.size() <= prefix.size() || !plat::NamesEqualNoCase(name.substr(0, prefix.size()), prefix)) return false;
  return name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint64_t Hash(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

bool ReadAll(const std::string& path, std::string* out) {
  FILE* f = plat::OpenFile(path, "rb");
  if (!f) return false;
  out->clear();
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Writes each section's new ranges into its file in place and gives it
// its new size, then makes them all durable. The syncs run side by side
// on a few threads of their own, which touch nothing but the descriptors
// handed to them: one file's sync after another would wait for the disk
// once per section. true when every one was written and synced; else
// *failed names the first section that was not.
bool ApplyAll(const std::string& folder, const std::vector<SECTIONCHANGE>& changes, std::string* failed) {
  struct OPENED {
    int Fd = -1;
    std::string Host, Name;
    bool Ok = false;
  };
  std::vector<OPENED> opened;
  bool ok = true;
  for (const SECTIONCHANGE& change : changes) {
    const std::string path = folder + change.Name;
    // Never through a link planted in the folder since the staging.
    const int fd = plat::OpenFd(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    const std::string host = plat::HostPath(path);
    bool written = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(change.Size)) == 0;
    for (const RANGE& r : change.Ranges) written = written && plat::WriteAt(fd, r.Offset, r.Bytes, host);
    if (!written) {
      if (fd >= 0) ::close(fd);
      if (ok && failed) *failed = plat::HostPath(path);
      ok = false;
      break;
    }
    opened.push_back({fd, host, change.Name, false});
  }
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < opened.size();)
      opened[i].Ok = plat::SyncAndClose(opened[i].Fd, opened[i].Host);
  };
  std::vector<std::thread> threads;
  const size_t wanted = std::min<size_t>(kSyncThreads, opened.size());
  try {
    for (size_t t = 1; t < wanted; ++t) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads, or this one alone, do the same work.
  }
  work();
  for (std::thread& t : threads) t.join();
  for (const OPENED& o : opened)
    if (!o.Ok) {
      if (ok && failed) *failed = o.Host;
      ok = false;
    }
  return ok;
}

// Makes the folder's entries (names made, renamed, removed) durable.
bool SyncFolder(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const int fd = plat::OpenFd(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 && plat::SyncAndClose(fd, plat::HostPath(folder));
}

// Writes bytes under path's temporary name, durably unless told not to,
// and renames it to path.
bool WriteDurably(const std::string& path, const std::string& bytes, bool sync = true) {
  const std::string temp = path + "~";
  const std::string host = plat::ClearFileName(temp);
  FILE* f = host.empty() ? nullptr : plat::CreateNewFile(temp, host);
  if (!f) {
    plat::DeleteFile(temp);
    return false;
  }
  const int fd = plat::DuplicateDescriptor(fileno(f));
  bool ok = (std::fclose(f) == 0) && plat::WriteAt(fd, 0, bytes, host);
  if (sync) ok = plat::SyncAndClose(fd, host) && ok;
  else if (fd >= 0) ::close(fd);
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
  if (!journal.Committed) return out + kStagingLine + "\r\n" + kEndLine + "\r\n";
  out += std::string(kCommitWord) + " " + std::to_string(journal.Sections.size()) + "\r\n";
  for (const SECTIONCHANGE& s : journal.Sections) {
    out += s.Name + "|" + std::to_string(s.Size) + "|" + std::to_string(s.Ranges.size()) + "\r\n";
    for (const RANGE& r : s.Ranges) {
      out += std::to_string(r.Offset) + "|" + std::to_string(r.Bytes.size()) + "\r\n";
      out += r.Bytes;
      out += "\r\n";
    }
  }
  char hash[20];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Hash(out)));
  return out + kEndLine + " " + hash + "\r\n";
}

int Parse(const std::string& bytes, JOURNAL* journal) {
  size_t at = 0;
  // The next line, CR LF taken off; false when none ends here.
  auto line = [&](std::string* out) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) return false;
    *out = bytes.substr(at, end - at);
    at = end + 2;
    return true;
  };
  auto number = [](const std::string& text, uint64_t* out) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    *out = std::stoull(text);
    return true;
  };
  // Fields separated by '|'.
  auto fields = [](const std::string& text) {
    std::vector<std::string> out(1);
    for (char c : text) {
      if (c == '|') out.emplace_back();
      else out.back().push_back(c);
    }
    return out;
  };
  std::string text;
  if (!line(&text) || text != kJournalHeading || !line(&text)) return 0;
  JOURNAL read;
  if (text == kStagingLine) {
    if (!line(&text) || text != kEndLine || at != bytes.size()) return 0;
    *journal = read;
    return 1;
  }
  const std::string word = std::string(kCommitWord) + " ";
  uint64_t n = 0;
  if (text.compare(0, word.size(), word) != 0 || !number(text.substr(word.size()), &n) || n < 1) return 0;
  read.Committed = true;
  for (uint64_t i = 0; i < n; ++i) {
    if (!line(&text)) return 0;
    const std::vector<std::string> f = fields(text);
    SECTIONCHANGE change;
    uint64_t k = 0;
    if (f.size() != 3 || !PlainName(f[0]) || !number(f[1], &change.Size) || !number(f[2], &k)) return 0;
    change.Name = f[0];
    for (uint64_t j = 0; j < k; ++j) {
      if (!line(&text)) return 0;
      const std::vector<std::string> r = fields(text);
      RANGE range;
      uint64_t length = 0;
      if (r.size() != 2 || !number(r[0], &range.Offset) || !number(r[1], &length)) return 0;
      if (length > bytes.size() - at || bytes.size() - at - length < 2) return 0;
      if (range.Offset + length > change.Size) return 0;
      range.Bytes = bytes.substr(at, length);
      at += length;
      if (bytes.compare(at, 2, "\r\n") != 0) return 0;
      at += 2;
      change.Ranges.push_back(std::move(range));
    }
    read.Sections.push_back(std::move(change));
  }
  const size_t hashed = at;
  char hash[20];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Hash(bytes.substr(0, hashed))));
  if (!line(&text) || text != std::string(kEndLine) + " " + hash || at != bytes.size()) return 0;
  *journal = std::move(read);
  return 1;
}

SECTIONCHANGE Difference(const std::string& name, const std::string& before, const std::string& after) {
  // Differences closer than this are one range: a line of text costs more.
  constexpr size_t kJoin = 32;
  SECTIONCHANGE change;
  change.Name = name;
  change.Size = after.size();
  size_t i = 0;
  const size_t common = std::min(before.size(), after.size());
  while (i < after.size()) {
    while (i < common && before[i] == after[i]) ++i;
    if (i >= after.size()) break;
    size_t end = i + 1, same = 0;
    for (size_t j = end; j < after.size() && same < kJoin; ++j) {
      if (j < common && before[j] == after[j]) {
        ++same;
      } else {
        same = 0;
        end = j + 1;
      }
    }
    change.Ranges.push_back({i, after.substr(i, end - i)});
    i = end;
  }
  return change;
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
  const bool read = ReadAll(path, &bytes);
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
  // Only the job's own section files are ever written from a journal.
  for (const SECTIONCHANGE& change : journal.Sections)
    if (!SectionOf(change.Name, job)) {
      if (file) *file = plat::HostPath(path);
      return kFailed;
    }
  // Every range is written again: those a kill interrupted are completed,
  // those already there are written with what they hold.
  if (!ApplyAll(folder, journal.Sections, file)) return kFailed;
  RemoveStaged(folder, job);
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
    default: return "";
  }
}

TRANSFERJOURNAL::TRANSFERJOURNAL(std::string folder, std::string job) : Folder(std::move(folder)), Job(std::move(job)) {
  JournalPath = Folder + Job + "." + kJournalName;
}

TRANSFERJOURNAL::~TRANSFERJOURNAL() {
  if (Begun && !Finished) Abandon();
}

int TRANSFERJOURNAL::Begin() {
  // Not synced: a staging journal that a power cut loses leaves staged
  // files without a journal, which the recovery removes all the same.
  Begun = WriteDurably(JournalPath, Format(JOURNAL{}), false);
  return Begun ? 1 : 0;
}

std::string TRANSFERJOURNAL::StagedPath(const std::string& sectionPath) {
  const size_t slash = sectionPath.find_last_of("/\\");
  return sectionPath.substr(0, slash + 1) + kStagedPrefix + NamePart(sectionPath);
}

int TRANSFERJOURNAL::Staged(const std::string& sectionPath, const std::string& before) {
  const std::string staged = StagedPath(sectionPath);
  std::string after;
  if (!ReadAll(staged, &after)) {
    plat::DeleteFile(staged);
    return 0;
  }
  SECTIONCHANGE change = Difference(NamePart(sectionPath), before, after);
  if (!change.Ranges.empty() || change.Size != before.size()) Sections.push_back(std::move(change));
  else plat::DeleteFile(staged);  // nothing to put in place
  return 1;
}

TRANSFERJOURNAL::RESULT TRANSFERJOURNAL::Commit() {
  if (!Begun || Finished) return kNotCommitted;
  if (Sections.empty()) {
    Abandon();
    return kDone;
  }
  JOURNAL journal;
  journal.Committed = true;
  journal.Sections = Sections;
  if (!WriteDurably(JournalPath, Format(journal))) {
    Abandon();
    return kNotCommitted;
  }
  Finished = true;
  // The journal's name must be durable before any section changes.
  SyncFolder(Folder);
  // The staged files served to find the changes; the journal holds them now.
  for (const SECTIONCHANGE& change : Sections) plat::DeleteFile(Folder + kStagedPrefix + change.Name);
  if (!ApplyAll(Folder, Sections, &Failed)) return kPending;
  if (!plat::DeleteFile(JournalPath)) {
    Failed = plat::HostPath(JournalPath);
    return kPending;
  }
  SyncFolder(Folder);
  return kDone;
}

void TRANSFERJOURNAL::Abandon() {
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
