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

namespace {

// One pass of RecalcRange over a block: per row, the rate workup's QTY,
// the link cells, then each formula column in order, and the row written
// once at its end.
class RECALCPASS {
 public:
  RECALCPASS(WS& ws, int c1, int c2)
      : ws_(ws),
        c1_(c1),
        c2_(c2),
        compiled_(c2 >= c1 ? static_cast<size_t>(c2 - c1 + 1) : 0),
        compiledYet_(compiled_.size(), 0) {}

  void Run(int r1, int r2) {
    bool counting = StartCounting(r1, r2);
    for (int r = r1; r <= r2; ++r) {
      if (!ws_.GotoRow(r) || !ShowProgress(r)) {
        counting = false;
        break;
      }
      RateWorkupQuantity(r);
      LinkCells(r);
      for (int c = c1_; c <= c2_; ++c) {
        if (!ws_.GotoRow(r)) break;
        ws_.CurrentColumn = c;
        FormulaCell(r, c);
      }
      if (!WriteRow(r, counting)) counting = false;
    }
    ws_.TotalsCounted = counting && !ws_.PassSpoiled && ws_.Rows == ws_.PassRows;
  }

 private:
  // A pass over every row and column notes each row's values for the
  // totals as it leaves the row, instead of a recount reading them again.
  bool StartCounting(int r1, int r2) {
    const int columns = ws_.Parms.Columns();
    ws_.TotalsCounted = 0;
    bool counting = ws_.CountTotalsInPass && WS::QuickPaths && r1 <= 1 && r2 >= ws_.Rows && c1_ == 1 && c2_ == columns;
    ws_.CountTotalsInPass = 0;
    if (!counting) return false;
    ws_.PassColumns.clear();
    for (int c = 1; c <= columns; ++c)
      if (ws_.Parms.showTotals[c]) ws_.PassColumns.push_back(c);
    ws_.PassRows = ws_.Rows;
    // A sheet too large to note its values in memory is recounted.
    constexpr size_t kMostNoted = size_t{1} << 23;
    const size_t noted = static_cast<size_t>(std::max(ws_.Rows, 0)) * ws_.PassColumns.size();
    counting = noted <= kMostNoted;
    ws_.PassValues.assign(counting ? noted : 0, 0.0);
    ws_.PassLater.assign(ws_.PassValues.size(), 0);
    return counting;
  }

  // false when an import's STOP ends the pass at this row.
  bool ShowProgress(int r) {
    ws_.PassRow = r;
    Services().Yield();
    if (!ws_.ImportProgress) return true;
    Services().StatusLine(3, std::to_string(r));
    return !Services().AbortRequested();
  }

  // A rate workup's quantity comes from its QTY formula. A column without
  // one keeps what was typed.
  void RateWorkupQuantity(int r) {
    const int qty = ws_.QTY;
    if (ws_.Kind == WSK_RATE && qty && ws_.Parms.formula[qty][0] && !cells::IsLink(cells::Text(ws_, qty)))
      ws_.SetCell(r, qty, NumberText(ws_.EvaluateColumnFormula(qty, r)).c_str());
  }

  void LinkCells(int r) {
    for (int c = c1_; c <= c2_; ++c) {
      if (!ws_.GotoRow(r)) break;
      ws_.CurrentColumn = c;
      if (!ws_.CurrentCellIsLink(c)) continue;
      ws_.RefreshLinkedCell(r, c);
      if (c == ws_.COST && ws_.RATE) {
        double quantity = ws_.CellValue(r, ws_.QTY);
        if (quantity != 0) {
          std::string rate = NumberText(ws_.CellValue(r, ws_.COST) / quantity);
          int width = ws_.Parms.width[ws_.RATE];
          if (static_cast<int>(rate.size()) > width - 1) rate.resize(width > 1 ? static_cast<size_t>(width - 1) : 0);
          ws_.SetCell(r, ws_.RATE, rate.c_str());
        }
      }
    }
  }

  void FormulaCell(int r, int c) {
    if (!ws_.Parms.used[c]) return;
    const bool shown = ws_.Window && c >= ws_.FirstColumn && c <= ws_.Def.LastColumn;
    const char* formulaText = ws_.Parms.formula[c];
    // A cell without a formula is only drawn, when it is a shown link.
    if (!formulaText[0] && !shown) return;
    // Into the one string kept for the pass: no new string per cell.
    old_.assign(ws_.CurrentCellView(c));
    if (cells::IsLink(old_)) {
      if (shown) Draw(r, c);
      return;
    }
    if (!formulaText[0]) return;
    if (std::strncmp(formulaText, "@RC", 3) == 0) {
      if (!old_.empty()) ResourceColumns(r);
      return;
    }
    if (!ws_.AutoRecalc || (!old_.empty() && old_.back() == '!')) return;
    const char form = formulaText[0];
    const double v = Evaluate(r, c);
    // A text formula has written its text; the number form of that text
    // would only overwrite it.
    if (form == '[') return;
    WriteResult(r, c, ResultText(c, form, v));
    if (shown) Draw(r, c);
  }

