// The printers the program can print on and the settings of the one it uses.
// CUPS destinations are listed through libcups; besides them there is always
// the PDF file "printer", which writes the document to a file the user
// names, so that printing and the page preview work with no CUPS server at
// all. Every printer has the same fixed device resolution, so the page
// geometry the reports compute from it is the same on every machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>


namespace plat {

// Device units per inch of every printer, and the unprintable edge of the
// sheet on each side: device (0, 0) is the top left corner of the printable
// area, a quarter inch in from the corner of the sheet.
inline constexpr int kPrinterDpi = 300;
inline constexpr int kPrinterMargin = 75;

inline constexpr char kPdfFilePrinterName[] = "PDF file";

struct PaperSize {
  const char* formName;   // as the program reads it back ("A4", "Letter")
  const char* cupsMedia;  // the media name CUPS knows it by
  double widthMm;
  double heightMm;
};

// The papers offered: A4, Letter, Legal, A3, A5, Executive.
const std::vector<PaperSize>& PaperSizes();
// The paper whose form name or CUPS media name is `name` (letter case
// ignored), or null.
const PaperSize* FindPaper(std::string_view name);

struct PrinterInfo {
  std::string name;         // the CUPS queue, or kPdfFilePrinterName
  std::string description;  // for dialogs: the queue's description, or the name
  bool isPdfFile = false;
  bool isDefault = false;   // the system's default destination
  bool colour = true;
  std::string paper;        // form name of its default paper
};

// The PDF file printer first, then the CUPS destinations in the order libcups
// gives them. With no CUPS server only the PDF file printer is listed.
std::vector<PrinterInfo> ListPrinters();
// The CUPS default destination when there is one, else the PDF file printer.
PrinterInfo DefaultPrinter();

// What the print and print set-up dialogs choose: the printer, its paper and
// orientation, the page range and the copies.
struct PrintSettings {
  std::string printer = kPdfFilePrinterName;
  std::string paper = "A4";  // form name; an unknown one prints on A4
  bool landscape = false;
  bool colour = true;
  int copies = 1;
  bool pageRange = false;  // false: all pages
  int fromPage = 1;
  int toPage = 9999;
  int minPage = 1;
  int maxPage = 9999;
  std::string outputFile;  // PDF file printer: the file to write (program path)
};

// The default printer with its default paper, portrait, one copy, all pages.
PrintSettings DefaultPrintSettings();

bool IsPdfFilePrinter(const PrintSettings& s);

// The paper the settings print on (A4 when the form name is unknown).
const PaperSize& PaperOf(const PrintSettings& s);

// The whole sheet and its printable area in device units, oriented as the
// settings say; the printable area starts kPrinterMargin in from the sheet's
// top left corner.
struct PrinterGeometry {
  int sheetWidth = 0;
  int sheetHeight = 0;
  int printableWidth = 0;   // the horizontal resolution the program reads
  int printableHeight = 0;  // the vertical resolution
  int offsetX = kPrinterMargin;
  int offsetY = kPrinterMargin;
};
PrinterGeometry GeometryOf(const PrintSettings& s);

// Colours the device reports: 256 for a colour printer, 2 for black and
// white (the program prints in colour when more than 2 are reported).
int PrinterColours(const PrintSettings& s);

// Sends a finished PDF file to a CUPS queue with the copies, paper and
// orientation of the settings. Returns the job id (> 0), or 0 with *error
// saying why.
int SubmitToCups(const PrintSettings& s, const std::string& pdfHostPath, const std::string& title,
                 std::string* error);

}  // namespace plat
