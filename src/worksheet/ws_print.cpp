// Worksheet printing: the column report of a sheet with unit-code subtotal
// lines, keywords, shading, vetting headings and the totals line; and the
// print options dialog's logic.
#include "worksheet/ws_print.h"
#include "worksheet/ws_messages.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/strings.h"
#include "print/column_bands.h"
#include "print/page.h"
#include "print/print_numbers.h"
#include "print/print_services.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws.h"

using formula::CellText;

namespace {

PRINTOPTIONSRUNNER gDefaultRunner;
PRINTOPTIONSRUNNER* gCurrentRunner = &gDefaultRunner;

constexpr COLOUR kRed{255, 0, 0};

WSPRINTPROJECT* PrintSide(WS& sheet) { return dynamic_cast<WSPRINTPROJECT*>(sheet.Project); }

std::vector<int> ColumnList(const char* list) {
  std::vector<int> out;
  const char* p = list ? list : "";
  while (*p) {
    out.push_back(std::atoi(p));
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
  }
  return out;
}

int Decimals(WS& sheet, int column) {
  char code = static_cast<char>(sheet.Parms.formatCode[column]);
  if (sheet.Project) return sheet.Project->DecimalPlaces(code);
  return code >= '0' && code <= '9' ? code - '0' : 2;
}

// Column attributes on every heading and list cell of the printed columns.
void ApplyAttributes(WS& sheet, PAGE* page, PAGEPART** table, const std::vector<int>& columns) {
  if (!sheet.Project || !table) return;
  for (size_t i = 0; i < columns.size(); ++i) {
    PAGEPART* part = table[i];
    if (!part) continue;
    const int c = columns[i];
    for (int k = 1; k <= part->CellCount(); ++k) {
      part->Cell(k).SetAttributes(page->job ? page->job->font : nullptr, nullptr, sheet.Parms.formatAs[c] != 0,
                                  Decimals(sheet, c), sheet.Parms.alignment[c]);
      part->Cell(k).asShown = sheet.Parms.formatAs[c] != 0;
    }
  }
}

// Writes a cell's text without touching the running totals.
void PutText(CELL& cell, const std::string& text) { std::snprintf(cell.text, sizeof cell.text, "%s", text.c_str()); }

// A figure as its column shows it on screen: the column's decimals, and
// separators when it has "Comma Format"; empty for 0 as on screen.
std::string Shown(WS& sheet, int column, const std::string& text, int row = 0) {
  if (column < 1 || column > sheet.Parms.Columns()) return text;
  return sheet.FormatForColumn(text, column, sheet.Parms.commaFormat[column], row);
}
std::string ShownValue(WS& sheet, int column, double value) {
  return value == 0 ? std::string() : Shown(sheet, column, FormatNumber(value));
}
// A printed figure read back: separators are no part of its value.
double PrintedValue(const char* text) { return printnum::ReadNumber(text); }

// A list cell of a figure column: its text counted in the running totals
// at its full value, then shown as the column shows it.
void PutCounted(CELL& cell, const std::string& value, const std::string& shown) {
  cell.SetText(value.c_str());
  PutText(cell, shown);
}

int Position(const std::vector<int>& columns, int column) {
  if (!column) return -1;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == column) return static_cast<int>(i);
  return -1;
}

}  // namespace

void PRINTOPTIONSRUNNER::Run(PRINTWSOPTIONS& options) { options.OnCommand(1); }
PRINTOPTIONSRUNNER& PrintOptionsRunner() { return *gCurrentRunner; }
void SetPrintOptionsRunner(PRINTOPTIONSRUNNER* runner) { gCurrentRunner = runner ? runner : &gDefaultRunner; }

PRINTWSOPTIONS::PRINTWSOPTIONS(WSPROJECT* project, WS* sheet, int) : Sheet(sheet) {
  Project = dynamic_cast<WSPRINTPROJECT*>(project);
  Services().DisableAllWindows();
  Controls.DetailedShown = sheet && sheet->Kind == WSK_ESTIMATE;
  Controls.Detailed = 0;
  Controls.Radio = 3;
  Controls.CsvName = Project ? Project->CsvName() : std::string();
  UpdateControls();
  Running = 1;
  PrintOptionsRunner().Run(*this);
  if (Running) Result = 2;  // the dialog went away without an answer
  Running = 0;
  ReadControls();
  Services().EnableAllWindows();
}

