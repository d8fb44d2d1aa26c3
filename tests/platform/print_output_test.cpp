// Printer geometry and the PDF a document becomes: page sizes at the fixed
// device resolution, text read back with pdftotext at the device position,
// and files that fail or are abandoned leave nothing behind.
#include "platform/print_output.h"

#include <cairo.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/printer.h"
#include "support/pdf_reader.h"

namespace {

namespace fs = std::filesystem;

// Checks printing from paper sizes to finished PDF files. Plain tests cover the page geometry and
// the printer list, while the fixture gives each document test a folder of its own, whose contents
// show what was delivered. A document goes through Begin, drawing on Surface, EndPage for each
// page and then End; one dropped before End leaves the folder as it was. Finished files are read
// back for their size and text instead of relying on what PrintOutput reports.
TEST(PrinterGeometryTest, PapersGiveTheDeviceSizesTheLayoutReads) {
  struct Case {
    const char* paper;
    bool landscape;
    // Device units, 300 to the inch: Letter is 8.5 x 300 = 2550 wide and 11 x 300 = 3300 high. The
    // printable size is 150 less on both axes, 2550 - 150 = 2400, and landscape swaps width and
    // height.
    int sheetW, sheetH, horzRes, vertRes;
  } cases[] = {
      {"A4", false, 2480, 3508, 2330, 3358},
      {"a4", true, 3508, 2480, 3358, 2330},
      {"Letter", false, 2550, 3300, 2400, 3150},
      {"na_letter_8.5x11in", true, 3300, 2550, 3150, 2400},
      {"A3", false, 3508, 4961, 3358, 4811},
      {"Unheard-of", false, 2480, 3508, 2330, 3358},  // unknown paper prints on A4
  };
  for (const Case& c : cases) {
    plat::PrintSettings s;
    s.paper = c.paper;
    s.landscape = c.landscape;
    plat::PrinterGeometry g = plat::GeometryOf(s);
    EXPECT_EQ(g.sheetWidth, c.sheetW) << c.paper;
    EXPECT_EQ(g.sheetHeight, c.sheetH) << c.paper;
    EXPECT_EQ(g.printableWidth, c.horzRes) << c.paper;
    EXPECT_EQ(g.printableHeight, c.vertRes) << c.paper;
    EXPECT_EQ(g.offsetX, plat::kPrinterMargin);
  }
  EXPECT_STREQ(plat::PaperOf(plat::PrintSettings{}).formName, "A4");
  plat::PrintSettings mono;
  mono.colour = false;
  EXPECT_EQ(plat::PrinterColours(mono), 2);
  EXPECT_GT(plat::PrinterColours(plat::PrintSettings{}), 2);
}

TEST(PrinterListTest, ThePdfFilePrinterIsAlwaysThere) {
  std::vector<plat::PrinterInfo> list = plat::ListPrinters();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0].name, plat::kPdfFilePrinterName);
  EXPECT_TRUE(list[0].isPdfFile);
  EXPECT_NE(plat::FindPaper(list[0].paper), nullptr);
  plat::PrintSettings s = plat::DefaultPrintSettings();
  EXPECT_FALSE(s.printer.empty());
  EXPECT_EQ(s.copies, 1);
  EXPECT_FALSE(s.landscape);
}

TEST(PrinterListTest, WithoutACupsServerThePdfFileIsTheDefaultPrinter) {
  // Points CUPS at a local socket path instead of the usual server. The default is restored before
  // the assertions, since a failing ASSERT returns at once and would leave this setting to later
  // tests.
  cupsSetServer("/tmp/brondel-no-cups-server.sock");
  std::vector<plat::PrinterInfo> list = plat::ListPrinters();
  plat::PrintSettings s = plat::DefaultPrintSettings();
  cupsSetServer(nullptr);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(list[0].isPdfFile);
  EXPECT_EQ(s.printer, plat::kPdfFilePrinterName);
  EXPECT_TRUE(plat::IsPdfFilePrinter(s));
}

class PrintOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/brondel-pdf-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Text in device units, as the printer context draws it.
  static void DrawText(cairo_surface_t* surface, double x, double y, const char* utf8) {
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 50);  // 50 device units = 12 points
    // The point is the left end of the baseline, so the letters rise above y; the word box checks
    // count on this.
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8);
    cairo_destroy(cr);
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    return out;
  }
  fs::path dir_;
};

