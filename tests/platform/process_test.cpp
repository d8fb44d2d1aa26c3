// Process start: exact paths, argument vectors passed unchanged, failures
// reported, children collected.
#include "platform/process.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Starts real programs such as touch, true and sleep through StartProcess and checks the result, 1
// for started and 0 for failed, with the error text and the record each call leaves. The records
// and the replaceable starter outlive a single test, so the fixture resets both and adds a fresh
// folder. Tests take the child's pid from the newest record to probe, kill or collect it.
class ProcessStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brondel-process-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    plat::ClearRecordedProcessStarts();
    plat::SetProcessStarter({});
  }
  void TearDown() override {
    // An empty function brings back the real starter. A test's replacement may capture its local
    // variables by reference, so it must not outlive that test.
    plat::SetProcessStarter({});
    fs::remove_all(dir_);
  }
  // StartProcess does not wait for the program to finish, so this polls for its file, 500 times 10
  // ms or about 5 seconds at most.
  static bool WaitForFile(const fs::path& p) {
    for (int i = 0; i < 500 && !fs::exists(p); ++i) usleep(10 * 1000);
    return fs::exists(p);
  }
  fs::path dir_;
};

TEST_F(ProcessStartTest, FailedStartsAreReportedWithTheReason) {
  fs::create_directory(dir_ / "folder");
  // A file made this way has no execute permission, which is what gives the "Permission denied"
  // case.
  std::ofstream(dir_ / "plain.txt") << "not a program";
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {(dir_ / "Lumbrel").string(), "No such file or directory"},
      {(dir_ / "folder").string(), "not a program file"},
      {(dir_ / "plain.txt").string(), "Permission denied"},
      {"", "no program named"},
      // PATH is never searched: a bare name is a file of the current folder.
      {"touch", "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(plat::StartProcess(c.path, {}, &error), 0) << c.path;
    EXPECT_EQ(error, "Cannot start " + c.path + ": " + c.reason);
  }
  // Failed starts are recorded too, in the order of the calls, so record 0 belongs to the first
  // case.
  ASSERT_EQ(plat::RecordedProcessStarts().size(), std::size(cases));
  EXPECT_FALSE(plat::RecordedProcessStarts()[0].started);
  EXPECT_EQ(plat::RecordedProcessStarts()[0].error, "Cannot start " + cases[0].path + ": " + cases[0].reason);
}

TEST_F(ProcessStartTest, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // A shell would split the name at the blank and run the command after ";".
  std::string odd = (dir_ / "a b;touch injected$(x)").string();
  std::string error = "stale";
  ASSERT_EQ(plat::StartProcess("/usr/bin/touch", {odd}, &error), 1) << error;
  EXPECT_EQ(error, "");
  EXPECT_TRUE(WaitForFile(odd));
  // A shell would replace $(x) with nothing and so create a file named "injected" in the current
  // folder.
  EXPECT_FALSE(fs::exists("injected"));
  ASSERT_EQ(plat::RecordedProcessStarts().size(), 1u);
  const auto& rec = plat::RecordedProcessStarts()[0];
  EXPECT_TRUE(rec.started);
  EXPECT_EQ(rec.path, "/usr/bin/touch");
  EXPECT_EQ(rec.args, std::vector<std::string>{odd});
  EXPECT_GT(rec.pid, 0);
}

TEST_F(ProcessStartTest, EndedChildrenAreCollected) {
  ASSERT_EQ(plat::StartProcess("/bin/true", {}), 1);
  pid_t pid = plat::RecordedProcessStarts().back().pid;
  // Until collected, the ended child is a zombie we could still wait for.
  for (int i = 0; i < 500; ++i) {
    plat::ReapFinishedProcesses();
    // Signal 0 only asks whether the pid exists. A zombie still counts as existing, so this fails
    // only once the child has been collected.
    if (kill(pid, 0) != 0) break;
    usleep(10 * 1000);
  }
  errno = 0;
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessStartTest, ProgramPathIsFoundWhateverItsCase) {
  fs::copy_file("/bin/true", dir_ / "Lumbrel");
  fs::permissions(dir_ / "Lumbrel", fs::perms::owner_all);
  std::string asked = dir_.string() + "\\LUMBREL";
  std::string error;
  EXPECT_EQ(plat::StartProcess(asked, {}, &error), 1) << error;
  // The record keeps the path as it was asked for, not the spelling found on disk.
  EXPECT_EQ(plat::RecordedProcessStarts().back().path, asked);
}

TEST_F(ProcessStartTest, TheStartedProgramInheritsNoOpenFile) {
  // A file opened without close-on-exec, locked as a project's in-use lock is.
  fs::path lockFile = dir_ / "control";
  int fd = open(lockFile.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // A flock lock belongs to the open file, which an inherited descriptor shares, so it lasts until
  // the last copy is closed. The 30-second sleep keeps the child alive while the lock is tried
  // again.
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(plat::StartProcess("/bin/sleep", {"30"}), 1);
  pid_t sleeper = plat::RecordedProcessStarts().back().pid;
  close(fd);
  // Had the child kept the descriptor, the lock would still be held.
  int again = open(lockFile.c_str(), O_RDWR);
  EXPECT_EQ(flock(again, LOCK_EX | LOCK_NB), 0);
  close(again);
  kill(sleeper, SIGKILL);
  waitpid(sleeper, nullptr, 0);
}

TEST_F(ProcessStartTest, AReplacementStarterIsAskedAndRecorded) {
  std::vector<std::string> seen;
  plat::SetProcessStarter([&](const std::string& path, const std::vector<std::string>& args, std::string* error) {
    seen.push_back(path);
    seen.insert(seen.end(), args.begin(), args.end());
    *error = "refused by test";
    return 0;
  });
  std::string error;
  // The replacement's result and error text go back to the caller unchanged, and the call is still
  // recorded.
  EXPECT_EQ(plat::StartProcess("./Tolvane", {"-x"}, &error), 0);
  EXPECT_EQ(error, "refused by test");
  EXPECT_EQ(seen, (std::vector<std::string>{"./Tolvane", "-x"}));
  ASSERT_EQ(plat::RecordedProcessStarts().size(), 1u);
  EXPECT_EQ(plat::RecordedProcessStarts()[0].error, "refused by test");
}

}  // namespace
