// The detailed estimate report: every section of the print range item by
// item, with the cost categories, the markups, the dimension lines of the
// quantity workups and the build-up of the rate workups; and the category
// breakdown of sections that the general summary also uses.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/report_columns.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

namespace {

constexpr COLOUR kBlue{0, 0, 255};

// Empty entries are kept, so the position of a name in the list holds: "A,,B" gives "A", "" and
// "B", and an empty list gives one empty entry.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

using columnreport::NumberText;
using columnreport::PutText;

// Raises the letters a to z only, whatever the locale; a null text counts as empty.
std::string Upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A link the reports follow down: a backquote not followed by "s" (a
// schedule).
bool WorkupLink(const char* text) { return cells::IsLink(text) && text[1] != 's'; }

// The category names of the cost-category columns (at most six).
std::vector<std::string> CategoryNames(const PROJECT& project) {
  std::vector<std::string> names = SplitList(project.Defaults.CategoryNames);
  // Exactly six, padded with empty names or cut, because the code that fills the figures expects
  // OTHER seven columns after MHRS.
  names.resize(6);
  return names;
}

}  // namespace

// Adds up the cost categories of each section's items into SectionCategories[s] and the sum of
// those sections into Categories. The resource library is opened once around the whole loop and
// closed after it.
void PROJECT::CalcCCBreakdowns(int first, int last) {
  Services().Yield();
  Services().Yield();
  Services().StatusLine(1, "Calculating 'CC' Breakdowns");
  if (!Resources) return;
  RCF& library = *Resources;
  if (!library.TableBuilt) library.RebuildCodeTable(0);
  // Cleared before the library is opened, so a failed open leaves zero totals rather than those of
  // an earlier run.
  Categories.Clear();
  if (!library.Open(RF_READ)) return;
  // Section numbers start at 1 and index the vector directly, so it needs one element more than
  // there are sections; element 0 stays unused.
  if (static_cast<int>(SectionCategories.size()) < SectionCount() + 1)
    SectionCategories.resize(static_cast<size_t>(SectionCount()) + 1);
  for (int s = first; s <= last; ++s) {
    Services().StatusLine(2, SectionTitle(s));
    if (Services().AbortRequested()) break;
    if (s < 1 || s >= static_cast<int>(SectionCategories.size())) continue;
    CATEGORYTOTALS& totals = SectionCategories[static_cast<size_t>(s)];
    // Cleared before looking for the worksheet, so a section without one ends with zero totals.
    totals.Clear();
    const int exists = SectionFileExists(s);
    EWS sheet(this, -1, s);
    if (exists && !sheet.ParmsFailed && sheet.Open(RF_READ)) {
      BQITEM item(this, &sheet);
      while (!Services().AbortRequested() && item.ReadNext()) {
        Services().Yield();
        Services().StatusLine(3, item.StatusText());
        // Analyse has to come before the Add, which takes the categories it works out for this
        // item.
        item.Analyse(sheet);
        totals.Add(item.Categories);
      }
      sheet.Close();
    }
    if (exists) Categories.Add(totals);
  }
  library.Close();
}

// Sets up the print job, works out the figures the columns need, then lists the sections. The
// printing methods reach the job through SummaryJob, which is set only while the job exists.
// Misformed items are counted from zero and reported after the job's block has ended.
void PROJECT::PrintDetailed() {
  MisformedItems = 0;
  {
    PRINTJOB job(&PrintSide, 92, 0);
    // job.docName points into this string, so it must not change while the document is printed.
    const std::string docName = std::string(Defaults.Title) + " - Detailed Estimate";
    job.docName = docName.c_str();
    job.preview = PreviewChoice;
    SummaryJob = &job;
    // Done before StartDoc, so an abort during the calculation starts no document. With markups
    // on, CollectDistributions runs in place of the breakdown, even when cost categories are
    // printed too.
    if (IncludeMarkups) CollectDistributions();
    else if (PrintCostCategories) CalcCCBreakdowns(FirstSection, LastSection);
    job.font = IncludeMarkups || PrintCostCategories ? &PrinterDefaults().detailedFont : &PrinterDefaults().generalFont;
    if (!Services().AbortRequested() && job.StartDoc(1)) {
      // The listing with the worksheets' own columns has no place for categories, markups or
      // nested totals only, so choosing any of these leads to the section reports instead, even
      // with all worksheet details.
      if (!PrintCostCategories && !IncludeMarkups && AllWorksheetDetails && !NestedWorkupTotals) {
        PrintAllWorksheetDetails();
      } else {
        for (int s = FirstSection; s <= LastSection; ++s) {
          if (Services().AbortRequested() || job.Abandoned()) break;
          std::snprintf(job.sheetPrefix, sizeof job.sheetPrefix, "%s", "DS/");
          PrintSectionDetail(s);
        }
      }
      job.End();
    }
    // The job is a local of this block; the pointer must be cleared before it goes.
    SummaryJob = nullptr;
  }
  if (MisformedItems) ReportMisformedBillItems();
}

namespace {

// A section of the detailed report: a row an item with its quantity, rate,
// categories, direct cost and markups, its further lines, the dimensions of
// its quantity workup and, with all worksheet details, the build-ups its
// amount line links to; under the running totals of its subtotal lines.
class SECTIONDETAIL {
 public:
  SECTIONDETAIL(PROJECT& project, PRINTJOB& job, EWS& sheet, int section)
      : Project(project), Job(job), Sheet(sheet), Section(section) {}

  // Builds the listing, then starts it, finds its columns, lists the items and puts the totals at
  // the foot. The column numbers have to be known before the first item. An abandoned job gets no
  // totals line, but a started listing is still ended.
  void Run() {
    Report.emplace(Job, Columns());
    std::string title = Project.SectionTitle(Section);
    if (Project.IncludeMarkups) title += " (With Markups)";
    Services().StatusLine(2, title);
    // Pages are numbered from the start in each section; the section code in the prefix tells them
    // apart.
    Job.pageNumber = 0;
    std::snprintf(Job.sheetPrefix, sizeof Job.sheetPrefix, "DS/%s/", Project.SectionCode(Section).c_str());
    if (!Report->Start(title.c_str(), Project.FirstSection, Project.LastSection)) return;
    FindColumns();
    ListItems();
    if (!Job.Abandoned()) TotalsLine();
    Report->End();
  }

