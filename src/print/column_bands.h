// A column report wider than the page, cut into bands of columns that each
// fit one line, as spreadsheets print wide sheets: the key columns (a
// sheet's reference and description) head every band, the columns of one
// group (a subcontractor's rate, amount and tag) stay on one band, and the
// bands follow one another in column order.
#pragma once

#include <vector>

struct BANDCOLUMN {
  int width = 0;
  int key = 0;    // repeated on every band
  int group = 0;  // neighbours of the same non-zero group share a band
};

struct COLUMNBANDS {
  // Each band's columns, as indexes into the list, in column order.
  std::vector<std::vector<int>> Bands;
  // Columns wider than a whole line: printed on no band.
  std::vector<int> Unprinted;
  // The sum of the widths of the widest band.
  int Widest = 0;
};

// Bands of at most lineChars characters. Everything fits: one band of every
// column. Keys are repeated only where they leave room for the widest group
// beside them; otherwise they print once, in their place. A group wider
// than the line is split into its columns.
COLUMNBANDS SplitIntoBands(const std::vector<BANDCOLUMN>& columns, int lineChars);
