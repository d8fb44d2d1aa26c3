// The project command groups as a menu that carries them reaches them: one
// operation per item, nothing without a current project where the group
// says so, the open projects listed from item 23 and picked by it, and the
// vetting group through the vetting commands.
#include "project/project_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/menu.h"
#include "project/open_projects.h"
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
  }
  void TearDown() override {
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

TEST_F(CommandsTest, ProjectCommandGroupRunsExactlyOneOperationPerItem) {
  ASSERT_TRUE(OpenProjectCode("DEMO", 1));
  PROJECT* p = CurrentProject;
  struct CASE {
    int item;
    const char* status;  // the one status text of an operation not in the program, "" none
  } missing[] = {
      {7, "Export Clip Files"},      {8, "Import Clip Files"},       {13, "Restore Project"},
      {15, "Export Account Codes"},  {17, "Explode All Composites"}, {19, "Export CITE"},
  };
  for (const CASE& c : missing) {
    SCOPED_TRACE(c.item);
    services.Clear();
    p->Changed = 0;
    p->Command(c.item);
    ASSERT_EQ(services.Calls.size(), 1u);
    EXPECT_EQ(services.Texts("status")[0], std::string("1:") + c.status + ": not available in this release");
    EXPECT_EQ(p->Changed, 0);
  }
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
