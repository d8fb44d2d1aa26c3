// A rectangle of a printed page holding a grid of text cells, with its frame
// and three running totals of its numeric cells.
#pragma once

#include <cassert>
#include <vector>

#include "print/cell.h"
#include "print/print_font.h"

class PAGE;
class PRINTDEVICE;

struct PRINTRECT {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where a side of a part's frame is left out: from top to bottom, in the
// page's units.
struct RULEGAP {
  int top = 0, bottom = 0;
};

class PAGEPART {
 public:
  PAGEPART(const PRINTRECT& rect, int border, const COLOURPAIR& colours, int cellCount, int rows,
           PAGE* page);
  PAGEPART(const PAGEPART&) = delete;
  PAGEPART& operator=(const PAGEPART&) = delete;

  // Cells are numbered from 1.
  CELL& Cell(int n) {
    assert(n >= 1 && n <= CellCount());
    return cells[static_cast<size_t>(n - 1)];
  }
  int CellCount() const { return static_cast<int>(cells.size()); }

  void InitCells(int first, int last, const FONTREC& font, COLOUR textColour, int numeric,
                 int justification);
  void Draw(PRINTDEVICE& dev, int first, int last, int withFrame);
  void SetJustifyAll(int mode);
  void ResetAllCells();
  void ClearAllCells();
  void AddToTotals(double value);
  PAGEPART* Clone(PAGE* newPage) const;

  PRINTRECT rect;
  int border = 0;
  int linePadding = 0;
  int textInset = 0;
  COLOUR frameColour;
  COLOUR fillColour;
  std::vector<CELL> cells;
  // The rows where a text of a part to the left runs across this part's
  // left or right side: the page finds them afresh each time it is drawn.
  std::vector<RULEGAP> leftGaps, rightGaps;
  int csv = 0;
  double totals[3] = {0.0, 0.0, 0.0};
  PAGE* page = nullptr;
};
