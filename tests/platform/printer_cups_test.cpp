// Printing through a real CUPS queue: a document of three pages goes to the
// cups-pdf queue "PDF" and must arrive as a PDF of three pages holding the
// texts. Skips when no such queue is reachable, unless BRONDEL_REQUIRE_CUPS
// is set (CI), where a missing queue is a failure.
#include <cairo.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/print_output.h"
#include "platform/printer.h"
#include "support/cups_queue.h"
#include "support/pdf_reader.h"

namespace {

namespace fs = std::filesystem;

std::string UniqueTitle(const char* what) {
  return std::string("brondel") + what + std::to_string(getpid()) + "x" +
         std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
}

void DrawLine(cairo_surface_t* surface, int x, int y, const char* text) {
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 60);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text);
  cairo_destroy(cr);
}

// The value of an integer attribute of a job as the server keeps it, or -1.
int JobAttribute(int job, const char* name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[64];
  std::snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", job);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  int value = -1;
  if (ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO)) value = ippGetInteger(a, 0);
  ippDelete(response);
  return value;
}

TEST(PrintingCupsTest, JobArrivesAsAPdfWithItsPages) {
  REQUIRE_CUPS_QUEUE();
  std::string token = UniqueTitle("pages");
  plat::PrintSettings s;
  s.printer = testsupport::CupsQueueName();
  s.paper = "A4";
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, token)) << out.Error();
  const char* texts[] = {"First page of the report", "Second page of the report", "Third page of the report"};
  for (const char* text : texts) {
    DrawLine(out.Surface(), 200, 300, text);
    ASSERT_TRUE(out.EndPage());
  }
  ASSERT_TRUE(out.End()) << out.Error();
  EXPECT_GT(out.JobId(), 0);

  fs::path pdf = testsupport::WaitForCupsOutput(token, std::chrono::seconds(90));
  ASSERT_FALSE(pdf.empty()) << "job " << out.JobId() << " did not arrive";
  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(pdf.string(), &info));
  EXPECT_EQ(info.pages, 3);
  EXPECT_NEAR(info.widthPt, 595, 2);
  EXPECT_NEAR(info.heightPt, 842, 2);
  for (int page = 1; page <= 3; ++page)
    EXPECT_NE(testsupport::PdfPageText(pdf.string(), page).find(texts[page - 1]), std::string::npos) << page;
  if (!HasFailure()) fs::remove(pdf);
}

TEST(PrintingCupsTest, LandscapeJobWithCopiesArrivesTurnedForViewing) {
  REQUIRE_CUPS_QUEUE();
  std::string token = UniqueTitle("wide");
  plat::PrintSettings s;
  s.printer = testsupport::CupsQueueName();
  s.paper = "A4";
  s.landscape = true;
  s.copies = 2;
  plat::PrintOutput out;
  ASSERT_TRUE(out.Begin(s, token)) << out.Error();
  DrawLine(out.Surface(), 100, 100, "Wide report");
  ASSERT_TRUE(out.EndPage());
  ASSERT_TRUE(out.End()) << out.Error();
  // The queue was told; whether it makes the copies itself is its business
  // (cups-pdf writes one file).
  EXPECT_EQ(JobAttribute(out.JobId(), "copies"), 2);
  EXPECT_EQ(JobAttribute(out.JobId(), "orientation-requested"), 4);
  fs::path pdf = testsupport::WaitForCupsOutput(token, std::chrono::seconds(90));
  ASSERT_FALSE(pdf.empty()) << "job " << out.JobId() << " did not arrive";
  testsupport::PdfInfo info;
  ASSERT_TRUE(testsupport::ReadPdfInfo(pdf.string(), &info));
  EXPECT_GE(info.pages, 1);
  // Either a landscape sheet, or a portrait one turned a quarter for viewing.
  bool turned = info.rotation % 180 == 90;
  EXPECT_TRUE(turned ? info.heightPt > info.widthPt : info.widthPt > info.heightPt)
      << info.widthPt << " x " << info.heightPt << " rotated " << info.rotation;
  EXPECT_NE(testsupport::PdfText(pdf.string()).find("Wide report"), std::string::npos);
  if (!HasFailure()) fs::remove(pdf);
}

}  // namespace
