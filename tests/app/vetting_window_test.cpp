// The vetting-sheet window in the running program: choosing a sheet from the
// main menu, stepping between sheets with the bar's buttons (and keeping the
// old one with Ctrl held), tagging through the tag buttons, the menu's
// questions honouring Cancel, the CITE export, erasing with the windows
// open, and the transfer recording itself.
#include <map>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "sample_program.h"
#include "vetting_driver.h"
#include "base/recfile.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/control.h"
#include "platform/files.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/picklist.h"
#include "wswindow/pickers.h"
#include "ui/window_table.h"
#include "vetting/subby_details_dialog.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"
#include "worksheet/formula_services.h"

namespace {

namespace am = plat::automation;
using apptest::WriteBytes;

class VettingWindow : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    // Every information box is acknowledged, and remembered.
    am::OnWindowOpen(
        "InformationModal",
        [this](plat::Hwnd d) {
          std::string text;
          for (const auto& c : am::ListControls(d)) text += c.text + "|";
          informed.push_back(text);
          am::PressControl(d, 1);
        },
        false);
  }
  void TearDown() override {
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  void Start() {
    StartModule();
    am::PumpPending();
    ASSERT_TRUE(apptest::OpenFirstJob());
    ASSERT_NE(CurrentProject, nullptr);
    project = CurrentProject;
    plat::CreateFolder(project->VettingFolder);
    // EL and RF have sheets, PT has none, GR has one.
    WriteList({{"EL", "Electrical"}, {"PT", "Painting"}, {"RF", "Roofing"}, {"GR", "Groundworks"}});
    WriteSheet("EL", {{"E1", "100"}});
    WriteSheet("RF", {{"R1", "1000"}, {"R2", "3000"}});
    WriteSheet("GR", {{"G1", "50"}});
  }
  void WriteList(const std::vector<std::pair<std::string, std::string>>& rows) {
    // The demonstration's own packages are replaced by these.
    plat::DeleteFile(vetting::SubcontractListPath(project->FolderText, project->JobCodeText));
    SCLIST list(project);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    list.ReadOnly = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (i > 0) {
        list.GotoRow(list.Rows);
        list.ClearRecordBuffer();
        ASSERT_TRUE(list.AddRecord());
      } else {
        list.GotoRow(1);
      }
      list.SetCell(list.CurrentRow, 1, rows[i].first.c_str());
      list.SetCell(list.CurrentRow, 2, rows[i].second.c_str());
    }
    list.Close();
  }
  void WriteSheet(const std::string& code, const std::vector<std::pair<std::string, std::string>>& lines) {
    VETSHEET sheet(project, code);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    sheet.ReadOnly = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        ASSERT_TRUE(sheet.AddRecord());
      } else {
        sheet.GotoRow(1);
      }
      const int r = sheet.CurrentRow;
      sheet.SetCell(r, 1, lines[i].first.c_str());
      sheet.SetCell(r, 2, "B");
      sheet.SetCell(r, sheet.DESCRIPTION, ("Item " + lines[i].first).c_str());
      sheet.SetCell(r, sheet.UNIT, "m2");
      sheet.SetCell(r, sheet.QTY, "10");
      sheet.SetCellText(lines[i].second.c_str(), r, sheet.COST);
    }
    sheet.RecalculateAccepted();
    sheet.Close();
  }
  // The open vetting sheet of a package, or null.
  VETSHEET* Open(const std::string& code) { return apptest::OpenVettingSheet(code); }
  int OpenCount() {
    int n = 0;
    for (WS* s : CurrentProject->OpenVettingSheets) n += s != nullptr;
    return n;
  }
  VSWDW* Window(const std::string& code) { return apptest::VettingWindowOf(code); }
  // Chooses row `down + 1` of the pick list of the vetting sheets.
  void ChooseSheet(int down) { ASSERT_TRUE(apptest::ChooseVettingSheet(down)); }
  // The demonstration opened and its roofing sheet chosen, the third of the
  // list; null when either fails.
  VSWDW* StartOnRoofing() {
    Start();
    if (HasFatalFailure()) return nullptr;
    ChooseSheet(2);
    if (HasFatalFailure()) return nullptr;
    return Window("RF");
  }
  void ClickButton(VSWDW* w, int id, bool ctrl = false) {
    ASSERT_TRUE(apptest::ButtonShown(w, id)) << id;
    plat::Point p = apptest::ButtonCentre(w, id);
    // Far enough apart that two clicks on one button are not a double click.
    am::AdvanceClock(2000);
    if (ctrl) am::KeyDown(plat::kVkControl);
    am::Click(p);
    am::PumpPending();
    if (ctrl) am::KeyUp(plat::kVkControl);
    am::PumpPending();
  }
  bool Informed(const std::string& text) {
    for (const auto& t : informed)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }

  PROJECT* project = nullptr;
  std::vector<std::string> informed;
};

}  // namespace

