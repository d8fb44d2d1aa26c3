// The detailed estimate report: every section of the print range item by
// item, with the cost categories, the markups, the dimension lines of the
// quantity workups and the build-up of the rate workups; and the category
// breakdown of sections that the general summary also uses.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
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

// Writes a figure without counting it in the column's running totals.
void PutText(CELL& cell, const std::string& text) { std::snprintf(cell.text, sizeof cell.text, "%s", text.c_str()); }
std::string NumberText(double value) { return value == 0 ? std::string() : std::string(FormatNumber(value)); }

std::string Upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A link the reports follow down: a backquote not followed by "s" (a
// schedule).
bool WorkupLink(const char* text) { return cells::IsLink(text) && text[1] != 's'; }

// The listing's columns by title, on the current page.
struct LISTING {
  PAGE* page = nullptr;
  PAGEPART** parts = nullptr;
  std::vector<std::string> titles;

  int Find(const char* title) const {
    for (size_t i = 0; i < titles.size(); ++i)
      if (titles[i] == title) return static_cast<int>(i);
    return -1;
  }
  int Count() const { return static_cast<int>(titles.size()); }
  int Row() const { return page ? page->currentListRow : 0; }
  CELL* At(int column) const {
    if (!page || !parts || column < 0 || column >= Count() || !parts[column]) return nullptr;
    const int row = page->currentListRow + 1;
    return row <= parts[column]->CellCount() ? &parts[column]->Cell(row) : nullptr;
  }
  void Text(int column, const std::string& text) const {
    if (CELL* c = At(column)) c->SetText(text.c_str());
  }
  void Number(int column, double value) const {
    if (CELL* c = At(column)) c->SetNumber(value);
  }
};

// The category names of the cost-category columns (at most six).
std::vector<std::string> CategoryNames(const PROJECT& project) {
  std::vector<std::string> names = SplitList(project.Defaults.CategoryNames);
  names.resize(6);
  return names;
}

}  // namespace

void PROJECT::CalcCCBreakdowns(int first, int last) {
  Services().Yield();
  Services().Yield();
  Services().StatusLine(1, "Calculating 'CC' Breakdowns");
  if (!Resources) return;
  RCF& library = *Resources;
  if (!library.TableBuilt) library.RebuildCodeTable(0);
  Categories.Clear();
  if (!library.Open(RF_READ)) return;
  if (static_cast<int>(SectionCategories.size()) < SectionCount() + 1)
    SectionCategories.resize(static_cast<size_t>(SectionCount()) + 1);
  for (int s = first; s <= last; ++s) {
    Services().StatusLine(2, SectionTitle(s));
    if (Services().AbortRequested()) break;
    if (s < 1 || s >= static_cast<int>(SectionCategories.size())) continue;
    CATEGORYTOTALS& totals = SectionCategories[static_cast<size_t>(s)];
    totals.Clear();
    const int exists = SectionFileExists(s);
    EWS sheet(this, -1, s);
    if (exists && !sheet.ParmsFailed && sheet.Open(RF_READ)) {
      BQITEM item(this, &sheet);
      while (!Services().AbortRequested() && item.ReadNext()) {
        Services().Yield();
        Services().StatusLine(3, item.StatusText());
        item.Analyse(sheet);
        totals.Add(item.Categories);
      }
      sheet.Close();
    }
    if (exists) Categories.Add(totals);
  }
  library.Close();
}

