// Process start with posix_spawn and an argument vector; see process.h.
#include "platform/process.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/files.h"

extern char** environ;

namespace plat {
namespace {

std::vector<ProcessStartRecord> gRecords;
std::vector<pid_t> gChildren;
ProcessStarter gStarter;

std::string StartError(const std::string& path, const char* reason) {
  return "Cannot start " + path + ": " + reason;
}

// The reason alone: the caller names the program as the program knows it.
std::string Reason(const char* reason) { return reason; }

// The real start. Checks first what posix_spawn would only report as a bare
// errno, so that the message names the actual problem.
int SpawnExact(const std::string& path, const std::vector<std::string>& args, std::string* error,
               pid_t* pidOut) {
  if (path.empty()) {
    *error = Reason("no program named");
    return 0;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *error = Reason(std::strerror(errno));
    return 0;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = Reason("not a program file");
    return 0;
  }
  if (access(path.c_str(), X_OK) != 0) {
    *error = Reason(std::strerror(errno));
    return 0;
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts with default signal handling and nothing blocked,
  // whatever this program has set for itself.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  // Files this program holds open (a project's in-use lock among them) stay
  // with this program: the child gets only the standard three.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *error = Reason(std::strerror(rc));
    return 0;
  }
  gChildren.push_back(pid);
  *pidOut = pid;
  return 1;
}

}  // namespace

int StartProcess(const std::string& path, const std::vector<std::string>& args, std::string* errorText) {
  ReapFinishedProcesses();
  ProcessStartRecord rec;
  rec.path = path;
  rec.args = args;
  std::string error;
  int ok;
  if (gStarter) {
    ok = gStarter(path, args, &error) ? 1 : 0;
  } else {
    ok = SpawnExact(HostPath(path), args, &error, &rec.pid);
    if (!ok) error = StartError(path, error.c_str());
  }
  if (ok && !error.empty()) error.clear();
  if (!ok && error.empty()) error = StartError(path, "not started");
  rec.started = ok != 0;
  rec.error = error;
  gRecords.push_back(rec);
  if (errorText) *errorText = error;
  return ok;
}

void ReapFinishedProcesses() {
  for (size_t i = 0; i < gChildren.size();) {
    int status = 0;
    pid_t r = waitpid(gChildren[i], &status, WNOHANG);
    if (r == gChildren[i] || (r < 0 && errno == ECHILD)) {
      gChildren.erase(gChildren.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

const std::vector<ProcessStartRecord>& RecordedProcessStarts() { return gRecords; }

void ClearRecordedProcessStarts() { gRecords.clear(); }

void SetProcessStarter(ProcessStarter starter) { gStarter = std::move(starter); }

}  // namespace plat
