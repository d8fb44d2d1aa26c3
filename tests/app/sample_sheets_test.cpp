// The sample's vetting sheets in the running program's first window on a
// 1280x1024 screen: without scrolling a sheet shows the reference, the
// description, the quantity, the estimate's rate and cost and the first
// subcontractor's rate, amount and tag, on OFFICE's sheets as the sample
// carries them and on DEMO's as generation makes them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/vkeys.h"
#include "project/project_host.h"
#include "project/project_services.h"
#include "support/fixture_builder.h"
#include "support/sample_quotes.h"
#include "ui/window_table.h"
#include "vetting_driver.h"
#include "worksheet/clip_services.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws_services.h"

namespace {

namespace am = plat::automation;

class SampleSheets : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    int width = 0, height = 0;
    fixture::SampleDesktop(width, height);
    plat::StopPlatform();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, width, height));
    am::UseManualClock();
    ResetWindowTable();
    am::OnWindowOpen(
        "InformationModal", [](plat::Hwnd d) { am::PressControl(d, 1); }, false);
  }
  void TearDown() override {
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  // The program folder as `./run` prepares it: the sample data, OFFICE's
  // sheets generated and quoted; DEMO in the tests' layout when asked.
  void WriteSampleFolder(bool demoAsSample = true) {
    UseProjectServices(nullptr);
    mkdir("data", 0755);
    apptest::WriteBytes("WINDOWS.QMX", apptest::kConfiguredSystemFile);
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE("Windows.def", &p, &v, 0);
    apptest::WriteBytes("Tolvane.Preferences", apptest::kConfiguredPreferences);
    char cwd[600];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    const std::string data = std::string(cwd) + "/data/";
    RECORDINGSERVICES services;
    RECORDINGPROJECTHOST host;
    RECORDINGCLIPSERVICES clip;
    SetWsServices(&services);
    {
      fixture::FIXTUREBUILDER builder(data, std::string(cwd) + "/");
      SetFormulaServices(&builder.Services);
      ASSERT_TRUE(builder.WriteDemonstration(demoAsSample));
      ASSERT_TRUE(builder.WriteOffice());
    }
    SetProjectHost(&host);
    SetClipServices(&clip);
    InstallProjectServices();
    const fixture::SAMPLEGENERATION run = fixture::GenerateAndQuote(data, "OFFICE");
    SetFormulaServices(nullptr);
    SetClipServices(nullptr);
    SetProjectHost(nullptr);
    SetWsServices(nullptr);
    ASSERT_EQ(run.Generated, 1);
  }
  // Project > Open, the job found by typing its code in the chooser.
  void OpenJob(const std::string& job) {
    StartModule();
    am::PumpPending();
    am::OnWindowOpen("Select JOB Code TO OPEN", [job](plat::Hwnd) {
      am::TypeText(job);
      am::PressKey(plat::kVkReturn);
    });
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15201));
    am::PumpPending();
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(std::string(CurrentProject->JobCodeText), job);
  }
  // Whether the sheet chosen `down` rows below the first shows, from its
  // first column on, every column up to the first subcontractor's tag.
  void ExpectFirstSubbyShown(int down, const std::string& code, bool shown) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(apptest::ChooseVettingSheet(down));
    VSWDW* w = apptest::VettingWindowOf(code);
    ASSERT_NE(w, nullptr);
    VETSHEET& s = *w->VetSheet;
    ASSERT_GT(s.Rows, 1);
    EXPECT_EQ(s.FirstColumn, 1);
    const int tag = s.SubbyTagColumn(1);
    ASSERT_GT(tag, s.COST);
    for (int c = 1; c <= tag; ++c) EXPECT_FALSE(w->ColumnHidden(c)) << c;
    EXPECT_EQ(w->LastShownColumn >= tag, shown) << "last column shown " << w->LastShownColumn;
    // Every column of the subcontractor's triple is whole, not cut at the
    // window's edge: its button and caption are drawn over the three.
    EXPECT_TRUE(apptest::ButtonShown(w, 200));
  }
};

TEST_F(SampleSheets, OfficeSheetsShowTheFirstSubcontractorBesideTheEstimate) {
  WriteSampleFolder();
  if (HasFatalFailure()) return;
  OpenJob("OFFICE");
  if (HasFatalFailure()) return;
  // Roofing, brickwork (with its workups' resource lines), joinery.
  ExpectFirstSubbyShown(4, "ROOF", true);
  ExpectFirstSubbyShown(3, "BRICK", true);
  ExpectFirstSubbyShown(7, "JOINERY", true);
}

TEST_F(SampleSheets, DemoSheetsGeneratedInTheProgramShowItInTheSampleLayoutOnly) {
  for (const bool sample : {true, false}) {
    SCOPED_TRACE(sample ? "the sample's DEMO" : "the tests' DEMO");
    if (TheSystem) EndModule();
    ResetWindowTable();
    // A fresh folder: no projects of the last run reopened.
    ASSERT_EQ(std::system("rm -rf data Estimate.v6"), 0);
    WriteSampleFolder(sample);
    if (HasFatalFailure()) return;
    OpenJob("DEMO");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(apptest::GenerateVettingSheets());
    ASSERT_NE(CurrentProject, nullptr);
    ExpectFirstSubbyShown(0, "ROOF", sample);
  }
}

}  // namespace