void PROJECT::PrintDetailed() {
  MisformedItems = 0;
  {
    PRINTJOB job(&PrintSide, 92, 0);
    const std::string docName = std::string(Defaults.Title) + " - Detailed Estimate";
    job.docName = docName.c_str();
    job.preview = PreviewChoice;
    SummaryJob = &job;
    if (IncludeMarkups) CollectDistributions();
    else if (PrintCostCategories) CalcCCBreakdowns(FirstSection, LastSection);
    job.font = IncludeMarkups || PrintCostCategories ? &PrinterDefaults().detailedFont : &PrinterDefaults().generalFont;
    if (!Services().AbortRequested() && job.StartDoc(1)) {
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
    SummaryJob = nullptr;
  }
  if (MisformedItems) ReportMisformedBillItems();
}

void PROJECT::PrintSectionDetail(int s) {
  PRINTJOB* job = SummaryJob;
  if (!job || !Resources) return;
  RCF& library = *Resources;
  if (!library.TableBuilt) library.RebuildCodeTable(0);
  const int libraryOpen = library.Open(RF_READ);
  auto done = [&]() {
    if (libraryOpen) library.Close();
  };
  if (!SectionFileExists(s)) return done();
  EWS sheet(this, -1, s);
  if (sheet.ParmsFailed || !sheet.Open(RF_READ)) return done();

  // The column lists.
  const int bqrefWidth = sheet.BQREF ? sheet.Parms.width[sheet.BQREF] : 10;
  std::string titles = "RC,BQREF,CC,DESCRIPTION,UNIT,QUANT,RATE";
  std::string widths = "12," + std::to_string(bqrefWidth) + ",5,45,5,14,10";
  if (PrintCostCategories) {
    titles += ",MHRS";
    for (const std::string& name : CategoryNames(*this)) titles += "," + name;
    titles += ",OTHER";
    widths += ",9,11,11,11,11,11,11,11";
  }
  titles += ",DJCOST";
  widths += ",12";
  if (IncludeMarkups) {
    titles += ",CC ADJ,MARKUP,ASSIGND,ADJCOST,O/HEADS,BID";
    widths += ",11,11,11,12,11,12";
  }
  LISTING list;
  list.titles = SplitList(titles);
  const int n = list.Count();
  std::vector<PAGEPART*> heads(static_cast<size_t>(n), nullptr), lists(static_cast<size_t>(n), nullptr);

  std::string title = SectionTitle(s);
  if (IncludeMarkups) title += " (With Markups)";
  Services().StatusLine(2, title);
  job->pageNumber = 0;
  std::snprintf(job->sheetPrefix, sizeof job->sheetPrefix, "DS/%s/", SectionCode(s).c_str());
  std::unique_ptr<PAGE> page(job->StartPage(nullptr));
  if (!page) {
    sheet.Close();
    return done();
  }
  if (!page->LayoutColumnReport(title.c_str(), FirstSection, LastSection, heads.data(), lists.data(), 1, n,
                                titles.c_str(), widths.c_str(), 0)) {
    job->EndPage();
    job->currentPage = nullptr;
    sheet.Close();
    return done();
  }
  list.page = page.get();
  list.parts = lists.data();
  const int cBQREF = list.Find("BQREF"), cDESC = list.Find("DESCRIPTION"), cUNIT = list.Find("UNIT"),
            cQUANT = list.Find("QUANT"), cRATE = list.Find("RATE"), cMHRS = list.Find("MHRS"),
            cDJ = list.Find("DJCOST");
  for (int i = cQUANT; i >= 0 && i < n; ++i) {
    if (heads[static_cast<size_t>(i)]) heads[static_cast<size_t>(i)]->SetJustifyAll(kJustifyRight);
    PAGEPART* part = lists[static_cast<size_t>(i)];
    if (!part) continue;
    const int decimals = i == cQUANT ? Decimals[0] : i == cRATE ? Decimals[1] : Decimals[2];
    part->InitCells(1, part->CellCount(), *job->font, kBlack, 1, kJustifyRight);
    for (int k = 1; k <= part->CellCount(); ++k) part->Cell(k).SetDecimals(decimals);
  }
  const PRINTERDEFAULTS& defaults = PrinterDefaults();
  const int shading = defaults.boxShading;
  auto leftAlignDescription = [&]() {
    if (cDESC >= 0 && lists[static_cast<size_t>(cDESC)]) lists[static_cast<size_t>(cDESC)]->SetJustifyAll(kJustifyLeft);
  };
  auto pageBreak = [&]() {
    PAGE* next = job->PageBreak();
    leftAlignDescription();
    return next != nullptr;
  };
  // The worksheet's "Show Column Totals" of a column by title.
  auto showsTotals = [&](const char* name) {
    const int c = sheet.FindColumn(name);
    return c > 0 && sheet.Parms.showTotals[c] != 0 && !AllWorksheetDetails;
  };
  auto totalsLine = [&](int which, int from) {
    for (int i = from; i < n; ++i)
      if (CELL* c = list.At(i)) PutText(*c, NumberText(lists[static_cast<size_t>(i)]->totals[which]));
  };
  int newPagePending = 0;

  BQITEM item(this, &sheet);
  while (item.ReadNext()) {
    if (job->Abandoned()) break;
    if (newPagePending || list.Row() + item.LineCount + 2 > page->listRowsPerPage) {
      if (!pageBreak()) break;
      newPagePending = 0;
    }
    const int row = list.Row();
    list.Text(cBQREF, item.Reference);
    list.Text(cDESC, item.LineCount > 0 ? item.Lines[0] : "");
    list.Text(cUNIT, item.Unit);
    int d = Decimals[0];
    if (Upper(item.Unit) == "T" && d < 2) d = 2;
    double quantity = item.Quantity;
    RoundHalfUp(quantity, d);
    if (CELL* c = list.At(cQUANT)) c->SetDecimals(d);
    list.Number(cQUANT, quantity);
    list.Number(cRATE, item.Rate);
    if (PrintCostCategories) {
      item.Analyse(sheet);
      list.Number(cMHRS, item.Categories.Total);
      for (int k = 1; k <= 7; ++k) list.Number(cMHRS + k, item.Categories.Amount[k]);
    }
    list.Number(cDJ, item.Amount);
    if (IncludeMarkups) {
      const double adjusted = item.Amount + item.CcAdj + item.MuAmt + item.AssignAmt;
      list.Number(list.Find("CC ADJ"), item.CcAdj);
      list.Number(list.Find("MARKUP"), item.MuAmt);
      list.Number(list.Find("ASSIGND"), item.AssignAmt);
      list.Number(list.Find("ADJCOST"), adjusted);
      list.Number(list.Find("O/HEADS"), item.OhAmt);
      list.Number(list.Find("BID"), adjusted + item.OhAmt);
    }
    // Subtotal lines: the unit's first character picks the running total.
    const char kind = item.Unit[0];
    int takesRow = 1;
    if (kind == '*' || kind == '#') {
      const int which = kind == '*' ? 0 : 1;
      const std::string description = Upper(item.LineCount > 0 ? item.Lines[0] : "");
      const int keyword = kind == '*' && (description == "NEWPAGE" || description == "LFY" || description == "LFN");
      if (description == "NULL") {
        page->ClearListRow(lists.data(), n, row);
        takesRow = 0;
      } else {
        list.Text(cUNIT, "");
        if (CELL* c = list.At(cDESC)) c->SetJustify(kJustifyRight);
        if (shading > 0) page->ShadeCells(row, row, 0, n - 1, PrintShade(shading + which));
        if (description == "NEWPAGE" && kind == '*') {
          page->ClearListRow(lists.data(), n, row);
          takesRow = 0;
          newPagePending = 1;
        } else if (!keyword) {
          totalsLine(which, cRATE + 1);
          if (showsTotals("QTY") || showsTotals("QUANT")) {
            if (CELL* c = list.At(cQUANT)) PutText(*c, NumberText(lists[static_cast<size_t>(cQUANT)]->totals[which]));
          }
          if (showsTotals("RATE")) {
            if (CELL* c = list.At(cRATE)) PutText(*c, NumberText(lists[static_cast<size_t>(cRATE)]->totals[which]));
          }
        }
      }
      if (!keyword && item.Unit[1] == '*')
        for (int i = 0; i < n; ++i)
          if (lists[static_cast<size_t>(i)]) lists[static_cast<size_t>(i)]->totals[which] = 0;
    }
    if (AllWorksheetDetails && takesRow) {
      for (int i = 0; i < n; ++i)
        if (CELL* c = list.At(i)) c->SetStyle(3, 1);
      if (defaults.includeShading) page->ShadeCells(row, row, 0, n - 1, PrintShade(shading + 1));
    }
    if (takesRow) ++page->currentListRow;
    for (int k = 1; k < item.LineCount && takesRow; ++k) {
      if (list.Row() >= page->listRowsPerPage && !pageBreak()) break;
      list.Text(cDESC, item.Lines[k]);
      ++page->currentListRow;
    }
    if (PrintDimensions && WorkupLink(item.QuantityText))
      PrintQuantityWorkup(page.get(), lists.data(), sheet, item.QuantityText + 1);
    if (takesRow) {
      ++page->currentListRow;
      if (list.Row() >= page->listRowsPerPage && !pageBreak()) break;
    }
    if (AllWorksheetDetails && item.AmountLine > 0) {
      for (int c = sheet.QTY + 1; sheet.QTY > 0 && c <= sheet.COST; ++c) {
        const std::string text = sheet.PeekCell(item.AmountLine, c);
        if (!WorkupLink(text.c_str())) continue;
        const double f = sheet.Parms.formatAs[c] == 3 || sheet.Parms.formatCode[c] == 'c' ? 1.0 : item.Quantity;
        if (c != sheet.RATE && c != sheet.COST) {
          list.Text(cDESC, std::string(sheet.Parms.name[c], strnlen(sheet.Parms.name[c], PARMS::kNameSize - 1)));
          if (shading > 0) page->ShadeCells(list.Row(), list.Row(), 0, n - 1, PrintShade(shading));
          ++page->currentListRow;
          if (list.Row() >= page->listRowsPerPage && !pageBreak()) break;
        }
        PrintRateWorkup(page.get(), lists.data(), sheet, text.c_str() + 1, f, 1, titles, 1);
      }
    }
  }
  // The section's totals on the last page's last line but one.
  if (!job->Abandoned()) {
    page->currentListRow = page->listRowsPerPage - 2;
    if (CELL* c = list.At(cDESC)) {
      PutText(*c, "TOTALS FOR THIS SECTION");
      c->SetStyle(3, 1);
    }
    for (int i = cRATE + 1; i < n; ++i)
      if (CELL* c = list.At(i)) {
        PutText(*c, NumberText(lists[static_cast<size_t>(i)]->totals[2]));
        c->SetStyle(3, 1);
      }
    if (showsTotals("QTY") || showsTotals("QUANT"))
      if (CELL* c = list.At(cQUANT)) PutText(*c, NumberText(lists[static_cast<size_t>(cQUANT)]->totals[2]));
    if (showsTotals("RATE"))
      if (CELL* c = list.At(cRATE)) PutText(*c, NumberText(lists[static_cast<size_t>(cRATE)]->totals[2]));
  }
  job->EndPage();
  job->currentPage = nullptr;
  sheet.Close();
  done();
}

void PROJECT::PrintQuantityWorkup(PAGE* page, PAGEPART** parts, WS& sheet, const char* link) {
  PRINTJOB* job = SummaryJob;
  if (!page || !parts || !job || !link) return;
  const std::string key = LinkWalkKey(sheet, (std::string("`") + link).c_str());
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
    if (blank && lastBlank) continue;
    lastBlank = blank;
    PAGE* current = job->currentPage ? job->currentPage : page;
    if (current->currentListRow >= current->listRowsPerPage) {
      current = job->PageBreak();
      if (!current) break;
    }
    PAGEPART* part = parts[description];
    const int row = current->currentListRow + 1;
    if (part && row <= part->CellCount()) part->Cell(row).SetText((">> " + text).c_str());
    ++current->currentListRow;
  }
  workup.Close();
}

