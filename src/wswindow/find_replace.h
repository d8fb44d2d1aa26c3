// Find and replace in a worksheet window: the FIND dialog over the shared
// search settings, and the text rule that Replace ALL applies to each cell.
#pragma once

#include <string>

#include "ui/dlg.h"

class WSWDW;

// Every occurrence of search in text replaced, resuming after each
// insertion (a replacement that holds the search text is not searched
// again); without matchCase the comparison ignores case. The copy is not
// bounded: the sheet cuts it to the column's width when it is written.
std::string ReplaceAllOccurrences(const std::string& text, const std::string& search, const std::string& replacement,
                                  int matchCase);
// Whether search occurs in text at offset, under the same case rule.
int MatchesAt(const std::string& text, size_t offset, const std::string& search, int matchCase);

// The "FINDModal" dialog, run by its constructor until Close.
class FIND : public DLG {
 public:
  explicit FIND(WSWDW* window);
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }
  WSWDW* Window;
  int Filling = 0;
};

// The "ReplaceCellContents" dialog: a text and a choice of 3 (every
// selected cell), 4 (the selected cells of bill items) or 0 (Cancel).
class REPLACECELLS : public DLG {
 public:
  REPLACECELLS();
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }
  std::string Text;
  int Choice = 0;
};
