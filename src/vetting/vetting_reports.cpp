// The vetting reports: the dispatcher, the reports printed from worksheets,
// and the estimated-against-accepted and quotations column reports.
#include "vetting/vetting_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "print/page.h"
#include "print/print_device.h"
#include "print/print_numbers.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "ui/mainwindow.h"
#include "vetting/print_options.h"
#include "vetting/transfer.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"
#include "worksheet/ws_services.h"

namespace vetreports {

namespace {

REPORTHOOKS gDefaultHooks;
REPORTHOOKS* gHooks = nullptr;

// A package of the print range, read from the subcontract list in one pass.
struct PACKAGE {
  int Row = 0;
  std::string Code, Name;
};

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  return s.substr(a);
}

// The rows first..last of the list (the project's print range) with their
// code and name; empty when the list cannot be opened.
std::vector<PACKAGE> PackagesInRange(PROJECT& project) {
  std::vector<PACKAGE> out;
  SCLIST list(&project);
  if (!list.Open(RF_READ)) return out;
  const int first = std::max(1, project.VettingFirst);
  const int last = std::min(list.Rows, project.VettingLast);
  for (int r = first; r <= last; ++r)
    out.push_back(PACKAGE{r, Trimmed(list.PeekCell(r, 1)), Trimmed(list.PeekCell(r, 2))});
  list.Close();
  return out;
}

// The project's vetting sheet of a package, open for reading; null when
// it is missing or cannot be opened (left out without a message).
std::unique_ptr<VETSHEET> OpenSheet(PROJECT& project, const std::string& code) {
  auto sheet = std::make_unique<VETSHEET>(&project, code);
  if (!sheet->DataFileExists() || !sheet->Open(RF_READ)) return nullptr;
  return sheet;
}

void PutText(CELL& cell, const std::string& text) { CopyBounded(cell.text, sizeof cell.text, text.c_str()); }

CELL* ListCell(PAGE* page, int column, int line) {
  if (!page || column < 1 || column > static_cast<int>(page->listParts.size())) return nullptr;
  PAGEPART* part = page->listParts[static_cast<size_t>(column - 1)];
  if (!part || line < 0 || line >= part->CellCount()) return nullptr;
  return &part->Cell(line + 1);
}

// A report asked for a CSV copy writes it in the preview as well, and says
// where it is: the file is the project's, not beside the program.
void AskCsvCopy(PRINTJOB& job) { job.csvInPreview = 1; }
void TellCsvCopy(const PRINTJOB& job) {
  if (job.CsvWritten().empty()) return;
  Services().Inform("CSV File Complete,File = '" + job.CsvWritten() + "'");
}

int PrintableWidths(WS& sheet) {
  int sum = 0;
  for (int c = 1; c <= sheet.Parms.Columns(); ++c)
    if (sheet.Parms.printable[c]) sum += sheet.Parms.width[c];
  return sum;
}

// WS::Print of an open sheet: in the given job, or in a job of its own
// made as the worksheet print makes one (the sum of the printable widths, no
// status box), which also writes its CSV copy in the preview. The layout
// fits the type to the printable columns.
void PrintSheet(PROJECT& project, WS& sheet, PRINTJOB* job, const FONTREC& font, const char* title) {
  if (job) {
    sheet.Print(job, &font, title, 1, sheet.Rows, 0, project.PreviewChoice);
    return;
  }
  const int sum = PrintableWidths(sheet);
  // Without printable columns the print says so itself.
  if (sum <= 0) {
    sheet.Print(nullptr, &font, title, 1, sheet.Rows, 0, project.PreviewChoice);
    return;
  }
  PRINTJOB own(project.PrintProject(), sum, 0);
  own.preview = project.PreviewChoice;
  own.font = &font;
  AskCsvCopy(own);
  if (!own.StartDoc(0)) return;
  sheet.Print(&own, &font, title, 1, sheet.Rows, 0, project.PreviewChoice);
  own.End();
  TellCsvCopy(own);
}

// The frame the three column reports share: the job, its first page laid
// out with the estimate header, the wait state, and the end that prints or
// previews what was laid out. A stopped run says so and keeps an earlier
// CSV file rather than replacing it with a part.
class COLUMNREPORT {
 public:
  COLUMNREPORT(PROJECT& project, const FONTREC& font) {
    Hooks().CloseSheets(project);
    job = std::make_unique<PRINTJOB>(project.PrintProject(), 92, 0);
    job->font = &font;
    AskCsvCopy(*job);
  }
  ~COLUMNREPORT() { Finish(); }

