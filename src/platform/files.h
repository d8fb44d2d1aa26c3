// The file layer: every file and folder access of the program goes through
// here. Paths come in the program's form (either "\" or "/" as separator,
// Windows-1252 bytes); each component that exists is found whatever the
// case of its name, new names are created as given, and names become UTF-8
// only here, at the edge to the host. Also the C-locale number formatting
// and parsing every layer uses.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- Names ---------------------------------------------------------------

// Windows-1252 <-> UTF-8. Bytes of a host name that are not valid UTF-8,
// or characters outside Windows-1252, come back as single bytes ('?' for
// characters beyond the code page).
std::string ToHostName(std::string_view cp1252);
std::string FromHostName(std::string_view utf8);

// Names read from files may hold bytes no name should: control bytes
// (below 32, and 127) such as CR and LF. The printable form shows each as
// \xNN, for messages that quote such a name.
bool HasControlBytes(std::string_view name);
std::string PrintableName(std::string_view name);

// Names compared with their letters in capitals (FoldCase of cp1252.h).
bool NamesEqualNoCase(std::string_view a, std::string_view b);
// Sort order of listings: case-folded bytes, then raw bytes.
bool NameLess(std::string_view a, std::string_view b);

// "*" any run, "?" any one character, letter case ignored. "*.*" matches
// every name, and a pattern ending in ".*" also matches the name without
// an extension, the way the program's searches have always matched.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The host path (UTF-8, "/" separators) of a program path, each existing
// component replaced by its real name. A relative path stays relative to
// the current folder.
std::string HostPath(std::string_view path);

// ---- Queries -------------------------------------------------------------

enum class PathKind { kNone, kFile, kFolder };
PathKind GetPathKind(std::string_view path);  // a trailing separator is ignored
bool Exists(std::string_view path);
bool IsFolder(std::string_view path);
bool IsReadOnly(std::string_view path);  // exists and has no write bit or is not writable by us
// Whether files can be made in an existing folder; when not, the cause
// (EROFS, EACCES) in *error. The fault hook is asked as an open of the
// folder's path.
bool CanWriteIn(std::string_view folder, int* error);
// The name itself is a plain file: not a folder, and not a link to anything.
bool IsPlainFile(std::string_view path);
bool GetFileSize(std::string_view path, uint64_t* size);

// Device and inode: two names of one file have the same identity.
struct FileId {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};
bool GetFileId(std::string_view path, FileId* id);
bool SameFile(std::string_view a, std::string_view b);  // both exist and are one file
// Identity, size and the change times (nanoseconds) of a file: a cache of
// what a file holds compares stamps to see whether it was replaced or
// written since.
struct FileStamp {
  FileId id;
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};
bool GetFileStamp(std::string_view path, FileStamp* stamp);

// ---- Opening, creating, removing ------------------------------------------

// fopen of the resolved path; mode as for fopen ("rb", "r+b", "w+b", "ab").
FILE* OpenFile(std::string_view path, const char* mode);
// open(2) of the resolved path; -1 on failure.
int OpenFd(std::string_view path, int flags, int permissions = 0666);
// A new, empty, uniquely named file in folder, open for "w+b"; its program
// path goes to *path. Null on failure.
FILE* CreateTempFile(std::string_view folder, std::string* path);

bool DeleteFile(std::string_view path);  // files only

// A file about to be made afresh under a name that should hold nothing:
// deletes exactly what DeleteFile(path) deletes, looking the name up once,
// and gives the host path at which the new file goes when the name then
// finds nothing at all (no other file or folder of another case). Empty
// otherwise: the caller then takes the ordinary way (open, or look and
// create).
std::string ClearFileName(std::string_view path);
// Makes a file at a host path ClearFileName gave and opens it "w+b";
// null when anything holds that name by now (made by someone else since)
// or it cannot be made. path is the program path, for the fault hook.
FILE* CreateNewFile(std::string_view path, const std::string& host);
bool RenameFile(std::string_view from, std::string_view to);  // replaces to atomically
bool CreateFolder(std::string_view path);                     // false when it exists or fails
bool RemoveFolder(std::string_view path);                     // empty folders only

