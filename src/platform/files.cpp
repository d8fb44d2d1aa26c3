// The file layer: program paths (either separator, Windows-1252, any case)
// mapped onto the host's file system, listings, identity, and C-locale
// number formatting.
#include "platform/files.h"

#include "platform/cp1252.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace plat {

namespace {

locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the C locale for its lifetime.
class CLocaleScope {
 public:
  CLocaleScope() : old_(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(old_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

bool HostStat(const std::string& host, struct stat* st) { return ::stat(host.empty() ? "." : host.c_str(), st) == 0; }

bool LStatExists(const std::string& host) {
  struct stat st;
  return ::lstat(host.c_str(), &st) == 0;
}

// Strips trailing separators (but keeps a lone root).
std::string_view TrimSeparators(std::string_view p) {
  while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.remove_suffix(1);
  return p;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

FileFaultHook gFaultHook = nullptr;

// A faulted operation leaves the errno the hook set (EIO when it set none),
// so callers that name the cause see one; an operation let through keeps
// the caller's errno.
bool Faulted(FileOp op, std::string_view path) {
  if (!gFaultHook) return false;
  const int saved = errno;
  errno = 0;
  if (gFaultHook(op, path)) {
    if (errno == 0) errno = EIO;
    return true;
  }
  errno = saved;
  return false;
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { gFaultHook = hook; }

std::string ToHostName(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (unsigned char c : cp1252) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else AppendUtf8(out, Cp1252ToUnicodeRoundTrip(c));
  }
  return out;
}

std::string FromHostName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    int len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    }
    bool valid = len > 0 && i + len <= utf8.size();
    for (int k = 1; valid && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!valid) {
      out.push_back(static_cast<char>(c));  // not UTF-8: keep the raw byte
      ++i;
      continue;
    }
    int b = UnicodeToCp1252RoundTrip(cp);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
    i += len;
  }
  return out;
}

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool NameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char fa = FoldCase(static_cast<unsigned char>(a[i]));
    unsigned char fb = FoldCase(static_cast<unsigned char>(b[i]));
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

namespace {

bool MatchFrom(std::string_view p, std::string_view n) {
  size_t pi = 0, ni = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && (p[pi] == '?' || FoldCase(static_cast<unsigned char>(p[pi])) ==
                                                     FoldCase(static_cast<unsigned char>(n[ni])))) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  if (MatchFrom(pattern, name)) return true;
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return MatchFrom(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

namespace {

bool IsAscii(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (*p >= 0x80) return false;
  return true;
}

// The host name of one component below the host folder `result` (empty
// for the current folder): the converted name when it exists, else the
// name as given when that exists (a host name handed in already UTF-8),
// else the first case-blind match in listing order. Empty when nothing
// matches.
// Whether a listed host name is comp, letter case ignored.
bool ListedNameMatches(const char* listed, std::string_view comp) {
  // An ASCII host name is its own program name: no conversion needed.
  return IsAscii(listed) ? NamesEqualNoCase(listed, comp) : NamesEqualNoCase(FromHostName(listed), comp);
}

std::string FindComponent(const std::string& result, std::string_view comp, std::string host,
                          bool hostMissing = false) {
  if (!hostMissing && LStatExists(JoinHost(result, host))) return host;
  if (host != comp && LStatExists(JoinHost(result, std::string(comp)))) return std::string(comp);
  std::string found;
  const std::string folder = result.empty() ? "." : result;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (struct dirent* e = ::readdir(d)) {
      if (ListedNameMatches(e->d_name, comp) && (found.empty() || NameLess(e->d_name, found))) found = e->d_name;
    }
    ::closedir(d);
  }
  return found;
}

// The path with every component converted as given: HostPath gives exactly
// this whenever it exists, so a stat or an open that succeeds on it finds
// what the lookup would have found, one system call instead of two. Empty
// where HostPath has no such form (a trailing separator, the root, nothing).
std::string DirectHostPath(std::string_view path) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return std::string();
  const bool absolute = path[0] == '/' || path[0] == '\\';
  std::string direct = absolute ? "/" : "";
  size_t k = 0;
  while (k < path.size() && (path[k] == '/' || path[k] == '\\')) ++k;
  while (k < path.size()) {
    size_t j = k;
    while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
    direct = JoinHost(direct, ToHostName(path.substr(k, j - k)));
    while (j < path.size() && (path[j] == '/' || path[j] == '\\')) ++j;
    k = j;
  }
  if (direct.empty() || direct == "/") return std::string();
  return direct;
}

// stat of what the program path names: of its direct form when that
// exists (stat succeeding there means lstat does, so HostPath would give
// that form), else of the looked-up path.
bool StatPath(std::string_view path, struct stat* st) {
  const std::string direct = DirectHostPath(path);
  if (!direct.empty() && ::stat(direct.c_str(), st) == 0) return true;
  return HostStat(HostPath(path), st);
}

}  // namespace

std::string HostPath(std::string_view path) {
  std::string result;
  size_t i = 0;
  bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  bool trailingSeparator = path.size() > 1 && (path.back() == '/' || path.back() == '\\');
  // A name whose converted form exists as it stands resolves to that form
  // (the search below keeps every component that exists): one lstat instead
  // of one per component, for the files opened over and over.
  {
    std::string direct = absolute ? "/" : "";
    std::string directFolder;
    size_t lastStart = std::string_view::npos;
    bool plain = true;  // no "." or ".." component
    size_t k = 0;
    while (k < path.size() && (path[k] == '/' || path[k] == '\\')) ++k;
    if (!absolute) k = 0;
    while (k < path.size()) {
      size_t j = k;
      while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
      const std::string_view comp = path.substr(k, j - k);
      if (comp == "." || comp == "..") plain = false;
      directFolder = direct;
      lastStart = k;
      direct = JoinHost(direct, ToHostName(comp));
      while (j < path.size() && (path[j] == '/' || path[j] == '\\')) ++j;
      k = j;
    }
    if (!direct.empty() && direct != "/" && LStatExists(direct)) {
      if (trailingSeparator && direct.back() != '/') direct.push_back('/');
      return direct;
    }
    // A new name in a folder that exists as it stands: every component above
    // it would be kept as converted, so only the last one is looked for.
    if (plain && lastStart != std::string_view::npos && !directFolder.empty() && directFolder != "/" &&
        LStatExists(directFolder)) {
      size_t end = lastStart;
      while (end < path.size() && path[end] != '/' && path[end] != '\\') ++end;
      const std::string_view comp = path.substr(lastStart, end - lastStart);
      // The converted name is the path just found missing.
      std::string host = FindComponent(directFolder, comp, ToHostName(comp), true);
      result = JoinHost(directFolder, host.empty() ? ToHostName(comp) : host);
      if (trailingSeparator && result.back() != '/') result.push_back('/');
      return result;
    }
  }
  if (absolute) {
    result.push_back('/');
    while (i < path.size() && (path[i] == '/' || path[i] == '\\')) ++i;
  }
  bool trailing = path.size() > 1 && (path.back() == '/' || path.back() == '\\');
  bool searching = true;  // false once a component does not exist
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && path[j] != '/' && path[j] != '\\') ++j;
    std::string_view comp = path.substr(i, j - i);
    while (j < path.size() && (path[j] == '/' || path[j] == '\\')) ++j;
    i = j;
    std::string host = ToHostName(comp);
    if (searching && comp != "." && comp != "..") {
      std::string found = FindComponent(result, comp, host);
      if (found.empty()) searching = false;
      else host = found;
    }
    result = JoinHost(result, host);
  }
  if (trailing && !result.empty() && result.back() != '/') result.push_back('/');
  return result;
}