  int Begin(const char* title, int columns, const char* titles, const char* widths, int first, int last) {
    if (!job->StartDoc(0)) return 0;
    page = job->StartPage(nullptr);
    if (!page) {
      job->End();
      return 0;
    }
    Services().StatusLine(1, title);
    Services().BeginWait();
    waiting = 1;
    heads.assign(static_cast<size_t>(columns), nullptr);
    lists.assign(static_cast<size_t>(columns), nullptr);
    if (!page->LayoutColumnReport(title, first, last, heads.data(), lists.data(), 1, columns, titles, widths, 0)) {
      laidOut = 0;
      return 0;
    }
    laidOut = 1;
    return 1;
  }
  PAGE* Page() { return job->currentPage ? job->currentPage : page; }
  int Lines() { return Page()->listRowsPerPage; }
  int Break() {
    PAGE* p = job->PageBreak();
    if (!p) return 0;
    page = p;
    return 1;
  }
  // One message through, then whether STOP was clicked.
  int Stopped() {
    Services().Yield();
    if (Services().AbortRequested()) stopped = 1;
    return stopped;
  }
  // The report's type, made small enough for its columns by the layout.
  const FONTREC& Font() const { return *job->font; }
  PAGEPART* Head(int column) { return heads[static_cast<size_t>(column - 1)]; }
  PAGEPART* List(int column) { return lists[static_cast<size_t>(column - 1)]; }
  PRINTJOB& Job() { return *job; }

  void Finish() {
    if (!job) return;
    if (page) {
      job->EndPage();
      if (job->currentPage == page) job->currentPage = nullptr;
      delete page;
      page = nullptr;
    }
    if (waiting) Services().EndWait();
    waiting = 0;
    if (stopped && !job->Abandoned()) {
      if (CSVPRINTFILE* csv = job->CsvFile()) csv->Close(0);
    }
    if (job->started || laidOut) job->End();
    TellCsvCopy(*job);
    job.reset();
    if (stopped) Services().Inform("The report was stopped,It lists only the packages done before STOP");
  }

 private:
  std::unique_ptr<PRINTJOB> job;
  PAGE* page = nullptr;
  std::vector<PAGEPART*> heads, lists;
  int waiting = 0, laidOut = 0, stopped = 0;
};

}  // namespace

REPORTHOOKS& Hooks() { return gHooks ? *gHooks : gDefaultHooks; }
void SetHooks(REPORTHOOKS* hooks) { gHooks = hooks; }

void REPORTHOOKS::CloseSheets(PROJECT& project) { ::CloseSheets(project); }

void REPORTHOOKS::RaiseMainWindow() {
  if (MainWindow) MainWindow->BringToTop();
}

void REPORTHOOKS::TransferAcceptedQuotes(PROJECT& project) { ::TransferAcceptedQuotes(&project); }

void REPORTHOOKS::PrintSummary(PROJECT& project) { project.PrintSummary(); }

int REPORTHOOKS::RunOptionsDialog(PROJECT& project) {
  PRINTOPTIONS options(&project);
  return options.Result;
}

int NamedRowRange(PROJECT& project, int& first, int& last) {
  SCLIST list(&project);
  if (!list.Open(RF_READ)) return 0;
  auto named = [&](int r) { return !Trimmed(list.PeekCell(r, 2)).empty(); };
  first = 1;
  while (first < list.Rows && !named(first)) ++first;
  last = list.Rows;
  while (last > first && !named(last)) --last;
  list.Close();
  return 1;
}

QUOTEORDER OrderQuotations(const double (&quotes)[10]) {
  // The table holds each quotation as the number formatter writes it, wide
  // enough for any value it writes (a fixed 20 characters cut the largest).
  constexpr int kStride = 48;
  char table[10 * kStride] = {};
  for (int k = 0; k < 10; ++k) CopyBounded(table + k * kStride, kStride, FormatNumber(quotes[k]));
  int index[10] = {};
  SortTable(table, kStride, 10, 1, index);
  QUOTEORDER out;
  while (out.SkippedZeros < 9 && quotes[index[out.SkippedZeros] - 1] == 0) ++out.SkippedZeros;
  for (int j = out.SkippedZeros; j < 10; ++j) out.Subbies.push_back(index[j]);
  return out;
}

}  // namespace vetreports

