// Page geometry, column layout, drawing positions, totals and limits of the
// print engine on a recording printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "print/page.h"
#include "print_fixture.h"

namespace {

// Lines of the log that start with prefix.
std::vector<std::string> Lines(const RECORDINGDEVICE& d, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& l : d.log)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

bool Has(const RECORDINGDEVICE& d, const std::string& line) {
  return std::find(d.log.begin(), d.log.end(), line) != d.log.end();
}

}  // namespace

// Font -13 at 96 ppi on a 600 ppi printer is 81 units high with leading 8.
TEST_F(PrintTest, StartDocGeometryFromPrinterMetrics) {
  struct Case {
    int vert, cpl, leftMargin, topMargin;
    int lines;
    double lineHeight;
    double charWidth;
  } cases[] = {
      {6600, 80, 4, 2, 72, 89.0, 57.0},             // 4790 / 84, 6600 / 89 - 2
      {6600, 92, 0, 0, 74, 89.0, 52.0},             // 4790 / 92
      {20000, 80, 4, 2, 149, 20000.0 / 151, 57.0},  // more than 150 lines
      {13528, 80, 4, 2, 150, 89.0, 57.0},           // exactly 150 stays
  };
  for (const Case& c : cases) {
    ResetPrinterSetup();
    GivePrinter(4800, c.vert);
    defaults->leftMargin = c.leftMargin;
    defaults->topMargin = c.topMargin;
    PRINTJOB job(nullptr, c.cpl, 0);
    ASSERT_EQ(job.StartDoc(0), 1);
    EXPECT_EQ(job.printableWidth, 4790);
    EXPECT_EQ(job.pageHeight, c.vert);
    EXPECT_EQ(job.linesPerPage, c.lines) << c.vert;
    EXPECT_DOUBLE_EQ(job.lineHeight, c.lineHeight);
    EXPECT_DOUBLE_EQ(job.charWidth, c.charWidth);
    EXPECT_EQ(job.leftMargin, static_cast<int>(c.leftMargin * c.charWidth));
    EXPECT_EQ(job.topMargin, static_cast<int>(c.topMargin * c.lineHeight));
    job.End();
  }
}

class ColumnReport : public PrintTest {
 protected:
  void Lay(const char* widths, const char* titles, int kind = 0) {
    dev = GivePrinter();
    job = std::make_unique<PRINTJOB>(&project, 80, 0);
    ASSERT_EQ(job->StartDoc(0), 1);
    page = job->StartPage(nullptr);
    ASSERT_TRUE(page);
    ok = page->LayoutColumnReport("Error Listing", 1, 2, heads, lists, 1, 3, titles, widths, kind);
  }
  void TearDown() override {
    if (job) job->End();
    delete page;
    job.reset();
    PrintTest::TearDown();
  }
  TESTPROJECT project;
  RECORDINGDEVICE* dev = nullptr;
  std::unique_ptr<PRINTJOB> job;
  PAGE* page = nullptr;
  PAGEPART* heads[8] = {};
  PAGEPART* lists[8] = {};
  int ok = 0;
};