TEST_F(VettingWindow, SheetsAreChosenSteppedThroughAndKeptWithCtrl) {
  Start();
  project->SetFlagFile(PROJECT::kNoTransferQuotes, 0);
  ASSERT_TRUE(plat::Exists(std::string(project->FolderText) + "NoTransferQuotes"));
  ChooseSheet(2);  // Roofing
  ASSERT_NE(Window("RF"), nullptr);
  EXPECT_EQ(std::string(Window("RF")->Sheet->Def.Title), "Subcontract 'Roofing'");
  EXPECT_FALSE(plat::Exists(std::string(project->FolderText) + "NoTransferQuotes"))
      << "opening a sheet for editing makes the last transfer stale";
  ChooseSheet(2);
  EXPECT_EQ(OpenCount(), 1) << "the open sheet is brought forward, not opened twice";
  // A minimised sheet chosen again comes back into view.
  plat::ShowWindow(Window("RF")->hwnd, plat::kSwMinimize);
  am::PumpPending();
  ASSERT_TRUE(plat::IsIconic(Window("RF")->hwnd));
  ChooseSheet(2);
  EXPECT_FALSE(plat::IsIconic(Window("RF")->hwnd));
  EXPECT_EQ(OpenCount(), 1);

  // ">>" from Roofing opens Groundworks and closes Roofing.
  ClickButton(Window("RF"), 198);
  ASSERT_NE(Window("GR"), nullptr);
  EXPECT_EQ(Open("RF"), nullptr);
  EXPECT_EQ(OpenCount(), 1);
  // ">>" on the last package does nothing.
  ClickButton(Window("GR"), 198);
  EXPECT_NE(Window("GR"), nullptr);
  EXPECT_EQ(OpenCount(), 1);
  // "<<" with Ctrl held opens Roofing and keeps Groundworks; from Roofing,
  // "<<" passes Painting, which has no sheet, and opens Electrical.
  ClickButton(Window("GR"), 197, true);
  ASSERT_NE(Window("RF"), nullptr);
  EXPECT_NE(Window("GR"), nullptr);
  ClickButton(Window("RF"), 197);
  EXPECT_NE(Window("EL"), nullptr);
  EXPECT_EQ(Open("RF"), nullptr);
  EXPECT_EQ(Open("PT"), nullptr);
  EXPECT_EQ(OpenCount(), 2);
}

TEST_F(VettingWindow, TagButtonsAndMenuTagTheSelectedAmounts) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int a1 = s.SubbyAmountColumn(1), a2 = s.SubbyAmountColumn(2);
  s.SetCell(1, a1, "900");
  s.SetCell(2, a1, "2800");
  s.SetCell(1, a2, "950");
  // A DESCRIPTION selection tags nothing.
  w->StartSelection(s.DESCRIPTION, 1);
  w->ExtendSelection(s.DESCRIPTION, 2);
  ClickButton(w, 400);
  EXPECT_EQ(s.PeekCell(1, s.UNIT), "m2");
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), "");
  // Subby 1's amounts selected: T/Acc accepts them.
  w->StartSelection(a1, 1);
  w->ExtendSelection(a1, 2);
  ClickButton(w, 400);
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), "#");
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(1)), "#");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 900);
  EXPECT_DOUBLE_EQ(s.CellValue(2, s.AcceptedCostColumn()), 2800);

  // Subby quote: a cancelled question and a number outside 1..10 tag nothing.
  w->StartSelection(a2, 2);
  w->ExtendSelection(a2, 2);
  am::AnswerWhenOpensWithText("RequestModal", 5, "3", 2);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20304));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(2)), "");
  am::AnswerWhenOpensWithText("RequestModal", 5, "11", 1);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20304));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(2)), "");
  am::AnswerWhenOpensWithText("RequestModal", 5, "1", 1);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20304));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(2)), " SQ01");
  EXPECT_EQ(s.PeekCell(2, a2), "2800");

  // The bill of the sheet.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16622));
  am::PumpPending();
  const std::string xml = std::string(project->VettingFolder) + "RF.xml";
  EXPECT_TRUE(plat::Exists(xml));
  EXPECT_TRUE(Informed("Export to CITE Complete"));

  // Close Worksheet frees the slot.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15202));
  am::PumpPending();
  EXPECT_EQ(OpenCount(), 0);
}

