// The estimate summary and the detailed estimate report rendered to the
// print engine's recording device and read back page by page; the summary's
// write-back into the section list; one of each to a PDF read back with
// pdftotext.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "estimate_reports_fixture.h"
#include "export_fixture.h"
#include "platform/printer.h"
#include "print/print_fixture.h"
#include "print/print_services.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printer_device.h"
#include "print/recording_device.h"
#include "project/project.h"
#include "support/cups_queue.h"
#include "support/decimal_comma_locale.h"
#include "support/pdf_reader.h"
#include "worksheet/fmt.h"

namespace {

class EstimateReportsTest : public reportstest::ReportsTest {
 protected:
  // The summary (which 0) or the detailed report (1) printed to a PDF file;
  // the file's text.
  std::string PrintToPdf(int which, const std::string& pdf) {
    std::filesystem::remove(pdf);
    plat::PrintSettings s;
    s.printer = plat::kPdfFilePrinterName;
    s.paper = "A4";
    s.outputFile = pdf;
    ResetPrinterSetup();
    print.nextDevice = std::make_unique<PRINTERDEVICE>(s);
    if (which == 0) project->PrintSummary();
    else project->PrintDetailed();
    return testsupport::PdfText(pdf);
  }
};

TEST_F(EstimateReportsTest, SummaryPrintsTheSectionListAndEachSection) {
  ASSERT_TRUE(Build());
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintSummary();
  const std::vector<std::string> pages = Pages(*dev);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_TRUE(Has(pages[0], "GENERAL SUMMARY"));
  EXPECT_TRUE(Has(pages[0], "GS/1"));
  // Section 3 lies outside the print range.
  EXPECT_FALSE(Has(pages[0], "Outside t"));
  bool concrete = false, brick = false;
  for (size_t i = 1; i < pages.size(); ++i) {
    concrete = concrete || Has(pages[i], "Concrete");
    brick = brick || Has(pages[i], "Brick | wall");
    // The section sheets' own print labels its pages.
    EXPECT_FALSE(Has(pages[i], "GS/")) << i;
  }
  EXPECT_TRUE(concrete);
  EXPECT_TRUE(brick);
  EXPECT_FALSE(Ended());
}

// Each form of the two reports previewed on an upright and a landscape page
// of a printer whose type is wider than the one the layouts count in: every
// text and figure drawn whole, none over another.
TEST_F(EstimateReportsTest, EveryFormDrawsItsTextsWholeAndApart) {
  ASSERT_TRUE(Build());
  // The section list's names column as wide as the sample's (the fixture
  // keeps it narrow for its record length), so the totals line's text fits.
  FMT& sections = *project->SectionList;
  sections.Parms.width[sections.FindColumn("SECTION NAME")] = 30;
  project->PreviewChoice = 1;
  struct CASE {
    const char* form;
    int detailed, categories, markups, allDetails;
  } cases[] = {
      {"summary", 0, 0, 0, 0},
      {"summary by cost category", 0, 1, 0, 0},
      {"summary by cost category with markups", 0, 1, 1, 0},
      {"detailed", 1, 0, 0, 0},
      {"detailed by cost category", 1, 1, 0, 0},
      {"detailed with markups", 1, 0, 1, 0},
      {"all worksheet details", 1, 0, 0, 1},
  };
  for (const bool landscape : {false, true})
    for (const CASE& c : cases) {
      SCOPED_TRACE(std::string(c.form) + (landscape ? " landscape" : " upright"));
      project->PrintCostCategories = c.categories;
      project->IncludeMarkups = c.markups;
      project->AllWorksheetDetails = c.allDetails;
      landscape ? GiveSpanPrinter(6600, 4800) : GiveSpanPrinter();
      print.Faults.clear();
      print.PagesChecked = 0;
      if (c.detailed) project->PrintDetailed();
      else project->PrintSummary();
      EXPECT_GT(print.PagesChecked, 0);
      EXPECT_EQ(print.Faults, std::vector<std::string>{});
    }
}

TEST_F(EstimateReportsTest, SummaryWritesTotalsPercentagesAndRatesBack) {
  ASSERT_TRUE(Build());
  project->SectionRecord(1)->Quantity = 10;
  project->Locked = 1;  // a "ProjectLocked" project gets its refreshed list too
  GivePrinter();
  project->PrintSummary();
  const double s1 = project->StoredSectionTotal(1), s2 = project->StoredSectionTotal(2);
  ASSERT_GT(s1, 1234567.0);
  EXPECT_EQ(s2, 8);
  const double total = project->ProjectTotal;
  EXPECT_NEAR(std::stod(ListCell(1, "%COST")), s1 / total * 100, 0.01);
  EXPECT_NEAR(std::stod(ListCell(2, "%COST")), s2 / total * 100, 0.01);
  // The list's rate column is 8 wide: the rate is kept to its whole units.
  EXPECT_NEAR(std::stod(ListCell(1, "RATE")), s1 / 10, 1.0);
  EXPECT_EQ(std::stod(ListCell(2, "RATE")), 0.0);  // a section value of 0 gives a rate of 0
}

TEST_F(EstimateReportsTest, SummaryByCostCategory) {
  ASSERT_TRUE(Build());
  project->PrintCostCategories = 1;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintSummary();
  const std::vector<std::string> pages = Pages(*dev);
  ASSERT_GE(pages.size(), 3u);
  EXPECT_TRUE(Has(pages[0], "GENERAL SUMMARY"));
  EXPECT_TRUE(Has(pages[0], "TOTALS FOR SELECTED SECTIONS"));
  EXPECT_TRUE(Has(pages[0], "Labour"));
  EXPECT_TRUE(Has(pages[1], "TOTALS FOR THIS SECTION"));
  EXPECT_TRUE(Has(pages[1], "MHRS"));
  // The build-up of A/3 holds 8 labour hours (2 an m2 over 4 m2) at 10.
  EXPECT_TRUE(Has(pages[1], "\n8.0\n")) << pages[1];
  EXPECT_TRUE(Has(pages[1], "\n80.00\n")) << pages[1];
  // Items priced without a code fall outside the named categories.
  EXPECT_EQ(Errors("This report will not balance,as there are 'OTHER' CC costs"), 1 + Errors("This report will not balance,as there are 'OTHER' CC costs,in item"));
  EXPECT_FALSE(Ended());
}

TEST_F(EstimateReportsTest, DetailedListingWithSubtotalsAndBuildUps) {
  ASSERT_TRUE(Build());
  project->AllWorksheetDetails = 1;
  project->PrintCostCategories = 1;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintDetailed();
  const std::vector<std::string> pages = Pages(*dev);
  ASSERT_GE(pages.size(), 2u);
  std::string all;
  for (const std::string& p : pages) all += p;
  EXPECT_TRUE(Has(pages[0], "Section 'A1'-'Sub & str'"));
  EXPECT_TRUE(Has(pages[0], "DS/A1/1"));
  EXPECT_TRUE(Has(all, "DS/*SUB/1"));
  EXPECT_TRUE(Has(all, "TOTALS FOR THIS SECTION"));
  // A unit "T" keeps two decimals although the project's quantities have none.
  EXPECT_TRUE(Has(all, "2.35"));
  // The build-up of A/3: its rows under the item's quantity as the factor.
  EXPECT_TRUE(Has(all, "Labourer"));
  EXPECT_TRUE(Has(all, "4.0x2.0"));
  EXPECT_FALSE(Ended());
}

TEST_F(EstimateReportsTest, MarkupsAreDistributedAndShown) {
  ASSERT_TRUE(Build());
  project->SectionRecord(2)->Markup = 10;  // B'1: 8.00 marked up by 0.80
  project->IncludeMarkups = 1;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintDetailed();
  EXPECT_TRUE(std::filesystem::exists(Folder("BILL") + "NoDistributions"));
  std::string all;
  for (const std::string& p : Pages(*dev)) all += p;
  EXPECT_TRUE(Has(all, "(With Markups)"));
  for (const char* title : {"CC ADJ", "MARKUP", "ASSIGND", "ADJCOST", "O/HEADS", "BID"}) EXPECT_TRUE(Has(all, title)) << title;
  EXPECT_TRUE(Has(all, "\n0.80\n")) << all;
  EXPECT_TRUE(Has(all, "\n8.80\n")) << all;

  project->PrintCostCategories = 1;
  dev = GivePrinter();
  project->PrintSummary();
  const std::vector<std::string> pages = Pages(*dev);
  ASSERT_FALSE(pages.empty());
  EXPECT_TRUE(Has(pages[0], "GENERAL SUMMARY (With Markups)"));
  EXPECT_FALSE(Ended());
}

TEST_F(EstimateReportsTest, AllWorksheetDetailsListRowsWithTheirWorkups) {
  ASSERT_TRUE(Build());
  project->AllWorksheetDetails = 1;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintDetailed();
  const std::vector<std::string> pages = Pages(*dev);
  ASSERT_GE(pages.size(), 2u);
  EXPECT_TRUE(Has(pages[0], "ALL WorkSheet Details 'A1 - Sub & str'"));
  EXPECT_TRUE(Has(pages[0], "Section Totals"));
  // The rate workup of A/3 follows its item, its rows under the same columns.
  const size_t item = pages[0].find("Built up rate"), workup = pages[0].find("Labourer");
  EXPECT_NE(item, std::string::npos);
  EXPECT_NE(workup, std::string::npos);
  EXPECT_FALSE(Has(pages[0], "DS/"));
  EXPECT_FALSE(Ended());
}

// "*" shows the running total since the start, "**" the same and then
// resets it, so the next "*" shows only what came after.
TEST_F(EstimateReportsTest, SubtotalLinesCarryAndResetTheirTotals) {
  auto subtotal = [](const char* unit, const char* text) {
    fixture::ITEM item = billtest::Item("", 0, 0, unit);
    item.Lines = {text};
    return item;
  };
  std::vector<fixture::ITEM> items = {billtest::Item("A", 1, 10),     billtest::Item("B", 1, 20),
                                      subtotal("*", "Sub one"),         billtest::Item("C", 1, 5),
                                      subtotal("**", "Sub two"),        billtest::Item("D", 1, 7),
                                      subtotal("*", "Sub three"),       subtotal("*", "NULL")};
  ASSERT_TRUE(MakeProject({{"S", "Small", items}}));
  project->FirstSection = project->LastSection = 1;
  exporttest::FixedClock clock;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintDetailed();
  const std::vector<std::string> pages = Pages(*dev);
  {
    // A decimal-comma locale draws the same pages.
    testsupport::DecimalCommaLocale comma;
    if (comma.Name()) {
      RECORDINGDEVICE* again = GivePrinter();
      project->PrintDetailed();
      EXPECT_EQ(Pages(*again), pages);

    }
  }
  ASSERT_EQ(pages.size(), 1u);
  const std::string& page = pages[0];
  // The drawn texts follow the column order: the DJCOST column reads
  // 10, 20, 30 (sub one), 5, 35 (sub two), 7, 7 (sub three), then the total.
  const size_t from = page.find("\n10.00\n");
  ASSERT_NE(from, std::string::npos) << page;
  EXPECT_NE(page.find("10.00\n20.00\n30.00\n5.00\n35.00\n7.00\n7.00\n", from), std::string::npos) << page;
  EXPECT_EQ(page.find("NULL"), std::string::npos);
}

// The all-details listing adds up the figures it lists: the sums of its
// subtotal lines are the same under a decimal-comma locale.
TEST_F(EstimateReportsTest, AllDetailsSubtotalsAddFractionsInAnyLocale) {
  fixture::ITEM sub = billtest::Item("", 0, 0, "*");
  sub.Lines = {"Sub one"};
  ASSERT_TRUE(MakeProject({{"S", "Small", {billtest::Item("A", 1, 2.25), billtest::Item("B", 1, 1.5), sub}}}));
  project->FirstSection = project->LastSection = 1;
  project->AllWorksheetDetails = 1;
  exporttest::FixedClock clock;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintDetailed();
  const std::vector<std::string> pages = Pages(*dev);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(Has(pages[0], "\n3.75\n")) << pages[0];
  testsupport::DecimalCommaLocale comma;
  if (!comma.Name()) GTEST_SKIP() << "no decimal-comma locale installed";
  RECORDINGDEVICE* again = GivePrinter();
  project->PrintDetailed();
  EXPECT_EQ(Pages(*again), pages);
}

TEST_F(EstimateReportsTest, DetailedReportToACsvFile) {
  ASSERT_TRUE(Build());
  project->GenerateCsv = 1;
  std::snprintf(project->PrintFileName, sizeof project->PrintFileName, "%s", "detail");
  GivePrinter();
  project->PrintDetailed();
  const std::string csv = testsupport::ReadWholeFile(Folder("BILL") + "CSVPrintFiles/detail.csv");
  ASSERT_FALSE(csv.empty());
  EXPECT_NE(csv.find("Big item"), std::string::npos) << csv;
  EXPECT_NE(csv.find("TOTALS FOR THIS SECTION"), std::string::npos) << csv;
  // Figures in the C locale's form whatever the user's locale.
  EXPECT_NE(csv.find("125.00"), std::string::npos) << csv;
}

TEST_F(EstimateReportsTest, StopEndsTheSectionLoopWithThePagesSoFar) {
  ASSERT_TRUE(Build());
  RECORDINGDEVICE* dev = GivePrinter();
  services.Abort = 1;
  project->PrintSummary();
  services.Abort = 0;
  // The general summary, then no section.
  EXPECT_EQ(Pages(*dev).size(), 1u);
  EXPECT_EQ(dev->docsEnded, 1);
}

TEST_F(EstimateReportsTest, MisformedItemsAreReportedOnceAfterEachReport) {
  fixture::ITEM twice = billtest::Item("M1", 1, 10);
  twice.Lines = {"First line", "Second line"};
  ASSERT_TRUE(MakeProject({{"S", "Small", {twice}}}));
  SetCells(1, 2, {{"BQREF", "M2"}});  // a second reference in one item
  project->FirstSection = project->LastSection = 1;
  const char* message = "Misformed Bill Items Exist";
  GivePrinter();
  project->PrintDetailed();
  EXPECT_EQ(Errors(message), 1);
  // The summary in its worksheet form prints the sheets as they stand and
  // reads no bill item; by cost category it reads them and reports again.
  GivePrinter();
  project->PrintSummary();
  EXPECT_EQ(Errors(message), 1);
  project->PrintCostCategories = 1;
  GivePrinter();
  project->PrintSummary();
  EXPECT_EQ(Errors(message), 2);
}

TEST_F(EstimateReportsTest, PreviewShowsThePagesAndPrintsNothing) {
  ASSERT_TRUE(Build());
  project->PreviewChoice = 1;
  RECORDINGDEVICE* dev = GivePrinter();
  project->PrintSummary();
  project->PrintDetailed();
  EXPECT_EQ(print.previewsRun, 2);
  EXPECT_EQ(dev->pagesStarted, 0);
}

TEST_F(EstimateReportsTest, ReportsReachAPdfFile) {
  ASSERT_TRUE(Build());
  const std::string pdf = Folder("BILL") + "reports.pdf";
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    const std::string text = PrintToPdf(which, pdf);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.find(which == 0 ? "GENERAL SUMMARY" : "TOTALS FOR THIS SECTION"), std::string::npos);
    EXPECT_NE(text.find("Concrete"), std::string::npos);
  }
}

