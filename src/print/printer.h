// The one printer of the program: the shared print-dialog record and the
// printer device that every print job and the preview use. The first
// question about the printer in a run shows the print dialog.
#pragma once

#include <string>

#include "print/print_services.h"

class PRINTDEVICE;

// The record shared by every print run (from and to page, copies, device).
PRINTDIALOGDATA& PrinterSetupData();

// Runs the print dialog; non-zero when the user chose Print.
int PrinterDialog();
// Runs the print set-up dialog; a cancel forgets the printer. Returns 1.
int PrinterSetup();
// Runs the printer defaults dialog on the engine's printer defaults.
void OpenPrinterDefaults();
// Empties the record as start-up leaves it: no device, pages 1..9999, 1 copy.
void ResetPrinterSetup();

namespace PRINTER {
PRINTDEVICE* GetDC();
int GetFromPage();
int GetToPage();
int GetCopies();
int IsLandscape();
std::string GetPaperName();
const char* GetName();
}  // namespace PRINTER

// The printer device the current run prints on (the print engine's PrinterDC).
PRINTDEVICE* PrinterDC();
