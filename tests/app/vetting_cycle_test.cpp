// The whole vetting cycle through the running program, by menus, keys and
// clicks: the demonstration project opened at start-up, its vetting sheets
// generated, two subcontractors' amounts typed into the roofing sheet, one
// accepted with the tag button, the tagged quotes accepted, the sheet
// exported as a CITE bill and the accepted amounts transferred to the
// estimate; then the files are read back. Then what a user meets on the
// generated sheets: rates that work out their amounts, figures typed over
// others, the accepted subcontractor, the details dialog, Insert Schedule.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/files.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "support/fixture_builder.h"
#include "support/xml_check.h"
#include "ui/mainwindow.h"
#include "ui/picklist.h"
#include "wswindow/pickers.h"
#include "ui/project_services.h"
#include "ui/window_table.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"
#include "worksheet/ews.h"
#include "worksheet/formula_services.h"

using apptest::Exists;
using apptest::WriteBytes;

namespace {

namespace am = plat::automation;

class VettingCycle : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    // The demonstration is the project of the last run.
    WriteBytes("Estimate.v6", "\"demo\"\r\n");
    apptest::KeepBoxTexts("InformationModal", informed);
    am::OnWindowOpen(
        "PrintPreviewToolbarModal", [this](plat::Hwnd bar) {
          ++previews;
          am::PressControl(bar, 11);
        },
        false);
  }
  void TearDown() override {
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  bool Informed(const std::string& text) const {
    for (const auto& t : informed)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
  VSWDW* RoofWindow() { return apptest::VettingWindowOf("ROOF"); }
  void Keys(unsigned vk, int times) {
    for (int i = 0; i < times; ++i) am::PressKey(vk);
    am::PumpPending();
  }
  // Moves the cursor of the window to a column of row 1 with the keys.
  void ToColumn(VSWDW* w, int column) {
    am::PressKeyWith(plat::kVkHome, {plat::kVkControl});
    am::PumpPending();
    ASSERT_EQ(w->Sheet->CurrentRow, 1) << "Ctrl+Home goes to the first line";
    for (int guard = 0; guard < 80 && w->Sheet->CurrentColumn != column; ++guard)
      Keys(w->Sheet->CurrentColumn < column ? plat::kVkRight : plat::kVkLeft, 1);
    ASSERT_EQ(w->Sheet->CurrentColumn, column);
    ASSERT_EQ(w->Sheet->CurrentRow, 1);
  }
  // Types `text` into a column of row 1 and leaves the cell with `then`.
  void TypeAt(VSWDW* w, int column, const char* text, unsigned then = plat::kVkRight) {
    ToColumn(w, column);
    am::TypeText(text);
    Keys(then, 1);
  }

  // Starts the program on the demonstration, generates its vetting sheets
  // with the options as offered and opens the roofing sheet from the
  // chooser, as a user does.
  VSWDW* GenerateAndOpenRoof() {
    StartModule();
    am::PumpPending();
    EXPECT_NE(CurrentProject, nullptr);
    if (!CurrentProject) return nullptr;
    return GenerateThenOpenRoof();
  }
  VSWDW* GenerateThenOpenRoof() {
    EXPECT_TRUE(apptest::GenerateVettingSheets());
    EXPECT_TRUE(apptest::ChooseVettingSheet());
    VSWDW* w = RoofWindow();
    EXPECT_NE(w, nullptr);
    return w;
  }

  std::vector<std::string> informed;
  int previews = 0;
};

}  // namespace