using vetreports::COLUMNREPORT;
using vetreports::Hooks;
using vetreports::ListCell;
using vetreports::OpenSheet;
using vetreports::PackagesInRange;
using vetreports::PutText;
using vetreports::Trimmed;

void PrintVettingReports(PROJECT& project, int item) {
  if (!project.VettingRangePreset) {
    int first = 0, last = 0;
    // Tried again next time when the list cannot be read now.
    if (vetreports::NamedRowRange(project, first, last)) {
      project.VettingFirst = first;
      project.VettingLast = last;
      project.VettingRangePreset = 1;
    }
  }
  if (item == 5) {
    PrinterSetup();
    return;
  }
  if (item == 6) project.PreviewChoice = 1;
  if (item == 7) project.PreviewChoice = 0;
  int result = Hooks().RunOptionsDialog(project);
  Hooks().RaiseMainWindow();
  if (result == 2) return;
  RunVettingReport(project, project.VettingReport);
  Hooks().RaiseMainWindow();
}

void RunVettingReport(PROJECT& project, int report) {
  switch (report) {
    case vetreports::kSubcontractList: PrintSubcontractList(project); break;
    case vetreports::kSubcontractorDetails: PrintSubcontractorDetails(project); break;
    case vetreports::kSubcontractBQs: PrintSubcontractBQs(project); break;
    case vetreports::kEstimatedAcceptedSummary: PrintEstimatedAcceptedSummary(project); break;
    case vetreports::kEstimatedAcceptedDetails: PrintEstimatedAcceptedDetails(project); break;
    case vetreports::kQuotationsSummary: PrintQuotationsSummary(project); break;
    case vetreports::kVettingSheetDetails: PrintVettingSheetDetails(project); break;
    case vetreports::kBidBill: PrintBidBill(project); break;
    default: break;
  }
}

// ---- reports printed from worksheets ----

namespace {

// The columns of a subcontractor whom no row names and who quoted nothing
// are left out of the list's print, in the open sheet only: empty columns
// would take pages of their own.
void LeaveOutUnusedSubbies(SCLIST& list) {
  for (int s = 1; s <= 10; ++s) {
    const int columns[] = {vetting::SubbyNameColumn(s), vetting::SubbyQuoteColumn(s), vetting::SubbyDiscountColumn(s)};
    if (columns[2] > list.Parms.Columns()) break;
    bool used = false;
    for (int r = 1; r <= list.Rows && !used; ++r)
      used = !Trimmed(list.PeekCell(r, columns[0])).empty() || !Trimmed(list.PeekCell(r, columns[1])).empty();
    if (!used)
      for (int c : columns) list.Parms.printable[c] = 0;
  }
}

// The same for a package's sheet: a subcontractor without a name and
// without an amount.
void LeaveOutUnusedSubbies(PROJECT& project, VETSHEET& sheet, const std::string& code) {
  SCLIST names(&project);
  for (int s = 1; s <= 10; ++s) {
    const int rate = sheet.SubbyRateColumn(s), amount = sheet.SubbyAmountColumn(s), tag = sheet.SubbyTagColumn(s);
    if (rate <= 0 || amount <= 0 || tag <= 0) continue;
    if (!Trimmed(names.GetSubbyName(code, s)).empty() || sheet.ColumnTotal(amount) != 0) continue;
    for (int c : {rate, amount, tag}) sheet.Parms.printable[c] = 0;
  }
}

}  // namespace

void PrintSubcontractList(PROJECT& project) {
  SCLIST list(&project);
  if (!list.Open(RF_READ)) return;
  LeaveOutUnusedSubbies(list);
  vetreports::PrintSheet(project, list, nullptr, PrinterDefaults().detailedFont, "List of Subcontracts");
  list.Close();
}

void PrintSubcontractorDetails(PROJECT& project) {
  SUBBYLIST details(&project);
  if (!details.Open(RF_READ)) return;
  // Every column, in the open sheet only: its parameter file keeps its flags.
  for (int c = 1; c <= details.Parms.Columns(); ++c) details.Parms.printable[c] = 1;
  vetreports::PrintSheet(project, details, nullptr, PrinterDefaults().generalFont, "All Subcontractor Details");
  details.Close();
}

