// Single-copy check: a second copy sees the first, asks it to come forward
// and ends with -1; stale sockets, unusable folders and inherited locks.
#include "platform/single_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

class SingleCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brondel-single-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    plat::ReleaseSingleCopy();
    plat::SetBringToFrontHandler({});
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(SingleCopyTest, SecondCopySeesTheFirstAndAsksItToComeForward) {
  plat::SingleCopy first("Brondel", dir_.string());
  ASSERT_EQ(first.Check(), plat::SingleCopyResult::kFirstCopy) << first.Error();
  EXPECT_GE(first.ListenFd(), 0);
  EXPECT_EQ(first.PollRequests(), 0);

  {
    plat::SingleCopy second("Brondel", dir_.string());
    EXPECT_EQ(second.Check(), plat::SingleCopyResult::kAnotherCopyRunning);
    EXPECT_TRUE(second.RequestDelivered());
    EXPECT_EQ(second.ListenFd(), -1);
  }
  EXPECT_EQ(first.PollRequests(2000), 1);
  EXPECT_EQ(first.PollRequests(), 0);

  // Another program name is another program.
  plat::SingleCopy other("Lumbrel", dir_.string());
  EXPECT_EQ(other.Check(), plat::SingleCopyResult::kFirstCopy);
}

TEST_F(SingleCopyTest, SecondProcessEndsWithMinusOneAndTheFirstRunsTheHandler) {
  ASSERT_EQ(plat::CheckSingleCopy("Brondel", dir_.string()), plat::SingleCopyResult::kFirstCopy);
  int raised = 0;
  plat::SetBringToFrontHandler([&] { ++raised; });

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::SingleCopy second("Brondel", dir_.string());
    if (second.Check() == plat::SingleCopyResult::kAnotherCopyRunning) plat::EndSecondCopy();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(plat::PollSingleCopyRequests(2000), 1);
  EXPECT_EQ(raised, 1);

  // Once the first copy has ended, the next start is a first copy again.
  plat::ReleaseSingleCopy();
  EXPECT_FALSE(fs::exists(dir_ / "Brondel.sock"));
  plat::SingleCopy next("Brondel", dir_.string());
  EXPECT_EQ(next.Check(), plat::SingleCopyResult::kFirstCopy);
}

TEST_F(SingleCopyTest, SocketLeftByACopyThatDiedIsReplaced) {
  // A crashed copy leaves its socket file; its lock died with it.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (dir_ / "Brondel.sock").c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(fs::exists(dir_ / "Brondel.sock"));

  plat::SingleCopy first("Brondel", dir_.string());
  ASSERT_EQ(first.Check(), plat::SingleCopyResult::kFirstCopy);
  plat::SingleCopy second("Brondel", dir_.string());
  EXPECT_EQ(second.Check(), plat::SingleCopyResult::kAnotherCopyRunning);
  EXPECT_TRUE(second.RequestDelivered());
  EXPECT_EQ(first.PollRequests(2000), 1);
}

