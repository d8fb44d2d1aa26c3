// The row sorter behind WS::Sort.
#include "worksheet/sort.h"

#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

// Sorts a block of rows by the text of one column. The ROWSORTER constructor does all the work:
// Run copies the column's texts into fixed slots, notes each row's record number, has SortTable
// order the keys alone, and then carries that order out with SwapRecords. Result is 0 for a
// refused range, a stop or a failure.
int WS::Sort(int column, int firstRow, int lastRow, int key) {
  if (!column || !firstRow || !lastRow) return 0;
  if (column < 1 || column > Parms.Columns() || firstRow > lastRow || lastRow > Rows) return 0;
  ROWSORTER sorter(*this, column, firstRow, lastRow, key);
  return sorter.Result();
}

ROWSORTER::ROWSORTER(WS& sheet, int column, int firstRow, int lastRow, int key)
    : Sheet(sheet), Column(column), First(firstRow), Last(lastRow), Key(key) {
  Sorted = Run();
}

int ROWSORTER::Run() {
  const int n = Last - First + 1;
  const int width = Sheet.Parms.width[Column] > 0 ? Sheet.Parms.width[Column] : 1;
  Keys.assign(static_cast<size_t>(n) * width, 0);
  for (int i = 0; i < n; ++i) {
    std::string text = formula::CellText(Sheet, First + i, Column);
    // The last byte of each slot stays zero, so every key is terminated.
    std::memcpy(&Keys[static_cast<size_t>(i) * width], text.data(), std::min<size_t>(text.size(), width - 1));
  }
  const int keptRow = Sheet.CurrentRow;
  // Reading the keys may have moved the sheet; going back makes CurrentRecord belong to the kept
  // row.
  Sheet.GotoRow(keptRow);
  const int keptRecord = Sheet.CurrentRecord;
  Services().StatusLine(3, wsmsg::kSortPreparing);
  Records.assign(n + 1, 0);
  if (!Sheet.GotoRow(First)) return 0;
  for (int i = 1; i <= n; ++i) {
    Records[i] = Sheet.CurrentRecord;
    if (i < n && !Sheet.NextRow()) return 0;
  }
  std::vector<int> index(n, 0);
  SortTable(Keys.data(), width, n, Key, index.data());
  Index.assign(n + 1, 0);
  for (int i = 0; i < n; ++i) Index[i + 1] = index[i];

  for (int i = 1; i <= n; ++i) {
    if (Services().AbortRequested()) {
      Services().StatusLine(3, wsmsg::kSortRestoring);
      Undo();
      Sheet.LoadRow(keptRecord, keptRow);
      return 0;
    }
    char text[40];
    std::snprintf(text, sizeof text, wsmsg::kSortProgressFormat, i * 100.0 / n);
    Services().StatusLine(3, text);
    const int j = Index[i];
    if (j != i) {
      if (!Sheet.SwapRecords(Records[i], Records[j])) {
        Undo();
        Sheet.LoadRow(keptRecord, keptRow);
        return 0;
      }
      Done.emplace_back(Records[i], Records[j]);
    }
    // The contents that stood at i now stand at j, so the later place that wanted i must fetch
    // from j. For C A B, Index is 2 3 1: the first exchange gives A C B and turns the 1 into 2,
    // the second gives A B C.
    for (int k = i; k <= n; ++k)
      if (Index[k] == i) {
        Index[k] = j;
        break;
      }
  }
  Sheet.LoadRow(keptRecord, keptRow);
  return 1;
}

void ROWSORTER::Undo() {
  // An exchange is its own inverse; undoing them newest first restores
  // every record's contents.
  for (auto it = Done.rbegin(); it != Done.rend(); ++it) Sheet.SwapRecords(it->first, it->second);
  Done.clear();
}