namespace {

// One job of 92 characters for every package of the range, in the general
// font, started without the status box; print prints one open sheet.
template <class PRINTSHEET>
void PrintSheetsOfRange(PROJECT& project, const char* status, PRINTSHEET print) {
  PRINTJOB job(project.PrintProject(), 92, 0);
  job.font = &PrinterDefaults().generalFont;
  vetreports::AskCsvCopy(job);
  if (!job.StartDoc(0)) return;
  if (status) Services().StatusLine(1, status);
  for (const auto& p : PackagesInRange(project)) {
    if (job.Abandoned()) break;
    if (p.Code.empty()) continue;
    auto sheet = OpenSheet(project, p.Code);
    if (!sheet) continue;
    print(job, *sheet, p);
    sheet->Close();
  }
  job.End();
  vetreports::TellCsvCopy(job);
}

}  // namespace

void PrintSubcontractBQs(PROJECT& project) {
  const int remembered = project.SuppressTotals;
  project.SuppressTotals = 1;
  PrintSheetsOfRange(project, "Printing Subcontract BQ's",
                     [&](PRINTJOB& job, VETSHEET& sheet, const vetreports::PACKAGE& package) {
                       const std::string& name = package.Name;
                       // Not a vetting sheet for this print, so no ESTIMATED / ACCEPTED and
                       // subcontractor headings; only the six bill columns.
                       sheet.Kind = 19;
                       for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.Parms.printable[c] = 0;
                       for (int c : {sheet.BQREF, sheet.DESCRIPTION, sheet.UNIT, sheet.QTY, sheet.RATE, sheet.COST})
                         if (c > 0) sheet.Parms.printable[c] = 1;
                       char title[200];
                       std::snprintf(title, sizeof title, "Subcontract BQ - '%s'", name.c_str());
                       vetreports::PrintSheet(project, sheet, &job, PrinterDefaults().generalFont, title);
                     });
  project.SuppressTotals = remembered;
}

void PrintVettingSheetDetails(PROJECT& project) {
  PrintSheetsOfRange(project, nullptr, [&](PRINTJOB& job, VETSHEET& sheet, const vetreports::PACKAGE& package) {
    LeaveOutUnusedSubbies(project, sheet, package.Code);
    char title[200];
    std::snprintf(title, sizeof title, "VETTING SHEET DETAILS - %s", package.Name.c_str());
    vetreports::PrintSheet(project, sheet, &job, PrinterDefaults().detailedFont, title);
  });
}

void PrintBidBill(PROJECT& project) {
  Services().BeginWait();
  Hooks().TransferAcceptedQuotes(project);
  Services().EndWait();
  const int markups = project.IncludeMarkups, vetted = project.UseVettedAmounts;
  project.IncludeMarkups = 1;
  project.UseVettedAmounts = 1;
  Hooks().PrintSummary(project);
  // Later bill-item reads (generation, transfer) see the estimate's own
  // amounts again.
  project.IncludeMarkups = markups;
  project.UseVettedAmounts = vetted;
}

// ---- estimated against accepted ----

namespace {

// An amount set in the form the whole column prints: its decimals and
// thousands separators. Left to the cell, a figure too long for its
// character count drops its separators ("1489822.67" under "330,736.46"),
// though it fits the column; a figure that does not is set smaller. Its
// number is already in the running totals.
void ShowFigure(CELL* cell) {
  if (!cell || !cell->numeric) return;
  const double value = printnum::RoundNumber(printnum::ReadNumber(cell->GetText()), cell->decimals);
  // A zero is left to the cell, which prints it as nothing.
  cell->asShown = value != 0.0;
  if (cell->asShown) PutText(*cell, printnum::AddCommas(printnum::Fixed(value, cell->decimals)));
}
void ShowFigures(PAGE* page, int from, int to, int line) {
  for (int c = from; c <= to; ++c) ShowFigure(ListCell(page, c, line));
}

void RightJustifyAmounts(COLUMNREPORT& report, int from, int to, int decimals) {
  for (int c = from; c <= to; ++c) {
    if (PAGEPART* h = report.Head(c))
      for (int i = 1; i <= h->CellCount(); ++i) h->Cell(i).SetJustify(kJustifyRight);
    if (PAGEPART* l = report.List(c)) {
      l->InitCells(1, l->CellCount(), *report.Job().font, kBlack, 1, kJustifyRight);
      for (int i = 1; i <= l->CellCount(); ++i) l->Cell(i).SetDecimals(decimals);
    }
  }
}

}  // namespace

