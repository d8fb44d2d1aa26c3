// A second copy of the program started in the same program folder with a
// single-copy folder of its own (two users of one installation): when the
// project it would reopen is held by the first copy, it opens nothing, and
// it must leave the first copy's settings in the program folder as they are.
#include <unistd.h>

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