 private:
  // The order of the columns is relied on elsewhere: the six categories and OTHER must follow MHRS
  // directly, as they are filled as MHRS + 1 to MHRS + 7, and everything after RATE is given
  // running totals.
  std::vector<REPORTCOLUMN> Columns() const {
    const int bqrefWidth = Sheet.BQREF ? Sheet.Parms.width[Sheet.BQREF] : 10;
    const int d = Project.Decimals[2];
    std::vector<REPORTCOLUMN> c = {PlainColumn("RC", 12),
                                   PlainColumn("BQREF", bqrefWidth),
                                   PlainColumn("CC", 5),
                                   PlainColumn("DESCRIPTION", 45),
                                   PlainColumn("UNIT", 5),
                                   FigureColumn("QUANT", 14, Project.Decimals[0]),
                                   FigureColumn("RATE", 10, Project.Decimals[1])};
    if (Project.PrintCostCategories) {
      c.push_back(FigureColumn("MHRS", 9, d));
      for (const std::string& name : CategoryNames(Project)) c.push_back(FigureColumn(name, 11, d));
      c.push_back(FigureColumn("OTHER", 11, d));
    }
    c.push_back(FigureColumn("DJCOST", 12, d));
    static constexpr std::pair<const char*, int> kMarkups[] = {{"CC ADJ", 11},  {"MARKUP", 11},  {"ASSIGND", 11},
                                                               {"ADJCOST", 12}, {"O/HEADS", 11}, {"BID", 12}};
    if (Project.IncludeMarkups)
      for (const auto& [name, width] : kMarkups) c.push_back(FigureColumn(name, width, d));
    return c;
  }
  void FindColumns() {
    cBQREF = Report->Find("BQREF"), cDESC = Report->Find("DESCRIPTION"), cUNIT = Report->Find("UNIT");
    cQUANT = Report->Find("QUANT"), cRATE = Report->Find("RATE"), cMHRS = Report->Find("MHRS");
    cDJ = Report->Find("DJCOST");
  }
  int Count() const { return Report->Count(); }
  PAGE& Page() const { return *Report->Page(); }
  // The number of rows used on the page, which is also the next row counted from 0. ShadeCells
  // takes it as it is, while the cells of a list count from 1, so row 0 is cell 1.
  int Row() const { return Page().currentListRow; }
  bool PageBreak() {
    PAGE* next = Job.PageBreak();
    // Subtotal lines right-justify single description cells, so the column is set to the left
    // again for the new page.
    if (PAGEPART* descriptions = Report->List(cDESC)) descriptions->SetJustifyAll(kJustifyLeft);
    return next != nullptr;
  }
  // The worksheet's "Show Column Totals" of a column by title.
  bool ShowsTotals(const char* name) const {
    const int c = Sheet.FindColumn(name);
    // With all worksheet details the quantity and rate totals are left out, whatever the sheet
    // asks for.
    return c > 0 && Sheet.Parms.showTotals[c] != 0 && !Project.AllWorksheetDetails;
  }
  // A running total in every figure column after the rate, and in the
  // quantity and rate where the sheet shows their totals.
  void Totals(int which) const {
    // Starts after RATE, so it takes in the hours, categories, direct cost and markups, whichever
    // of them the listing has.
    for (int i = cRATE + 1; i < Count(); ++i) Report->PutTotal(i, which);
    if (ShowsTotals("QTY") || ShowsTotals("QUANT")) Report->PutTotal(cQUANT, which);
    if (ShowsTotals("RATE")) Report->PutTotal(cRATE, which);
  }

  // For each item: make room, fill the row, turn it into a subtotal line if the unit says so, add
  // the further lines and dimensions, then the build-ups. The order matters, because each step
  // writes at the page's current row and the later ones move it on.
  void ListItems() {
    BQITEM item(&Project, &Sheet);
    while (item.ReadNext()) {
      if (Job.Abandoned()) break;
      // Keeps an item's lines together with two rows to spare: at row 40 of 44 an item of 3 lines
      // needs 45 and goes to a new page. One longer than a page is broken again in ItemLines.
      if (NewPagePending || Row() + item.LineCount + 2 > Page().listRowsPerPage) {
        if (!PageBreak()) break;
        NewPagePending = 0;
      }
      const int row = Row();
      // Subtotal lines get their figures as well; SubtotalLine then clears the row or puts the
      // running totals over them.
      ItemFigures(item);
      // Subtotal lines: the unit's first character picks the running total.
      const char kind = item.Unit[0];
      const int takesRow = kind == '*' || kind == '#' ? SubtotalLine(item, row) : 1;
      if (Project.AllWorksheetDetails && takesRow) Emphasise(row);
      if (!ItemLines(item, takesRow)) break;
      if (Project.AllWorksheetDetails && item.AmountLine > 0) RateWorkups(item);
    }
  }

  void ItemFigures(BQITEM& item) const {
    Report->Text(cBQREF, item.Reference);
    Report->Text(cDESC, item.LineCount > 0 ? item.Lines[0] : "");
    Report->Text(cUNIT, item.Unit);
    int d = Project.Decimals[0];
    // Quantities in T show at least two decimals: with none set for quantities, 12.348 becomes
    // 12.35 and not 12. The rounding is done on a copy, so the build-ups still multiply by the
    // full item.Quantity.
    if (Upper(item.Unit) == "T" && d < 2) d = 2;
    double quantity = item.Quantity;
    RoundHalfUp(quantity, d);
    if (CELL* c = Report->At(cQUANT)) c->SetDecimals(d);
    Report->Number(cQUANT, quantity);
    Report->Number(cRATE, item.Rate);
    if (Project.PrintCostCategories) {
      item.Analyse(Sheet);
      Report->Number(cMHRS, item.Categories.Total);
      // Amounts 1 to 6 go under the named categories and 7 under OTHER.
      for (int k = 1; k <= 7; ++k) Report->Number(cMHRS + k, item.Categories.Amount[k]);
    }
    Report->Number(cDJ, item.Amount);
    if (Project.IncludeMarkups) {
      // A cost of 100 with adjustments of 5, 10 and 2 gives an ADJCOST of 117; overheads of 8 then
      // make the BID 125.
      const double adjusted = item.Amount + item.CcAdj + item.MuAmt + item.AssignAmt;
      Report->Number(Report->Find("CC ADJ"), item.CcAdj);
      Report->Number(Report->Find("MARKUP"), item.MuAmt);
      Report->Number(Report->Find("ASSIGND"), item.AssignAmt);
      Report->Number(Report->Find("ADJCOST"), adjusted);
      Report->Number(Report->Find("O/HEADS"), item.OhAmt);
      Report->Number(Report->Find("BID"), adjusted + item.OhAmt);
    }
  }

