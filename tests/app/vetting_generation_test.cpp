// "Generate Vetting Sheets" from the main menu of the running program on the
// demonstration project, answered as a user answers the options dialog, the
// choice box and the information boxes.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "sample_program.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "project/project.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/project_services.h"
#include "worksheet/formula_services.h"

using apptest::Exists;
using apptest::WriteBytes;

namespace {

namespace am = plat::automation;

// Runs the real program on the sample folder. StartModule is left to each test, so files can still
// be put in place first; TearDown ends the module before the base class clears up.
class VettingGeneration : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    // A fatal assertion inside the helper returns only from the helper, so SetUp has to check for
    // it before going on.
    if (HasFatalFailure()) return;
    WriteBytes("Estimate.v6", "\"demo\"\r\n");
  }
  void TearDown() override {
    // The watchers hold references to locals of the test body, which are gone by now; a window
    // opening during EndModule must not reach them.
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
};

TEST_F(VettingGeneration, TheMenuCommandGeneratesTheDemonstrationsSheets) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);
  // -1 is neither ticked nor unticked, so a dialog that never opened fails the checks below
  // instead of passing as 0.
  int boxes[3] = {-1, -1, -1}, radio = 0;
  am::OnWindowOpen("VettingOptionsModal", [&](plat::Hwnd d) {
    // Controls 3, 4 and 5 land in boxes[0], [1] and [2].
    for (int i = 0; i < 3; ++i) boxes[i] = am::GetControl(d, 3 + i).check;
    radio = am::GetControl(d, 6).check ? 6 : am::GetControl(d, 7).check ? 7 : 0;
    am::ClickControl(d, 1);
  });
  std::vector<std::string> informed;
  std::vector<int> numberShown;  // the strip's number box as each box opened
  // The false keeps this watcher after its first box: it answers both boxes of this run and both
  // of the second.
  am::OnWindowOpen(
      "InformationModal",
      [&](plat::Hwnd d) {
        informed.push_back(am::GetControl(d, 2).text + "|" + am::GetControl(d, 3).text);
        numberShown.push_back(MainWindow->statusNumber);
        am::ClickControl(d, 1);
      },
      false);
  MainWindow->ShowStatusNumber(0);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15401));
  am::PumpPending();
  // The walk showed its item rows there; its boxes and its end show none.
  EXPECT_EQ(numberShown, (std::vector<int>{0, 0}));
  EXPECT_EQ(MainWindow->statusNumber, 0);
  EXPECT_EQ(boxes[0], 1);
  EXPECT_EQ(boxes[1], 0);
  EXPECT_EQ(boxes[2], 0);
  EXPECT_EQ(radio, 6);
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(informed.size(), 2u);
  EXPECT_EQ(informed[0], "Total amount (including UNVETTED '*' items)|put to vetting sheets = 12,902");
  // Only the part before the '|' is compared; the box's second text is left open.
  EXPECT_EQ(informed[1].substr(0, informed[1].find('|')), "Generation of Vetting Sheets Complete");
  for (const char* code : {"ROOF", "BRICK", "GROUND", "PRELIM", "JOINERY"})
    EXPECT_TRUE(Exists(std::string("data/DEMO.Dir/Vetting/DEMO.") + code)) << code;
  EXPECT_TRUE(Exists("data/DEMO.Dir/ProjectLocked"));
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(CurrentProject->Locked, 1);
  EXPECT_EQ(CurrentProject->SheetsExist, 1);

  // Again: the choice box offers Update, and the stored options serve.
  std::string title;
  am::OnWindowOpen("OptionsModal", [&](plat::Hwnd d) {
    title = am::GetControl(d, 6).text;
    am::ClickControl(d, 4);
    am::ClickControl(d, 1);
  });
  // Should the dialog open after all, it is cancelled so that the run can end, and the flag
  // reports it.
  bool optionsShown = false;
  am::OnWindowOpen("VettingOptionsModal", [&](plat::Hwnd d) {
    optionsShown = true;
    am::ClickControl(d, 2);
  });
  // The same watcher goes on appending here; without this the size would be 4 after the second
  // run.
  informed.clear();
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15401));
  am::PumpPending();
  EXPECT_NE(title.find("Vetting Sheets already exist"), std::string::npos) << title;
  EXPECT_FALSE(optionsShown);
  ASSERT_EQ(informed.size(), 2u);
  EXPECT_EQ(informed[1].substr(0, informed[1].find('|')), "Generation of Vetting Sheets Complete");
}

}  // namespace

namespace {

TEST_F(VettingGeneration, TheOptionsDialogStoresWhatTheUserSetsAndCancelStopsTheRun) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);
  am::OnWindowOpen("VettingOptionsModal", [](plat::Hwnd d) { am::ClickControl(d, 2); });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15401));
  am::PumpPending();
  // Cancel must leave no trace: no stored options, no sheet and the project still unlocked, where
  // a completed run sets Locked to 1.
  EXPECT_FALSE(Exists("data/DEMO.Dir/Vetting/Generate Options"));
  EXPECT_FALSE(Exists("data/DEMO.Dir/Vetting/DEMO.ROOF"));
  EXPECT_EQ(CurrentProject->Locked, 0);

  am::OnWindowOpen("VettingOptionsModal", [](plat::Hwnd d) {
    am::ClickControl(d, 4);  // ignore unquantified items
    am::ClickControl(d, 7);  // all description lines
    am::ClickControl(d, 1);
  });
  am::AnswerWhenOpens("InformationModal", 1, false);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15401));
  am::PumpPending();
  // The boxes start as 1, 0, 0, as the first test shows; clicking control 4 turns the second to 1,
  // giving 1, 1, 0. The last line goes with the choice of control 7 over 6.
  EXPECT_EQ(apptest::ReadBytes("data/DEMO.Dir/Vetting/Generate Options"), "1\n1\n0\n1\n");
  EXPECT_TRUE(Exists("data/DEMO.Dir/Vetting/DEMO.ROOF"));
}

}  // namespace
