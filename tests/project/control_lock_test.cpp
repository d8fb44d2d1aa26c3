// The in-use lock across two real processes: the test program starts a
// copy of itself that takes a hold on the same control file and reports
// whether it got it, holding it until told to let go.
#include "project/control_lock.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/recfile.h"
#include "project_fixture.h"

extern char** environ;

namespace {

// Child mode: BRONDEL_LOCK_CHILD="<mode>:<path>". Prints 1 or 0 and keeps
// the hold until its input ends.
int RunLockChildIfAsked() {
  const char* ask = std::getenv("BRONDEL_LOCK_CHILD");
  if (!ask) return 0;
  int mode = ask[0] - '0';
  CONTROLLOCK lock;
  int got = lock.Take(ask + 2, mode);
  std::printf("%d\n", got);
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  std::_Exit(0);
}
const int kChildRan = RunLockChildIfAsked();

// A second process holding (or trying to hold) the lock.
class OTHERPROCESS {
 public:
  OTHERPROCESS(const std::string& path, int mode) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string env = "BRONDEL_LOCK_CHILD=" + std::to_string(mode) + ":" + path;
    std::vector<char*> envp;
    envp.push_back(env.data());
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "BRONDEL_LOCK_CHILD=", 19) != 0) envp.push_back(*e);
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    char buf[4] = {};
    if (pid_ > 0 && read(out[0], buf, 2) > 0) result_ = buf[0] - '0';
    close(out[0]);
  }
  ~OTHERPROCESS() {
    if (toChild_ >= 0) close(toChild_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // 1 when the other process holds the lock, 0 refused, -1 not started.
  int Got() const { return result_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int result_ = -1;
};

class ControlLockTest : public projecttest::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    std::filesystem::create_directories(Folder("JOB"));
    projecttest::WriteBytes(Folder("JOB") + "JOB.Control", "Version 6 Release 2.408\r\n");
    project = std::make_unique<PROJECT>("JOB", root.c_str());
  }
  std::string ControlPath() { return Folder("JOB") + "JOB.CONTROL"; }
  std::unique_ptr<PROJECT> project;
};

TEST_F(ControlLockTest, SharedHoldsCoexistAndKeepExclusiveOut) {
  ASSERT_EQ(kChildRan, 0);
  ASSERT_TRUE(project->Lock(CONTROLLOCK::kShared));
  EXPECT_EQ(project->LockMode, 3);
  {
    OTHERPROCESS reader(ControlPath(), CONTROLLOCK::kShared);
    EXPECT_EQ(reader.Got(), 1);
    OTHERPROCESS writer(ControlPath(), CONTROLLOCK::kExclusive);
    EXPECT_EQ(writer.Got(), 0);
    // This process's exclusive request fails against the other reader and
    // keeps its own shared hold.
    EXPECT_FALSE(project->Lock(CONTROLLOCK::kExclusive));
    EXPECT_EQ(project->LockMode, 3);
    PROJECT::ReportInUse(3);
    EXPECT_EQ(services.Texts("error").back(), "Cannot PROCEED,Project in USE");
  }
  OTHERPROCESS writer(ControlPath(), CONTROLLOCK::kExclusive);
  EXPECT_EQ(writer.Got(), 0);  // our shared hold is still there
}

TEST_F(ControlLockTest, ExclusiveHoldKeepsEveryoneOut) {
  ASSERT_TRUE(project->Lock(CONTROLLOCK::kExclusive));
  OTHERPROCESS reader(ControlPath(), CONTROLLOCK::kShared);
  EXPECT_EQ(reader.Got(), 0);
  ASSERT_TRUE(project->Lock(CONTROLLOCK::kShared));
  OTHERPROCESS second(ControlPath(), CONTROLLOCK::kShared);
  EXPECT_EQ(second.Got(), 1);
}

TEST_F(ControlLockTest, HoldSurvivesOpeningAndClosingTheControlFileAgain) {
  ASSERT_TRUE(project->Lock(CONTROLLOCK::kShared));
  // The backup and the release read open and close the same file.
  for (int i = 0; i < 3; ++i) {
    RECFILE f;
    ASSERT_TRUE(f.Open(ControlPath().c_str(), RF_READ));
    char line[100];
    f.ReadLine(line, sizeof line);
    f.Close();
  }
  EXPECT_DOUBLE_EQ(projectfiles::ReadRelease(ControlPath()), 2.408);
  OTHERPROCESS writer(ControlPath(), CONTROLLOCK::kExclusive);
  EXPECT_EQ(writer.Got(), 0);
}

TEST_F(ControlLockTest, ReleasingAndTheSameModeAgain) {
  ASSERT_TRUE(project->Lock(CONTROLLOCK::kShared));
  EXPECT_TRUE(project->Lock(CONTROLLOCK::kShared));  // already held: nothing reopened
  ASSERT_TRUE(project->Lock(0));
  EXPECT_EQ(project->LockMode, 0);
  OTHERPROCESS writer(ControlPath(), CONTROLLOCK::kExclusive);
  EXPECT_EQ(writer.Got(), 1);
  // The other process holds it exclusively now: our shared request fails.
  EXPECT_FALSE(project->Lock(CONTROLLOCK::kShared));
  EXPECT_EQ(project->LockMode, 0);
  ProjectLockingEnabled = 0;
  EXPECT_TRUE(project->Lock(CONTROLLOCK::kShared));
  ProjectLockingEnabled = 1;
}

TEST_F(ControlLockTest, TwoProjectObjectsInOneProcessSeeEachOther) {
  PROJECT other("JOB", root.c_str());
  ASSERT_TRUE(project->Lock(CONTROLLOCK::kShared));
  ASSERT_TRUE(other.Lock(CONTROLLOCK::kShared));
  EXPECT_FALSE(other.Lock(CONTROLLOCK::kExclusive));
  EXPECT_EQ(other.LockMode, 3);
  project->Unlock();
  EXPECT_TRUE(other.Lock(CONTROLLOCK::kExclusive));
}

TEST_F(ControlLockTest, InUseTexts) {
  for (int reason : {1, 2, 3}) PROJECT::ReportInUse(reason);
  EXPECT_EQ(services.Texts("error"), (std::vector<std::string>{"Cannot OPEN,Project in USE",
                                                               "Cannot EDIT this File for,Project in USE",
                                                               "Cannot PROCEED,Project in USE"}));
}

}  // namespace
