// Stand-ins for the formula engine's operations that the store calls, until
// the formula files provide them (this file is then removed). Cell values
// are the number at the start of the cell text; recalculation does nothing;
// totals are carried up the parent chain as the engine does.
#include <cstring>

#include "base/strings.h"
#include "worksheet/evaluate.h"
#include "worksheet/ws.h"

char* WS::CellPtr(int column) {
  static char none[2] = {0, 0};
  if (column == 0) return Buffer.data();
  if (column < 1 || column > Parms.Columns()) {
    none[0] = 0;
    return none;
  }
  return Buffer.data() + Parms.start[column] - 1;
}

double WS::CellValue(int row, int column) {
  if (row == 0 || column == 0) return 0;
  char* text = GetCellText(nullptr, row, column);
  if (text[0] == '`') return 0;
  return ReadDecimalPrefix(text);
}

void WS::RecalcRange(int, int, int, int) {}

void WS::RecomputeColumnTotal(int column) {
  if (column < 1 || column > Parms.Columns() || !Parms.showTotals[column]) return;
  const int row = CurrentRow;
  double sum = 0;
  for (int r = 1; r <= Rows; r++) sum += CellValue(r, column);
  Totals[column] = sum;
  GotoRow(row);
  if (Window) Window->DrawColumnTotal(column);
}

void WS::AddToColumnTotal(int column, double delta) {
  if (column < 1 || column > Parms.Columns() || !Parms.showTotals[column]) return;
  Totals[column] += delta;
  if (Window) Window->DrawColumnTotal(column);
  WS* above = Parent ? Parent : ScheduleOwner;
  if (!above) return;
  if (Kind == WSK_QUANTITY && column != QTY) return;
  if (Kind == WSK_RATE && column != COST) return;
  above->AddToColumnTotal(ParentColumn, delta);
}

char* WS::FormatForColumn(char* text, int, int) { return text; }

void WS::SetCellText(const char* text, int row, int column) {
  if (!GotoRow(row)) return;
  const int keep = CurrentColumn;
  CurrentColumn = column;
  EnterCellText(text);
  CurrentColumn = keep;
}

WS* WS::FindOpenChild(int row, int column) {
  for (WS* child : Children)
    if (child && child->OpenCount > 0 && child->ParentRow == row && child->ParentColumn == column) return child;
  return nullptr;
}

void WS::EndChildEdits() {
  for (int i = kChildSlots - 1; i >= 0; i--) {
    if (!Children[i]) continue;
    WS* child = Children[i];
    Children[i] = nullptr;
    while (child->OpenCount > 0) child->Close();
    delete child;
  }
}

void WS::InitColumnWorkBlocks() {}
