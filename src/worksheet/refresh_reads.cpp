// The spared-refresh filter and the reads of a refresh (refresh_reads.h).
#include "worksheet/refresh_reads.h"

#include <cstring>
#include <memory>

#include "base/frame_hooks.h"
#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

namespace refresh {

namespace {

// The master parameters of each workup kind as last seen, numbered anew
// whenever their bytes change.
struct SEENPARMS {
  std::unique_ptr<PARMS> copy;
  uint64_t number = 0;
};
uint64_t gParmsNumber = 0;

// Both kinds draw from one counter, so a number stands for one kind's bytes over one unbroken
// stretch. Bytes that change and later change back get a new number, not their old one.
uint64_t SeenParmsNumber(int kind, const PARMS& master) {
  static SEENPARMS seen[2];
  SEENPARMS& s = seen[kind == WSK_RATE ? 1 : 0];
  // The whole struct is compared as raw bytes, so even a difference in padding counts as a change.
  // That costs a new number but never hides a real change.
  if (!s.copy || std::memcmp(s.copy.get(), &master, sizeof(PARMS)) != 0) {
    if (!s.copy) s.copy = std::make_unique<PARMS>();
    std::memcpy(static_cast<void*>(s.copy.get()), &master, sizeof(PARMS));
    s.number = ++gParmsNumber;
  }
  return s.number;
}

}  // namespace

// An empty formula passes. Lower-case letters other than x, and any character not listed, refuse
// it.
bool FormulaReadsOnlyItsRow(const char* formula, int columns) {
  for (const char* p = formula; *p; ++p) {
    const char c = *p;
    if (c >= 'A' && c <= 'Z') {
      // Letters name columns from A = 1: with 3 columns C gives 3 and passes, D gives 4 and
      // refuses the formula.
      if (c - 'A' + 1 > columns) return false;
      continue;
    }
    if ((c >= '0' && c <= '9') || std::strchr(".+-*/x() ", c)) continue;
    return false;
  }
  return true;
}

bool FormulasSparable(const PARMS& sheet, const PARMS& master) {
  if (sheet.recordLength != master.recordLength) return false;
  for (int c = 1; c <= sheet.Columns(); ++c)
    if (!FormulaReadsOnlyItsRow(sheet.formula[c], sheet.Columns())) return false;
  return true;
}

// One of these characters anywhere in the text is enough to refuse the cell.
bool CellSparable(std::string_view cell) {
  return !cells::IsLink(cell) && cell.find_first_of("{@[~") == std::string_view::npos;
}

}  // namespace refresh

refresh::REFRESHREADS WS::RefreshReads(int kind, const PARMS& masterParms) {
  WS& master = *Master();
  refresh::REFRESHREADS reads;
  reads.services = &Services();
  reads.hooks = &FrameHooks();
  reads.formulas = &FormulaServices();
  reads.project = Project;
  // Only the address is kept, so the caller's masterParms must outlive the use of reads.
  reads.masterParms = &masterParms;
  reads.parmsNumber = refresh::SeenParmsNumber(kind, masterParms);
  reads.projectReadOnly = Project->ReadOnly();
  reads.highest = master.Highest;
  reads.slot = SlotLength();
  reads.streamMode = master.StreamMode;
  reads.headersHeld = master.HeadersHeld;
  reads.helperError = HelperError;
  reads.columns = masterParms.Columns();
  reads.knownSize = master.KnownSize;
  // Columns count from 1; this loop leaves decimals[0] alone.
  for (int c = 1; c <= reads.columns; ++c)
    reads.decimals[c] = Project->DecimalPlaces(static_cast<char>(masterParms.formatCode[c]));
  return reads;
}