TEST_F(VettingCycle, GenerateQuoteTagAcceptExportAndTransfer) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);

  // Generate, with the options as offered.
  ASSERT_TRUE(apptest::GenerateVettingSheets());
  ASSERT_TRUE(Informed("Generation of Vetting Sheets Complete"));
  ASSERT_NE(CurrentProject, nullptr);
  ASSERT_EQ(CurrentProject->Locked, 1);

  // Edit > Vetting Sheets: the first package of the list, the roofing.
  ASSERT_TRUE(apptest::ChooseVettingSheet());
  VSWDW* w = RoofWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(am::HasText(w->hwnd, "Northern Roofing Ltd"));
  VETSHEET& s = *w->VetSheet;
  ASSERT_EQ(s.PeekCell(1, s.BQREF), "C2");
  const double estimate = s.CellValue(1, s.COST);
  ASSERT_GT(estimate, 0);

  // Two quotations typed into the amount cells of subbies 1 and 2.
  TypeAt(w, s.SubbyAmountColumn(1), "4480");
  TypeAt(w, s.SubbyAmountColumn(2), "4420");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.SubbyAmountColumn(1)), 4480);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.SubbyAmountColumn(2)), 4420);

  // Subby 2's amount accepted with the tag button, on the cursor's cell.
  ToColumn(w, s.SubbyAmountColumn(2));
  apptest::ClickSheetButton(w, 400);
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(2)), "#");
  // Worksheet > ACCEPT Tagged Items.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16615));
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 4420);

  // Worksheet > Export to CITE.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16622));
  am::PumpPending();
  EXPECT_TRUE(Informed("Export to CITE Complete|File = 'data/DEMO.Dir/Vetting/ROOF.xml'"))
      << "the path as the host names it";
  const std::string xml = "data/DEMO.Dir/Vetting/ROOF.xml";
  // Named as the system names it, with one kind of separator.
  EXPECT_TRUE(Informed("File = '" + xml + "'"));
  ASSERT_TRUE(Exists(xml));
  if (testsupport::XmlLintAvailable()) {
    char cwd[600];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    EXPECT_EQ(testsupport::XmlWellFormed(std::string(cwd) + "/" + xml), 1);
  }

  // Vetting > Transfer Accepted Quotes to Estimate, from the main menu.
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15405));
  am::PumpPending();
  EXPECT_EQ(RoofWindow(), nullptr) << "the transfer ends the sheets' edits first";
  EXPECT_TRUE(Exists("data/DEMO.Dir/NoTransferQuotes"));
  bool complete = false;
  for (const auto& t : informed) complete = complete || t.find("Transfer Complete (") != std::string::npos;
  EXPECT_TRUE(complete);
  // The strip shows the transfer finished, not the package and section it
  // walked last.
  EXPECT_STREQ(MainWindow->StatusText(1), "Ready");
  EXPECT_STREQ(MainWindow->StatusText(2), "");
  EXPECT_STREQ(MainWindow->StatusText(3), "");
  {
    const int h = MainWindow->clientHeight;
    for (const auto& t : am::DrawnTexts(MainWindow->hwnd))
      EXPECT_FALSE(t.y >= h - 18 && t.y < h - 2 && t.x >= 95 && t.x < MainWindow->statusWidth) << t.text;
  }

  // The roofing item of the estimate now carries the accepted amount.
  PROJECT* p = CurrentProject;
  ASSERT_NE(p, nullptr);
  p->UseVettedAmounts = 1;
  bool found = false;
  for (int section = 1; section <= p->SectionCount(); ++section) {
    EWS sheet(p, -1, section);
    if (sheet.ParmsFailed || !sheet.Open(RF_READ)) continue;
    BQITEM item(p, &sheet);
    while (item.ReadNext())
      if (std::string(item.Reference) == "C2") {
        found = true;
        EXPECT_DOUBLE_EQ(item.Amount, 4420);
      }
    sheet.Close();
  }
  p->UseVettedAmounts = 0;
  EXPECT_TRUE(found);
}

// The roofing sheet as a user meets it: generated, an amount typed for the
// first firm's amount, then that firm chosen as the accepted subcontractor.
TEST_F(VettingCycle, ChosenSubcontractorOnAGeneratedSheetTakesItsAmounts) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);
  ASSERT_TRUE(apptest::GenerateVettingSheets());
  ASSERT_TRUE(apptest::ChooseVettingSheet());
  VSWDW* w = RoofWindow();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int rows = s.Rows;
  std::vector<std::string> below;
  for (int r = 2; r <= rows; ++r) below.push_back(s.PeekCell(r, s.SubbyTagColumn(1)) + "|" + s.PeekCell(r, s.AcceptedCostColumn()));

  TypeAt(w, s.SubbyAmountColumn(1), "4340");

  am::OnWindowOpen("SelectAcceptedSubcontractor", [](plat::Hwnd d) {
    am::ClickControl(d, 9);
    am::ClickControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), "#");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 4340);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedRateColumn()), 31);
  std::vector<std::string> after;
  for (int r = 2; r <= rows; ++r) after.push_back(s.PeekCell(r, s.SubbyTagColumn(1)) + "|" + s.PeekCell(r, s.AcceptedCostColumn()));
  EXPECT_EQ(after, below) << "rows without an item are left alone";
  EXPECT_EQ(s.Rows, rows);
}