void PrintEstimatedAcceptedSummary(PROJECT& project) {
  COLUMNREPORT report(project, PrinterDefaults().generalFont);
  const char* title = "SUMMARY OF ESTIMATED/ACCEPTED SUBCONTRACTS";
  std::vector<vetreports::PACKAGE> packages = PackagesInRange(project);
  // The code column is four characters wide, or wide enough for the longest
  // code of the range: codes are capitals, wider than the average character
  // the widths count in, and a code too wide for its column is cut.
  size_t codeWidth = 4;
  for (const auto& p : packages) codeWidth = std::max(codeWidth, p.Code.size() + p.Code.size() / 4 + 2);
  codeWidth = std::min<size_t>(codeWidth, SCLIST::kCodeSize);
  const std::string widths = std::to_string(codeWidth) + ",45,14,14,14";
  if (!report.Begin(title, 5, "SC,SUBCONTRACT NAME,ESTIMATED AMT,ACCEPTED AMT,DIFFERENCE", widths.c_str(),
                    project.VettingFirst, project.VettingLast))
    return;
  RightJustifyAmounts(report, 3, 5, project.Decimals[0]);
  if (PAGEPART* header = report.Page()->header) {
    SCLIST list(&project);
    char line[200];
    std::snprintf(line, sizeof line, "INCLUDES   From : %s", list.GetName(project.VettingFirst).c_str());
    if (header->CellCount() >= 4) PutText(header->Cell(4), line);
    std::snprintf(line, sizeof line, "SECTIONS   To   : %s", list.GetName(project.VettingLast).c_str());
    if (header->CellCount() >= 5) PutText(header->Cell(5), line);
  }
  const int L = report.Lines();
  for (const auto& p : packages) {
    if (report.Stopped()) break;
    if (p.Code.empty()) continue;
    auto sheet = OpenSheet(project, p.Code);
    if (!sheet) continue;
    PAGE* page = report.Page();
    const int r = page->currentListRow;
    Services().StatusLine(3, p.Name);
    PutText(*ListCell(page, 1, r), p.Code);
    PutText(*ListCell(page, 2, r), p.Name);
    CELL* e = ListCell(page, 3, r);
    CELL* a = ListCell(page, 4, r);
    e->SetText(FormatNumber(sheet->StoredColumnTotal(sheet->COST)));
    a->SetText(FormatNumber(sheet->StoredColumnTotal(sheet->AcceptedCostColumn())));
    ListCell(page, 5, r)->SetText(FormatNumber(a->GetNumber() - e->GetNumber()));
    ShowFigures(page, 3, 5, r);
    sheet->Close();
    page->currentListRow++;
    if (page->currentListRow >= L - 1 && !report.Break()) break;
  }
  PAGE* page = report.Page();
  PutText(*ListCell(page, 2, L - 1), "TOTAL COST OF SELECTED CONTRACTS");
  for (int c = 3; c <= 5; ++c) PutText(*ListCell(page, c, L - 1), FormatNumber(report.List(c)->totals[2]));
  ShowFigures(page, 3, 5, L - 1);
}

