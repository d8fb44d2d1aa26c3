// Generation of a sample's vetting sheets and the entry of OFFICE's
// quotations on them.
#include "support/sample_quotes.h"

#include <algorithm>
#include <cmath>

#include "base/recfile.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/host_placement.h"
#include "project/project.h"
#include "support/fixture_builder.h"
#include "ui/project_services.h"
#include "vetting/vetgen.h"
#include "vetting/vetting_sheets.h"

namespace fixture {

namespace {

// Builds a sample project's vetting sheets and, for the job OFFICE, enters quotations that come
// out the same on every run. GenerateAndQuote loads the project, runs the generator and passes the
// reopened project to EnterOfficeQuotes, which fills each package's sheet and then puts the
// rounded totals on the list. The rates vary by a hash of the line and the subby, so no random
// state is involved. A loaded project is closed at the end, whether or not generation succeeded.
bool Listed(const std::vector<std::string>& refs, const std::string& ref) {
  return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

std::string Money(double v) { return plat::FormatCString("%.2f", v); }

// Closes the one project, wherever its slot is.
void CloseProject(PROJECT* project) {
  if (!project) return;
  // The global pointers are cleared before the delete, so that none of them is left pointing at
  // freed memory.
  for (PROJECT*& p : OpenProjects)
    if (p == project) p = nullptr;
  if (CurrentProject == project) CurrentProject = nullptr;
  delete project;
}

}  // namespace

double QuotedRate(double rate, double factor, const std::string& line, int subby) {
  unsigned h = 2166136261u;
  for (char c : line) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  h = (h ^ static_cast<unsigned>(subby)) * 16777619u;
  // The remainder runs from 0 to 12, giving a spread of -6% to +6%. The cast comes before the
  // subtraction because an unsigned result below 6 would wrap. With rate 10, factor 1.1 and
  // remainder 9, the spread is 0.03 and the quoted rate 11.33.
  const double spread = (static_cast<int>(h % 13) - 6) / 100.0;
  return std::round(rate * factor * (1 + spread) * 100) / 100;
}

// Places the window with no saved placement on a fixed 1280 by 1024 screen, so the size does not
// depend on the machine running the tests.
void SampleDesktop(int& width, int& height) {
  const plat::HostPlacement first = plat::PlaceHostWindow(std::nullopt, {plat::Rect{0, 0, 1280, 1024}},
                                                          plat::kMinimumDesktopWidth, plat::kMinimumDesktopHeight);
  width = first.width;
  height = first.height;
}

int EnterOfficeQuotes(PROJECT& project) {
  // A package that fails clears this flag but does not stop the ones after it.
  int ok = 1;
  int width = 0, height = 0;
  SampleDesktop(width, height);
  for (const OFFICEPACKAGE& package : OfficeQuotes()) {
    // One running total per subby, kept outside the inner block because the list is written only
    // after the sheet is closed and gone.
    std::vector<double> quotes(package.Subbies.size(), 0.0);
    {
      VETSHEET sheet(&project, package.Code);
      if (!sheet.DataFileExists() || !sheet.Open(RF_UPDATE)) {
        ok = 0;
        continue;
      }
      sheet.ReadOnly = 0;  // the lock is the estimate's, as in the vetting window
      const double estimate = sheet.ColumnTotal(sheet.COST);
      for (size_t k = 0; k < package.Subbies.size(); ++k) {
        const OFFICEQUOTE& q = package.Subbies[k];
        const int n = static_cast<int>(k) + 1;
        const int rateColumn = sheet.SubbyRateColumn(n), amountColumn = sheet.SubbyAmountColumn(n);
        bool lumpWritten = false;
        for (int r = 1; r <= sheet.Rows; ++r) {
          sheet.GotoRow(r);
          const std::string ref = sheet.PeekCell(r, sheet.BQREF);
          const double qty = plat::ParseDoubleC(sheet.PeekCell(r, sheet.QTY).c_str());
          const double rate = plat::ParseDoubleC(sheet.PeekCell(r, sheet.RATE).c_str());
          if (qty == 0 || rate == 0) continue;
          // Lines named in any of these three lists get neither rate nor amount, and add nothing
          // to the subby's total.
          if (Listed(q.Unpriced, ref) || Listed(q.IncludedElsewhere, ref) || Listed(q.Excluded, ref)) continue;
          if (q.LumpSum) {
            // One figure for the whole package, on its first line.
            if (lumpWritten) continue;
            lumpWritten = true;
            // Rounds to the nearest ten: an estimate of 12344 at factor 1.05 is 12961.2, entered
            // as 12960. Only the amount column is written for a lump sum.
            const double lump = std::round(estimate * q.Factor / 10) * 10;
            sheet.SetCell(r, amountColumn, Money(lump).c_str());
            quotes[k] = lump;
            continue;
          }
          const std::string line = ref + "/" + sheet.PeekCell(r, sheet.RC);
          const double quoted = QuotedRate(rate, q.Factor, line, n);
          // The amount is worked from the rate already rounded to two decimals, so it agrees with
          // the rate shown on the sheet.
          const double amount = std::round(quoted * qty * 100) / 100;
          sheet.SetCell(r, rateColumn, Money(quoted).c_str());
          sheet.SetCell(r, amountColumn, Money(amount).c_str());
          quotes[k] += amount;
        }
      }
      sheet.GotoRow(1);
      // As generation in the program gives it: the desktop less the strip
      // the program keeps below its windows.
      sheet.Rect[0] = sheet.Rect[1] = 0;
      sheet.Rect[2] = width;
      sheet.Rect[3] = height - 30;
      sheet.WriteHeader();
      sheet.Close();
    }
    SCLIST list(&project);
    if (!list.Open(RF_UPDATE)) {
      ok = 0;
      continue;
    }
    list.ReadOnly = 0;
    const int row = list.RowOfCode(package.Code);
    // Each subby takes three columns on the list, so the totals go to columns 4, 7, 10 and so on.
    // A row of zero or less skips the loop.
    for (size_t k = 0; row > 0 && k < quotes.size(); ++k)
      list.SetCell(row, 4 + 3 * static_cast<int>(k), Money(std::round(quotes[k])).c_str());
    list.GotoRow(1);
    list.WriteHeader();
    list.Close();
  }
  return ok;
}

SAMPLEGENERATION GenerateAndQuote(const std::string& dataFolder, const std::string& job) {
  SAMPLEGENERATION out;
  auto* project = new PROJECT(job.c_str(), dataFolder.c_str());
  if (!project->LoadFiles()) {
    delete project;
    return out;
  }
  {
    VETGEN gen(project);
    gen.ErrorReportName = dataFolder + "Vetting Error Report";
    out.Generated = gen.Generate();
    out.Errors = gen.ErrorCount;
    out.Total = gen.GrandTotal;
    out.Built = gen.Built;
  }
  // Generation reopens the project locked as the current one; a run that
  // stopped early leaves ours as it was.
  PROJECT* reopened = out.Generated ? CurrentProject : project;
  // The order of the tests matters: quotes are entered only once generation has succeeded and a
  // project is open. If entry fails, Generated drops to 0 while the other results keep the
  // generator's values.
  if (out.Generated && reopened && job == "OFFICE" && !EnterOfficeQuotes(*reopened)) out.Generated = 0;
  CloseProject(reopened);
  return out;
}

}  // namespace fixture
