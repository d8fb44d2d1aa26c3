// Printer and print set-up over the shared print-dialog record.
#include "print/printer.h"

#include <cstdint>

#include "print/print_device.h"
#include "print/printer_defaults.h"

namespace {
PRINTDIALOGDATA setupData;

void NoteColours() {
  PrinterDefaults().colourPrinting =
      (setupData.device && setupData.device->NumColours() > 2) ? 1 : 0;
}
}  // namespace

PRINTDIALOGDATA& PrinterSetupData() { return setupData; }

PRINTDEVICE* PrinterDC() { return setupData.device.get(); }

void ResetPrinterSetup() {
  setupData.device.reset();
  setupData = PRINTDIALOGDATA();
}

int PrinterDialog() {
  setupData.flags = kPrintDlgReturnDC | kPrintDlgPageNums;
  setupData.minPage = 1;
  setupData.maxPage = 9999;
  PrintServices().RecordTopmost();
  // The dialog replaces the device; the old one is released with it.
  int result = PrintServices().RunPrintDialog(setupData);
  if (!result) setupData.device.reset();
  NoteColours();
  return result;
}

void OpenPrinterDefaults() { PrintServices().RunPrinterDefaultsDialog(PrinterDefaults()); }

int PrinterSetup() {
  setupData.device.reset();
  setupData.flags = kPrintDlgSetup | kPrintDlgReturnDC;
  PrintServices().RecordTopmost();
  if (!PrintServices().RunPrintDialog(setupData)) setupData.device.reset();
  NoteColours();
  return 1;
}

namespace PRINTER {

PRINTDEVICE* GetDC() {
  if (!setupData.device) PrinterDialog();
  return setupData.device.get();
}

int GetFromPage() {
  if (!setupData.device) PrinterDialog();
  return static_cast<int16_t>(setupData.fromPage);
}

int GetToPage() { return static_cast<int16_t>(setupData.toPage); }

int GetCopies() {
  if (!setupData.device) PrinterDialog();
  return static_cast<int16_t>(setupData.copies);
}

int IsLandscape() {
  PRINTDEVICE* dc = GetDC();
  return (dc && dc->HorzRes() > dc->VertRes()) ? 1 : 0;
}

std::string GetPaperName() {
  PRINTDEVICE* dc = GetDC();
  if (dc && dc->PaperName()[0]) return dc->PaperName();
  return setupData.paperName;
}

const char* GetName() { return "Unknown"; }

}  // namespace PRINTER
