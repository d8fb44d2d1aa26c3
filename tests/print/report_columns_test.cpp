// The estimate reports' column set-up: the layout's lists made from the
// columns, plain and formed list cells, heading justification, the current
// row's cells, totals written without being counted, and a page that cannot
// be laid out ended rather than left current.
#include "print/report_columns.h"

#include <gtest/gtest.h>

#include "print/page.h"
#include "print/pagepart.h"
#include "print_fixture.h"

namespace {

class ReportColumnsTest : public PrintTest {
 protected:
  std::vector<REPORTCOLUMN> Columns() {
    REPORTCOLUMN centred = PlainColumn("NOTE", 8);
    centred.formed = 1;
    centred.justify = kJustifyCentre;
    centred.headingJustify = kJustifyCentre;
    REPORTCOLUMN quiet = FigureColumn("MHRS", 9, 1);
    quiet.headingJustify = kLayoutJustify;
    return {PlainColumn("REF", 10), FigureColumn("QTY", 12, 3), quiet, centred};
  }
  TESTPROJECT project;
};

TEST_F(ReportColumnsTest, ColumnsAreLaidOutAndTheirCellsFormedAsGiven) {
  GivePrinter();
  PRINTJOB job(&project, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  REPORTCOLUMNS report(job, Columns());
  EXPECT_EQ(report.Titles(), "REF,QTY,MHRS,NOTE");
  EXPECT_EQ(report.Widths(), "10,12,9,8");
  EXPECT_EQ(report.Find("MHRS"), 2);
  EXPECT_EQ(report.Find("NONE"), -1);
  ASSERT_EQ(report.Start("Listing", 0, 0), 1);
  ASSERT_EQ(job.currentPage, report.Page());

  struct CELLFORM {
    int column, numeric, decimals, justify;
  } forms[] = {{0, 0, 2, kJustifyLeft}, {1, 1, 3, kJustifyRight}, {2, 1, 1, kJustifyRight}, {3, 0, 0, kJustifyCentre}};
  for (const CELLFORM& f : forms) {
    PAGEPART* part = report.List(f.column);
    ASSERT_NE(part, nullptr) << f.column;
    for (int k : {1, part->CellCount()}) {
      EXPECT_EQ(part->Cell(k).numeric, f.numeric) << f.column;
      EXPECT_EQ(part->Cell(k).decimals, f.decimals) << f.column;
      EXPECT_EQ(part->Cell(k).justification, f.justify) << f.column;
    }
  }
  // Headings: right for a figure, the layout's own when asked for.
  const int headings[] = {kJustifyLeft, kJustifyRight, kJustifyLeft, kJustifyCentre};
  for (int c = 0; c < 4; ++c) {
    int found = -1;
    for (int slot = 0; slot < report.Page()->PartCount() && found < 0; ++slot) {
      PAGEPART* part = report.Page()->Part(slot);
      if (part && part->CellCount() >= 2 && std::string(part->Cell(2).text) == report.Column(c).title)
        found = part->Cell(2).justification;
    }
    EXPECT_EQ(found, headings[c]) << report.Column(c).title;
  }

  // The current row's cells; none outside the columns or below the list.
  report.Number(1, 5);
  report.Number(1, 7);
  EXPECT_EQ(report.At(1), &report.List(1)->Cell(1));
  EXPECT_EQ(report.At(-1), nullptr);
  EXPECT_EQ(report.At(4), nullptr);
  report.Page()->currentListRow = report.List(1)->CellCount();
  EXPECT_EQ(report.At(1), nullptr);
  report.Page()->currentListRow = 1;
  const double counted = report.List(1)->totals[2];
  report.PutTotal(1, 2);
  EXPECT_STRNE(report.At(1)->text, "");
  EXPECT_EQ(report.List(1)->totals[2], counted);  // shown, not counted again
  report.ResetTotals(0);
  EXPECT_EQ(report.List(1)->totals[0], 0);
  EXPECT_EQ(report.List(1)->totals[1], counted);

  report.End();
  EXPECT_EQ(job.currentPage, nullptr);
  job.End();
}

TEST_F(ReportColumnsTest, APageThatCannotBeLaidOutIsEnded) {
  RECORDINGDEVICE* dev = GivePrinter(4800, 900);
  PRINTJOB job(&project, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  REPORTCOLUMNS report(job, Columns());
  EXPECT_EQ(report.Start("Listing", 0, 0), 0);
  EXPECT_EQ(job.currentPage, nullptr);
  EXPECT_TRUE(job.Abandoned());
  job.End();
  EXPECT_EQ(dev->pagesEnded, 0);
  ASSERT_FALSE(services.messages.empty());
  EXPECT_NE(services.messages[0].find("The report does not fit on the page"), std::string::npos)
      << services.messages[0];
}

}  // namespace