  // A "*" or "#" line: its running totals, nothing for "NULL", an empty row
  // and a new page for "NEWPAGE"; a second "*" resets the totals. 0 when the
  // line takes no row.
  int SubtotalLine(const BQITEM& item, int row) {
    const char kind = item.Unit[0];
    const int which = kind == '*' ? 0 : 1;
    const std::string description = Upper(item.LineCount > 0 ? item.Lines[0] : "");
    // These words act only on a "*" line; a "#" line with the same text prints its totals as
    // usual. LFY and LFN lines keep their row but neither print nor reset the totals.
    const int keyword = kind == '*' && (description == "NEWPAGE" || description == "LFY" || description == "LFN");
    int takesRow = 1;
    if (description == "NULL") {
      // Takes back what ItemFigures has already written, as the row will be used by the next item.
      Page().ClearListRow(Report->Lists(), Count(), row);
      takesRow = 0;
    } else {
      Report->Text(cUNIT, "");
      if (CELL* c = Report->At(cDESC)) c->SetJustify(kJustifyRight);
      const int shading = PrinterDefaults().boxShading;
      // A "#" line is shaded one step beyond a "*" line.
      if (shading > 0) Page().ShadeCells(row, row, 0, Count() - 1, PrintShade(shading + which));
      if (description == "NEWPAGE" && kind == '*') {
        Page().ClearListRow(Report->Lists(), Count(), row);
        takesRow = 0;
        // The break waits for the next item, so a NEWPAGE at the end of a section does not leave
        // an empty page.
        NewPagePending = 1;
      } else if (!keyword) {
        Totals(which);
      }
    }
    // Comes after the totals are printed, so "**" shows the sum and then starts again from zero. A
    // "NULL" line with "**" resets without printing.
    if (!keyword && item.Unit[1] == '*') Report->ResetTotals(which);
    return takesRow;
  }

  // With all worksheet details an item's own row stands out from the rows
  // of its workups.
  void Emphasise(int row) const {
    for (int i = 0; i < Count(); ++i)
      if (CELL* c = Report->At(i)) c->SetStyle(3, 1);
    const PRINTERDEFAULTS& defaults = PrinterDefaults();
    if (defaults.includeShading) Page().ShadeCells(row, row, 0, Count() - 1, PrintShade(defaults.boxShading + 1));
  }

  // The item's further lines, the dimensions of its quantity workup and the
  // blank row after it; false when the next page could not be started.
  bool ItemLines(const BQITEM& item, int takesRow) {
    // Moves past the item's first line, which ListItems has already filled; further lines
    // therefore start at index 1.
    if (takesRow) ++Page().currentListRow;
    for (int k = 1; k < item.LineCount && takesRow; ++k) {
      // When no page can be started the remaining lines are dropped; the check after the blank row
      // then decides whether the listing goes on.
      if (Row() >= Page().listRowsPerPage && !PageBreak()) break;
      Report->Text(cDESC, item.Lines[k]);
      ++Page().currentListRow;
    }
    // The + 1 skips the backquote, since PrintQuantityWorkup takes the link without it and adds it
    // again for its key.
    if (Project.PrintDimensions && WorkupLink(item.QuantityText))
      Project.PrintQuantityWorkup(*Report, Sheet, item.QuantityText + 1);
    if (takesRow) {
      ++Page().currentListRow;
      if (Row() >= Page().listRowsPerPage && !PageBreak()) return false;
    }
    return true;
  }

  // The build-up of every column between the quantity and the cost that
  // links to a workup, each but the rate's and the cost's under its name.
  void RateWorkups(const BQITEM& item) {
    const int shading = PrinterDefaults().boxShading;
    // A sheet without a quantity column has QTY 0 and gets no build-ups. The cells are read from
    // the item's amount line, not its first line.
    for (int c = Sheet.QTY + 1; Sheet.QTY > 0 && c <= Sheet.COST; ++c) {
      const std::string text = Sheet.PeekCell(item.AmountLine, c);
      if (!WorkupLink(text.c_str())) continue;
      // The factor multiplies the build-up's costs: for an item of 20 a row costing 3 prints 60,
      // or 3 where the column's format calls for a factor of 1.
      const double f = Sheet.Parms.formatAs[c] == 3 || Sheet.Parms.formatCode[c] == 'c' ? 1.0 : item.Quantity;
      if (c != Sheet.RATE && c != Sheet.COST) {
        // strnlen bounds the read, so a name that fills its buffer does not run past it.
        Report->Text(cDESC, std::string(Sheet.Parms.name[c], strnlen(Sheet.Parms.name[c], PARMS::kNameSize - 1)));
        if (shading > 0) Page().ShadeCells(Row(), Row(), 0, Count() - 1, PrintShade(shading));
        ++Page().currentListRow;
        if (Row() >= Page().listRowsPerPage && !PageBreak()) break;
      }
      Project.PrintRateWorkup(*Report, Sheet, text.c_str() + 1, f, 1, 1);
    }
  }

  // The section's totals on the last page's last line but one.
  void TotalsLine() {
    // On a page of 50 rows this is row 48 counted from 0, the 49th line. Setting the row directly
    // puts the totals at the foot however few items were listed.
    Page().currentListRow = Page().listRowsPerPage - 2;
    if (CELL* c = Report->At(cDESC)) {
      PutText(*c, "TOTALS FOR THIS SECTION");
      c->SetStyle(3, 1);
    }
    for (int i = cRATE + 1; i < Count(); ++i) {
      // Total 2 covers the whole section: subtotal lines print and reset only totals 0 and 1.
      Report->PutTotal(i, 2);
      if (CELL* c = Report->At(i)) c->SetStyle(3, 1);
    }
    if (ShowsTotals("QTY") || ShowsTotals("QUANT")) Report->PutTotal(cQUANT, 2);
    if (ShowsTotals("RATE")) Report->PutTotal(cRATE, 2);
  }

