// The vetting reports from the running program: Project > Print Preview
// opens the print options dialog on the open project; Cancel prints
// nothing but keeps the choice, FROM moves TO along, the whole-list reports
// grey the range, and OK shows the chosen report in the page preview.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "sample_program.h"
#include "base/recfile.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/vkeys.h"
#include "project/project.h"
#include "project/project_open.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/picklist.h"
#include "ui/window_table.h"
#include "ui/project_services.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/formula_services.h"

namespace {

namespace am = plat::automation;
using apptest::WriteBytes;

class VettingPrint : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  void OpenDemo() {
    am::OnWindowOpen("Select JOB Code TO OPEN", [](plat::Hwnd) { am::PressKey(plat::kVkReturn); });
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15201));
    am::PumpPending();
    ASSERT_NE(CurrentProject, nullptr);
  }
  void WritePackages() {
    // The test's own three packages in place of the demonstration's.
    SCLIST list(CurrentProject);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    // The last row is only ever cleared, so rows go from the top.
    for (int guard = 0; list.Rows > 1 && guard < 100; ++guard) {
      ASSERT_TRUE(list.GotoRow(1));
      ASSERT_TRUE(list.DeleteRow());
    }
    ASSERT_EQ(list.Rows, 1);
    const char* rows[][2] = {{"EL", "Electrical"}, {"RF", "Roofing"}, {"PT", "Paint & Paper"}};
    for (int i = 0; i < 3; ++i) {
      if (i > 0 || list.Rows != 1) {
        list.ClearRecordBuffer();
        ASSERT_TRUE(list.AddRecord());
      } else {
        ASSERT_TRUE(list.GotoRow(1));
      }
      list.SetCell(list.CurrentRow, 1, rows[i][0]);
      list.SetCell(list.CurrentRow, 2, rows[i][1]);
      list.WriteRecord();
    }
    list.Close();
    VETSHEET sheet(CurrentProject, "RF");
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    ASSERT_TRUE(sheet.GotoRow(1));
    sheet.SetCell(1, sheet.DESCRIPTION, "Tiling");
    sheet.SetCellText("2000", 1, sheet.COST);
    sheet.WriteRecord();
    sheet.Close();
  }
  // Answers the printer choice the first report of the run asks for, with
  // a PDF file in the test folder.
  void AnswerPrinter() {
    am::OnWindowOpen("PrintDialog", [](plat::Hwnd h) { am::PressControl(h, 1); });
    am::OnWindowOpen("FileDialog", [](plat::Hwnd h) {
      am::SetControlText(h, 1152, "vetting.pdf");
      am::PressControl(h, 1);
    });
  }
};

TEST_F(VettingPrint, PreviewRunsThroughTheOptionsDialog) {
  StartModule();
  am::PumpPending();
  OpenDemo();
  WritePackages();
  // Cancelling the printer choice that the first report of the run asks
  // for cancels the print: no options dialog follows.
  bool optionsShown = false;
  int watcher = am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    optionsShown = true;
    am::PressControl(d, 2);
  });
  int printDialogs = 0;
  int cancel = am::OnWindowOpen("PrintDialog", [&](plat::Hwnd h) {
    ++printDialogs;
    am::PressControl(h, 2);
  }, false);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();
  am::RemoveWatcher(cancel);
  EXPECT_EQ(printDialogs, 1);
  am::RemoveWatcher(watcher);
  EXPECT_FALSE(optionsShown);
  AnswerPrinter();
  std::string title, okText, from, to, printerName, paper;
  int allPages = -1;
  int rangeEnabledForList = -1, rangeEnabledForSummary = -1;
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    title = am::GetControl(d, 11).text;
    okText = am::GetControl(d, 1).text;
    from = am::GetControl(d, 12).text;
    to = am::GetControl(d, 13).text;
    rangeEnabledForList = am::GetControl(d, 12).enabled;
    printerName = am::GetControl(d, 14).text;
    paper = am::GetControl(d, 15).text;
    allPages = am::GetControl(d, 16).check;
    am::PressControl(d, 6);
    rangeEnabledForSummary = am::GetControl(d, 12).enabled;
    am::PressControl(d, 2);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();
  EXPECT_NE(title.find("Print Options for 'DEMO'"), std::string::npos) << title;
  EXPECT_EQ(okText, "Preview");
  EXPECT_EQ(from, "Electrical");
  EXPECT_EQ(to, "Paint && Paper");  // "&" shown as itself on a button
  EXPECT_EQ(rangeEnabledForList, 0);
  // The printer chosen in the print dialog, its paper, and all its pages.
  EXPECT_EQ(printerName, "Save as a PDF file");
  EXPECT_FALSE(paper.empty());
  EXPECT_NE(paper, "Unknown");
  EXPECT_EQ(allPages, 1);
  EXPECT_EQ(rangeEnabledForSummary, 1);
  EXPECT_EQ(CurrentProject->VettingReport, 6);
  EXPECT_EQ(am::FindDialog("PrintPreviewModal"), 0u);

  // The next run opens on report 6; FROM picks Roofing and TO follows;
  // OK previews the summary of that one package.
  int checked = 0;
  std::string toAfter;
  bool previewShown = false;
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    checked = am::GetControl(d, 6).check;
    bool picked = false;
    am::SetIdleHook([&]() {
      if (picked) return true;
      for (const auto& e : WindowTable)
        if (dynamic_cast<SELECTFROMLISTWDW*>(e.wdw)) {
          picked = true;
          am::PressKey(plat::kVkDown);
          am::PressKey(plat::kVkReturn);
        }
      return true;
    });
    am::PressControl(d, 12);
    am::SetIdleHook(nullptr);
    toAfter = am::GetControl(d, 13).text;
    am::OnWindowOpen("PrintPreviewToolbarModal", [&](plat::Hwnd bar) {
      previewShown = am::HasText(am::FindDialog("PrintPreviewModal"), "Roofing") &&
                     !am::HasText(am::FindDialog("PrintPreviewModal"), "Electrical");
      am::PressControl(bar, 11);
    });
    am::PressControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(toAfter, "Roofing");
  EXPECT_EQ(CurrentProject->VettingFirst, 2);
  EXPECT_EQ(CurrentProject->VettingLast, 2);
  EXPECT_TRUE(previewShown);
}

}  // namespace
