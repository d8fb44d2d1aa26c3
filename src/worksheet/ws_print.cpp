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
#include "print/page.h"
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
    for (int k = 1; k <= part->CellCount(); ++k)
      part->Cell(k).SetAttributes(page->job ? page->job->font : nullptr, nullptr, sheet.Parms.formatAs[c] != 0,
                                  Decimals(sheet, c), sheet.Parms.alignment[c]);
  }
}

// Writes a cell's text without touching the running totals.
void PutText(CELL& cell, const std::string& text) { std::snprintf(cell.text, sizeof cell.text, "%s", text.c_str()); }

std::string NumberText(double value) { return value == 0 ? std::string() : std::string(FormatNumber(value)); }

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

PRINTCOLUMNS PrintedColumns(WS& sheet, int askOptions) {
  PRINTCOLUMNS out;
  const PARMS& parms = sheet.Parms;
  for (int c = 1; c <= parms.Columns(); ++c) {
    if (askOptions ? parms.hide[c] != 0 : parms.printable[c] == 0) continue;
    const char* sep = out.Numbers.empty() ? "" : ",";
    out.Numbers.push_back(c);
    out.Titles.append(sep).append(parms.name[c], strnlen(parms.name[c], PARMS::kNameSize - 1));
    out.Widths.append(sep).append(std::to_string(parms.width[c]));
    out.List.append(sep).append(std::to_string(c));
    out.Total += parms.width[c];
  }
  return out;
}

// A vetting sheet's headings: the estimate's and the accepted rate, and
// each subcontractor's name over the first of its three columns.
void NameVettingHeadings(WS& sheet, WSPRINTPROJECT* side, const std::vector<int>& columns,
                         const std::vector<PAGEPART*>& heads) {
  const int n = static_cast<int>(columns.size());
  for (int i = 0; i < n; ++i) {
    std::string name(sheet.Parms.name[columns[i]]);
    if (name == "RATE" && heads[i]) heads[i]->Cell(1).SetText("ESTIMATED");
    if (name == " RATE" && heads[i]) heads[i]->Cell(1).SetText("ACCEPTED");
  }
  int k = -1;
  for (int i = 0; i < n; ++i)
    if (std::string(sheet.Parms.name[columns[i]]) == "RATE1") k = i + 1;
  if (k > 0 && side)
    for (int s = 1; s <= 10; ++s) {
      int at = k + 3 * (s - 1);
      if (at >= n) break;
      std::string name = side->SubcontractorName(sheet, s);
      if (!name.empty() && heads[at]) heads[at]->Cell(1).SetText(name.c_str());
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
        PutText(*cell, NumberText(Table[i]->totals[2]));
    }
    if (CELL* cell = At(ByName("DESCRIPTION"))) PutText(*cell, "Totals for " + heading);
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
    if (CELL* cell = At(ByName("%COST"))) PutText(*cell, NumberText(Table[ByName("%COST")]->totals[2]));
    if (CELL* cell = At(ByName("SECTION NAME"))) PutText(*cell, "TOTALS OF SELECTED SECTIONS");
    if (!Side) return;
    if (CELL* cell = At(ByName("UNIT"))) PutText(*cell, Side->UnitText());
    const int q = ByName("QTY");
    if (CELL* cell = At(q)) {
      const double area = Side->GrossFloorArea();
      PutText(*cell, NumberText(area != 0 ? area : Table[q]->totals[1]));
    }
    const int cost = ByName("DJC") >= 0 ? ByName("DJC") : ByName("COST");
    CELL* rate = At(ByName("RATE"));
    CELL* qty = At(q);
    CELL* amount = At(cost);
    if (rate && qty && amount) {
      const double quantity = formula::ReadNumber(qty->text);
      if (quantity != 0) PutText(*rate, NumberText(formula::ReadNumber(amount->text) / quantity));
    }
  }

  WS& S;
  WSPRINTPROJECT* Side;
  const std::vector<int>& Columns;
  const int N;
  PAGEPART** Table;
  const int Line;
};

}  // namespace

int WS::Print(PRINTJOB* job, const void* font, const char* title, int fromRow, int toRow, int askOptions,
              int preview) {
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
  std::unique_ptr<PAGE> page(job->StartPage(nullptr));
  if (!page) {
    if (own) job->End();
    return 0;
  }
  Services().StatusLine(1, heading);
  std::vector<PAGEPART*> heads, lists;  // as long as the page is printed
  const int ok = LayOutColumns(*this, page.get(), heading, columns, heads, lists);
  const int finished = ok && PrintRows(page.get(), fromRow, toRow, columns.List.c_str());
  if (finished && !job->Abandoned())
    TOTALSLINE(*this, job->currentPage ? job->currentPage : page.get(), columns.Numbers).Write(heading);
  job->EndPage();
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
      if (Code) PutText(cell, NumberText(value));
      else cell.SetNumber(value);
    } else if (c == S.QTY) {
      int decimals = Decimals(S, c);
      if (UpperText(CellText(S, r, S.UNIT)) == "T" && decimals < 2) decimals = 2;
      cell.SetDecimals(decimals);
      std::string text = formula::Fixed(Quantity, decimals);
      if (Quantity == 0) text.clear();
      if (Code) PutText(cell, text);
      else cell.SetText(text.c_str());
    } else {
      const std::string text = S.CellDisplayText(c);
      if (Code) PutText(cell, text);
      else cell.SetText(text.c_str());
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
      PutText(cell, Quantity != 0 ? formula::Fixed(Quantity, cell.decimals) : "");
    } else if (c == S.RATE) {
      // No division by a zero quantity: the rate stays empty.
      const double q = Quantity != 0 ? Quantity : (PQty >= 0 ? formula::ReadNumber(Table[PQty]->Cell(Line).text) : 0);
      if (PCost < 0 || q == 0) PutText(cell, "");
      else PutText(cell, NumberText(Table[PCost]->totals[Level] / q));
    } else if (shows) {
      PutText(cell, NumberText(Table[i]->totals[Level]));
    }
    return 0;
  }

  // A code list's percentage line: its share of the total so far.
  void PercentLine() {
    if (Table[0]) PutText(Table[0]->Cell(Line), "");
    if (PQty >= 0) PutText(Table[PQty]->Cell(Line), "");
    if (PRate >= 0) PutText(Table[PRate]->Cell(Line), "");
    PutText(Table[PCost]->Cell(Line), NumberText(Quantity / 100.0 * Table[PCost]->totals[2]));
  }

  // A rate printed as cost over quantity where both are there.
  void RateFromCost() {
    if (PQty < 0 || PRate < 0 || PCost < 0) return;
    const double q = formula::ReadNumber(Table[PQty]->Cell(Line).text);
    const double cost = formula::ReadNumber(Table[PCost]->Cell(Line).text);
    const char* rate = Table[PRate]->Cell(Line).text;
    if (q != 0 && cost != 0 && rate[0] >= '0' && rate[0] <= '9')
      PutText(Table[PRate]->Cell(Line), NumberText(cost / q));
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