void PROJECT::PrintRateWorkup(PAGE* page, PAGEPART** parts, WS& parent, const char* link, double f, int withDjcost,
                              const std::string& titleList, int level) {
  PRINTJOB* job = SummaryJob;
  if (!page || !parts || !job || !link) return;
  const std::string linkText = std::string("`") + link;
  const std::string key = LinkWalkKey(parent, linkText.c_str());
  LINKWALKGUARD guard(LinkWalks, key);
  if (!guard.Entered) {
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
  LISTING list;
  list.titles = SplitList(titleList);
  list.parts = parts;
  const int n = list.Count();
  const int cRC = list.Find("RC"), cBQREF = list.Find("BQREF"), cCC = list.Find("CC"), cDESC = list.Find("DESCRIPTION"),
            cUNIT = list.Find("UNIT"), cRATE = list.Find("RATE"), cDJ = list.Find("DJCOST"), cMHRS = list.Find("MHRS");
  const int cQTY = list.Find("QTY") >= 0 ? list.Find("QTY") : list.Find("QUANT");
  std::vector<double> subtotals[2] = {std::vector<double>(static_cast<size_t>(n), 0.0),
                                      std::vector<double>(static_cast<size_t>(n), 0.0)};
  RWUS workup(&parent, link, 0, 0);
  if (workup.ParmsFailed || !workup.Open(RF_READ)) return;
  const int fColumn = workup.FindColumn("F"), calcColumn = workup.FindColumn("CALC");
  struct ROW {
    std::string code, category, description, unit, bqref, qtyText, rateText, costText, fText, calc;
    double quantity = 0, rate = 0, cost = 0;
  };
  std::vector<ROW> rows;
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
    row.fText = cells::Text(workup, fColumn);
    row.calc = cells::Text(workup, calcColumn);
    row.quantity = workup.QTY ? workup.CellValue(workup.CurrentRow, workup.QTY) : 0;
    row.rate = workup.RATE ? workup.CellValue(workup.CurrentRow, workup.RATE) : 0;
    row.cost = workup.COST ? workup.CellValue(workup.CurrentRow, workup.COST) : 0;
    rows.push_back(std::move(row));
  }
  const int shading = PrinterDefaults().boxShading;
  const int descColumn = cDESC >= 0 ? cDESC : 0;
  auto current = [&]() { return job->currentPage ? job->currentPage : page; };
  auto cellAt = [&](int column) -> CELL* {
    PAGE* p = current();
    if (column < 0 || column >= n || !parts[column]) return nullptr;
    const int r = p->currentListRow + 1;
    return r <= parts[column]->CellCount() ? &parts[column]->Cell(r) : nullptr;
  };
  auto advance = [&]() {
    PAGE* p = current();
    ++p->currentListRow;
    if (p->currentListRow >= p->listRowsPerPage) {
      if (!job->PageBreak()) return false;
      if (cDESC >= 0 && parts[cDESC]) parts[cDESC]->SetJustifyAll(kJustifyLeft);
    }
    return true;
  };
  // Figures of the build-up go into the local subtotals, not the report's
  // running totals.
  auto putFigure = [&](int column, double value) {
    if (CELL* c = cellAt(column)) {
      PutText(*c, NumberText(value));
      for (auto& s : subtotals) s[static_cast<size_t>(column)] += value;
    }
  };
  int lastBlank = 0;
  for (const ROW& row : rows) {
    if (job->Abandoned()) break;
    for (int i = 0; i < n; ++i)
      if (CELL* c = cellAt(i)) {
        c->SetStyle(4, 1);
        c->SetTextColour(&kBlue);
      }
    const char kind = row.unit.empty() ? 0 : row.unit[0];
    if (kind == '*' || kind == '#') {
      const int which = kind == '*' ? 0 : 1;
      if (Upper(row.description.c_str()) != "NULL") {
        if (CELL* c = cellAt(cDESC)) {
          c->SetText(row.description.c_str());
          c->SetJustify(kJustifyRight);
        }
        if (shading > 0)
          current()->ShadeCells(current()->currentListRow, current()->currentListRow, descColumn, n - 1,
                                PrintShade(shading + which));
        for (int i = cUNIT + 1; cUNIT >= 0 && i < n; ++i)
          if (CELL* c = cellAt(i)) PutText(*c, NumberText(subtotals[which][static_cast<size_t>(i)]));
        if (!advance()) break;
      }
      if (row.unit.size() > 1 && row.unit[1] == '*') std::fill(subtotals[which].begin(), subtotals[which].end(), 0.0);
      continue;
    }
    const int blank = row.code.empty() && row.category.empty() && row.description.empty() && row.unit.empty() &&
                      row.qtyText.empty() && row.rateText.empty() && row.costText.empty();
    if (blank) {
      if (lastBlank) continue;
      lastBlank = 1;
      if (!advance()) break;
      continue;
    }
    lastBlank = 0;
    if (CELL* c = cellAt(cRC)) c->SetText(row.code.c_str());
    if (CELL* c = cellAt(cCC)) c->SetText(row.category.c_str());
    if (CELL* c = cellAt(cDESC)) c->SetText(row.description.c_str());
    if (CELL* c = cellAt(cUNIT)) c->SetText((" " + row.unit).c_str());
    const int r0 = current()->currentListRow;
    if (!row.bqref.empty()) {
      if (CELL* c = cellAt(cBQREF)) c->SetText(row.bqref.c_str());
      if (shading > 0) {
        if (level == 1) current()->ShadeCells(r0, r0, 1, cDJ >= 0 ? cDJ : n - 1, PrintShade(shading));
        else current()->ShadeCells(r0, r0, descColumn, cQTY >= 0 ? cQTY : n - 1, PrintShade(shading));
      }
    }
    double quantity = row.quantity;
    if (quantity != 0) {
      std::string text;
      if (fColumn > 0 && !row.fText.empty() && row.fText[0] == '0') {
        text = "Omitted";
        quantity = 0;
      } else {
        if (f != 1.0) text = std::string(FormatNumber(f)) + "x";
        text += FormatNumber(quantity);
      }
      if (CELL* c = cellAt(cQTY)) {
        PutText(*c, text);
        c->SetJustify(kJustifyRight);
      }
    }
    if (CELL* c = cellAt(cRATE)) PutText(*c, NumberText(row.rate));
    if (withDjcost) putFigure(cDJ, row.cost * f);
    const int rateLink = cells::IsLink(row.rateText), costLink = cells::IsLink(row.costText);
    if (PrintCostCategories && cMHRS >= 0) {
      CATEGORYTOTALS categories;
      if (rateLink || costLink) {
        workup.ResourceCategoryTotals(rateLink ? row.rateText.c_str() : row.costText.c_str(),
                                      rateLink ? quantity * f : f, categories);
        categories.Amount[7] = 0;
      } else if (!row.category.empty() && row.category[0] == '+' && Resources) {
        Resources->ExplodeComposite(row.code.c_str(), categories, f * quantity);
      } else {
        int k = CostCategoryIndex(row.category);
        if (k < 1 || k > 7) k = 7;
        categories.Amount[k] += f * quantity * row.rate;
        if (k == 1) categories.Total += f * quantity;
      }
      putFigure(cMHRS, categories.Total);
      for (int k = 1; k <= 7; ++k) putFigure(cMHRS + k, categories.Amount[k]);
    }
    if (shading > 0) {
      if (WorkupLink(row.qtyText.c_str())) current()->ShadeCells(r0, r0, cQTY, cQTY, PrintShade(shading));
      if (rateLink || costLink) {
        current()->ShadeCells(r0, r0, cRATE, cRATE, PrintShade(shading));
        current()->ShadeCells(r0, r0, n - 1, n - 1, PrintShade(shading));
      }
    }
    if (!advance()) break;
    if (PrintDimensions && WorkupLink(row.qtyText.c_str())) {
      PrintQuantityWorkup(current(), parts, workup, row.qtyText.c_str() + 1);
    } else if (!row.calc.empty()) {
      if (CELL* c = cellAt(cDESC)) c->SetText(("> " + row.calc).c_str());
      if (!advance()) break;
    }
    if (NestedWorkupTotals) continue;
    if (rateLink && WorkupLink(row.rateText.c_str()))
      PrintRateWorkup(current(), parts, workup, row.rateText.c_str() + 1, row.quantity, level < 2, titleList, level + 1);
    else if (costLink && WorkupLink(row.costText.c_str()))
      PrintRateWorkup(current(), parts, workup, row.costText.c_str() + 1, f, level < 2, titleList, level + 1);
  }
  workup.Close();
}

