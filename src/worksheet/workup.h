// Workup sheets: the quantity workup (QWUS), the rate workup (RWUS) and the
// bill-item rate workup docked under an estimate sheet (BQRWUS). None has a
// file of its own: each is a chain of records inside its parent's data file,
// and the parent cell holds a backquote and the chain's header record.
//
// Also here: KINDDISPLAY, what the sheet kinds ask of the display settings
// (window placements) and of the window layer (the screen line of a row).
// The window layer installs its own; headless use keeps the zero default.
#pragma once

#include <cstdint>
#include <string>

#include "worksheet/ws.h"

class KINDDISPLAY {
 public:
  virtual ~KINDDISPLAY() = default;
  // Window placement n of the display settings: left, top, first column,
  // last column and lines (0 = not set).
  virtual void Placement(int n, int16_t out[5]);
  // The screen text line on which a sheet shown in a window draws row, or
  // -1 when the sheet has no window.
  virtual int ScreenLineOfRow(WS& sheet, int row);
};
KINDDISPLAY& KindDisplay();
void SetKindDisplay(KINDDISPLAY* display);  // null restores the default

// The heading a workup sheet takes from its parent's bill item.
struct WORKUPHEADING {
  char Line1[81] = {};
  char Line2[81] = {};
  char Unit[6] = {};
  char Quantity[16] = {};
};

class QWUS : public WS {
 public:
  // linkText: the parent cell's text after the backquote; isNew: no chain
  // exists yet (it is created at the first Open). parent may be null (the
  // project's master without rows).
  QWUS(WS* parent, const char* linkText, int slot, int isNew);
  ~QWUS() override;
  WORKUPHEADING Heading;
  int DisplaySlot = 3;   // colour pair and font of the display settings
  int HelpContext = 165;
};

class RWUS : public WS {
 public:
  RWUS(WS* parent, const char* linkText, int slot, int isNew);
  ~RWUS() override;
  WORKUPHEADING Heading;
  int DisplaySlot = 4;
  int HelpContext = 166;
};

class BQRWUS : public WS {
 public:
  BQRWUS(WS* parent, const char* linkText, int slot, int isNew);
  WORKUPHEADING Heading;
  int DisplaySlot = 4;
  int HelpContext = 560;
};

// The first row of the bill item that row r of sheet belongs to: walk up
// while the row above has a description.
int ItemFirstRow(WS& sheet, int r);
