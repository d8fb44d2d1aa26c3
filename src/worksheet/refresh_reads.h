// What decides whether a link's refresh may be spared (children.cpp): the
// formulas and cells of a chain through which a spared refresh could miss a
// change, and everything besides the chain's bytes that a refresh reads.
// They are kept together so that whatever a refresh comes to read is added
// to the filter and to REFRESHREADS at once.
#pragma once

#include <cstdint>
#include <string_view>

#include "worksheet/parms.h"

class WSPROJECT;

namespace refresh {

// Whether a column formula reads only cells of its own row (columns 1 to
// columns) and numbers. A reference, a function, a condition or any other
// form may read what the chain's bytes do not hold.
bool FormulaReadsOnlyItsRow(const char* formula, int columns);
// Whether a chain of sheet's parameters can be kept: the master's record
// length, and only formulas that read their own row.
bool FormulasSparable(const PARMS& sheet, const PARMS& master);
// Whether a cell of a kept chain can stand: no link, reference, function
// call, substring or "~" form, each of which reads beyond the chain.
bool CellSparable(std::string_view cell);

// Everything besides the chain's bytes that a refresh reads.
struct REFRESHREADS {
  const void* services = nullptr;
  const void* hooks = nullptr;
  const void* formulas = nullptr;
  const WSPROJECT* project = nullptr;
  const PARMS* masterParms = nullptr;
  uint64_t parmsNumber = 0;  // the master parameters' bytes, numbered
  int projectReadOnly = 0;
  int highest = 0, slot = 0, streamMode = 0, headersHeld = 0, helperError = 0, columns = 0;
  long knownSize = 0;
  int decimals[PARMS::kSlots] = {};  // per column of the master; 0 past its last
  bool operator==(const REFRESHREADS&) const = default;
};
// What a refresh from a sheet reads now is WS::RefreshReads, defined with
// these.

}  // namespace refresh