TEST_F(VettingWindow, MouseSelectedRateOrTagCellsAreTaggedAndOtherCellsRefusedAloud) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  s.SetCell(1, s.SubbyAmountColumn(1), "900");
  s.SetCell(2, s.SubbyAmountColumn(1), "2800");
  // A drag across one cell selects that cell, as a user selects with the mouse.
  auto dragOver = [&](int row, int column) {
    w->GoToCell(row, column);
    am::PumpPending();
    const int v = w->VisibleIndexOfColumn(column);
    ASSERT_GT(v, 0);
    const int y = w->textTop + (row - s.TopRow) * w->lineHeight + w->lineHeight / 2;
    const int x0 = static_cast<int>((w->CellLeft(v) + 1) * w->charWidth);
    const int x1 = static_cast<int>((w->CellLeft(v) + 4) * w->charWidth);
    am::AdvanceClock(2000);
    am::Drag(plat::ClientToScreen(w->hwnd, {x0, y}), plat::ClientToScreen(w->hwnd, {x1, y}));
    am::PumpPending();
  };
  struct CASE {
    const char* what;
    int row, column;
  };
  for (const CASE& c : {CASE{"rate", 1, s.SubbyRateColumn(1)}, CASE{"tag", 2, s.SubbyTagColumn(1)}}) {
    dragOver(c.row, c.column);
    ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20301));
    am::PumpPending();
    EXPECT_EQ(s.PeekCell(c.row, s.SubbyTagColumn(1)), "#") << c.what;
  }
  EXPECT_DOUBLE_EQ(s.CellValue(2, s.AcceptedCostColumn()), 2800);
  // Another column is refused, and the user is told why.
  dragOver(1, s.UNIT);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20301));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.UNIT), "m2");
  EXPECT_TRUE(Informed("Nothing was tagged|Select cells of a subcontractor's columns first"));
}

TEST_F(VettingWindow, AcceptingTaggedQuotesSaysItIsDone) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  s.SetCell(1, s.SubbyAmountColumn(1), "900");
  s.SetCell(1, s.SubbyTagColumn(1), "#");
  MainWindow->ShowStatus("", 1);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16615));
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 900);
  EXPECT_EQ(std::string(MainWindow->StatusText(1)), "Tagged Items Accepted");
  // The main menu's command over every sheet: EL, RF and GR have one.
  MainWindow->ShowStatus("", 1);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15402));
  am::PumpPending();
  EXPECT_EQ(std::string(MainWindow->StatusText(1)), "Tagged Items Accepted (3 sheets)");
}

TEST_F(VettingWindow, SheetChooserStartsOnTheFirstPackageAndSaysWhenARowIsEmpty) {
  Start();
  WriteList({{"EL", "Electrical"}, {"PT", "Painting"}, {"RF", "Roofing"}, {"", ""}});
  auto pick = [&](std::vector<unsigned> keys) { ASSERT_TRUE(apptest::ChooseVettingSheetWith(std::move(keys))); };
  // Enter at once opens the first package.
  pick({plat::kVkReturn});
  EXPECT_NE(Window("EL"), nullptr);
  ASSERT_TRUE(am::ChooseMenuItem(Window("EL")->hwnd, 15202));
  am::PumpPending();
  // The blank row below the packages opens nothing, and says so.
  MainWindow->ShowStatus("", 1);
  pick({plat::kVkEnd, plat::kVkDown, plat::kVkDown, plat::kVkDown, plat::kVkReturn});
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_NE(std::string(MainWindow->StatusText(1)).find("No package"), std::string::npos);
}

