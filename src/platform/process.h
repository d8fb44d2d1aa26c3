// Starting other programs (a sibling module, the release-notes viewer, the
// desktop's file opener) by exact path with an argument vector, never through
// a shell. Every request is recorded so that tests can read back what the
// program asked for, and a test may replace the starter altogether.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace plat {

struct ProcessStartRecord {
  std::string path;               // as given by the caller
  std::vector<std::string> args;  // the arguments after the program name
  bool started = false;
  std::string error;              // why it was not started; empty when started
  pid_t pid = -1;                 // the child's id when started by the real starter
};

// Starts the program at exactly `path` (a program path, relative to the
// current folder or absolute, found whatever the case of its names; PATH is
// never searched) with argv = {path, args...}, the arguments passed as they
// are (host text), the current
// folder and the environment of this process. The new process is made the
// leader of its own session so that it outlives this program and does not
// share its terminal signals, and it inherits no open file but standard
// input, output and error; the program never waits for it.
// Returns 1 when the process was started; 0 when not, with *errorText (when
// given) saying why, e.g. "Cannot start ./Lumbrel: No such file or directory".
int StartProcess(const std::string& path, const std::vector<std::string>& args,
                 std::string* errorText = nullptr);

// Collects children that have ended, so that none stays a zombie. Called at
// every start; the program may call it from its idle work as well.
void ReapFinishedProcesses();

// Every request since the last clear, in order, whether or not it started.
const std::vector<ProcessStartRecord>& RecordedProcessStarts();
void ClearRecordedProcessStarts();

// Tests: a replacement for the real start. It receives the path and the
// arguments and returns 1 or 0 (setting the error text) like StartProcess.
// An empty function restores the real starter.
using ProcessStarter =
    std::function<int(const std::string& path, const std::vector<std::string>& args, std::string* error)>;
void SetProcessStarter(ProcessStarter starter);

}  // namespace plat