// Rates typed on the generated roofing sheet: each firm's amount is its
// rate times the quantity, key by key, with the column total; an amount
// typed as a lump sum stays through a recalculation and through tagging, and
// one firm's rate leaves the other firms' amounts alone.
TEST_F(VettingCycle, TypedRatesFillTheirAmountsAndTypedAmountsStay) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  ASSERT_DOUBLE_EQ(s.CellValue(1, s.QTY), 140);
  const int rate1 = s.SubbyRateColumn(1), amount1 = s.SubbyAmountColumn(1);
  const int amount2 = s.SubbyAmountColumn(2), amount3 = s.SubbyAmountColumn(3);

  ToColumn(w, rate1);
  am::TypeText("3");
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 420) << "the amount follows the first key";
  // Typed ahead in one burst: every key reaches the cell although each one
  // recalculates the row.
  am::TypeText("1.5");
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, rate1), "31.5");
  Keys(plat::kVkReturn, 1);
  EXPECT_DOUBLE_EQ(s.CellValue(1, rate1), 31.5);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4410);
  EXPECT_DOUBLE_EQ(s.ColumnTotal(amount1), 4410);

  // The second firm's rate fills its own amount only.
  TypeAt(w, s.SubbyRateColumn(2), "30", plat::kVkReturn);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount2), 4200);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4410);
  // Undone from its amount's cell, the rate takes its amount with it; typed
  // again, it brings it back.
  ToColumn(w, amount2);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15801));
  am::PumpPending();
  EXPECT_EQ(s.PeekCell(1, s.SubbyRateColumn(2)), "");
  EXPECT_EQ(s.PeekCell(1, amount2), "");
  TypeAt(w, s.SubbyRateColumn(2), "30", plat::kVkReturn);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount2), 4200);

  // A lump sum typed for the third firm, kept by Worksheet > Recalculate.
  TypeAt(w, amount3, "4480");
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16603));
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4410);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount2), 4200);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount3), 4480);
  EXPECT_DOUBLE_EQ(s.ColumnTotal(amount3), 4480);

  // The first firm accepted with the tag button on its rate, then the
  // third firm's estimate taken as its amount and taken back: the accepted
  // columns follow the amounts, which a tag command never works out again.
  ToColumn(w, rate1);
  apptest::ClickSheetButton(w, 400);
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), "#");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 4410);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedRateColumn()), 31.5);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4410);
  ToColumn(w, s.SubbyRateColumn(3));
  am::TypeText("20");
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount3), 2800);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20303));  // Tag Items As > Estimated Cost
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount3), s.CellValue(1, s.COST)) << "the estimate stays, not 140 x 20";
  // The accepted firm's rate retyped: its amount and the accepted columns
  // follow at once.
  TypeAt(w, rate1, "32", plat::kVkReturn);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4480);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 4480);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedRateColumn()), 32);
}

