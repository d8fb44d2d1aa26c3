// The quantity push: a composite resource line of a sheet replaced by the
// resources of its build-up in the project's library, each with the line's
// quantity times the build-up's quantity, and the same for every composite
// of a sheet and of the rate workups it links to.
#include <cstdio>
#include <memory>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/clip_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/rcf.h"
#include "worksheet/workup_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

namespace {
constexpr int kOpenAttempts = 50;  // a library that stays in use is given up
}

int WS::PushQuantityToCalc() {
  if (ReadOnly || !CC || !RC || !QTY || !OpenCount) return 0;
  const int r = CurrentRow;
  if (!GotoRow(r)) return 0;
  std::string type = cells::Text(*this, CC);
  if (type.empty() || type[0] != '+') return 0;
  const std::string code = cells::Text(*this, RC);
  RCF* library = nullptr;
  std::unique_ptr<RCF> own;
  if (auto* kinds = dynamic_cast<KINDSERVICES*>(&FormulaServices())) library = kinds->Library(*this);
  if (!library && Project) {
    own = std::make_unique<RCF>(Project);
    library = own.get();
  }
  if (!library || code.empty()) return 0;
  const RESOURCERECORD& found = library->Lookup(code.c_str());
  if (found.Row <= 0 || std::string(found.Code) != code) return 0;
  const std::string rateCell = found.RateCell;
  const int libraryRow = found.Row;
  if (!cells::IsChainLink(rateCell)) return 0;
  const double quantity = CellValue(r, QTY);
  const std::string q = FormatNumber(quantity);
  if (!OpenRetrying(*library, RF_READ, wsmsg::kRetrying, kOpenAttempts, 100)) return 0;

  for (int c : {static_cast<int>(RC), static_cast<int>(CC), static_cast<int>(RATE), static_cast<int>(COST)})
    if (c) SetCell(r, c, "");
  if (r == Rows) {
    GotoRow(r);
    ClearRecordBuffer();
    AddRecord();
  }
  const int next = r + 1;
  library->GotoRow(libraryRow);
  library->CurrentColumn = library->RATE;
  std::unique_ptr<WS> buildUp(FormulaServices().NewWorkup(WSK_RATE, *library, rateCell.substr(1), 0, 0));
  if (buildUp && buildUp->Open(RF_READ)) {
    int from = buildUp->FindColumn("CALC");
    if (!from) from = buildUp->QTY;
    int to = FindColumn("CALC");
    if (!to) to = QTY;
    for (int br = 1; br <= buildUp->Rows; br++) {
      if (!buildUp->GotoRow(br)) break;
      std::string resource = cells::Text(*buildUp, buildUp->RC);
      if (resource.empty()) continue;
      std::string text = q + "*(" + cells::Text(*buildUp, from) + ")";
      auto tooLong = [&](const std::string& t) { return to && static_cast<int>(t.size()) > Parms.width[to] - 1; };
      const double value = buildUp->CellValue(br, from);
      char number[64];
      if (tooLong(text)) {
        plat::FormatC(number, sizeof number, "%f", value);
        text = q + "*(" + number + ")";
      }
      // The column would cut the expression into one that means something
      // else: the shortest form of the value, else the product itself.
      if (tooLong(text)) {
        plat::FormatC(number, sizeof number, "%.15g", value);
        text = q + "*(" + number + ")";
      }
      if (tooLong(text)) {
        plat::FormatC(number, sizeof number, "%.15g", quantity * value);
        text = number;
      }
      if (!GotoRow(next) || !InsertRow()) break;
      const int row = CurrentRow;
      SetCell(row, RC, resource.c_str());
      if (to) SetCellText(text.c_str(), row, to);
    }
    buildUp->Close();
  }
  WriteHeader();
  if (File) File->Flush();
  library->Close();
  GotoRow(r);
  return 1;
}

int WS::PushAllQuantities() {
  if (ReadOnly || !OpenCount) return 0;
  int changed = 0;
  for (int r = 1; r <= Rows; r++) {
    if (!GotoRow(r)) break;
    std::string link;
    int linkColumn = 0;
    if (RATE && cells::IsChainLink(cells::Text(*this, RATE))) {
      link = cells::Text(*this, RATE);
      linkColumn = RATE;
    }
    if (COST && cells::IsChainLink(cells::Text(*this, COST))) {
      link = cells::Text(*this, COST);
      linkColumn = COST;
    }
    if (!link.empty()) {
      // The child's totals go back to the column that links to it.
      CurrentColumn = linkColumn;
      std::unique_ptr<WS> child(FormulaServices().NewWorkup(WSK_RATE, *this, link.substr(1), 0, 0));
      if (child && child->Open(RF_UPDATE)) {
        changed = child->PushAllQuantities() || changed;
        child->Close();
      }
      continue;
    }
    std::string type = CC ? cells::Text(*this, CC) : "";
    // A composite that was pushed starts the walk again; one the library
    // does not know stays and the walk goes on past it.
    if (!type.empty() && type[0] == '+' && PushQuantityToCalc()) {
      changed = 1;
      r = 0;
    }
  }
  return changed;
}
