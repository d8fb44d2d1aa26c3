// Project > Print and Print Preview in a worksheet window of the running
// program: the print options dialog asks first; Cancel prints nothing, OK
// prints every column not hidden (whatever its Printable flag), and the CSV
// choice writes the copy into the project's CSVPrintFiles folder and says
// where. A preview offers no CSV copy.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/files.h"
#include "platform/window.h"
#include "project/project.h"
#include "sample_program.h"
#include "support/pdf_reader.h"
#include "ui/mainwindow.h"
#include "ui/project_services.h"
#include "ui/window_table.h"
#include "vetting_driver.h"
#include "wswindow/wswdw.h"

namespace {

namespace am = plat::automation;

class WorksheetPrintDialog : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    apptest::WriteBytes("Estimate.v6", "\"demo\"\r\n");
    StartModule();
    am::PumpPending();
    ASSERT_NE(CurrentProject, nullptr);
    apptest::KeepBoxTexts("InformationModal", informed);
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "Edit > List of Subcontracts";
    am::PumpPending();
    for (const auto& w : am::ListWindows()) {
      const int e = FindWindowEntry(w.hwnd);
      if (auto* ws = e > 0 ? dynamic_cast<WSWDW*>(WindowTable[e].wdw) : nullptr) window = ws;
    }
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Sheet, nullptr);
    // The fifth subcontractor's columns are not printable; the second's
    // are hidden here. The window's print goes by Hide alone.
    PARMS& parms = window->Sheet->Parms;
    for (int c = 1; c <= parms.Columns(); ++c) {
      const std::string name = parms.name[c];
      if (name == "SUBBY2") parms.hide[c] = 1;
      if (name == "SUBBY5") {
        ASSERT_EQ(parms.printable[c], 0);
      }
    }
  }
  void TearDown() override {
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }

  // The printer's choice, answered with a PDF file in the test folder.
  void AnswerPrinter() {
    am::OnWindowOpen("PrintDialog", [this](plat::Hwnd h) {
      ++printerAsked;
      am::PressControl(h, 1);
    });
    am::OnWindowOpen("FileDialog", [](plat::Hwnd h) {
      am::SetControlText(h, 1152, "sheet.pdf");
      am::PressControl(h, 1);
    });
  }
  // Runs the window's command with `answer` given the dialog as it opened.
  void PrintWith(int command, const std::function<void(plat::Hwnd)>& answer) {
    am::OnWindowOpen("PrintWSOptionsModal", [&](plat::Hwnd d) {
      shown = am::ListControls(d);
      title = plat::GetWindowText(d);
      answer(d);
    });
    ASSERT_TRUE(am::ChooseMenuItem(window->hwnd, command));
    am::PumpPending();
  }
  const am::ControlInfo* Shown(int id) const {
    for (const auto& c : shown)
      if (c.id == id) return &c;
    return nullptr;
  }
  std::string CsvPath(const std::string& name) const {
    return plat::HostPath(std::string(CurrentProject->FolderText) + "CSVPrintFiles/" + name);
  }

  WSWDW* window = nullptr;
  std::vector<am::ControlInfo> shown;
  std::string title;
  std::vector<std::string> informed;
  int printerAsked = 0;
};

TEST_F(WorksheetPrintDialog, CancelPrintsNothing) {
  AnswerPrinter();
  PrintWith(15207, [](plat::Hwnd d) { am::PressControl(d, 2); });
  EXPECT_EQ(title, "Print Current Worksheet");
  for (int id : {3, 4, 5, 6}) ASSERT_NE(Shown(id), nullptr) << id;
  EXPECT_EQ(Shown(3)->check, 1) << "ALL Current Section is chosen";
  EXPECT_FALSE(Shown(4)->visible) << "printing the selection only is not offered";
  EXPECT_TRUE(Shown(5)->enabled);
  EXPECT_TRUE(Shown(6)->enabled);
  EXPECT_EQ(printerAsked, 0);
  EXPECT_FALSE(std::filesystem::exists("sheet.pdf"));
  EXPECT_EQ(am::FindDialog("PrintWSOptionsModal"), 0u);
  EXPECT_TRUE(plat::IsWindowEnabled(window->hwnd)) << "the windows are enabled again";
}

TEST_F(WorksheetPrintDialog, OkPrintsEveryColumnNotHidden) {
  AnswerPrinter();
  PrintWith(15207, [](plat::Hwnd d) { am::PressControl(d, 1); });
  EXPECT_EQ(printerAsked, 1);
  ASSERT_TRUE(std::filesystem::exists("sheet.pdf"));
  const std::string text = testsupport::PdfText("sheet.pdf");
  EXPECT_NE(text.find("SUBBY5"), std::string::npos) << "not printable, but not hidden\n" << text;
  EXPECT_EQ(text.find("SUBBY2"), std::string::npos) << "hidden";
  const std::filesystem::path folder = CsvPath("");
  EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder)) << "no CSV copy was asked for";
}

TEST_F(WorksheetPrintDialog, TheCsvChoiceWritesTheCopyAndSaysWhere) {
  AnswerPrinter();
  PrintWith(15207, [](plat::Hwnd d) {
    am::PressControl(d, 5);
    am::SetControlText(d, 6, "wslist");
    am::PressControl(d, 1);
  });
  const std::string file = CsvPath("wslist.csv");
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  const std::string csv = apptest::ReadBytes(file);
  EXPECT_NE(csv.find("\"SUBBY5\""), std::string::npos) << csv;
  EXPECT_EQ(csv.find("\"SUBBY2\""), std::string::npos) << csv;
  ASSERT_FALSE(informed.empty());
  EXPECT_NE(informed.back().find("CSV File Complete"), std::string::npos) << informed.back();
  EXPECT_NE(informed.back().find("CSVPrintFiles/wslist.csv"), std::string::npos) << informed.back();
  // The choice and the name are the project's: the next print offers them.
  PrintWith(15207, [](plat::Hwnd d) { am::PressControl(d, 2); });
  ASSERT_NE(Shown(6), nullptr);
  EXPECT_EQ(Shown(5)->check, 1);
  EXPECT_EQ(Shown(6)->text, "wslist");
}

TEST_F(WorksheetPrintDialog, APreviewOffersNoCsvCopy) {
  PrintWith(15206, [](plat::Hwnd d) { am::PressControl(d, 2); });
  EXPECT_EQ(title, "Print Current Worksheet");
  ASSERT_NE(Shown(6), nullptr);
  EXPECT_FALSE(Shown(5)->enabled);
  EXPECT_FALSE(Shown(6)->enabled);
}

}  // namespace
