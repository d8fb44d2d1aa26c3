// The vetting reports from the running program: Project > Print Preview
// opens the print options dialog on the open project; Cancel prints
// nothing but keeps the choice, FROM moves TO along, the whole-list reports
// grey the range, and OK shows the chosen report in the page preview.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "base/recfile.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/files.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "project/project_open.h"
#include "sample_program.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/picklist.h"
#include "ui/project_services.h"
#include "ui/window_table.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"
#include "vetting_driver.h"
#include "worksheet/formula_services.h"
#include "wswindow/pickers.h"
#include "wswindow/wswdw.h"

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
    ASSERT_TRUE(apptest::OpenFirstJob());
    ASSERT_NE(CurrentProject, nullptr);
  }
  // Sheets for two of the demonstration's packages, so that a range
  // covering them prints their rows (206.40 + 4,720.00 = 4,926.40).
  void GiveGroundAndPrelimAmounts() {
    for (const auto& [code, amount] : {std::pair{"GROUND", "206.40"}, std::pair{"PRELIM", "4720"}}) {
      VETSHEET sheet(CurrentProject, code);
      ASSERT_TRUE(sheet.Open(RF_UPDATE));
      ASSERT_TRUE(sheet.GotoRow(1));
      sheet.SetCell(1, sheet.DESCRIPTION, "Work");
      sheet.SetCellText(amount, 1, sheet.COST);
      sheet.SetCellText(amount, 1, sheet.AcceptedCostColumn());
      sheet.WriteRecord();
      sheet.Close();
    }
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

// The options dialog reads the list of subcontracts on its own: a list
// window open meanwhile is still the project's afterwards, so closing the
// project closes it (before, it stayed on a project gone, and the next key
// in it crashed).
TEST_F(VettingPrint, AListWindowOpenThroughTheDialogClosesWithTheProject) {
  StartModule();
  am::PumpPending();
  OpenDemo();
  WritePackages();
  AnswerPrinter();
  auto sheetWindows = [] {
    int n = 0;
    for (int i = 1; i < kWindowTableSize; ++i)
      if (WindowTable[i].handle && dynamic_cast<WSWDW*>(WindowTable[i].wdw)) ++n;
    return n;
  };
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301));
  am::PumpPending();
  WS* list = CurrentProject->SubcontractList;
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->Window, nullptr);
  EXPECT_EQ(sheetWindows(), 1);
  bool optionsShown = false;
  int watcher = am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    optionsShown = true;
    am::PressControl(d, 2);
  });
  PrintVettingReports(*CurrentProject, 6);
  am::PumpPending();
  am::RemoveWatcher(watcher);
  EXPECT_TRUE(optionsShown);
  EXPECT_EQ(CurrentProject->SubcontractList, list);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203));
  am::PumpPending();
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_EQ(sheetWindows(), 0);
}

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
    apptest::WithPicker<SELECTFROMLISTWDW>(apptest::PressKeys<SELECTFROMLISTWDW>({plat::kVkDown, plat::kVkReturn}),
                                           [&] { am::PressControl(d, 12); });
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