void PRINTWSOPTIONS::OnCommand(int id) {
  if (id == 1 || id == 2) {
    Result = id;
    ReadControls();
    Running = 0;
    return;
  }
  if (id == 3 || id == 4) Controls.Radio = id;
  ReadControls();
  UpdateControls();
}

void PRINTWSOPTIONS::UpdateControls() {
  if (Project && Project->Previewing()) {
    Controls.CsvEnabled = 0;
    Project->SetCsvChoice(0);
  } else {
    Controls.CsvEnabled = 1;
  }
  Controls.IncludeCsv = Project ? Project->CsvChoice() : 0;
}

void PRINTWSOPTIONS::ReadControls() {
  Choice = Controls.Radio;
  if (Project) {
    Project->SetCsvChoice(Controls.CsvEnabled ? Controls.IncludeCsv : 0);
    std::string name = Controls.CsvName.substr(0, 79);
    for (char& c : name)
      if (c == '"') c = '\'';
    Project->SetCsvName(name);
  }
  Detailed = Controls.Detailed;
}

namespace {

// The columns a print shows (those not hidden when the options dialog was
// asked, else the printable ones) and the layout's lists of them.
struct PRINTCOLUMNS {
  std::vector<int> Numbers;
  std::string Titles, Widths, List;
  int Total = 0;  // the sum of their widths
};

std::string Title(const PARMS& parms, int c) {
  return std::string(parms.name[c], strnlen(parms.name[c], PARMS::kNameSize - 1));
}

PRINTCOLUMNS ColumnsOf(const PARMS& parms, const std::vector<int>& numbers) {
  PRINTCOLUMNS out;
  for (int c : numbers) {
    const char* sep = out.Numbers.empty() ? "" : ",";
    out.Numbers.push_back(c);
    out.Titles.append(sep).append(Title(parms, c));
    out.Widths.append(sep).append(std::to_string(parms.width[c]));
    out.List.append(sep).append(std::to_string(c));
    out.Total += parms.width[c];
  }
  return out;
}

PRINTCOLUMNS PrintedColumns(WS& sheet, int askOptions) {
  const PARMS& parms = sheet.Parms;
  std::vector<int> numbers;
  for (int c = 1; c <= parms.Columns(); ++c)
    if (askOptions ? parms.hide[c] == 0 : parms.printable[c] != 0) numbers.push_back(c);
  return ColumnsOf(parms, numbers);
}

// The group of a column for the bands: the number its name ends in, so that
// a subcontractor's "RATE4", "AMOUNT4" and "TAG4" (or "SUBBY4", "QUOTE4",
// "DISC4") print side by side; 0 for others.
int GroupOf(const std::string& title) {
  size_t at = title.size();
  while (at > 0 && title[at - 1] >= '0' && title[at - 1] <= '9') --at;
  if (at == title.size() || at == 0 || title.size() - at > 2) return 0;
  return std::atoi(title.c_str() + at);
}

// The columns that head every band: the sheet's reference and description
// where it prints them, else its first printed column with the text column
// after it (a list's code and name).
std::vector<BANDCOLUMN> BandColumns(WS& sheet, const PRINTCOLUMNS& columns) {
  const PARMS& parms = sheet.Parms;
  const size_t n = columns.Numbers.size();
  std::vector<BANDCOLUMN> out(n);
  bool anyKey = false;
  for (size_t i = 0; i < n; ++i) {
    const int c = columns.Numbers[i];
    out[i].width = parms.width[c];
    out[i].group = GroupOf(Title(parms, c));
    out[i].key = (c == sheet.BQREF && c > 0) || (c == sheet.DESCRIPTION && c > 0);
    anyKey = anyKey || out[i].key;
  }
  if (!anyKey && n > 0) {
    out[0].key = 1;
    if (n > 1 && parms.formatAs[columns.Numbers[1]] == 0 && out[1].group == 0) out[1].key = 1;
  }
  for (BANDCOLUMN& b : out)
    if (b.key) b.group = 0;
  return out;
}

// The footer's line for one band of a wide print.
std::string BandNote(const PARMS& parms, const PRINTCOLUMNS& all, const COLUMNBANDS& bands, size_t band,
                     const std::vector<BANDCOLUMN>& kinds) {
  std::string note;
  if (bands.Bands.size() > 1) {
    const std::vector<int>& b = bands.Bands[band];
    int first = -1, last = -1;
    for (int i : b)
      if (!kinds[static_cast<size_t>(i)].key) {
        if (first < 0) first = i;
        last = i;
      }
    note = "Columns part " + std::to_string(band + 1) + " of " + std::to_string(bands.Bands.size());
    if (first >= 0)
      note += ": " + Title(parms, all.Numbers[static_cast<size_t>(first)]) + " to " +
              Title(parms, all.Numbers[static_cast<size_t>(last)]);
  }
  if (!bands.Unprinted.empty()) {
    note += note.empty() ? "" : "; ";
    note += "Not printed, wider than the page:";
    for (size_t k = 0; k < bands.Unprinted.size(); ++k)
      note += (k ? ", " : " ") + Title(parms, all.Numbers[static_cast<size_t>(bands.Unprinted[k])]);
  }
  return note;
}

// The subcontractor whose rate, amount or tag the column is ("RATE4",
// "AMOUNT4", "TAG4"); 0 for others.
int SubcontractorOf(const std::string& title) {
  for (const char* kind : {"RATE", "AMOUNT", "TAG"}) {
    const std::string k(kind);
    if (title.size() <= k.size() || title.compare(0, k.size(), k) != 0) continue;
    const int s = std::atoi(title.c_str() + k.size());
    if (s >= 1 && s <= 10 && title == k + std::to_string(s)) return s;
  }
  return 0;
}

// A vetting sheet's headings: the estimate's and the accepted rate, and
// each subcontractor's name over the first of his columns the band being
// printed holds, from where it runs on over the rest of them as the
// screen's bar names him over all three.
void NameVettingHeadings(WS& sheet, WSPRINTPROJECT* side, const std::vector<int>& columns,
                         const std::vector<PAGEPART*>& heads) {
  const int n = static_cast<int>(columns.size());
  for (int i = 0; i < n; ++i) {
    std::string name(sheet.Parms.name[columns[i]]);
    if (name == "RATE" && heads[i]) heads[i]->Cell(1).SetText("ESTIMATED");
    if (name == " RATE" && heads[i]) heads[i]->Cell(1).SetText("ACCEPTED");
  }
  if (!side) return;
  std::vector<bool> named(11, false);
  for (int i = 0; i < n; ++i) {
    const int s = SubcontractorOf(Title(sheet.Parms, columns[i]));
    if (!s || named[static_cast<size_t>(s)]) continue;
    named[static_cast<size_t>(s)] = true;
    std::string name = side->SubcontractorName(sheet, s);
    if (!name.empty() && heads[i]) heads[i]->Cell(1).SetText(name.c_str());
  }
}

// The first page's header and column heads, and the list's cells set to
// the columns' formats; 0 when the layout failed. The page keeps pointing
// at lists (its listTable) while it is printed.
int LayOutColumns(WS& sheet, PAGE* page, const std::string& heading, const PRINTCOLUMNS& columns,
                  std::vector<PAGEPART*>& heads, std::vector<PAGEPART*>& lists) {
  WSPRINTPROJECT* side = PrintSide(sheet);
  const int n = static_cast<int>(columns.Numbers.size());
  heads.assign(n, nullptr);
  lists.assign(n, nullptr);
  int first = 0, last = 0;
  if (side && sheet.Kind != WSK_JOBLIST) side->PrintRange(first, last);
  const int headerKind = sheet.Kind == WSK_RESOURCES ? 1 : 0;
  const int ok = page->LayoutColumnReport(heading.c_str(), first, last, heads.data(), lists.data(), 1, n,
                                          columns.Titles.c_str(), columns.Widths.c_str(), headerKind);
  if (ok && sheet.Kind == WSK_VETTING) NameVettingHeadings(sheet, side, columns.Numbers, heads);
  if (ok) {
    ApplyAttributes(sheet, page, heads.data(), columns.Numbers);
    ApplyAttributes(sheet, page, lists.data(), columns.Numbers);
  }
  return ok;
}

// The totals line: two rows above the bottom of the last page's list.
class TOTALSLINE {
 public:
  TOTALSLINE(WS& sheet, PAGE* page, const std::vector<int>& columns)
      : S(sheet),
        Side(PrintSide(sheet)),
        Columns(columns),
        N(static_cast<int>(columns.size())),
        Table(page->listTable),
        Line(page->listRowsPerPage - 2 + 1) {}

