// The project command groups as a menu that carries them reaches them: one
// operation per item, nothing without a current project where the group
// says so, the open projects listed from item 23 and picked by it, and the
// vetting group through the vetting commands.
#include "project/project_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/menu.h"
#include "project/control_lock.h"
#include "project/open_projects.h"
#include "project/project_backup.h"
#include "project/project_open.h"
#include "project/vetting_commands.h"
#include "project_fixture.h"
#include "ui/menu.h"
#include "ui/project_services.h"
#include "ui/window_table.h"

namespace projecttest {
namespace {

class CommandsTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    WriteDemo();
    host.Data = root;
    SetProjectServices(&ProjectLayerServices());
    SetVettingCommands(&vetting);
    // Outside the data folder: a backup never goes into it.
    backups.Folder = root.substr(0, root.size() - 1) + "-backups/";
    std::filesystem::create_directories(backups.Folder);
    SetBackupHost(&backups);
  }
  void TearDown() override {
    SetBackupHost(nullptr);
    std::filesystem::remove_all(backups.Folder);
    SetVettingCommands(nullptr);
    SetProjectServices(nullptr);
    QuitRequested = 0;
    ProjectTest::TearDown();
  }
  // A second project "B" next to DEMO.
  void WriteSecond() {
    builder->CreateProject("B", "Second", "", true);
    builder->Projects.clear();
    InstallProjectServices();
  }
  RECORDINGVETTINGCOMMANDS vetting;
  RECORDINGBACKUPHOST backups;
};

TEST_F(CommandsTest, ProjectMenuItemsThreeToTwelveDoNothingWithoutAProject) {
  services.Clear();
  for (int item = 3; item <= 12; ++item) ProjectMenuCommand(kProjectMenuGroup, item);
  EXPECT_TRUE(services.Calls.empty());
  EXPECT_TRUE(host.Prompts.empty());
  EXPECT_TRUE(host.Steps.empty());
  // Item 2 chooses from the job list and opens the choice; 21 asks to quit.
  host.Choices = {"DEMO"};
  ProjectMenuCommand(kProjectMenuGroup, 2);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_STREQ(CurrentProject->JobCodeText, "DEMO");
  EXPECT_EQ(host.Prompts.back(), "TO OPEN");
  ProjectMenuCommand(kProjectMenuGroup, 21);
  EXPECT_EQ(QuitRequested, 1);
  // Item 6 closes the current project.
  ProjectMenuCommand(kProjectMenuGroup, 6);
  EXPECT_EQ(CurrentProject, nullptr);
}

TEST_F(CommandsTest, OpenProjectsAreListedFromItem23InSlotOrderAndPickedByTheirItem) {
  WriteSecond();
  ASSERT_TRUE(OpenProjectCode("DEMO", 1));
  PROJECT* demo = CurrentProject;
  ASSERT_TRUE(OpenProjectCode("B", 1));
  PROJECT* b = CurrentProject;
  // B moves from slot 1 to slot 2: the slots are not compacted.
  ASSERT_EQ(OpenProjects[1], b);
  OpenProjects[1] = nullptr;
  OpenProjects[2] = b;
  b->Slot = 2;

  // A group 202 drop-down of 22 items and two stale project items.
  auto drop = std::make_unique<plat::Menu>();
  for (int i = 1; i <= 24; ++i) drop->Append(kProjectMenuGroup * 100 + i, "item " + std::to_string(i));
  MENU menu;
  menu.Borrow(drop.get());
  RefreshOpenProjectsMenu(&menu);
  ASSERT_EQ(drop->Count(), 24);
  char text[60];
  EXPECT_STREQ(menu.GetItemText(kProjectMenuGroup, 23, text), "DEMO");
  EXPECT_STREQ(menu.GetItemText(kProjectMenuGroup, 24, text), "B");
  EXPECT_FALSE(drop->FindById(20223)->checked);
  EXPECT_TRUE(drop->FindById(20224)->checked);
  EXPECT_NE(std::find(host.Steps.begin(), host.Steps.end(), "tabs"), host.Steps.end());

  ProjectMenuCommand(kProjectMenuGroup, 23);
  EXPECT_EQ(CurrentProject, demo);
  ProjectMenuCommand(kProjectMenuGroup, 24);
  EXPECT_EQ(CurrentProject, b);
  ProjectMenuCommand(kProjectMenuGroup, 25);
  EXPECT_EQ(CurrentProject, b);
  menu.Borrow(nullptr);
}