void PrintEstimatedAcceptedDetails(PROJECT& project) {
  int bqrefWidth = 10, descriptionWidth = 45;
  if (project.EstimateTemplate) {
    EWS& t = *project.EstimateTemplate;
    if (t.BQREF > 0) bqrefWidth = t.Parms.width[t.BQREF];
    if (t.DESCRIPTION > 0) descriptionWidth = t.Parms.width[t.DESCRIPTION];
  }
  char widths[80];
  std::snprintf(widths, sizeof widths, "%d,%d,14,14,14", bqrefWidth, descriptionWidth);
  COLUMNREPORT report(project, PrinterDefaults().generalFont);
  if (!report.Begin("DETAILS OF ESTIMATED/ACCEPTED SUBCONTRACTS", 5,
                    "BQRef,DESCRIPTION,ESTIMATED AMT,ACCEPTED AMT,DIFFERENCE", widths, 0, 0))
    return;
  RightJustifyAmounts(report, 3, 5, project.Decimals[0]);
  const int L = report.Lines();
  int pendingBreak = 0;
  for (const auto& p : PackagesInRange(project)) {
    if (report.Stopped()) break;
    if (p.Code.empty()) continue;
    auto sheet = OpenSheet(project, p.Code);
    if (!sheet) continue;
    // Every package starts on a page of its own; the break comes before the
    // next package rather than after the last, which would print a blank page.
    if (pendingBreak && !report.Break()) break;
    pendingBreak = 1;
    Services().StatusLine(2, p.Name);
    if (PAGEPART* header = report.Page()->header)
      if (header->CellCount() >= 5) PutText(header->Cell(5), p.Name);
    const int accepted = sheet->AcceptedCostColumn();
    int ok = 1;
    if (sheet->FirstRow()) {
      do {
        PAGE* page = report.Page();
        const int r = page->currentListRow;
        auto text = [&](int column) { return column > 0 ? Trimmed(sheet->PeekCell(sheet->CurrentRow, column)) : ""; };
        PutText(*ListCell(page, 1, r), text(sheet->BQREF));
        PutText(*ListCell(page, 2, r), text(sheet->DESCRIPTION));
        CELL* e = ListCell(page, 3, r);
        CELL* a = ListCell(page, 4, r);
        e->SetText(text(sheet->COST).c_str());
        a->SetText(text(accepted).c_str());
        ListCell(page, 5, r)->SetNumber(a->GetNumber() - e->GetNumber());
        ShowFigures(page, 3, 5, r);
        page->currentListRow++;
        if (page->currentListRow >= L - 2 && !report.Break()) {
          ok = 0;
          break;
        }
      } while (sheet->NextRow());
    }
    if (!ok) break;
    PAGE* page = report.Page();
    PutText(*ListCell(page, 2, L - 1), "Totals for this Contract");
    const double et = sheet->ColumnTotal(sheet->COST), at = accepted > 0 ? sheet->ColumnTotal(accepted) : 0;
    ListCell(page, 3, L - 1)->SetNumber(et);
    ListCell(page, 4, L - 1)->SetNumber(at);
    ListCell(page, 5, L - 1)->SetNumber(at - et);
    ShowFigures(page, 3, 5, L - 1);
    sheet->Close();
  }
}

// ---- quotations summary ----