// The demonstration's lists open at their first row, and the strip's
// number box shows no row once the list's window has closed.
TEST_F(VettingWindow, TheListsOpenAtTheirFirstRow) {
  StartModule();
  am::PumpPending();
  ASSERT_TRUE(apptest::OpenFirstJob());
  ASSERT_NE(CurrentProject, nullptr);
  auto sheetWindow = [](int kind) -> WSWDW* {
    for (const auto& e : WindowTable)
      if (auto* w = dynamic_cast<WSWDW*>(e.wdw); w && w->Sheet && w->Sheet->Kind == kind) return w;
    return nullptr;
  };
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301));
  am::PumpPending();
  WSWDW* list = sheetWindow(WSK_SUBCONTRACTS);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(list->Sheet->Rows, 1);
  EXPECT_EQ(list->Sheet->CurrentRow, 1);
  EXPECT_EQ(list->Sheet->TopRow, 1);
  EXPECT_EQ(MainWindow->statusNumber, 1);
  ASSERT_TRUE(am::ChooseMenuItem(list->hwnd, 15202));
  am::PumpPending();
  EXPECT_EQ(sheetWindow(WSK_SUBCONTRACTS), nullptr);
  EXPECT_EQ(MainWindow->statusNumber, 0);

  int row = 0, top = 0, rows = 0;
  am::SetIdleHook([&]() {
    if (WSWDW* w = sheetWindow(WSK_GENERIC); w && !rows) {
      row = w->Sheet->CurrentRow, top = w->Sheet->TopRow, rows = w->Sheet->Rows;
      am::PressKey(plat::kVkEscape);
    }
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15303));
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_GT(rows, 1);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(top, 1);
}

TEST_F(VettingWindow, EraseClosesTheOpenSheetsAndTransferRecordsItself) {
  Start();
  ChooseSheet(0);
  ASSERT_NE(Window("EL"), nullptr);
  // No: nothing erased.
  am::AnswerWhenOpens("ConfirmModal", 2);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15404));
  am::PumpPending();
  EXPECT_TRUE(plat::Exists(std::string(project->VettingFolder) + "DEMO.EL"));
  EXPECT_NE(Window("EL"), nullptr);
  EXPECT_EQ(project->LockMode, CONTROLLOCK::kShared) << "a No keeps the hold the project had";

  // The transfer ends the sheets' edits first and records itself; its
  // errors (E1, R1, R2 and G1 are no estimate items) are shown in the page preview,
  // and the run is not called complete.
  bool previewed = false;
  am::OnWindowOpen("PrintPreviewToolbarModal", [&](plat::Hwnd bar) {
    previewed = am::HasText(am::FindDialog("PrintPreviewModal"), "Vetting Coding Errors");
    am::PressControl(bar, 11);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15405));
  am::PumpPending();
  EXPECT_TRUE(previewed);
  EXPECT_TRUE(Informed("Errors have been encountered."));
  EXPECT_TRUE(Informed("Transfer INCOMPLETE (4150 <=> 0)")) << "errors were listed";
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_TRUE(plat::Exists(std::string(project->FolderText) + "NoTransferQuotes"));

  ChooseSheet(0);
  ASSERT_NE(Window("EL"), nullptr);
  am::AnswerWhenOpens("ConfirmModal", 1);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15404));
  am::PumpPending();
  EXPECT_EQ(OpenCount(), 0) << "open sheets would write themselves back";
  EXPECT_FALSE(plat::Exists(std::string(project->VettingFolder) + "DEMO.EL"));
  EXPECT_TRUE(Informed("Vetting Sheets Erased"));
}

