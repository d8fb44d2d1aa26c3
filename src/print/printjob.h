// One print or preview run: page geometry from the printer's metrics, the
// page range, pages printed as they are finished or kept for the preview,
// and the CSV print file of the project.
#pragma once

#include <memory>
#include <string>

#include "print/csv_print_file.h"
#include "print/page.h"
#include "print/print_font.h"

class PRINTDEVICE;
class PRINTPROJECT;

inline constexpr int kPreviewSlots = 1000;  // entry 0 unused

// Program-wide state of the one print run at a time.
extern PAGE* PreviewPages[kPreviewSlots];
extern int CountedPages;
extern int PreviewPrintableWidth;
extern int PreviewPageHeight;

class PRINTJOB {
 public:
  PRINTJOB(PRINTPROJECT* project, int charsPerLine, int showWhilePrinting);
  ~PRINTJOB();
  PRINTJOB(const PRINTJOB&) = delete;
  PRINTJOB& operator=(const PRINTJOB&) = delete;

  // 1 ready; 0 no printer, or a page the report cannot be laid out on
  // (message shown).
  int StartDoc(int showStatus);
  // The page to go on with; none after "Out of Memory during Printing".
  PAGE* StartPage(PAGE* page);
  void EndPage();
  int End();
  // Tell the user that the printer did not open or did not take the document.
  static void ReportNotStarted(PRINTDEVICE& device);
  static void ReportUndelivered(PRINTDEVICE& device);
  void NextPage();
  PAGE* PageBreak();
  // 1, or 0 when no column fits (message shown).
  int SetCharsPerLine(int n);
  // Makes the job's type small enough that a column of n characters of the
  // line holds n of them; a type that fits is kept as it is.
  void FitFontToLine();
  // The most characters of the layouts' size one line holds in the job's
  // type set no smaller than smallestHeight (a font height in 96 ppi units,
  // as the font records keep it; a smaller type the caller chose is kept).
  // 0 before the document is started.
  int MostCharsPerLine(int smallestHeight);
  void MoveToCell(int column, int line);

  // Set when a page's slots ran out or no page could be made: the report
  // stops and End finishes what was printed.
  int Abandoned() const { return abandoned; }
  void Abandon(const char* message);

  // The CSV print file when this run writes one (printing runs, and preview
  // runs that ask for it).
  CSVPRINTFILE* CsvFile();
  const std::string& CsvPath() const { return csvPath; }
  // After End: the CSV print file the run left in place, or empty.
  const std::string& CsvWritten() const { return csvWritten; }

  const char* DateText() const { return dateText; }
  const char* TimeText() const { return timeText; }

  int started = 0;
  int showWhilePrinting = 0;
  // A preview run writes its pages' lines into the CSV print file as a
  // printing run does (by default a preview writes none).
  int csvInPreview = 0;
  int previewLimitShown = 0;
  int column = 0, line = 0;
  int leftMargin = 0, topMargin = 0;
  int linesPerPage = 0;
  int charsPerLine = 0;
  int printableWidth = 0;
  int pageHeight = 0;
  int preview = 0;
  int pageNumber = 0;
  int fromPage = 1, toPage = 29999, copies = 1;
  double lineHeight = 0.0;
  double charWidth = 0.0;
  // While set: a layout's line is at least this many characters (the bands
  // of one wide print share one type), and FitFontToLine sets no type
  // smaller than this height.
  int minCharsPerLine = 0;
  int smallestFontHeight = 0;
  char sheetPrefix[50] = {};
  char dateText[16] = {};
  char timeText[10] = {};
  PRINTPROJECT* project = nullptr;
  const FONTREC* font = nullptr;
  // The type FitFontToLine made, and the one it was made from.
  FONTREC fittedFont, fittedFrom;
  PAGE* currentPage = nullptr;
  PRINTDEVICE* dc = nullptr;
  int statusOpen = 0;
  int previewShown = 0;
  int pagesPrinted = 0;
  const char* docName = "Tolvane II Document";

 private:
  int InRange() const { return pageNumber >= fromPage && pageNumber <= toPage; }
  void ClosePreviewStore();

  int abandoned = 0;
  int docStarted = 0;
  std::string csvPath;
  std::string csvWritten;
  std::unique_ptr<CSVPRINTFILE> csv;
};