// Work on host paths already resolved with HostPath, for a thread other
// than the program's own: nothing here looks a name up or keeps state.
// SyncAndClose makes the data of the file open on fd durable (fdatasync)
// and closes fd whatever the outcome; true when the sync succeeded.
bool SyncAndClose(int fd, const std::string& hostPath);
bool RenameHostFile(const std::string& from, const std::string& to);  // replaces to atomically
bool DeleteHostFile(const std::string& hostPath);
// Writes all of bytes at offset of the file open on fd (pwrite, retried
// until done); true when every byte went. hostPath is for the fault hook.
bool WriteAt(int fd, uint64_t offset, std::string_view bytes, const std::string& hostPath);
// Copies everything from the read position 0 of fromFd to the end into the
// file open on toFd from offset 0 (in the kernel where it can, so that the
// bytes need not pass through the process); true when all of it went. The
// fault hook is asked with toHost as kWrite before each part.
bool CopyData(int fromFd, int toFd, const std::string& toHost);
// A second descriptor of the open file (close-on-exec); -1 on failure.
int DuplicateDescriptor(int fd);

// A failed write or create, named for the user: the cause of errno value
// error ("The disk is full" for ENOSPC), and whether error is one of the
// causes that mean the file or its folder cannot be written at all (a full
// disk, a size limit, no permission, a read-only disk, a disk error)
// rather than something passing, such as another holder.
const char* WriteFailureCause(int error);
bool WriteRefused(int error);

// Fault injection for tests: while set, the hook is asked before each of
// these operations and a true answer makes the operation fail as the host
// would (the path is the one the caller gave; the host path for the
// functions on host paths; kWrite is asked by WriteAt only). The failed
// operation leaves errno as the hook set it (EIO when it set none), so a
// hook can stand for a full disk (ENOSPC) or a read-only one (EROFS). The
// hook may be asked from another thread while the program waits for that
// thread's work.
enum class FileOp { kOpen, kDelete, kRename, kCreateFolder, kRemoveFolder, kSync, kWrite };
using FileFaultHook = bool (*)(FileOp op, std::string_view path);
void SetFileFaultHook(FileFaultHook hook);  // null: no faults

// ---- One writer per file ----------------------------------------------------

// The right to write a file, one process at a time: an exclusive
// open-file-description lock (F_OFD_SETLK) on a descriptor of its own, so
// a second process is refused while the first holds it and the lock goes
// when the holder closes or ends, however it ends. Within this process the
// holds are counted per file, so the sheets and checkers of one process
// that share a file never refuse each other. Readers take no lock and are
// never blocked. A forked child does not inherit the right to write: it
// asks for the lock as any other process does (and is refused while its
// parent holds it).
class FileWriteLock {
 public:
  FileWriteLock() = default;
  ~FileWriteLock() { Release(); }
  FileWriteLock(const FileWriteLock&) = delete;
  FileWriteLock& operator=(const FileWriteLock&) = delete;

  // False when another process holds the file or it cannot be opened for
  // writing. A lock already held is released first.
  bool Acquire(std::string_view path);
  // The same for a file this process has open for writing on openFd (left
  // open): no second lookup or open of its name.
  bool AcquireOpen(int openFd);
  void Release();
  bool Held() const { return held_; }

 private:
  // Locks through fd, which it owns from then on; askMode: fd may be open
  // for reading only.
  bool Take(int fd, bool askMode);

  FileId id_;
  bool held_ = false;
};

// ---- Listing -------------------------------------------------------------

struct FolderEntry {
  std::string name;       // Windows-1252
  bool isFolder = false;  // a folder, or a link to one
  bool isLink = false;    // a symbolic link: removed as a name, never entered
};
// The entries of folder whose names match pattern, files and folders
// alike, without "." and "..", sorted with NameLess. False when the folder
// cannot be read.
bool ListFolder(std::string_view folder, std::string_view pattern, std::vector<FolderEntry>* out);

// ---- Numbers in the C locale ------------------------------------------------

// snprintf / vsnprintf under the C locale. Return what snprintf returns.
int FormatC(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int VFormatC(char* buf, size_t size, const char* format, va_list args);
// The same into a string of any length.
std::string FormatCString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// strtod / strtol in the C locale (leading blanks skipped, sign, digits;
// no digits gives 0). end, when given, receives where reading stopped.
double ParseDoubleC(const char* text, const char** end = nullptr);
long ParseLongC(const char* text, const char** end = nullptr);
// atoi: ParseLongC clamped to the range of int.
int ParseIntC(const char* text);

// strftime in the C locale.
size_t FormatTimeC(char* buf, size_t size, const char* format, const std::tm& t);

}  // namespace plat
