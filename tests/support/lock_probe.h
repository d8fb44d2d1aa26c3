// Whether another process could take a file's write lock right now: the
// lock is per process, so only a child can tell.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"

namespace testsupport {

inline bool OtherProcessGetsLock(const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    plat::FileWriteLock lock;
    _exit(lock.Acquire(path) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
