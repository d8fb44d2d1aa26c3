// Printer and print set-up over the shared print-dialog record.
#include "print/printer.h"

#include <cstdint>

#include "print/print_device.h"
#include "print/printer_defaults.h"

namespace {
// Keeps the one print-dialog record and answers questions about the printer from it. GetDC,
// GetFromPage and GetCopies run the print dialog first when the record has no device, whereas
// PrinterDC and GetToPage only read. Both dialog functions end by noting in the printer defaults
// whether the device has more than two colours.
PRINTDIALOGDATA gSetupData;

void NoteColours() {
  PrinterDefaults().colourPrinting =
      (gSetupData.device && gSetupData.device->NumColours() > 2) ? 1 : 0;
}
}  // namespace

PRINTDIALOGDATA& PrinterSetupData() { return gSetupData; }

PRINTDEVICE* PrinterDC() { return gSetupData.device.get(); }

void ResetPrinterSetup() {
  gSetupData.device.reset();
  gSetupData = PRINTDIALOGDATA();
}

int PrinterDialog() {
  gSetupData.flags = kPrintDlgReturnDC | kPrintDlgPageNums;
  gSetupData.minPage = 1;
  gSetupData.maxPage = 9999;
  PrintServices().RecordTopmost();
  // The dialog replaces the device; the old one is released with it.
  int result = PrintServices().RunPrintDialog(gSetupData);
  // Without a device the next question about the printer shows the dialog again.
  if (!result) gSetupData.device.reset();
  NoteColours();
  return result;
}

void OpenPrinterDefaults() { PrintServices().RunPrinterDefaultsDialog(PrinterDefaults()); }

int PrinterSetup() {
  // Released before the dialog opens, so the old printer is gone even when the user cancels.
  gSetupData.device.reset();
  gSetupData.flags = kPrintDlgSetup | kPrintDlgReturnDC;
  PrintServices().RecordTopmost();
  if (!PrintServices().RunPrintDialog(gSetupData)) gSetupData.device.reset();
  NoteColours();
  return 1;
}

namespace PRINTER {

PRINTDEVICE* GetDC() {
  if (!gSetupData.device) PrinterDialog();
  return gSetupData.device.get();
}

int GetFromPage() {
  if (!gSetupData.device) PrinterDialog();
  return static_cast<int16_t>(gSetupData.fromPage);
}

// Shows no dialog itself, so the device must be asked for first, as PRINTJOB::StartDoc does.
int GetToPage() { return static_cast<int16_t>(gSetupData.toPage); }

int GetCopies() {
  if (!gSetupData.device) PrinterDialog();
  return static_cast<int16_t>(gSetupData.copies);
}

int IsLandscape() {
  PRINTDEVICE* dc = GetDC();
  // A square page counts as portrait.
  return (dc && dc->HorzRes() > dc->VertRes()) ? 1 : 0;
}

std::string GetPaperName() {
  PRINTDEVICE* dc = GetDC();
  if (dc && dc->PaperName()[0]) return dc->PaperName();
  return gSetupData.paperName;
}

const char* GetName() { return "Unknown"; }

}  // namespace PRINTER