  PROJECT& Project;
  PRINTJOB& Job;
  EWS& Sheet;
  const int Section;
  std::optional<REPORTCOLUMNS> Report;
  // Column numbers in the listing, -1 until FindColumns has run.
  int cBQREF = -1, cDESC = -1, cUNIT = -1, cQUANT = -1, cRATE = -1, cMHRS = -1, cDJ = -1;
  // Set by a NEWPAGE line and cleared once ListItems has broken the page.
  int NewPagePending = 0;
};

}  // namespace

// Does nothing without a job in SummaryJob, so it has to be called while PrintDetailed runs. The
// library stays open for the whole section because the items and build-ups draw on it; if it
// cannot be opened the section is listed all the same.
void PROJECT::PrintSectionDetail(int s) {
  if (!SummaryJob || !Resources) return;
  RCF& library = *Resources;
  if (!library.TableBuilt) library.RebuildCodeTable(0);
  const int libraryOpen = library.Open(RF_READ);
  if (SectionFileExists(s)) {
    EWS sheet(this, -1, s);
    if (!sheet.ParmsFailed && sheet.Open(RF_READ)) {
      SECTIONDETAIL(*this, *SummaryJob, sheet, s).Run();
      sheet.Close();
    }
  }
  if (libraryOpen) library.Close();
}

// Writes one ">> " line for each dimension row into the description column, at the page's current
// row. A row of 3, 2.5 and 2 with the comment "north" becomes ">> 3 x 2.5 x 2;north".
void PROJECT::PrintQuantityWorkup(REPORTCOLUMNS& report, WS& sheet, const char* link) {
  PRINTJOB* job = SummaryJob;
  PAGE* page = report.Page();
  if (!page || !job || !link) return;
  const std::string key = LinkWalkKey(sheet, (std::string("`") + link).c_str());
  // The guard covers the call until it returns; a workup that is already being walked is refused
  // here and left out without a message.
  LINKWALKGUARD guard(LinkWalks, key);
  if (!guard.Entered) return;
  QWUS workup(&sheet, link, 0, 0);
  if (workup.ParmsFailed || !workup.Open(RF_READ)) return;
  const int description = 3;  // every listing's DESCRIPTION is its fourth column
  const int dims[] = {workup.FindColumn("DIM1"), workup.FindColumn("DIM2"), workup.FindColumn("DIM3"),
                      workup.FindColumn("FACTOR")};
  const int comments = workup.FindColumn("COMMENTS");
  auto valueText = [&](int column) {
    std::string text = cells::Text(workup, column);
    // A link cell prints as its value.
    if (cells::IsLink(text)) text = FormatNumber(workup.CellValue(workup.CurrentRow, column));
    return text;
  };
  int lastBlank = 0;
  for (int r = 1; r <= workup.Rows; ++r) {
    // The first row is loaded from the sheet's head and the others by following on from it, so the
    // rows have to be taken in order. Rows is the upper limit; a failed load ends the list sooner.
    if (!(r == 1 ? workup.LoadRow(workup.Head, 1) : workup.NextRow())) break;
    std::string text = dims[0] > 0 ? valueText(dims[0]) : "";
    for (int k = 1; k < 4; ++k) {
      if (dims[k] <= 0) continue;
      const std::string part = valueText(dims[k]);
      if (!part.empty()) text += " x " + part;
    }
    if (comments > 0) {
      const std::string comment = cells::Text(workup, comments);
      if (!comment.empty()) text += ";" + comment;
    }
    const int blank = text.empty();
    // A run of empty rows prints as one.
    if (blank && lastBlank) continue;
    lastBlank = blank;
    // Looked up again for every row, since a page break replaces the current page.
    PAGE* current = job->currentPage ? job->currentPage : page;
    if (current->currentListRow >= current->listRowsPerPage) {
      current = job->PageBreak();
      if (!current) break;
    }
    PAGEPART* part = report.List(description);
    const int row = current->currentListRow + 1;
    // A row beyond the list's cells is not written, yet still counts as used, so the page fills up
    // and breaks.
    if (part && row <= part->CellCount()) part->Cell(row).SetText((">> " + text).c_str());
    ++current->currentListRow;
  }
  workup.Close();
}

namespace {

// One rate build-up of the detailed report, its rows under the listing's
// same-named columns in blue: each row's figures times the factor, its own
// "*"/"#" sums (kept apart from the report's running totals), the
// dimensions or calculation under it and the build-ups it links to, one
// level down.
class RATEWORKUP {
 public:
  // Looks up each column once for the whole build-up. The initialisers run in the order the
  // members are declared, so Report must stay before the column numbers and cDESC before
  // DescColumn. The quantity may be titled QTY or QUANT. Each of the two subtotal sets has one sum
  // per report column.
  RATEWORKUP(PROJECT& project, PRINTJOB& job, REPORTCOLUMNS& report, double f, int withDjcost, int level)
      : Project(project),
        Job(job),
        Report(report),
        F(f),
        WithDjcost(withDjcost),
        Level(level),
        cRC(report.Find("RC")),
        cBQREF(report.Find("BQREF")),
        cCC(report.Find("CC")),
        cDESC(report.Find("DESCRIPTION")),
        cUNIT(report.Find("UNIT")),
        cRATE(report.Find("RATE")),
        cDJ(report.Find("DJCOST")),
        cMHRS(report.Find("MHRS")),
        cQTY(report.Find("QTY") >= 0 ? report.Find("QTY") : report.Find("QUANT")),
        DescColumn(cDESC >= 0 ? cDESC : 0),
        Shading(PrinterDefaults().boxShading),
        Subtotals{std::vector<double>(static_cast<size_t>(report.Count()), 0.0),
                  std::vector<double>(static_cast<size_t>(report.Count()), 0.0)} {}

  void Run(WS& parent, const char* link) {
    RWUS workup(&parent, link, 0, 0);
    if (workup.ParmsFailed || !workup.Open(RF_READ)) return;
    // All rows are copied out before any is listed, so the listing does not depend on the workup's
    // current row while nested build-ups are opened under it.
    ReadRows(workup);
    for (const ROW& row : Rows) {
      if (Job.Abandoned()) break;
      if (!ListRow(workup, row)) break;
    }
    workup.Close();
  }