TEST_F(ColumnReport, LayoutPositionsFromWidths) {
  Lay("12,13,65", "Code,\"Name, full\",Notes");
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(job->charsPerLine, 90);
  EXPECT_NEAR(job->charWidth, 4562.0 / 90, 1e-9);
  EXPECT_EQ(page->listRowsPerPage, 72 - 10);

  // Header 4.5 lines, headings at line 5 for 3 lines, bar, list from line 8.
  ASSERT_TRUE(page->header);
  EXPECT_EQ(page->header->rect.bottom, 400);
  EXPECT_EQ(page->header->linePadding, 22);
  EXPECT_EQ(heads[0]->rect.left, 0);
  EXPECT_EQ(heads[0]->rect.right, 608);
  EXPECT_EQ(heads[1]->rect.left, 608);
  EXPECT_EQ(heads[1]->rect.right, 1267);
  EXPECT_EQ(heads[1]->rect.top, 445);
  EXPECT_EQ(heads[1]->rect.bottom, 712);
  EXPECT_STREQ(heads[0]->Cell(2).GetText(), "Code");
  EXPECT_STREQ(heads[1]->Cell(2).GetText(), "Name, full");
  EXPECT_STREQ(heads[2]->Cell(2).GetText(), "Notes");
  ASSERT_EQ(page->BoxCount(), 1);
  EXPECT_EQ(page->Box(0)->rect.top, 710);
  EXPECT_EQ(page->Box(0)->rect.bottom, 712);
  EXPECT_EQ(lists[0]->rect.top, 712);
  EXPECT_EQ(lists[0]->rect.bottom, 6230);
  EXPECT_EQ(lists[0]->CellCount(), 62);
  ASSERT_TRUE(page->footer);
  EXPECT_EQ(page->footer->rect.top, 6319);
  EXPECT_EQ(page->footer->rect.bottom, 6408);
  EXPECT_STREQ(page->footer->Cell(1).GetText(), "J123");
  // Frame of the list area is the last part.
  PAGEPART* frame = page->Part(page->PartCount() - 1);
  EXPECT_EQ(frame->border, 2);
  EXPECT_EQ(frame->rect.top, 445);
  EXPECT_EQ(frame->rect.bottom, 6230);

  // A list cell: inset by the border, width from the font's average width.
  CELL& c = lists[0]->Cell(1);
  EXPECT_EQ(c.left, 2);
  EXPECT_EQ(c.right, 606);
  EXPECT_EQ(c.top, 712);
  EXPECT_EQ(c.bottom, 801);
  EXPECT_EQ(c.widthChars, 14);
  EXPECT_EQ(lists[0]->Cell(62).widthChars, 14);
  EXPECT_EQ(lists[0]->Cell(2).top, 801);
}

TEST_F(ColumnReport, SectionHeaderTexts) {
  Lay("12,13,65", "A,B,C", 1);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(page->listRowsPerPage, 72 - 12);
  EXPECT_EQ(heads[0]->rect.top, 7 * 89);
  EXPECT_STREQ(page->header->Cell(3).GetText(), "LOCATION : Leeds");
  EXPECT_STREQ(page->header->Cell(4).GetText(), "INCLUDES   From : Section 1");
  EXPECT_STREQ(page->header->Cell(5).GetText(), "SECTIONS   To   : Section 2");
  EXPECT_STREQ(page->header->Cell(9).GetText(), "QS/Estimator : A. Surveyor");
  EXPECT_STREQ(page->header->Cell(10).GetText(), "Bid Currency : GBP");
}

TEST_F(ColumnReport, DrawnCellPositionsAndNumberForms) {
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  lists[1]->InitCells(1, lists[1]->CellCount(), *job->font, kBlack, 1, kJustifyRight);
  lists[0]->Cell(1).SetText("Left");
  lists[1]->Cell(1).SetText("1234.5");
  lists[1]->Cell(2).SetText("123456789012.5");  // too large for any column
  job->EndPage();
  // Left text at left margin + cell left + inset, vertically centred.
  EXPECT_TRUE(Has(*dev, "text 240 894 Left"));
  // Right-justified number with separators, ending at the cell's inner edge.
  EXPECT_TRUE(Has(*dev, "text 1163 894 1,234.50"));
  EXPECT_STREQ(lists[1]->Cell(2).GetText(), "OVF");
  // The footer's page number.
  EXPECT_STREQ(page->footer->Cell(2).GetText(), "1");
  EXPECT_EQ(dev->pagesStarted, 1);
  EXPECT_EQ(dev->pagesEnded, 1);
  // Boxed format: the bar and the slanted frames are drawn.
  EXPECT_EQ(Lines(*dev, "box ").size(), 1u);
  EXPECT_FALSE(Lines(*dev, "line pen 2").empty());
  // A number placed to the part's right edge keeps its figures.
  heads[2]->Cell(3).Set(1, 3, -1, "98765.4", nullptr, nullptr, 1, kJustifyRight);
  heads[2]->Cell(3).Draw(*dev);
  EXPECT_STREQ(heads[2]->Cell(3).GetText(), "98,765.40");
}

