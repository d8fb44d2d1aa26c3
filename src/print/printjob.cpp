// Print and preview runs: page geometry, page range, the preview store and
// the CSV print file.
#include "print/printjob.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/strings.h"
#include "platform/files.h"
#include "print/csv_print_file.h"
#include "print/print_device.h"
#include "print/print_services.h"
#include "print/printer.h"
#include "print/printer_defaults.h"

// Carries a report from StartDoc through its pages to End, either printing on the device or
// filling the preview store. StartDoc gets the printer and derives line height, character width,
// margins and lines per page. StartPage raises CountedPages for a page in range and EndPage prints
// the page or stores a clone at that index, so stored pages begin at entry 1. Once Abandon has
// been called, pages neither start nor end, but End must still run to close the status box,
// preview, CSV file and document.
PAGE* PreviewPages[kPreviewSlots] = {};
int CountedPages = 0;
int PreviewPrintableWidth = 0;
int PreviewPageHeight = 0;

PRINTJOB::PRINTJOB(PRINTPROJECT* proj, int cpl, int showWhile)
    : showWhilePrinting(showWhile), charsPerLine(cpl), project(proj) {
  // A job without a project prints rather than previews.
  preview = project ? project->PreviewChoice() : 0;
  // The helpers' texts, in English whatever the locale.
  std::snprintf(dateText, sizeof dateText, "%s", GetDateText());
  std::snprintf(timeText, sizeof timeText, "%s", GetTimeText());
  if (project && project->GenerateCsvFile() && !project->CsvFileName().empty()) {
    csvPath = CsvPrintPath(project->Folder(), project->CsvFileName());
    // The path stays empty after a refused name, so CsvFile returns null and the report runs on
    // without a CSV file.
    if (csvPath.empty()) {
      const std::string name = project->CsvFileName();
      char msg[400];
      if (name.size() > kCsvNameSize)
        std::snprintf(msg, sizeof msg, "CSV file name '%.40s...' is longer than %zu characters,No CSV file is written",
                      plat::PrintableName(name).c_str(), kCsvNameSize);
      else
        std::snprintf(msg, sizeof msg, "CSV file name '%s' is not a plain file name,No CSV file is written",
                      plat::PrintableName(name).c_str());
      PrintServices().ErrorBox(msg);
    }
  }
}

PRINTJOB::~PRINTJOB() {
  // A job left without its end still takes its window with it.
  if (showWhilePrinting) PrintServices().PreviewClose(*this);
}

// The file object is made at the first request and reused after that. Callers must expect null:
// without a path, in a preview that does not ask for CSV, or once the file has failed.
CSVPRINTFILE* PRINTJOB::CsvFile() {
  if (csvPath.empty() || (preview && !csvInPreview)) return nullptr;
  if (!csv) csv = std::make_unique<CSVPRINTFILE>(csvPath);
  return csv->Failed() ? nullptr : csv.get();
}

// Only the first message is shown; later calls leave the job abandoned without another box.
void PRINTJOB::Abandon(const char* message) {
  if (!abandoned) PrintServices().ErrorBox(message);
  abandoned = 1;
}

int PRINTJOB::SetCharsPerLine(int n) {
  if (n <= 0 || printableWidth - leftMargin <= 0) {
    Abandon("The report has no printable columns,Check the column widths and margins");
    return 0;
  }
  charsPerLine = n;
  // Unlike the whole number StartDoc works out, this width keeps its fraction: 1920 units for 100
  // characters give 19.2.
  charWidth = static_cast<double>(printableWidth - leftMargin) / n;
  return 1;
}