// A figure typed over a quote or an amount replaces it, as a user expects:
// the first key of a number cell starts the figure afresh.
TEST_F(VettingCycle, FiguresTypedOverQuotesAndAmountsReplaceThem) {
  StartModule();
  am::PumpPending();
  ASSERT_NE(CurrentProject, nullptr);

  // Edit > List of Subcontracts: the roofing's first quote, 4600, retyped.
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301));
  am::PumpPending();
  WS* list = CurrentProject->SubcontractList;
  ASSERT_NE(list, nullptr);
  auto* lw = dynamic_cast<WSWDW*>(list->Window);
  ASSERT_NE(lw, nullptr);
  int roof = 0;
  for (int r = 1; r <= list->Rows; ++r)
    if (list->PeekCell(r, 1) == "ROOF") roof = r;
  ASSERT_GT(roof, 0);
  ASSERT_DOUBLE_EQ(list->CellValue(roof, 4), 4600);
  for (int guard = 0; guard < 40 && list->CurrentRow != roof; ++guard)
    Keys(list->CurrentRow < roof ? plat::kVkDown : plat::kVkUp, 1);
  for (int guard = 0; guard < 40 && list->CurrentColumn != 4; ++guard)
    Keys(list->CurrentColumn < 4 ? plat::kVkTab : plat::kVkLeft, 1);
  ASSERT_EQ(list->CurrentRow, roof);
  ASSERT_EQ(list->CurrentColumn, 4);
  am::TypeText("4700");
  Keys(plat::kVkReturn, 1);
  EXPECT_DOUBLE_EQ(list->CellValue(roof, 4), 4700);
  EXPECT_EQ(list->PeekCell(roof, 4).find("4600"), std::string::npos) << list->PeekCell(roof, 4);
  // The discount, 2.5, retyped as 3.
  for (int guard = 0; guard < 40 && (list->CurrentRow != roof || list->CurrentColumn != 5); ++guard)
    Keys(list->CurrentRow != roof ? plat::kVkUp : plat::kVkTab, 1);
  am::TypeText("3");
  Keys(plat::kVkReturn, 1);
  EXPECT_DOUBLE_EQ(list->CellValue(roof, 5), 3);
  am::PressKey(plat::kVkEscape);
  am::PumpPending();

  // On the generated roofing sheet, an amount worked out from a rate is
  // retyped as a lump sum.
  VSWDW* w = GenerateThenOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int amount1 = s.SubbyAmountColumn(1);
  TypeAt(w, s.SubbyRateColumn(1), "31");
  ASSERT_DOUBLE_EQ(s.CellValue(1, amount1), 4340);
  TypeAt(w, amount1, "4300");
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4300);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16603));
  am::PumpPending();
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4300) << "the lump sum is kept";
  EXPECT_DOUBLE_EQ(s.ColumnTotal(amount1), 4300);
  // Retyping the rate works the amount out again.
  TypeAt(w, s.SubbyRateColumn(1), "30");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.SubbyRateColumn(1)), 30);
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 4200);
}

// Figures are shown with thousands commas, so users type them: the commas
// are left out, or the figure would be read as its digits before the first
// comma.
TEST_F(VettingCycle, TypedFiguresCountAsTheyAreShown) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int amount1 = s.SubbyAmountColumn(1);
  TypeAt(w, amount1, "1,250.50");
  EXPECT_EQ(s.PeekCell(1, amount1), "1250.50");
  EXPECT_DOUBLE_EQ(s.CellValue(1, amount1), 1250.5);
  EXPECT_DOUBLE_EQ(s.ColumnTotal(amount1), 1250.5);

  // A figure past the largest the sheets count with is refused at the key
  // that passes it, so the total always holds what the cells show.
  TypeAt(w, amount1, "123456789012345678");
  EXPECT_EQ(s.PeekCell(1, amount1), "12345678901");
  EXPECT_DOUBLE_EQ(s.ColumnTotal(amount1), 12345678901.0);
}

// The tester's path: a rate typed for the first firm on the generated
// roofing sheet, then that firm chosen as the accepted subcontractor. The
// dialog shows the firm's vetted cost, and the item takes the firm's rate and
// amount; the discount stays out of the accepted rate, the blank row below the
// item is not touched.
TEST_F(VettingCycle, ChosenSubcontractorWithTypedRatesTakesRateAndAmount) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  ASSERT_GE(s.Rows, 2);
  const std::string blankRow = s.PeekCell(2, s.AcceptedRateColumn()) + "|" + s.PeekCell(2, s.AcceptedCostColumn()) +
                               "|" + s.PeekCell(2, s.SubbyTagColumn(1)) + "|" + s.PeekCell(2, s.SubbyAmountColumn(1));

  TypeAt(w, s.SubbyRateColumn(1), "31", plat::kVkReturn);

  std::string vetted, name;
  am::OnWindowOpen("SelectAcceptedSubcontractor", [&](plat::Hwnd d) {
    name = am::GetControl(d, 3).text;
    vetted = am::GetControl(d, 7).text;
    am::ClickControl(d, 9);
    am::ClickControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
  am::PumpPending();
  EXPECT_EQ(name, "Northern Roofing Ltd");
  EXPECT_EQ(vetted, "4340.0");
  EXPECT_EQ(s.PeekCell(1, s.SubbyTagColumn(1)), "#");
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.SubbyAmountColumn(1)), 4340);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedCostColumn()), 4340);
  EXPECT_DOUBLE_EQ(s.CellValue(1, s.AcceptedRateColumn()), 31);
  EXPECT_DOUBLE_EQ(s.ColumnTotal(s.AcceptedCostColumn()), 4340);
  EXPECT_EQ(s.PeekCell(2, s.AcceptedRateColumn()) + "|" + s.PeekCell(2, s.AcceptedCostColumn()) + "|" +
                s.PeekCell(2, s.SubbyTagColumn(1)) + "|" + s.PeekCell(2, s.SubbyAmountColumn(1)),
            blankRow);
}