TEST_F(ColumnReport, StyleBytesAndBothEdges) {
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  lists[0]->Cell(1).SetText("P\x03Q\x01R");
  lists[0]->Cell(2).SetText("aa bb cc");
  lists[0]->Cell(2).SetJustify(kJustifyBoth);
  lists[0]->Cell(3).SetText("a b c");  // too much spare width: not spread
  lists[0]->Cell(3).SetJustify(kJustifyBoth);
  lists[0]->Cell(4).SetText("Mid");
  lists[0]->Cell(4).SetJustify(kJustifyCentre);
  lists[0]->Cell(5).SetText("u");
  lists[0]->Cell(5).SetStyle(2, 1);
  lists[0]->Cell(5).SetStyle(4, 1);
  job->EndPage();
  EXPECT_TRUE(Has(*dev, "text 240 894 P"));
  EXPECT_TRUE(Has(*dev, "text 280 894 b Q"));
  EXPECT_TRUE(Has(*dev, "text 320 894 R"));
  // Cell width 604 less two insets: 584; (584 - 320) / 2 blanks.
  EXPECT_TRUE(Has(*dev, "text 240 983 +132.0 aa bb cc"));
  EXPECT_TRUE(Has(*dev, "text 240 1072 a b c"));
  // Centred: 240 + (584 - 120) / 2.
  EXPECT_TRUE(Has(*dev, "text 472 1161 Mid"));
  EXPECT_TRUE(Has(*dev, "text 240 1250 i u u"));
}

// Columns 0 and 1 hold 14 characters of 40 units from x 240; column 1 ends
// 31 characters after it.
TEST_F(ColumnReport, TextWiderThanItsColumnIsNeverDrawnOverAnother) {
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  const std::string wide = "ABCDEFGHIJKLMNOPQRST";
  const std::string wider = wide + wide;
  // The list's texts stay in their column, beside an empty cell or not.
  lists[0]->Cell(1).SetText(wide.c_str());
  lists[0]->Cell(2).SetText(wide.c_str());
  lists[1]->Cell(2).SetText("x");
  // A number cut short would read as another number.
  CELL& number = lists[0]->Cell(3);
  number.numeric = 1;
  number.widthChars = 40;
  number.SetText("12345678901");
  // A heading above the titles runs on over the empty headings after it, as
  // far as the first that holds a text, in a smaller type when it must.
  heads[0]->Cell(1).SetText(wider.c_str());
  heads[2]->Cell(1).SetText("z");
  // A centred title far wider than its column, beside another title and
  // over a third title line: cut.
  heads[0]->Cell(2).SetText("A centred heading too wide");
  heads[0]->Cell(2).SetJustify(kJustifyCentre);
  heads[0]->Cell(3).SetText("y");
  job->EndPage();
  EXPECT_TRUE(Has(*dev, "text 240 894 " + wide.substr(0, 14)));
  EXPECT_TRUE(Has(*dev, "text 240 983 " + wide.substr(0, 14)));
  EXPECT_TRUE(Has(*dev, "text 240 1072 OVF"));
  auto drawnAt240 = [&](const std::string& text) {
    for (const std::string& l : Lines(*dev, "text 240 "))
      if (l.size() > text.size() && l.compare(l.size() - text.size() - 1, std::string::npos, " " + text) == 0) return true;
    return false;
  };
  EXPECT_TRUE(drawnAt240(wider));
  EXPECT_TRUE(drawnAt240("A centred head"));
  // What fits is drawn where it always was.
  EXPECT_TRUE(Has(*dev, "text 848 983 x"));
}

// The widths count characters of a narrower type than the printer's: a
// line wider than the page holds at the job's type is set in a type whose
// average character fits the line's; a line that fits keeps the type itself,
// and a later layout of the same job starts again from the caller's type.
TEST_F(ColumnReport, TypeIsFittedToALineTooWideForThePage) {
  struct CASE {
    const char* widths;
    int fitted;  // 1: a smaller type than the caller's
  } cases[] = {
      {"12,13,65", 0},     // 90 characters of 51 units; the type's are 40 (+1)
      {"30,30,51", 0},     // 111: 41 units, the widest line that still fits
      {"40,40,40", 1},     // 120: 38 units
      {"100,100,100", 1},  // 300: 15 units
  };
  for (const CASE& c : cases) {
    Lay(c.widths, "A,B,C");
    ASSERT_EQ(ok, 1) << c.widths;
    const FONTREC& given = PrinterDefaults().generalFont;
    EXPECT_EQ(job->font == &given, !c.fitted) << c.widths;
    // A character of the line holds one of the type's.
    SelectFontRecord(*dev, *job->font, 1.0);
    EXPECT_LE(dev->Metrics().aveCharWidth + 1, job->charWidth) << c.widths;
    // Every cell of the page is set in the job's type.
    EXPECT_EQ(lists[2]->Cell(1).font.height, job->font->height) << c.widths;
    EXPECT_EQ(page->header->Cell(1).font.height, job->font->height) << c.widths;
    if (c.fitted) {
      // The largest such type: one unit more would not fit.
      FONTREC larger = *job->font;
      larger.height -= 1;
      SelectFontRecord(*dev, larger, 1.0);
      EXPECT_GT(dev->Metrics().aveCharWidth + 1, job->charWidth) << c.widths;
    }
    job->End();
    delete page;
    page = nullptr;
    job.reset();
  }
  // One job, a wide layout then a narrow one.
  Lay("100,100,100", "A,B,C");
  ASSERT_EQ(ok, 1);
  ASSERT_NE(job->font, &PrinterDefaults().generalFont);
  job->EndPage();
  delete page;
  page = job->StartPage(nullptr);
  ASSERT_EQ(page->LayoutColumnReport("Next", 0, 0, heads, lists, 1, 3, "A,B,C", "12,13,65", 0), 1);
  EXPECT_EQ(job->font->height, PrinterDefaults().generalFont.height);
}

