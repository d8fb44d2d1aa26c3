// Every vetting report over the standard packages, one sheet of which holds
// a marked line and enough lines to break onto a second page, previewed
// with its CSV copy and printed, totals shown and suppressed: each preview
// page cell by cell (text, numeric, background), the printer's whole log,
// the CSV bytes and every message, compared with one golden file, so that
// a change of how a sheet is printed that moves one cell shows.
// BRONDEL_WRITE_GOLDEN=<folder> writes the file afresh.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "project/export_fixture.h"
#include "support/temp_folder.h"
#include "vetting_reports_fixture.h"

namespace {

using projecttest::ReadBytes;
using vettest::LINE;
using vettest::PAGESHOT;
using vettest::VettingReports;

// Turns each report run into one section of text. Sections are joined and compared as a whole, so
// any change to the layout written here needs a new golden file.
class VettingPrintGolden : public VettingReports {
 protected:
  // Columns are numbered from 1 as in the reports, rows from 0 as they lie in the vectors.
  std::string Shot(const PAGESHOT& page) {
    std::string out = "-- page\nheader";
    for (const std::string& h : page.Header) out += " | " + h;
    out += "\nheadings";
    for (const std::string& h : page.Headings) out += " | " + h;
    out += "\n";
    for (size_t c = 0; c < page.Columns.size(); ++c) {
      out += "column " + std::to_string(c + 1) + "\n";
      for (size_t r = 0; r < page.Columns[c].size(); ++r) {
        const COLOUR& b = page.Backgrounds[c][r];
        // Black and white both count as no background. An empty, non-numeric cell on either is
        // left out, but the others keep their row numbers, so a cell that moves still shows.
        const bool plain = (b.r == 0 && b.g == 0 && b.b == 0) || (b.r == 255 && b.g == 255 && b.b == 255);
        if (page.Columns[c][r].empty() && !page.Numeric[c][r] && plain) continue;
        char back[40];
        std::snprintf(back, sizeof back, " %u,%u,%u", b.r, b.g, b.b);
        out += "  " + std::to_string(r) + " " + std::to_string(page.Numeric[c][r]) + back + " " + page.Columns[c][r] +
               "\n";
      }
    }
    return out;
  }
  std::string Run(const std::string& name, int report) {
    std::string out = "==== " + name + "\n";
    const std::string csv = Folder() + "CSVPrintFiles/golden.csv";
    // The reports share one CSV name, so a copy left by the run before would pass for this one's.
    // With it gone, a report that writes no copy reads "none".
    std::filesystem::remove(csv);
    stopping.Calls.clear();
    // A new device for each run, so the log below holds this report's drawing alone.
    GivePrinter();
    RunVettingReport(*project, report);
    for (const PAGESHOT& page : print.Pages) out += Shot(page);
    out += "-- log\n";
    if (auto* dev = dynamic_cast<RECORDINGDEVICE*>(PrinterSetupData().device.get()))
      for (const std::string& l : dev->log) out += l + "\n";
    out += "-- csv\n" + (std::filesystem::exists(csv) ? ReadBytes(csv) : std::string("none")) + "\n";
    out += "-- messages\n";
    for (const auto& call : stopping.Calls) {
      std::string text = call.text;
      // The test's folder differs between runs, so it is replaced wherever a message names it. The
      // search restarts from the front until none is left.
      for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "<root>/");
      out += call.what + ": " + text + "\n";
    }
    return out;
  }
};

TEST_F(VettingPrintGolden, EveryReportPageCsvAndMessage) {
  // Holds the time still, so that dates and times in the output cannot differ between runs.
  exporttest::FixedClock clock;
  WriteStandardPackages();
  std::vector<LINE> roofing = {{"B1", "Tiling", "m2", "50", "2000", "2000", {"2000"}},
                               {"B2", "#Marked line", "nr", "2", "30", "", {"35"}},
                               {"B3", "Flashings", "T", "1.5", "80", "90", {"0"}}};
  for (int i = 4; i <= 80; ++i) roofing.push_back({"B" + std::to_string(i), "Line", "m", "1", "10", "", {"11"}});
  // Has to follow WriteStandardPackages, which leaves RF with a single line. WriteSheet overwrites
  // the row of a one-row sheet and appends the rest, giving 80 lines; on a longer sheet it would
  // append them all.
  WriteSheet("RF", roofing);
  project->GenerateCsv = 1;
  // Run looks for golden.csv, so the two names must agree.
  project->SetCsvName("golden");
  const std::pair<const char*, int> reports[] = {
      {"subcontract list", vetreports::kSubcontractList},
      {"subcontractor details", vetreports::kSubcontractorDetails},
      {"subcontract bills", vetreports::kSubcontractBQs},
      {"estimated and accepted summary", vetreports::kEstimatedAcceptedSummary},
      {"estimated and accepted details", vetreports::kEstimatedAcceptedDetails},
      {"quotations summary", vetreports::kQuotationsSummary},
      {"vetting sheet details", vetreports::kVettingSheetDetails},
      {"bid bill", vetreports::kBidBill}};
  std::string all;
  // Eight reports twice over make sixteen previewed sections, the fixture having switched the
  // preview on; the two printed ones below bring them to eighteen.
  for (int suppress = 0; suppress < 2; ++suppress) {
    project->SuppressTotals = suppress;
    for (const auto& [name, report] : reports)
      all += Run(std::string(name) + (suppress ? ", totals suppressed" : ""), report);
  }
  project->PreviewChoice = 0;
  // Without the CSV copy, the printed sections show "none" there.
  project->GenerateCsv = 0;
  project->SuppressTotals = 0;
  all += Run("vetting sheet details printed", vetreports::kVettingSheetDetails);
  all += Run("subcontract bills printed", vetreports::kSubcontractBQs);

  // Written before the comparison and into the folder named, so the test still fails until the
  // file under BRONDEL_FIXTURES matches. Binary mode keeps the line ends as they are.
  if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN"))
    std::ofstream(std::string(keep) + "/vetting_print_golden.txt", std::ios::binary) << all;
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  ASSERT_NE(nullptr, fixtures);
  const std::string golden = testsupport::ReadWholeFile(std::string(fixtures) + "/vetting/vetting_print_golden.txt");
  ASSERT_FALSE(golden.empty());
  if (golden == all) return;
  size_t at = 0, line = 1;
  // Finds the first byte that differs, counting lines from 1. When one text is the beginning of
  // the other, it stops at the end of the shorter.
  while (at < golden.size() && at < all.size() && golden[at] == all[at]) {
    if (golden[at] == '\n') ++line;
    ++at;
  }
  // The last section heading at or before the difference names the report.
  const size_t report = all.rfind("==== ", at);
  // Searching from the byte before matters when the difference is itself a line end: from there
  // the search would find that one and show the next line. Both texts agree up to this point, so
  // one start serves both.
  const size_t from = all.rfind('\n', at == 0 ? 0 : at - 1);
  ADD_FAILURE() << "differs at line " << line << " in \"" << all.substr(report, all.find('\n', report) - report)
                << "\":\n  now:    " << all.substr(from + 1, all.find('\n', at) - from - 1)
                << "\n  golden: " << golden.substr(from + 1, golden.find('\n', at) - from - 1);
}

}  // namespace