// The subcontractor details of a firm, from its button on the roofing sheet,
// as a user edits them with the keys: the quotation retyped (the keys stay in
// the field and Tab goes on to the discount), the derived figures shown in one
// form from the start, and Finished storing the new quotation.
TEST_F(VettingCycle, QuotationTypedIntoTheDetailsDialogIsKept) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;

  std::string atOpen13, atOpen14, quotation, discounted, value;
  int focused = 0;
  bool done = false;  // outlives the watcher: the idle hook reads it later
  am::OnWindowOpen("EditSubbyModal", [&](plat::Hwnd d) {
    atOpen13 = am::GetControl(d, 13).text;
    atOpen14 = am::GetControl(d, 14).text;
    am::ClickControl(d, 11);
    am::PressKey(plat::kVkEnd);
    for (int i = 0; i < 6; ++i) am::PressKey(plat::kVkBack);
    am::TypeText("5000");
    am::PressKey(plat::kVkTab);
    am::SetIdleHook([&, d]() {
      if (done) return true;
      done = true;
      quotation = am::GetControl(d, 11).text;
      discounted = am::GetControl(d, 13).text;
      value = am::GetControl(d, 14).text;
      for (const auto& c : am::ListControls(d))
        if (c.focused) focused = c.id;
      am::ClickControl(d, 1);
      return true;
    });
  });
  w->SetFirstShownColumn(s.SubbyRateColumn(1));
  w->InvalidateAll();
  am::PumpPending();
  ASSERT_TRUE(apptest::ButtonShown(w, 200));
  apptest::ClickSheetButton(w, 200);
  am::SetIdleHook(nullptr);
  // 4600 less 2.5 %.
  EXPECT_EQ(atOpen13, "4,485.00");
  EXPECT_EQ(atOpen14, "115.00");
  EXPECT_EQ(quotation, "5000");
  EXPECT_EQ(discounted, "4,875.00");
  EXPECT_EQ(value, "125.00");
  EXPECT_EQ(focused, 12) << "Tab goes on from the quotation to the discount";
  SUBBYLIST details(CurrentProject);
  vetting::SUBBYDETAILS d;
  details.ReadDetails("ROOF", 1, d);
  EXPECT_DOUBLE_EQ(d.Quotation, 5000);
  EXPECT_DOUBLE_EQ(d.Discount, 2.5);

  // A name with "&" shows whole on its button, and Finished keeps it.
  std::string shown;
  am::OnWindowOpen("EditSubbyModal", [&](plat::Hwnd dlg) {
    shown = am::GetControl(dlg, 3).text;
    am::PressControl(dlg, 1);
  });
  ASSERT_TRUE(apptest::ButtonShown(w, 202));
  apptest::ClickSheetButton(w, 202);
  EXPECT_EQ(shown, "Weatherseal && Co");
  SCLIST list(CurrentProject);
  EXPECT_EQ(list.GetSubbyName("ROOF", 3), "Weatherseal & Co");
}

