// The formula functions and recalculation steps that reach other sheet
// kinds, driven through formula services that stand in for those kinds:
// estimate sections, schedules, the resource library and its categories.
#include "formula_fixture.h"

namespace formulatest {
namespace {

class KINDSDOUBLE : public SERVICESDOUBLE {
 public:
  // Sheets the double hands out by name, and what the library knows.
  std::map<int, WS*> sections;
  std::map<std::string, WS*> schedules;
  std::map<std::string, std::map<std::string, std::string>> library;
  std::map<std::string, std::string> record;  // the loaded resource record
  bool known = false;
  int reRating = 0;
  int scheduleRecalcs = 0;
  CATEGORYTOTALS exploded;
  std::string explodedLink;
  double explodedWeight = 0;

  WS* SectionSheet(WS&, int section, int& built) override {
    built = 0;
    return sections.count(section) ? sections[section] : nullptr;
  }
  WS* NewSchedule(WS&, const std::string& linkText) override {
    // The text after "`s": column character, two key digits, then the name.
    std::string name = linkText.size() > 3 ? linkText.substr(3) : std::string();
    if (!schedules.count(name)) return nullptr;
    auto sheet = new WS;
    WS* model = schedules[name];
    sheet->Define(model->Project, WSK_SCHEDULE, model->DataFileName, model->ParmsFileName, "Schedule");
    sheet->Init();
    sheet->FindStandardColumns();
    ++scheduleRecalcs;
    return sheet;
  }
  int LookupResource(WS&, const std::string& code) override {
    known = library.count(code) > 0;
    record = known ? library[code] : std::map<std::string, std::string>();
    return known;
  }
  void ClearResourceRecord(WS&) override { record.clear(); }
  // The external library: a code found there is copied into the library.
  std::map<std::string, std::map<std::string, std::string>> external;
  int LookupExternalResource(WS&, const std::string& code) override {
    if (!external.count(code)) return 0;
    library[code] = record = external[code];
    return 1;
  }
  int ResourceColumnText(WS&, const std::string& name, int, std::string& text) override {
    static const char* const kColumns[] = {"DESCRIPTION", "UNIT", "RATE", "SCDE"};
    for (const char* c : kColumns)
      if (name == c) {
        text = record.count(name) ? record[name] : std::string();
        return 1;
      }
    return 0;
  }
  int ReRating(WS&) override { return reRating; }
  int ExplodeLink(WS&, const std::string& link, double weight, CATEGORYTOTALS& categories) override {
    explodedLink = link;
    explodedWeight = weight;
    categories.Amount[2] = 10 * weight;
    categories.Total = 3 * weight;
    return 1;
  }
  int ExplodeComposite(WS&, const std::string&, double quantity, CATEGORYTOTALS& categories) override {
    categories.Amount[1] = 2 * quantity;
    categories.Total = 5 * quantity;
    return 1;
  }
  double CostCategoryPercentage(WS&, int category) override { return category * 1.5; }
};

class FormulaKinds : public FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    SetFormulaServices(&kinds);
  }
  KINDSDOUBLE kinds;
};

TEST_F(FormulaKinds, EstimateSectionsAndSchedules) {
  WS& section = Sheet("SEC3", {{"DESCRIPTION", 20, 0}, {"QTY"}, {"COST", 10, 3, 1}},
                      {{"a", "1", "100"}, {"b", "2", "250"}, {"c", "3", "7"}});
  section.Close();
  ASSERT_EQ(1, section.Open(RF_READ));
  kinds.sections[3] = &section;
  WS& schedule = Sheet("SCHEDULES/4711.b0", {{"ITEM", 20, 0}, {"AMOUNT", 20, 1, 1}}, {{"x", "40"}, {"y", "2"}});
  schedule.Close();
  kinds.schedules["4711"] = &schedule;

  WS& ws = Sheet("USER", {{"DESCRIPTION", 20, 0}, {"QTY"}, {"SCH", 30, 0, 0, 6}, {"COST", 10, 3, 1}},
                 {{"one", "2", std::string("`s") + static_cast<char>(22) + "014711"}, {"two"}, {"three", "5"}});
  ws.GotoRow(1);
  ws.CurrentColumn = 1;
  EXPECT_EQ("357.000000", ws.EvaluateFunction("@COLUMNTOTAL(EWS,3,COST)"));
  EXPECT_EQ("", ws.EvaluateFunction("@COLUMNTOTAL(EWS,9,COST)"));
  EXPECT_EQ("42.000000", ws.EvaluateFunction("@COLUMNTOTAL(SCHEDULE,SCH,AMOUNT)"));
  // Argument 2 of CELL(EWS) is both the section and the row.
  ws.GotoRow(3);
  EXPECT_EQ("7.000000", ws.EvaluateFunction("@CELL(EWS,CURRENTROW,COST)"));
  EXPECT_EQ(3, ws.CurrentRow);
  ws.GotoRow(1);
  // A schedule link adds its total; the current column is left out.
  EXPECT_EQ("84.000000", ws.EvaluateFunction("@COLUMNTOTAL(RWUS,AMOUNT)"));
  ws.CurrentColumn = 3;
  EXPECT_EQ("0.000000", ws.EvaluateFunction("@COLUMNTOTAL(RWUS,AMOUNT)"));
  // Recalculating the row refreshes the schedule behind the link.
  ws.AutoRecalc = 1;
  ws.RecalcRange(1, 1, 1, ws.Parms.Columns());
  EXPECT_EQ(3, kinds.scheduleRecalcs);
  section.Close();
}