 private:
  // The texts keep a link as it was entered, while quantity, rate and cost hold the values worked
  // out; ListRow needs the one to follow a link and the other to print it.
  struct ROW {
    std::string code, category, description, unit, bqref, qtyText, rateText, costText, fText, calc;
    double quantity = 0, rate = 0, cost = 0;
  };

  void ReadRows(RWUS& workup) {
    // Kept in a member because RowFigures needs it later to tell whether the sheet has an F column
    // at all.
    FColumn = workup.FindColumn("F");
    const int calcColumn = workup.FindColumn("CALC");
    for (int r = 1; r <= workup.Rows; ++r) {
      if (!(r == 1 ? workup.LoadRow(workup.Head, 1) : workup.NextRow())) break;
      ROW row;
      row.code = cells::Text(workup, workup.RC);
      row.category = cells::Text(workup, workup.CC);
      row.description = cells::Text(workup, workup.DESCRIPTION);
      row.unit = cells::Text(workup, workup.UNIT);
      row.bqref = cells::Text(workup, workup.FindColumn("BQREF"));
      row.qtyText = cells::Text(workup, workup.QTY);
      row.rateText = cells::Text(workup, workup.RATE);
      row.costText = cells::Text(workup, workup.COST);
      row.fText = cells::Text(workup, FColumn);
      row.calc = cells::Text(workup, calcColumn);
      // A column number of 0 means the workup has no such column; its value is then 0.
      row.quantity = workup.QTY ? workup.CellValue(workup.CurrentRow, workup.QTY) : 0;
      row.rate = workup.RATE ? workup.CellValue(workup.CurrentRow, workup.RATE) : 0;
      row.cost = workup.COST ? workup.CellValue(workup.CurrentRow, workup.COST) : 0;
      Rows.push_back(std::move(row));
    }
  }

  int Count() const { return Report.Count(); }
  // Page breaks, here or in a nested workup, change the job's page, so it is looked up at each use
  // rather than stored.
  PAGE* Current() const { return Job.currentPage ? Job.currentPage : Report.Page(); }
  // Gives null when the listing lacks the column's list or the page has no such row, so callers
  // test the cell before writing.
  CELL* At(int column) const {
    PAGEPART* part = Report.List(column);
    if (!part) return nullptr;
    const int r = Current()->currentListRow + 1;
    return r <= part->CellCount() ? &part->Cell(r) : nullptr;
  }
  void Shade(int firstColumn, int lastColumn, int shade) const {
    const int r = Current()->currentListRow;
    Current()->ShadeCells(r, r, firstColumn, lastColumn, PrintShade(shade));
  }
  bool Advance() {
    PAGE* p = Current();
    ++p->currentListRow;
    if (p->currentListRow >= p->listRowsPerPage) {
      if (!Job.PageBreak()) return false;
      if (PAGEPART* descriptions = Report.List(cDESC)) descriptions->SetJustifyAll(kJustifyLeft);
    }
    return true;
  }
  // Figures of the build-up go into the local subtotals, not the report's
  // running totals.
  void PutFigure(int column, double value) {
    if (CELL* c = At(column)) {
      PutText(*c, NumberText(value));
      // Both sums grow with every figure; whether the "*" or the "#" sum is shown or reset is
      // decided by the subtotal rows. A column without a cell adds nothing.
      for (auto& s : Subtotals) s[static_cast<size_t>(column)] += value;
    }
  }

  // One row; false when the listing cannot go on.
  bool ListRow(RWUS& workup, const ROW& row) {
    // The whole row is styled first, so subtotal rows get the blue build-up style as well.
    for (int i = 0; i < Count(); ++i)
      if (CELL* c = At(i)) {
        c->SetStyle(4, 1);
        c->SetTextColour(&kBlue);
      }
    const char kind = row.unit.empty() ? 0 : row.unit[0];
    if (kind == '*' || kind == '#') return SubtotalRow(row, kind == '*' ? 0 : 1);
    // The reference, F and calculation are not looked at: a row that has nothing else counts as
    // blank.
    const int blank = row.code.empty() && row.category.empty() && row.description.empty() && row.unit.empty() &&
                      row.qtyText.empty() && row.rateText.empty() && row.costText.empty();
    if (blank) {
      // One blank row stands for a run of them.
      if (LastBlank) return true;
      LastBlank = 1;
      return Advance();
    }
    LastBlank = 0;
    RowTexts(row);
    // These include links to schedules, which are shaded and give category totals but are not
    // followed further down.
    const int rateLink = cells::IsLink(row.rateText), costLink = cells::IsLink(row.costText);
    RowFigures(workup, row, rateLink, costLink);
    if (Shading > 0) {
      if (WorkupLink(row.qtyText.c_str())) Shade(cQTY, cQTY, Shading);
      if (rateLink || costLink) {
        Shade(cRATE, cRATE, Shading);
        Shade(Count() - 1, Count() - 1, Shading);
      }
    }
    if (!Advance()) return false;
    // Dimensions replace the calculation: the calculation line appears only when the row's
    // quantity workup is not printed.
    if (Project.PrintDimensions && WorkupLink(row.qtyText.c_str())) {
      Project.PrintQuantityWorkup(Report, workup, row.qtyText.c_str() + 1);
    } else if (!row.calc.empty()) {
      if (CELL* c = At(cDESC)) c->SetText(("> " + row.calc).c_str());
      if (!Advance()) return false;
    }
    // With nested totals only, the figures already on the row stand for the linked build-ups, so
    // they are not listed.
    if (Project.NestedWorkupTotals) return true;
    // A link in the rate goes before one in the cost, and just one is followed. The next level
    // fills DJCOST only when this one is level 1, so levels 1 and 2 show direct costs and level 3
    // and deeper do not.
    if (rateLink && WorkupLink(row.rateText.c_str()))
      Project.PrintRateWorkup(Report, workup, row.rateText.c_str() + 1, row.quantity, Level < 2, Level + 1);
    else if (costLink && WorkupLink(row.costText.c_str()))
      Project.PrintRateWorkup(Report, workup, row.costText.c_str() + 1, F, Level < 2, Level + 1);
    return true;
  }