TEST_F(VettingWindow, EraseIsRefusedWhileAnotherCopyHoldsTheProject) {
  Start();
  ChooseSheet(0);
  ASSERT_NE(Window("EL"), nullptr);
  const int held = project->LockMode;
  const std::string sheet = std::string(project->VettingFolder) + "DEMO.EL";
  bool inUse = false;
  auto answerError = [&] {
    am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
      for (const auto& c : am::ListControls(d)) inUse = inUse || c.text.find("Project in USE") != std::string::npos;
      am::ClickControl(d, 1);
    });
  };
  {
    // Another copy of the program with the project open: its sheet windows
    // would go on writing into deleted files.
    CONTROLLOCK other;
    ASSERT_TRUE(other.Take(project->ControlFileName, CONTROLLOCK::kShared));
    answerError();
    bool asked = false;
    const int watch = am::OnWindowOpen("ConfirmModal", [&](plat::Hwnd d) {
      asked = true;
      am::PressControl(d, 1);
    });
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15404));
    am::PumpPending();
    am::RemoveWatcher(watch);
    EXPECT_TRUE(inUse);
    EXPECT_FALSE(asked) << "refused before the question";
    EXPECT_TRUE(plat::Exists(sheet));
    EXPECT_NE(Window("EL"), nullptr);
    EXPECT_FALSE(Informed("Vetting Sheets Erased"));
    EXPECT_EQ(project->LockMode, held);
  }
  am::AnswerWhenOpens("ConfirmModal", 1);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15404));
  am::PumpPending();
  EXPECT_FALSE(plat::Exists(sheet));
  EXPECT_TRUE(Informed("Vetting Sheets Erased"));
  // The project is held as before, so other copies may open it again.
  EXPECT_EQ(project->LockMode, held);
}

TEST_F(VettingWindow, SubbyButtonAddsASubcontractorAndSpreadsItsQuote) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  // Both lines are lump-sum lines of subby 1.
  w->StartSelection(s.SubbyAmountColumn(1), 1);
  w->ExtendSelection(s.SubbyAmountColumn(1), 2);
  ClickButton(w, 401);
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), " SL");

  // The subby button: "Contractor Name" picks ADD A NEW SUBBY (the last
  // entry, after the names of the details list), the name is answered, the
  // figures are typed and "Finished" saves.
  std::string discounted, value;
  am::OnWindowOpen("EditSubbyModal", [&](plat::Hwnd d) {
    am::AnswerWhenOpensWithText("RequestModal", 5, "Tiles R Us", 1);
    apptest::WithPicker<SELECTFROMLISTWDW>(apptest::PressKeys<SELECTFROMLISTWDW>({plat::kVkEnd, plat::kVkReturn}),
                                           [&] { am::PressControl(d, 3); });
    am::SetControlText(d, 4, "1 Slate Row");
    am::SetControlText(d, 11, "10,000");
    am::SetControlText(d, 12, "5");
    discounted = am::GetControl(d, 13).text;
    value = am::GetControl(d, 14).text;
    am::PressControl(d, 1);
  });
  // The subcontractors' columns scrolled into the window, their buttons
  // with them.
  w->SetFirstShownColumn(s.SubbyRateColumn(1));
  w->InvalidateAll();
  am::PumpPending();
  ClickButton(w, 200);
  EXPECT_EQ(discounted, "9,500.00");
  EXPECT_EQ(value, "500.00");
  SCLIST list(project);
  EXPECT_EQ(list.GetSubbyName("RF", 1), "Tiles R Us");
  vetting::SUBBYDETAILS d;
  SUBBYLIST details(project);
  EXPECT_EQ(details.ReadDetails("RF", 1, d), 1);
  EXPECT_EQ(d.Address, "1 Slate Row");
  EXPECT_DOUBLE_EQ(d.Quotation, 10000) << "typed with separators, stored plain";
  EXPECT_DOUBLE_EQ(d.Discounted, 9500);
  // 9,500 spread over estimates of 1,000 and 3,000.
  EXPECT_NEAR(s.CellValue(1, s.SubbyAmountColumn(1)), 2375, 0.01);
  EXPECT_NEAR(s.CellValue(2, s.SubbyAmountColumn(1)), 7125, 0.01);
  EXPECT_TRUE(am::HasText(w->hwnd, "Tiles R Us"));
  EXPECT_TRUE(am::HasText(w->hwnd, "Disc=5.00 :: Adj Quote=9,500"));

  // Cancel after editing the address keeps the stored details.
  am::OnWindowOpen("EditSubbyModal", [&](plat::Hwnd dlg) {
    am::SetControlText(dlg, 4, "Elsewhere");
    am::PressControl(dlg, 2);
  });
  ClickButton(w, 200);
  EXPECT_EQ(details.ReadDetails("RF", 1, d), 1);
  EXPECT_EQ(d.Address, "1 Slate Row");

  // ADD A NEW SUBBY with its name request cancelled adds nobody, and
  // "Finished" then keeps the subcontractor the slot had.
  am::OnWindowOpen("EditSubbyModal", [&](plat::Hwnd dlg) {
    am::AnswerWhenOpensWithText("RequestModal", 5, "Someone Else", 2);
    apptest::WithPicker<SELECTFROMLISTWDW>(apptest::PressKeys<SELECTFROMLISTWDW>({plat::kVkEnd, plat::kVkReturn}),
                                           [&] { am::PressControl(dlg, 3); });
    am::PressControl(dlg, 1);
  });
  ClickButton(w, 200);
  EXPECT_EQ(list.GetSubbyName("RF", 1), "Tiles R Us");
  SUBBYLIST check(project);
  ASSERT_TRUE(check.Open(RF_READ));
  EXPECT_EQ(check.RowOfName(vetting::kAddNewSubby), -1);
  EXPECT_EQ(check.RowOfName("Someone Else"), -1);
  check.Close();
}

