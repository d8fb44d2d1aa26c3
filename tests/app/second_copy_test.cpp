// A second copy of the program started in the same program folder with a
// single-copy folder of its own (two users of one installation): when the
// project it would reopen is held by the first copy, it opens nothing, and
// it must leave the first copy's settings in the program folder as they are.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "project/control_lock.h"
#include "sample_program.h"
#include "vetting_driver.h"

namespace {

namespace am = plat::automation;

class SecondCopy : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    apptest::KeepBoxTexts("ErrorMessageModal", errors);
    apptest::WriteBytes("Estimate.v6", "\"demo\"\r\n");
  }
  void TearDown() override {
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  // The program folder's own files (not the data folder, nor the
  // single-copy lock the fixture keeps there) and their bytes.
  static std::map<std::string, std::string> ProgramFolderFiles() {
    std::map<std::string, std::string> files;
    std::vector<plat::FolderEntry> entries;
    plat::ListFolder(".", "*", &entries);
    for (const auto& e : entries)
      if (!e.isFolder && e.name.rfind("Brondel.", 0) != 0) files[e.name] = apptest::ReadBytes(e.name);
    return files;
  }
  // The names whose bytes differ, went or came.
  static std::string Changed(const std::map<std::string, std::string>& was,
                             const std::map<std::string, std::string>& is) {
    std::string list;
    for (const auto& [name, bytes] : was)
      if (!is.count(name) || is.at(name) != bytes) list += " " + name;
    for (const auto& [name, bytes] : is)
      if (!was.count(name)) list += " " + name + "(new)";
    return list;
  }
  std::vector<std::string> errors;
};

TEST_F(SecondCopy, ACopyRefusedItsProjectLeavesTheOpenProjectsListAndSettingsAlone) {
  // The first copy holds the project for a command of its own.
  CONTROLLOCK first;
  ASSERT_EQ(first.Take("data/DEMO.Dir/DEMO.Control", CONTROLLOCK::kExclusive), 1);
  const auto before = ProgramFolderFiles();
  ASSERT_EQ(before.at("Estimate.v6"), "\"demo\"\r\n");
  StartModule();
  am::PumpPending();
  EXPECT_EQ(CurrentProject, nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Cannot OPEN|"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Project in USE|"), std::string::npos) << errors[0];
  EndModule();
  EXPECT_EQ(ProgramFolderFiles(), before);
  // The first copy's next start still finds its project.
  first.Release();
  errors.clear();
  StartModule();
  am::PumpPending();
  EXPECT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty());
}

// The real program started as a second copy beside this one (its own
// single-copy folder, as another user's would be): whether the project it
// reopens is held for a command of the first copy or not, it deletes none
// of the first copy's work files and leaves the open-projects list to the
// first. Its report says whether it opened the project.
TEST_F(SecondCopy, ARealSecondCopyLeavesTheFirstCopysWorkFilesAndList) {
  const std::string program = startFolder + "/../brondel";
  if (!apptest::Exists(program)) GTEST_SKIP() << "the program is not built beside the tests";
  struct CASE {
    bool heldForACommand;
    const char* opened;  // the second copy's report
  };
  for (const CASE& c : {CASE{true, "open-projects=0"}, CASE{false, "open-projects=1"}}) {
    SCOPED_TRACE(c.heldForACommand ? "held for a command" : "open in the first copy");
    errors.clear();
    StartModule();
    am::PumpPending();
    ASSERT_NE(CurrentProject, nullptr);
    CONTROLLOCK command;
    if (c.heldForACommand) {
      // The first copy's own command holds the project alone.
      CurrentProject->Unlock();
      ASSERT_EQ(command.Take("data/DEMO.Dir/DEMO.Control", CONTROLLOCK::kExclusive), 1);
    }
    // The first copy's work files, in use while it runs.
    apptest::WriteBytes("w1.tmp", "undo");
    apptest::WriteBytes("1.transfer", "staged");
    mkdir("celldir", 0755);
    apptest::WriteBytes("celldir/cell1", "cell");
    const auto before = ProgramFolderFiles();
    char other[] = "/tmp/brondel-other-XXXXXX";
    ASSERT_NE(mkdtemp(other), nullptr);
    const std::string report = std::string(other) + "/report";
    const std::string cmd = "BRONDEL_BACKEND=headless BRONDEL_SINGLE_COPY_DIR='" + std::string(other) +
                            "' BRONDEL_SMOKE_EXIT_AFTER_MS=800 BRONDEL_SMOKE_REPORT='" + report + "' timeout 60 '" +
                            program + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    const std::string said = apptest::ReadBytes(report);
    std::system(("rm -rf '" + std::string(other) + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(said.find(c.opened), std::string::npos) << said;
    EXPECT_NE(said.find("folder-keeper=0"), std::string::npos) << said;
    EXPECT_TRUE(apptest::Exists("celldir/cell1"));
    EXPECT_EQ(Changed(before, ProgramFolderFiles()), "");
    command.Release();
    EndModule();
    // The first copy, the folder's keeper, records its project at exit.
    EXPECT_NE(apptest::ReadBytes("Estimate.v6").find("DEMO"), std::string::npos);
    EXPECT_TRUE(errors.empty()) << errors[0];
    std::system("rm -rf celldir w1.tmp 1.transfer");
  }
}

// A copy that opened its projects and closed them all still records that
// none is open: the next start opens none.
TEST_F(SecondCopy, ACopyThatClosedEveryProjectItOpenedStillForgetsThem) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);
  ProjectServices().CloseProject(CurrentProject);
  EndModule();
  EXPECT_FALSE(apptest::Exists("Estimate.v6"));
}

}  // namespace