  // A "*" or "#" row: the build-up's own sums, nothing for "NULL"; a second
  // "*" resets them.
  bool SubtotalRow(const ROW& row, int which) {
    if (Upper(row.description.c_str()) != "NULL") {
      if (CELL* c = At(cDESC)) {
        c->SetText(row.description.c_str());
        c->SetJustify(kJustifyRight);
      }
      if (Shading > 0) Shade(DescColumn, Count() - 1, Shading + which);
      // Only the figures written through PutFigure are summed, that is the direct cost, hours and
      // categories; the sums of the other columns stay 0.
      for (int i = cUNIT + 1; cUNIT >= 0 && i < Count(); ++i)
        if (CELL* c = At(i)) PutText(*c, NumberText(Subtotals[which][static_cast<size_t>(i)]));
      if (!Advance()) return false;
    }
    // Runs for a "NULL" row too, so such a row with "**" resets the sums without taking a line.
    if (row.unit.size() > 1 && row.unit[1] == '*') std::fill(Subtotals[which].begin(), Subtotals[which].end(), 0.0);
    return true;
  }

  // The code, category, description and unit; a row with a reference is
  // shaded, across the listing at the first level, else up to the quantity.
  void RowTexts(const ROW& row) const {
    if (CELL* c = At(cRC)) c->SetText(row.code.c_str());
    if (CELL* c = At(cCC)) c->SetText(row.category.c_str());
    if (CELL* c = At(cDESC)) c->SetText(row.description.c_str());
    if (CELL* c = At(cUNIT)) c->SetText((" " + row.unit).c_str());
    if (row.bqref.empty()) return;
    if (CELL* c = At(cBQREF)) c->SetText(row.bqref.c_str());
    if (Shading > 0) {
      if (Level == 1) Shade(1, cDJ >= 0 ? cDJ : Count() - 1, Shading);
      else Shade(DescColumn, cQTY >= 0 ? cQTY : Count() - 1, Shading);
    }
  }

  // The quantity (times the factor, or "Omitted" for an F of 0), the rate,
  // the direct cost and the categories.
  void RowFigures(RWUS& workup, const ROW& row, int rateLink, int costLink) {
    double quantity = row.quantity;
    if (quantity != 0) {
      std::string text;
      if (FColumn > 0 && !row.fText.empty() && row.fText[0] == '0') {
        text = "Omitted";
        // Zeroed as well as labelled, so the amounts worked out from the quantity below leave the
        // row out.
        quantity = 0;
      } else {
        // A factor of 20 and a quantity of 1.5 print as "20x1.5"; a factor of 1 is not shown.
        if (F != 1.0) text = std::string(FormatNumber(F)) + "x";
        text += FormatNumber(quantity);
      }
      if (CELL* c = At(cQTY)) {
        PutText(*c, text);
        c->SetJustify(kJustifyRight);
      }
    }
    if (CELL* c = At(cRATE)) PutText(*c, NumberText(row.rate));
    // The caller decides whether this level shows direct cost. Left out, it is missing from the
    // build-up's subtotals as well.
    if (WithDjcost) PutFigure(cDJ, row.cost * F);
    if (Project.PrintCostCategories && cMHRS >= 0) {
      CATEGORYTOTALS categories;
      // The categories come from one of three places: the workup the row links to, the parts of a
      // composite resource when the category starts with "+", or the row's own quantity and rate.
      if (rateLink || costLink) {
        workup.ResourceCategoryTotals(rateLink ? row.rateText.c_str() : row.costText.c_str(),
                                      rateLink ? quantity * F : F, categories);
        // A linked row shows nothing under OTHER, whatever its workup adds up to there.
        categories.Amount[7] = 0;
      } else if (!row.category.empty() && row.category[0] == '+' && Project.Resources) {
        Project.Resources->ExplodeComposite(row.code.c_str(), categories, F * quantity);
      } else {
        int k = Project.CostCategoryIndex(row.category);
        // An unknown category is counted under OTHER.
        if (k < 1 || k > 7) k = 7;
        // With a factor of 20, a quantity of 1.5 and a rate of 10 the category gets 300. In
        // category 1 the 30 units also count as hours, which the MHRS column shows.
        categories.Amount[k] += F * quantity * row.rate;
        if (k == 1) categories.Total += F * quantity;
      }
      PutFigure(cMHRS, categories.Total);
      for (int k = 1; k <= 7; ++k) PutFigure(cMHRS + k, categories.Amount[k]);
    }
  }

  PROJECT& Project;
  PRINTJOB& Job;
  REPORTCOLUMNS& Report;
  const double F;
  const int WithDjcost, Level;
  // The constructor's initialisers depend on this order of declaration.
  const int cRC, cBQREF, cCC, cDESC, cUNIT, cRATE, cDJ, cMHRS, cQTY, DescColumn, Shading;
  std::vector<double> Subtotals[2];
  std::vector<ROW> Rows;
  int FColumn = 0;
  // Set while the last row listed was blank, so a run of blank rows takes one line.
  int LastBlank = 0;
};

}  // namespace

// Lists the rate workup a link leads to. RATEWORKUP calls back here for the links in its rows, so
// each level gets its own object with its own subtotals, and the guards of the outer levels stay
// in force until their calls return.
void PROJECT::PrintRateWorkup(REPORTCOLUMNS& report, WS& parent, const char* link, double f, int withDjcost,
                              int level) {
  PRINTJOB* job = SummaryJob;
  if (!report.Page() || !job || !link) return;
  // The link arrives without its backquote, but the key is made from the full link text.
  const std::string linkText = std::string("`") + link;
  const std::string key = LinkWalkKey(parent, linkText.c_str());
  LINKWALKGUARD guard(LinkWalks, key);
  if (!guard.Entered) {
    // A circular link can be met many times in one listing; the message comes only on the first
    // report of its key, and the link is left out each time.
    if (LinkWalks.FirstReport(key)) {
      char kind[40] = {};
      parent.KindName(kind, sizeof kind);
      char text[200];
      std::snprintf(text, sizeof text, "Rate build-ups link to each other,The circular link is left out,'%s' Row %d",
                    kind, parent.CurrentRow);
      Services().ShowError(text);
    }
    return;
  }
  RATEWORKUP(*this, *job, report, f, withDjcost, level).Run(parent, link);
}

namespace {

// Lists a sheet's rows under the report's same-named columns, with its own
// "*"/"#" sums, and after each item the workups its cells link to, one shade
// darker. Shared by the sections and, recursively, their workups.
class DETAILWALK {
 public:
  DETAILWALK(PROJECT& project, PRINTJOB& job, const REPORTCOLUMNS& report)
      : project(project), job(job), report(report) {}

