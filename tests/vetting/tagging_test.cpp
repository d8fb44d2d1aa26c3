// Tagging and acceptance: the rules as tables (accepted cost, accepted rate,
// the spread of a lump sum, numbers with a change marker), then the tag
// commands, the spread and the recalculation on a small vetting sheet.
#include "vetting/tagging.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/recfile.h"
#include "support/fixture_builder.h"
#include "support/temp_folder.h"
#include "vetting/vetting_sheets.h"

using namespace vetting;

TEST(TaggingRules, LeadingNumbersIgnoreAChangeMarker) {
  struct Case {
    const char* text;
    double value;
    const char* bare;
  } cases[] = {
      {"12.5", 12.5, "12.5"}, {"12.5#", 12.5, "12.5"}, {"3##", 3, "3"},    {"", 0, ""},
      {"abc", 0, "abc"},      {"#", 0, "#"},           {"-4.25", -4.25, "-4.25"}, {"10 m", 10, "10 m"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(c.text), c.value) << c.text;
    EXPECT_EQ(WithoutChangeMarker(c.text), c.bare) << c.text;
  }
}

TEST(TaggingRules, AcceptedCostSumsTheAcceptedAmountsOrKeepsTheEstimate) {
  struct Case {
    std::vector<std::string> tags;
    std::vector<double> amounts;
    double estimate, cost;
  } cases[] = {
      {{"", "", ""}, {100, 200, 300}, 50, 50},                   // nobody accepted: the estimate
      {{"#", "", ""}, {100, 200, 300}, 50, 100},
      {{"#SL", " EC", "#SQ01"}, {100, 200, 300}, 50, 400},        // two accepted: their sum
      {{" SL", " ", "INCL"}, {100, 200, 300}, 50, 50},            // markers other than "#" accept nothing
      {{"#INCL", "", ""}, {0, 200, 300}, 50, 0},                  // accepted but included: 0, not the estimate
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AcceptedCost(c.tags, c.amounts, c.estimate), c.cost);
}

TEST(TaggingRules, AcceptedRateFitsItsColumn) {
  struct Case {
    double cost, quantity;
    int width;
    const char* text;
  } cases[] = {
      {100, 0, 14, ""},            // no quantity: no rate
      {0, 5, 14, ""},              // no cost: no rate
      {100, 8, 14, "12.500000"},
      {100, 8, 8, "12.5000"},      // fewer decimals where "%f" does not fit
      {1e9, 1, 6, "OVF"},          // nothing fits
      {-30, 4, 14, "-7.500000"},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptedRateCell(c.cost, c.quantity, c.width), c.text);
}

TEST(TaggingRules, SpreadKeepsTheEstimatesProportions) {
  using A = std::vector<std::optional<double>>;
  struct Case {
    std::vector<SPREADLINE> lines;
    double quote;
    A amounts;
  } cases[] = {
      // 9,500 over estimates of 3,000 and 1,000.
      {{{"3000", 10}, {"1000", 5}}, 9500, {7125.0, 2375.0}},
      // A line without quantity gets 0 but keeps its share of the total.
      {{{"3000", 10}, {"1000", 0}}, 9500, {7125.0, 0.0}},
      // An empty estimate empties the amount and counts 0.
      {{{"3000", 10}, {"", 5}}, 6000, {6000.0, std::nullopt}},
      // Nothing to spread over: nothing is written.
      {{{"", 1}, {"0", 1}}, 6000, {}},
      {{}, 6000, {}},
  };
  for (const Case& c : cases) {
    A got = SpreadAmounts(c.lines, c.quote);
    ASSERT_EQ(got.size(), c.amounts.size());
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].has_value(), c.amounts[i].has_value()) << i;
      if (got[i]) {
        EXPECT_NEAR(*got[i], *c.amounts[i], 1e-9);
      }
    }
  }
}