namespace {

// One report column of the all-details listing.
struct DETAILCOLUMN {
  std::string name;
  int width = 10, numeric = 0, decimals = 0, justify = kJustifyLeft;
};

// Lists a sheet's rows under the report's same-named columns, with its own
// "*"/"#" sums, and after each item the workups its cells link to, one shade
// darker. Shared by the sections and, recursively, their workups.
class DETAILWALK {
 public:
  DETAILWALK(PROJECT& project, PRINTJOB& job, std::vector<PAGEPART*>& lists, const std::vector<DETAILCOLUMN>& columns)
      : project(project), job(job), lists(lists), columns(columns) {}

  void Sheet(WS& sheet, int shade) {
    const int n = static_cast<int>(columns.size());
    std::vector<int> source(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) source[static_cast<size_t>(i)] = sheet.FindColumn(columns[static_cast<size_t>(i)].name.c_str());
    std::vector<double> sums[2] = {std::vector<double>(static_cast<size_t>(n), 0.0),
                                   std::vector<double>(static_cast<size_t>(n), 0.0)};
    struct ROWTEXT {
      std::vector<std::string> cells;
      std::string unit;
      std::vector<std::pair<int, std::string>> links;  // report column, link text
    };
    std::vector<ROWTEXT> rows;
    for (int r = 1; r <= sheet.Rows; ++r) {
      if (!(r == 1 ? sheet.LoadRow(sheet.Head, 1) : sheet.NextRow())) break;
      ROWTEXT row;
      row.unit = cells::Text(sheet, sheet.UNIT);
      for (int i = 0; i < n; ++i) {
        const int c = source[static_cast<size_t>(i)];
        std::string text = c > 0 ? cells::Text(sheet, c) : std::string();
        if (cells::IsLink(text)) {
          if (text.size() > 1 && text[1] != 's') row.links.emplace_back(i, text);
          text = FormatNumber(sheet.CellValue(sheet.CurrentRow, c));
        }
        row.cells.push_back(text);
      }
      rows.push_back(std::move(row));
    }
    std::vector<std::pair<int, std::string>> pending;
    int lastBlank = 0;
    for (const ROWTEXT& row : rows) {
      if (job.Abandoned()) return;
      bool blank = true;
      for (const std::string& t : row.cells) blank = blank && t.empty();
      if (blank) {
        if (!lastBlank && !Advance()) return;
        lastBlank = 1;
        // An item ends at its blank row: its workups follow.
        for (const auto& [column, link] : pending) Workup(sheet, column, link, shade);
        pending.clear();
        continue;
      }
      lastBlank = 0;
      const char kind = row.unit.empty() ? 0 : row.unit[0];
      PAGE* page = Page();
      const int r = page->currentListRow;
      for (int i = 0; i < n; ++i) {
        CELL* cell = At(i);
        if (!cell) continue;
        const DETAILCOLUMN& d = columns[static_cast<size_t>(i)];
        if ((kind == '*' || kind == '#') && d.numeric) {
          PutText(*cell, NumberText(sums[kind == '*' ? 0 : 1][static_cast<size_t>(i)]));
        } else {
          PutText(*cell, row.cells[static_cast<size_t>(i)]);
          if (d.numeric) {
            const double v = std::atof(row.cells[static_cast<size_t>(i)].c_str());
            for (auto& sum : sums) sum[static_cast<size_t>(i)] += v;
          }
        }
      }
      if (shade > 0) page->ShadeCells(r, r, 0, n - 1, PrintShade(shade));
      for (const auto& link : row.links) {
        page->ShadeCells(r, r, link.first, link.first, PrintShade(shade + 1));
        pending.push_back(link);
      }
      if ((kind == '*' || kind == '#') && row.unit.size() > 1 && row.unit[1] == '*')
        std::fill(sums[kind == '*' ? 0 : 1].begin(), sums[kind == '*' ? 0 : 1].end(), 0.0);
      if (!Advance()) return;
    }
    for (const auto& [column, link] : pending) Workup(sheet, column, link, shade);
  }