// The tester's run: FROM "Groundworks", TO "Site set-up and hoarding" of the
// demonstration's five packages, the summary previewed. The range was read
// the other way round and gave an empty report, and was shown so the next
// time.
TEST_F(VettingPrint, ChosenRangeIsPrintedAndShownAgainAsChosen) {
  StartModule();
  am::PumpPending();
  OpenDemo();
  GiveGroundAndPrelimAmounts();
  AnswerPrinter();
  // Picks the row `downs` below the one the list opens on; notes where it opened.
  auto pick = [](plat::Hwnd d, int button, int downs, int* openedOn, int* items) {
    apptest::WithPicker<SELECTFROMLISTWDW>(
        [&](SELECTFROMLISTWDW* list) {
          *openedOn = list->current;
          *items = list->count;
          for (int i = 0; i < downs; ++i) am::PressKey(plat::kVkDown);
          am::PressKey(plat::kVkReturn);
        },
        [&] { am::PressControl(d, button); });
  };
  int fromOpenedOn = 0, toOpenedOn = 0, fromItems = 0, toItems = 0;
  std::string from, to, header;
  bool both = false, empty = true;
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    am::PressControl(d, 6);
    pick(d, 12, 2, &fromOpenedOn, &fromItems);   // ROOF + 2 = Groundworks
    pick(d, 13, 1, &toOpenedOn, &toItems);       // Groundworks + 1 = Site set-up
    from = am::GetControl(d, 12).text;
    to = am::GetControl(d, 13).text;
    am::OnWindowOpen("PrintPreviewToolbarModal", [&](plat::Hwnd bar) {
      plat::Hwnd preview = am::FindDialog("PrintPreviewModal");
      header = am::HasText(preview, "INCLUDES   From : Groundworks") &&
                       am::HasText(preview, "SECTIONS   To   : Site set-up and hoarding")
                   ? "in order"
                   : "not in order";
      both = am::HasText(preview, "GROUND") && am::HasText(preview, "PRELIM");
      empty = !am::HasText(preview, "4,926.40");
      am::PressControl(bar, 11);
    });
    am::PressControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();
  EXPECT_EQ(fromOpenedOn, 1);
  EXPECT_EQ(fromItems, 5);
  // TO opens on the FROM package with every package listed, so Enter alone
  // makes a one-package range.
  EXPECT_EQ(toOpenedOn, 3);
  EXPECT_EQ(toItems, 5);
  EXPECT_EQ(from, "Groundworks");
  EXPECT_EQ(to, "Site set-up and hoarding");
  EXPECT_EQ(CurrentProject->VettingFirst, 3);
  EXPECT_EQ(CurrentProject->VettingLast, 4);
  EXPECT_EQ(header, "in order");
  EXPECT_TRUE(both);
  EXPECT_FALSE(empty);  // the total of both packages

  // Opened again: the range as chosen, the focus on the chosen report.
  std::string fromAgain, toAgain;
  bool focusOnChoice = false;
  int allPagesAgain = -1;
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    fromAgain = am::GetControl(d, 12).text;
    toAgain = am::GetControl(d, 13).text;
    focusOnChoice = am::GetControl(d, 6).focused;
    allPagesAgain = am::GetControl(d, 16).check;
    // Enter still starts the report.
    am::PressKey(plat::kVkReturn);
  });
  int previews = 0;
  am::OnWindowOpen("PrintPreviewToolbarModal", [&](plat::Hwnd bar) {
    ++previews;
    am::PressControl(bar, 11);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();
  EXPECT_EQ(fromAgain, "Groundworks");
  EXPECT_EQ(toAgain, "Site set-up and hoarding");
  EXPECT_TRUE(focusOnChoice);
  // All pages the first time, all pages again (it showed 1 to 9999 unticked).
  EXPECT_EQ(allPagesAgain, 1);
  EXPECT_EQ(previews, 1);
}

// The third tester's run, by keys and clicks: FROM Groundworks by Down, Down,
// Enter; TO opened (on Groundworks, the rows above it scrolled off) and Up,
// Enter. The buttons kept reading the earlier choice, so the range printed
// was not the one on screen; and a TO above FROM printed no package under a
// header naming both. A double click chooses, a single click only moves the
// highlight.
TEST_F(VettingPrint, RangeButtonsShowTheChoiceAndTheRangeRunsDownTheList) {
  StartModule();
  am::PumpPending();
  OpenDemo();
  GiveGroundAndPrelimAmounts();
  AnswerPrinter();
  // Runs `input` on the list once it is open; notes the row it opened on.
  auto pick = [](plat::Hwnd d, int button, std::function<void(SELECTFROMLISTWDW*)> input, int* openedOn) {
    apptest::WithPicker<SELECTFROMLISTWDW>(
        [&](SELECTFROMLISTWDW* list) {
          if (openedOn) *openedOn = list->current;
          input(list);
        },
        [&] { am::PressControl(d, button); });
    am::PumpPending();
  };
  auto keys = [](std::initializer_list<unsigned> vks) {
    return [vks](SELECTFROMLISTWDW*) {
      for (unsigned vk : vks) am::PressKey(vk);
    };
  };
  // The middle of the list's row `row` (1 = its top row) on the screen.
  auto rowPoint = [](SELECTFROMLISTWDW* list, int row) {
    int h = std::max(1, list->lineHeight);
    return plat::ClientToScreen(list->hwnd, plat::Point{20, (row - 1) * h + h / 2});
  };
  // What the button shows on the screen, not only the text it holds.
  auto painted = [](plat::Hwnd d, int id, const char* name) { return am::HasText(plat::GetDlgItem(d, id), name); };

  struct Seen {
    std::string step;
    int first, last;
    bool fromShown, toShown;
  };
  std::vector<Seen> seen;
  int toOpenedOn = 0, stillOpenAfterClick = -1, highlightAfterClick = 0;
  std::string header;
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    am::PressControl(d, 6);
    am::PumpPending();
    auto note = [&](const char* step, const char* from, const char* to) {
      seen.push_back(Seen{step, CurrentProject->VettingFirst, CurrentProject->VettingLast, painted(d, 12, from),
                      painted(d, 13, to)});
    };
    pick(d, 12, keys({plat::kVkDown, plat::kVkDown, plat::kVkReturn}), nullptr);
    note("FROM by keys", "Groundworks", "Groundworks");
    pick(d, 13, keys({plat::kVkUp, plat::kVkReturn}), &toOpenedOn);
    note("TO above FROM", "Brickwork", "Groundworks");
    // FROM now opens on Brickwork: its second row is Groundworks.
    pick(d, 12,
         [&](SELECTFROMLISTWDW* list) {
           am::DoubleClick(rowPoint(list, 2));
         },
         nullptr);
    note("FROM by double click", "Groundworks", "Groundworks");
    pick(d, 13,
         [&](SELECTFROMLISTWDW* list) {
           am::Click(rowPoint(list, 3));  // Doors and ironmongery
           am::PumpPending();
           stillOpenAfterClick = plat::IsWindow(list->hwnd) ? 1 : 0;
           highlightAfterClick = list->current;
           am::PressKey(plat::kVkReturn);
         },
         nullptr);
    note("TO by click and Enter", "Groundworks", "Doors and ironmongery");
    am::OnWindowOpen("PrintPreviewToolbarModal", [&](plat::Hwnd bar) {
      plat::Hwnd preview = am::FindDialog("PrintPreviewModal");
      if (am::HasText(preview, "From : Groundworks") && am::HasText(preview, "To   : Doors and ironmongery") &&
          am::HasText(preview, "GROUND") && am::HasText(preview, "PRELIM") && am::HasText(preview, "4,926.40"))
        header = "as chosen";
      am::PressControl(bar, 11);
    });
    am::PressControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();

  const Seen want[] = {{"FROM by keys", 3, 3, true, true},
                       {"TO above FROM", 2, 3, true, true},
                       {"FROM by double click", 3, 3, true, true},
                       {"TO by click and Enter", 3, 5, true, true}};
  ASSERT_EQ(seen.size(), std::size(want));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(want[i].step);
    EXPECT_EQ(seen[i].step, want[i].step);
    EXPECT_EQ(seen[i].first, want[i].first);
    EXPECT_EQ(seen[i].last, want[i].last);
    EXPECT_TRUE(seen[i].fromShown);
    EXPECT_TRUE(seen[i].toShown);
  }
  EXPECT_EQ(toOpenedOn, 3);
  EXPECT_EQ(stillOpenAfterClick, 1);
  EXPECT_EQ(highlightAfterClick, 5);
  EXPECT_EQ(header, "as chosen");
}