namespace {

// A vetting sheet of package E1 with three subcontractors in the list:
// subby 1 quotes 10,000 less 5 %, subby 2 2,000, subby 3 500.
struct LINE {
  std::string ref, kind, desc, qty, rate, cost;
};

class TaggingSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Made());
    builder = std::make_unique<fixture::FIXTUREBUILDER>(dir.Path() + "/");
    project = &builder->CreateProject("J1", "Tagging");
    SCLIST list(project);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    ASSERT_TRUE(list.GotoRow(1));
    const char* cells[] = {"E1", "Electrical", "Sparks", "10000", "5", "Volts", "2000", "0", "Amps", "500", "0"};
    for (int c = 0; c < 11; ++c) list.SetCell(1, c + 1, cells[c]);
    list.Close();
    owner = std::make_unique<VETSHEET>(project, "E1");
    sheet = owner.get();
  }
  // Writes the lines (row r of the sheet is lines[r - 1]) and leaves the
  // sheet open for update.
  void Write(const std::vector<LINE>& lines) {
    ASSERT_TRUE(sheet->Open(RF_UPDATE));
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0 || sheet->Rows != 1) {
        sheet->GotoRow(sheet->Rows);
        sheet->ClearRecordBuffer();
        ASSERT_TRUE(sheet->AddRecord());
      }
      const int r = sheet->CurrentRow;
      const LINE& l = lines[i];
      sheet->SetCell(r, 1, l.ref.c_str());
      sheet->SetCell(r, 2, l.kind.c_str());
      sheet->SetCell(r, sheet->DESCRIPTION, l.desc.c_str());
      sheet->SetCell(r, sheet->QTY, l.qty.c_str());
      sheet->SetCell(r, sheet->RATE, l.rate.c_str());
      sheet->SetCell(r, sheet->COST, l.cost.c_str());
    }
  }
  std::string Cell(int row, int column) { return sheet->PeekCell(row, column); }
  double Value(int row, int column) { return sheet->CellValue(row, column); }
  void SetAmount(int row, int n, const char* amount, const char* tag) {
    sheet->SetCell(row, sheet->SubbyAmountColumn(n), amount);
    sheet->SetCell(row, sheet->SubbyTagColumn(n), tag);
  }
  double AcceptedSum() {
    double sum = 0;
    for (int r = 1; r <= sheet->Rows; ++r) sum += Value(r, sheet->AcceptedCostColumn());
    return sum;
  }
  void TearDown() override {
    if (sheet && sheet->OpenCount) sheet->Close();
  }

  testsupport::TempFolder dir{"tagging"};
  std::unique_ptr<fixture::FIXTUREBUILDER> builder;
  fixture::FIXTUREPROJECT* project = nullptr;
  std::unique_ptr<VETSHEET> owner;
  VETSHEET* sheet = nullptr;
};

std::vector<LINE> NineLines() {
  std::vector<LINE> out;
  for (int i = 1; i <= 9; ++i)
    out.push_back({"R" + std::to_string(i), "B", "Line " + std::to_string(i), "10", "10", "100"});
  return out;
}

}  // namespace

TEST_F(TaggingSheet, AcceptingAColumnMarksItsTagsAndSumsTheAcceptedAmounts) {
  Write(NineLines());
  for (int r = 1; r <= 9; ++r) SetAmount(r, 2, "90", "");
  SetAmount(6, 1, "80", "#");  // subby 1 is already accepted on line 6
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kAccepted, 0, sheet->SubbyAmountColumn(2), 5, 9), 1);
  const int cost = sheet->AcceptedCostColumn(), rate = sheet->AcceptedRateColumn();
  for (int r = 1; r <= 9; ++r) {
    const bool tagged = r >= 5;
    EXPECT_EQ(Cell(r, sheet->SubbyTagColumn(2)), tagged ? "#" : "") << r;
    const double want = r == 6 ? 170 : tagged ? 90 : 100;
    EXPECT_DOUBLE_EQ(Value(r, cost), want) << r;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%f", want / 10);
    EXPECT_EQ(Cell(r, rate), rateText) << r;
  }
  // The stored total follows the cells.
  EXPECT_NEAR(sheet->ColumnTotal(cost), AcceptedSum(), 1e-6);
  EXPECT_NEAR(AcceptedSum(), 4 * 100 + 4 * 90 + 170, 1e-6);

  // Unaccepting keeps the kind word and gives the estimate back.
  sheet->SetCell(7, sheet->SubbyTagColumn(2), "#EC");
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kUnaccepted, 0, sheet->SubbyAmountColumn(2), 7, 7), 1);
  EXPECT_EQ(Cell(7, sheet->SubbyTagColumn(2)), " EC");
  EXPECT_DOUBLE_EQ(Value(7, cost), 100);
}