// Finished with a quotation or discount that is no figure keeps the stored
// one and says so, with the dialog still open; a second Finished saves.
TEST_F(VettingCycle, DetailsDialogRefusesAQuotationThatIsNoFigure) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  w->SetFirstShownColumn(s.SubbyRateColumn(1));
  w->InvalidateAll();
  am::PumpPending();
  ASSERT_TRUE(apptest::ButtonShown(w, 200));
  std::vector<std::string> errors;
  apptest::KeepBoxTexts("ErrorMessageModal", errors);
  struct CASE {
    int field;
    const char* typed;
    const char* told;  // nullptr: taken
    double quotation, discount;
  };
  const CASE cases[] = {
      {11, "abc", "'abc' is not a number", 4600, 2.5},
      {11, "4,800x", "'4800x' is not a number", 4600, 2.5},
      {12, "five", "'five' is not a number", 4600, 2.5},
      {11, "4,800", nullptr, 4800, 2.5},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.typed);
    errors.clear();
    std::string kept;
    bool openAfterRefusal = false;
    int step = 0;
    am::OnWindowOpen("EditSubbyModal", [&](plat::Hwnd d) {
      am::ClickControl(d, c.field);
      am::PressKey(plat::kVkEnd);
      for (int i = 0; i < 8; ++i) am::PressKey(plat::kVkBack);
      am::TypeText(c.typed);
      am::SetIdleHook([&, d]() {
        if (step == 0) {
          ++step;
          am::ClickControl(d, 1);
        } else if (step == 1) {
          ++step;
          openAfterRefusal = plat::IsWindow(d);
          if (openAfterRefusal) {
            kept = am::GetControl(d, c.field).text;
            am::ClickControl(d, 1);
          }
        }
        return true;
      });
    });
    apptest::ClickSheetButton(w, 200);
    am::SetIdleHook(nullptr);
    if (c.told) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.told), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("The old value"), std::string::npos) << errors[0];
      EXPECT_TRUE(openAfterRefusal);
      EXPECT_EQ(kept, c.field == 11 ? "4600.0" : "2.5") << "the stored figure is back in the field";
    } else {
      EXPECT_TRUE(errors.empty());
      EXPECT_FALSE(openAfterRefusal);
    }
    SUBBYLIST details(CurrentProject);
    vetting::SUBBYDETAILS d;
    details.ReadDetails("ROOF", 1, d);
    EXPECT_DOUBLE_EQ(d.Quotation, c.quotation);
    EXPECT_DOUBLE_EQ(d.Discount, c.discount);
  }
}

// Edit > Insert Schedule on a vetting sheet: offered only on an empty cell
// of a column whose link allows schedules; there the schedule chosen from the
// register is linked into the cell and opened.
TEST_F(VettingCycle, InsertScheduleLinksTheChosenScheduleIntoAnEmptyCell) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  auto grayed = [&] {
    w->PrepareMenu(w->menuObject);  // as the bar does before it drops down
    for (const auto& m : am::MenuStates(w->hwnd, 158))
      if (m.id == 15819) return m.grayed;
    ADD_FAILURE() << "no Insert Schedule item";
    return true;
  };
  const int c = s.SubbyRateColumn(1);
  w->GoToCell(2, c);
  EXPECT_TRUE(grayed()) << "the column allows no link";
  EXPECT_FALSE(am::ChooseMenuItem(w->hwnd, 15819));

  // The column's link allows schedules (rate or cost workups with schedules).
  s.Parms.workup[c] = 6;
  w->GoToCell(1, s.QTY);
  w->GoToCell(1, c);
  am::TypeText("5");
  am::PumpPending();
  EXPECT_TRUE(grayed()) << "a cell that holds something is not linked over";
  w->GoToCell(2, c);
  EXPECT_FALSE(grayed());

  // The register's list starts with an empty row; the doors follow it.
  am::OnWindowOpen("Select the Schedule's STRUCTURE (Local)", [](plat::Hwnd) {
    am::PressKey(plat::kVkDown);
    am::PressKey(plat::kVkReturn);
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15819));
  am::PumpPending();
  const std::string link = s.PeekCell(2, c);
  EXPECT_EQ(link.rfind("`s0", 0), 0u) << link;
  bool open = false;
  for (WS* child : s.Children) open = open || (child && child->ParentRow == 2 && child->ParentColumn == c);
  EXPECT_TRUE(open) << "the linked schedule opens";
}

