// Resource analysis of linked rate workups: codes, direct categories, the
// unknown-code log, skipped rows, and workups that link to each other.
#include <gtest/gtest.h>

#include <functional>

#include "bill_fixture.h"
#include "worksheet/resource_totals.h"
#include "worksheet/workup.h"

namespace {

using billtest::CELLS;

class ResourceAnalysisTest : public billtest::BillTest {
 protected:
  // Runs fn on the rate workup chain that the RATE cell of row links to.
  void WithChain(int row, const std::function<void(EWS&, WS&)>& fn) {
    EWS sheet(project, -1, 1);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    const std::string link = sheet.PeekCell(row, sheet.RATE);
    ASSERT_TRUE(cells::IsChainLink(link)) << link;
    RWUS chain(&sheet, link.c_str() + 1, 0, 0);
    ASSERT_TRUE(chain.Open(RF_UPDATE));
    fn(sheet, chain);
    chain.WriteHeader();
    chain.Close();
    sheet.WriteHeader();
    sheet.Close();
  }
  static int AddRow(WS& chain, const CELLS& cells) {
    chain.GotoRow(chain.Rows);
    chain.ClearRecordBuffer();
    chain.AddRecord();
    const int r = chain.Rows;
    for (const auto& [name, text] : cells) chain.SetCell(r, chain.FindColumn(name), text.c_str());
    return r;
  }
};

TEST_F(ResourceAnalysisTest, RowsOfALinkedWorkupReachTheirCategories) {
  fixture::ITEM item = billtest::Item("W", 2, 0);
  item.RateWorkup = {{"R1", 1}};
  ASSERT_TRUE(MakeProject({{"S1", "One", {item}}}));
  WithChain(1, [](EWS&, WS& chain) {
    AddRow(chain, {{"CC", "LA"}, {"QTY", "2"}, {"COST", "30"}});   // direct labour
    AddRow(chain, {{"CC", "XX"}, {"QTY", "1"}, {"COST", "5"}});    // not in the list: OTHER
    AddRow(chain, {{"RC", "ZZ9"}, {"QTY", "1"}, {"COST", "8"}});   // unknown codes
    AddRow(chain, {{"RC", "ZZ8"}, {"COST", "6"}});
    AddRow(chain, {{"RC", "R2"}, {"QTY", "5"}, {"COST", "0"}});    // no cost: skipped
  });
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM reader(project, &sheet);
  ASSERT_TRUE(reader.ReadNext());
  ASSERT_NE(reader.Amount, 0);
  reader.Analyse(sheet);
  EXPECT_NEAR(reader.Categories.Amount[1], 20 + 60, 1e-9);  // R1 2 x 10, then 30 x 2
  EXPECT_NEAR(reader.Categories.Total, 2 + 4, 1e-9);        // an LA row reaches the hours
  EXPECT_NEAR(reader.Categories.Amount[2], 0, 1e-9);        // R2 had no cost
  EXPECT_NEAR(reader.Categories.Amount[7], 10 + 16 + 12, 1e-9);
  sheet.Close();
  const std::string log = projecttest::ReadBytes(Folder("BILL") + "UnknownRC");
  EXPECT_EQ(log, "ZZ9\r\nSection 'One'\r\n" + std::to_string(reader.NextLine - 1) +
                     "\r\n16.0\r\nZZ8\r\nSection 'One'\r\n" + std::to_string(reader.NextLine - 1) + "\r\n12.0\r\n")
      << log;
}

// Quantities are divided by the workup's factor, costs of category and
// unknown rows are not: the suite's other modules compute them so.
TEST_F(ResourceAnalysisTest, SheetFactorDividesQuantitiesOnly) {
  fixture::ITEM item = billtest::Item("W", 1, 0);
  item.RateWorkup = {{"R1", 4}};
  ASSERT_TRUE(MakeProject({{"S1", "One", {item}}}));
  WithChain(1, [](EWS&, WS& chain) {
    AddRow(chain, {{"CC", "LA"}, {"QTY", "2"}, {"COST", "30"}});
    AddRow(chain, {{"RC", "ZZ9"}, {"QTY", "1"}, {"COST", "8"}});
    chain.Factor = 2;
  });
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM reader(project, &sheet);
  ASSERT_TRUE(reader.ReadNext());
  reader.Analyse(sheet);
  EXPECT_NEAR(reader.Categories.Amount[1], 2 * 10 + 30, 1e-9);  // R1 4 / 2, the LA row's cost whole
  EXPECT_NEAR(reader.Categories.Total, 2 + 1, 1e-9);
  EXPECT_NEAR(reader.Categories.Amount[7], 8, 1e-9);
  sheet.Close();
}

TEST_F(ResourceAnalysisTest, WorkupsLinkedToEachOtherEndWithAReport) {
  fixture::ITEM item = billtest::Item("W", 1, 0);
  item.RateWorkup = {{"R1", 1}};
  ASSERT_TRUE(MakeProject({{"S1", "One", {item}}}));
  WithChain(1, [](EWS& sheet, WS& a) {
    const std::string self = sheet.PeekCell(1, sheet.RATE);
    const int r = AddRow(a, {{"QTY", "1"}});
    a.GotoRow(r);
    a.CurrentColumn = a.RATE;
    WS* b = a.LinkCellToNewSheet(nullptr, 0);
    ASSERT_NE(b, nullptr);
    b->SetCell(1, b->RATE, self.c_str());  // back to the first workup
    b->SetCell(1, b->QTY, "1");
    b->SetCell(1, b->COST, "50");
    b->WriteHeader();
    FormulaServices().EndChildEdit(a, b->SlotIndex >= 0 ? b->SlotIndex : 0);
    a.SetCell(r, a.COST, "50");
  });
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  BQITEM reader(project, &sheet);
  ASSERT_TRUE(reader.ReadNext());
  reader.Analyse(sheet);
  reader.Analyse(sheet);
  EXPECT_NEAR(reader.Categories.Amount[1], 10, 1e-9);  // R1 of the first workup, once
  EXPECT_EQ(Errors("Rate build-ups link to each other"), 1);
  EXPECT_EQ(project->LinkWalks.Walking(), 0);
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

TEST_F(ResourceAnalysisTest, ScheduleAndDataFileLinksAddNoResources) {
  ASSERT_TRUE(MakeProject({{"S1", "One", {billtest::Item("A", 1, 5)}}}, fixture::SectionColumnsWithMarkups(),
                          [&](fixture::FIXTUREPROJECT& fp) { ASSERT_TRUE(builder->WriteDoorSchedule(fp)); }));
  EWS sheet(project, -1, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  std::string link;
  for (int r = 1; r <= sheet.Rows && link.empty(); ++r)
    if (cells::IsScheduleLink(sheet.PeekCell(r, sheet.QTY))) link = sheet.PeekCell(r, sheet.QTY);
  ASSERT_FALSE(link.empty());
  RESOURCETOTALS totals(*project->Resources);
  totals.Clear();
  project->EvaluateResourceCode(sheet, link.c_str(), 3, totals);
  project->EvaluateResourceCode(sheet, "`lOther.b0", 3, totals);
  double sum = totals.Escalation + totals.FurtherLabour;
  for (double a : totals.Amounts) sum += a;
  for (double f : totals.Further) sum += f;
  EXPECT_EQ(sum, 0);
  EXPECT_EQ(project->LinkWalks.Walking(), 0);
  sheet.Close();
  EXPECT_EQ(Ended(), 0);
}

}  // namespace
