// Recalculation of a block of rows and columns, and the column totals that
// follow cell changes up through the parent sheets.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

using namespace formula;

namespace {


// Fits a number text to a column: decimals go first, then "OVF" (with a
// beep). A column too narrow even for "OVF" keeps its first width - 1
// characters of it.
std::string FitToWidth(std::string text, int width) {
  while (static_cast<int>(text.size()) >= width) {
    if (text.find('.') != std::string::npos) {
      text.pop_back();
      continue;
    }
    if (text != "OVF") BeepIfAllowed();
    text = "OVF";
    if (static_cast<int>(text.size()) >= width) text.resize(width > 1 ? static_cast<size_t>(width - 1) : 0);
    break;
  }
  return text;
}

struct NESTING {
  explicit NESTING(WS& s) : sheet(s) {
    ++sheet.RecalcNesting;
    // Values are kept for one pass: decimals and widths may change between.
    if (WS::QuickPaths) {
      sheet.RowValues.assign(static_cast<size_t>(sheet.Parms.Columns() + 1), WS::ROWVALUE());
      sheet.RowValuesOn = 1;
    }
  }
  ~NESTING() {
    --sheet.RecalcNesting;
    sheet.RowValuesOn = 0;
    sheet.RowValues.clear();
  }
  WS& sheet;
};

// The values a recount would take from the loaded row r, noted as the
// pass leaves it; those that read more than the row's own text are asked
// for after the pass.
void NoteRowTotals(WS& ws, int r) {
  const size_t n = ws.PassColumns.size();
  const bool children = ws.HasOpenChildren() != 0;
  for (size_t k = 0; k < n; ++k) {
    const int c = ws.PassColumns[k];
    const size_t at = static_cast<size_t>(r - 1) * n + k;
    double v = 0;
    if ((children && ws.FindOpenChild(r, c)) || !KeptCellValue(ws, r, c, ws.CurrentCellView(c), v)) {
      ws.PassLater[at] = 1;
      continue;
    }
    ws.PassValues[at] = v;
  }
}

// The pass's row and its spoiling last for one pass.
struct PASSGUARD {
  explicit PASSGUARD(WS& s) : sheet(s) {
    sheet.PassRow = 0;
    sheet.PassSpoiled = 0;
    sheet.PassPreviousRow = 0;
    sheet.PassStartRows = sheet.Rows;
  }
  ~PASSGUARD() {
    sheet.PassRow = 0;
    sheet.PassPreviousRow = 0;
  }
  WS& sheet;
};

}  // namespace

bool WS::QuickPaths = true;

