// The kinds' typing rules as a table: every kind against the rows that make
// a rule fire, so that a rule reaching a kind it does not belong to, or
// missing its own, shows as the kind and the row it got wrong.
#include "worksheet/typing_rules.h"

#include <gtest/gtest.h>

#include <string_view>

#include "worksheet/ws.h"

namespace {

constexpr WSKIND kKinds[] = {WSK_NONE,      WSK_GENERIC,  WSK_ESTIMATE, WSK_QUANTITY,       WSK_RATE,
                             WSK_RESOURCES, WSK_CODELIST, WSK_SCHEDULE, WSK_SUBCONTRACTS,   WSK_VETTING,
                             WSK_BQRATE,    WSK_JOBLIST,  WSK_AREA,     WSK_RESOURCESELECT, WSK_ALTCODELIST};

// The columns of the row: QTY 2, UNIT 3, RATE 4, ASSIGN 5, OH 6, COST 7,
// CALC 8, DESCRIPTION 1 (no rule names it).
TYPINGROW Row(int column, std::string_view assign, std::string_view oh, std::string_view unit, std::string_view qty) {
  TYPINGROW r;
  r.Column = column;
  r.Qty = 2;
  r.Unit = 3;
  r.Rate = 4;
  r.Assign = 5;
  r.Oh = 6;
  r.Cost = 7;
  r.Calc = 8;
  r.AssignText = assign;
  r.OhText = oh;
  r.UnitText = unit;
  r.QtyText = qty;
  return r;
}

constexpr TYPINGVERDICT kTaken = TYPINGVERDICT::kTaken;
constexpr TYPINGVERDICT kRefused = TYPINGVERDICT::kRefused;
constexpr TYPINGVERDICT kQtyLinked = TYPINGVERDICT::kRefusedQtyLinked;

// The characters tried in every case: the OH rule's '=', the resource
// column's '?' and '+', a letter, a figure, a blank and a link's backquote.
constexpr char kCharacters[] = "=?+a1 `";

TEST(KindTypingRules, EachRuleRefusesInItsOwnKindOnly) {
  struct Case {
    const char* what;
    TYPINGROW row;
    const char* refuses;           // the characters refused; "*" every one
    TYPINGVERDICT estimate, rate;  // the kinds' verdict on those; every other kind takes all
  } cases[] = {
      {"OH with an ASSIGN", Row(6, "x", "", "m", "5"), "=", kRefused, kTaken},
      {"OH without an ASSIGN", Row(6, "", "", "m", "5"), "", kTaken, kTaken},
      {"ASSIGN while OH is '='", Row(5, "", "=10", "m", "5"), "*", kRefused, kTaken},
      {"ASSIGN while OH holds a figure", Row(5, "", "10", "m", "5"), "", kTaken, kTaken},
      {"RATE without a UNIT", Row(4, "", "", "", "5"), "*", kRefused, kTaken},
      {"QTY without a UNIT", Row(2, "", "", "", "5"), "*", kRefused, kTaken},
      {"COST without a UNIT", Row(7, "", "", "", "5"), "*", kRefused, kTaken},
      {"RATE with a UNIT", Row(4, "", "", "m", "5"), "", kTaken, kTaken},
      {"DESCRIPTION without a UNIT", Row(1, "", "", "", "5"), "", kTaken, kTaken},
      {"CALC while QTY is a workup", Row(8, "", "", "m", "`12"), "*", kTaken, kQtyLinked},
      {"CALC while QTY is a schedule link", Row(8, "", "", "m", "`s123"), "*", kTaken, kQtyLinked},
      {"CALC while QTY holds a figure", Row(8, "", "", "m", "5"), "", kTaken, kTaken},
      {"RATE while QTY is a workup", Row(4, "", "", "m", "`12"), "", kTaken, kTaken},
  };
  for (const auto& c : cases)
    for (WSKIND kind : kKinds)
      for (const char* p = kCharacters; *p; ++p) {
        TYPINGROW row = c.row;
        row.Kind = kind;
        const bool listed =
            std::string_view(c.refuses) == "*" || std::string_view(c.refuses).find(*p) != std::string_view::npos;
        const TYPINGVERDICT own = kind == WSK_ESTIMATE ? c.estimate : kind == WSK_RATE ? c.rate : kTaken;
        EXPECT_EQ(listed ? own : kTaken, KindTypingVerdict(row, *p))
            << c.what << ", kind " << kind << ", '" << *p << "'";
      }
}

// A column the sheet does not have (0) never matches the cell typed into,
// not even a cell numbered 0.
TEST(KindTypingRules, MissingColumnsSwitchTheirRulesOff) {
  struct Case {
    const char* what;
    WSKIND kind;
    TYPINGROW row;
    char c;
  } cases[] = {
      {"no ASSIGN: '=' in OH", WSK_ESTIMATE, Row(6, "", "", "m", ""), '='},
      {"no OH: ASSIGN", WSK_ESTIMATE, Row(5, "", "", "m", ""), 'a'},
      {"no UNIT: RATE", WSK_ESTIMATE, Row(4, "", "", "", ""), '1'},
      {"no CALC: column 0", WSK_RATE, Row(0, "", "", "m", "`12"), '1'},
      {"no QTY: CALC", WSK_RATE, Row(8, "", "", "m", "`12"), '1'},
  };
  cases[0].row.Assign = 0, cases[0].row.AssignText = "x";
  cases[1].row.Oh = 0, cases[1].row.OhText = "=";
  cases[2].row.Unit = 0;
  cases[3].row.Calc = 0;
  cases[4].row.Qty = 0;
  for (const auto& c : cases) {
    TYPINGROW row = c.row;
    row.Kind = c.kind;
    EXPECT_EQ(kTaken, KindTypingVerdict(row, c.c)) << c.what;
  }
}

}  // namespace
