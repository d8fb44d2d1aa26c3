// The sample data folder of `./run`: OFFICE's estimate, packages and
// quotations go through generation, tagging, acceptance and transfer as a
// surveyor's would, and DEMO's doors come out with a quantity and a cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "project/bqitem.h"
#include "support/sample_quotes.h"
#include "vetgen_fixture.h"
#include "vetting/transfer.h"
#include "vetting/vetting_sheets.h"

namespace {

class OfficeSample : public vetgentest::VetGenTest {
 protected:
  void WriteSample() {
    ASSERT_TRUE(builder->WriteSample());
    builder->Projects.clear();
    InstallProjectServices();
  }
  // The project left by the sample writer, with its vetting sheets open to
  // change as in the vetting window (the lock is the estimate's).
  PROJECT* Reload(const std::string& job) {
    project = Load(job);
    return project;
  }
};

TEST_F(OfficeSample, TheEstimateHasPackagesForMostItemsAndQuotationsOfEveryForm) {
  const auto sections = fixture::FIXTUREBUILDER::OfficeSections();
  EXPECT_GE(sections.size(), 6u);
  size_t items = 0, own = 0, workups = 0, subcategories = 0;
  std::set<std::string> refs;
  for (const auto& s : sections)
    for (const auto& item : s.Items) {
      ++items;
      EXPECT_TRUE(refs.insert(item.Ref).second) << "reference " << item.Ref << " twice";
      EXPECT_FALSE(item.Unit.empty()) << item.Ref;
      EXPECT_TRUE(item.Quantity > 0 || !item.QuantityWorkup.empty()) << item.Ref;
      EXPECT_TRUE(item.Rate > 0 || !item.RateWorkup.empty()) << item.Ref;
      own += !item.Subcontract.empty() && item.Subcontract[0] == '*';
      workups += !item.RateWorkup.empty() && !item.QuantityWorkup.empty();
      subcategories += item.Cc.size() == 4;
    }
  EXPECT_GE(items, 150u);
  EXPECT_GT(own, 5u);
  EXPECT_LT(own, items / 4);
  EXPECT_GE(workups, 4u);
  EXPECT_GE(subcategories, 4u);

  const auto packages = fixture::OfficeQuotes();
  EXPECT_GE(packages.size(), 6u);
  int lumpSums = 0, discounts = 0, unpriced = 0, included = 0, excluded = 0;
  for (const auto& p : packages) {
    EXPECT_GE(p.Subbies.size(), 3u) << p.Code;
    EXPECT_LE(p.Subbies.size(), 5u) << p.Code;
    for (const auto& q : p.Subbies) {
      lumpSums += q.LumpSum;
      discounts += q.Discount > 0;
      for (const auto* list : {&q.Unpriced, &q.IncludedElsewhere, &q.Excluded})
        for (const std::string& ref : *list) EXPECT_TRUE(refs.count(ref)) << q.Name << " names " << ref;
      unpriced += static_cast<int>(q.Unpriced.size());
      included += static_cast<int>(q.IncludedElsewhere.size());
      excluded += static_cast<int>(q.Excluded.size());
    }
  }
  EXPECT_GE(lumpSums, 2);
  EXPECT_GE(discounts, 2);
  EXPECT_GE(unpriced, 2);
  EXPECT_GE(included, 2);
  EXPECT_GE(excluded, 2);
}

TEST_F(OfficeSample, GenerationRunsCleanAndEachQuotationIsOnItsSheet) {
  WriteSample();
  const fixture::SAMPLEGENERATION run = fixture::GenerateAndQuote(root, "OFFICE");
  ASSERT_EQ(run.Generated, 1) << ReportText();
  EXPECT_EQ(run.Errors, 0);
  EXPECT_EQ(run.Built.size(), fixture::OfficeQuotes().size());
  ASSERT_NE(Reload("OFFICE"), nullptr);

  // The doors' item takes the door schedule's count.
  bool doors = false;
  for (const auto& row : Sheet("JOINERY"))
    if (row[0] == "F21") {
      doors = true;
      EXPECT_EQ(row[6], "7.0");
      EXPECT_EQ(row[8], "3255.0");
    }
  EXPECT_TRUE(doors);

  for (const auto& package : fixture::OfficeQuotes()) {
    VETSHEET sheet(project, package.Code);
    ASSERT_TRUE(sheet.Open(RF_READ)) << package.Code;
    SCLIST list(project);
    for (size_t k = 0; k < package.Subbies.size(); ++k) {
      const auto& q = package.Subbies[k];
      const int n = static_cast<int>(k) + 1, amount = sheet.SubbyAmountColumn(n);
      int priced = 0;
      for (int r = 1; r <= sheet.Rows; ++r) {
        const std::string ref = sheet.PeekCell(r, sheet.BQREF);
        const bool has = !sheet.PeekCell(r, amount).empty();
        priced += has;
        for (const auto* left : {&q.Unpriced, &q.IncludedElsewhere, &q.Excluded})
          if (std::find(left->begin(), left->end(), ref) != left->end()) {
            EXPECT_FALSE(has) << q.Name << " " << ref;
          }
      }
      if (q.LumpSum) {
        EXPECT_EQ(priced, 1) << q.Name;
      } else {
        EXPECT_GT(priced, 1) << q.Name;
      }
      // The quotation in the list is the total of the amounts entered.
      EXPECT_EQ(list.GetSubbyName(package.Code, n), q.Name);
      vetting::SUBBYDETAILS d;
      SUBBYLIST details(project);
      details.ReadDetails(package.Code, n, d);
      EXPECT_NEAR(d.Quotation, sheet.ColumnTotal(amount), 0.5) << q.Name;
      EXPECT_DOUBLE_EQ(d.Discount, q.Discount) << q.Name;
    }
    sheet.Close();
  }
}

// A lump sum spread over the roof, a groundworker's unpriced lines plugged
// with the estimate, both accepted and transferred: the estimate's vetted
// amounts then differ from its costs as the quotations do.
TEST_F(OfficeSample, SpreadPluggedAndAcceptedQuotesReachTheEstimate) {
  WriteSample();
  ASSERT_EQ(fixture::GenerateAndQuote(root, "OFFICE").Generated, 1) << ReportText();
  ASSERT_NE(Reload("OFFICE"), nullptr);
  double roofAccepted = 0, roofEstimate = 0, roofE1 = 0, groundChange = 0, vetted = 0;
  for (const auto& package : fixture::OfficeQuotes()) {
    VETSHEET sheet(project, package.Code);
    ASSERT_TRUE(sheet.Open(RF_READ));
    vetted += sheet.ColumnTotal(sheet.COST);
    sheet.Close();
  }
  {
    VETSHEET roof(project, "ROOF");
    ASSERT_TRUE(roof.Open(RF_UPDATE));
    roof.ReadOnly = 0;
    const int lump = roof.SubbyAmountColumn(4);  // Membrane Systems North
    ASSERT_EQ(roof.TagRows(VETSHEET::TAGOP::kSpreadLumpSum, 0, lump, 1, roof.Rows), 1);
    ASSERT_EQ(roof.TagRows(VETSHEET::TAGOP::kAccepted, 0, lump, 1, roof.Rows), 1);
    roofAccepted = roof.ColumnTotal(roof.AcceptedCostColumn());
    roofEstimate = roof.ColumnTotal(roof.COST);
    EXPECT_NEAR(roofAccepted, roof.ColumnTotal(lump), 1.0);
    EXPECT_LT(roofAccepted, roof.ColumnTotal(roof.COST) * 0.95);
    roofE1 = plat::ParseDoubleC(roof.PeekCell(1, roof.AcceptedCostColumn()).c_str());
    EXPECT_EQ(roof.PeekCell(1, roof.BQREF), "E1");
    roof.WriteHeader();
    roof.Close();
  }
  {
    VETSHEET ground(project, "GROUND");
    ASSERT_TRUE(ground.Open(RF_UPDATE));
    ground.ReadOnly = 0;
    const int amount = ground.SubbyAmountColumn(2);  // Smithson, J5 and J6 unpriced
    const double quoted = ground.ColumnTotal(amount);
    double plugged = 0;
    for (int r = 1; r <= ground.Rows; ++r) {
      const std::string ref = ground.PeekCell(r, ground.BQREF);
      if (ref != "J5" && ref != "J6") continue;
      plugged += plat::ParseDoubleC(ground.PeekCell(r, ground.COST).c_str());
      ASSERT_EQ(ground.TagRows(VETSHEET::TAGOP::kEstimatedCost, 0, amount, r, r), 1);
    }
    EXPECT_DOUBLE_EQ(plugged, 6800.0 + 2450.0);
    ASSERT_EQ(ground.TagRows(VETSHEET::TAGOP::kAccepted, 0, amount, 1, ground.Rows), 1);
    EXPECT_NEAR(ground.ColumnTotal(ground.AcceptedCostColumn()), quoted + plugged, 1.0);
    groundChange = ground.ColumnTotal(ground.AcceptedCostColumn()) - ground.ColumnTotal(ground.COST);
    ground.WriteHeader();
    ground.Close();
  }
  // Every other package goes over at the estimate's cost.
  const double transferred = std::round(vetted + (roofAccepted - roofEstimate) + groundChange);
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  const std::vector<std::string> shown = stopping.Texts("inform");
  const std::string complete = plat::FormatCString("Transfer Complete (%.0f <=> %.0f)", transferred, transferred);
  EXPECT_NE(std::find(shown.begin(), shown.end(), complete), shown.end()) << ::testing::PrintToString(shown);
  EWS roofSection(project, -1, 5);
  ASSERT_TRUE(roofSection.Open(RF_READ));
  const int vetamt = roofSection.FindColumn("VETAMT");
  ASSERT_GT(vetamt, 0);
  // E1's amount line is its second row, under its two description lines.
  EXPECT_EQ(roofSection.PeekCell(1, roofSection.BQREF), "E1");
  EXPECT_NEAR(plat::ParseDoubleC(roofSection.PeekCell(2, vetamt).c_str()), roofE1, 0.01);
  EXPECT_NEAR(roofSection.ColumnTotal(vetamt) - roofSection.ColumnTotal(roofSection.COST), roofAccepted - roofEstimate,
              1.0);
  roofSection.Close();
}

// The doors' link as Insert Schedule writes it names no value column, so it
// reads a column the door schedule does not have: the tests' DEMO keeps it
// (its files are fixtures); the sample names the count and prices the item.
TEST_F(OfficeSample, DemoDoorsTakeTheScheduleCountOnlyWhenTheLinkNamesIt) {
  const struct {
    bool priced;
    const char *quantity, *cost;
  } kCases[] = {{false, "0.0", "0.0"}, {true, "7.0", "1995.0"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.priced ? "sample" : "tests");
    for (PROJECT*& p : OpenProjects)
      if (p) {
        delete p;
        p = nullptr;
      }
    CurrentProject = nullptr;
    std::filesystem::remove_all(Folder());
    ASSERT_TRUE(builder->WriteDemonstration(c.priced));
    builder->Projects.clear();
    InstallProjectServices();
    ASSERT_NE(Reload("DEMO"), nullptr);
    ASSERT_EQ(Run(), 1) << ReportText();
    const auto joinery = Sheet("JOINERY");
    ASSERT_FALSE(joinery.empty());
    EXPECT_EQ(joinery[0][0], "A9");
    EXPECT_EQ(joinery[0][6], c.quantity);
    EXPECT_EQ(joinery[0][8], c.cost);
  }
}

}  // namespace
