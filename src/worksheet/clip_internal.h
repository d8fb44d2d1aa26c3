// Small helpers shared by the clip, import, backup and check files.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

#include "worksheet/ws.h"

namespace clipimpl {

// The current row's text of a column, at most width - 1 bytes.
inline std::string Cell(WS& ws, int column) {
  if (column < 1 || column > ws.Parms.Columns()) return "";
  const char* p = ws.CellPtr(column);
  int width = ws.Parms.width[column] > 0 ? ws.Parms.width[column] - 1 : 0;
  return std::string(p, strnlen(p, static_cast<size_t>(width)));
}

// A backquote and a record number: a link to a workup chain in the file.
// Schedule ("`s") and data-file ("`l") links are plain text here.
inline bool IsWorkupLink(const std::string& text) {
  return text.size() >= 2 && text[0] == '`' && std::isdigit(static_cast<unsigned char>(text[1]));
}

inline int IsWorkupKind(int workup) { return workup == 1 || workup == 5 || workup == 2 || workup == 6; }
inline int IsQuantityKind(int workup) { return workup == 1 || workup == 5; }

inline int LinkRecord(const std::string& text) {
  long n = 0;
  for (size_t i = 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++) {
    n = n * 10 + (text[i] - '0');
    if (n > 100000000) break;
  }
  return static_cast<int>(n);
}

std::string UpperText(const std::string& text);

}  // namespace clipimpl