TEST_F(PrintOutputTest, PagesOfTextReadBackAtTheirDevicePositions) {
  plat::PrintSettings s;
  s.outputFile = (dir_ / "Report.pdf").string();
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, "Subcontract List")) << out.Error();
  // The surface is the whole sheet in device units.
  DrawText(out.Surface(), plat::kPrinterMargin + 300, plat::kPrinterMargin + 200, "Alpha");
  ASSERT_TRUE(out.EndPage());
  // The literal is split because a hex escape takes every hex digit after it: joined, the 12 of
  // 12.50 would become part of \xA3.
  DrawText(out.Surface(), 300, 200, "Bravo \xC2\xA3" "12.50");
  ASSERT_TRUE(out.EndPage());
  ASSERT_TRUE(out.End()) << out.Error();
  EXPECT_EQ(out.OutputFile(), s.outputFile);
  EXPECT_EQ(Files(), std::vector<fs::path>{"Report.pdf"});  // no temporary file left

  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(s.outputFile, &info));
  EXPECT_EQ(info.pages, 2);
  // A4 in points: 2480 x 72 / 300 = 595.2 and 3508 x 72 / 300 = 841.9.
  EXPECT_NEAR(info.widthPt, 595.2, 0.5);
  EXPECT_NEAR(info.heightPt, 841.9, 0.5);
  EXPECT_EQ(info.title, "Subcontract List");
  EXPECT_NE(testsupport::PdfPageText(s.outputFile, 1).find("Alpha"), std::string::npos);
  EXPECT_NE(testsupport::PdfPageText(s.outputFile, 2).find("Bravo \xC2\xA3" "12.50"), std::string::npos);
  testsupport::WordBox box;
  ASSERT_TRUE(testsupport::FindWord(s.outputFile, 1, "Alpha", &box));
  const double pt = 72.0 / plat::kPrinterDpi;
  EXPECT_NEAR(box.xMin, (plat::kPrinterMargin + 300) * pt, 2.0);
  // Y runs down from the top of the page. The box must start above the baseline and reach lower
  // than 40 units (9.6 points) above it, which leaves room for the font's own metrics.
  EXPECT_LT(box.yMin, (plat::kPrinterMargin + 200) * pt);
  EXPECT_GT(box.yMax, (plat::kPrinterMargin + 200 - 40) * pt);
}

TEST_F(PrintOutputTest, LandscapeSheetsAreWiderThanHigh) {
  plat::PrintSettings s;
  s.paper = "Letter";
  s.landscape = true;
  s.outputFile = (dir_ / "wide.pdf").string();
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, "Wide"));
  // x = 3000 is past the 2550 units of an upright Letter sheet, so the word lies on the page only
  // if the sheet is turned.
  DrawText(out.Surface(), 3000, 100, "Edge");
  ASSERT_TRUE(out.EndPage());
  ASSERT_TRUE(out.End());
  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(s.outputFile, &info));
  EXPECT_NEAR(info.widthPt, 792, 0.5);
  EXPECT_NEAR(info.heightPt, 612, 0.5);
  EXPECT_NE(testsupport::PdfText(s.outputFile).find("Edge"), std::string::npos);
}

TEST_F(PrintOutputTest, UnnamedFileIsNamedAfterTheDocumentInTheCurrentFolder) {
  fs::path old = fs::current_path();
  // Without an outputFile the name is the title plus .pdf, relative to the current folder. That
  // folder belongs to the whole process, so it is put back once End has delivered the file.
  fs::current_path(dir_);
  plat::PrintSettings s;
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, "Tolvane II Document"));
  DrawText(out.Surface(), 10, 100, "x");
  out.EndPage();
  EXPECT_TRUE(out.End());
  fs::current_path(old);
  EXPECT_EQ(Files(), std::vector<fs::path>{"Tolvane II Document.pdf"});
}

TEST_F(PrintOutputTest, FailedAbandonedOrEmptyDocumentsKeepTheEarlierFile) {
  fs::path file = dir_ / "Keep.pdf";
  // The temporary stream closes at the end of this statement, so the text is on disk before any
  // document begins.
  std::ofstream(file) << "earlier";
  plat::PrintSettings s;
  s.outputFile = file.string();

  {  // abandoned half way
    plat::PrintOutput out;
    ASSERT_TRUE(out.Begin(s, "Doc"));
    DrawText(out.Surface(), 10, 100, "lost");
    out.EndPage();
    out.Abort();
    EXPECT_FALSE(out.Active());
  }
  {  // destroyed without End
    plat::PrintOutput out;
    ASSERT_TRUE(out.Begin(s, "Doc"));
  }
  {  // no page at all: nothing to deliver, and that is no failure
    plat::PrintOutput out;
    ASSERT_TRUE(out.Begin(s, "Doc"));
    EXPECT_TRUE(out.End());
    EXPECT_EQ(out.OutputFile(), "");
  }
  EXPECT_EQ(Files(), std::vector<fs::path>{"Keep.pdf"});
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "earlier");

  s.outputFile = (dir_ / "no such folder" / "x.pdf").string();
  plat::PrintOutput out;
  EXPECT_FALSE(out.Begin(s, "Doc"));
  EXPECT_NE(out.Error().find("Cannot write"), std::string::npos) << out.Error();
  // End after a failed Begin is a failure, unlike End on a begun document that has no pages.
  EXPECT_FALSE(out.End());
}

TEST_F(PrintOutputTest, AQueueThatCannotBeReachedIsReported) {
  plat::PrintSettings s;
  s.printer = "NoSuchQueueForBrondel";
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, "Doc"));
  DrawText(out.Surface(), 10, 100, "x");
  out.EndPage();
  // Begin, drawing and EndPage do not reveal an unknown queue; the failure shows only here, with
  // job number 0 and the reason in Error.
  EXPECT_FALSE(out.End());
  EXPECT_EQ(out.JobId(), 0);
  EXPECT_EQ(out.Error().rfind("Cannot print on NoSuchQueueForBrondel: ", 0), 0u) << out.Error();
}

// Backslashes become slashes, and the single byte A3, the pound sign in the program's text,
// becomes its UTF-8 pair C2 A3.
TEST_F(PrintOutputTest, ProgramPathsBecomeHostPaths) {
  EXPECT_EQ(plat::PrintFileHostPath("out\\Cost \xA3.pdf"), "out/Cost \xC2\xA3.pdf");
}

}  // namespace
