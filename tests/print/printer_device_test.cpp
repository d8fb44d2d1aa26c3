// Column reports printed to PDF files and read back with poppler's tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "print/page.h"
#include "print/printer_device.h"
#include "print_fixture.h"
#include "support/pdf_reader.h"

namespace {

using testsupport::RunAndCapture;

// Prints into a PDF file in a folder of the test's own. A test first calls Choose, which sets up
// the device for the next print dialog, then builds a PRINTJOB, and then lets Report run the whole
// document. The file is complete only after Report has returned, because that is where the job is
// ended.
class PdfPrint : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    dir = std::filesystem::temp_directory_path() /
          ("print_pdf_" + std::to_string(getpid()) + "_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Setting BRONDEL_KEEP_PDF to any value, even an empty one, keeps the folder for a look at the
    // files.
    if (!getenv("BRONDEL_KEEP_PDF")) std::filesystem::remove_all(dir);
    PrintTest::TearDown();
  }
  // Puts the copies both into the device's settings and into the print dialog's data, so the two
  // agree. The returned pointer does not own the device; it is for reading errors and page counts.
  PRINTERDEVICE* Choose(int copies, bool landscape) {
    plat::PrintSettings s;
    s.printer = plat::kPdfFilePrinterName;
    s.paper = "A4";
    s.copies = copies;
    s.landscape = landscape;
    s.outputFile = (dir / "report.pdf").string();
    auto d = std::make_unique<PRINTERDEVICE>(s);
    PRINTERDEVICE* raw = d.get();
    services.nextDevice = std::move(d);
    PrinterSetupData().copies = copies;
    return raw;
  }
  // Items 1..rows with amounts; returns the pages laid out.
  int Report(PRINTJOB& job, int rows) {
    // A document that does not start gives 0 pages, and no page is created that would have to be
    // cleaned up.
    if (!job.StartDoc(0)) return 0;
    PAGE* page = job.StartPage(nullptr);
    PAGEPART* heads[3];
    PAGEPART* lists[3];
    int ok = page->LayoutColumnReport("Subcontract Listing", 0, 0, heads, lists, 1, 3,
                                      "Ref,Description,Amount", "10,50,20", 0);
    EXPECT_EQ(ok, 1);
    // The layout call fills heads and lists, so the amount cells can be set to right-justified
    // only after it.
    lists[2]->InitCells(1, lists[2]->CellCount(), *job.font, kBlack, 1, kJustifyRight);
    for (int i = 0; i < rows && ok; ++i) {
      // The check comes before the row is written, so a full page is broken only when another row
      // follows and no empty last page appears.
      if (page->currentListRow == page->listRowsPerPage) job.PageBreak();
      int r = page->currentListRow + 1;
      char buf[64];
      std::snprintf(buf, sizeof buf, "R%04d", i + 1);
      lists[0]->Cell(r).SetText(buf);
      std::snprintf(buf, sizeof buf, "Brickwork item %d", i + 1);
      lists[1]->Cell(r).SetText(buf);
      lists[2]->Cell(r).SetNumber(1000.5 * (i + 1));
      // Shades every second row. ShadeCells counts rows and columns from 0 while Cell counts from
      // 1, hence r - 1 and the columns 0 to 2.
      if (i % 2) page->ShadeCells(r - 1, r - 1, 0, 2, PrintShade(3));
      ++page->currentListRow;
    }
    job.EndPage();
    // The page number is read once the last page is ended, and the page is deleted before the job
    // ends.
    int pages = job.pageNumber;
    delete page;
    job.End();
    return pages;
  }
  std::filesystem::path dir;
  TESTPROJECT project;
};

}  // namespace

TEST_F(PdfPrint, ColumnReportReadsBackInOrder) {
  PRINTERDEVICE* dev = Choose(1, false);
  PRINTJOB job(&project, 80, 0);
  int pages = Report(job, 70);
  ASSERT_GE(pages, 2);
  EXPECT_TRUE(dev->Error().empty()) << dev->Error();
  std::string pdf = (dir / "report.pdf").string();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string info = RunAndCapture("/usr/bin/pdfinfo", {pdf});
  // The line break after the number makes the match exact: without it, 2 pages would also match
  // 20.
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;
  std::string text = testsupport::PdfText(pdf);
  // Header, headings, rows in order, footer with job code and page number.
  size_t at = 0;
  for (const char* want : {"Subcontract Listing", "PROJECT : Riverside Clinic", "Ref", "Description",
                           "Amount", "R0001", "Brickwork item 1", "1,000.50", "R0002", "2,001.00",
                           "J123", "1", "\f", "Subcontract Listing", "J123", "2"}) {
    // Each search starts one character past the last hit, so the texts have to appear in this
    // order. The form feed in the list stands for the end of a page, so the second title must come
    // from a later page.
    size_t found = text.find(want, at);
    ASSERT_NE(found, std::string::npos) << want << " after " << at << "\n" << text.substr(0, 3000);
    at = found + 1;
  }
  EXPECT_NE(text.find("R0070"), std::string::npos);
  // Amounts are 1000.5 times the row number, so row 2 prints 2,001.00 and row 70 prints 70,035.00.
  EXPECT_NE(text.find("70,035.00"), std::string::npos);
  // One page rendered for a look by eye (kept with BRONDEL_KEEP_PDF=1).
  RunAndCapture("/usr/bin/pdftoppm", {"-r", "60", "-f", "1", "-l", "1", "-png", pdf, (dir / "page").string()});
  // pdftoppm pads the page number to the width of the highest one, so the name depends on whether
  // the report has ten pages or more.
  EXPECT_TRUE(std::filesystem::exists(dir / "page-1.png") || std::filesystem::exists(dir / "page-01.png"));
}