// Worksheet > Select on the brickwork sheet (B2 Mortar bedding, Labourer,
// Cement; C1 Half brick wall, Labourer, Bricklayer, Cement, Facing bricks):
// the lines that match stay where they are, the others are drawn empty, and
// the cursor goes to the first match, brought into view. Criteria that match
// no line leave the view as it was and say so.
TEST_F(VettingCycle, SelectShowsTheMatchingLinesWithTheCursorOnTheFirst) {
  StartModule();
  am::PumpPending();
  ASSERT_TRUE(apptest::GenerateVettingSheets());
  ASSERT_TRUE(apptest::ChooseVettingSheet(1));
  VSWDW* w = apptest::VettingWindowOf("BRICK");
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  ASSERT_EQ(s.PeekCell(3, s.DESCRIPTION), "Cement");
  ASSERT_EQ(s.PeekCell(7, s.DESCRIPTION), "Cement");
  // The lines of the grid on which a text is drawn, by their rows: the
  // texts list keeps what the scroll bar of a smaller window covers.
  auto rowsShowing = [&](const std::string& text) {
    am::PumpPending();
    std::vector<int> ys;
    const int bottom = w->textTop + (s.LastShownRow - s.TopRow + 1) * w->lineHeight;
    for (const auto& t : am::DrawnTexts(w->hwnd))
      if (t.text == text && t.y < bottom) ys.push_back(t.y);
    std::sort(ys.begin(), ys.end());
    return ys;
  };
  // The last line holds text too: the row walk stops on it when nothing
  // after a hidden row matches.
  ASSERT_EQ(s.Rows, 9);
  w->GoToCell(9, s.DESCRIPTION);
  am::TypeText("Extra line");
  am::PressKey(plat::kVkUp);
  am::PumpPending();
  ASSERT_EQ(s.PeekCell(9, s.DESCRIPTION), "Extra line");
  const std::vector<int> cementLines = rowsShowing("Cement");
  ASSERT_EQ(cementLines.size(), 2u);
  ASSERT_EQ(rowsShowing("Labourer").size(), 2u);
  struct CASE {
    const char* name;
    int row;
    int column;
    bool wholeRows;   // Ctrl+A first: every column of every line selected
    int windowHeight; // 0: as it opened
    const char* criteria;
    int cursorRow;    // where the cursor ends; 0: where it was
    const char* shown;
    const char* hidden;
    const char* told;
  };
  const int amount = s.SubbyAmountColumn(1);
  const CASE cases[] = {
      {"on a later match", 7, s.DESCRIPTION, false, 0, "Cement", 3, "Cement", "Labourer", nullptr},
      {"between matches", 5, s.DESCRIPTION, false, 0, "Cement", 3, "Cement", "Labourer", nullptr},
      {"whole rows selected", 1, s.DESCRIPTION, true, 0, "Cement", 3, "Cement", "Labourer", nullptr},
      {"first match above the view", 8, s.DESCRIPTION, false, 200, "Labourer", 2, "Labourer", "Cement", nullptr},
      {"nothing matches", 5, amount, false, 0, "Cement", 5, nullptr, nullptr, "No line matches 'Cement'|in AMOUNT1"},
      {"nothing matches over whole rows", 5, amount, true, 0, "Cement", 5, nullptr, nullptr,
       "No line matches 'Cement'|in AMOUNT1"},
      {"criteria with a comma", 5, amount, false, 0, "1,250", 5, nullptr, nullptr,
       "No line matches '1,250'|in AMOUNT1"},
  };
  auto view = [&] {
    am::PumpPending();
    std::vector<std::pair<int, std::string>> texts;
    for (const auto& t : am::DrawnTexts(w->hwnd)) texts.emplace_back(t.y, t.text);
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  const plat::Rect opened = plat::GetWindowRect(w->hwnd);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    informed.clear();
    if (c.windowHeight) w->SetPosition(opened.left, opened.top, opened.right - opened.left, c.windowHeight);
    am::PumpPending();
    w->GoToCell(c.row, c.column);
    am::PumpPending();
    if (c.wholeRows) {
      am::PressKeyWith('A', {plat::kVkControl});
      am::PumpPending();
      ASSERT_TRUE(w->IsSelecting());
    }
    if (c.windowHeight) {
      ASSERT_GT(s.TopRow, c.cursorRow) << "the match starts out of view";
    }
    const auto before = view();
    am::AnswerWhenOpensWithText("RequestModal", 5, c.criteria, 1);
    ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16619));
    am::PumpPending();
    EXPECT_EQ(s.CurrentRow, c.cursorRow);
    EXPECT_LE(s.TopRow, s.CurrentRow);
    EXPECT_GE(s.LastShownRow, s.CurrentRow);
    if (c.told) {
      EXPECT_TRUE(Informed(c.told));
      EXPECT_EQ(s.FilterActive, 0);
      EXPECT_EQ(view(), before) << "the view stays as it was";
    } else {
      EXPECT_TRUE(informed.empty());
      EXPECT_FALSE(rowsShowing(c.shown).empty()) << c.shown << " is in view";
      EXPECT_TRUE(rowsShowing(c.hidden).empty()) << c.hidden << " is not";
      EXPECT_TRUE(rowsShowing("Extra line").empty()) << "nor is the last line";
      if (!c.windowHeight) {
        EXPECT_EQ(rowsShowing(c.shown).size(), 2u);
      }
    }
    // Select All brings every line back.
    ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16620));
    if (w->IsSelecting()) w->ClearCellSelection();
    if (c.windowHeight) w->SetPosition(opened.left, opened.top, opened.right - opened.left, opened.bottom - opened.top);
    w->GoToCell(1, s.DESCRIPTION);
    EXPECT_EQ(rowsShowing("Cement"), cementLines);
  }
}

