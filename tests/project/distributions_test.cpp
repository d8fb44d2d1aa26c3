// Markup and overhead distributions: the instruction rules as a table, whole
// runs over a section with the add-ons expected per item and the sums that
// must balance, and the flag, abort, basis and locked-project behaviour.
#include "project/distributions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bill_fixture.h"
#include "platform/files.h"
#include "worksheet/fmt.h"

namespace {

using distribution::OVERHEAD;

// Checks the distribution rules in two ways: first the functions that read one instruction, then
// whole CollectDistributions runs over a small project. For a run, Build turns a table of items
// into section sheets with their MU, ASSIGN and OH cells, CollectDistributions writes the add-on
// columns, and the test reads them back with Value. A finished run leaves a flag file that stops
// the next one, so tests that run more than once must start a new project, change the basis or
// reset the flag.
TEST(DistributionRules, InstructionsReadAsWritten) {
  // The arguments are the instruction, the amount and the section's percentage. A blank takes the
  // section's 10% of 200, while "%5" and "2.5" both read as percentages of their own, giving 10
  // and 5. Unreadable text gives 0 and does not fall back on the section.
  EXPECT_DOUBLE_EQ(distribution::Markup("", 200, 10), 20);
  EXPECT_DOUBLE_EQ(distribution::Markup("%5", 200, 10), 10);
  EXPECT_DOUBLE_EQ(distribution::Markup("2.5", 200, 10), 5);
  EXPECT_DOUBLE_EQ(distribution::Markup("abc", 200, 10), 0);

  struct ACASE {
    const char* text;
    char kind;
    const char* name;
    double weight;
  };
  // The 70 passed in is the weight of a "<" without a number; a written 0 stays 0. The 17-letter
  // name is cut to 14, and "=Other" keeps its name but has no kind.
  const ACASE assignments[] = {
      {"<X", '<', "X", 70},  {"<X;2.5", '<', "X", 2.5}, {"<X;0", '<', "X", 0},
      {">Pool", '>', "Pool", 0}, {"=Other", 0, "Other", 0}, {"<ABCDEFGHIJKLMNOPQ", '<', "ABCDEFGHIJKLMN", 70},
  };
  for (const ACASE& c : assignments) {
    const auto a = distribution::ReadAssignment(c.text, 70);
    EXPECT_EQ(a.Kind, c.kind) << c.text;
    EXPECT_EQ(a.Name, c.name) << c.text;
    EXPECT_DOUBLE_EQ(a.Weight, c.weight) << c.text;
  }

  struct OCASE {
    const char* text;
    OVERHEAD::KIND kind;
    double number;
  };
  // A blank is proportional, not "none": an item stays out of the overhead only through text such
  // as "x".
  const OCASE overheads[] = {{"", OVERHEAD::kProportional, 0}, {"*1.5", OVERHEAD::kScaled, 1.5},
                             {"+50", OVERHEAD::kFixed, 50},    {"-20", OVERHEAD::kFixed, -20},
                             {"=", OVERHEAD::kPool, 0},        {"x", OVERHEAD::kNone, 0}};
  for (const OCASE& c : overheads) {
    const OVERHEAD o = distribution::ReadOverhead(c.text);
    EXPECT_EQ(o.Kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(o.Number, c.number) << c.text;
  }

  EXPECT_DOUBLE_EQ(distribution::SpreadBase(0, 0, 120, 100), 120);   // no column: the running total
  EXPECT_DOUBLE_EQ(distribution::SpreadBase(1, 100, 110, 100), 110);  // scaled by running total / amount
  // A column that holds 0 gives a base of 0; the running total does not step in.
  EXPECT_DOUBLE_EQ(distribution::SpreadBase(1, 0, 110, 100), 0);
}

// One item and its instructions, then the figures expected in CCADJ, MUAMT, ASSIGNAMT and OHAMT.
// Build ignores the expected figures.
struct DITEM {
  const char* ref;
  double quantity, rate;
  const char* mu;
  const char* assign;
  const char* oh;
  double ccadj, muamt, assignamt, ohamt;  // expected
};

// A balance flag of 0 skips the check that the section's assignments or overheads add up to zero.
struct SCENARIO {
  const char* name;
  double sectionMarkup;
  std::vector<DITEM> items;
  int assignmentsBalance, overheadsBalance;
};

class DistributionsTest : public billtest::BillTest {
 protected:
  PROJECT* Build(const std::vector<DITEM>& items, double sectionMarkup) {
    std::vector<fixture::ITEM> built;
    for (const DITEM& d : items) built.push_back(billtest::Item(d.ref, d.quantity, d.rate));
    if (!MakeProject({{"S1", "One", built}})) return nullptr;
    // Each item takes two sheet rows, so item i has its figures on row 2i + 1: rows 1, 3, 5.
    for (size_t i = 0; i < items.size(); ++i)
      SetCells(1, static_cast<int>(2 * i + 1),
               {{"MU", items[i].mu}, {"ASSIGN", items[i].assign}, {"OH", items[i].oh}});
    project->SectionRecord(1)->Markup = sectionMarkup;
    project->Decimals[0] = 2;
    project->Decimals[1] = 2;
    return project;
  }
  std::string FlagPath() const { return Folder("BILL") + "NoDistributions"; }
};

TEST_F(DistributionsTest, AddOnsPerItem) {
  // In "assignments" C gives away its 80, split 100 to 300 as 20 and 60. In "scaled base" B counts
  // double, so 300 splits 200 to 100. In "markup then overhead" A passes on 110, its cost with
  // markup, and B and C share it 110 to 330: 27.5 and 82.5.
  const SCENARIO scenarios[] = {
      {"markups",
       10,
       {{"A", 1, 200, "", "", "x", 0, 20, 0, 0}, {"B", 2, 50, "%5", "", "x", 0, 5, 0, 0},
        {"C", 1, 100, "3", "", "x", 0, 3, 0, 0}},
       1,
       1},
      {"assignments",
       0,
       {{"A", 1, 100, "", "<X", "x", 0, 0, 20, 0}, {"B", 1, 300, "", "<X", "x", 0, 0, 60, 0},
        {"C", 1, 80, "", ">X", "x", 0, 0, -80, 0}},
       1,
       1},
      {"overhead pool",
       0,
       {{"A", 1, 1000, "", "", "=", 0, 0, 0, -1000}, {"B", 1, 3000, "", "", "", 0, 0, 0, 750},
        {"C", 1, 1000, "", "", "", 0, 0, 0, 250}},
       1,
       1},
      {"fixed overhead",
       0,
       {{"A", 1, 200, "", "", "+50", 0, 0, 0, 50}, {"B", 1, 1000, "", "", "", 0, 0, 0, -50}},
       1,
       1},
      {"scaled base",
       0,
       {{"A", 1, 300, "", "", "=", 0, 0, 0, -300}, {"B", 1, 100, "", "", "*2", 0, 0, 0, 200},
        {"C", 1, 100, "", "", "", 0, 0, 0, 100}},
       1,
       1},
      {"markup then overhead",
       10,
       {{"A", 1, 100, "", "", "=", 0, 10, 0, -110}, {"B", 1, 100, "", "", "", 0, 10, 0, 27.5},
        {"C", 1, 300, "", "", "", 0, 30, 0, 82.5}},
       1,
       1},
      {"zero weights",
       0,
       {{"A", 1, 100, "", "<X;0", "x", 0, 0, 0, 0}, {"C", 1, 80, "", ">X", "x", 0, 0, -80, 0}},
       0,
       1},
      {"rounding", 0, {{"A", 3, 10.0 / 3, "", "", "x", 0, 0, 0, 0}}, 1, 1},
  };
  for (const SCENARIO& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Each scenario needs a new project, as the flag of the previous run would stop this one.
    TearDown();
    SetUp();
    services.Calls.clear();
    ASSERT_TRUE(Build(s.items, s.sectionMarkup));
    project->CollectDistributions();
    double assigned = 0, overhead = 0;
    for (size_t i = 0; i < s.items.size(); ++i) {
      const DITEM& d = s.items[i];
      SCOPED_TRACE(d.ref);
      const int row = static_cast<int>(2 * i + 1);
      const double amount = Value(1, row, "COST");
      const double cc = Value(1, row, "CCADJ"), mu = Value(1, row, "MUAMT"), as = Value(1, row, "ASSIGNAMT"),
                   oh = Value(1, row, "OHAMT");
      EXPECT_NEAR(cc, d.ccadj, 1e-6);
      EXPECT_NEAR(as, d.assignamt, 1e-6);
      EXPECT_NEAR(oh, d.ohamt, 1e-6);
      // The rounding difference lands in the markup, so the table's 0 does not hold for that
      // scenario.
      if (std::string(s.name) != "rounding") {
        EXPECT_NEAR(mu, d.muamt, 1e-6);
      }
      // Every price is the quantity times a rate of two decimals.
      const double rate = (amount + cc + mu + as + oh) / d.quantity;
      EXPECT_NEAR(rate * 100, std::round(rate * 100), 1e-6) << rate;
      assigned += as;
      overhead += oh;
    }
    if (s.assignmentsBalance) {
      EXPECT_NEAR(assigned, 0, 1e-6);
    }
    if (s.overheadsBalance) {
      EXPECT_NEAR(overhead, 0, 1e-6);
    }
    // With a weight of 0 A takes nothing, so C's 80 leaves C and arrives nowhere, which is
    // reported once.
    EXPECT_EQ(Errors("'>X' has no destination"), std::string(s.name) == "zero weights" ? 1 : 0);
    EXPECT_TRUE(plat::Exists(FlagPath()));
    EXPECT_EQ(Ended(), 0);
  }
}

// 10 over a quantity of 3 is a rate of 3.3333, rounded to 3.33; 3 x 3.33 is 9.99, so the markup
// takes -0.01.
TEST_F(DistributionsTest, RoundingGoesIntoTheMarkup) {
  ASSERT_TRUE(Build({{"A", 3, 10.0 / 3, "", "", "x", 0, 0, 0, 0}}, 0));
  SetCells(1, 1, {{"COST", "10"}});
  project->CollectDistributions();
  EXPECT_NEAR(Value(1, 1, "MUAMT"), -0.01, 1e-9);
}

// Two units at 10 of labour make 20, and 10% of that is the adjustment of 2.
TEST_F(DistributionsTest, CostCategoryAdjustmentIsWrittenAndPriced) {
  fixture::ITEM item = billtest::Item("W", 2, 0);
  item.RateWorkup = {{"R1", 1}};  // 10 of labour a unit
  ASSERT_TRUE(MakeProject({{"S1", "One", {item, billtest::Item("H", 0, 0, "")}}}));
  project->Defaults.Percentages[0] = 10;
  project->SectionRecord(1)->Markup = 0;
  project->CollectDistributions();
  EXPECT_NEAR(Value(1, 1, "CCADJ"), 2, 1e-9);
  EXPECT_NEAR(Value(1, 1, "MUAMT"), 0, 1e-9);
  // Amount[1] is the labour that Percentages[0] acts on, so the two indexes differ by one. Total
  // holds the adjustment, not the sum of the amounts.
  EXPECT_NEAR(project->SectionCategories[1].Amount[1], 20, 1e-9);
  EXPECT_NEAR(project->SectionCategories[1].Total, 2, 1e-9);
  EXPECT_EQ(Cell(1, 3, "MUAMT"), "");  // an item without a unit gets nothing
  EXPECT_EQ(Ended(), 0);
}

// The stages build on one another: each starts from the cells and the flag left by the one before.
TEST_F(DistributionsTest, FlagBasisAbortAndLock) {
  ASSERT_TRUE(Build({{"A", 1, 200, "", "", "x", 0, 0, 0, 0}}, 10));
  // Aborted in the first walk: no flag, the next run starts again.
  services.Abort = 1;
  project->CollectDistributions();
  EXPECT_FALSE(plat::Exists(FlagPath()));
  services.Abort = 0;
  project->CollectDistributions();
  ASSERT_TRUE(plat::Exists(FlagPath()));
  EXPECT_NEAR(Value(1, 1, "MUAMT"), 20, 1e-9);
  EXPECT_EQ(projecttest::ReadBytes(FlagPath()), "0\r\n0\r\n");

  // With the flag present nothing is read or written.
  SetCells(1, 1, {{"VETAMT", "300"}, {"MU", "%50"}});
  const std::string before = projecttest::ReadBytes(Folder("BILL") + "BILL.b0");
  project->CollectDistributions();
  EXPECT_EQ(projecttest::ReadBytes(Folder("BILL") + "BILL.b0"), before);

  // Another basis: the flag no longer describes the figures.
  project->UseVettedAmounts = 1;
  project->VetAmountColumn = project->EstimateTemplate->FindColumn("VETAMT");
  project->CollectDistributions();
  // 50% of the vetted 300; the item's cost of 200 would have given 100.
  EXPECT_NEAR(Value(1, 1, "MUAMT"), 150, 1e-9);
  EXPECT_EQ(projecttest::ReadBytes(FlagPath()), "0\r\n0\r\n");

  // A locked project still takes its derived columns.
  project->SetFlagFile(PROJECT::kNoDistributions, 1);
  SetCells(1, 1, {{"MU", "%10"}});
  project->Locked = 1;
  project->CollectDistributions();
  EXPECT_NEAR(Value(1, 1, "MUAMT"), 30, 1e-9);
}

// B's "x" keeps it out and A is the source, so nobody is left to take the 500. A is still relieved
// of it, and the sums do not balance.
TEST_F(DistributionsTest, OverheadWithoutReceiversIsReported) {
  ASSERT_TRUE(Build({{"A", 1, 500, "", "", "=", 0, 0, 0, -500}, {"B", 1, 100, "", "", "x", 0, 0, 0, 0}}, 0));
  project->CollectDistributions();
  EXPECT_EQ(Errors("No item receives the overhead"), 1);
  EXPECT_NEAR(Value(1, 1, "OHAMT"), -500, 1e-9);
}

}  // namespace