TEST_F(VettingWindow, ChoosingTheAcceptedSubcontractorAcceptsItsWholeColumn) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  s.SetCell(1, s.SubbyAmountColumn(1), "900");
  s.SetCell(2, s.SubbyAmountColumn(1), "2900");
  s.SetCell(1, s.SubbyAmountColumn(2), "800");
  s.SetCell(2, s.SubbyAmountColumn(2), "3100");
  s.SetCell(2, s.SubbyTagColumn(1), "#");  // subby 1 accepted on line 2 already

  {
    SCLIST list(project);
    ASSERT_TRUE(list.SetSubbyName("RF", 1, "Weatherseal & Co"));
  }

  // Cancel, and Accept without a row chosen, change nothing.
  std::string share, name;
  am::OnWindowOpen("SelectAcceptedSubcontractor", [&](plat::Hwnd d) {
    share = am::GetControl(d, 7 * 1 + 8).text;  // subby 2's share of the estimate
    name = am::GetControl(d, 3).text;
    am::ClickControl(d, 2);
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
  am::PumpPending();
  EXPECT_EQ(share, "97.50") << "3,900 of an estimate of 4,000";
  EXPECT_EQ(name, "Weatherseal && Co");
  EXPECT_EQ(plat::MnemonicOf(name), 0) << "the name's & is no access key";
  am::OnWindowOpen("SelectAcceptedSubcontractor", [](plat::Hwnd d) { am::ClickControl(d, 1); });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(2)), "");

  // Subby 2 chosen: every line accepted for it, subby 1's mark kept.
  am::OnWindowOpen("SelectAcceptedSubcontractor", [](plat::Hwnd d) {
    am::ClickControl(d, 16);
    am::ClickControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(2)), "#");
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(2)), "#");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 800);
  EXPECT_DOUBLE_EQ(s.CellValue(2, s.AcceptedCostColumn()), 2900 + 3100);

  // Reset to Estimated puts the estimate back whatever the tags say.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20307));
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 1000);
  EXPECT_DOUBLE_EQ(s.CellValue(2, s.AcceptedCostColumn()), 3000);
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(2)), "#");
}