TEST_F(TaggingSheet, OnlyASubbysAmountColumnCanBeTagged) {
  Write(NineLines());
  std::vector<std::string> before;
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= sheet->Parms.Columns(); ++c) before.push_back(Cell(r, c));
  const int columns[] = {sheet->DESCRIPTION, sheet->COST, sheet->SubbyRateColumn(1), sheet->SubbyTagColumn(1), 0, -3};
  for (int column : columns) {
    for (auto op : {VETSHEET::TAGOP::kAccepted, VETSHEET::TAGOP::kIncluded, VETSHEET::TAGOP::kEstimatedCost})
      EXPECT_EQ(sheet->TagRows(op, 0, column, 1, 9), 0) << column;
  }
  EXPECT_EQ(sheet->TagRows(VETSHEET::TAGOP::kSubbyQuote, 11, sheet->SubbyAmountColumn(1), 1, 9), 0);
  EXPECT_EQ(sheet->TagRows(VETSHEET::TAGOP::kSubbyQuote, 0, sheet->SubbyAmountColumn(1), 1, 9), 0);
  std::vector<std::string> after;
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= sheet->Parms.Columns(); ++c) after.push_back(Cell(r, c));
  EXPECT_EQ(before, after);
}

TEST_F(TaggingSheet, KindWordsKeepTheMarkerAndSetTheAmount) {
  Write(NineLines());
  SetAmount(1, 1, "70", "#");
  SetAmount(2, 1, "60", "");
  SetAmount(1, 3, "55", "");
  SetAmount(2, 3, "44", "");
  const int a1 = sheet->SubbyAmountColumn(1), t1 = sheet->SubbyTagColumn(1);
  // Estimated cost: the estimate into the amount, the marker kept.
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kEstimatedCost, 0, a1, 1, 2), 1);
  EXPECT_EQ(Cell(1, t1), "#EC");
  EXPECT_EQ(Cell(2, t1), " EC");
  EXPECT_DOUBLE_EQ(Value(1, a1), 100);
  EXPECT_DOUBLE_EQ(Value(2, a1), 100);
  // Subby quote of subby 3: its amounts copied.
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kSubbyQuote, 3, a1, 1, 2), 1);
  EXPECT_EQ(Cell(1, t1), "#SQ03");
  EXPECT_EQ(Cell(2, t1), " SQ03");
  EXPECT_EQ(Cell(1, a1), "55");
  EXPECT_EQ(Cell(2, a1), "44");
  EXPECT_DOUBLE_EQ(Value(1, sheet->AcceptedCostColumn()), 55);
  // Included: rate and amount emptied, an accepted line then costs 0.
  sheet->SetCell(1, sheet->SubbyRateColumn(1), "5.5");
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kIncluded, 0, a1, 1, 1), 1);
  EXPECT_EQ(Cell(1, t1), "#INCL");
  EXPECT_EQ(Cell(1, a1), "");
  EXPECT_EQ(Cell(1, sheet->SubbyRateColumn(1)), "");
  EXPECT_DOUBLE_EQ(Value(1, sheet->AcceptedCostColumn()), 0);
}