// A message that names a file shows its path in one form, as the host names
// it: the program keeps the project's folder and the sheet's own part with
// different separators.
TEST_F(VettingCycle, MessagesNameFilesInOneForm) {
  std::vector<std::string> errors;
  apptest::KeepBoxTexts("ErrorMessageModal", errors);
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15202));  // Close Worksheet
  am::PumpPending();
  ASSERT_EQ(RoofWindow(), nullptr);
  // The sheet's file is there but cannot be opened as one.
  const std::string sheet = "data/DEMO.Dir/Vetting/DEMO.ROOF";
  ASSERT_TRUE(Exists(sheet));
  ASSERT_EQ(::unlink(sheet.c_str()), 0);
  ASSERT_EQ(::mkdir(sheet.c_str(), 0755), 0);
  apptest::ChooseVettingSheet();
  EXPECT_EQ(RoofWindow(), nullptr);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("Cannot continue - File in use|"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("'" + sheet + "'"), std::string::npos) << errors[0];
  for (const auto& e : errors) EXPECT_EQ(e.find('\\'), std::string::npos) << e;
}

// A tag command is one undo step of its own: Ctrl+Z after accepting a typed
// rate takes the acceptance back, not the rate under it (which would leave
// the tag on an amount that is gone and the line accepted at nothing, and
// the transfer would write that nothing into the estimate).
TEST_F(VettingCycle, UndoTakesATagCommandBackBeforeTheTypingUnderIt) {
  VSWDW* w = GenerateAndOpenRoof();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int rate = s.SubbyRateColumn(1), amount = s.SubbyAmountColumn(1), tag = s.SubbyTagColumn(1);
  const int acceptedCost = s.AcceptedCostColumn(), acceptedRate = s.AcceptedRateColumn();
  const std::string estimateCost = s.PeekCell(1, acceptedCost), estimateRate = s.PeekCell(1, acceptedRate);
  ASSERT_DOUBLE_EQ(s.CellValue(1, acceptedCost), 4550);
  auto undo = [&] {
    am::PressKeyWith('Z', {plat::kVkControl});
    am::PumpPending();
  };
  struct CASE {
    const char* name;
    std::function<void()> tagIt;
    bool tags;  // whether the command tags the cursor's firm
  };
  const CASE cases[] = {
      {"Tag Items As > Accepted", [&] { ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20301)); am::PumpPending(); }, true},
      {"the T/Acc button", [&] { apptest::ClickSheetButton(w, 400); }, true},
      {"Choose Accepted Subcontractor", [&] {
         am::OnWindowOpen("SelectAcceptedSubcontractor", [](plat::Hwnd d) {
           am::ClickControl(d, 9);  // the first firm
           am::ClickControl(d, 1);
         });
         ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
         am::PumpPending();
       }, true},
      {"a tag refused in the unit column", [&] {
         w->GoToCell(1, s.UNIT);
         ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 20301));
         am::PumpPending();
       }, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    TypeAt(w, rate, "31", plat::kVkTab);
    ASSERT_EQ(s.PeekCell(1, amount), "4340.0");
    c.tagIt();
    if (HasFatalFailure()) return;
    if (c.tags) {
      ASSERT_EQ(s.PeekCell(1, tag), "#");
      ASSERT_DOUBLE_EQ(s.CellValue(1, acceptedCost), 4340);
      undo();
      EXPECT_EQ(s.PeekCell(1, tag), "") << "the acceptance is taken back";
      EXPECT_EQ(s.PeekCell(1, rate), "31") << "the typing under it stays";
      EXPECT_EQ(s.PeekCell(1, amount), "4340.0");
      EXPECT_DOUBLE_EQ(s.CellValue(1, acceptedCost), 4550);
    }
    undo();
    EXPECT_EQ(s.PeekCell(1, rate), "");
    EXPECT_EQ(s.PeekCell(1, amount), "");
    EXPECT_EQ(s.PeekCell(1, tag), "");
    EXPECT_EQ(s.PeekCell(1, acceptedCost), estimateCost);
    EXPECT_EQ(s.PeekCell(1, acceptedRate), estimateRate);
  }
}