TEST_F(FormulaKinds, ResourceLookupFillsTheRow) {
  kinds.library["BR01"] = {{"DESCRIPTION", "Bricks"}, {"UNIT", "m2"}, {"RATE", "45.5"}, {"SCDE", "BRK"}};
  WS& ws = Sheet("LOOKUP", {{"RC", 10, 0, 0, 0, "@RC"}, {"DESCRIPTION", 20, 0}, {"UNIT", 6, 0}, {"RATE", 10, 2},
                            {"QTY"}, {"COST", 10, 3}, {"SCDE", 8, 0}, {"F", 4, 0}},
                 {{"BR01"}, {"ZZ99", "old", "m", "1", "3", "3", "OLD", "x"}, {""}});
  ws.AutoRecalc = 1;
  ws.RecalcRange(1, 3, 1, ws.Parms.Columns());
  EXPECT_EQ("Bricks", Text(ws, 1, 2));
  EXPECT_EQ("45.5", Text(ws, 1, 4));
  EXPECT_EQ("BRK", Text(ws, 1, 7));
  // An unknown code empties the looked-up columns, but not QTY, RC, F,
  // COST, or SCDE with an empty text.
  EXPECT_EQ("", Text(ws, 2, 2));
  EXPECT_EQ("", Text(ws, 2, 3));
  EXPECT_EQ("", Text(ws, 2, 4));
  EXPECT_EQ("3", Text(ws, 2, 5));
  EXPECT_EQ("3", Text(ws, 2, 6));
  EXPECT_EQ("OLD", Text(ws, 2, 7));
  EXPECT_EQ("x", Text(ws, 2, 8));
  // During re-rating an unknown code leaves the row as it is.
  Fill(ws, {{}, {"ZZ99", "old", "m"}});
  kinds.reRating = 1;
  ws.RecalcRange(2, 2, 1, ws.Parms.Columns());
  EXPECT_EQ("old", Text(ws, 2, 2));
  // A code the external library knows is copied in and fills the row, also
  // during re-rating.
  kinds.external["ZZ99"] = {{"DESCRIPTION", "Imported"}, {"UNIT", "nr"}, {"RATE", "7.25"}};
  ws.RecalcRange(2, 2, 1, ws.Parms.Columns());
  EXPECT_EQ("Imported", Text(ws, 2, 2));
  EXPECT_EQ("nr", Text(ws, 2, 3));
  EXPECT_EQ("7.25", Text(ws, 2, 4));
  EXPECT_EQ("OLD", Text(ws, 2, 7));  // an empty SCDE is not written
  EXPECT_EQ(1u, kinds.library.count("ZZ99"));
}

TEST_F(FormulaKinds, ManHoursAndCategoryTotals) {
  WS& ws = Sheet("HOURS", {{"RC", 10, 0}, {"CC", 6, 0}, {"QTY"}, {"RATE", 10, 2, 0, 2}, {"COST", 10, 3, 0, 2},
                           {"F", 4, 0}},
                 {{"", "LA01", "4"}, {"X", "+C", "2"}, {"", "MA", "3", "`50", "", ""}, {"", "MA", "3", "`50", "`60"},
                  {"", "LA", "9", "", "", "0"}, {"", "PE"}});
  auto at = [&](int row, const char* call) {
    ws.GotoRow(row);
    return ws.EvaluateFunction(call);
  };
  EXPECT_EQ("4.000000", at(1, "@MANHOURS()"));   // CC "L": the quantity
  EXPECT_EQ("10.000000", at(2, "@MANHOURS()"));  // a composite exploded for 2
  EXPECT_EQ("9.000000", at(3, "@MANHOURS()"));   // a linked RATE: weight 3
  EXPECT_EQ("`50", kinds.explodedLink);
  EXPECT_EQ("3.000000", at(4, "@MANHOURS()"));   // a linked COST wins, weight 1
  EXPECT_EQ("`60", kinds.explodedLink);
  EXPECT_EQ("", at(5, "@MANHOURS()"));           // omitted
  EXPECT_EQ("", at(6, "@MANHOURS()"));
  EXPECT_EQ("4.000000", at(1, "@CCTOTAL(LA)"));
  EXPECT_EQ("4.000000", at(2, "@CCTOTAL(LA)"));  // composite: category 1 amount
  EXPECT_EQ("30.000000", at(3, "@CCTOTAL(MA)"));
  EXPECT_EQ("9.000000", at(5, "@CCTOTAL(LA)"));  // no test of F here
  EXPECT_EQ("1.500000", at(1, "@CCMARKUP()"));
  EXPECT_EQ("7.500000", at(6, "@CCMARKUP()"));
}

}  // namespace
}  // namespace formulatest
