// What the print engine needs from the rest of the program: the project a
// report belongs to, message boxes, the status strip, the print dialogs,
// the page preview's window and the program's bitmaps. The program installs its own services; the
// default ones record every message so tests can read them back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/print_device.h"

namespace plat {
class Bitmap;
}

class PRINTJOB;
struct PRINTERDEFAULTS;

// The project a report prints for.
class PRINTPROJECT {
 public:
  virtual ~PRINTPROJECT() = default;
  virtual std::string JobCode() const = 0;
  virtual std::string Folder() const = 0;  // project folder, ends in a separator
  virtual std::string Title() const = 0;
  virtual std::string SubTitle() const = 0;
  virtual std::string Location() const = 0;
  virtual std::string BidCurrency() const = 0;
  virtual std::string Estimator() const = 0;
  virtual std::string SectionName(int section) const = 0;
  virtual int PreviewChoice() const = 0;     // 0 print, 1 preview
  virtual int GenerateCsvFile() const = 0;   // "Generate CSV File"
  virtual std::string CsvFileName() const = 0;
};

// The shared print-dialog state: the chosen printer and its page range,
// copies and paper.
struct PRINTDIALOGDATA {
  std::unique_ptr<PRINTDEVICE> device;  // none until a dialog chose a printer
  int flags = 0;
  int fromPage = 1;
  int toPage = 9999;
  int minPage = 1;
  int maxPage = 9999;
  int copies = 1;
  int pageRangeChosen = 0;
  std::string paperName = "A4";
  int landscape = 0;
  std::string outputFile;  // PDF file the user named, or empty for a queue
  std::string queue;       // CUPS destination, or empty for a PDF file
};

inline constexpr int kPrintDlgReturnDC = 0x100;
inline constexpr int kPrintDlgPageNums = 0x2;
inline constexpr int kPrintDlgSetup = 0x40;

class PRINTSERVICES {
 public:
  virtual ~PRINTSERVICES() = default;
  // Message texts: commas separate the lines.
  virtual void ErrorBox(const char* text);
  virtual void InfoBox(const char* text);
  virtual void ShowStatus(const char* text, int line);
  virtual void ShowReady();
  // The status box of a print run ("Printing Progress").
  virtual void StatusOpen(const char* text);
  virtual void StatusPage(int page, int line);
  virtual void StatusClose();
  virtual void YieldToUser() {}
  virtual void RecordTopmost() {}
  virtual std::string CompanyName() { return ""; }
  // Runs the print dialog (or the set-up dialog with kPrintDlgSetup) on the
  // record; non-zero when the user chose to print. Sets data.device.
  virtual int RunPrintDialog(PRINTDIALOGDATA& data);
  // Shows the preview pages of the job until the user finishes.
  virtual void RunPreview(PRINTJOB& job);
  // Show while printing: the preview window opens at the start of the
  // document and shows each page as it is finished.
  virtual void PreviewOpen(PRINTJOB& job);
  virtual void PreviewShowPage(PRINTJOB& job, int entry);
  // The job has ended: its window goes (it points at the job).
  virtual void PreviewClose(PRINTJOB& job);
  // The PDF file printer asks for the file when a document starts; 0 when
  // the user cancels. An empty path leaves the document's own name.
  virtual int AskOutputFile(const char* docName, std::string& path);
  // The printer defaults dialog on the record; it stores the choices.
  virtual void RunPrinterDefaultsDialog(PRINTERDEFAULTS& defaults);
  // The program's bitmap of that id for a page's picture, owned by the
  // services; null draws no picture.
  virtual const plat::Bitmap* PageBitmap(int bitmapId);

  std::vector<std::string> messages;  // "error: ...", "info: ..."
  std::vector<std::string> status;
  std::unique_ptr<PRINTDEVICE> nextDevice;  // given by the next dialog
  int dialogResult = 1;
  int dialogsRun = 0;
  int previewsRun = 0;
  int previewPagesShown = 0;
  int defaultsDialogsRun = 0;
  std::vector<int> bitmapsAsked;
};

PRINTSERVICES& PrintServices();
// Installs the program's services (none: the recording default).
void SetPrintServices(PRINTSERVICES* services);