namespace {

// A percentage as a numeric cell of two decimals prints it: 0 empty, and
// "OVF" past what a figure can show.
std::string PercentText(double percent) {
  const double rounded = printnum::RoundNumber(percent, 2);
  if (rounded == 0.0) return "";
  if (std::fabs(rounded) > 99999999999.0) return "OVF";
  return printnum::Fixed(rounded, 2);
}

// The third heading line, and the list's cells: amounts right justified
// without decimals, the percentage as a figure text of two.
void SetUpQuotationColumns(COLUMNREPORT& report) {
  static const char* const kThird[16] = {"VALUE", "ESTIMATE", "VALUE", "", "", "", "",       "",
                                         "",      "",         "",      "", "", "", "LOWEST", "BY %"};
  for (int c = 1; c <= 16; ++c) {
    if (PAGEPART* h = report.Head(c)) {
      if (h->CellCount() >= 3) {
        h->Cell(3).Set(1, 3, -1, kThird[c - 1], nullptr, nullptr, 0, kJustifyCentre);
      }
      if (h->CellCount() >= 2) h->Cell(2).SetJustify(kJustifyCentre);
      if (h->CellCount() >= 3) h->Cell(3).SetJustify(kJustifyCentre);
    }
    if (c == 4) continue;
    if (PAGEPART* l = report.List(c)) {
      l->InitCells(1, l->CellCount(), *report.Job().font, kBlack, 1, kJustifyRight);
      for (int i = 1; i <= l->CellCount(); ++i) {
        CELL& cell = l->Cell(i);
        cell.SetDecimals(c == 16 ? 2 : 0);
        cell.SetTag(1);
        if (c == 16) {
          // The percentage keeps its two decimals: as a number its seven
          // characters would hold five, and "127.44" would print as "127".
          // It is set as a figure text instead, smaller rather than cut.
          cell.numeric = 0;
          cell.wholeText = 1;
        }
      }
    }
  }
}

// A quotation's firm, under its amount.
void PutSubbyName(const COLUMNREPORT& report, CELL& under, const std::string& name) {
  // A name, not a number: it must not be drawn as one.
  under.numeric = 0;
  under.SetFontSize(7);
  // Never larger than the report's own type.
  if (std::abs(under.font.height) > std::abs(report.Font().height)) under.font.height = report.Font().height;
  under.SetJustify(kJustifyLeft);
  // A firm's name is set smaller, or on two lines, rather than cut.
  under.wholeText = 1;
  PutText(under, name);
}

// A package's quotations on row r, lowest first, each over its firm's
// name, and the difference between the two lowest.
void PutQuotations(COLUMNREPORT& report, PAGE* page, int r, SCLIST& names, const std::string& code, VETSHEET& sheet) {
  double quotes[10] = {};
  for (int k = 1; k <= 10; ++k) {
    const int column = sheet.SubbyAmountColumn(k);
    quotes[k - 1] = column > 0 ? sheet.ColumnTotal(column) : 0;
  }
  const vetreports::QUOTEORDER order = vetreports::OrderQuotations(quotes);
  for (size_t j = 0; j < order.Subbies.size(); ++j) {
    const int subby = order.Subbies[j];
    const int column = 5 + static_cast<int>(j);
    ListCell(page, column, r)->SetText(FormatNumber(quotes[subby - 1]));
    if (CELL* under = ListCell(page, column, r + 1)) PutSubbyName(report, *under, names.GetSubbyName(code, subby));
  }
  if (order.Subbies.size() >= 2)
    ListCell(page, 15, r)->SetNumber(quotes[order.Subbies[1] - 1] - quotes[order.Subbies[0] - 1]);
  ShowFigures(page, 5, 15, r);
}

// A package's two lines; false when the page they filled could not be
// followed by another.
bool PrintQuotationLines(COLUMNREPORT& report, SCLIST& names, const vetreports::PACKAGE& p, VETSHEET& sheet, int lines,
                         int shade) {
  PAGE* page = report.Page();
  const int r = page->currentListRow;
  Services().StatusLine(2, p.Name);
  const int acceptedColumn = sheet.AcceptedCostColumn();
  const double at = acceptedColumn > 0 ? sheet.ColumnTotal(acceptedColumn) : 0;
  const double et = sheet.COST > 0 ? sheet.ColumnTotal(sheet.COST) : 0;
  ListCell(page, 1, r)->SetNumber(at);
  ListCell(page, 2, r)->SetNumber(et);
  ListCell(page, 3, r)->SetNumber(at - et);
  ShowFigures(page, 1, 3, r);
  PutText(*ListCell(page, 4, r), p.Name);
  PutQuotations(report, page, r, names, p.Code, sheet);
  if (et != 0) PutText(*ListCell(page, 16, r), PercentText((at - et) / et * 100));
  sheet.Close();
  if ((r - 2) % 4 == 0) page->ShadeCells(r, r, 0, 15, PrintShade(shade));
  page->currentListRow = r + 2;
  return !(page->currentListRow > lines - 3 && !report.Break());
}

}  // namespace

void PrintQuotationsSummary(PROJECT& project) {
  COLUMNREPORT report(project, PrinterDefaults().detailedFont);
  if (!report.Begin("QUOTATIONS SUMMARY", 16,
                    "ACCEPTED,VALUE IN,ADJUSTMENT,SUBCONTRACT NAME,1,2,3,4,5,6,7,8,9,10,DIFF IN 2,ADJ'T",
                    "12,12,12,45,11,11,11,11,11,11,11,11,11,11,11,7", 0, 0))
    return;
  SetUpQuotationColumns(report);
  const int L = report.List(1)->CellCount();
  const int shade = PrinterDefaults().boxShading;
  SCLIST names(&project);
  for (const auto& p : PackagesInRange(project)) {
    if (report.Stopped()) break;
    if (p.Code.empty()) continue;
    auto sheet = OpenSheet(project, p.Code);
    if (!sheet) continue;
    if (!PrintQuotationLines(report, names, p, *sheet, L, shade)) break;
  }
  PAGE* page = report.Page();
  for (int c = 1; c <= 3; ++c) {
    const double total = report.List(c)->totals[2];
    PutText(*ListCell(page, c, L - 1), total == 0 ? std::string() : std::string(FormatNumber(total)));
  }
  ShowFigures(page, 1, 3, L - 1);
  PutText(*ListCell(page, 4, L - 1), "Quotations TOTALS");
}