// A title too wide for its column, between two others, goes on over the
// empty line under it, broken at a blank; with that line taken it is cut.
TEST_F(ColumnReport, TitleTooWideGoesOnOntoTheEmptyLineBelow) {
  const std::string title = "Temporary Materials and Plant";
  for (const bool below : {false, true}) {
    SCOPED_TRACE(below);
    Lay("12,13,65", "A,B,C");
    ASSERT_EQ(ok, 1);
    heads[1]->Cell(2).SetText(title.c_str());
    if (below) heads[1]->Cell(3).SetText("x");
    const std::vector<std::string> faults = printtest::DrawingFaults(*page);
    const bool cut = std::find_if(faults.begin(), faults.end(), [&](const std::string& f) {
                       return f.rfind("'" + title + "' drawn as", 0) == 0;
                     }) != faults.end();
    EXPECT_EQ(cut, below) << ::testing::PrintToString(faults);
    if (!below) {
      EXPECT_EQ(faults, std::vector<std::string>{});
      // Two lines inside the column, the second on the line under the first.
      printtest::SPANDEVICE d;
      heads[1]->Cell(2).Draw(d);
      ASSERT_EQ(d.Spans.size(), 2u);
      EXPECT_EQ(d.Spans[0].text + " " + d.Spans[1].text, title);
      EXPECT_EQ(d.Spans[1].y - d.Spans[0].y, heads[1]->Cell(3).top - heads[1]->Cell(2).top);
      for (const auto& span : d.Spans) {
        EXPECT_GE(span.x, job->leftMargin + heads[1]->rect.left);
        EXPECT_LE(span.x + span.w, job->leftMargin + heads[1]->rect.right);
      }
    }
    job->End();
    delete page;
    page = nullptr;
    job.reset();
  }
}

// The header's right-hand texts end at one edge; the date, longer than its
// cell, grows to the left as a right-justified text does, not up to the frame.
TEST_F(ColumnReport, RightJustifiedTextLongerThanItsCellKeepsItsRightEdge) {
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  CELL& company = page->header->Cell(4);
  CELL& date = page->header->Cell(5);
  company.SetText("COMPANY : Co");
  date.SetText("DATE : Sat 19 Dec 2026 11:25AM");
  job->EndPage();
  auto rightEdge = [&](const char* text) {
    for (const std::string& l : Lines(*dev, "text ")) {
      const std::string tail = std::string(" ") + text;
      if (l.size() < tail.size() || l.compare(l.size() - tail.size(), std::string::npos, tail) != 0) continue;
      const int x = std::atoi(l.c_str() + 5);
      return x + dev->TextWidth(text, static_cast<int>(std::strlen(text)));
    }
    return -1;
  };
  const int edge = job->leftMargin + date.right - page->header->textInset;
  // The date is wider than the room from its cell to the frame.
  ASSERT_GT(dev->TextWidth(date.GetText(), static_cast<int>(std::strlen(date.GetText()))),
            page->header->rect.right - date.left);
  EXPECT_EQ(rightEdge(date.GetText()), edge);
  EXPECT_EQ(rightEdge(company.GetText()), job->leftMargin + company.right - page->header->textInset);
}