  void Write(const std::string& heading) {
    for (int i = 0; i < N; ++i) {
      CELL* cell = At(i);
      if (!cell) continue;
      cell->SetStyle(3, 1);
      const bool priced = Columns[i] == S.RATE || Columns[i] == S.COST;
      if (S.Parms.showTotals[Columns[i]] && !(priced && Side && Side->SuppressingTotals()))
        PutText(*cell, ShownValue(S, Columns[i], Table[i]->totals[2]));
    }
    if (CELL* cell = At(ByName("DESCRIPTION"))) {
      // The heading names the package or section: run on over the empty
      // cells after it, else set smaller or on two lines, never cut.
      cell->runsOn = 1;
      cell->wholeText = 1;
      PutText(*cell, "Totals for " + heading);
    }
    if (S.Kind == WSK_CODELIST) CodeListTotals();
  }

 private:
  CELL* At(int i) {
    if (i < 0 || !Table || !Table[i] || Line < 1 || Line > Table[i]->CellCount()) return nullptr;
    return &Table[i]->Cell(Line);
  }
  int ByName(const char* name) const {
    for (int i = 0; i < N; ++i)
      if (std::string(S.Parms.name[Columns[i]]) == name) return i;
    return -1;
  }
  // A code list's: the selected sections' share, the floor area for the
  // quantity and the cost over it for the rate.
  void CodeListTotals() {
    if (CELL* cell = At(ByName("%COST")))
      PutText(*cell, ShownValue(S, Columns[ByName("%COST")], Table[ByName("%COST")]->totals[2]));
    if (CELL* cell = At(ByName("SECTION NAME"))) PutText(*cell, "TOTALS OF SELECTED SECTIONS");
    if (!Side) return;
    if (CELL* cell = At(ByName("UNIT"))) PutText(*cell, Side->UnitText());
    const int q = ByName("QTY");
    if (CELL* cell = At(q)) {
      const double area = Side->GrossFloorArea();
      PutText(*cell, ShownValue(S, Columns[q], area != 0 ? area : Table[q]->totals[1]));
    }
    const int cost = ByName("DJC") >= 0 ? ByName("DJC") : ByName("COST");
    CELL* rate = At(ByName("RATE"));
    CELL* qty = At(q);
    CELL* amount = At(cost);
    if (rate && qty && amount) {
      const double quantity = PrintedValue(qty->text);
      if (quantity != 0) PutText(*rate, ShownValue(S, Columns[ByName("RATE")], PrintedValue(amount->text) / quantity));
    }
  }