TEST_F(VettingWindow, SubcontractorDetailsAreEditedModallyInAWorksheetWindow) {
  Start();
  project->Locked = 1;  // as generation leaves it
  project->Changed = 0;
  std::string title;
  bool writable = false, closed = false;
  am::SetIdleHook([&]() {
    if (closed) return true;
    for (const auto& e : WindowTable)
      if (auto* w = dynamic_cast<WSWDW*>(e.wdw); w && w->Sheet && w->Sheet->Kind == WSK_GENERIC) {
        closed = true;
        title = plat::GetWindowText(w->hwnd);
        writable = !w->Sheet->ReadOnly;
        am::PressKey(plat::kVkEscape);
      }
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15303));
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_TRUE(closed) << "the window opened, and the command waited for it";
  EXPECT_NE(title.find("Editing Subcontractor Details"), std::string::npos) << title;
  EXPECT_TRUE(writable) << "the details stay editable in a locked project";
  EXPECT_EQ(project->Changed, 1);
  for (const auto& e : WindowTable) {
    if (auto* w = dynamic_cast<WSWDW*>(e.wdw)) {
      EXPECT_NE(w->Sheet ? w->Sheet->Kind : 0, WSK_GENERIC);
    }
  }
}

TEST_F(VettingWindow, ReplaceCellsFillsTheSelectionUnlessCancelled) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int r1 = s.SubbyRateColumn(1);
  w->StartSelection(r1, 1);
  w->ExtendSelection(r1, 2);
  am::AnswerWhenOpensWithText("RequestModal", 5, "7.5", 2);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15810));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, r1), "");
  EXPECT_EQ(s.PeekCell(2, r1), "");
  am::AnswerWhenOpensWithText("RequestModal", 5, "7.5", 1);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15810));
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, r1), 7.5);
  EXPECT_DOUBLE_EQ(s.CellValue(2, r1), 7.5);
}

// Spread Lump Sum spreads over the lines the user selected; with nothing
// selected it refuses and says what to select, rather than putting the
// firm's whole quote on the line the cursor happens to be on.
TEST_F(VettingWindow, SpreadLumpSumWithoutASelectionSaysWhatToSelect) {
  Start();
  {
    SCLIST list(project);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    list.ReadOnly = 0;
    const int row = list.FindCode("RF");
    ASSERT_GT(row, 0);
    list.SetCell(row, 3, "Tiles R Us");
    list.SetCell(row, 4, "8000");
    list.Close();
  }
  ChooseSheet(2);
  VSWDW* w = Window("RF");
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int a1 = s.SubbyAmountColumn(1);
  w->GoToCell(2, a1);
  w->ClearCellSelection();
  informed.clear();
  for (int command : {20302, 0}) {
    if (command) {
      ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, command));
      am::PumpPending();
    } else {
      ClickButton(w, 401);  // the T/SL button
    }
    EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(1)), "");
    EXPECT_EQ(s.PeekCell(2, a1), "");
    EXPECT_TRUE(Informed("Nothing was spread|Select the lines of a subcontractor's column first"));
    informed.clear();
  }
  // Selected, both lines share the quote by their estimates (1,000 and 3,000).
  w->StartSelection(a1, 1);
  w->ExtendSelection(a1, 2);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20302));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), " SL");
  EXPECT_NEAR(s.CellValue(1, a1), 2000, 0.01);
  EXPECT_NEAR(s.CellValue(2, a1), 6000, 0.01);
  // The spread amounts stay through Worksheet > Recalculate and through a
  // rate typed on their line, though each amount column works out rate x QTY.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16603));
  am::PumpPending();
  w->GoToCell(1, s.SubbyRateColumn(2));
  w->ClearCellSelection();  // typed over a selection, the key would replace it
  am::TypeText("12");
  am::PressKey(plat::kVkReturn);
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.SubbyAmountColumn(2)), 120);
  EXPECT_NEAR(s.CellValue(1, a1), 2000, 0.01);
  EXPECT_NEAR(s.CellValue(2, a1), 6000, 0.01);
}

