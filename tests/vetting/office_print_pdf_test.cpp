// OFFICE's wide prints read back from the PDF they make: the vetting sheets
// and the subcontract list name every subcontractor of every package, and
// print each figure with the decimals its column shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/printer.h"
#include "print/printer_device.h"
#include "support/pdf_reader.h"
#include "support/sample_quotes.h"
#include "vetting/vetting_reports.h"
#include "vetting_reports_fixture.h"

namespace {

class OfficePrintPdf : public vettest::VettingReports {
 protected:
  void SetUp() override {
    VettingReports::SetUp();
    if (HasFatalFailure()) return;
    OpenQuotedOffice();
    if (HasFatalFailure()) return;
    office->VettingRangePreset = 1;
  }
  // Prints one report to a PDF file on A4 and gives back its path.
  std::string PrintToPdf(void (*report)(PROJECT&), const std::string& name, bool landscape = false) {
    const std::string pdf = root + name + ".pdf";
    std::filesystem::remove(pdf);
    plat::PrintSettings s;
    s.printer = plat::kPdfFilePrinterName;
    s.paper = "A4";
    s.landscape = landscape;
    s.outputFile = pdf;
    ResetPrinterSetup();
    print.nextDevice = std::make_unique<PRINTERDEVICE>(s);
    EXPECT_TRUE(PrinterDialog());
    office->PreviewChoice = 0;
    report(*office);
    return pdf;
  }
};

// Every subcontractor named in the list, of every package, appears in the
// print with his figures as the sheet shows them: two decimals and
// separators for amounts, the rate's own decimals; each page's band of
// columns is named in its footer.
TEST_F(OfficePrintPdf, VettingSheetDetailsNameEverySubcontractorWithTheirDecimals) {
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    const std::string text = testsupport::PdfText(PrintToPdf(PrintVettingSheetDetails, "details", landscape));
    ASSERT_FALSE(text.empty());
    for (const auto& package : fixture::OfficeQuotes())
      for (const auto& firm : package.Subbies)
        EXPECT_NE(text.find(firm.Name), std::string::npos) << package.Code << ": " << firm.Name;
    for (const char* heading : {"ESTIMATED", "ACCEPTED"}) EXPECT_NE(text.find(heading), std::string::npos) << heading;
    // ROOF's fourth and lowest, DRYLINE's fourth and fifth, and their totals.
    for (const char* figure : {"97,100.00", "171,674.80", "193,840.00", "108,941.40"})
      EXPECT_NE(text.find(figure), std::string::npos) << figure;
    // Scaffolding's hoarding: rates with their decimals, never rounded.
    for (const char* rate : {"21.50", "21.47", "23.03"}) EXPECT_NE(text.find(rate), std::string::npos) << rate;
    EXPECT_NE(text.find("Columns part 2 of 2"), std::string::npos);
    // The totals line names its package whole (a long name on two lines of
    // a smaller type).
    EXPECT_NE(text.find("Totals for VETTING SHEET DETAILS - Roofing"), std::string::npos);
  }
  // The body text of the wide sheets on an upright A4 page is no smaller
  // than 6 points: a word's box is the type's size times about 1.12.
  const std::string pdf = PrintToPdf(PrintVettingSheetDetails, "details");
  testsupport::WordBox box;
  ASSERT_TRUE(testsupport::FindWord(pdf, 1, "Independent", &box));
  EXPECT_GE(box.yMax - box.yMin, 6.5);
  // The last firm of a band is named over his rate, amount and tag, in the
  // type of the columns' titles: the three hold his name, the amount and tag
  // alone did not.
  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(pdf, &info));
  int page = 1;
  while (page <= info.pages && testsupport::PdfPageText(pdf, page).find("Membrane Systems North") == std::string::npos)
    ++page;
  ASSERT_LE(page, info.pages);
  testsupport::WordBox name, rate, amount;
  ASSERT_TRUE(testsupport::FindWord(pdf, page, "Membrane", &name));
  ASSERT_TRUE(testsupport::FindWord(pdf, page, "RATE4", &rate));
  ASSERT_TRUE(testsupport::FindWord(pdf, page, "AMOUNT4", &amount));
  EXPECT_NEAR(name.yMax - name.yMin, amount.yMax - amount.yMin, 0.2);
  EXPECT_NEAR(name.xMin, rate.xMin, 0.5);
}

TEST_F(OfficePrintPdf, SubcontractListNamesEverySubcontractorWithTheQuotation) {
  const std::string pdf = PrintToPdf(PrintSubcontractList, "list");
  const std::string text = testsupport::PdfText(pdf);
  ASSERT_FALSE(text.empty());
  for (const auto& package : fixture::OfficeQuotes())
    for (const auto& firm : package.Subbies) EXPECT_NE(text.find(firm.Name), std::string::npos) << firm.Name;
  for (const char* quote : {"97,100.00", "193,840.00"}) EXPECT_NE(text.find(quote), std::string::npos) << quote;
  // Every band of the list under the package's code and name.
  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(pdf, &info));
  ASSERT_GT(info.pages, 1);
  for (int page = 1; page <= info.pages; ++page) {
    const std::string one = testsupport::PdfPageText(pdf, page);
    EXPECT_NE(one.find("SUBCONTRACT"), std::string::npos) << page;
    EXPECT_NE(one.find("Drylining, partitions and ceilings"), std::string::npos) << page;
  }
}

// The totals of the summaries print in their columns' form: seven figures
// with their separators, as the packages' lines above them.
TEST_F(OfficePrintPdf, SummaryTotalsKeepTheSeparatorsOfTheirColumns) {
  const struct {
    void (*report)(PROJECT&);
    const char* name;
    std::vector<const char*> figures;
  } kReports[] = {
      {PrintEstimatedAcceptedSummary, "summary", {"330,736.46", "1,489,822.67"}},
      {PrintQuotationsSummary, "quotations", {"330,736", "1,489,822"}},
  };
  for (const auto& r : kReports) {
    SCOPED_TRACE(r.name);
    const std::string text = testsupport::PdfText(PrintToPdf(r.report, r.name));
    ASSERT_FALSE(text.empty());
    for (const char* figure : r.figures) EXPECT_NE(text.find(figure), std::string::npos) << figure;
    EXPECT_EQ(text.find("1489822"), std::string::npos);
  }
}

}  // namespace