// The export items reach their operations: each asks its own question or
// writes its own file, and none marks the project changed unless it imported.
TEST_F(CommandsTest, ExportItemsReachTheirOperations) {
  ASSERT_TRUE(OpenProjectCode("DEMO", 1));
  PROJECT* p = CurrentProject;
  RECORDINGBACKUPHOST files;
  SetBackupHost(&files);
  p->Changed = 0;
  p->Command(7);
  p->Command(8);
  ASSERT_EQ(files.Steps.size(), 2u);
  EXPECT_EQ(files.Steps[0].rfind("save Dataset Name DEMO in ", 0), 0u) << files.Steps[0];
  EXPECT_EQ(files.Steps[1].rfind("open *.* in ", 0), 0u) << files.Steps[1];
  EXPECT_EQ(p->Changed, 0);
  SetBackupHost(nullptr);
  p->Command(15);
  ASSERT_FALSE(host.Steps.empty());
  EXPECT_EQ(host.Steps.back(), "account export");
  services.Clear();
  p->Command(19);
  EXPECT_TRUE(std::filesystem::exists(Folder("DEMO") + "DEMO.xml"));
  EXPECT_EQ(services.Texts("inform").size(), 1u);
  p->Command(17);
  EXPECT_EQ(p->LockMode, CONTROLLOCK::kShared);
}

TEST_F(CommandsTest, ProjectCommandGroupRunsExactlyOneOperationPerItem) {
  ASSERT_TRUE(OpenProjectCode("DEMO", 1));
  PROJECT* p = CurrentProject;
  for (int item : {1, 3, 6, 9, 11, 14, 18, 20}) {
    services.Clear();
    p->Command(item);
    EXPECT_TRUE(services.Calls.empty()) << item;
  }

  // The defaults: the dialog, then DEFAULTS written and both flags gone.
  WriteBytes(Folder() + "NoDistributions", "0\r\n0\r\n");
  WriteBytes(Folder() + "NoCollectResources", "0\r\n0\r\n");
  std::snprintf(p->Defaults.Title, sizeof p->Defaults.Title, "%s", "Retitled");
  p->Changed = 0;
  p->Command(5);
  EXPECT_EQ(host.Steps.back(), "defaults");
  EXPECT_NE(ReadBytes(Folder() + "DEMO.DEFAULTS").find("Retitled"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Folder() + "NoDistributions"));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "NoCollectResources"));
  EXPECT_EQ(p->Changed, 1);

  // Restore asks for the backup to restore; cancelling restores nothing.
  backups.OpenPaths = {""};
  p->Command(13);
  EXPECT_TRUE(backups.OpenPaths.empty());
  EXPECT_EQ(CurrentProject, p);

  // The estimate as a CITE bill.
  p->Command(19);
  EXPECT_TRUE(plat::Exists(Folder() + "DEMO.xml"));

  // A backup keeps the project open in the shared hold: another copy of the
  // suite can open it but not take it whole.
  p->Command(12);
  EXPECT_TRUE(std::filesystem::exists(backups.Folder + "DEMO Sat 19 Dec 2026.Dir"));
  EXPECT_EQ(p->LockMode, CONTROLLOCK::kShared);
  {
    CONTROLLOCK reader, writer;
    EXPECT_EQ(reader.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kShared), 1);
    reader.Release();
    EXPECT_EQ(writer.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kExclusive), 0);
  }

  // The area sheet: made over <job>.Area, kind 13; without a window it is
  // not kept.
  p->Changed = 0;
  p->Command(16);
  EXPECT_EQ(p->Changed, 1);
  EXPECT_EQ(p->AreaSheet, nullptr);
}

TEST_F(CommandsTest, VettingGroupReachesTheVettingCommandsAndErasingClearsTheSheetsFlag) {
  ASSERT_TRUE(OpenProjectCode("DEMO", 1));
  PROJECT* p = CurrentProject;
  for (int item = 0; item <= 10; ++item) p->VettingCommand(item);
  ASSERT_EQ(vetting.Calls.size(), 5u);
  const char* expected[] = {"edit list", "generate", "select", "accept", "erase"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(vetting.Calls[i].what, expected[i]);
    EXPECT_EQ(vetting.Calls[i].project, p);
  }
  p->SheetsExist = 1;
  vetting.EraseAnswer = 0;
  p->VettingCommand(9);
  EXPECT_EQ(p->SheetsExist, 1);
  vetting.EraseAnswer = 1;
  p->VettingCommand(9);
  EXPECT_EQ(p->SheetsExist, 0);

  // The report items of the project menu group pass their item on.
  vetting.Calls.clear();
  ProjectMenuCommand(kProjectMenuGroup, 15);
  ProjectMenuCommand(kProjectMenuGroup, 16);
  ASSERT_EQ(vetting.CallsOf("print").size(), 2u);
  EXPECT_EQ(vetting.CallsOf("print")[0].item, 15);
  EXPECT_EQ(vetting.CallsOf("print")[1].item, 16);
}

TEST_F(CommandsTest, RaisingTheProjectWindowNeedsACurrentProjectWithAWindow) {
  EXPECT_EQ(ActivateProjectWindow(), 0);
  ASSERT_TRUE(OpenProjectCode("DEMO", 1));
  EXPECT_EQ(ActivateProjectWindow(), 0);  // opened from the menu: no window of its own
}

}  // namespace
}  // namespace projecttest
