// Page ranges, the preview store, page copies, show-while-printing and the
// job's date and time texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "print/page.h"
#include "print_fixture.h"

// Runs print jobs against a recording device and checks what reached the device, the preview store
// and the services' message lists. Most tests queue a device with GivePrinter, adjust the set-up,
// then drive a PRINTJOB through RunReport, or by hand from StartDoc and StartPage through
// PageBreak and EndPage to End. Services, printer set-up, clock and PreviewPages are shared state,
// so a test that swaps the services or the clock puts them back before it ends.
TEST_F(PrintTest, PageRangePrintsOnlyChosenPagesWithTrueNumbers) {
  // A toPage of 0 sets no upper limit: from 3 to 0 on a four-page report prints pages 3 and 4.
  struct Case {
    int from, to;
    int printed;
    int firstFooter;  // footer number drawn on the first printed page
  } cases[] = {{1, 9999, 4, 1}, {2, 3, 2, 2}, {3, 0, 2, 3}, {4, 4, 1, 4}};
  for (const Case& c : cases) {
    ResetPrinterSetup();
    services.messages.clear();
    RECORDINGDEVICE* dev = GivePrinter();
    PrinterSetupData().fromPage = c.from;
    PrinterSetupData().toPage = c.to;
    PRINTJOB job(nullptr, 80, 0);
    ReportRun r = RunReport(job, 62 * 3 + 5);  // 62 rows a page: 4 pages
    // Pages outside the range still count, so with 2-3 the first printed footer reads 2, not 1.
    EXPECT_EQ(r.pages, 4);
    EXPECT_EQ(dev->pagesStarted, c.printed) << c.from << "-" << c.to;
    EXPECT_EQ(dev->pagesEnded, c.printed);
    EXPECT_EQ(CountedPages, c.printed);
    // The right-justified page number of the first printed page.
    std::string num = std::to_string(c.firstFooter);
    bool found = false;
    for (const auto& l : dev->log) {
      // Stopping at the first page end keeps a later page's number from satisfying the search.
      if (l == "endpage") break;
      // The size test comes first because the unsigned subtraction would wrap on a shorter line.
      if (l.size() > num.size() && l.compare(l.size() - num.size() - 1, std::string::npos, " " + num) == 0 &&
          l.find(" 6501 ") != std::string::npos)
        found = true;
    }
    EXPECT_TRUE(found) << c.from;
    EXPECT_TRUE(services.messages.empty());
  }
}

TEST_F(PrintTest, NoPageInRange) {
  RECORDINGDEVICE* dev = GivePrinter();
  PrinterSetupData().fromPage = 7;
  PrinterSetupData().toPage = 9;
  PRINTJOB job(nullptr, 80, 0);
  // Ten rows make a single page, which the range 7 to 9 misses.
  RunReport(job, 10);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0], "info: No PAGES resulted from Print Selections");
  EXPECT_EQ(dev->pagesStarted, 0);
  EXPECT_EQ(services.status.back(), "ready");
}

TEST_F(PrintTest, PreviewKeepsCopiesAndStopsAt999) {
  GivePrinter();
  struct PEEK : PRINTSERVICES {
    int stored = 0;
    PAGE* first = nullptr;
    std::string firstFooter;
    void RunPreview(PRINTJOB& job) override {
      ++previewsRun;
      for (int i = 1; i < kPreviewSlots; ++i)
        if (PreviewPages[i]) ++stored;
      first = PreviewPages[1];
      // The text is copied here because the stored pages are gone once End returns.
      if (first && first->footer) firstFooter = first->footer->Cell(2).GetText();
      // Drawing a stored page after its source page is gone.
      RECORDINGDEVICE screen;
      if (first) first->Output(screen, 1.0, 1.0, 0);
      (void)job;
    }
  } peek;
  // The queued device moves along, since the job asks whichever services are installed.
  peek.nextDevice = std::move(services.nextDevice);
  SetPrintServices(&peek);
  PRINTJOB job(nullptr, 80, 0);
  job.preview = 1;
  // 1001 pages of one row each.
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* h[1];
  PAGEPART* l[1];
  ASSERT_EQ(page->LayoutColumnReport("P", 0, 0, h, l, 1, 1, "A", "40", 0), 1);
  // StartPage opened page 1, so 1000 breaks lead to page 1001, which EndPage closes.
  for (int p = 1; p < 1001; ++p) {
    l[0]->Cell(1).SetText("row");
    ASSERT_TRUE(job.PageBreak());
  }
  job.EndPage();
  delete page;
  job.End();
  EXPECT_EQ(job.pageNumber, 1001);
  EXPECT_EQ(peek.previewsRun, 1);
  EXPECT_EQ(peek.stored, 999);
  EXPECT_EQ(peek.firstFooter, "1");
  int limitMessages = 0;
  for (const auto& m : peek.messages)
    if (m == "error: Maximum number of Preview Pages,has been exceeded") ++limitMessages;
  // Pages 1000 and 1001 both find the store full, yet the message comes once.
  EXPECT_EQ(limitMessages, 1);
  for (int i = 0; i < kPreviewSlots; ++i) EXPECT_EQ(PreviewPages[i], nullptr);
  // peek is local, so the fixture's services must be back before it is destroyed.
  SetPrintServices(&services);
}

