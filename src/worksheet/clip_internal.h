// Small helpers shared by the clip, import, backup and check files.
#pragma once

#include <string>

#include "worksheet/cell_text.h"
#include "worksheet/ws.h"

namespace clipimpl {

inline int IsWorkupKind(int workup) { return workup == 1 || workup == 5 || workup == 2 || workup == 6; }
inline int IsQuantityKind(int workup) { return workup == 1 || workup == 5; }


}  // namespace clipimpl
