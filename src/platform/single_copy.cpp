// Per-user lock and local socket of the single-copy check; see single_copy.h.
#include "platform/single_copy.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace plat {
namespace {

constexpr char kRequest[] = "FRONT\n";
constexpr size_t kRequestLen = sizeof(kRequest) - 1;
constexpr size_t kMaxPending = 8;

bool IsPrivateFolderOfUser(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 022) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

SingleCopy::SingleCopy(std::string name, std::string folder) : name_(std::move(name)), folder_(std::move(folder)) {}

SingleCopy::~SingleCopy() {
  for (int fd : pending_) close(fd);
  if (listenFd_ >= 0) {
    CloseFd(listenFd_);
    unlink(socketPath_.c_str());
  }
  // The lock file stays: removing it would let a third start lock a fresh
  // file while a second still holds the old one.
  CloseFd(lockFd_);
}

bool SingleCopy::PrepareFolder() {
  if (folder_.empty()) {
    const char* chosen = std::getenv("BRONDEL_SINGLE_COPY_DIR");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (chosen && *chosen) {
      folder_ = chosen;
    } else if (runtime && *runtime && IsPrivateFolderOfUser(runtime)) {
      folder_ = runtime;
    } else {
      folder_ = "/tmp/brondel-" + std::to_string(getuid());
      if (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        error_ = "Cannot create " + folder_ + ": " + std::strerror(errno);
        return false;
      }
    }
  }
  // Anyone who could write into the folder could fake or steal the socket.
  if (!IsPrivateFolderOfUser(folder_)) {
    error_ = folder_ + " is not a private folder of this user";
    return false;
  }
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  lockPath_ = folder_ + "/" + name_ + ".lock";
  socketPath_ = folder_ + "/" + name_ + ".sock";
  if (socketPath_.size() >= sizeof(sockaddr_un{}.sun_path)) {
    error_ = "Socket path too long: " + socketPath_;
    return false;
  }
  return true;
}

SingleCopyResult SingleCopy::Check() {
  if (!PrepareFolder()) return SingleCopyResult::kUnchecked;
  // Close-on-exec: a module started later must not inherit the lock and keep
  // it after this copy has ended.
  lockFd_ = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    error_ = "Cannot open " + lockPath_ + ": " + std::strerror(errno);
    return SingleCopyResult::kUnchecked;
  }
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    CloseFd(lockFd_);
    if (err != EWOULDBLOCK) {
      error_ = "Cannot lock " + lockPath_ + ": " + std::strerror(err);
      return SingleCopyResult::kUnchecked;
    }
    delivered_ = SendRequest();
    return SingleCopyResult::kAnotherCopyRunning;
  }
  // Without the socket the lock still keeps a second copy out; it just
  // cannot raise this one.
  Listen();
  return SingleCopyResult::kFirstCopy;
}

bool SingleCopy::Listen() {
  // Holding the lock, any socket file left here belongs to a copy that ended.
  unlink(socketPath_.c_str());
  listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0) {
    error_ = std::string("Cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath_.c_str());
  mode_t old = umask(077);
  int rc = bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  umask(old);
  if (rc != 0 || listen(listenFd_, 8) != 0) {
    error_ = "Cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    CloseFd(listenFd_);
    return false;
  }
  return true;
}

bool SingleCopy::SendRequest() {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath_.c_str());
  // The running copy may be between taking the lock and listening: try for
  // about a second before giving up.
  for (int attempt = 0; attempt < 20; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      ssize_t n = send(fd, kRequest, kRequestLen, MSG_NOSIGNAL);
      close(fd);
      return n == static_cast<ssize_t>(kRequestLen);
    }
    int err = errno;
    close(fd);
    if (err != ENOENT && err != ECONNREFUSED && err != EAGAIN) return false;
    usleep(50 * 1000);
  }
  return false;
}

void SingleCopy::ReadPending(std::vector<int>& still, int& count) {
  std::vector<std::string> stillText;
  for (size_t i = 0; i < pending_.size(); ++i) {
    int fd = pending_[i];
    std::string& text = partial_[i];
    bool done = false;
    for (;;) {
      char buf[16];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        text.append(buf, static_cast<size_t>(n));
        if (text.size() >= kRequestLen) {
          done = true;
          break;
        }
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      done = true;  // end of stream or error
      break;
    }
    if (done) {
      if (text.compare(0, kRequestLen, kRequest) == 0) ++count;
      close(fd);
    } else {
      still.push_back(fd);
      stillText.push_back(text);
    }
  }
  partial_ = std::move(stillText);
}