  WS& S;
  WSPRINTPROJECT* Side;
  const std::vector<int>& Columns;
  const int N;
  PAGEPART** Table;
  const int Line;
};

// The smallest type a wide print is set in: 6 points (at 96 ppi, as the
// font records keep their heights).
constexpr int kSmallestPrintHeight = 8;

int PrintBands(WS& sheet, PRINTJOB* job, const std::string& heading, const PRINTCOLUMNS& columns, int fromRow,
               int toRow) {
  // Columns wider together than a line of the smallest readable type go on
  // further pages, each band under the sheet's key columns again, all in
  // one type.
  const std::vector<BANDCOLUMN> kinds = BandColumns(sheet, columns);
  const COLUMNBANDS bands = SplitIntoBands(kinds, job->MostCharsPerLine(kSmallestPrintHeight));
  const int wide = bands.Bands.size() > 1 || !bands.Unprinted.empty();
  const int keptMin = job->minCharsPerLine, keptSmallest = job->smallestFontHeight;
  if (wide) {
    job->minCharsPerLine = bands.Widest;
    job->smallestFontHeight = kSmallestPrintHeight;
  }
  int finished = 1;
  for (size_t b = 0; b < bands.Bands.size() && finished; ++b) {
    std::vector<int> numbers;
    for (int i : bands.Bands[b]) numbers.push_back(columns.Numbers[static_cast<size_t>(i)]);
    const PRINTCOLUMNS band = wide ? ColumnsOf(sheet.Parms, numbers) : columns;
    std::unique_ptr<PAGE> page(job->StartPage(nullptr));
    if (!page) {
      finished = 0;
      break;
    }
    if (wide) page->footerNote = BandNote(sheet.Parms, columns, bands, b, kinds);
    std::vector<PAGEPART*> heads, lists;  // as long as the page is printed
    const int ok = LayOutColumns(sheet, page.get(), heading, band, heads, lists);
    finished = ok && sheet.PrintRows(page.get(), fromRow, toRow, band.List.c_str());
    if (finished && !job->Abandoned())
      TOTALSLINE(sheet, job->currentPage ? job->currentPage : page.get(), band.Numbers).Write(heading);
    job->EndPage();
    if (job->currentPage == page.get()) job->currentPage = nullptr;
  }
  job->minCharsPerLine = keptMin;
  job->smallestFontHeight = keptSmallest;
  return finished;
}

}  // namespace