  // Reads all rows first, then lists them, holding back the links found until the item is
  // complete. Workup calls this again for each linked sheet, so the sums and pending links are
  // locals: a workup's figures never enter the sums of the sheet above it.
  void Sheet(WS& sheet, int shade) {
    const std::vector<ROWTEXT> rows = ReadRows(sheet);
    const size_t n = static_cast<size_t>(report.Count());
    SUMS sums = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    LINKS pending;
    int lastBlank = 0;
    for (const ROWTEXT& row : rows) {
      if (job.Abandoned()) return;
      bool blank = true;
      for (const std::string& t : row.cells) blank = blank && t.empty();
      if (blank) {
        // Only the first of several blank rows takes a line.
        if (!lastBlank && !Advance()) return;
        lastBlank = 1;
        // An item ends at its blank row: its workups follow.
        Workups(sheet, pending, shade);
        continue;
      }
      lastBlank = 0;
      if (!ListRow(row, sums, pending, shade)) return;
    }
    // The last item may have no blank row after it, so its workups are followed here.
    Workups(sheet, pending, shade);
  }

 private:
  using LINKS = std::vector<std::pair<int, std::string>>;  // report column, link text
  using SUMS = std::vector<double>[2];                     // of "*" and of "#" lines
  // The cells are in the order of the report's columns. The unit is held apart because subtotal
  // lines are recognised by it even when the report has no unit column.
  struct ROWTEXT {
    std::vector<std::string> cells;
    std::string unit;
    LINKS links;
  };

