// Generation's item rules (one case per rule, in their order), the section
// tolerance table and the duplicate package codes.
#include "vetting/vetgen_rules.h"

#include <gtest/gtest.h>

using namespace vetting;

namespace {

// The facts view their texts: literals, which outlive every case.
ITEMFACTS Item(const char* ref, const char* scde) {
  // Fields not set here keep ITEMFACTS' own defaults, and the coded case relies on them to pass
  // every earlier rule and end in kDirect. A test for one rule changes one field of this item.
  ITEMFACTS f;
  f.Ref = ref;
  f.Scde = scde;
  f.Unit = "m2";
  f.Quantity = 10;
  f.Cost = 100;
  return f;
}

}  // namespace

TEST(VetgenRules, EachItemRuleInItsOrder) {
  // A code that holds a comma sits in the set so that a lone A can be tried against it: codes
  // match whole or not at all.
  const std::unordered_set<std::string> codes = {"E1", "A,B"};
  VETGENOPTIONS ignoreBoth{1, 1, 1, 0};
  struct Case {
    const char* what;
    ITEMFACTS item;
    VETGENOPTIONS options;
    // An empty want means skip: the ignored uncosted item expects {} here and kSkip by name in the
    // test of duplicates.
    ITEMDECISION want;
  };
  auto with = [](ITEMFACTS f, auto change) {
    change(f);
    return f;
  };
  Case cases[] = {
      {"F starts 0", with(Item("A1", "E1"), [](ITEMFACTS& f) { f.F = "0"; }), {}, {}},
      {"no unit line", with(Item("A1", "E1"), [](ITEMFACTS& f) { f.HasUnitLine = false; }), {}, {}},
      {"unquantified ignored", with(Item("A1", "E1"), [](ITEMFACTS& f) { f.Quantity = 0; }), ignoreBoth, {}},
      {"unquantified kept", with(Item("A1", "E1"), [](ITEMFACTS& f) { f.Quantity = 0; }), {}, {ITEMACTION::kDirect, ""}},
      {"unit *", with(Item("A1", "E1"), [](ITEMFACTS& f) { f.Unit = "*"; }), {}, {}},
      {"ref #", Item("#A1", "E1"), {}, {}},
      {"unvetted, no ref", Item("", "*"), {}, {ITEMACTION::kUnvetted, ""}},
      {"no ref", Item("", "E1"), {}, {ITEMACTION::kError, "Requires BQREF Code"}},
      {"uncosted ignored", with(Item("A2", "E1"), [](ITEMFACTS& f) { f.Cost = 0; }), ignoreBoth, {}},
      {"coded", Item("A3", "E1"), {}, {ITEMACTION::kDirect, ""}},
      {"code with comma", Item("A4", "A,B"), {}, {ITEMACTION::kDirect, ""}},
      {"part of a code", Item("A5", "A"), {}, {ITEMACTION::kError, "Invalid SCDE"}},
      {"rate workup", with(Item("A6", ""), [](ITEMFACTS& f) { f.RateText = "`R1"; f.CostText = "`C1"; }), {},
       {ITEMACTION::kRateWorkup, ""}},
      {"cost workup", with(Item("A7", ""), [](ITEMFACTS& f) { f.CostText = "`C1"; }), {}, {ITEMACTION::kCostWorkup, ""}},
      {"uncoded", Item("A8", ""), {}, {ITEMACTION::kError, "Invalid SCDE"}},
  };
  for (const Case& c : cases) {
    // A1 recurs in many rows, so a set shared between them would make the outcome depend on the
    // order of the table.
    std::unordered_set<std::string> seen;
    EXPECT_EQ(DecideItem(c.item, c.options, seen, codes), c.want) << c.what;
  }
}

TEST(VetgenRules, DuplicateReferencesAcrossItems) {
  std::unordered_set<std::string> seen, codes = {"E1"};
  VETGENOPTIONS o{1, 0, 1, 0};
  EXPECT_EQ(DecideItem(Item("A,1", "E1"), o, seen, codes).Action, ITEMACTION::kDirect);
  EXPECT_EQ(DecideItem(Item("A", "E1"), o, seen, codes).Action, ITEMACTION::kDirect) << "not a part of A,1";
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(DecideItem(Item("A,1", "E1"), o, seen, codes), (ITEMDECISION{ITEMACTION::kError, "Duplicate BQREF Code 'A,1'"}));
  // An ignored uncosted item still takes its reference.
  ITEMFACTS uncosted = Item("B1", "E1");
  uncosted.Cost = 0;
  // The reference is taken before the uncosted rule skips the item, so B1 is refused below even
  // though its first holder went nowhere.
  EXPECT_EQ(DecideItem(uncosted, o, seen, codes).Action, ITEMACTION::kSkip);
  EXPECT_EQ(DecideItem(Item("B1", "E1"), o, seen, codes).Error, "Duplicate BQREF Code 'B1'");
}

TEST(VetgenRules, Tolerance) {
  // The allowed gap grows with the size of the total, not its sign: 1000 passes a gap of 10 and
  // fails 11, 100000 passes 50 and fails 51, and -30000 passes 12.
  struct { double total, distributed; bool out; } cases[] = {
      {30000, 29988, false}, {30000, 29980, true}, {1000, 991, false}, {1000, 989, true},
      {1000, 1010, false},   {-30000, -29988, false}, {0, 0, false}, {100000, 99950, false}, {100000, 99949, true},
  };
  for (auto c : cases) EXPECT_EQ(OutsideTolerance(c.total, c.distributed), c.out) << c.total << " " << c.distributed;
}

TEST(VetgenRules, DuplicateCodes) {
  // Each repeat after the first adds the code and a plus sign, so three E1 give E1+E1+. Empty
  // codes are not counted, and E10 is no repeat of E1.
  EXPECT_EQ(DuplicateCodes({"E1", "", "E10", "", "E1", "E1", "A,B", "A,B"}), "E1+E1+A,B+");
  EXPECT_EQ(DuplicateCodes({"E1", "e1", "E10"}), "");
}