void WS::RecalcRange(int r1, int r2, int c1, int c2) {
  if (ReadOnly || !AutoRecalc) return;
  // Cells written by formulas during a recalculation enter through the typed
  // path; they must not start another pass over the same rows.
  if (RecalcNesting) return;
  NESTING nesting(*this);
  // Every total the rows change goes to the headers once, at the end.
  HEADERHOLD hold(*this);
  ROWKEEPER keep(*this);
  const int columns = Parms.Columns();
  if (c1 < 1) c1 = 1;
  if (c2 > columns) c2 = columns;
  // Each column's formula is read once for the whole block.
  std::vector<COMPILEDFORMULA> compiled(c2 >= c1 ? static_cast<size_t>(c2 - c1 + 1) : 0);
  std::vector<char> compiledYet(compiled.size(), 0);
  // A pass over every row and column notes each row's values for the
  // totals as it leaves the row, instead of a recount reading them again.
  TotalsCounted = 0;
  bool counting = CountTotalsInPass && QuickPaths && r1 <= 1 && r2 >= Rows && c1 == 1 && c2 == columns;
  CountTotalsInPass = 0;
  PASSGUARD pass(*this);
  if (counting) {
    PassColumns.clear();
    for (int c = 1; c <= columns; ++c)
      if (Parms.showTotals[c]) PassColumns.push_back(c);
    PassRows = Rows;
    // A sheet too large to note its values in memory is recounted.
    constexpr size_t kMostNoted = size_t{1} << 23;
    const size_t noted = static_cast<size_t>(std::max(Rows, 0)) * PassColumns.size();
    counting = noted <= kMostNoted;
    PassValues.assign(counting ? noted : 0, 0.0);
    PassLater.assign(PassValues.size(), 0);
  }
  std::string old;  // the cell's text before its formula, per cell
  for (int r = r1; r <= r2; ++r) {
    if (!GotoRow(r)) {
      counting = false;
      break;
    }
    PassRow = r;
    Services().Yield();
    if (ImportProgress) {
      Services().StatusLine(3, std::to_string(r));
      if (Services().AbortRequested()) {
        counting = false;
        break;
      }
    }

    // A rate workup's quantity comes from its QTY formula. A column without
    // one keeps what was typed.
    if (Kind == WSK_RATE && QTY && Parms.formula[QTY][0] && !cells::IsLink(cells::Text(*this, QTY)))
      SetCell(r, QTY, NumberText(EvaluateColumnFormula(QTY, r)).c_str());

    for (int c = c1; c <= c2; ++c) {
      if (!GotoRow(r)) break;
      CurrentColumn = c;
      if (!CurrentCellIsLink(c)) continue;
      RefreshLinkedCell(r, c);
      if (c == COST && RATE) {
        double quantity = CellValue(r, QTY);
        if (quantity != 0) {
          std::string rate = NumberText(CellValue(r, COST) / quantity);
          int width = Parms.width[RATE];
          if (static_cast<int>(rate.size()) > width - 1) rate.resize(width > 1 ? static_cast<size_t>(width - 1) : 0);
          SetCell(r, RATE, rate.c_str());
        }
      }
    }

    for (int c = c1; c <= c2; ++c) {
      if (!GotoRow(r)) break;
      CurrentColumn = c;
      if (!Parms.used[c]) continue;
      // Into the one string kept for the pass: no new string per cell.
      old.assign(CurrentCellView(c));
      bool shown = Window && c >= FirstColumn && c <= Def.LastColumn;
      if (cells::IsLink(old)) {
        if (shown) {
          Window->DrawCell(r, c, 0);
          Window->DrawColumnTotal(c);
        }
        continue;
      }
      const char* formulaText = Parms.formula[c];
      if (!formulaText[0]) continue;
      if (std::strncmp(formulaText, "@RC", 3) == 0) {
        if (old.empty()) continue;
        FORMULASERVICES& services = FormulaServices();
        if (!services.LookupResource(*this, old)) {
          services.ClearResourceRecord(*this);
          if (!services.LookupExternalResource(*this, old) && services.ReRating(*this)) continue;
        }
        for (int k = 1; k <= columns; ++k) {
          if (k == QTY || k == RC || k == F || k == COST) continue;
          std::string name(Parms.name[k], strnlen(Parms.name[k], PARMS::kNameSize - 1));
          std::string text;
          if (!services.ResourceColumnText(*this, name, k == RATE, text)) continue;
          if (text.empty() && k == SCDE) continue;
          SetCell(r, k, text.c_str());
        }
        continue;
      }
      if (!AutoRecalc || (!old.empty() && old.back() == '!')) continue;
      const bool textFormula = formulaText[0] == '[';
      const bool conditional = formulaText[0] == '?';
      const bool otherText = formulaText[0] == '<' && !Parms.showTotals[c];
      double v = 0;
      COMPILEDFORMULA& quick = compiled[static_cast<size_t>(c - c1)];
      if (QuickPaths && !compiledYet[static_cast<size_t>(c - c1)]) {
        compiledYet[static_cast<size_t>(c - c1)] = 1;
        quick.Compile(*this, c);
      }
      if (!QuickPaths || !quick.Evaluate(*this, r, v)) v = EvaluateColumnFormula(c, r);
      // A text formula has written its text; the number form of that text
      // would only overwrite it.
      if (textFormula) continue;
      std::string text = conditional ? ConditionalText : otherText ? std::string() : NumberText(v);
      text = FitToWidth(text, Parms.width[c]);
      if (text == "0") text.clear();
      if (text.empty() && WorkBlocks.size() > static_cast<size_t>(c) && WorkBlocks[static_cast<size_t>(c)].Keep == 0)
        text = old;
      // A cell of the loaded row that already holds its value is left as it
      // is, as SetCell would leave it, without the copies SetCell makes to
      // find that out.
      const bool same = CurrentRow == r && LoadedRecord && LoadedRecord == CurrentRecord &&
                        text.find('"') == std::string::npos && CurrentCellView(c) == std::string_view(text);
      if (!same && !WriteRecalculatedCell(r, c, text)) {
        // The row is written once, when its last cell is done (below, or
        // when anything moves to another row first).
        HoldRowWrite = 1;
        SetCell(r, c, text.c_str());
        HoldRowWrite = 0;
      }
      if (shown) {
        Window->DrawCell(r, c, 0);
        Window->DrawColumnTotal(c);
      }
    }

    if (GotoRow(r)) {
      if (counting && r >= 1 && r <= PassRows) NoteRowTotals(*this, r);
      Modified = 1;
      WriteRecord();
      // The row as written, for the next row's formulas that read it.
      PassPreviousRow = 0;
      if (QuickPaths && CurrentRow == r) {
        const std::vector<char>& bytes = Buffer();
        PassPrevious.assign(bytes.begin(), bytes.end());
        PassPreviousRow = r;
      }
    } else {
      counting = false;
    }
  }
  TotalsCounted = counting && !PassSpoiled && Rows == PassRows;
}

