// Every vetting report on the OFFICE sample after a roofer's lump sum was
// spread and accepted: each prints its pages whole, and the summary of
// estimated against accepted shows the roof's saving.
#include <gtest/gtest.h>

#include <string>

#include "support/sample_quotes.h"
#include "vetting/vetting_reports.h"
#include "vetting_reports_fixture.h"

namespace {

class OfficeReports : public vettest::VettingReports {
 protected:
  void SetUp() override {
    VettingReports::SetUp();
    if (HasFatalFailure()) return;
    // The sheets' column headings without the firms' names: a long one is
    // cut there, which these pages are not about.
    SetProjectHost(&host);
    // Every package, as the print options preset them.
    OpenQuotedOffice();
    if (HasFatalFailure()) return;
    office->PreviewChoice = 1;
  }
};

TEST_F(OfficeReports, EveryReportPrintsWholePagesAndTheSummaryShowsTheSaving) {
  double estimate = 0, accepted = 0;
  {
    VETSHEET roof(office, "ROOF");
    ASSERT_TRUE(roof.Open(RF_UPDATE));
    roof.ReadOnly = 0;
    const int lump = roof.SubbyAmountColumn(4);  // Membrane Systems North
    ASSERT_EQ(roof.TagRows(VETSHEET::TAGOP::kSpreadLumpSum, 0, lump, 1, roof.Rows), 1);
    ASSERT_EQ(roof.TagRows(VETSHEET::TAGOP::kAccepted, 0, lump, 1, roof.Rows), 1);
    estimate = roof.ColumnTotal(roof.COST);
    accepted = roof.ColumnTotal(roof.AcceptedCostColumn());
    roof.WriteHeader();
    roof.Close();
  }
  ASSERT_LT(accepted, estimate);
  const struct {
    const char* name;
    void (*print)(PROJECT&);
  } kReports[] = {{"subcontract list", PrintSubcontractList},
                  {"subcontractor details", PrintSubcontractorDetails},
                  {"subcontract bills", PrintSubcontractBQs},
                  {"estimated against accepted summary", PrintEstimatedAcceptedSummary},
                  {"estimated against accepted details", PrintEstimatedAcceptedDetails},
                  {"quotations summary", PrintQuotationsSummary},
                  {"vetting sheet details", PrintVettingSheetDetails}};
  for (const auto& r : kReports) {
    SCOPED_TRACE(r.name);
    print.Pages.clear();
    print.Faults.clear();
    const int before = print.Previews;
    r.print(*office);
    EXPECT_EQ(print.Previews, before + 1);
    EXPECT_FALSE(print.Pages.empty());
    // Nothing is cut, not even "Totals for <its heading>" of a sheet's own
    // print under a long package name, and nothing drawn over another.
    for (const std::string& f : print.Faults) ADD_FAILURE() << f;
  }
  print.Pages.clear();
  PrintEstimatedAcceptedSummary(*office);
  const vettest::PAGESHOT& p = OnlyPage();
  ASSERT_EQ(p.Columns.size(), 5u);
  bool roofSeen = false;
  for (int line = 0; line < Lines(p); ++line)
    if (p.At(1, line) == "ROOF") {
      roofSeen = true;
      EXPECT_NEAR(vettest::Figure(p.At(5, line)), accepted - estimate, 0.01);
    }
  EXPECT_TRUE(roofSeen) << ::testing::PrintToString(p.Columns[0]);
  // Only the roof was vetted: the whole difference is its saving.
  const int total = Lines(p) - 1;
  EXPECT_EQ(p.At(2, total), "TOTAL COST OF SELECTED CONTRACTS");
  EXPECT_NEAR(vettest::Figure(p.At(5, total)), accepted - estimate, 0.01);
  // The seven-figure totals keep their separators, as the rows above them.
  EXPECT_EQ(p.At(3, total), "1,489,822.67");
  for (int line = 0; line < total; ++line) {
    if (!p.At(3, line).empty()) {
      EXPECT_NE(p.At(3, line).find(','), std::string::npos) << p.At(3, line);
    }
  }
}

}  // namespace