// Shrinks the type until an average character plus one unit fits charWidth, or the smallest height
// is reached. The result is kept in fittedFont, with the caller's type in fittedFrom, and font is
// pointed at it.
void PRINTJOB::FitFontToLine() {
  if (!dc || !font || charWidth <= 0.0) return;
  // A layout after one that was fitted starts again from the caller's type,
  // so a narrow report after a wide one is not printed small.
  const FONTREC base = font == &fittedFont ? fittedFrom : *font;
  FONTREC fitted = base;
  // Never above the base height, so type that is already smaller than the limit is not enlarged.
  const int floor = std::max(1, std::min(smallestFontHeight, std::abs(base.height)));
  for (int guard = 0; guard < 64; ++guard) {
    SelectFontRecord(*dc, fitted, 1.0);
    const int ave = dc->Metrics().aveCharWidth;
    const int height = std::abs(fitted.height);
    // The columns are sized in characters of ave + 1 (see CELL::FitWidth).
    if (ave + 1 <= charWidth || height <= floor) break;
    // Height 20 with width 8 and an average of 9 gives 20 * 8 / 10 = 16. The upper bound of height
    // - 1 makes every pass shrink the type, and the break above ensures that floor does not exceed
    // it.
    const int smaller = std::clamp(static_cast<int>(height * charWidth / (ave + 1)), floor, height - 1);
    // Keeps the sign of the height, as the record may store it negative.
    fitted.height = fitted.height < 0 ? -smaller : smaller;
  }
  SelectFontRecord(*dc, base, 1.0);
  // A job already on fittedFont is updated even when nothing had to shrink, which brings it back
  // to full size.
  if (font == &fittedFont || fitted.height != base.height) {
    fittedFrom = base;
    fittedFont = fitted;
    font = &fittedFont;
  }
}

// Tells how many columns fit at the given height, or at the font's own if that is smaller: a room
// of 1900 units and an average width of 18 give 1900 / 19 = 100. It leaves that type selected on
// the device.
int PRINTJOB::MostCharsPerLine(int smallestHeight) {
  if (!dc || !font) return 0;
  FONTREC f = font == &fittedFont ? fittedFrom : *font;
  if (std::abs(f.height) > smallestHeight) f.height = f.height < 0 ? -smallestHeight : smallestHeight;
  SelectFontRecord(*dc, f, 1.0);
  const int ave = dc->Metrics().aveCharWidth;
  const int room = printableWidth - leftMargin;
  return ave >= 0 && room > 0 ? room / (ave + 1) : 0;
}

void PRINTJOB::MoveToCell(int c, int l) {
  column = static_cast<int16_t>(c);
  line = static_cast<int16_t>(l);
}