int WS::Print(PRINTJOB* job, const void* font, const char* title, int fromRow, int toRow, int askOptions, int preview) {
  WSPRINTPROJECT* side = PrintSide(*this);
  if (side) side->SetPreviewChoice(preview);
  if (askOptions) {
    PRINTWSOPTIONS options(Project, this, 0);
    if (options.Result != 1) return 0;
  }
  const PRINTCOLUMNS columns = PrintedColumns(*this, askOptions);
  if (columns.Total == 0) {
    Services().Inform(wsmsg::kNothingPrintable);
    return 0;
  }
  const std::string heading = title ? title : "";
  std::unique_ptr<PRINTJOB> own;
  if (!job) {
    own = std::make_unique<PRINTJOB>(side ? side->PrintProject() : nullptr, columns.Total, 0);
    job = own.get();
  }
  job->preview = preview;
  if (font) job->font = static_cast<const FONTREC*>(font);
  // The job was made for this width; the layout sets it on the started
  // document's geometry.
  if (own && !job->StartDoc(0)) return 0;
  Services().StatusLine(1, heading);
  const int finished = PrintBands(*this, job, heading, columns, fromRow, toRow);
  if (own) {
    job->End();
    // The copy is the project's, not beside the program: say where it went.
    if (!job->CsvWritten().empty()) Services().Inform("CSV File Complete,File = '" + job->CsvWritten() + "'");
  }
  return finished;
}

namespace {

// One PrintRows run: each row of the range on the next line of the page's
// list (a new page where the list is full), as a plain line, a unit-code
// subtotal line or a percentage line; the unit codes' running totals kept
// on the list's columns.
class ROWPRINT {
 public:
  ROWPRINT(WS& sheet, PAGE* page, const char* columnList)
      : S(sheet),
        Page(page),
        Job(page->job),
        Side(PrintSide(sheet)),
        Columns(ColumnList(columnList)),
        N(static_cast<int>(Columns.size())) {}

  int Run(int fromRow, int toRow) {
    PrepareEstimate();
    for (int r = fromRow; r <= toRow && r <= S.Rows; ++r) {
      if (Services().AbortRequested()) return 0;
      Services().Yield();
      if (!S.GotoRow(r) || S.CurrentRow != r) break;
      if (S.F && CellText(S, r, S.F) == "0") continue;
      if (Page->currentListRow >= Page->listRowsPerPage - 2 && !NextPage()) return 0;
      PrintRow(r);
    }
    return 1;
  }

 private:
  // An estimate's pages are numbered after its section, at the footer's right.
  void PrepareEstimate() {
    if (S.Kind == WSK_ESTIMATE && Side && Job)
      std::snprintf(Job->sheetPrefix, sizeof Job->sheetPrefix, "%s/", Side->SectionCode(S.Def.Section).c_str());
    if (S.Kind == WSK_ESTIMATE && Page->footer && Page->footer->CellCount() >= 2)
      Page->footer->Cell(2).SetJustify(kJustifyRight);
  }

  int NextPage() {
    if (!Job || !Job->PageBreak()) return 0;
    Page = Job->currentPage;
    Page->currentListRow = 0;
    ApplyAttributes(S, Page, Page->listTable, Columns);
    return 1;
  }

