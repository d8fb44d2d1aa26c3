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

int WS::Print(PRINTJOB* job, const void* font, const char* title, int fromRow, int toRow, int askOptions,
              int preview) {
  WSPRINTPROJECT* side = PrintSide(*this);
  if (side) side->SetPreviewChoice(preview);
  if (askOptions) {
    PRINTWSOPTIONS options(Project, this, 0);
    if (options.Result != 1) return 0;
  }
  std::vector<int> columns;
  std::string titles, widths, numbers;
  int total = 0;
  for (int c = 1; c <= Parms.Columns(); ++c) {
    if (askOptions ? Parms.hide[c] != 0 : Parms.printable[c] == 0) continue;
    const char* sep = columns.empty() ? "" : ",";
    columns.push_back(c);
    titles.append(sep).append(Parms.name[c], strnlen(Parms.name[c], PARMS::kNameSize - 1));
    widths.append(sep).append(std::to_string(Parms.width[c]));
    numbers.append(sep).append(std::to_string(c));
    total += Parms.width[c];
  }
  if (total == 0) {
    Services().Inform(wsmsg::kNothingPrintable);
    return 0;
  }
  const std::string heading = title ? title : "";
  std::unique_ptr<PRINTJOB> own;
  if (!job) {
    own = std::make_unique<PRINTJOB>(side ? side->PrintProject() : nullptr, total, 0);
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
  const int n = static_cast<int>(columns.size());
  std::vector<PAGEPART*> heads(n, nullptr), lists(n, nullptr);
  int first = 0, last = 0;
  if (side && Kind != WSK_JOBLIST) side->PrintRange(first, last);
  const int headerKind = Kind == WSK_RESOURCES ? 1 : 0;
  int ok = page->LayoutColumnReport(heading.c_str(), first, last, heads.data(), lists.data(), 1, n, titles.c_str(),
                                    widths.c_str(), headerKind);
  if (ok && Kind == WSK_VETTING) {
    for (int i = 0; i < n; ++i) {
      std::string name(Parms.name[columns[i]]);
      if (name == "RATE" && heads[i]) heads[i]->Cell(1).SetText("ESTIMATED");
      if (name == " RATE" && heads[i]) heads[i]->Cell(1).SetText("ACCEPTED");
    }
    int k = -1;
    for (int i = 0; i < n; ++i)
      if (std::string(Parms.name[columns[i]]) == "RATE1") k = i + 1;
    if (k > 0 && side)
      for (int s = 1; s <= 10; ++s) {
        int at = k + 3 * (s - 1);
        if (at >= n) break;
        std::string name = side->SubcontractorName(*this, s);
        if (!name.empty() && heads[at]) heads[at]->Cell(1).SetText(name.c_str());
      }
  }
  if (ok) {
    ApplyAttributes(*this, page.get(), heads.data(), columns);
    ApplyAttributes(*this, page.get(), lists.data(), columns);
  }
  int finished = ok && PrintRows(page.get(), fromRow, toRow, numbers.c_str());
  if (finished && !job->Abandoned()) {
    // The totals line: two rows above the bottom of the last page's list.
    PAGE* p = job->currentPage ? job->currentPage : page.get();
    PAGEPART** table = p->listTable;
    const int line = p->listRowsPerPage - 2 + 1;
    auto cellAt = [&](int i) -> CELL* {
      if (i < 0 || !table || !table[i] || line < 1 || line > table[i]->CellCount()) return nullptr;
      return &table[i]->Cell(line);
    };
    auto byName = [&](const char* name) {
      for (int i = 0; i < n; ++i)
        if (std::string(Parms.name[columns[i]]) == name) return i;
      return -1;
    };
    for (int i = 0; i < n; ++i) {
      CELL* cell = cellAt(i);
      if (!cell) continue;
      cell->SetStyle(3, 1);
      const bool priced = columns[i] == RATE || columns[i] == COST;
      if (Parms.showTotals[columns[i]] && !(priced && side && side->SuppressingTotals()))
        PutText(*cell, NumberText(table[i]->totals[2]));
    }
    int d = byName("DESCRIPTION");
    if (CELL* cell = cellAt(d)) PutText(*cell, "Totals for " + heading);
    if (Kind == WSK_CODELIST) {
      if (CELL* cell = cellAt(byName("%COST"))) PutText(*cell, NumberText(table[byName("%COST")]->totals[2]));
      if (CELL* cell = cellAt(byName("SECTION NAME"))) PutText(*cell, "TOTALS OF SELECTED SECTIONS");
      if (side) {
        if (CELL* cell = cellAt(byName("UNIT"))) PutText(*cell, side->UnitText());
        int q = byName("QTY");
        if (CELL* cell = cellAt(q)) {
          double area = side->GrossFloorArea();
          PutText(*cell, NumberText(area != 0 ? area : table[q]->totals[1]));
        }
        int cost = byName("DJC") >= 0 ? byName("DJC") : byName("COST");
        CELL* rate = cellAt(byName("RATE"));
        CELL* qty = cellAt(q);
        CELL* amount = cellAt(cost);
        if (rate && qty && amount) {
          double quantity = formula::ReadNumber(qty->text);
          if (quantity != 0) PutText(*rate, NumberText(formula::ReadNumber(amount->text) / quantity));
        }
      }
    }
  }
  job->EndPage();
  if (own) job->End();
  return finished;
}

int WS::PrintRows(PAGE* page, int fromRow, int toRow, const char* columnList) {
  if (!page || !page->listTable) return 0;
  std::vector<int> columns = ColumnList(columnList);
  const int n = static_cast<int>(columns.size());
  if (fromRow == 0) fromRow = CurrentRow;
  if (toRow == 0) toRow = CurrentRow;
  if (toRow == -1) toRow = Rows;
  PRINTJOB* job = page->job;
  WSPRINTPROJECT* side = PrintSide(*this);
  if (Kind == WSK_ESTIMATE && side && job)
    std::snprintf(job->sheetPrefix, sizeof job->sheetPrefix, "%s/", side->SectionCode(Def.Section).c_str());
  if (Kind == WSK_ESTIMATE && page->footer && page->footer->CellCount() >= 2)
    page->footer->Cell(2).SetJustify(kJustifyRight);
  const bool unitCodes = Kind == WSK_ESTIMATE || Kind == WSK_RESOURCES || Kind == WSK_CODELIST;
  const int unitColumn = Kind == WSK_CODELIST ? FindColumn("CO") : UNIT;
  const int description = DESCRIPTION;
  const int pQty = Position(columns, QTY), pRate = Position(columns, RATE), pCost = Position(columns, COST);
  const int shade = PrinterDefaults().boxShading;
  const bool suppress = side && side->SuppressingTotals();
  char status[60];
  for (int r = fromRow; r <= toRow && r <= Rows; ++r) {
    if (Services().AbortRequested()) return 0;
    Services().Yield();
    if (!GotoRow(r) || CurrentRow != r) break;
    if (F && CellText(*this, r, F) == "0") continue;
    if (page->currentListRow >= page->listRowsPerPage - 2) {
      if (!job || !job->PageBreak()) return 0;
      page = job->currentPage;
      page->currentListRow = 0;
      ApplyAttributes(*this, page, page->listTable, columns);
    }
    PAGEPART** table = page->listTable;
    std::snprintf(status, sizeof status, wsmsg::kPrintProgressFormat, r, Rows);
    Services().StatusLine(3, status);
    const int line = page->currentListRow + 1;

    std::string unit = CellText(*this, r, unitColumn);
    char code = unitCodes && !unit.empty() && (unit[0] == '*' || unit[0] == '#' || (unit[0] == '%' && Kind == WSK_CODELIST))
                    ? unit[0]
                    : 0;
    const bool reset = code && code != '%' && unit.size() > 1 && unit[1] == '*';
    const std::string keyword = UpperText(CellText(*this, r, description));
    const int level = code == '#' ? 1 : 0;
    if ((code == '*' || code == '#') && keyword == "NULL") {
      if (reset)
        for (int i = 0; i < n; ++i)
          if (table[i]) table[i]->totals[level] = 0;
      continue;  // the line takes no place
    }
    const double quantity = QTY ? CellValue(r, QTY) : 0;
    for (int i = 0; i < n; ++i) {
      PAGEPART* part = table[i];
      if (!part || line > part->CellCount()) continue;
      CELL& cell = part->Cell(line);
      const int c = columns[i];
      if (suppress && (c == RATE || c == COST)) continue;
      if (c == COST) {
        double value = Kind == WSK_CODELIST && side ? side->SectionTotal(r) : CellValue(r, COST);
        if (code) PutText(cell, NumberText(value));
        else cell.SetNumber(value);
      } else if (c == QTY) {
        int decimals = Decimals(*this, c);
        if (UpperText(CellText(*this, r, UNIT)) == "T" && decimals < 2) decimals = 2;
        cell.SetDecimals(decimals);
        std::string text = formula::Fixed(quantity, decimals);
        if (quantity == 0) text.clear();
        if (code) PutText(cell, text);
        else cell.SetText(text.c_str());
      } else {
        std::string text = CellDisplayText(c);
        if (code) PutText(cell, text);
        else cell.SetText(text.c_str());
      }
      if (Kind == WSK_RESOURCES && (page->currentListRow + 1) % 5 == 0)
        cell.SetBackground(PrintShade(shade));
      if (Kind == WSK_VETTING && cell.text[0] == '#')
        for (int k = i - 2; k <= i; ++k)
          if (k >= 0 && table[k] && line <= table[k]->CellCount()) {
            table[k]->Cell(line).SetStyle(3, 1);
            table[k]->Cell(line).SetTextColour(&kRed);
          }
    }
    // The unit code of the row, on the columns with totals, UNIT and RATE.
    if (code == '*' || code == '#') {
      int newPage = 0;
      for (int i = 0; i < n; ++i) {
        const int c = columns[i];
        if (!table[i] || line > table[i]->CellCount()) continue;
        CELL& cell = table[i]->Cell(line);
        if (c == description) {
          cell.SetJustify(kJustifyRight);
          if (code == '*' && keyword == "NEWPAGE") {
            PutText(cell, "");
            newPage = 1;
          }
          continue;
        }
        if (Kind == WSK_CODELIST && i == 0) PutText(cell, "");
        if (code == '*' && (keyword == "NEWPAGE" || keyword == "LFY" || keyword == "LFN")) {
          if (Parms.showTotals[c] || c == RATE) PutText(cell, "");
          continue;
        }
        const bool shows = code == '*' ? Parms.showTotals[c] != 0 : Parms.formatAs[c] != 0 && Parms.showTotals[c];
        if (c == QTY) {
          PutText(cell, quantity != 0 ? formula::Fixed(quantity, cell.decimals) : "");
        } else if (c == RATE) {
          // No division by a zero quantity: the rate stays empty.
          double q = quantity != 0 ? quantity : (pQty >= 0 ? formula::ReadNumber(table[pQty]->Cell(line).text) : 0);
          if (pCost < 0 || q == 0) PutText(cell, "");
          else PutText(cell, NumberText(table[pCost]->totals[level] / q));
        } else if (shows) {
          PutText(cell, NumberText(table[i]->totals[level]));
        }
      }
      COLOUR grey = PrintShade(code == '*' ? shade : shade + 1);
      page->ShadeCells(line - 1, line - 1, 0, n - 1, grey);
      for (int i = 0; i < n; ++i)
        if (table[i] && line <= table[i]->CellCount()) table[i]->Cell(line).SetStyle(3, 1);
      if (reset)
        for (int i = 0; i < n; ++i)
          if (table[i]) table[i]->totals[level] = 0;
      page->currentListRow++;
      if (newPage) page->currentListRow = page->listRowsPerPage;
      continue;
    }
    if (code == '%' && pCost >= 0) {
      if (table[0]) PutText(table[0]->Cell(line), "");
      if (pQty >= 0) PutText(table[pQty]->Cell(line), "");
      if (pRate >= 0) PutText(table[pRate]->Cell(line), "");
      PutText(table[pCost]->Cell(line), NumberText(quantity / 100.0 * table[pCost]->totals[2]));
    }
    if (pQty >= 0 && pRate >= 0 && pCost >= 0) {
      double q = formula::ReadNumber(table[pQty]->Cell(line).text);
      double cost = formula::ReadNumber(table[pCost]->Cell(line).text);
      const char* rate = table[pRate]->Cell(line).text;
      if (q != 0 && cost != 0 && rate[0] >= '0' && rate[0] <= '9') PutText(table[pRate]->Cell(line), NumberText(cost / q));
    }
    if (Kind == WSK_VETTING && page->currentListRow % 3 == 0)
      page->ShadeCells(line - 1, line - 1, 0, n - 1, PrintShade(shade));
    page->currentListRow++;
  }
  return 1;
}