TEST_F(SingleCopyTest, LockHeldWithoutListenerStillRefusesTheStart) {
  int fd = open((dir_ / "Brondel.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  plat::SingleCopy second("Brondel", dir_.string());
  EXPECT_EQ(second.Check(), plat::SingleCopyResult::kAnotherCopyRunning);
  EXPECT_FALSE(second.RequestDelivered());
  close(fd);
}

TEST_F(SingleCopyTest, PerUserFolderIsTheRuntimeFolderWhenItIsPrivate) {
  std::string name = "BrondelTest" + std::to_string(getpid());
  const char* saved = getenv("XDG_RUNTIME_DIR");
  std::string savedValue = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  unsetenv("BRONDEL_SINGLE_COPY_DIR");
  {
    plat::SingleCopy copy(name);
    EXPECT_EQ(copy.Check(), plat::SingleCopyResult::kFirstCopy);
    EXPECT_EQ(copy.LockPath(), (dir_ / (name + ".lock")).string());
  }
  // A runtime folder others may write into is not used.
  chmod(dir_.c_str(), 0777);
  {
    plat::SingleCopy copy(name);
    EXPECT_EQ(copy.Check(), plat::SingleCopyResult::kFirstCopy) << copy.Error();
    EXPECT_EQ(copy.LockPath(), "/tmp/brondel-" + std::to_string(getuid()) + "/" + name + ".lock");
    unlink(copy.LockPath().c_str());
  }
  chmod(dir_.c_str(), 0700);
  // A folder chosen for the run comes first.
  fs::create_directory(dir_ / "own", dir_);
  chmod((dir_ / "own").c_str(), 0700);
  setenv("BRONDEL_SINGLE_COPY_DIR", (dir_ / "own").c_str(), 1);
  {
    plat::SingleCopy copy(name);
    EXPECT_EQ(copy.Check(), plat::SingleCopyResult::kFirstCopy) << copy.Error();
    EXPECT_EQ(copy.LockPath(), (dir_ / "own" / (name + ".lock")).string());
  }
  unsetenv("BRONDEL_SINGLE_COPY_DIR");
  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(SingleCopyTest, UnusableFolderRunsUnguarded) {
  chmod(dir_.c_str(), 0777);
  plat::SingleCopy copy("Brondel", dir_.string());
  EXPECT_EQ(copy.Check(), plat::SingleCopyResult::kUnchecked);
  EXPECT_NE(copy.Error().find("not a private folder"), std::string::npos);

  plat::SingleCopy missing("Brondel", (dir_ / "none").string());
  EXPECT_EQ(missing.Check(), plat::SingleCopyResult::kUnchecked);
}

TEST_F(SingleCopyTest, StrangerBytesAreNoRequest) {
  plat::SingleCopy first("Brondel", dir_.string());
  ASSERT_EQ(first.Check(), plat::SingleCopyResult::kFirstCopy);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", first.SocketPath().c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(write(fd, "HELLO!\n", 7), 7);
  close(fd);
  EXPECT_EQ(first.PollRequests(2000), 0);
}

TEST_F(SingleCopyTest, AStartedModuleDoesNotInheritTheLock) {
  auto first = std::make_unique<plat::SingleCopy>("Brondel", dir_.string());
  ASSERT_EQ(first->Check(), plat::SingleCopyResult::kFirstCopy);
  ASSERT_EQ(plat::StartProcess("/bin/sleep", {"30"}), 1);
  pid_t sleeper = plat::RecordedProcessStarts().back().pid;
  first.reset();
  // The module still runs; had it inherited the lock, this start would be refused.
  plat::SingleCopy next("Brondel", dir_.string());
  EXPECT_EQ(next.Check(), plat::SingleCopyResult::kFirstCopy);
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
}

}  // namespace

namespace {

// Another copy's hold on the program folder, as it keeps it: a lock of the
// whole lock file on a description of its own (read while it runs, write
// while it clears the folder at its start).
int HoldFolder(const fs::path& dir, short type) {
  const int fd = ::open((dir / plat::kProgramFolderLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0) return -1;
  return fd;
}

// Whether a write lock of the folder could be had now: no copy holds it.
bool FolderFree(const fs::path& dir) {
  const int fd = HoldFolder(dir, F_WRLCK);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

}  // namespace

TEST_F(SingleCopyTest, OnlyACopyAloneInTheProgramFolderClearsItAndKeepsIt) {
  struct CASE {
    const char* what;
    short other;        // the other copy's lock; 0 none
    int otherLetsGoMs;  // it lets go after this long (-1 never)
    bool link;          // the lock file's name is a link planted there
    plat::FolderKeeping keeping;
    bool cleared;
  };
  const CASE cases[] = {
      {"alone", 0, -1, false, plat::FolderKeeping::kKeeper, true},
      {"another copy runs", 1, -1, false, plat::FolderKeeping::kGuest, false},
      {"another copy is clearing as it starts", 2, 200, false, plat::FolderKeeping::kGuest, false},
      {"the lock file is a link", 0, -1, true, plat::FolderKeeping::kUnchecked, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / plat::kProgramFolderLockName);
    if (c.link) fs::create_symlink(dir_ / "elsewhere", dir_ / plat::kProgramFolderLockName);
    const int other = c.other ? HoldFolder(dir_, c.other == 1 ? F_RDLCK : F_WRLCK) : -1;
    if (c.other) {
      ASSERT_GE(other, 0);
    }
    std::thread letGo;
    if (c.otherLetsGoMs >= 0)
      letGo = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.otherLetsGoMs));
        ::close(other);
      });
    bool cleared = false;
    EXPECT_EQ(plat::KeepProgramFolder([&] { cleared = true; }, dir_.string()), c.keeping);
    if (letGo.joinable()) letGo.join();
    else if (other >= 0) ::close(other);
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(plat::KeepsProgramFolder(), c.keeping != plat::FolderKeeping::kGuest);
    // The hold lasts the run: no copy starting now could clear the folder.
    if (c.keeping != plat::FolderKeeping::kUnchecked) {
      EXPECT_FALSE(FolderFree(dir_));
    }
    plat::ReleaseProgramFolder();
    if (!c.link) {
      EXPECT_TRUE(FolderFree(dir_));
    }
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
  }
}