  void PrintRow(int r) {
    Table = Page->listTable;
    char status[60];
    std::snprintf(status, sizeof status, wsmsg::kPrintProgressFormat, r, S.Rows);
    Services().StatusLine(3, status);
    Line = Page->currentListRow + 1;
    ReadUnitCode(r);
    if ((Code == '*' || Code == '#') && Keyword == "NULL") {
      if (Reset) ResetTotals();
      return;  // the line takes no place
    }
    Quantity = S.QTY ? S.CellValue(r, S.QTY) : 0;
    for (int i = 0; i < N; ++i) FillCell(i, r);
    if (Code == '*' || Code == '#') {
      SubtotalLine();
      return;
    }
    if (Code == '%' && PCost >= 0) PercentLine();
    RateFromCost();
    if (S.Kind == WSK_VETTING && Page->currentListRow % 3 == 0)
      Page->ShadeCells(Line - 1, Line - 1, 0, N - 1, PrintShade(Shade));
    Page->currentListRow++;
  }

  void ReadUnitCode(int r) {
    const std::string unit = CellText(S, r, UnitColumn);
    Code =
        UnitCodes && !unit.empty() && (unit[0] == '*' || unit[0] == '#' || (unit[0] == '%' && S.Kind == WSK_CODELIST))
            ? unit[0]
            : 0;
    Reset = Code && Code != '%' && unit.size() > 1 && unit[1] == '*';
    Keyword = UpperText(CellText(S, r, S.DESCRIPTION));
    Level = Code == '#' ? 1 : 0;
  }

  void ResetTotals() {
    for (int i = 0; i < N; ++i)
      if (Table[i]) Table[i]->totals[Level] = 0;
  }

  // A row's own text in list column i; a subtotal line's cells are written
  // without adding to the running totals.
  void FillCell(int i, int r) {
    PAGEPART* part = Table[i];
    if (!part || Line > part->CellCount()) return;
    CELL& cell = part->Cell(Line);
    const int c = Columns[i];
    if (Suppress && (c == S.RATE || c == S.COST)) return;
    if (c == S.COST) {
      const double value = S.Kind == WSK_CODELIST && Side ? Side->SectionTotal(r) : S.CellValue(r, S.COST);
      if (Code) PutText(cell, ShownValue(S, c, value));
      else PutCounted(cell, value == 0 ? std::string() : std::string(FormatNumber(value)), ShownValue(S, c, value));
    } else if (c == S.QTY) {
      int decimals = Decimals(S, c);
      if (UpperText(CellText(S, r, S.UNIT)) == "T" && decimals < 2) decimals = 2;
      cell.SetDecimals(decimals);
      std::string text = formula::Fixed(Quantity, decimals);
      if (Quantity == 0) text.clear();
      const std::string shown = text.empty() ? text : Shown(S, c, text, r);
      if (Code) PutText(cell, shown);
      else PutCounted(cell, text, shown);
    } else {
      const std::string text = S.CellDisplayText(c);
      const std::string shown = S.Parms.formatAs[c] != 0 ? Shown(S, c, text, r) : text;
      if (Code) PutText(cell, shown);
      else PutCounted(cell, text, shown);
    }
    MarkCell(i, cell);
  }

  // Every fifth line of a resource list shaded; a vetting cell starting
  // with '#' marks it and the two cells before it.
  void MarkCell(int i, CELL& cell) {
    if (S.Kind == WSK_RESOURCES && (Page->currentListRow + 1) % 5 == 0) cell.SetBackground(PrintShade(Shade));
    if (S.Kind == WSK_VETTING && cell.text[0] == '#')
      for (int k = i - 2; k <= i; ++k)
        if (k >= 0 && Table[k] && Line <= Table[k]->CellCount()) {
          Table[k]->Cell(Line).SetStyle(3, 1);
          Table[k]->Cell(Line).SetTextColour(&kRed);
        }
  }

  // The unit code of the row, on the columns with totals, UNIT and RATE.
  void SubtotalLine() {
    int newPage = 0;
    for (int i = 0; i < N; ++i) {
      if (!Table[i] || Line > Table[i]->CellCount()) continue;
      if (SubtotalCell(i, Table[i]->Cell(Line))) newPage = 1;
    }
    const COLOUR grey = PrintShade(Code == '*' ? Shade : Shade + 1);
    Page->ShadeCells(Line - 1, Line - 1, 0, N - 1, grey);
    for (int i = 0; i < N; ++i)
      if (Table[i] && Line <= Table[i]->CellCount()) Table[i]->Cell(Line).SetStyle(3, 1);
    if (Reset) ResetTotals();
    Page->currentListRow++;
    if (newPage) Page->currentListRow = Page->listRowsPerPage;
  }

