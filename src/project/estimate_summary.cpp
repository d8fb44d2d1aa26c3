// The estimate summary report: the general summary of the sections in the
// print range, printed from the section list after its totals, percentages
// and rates are refreshed, then each section's own sheet.
#include <cstring>
#include <memory>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/vetting_commands.h"
#include "ui/draw.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

namespace {

void PutText(CELL& cell, const std::string& text) { std::snprintf(cell.text, sizeof cell.text, "%s", text.c_str()); }
std::string NumberText(double value) { return value == 0 ? std::string() : std::string(FormatNumber(value)); }
std::string Upper(const char* text) {
  std::string out = text ? text : "";
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

void PROJECT::PrintSummary() {
  MisformedItems = 0;
  {
    PRINTJOB job(&PrintSide, 92, 0);
    // The queue shows the project's title with the report's name.
    const std::string docName = std::string(Defaults.Title) + " - Estimate Summary";
    job.docName = docName.c_str();
    job.preview = PreviewChoice;
    job.font = &PrinterDefaults().generalFont;
    SummaryJob = &job;
    if (job.StartDoc(1)) {
      PrintGeneralSummary();
      for (int s = FirstSection; s <= LastSection && !Services().AbortRequested(); ++s) {
        if (job.Abandoned()) break;
        PrintSectionSummary(s);
      }
      job.End();
    }
    SummaryJob = nullptr;
  }
  if (MisformedItems) ReportMisformedBillItems();
}

int PROJECT::RefreshSectionList(int withMarkups) {
  if (!SectionList) return 0;
  FMT& list = *SectionList;
  VettingCommands().BeginBulkOperation(*this);
  Services().StatusLine(2, "Recalculating the Section Codes Worksheet");
  if (!list.Open(RF_UPDATE)) return 0;
  // The refreshed totals go in even when the project is "ProjectLocked":
  // they are derived figures, and the bid bill prints from them.
  const int keptReadOnly = list.ReadOnly;
  list.ReadOnly = 0;
  const int djc = list.FindColumn("DJC"), cost = list.FindColumn("COST");
  const int percent = list.FindColumn("%COST"), rate = list.FindColumn("RATE"), qty = list.FindColumn("QTY");
  const int amount = withMarkups ? cost : djc;
  const int sections = SectionCount();
  auto writeRate = [&](int s) {
    if (rate <= 0) return;
    const double value = SectionValue(s);
    list.SetCellValue(value != 0 ? StoredSectionTotal(s) / value : 0.0, s, rate);
  };
  for (int s = 1; s <= sections && s <= list.Rows; ++s) {
    if (!SectionFileExists(s)) continue;
    if (djc > 0) list.SetCellText("", s, djc);
    if (cost > 0) list.SetCellText("", s, cost);
    const double total = StoredSectionTotal(s);
    if (amount > 0) list.SetCellValue(total, s, amount);
    if (percent > 0) list.SetCellValue(ProjectTotal != 0 ? total / ProjectTotal * 100.0 : 0.0, s, percent);
    writeRate(s);
  }
  list.Recalculate();
  // A list whose rate is worked out by its own formula gets the rate of
  // every section again after the recalculation.
  if (rate > 0 && cost > 0 && qty > 0)
    for (int s = 1; s <= sections && s <= list.Rows; ++s) writeRate(s);
  list.ReadOnly = keptReadOnly;
  return 1;
}

void PROJECT::PrintGeneralSummary() {
  PRINTJOB* job = SummaryJob;
  if (!job) return;
  std::snprintf(job->sheetPrefix, sizeof job->sheetPrefix, "%s", "GS/");
  CloseSheets(*this);
  if (IncludeMarkups) CollectDistributions();
  if (PrintCostCategories) {
    CalcCCBreakdowns(FirstSection, LastSection);
    if (Categories.Amount[7] != 0) Services().Inform("This report will not balance,as there are 'OTHER' CC costs");
  }
  UpdateTotals(IncludeMarkups);
  if (!SectionList) return;
  const int opened = RefreshSectionList(IncludeMarkups);
  FMT& list = *SectionList;
  if (!opened) return;
  const int keptReadOnly = list.ReadOnly;
  if (!PrintCostCategories) {
    // The general summary is the section list's own print, over the range.
    list.Print(job, &PrinterDefaults().generalFont, "GENERAL SUMMARY", FirstSection, LastSection, 0, PreviewChoice);
  } else {
    PrintGeneralCategories(list);
  }
  list.Close();
  list.ReadOnly = keptReadOnly;
  VettingCommands().ClearWindow(*this);
}

void PROJECT::PrintGeneralCategories(FMT& list) {
  PRINTJOB* job = SummaryJob;
  if (!job || !EstimateTemplate) return;
  EWS& model = *EstimateTemplate;
  struct COLUMNDEF {
    std::string title;
    int width = 0;
    int listColumn = 0;      // the section list's column it shows
    int templateColumn = 0;  // the estimate template's column it totals
    int numeric = 0, decimals = 0, justify = kJustifyLeft;
  };
  auto nameOf = [](WS& sheet, int c) {
    return std::string(sheet.Parms.name[c], strnlen(sheet.Parms.name[c], PARMS::kNameSize - 1));
  };
  std::vector<COLUMNDEF> columns;
  const int codeColumn = 1;
  columns.push_back({"CO", list.Parms.width[codeColumn], codeColumn});
  columns.push_back({"SECTION NAME", 45});
  columns.push_back({"", 0});
  const int listUnit = list.FindColumn("UNIT"), listCost = list.FindColumn("COST");
  for (int c = listUnit; listUnit > 0 && c <= list.Parms.Columns() && (listCost <= 0 || c < listCost); ++c)
    if (list.Parms.printable[c]) columns.push_back({nameOf(list, c), list.Parms.width[c], c});
  const int lastListColumn = static_cast<int>(columns.size()) - 1;
  const int modelRate = model.RATE, modelCost = model.COST;
  for (int c = modelRate + 1; modelRate > 0 && c < modelCost; ++c) {
    if (!model.Parms.printable[c]) continue;
    const std::string name = nameOf(model, c);
    if (list.FindColumn(name.c_str()) > 0) continue;
    columns.push_back({name, model.Parms.width[c], 0, c, 1, 0, kJustifyRight});
  }
  const int firstFigure = lastListColumn + 1;
  const int mhrs = static_cast<int>(columns.size());
  columns.push_back({"MHRS", 11, 0, 0, 1, 0, kJustifyRight});
  std::vector<int> categories;
  {
    const std::string names = Defaults.CategoryNames;
    size_t start = 0;
    for (int k = 1; k <= 6 && start <= names.size(); ++k) {
      const size_t comma = names.find(',', start);
      const std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!name.empty()) {
        categories.push_back(k);
        columns.push_back({name, 11, 0, 0, 1, 0, kJustifyRight});
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  const int totalColumn = static_cast<int>(columns.size());
  columns.push_back({"TOTAL", 12, 0, 0, 1, Decimals[2], kJustifyRight});
  // The section list's own columns keep its formats, then the template's.
  for (int i = 3; i <= lastListColumn; ++i) {
    COLUMNDEF& d = columns[static_cast<size_t>(i)];
    if (d.title.empty()) continue;
    WS* from = list.FindColumn(d.title.c_str()) > 0 ? static_cast<WS*>(&list)
               : model.FindColumn(d.title.c_str()) > 0 ? static_cast<WS*>(&model) : nullptr;
    if (!from) continue;
    const int c = from->FindColumn(d.title.c_str());
    d.numeric = from->Parms.formatAs[c] != 0;
    d.decimals = DecimalPlaces(static_cast<char>(from->Parms.formatCode[c]));
    d.justify = from->Parms.alignment[c] == 1 ? kJustifyRight : from->Parms.alignment[c] == 2 ? kJustifyCentre
                                                                                              : kJustifyLeft;
    if (d.numeric && from->Parms.alignment[c] == 0) d.justify = kJustifyRight;
  }
  std::string titles, widths;
  for (size_t i = 0; i < columns.size(); ++i) {
    titles += (i ? "," : "") + columns[i].title;
    widths += (i ? "," : "") + std::to_string(columns[i].width);
  }
  const int n = static_cast<int>(columns.size());
  std::string title = "GENERAL SUMMARY";
  if (IncludeMarkups) title += " (With Markups)";
  job->font = &PrinterDefaults().detailedFont;
  Services().StatusLine(1, title);
  std::vector<PAGEPART*> heads(static_cast<size_t>(n), nullptr), lists(static_cast<size_t>(n), nullptr);
  std::unique_ptr<PAGE> page(job->StartPage(nullptr));
  if (!page || !page->LayoutColumnReport(title.c_str(), FirstSection, LastSection, heads.data(), lists.data(), 1, n,
                                         titles.c_str(), widths.c_str(), 0)) {
    if (page) {
      job->EndPage();
      job->currentPage = nullptr;
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    const COLUMNDEF& d = columns[static_cast<size_t>(i)];
    if (heads[static_cast<size_t>(i)]) heads[static_cast<size_t>(i)]->SetJustifyAll(d.justify);
    PAGEPART* part = lists[static_cast<size_t>(i)];
    if (!part) continue;
    part->InitCells(1, part->CellCount(), *job->font, kBlack, d.numeric, d.justify);
    for (int k = 1; k <= part->CellCount(); ++k) part->Cell(k).SetDecimals(d.decimals);
  }
  auto cell = [&](int column) -> CELL* {
    PAGEPART* part = column >= 0 && column < n ? lists[static_cast<size_t>(column)] : nullptr;
    const int row = page->currentListRow + 1;
    return part && row <= part->CellCount() ? &part->Cell(row) : nullptr;
  };
  const int shading = PrinterDefaults().boxShading;
  const int reportRate = [&]() {
    for (int i = 0; i < n; ++i)
      if (columns[static_cast<size_t>(i)].title == "RATE") return i;
    return -1;
  }();
  for (int s = FirstSection; s <= LastSection; ++s) {
    if (Services().AbortRequested() || job->Abandoned()) break;
    const int row = page->currentListRow;
    const std::string code = SectionCode(s), name = SectionName(s);
    if (CELL* c = cell(1)) c->SetText(name.c_str());
    if (CELL* c = cell(3)) c->SetText(SectionText(s).c_str());
    if (CELL* c = cell(4)) c->SetNumber(SectionValue(s));
    for (int i = 5; i <= lastListColumn; ++i) {
      const int c = columns[static_cast<size_t>(i)].listColumn;
      if (c <= 0 || s > list.Rows || !list.GotoRow(s)) continue;
      const char* text = list.CellDisplayText(c);
      if (CELL* out = cell(i)) out->SetText(text ? text : "");
    }
    const char kind = code.empty() ? 0 : code[0];
    if (kind != '*' && kind != '#') {
      if (CELL* c = cell(0)) c->SetText(code.c_str());
    }
    const double total = StoredSectionTotal(s);
    if (kind != '*' && kind != '#' && total != 0 && SectionFileExists(s)) {
      EWS sheet(this, -1, s);
      if (!sheet.ParmsFailed && sheet.Open(RF_READ)) {
        const CATEGORYTOTALS category = s < static_cast<int>(SectionCategories.size())
                                            ? SectionCategories[static_cast<size_t>(s)]
                                            : CATEGORYTOTALS();
        std::vector<double> values(static_cast<size_t>(n), 0.0);
        for (int i = firstFigure; i < mhrs; ++i) {
          const int c = sheet.FindColumn(columns[static_cast<size_t>(i)].title.c_str());
          values[static_cast<size_t>(i)] = c > 0 ? sheet.StoredColumnTotal(c) : 0;
        }
        values[static_cast<size_t>(mhrs)] = category.Total;
        for (size_t k = 0; k < categories.size(); ++k)
          values[static_cast<size_t>(mhrs) + 1 + k] =
              IncludeMarkups ? category.Adjusted[categories[k]] : category.Amount[categories[k]];
        if (IncludeMarkups) {
          auto columnTotal = [&](const char* title) {
            const int c = sheet.FindColumn(title);
            return c > 0 ? sheet.StoredColumnTotal(c) : 0.0;
          };
          double oh = SectionColumnTotal(s, OHAMTcol);
          const double cost = sheet.COST ? sheet.StoredColumnTotal(sheet.COST) : 0;
          const double other = category.Amount[7];
          double spreadBase = 0;
          int receivers = 0;
          for (int c = 1; c <= sheet.Parms.Columns(); ++c)
            if (c != sheet.COST && sheet.Parms.ohSpread[c]) {
              spreadBase += sheet.StoredColumnTotal(c);
              ++receivers;
            }
          double priced = other + columnTotal("ASSIGNAMT") + columnTotal("MUAMT");
          const double ccadj = columnTotal("CCADJ");
          if (receivers == 0) {
            priced += oh;
            oh = 0;
          }
          double g = 1.0;
          if (cost - other != 0) {
            if (UseVettedAmounts) g = (columnTotal("VETAMT") + priced) / (cost - other);
            else if (cost - other + ccadj != 0) g = (cost - other + ccadj + priced) / (cost - other + ccadj);
          }
          for (int i = firstFigure; i < totalColumn; ++i) {
            double v = values[static_cast<size_t>(i)] * g;
            if (oh != 0 && i < mhrs) {
              const int c = sheet.FindColumn(columns[static_cast<size_t>(i)].title.c_str());
              if (c > 0 && sheet.Parms.ohSpread[c])
                v += spreadBase != 0 ? oh * values[static_cast<size_t>(i)] / spreadBase : oh / receivers;
            }
            values[static_cast<size_t>(i)] = v;
          }
        }
        for (int i = firstFigure; i < totalColumn; ++i)
          if (CELL* c = cell(i)) c->SetNumber(values[static_cast<size_t>(i)]);
        if (CELL* c = cell(totalColumn)) c->SetNumber(total);
        sheet.Close();
      }
    }
    if (total != 0 && reportRate >= 0 && SectionValue(s) != 0) {
      double rate = total / SectionValue(s);
      RoundNumber(rate, Decimals[0]);
      if (CELL* c = cell(reportRate)) c->SetNumber(rate);
    }
    int takesRow = 1;
    if (kind == '*' || kind == '#') {
      const int which = kind == '*' ? 0 : 1;
      if (Upper(name.c_str()) == "NULL") {
        page->ClearListRow(lists.data(), n, row);
        takesRow = 0;
      } else {
        if (CELL* c = cell(1)) c->SetJustify(kJustifyRight);
        for (int i = 4; i < n; ++i)
          if (columns[static_cast<size_t>(i)].numeric)
            if (CELL* c = cell(i)) PutText(*c, NumberText(lists[static_cast<size_t>(i)]->totals[which]));
        if (shading > 0) page->ShadeCells(row, row, 0, n - 1, PrintShade(shading + which));
      }
      if (code.size() > 1 && code[1] == '*')
        for (PAGEPART* part : lists)
          if (part) part->totals[which] = 0;
    }
    if (!takesRow) continue;
    ++page->currentListRow;
    if (page->currentListRow >= page->listRowsPerPage - 1) {
      if (!job->PageBreak()) break;
      if (lists[1]) lists[1]->SetJustifyAll(kJustifyLeft);
    }
  }
  if (!job->Abandoned()) {
    page->currentListRow = page->listRowsPerPage - 2;
    if (CELL* c = cell(1)) {
      PutText(*c, "TOTALS FOR SELECTED SECTIONS");
      c->SetStyle(3, 1);
    }
    for (int i = 4; i < n; ++i)
      if (columns[static_cast<size_t>(i)].numeric)
        if (CELL* c = cell(i)) {
          PutText(*c, NumberText(lists[static_cast<size_t>(i)]->totals[1]));
          c->SetStyle(3, 1);
        }
  }
  job->EndPage();
  job->currentPage = nullptr;
}

void PROJECT::PrintSectionSummary(int section) {
  PRINTJOB* job = SummaryJob;
  if (!job || !SectionFileExists(section)) return;
  EWS sheet(this, -1, section);
  if (sheet.ParmsFailed || !sheet.Open(RF_READ)) return;
  job->pageNumber = 0;
  if (!PrintCostCategories) {
    const std::string title = sheet.Title;
    sheet.Print(job, &PrinterDefaults().generalFont, title.c_str(), 1, sheet.Rows, 0, PreviewChoice);
  } else {
    PrintSectionCategories(sheet, section);
  }
  sheet.Close();
}

void PROJECT::PrintSectionCategories(EWS& sheet, int section) {
  PRINTJOB* job = SummaryJob;
  if (!job || !Resources) return;
  RCF& library = *Resources;
  if (!library.TableBuilt) library.RebuildCodeTable(0);
  const int libraryOpen = library.Open(RF_READ);
  // The category columns: the non-empty names of the list, each with its
  // category number.
  std::vector<int> categories;
  std::string titles = "BQREF,DESCRIPTION,MHRS", widths = "10,45,11";
  {
    const std::string names = Defaults.CategoryNames;
    size_t start = 0;
    for (int k = 1; k <= 6; ++k) {
      const size_t comma = names.find(',', start);
      const std::string name = start > names.size() ? std::string()
                                                    : names.substr(start, comma == std::string::npos ? std::string::npos
                                                                                                     : comma - start);
      if (!name.empty()) {
        categories.push_back(k);
        titles += "," + name;
        widths += ",11";
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  titles += ",TOTAL";
  widths += ",12";
  const int n = 3 + static_cast<int>(categories.size()) + 1;
  std::vector<PAGEPART*> heads(static_cast<size_t>(n), nullptr), lists(static_cast<size_t>(n), nullptr);
  const std::string title = SectionTitle(section);
  Services().StatusLine(2, title);
  std::unique_ptr<PAGE> page(job->StartPage(nullptr));
  if (!page || !page->LayoutColumnReport(title.c_str(), FirstSection, LastSection, heads.data(), lists.data(), 1, n,
                                         titles.c_str(), widths.c_str(), 0)) {
    if (page) {
      job->EndPage();
      job->currentPage = nullptr;
    }
    if (libraryOpen) library.Close();
    return;
  }
  for (int i = 2; i < n; ++i) {
    if (i >= 3 && heads[static_cast<size_t>(i)]) heads[static_cast<size_t>(i)]->SetJustifyAll(kJustifyRight);
    PAGEPART* part = lists[static_cast<size_t>(i)];
    if (!part) continue;
    part->InitCells(1, part->CellCount(), *job->font, kBlack, 1, kJustifyRight);
    for (int k = 1; k <= part->CellCount(); ++k) part->Cell(k).SetDecimals(i == 2 ? 1 : Decimals[2]);
  }
  auto cell = [&](int column) -> CELL* {
    PAGEPART* part = column >= 0 && column < n ? lists[static_cast<size_t>(column)] : nullptr;
    const int row = page->currentListRow + 1;
    return part && row <= part->CellCount() ? &part->Cell(row) : nullptr;
  };
  auto leftAlign = [&]() {
    if (lists[1]) lists[1]->SetJustifyAll(kJustifyLeft);
  };
  auto pageBreak = [&]() {
    PAGE* next = job->PageBreak();
    leftAlign();
    return next != nullptr;
  };
  const int shading = PrinterDefaults().boxShading;
  int newPage = 0;
  BQITEM item(this, &sheet);
  while (item.ReadNext()) {
    if (job->Abandoned()) break;
    if (newPage || page->currentListRow + item.LineCount + 2 > page->listRowsPerPage) {
      if (!pageBreak()) break;
      newPage = 0;
    }
    const int row = page->currentListRow;
    if (CELL* c = cell(0)) c->SetText(item.Reference);
    if (CELL* c = cell(1)) c->SetText(item.LineCount > 0 ? item.Lines[0] : "");
    if (item.AmountLine > 0) {
      item.Analyse(sheet);
      if (item.Categories.Amount[7] != 0)
        Services().ShowError(std::string("This report will not balance,as there are 'OTHER' CC costs,in item '") +
                             item.Reference + "'");
      if (CELL* c = cell(2)) c->SetNumber(item.Categories.Total);
      const double base = item.Amount + item.CcAdj;
      const double factor = IncludeMarkups && base != 0 ? item.BidAmount / base : 1.0;
      for (size_t i = 0; i < categories.size(); ++i) {
        const int k = categories[i];
        double value = IncludeMarkups ? item.Categories.Adjusted[k] : item.Categories.Amount[k];
        value *= factor;
        if (CELL* c = cell(3 + static_cast<int>(i))) c->SetNumber(value);
      }
      if (CELL* c = cell(n - 1)) c->SetNumber(item.BidAmount);
    }
    int takesRow = 1;
    const char kind = item.Unit[0];
    if (kind == '*' || kind == '#') {
      const int which = kind == '*' ? 0 : 1;
      const std::string description = Upper(item.LineCount > 0 ? item.Lines[0] : "");
      const int keyword = kind == '*' && (description == "NEWPAGE" || description == "LFY" || description == "LFN");
      if (description == "NULL") {
        page->ClearListRow(lists.data(), n, row);
        takesRow = 0;
      } else {
        if (CELL* c = cell(1)) c->SetJustify(kJustifyRight);
        if (shading > 0) page->ShadeCells(row, row, 0, n - 1, PrintShade(shading + which));
        if (kind == '*' && description == "NEWPAGE") {
          if (CELL* c = cell(1)) c->SetText("");
          if (CELL* c = cell(2)) c->SetText("");
          newPage = 1;
        }
        if (!keyword)
          for (int i = 2; i < n; ++i)
            if (CELL* c = cell(i)) PutText(*c, NumberText(lists[static_cast<size_t>(i)]->totals[which]));
      }
      if (!keyword && item.Unit[1] == '*')
        for (PAGEPART* part : lists)
          if (part) part->totals[which] = 0;
    }
    if (!takesRow) continue;
    ++page->currentListRow;
    for (int k = 1; k < item.LineCount; ++k) {
      if (page->currentListRow >= page->listRowsPerPage && !pageBreak()) break;
      if (CELL* c = cell(1)) c->SetText(item.Lines[k]);
      ++page->currentListRow;
    }
    ++page->currentListRow;
    if (page->currentListRow >= page->listRowsPerPage && !pageBreak()) break;
  }
  if (!job->Abandoned()) {
    page->currentListRow = page->listRowsPerPage - 2;
    if (CELL* c = cell(1)) {
      PutText(*c, "TOTALS FOR THIS SECTION");
      c->SetStyle(3, 1);
    }
    for (int i = 2; i < n; ++i)
      if (CELL* c = cell(i)) {
        PutText(*c, NumberText(lists[static_cast<size_t>(i)]->totals[2]));
        c->SetStyle(3, 1);
      }
  }
  job->EndPage();
  job->currentPage = nullptr;
  if (libraryOpen) library.Close();
}