TEST_F(TaggingSheet, LumpSumSpreadsTheDiscountedQuoteOverItsLines) {
  Write({{"A", "B", "Line A", "10", "300", "3000"},
         {"B", "B", "Line B", "5#", "200", "1000"},  // a quantity changed by an update
         {"C", "B", "Line C", "4", "25", "100"},
         {"D", "B", "Line D", "0", "0", "500"}});
  const int a1 = sheet->SubbyAmountColumn(1), t1 = sheet->SubbyTagColumn(1);
  sheet->SetCell(3, t1, "SL");  // typed without a marker: not an SL line
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kSpreadLumpSum, 0, a1, 1, 2), 1);
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kSpreadLumpSum, 0, a1, 4, 4), 1);
  EXPECT_EQ(Cell(1, t1), " SL");
  // 9,500 over 3,000 + 1,000 + 500 (D has no quantity and gets 0).
  // The amounts are written with ten decimals, not cut to the column's two.
  EXPECT_NEAR(LeadingNumber(Cell(1, a1)), 9500.0 * 3000 / 4500, 1e-6);
  EXPECT_NEAR(LeadingNumber(Cell(2, a1)), 9500.0 * 1000 / 4500, 1e-6) << "a marked quantity is not 0";
  EXPECT_EQ(Cell(3, a1), "");
  EXPECT_EQ(Cell(4, a1), "0.0");
  // Not accepted: the accepted cost stays the estimate until "#" is added.
  EXPECT_DOUBLE_EQ(Value(1, sheet->AcceptedCostColumn()), 3000);
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kAccepted, 0, a1, 1, 2), 1);
  EXPECT_EQ(Cell(1, t1), "#SL");
  EXPECT_NEAR(Value(1, sheet->AcceptedCostColumn()) + Value(2, sheet->AcceptedCostColumn()), 9500.0 * 4000 / 4500,
              0.01);
  EXPECT_NEAR(sheet->ColumnTotal(sheet->AcceptedCostColumn()), AcceptedSum(), 1e-6);
}

TEST_F(TaggingSheet, RowsAFilterHidesAreNeitherTaggedNorSpreadOver) {
  Write({{"A", "B", "Keep", "1", "1000", "1000"},
         {"B", "B", "Hide", "1", "1000", "1000"},
         {"C", "B", "Keep", "1", "1000", "1000"}});
  sheet->SetFilter("Keep", sheet->DESCRIPTION, sheet->DESCRIPTION);
  const int a1 = sheet->SubbyAmountColumn(1), t1 = sheet->SubbyTagColumn(1);
  ASSERT_EQ(sheet->TagRows(VETSHEET::TAGOP::kSpreadLumpSum, 0, a1, 1, 3), 1);
  sheet->ClearFilter();
  EXPECT_EQ(Cell(1, t1), " SL");
  EXPECT_EQ(Cell(2, t1), "") << "hidden row tagged";
  EXPECT_EQ(Cell(3, t1), " SL");
  EXPECT_NEAR(Value(1, a1), 4750, 1e-6);
  EXPECT_EQ(Cell(2, a1), "");
  EXPECT_NEAR(Value(3, a1), 4750, 1e-6);
}

TEST_F(TaggingSheet, RecalculationNeedsTheAcceptedColumnsAndCoversEveryRow) {
  Write({{"A", "B", "Keep", "2", "50", "100"}, {"B", "B", "Hide", "4", "50", "200"}});
  SetAmount(2, 2, "120", "#");
  sheet->SetFilter("Keep", sheet->DESCRIPTION, sheet->DESCRIPTION);
  ASSERT_EQ(sheet->RecalculateAccepted(), 1);
  sheet->ClearFilter();
  EXPECT_DOUBLE_EQ(Value(2, sheet->AcceptedCostColumn()), 120) << "a filtered row is recalculated too";
  EXPECT_EQ(Cell(2, sheet->AcceptedRateColumn()), "30.000000");
  EXPECT_DOUBLE_EQ(Value(1, sheet->AcceptedCostColumn()), 100);
  EXPECT_NEAR(sheet->ColumnTotal(sheet->AcceptedCostColumn()), 220, 1e-6);
}