// Works out the geometry and opens the document only while started is 0; a further call before End
// just resets the page number and sheet prefix and opens the status box and preview again. Returns
// 0 if there is no printer, no room on the page or no document.
int PRINTJOB::StartDoc(int showStatus) {
  const PRINTERDEFAULTS& d = PrinterDefaults();
  if (!started) {
    dc = PRINTER::GetDC();
    if (!dc) return 0;
    printableWidth = dc->HorzRes() - 10;
    fromPage = PRINTER::GetFromPage();
    toPage = PRINTER::GetToPage();
    copies = PRINTER::GetCopies();
    // A last page of 0 means no upper limit in practice.
    if (toPage == 0) toPage = 29999;
    dc->SetCopies(copies < 1 ? 1 : copies);
    CountedPages = 0;
    pageHeight = dc->VertRes();
    PreviewPrintableWidth = printableWidth;
    PreviewPageHeight = pageHeight;
    if (!font) font = &d.generalFont;
    FONTREC f = *font;
    SelectFontRecord(*dc, f, 1.0);
    FONTMETRICS m = dc->Metrics();
    lineHeight = m.height + m.externalLeading;
    // The margin is counted in characters beside the report's own: 96 characters and a margin of 4
    // on 2000 units give 2000 / 100 = 20 units each. Whole division yields 0 when there is no
    // room.
    int divisor = charsPerLine + d.leftMargin;
    int cw = divisor > 0 ? printableWidth / divisor : 0;
    // A margin the user typed too large is named, so it can be found and
    // put right in the printer defaults.
    char why[200];
    // Blames the margin only if the line would fit without it. This must come before the general
    // test below, which would catch the same case with a vaguer message.
    if (lineHeight > 0.0 && cw <= 0 && d.leftMargin > 0 && charsPerLine > 0 && printableWidth / charsPerLine > 0) {
      std::snprintf(why, sizeof why,
                    "The left margin of %d characters leaves no room on the page,Set a smaller Left Margin in the "
                    "printer defaults",
                    static_cast<int>(d.leftMargin));
      PrintServices().ErrorBox(why);
      return 0;
    }
    if (lineHeight <= 0.0 || cw <= 0) {
      PrintServices().ErrorBox("The report has no printable columns,Check the printer font and margins");
      return 0;
    }
    charWidth = cw;
    double lines = pageHeight / lineHeight - d.topMargin;
    if (lines < 1.0 && d.topMargin > 0 && pageHeight / lineHeight >= 1.0) {
      std::snprintf(
          why, sizeof why,
          "The top margin of %d lines leaves no room on the page,Set a smaller Top Margin in the printer defaults",
          static_cast<int>(d.topMargin));
      PrintServices().ErrorBox(why);
      return 0;
    }
    if (lines < 1.0) {
      PrintServices().ErrorBox("The printer font is taller than the page,Choose a smaller font or margins");
      return 0;
    }
    // A page of 3300 units with lines of 50 and a top margin of 2 gives 66 - 2 = 64 lines.
    linesPerPage = static_cast<int>(lines);
    if (linesPerPage > 150) {
      linesPerPage = 149;
      // Stretches the lines so that 149 of them and the top margin fill the page: 3020 units with
      // a margin of 2 give 20 each. topMargin is computed later because it needs this height.
      lineHeight = static_cast<double>(pageHeight) / (149 + d.topMargin);
    }
    started = 1;
    if (!preview) {
      int begun = dc->StartDoc(docName);
      if (begun <= 0) {
        // Lets a later StartDoc begin afresh. A cancel, which gives -1, passes without a message.
        started = 0;
        if (begun == 0) ReportNotStarted(*dc);
        return 0;
      }
      docStarted = 1;
    }
    leftMargin = static_cast<int16_t>(d.leftMargin * charWidth);
    topMargin = static_cast<int16_t>(d.topMargin * lineHeight);
  }
  pageNumber = 0;
  sheetPrefix[0] = 0;
  if (showStatus) {
    PrintServices().StatusOpen("Printing Progress");
    statusOpen = 1;
  }
  previewShown = 0;
  if (showWhilePrinting) {
    PrintServices().PreviewOpen(*this);
    previewShown = 1;
  }
  PrinterDefaults().colourPrinting = dc->NumColours() > 2 ? 1 : 0;
  return 1;
}

// Lays out on the page passed in, or on a new PAGE when given null. Returns null once the job is
// abandoned.
PAGE* PRINTJOB::StartPage(PAGE* page) {
  if (abandoned) return nullptr;
  if (page) {
    currentPage = page;
  } else {
    PAGE* fresh = new (std::nothrow) PAGE(this);
    if (!fresh) {
      Abandon("Out of Memory during Printing");
      return nullptr;
    }
    currentPage = fresh;
  }
  column = line = 0;
  ++pageNumber;
  // Pages outside the range are still numbered and laid out, but not counted, which keeps the
  // preview store free of gaps.
  if (InRange()) ++CountedPages;
  if (statusOpen) PrintServices().StatusPage(pageNumber, currentPage->currentListRow);
  if (!preview) {
    // Printing to paper needs the printer's device; only a preview runs without.
    assert(dc);
    if (InRange()) dc->StartPage();
  } else if (CountedPages >= kPreviewSlots && !previewLimitShown) {
    PrintServices().ErrorBox("Maximum number of Preview Pages,has been exceeded");
    previewLimitShown = 1;
  }
  MoveToCell(0, 0);
  return currentPage;
}