TEST_F(PrintTest, CloneRefersToItsOwnParts) {
  GivePrinter();
  PRINTJOB job(nullptr, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* h[2];
  PAGEPART* l[2];
  ASSERT_EQ(page->LayoutColumnReport("P", 0, 0, h, l, 1, 2, "A,B", "10,10", 0), 1);
  l[0]->Cell(1).SetText("kept");
  PAGE* copy = page->Clone();
  // The source goes first, so the checks below read only what the copy holds itself.
  delete page;
  ASSERT_TRUE(copy);
  // Two headings, two lists, the header, the footer and the list area's frame; the bar is a box,
  // not a part.
  EXPECT_EQ(copy->PartCount(), 2 + 1 + 2 + 1 + 1);
  for (PAGEPART* p : {copy->header, copy->footer, copy->listParts[0], copy->listParts[1]}) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->page, copy);
  }
  EXPECT_STREQ(copy->listParts[0]->Cell(1).GetText(), "kept");
  EXPECT_DOUBLE_EQ(copy->listParts[0]->totals[0], 0.0);
  RECORDINGDEVICE screen;
  copy->Output(screen, 1.0, 1.0, 0);
  bool drawn = false;
  for (const auto& s : screen.log)
    if (s.size() > 5 && s.compare(s.size() - 5, 5, " kept") == 0) drawn = true;
  EXPECT_TRUE(drawn);
  delete copy;
  job.End();
}

TEST_F(PrintTest, ShowWhilePrintingPaintsEachStoredPage) {
  GivePrinter();
  PRINTJOB job(nullptr, 80, 1);
  job.preview = 1;
  // 125 rows at 62 a page fill two pages and start a third.
  RunReport(job, 62 * 2 + 1);
  EXPECT_EQ(services.previewPagesShown, 3);
  EXPECT_EQ(services.previewsRun, 1);
}

TEST_F(PrintTest, CopiesReachThePrinter) {
  RECORDINGDEVICE* dev = GivePrinter();
  PrinterSetupData().copies = 3;
  struct COUNTING : RECORDINGDEVICE {
    int copies = 1;
    int Copies() const override { return copies; }
    void SetCopies(int n) override { copies = n; }
  };
  auto counting = std::make_unique<COUNTING>();
  COUNTING* raw = counting.get();
  // This replaces the device GivePrinter queued, so dev must not be used from here on.
  services.nextDevice = std::move(counting);
  (void)dev;
  PRINTJOB job(nullptr, 80, 0);
  RunReport(job, 3);
  EXPECT_EQ(raw->copies, 3);
  OpenPrinterDefaults();
  EXPECT_EQ(services.defaultsDialogsRun, 1);
}

TEST_F(PrintTest, DateAndTimeTextsWhateverTheLocale) {
  plat::UseManualClock(true);
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so month 11 is December.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 4;
  t.tm_wday = 5;
  t.tm_hour = 0;
  t.tm_min = 7;
  plat::SetManualLocalTime(t);
  PRINTJOB midnight(nullptr, 80, 0);
  EXPECT_STREQ(midnight.DateText(), "Fri 04 Dec 2026");
  EXPECT_STREQ(midnight.TimeText(), "12:07AM");
  t.tm_hour = 21;
  t.tm_min = 37;
  plat::SetManualLocalTime(t);
  PRINTJOB evening(nullptr, 80, 0);
  EXPECT_STREQ(evening.TimeText(), "09:37PM");
  // The checks above are EXPECTs, which do not leave the test on failure, so the clock is released
  // either way.
  plat::UseManualClock(false);
}
