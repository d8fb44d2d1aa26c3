// Cells and totals: reading and writing cells of the current row with the
// column totals kept by difference, typed entries with flag propagation into
// linked rate sheets, clearing, finding columns and texts, and the list
// builders used by pickers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula_internal.h"
#include "worksheet/short_bytes.h"
#include "worksheet/ws.h"

namespace {

// The recalculation that follows a typed entry in column c of the row: the
// columns before it, those after it, then c itself (and COST after RC).
void RecalcAfterEntry(WS& ws, int row, int c) {
  if (!((ws.F && c == ws.F) || (c >= 1 && c < PARMS::kSlots && ws.Parms.used[c])) || !ws.AutoRecalc) return;
  const int columns = ws.Parms.Columns();
  if (c > 1) ws.RecalcRange(row, row, 1, c - 1);
  if (c < columns) ws.RecalcRange(row, row, c + 1, columns);
  ws.RecalcRange(row, row, c, c);
  if (ws.RC && c == ws.RC && ws.COST) ws.RecalcRange(row, row, ws.COST, ws.COST);
}

}  // namespace

void WS::FindStandardColumns() {
  RC = BQREF = CC = DESCRIPTION = SCDE = F = UNIT = RATE = QTY = COST = 0;
  struct ENTRY {
    const char* name;
    int16_t WS::*field;
  };
  static const ENTRY table[] = {
      {"RC", &WS::RC},       {"BQREF", &WS::BQREF},           {"CC", &WS::CC},
      {"DESCRIPTION", &WS::DESCRIPTION}, {"SECTION NAME", &WS::DESCRIPTION},
      {"SCDE", &WS::SCDE},   {"F", &WS::F},                   {"UNIT", &WS::UNIT},
      {"QTY", &WS::QTY},     {"QUANT", &WS::QTY},             {"RATE", &WS::RATE},
      {"COST", &WS::COST},
  };
  for (int c = 1; c <= Parms.Columns(); c++) {
    std::string name = UpperCase(Parms.name[c]);
    for (const ENTRY& e : table)
      if (name == e.name) this->*(e.field) = static_cast<int16_t>(c);
  }
}

int WS::FindColumn(const char* name) {
  std::string wanted = UpperCase(name ? name : "");
  // Case-blind over the first 299 characters, as UpperCase bounds them; a
  // typed entry asks for a column by name, so no copy per column.
  for (int c = 1; c <= Parms.Columns(); c++) {
    const char* column = Parms.name[c];
    const size_t length = std::min<size_t>(std::strlen(column), 299);
    if (length != wanted.size()) continue;
    size_t k = 0;
    while (k < length && UpperChar(column[k]) == wanted[k]) ++k;
    if (k == length) return c;
  }
  if (name && std::strcmp(name, "THIS") == 0) return CurrentColumn;
  return 0;
}

char* WS::GetCellText(char* buffer, int row, int column) {
  static char returned[4096];
  char* out = buffer ? buffer : returned;
  size_t size = buffer ? static_cast<size_t>(column >= 1 && column <= Parms.Columns() ? Parms.width[column] : 1)
                       : sizeof returned;
  out[0] = 0;
  if (!GotoRow(row) || CurrentRow != row) return out;
  std::snprintf(out, size, "%s", cells::Text(*this, column).c_str());
  return out;
}

char* WS::CellDisplayText(int column) {
  static char returned[4096];
  std::string text = cells::Text(*this, column);
  if (cells::IsLink(text)) {
    std::snprintf(returned, sizeof returned, "%f", CellValue(CurrentRow, column));
    return returned;
  }
  int format = column >= 1 && column <= Parms.Columns() ? Parms.formatAs[column] : 0;
  if (format >= 1 && format <= 3 && !text.empty() && text[0] >= '0' && text[0] <= '9' &&
      ReadDecimalPrefix(text) == 0) {
    returned[0] = 0;
    return returned;
  }
  std::snprintf(returned, sizeof returned, "%s", text.c_str());
  return returned;
}