// A drag straight down a firm's amount column selects whole rows (as in
// every worksheet window); the tag commands then take the lines for the firm
// whose column the cursor stands in.
TEST_F(VettingWindow, WholeRowsSelectedFromAFirmsColumnAreTaggedForThatFirm) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int a2 = s.SubbyAmountColumn(2);
  s.SetCell(1, a2, "900");
  s.SetCell(2, a2, "2800");
  w->GoToCell(1, a2);
  // What the drag leaves: anchor column 1, end at the last column.
  w->StartSelection(1, 1);
  w->ExtendSelection(w->LastColumn(), 2);
  ASSERT_EQ(s.CurrentColumn, a2);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20301));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(2)), "#");
  EXPECT_EQ(s.PeekCell(2, s.SubbyTagColumn(2)), "#");
  EXPECT_EQ(s.PeekCell(1, 2), "B") << "the line-kind column keeps its text";
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 900);
  EXPECT_DOUBLE_EQ(s.CellValue(2, s.AcceptedCostColumn()), 2800);
  // Whole rows from a column of no firm are refused, with the reason.
  w->GoToCell(1, s.UNIT);
  w->StartSelection(1, 1);
  w->ExtendSelection(w->LastColumn(), 2);
  informed.clear();
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20306));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(2)), "#");
  EXPECT_TRUE(Informed("Nothing was tagged|Select cells of a subcontractor's columns first"));
}

// The items that have no work on a vetting sheet (Delete, Sort to Column,
// AutoNumber Bill Items, Update from CITE) are greyed, so that choosing them
// does not look like a command that failed without a word.
TEST_F(VettingWindow, ItemsWithoutWorkOnAVettingSheetAreGreyed) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  w->PrepareMenu(w->menuObject);  // as the bar does before a menu drops down
  std::map<int, bool> grayed;
  for (int menu : {158, 166})
    for (const auto& m : am::MenuStates(w->hwnd, menu)) grayed[m.id] = m.grayed;
  for (int id : {15807, 16604, 16617, 16623}) {
    ASSERT_TRUE(grayed.count(id)) << id;
    EXPECT_TRUE(grayed[id]) << id;
    EXPECT_FALSE(am::ChooseMenuItem(w->hwnd, id)) << id;
  }
  for (int id : {16601, 16615, 16622}) EXPECT_FALSE(grayed[id]) << id;
  EXPECT_TRUE(grayed[15801]) << "nothing to undo yet";
}

// After the file box of Import/Export Clipfile closes, chosen or cancelled,
// the sheet's window has the keyboard again: Ctrl+Z right after an import
// must reach it, not wait for a click.
TEST_F(VettingWindow, TheSheetHasTheKeysAgainAfterTheClipFileBox) {
  VSWDW* w = StartOnRoofing();
  ASSERT_NE(w, nullptr);
  const int a1 = w->VetSheet->SubbyAmountColumn(1);
  for (int id : {15817, 15816}) {
    w->GoToCell(1, a1);
    w->StartSelection(a1, 1);
    w->ExtendSelection(a1, 1);  // export wants a selection
    ASSERT_EQ(plat::GetActiveWindow(), w->hwnd);
    am::AnswerWhenOpens("FileDialog", 2);
    ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, id)) << id;
    am::PumpPending();
    EXPECT_EQ(plat::GetActiveWindow(), w->hwnd) << id;
    EXPECT_EQ(plat::GetFocus(), w->hwnd) << id;
  }
}

// Worksheet > Select hides the lines that do not match; each line still on
// screen shows its own cells, and Select All brings the others back.
TEST_F(VettingWindow, SelectShowsOnlyTheMatchingLinesEachWithItsOwnCells) {
  Start();
  ChooseSheet(2);  // Roofing
  VSWDW* w = Window("RF");
  ASSERT_NE(w, nullptr);
  auto shown = [&](const std::string& text) {
    am::PumpPending();
    int n = 0;
    for (const auto& t : am::DrawnTexts(w->hwnd)) n += t.text == text;
    return n;
  };
  ASSERT_EQ(shown("Item R1"), 1);
  w->GoToCell(1, 1);
  am::AnswerWhenOpensWithText("RequestModal", 5, "R2", 1);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16619));
  am::PumpPending();
  EXPECT_EQ(shown("Item R2"), 1);
  EXPECT_EQ(shown("Item R1"), 0);
  EXPECT_EQ(w->Sheet->CurrentRow, 2) << "the cursor leaves the hidden line";
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16620));
  am::PumpPending();
  EXPECT_EQ(shown("Item R1"), 1);
  EXPECT_EQ(shown("Item R2"), 1);
}
