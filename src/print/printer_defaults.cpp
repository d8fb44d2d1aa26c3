// Default printer settings for a run without a settings file.
#include "print/printer_defaults.h"

#include <cstdio>

PRINTERDEFAULTS::PRINTERDEFAULTS() {
  generalFont.height = -13;  // 10 points at 96 ppi
  detailedFont.height = -11;
  std::snprintf(generalFont.faceName, sizeof generalFont.faceName, "%s", "Arial");
  std::snprintf(detailedFont.faceName, sizeof detailedFont.faceName, "%s", "Arial");
}

namespace {
PRINTERDEFAULTS ownDefaults;
PRINTERDEFAULTS* current = &ownDefaults;
}  // namespace

PRINTERDEFAULTS& PrinterDefaults() { return *current; }

void SetPrinterDefaults(PRINTERDEFAULTS* defaults) { current = defaults ? defaults : &ownDefaults; }