// A heading that runs on over the empty headings after it heads them: the
// rule between two heads is left out on its row where it runs across it,
// and only there; the rows below keep every rule, and so does a heading
// that fits its own column. It keeps the heads' type wherever the room it
// may run on over holds it. A list's label that runs on is treated alike.
TEST_F(ColumnReport, TextRunningOnOverEmptyCellsIsNotStruckThroughByTheirRules) {
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  struct CASE {
    const char* what;
    std::string text;
    bool thirdTaken;  // the third head holds a heading of its own
    bool inList;      // the list's second line, a label that runs on
    bool across[2];   // the rules after the first and the second column
    bool headsType;   // drawn in the type of the heads
  } cases[] = {
      {"fits its column", "ESTIMATED", false, false, {false, false}, true},
      {"over the second column", twenty, false, false, {true, false}, true},
      {"over the second and third", twenty + twenty, false, false, {true, true}, true},
      {"shrunk to the first two", twenty + twenty, true, false, {true, false}, false},
      {"a list label", twenty + twenty, false, true, {true, true}, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    Lay("12,13,65", "A,B,C");
    ASSERT_EQ(ok, 1);
    PAGEPART** parts = c.inList ? lists : heads;
    CELL& cell = parts[0]->Cell(c.inList ? 2 : 1);
    cell.runsOn = c.inList;
    cell.SetText(c.text.c_str());
    if (c.thirdTaken) heads[2]->Cell(1).SetText("z");
    printtest::SPANDEVICE d;
    page->Output(d, 1.0, 1.0, 0);
    EXPECT_EQ(d.RulesThroughTexts(), std::vector<std::string>{});
    // Whether a rule is drawn at x on the line of a cell.
    auto ruled = [&](int x, const CELL& on) {
      const int y = job->topMargin + (on.top + on.bottom) / 2;
      return std::any_of(d.Rules.begin(), d.Rules.end(), [&](const printtest::SPANDEVICE::RULE& r) {
        return r.left - 1 <= x && x <= r.right + 1 && r.top < y && y < r.bottom;
      });
    };
    for (int k = 0; k < 2; ++k) {
      const int x = job->leftMargin + parts[k + 1]->rect.left;
      EXPECT_EQ(ruled(x, cell), !c.across[k]) << k;
      // The lines above and below keep it.
      EXPECT_TRUE(ruled(x, parts[0]->Cell(3))) << k;
      EXPECT_TRUE(ruled(x, parts[0]->Cell(1)) || !c.inList) << k;
    }
    const auto drawn = std::find_if(d.Spans.begin(), d.Spans.end(), [&](const auto& s) { return s.text == c.text; });
    ASSERT_NE(drawn, d.Spans.end());
    const auto title = std::find_if(d.Spans.begin(), d.Spans.end(), [&](const auto& s) { return s.text == "A"; });
    ASSERT_NE(title, d.Spans.end());
    EXPECT_EQ(drawn->h == title->h, c.headsType) << drawn->h << " " << title->h;
    job->End();
    delete page;
    page = nullptr;
    job.reset();
  }
}

TEST_F(ColumnReport, HeaderAndFooterTexts) {
  Lay("12,13,65", "A,B,C", 1);
  ASSERT_EQ(ok, 1);
  std::snprintf(job->sheetPrefix, sizeof job->sheetPrefix, "%s", "B1/");
  job->PageBreak();
  job->PageBreak();
  // The footer shows prefix and page number as they stand.
  EXPECT_STREQ(page->footer->Cell(2).GetText(), "B1/2");
  job->EndPage();
  EXPECT_STREQ(page->footer->Cell(2).GetText(), "B1/3");
  EXPECT_FALSE(Lines(*dev, "text ").empty());
  bool drawn = false;
  for (const auto& l : dev->log)
    if (l.size() > 5 && l.compare(l.size() - 5, 5, " B1/3") == 0) drawn = true;
  EXPECT_TRUE(drawn);
}

TEST_F(PrintTest, HeadersWithoutSectionsOrProject) {
  TESTPROJECT project;
  GivePrinter();
  {
    PRINTJOB job(&project, 80, 0);
    ASSERT_EQ(job.StartDoc(0), 1);
    PAGE* page = job.StartPage(nullptr);
    PAGEPART* h = page->AddSectionHeader("T", 0, 0);
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->Cell(4).GetText(), "");
    EXPECT_STREQ(h->Cell(5).GetText(), "");
    job.End();
    delete page;
  }
  {
    PRINTJOB job(nullptr, 80, 0);
    ASSERT_EQ(job.StartDoc(0), 1);
    PAGE* page = job.StartPage(nullptr);
    PAGEPART* h = page->AddEstimateHeader("Title", 0, 0);
    ASSERT_TRUE(h);
    EXPECT_STREQ(h->Cell(1).GetText(), "Title");
    EXPECT_EQ(h->Cell(1).bold, 1);
    EXPECT_STREQ(h->Cell(2).GetText(), "");
    EXPECT_STREQ(h->Cell(6).GetText(), "");
    EXPECT_EQ(std::string(h->Cell(5).GetText()).rfind("DATE : ", 0), 0u);
    EXPECT_EQ(page->AddSectionHeader("T", 1, 2), nullptr);  // needs a project
    EXPECT_TRUE(job.Abandoned());
    job.End();
    delete page;
  }
}