PathKind GetPathKind(std::string_view path) {
  if (path.empty()) return PathKind::kNone;
  struct stat st;
  if (!StatPath(TrimSeparators(path), &st)) return PathKind::kNone;
  return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kFile;
}

bool Exists(std::string_view path) { return GetPathKind(path) != PathKind::kNone; }

bool IsFolder(std::string_view path) { return GetPathKind(path) == PathKind::kFolder; }

bool CanWriteIn(std::string_view folder, int* error) {
  if (Faulted(FileOp::kOpen, folder) || ::access(HostPath(TrimSeparators(folder)).c_str(), W_OK | X_OK) != 0) {
    if (error) *error = errno;
    return false;
  }
  return true;
}

bool IsReadOnly(std::string_view path) {
  const std::string_view trimmed = TrimSeparators(path);
  std::string host = DirectHostPath(trimmed);
  struct stat st;
  if (host.empty() || ::stat(host.c_str(), &st) != 0) host = HostPath(trimmed);
  // No write permission bit at all is the read-only attribute, which binds
  // the super-user too.
  return HostStat(host, &st) &&
         ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(host.c_str(), W_OK) != 0);
}

bool IsPlainFile(std::string_view path) {
  const std::string_view trimmed = TrimSeparators(path);
  if (trimmed.empty()) return false;
  // lstat succeeding on the direct form means the lookup gives that form.
  const std::string direct = DirectHostPath(trimmed);
  struct stat st;
  if (direct.empty() || ::lstat(direct.c_str(), &st) != 0)
    if (::lstat(HostPath(trimmed).c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode);
}

bool GetFileSize(std::string_view path, uint64_t* size) {
  struct stat st;
  if (path.empty() || !StatPath(path, &st)) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool GetFileId(std::string_view path, FileId* id) {
  struct stat st;
  if (path.empty() || !StatPath(TrimSeparators(path), &st)) return false;
  id->device = static_cast<uint64_t>(st.st_dev);
  id->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

bool GetFileStamp(std::string_view path, FileStamp* stamp) {
  struct stat st;
  if (path.empty() || !StatPath(TrimSeparators(path), &st)) return false;
  stamp->id.device = static_cast<uint64_t>(st.st_dev);
  stamp->id.inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<uint64_t>(st.st_size);
  stamp->modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp->changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

namespace {

struct HELDLOCK {
  FileId id;
  int fd = -1;
  int count = 0;
  pid_t owner = 0;
};

// The locks this process holds. A forked child finds its parent's entries
// here: it drops them (closing its copy of a descriptor leaves the
// parent's lock in place) and so asks for the lock like any other process.
std::vector<HELDLOCK>& HeldLocks() {
  static std::vector<HELDLOCK> held;
  const pid_t self = getpid();
  for (size_t i = held.size(); i-- > 0;)
    if (held[i].owner != self) {
      close(held[i].fd);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
  return held;
}

}  // namespace

bool FileWriteLock::Acquire(std::string_view path) {
  Release();
  int fd = OpenFd(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  return Take(fd, false);
}

bool FileWriteLock::AcquireOpen(int openFd) {
  Release();
  // A copy of the descriptor shares its open file description, and so the
  // lock taken on it: the file locked is the one open, found by no name. A
  // descriptor open for reading only cannot take a write lock.
  const int fd = openFd >= 0 ? ::fcntl(openFd, F_DUPFD_CLOEXEC, 0) : -1;
  if (fd < 0) return false;
  return Take(fd, true);
}

bool FileWriteLock::Take(int fd, bool askMode) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return false;
  }
  FileId id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  for (HELDLOCK& h : HeldLocks())
    if (h.id == id) {
      // Counted without a lock call, which would have refused a reader.
      const bool writable = !askMode || (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
      close(fd);
      if (!writable) return false;
      h.count++;
      id_ = id;
      held_ = true;
      return true;
    }
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return false;
  }
  HeldLocks().push_back({id, fd, 1, getpid()});
  id_ = id;
  held_ = true;
  return true;
}

void FileWriteLock::Release() {
  if (!held_) return;
  held_ = false;
  auto& held = HeldLocks();
  for (size_t i = 0; i < held.size(); i++)
    if (held[i].id == id_) {
      if (--held[i].count == 0) {
        close(held[i].fd);  // closing the descriptor drops its lock
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return;
    }
}

bool HasControlBytes(std::string_view name) {
  for (unsigned char c : name)
    if (c < 32 || c == 127) return true;
  return false;
}

std::string PrintableName(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (c < 32 || c == 127) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool SameFile(std::string_view a, std::string_view b) {
  FileId ia, ib;
  return GetFileId(a, &ia) && GetFileId(b, &ib) && ia == ib;
}

// An open that cannot create is tried on the direct form first: when it
// succeeds the form exists, which is what the lookup would have given. One
// that may create needs the lookup, or it could make a second name beside
// one of another case.
FILE* OpenFile(std::string_view path, const char* mode) {
  if (path.empty() || Faulted(FileOp::kOpen, path)) return nullptr;
  if (mode[0] == 'r') {
    const std::string direct = DirectHostPath(path);
    if (!direct.empty())
      if (FILE* f = std::fopen(direct.c_str(), mode)) return f;
  }
  return std::fopen(HostPath(path).c_str(), mode);
}

int OpenFd(std::string_view path, int flags, int permissions) {
  if (path.empty() || Faulted(FileOp::kOpen, path)) return -1;
  if (!(flags & O_CREAT)) {
    const std::string direct = DirectHostPath(path);
    if (!direct.empty()) {
      const int fd = ::open(direct.c_str(), flags | O_CLOEXEC, permissions);
      if (fd >= 0) return fd;
    }
  }
  return ::open(HostPath(path).c_str(), flags | O_CLOEXEC, permissions);
}

FILE* CreateTempFile(std::string_view folder, std::string* path) {
  std::string hostFolder = HostPath(TrimSeparators(folder));
  std::string templ = JoinHost(hostFolder, "~cpXXXXXX.tmp");
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) return nullptr;
  // mkstemps makes the file private; give it the permissions an ordinary
  // new file would have, since it is renamed into place.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  FILE* f = ::fdopen(fd, "w+b");
  if (!f) {
    ::close(fd);
    ::unlink(buf.data());
    return nullptr;
  }
  if (path) {
    std::string name = FromHostName(std::string(buf.data()).substr(buf.size() - 1 - 13));
    std::string prefix(folder);
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix.push_back('\\');
    *path = prefix + name;
  }
  return f;
}

const char* WriteFailureCause(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "The disk is full";
    case EFBIG: return "The file has reached the largest size allowed";
    case EROFS: return "The disk cannot be written (read-only)";
    case EACCES:
    case EPERM: return "Permission to write there is denied";
    case EIO: return "The disk reported an error";
    default: return "The system refused the write";
  }
}

bool WriteRefused(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
    case EIO: return true;
    default: return false;
  }
}

bool DeleteFile(std::string_view path) {
  if (Faulted(FileOp::kDelete, path)) return false;
  // The direct form, when it exists, is what the lookup gives.
  std::string host = DirectHostPath(path);
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) != 0) {
    host = HostPath(path);
    if (::lstat(host.c_str(), &st) != 0) return false;
  }
  if (S_ISDIR(st.st_mode)) return false;
  return ::unlink(host.c_str()) == 0;
}

std::string ClearFileName(std::string_view path) {
  // Anything but a plain name below a folder goes the ordinary way.
  const size_t slash = path.find_last_of("/\\");
  const std::string_view comp = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (Faulted(FileOp::kDelete, path) || comp.empty() || comp == "." || comp == ".." ||
      (slash != std::string_view::npos && slash == 0)) {
    DeleteFile(path);
    return std::string();
  }
  const std::string folder = slash == std::string_view::npos ? std::string() : HostPath(path.substr(0, slash));
  const std::string converted = ToHostName(comp);
  // What the lookup finds, in its order: the converted name, the name as
  // given, else the first of the listing's case-blind matches.
  std::string found;
  if (LStatExists(JoinHost(folder, converted))) found = converted;
  else if (converted != comp && LStatExists(JoinHost(folder, std::string(comp)))) found = std::string(comp);
  std::vector<std::string> matches;
  bool listed = false;
  if (DIR* d = ::opendir(folder.empty() ? "." : folder.c_str())) {
    listed = true;
    while (struct dirent* e = ::readdir(d))
      if (ListedNameMatches(e->d_name, comp)) matches.push_back(e->d_name);
    ::closedir(d);
  }
  if (found.empty())
    for (const std::string& m : matches)
      if (found.empty() || NameLess(m, found)) found = m;
  if (!found.empty()) {
    const std::string host = JoinHost(folder, found);
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || ::unlink(host.c_str()) != 0) return std::string();
    matches.erase(std::remove(matches.begin(), matches.end(), found), matches.end());
  }
  // Another name of another case would be found next; a folder that cannot
  // be listed may hold one.
  if (!listed || !matches.empty()) return std::string();
  if (converted != comp && found != comp && LStatExists(JoinHost(folder, std::string(comp)))) return std::string();
  return JoinHost(folder, converted);
}

