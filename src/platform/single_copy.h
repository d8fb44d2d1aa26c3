// The single-copy check. The first copy of the program takes a per-user lock
// and listens on a local socket beside it; a second start finds the lock
// taken, asks the running copy through the socket to bring its main window to
// the front, and then ends with exit code -1. Only a copy of this program run
// by the same user counts: an unrelated program of the same file name, or
// another user's copy, never blocks a start.
//
// The running copy polls for requests (PollSingleCopyRequests, from its idle
// work or whenever ListenFd() is readable) and brings its window forward in
// the handler it registered.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace plat {

enum class SingleCopyResult {
  kFirstCopy,           // the lock is ours; requests from later starts arrive here
  kAnotherCopyRunning,  // another copy holds the lock; it has been asked to come forward
  kUnchecked,           // the lock folder cannot be used: run unguarded (see Error())
};

class SingleCopy {
 public:
  // `name` names the program ("Brondel"); the lock is <folder>/<name>.lock and
  // the socket <folder>/<name>.sock. An empty folder means
  // $BRONDEL_SINGLE_COPY_DIR when set (tests running program copies side by
  // side give each its own), else the per-user one: $XDG_RUNTIME_DIR when it
  // is a private folder of this user, else /tmp/brondel-<uid>, created
  // private to the user.
  explicit SingleCopy(std::string name, std::string folder = {});
  ~SingleCopy();  // gives up the lock and removes the socket
  SingleCopy(const SingleCopy&) = delete;
  SingleCopy& operator=(const SingleCopy&) = delete;

  // Takes the lock, or tells the copy that holds it. Call once.
  SingleCopyResult Check();

  // After kAnotherCopyRunning: whether the request reached the running copy
  // (it may still be starting, or be hung; the start ends either way).
  bool RequestDelivered() const { return delivered_; }

  // The first copy's listening socket (-1 otherwise), for a wait on input.
  int ListenFd() const { return listenFd_; }

  // First copy: takes the requests that have arrived, waiting at most waitMs
  // for the first one, and returns how many asked to come to the front.
  int PollRequests(int waitMs = 0);

  const std::string& LockPath() const { return lockPath_; }
  const std::string& SocketPath() const { return socketPath_; }
  const std::string& Error() const { return error_; }

 private:
  bool PrepareFolder();
  bool Listen();
  bool SendRequest();
  void ReadPending(std::vector<int>& still, int& count);

  std::string name_;
  std::string folder_;
  std::string lockPath_;
  std::string socketPath_;
  std::string error_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  bool delivered_ = false;
  std::vector<int> pending_;          // accepted connections not yet read to the end
  std::vector<std::string> partial_;  // what each pending connection sent so far
};

// The program-wide check the start-up runs first. kAnotherCopyRunning means:
// end now with EndSecondCopy().
SingleCopyResult CheckSingleCopy(const std::string& name, const std::string& folder = {});

// Ends this process at once with exit code -1 (seen as 255), writing nothing.
[[noreturn]] void EndSecondCopy();

// Called by PollSingleCopyRequests once per request that arrived.
void SetBringToFrontHandler(std::function<void()> handler);

// Takes the requests that have arrived for the program-wide check and runs
// the handler for each; returns their number. Safe to call at any time.
int PollSingleCopyRequests(int waitMs = 0);

// The program-wide guard (null before CheckSingleCopy); for a wait on
// ListenFd() and for tests.
SingleCopy* ProgramSingleCopy();

// Releases the program-wide lock (at exit, or in tests).
void ReleaseSingleCopy();

// The program folder's keeper. Copies may share a program folder while
// each passes its own single-copy check (users of one installation, each
// with a single-copy folder of their own). Every copy holds a shared lock
// on <folder>/Brondel.folder for its whole run; the copy that started when
// no other held it is the folder's keeper. Only the keeper clears the
// folder's work files and records its open projects there: a copy that
// finds another running touches none of the files the first is using.
enum class FolderKeeping {
  kKeeper,     // no other copy was running here at the start
  kGuest,      // another copy runs (or ran, since this one started) here
  kUnchecked,  // the lock file cannot be used: kept as if alone (see stderr)
};
inline constexpr char kProgramFolderLockName[] = "Brondel.folder";
// Takes this copy's hold on the folder (empty: the current folder). The
// keeper runs whileAlone (the clearing of work files) while it still holds
// the lock alone, so that no copy can start in between; a copy that cannot
// check runs it too, as a lone copy always did. Call once per run.
FolderKeeping KeepProgramFolder(const std::function<void()>& whileAlone, const std::string& folder = {});
// Whether this copy may record its files in the folder: the keeper, a copy
// that could not check, and one that has not asked (a test of one copy).
bool KeepsProgramFolder();
// Lets the hold go (at exit, or in tests).
void ReleaseProgramFolder();

}  // namespace plat