TEST_F(ColumnReport, BoxedFormatAndShadingOff) {
  defaults->boxedFormat = 0;
  defaults->includeShading = 0;
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  lists[0]->Cell(1).SetBackground(PrintShade(5));
  EXPECT_EQ(lists[0]->Cell(1).fill, 0);
  lists[0]->Cell(1).SetText("x");
  job->EndPage();
  EXPECT_TRUE(Lines(*dev, "box ").empty());
  EXPECT_TRUE(Lines(*dev, "line ").empty());
  EXPECT_TRUE(Lines(*dev, "fill ").empty());
  EXPECT_FALSE(Lines(*dev, "text ").empty());
}

TEST_F(ColumnReport, ShadedCellIsFilledFromItsInset) {
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  page->ShadeCells(0, 0, 0, 0, PrintShade(5));
  job->EndPage();
  EXPECT_TRUE(Has(*dev, "fill 240 890 844 979 204"));
}

TEST_F(ColumnReport, RunningTotals) {
  Lay("12,13,65", "A,B,C");
  ASSERT_EQ(ok, 1);
  PAGEPART& p = *lists[1];
  p.InitCells(1, p.CellCount(), *job->font, kBlack, 1, kJustifyRight);
  p.Cell(1).SetText("1,234.50");
  p.Cell(1).SetText("2,000.00");  // adds 765.50 to the 1,234.50
  EXPECT_DOUBLE_EQ(p.totals[0], 2000.0);
  p.Cell(2).SetNumber(10.25);
  p.Cell(2).SetNumber(10.25);  // written twice, counted once
  EXPECT_DOUBLE_EQ(p.totals[1], 2010.25);
  p.Cell(3).SetNumber(0.0);
  EXPECT_STREQ(p.Cell(3).GetText(), "");
  EXPECT_DOUBLE_EQ(p.totals[2], 2010.25);
  p.Cell(2).SetNumber(0.0);  // emptied: taken out again
  EXPECT_DOUBLE_EQ(p.totals[0], 2000.0);
  // Totals carry over a page break; the cells are emptied.
  PAGE* same = job->PageBreak();
  EXPECT_EQ(same, page);
  EXPECT_STREQ(p.Cell(1).GetText(), "");
  EXPECT_DOUBLE_EQ(p.totals[0], 2000.0);
  EXPECT_EQ(page->currentListRow, 0);
}

TEST_F(ColumnReport, TooManyPartsEndsTheReportCleanly) {
  // 150 columns of 1 fill the part slots before the list is made.
  std::string widths;
  for (int i = 0; i < 149; ++i) widths += "1,";
  widths += "1";
  dev = GivePrinter(48000, 6600);
  job = std::make_unique<PRINTJOB>(&project, 80, 0);
  ASSERT_EQ(job->StartDoc(0), 1);
  page = job->StartPage(nullptr);
  std::vector<PAGEPART*> h(150), l(150);
  ok = page->LayoutColumnReport("T", 0, 0, h.data(), l.data(), 1, 150, "", widths.c_str(), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_TRUE(job->Abandoned());
  EXPECT_EQ(page->PartCount(), 150);
  EXPECT_EQ(job->PageBreak(), nullptr);
  job->EndPage();
  job->End();
  job.reset();
  ASSERT_FALSE(services.messages.empty());
  EXPECT_EQ(services.messages[0], "error: Maximum PARTS exceeded");
  EXPECT_EQ(dev->pagesEnded, 0);
  EXPECT_EQ(dev->docsEnded, 1);
}

TEST_F(PrintTest, TooManyBoxes) {
  GivePrinter();
  PRINTJOB job(nullptr, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  for (int i = 0; i < kMaxBoxes; ++i) ASSERT_TRUE(page->AddBox(PRINTRECT{0, 0, 10, 10}, 0, kBlack, kWhite));
  EXPECT_EQ(page->AddBox(PRINTRECT{0, 0, 10, 10}, 0, kBlack, kWhite), nullptr);
  EXPECT_EQ(page->AddBox(PRINTRECT{0, 0, 10, 10}, 0, kBlack, kWhite), nullptr);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0], "error: Maximum BOXES exceeded");
  job.End();
  delete page;
}