bool WS::TotalsFromPass() {
  if (!TotalsCounted || Rows != PassRows) {
    TotalsCounted = 0;
    return false;
  }
  TotalsCounted = 0;
  const size_t n = PassColumns.size();
  {
    ROWKEEPER keep(*this);
    for (int r = 1; r <= Rows; ++r)
      for (size_t k = 0; k < n; ++k) {
        const size_t at = static_cast<size_t>(r - 1) * n + k;
        if (PassLater[at]) PassValues[at] = CellValue(r, PassColumns[k]);
      }
  }
  // Summed row by row, as the recount sums them.
  for (size_t k = 0; k < n; ++k) {
    double sum = 0;
    for (int r = 1; r <= Rows; ++r) sum += PassValues[static_cast<size_t>(r - 1) * n + k];
    Totals[PassColumns[k]] = sum;
    StoredOverflow[PassColumns[k]] = 0;
    if (Window) Window->DrawColumnTotal(PassColumns[k]);
  }
  return true;
}

void WS::RecomputeColumnTotal(int column) {
  if (column < 1 || column > Parms.Columns() || !Parms.showTotals[column]) return;
  ROWKEEPER keep(*this);
  double total = 0;
  for (int r = 1; r <= Rows; ++r) total += CellValue(r, column);
  Totals[column] = total;
  StoredOverflow[column] = 0;
  if (Window) Window->DrawColumnTotal(column);
}

void WS::RecomputeColumnTotals(int c1, int c2) {
  c1 = std::max(c1, 1);
  c2 = std::min(c2, Parms.Columns());
  std::vector<int> columns;
  for (int c = c1; c <= c2; ++c)
    if (Parms.showTotals[c]) columns.push_back(c);
  if (columns.empty()) return;
  ROWKEEPER keep(*this);
  // The sums are made row by row in the same order as one column at a time,
  // so each total is the same number.
  std::vector<double> sums(columns.size(), 0.0);
  std::vector<char>& bytes = PeekScratch;
  // Reading values opens no workup, so this holds for the whole walk.
  const bool children = HasOpenChildren() != 0;
  for (int r = 1; r <= Rows; ++r) {
    const char* record = nullptr;
    int peeked = PeekRow(r, bytes, record);
    for (size_t k = 0; k < columns.size(); ++k) {
      const int c = columns[k];
      const std::string_view text = peeked == 2 ? CurrentCellView(c) : peeked == 1 ? PeekedCell(record, c)
                                                                                   : std::string_view();
      double v = 0;
      if (!PlainCellValue(*this, r, c, text, v, children)) {
        v = CellValue(r, c);
        // A linked value may have moved the sheet: read the row again.
        peeked = PeekRow(r, bytes, record);
      }
      sums[k] += v;
    }
  }
  for (size_t k = 0; k < columns.size(); ++k) {
    Totals[columns[k]] = sums[k];
    StoredOverflow[columns[k]] = 0;
    if (Window) Window->DrawColumnTotal(columns[k]);
  }
}

void WS::AddToColumnTotal(int column, double delta) {
  WS* sheet = this;
  for (int level = 0; sheet && level <= kLinkDepthLimit; ++level) {
    if (column < 1 || column > sheet->Parms.Columns() || !sheet->Parms.showTotals[column]) return;
    sheet->Totals[column] += delta;
    sheet->StoredOverflow[column] = 0;
    sheet->HeaderChanged();
    if (sheet->Window) sheet->Window->DrawColumnTotal(column);
    WS* above = sheet->Parent ? sheet->Parent : sheet->ScheduleOwner;
    if (!above) return;
    if (sheet->Kind == WSK_QUANTITY && column != sheet->QTY) return;
    if (sheet->Kind == WSK_RATE && column != sheet->COST) return;
    if (FormulaServices().RedrawLinkedCells(*sheet) && above->Window)
      above->Window->DrawCell(sheet->ParentRow, sheet->ParentColumn, 0);
    column = sheet->ParentColumn;
    sheet = above;
  }
}