  void Draw(int r, int c) {
    ws_.Window->DrawCell(r, c, 0);
    ws_.Window->DrawColumnTotal(c);
  }

  // "@RC": the resource's columns from the library, or from outside it.
  void ResourceColumns(int r) {
    FORMULASERVICES& services = FormulaServices();
    if (!services.LookupResource(ws_, old_)) {
      services.ClearResourceRecord(ws_);
      if (!services.LookupExternalResource(ws_, old_) && services.ReRating(ws_)) return;
    }
    const int columns = ws_.Parms.Columns();
    for (int k = 1; k <= columns; ++k) {
      if (k == ws_.QTY || k == ws_.RC || k == ws_.F || k == ws_.COST) continue;
      std::string name(ws_.Parms.name[k], strnlen(ws_.Parms.name[k], PARMS::kNameSize - 1));
      std::string text;
      if (!services.ResourceColumnText(ws_, name, k == ws_.RATE, text)) continue;
      if (text.empty() && k == ws_.SCDE) continue;
      ws_.SetCell(r, k, text.c_str());
    }
  }

  // The column's formula compiled once for the whole block, else its text.
  double Evaluate(int r, int c) {
    double v = 0;
    const size_t at = static_cast<size_t>(c - c1_);
    COMPILEDFORMULA& quick = compiled_[at];
    if (WS::QuickPaths && !compiledYet_[at]) {
      compiledYet_[at] = 1;
      quick.Compile(ws_, c);
    }
    if (!WS::QuickPaths || !quick.Evaluate(ws_, r, v)) v = ws_.EvaluateColumnFormula(c, r);
    return v;
  }

  std::string ResultText(int c, char form, double v) {
    const bool otherText = form == '<' && !ws_.Parms.showTotals[c];
    std::string text = form == '?' ? ws_.ConditionalText : otherText ? std::string() : NumberText(v);
    text = FitToWidth(text, ws_.Parms.width[c]);
    if (text == "0") text.clear();
    if (text.empty() && ws_.WorkBlocks.size() > static_cast<size_t>(c) &&
        ws_.WorkBlocks[static_cast<size_t>(c)].Keep == 0)
      text = old_;
    return text;
  }

  // A cell of the loaded row that already holds its value is left as it
  // is, as SetCell would leave it, without the copies SetCell makes to
  // find that out.
  void WriteResult(int r, int c, const std::string& text) {
    const bool loaded = ws_.CurrentRow == r && ws_.LoadedRecord && ws_.LoadedRecord == ws_.CurrentRecord;
    const std::string_view now = loaded ? ws_.CurrentCellView(c) : std::string_view();
    const bool same = loaded && text.find('"') == std::string::npos && now == std::string_view(text);
    if (same || (loaded && ws_.WriteRecalculatedCell(r, c, text, now))) return;
    // The row is written once, when its last cell is done (below, or
    // when anything moves to another row first).
    ws_.HoldRowWrite = 1;
    ws_.SetCell(r, c, text.c_str());
    ws_.HoldRowWrite = 0;
  }

  // false when the row cannot be reached again to be written.
  bool WriteRow(int r, bool counting) {
    if (!ws_.GotoRow(r)) return false;
    if (counting && r >= 1 && r <= ws_.PassRows) NoteRowTotals(ws_, r);
    ws_.Modified = 1;
    ws_.WriteRecord();
    // The row as written, for the next row's formulas that read it.
    ws_.PassPreviousRow = 0;
    if (WS::QuickPaths && ws_.CurrentRow == r) {
      const std::vector<char>& bytes = ws_.Buffer();
      ws_.PassPrevious.assign(bytes.begin(), bytes.end());
      ws_.PassPreviousRow = r;
    }
    return true;
  }

  WS& ws_;
  const int c1_, c2_;
  std::vector<COMPILEDFORMULA> compiled_;
  std::vector<char> compiledYet_;
  std::string old_;  // the cell's text before its formula, per cell
};

}  // namespace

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
  PASSGUARD pass(*this);
  RECALCPASS(*this, c1, c2).Run(r1, r2);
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
  // A sheet of its own, not shown, its header held: the usual pass.
  if (!Parent && !ScheduleOwner && !Window && HeadersHeld && column >= 1 && column <= Parms.Columns() &&
      Parms.showTotals[column]) {
    Totals[column] += delta;
    StoredOverflow[column] = 0;
    HeaderPending = 1;
    return;
  }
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
