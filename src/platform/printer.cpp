// Printer list, papers and page geometry, and submission to CUPS; see
// printer.h.
#include "platform/printer.h"

#include <cups/cups.h>
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace plat {
namespace {

// Turns CUPS destinations and the system paper into printer descriptions and print settings, works
// out sheet geometry in device units, and hands finished PDF files to a queue.
// DefaultPrintSettings draws on DefaultPrinter, which picks from ListPrinters; the chosen printer
// and paper then travel as plain names, and PaperOf and SubmitToCups resolve them again at the
// time of use. Papers come from the one table in PaperSizes, whose first entry is the fallback
// when a name is missing or unknown.
const PaperSize* PaperFromSystem() {
  // The system's default paper, as libpaper keeps it.
  if (FILE* f = std::fopen("/etc/papersize", "r")) {
    char line[64];
    const PaperSize* found = nullptr;
    // Comment and blank lines are skipped, and the first other line decides: a word the paper
    // table does not hold ends the search, and the first table entry is used.
    while (!found && std::fgets(line, sizeof line, f)) {
      char word[32] = {};
      if (line[0] == '#' || std::sscanf(line, "%31s", word) != 1) continue;
      found = FindPaper(word);
      if (!found) break;
    }
    std::fclose(f);
    if (found) return found;
  }
  return &PaperSizes()[0];
}

// Rounds to the nearest unit: 210 mm / 25.4 * 300 = 2480.3 gives 2480, and 297 mm gives 3507.9, so
// 3508.
int DeviceUnits(double mm) { return static_cast<int>(std::lround(mm / 25.4 * kPrinterDpi)); }

PrinterInfo FromDest(const cups_dest_t& d) {
  PrinterInfo p;
  p.name = d.name;
  // SubmitToCups splits the name at its first slash to get queue and instance back, so both places
  // must keep this form.
  if (d.instance) p.name += std::string("/") + d.instance;
  const char* info = cupsGetOption("printer-info", d.num_options, d.options);
  p.description = (info && *info) ? info : p.name;
  p.isDefault = d.is_default != 0;
  const char* type = cupsGetOption("printer-type", d.num_options, d.options);
  // Without a printer-type option the colour flag keeps its default, true.
  if (type) p.colour = (std::strtoul(type, nullptr, 10) & CUPS_PRINTER_COLOR) != 0;
  const char* media = cupsGetOption("media", d.num_options, d.options);
  const PaperSize* paper = media ? FindPaper(media) : nullptr;
  p.paper = (paper ? paper : PaperFromSystem())->formName;
  return p;
}

}  // namespace

// A4 must stay first, because entry 0 serves as the fallback. The table is built once and never
// changed, so pointers into it stay valid.
const std::vector<PaperSize>& PaperSizes() {
  static const std::vector<PaperSize> papers = {
      {"A4", "iso_a4_210x297mm", 210.0, 297.0},
      {"Letter", "na_letter_8.5x11in", 215.9, 279.4},
      {"Legal", "na_legal_8.5x14in", 215.9, 355.6},
      {"A3", "iso_a3_297x420mm", 297.0, 420.0},
      {"A5", "iso_a5_148x210mm", 148.0, 210.0},
      {"Executive", "na_executive_7.25x10.5in", 184.15, 266.7},
  };
  return papers;
}

const PaperSize* FindPaper(std::string_view name) {
  // A string_view need not end in a null byte, which strcasecmp relies on, hence the copy.
  std::string n(name);
  for (const PaperSize& p : PaperSizes())
    if (strcasecmp(n.c_str(), p.formName) == 0 || strcasecmp(n.c_str(), p.cupsMedia) == 0) return &p;
  return nullptr;
}

std::vector<PrinterInfo> ListPrinters() {
  std::vector<PrinterInfo> list;
  PrinterInfo file;
  file.name = kPdfFilePrinterName;
  file.description = "Save as a PDF file";
  file.isPdfFile = true;
  file.paper = PaperFromSystem()->formName;
  // Added whatever CUPS answers, so the list is never empty and DefaultPrinter can take its front.
  list.push_back(file);

  cups_dest_t* dests = nullptr;
  int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  for (int i = 0; i < n; ++i) list.push_back(FromDest(dests[i]));
  cupsFreeDests(n, dests);
  return list;
}

PrinterInfo DefaultPrinter() {
  std::vector<PrinterInfo> list = ListPrinters();
  for (const PrinterInfo& p : list)
    if (p.isDefault) return p;
  return list.front();
}

PrintSettings DefaultPrintSettings() {
  PrinterInfo p = DefaultPrinter();
  PrintSettings s;
  s.printer = p.name;
  s.paper = p.paper;
  s.colour = p.colour;
  return s;
}

bool IsPdfFilePrinter(const PrintSettings& s) { return s.printer == kPdfFilePrinterName; }

const PaperSize& PaperOf(const PrintSettings& s) {
  const PaperSize* p = FindPaper(s.paper);
  return p ? *p : PaperSizes()[0];
}

PrinterGeometry GeometryOf(const PrintSettings& s) {
  const PaperSize& paper = PaperOf(s);
  PrinterGeometry g;
  g.sheetWidth = DeviceUnits(paper.widthMm);
  g.sheetHeight = DeviceUnits(paper.heightMm);
  if (s.landscape) std::swap(g.sheetWidth, g.sheetHeight);
  // The margin comes off both sides: A4 portrait, 2480 by 3508, leaves 2330 by 3358, and landscape
  // leaves 3358 by 2330.
  g.printableWidth = g.sheetWidth - 2 * kPrinterMargin;
  g.printableHeight = g.sheetHeight - 2 * kPrinterMargin;
  return g;
}

int PrinterColours(const PrintSettings& s) { return s.colour ? 256 : 2; }

int SubmitToCups(const PrintSettings& s, const std::string& pdfHostPath, const std::string& title,
                 std::string* error) {
  std::string queue = s.printer;
  std::string instance;
  if (size_t slash = queue.find('/'); slash != std::string::npos) {
    instance = queue.substr(slash + 1);
    queue.resize(slash);
  }
  int numOptions = 0;
  cups_option_t* options = nullptr;
  // The queue's own saved options first; the dialog's choices override them.
  if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str())) {
    // cupsAddOption keeps its own copies of name and value, so the destination can be freed right
    // after the loop.
    for (int i = 0; i < dest->num_options; ++i)
      numOptions = cupsAddOption(dest->options[i].name, dest->options[i].value, numOptions, &options);
    cupsFreeDests(1, dest);
  }
  char copies[16];
  std::snprintf(copies, sizeof copies, "%d", s.copies < 1 ? 1 : s.copies);
  numOptions = cupsAddOption("copies", copies, numOptions, &options);
  numOptions = cupsAddOption("media", PaperOf(s).cupsMedia, numOptions, &options);
  // The pages already have the sheet's orientation; saying it as well lets
  // the queue pick the paper the right way round instead of guessing.
  numOptions = cupsRemoveOption("landscape", numOptions, &options);
  // In IPP, 3 means portrait and 4 landscape.
  numOptions = cupsAddOption("orientation-requested", s.landscape ? "4" : "3", numOptions, &options);
  int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.c_str(), pdfHostPath.c_str(), title.c_str(), numOptions, options);
  cupsFreeOptions(numOptions, options);
  if (job <= 0) {
    if (error) *error = "Cannot print on " + s.printer + ": " + cupsLastErrorString();
    return 0;
  }
  return job;
}

}  // namespace plat