  // One cell of a subtotal line; 1 when the line asks for a new page.
  int SubtotalCell(int i, CELL& cell) {
    const int c = Columns[i];
    if (c == S.DESCRIPTION) {
      cell.SetJustify(kJustifyRight);
      if (Code == '*' && Keyword == "NEWPAGE") {
        PutText(cell, "");
        return 1;
      }
      return 0;
    }
    if (S.Kind == WSK_CODELIST && i == 0) PutText(cell, "");
    if (Code == '*' && (Keyword == "NEWPAGE" || Keyword == "LFY" || Keyword == "LFN")) {
      if (S.Parms.showTotals[c] || c == S.RATE) PutText(cell, "");
      return 0;
    }
    const bool shows = Code == '*' ? S.Parms.showTotals[c] != 0 : S.Parms.formatAs[c] != 0 && S.Parms.showTotals[c];
    if (c == S.QTY) {
      PutText(cell, Quantity != 0 ? Shown(S, c, formula::Fixed(Quantity, cell.decimals)) : "");
    } else if (c == S.RATE) {
      // No division by a zero quantity: the rate stays empty.
      const double q = Quantity != 0 ? Quantity : (PQty >= 0 ? PrintedValue(Table[PQty]->Cell(Line).text) : 0);
      if (PCost < 0 || q == 0) PutText(cell, "");
      else PutText(cell, ShownValue(S, c, Table[PCost]->totals[Level] / q));
    } else if (shows) {
      PutText(cell, ShownValue(S, c, Table[i]->totals[Level]));
    }
    return 0;
  }

  // A code list's percentage line: its share of the total so far.
  void PercentLine() {
    if (Table[0]) PutText(Table[0]->Cell(Line), "");
    if (PQty >= 0) PutText(Table[PQty]->Cell(Line), "");
    if (PRate >= 0) PutText(Table[PRate]->Cell(Line), "");
    PutText(Table[PCost]->Cell(Line), ShownValue(S, S.COST, Quantity / 100.0 * Table[PCost]->totals[2]));
  }

  // A rate printed as cost over quantity where both are there.
  void RateFromCost() {
    if (PQty < 0 || PRate < 0 || PCost < 0) return;
    const double q = PrintedValue(Table[PQty]->Cell(Line).text);
    const double cost = PrintedValue(Table[PCost]->Cell(Line).text);
    const char* rate = Table[PRate]->Cell(Line).text;
    if (q != 0 && cost != 0 && rate[0] >= '0' && rate[0] <= '9')
      PutText(Table[PRate]->Cell(Line), ShownValue(S, S.RATE, cost / q));
  }

  WS& S;
  PAGE* Page;
  PRINTJOB* Job;
  WSPRINTPROJECT* Side;
  const std::vector<int> Columns;
  const int N;
  const bool UnitCodes = S.Kind == WSK_ESTIMATE || S.Kind == WSK_RESOURCES || S.Kind == WSK_CODELIST;
  const int UnitColumn = S.Kind == WSK_CODELIST ? S.FindColumn("CO") : S.UNIT;
  const int PQty = Position(Columns, S.QTY), PRate = Position(Columns, S.RATE), PCost = Position(Columns, S.COST);
  const int Shade = PrinterDefaults().boxShading;
  const bool Suppress = Side && Side->SuppressingTotals();
  // The row being printed.
  PAGEPART** Table = nullptr;
  int Line = 0;
  char Code = 0;  // '*' or '#' (subtotals), '%' (a code list's percentage), or 0
  bool Reset = false;
  std::string Keyword;
  int Level = 0;  // the totals a unit code reads: 0 for '*', 1 for '#'
  double Quantity = 0;
};

}  // namespace

int WS::PrintRows(PAGE* page, int fromRow, int toRow, const char* columnList) {
  if (!page || !page->listTable) return 0;
  if (fromRow == 0) fromRow = CurrentRow;
  if (toRow == 0) toRow = CurrentRow;
  if (toRow == -1) toRow = Rows;
  return ROWPRINT(*this, page, columnList).Run(fromRow, toRow);
}
