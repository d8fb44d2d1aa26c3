// Recording defaults of the print engine's services.
#include "print/print_services.h"

#include <cstdio>

#include "print/print_device.h"

// Stands in for a user interface: messages and status texts go into vectors, dialogs and previews
// are only counted, and the dialog's answer comes from fields set beforehand. PrintServices hands
// out this recording object until SetPrintServices installs another.
void PRINTSERVICES::ErrorBox(const char* text) { messages.push_back(std::string("error: ") + text); }
void PRINTSERVICES::InfoBox(const char* text) { messages.push_back(std::string("info: ") + text); }
void PRINTSERVICES::ShowStatus(const char* text, int line) {
  status.push_back(std::to_string(line) + ": " + text);
}
void PRINTSERVICES::ShowReady() { status.push_back("ready"); }
void PRINTSERVICES::StatusOpen(const char* text) { ShowStatus(text, 1); }
// Goes through the virtual ShowStatus, so an override of that method receives the page texts too.
void PRINTSERVICES::StatusPage(int page, int line) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Page %d :: Line %d", page, line);
  ShowStatus(buf, 3);
}
void PRINTSERVICES::StatusClose() { ShowReady(); }

// A zero dialogResult acts as a cancel and drops the device. nextDevice is moved out on use, so a
// later run keeps the device already in the record.
int PRINTSERVICES::RunPrintDialog(PRINTDIALOGDATA& data) {
  ++dialogsRun;
  if (!dialogResult) {
    data.device.reset();
    return 0;
  }
  if (nextDevice) data.device = std::move(nextDevice);
  return data.device ? 1 : 0;
}

void PRINTSERVICES::RunPreview(PRINTJOB&) { ++previewsRun; }
int PRINTSERVICES::AskOutputFile(const char*, std::string&) { return 1; }
void PRINTSERVICES::PreviewOpen(PRINTJOB&) {}
void PRINTSERVICES::PreviewClose(PRINTJOB&) {}
void PRINTSERVICES::PreviewShowPage(PRINTJOB&, int) { ++previewPagesShown; }
void PRINTSERVICES::RunPrinterDefaultsDialog(PRINTERDEFAULTS&) { ++defaultsDialogsRun; }
const plat::Bitmap* PRINTSERVICES::PageBitmap(int bitmapId) {
  bitmapsAsked.push_back(bitmapId);
  return nullptr;
}

namespace {
PRINTSERVICES gRecording;
PRINTSERVICES* gCurrent = &gRecording;
}  // namespace

PRINTSERVICES& PrintServices() { return *gCurrent; }
// The pointer is kept without ownership: the services must outlive their use or be replaced first.
void SetPrintServices(PRINTSERVICES* services) { gCurrent = services ? services : &gRecording; }
