// The backup on close in the running program: the preferences ask for the
// backup dialog, the user ticks "Compress Project Backup" and names the
// target in the save dialog, and the archive is written there; a second
// close cancelled in the dialog writes nothing.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "project/open_projects.h"
#include "project/project.h"
#include "project/project_restore.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/project_services.h"
#include "ui/system_settings.h"
#include "worksheet/formula_services.h"

using apptest::WriteBytes;

namespace {

namespace am = plat::automation;

// The preferences: back up on close, ask first, folder copies; backups in
// "backups\" of the program folder.
constexpr char kBackupPreferences[] =
    "1\r\nbackups\\\r\nbackups\\\r\n0\r\n0\r\n0\r\nHelp\\\r\n1\r\n1\r\n0\r\n0\r\n\r\n4\r\n0\r\n0\r\n";

class ProjectBackupInProgram : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    UseProjectServices(nullptr);
    mkdir("data", 0755);
    mkdir("backups", 0755);
    WriteBytes("WINDOWS.QMX", apptest::kConfiguredSystemFile);
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE("Windows.def", &p, &v, 0);
    WriteBytes("Tolvane.Preferences", kBackupPreferences);
    {
      char cwd[600];
      ASSERT_TRUE(getcwd(cwd, sizeof cwd));
      fixture::FIXTUREBUILDER builder(std::string(cwd) + "/data/", std::string(cwd) + "/");
      ASSERT_TRUE(builder.WriteDemonstration());
    }
    SetFormulaServices(nullptr);
  }
  void TearDown() override {
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  // Opens DEMO and marks it changed, with its own switch to back up on.
  PROJECT* OpenChanged() {
    if (!ProjectServices().OpenProject("DEMO", 1)) return nullptr;
    PROJECT* p = CurrentProject;
    p->Changed = 1;
    p->BackupOnClose = 1;
    return p;
  }
};

TEST_F(ProjectBackupInProgram, TheCloseAsksThenWritesTheArchiveWhereTheUserSaid) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(OpenChanged(), nullptr);
  std::string shownJob;
  am::OnWindowOpen("BackupProjectModal", [&](plat::Hwnd d) {
    shownJob = am::GetControl(d, 3).text;
    am::ClickControl(d, 4);  // Compress Project Backup
    am::ClickControl(d, 1);
  });
  am::OnWindowOpen("FileDialog", [&](plat::Hwnd d) {
    am::SetControlText(d, 1152, "Before the tender");
    am::ClickControl(d, 1);
  });
  am::AnswerWhenOpens("InformationModal", 1);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203));  // Project > Close Project
  am::PumpPending();
  EXPECT_EQ(shownJob, "DEMO");
  EXPECT_EQ(CurrentProject, nullptr);
  ASSERT_TRUE(std::filesystem::exists("backups/Before the tender.backup"));
  EXPECT_EQ(CheckBackupArchive("backups/Before the tender.backup"), "");
  // This one backup was an archive; the preference still says folder copy.
  EXPECT_EQ(Preferences().backupKind, 0);

  ASSERT_NE(OpenChanged(), nullptr);
  am::AnswerWhenOpens("BackupProjectModal", 2);  // Cancel
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203));
  am::PumpPending();
  EXPECT_EQ(CurrentProject, nullptr);
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator("backups")) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 1);

  // The restore asks for the file in the restore folder and brings the
  // project back.
  std::filesystem::rename("data/DEMO.Dir", "DEMO.gone");
  std::string folderShown;
  am::OnWindowOpen("FileDialog", [&](plat::Hwnd d) {
    folderShown = am::GetControl(d, 1088).text;
    am::SetControlText(d, 1152, "Before the tender.backup");
    am::ClickControl(d, 1);
  });
  std::string said;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd d) {
    said = am::GetControl(d, 2).text;
    am::ClickControl(d, 1);
  });
  EXPECT_EQ(RestoreProject(), 1);
  am::PumpPending();
  EXPECT_NE(folderShown.find("backups"), std::string::npos) << folderShown;
  EXPECT_NE(said.find("Restore Successful"), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::exists("data/DEMO.Dir/DEMO.Control"));
  EXPECT_EQ(CurrentProject, nullptr);
}

}  // namespace
