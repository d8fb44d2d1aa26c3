// ROWSORTER: the work of WS::Sort. The rows keep their records and places
// in the row list; record contents are exchanged until the block stands in
// sorted order. Every exchange is remembered so that a stopped sort can
// undo them and leave the file as it was before the sort.
#pragma once

#include <utility>
#include <vector>

class WS;

class ROWSORTER {
 public:
  ROWSORTER(WS& sheet, int column, int firstRow, int lastRow, int key);
  ROWSORTER(const ROWSORTER&) = delete;
  ROWSORTER& operator=(const ROWSORTER&) = delete;
  int Result() const { return Sorted; }

 private:
  int Run();
  void Undo();

  WS& Sheet;
  int Column, First, Last, Key;
  std::vector<char> Keys;            // one slot of the column's width per row
  std::vector<int> Index;            // 1-based: sorted position -> row position
  std::vector<int> Records;          // 1-based: position -> record number
  std::vector<std::pair<int, int>> Done;  // exchanges made, in order
  int Sorted = 0;
};
