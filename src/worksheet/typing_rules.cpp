// The kinds' typing rules (typing_rules.h) and the row they read.
#include "worksheet/typing_rules.h"

#include "worksheet/cell_text.h"
#include "worksheet/ws.h"

namespace {

// An estimate item line: OH "=" and ASSIGN exclude each other, and a line
// without a UNIT takes no RATE, QTY or COST.
TYPINGVERDICT EstimateVerdict(const TYPINGROW& r, char c) {
  if (r.Assign && r.Oh) {
    if (r.Column == r.Oh && c == '=' && !r.AssignText.empty()) return TYPINGVERDICT::kRefused;
    if (r.Column == r.Assign && !r.OhText.empty() && r.OhText[0] == '=') return TYPINGVERDICT::kRefused;
  }
  if (r.Unit && r.UnitText.empty() &&
      ((r.Rate && r.Column == r.Rate) || (r.Qty && r.Column == r.Qty) || (r.Cost && r.Column == r.Cost)))
    return TYPINGVERDICT::kRefused;
  return TYPINGVERDICT::kTaken;
}

// A rate workup's CALC multiplies by the quantity: while that is a workup
// of its own the two would disagree.
TYPINGVERDICT RateVerdict(const TYPINGROW& r) {
  if (r.Calc && r.Column == r.Calc && r.Qty && cells::IsLink(r.QtyText)) return TYPINGVERDICT::kRefusedQtyLinked;
  return TYPINGVERDICT::kTaken;
}

std::string_view CellOf(WS& sheet, int column) { return column ? std::string_view(sheet.CellPtr(column)) : ""; }

}  // namespace

TYPINGVERDICT KindTypingVerdict(const TYPINGROW& row, char c) {
  switch (row.Kind) {
    case WSK_ESTIMATE: return EstimateVerdict(row, c);
    case WSK_RATE: return RateVerdict(row);
    default: return TYPINGVERDICT::kTaken;
  }
}

TYPINGROW TypingRowOf(WS& sheet) {
  TYPINGROW r;
  r.Kind = sheet.Kind;
  r.Column = sheet.CurrentColumn;
  r.Unit = sheet.UNIT;
  r.Rate = sheet.RATE;
  r.Qty = sheet.QTY;
  r.Cost = sheet.COST;
  // Only the kinds whose rules name them look the columns up.
  if (sheet.Kind == WSK_ESTIMATE) {
    r.Assign = sheet.FindColumn("ASSIGN");
    r.Oh = sheet.FindColumn("OH");
  }
  if (sheet.Kind == WSK_RATE) r.Calc = sheet.FindColumn("CALC");
  r.AssignText = CellOf(sheet, r.Assign);
  r.OhText = CellOf(sheet, r.Oh);
  r.UnitText = CellOf(sheet, r.Unit);
  r.QtyText = CellOf(sheet, r.Qty);
  return r;
}
