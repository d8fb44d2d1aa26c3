// The printer defaults the reports lay out with: margins, boxed format,
// shading, text indent and the two report fonts. The system object will own
// the record and read it from the display and printer settings file; until
// it does, the print engine holds the one record of the run.
#pragma once

#include <cstdint>

#include "print/print_font.h"

struct PRINTERDEFAULTS {
  int32_t leftMargin = 4;      // characters
  int32_t topMargin = 2;       // lines
  int32_t boxedFormat = 1;     // "Include Boxed Format"
  int32_t boxShading = 3;      // "Default Box Shading", 0..25
  int32_t textIndent = 1;      // inset of text in a page part, in tens of device units
  int32_t includeShading = 1;  // "Include Shading"
  int32_t colourPrinting = 0;  // set from the printer's colour count, not stored
  FONTREC generalFont;
  FONTREC detailedFont;
  void* dialog = nullptr;      // the printer defaults dialog while it runs

  PRINTERDEFAULTS();
};

// The record the print engine reads. Points at the engine's own record
// until SetPrinterDefaults hands it another (the system object's).
PRINTERDEFAULTS& PrinterDefaults();
void SetPrinterDefaults(PRINTERDEFAULTS* defaults);