void WS::SetCell(int row, int column, const char* text) {
  // Recalculation writes each row once, after its last cell.
  const int holdRow = HoldRowWrite;
  HoldRowWrite = 0;
  if (column < 1 || column > Parms.Columns()) return;
  if (ReadOnly) {
    if (Window) Window->DrawCell(row, column, 0);
    return;
  }
  if (!GotoRow(row) || CurrentRow != row) return;
  if (Pass.Row && row != Pass.Row) Pass.Spoiled = 1;
  std::string old = cells::Text(*this, column);
  std::string now = text ? text : "";
  // The file's cell area never holds a double quote (datafile.h).
  std::replace(now.begin(), now.end(), '"', '\'');
  if (now == old) return;
  const int width = Parms.width[column];
  if (static_cast<int>(now.size()) > width - 1) now.resize(width > 0 ? width - 1 : 0);

  const bool totals = Parms.showTotals[column] != 0;
  double change = 0;
  if (totals)
    change = -(Parms.formula[column][0] == '@' ? plat::ParseDoubleC(old.c_str()) : CellValue(row, column));

  char* cell = CellPtr(column);
  const std::string before(cell, static_cast<size_t>(width > 0 ? width : 0));
  std::memcpy(cell, now.data(), now.size());
  cell[now.size()] = 0;
  if (totals) {
    if (!cells::IsLink(now)) change += CellValue(row, column);
    // A total too long for the header is refused with the cell unchanged.
    if (!TotalsRoom(column, change)) {
      std::memcpy(cell, before.data(), before.size());
      if (Window) Window->DrawCell(row, column, 0);
      return;
    }
  }

  if (Project) {
    if (int key = cells::ScheduleUseKey(old)) Project->AddScheduleUse(key, -1);
    if (int key = cells::ScheduleUseKey(now)) Project->AddScheduleUse(key, +1);
  }

  Modified = 1;
  if (!holdRow) WriteRecord();
  if (totals) AddToColumnTotal(column, change);
  if (Window) Window->DrawCell(row, column, 0);

  if (COST && RATE && QTY && (column == COST || column == QTY) && cells::IsLink(CellPtr(COST))) {
    double quantity = CellValue(row, QTY);
    double rate = quantity != 0 ? CellValue(row, COST) / quantity : 0;
    char number[400];
    std::snprintf(number, sizeof number, "%s", FormatNumber(rate));
    FormatForColumn(number, RATE, 0);
    GotoRow(row);
    char* rateCell = CellPtr(RATE);
    std::string value = number;
    int rateWidth = Parms.width[RATE];
    if (static_cast<int>(value.size()) > rateWidth - 1) value.resize(rateWidth > 0 ? rateWidth - 1 : 0);
    std::memcpy(rateCell, value.data(), value.size());
    rateCell[value.size()] = 0;
    Modified = 1;
    WriteRecord();
    if (Window) Window->DrawCell(row, RATE, 0);
  }
  if (Kind == WSK_BQRATE && Window && Parent && Parent->Window) Parent->Window->DrawItemRateAndCost();
}

bool WS::WriteRecalculatedCell(int row, int column, std::string_view text, std::string_view old) {
  return WriteRecalculatedCell(row, column, text, old, nullptr);
}