FILE* CreateNewFile(std::string_view path, const std::string& host) {
  if (path.empty() || host.empty() || Faulted(FileOp::kOpen, path)) return nullptr;
  // "x": made here or not at all (O_EXCL); "e": not inherited by programs run.
  return std::fopen(host.c_str(), "w+bxe");
}

bool RenameFile(std::string_view from, std::string_view to) {
  if (Faulted(FileOp::kRename, to)) return false;
  return ::rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0;
}

bool SyncAndClose(int fd, const std::string& hostPath) {
  if (fd < 0) return false;
  bool ok = !Faulted(FileOp::kSync, hostPath);
  while (ok && ::fdatasync(fd) != 0)
    if (errno != EINTR) ok = false;
  ::close(fd);
  return ok;
}

bool RenameHostFile(const std::string& from, const std::string& to) {
  if (Faulted(FileOp::kRename, to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool DeleteHostFile(const std::string& hostPath) {
  if (Faulted(FileOp::kDelete, hostPath)) return false;
  struct stat st;
  if (::lstat(hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(hostPath.c_str()) == 0;
}

bool WriteAt(int fd, uint64_t offset, std::string_view bytes, const std::string& hostPath) {
  if (fd < 0 || Faulted(FileOp::kWrite, hostPath)) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

bool CopyData(int fromFd, int toFd, const std::string& toHost) {
  if (fromFd < 0 || toFd < 0) return false;
  constexpr size_t kChunk = 4u << 20;
  off_t in = 0, out = 0;
  bool kernel = true;
  std::vector<char> buffer;
  for (;;) {
    if (Faulted(FileOp::kWrite, toHost)) return false;
    ssize_t n = -1;
    if (kernel) {
      n = ::copy_file_range(fromFd, &in, toFd, &out, kChunk, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) && out == 0) {
        // Not between these files: copied through memory instead.
        kernel = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(kChunk);
      n = ::pread(fromFd, buffer.data(), buffer.size(), in);
      if (n > 0) {
        size_t done = 0;
        while (done < static_cast<size_t>(n)) {
          const ssize_t put = ::pwrite(toFd, buffer.data() + done, static_cast<size_t>(n) - done, out);
          if (put < 0 && errno == EINTR) continue;
          if (put <= 0) return false;
          done += static_cast<size_t>(put);
          out += put;
        }
        in += n;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
  }
}

int DuplicateDescriptor(int fd) { return fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool CreateFolder(std::string_view path) {
  std::string_view p = TrimSeparators(path);
  if (p.empty() || Faulted(FileOp::kCreateFolder, path)) return false;
  return ::mkdir(HostPath(p).c_str(), 0777) == 0;
}

bool RemoveFolder(std::string_view path) {
  std::string_view p = TrimSeparators(path);
  if (p.empty() || Faulted(FileOp::kRemoveFolder, path)) return false;
  return ::rmdir(HostPath(p).c_str()) == 0;
}

bool ListFolder(std::string_view folder, std::string_view pattern, std::vector<FolderEntry>* out) {
  out->clear();
  std::string host = HostPath(TrimSeparators(folder));
  if (host.empty()) host.push_back('.');
  DIR* d = ::opendir(host.c_str());
  if (!d) return false;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    FolderEntry entry;
    entry.name = FromHostName(e->d_name);
    if (!WildcardMatch(pattern, entry.name)) continue;
    // A plain file or folder is told by the listing itself; a link, or an
    // entry whose kind the file system does not give, is asked about.
    if (e->d_type == DT_REG || e->d_type == DT_DIR) {
      entry.isFolder = e->d_type == DT_DIR;
      entry.isLink = false;
    } else {
      struct stat st;
      std::string full = JoinHost(host, e->d_name);
      entry.isFolder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      entry.isLink = ::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    out->push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(out->begin(), out->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return NameLess(a.name, b.name); });
  return true;
}

int VFormatC(char* buf, size_t size, const char* format, va_list args) {
  CLocaleScope scope;
  return std::vsnprintf(buf, size, format, args);
}

int FormatC(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = VFormatC(buf, size, format, args);
  va_end(args);
  return n;
}

std::string FormatCString(const char* format, ...) {
  char small[128];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = VFormatC(small, sizeof small, format, args);
  va_end(args);
  std::string out;
  if (n < 0) {
    va_end(copy);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n) + 1);
    VFormatC(out.data(), out.size(), format, copy);
    out.resize(static_cast<size_t>(n));
  }
  va_end(copy);
  return out;
}

double ParseDoubleC(const char* text, const char** end) {
  // Take only sign, digits, point and exponent, as the program's files
  // hold them; "inf", "nan" and hexadecimal forms are not numbers here.
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (*p >= '0' && *p <= '9') ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
  }
  if (!digits) {
    if (end) *end = text;
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  std::string span(start, p);
  double v = strtod_l(span.c_str(), nullptr, CLocale());
  if (end) *end = p;
  return v;
}

long ParseLongC(const char* text, const char** end) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!(*p >= '0' && *p <= '9')) {
    if (end) *end = text;
    return 0;
  }
  // Saturate instead of overflowing: a run of digits too long for a long
  // gives its limit.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LONG_MAX) + 1 : static_cast<unsigned long long>(LONG_MAX);
  unsigned long long v = 0;
  while (*p >= '0' && *p <= '9') {
    unsigned d = static_cast<unsigned>(*p - '0');
    v = (v > (limit - d) / 10) ? limit : v * 10 + d;
    ++p;
  }
  if (end) *end = p;
  if (!negative) return static_cast<long>(v);
  if (v == static_cast<unsigned long long>(LONG_MAX) + 1) return LONG_MIN;
  return -static_cast<long>(v);
}

int ParseIntC(const char* text) {
  long v = ParseLongC(text);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

size_t FormatTimeC(char* buf, size_t size, const char* format, const std::tm& t) {
  if (size == 0) return 0;
  size_t n = strftime_l(buf, size, format, &t, CLocale());
  if (n == 0) buf[0] = '\0';
  return n;
}

}  // namespace plat