void PRINTJOB::EndPage() {
  if (abandoned || !currentPage) return;
  // Set before the range check, so skipped pages get their number too.
  currentPage->SetSheetNumber(pageNumber);
  if (!InRange()) return;
  if (!preview) {
    currentPage->Output(*dc, 1.0, 1.0, 1);
    dc->EndPage();
    ++pagesPrinted;
  } else if (CountedPages < kPreviewSlots) {
    // The store holds entries 1..999; later pages are laid out, not kept.
    PAGE* copy = currentPage->Clone();
    if (!copy) {
      Abandon("Out of Memory during Printing");
      return;
    }
    assert(CountedPages >= 0);
    // The store owns its clones, so a page left in this slot is freed before it is replaced.
    delete PreviewPages[CountedPages];
    PreviewPages[CountedPages] = copy;
    if (csvInPreview) currentPage->WriteCsvLines(1);
  }
  if (showWhilePrinting && CountedPages < kPreviewSlots && PreviewPages[CountedPages])
    PrintServices().PreviewShowPage(*this, CountedPages);
}

// The same PAGE object is laid out again for the next page, which is why EndPage has to store a
// clone.
void PRINTJOB::NextPage() {
  EndPage();
  StartPage(currentPage);
}

PAGE* PRINTJOB::PageBreak() {
  if (abandoned || !currentPage) return nullptr;
  NextPage();
  // EndPage may have abandoned the job when no clone could be made.
  if (abandoned) return nullptr;
  PAGE* p = currentPage;
  if (p->listTable) {
    p->ClearListCells(p->listTable, p->columnCount);
    p->ResetListCells(p->listTable, p->columnCount);
  }
  p->currentListRow = 0;
  return p;
}

void PRINTJOB::ClosePreviewStore() {
  for (int i = 0; i < kPreviewSlots; ++i) {
    delete PreviewPages[i];
    // Emptied so that neither EndPage nor another call here frees the page twice.
    PreviewPages[i] = nullptr;
  }
}

namespace {
void ReportWithReason(const char* what, PRINTDEVICE& device) {
  char msg[400];
  const char* why = device.LastError();
  // The comma puts the reason on its own line in the box; it is left out when the device gives
  // none.
  std::snprintf(msg, sizeof msg, "%s%s%.300s", what, why[0] ? "," : "", why);
  PrintServices().ErrorBox(msg);
}
}  // namespace

void PRINTJOB::ReportNotStarted(PRINTDEVICE& device) {
  ReportWithReason("The printer could not start the document", device);
}

void PRINTJOB::ReportUndelivered(PRINTDEVICE& device) {
  ReportWithReason("The printer could not finish the document", device);
}

int PRINTJOB::End() {
  // Limits the count to the last slot, as pages beyond it were counted but not kept.
  int stored = CountedPages < kPreviewSlots ? CountedPages : kPreviewSlots - 1;
  if (CountedPages == 0 && !abandoned) PrintServices().InfoBox("No PAGES resulted from Print Selections");
  if (statusOpen) {
    PrintServices().StatusClose();
    statusOpen = 0;
  }
  if (preview && stored > 0 && !abandoned) {
    previewShown = 1;
    PrintServices().RunPreview(*this);
  }
  // The window closes before the store is emptied, since the pages it shows are freed next.
  if (showWhilePrinting) PrintServices().PreviewClose(*this);
  ClosePreviewStore();
  // The file takes its name only for a report that ran to its end.
  if (csv && csv->Close(abandoned ? 0 : 1)) csvWritten = csvPath;
  csv.reset();
  csvPath.clear();
  // Set only after the device accepted the document, so dc exists here and a preview skips this
  // step.
  if (docStarted) {
    // A report that was abandoned on the way delivers none of its pages.
    if (abandoned) dc->AbortDoc();
    else if (!dc->EndDoc()) ReportUndelivered(*dc);
    docStarted = 0;
  }
  // The next StartDoc fetches the printer and works out the geometry again.
  started = 0;
  PrintServices().ShowReady();
  return 1;
}