// The tester's run: List of Subcontracts previewed with "Generate CSV File"
// ticked and the name "xqlist": the file is in the project's CSV folder and
// the user is told so.
TEST_F(VettingPrint, PreviewWithACsvNameWritesTheFileAndSaysWhere) {
  StartModule();
  am::PumpPending();
  OpenDemo();
  AnswerPrinter();
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    am::PressControl(d, 3);
    am::PressControl(d, 20);
    am::SetControlText(d, 21, "xqlist");
    am::OnWindowOpen("PrintPreviewToolbarModal", [&](plat::Hwnd bar) { am::PressControl(bar, 11); });
    am::PressControl(d, 1);
  });
  std::string said;
  am::OnWindowOpen("InformationModal", [&](plat::Hwnd d) {
    said = am::GetControl(d, 2).text + "|" + am::GetControl(d, 3).text;
    am::PressControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15206));
  am::PumpPending();
  const std::string file = std::string(CurrentProject->FolderText) + "CSVPrintFiles/xqlist.csv";
  ASSERT_TRUE(std::filesystem::exists(plat::HostPath(file))) << file;
  EXPECT_NE(apptest::ReadBytes(plat::HostPath(file)).find("\"Roof coverings\""), std::string::npos);
  EXPECT_NE(said.find("CSV File Complete"), std::string::npos) << said;
  EXPECT_NE(said.find("CSVPrintFiles/xqlist.csv"), std::string::npos) << said;
}

// Print Preview of the vetting sheet window is the vetting reports', not a
// print of the sheet: the options dialog opens on the window's project.
TEST_F(VettingPrint, VettingWindowPreviewOpensTheReportOptions) {
  StartModule();
  am::PumpPending();
  OpenDemo();
  {
    VETSHEET sheet(CurrentProject, "ROOF");
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    ASSERT_TRUE(sheet.GotoRow(1));
    sheet.SetCell(1, sheet.DESCRIPTION, "Roof covering");
    sheet.WriteRecord();
    sheet.Close();
  }
  ASSERT_TRUE(apptest::ChooseVettingSheet());
  VSWDW* window = apptest::VettingWindowOf("ROOF");
  ASSERT_NE(window, nullptr);
  AnswerPrinter();
  std::string title;
  am::OnWindowOpen("PrintOptionsModal", [&](plat::Hwnd d) {
    title = am::GetControl(d, 11).text;
    am::PressControl(d, 2);
  });
  ASSERT_TRUE(am::ChooseMenuItem(window->hwnd, 15206));
  am::PumpPending();
  EXPECT_NE(title.find("Print Options for 'DEMO'"), std::string::npos) << title;
  EXPECT_EQ(CurrentProject->PreviewChoice, 1);
}

}  // namespace