TEST_F(EstimateReportsTest, ReportsReachTheCupsQueue) {
  REQUIRE_CUPS_QUEUE();
  ASSERT_TRUE(Build());
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    // The job's title begins with the project title: a token of this run.
    const std::string token = "brondel" + std::string(which ? "detail" : "summary") + std::to_string(getpid()) + "x" +
                              std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
    std::snprintf(project->Defaults.Title, sizeof project->Defaults.Title, "%s", token.c_str());
    plat::PrintSettings s;
    s.printer = testsupport::CupsQueueName();
    s.paper = "A4";
    ResetPrinterSetup();
    print.nextDevice = std::make_unique<PRINTERDEVICE>(s);
    if (which == 0) project->PrintSummary();
    else project->PrintDetailed();
    const std::filesystem::path pdf = testsupport::WaitForCupsOutput(token, std::chrono::seconds(90));
    ASSERT_FALSE(pdf.empty()) << "the job did not arrive";
    const std::string text = testsupport::PdfText(pdf.string());
    EXPECT_NE(text.find(which == 0 ? "GENERAL SUMMARY" : "TOTALS FOR THIS SECTION"), std::string::npos) << text;
    EXPECT_NE(text.find("Concrete"), std::string::npos);
    std::filesystem::remove(pdf);
  }
}

}  // namespace

// The sample OFFICE's estimate summary and detailed report on paper: the
// amounts with their two decimals and thousands separators, as the sample's
// section sheets show money.
TEST_F(EstimateReportsTest, OfficeSampleReportsShowMoneyWithTwoDecimals) {
  ASSERT_TRUE(builder->WriteOffice());
  builder->Projects.clear();
  InstallProjectServices();
  project = Load("OFFICE");
  ASSERT_NE(project, nullptr);
  project->FirstSection = 1;
  project->LastSection = project->SectionCount();
  const std::string pdf = Folder("OFFICE") + "reports.pdf";
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    const std::string text = PrintToPdf(which, pdf);
    ASSERT_FALSE(text.empty());
    // The sections' whole and a section's own sheet on the summary; the
    // detailed report's lines.
    const std::vector<const char*> figures = which == 0 ? std::vector<const char*>{"2,037,744.33", "162,635.00"}
                                                        : std::vector<const char*>{"52,200.00", "18,352.00"};
    for (const char* figure : figures) EXPECT_NE(text.find(figure), std::string::npos) << figure;
  }
}