bool WS::WriteRecalculatedCell(int row, int column, std::string_view text, std::string_view old, const double* whole) {
  // Only the plain case: the loaded row, a text that fits and is no link,
  // nothing that SetCell derives from the cell (a linked cost's rate, a
  // bill item's window). Anything else goes through SetCell.
  if (!QuickPaths || ReadOnly || column < 1 || column > Parms.Columns()) return false;
  if (CurrentRow != row || !LoadedRecord || LoadedRecord != CurrentRecord) return false;
  const int width = Parms.width[column];
  if (width < 1 || text.size() > static_cast<size_t>(width - 1)) return false;
  if (text.size() == old.size() && shortbytes::Same(text.data(), old.data(), text.size())) return false;
  // A linked cost's rate follows its quantity. A cost written here is a
  // number, not a link, so SetCell would derive nothing from it.
  if (column == QTY && COST && RATE && QTY) return false;
  if (Kind == WSK_BQRATE) return false;

  // The loaded row is in the buffer once anything was written to it.
  const size_t offset = Parms.start[column] > 1 ? static_cast<size_t>(Parms.start[column] - 1) : 0;
  auto cellBytes = [&]() __attribute__((always_inline)) {
    return !ViewedRecord && offset + static_cast<size_t>(width) <= RecordBytes.size() ? RecordBytes.data() + offset
                                                                                      : CellPtr(column);
  };
  auto put = [&](char* cell) __attribute__((always_inline)) {
    shortbytes::Copy(cell, text.data(), text.size());
    cell[text.size()] = 0;
  };
  const bool totals = Parms.showTotals[column] != 0;
  double change = 0;
  // Plain numbers' values are known before the write: a total too long for
  // the header refuses the text with the cell never touched. (A number is
  // no link and holds no double quote; for any other text SetCell may yet
  // be asked, which reads the old value again as this did.)
  if (totals && Parms.formula[column][0] != '@' && !cells::IsLink(old)) {
    if (Pass.Row && row != Pass.Row) Pass.Spoiled = 1;
    if (LoadedRowChange(column, old, text, change, whole)) {
      // A sheet whose total feeds no other's asks its own header alone.
      const bool alone = !Parent && !ScheduleOwner;
      if (!(alone && TotalTextKeepsLength(column, change)) && !TotalsRoom(column, change)) {
        if (Window) Window->DrawCell(row, column, 0);
        return true;
      }
      put(cellBytes());
      Modified = 1;
      // AddToColumnTotal's own case of such a sheet, not shown, its header held.
      if (alone && !Window && HeadersHeld) {
        Totals[column] += change;
        StoredOverflow[column] = 0;
        HeaderPending = 1;
        return true;
      }
      AddToColumnTotal(column, change);
      if (Window) Window->DrawCell(row, column, 0);
      return true;
    }
  }
  if (cells::IsLink(text) || cells::IsLink(old) || text.find('"') != std::string_view::npos) return false;
  if (Pass.Row && row != Pass.Row) Pass.Spoiled = 1;
  if (!totals) {
    put(cellBytes());
    Modified = 1;
    if (Window) Window->DrawCell(row, column, 0);
    return true;
  }

  // Whether a workup of the cell is open, asked once for both values.
  int open = -1;
  if (Parms.formula[column][0] == '@') {
    // The old text as the cell holds it, ended.
    char ended[256];
    std::string large;
    const char* at = ended;
    if (old.size() < sizeof ended) {
      std::memcpy(ended, old.data(), old.size());
      ended[old.size()] = 0;
    } else {
      large.assign(old);
      at = large.c_str();
    }
    change = -plat::ParseDoubleC(at);
  } else {
    change = -WrittenCellValue(row, column, old, &open);
  }
  double now = 0;
  if (WrittenPlainValue(row, column, text, &open, now, whole)) {
    change += now;
    if (!TotalsRoom(column, change)) {
      if (Window) Window->DrawCell(row, column, 0);
      return true;
    }
    put(cellBytes());
    Modified = 1;
    AddToColumnTotal(column, change);
    if (Window) Window->DrawCell(row, column, 0);
    return true;
  }
  char* cell = cellBytes();
  // Otherwise the value is read from the cell written: the whole cell as it
  // was (the bytes past its end too), to put back.
  char small[128];
  std::string large;
  char* before = small;
  if (static_cast<size_t>(width) > sizeof small) {
    large.resize(static_cast<size_t>(width));
    before = large.data();
  }
  std::memcpy(before, cell, static_cast<size_t>(width));
  put(cell);
  change += WrittenCellValue(row, column, text, &open);
  // A total too long for the header is refused with the cell unchanged.
  if (!TotalsRoom(column, change)) {
    std::memcpy(cell, before, static_cast<size_t>(width));
    if (Window) Window->DrawCell(row, column, 0);
    return true;
  }
  Modified = 1;
  AddToColumnTotal(column, change);
  if (Window) Window->DrawCell(row, column, 0);
  return true;
}

void WS::SetCellNumber(int row, int column, double value) { SetCell(row, column, FormatNumber(value)); }