  // Each row's texts under the report's columns; a link shows its value.
  std::vector<ROWTEXT> ReadRows(WS& sheet) const {
    const int n = report.Count();
    std::vector<int> source(static_cast<size_t>(n), 0);
    // Sheets differ in their columns, so each report column is matched by title once; 0 marks one
    // this sheet lacks, and its texts stay empty.
    for (int i = 0; i < n; ++i) source[static_cast<size_t>(i)] = sheet.FindColumn(report.Column(i).title.c_str());
    std::vector<ROWTEXT> rows;
    for (int r = 1; r <= sheet.Rows; ++r) {
      if (!(r == 1 ? sheet.LoadRow(sheet.Head, 1) : sheet.NextRow())) break;
      ROWTEXT row;
      row.unit = cells::Text(sheet, sheet.UNIT);
      for (int i = 0; i < n; ++i) {
        const int c = source[static_cast<size_t>(i)];
        std::string text = c > 0 ? cells::Text(sheet, c) : std::string();
        if (cells::IsLink(text)) {
          // A link to a schedule is not followed, but its value is still printed. The report
          // column is stored with the link so that its cell can be shaded and the kind of workup
          // found.
          if (text.size() > 1 && text[1] != 's') row.links.emplace_back(i, text);
          text = FormatNumber(sheet.CellValue(sheet.CurrentRow, c));
        }
        row.cells.push_back(text);
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // A row that is not blank: its texts, or a subtotal line's sums, its
  // shade and its links to follow; false when the next page could not be
  // started.
  bool ListRow(const ROWTEXT& row, SUMS& sums, LINKS& pending, int shade) {
    const int n = report.Count();
    const char kind = row.unit.empty() ? 0 : row.unit[0];
    PAGE* page = Page();
    const int r = page->currentListRow;
    for (int i = 0; i < n; ++i) {
      CELL* cell = At(i);
      if (!cell) continue;
      const REPORTCOLUMN& d = report.Column(i);
      // On a subtotal line the sums replace the row's own figures, which are not added either; the
      // text columns print as they are.
      if ((kind == '*' || kind == '#') && d.numeric) {
        PutText(*cell, NumberText(sums[kind == '*' ? 0 : 1][static_cast<size_t>(i)]));
      } else {
        PutText(*cell, row.cells[static_cast<size_t>(i)]);
        if (d.numeric) {
          // Read in the C locale, as the figures were written.
          const double v = plat::ParseDoubleC(row.cells[static_cast<size_t>(i)].c_str());
          // Each figure goes into both sums, so "*" and "#" lines can total different stretches of
          // the same rows.
          for (auto& sum : sums) sum[static_cast<size_t>(i)] += v;
        }
      }
    }
    if (shade > 0) page->ShadeCells(r, r, 0, n - 1, PrintShade(shade));
    for (const auto& link : row.links) {
      // The linked cell is one step darker than its row.
      page->ShadeCells(r, r, link.first, link.first, PrintShade(shade + 1));
      pending.push_back(link);
    }
    // The sums were printed above, so a second "*" starts them again only from the next row on.
    if ((kind == '*' || kind == '#') && row.unit.size() > 1 && row.unit[1] == '*')
      std::fill(sums[kind == '*' ? 0 : 1].begin(), sums[kind == '*' ? 0 : 1].end(), 0.0);
    return Advance();
  }

  void Workups(WS& sheet, LINKS& pending, int shade) {
    for (const auto& [column, link] : pending) Workup(sheet, column, link, shade);
    // Emptied so that the next item does not list these workups again.
    pending.clear();
  }

  PAGE* Page() const { return job.currentPage; }
  CELL* At(int column) const {
    PAGE* page = Page();
    PAGEPART* part = page ? report.List(column) : nullptr;
    const int row = page ? page->currentListRow + 1 : 0;
    return part && row <= part->CellCount() ? &part->Cell(row) : nullptr;
  }
  bool Advance() {
    PAGE* page = Page();
    if (!page) return false;
    // On a page of 50 rows the break comes on reaching row 48 counted from 0, the row
    // AllDetailsTotals writes to.
    ++page->currentListRow;
    // The last line but one keeps the section's totals.
    if (page->currentListRow >= page->listRowsPerPage - 2) return job.PageBreak() != nullptr;
    return true;
  }
  void Workup(WS& parent, int column, const std::string& link, int shade) {
    const std::string key = LinkWalkKey(parent, link.c_str());
    // Stays in force while Sheet walks the workup below, so a workup that links back to one above
    // it ends here.
    LINKWALKGUARD guard(project.LinkWalks, key);
    if (!guard.Entered || !cells::IsChainLink(link)) return;
    // The stored number is a column of the report; the sheet's own column has to be found by its
    // title before it can be compared with QTY.
    const int c = parent.FindColumn(report.Column(column).title.c_str());
    const int quantity = c > 0 && c == parent.QTY;
    if (quantity && !project.PrintDimensions) return;
    // The first level uses at least the printer's box shading and each further level one step
    // more: with a box shading of 2 the sections' workups get 2 and the workups below them 3.
    const int next = std::max(shade + 1, PrinterDefaults().boxShading);
    std::unique_ptr<WS> sheet;
    // Links in the quantity column lead to quantity workups, links in the other columns to rate
    // workups.
    if (quantity) sheet = std::make_unique<QWUS>(&parent, link.c_str() + 1, 0, 0);
    else sheet = std::make_unique<RWUS>(&parent, link.c_str() + 1, 0, 0);
    if (sheet->ParmsFailed || !sheet->Open(RF_READ)) return;
    Sheet(*sheet, next);
    sheet->Close();
  }

  PROJECT& project;
  PRINTJOB& job;
  const REPORTCOLUMNS& report;
};

// The listing's columns: the printable columns of the rate workups, the
// quantity workups (with the dimensions) and the template, each name once;
// the template's formats win.
std::vector<REPORTCOLUMN> AllDetailsColumns(PROJECT& project) {
  std::vector<REPORTCOLUMN> columns;
  auto add = [&](WS* sheet, int giveFormat) {
    if (!sheet) return;
    for (int c = 1; c <= sheet->Parms.Columns(); ++c) {
      if (!sheet->Parms.printable[c]) continue;
      const std::string name(sheet->Parms.name[c], strnlen(sheet->Parms.name[c], PARMS::kNameSize - 1));
      REPORTCOLUMN d = PlainColumn(name, sheet->Parms.width[c]);
      d.formed = 1;
      d.numeric = sheet->Parms.formatAs[c] != 0;
      d.decimals = project.DecimalPlaces(static_cast<char>(sheet->Parms.formatCode[c]));
      // Right for alignment 1, and for figures with alignment 0; alignment 2 is centred and the
      // rest goes to the left.
      d.justify = sheet->Parms.alignment[c] == 1 || (d.numeric && sheet->Parms.alignment[c] == 0) ? kJustifyRight
                  : sheet->Parms.alignment[c] == 2                                                 ? kJustifyCentre
                                                                                                   : kJustifyLeft;
      d.headingJustify = d.justify;
      auto same = std::find_if(columns.begin(), columns.end(), [&](const REPORTCOLUMN& e) { return e.title == name; });
      if (same == columns.end()) {
        columns.push_back(d);
      } else if (giveFormat) {
        same->numeric = d.numeric;
        same->decimals = d.decimals;
        same->justify = same->headingJustify = d.justify;
      }
    }
  };
  // The order of these calls sets the order of the columns, as new names are added at the end. The
  // template comes last because its formats overwrite those found before.
  add(project.RateWorkups.get(), 0);
  if (project.PrintDimensions) add(project.QuantityWorkups.get(), 0);
  add(project.EstimateTemplate.get(), 1);
  return columns;
}

// The sheet's "Section Totals" on the last page's last line but one, under
// the columns that show their totals.
void AllDetailsTotals(PRINTJOB& job, const REPORTCOLUMNS& report, EWS& sheet) {
  PAGE* last = job.currentPage;
  // Moves straight to the line DETAILWALK::Advance keeps free.
  last->currentListRow = last->listRowsPerPage - 2;
  auto cellOf = [&](const std::string& name) { return report.At(report.Find(name)); };
  if (sheet.DESCRIPTION > 0) {
    const std::string description(sheet.Parms.name[sheet.DESCRIPTION],
                                  strnlen(sheet.Parms.name[sheet.DESCRIPTION], PARMS::kNameSize - 1));
    if (CELL* c = cellOf(description)) PutText(*c, "Section Totals");
  }
  for (int c = 1; c <= sheet.Parms.Columns(); ++c) {
    if (!sheet.Parms.printable[c] || !sheet.Parms.showTotals[c]) continue;
    const std::string name(sheet.Parms.name[c], strnlen(sheet.Parms.name[c], PARMS::kNameSize - 1));
    // The total comes from the sheet itself, not from the sums of the listing, so subtotal resets
    // do not affect it.
    if (CELL* cell = cellOf(name)) PutText(*cell, NumberText(sheet.ColumnTotal(c)));
  }
}

}  // namespace

void PROJECT::PrintAllWorksheetDetails() {
  PRINTJOB* job = SummaryJob;
  if (!job || !EstimateTemplate) return;
  // Replaces the general font that PrintDetailed chose for a report without categories and
  // markups.
  job->font = &PrinterDefaults().detailedFont;
  job->sheetPrefix[0] = 0;
  // Worked out once, so all sections are listed under the same columns.
  const std::vector<REPORTCOLUMN> columns = AllDetailsColumns(*this);
  if (columns.empty()) return;
  for (int s = FirstSection; s <= LastSection; ++s) {
    if (Services().AbortRequested() || job->Abandoned()) break;
    if (!SectionFileExists(s)) continue;
    EWS sheet(this, -1, s);
    if (sheet.ParmsFailed || !sheet.Open(RF_READ)) continue;
    char title[200];
    std::snprintf(title, sizeof title, "ALL WorkSheet Details '%s - %s'", SectionCode(s).c_str(),
                  SectionName(s).c_str());
    Services().StatusLine(2, title);
    REPORTCOLUMNS report(*job, columns);
    // A listing that cannot be started ends the whole report, while a missing or unreadable
    // worksheet above only skips its section.
    if (!report.Start(title, FirstSection, LastSection)) {
      sheet.Close();
      break;
    }
    DETAILWALK(*this, *job, report).Sheet(sheet, 0);
    // Has to come before End, while the section's last page is still the current one.
    if (!job->Abandoned() && job->currentPage) AllDetailsTotals(*job, report, sheet);
    report.End();
    sheet.Close();
  }
}
