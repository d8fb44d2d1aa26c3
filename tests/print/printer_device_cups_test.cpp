// Column reports printed on a real CUPS queue through the print engine: the
// cups-pdf queue "PDF" must receive the report's pages, with its copies as
// whole sets. Skips when no such queue is reachable, unless
// BRONDEL_REQUIRE_CUPS is set (CI), where a missing queue is a failure.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer.h"
#include "print/page.h"
#include "print/printer_device.h"
#include "print_fixture.h"
#include "support/cups_queue.h"
#include "support/pdf_reader.h"

namespace {

namespace fs = std::filesystem;

// Adds only a project to the shared fixture. The test builds its own device, because the copies,
// paper and queue name have to go into the print settings before the device is made.
class CupsPrint : public PrintTest {
 protected:
  TESTPROJECT project;
};

TEST_F(CupsPrint, ReportCopiesArriveAsCollatedSets) {
  REQUIRE_CUPS_QUEUE();
  // The token becomes the document name and is later used to find this job's output, so process id
  // and clock together keep it apart from other runs.
  std::string token = "brondelreport" + std::to_string(getpid()) + "x" +
                      std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
  plat::PrintSettings s;
  s.printer = testsupport::CupsQueueName();
  s.paper = "A4";
  s.copies = 2;
  auto d = std::make_unique<PRINTERDEVICE>(s);
  // The plain pointer is kept because the device itself is handed on through services, and its
  // error and page count are read after the job has ended.
  PRINTERDEVICE* dev = d.get();
  services.nextDevice = std::move(d);
  PrinterSetupData().copies = 2;

  PRINTJOB job(&project, 80, 0);
  job.docName = token.c_str();
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* heads[2];
  PAGEPART* lists[2];
  ASSERT_EQ(page->LayoutColumnReport("Queue Listing", 0, 0, heads, lists, 1, 2, "Ref,Amount", "20,20", 0), 1);
  // Five rows more than one page holds give exactly two pages. The last row's text therefore
  // stands only on the second, as Q0001 stands only on the first.
  int rows = page->listRowsPerPage + 5;
  char last[32];
  std::snprintf(last, sizeof last, "Q%04d", rows);
  for (int i = 0; i < rows; ++i) {
    if (page->currentListRow == page->listRowsPerPage) job.PageBreak();
    char buf[32];
    std::snprintf(buf, sizeof buf, "Q%04d", i + 1);
    lists[0]->Cell(page->currentListRow + 1).SetText(buf);
    ++page->currentListRow;
  }
  job.EndPage();
  delete page;
  job.End();
  ASSERT_TRUE(dev->Error().empty()) << dev->Error();
  // The device counts the two pages of the report once; the copies show only in the four sheets
  // that arrive.
  ASSERT_EQ(dev->PagesWritten(), 2);

  // The queue works on its own after the job is handed over, so the test waits up to 90 seconds
  // for the file.
  fs::path pdf = testsupport::WaitForCupsOutput(token, std::chrono::seconds(90));
  ASSERT_FALSE(pdf.empty()) << "the job did not arrive";
  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(pdf.string(), &info));
  ASSERT_EQ(info.pages, 4);
  for (int sheet = 1; sheet <= 4; ++sheet) {
    std::string text = testsupport::PdfPageText(pdf.string(), sheet);
    // Whole sets arrive as pages 1, 2, 1, 2, so odd sheets hold the first page. Copies page by
    // page would give 1, 1, 2, 2 and fail at sheet 2.
    bool first = sheet % 2 == 1;
    EXPECT_NE(text.find("Queue Listing"), std::string::npos) << sheet;
    EXPECT_EQ(text.find("Q0001") != std::string::npos, first) << sheet;
    EXPECT_EQ(text.find(last) != std::string::npos, !first) << sheet;
  }
  // After a failure the file stays, so that it can be looked at.
  if (!HasFailure()) fs::remove(pdf);
}

}  // namespace
