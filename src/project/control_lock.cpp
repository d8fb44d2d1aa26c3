// The control-file lock through open-file-description locks.
#include "project/control_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

int CONTROLLOCK::Take(const std::string& path, int mode) {
  Release();
  if (mode == kNone) return 1;
  // A read lock needs a descriptor open for reading and a write lock one open for writing, so the
  // mode also picks the access flags; 2 and 3 both take the shared lock.
  const bool exclusive = mode == kExclusive;
  int fd = plat::OpenFd(path, (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  LastOpenError = fd < 0 ? errno : 0;
  if (fd < 0) return 0;
  struct flock lock;
  // Open-file-description locks need l_pid to be 0, or fcntl fails with EINVAL.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return 0;
  }
  Fd = fd;
  HeldMode = mode;
  return 1;
}

void CONTROLLOCK::Release() {
  if (Fd >= 0) close(Fd);  // closing the description drops its lock
  Fd = -1;
  HeldMode = 0;
}

void CONTROLLOCK::TakeOver(CONTROLLOCK& other) {
  if (&other == this) return;
  Release();
  Fd = other.Fd;
  HeldMode = other.HeldMode;
  // Emptied so that other's destructor does not close the descriptor now held here.
  other.Fd = -1;
  other.HeldMode = 0;
}