int WS::PropagateFlag(const char* text, int depth, std::vector<int>& visited) {
  const int row = CurrentRow;
  std::string old = cells::Text(*this, F);
  bool becomesZero = text[0] == '0' && old.empty();
  bool becomesEmpty = text[0] == 0 && !old.empty() && old[0] == '0';
  if (!becomesZero && !becomesEmpty) return 1;
  bool startedWait = false;
  for (int c = 1; c <= Parms.Columns(); c++) {
    if (Parms.workup[c] != 2 && Parms.workup[c] != 6) continue;
    GotoRow(row);
    int h = cells::ChainRecord(cells::Text(*this, c));
    if (!h) continue;
    WS* master = Master();
    // A link that leads back into a chain already on the way is a cycle.
    if (depth >= kLinkDepthLimit || std::find(visited.begin(), visited.end(), h) != visited.end()) continue;
    if (!Project) continue;
    if (!Services().WaitActive()) {
      Services().BeginWait();
      startedWait = true;
    }
    // A sheet of the link already open in a slot is the one to change: a
    // second object on the same chain would leave the open one's record
    // and header stale, and its close would write them back.
    WS child;
    WS* target = FindOpenChild(row, c);
    const int keptRow = target ? target->CurrentRow : 0;
    const int keptColumn = target ? target->CurrentColumn : 0;
    if (!target) {
      std::string parms = Project->Folder() + Project->JobCode() + ".RATEPARMS";
      child.Define(Project, WSK_RATE, master->DataFileName, parms.c_str(), "");
      if (child.Init()) {
        child.AttachToParent(this, h, row, c);
        child.FindStandardColumns();
        target = &child;
      }
    }
    if (target && target->Open(RF_UPDATE)) {
      visited.push_back(h);
      if (target->F) {
        for (int r = 1; r <= target->Rows; r++) {
          if (!target->GotoRow(r)) break;
          // The same typed entry in the child's row: its own links first.
          target->CurrentColumn = target->F;
          target->PropagateFlag(text, depth + 1, visited);
          target->GotoRow(r);
          target->SetCell(r, target->F, text);
          RecalcAfterEntry(*target, r, target->F);
        }
      }
      visited.pop_back();
      if (target != &child) {
        target->GotoRow(keptRow);
        target->CurrentColumn = keptColumn;
      }
      target->Close();
    }
    if (COST) RecomputeColumnTotal(COST);
    GotoRow(row);
    if (Window) {
      Window->DrawCell(row, c, 0);
      Window->DrawColumnTotal(c);
    }
  }
  if (startedWait) Services().EndWait();
  GotoRow(row);
  return 1;
}

void WS::EnterCellText(const char* text) {
  const char* value = text ? text : "";
  const int row = CurrentRow;
  const int c = CurrentColumn;
  if (F && c == F) {
    std::vector<int> visited;
    visited.push_back(HeaderRecord);
    PropagateFlag(value, 0, visited);
  }
  SetCell(row, c, value);
  RecalcAfterEntry(*this, row, c);
  // The CALC column is looked up by name only where it can matter: a
  // sheet without COST never needs it, and an import holds it found.
  if (c && COST && (c == RATE || c == QTY || c == (HeldCalcColumn >= 0 ? HeldCalcColumn : FindColumn("CALC")))) {
    GotoRow(row);
    if (cells::Text(*this, c).empty() && !cells::IsLink(CellPtr(COST))) SetCellText("", row, COST);
  }
  CurrentColumn = c;
}

void WS::ClearCell() {
  if (ReadOnly) return;
  for (WS* child : Children)
    if (child) return;
  const int row = CurrentRow, c = CurrentColumn;
  if (RATE && c == RATE) {
    if (COST && cells::IsLink(CellPtr(COST))) return;
    SetCell(row, RATE, "");
    if (COST) SetCell(row, COST, "");
  } else {
    SetCell(row, c, "");
  }
  CurrentColumn = c;
}

double WS::ColumnTotal(int column) {
  if (column < 1 || column >= PARMS::kSlots) return 0;
  if (!OpenedOnce) {
    if (Open(RF_READ)) Close();
  }
  return Factor != 0 ? Totals[column] / Factor : Totals[column];
}

void WS::SetColumnTotal(int column, double value) {
  if (column >= 1 && column < PARMS::kSlots) {
    Totals[column] = value;
    StoredOverflow[column] = 0;
  }
}

void WS::Recalculate() {
  const int row = CurrentRow, column = CurrentColumn;
  if (Window) Window->ClearRecalcMarker();
  if (!ReadOnly) {
    int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
    if (Window && Window->Selection(c1, c2, r1, r2)) {
      RecalcRange(r1, r2, 1, Parms.Columns());
      RecomputeColumnTotals(c1, c2);
    } else {
      Pass.CountTotals = 1;
      Pass.TotalsCounted = 0;
      RecalcRange(1, Rows, 1, Parms.Columns());
      Pass.CountTotals = 0;
      if (!TotalsFromPass()) RecomputeColumnTotals(1, Parms.Columns());
    }
  }
  GotoRow(row);
  CurrentColumn = column;
}

