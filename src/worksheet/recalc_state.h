// What a recalculation keeps on its sheet while a pass runs (WS::Pass): the
// nesting that stops formula writes from starting another pass, the values
// of the loaded row's number cells, the column totals counted as the pass
// leaves each row, and the row it left last. It lives no longer than the
// pass: NESTSCOPE and PASSSCOPE set it up and clear it down, however the
// pass ends.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "worksheet/short_bytes.h"

struct RECALCSTATE {
  int Nesting = 0;  // passes under way; formula writes start none

  // The values of the loaded row's plain number cells, kept by their text
  // while a recalculation works on the row (CellValue reads them).
  struct ROWVALUE {
    int Record = 0;
    unsigned char Length = 0;
    bool Touched = false;   // the reckoning set the error state (to ok)
    short Decimals = -128;  // the column's decimals, once asked
    char Text[29];
    double Value = 0;
    // Notes the value of the cell text of record (at most sizeof Text).
    void Keep(int record, std::string_view text, double value, bool touched) {
      Record = record;
      Length = static_cast<unsigned char>(text.size());
      Touched = touched;
      shortbytes::Copy(Text, text.data(), text.size());
      Value = value;
    }
  };
  std::vector<ROWVALUE> RowValues;  // per column, 0 unused
  int RowValuesOn = 0;

  // A whole-sheet recalculation asks its pass to sum the column totals as
  // it leaves each row (CountTotals); TotalsCounted tells that it did, so
  // the rows need not be read again. A write into any row but the one
  // being worked on spoils the count (Row, Spoiled).
  int CountTotals = 0;
  int TotalsCounted = 0;
  int Row = 0;
  int Spoiled = 0;
  // The counted pass's values: per row, one per column of Columns; Later
  // marks those asked for once the pass is over (links, cells with
  // references), as the recount would ask them.
  std::vector<int> Columns;
  std::vector<double> Values;
  std::vector<char> Later;
  int Rows = 0;
  // The row the pass left last, as it wrote it (its cells laid out as in
  // the record buffer): formulas that read the row above find it here
  // while no write has gone into any other row (PreviousRow 0: none).
  std::vector<char> Previous;
  int PreviousRow = 0;
  int StartRows = 0;  // the sheet's rows when the pass began

  // The pass's own copy of row, or null; currentRow and rows are the
  // sheet's now, quick its number paths.
  const std::vector<char>* PreviousImage(int row, int currentRow, int rows, bool quick) const {
    return quick && PreviousRow && row == PreviousRow && row != currentRow && !Spoiled && rows == StartRows ? &Previous
                                                                                                            : nullptr;
  }

  // The values of a sheet's columns kept (when keep) while it lasts.
  class ROWVALUESCOPE {
   public:
    ROWVALUESCOPE(RECALCSTATE& state, int columns, bool keep) : state_(state) {
      if (!keep) return;
      state_.RowValues.assign(static_cast<size_t>(columns) + 1, ROWVALUE());
      state_.RowValuesOn = 1;
    }
    ~ROWVALUESCOPE() {
      state_.RowValuesOn = 0;
      state_.RowValues.clear();
    }
    ROWVALUESCOPE(const ROWVALUESCOPE&) = delete;
    ROWVALUESCOPE& operator=(const ROWVALUESCOPE&) = delete;

   private:
    RECALCSTATE& state_;
  };

  // One recalculation under way. Values are kept for one pass: decimals
  // and widths may change between.
  class NESTSCOPE {
   public:
    NESTSCOPE(RECALCSTATE& state, int columns, bool keepValues)
        : state_(Entered(state)), values_(state, columns, keepValues) {}
    ~NESTSCOPE() { --state_.Nesting; }
    NESTSCOPE(const NESTSCOPE&) = delete;
    NESTSCOPE& operator=(const NESTSCOPE&) = delete;

   private:
    static RECALCSTATE& Entered(RECALCSTATE& state) {
      ++state.Nesting;
      return state;
    }
    RECALCSTATE& state_;
    ROWVALUESCOPE values_;
  };

  // The pass's row and its spoiling last for one pass over rows rows.
  class PASSSCOPE {
   public:
    PASSSCOPE(RECALCSTATE& state, int rows) : state_(state) {
      state_.Row = 0;
      state_.Spoiled = 0;
      state_.PreviousRow = 0;
      state_.StartRows = rows;
    }
    ~PASSSCOPE() {
      state_.Row = 0;
      state_.PreviousRow = 0;
    }
    PASSSCOPE(const PASSSCOPE&) = delete;
    PASSSCOPE& operator=(const PASSSCOPE&) = delete;

   private:
    RECALCSTATE& state_;
  };
};
