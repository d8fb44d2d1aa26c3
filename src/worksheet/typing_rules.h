// The worksheet kinds' own rules for a character typed into a cell: an
// estimate item's OH and ASSIGN exclude each other, its RATE, QTY and COST
// wait for a UNIT, and a rate workup's CALC waits while the quantity is a
// workup of its own. The rules are a pure function of the row, so that they
// are read and tested as a table; the window asks before it types.
#pragma once

#include <string_view>

class WS;

enum class TYPINGVERDICT {
  kTaken,            // no kind rule refuses the character
  kRefused,          // refused without a word
  kRefusedQtyLinked  // refused with wsmsg::kDeleteQtyWorkupFirst
};

// What the rules look at: the kind, the cell typed into and the row's cells
// they name. A column of 0 is one the sheet does not have; the texts are the
// row's cells as they stand (empty for a missing column).
struct TYPINGROW {
  int Kind = 0;
  int Column = 0;  // the cell typed into
  int Assign = 0, Oh = 0, Unit = 0, Rate = 0, Qty = 0, Cost = 0, Calc = 0;
  std::string_view AssignText, OhText, UnitText, QtyText;
};

TYPINGVERDICT KindTypingVerdict(const TYPINGROW& row, char c);

// The sheet's current row and column as the rules see them. The texts point
// into the sheet's record buffer: valid until the sheet moves or writes.
TYPINGROW TypingRowOf(WS& sheet);