TEST_F(PdfPrint, CopiesAndOrientationReachTheFile) {
  Choose(2, true);
  PRINTJOB job(&project, 80, 0);
  int pages = Report(job, 10);
  ASSERT_EQ(pages, 1);
  EXPECT_EQ(PRINTER::IsLandscape(), 1);
  std::string info = RunAndCapture("/usr/bin/pdfinfo", {(dir / "report.pdf").string()});
  // Report counts the one page it laid out, while the file holds it twice for the two copies.
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  // A4 landscape: 842 x 595 points.
  EXPECT_NE(info.find("841.92 x 595.2 pts (A4)"), std::string::npos) << info;
}

TEST_F(PdfPrint, PreviewNeedsNoDocument) {
  PRINTERDEVICE* dev = Choose(1, false);
  project.preview = 1;
  PRINTJOB job(&project, 80, 0);
  // A hundred rows are laid out on at least two pages just as for printing, but the device writes
  // none of them and no file appears.
  EXPECT_GE(Report(job, 100), 2);
  EXPECT_EQ(services.previewsRun, 1);
  EXPECT_EQ(dev->PagesWritten(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "report.pdf"));
}

TEST_F(PdfPrint, CopiesToAFileComeAsCollatedSets) {
  Choose(3, false);
  PRINTJOB job(&project, 80, 0);
  int pages = Report(job, 70);
  ASSERT_EQ(pages, 2);
  std::string pdf = (dir / "report.pdf").string();
  std::string info = RunAndCapture("/usr/bin/pdfinfo", {pdf});
  EXPECT_NE(info.find("Pages:           6\n"), std::string::npos) << info;
  // Each sheet of the file: the first row of its page tells which it is.
  std::string text = testsupport::PdfText(pdf);
  std::vector<std::string> sheets;
  size_t start = 0;
  // A form feed closes each page of the text, so every piece before one is a sheet, and whatever
  // follows the last one is left out.
  for (size_t ff; (ff = text.find('\f', start)) != std::string::npos; start = ff + 1)
    sheets.push_back(text.substr(start, ff - start));
  // Has to stop the test when there are too few sheets, because the loop below indexes six of
  // them.
  ASSERT_GE(sheets.size(), 6u) << text.substr(0, 2000);
  for (int i = 0; i < 6; ++i) {
    // Three sets of two pages run 1, 2, 1, 2, 1, 2, so even indexes hold the first page with R0001
    // and odd ones the second with R0070.
    bool first = i % 2 == 0;
    EXPECT_EQ(sheets[i].find("R0001") != std::string::npos, first) << "sheet " << i + 1;
    EXPECT_EQ(sheets[i].find("R0070") != std::string::npos, !first) << "sheet " << i + 1;
    EXPECT_NE(sheets[i].find("Subcontract Listing"), std::string::npos) << "sheet " << i + 1;
  }
}

TEST_F(PdfPrint, AbandonedReportDeliversNothing) {
  Choose(1, false);
  std::filesystem::path pdf = dir / "report.pdf";
  {
    FILE* f = std::fopen(pdf.string().c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("earlier", f);
    std::fclose(f);
  }
  PRINTJOB job(&project, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* heads[1];
  PAGEPART* lists[1];
  ASSERT_EQ(page->LayoutColumnReport("T", 0, 0, heads, lists, 1, 1, "Ref", "40", 0), 1);
  lists[0]->Cell(1).SetText("first page");
  // The first page is finished at this point, so the report is given up with output already
  // produced.
  ASSERT_TRUE(job.PageBreak());
  // The second page runs out of box slots: the report stops there.
  while (page->AddBox(PRINTRECT{0, 0, 10, 10}, 0, kBlack, kWhite)) {
  }
  EXPECT_EQ(job.PageBreak(), nullptr);
  // The job is closed in the usual order even after the failed break; End is where the half-made
  // document must be dropped.
  job.EndPage();
  delete page;
  job.End();
  ASSERT_FALSE(services.messages.empty());
  EXPECT_EQ(services.messages.back(), "error: Maximum BOXES exceeded");
  // Half a report is not delivered; the earlier file of that name stays.
  EXPECT_EQ(std::filesystem::file_size(pdf), 7u);
}

TEST_F(PdfPrint, UndeliveredDocumentIsReported) {
  Choose(1, false);
  // A folder stands where the file should go: the finished file cannot
  // take its name.
  std::filesystem::create_directories(dir / "report.pdf" / "inside");
  PRINTJOB job(&project, 80, 0);
  // Report still returns its one page: the document starts and prints normally, and the trouble
  // shows only when the job ends.
  ASSERT_EQ(Report(job, 5), 1);
  ASSERT_FALSE(services.messages.empty());
  EXPECT_EQ(services.messages.back().rfind("error: The printer could not finish the document,Cannot write ", 0), 0u)
      << services.messages.back();
  // The inner folder shows that what stood in the way was not cleared to make room for the file.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "report.pdf" / "inside"));
}

TEST_F(PdfPrint, UnopenableDocumentIsReportedWithItsReason) {
  plat::PrintSettings s;
  s.printer = plat::kPdfFilePrinterName;
  s.outputFile = (dir / "missing" / "folder" / "report.pdf").string();
  services.nextDevice = std::make_unique<PRINTERDEVICE>(s);
  PRINTJOB job(&project, 80, 0);
  // The folders of the output path do not exist, so the failure comes at the start, before there
  // is a page to end or delete.
  EXPECT_EQ(job.StartDoc(0), 0);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].rfind("error: The printer could not start the document,", 0), 0u)
      << services.messages[0];
  // A message longer than its fixed beginning means that some reason follows; its wording is left
  // open.
  EXPECT_GT(services.messages[0].size(), std::string("error: The printer could not start the document,").size());
}