const char* WS::FindText(const char* text, int r1, int r2, int c1, int c2, int direction) {
  static char found[4096];
  static const char empty[1] = {0};
  if (!text || !text[0] || r1 > Rows) return empty;
  if (Services().AbortRequested()) return empty;
  if (!GotoRow(r1)) return empty;
  const int low = std::min(r1, r2), high = std::max(r1, r2);
  const bool matchCase = Window && Window->FindMatchCase();
  std::string wanted = matchCase ? std::string(text) : std::string(UpperCase(text));
  while (CurrentRow >= low && CurrentRow <= high) {
    for (int c = std::max(c1, 1); c <= c2 && c <= Parms.Columns(); c++) {
      std::string cell = cells::Text(*this, c);
      size_t at = std::string::npos;
      if (wanted == "?") {
        if (!cell.empty()) at = 0;
      } else {
        std::string hay = matchCase ? cell : std::string(UpperCase(cell.c_str()));
        at = hay.find(wanted);
      }
      if (at != std::string::npos) {
        if (Window) Window->NoteFind(CurrentRow, c, static_cast<int>(at));
        // A pointer into the cell itself, as the caller may edit it there.
        return CellPtr(c) + at;
      }
    }
    int moved = 0;
    if (direction == 1)
      moved = NextRow();
    else if (direction == -1)
      moved = PrevRow();
    if (!moved) break;
  }
  (void)found;
  return empty;
}

namespace {

std::string PairText(WS& ws, int a, int b) {
  std::string left = cells::Text(ws, a), right = cells::Text(ws, b);
  std::string out;
  if (a >= 1 && a <= ws.Parms.Columns()) {
    int width = ws.Parms.width[a];
    if (static_cast<int>(left.size()) < width) out.append(width - left.size(), ' ');
    out += left;
    out += "  ";
  }
  out += right;
  return out;
}

}  // namespace

int WS::PairList(std::string& out, int a, int b, int stride, char* slots) {
  out.clear();
  if (!Open(RF_READ)) return 0;
  int rows = 0;
  if (FirstRow()) {
    do {
      std::string pair = PairText(*this, a, b);
      if (stride == 0) {
        out += pair + ",";
      } else if (slots) {
        std::snprintf(slots + static_cast<size_t>(rows) * stride, stride, "%s", pair.c_str());
        slots[static_cast<size_t>(rows + 1) * stride] = 0;
      }
      rows++;
    } while (NextRow());
  }
  Close();
  return rows;
}

char* WS::ColumnValueList(int a, int b, int stride, int* count) {
  if (!Open(RF_READ)) {
    ShowUnavailable();
    return nullptr;
  }
  if (stride < 2) stride = 2;
  char* list = new char[static_cast<size_t>(Rows + 5) * stride]();
  int rows = 0;
  if (FirstRow()) {
    do {
      const std::string pair = PairText(*this, a, b);
      // An empty pair still takes its place in the list.
      std::snprintf(list + static_cast<size_t>(rows) * stride, stride, "%s", pair.empty() ? " " : pair.c_str());
      rows++;
    } while (rows < Rows + 4 && NextRow());
  }
  if (count) *count = rows;
  Close();
  return list;
}

void WS::SetCellText(const char* text, int row, int column) {
  if (!GotoRow(row)) return;
  int keptColumn = CurrentColumn;
  CurrentColumn = column;
  if (FormulaActive) {
    // A formula's own writes must not recalculate the row again: that would
    // evaluate the same formula and write the same cell without end.
    int autoRecalc = AutoRecalc;
    AutoRecalc = 0;
    ++FormulaWrites;
    EnterCellText(text);
    AutoRecalc = autoRecalc;
  } else {
    EnterCellText(text);
  }
  CurrentColumn = keptColumn;
}

void WS::SetCellValue(double value, int row, int column) {
  SetCellText(formula::NumberText(value).c_str(), row, column);
}

void WS::EnterWindowText(const char* editBuffer) {
  int keptColumn = CurrentColumn;
  EnterCellText(editBuffer ? editBuffer : "");
  CurrentColumn = keptColumn;
}