TEST_F(PrintTest, UnusableGeometryEndsWithAMessage) {
  struct Case {
    const char* name;
    int horz, vert, leftMargin, topMargin, fontHeight;
    const char* widths;
    int startDoc;  // expected result of StartDoc
    const char* says;  // the message's first line
  } cases[] = {
      {"no printable columns", 60, 6600, 4, 2, -13, "12,13", 0, "The report has no printable columns"},
      {"font taller than page", 4800, 60, 0, 0, -13, "12,13", 0, "The printer font is taller than the page"},
      // A margin typed too large in the printer defaults is named.
      {"huge top margin", 4800, 6600, 0, 500, -13, "12,13", 0, "The top margin of 500 lines leaves no room on the page"},
      {"huge left margin", 4800, 6600, 5000, 2, -13, "12,13", 0,
       "The left margin of 5000 characters leaves no room on the page"},
      {"zero line height", 4800, 6600, 0, 0, 0, "12,13", 0, "The report has no printable columns"},
      {"no list rows", 4800, 900, 0, 0, -13, "12,13", 1, "The report does not fit on the page"},
      {"zero-width report", 4800, 6600, 0, 0, -13, "0", 1, "The report has no printable columns"},
  };
  for (const Case& c : cases) {
    ResetPrinterSetup();
    services.messages.clear();
    RECORDINGDEVICE* dev = GivePrinter(c.horz, c.vert);
    defaults->leftMargin = c.leftMargin;
    defaults->topMargin = c.topMargin;
    defaults->generalFont.height = c.fontHeight;
    PRINTJOB job(nullptr, 80, 0);
    ASSERT_EQ(job.StartDoc(0), c.startDoc) << c.name;
    if (c.startDoc) {
      PAGE* page = job.StartPage(nullptr);
      PAGEPART* h[4];
      PAGEPART* l[4];
      EXPECT_EQ(page->LayoutColumnReport("T", 0, 0, h, l, 1, 2, "a,b", c.widths, 0), 0) << c.name;
      EXPECT_EQ(job.PageBreak(), nullptr);
      job.EndPage();
      job.End();
      delete page;
      EXPECT_EQ(dev->pagesEnded, 0) << c.name;
    }
    ASSERT_FALSE(services.messages.empty()) << c.name;
    EXPECT_EQ(services.messages[0].rfind("error: ", 0), 0u) << c.name;
    EXPECT_EQ(services.messages[0].rfind(std::string("error: ") + c.says, 0), 0u) << c.name << ": " << services.messages[0];
  }
}

TEST_F(PrintTest, PrinterDialogOnFirstQuestionOnly) {
  GivePrinter();
  EXPECT_EQ(PRINTER::GetToPage(), 9999);
  EXPECT_EQ(services.dialogsRun, 0);
  EXPECT_EQ(PRINTER::GetFromPage(), 1);
  EXPECT_EQ(services.dialogsRun, 1);
  EXPECT_EQ(PRINTER::GetCopies(), 1);
  EXPECT_EQ(services.dialogsRun, 1);
  EXPECT_EQ(PRINTER::IsLandscape(), 0);
  EXPECT_STREQ(PRINTER::GetName(), "Unknown");
  // A cancelled set-up forgets the printer: the next question asks again.
  services.dialogResult = 0;
  EXPECT_EQ(PrinterSetup(), 1);
  EXPECT_EQ(PRINTER::GetDC(), nullptr);
  EXPECT_EQ(services.dialogsRun, 3);
  // Cancelled print dialog: nothing is printed and nothing is said.
  PRINTJOB job(nullptr, 80, 0);
  EXPECT_EQ(job.StartDoc(1), 0);
  EXPECT_TRUE(services.messages.empty());
}

TEST_F(PrintTest, ColourPrintingFollowsThePrinter) {
  GivePrinter(4800, 6600, 600, 256);
  PRINTJOB job(nullptr, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  EXPECT_EQ(defaults->colourPrinting, 1);
  job.End();
}
