// The print engine's services in the running program: message boxes, the
// status strip and its "Printing Progress" box, the page preview window, and
// the print dialogs, which choose a printer (the PDF file printer or a CUPS
// queue) and make the printer device for it, and the program's bitmaps.
#pragma once

#include "platform/printer.h"
#include "print/print_services.h"

class STATUS;
class PREVIEWDIALOG;

class FRAMEPRINTSERVICES : public PRINTSERVICES {
 public:
  // The common print dialog: edits the settings (setup: the print set-up
  // dialog); non-zero when the user chose Print or OK.
  using CHOOSEPRINTER = int (*)(plat::PrintSettings& settings, int setup);

  explicit FRAMEPRINTSERVICES(CHOOSEPRINTER choose = nullptr) : choose(choose) {}
  ~FRAMEPRINTSERVICES() override;

  void ErrorBox(const char* text) override;
  void InfoBox(const char* text) override;
  void ShowStatus(const char* text, int line) override;
  void ShowReady() override;
  void StatusOpen(const char* text) override;
  void StatusPage(int page, int line) override;
  void StatusClose() override;
  void YieldToUser() override;
  void RecordTopmost() override;
  int RunPrintDialog(PRINTDIALOGDATA& data) override;
  void RunPreview(PRINTJOB& job) override;
  void PreviewOpen(PRINTJOB& job) override;
  void PreviewClose(PRINTJOB& job) override;
  void PreviewShowPage(PRINTJOB& job, int entry) override;
  const plat::Bitmap* PageBitmap(int bitmapId) override;

  CHOOSEPRINTER choose;

 private:
  STATUS* status = nullptr;
  PREVIEWDIALOG* live = nullptr;  // show-while-printing window
};

// The settings a dialog starts from, taken from the shared record.
plat::PrintSettings SettingsFromRecord(const PRINTDIALOGDATA& data);
// The dialog's choice back into the record, with a printer device for it.
void RecordFromSettings(const plat::PrintSettings& s, PRINTDIALOGDATA& data);
