// Child sheets: the ten slots of open workup sheets and schedules a sheet
// holds, making a cell into a link to a new workup, and recalculating what
// a link cell stands for.
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

using namespace formula;

namespace {


// Link refreshes nest through the sheets they open; a chain that links back
// to one of its own ancestors must not recurse without end.
int gRefreshDepth = 0;

bool IsNumberZero(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t used = 0;
  double v = ReadDecimalPrefix(std::string_view(text).substr(i), &used);
  return used > 0 && i + used == text.size() && v == 0;
}

}  // namespace

int WS::CellCanTakeLink() {
  std::string text = CellText(*this, CurrentRow, CurrentColumn);
  if (cells::IsLink(text)) return 1;
  bool zero = !text.empty() && IsNumberZero(text);
  if (!text.empty() && !zero) return 0;
  if (CurrentColumn == COST && RATE && cells::IsLink(CellText(*this, CurrentRow, RATE))) return 0;
  if (CurrentColumn == RATE && COST && cells::IsLink(CellText(*this, CurrentRow, COST))) return 0;
  if (HasOpenChildren()) return 0;
  if (zero) SetCell(CurrentRow, CurrentColumn, "");
  return 1;
}

WS* WS::LinkCellToNewSheet(WSWINDOW* window, int show) {
  (void)window;
  const int r = CurrentRow, c = CurrentColumn;
  if (c < 1 || c > Parms.Columns()) return nullptr;
  const int linkKind = Parms.workup[c];
  const bool quantity = linkKind == 1 || linkKind == 5;
  const bool rate = linkKind == 2 || linkKind == 6;
  if (!quantity && !rate) return nullptr;
  // A locked sheet can open the workups it links to, read-only, but cannot
  // make new ones: the link could not be written.
  if (ReadOnly && !cells::IsLink(CellText(*this, r, c))) return nullptr;
  if (!CellCanTakeLink()) return nullptr;
  std::string text = CellText(*this, r, c);
  const bool isNew = !cells::IsLink(text);
  if (isNew) text.assign(1, cells::kLinkMark).append(std::to_string(Master()->Highest + 1));
  if (!isNew)
    if (WS* open = FindOpenChild(r, c)) {
      FormulaServices().ActivateChild(*open);
      return open;
    }
  int slot = -1;
  for (int i = 0; i < kChildSlots; ++i)
    if (!Children[i]) {
      slot = i;
      break;
    }
  if (slot < 0) return nullptr;

  FORMULASERVICES& services = FormulaServices();
  WS* child = services.NewWorkup(quantity ? WSK_QUANTITY : WSK_RATE, *this, text.substr(1), slot, isNew);
  if (!child) return nullptr;
  child->Def.Slot = static_cast<int16_t>(slot);
  if (ReadOnly) {
    child->ReadOnly = 1;
    child->LockAllowed = 0;
  }
  GotoRow(r);
  if (!child->Open(RF_UPDATE)) {
    // A link that names no chain, and a chain wider than its master, have
    // been reported by the open; only what is left is a file in use.
    const bool reported = child->Parms.recordLength > Master()->Parms.recordLength ||
                          (!isNew && !child->CheckChainHeader(child->HeaderRecord));
    if (!reported) child->ShowFileInUse();
    delete child;
    return nullptr;
  }
  child->SlotIndex = slot;
  Children[slot] = child;
  if (quantity || show) {
    int displaySlot = rate && c == COST ? 5 : -1;
    services.ShowChild(*child, quantity ? 165 : 166, displaySlot);
  }
  if (isNew) {
    std::string link(1, cells::kLinkMark);
    link += std::to_string(child->HeaderRecord);
    SetCellText(link.c_str(), r, c);
  }
  return child;
}

int WS::HasOpenChildren() {
  for (WS* child : Children)
    if (child) return 1;
  return 0;
}

WS* WS::FindOpenChild(int row, int column) {
  for (WS* child : Children)
    if (child && child->OpenCount > 0 && child->ParentRow == row && child->ParentColumn == column) return child;
  return nullptr;
}

WS* WS::FindOpenDataFile(const char* name) {
  std::string wanted = UpperText(std::string(name ? name : "") + ".b0");
  for (WS* child : Children) {
    if (!child || child->Kind != WSK_SCHEDULE) continue;
    std::string file = UpperText(child->DataFileName);
    if (file.size() >= 7 && file.compare(file.size() - 7, 7, wanted) == 0) return child;
  }
  return nullptr;
}

void WS::RefreshLinkedCell(int row, int column) {
  if (ReadOnly || column < 1 || column > Parms.Columns()) return;
  ROWKEEPER keep(*this);
  std::string text = CellText(*this, row, column);
  if (!cells::IsLink(text) || text.size() < 2 || cells::IsDataFileLink(text)) return;
  // The open child of the cell is the live copy of its chain.
  if (FindOpenChild(row, column)) return;
  if (gRefreshDepth >= kLinkDepthLimit) return;
  FORMULASERVICES& services = FormulaServices();
  WS* sheet = nullptr;
  const int linkKind = Parms.workup[column];
  const bool rate = linkKind == 2 || linkKind == 6;
  if (text[1] == 's') {
    // Recalculating a schedule writes its file: never one outside the
    // schedules folder.
    if (!LinkFileNameConfined(text.substr(2))) return;
    sheet = services.NewSchedule(*this, text.substr(2));
  } else if (linkKind == 1 || linkKind == 5 || rate) {
    int header = ReadInt(text.substr(1));
    for (WS* up = this; up; up = up->Parent)
      if (!up->IsMaster() && up->HeaderRecord == header) return;  // links back into its own chain
    if (header < 3) return;
    sheet = services.NewWorkup(rate ? WSK_RATE : WSK_QUANTITY, *this, text.substr(1), 0, 0);
  }
  if (!sheet) return;
  // Its totals climb into this cell's column whatever is current.
  sheet->ParentRow = row;
  sheet->ParentColumn = column;
  ++gRefreshDepth;
  if (sheet->Open(RF_UPDATE)) {
    if (rate) services.EnterRateWorkup(*this);
    sheet->Recalculate();
    if (rate) services.LeaveRateWorkup(*this);
    sheet->Close();
  }
  --gRefreshDepth;
  delete sheet;
}

void WS::EndChildEdits() {
  for (int slot = kChildSlots - 1; slot >= 0; --slot)
    if (Children[slot]) FormulaServices().EndChildEdit(*this, slot);
}

void WS::EndActiveEdit() {
  if (SlotIndex >= 0) EndEdit(1);
}

void WS::RedrawAll() {
  // Hidden while it is resized, so the window is drawn once, whole.
  if (Window && Window->IsVisible()) {
    Window->Hide();
    Window->ResizeToSheet();
    Window->Show();
  }
  for (WS* child : Children)
    if (child) child->RedrawAll();
}
