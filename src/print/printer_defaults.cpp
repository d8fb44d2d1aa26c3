// Default printer settings for a run without a settings file.
#include "print/printer_defaults.h"


PRINTERDEFAULTS::PRINTERDEFAULTS() {
  generalFont.height = -13;  // 10 points at 96 ppi
  detailedFont.height = -11;
  generalFont.weight = 400;
  detailedFont.weight = 400;
  generalFont.SetFaceName("Arial");
  detailedFont.SetFaceName("Arial");
}

namespace {
PRINTERDEFAULTS gOwnDefaults;
PRINTERDEFAULTS* gCurrent = &gOwnDefaults;
}  // namespace

PRINTERDEFAULTS& PrinterDefaults() { return *gCurrent; }

void SetPrinterDefaults(PRINTERDEFAULTS* defaults) { gCurrent = defaults ? defaults : &gOwnDefaults; }
