// One vetting report of each kind printed on the local cups-pdf queue and
// read back from the PDF it makes: a worksheet print (the subcontract
// bills), an estimated-against-accepted report and the quotations summary;
// and the CSV copy of a report read back as fields. Skips without the
// queue, unless CI requires it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "print/printer_device.h"
#include "support/cups_queue.h"
#include "support/pdf_reader.h"
#include "vetting_reports_fixture.h"

namespace {

using vettest::VettingReports;

// A printer on the queue whose documents carry a title of the test's own,
// so that the queue's file can be told apart from other runs.
class TITLEDPRINTER : public PRINTDEVICE {
 public:
  TITLEDPRINTER(const plat::PrintSettings& s, std::string title) : device(s), title(std::move(title)) {}
  int HorzRes() const override { return device.HorzRes(); }
  int VertRes() const override { return device.VertRes(); }
  int LogPixelsY() const override { return device.LogPixelsY(); }
  int NumColours() const override { return device.NumColours(); }
  const char* PaperName() const override { return device.PaperName(); }
  int Copies() const override { return device.Copies(); }
  void SetCopies(int n) override { device.SetCopies(n); }
  int StartDoc(const char*) override { return device.StartDoc(title.c_str()); }
  int EndDoc() override { return device.EndDoc(); }
  int AbortDoc() override { return device.AbortDoc(); }
  const char* LastError() const override { return device.LastError(); }
  int StartPage() override { return device.StartPage(); }
  int EndPage() override { return device.EndPage(); }
  void SelectFont(const FONTREC& f) override { device.SelectFont(f); }
  FONTMETRICS Metrics() const override { return device.Metrics(); }
  int TextWidth(const char* t, int n) const override { return device.TextWidth(t, n); }
  int TextOut(int x, int y, const char* t, int n, COLOUR c, double extra) override {
    return device.TextOut(x, y, t, n, c, extra);
  }
  void FillRect(int l, int t, int r, int b, COLOUR c) override { device.FillRect(l, t, r, b, c); }
  void RectFrame(int l, int t, int r, int b, int w, COLOUR pen, COLOUR fill) override {
    device.RectFrame(l, t, r, b, w, pen, fill);
  }
  void Polyline(const int* xy, int n, int w, COLOUR c) override { device.Polyline(xy, n, w, c); }

  PRINTERDEVICE device;
  std::string title;
};

class VettingReportsOnPaper : public VettingReports {
 protected:
  // The next report goes to the queue under a fresh title; returns it.
  std::string PrintOnQueue(const std::string& kind) {
    std::string token = "brondelvet" + kind + std::to_string(getpid()) + "x" +
                        std::to_string(std::chrono::system_clock::now().time_since_epoch().count() % 1000000000);
    plat::PrintSettings s;
    s.printer = testsupport::CupsQueueName();
    s.paper = "A4";
    ResetPrinterSetup();
    print.nextDevice = std::make_unique<TITLEDPRINTER>(s, token);
    EXPECT_TRUE(PrinterDialog());
    project->PreviewChoice = 0;
    return token;
  }
  std::string PdfOf(const std::string& token) {
    auto pdf = testsupport::WaitForCupsOutput(token, std::chrono::seconds(90));
    EXPECT_FALSE(pdf.empty()) << "the job did not arrive";
    return pdf.empty() ? std::string() : testsupport::PdfText(pdf.string());
  }
};

TEST_F(VettingReportsOnPaper, EachKindOfReportArrivesWithItsText) {
  REQUIRE_CUPS_QUEUE();
  WriteStandardPackages();
  std::string bills = PrintOnQueue("bq");
  PrintSubcontractBQs(*project);
  std::string summary = PrintOnQueue("sum");
  PrintEstimatedAcceptedSummary(*project);
  std::string quotes = PrintOnQueue("quo");
  PrintQuotationsSummary(*project);

  std::string text = PdfOf(bills);
  EXPECT_NE(text.find("Subcontract BQ - 'Electrical'"), std::string::npos) << text;
  EXPECT_NE(text.find("Cabling"), std::string::npos);
  EXPECT_NE(text.find("Subcontract BQ - 'Roofing'"), std::string::npos);
  text = PdfOf(summary);
  EXPECT_NE(text.find("SUMMARY OF ESTIMATED/ACCEPTED SUBCONTRACTS"), std::string::npos) << text;
  EXPECT_NE(text.find("TOTAL COST OF SELECTED CONTRACTS"), std::string::npos);
  EXPECT_NE(text.find("3,500.00"), std::string::npos) << text;
  text = PdfOf(quotes);
  EXPECT_NE(text.find("QUOTATIONS SUMMARY"), std::string::npos) << text;
  EXPECT_NE(text.find("Sparks Ltd"), std::string::npos);
  EXPECT_NE(text.find("Quotations TOTALS"), std::string::npos);
}

// Splits a CSV line into fields, with quoted fields and doubled quotes.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else out.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

TEST_F(VettingReports, CsvCopyHoldsTheReportsColumns) {
  WriteStandardPackages();
  project->PreviewChoice = 0;
  project->GenerateCsv = 1;
  project->SetCsvName("quotes");
  PrintQuotationsSummary(*project);
  std::ifstream in(Folder() + "CSVPrintFiles/quotes.csv");
  ASSERT_TRUE(in);
  std::string line;
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) rows.push_back(Fields(line));
  ASSERT_GE(rows.size(), 4u);
  bool titles = false, electrical = false, names = false;
  for (const auto& r : rows) {
    // The header's lines are one field each; every line of the columns has
    // the sixteen, each followed by the separator.
    if (r.size() <= 1) continue;
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[16], "");
    titles |= r[0] == "ACCEPTED" && r[3] == "SUBCONTRACT NAME" && r[15] == "ADJ'T";
    electrical |= r[3] == "Electrical" && !r[4].empty();
    names |= r[4] == "Volt & Co" || r[4] == "Sparks Ltd";
  }
  EXPECT_TRUE(titles);
  EXPECT_TRUE(electrical);
  EXPECT_TRUE(names);
}

}  // namespace