int SingleCopy::PollRequests(int waitMs) {
  if (listenFd_ < 0) return 0;
  int count = 0;
  if (waitMs > 0 && pending_.empty()) {
    pollfd p{listenFd_, POLLIN, 0};
    poll(&p, 1, waitMs);
  }
  for (;;) {
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) break;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid() ||
        pending_.size() >= kMaxPending) {
      close(fd);
      continue;
    }
    pending_.push_back(fd);
    partial_.emplace_back();
  }
  if (waitMs > 0 && !pending_.empty()) {
    // A sender writes right after connecting; give its bytes a moment.
    std::vector<pollfd> fds;
    for (int fd : pending_) fds.push_back({fd, POLLIN, 0});
    poll(fds.data(), fds.size(), waitMs);
  }
  std::vector<int> still;
  ReadPending(still, count);
  pending_ = std::move(still);
  return count;
}

namespace {
std::unique_ptr<SingleCopy> gProgramCopy;
std::function<void()> gBringToFront;
}  // namespace

SingleCopyResult CheckSingleCopy(const std::string& name, const std::string& folder) {
  gProgramCopy = std::make_unique<SingleCopy>(name, folder);
  SingleCopyResult r = gProgramCopy->Check();
  if (r != SingleCopyResult::kFirstCopy) {
    // Only the first copy keeps its guard; a second one is about to end.
    if (r == SingleCopyResult::kUnchecked) std::fprintf(stderr, "%s\n", gProgramCopy->Error().c_str());
  }
  return r;
}

void EndSecondCopy() {
  std::fflush(nullptr);
  _exit(-1);
}

void SetBringToFrontHandler(std::function<void()> handler) { gBringToFront = std::move(handler); }

int PollSingleCopyRequests(int waitMs) {
  if (!gProgramCopy) return 0;
  int n = gProgramCopy->PollRequests(waitMs);
  for (int i = 0; i < n; ++i)
    if (gBringToFront) gBringToFront();
  return n;
}

SingleCopy* ProgramSingleCopy() { return gProgramCopy.get(); }

void ReleaseSingleCopy() { gProgramCopy.reset(); }

namespace {

int gFolderFd = -1;
FolderKeeping gKeeping = FolderKeeping::kUnchecked;

// An open-file-description lock of the whole file: a write lock taken
// over by a read lock changes in one step, with no moment unlocked.
bool LockWhole(int fd, short type, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  int rc;
  do rc = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

FolderKeeping Unchecked(const std::string& what, const std::string& path, int fd) {
  std::fprintf(stderr, "Cannot %s %s: %s\n", what.c_str(), path.c_str(), std::strerror(errno));
  if (fd >= 0) close(fd);
  return gKeeping = FolderKeeping::kUnchecked;
}

}  // namespace

FolderKeeping KeepProgramFolder(const std::function<void()>& whileAlone, const std::string& folder) {
  ReleaseProgramFolder();
  const std::string path = (folder.empty() ? std::string() : folder + "/") + kProgramFolderLockName;
  // Close-on-exec: a module started later must not keep the hold.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  const bool writable = fd >= 0;
  // A file another user made may be readable only: enough for a guest.
  if (!writable) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    Unchecked("open", path, -1);
    if (whileAlone) whileAlone();
    return gKeeping;
  }
  if (writable && LockWhole(fd, F_WRLCK, false)) {
    if (whileAlone) whileAlone();
    if (!LockWhole(fd, F_RDLCK, false)) return Unchecked("lock", path, fd);
    gFolderFd = fd;
    return gKeeping = FolderKeeping::kKeeper;
  }
  if (writable && errno != EAGAIN && errno != EACCES) {
    Unchecked("lock", path, fd);
    if (whileAlone) whileAlone();
    return gKeeping;
  }
  // Another copy runs here, or is clearing the folder as it starts: that
  // takes moments, and this copy's files come after it.
  if (!LockWhole(fd, F_RDLCK, true)) {
    std::fprintf(stderr, "Cannot lock %s: %s\n", path.c_str(), std::strerror(errno));
    close(fd);
    return gKeeping = FolderKeeping::kGuest;
  }
  gFolderFd = fd;
  return gKeeping = FolderKeeping::kGuest;
}

bool KeepsProgramFolder() { return gKeeping != FolderKeeping::kGuest; }

void ReleaseProgramFolder() {
  if (gFolderFd >= 0) close(gFolderFd);
  gFolderFd = -1;
  gKeeping = FolderKeeping::kUnchecked;
}

}  // namespace plat
