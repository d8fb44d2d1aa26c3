// Print services over the window framework and the platform's printers.
#include "printui/frame_print_services.h"

#include <memory>

#include "platform/window.h"
#include "print/printer_device.h"
#include "print/printjob.h"
#include "printui/preview.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"

// Carries out the print engine's requests in the program's own user interface. Message, status and
// yield calls pass straight to the window framework, while two owned objects, the progress box and
// the show-while-printing preview, are kept from call to call and freed by the destructor if still
// open. The print dialog works on settings copied from the shared record, and an accepted choice
// goes back into the record together with a new printer device.
FRAMEPRINTSERVICES::~FRAMEPRINTSERVICES() {
  delete status;
  delete live;
}

void FRAMEPRINTSERVICES::ErrorBox(const char* text) { ShowErrorMessage(text); }
void FRAMEPRINTSERVICES::InfoBox(const char* text) { ShowInformation(text); }
void FRAMEPRINTSERVICES::ShowStatus(const char* text, int line) { ::ShowStatus(text, line); }
void FRAMEPRINTSERVICES::ShowReady() { ::ShowReady(); }

void FRAMEPRINTSERVICES::StatusOpen(const char* text) {
  delete status;
  status = new STATUS(text, 0);
}

void FRAMEPRINTSERVICES::StatusPage(int page, int line) {
  if (!status) return;
  status->SetLineNumber(line);
  status->SetPage(page);
}

void FRAMEPRINTSERVICES::StatusClose() {
  delete status;  // gives the status strip back
  status = nullptr;
}

void FRAMEPRINTSERVICES::YieldToUser() { ::YieldToUser(); }

void FRAMEPRINTSERVICES::RecordTopmost() { TopmostRequest = plat::GetActiveWindow(); }

plat::PrintSettings SettingsFromRecord(const PRINTDIALOGDATA& data) {
  plat::PrintSettings s = plat::DefaultPrintSettings();
  // A named queue wins over an output file; with neither, the default printer stays.
  if (!data.queue.empty()) s.printer = data.queue;
  else if (!data.outputFile.empty()) s.printer = plat::kPdfFilePrinterName;
  if (!data.paperName.empty()) s.paper = data.paperName;
  s.landscape = data.landscape != 0;
  s.copies = data.copies < 1 ? 1 : data.copies;
  s.pageRange = data.pageRangeChosen != 0;
  s.fromPage = data.fromPage;
  s.toPage = data.toPage;
  s.minPage = data.minPage;
  s.maxPage = data.maxPage;
  s.outputFile = data.outputFile;
  return s;
}

void RecordFromSettings(const plat::PrintSettings& s, PRINTDIALOGDATA& data) {
  // The PDF file printer is stored as an empty queue, so SettingsFromRecord finds it again through
  // outputFile.
  data.queue = plat::IsPdfFilePrinter(s) ? std::string() : s.printer;
  data.outputFile = s.outputFile;
  data.paperName = s.paper;
  data.landscape = s.landscape ? 1 : 0;
  data.copies = s.copies < 1 ? 1 : s.copies;
  data.pageRangeChosen = s.pageRange ? 1 : 0;
  data.fromPage = s.pageRange ? s.fromPage : 1;
  data.toPage = s.pageRange ? s.toPage : 0;  // 0: to the last page
  // The old printer is released with its replacement.
  data.device = std::make_unique<PRINTERDEVICE>(s);
}

int FRAMEPRINTSERVICES::RunPrintDialog(PRINTDIALOGDATA& data) {
  plat::PrintSettings s = SettingsFromRecord(data);
  int setup = (data.flags & kPrintDlgSetup) ? 1 : 0;
  // Without the common dialog the default printer's settings stand.
  int chosen = choose ? choose(s, setup) : 1;
  if (!chosen) {
    // Cancelling leaves the record's choices as they were but drops its printer device, so
    // data.device is null after a return of 0.
    data.device.reset();
    return 0;
  }
  RecordFromSettings(s, data);
  return 1;
}

void FRAMEPRINTSERVICES::RunPreview(PRINTJOB& job) {
  ++previewsRun;
  // The show-while-printing window goes before the modal preview starts; clearing live keeps
  // PreviewClose and the destructor from deleting it again.
  if (live) {
    delete live;
    live = nullptr;
  }
  RunPagePreview(job);
}

void FRAMEPRINTSERVICES::PreviewOpen(PRINTJOB& job) {
  delete live;
  live = new PREVIEWDIALOG(&job);
}

void FRAMEPRINTSERVICES::PreviewClose(PRINTJOB& job) {
  // A later PreviewOpen replaces live, so a close from an earlier job must not take down the newer
  // job's window.
  if (live && live->job == &job) {
    delete live;
    live = nullptr;
  }
}

void FRAMEPRINTSERVICES::PreviewShowPage(PRINTJOB&, int entry) {
  ++previewPagesShown;
  if (live) live->PaintPage(entry);
}

const plat::Bitmap* FRAMEPRINTSERVICES::PageBitmap(int bitmapId) { return ProgramBitmap(bitmapId); }
