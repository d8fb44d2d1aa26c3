// A page of text drawn through the drawing context on a printer page reads
// back from the PDF with its Windows-1252 characters, at the device position
// the program computed, with the width the context measured.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/dc.h"
#include "platform/font.h"
#include "platform/print_output.h"
#include "platform/printer.h"
#include "support/pdf_reader.h"

namespace {

namespace fs = std::filesystem;

// Prints two pages to a PDF in a temporary directory and reads the file back to compare text and
// positions with what the drawing context was told. One context serves both pages: text is drawn,
// flushed and closed off with EndPage, and the file is read after End has finished it. The
// directory is made before the test and removed with its contents afterwards.
class PrintDcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char tmpl[] = "/tmp/brondel-printdc-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PrintDcTest, PageOfTextReadsBackWithPdftotext) {
  plat::PrintSettings s;
  s.outputFile = (dir_ / "Quotes.pdf").string();
  plat::PrinterGeometry g = plat::GeometryOf(s);
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, "Quotations Summary")) << out.Error();

  plat::DeviceCaps caps;
  caps.horzRes = g.printableWidth;
  caps.vertRes = g.printableHeight;
  caps.logPixelsX = caps.logPixelsY = plat::kPrinterDpi;
  caps.numColors = plat::PrinterColours(s);
  // The origin is moved by the printer's offsets, so position (0, 0) is the corner of the
  // printable area, while the last rectangle spans the whole sheet.
  plat::Dc dc(out.Surface(), caps, plat::Point{g.offsetX, g.offsetY},
              plat::Rect{0, 0, g.sheetWidth, g.sheetHeight});
  plat::FontRecord font = plat::DefaultScreenFont();
  font.height = -50;  // 12 points at 300 dpi
  dc.SelectFont(font);
  dc.SetBkMode(plat::kTransparent);
  // Text now starts at the current position, which is why MoveTo places each line and the
  // coordinates given to TextOut are just zeros.
  dc.SetTextAlign(plat::kTaUpdateCp);

  const int lineHeight = dc.GetTextMetrics().height + dc.GetTextMetrics().externalLeading;
  // The literals are split after the hex escapes; otherwise the digits of the amount would be read
  // as part of the escape.
  const char* lines[] = {"SUBCONTRACT QUOTATIONS", "Joinery \xA3" "12,500.00", "Roofing \x80" "3,100.00"};
  for (int i = 0; i < 3; ++i) {
    dc.MoveTo(300, 200 + i * lineHeight);
    dc.TextOut(0, 0, lines[i]);
  }
  int measured = dc.GetTextExtent("SUBCONTRACT").cx;
  dc.Flush();
  ASSERT_TRUE(out.EndPage());
  // The font, mode and alignment chosen for the first page are still in force here.
  dc.MoveTo(300, 200);
  dc.TextOut(0, 0, "Second sheet");
  dc.Flush();
  ASSERT_TRUE(out.EndPage());
  ASSERT_TRUE(out.End()) << out.Error();

  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(s.outputFile, &info));
  // Two EndPage calls make two pages; End adds no blank one.
  EXPECT_EQ(info.pages, 2);
  std::string page1 = testsupport::PdfPageText(s.outputFile, 1);
  EXPECT_NE(page1.find("SUBCONTRACT QUOTATIONS"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Joinery \xC2\xA3" "12,500.00"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Roofing \xE2\x82\xAC" "3,100.00"), std::string::npos) << page1;
  EXPECT_NE(testsupport::PdfPageText(s.outputFile, 2).find("Second sheet"), std::string::npos);

  // Device unit -> point: the layout's positions hold on paper.
  const double pt = 72.0 / plat::kPrinterDpi;
  testsupport::WordBox box;
  ASSERT_TRUE(testsupport::FindWord(s.outputFile, 1, "SUBCONTRACT", &box));
  // At 300 dpi a unit is 0.24 points, so 300 units are 72 points, plus the offset.
  EXPECT_NEAR(box.xMin, (g.offsetX + 300) * pt, 1.5);
  EXPECT_NEAR(box.xMax - box.xMin, measured * pt, 2.0);
  EXPECT_NEAR(box.yMin, (g.offsetY + 200) * pt, 3.0);
  testsupport::WordBox second;
  ASSERT_TRUE(testsupport::FindWord(s.outputFile, 1, "Joinery", &second));
  // Subtracting two tops cancels the offset and the gap above the letters, so this checks the line
  // step alone.
  EXPECT_NEAR(second.yMin - box.yMin, lineHeight * pt, 1.5);
}

}  // namespace