 private:
  PAGE* Page() const { return job.currentPage; }
  CELL* At(int column) const {
    PAGE* page = Page();
    PAGEPART* part = page && column >= 0 && column < static_cast<int>(lists.size()) ? lists[static_cast<size_t>(column)]
                                                                                      : nullptr;
    const int row = page ? page->currentListRow + 1 : 0;
    return part && row <= part->CellCount() ? &part->Cell(row) : nullptr;
  }
  bool Advance() {
    PAGE* page = Page();
    if (!page) return false;
    ++page->currentListRow;
    // The last line but one keeps the section's totals.
    if (page->currentListRow >= page->listRowsPerPage - 2) return job.PageBreak() != nullptr;
    return true;
  }
  void Workup(WS& parent, int column, const std::string& link, int shade) {
    const std::string key = LinkWalkKey(parent, link.c_str());
    LINKWALKGUARD guard(project.LinkWalks, key);
    if (!guard.Entered || !cells::IsChainLink(link)) return;
    const int c = parent.FindColumn(columns[static_cast<size_t>(column)].name.c_str());
    const int quantity = c > 0 && c == parent.QTY;
    if (quantity && !project.PrintDimensions) return;
    const int next = std::max(shade + 1, PrinterDefaults().boxShading);
    std::unique_ptr<WS> sheet;
    if (quantity) sheet = std::make_unique<QWUS>(&parent, link.c_str() + 1, 0, 0);
    else sheet = std::make_unique<RWUS>(&parent, link.c_str() + 1, 0, 0);
    if (sheet->ParmsFailed || !sheet->Open(RF_READ)) return;
    Sheet(*sheet, next);
    sheet->Close();
  }

