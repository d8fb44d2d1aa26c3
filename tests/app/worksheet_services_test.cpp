// The lower layers' messages, progress, choices and report texts reach the
// running program's boxes, status strip and system file once start-up has
// put its services in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/startup.h"
#include "app/sysfile.h"
#include "print/print_services.h"
#include "print/printer_defaults.h"
#include "ui/system_settings.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/help.h"
#include "platform/process.h"
#include "platform/single_copy.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/services.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/clip_reader.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws_services.h"
#include "vetting/vetting_host.h"
#include "wswindow/window_project.h"

namespace {

namespace am = plat::automation;

// Starts the program on settings files written beforehand, then calls the service objects directly
// and checks what comes out in a box, a status line, a wait count or a returned text. Where a call
// opens a dialog, the test first registers a watcher on that dialog's template name; the watcher
// presses the buttons, and the service call returns the outcome. Counters and texts captured by
// the watchers show that the dialog really opened and what it displayed.
class WorksheetServices : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    // Drops any frame services set earlier, so that the ones the tests meet are those StartModule
    // puts in.
    SetFrameServices(nullptr);
    mkdir("data", 0755);
    apptest::WriteBytes("WINDOWS.QMX", apptest::kConfiguredSystemFile);
    // With its settings files in place, start-up asks nothing.
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE("Windows.def", &p, &v, 0);
    apptest::WriteBytes("Tolvane.Preferences", apptest::kConfiguredPreferences);
    StartModule();
    // Messages queued during start-up are handled here, before a test registers its watchers.
    am::PumpPending();
  }
  void TearDown() override {
    // TheSystem is null when start-up did not get that far, and then there is nothing to end.
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  // Counts how often a box of that template opened, answering it with id.
  int Answer(const char* name, int id, int* opened) {
    // The lambda outlives this call, so it copies the id and the pointer; the counter behind the
    // pointer must live as long as the watcher. The returned number is what RemoveWatcher takes.
    return am::OnWindowOpen(name, [=](plat::Hwnd h) {
      ++*opened;
      am::PressControl(h, id);
    }, false);
  }
};

TEST_F(WorksheetServices, BoxesStatusAndWaitGoThroughTheFrame) {
  int errors = 0, confirms = 0;
  Answer("ErrorMessageModal", 1, &errors);
  Services().ShowError("Data File Corrupted,Cannot Continue");
  EXPECT_EQ(errors, 1);

  int yes = Answer("ConfirmModal", 1, &confirms);
  EXPECT_EQ(Services().Confirm("Delete the rows?"), 1);
  // Without this the watcher pressing 1 would still be there to answer the second question, which
  // must get button 2.
  am::RemoveWatcher(yes);
  Answer("ConfirmModal", 2, &confirms);
  EXPECT_EQ(Services().Confirm("Delete the rows?"), 0);
  EXPECT_EQ(confirms, 2);

  Services().StatusLine(2, "Recalculating row 5");
  EXPECT_STREQ(MainWindow->statusLines[1], "Recalculating row 5");

  Services().BeginWait();
  EXPECT_EQ(TheSystem->GetWaitCount(), 1);
  EXPECT_TRUE(Services().WaitActive());
  Services().EndWait();
  // Back at 0, which also shows that start-up left no wait open.
  EXPECT_EQ(TheSystem->GetWaitCount(), 0);
  EXPECT_FALSE(Services().AbortRequested());
}

TEST_F(WorksheetServices, TheThreeWayChoiceReturnsTheOptionOrCancel) {
  int opened = 0;
  int first = am::OnWindowOpen("OptionsModal", [&](plat::Hwnd h) {
    ++opened;
    // Control 3 selects the first option and control 1 accepts it, so the box returns 1.
    am::PressControl(h, 3);
    am::PressControl(h, 1);
  });
  EXPECT_EQ(ClipServices().OptionsBox("Data File errors have been found,What do you want to do",
                                      "List/Fix then Exit Program,List/Fix and Proceed"), 1);
  am::RemoveWatcher(first);
  am::OnWindowOpen("OptionsModal", [&](plat::Hwnd h) {
    ++opened;
    am::PressControl(h, 2);
  });
  // Cancelling gives 0, which stays distinct from the first option's 1.
  EXPECT_EQ(ClipServices().OptionsBox("Data File errors have been found,What do you want to do",
                                      "List/Fix then Exit Program,List/Fix and Proceed"), 0);
  EXPECT_EQ(opened, 2);
}

TEST_F(WorksheetServices, TheImportDialogRunsOnTheReader) {
  apptest::WriteBytes("in.csv", "\"A1\",\"wall\",\r\n\"B2\",\"roof\",\r\n");
  int opened = 0;
  std::string shown;
  am::OnWindowOpen("ImportClipfileModal", [&](plat::Hwnd h) {
    ++opened;
    shown = am::GetControl(h, 6).text;
    am::PressControl(h, 2);
  });
  // The constructor itself runs the dialog, so the watcher has to be registered before this line.
  CLIPREADER reader("in.csv", "", nullptr, 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(shown, "A1");
  EXPECT_EQ(reader.RecordCount, 2);
  // The result is the id of the button pressed, 2; the two records were counted all the same.
  EXPECT_EQ(reader.Result, 2);
}

TEST_F(WorksheetServices, ReportHeadersNameTheSystemFilesCompany) {
  EXPECT_EQ(PrintServices().CompanyName(), "Acme");
}

}  // namespace

namespace {

TEST_F(WorksheetServices, WorksheetWindowsRunTheCalculatorModally) {
  int opened = 0;
  am::OnWindowOpen("CalculatorModal", [&](plat::Hwnd h) {
    ++opened;
    // The close is posted, not sent, so it is handled after the watcher has returned.
    plat::PostMessage(h, plat::kWmClose, 0, 0);
  });
  std::string result;
  EXPECT_EQ(WindowHost().RunCalculator(result), 1);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(result, "0");  // the display as the calculator closed
}

}  // namespace

namespace {

// Import from and Export to Clipfile start in the clip-file folder the
// start-up made (the data folder's "Clipfiles"), not among the job files of
// the data folder; afterwards in the folder last used.
TEST_F(WorksheetServices, ClipFileChoosersStartInTheClipFileFolder) {
  ASSERT_NE(System(), nullptr);
  const std::string clip = System()->clipFolder;
  ASSERT_NE(clip.find("Clipfiles"), std::string::npos) << clip;
  struct Chooser {
    const char* what;
    std::function<int(std::string&)> run;
  };
  const std::vector<Chooser> choosers = {
      {"worksheet import", [](std::string& p) { return WindowHost().ChooseImportFile(p); }},
      {"worksheet export", [](std::string& p) { return WindowHost().ChooseExportFile(p); }},
      {"vetting import", [](std::string& p) { return VettingHost().ChooseImportFile(p); }},
      {"vetting export", [](std::string& p) { return VettingHost().ChooseExportFile(p); }},
  };
  for (const Chooser& c : choosers) {
    std::string seen;
    am::OnWindowOpen("FileDialog", [&](plat::Hwnd d) {
      // Joins the texts of all controls, so the test need not know which one shows the folder.
      for (const auto& control : am::ListControls(d)) seen += control.text + "|";
      am::PressControl(d, 2);
    });
    // A bare name without a folder, so the folder seen in the dialog has to come from the chooser.
    std::string path = "Untitled";
    EXPECT_EQ(c.run(path), 0) << c.what;
    EXPECT_NE(seen.find("Clipfiles"), std::string::npos) << c.what << ": " << seen;
  }
}

}  // namespace