  PROJECT& project;
  PRINTJOB& job;
  std::vector<PAGEPART*>& lists;
  const std::vector<DETAILCOLUMN>& columns;
};

}  // namespace

void PROJECT::PrintAllWorksheetDetails() {
  PRINTJOB* job = SummaryJob;
  if (!job || !EstimateTemplate) return;
  job->font = &PrinterDefaults().detailedFont;
  job->sheetPrefix[0] = 0;
  std::vector<DETAILCOLUMN> columns;
  auto add = [&](WS* sheet, int giveFormat) {
    if (!sheet) return;
    for (int c = 1; c <= sheet->Parms.Columns(); ++c) {
      if (!sheet->Parms.printable[c]) continue;
      const std::string name(sheet->Parms.name[c], strnlen(sheet->Parms.name[c], PARMS::kNameSize - 1));
      DETAILCOLUMN d;
      d.name = name;
      d.width = sheet->Parms.width[c];
      d.numeric = sheet->Parms.formatAs[c] != 0;
      d.decimals = DecimalPlaces(static_cast<char>(sheet->Parms.formatCode[c]));
      d.justify = sheet->Parms.alignment[c] == 1 || (d.numeric && sheet->Parms.alignment[c] == 0) ? kJustifyRight
                  : sheet->Parms.alignment[c] == 2                                                 ? kJustifyCentre
                                                                                                   : kJustifyLeft;
      auto same = std::find_if(columns.begin(), columns.end(), [&](const DETAILCOLUMN& e) { return e.name == name; });
      if (same == columns.end()) {
        columns.push_back(d);
      } else if (giveFormat) {
        same->numeric = d.numeric;
        same->decimals = d.decimals;
        same->justify = d.justify;
      }
    }
  };
  add(RateWorkups.get(), 0);
  if (PrintDimensions) add(QuantityWorkups.get(), 0);
  add(EstimateTemplate.get(), 1);
  if (columns.empty()) return;
  std::string titles, widths;
  for (size_t i = 0; i < columns.size(); ++i) {
    titles += (i ? "," : "") + columns[i].name;
    widths += (i ? "," : "") + std::to_string(columns[i].width);
  }
  const int n = static_cast<int>(columns.size());
  for (int s = FirstSection; s <= LastSection; ++s) {
    if (Services().AbortRequested() || job->Abandoned()) break;
    if (!SectionFileExists(s)) continue;
    EWS sheet(this, -1, s);
    if (sheet.ParmsFailed || !sheet.Open(RF_READ)) continue;
    char title[200];
    std::snprintf(title, sizeof title, "ALL WorkSheet Details '%s - %s'", SectionCode(s).c_str(),
                  SectionName(s).c_str());
    Services().StatusLine(2, title);
    std::vector<PAGEPART*> heads(static_cast<size_t>(n), nullptr), lists(static_cast<size_t>(n), nullptr);
    std::unique_ptr<PAGE> page(job->StartPage(nullptr));
    if (!page || !page->LayoutColumnReport(title, FirstSection, LastSection, heads.data(), lists.data(), 1, n,
                                           titles.c_str(), widths.c_str(), 0)) {
      if (page) {
        job->EndPage();
        job->currentPage = nullptr;
      }
      sheet.Close();
      break;
    }
    for (int i = 0; i < n; ++i) {
      const DETAILCOLUMN& d = columns[static_cast<size_t>(i)];
      if (heads[static_cast<size_t>(i)]) heads[static_cast<size_t>(i)]->SetJustifyAll(d.justify);
      PAGEPART* part = lists[static_cast<size_t>(i)];
      if (!part) continue;
      part->InitCells(1, part->CellCount(), *job->font, kBlack, d.numeric, d.justify);
      for (int k = 1; k <= part->CellCount(); ++k) part->Cell(k).SetDecimals(d.decimals);
    }
    DETAILWALK walk(*this, *job, lists, columns);
    walk.Sheet(sheet, 0);
    if (!job->Abandoned() && job->currentPage) {
      PAGE* last = job->currentPage;
      last->currentListRow = last->listRowsPerPage - 2;
      const int row = last->currentListRow + 1;
      auto cellOf = [&](const std::string& name) -> CELL* {
        for (int i = 0; i < n; ++i)
          if (columns[static_cast<size_t>(i)].name == name && lists[static_cast<size_t>(i)] &&
              row <= lists[static_cast<size_t>(i)]->CellCount())
            return &lists[static_cast<size_t>(i)]->Cell(row);
        return nullptr;
      };
      if (sheet.DESCRIPTION > 0) {
        const std::string description(sheet.Parms.name[sheet.DESCRIPTION],
                                      strnlen(sheet.Parms.name[sheet.DESCRIPTION], PARMS::kNameSize - 1));
        if (CELL* c = cellOf(description)) PutText(*c, "Section Totals");
      }
      for (int c = 1; c <= sheet.Parms.Columns(); ++c) {
        if (!sheet.Parms.printable[c] || !sheet.Parms.showTotals[c]) continue;
        const std::string name(sheet.Parms.name[c], strnlen(sheet.Parms.name[c], PARMS::kNameSize - 1));
        if (CELL* cell = cellOf(name)) PutText(*cell, NumberText(sheet.ColumnTotal(c)));
      }
    }
    job->EndPage();
    job->currentPage = nullptr;
    sheet.Close();
  }
}
