// The estimate summary report: the general summary of the sections in the
// print range, printed from the section list after its totals, percentages
// and rates are refreshed, then each section's own sheet.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/report_columns.h"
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

using columnreport::NumberText;
using columnreport::PutText;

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

namespace {

// The general summary by cost category: a row a section of the range, with
// the section list's columns from UNIT up to COST, the template's figure
// columns the list lacks, the man-hours, the named categories and the
// total; with the markups, a section's figures spread as its bid spreads
// them.
class GENERALCATEGORIES {
 public:
  GENERALCATEGORIES(PROJECT& project, PRINTJOB& job, FMT& list, EWS& model)
      : Project(project), Job(job), List(list), Model(model) {}

  void Run() {
    AddListColumns();
    AddFigureColumns();
    TakeListFormats();
    Report.emplace(Job, Columns);
    std::string title = "GENERAL SUMMARY";
    if (Project.IncludeMarkups) title += " (With Markups)";
    Job.font = &PrinterDefaults().detailedFont;
    Services().StatusLine(1, title);
    if (!Report->Start(title.c_str(), Project.FirstSection, Project.LastSection)) return;
    ReportRate = Report->Find("RATE");
    for (int s = Project.FirstSection; s <= Project.LastSection; ++s) {
      if (Services().AbortRequested() || Job.Abandoned()) break;
      if (!ListSection(s)) break;
    }
    if (!Job.Abandoned()) TotalsLine();
    Report->End();
  }

 private:
  static std::string NameOf(WS& sheet, int c) {
    return std::string(sheet.Parms.name[c], strnlen(sheet.Parms.name[c], PARMS::kNameSize - 1));
  }
  void Add(REPORTCOLUMN column, int listColumn = 0) {
    column.formed = 1;
    column.headingJustify = column.justify;
    Columns.push_back(std::move(column));
    ListColumns.push_back(listColumn);
  }
  int Size() const { return static_cast<int>(Columns.size()); }

  // The code, the name, a column of no width, then the list's own printable
  // columns from UNIT up to COST.
  void AddListColumns() {
    const int codeColumn = 1;
    Add(PlainColumn("CO", List.Parms.width[codeColumn]), codeColumn);
    Add(PlainColumn("SECTION NAME", 45));
    Add(PlainColumn("", 0));
    const int listUnit = List.FindColumn("UNIT"), listCost = List.FindColumn("COST");
    for (int c = listUnit; listUnit > 0 && c <= List.Parms.Columns() && (listCost <= 0 || c < listCost); ++c)
      if (List.Parms.printable[c]) Add(PlainColumn(NameOf(List, c), List.Parms.width[c]), c);
    LastListColumn = Size() - 1;
  }

  // The template's printable columns between RATE and COST that the list
  // lacks, the man-hours, the named categories and the total.
  void AddFigureColumns() {
    auto figure = [](std::string title, int width, int decimals) {
      REPORTCOLUMN c = PlainColumn(std::move(title), width);
      c.numeric = 1;
      c.decimals = decimals;
      c.justify = kJustifyRight;
      return c;
    };
    const int modelRate = Model.RATE, modelCost = Model.COST;
    for (int c = modelRate + 1; modelRate > 0 && c < modelCost; ++c) {
      if (!Model.Parms.printable[c]) continue;
      const std::string name = NameOf(Model, c);
      if (List.FindColumn(name.c_str()) > 0) continue;
      Add(figure(name, Model.Parms.width[c], 0));
    }
    FirstFigure = LastListColumn + 1;
    Mhrs = Size();
    Add(figure("MHRS", 11, 0));
    const std::string names = Project.Defaults.CategoryNames;
    size_t start = 0;
    for (int k = 1; k <= 6 && start <= names.size(); ++k) {
      const size_t comma = names.find(',', start);
      const std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!name.empty()) {
        Categories.push_back(k);
        Add(figure(name, 11, 0));
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    TotalColumn = Size();
    Add(figure("TOTAL", 12, Project.Decimals[2]));
  }

  // The section list's own columns keep its formats, then the template's.
  void TakeListFormats() {
    for (int i = 3; i <= LastListColumn; ++i) {
      REPORTCOLUMN& d = Columns[static_cast<size_t>(i)];
      if (d.title.empty()) continue;
      WS* from = List.FindColumn(d.title.c_str()) > 0    ? static_cast<WS*>(&List)
                 : Model.FindColumn(d.title.c_str()) > 0 ? static_cast<WS*>(&Model)
                                                         : nullptr;
      if (!from) continue;
      const int c = from->FindColumn(d.title.c_str());
      d.numeric = from->Parms.formatAs[c] != 0;
      d.decimals = Project.DecimalPlaces(static_cast<char>(from->Parms.formatCode[c]));
      d.justify = from->Parms.alignment[c] == 1   ? kJustifyRight
                  : from->Parms.alignment[c] == 2 ? kJustifyCentre
                                                  : kJustifyLeft;
      if (d.numeric && from->Parms.alignment[c] == 0) d.justify = kJustifyRight;
      d.headingJustify = d.justify;
    }
  }

  // A section's row; false when the next page could not be started.
  bool ListSection(int s) {
    const int row = Report->Page()->currentListRow;
    const std::string code = Project.SectionCode(s), name = Project.SectionName(s);
    const char kind = code.empty() ? 0 : code[0];
    const bool subtotal = kind == '*' || kind == '#';
    SectionTexts(s, code, name, !subtotal);
    const double total = Project.StoredSectionTotal(s);
    if (!subtotal && total != 0 && Project.SectionFileExists(s)) SectionFigures(s, total);
    if (total != 0 && ReportRate >= 0 && Project.SectionValue(s) != 0) {
      double rate = total / Project.SectionValue(s);
      RoundNumber(rate, Project.Decimals[0]);
      Report->Number(ReportRate, rate);
    }
    if (subtotal && !SubtotalLine(kind, code, name, row)) return true;
    PAGE* page = Report->Page();
    ++page->currentListRow;
    if (page->currentListRow >= page->listRowsPerPage - 1) {
      if (!Job.PageBreak()) return false;
      if (PAGEPART* names = Report->List(1)) names->SetJustifyAll(kJustifyLeft);
    }
    return true;
  }

  // The name, the section's text and value, the list's columns as shown
  // and, but on a subtotal line, the code.
  void SectionTexts(int s, const std::string& code, const std::string& name, bool withCode) {
    Report->Text(1, name);
    Report->Text(3, Project.SectionText(s));
    Report->Number(4, Project.SectionValue(s));
    for (int i = 5; i <= LastListColumn; ++i) {
      const int c = ListColumns[static_cast<size_t>(i)];
      if (c <= 0 || s > List.Rows || !List.GotoRow(s)) continue;
      const char* text = List.CellDisplayText(c);
      Report->Text(i, text ? text : "");
    }
    if (withCode) Report->Text(0, code);
  }

  // The template columns' totals of the section's sheet, its man-hours and
  // categories, and its total.
  void SectionFigures(int s, double total) {
    EWS sheet(&Project, -1, s);
    if (sheet.ParmsFailed || !sheet.Open(RF_READ)) return;
    const CATEGORYTOTALS category = s < static_cast<int>(Project.SectionCategories.size())
                                        ? Project.SectionCategories[static_cast<size_t>(s)]
                                        : CATEGORYTOTALS();
    std::vector<double> values(Columns.size(), 0.0);
    for (int i = FirstFigure; i < Mhrs; ++i) {
      const int c = sheet.FindColumn(Columns[static_cast<size_t>(i)].title.c_str());
      values[static_cast<size_t>(i)] = c > 0 ? sheet.StoredColumnTotal(c) : 0;
    }
    values[static_cast<size_t>(Mhrs)] = category.Total;
    for (size_t k = 0; k < Categories.size(); ++k)
      values[static_cast<size_t>(Mhrs) + 1 + k] =
          Project.IncludeMarkups ? category.Adjusted[Categories[k]] : category.Amount[Categories[k]];
    if (Project.IncludeMarkups) SpreadMarkups(sheet, s, category, values);
    for (int i = FirstFigure; i < TotalColumn; ++i) Report->Number(i, values[static_cast<size_t>(i)]);
    Report->Number(TotalColumn, total);
    sheet.Close();
  }

  // The figures scaled from the direct cost to the bid, and the section's
  // overhead shared among the columns that receive it.
  void SpreadMarkups(EWS& sheet, int s, const CATEGORYTOTALS& category, std::vector<double>& values) {
    auto columnTotal = [&](const char* title) {
      const int c = sheet.FindColumn(title);
      return c > 0 ? sheet.StoredColumnTotal(c) : 0.0;
    };
    double oh = Project.SectionColumnTotal(s, Project.OHAMTcol);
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
      if (Project.UseVettedAmounts) g = (columnTotal("VETAMT") + priced) / (cost - other);
      else if (cost - other + ccadj != 0) g = (cost - other + ccadj + priced) / (cost - other + ccadj);
    }
    for (int i = FirstFigure; i < TotalColumn; ++i) {
      double v = values[static_cast<size_t>(i)] * g;
      if (oh != 0 && i < Mhrs) {
        const int c = sheet.FindColumn(Columns[static_cast<size_t>(i)].title.c_str());
        if (c > 0 && sheet.Parms.ohSpread[c])
          v += spreadBase != 0 ? oh * values[static_cast<size_t>(i)] / spreadBase : oh / receivers;
      }
      values[static_cast<size_t>(i)] = v;
    }
  }

  // A "*" or "#" section: the running totals, or nothing for "NULL"; a
  // second "*" resets them. 0 when the line takes no row.
  int SubtotalLine(char kind, const std::string& code, const std::string& name, int row) {
    const int which = kind == '*' ? 0 : 1;
    int takesRow = 1;
    if (Upper(name.c_str()) == "NULL") {
      Report->Page()->ClearListRow(Report->Lists(), Size(), row);
      takesRow = 0;
    } else {
      if (CELL* c = Report->At(1)) c->SetJustify(kJustifyRight);
      for (int i = 4; i < Size(); ++i)
        if (Columns[static_cast<size_t>(i)].numeric) Report->PutTotal(i, which);
      const int shading = PrinterDefaults().boxShading;
      if (shading > 0) Report->Page()->ShadeCells(row, row, 0, Size() - 1, PrintShade(shading + which));
    }
    if (code.size() > 1 && code[1] == '*') Report->ResetTotals(which);
    return takesRow;
  }

  // The range's totals on the last page's last line but one.
  void TotalsLine() {
    Report->Page()->currentListRow = Report->Page()->listRowsPerPage - 2;
    if (CELL* c = Report->At(1)) {
      PutText(*c, "TOTALS FOR SELECTED SECTIONS");
      c->SetStyle(3, 1);
    }
    for (int i = 4; i < Size(); ++i)
      if (Columns[static_cast<size_t>(i)].numeric) {
        Report->PutTotal(i, 1);
        if (CELL* c = Report->At(i)) c->SetStyle(3, 1);
      }
  }

  PROJECT& Project;
  PRINTJOB& Job;
  FMT& List;
  EWS& Model;
  std::vector<REPORTCOLUMN> Columns;
  std::vector<int> ListColumns;  // the section list's column each shows, or 0
  std::vector<int> Categories;   // the category number of each category column
  int LastListColumn = 0, FirstFigure = 0, Mhrs = 0, TotalColumn = 0, ReportRate = -1;
  std::optional<REPORTCOLUMNS> Report;
};

}  // namespace

void PROJECT::PrintGeneralCategories(FMT& list) {
  if (!SummaryJob || !EstimateTemplate) return;
  GENERALCATEGORIES(*this, *SummaryJob, list, *EstimateTemplate).Run();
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

namespace {

// A section's summary by cost category: a row an item with its man-hours,
// its named categories (marked up with the markups) and its bid, under the
// running totals of its subtotal lines.
class SECTIONCATEGORIES {
 public:
  SECTIONCATEGORIES(PROJECT& project, PRINTJOB& job, EWS& sheet, int section)
      : Project(project), Job(job), Sheet(sheet), Section(section) {}

  void Run(RCF& library) {
    if (!library.TableBuilt) library.RebuildCodeTable(0);
    const int libraryOpen = library.Open(RF_READ);
    Report.emplace(Job, Columns());
    const std::string title = Project.SectionTitle(Section);
    Services().StatusLine(2, title);
    if (Report->Start(title.c_str(), Project.FirstSection, Project.LastSection)) {
      ListItems();
      if (!Job.Abandoned()) TotalsLine();
      Report->End();
    }
    if (libraryOpen) library.Close();
  }

 private:
  // The reference, the description, the man-hours, a column for each named
  // category (with its category number) and the bid.
  std::vector<REPORTCOLUMN> Columns() {
    std::vector<REPORTCOLUMN> columns = {PlainColumn("BQREF", 10), PlainColumn("DESCRIPTION", 45),
                                         FigureColumn("MHRS", 11, 1)};
    columns.back().headingJustify = kLayoutJustify;
    const std::string names = Project.Defaults.CategoryNames;
    size_t start = 0;
    for (int k = 1; k <= 6; ++k) {
      const size_t comma = names.find(',', start);
      const std::string name = start > names.size() ? std::string()
                                                    : names.substr(start, comma == std::string::npos ? std::string::npos
                                                                                                     : comma - start);
      if (!name.empty()) {
        Categories.push_back(k);
        columns.push_back(FigureColumn(name, 11, Project.Decimals[2]));
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    columns.push_back(FigureColumn("TOTAL", 12, Project.Decimals[2]));
    return columns;
  }
  int Count() const { return Report->Count(); }
  PAGE& Page() const { return *Report->Page(); }
  bool PageBreak() {
    PAGE* next = Job.PageBreak();
    if (PAGEPART* descriptions = Report->List(1)) descriptions->SetJustifyAll(kJustifyLeft);
    return next != nullptr;
  }

  void ListItems() {
    int newPage = 0;
    BQITEM item(&Project, &Sheet);
    while (item.ReadNext()) {
      if (Job.Abandoned()) break;
      if (newPage || Page().currentListRow + item.LineCount + 2 > Page().listRowsPerPage) {
        if (!PageBreak()) break;
        newPage = 0;
      }
      const int row = Page().currentListRow;
      ItemFigures(item);
      const char kind = item.Unit[0];
      if ((kind == '*' || kind == '#') && !SubtotalLine(item, row, newPage)) continue;
      if (!ItemLines(item)) break;
    }
  }

  // The reference, the first line and, on an item's amount line, its
  // analysis.
  void ItemFigures(BQITEM& item) {
    Report->Text(0, item.Reference);
    Report->Text(1, item.LineCount > 0 ? item.Lines[0] : "");
    if (item.AmountLine <= 0) return;
    item.Analyse(Sheet);
    if (item.Categories.Amount[7] != 0)
      Services().ShowError(std::string("This report will not balance,as there are 'OTHER' CC costs,in item '") +
                           item.Reference + "'");
    Report->Number(2, item.Categories.Total);
    const double base = item.Amount + item.CcAdj;
    const double factor = Project.IncludeMarkups && base != 0 ? item.BidAmount / base : 1.0;
    for (size_t i = 0; i < Categories.size(); ++i) {
      const int k = Categories[i];
      double value = Project.IncludeMarkups ? item.Categories.Adjusted[k] : item.Categories.Amount[k];
      value *= factor;
      Report->Number(3 + static_cast<int>(i), value);
    }
    Report->Number(Count() - 1, item.BidAmount);
  }

  // A "*" or "#" line: the running totals, nothing for "NULL", a new page
  // after "NEWPAGE"; a second "*" resets the totals. 0 when the line takes
  // no row.
  int SubtotalLine(const BQITEM& item, int row, int& newPage) {
    const char kind = item.Unit[0];
    const int which = kind == '*' ? 0 : 1;
    const std::string description = Upper(item.LineCount > 0 ? item.Lines[0] : "");
    const int keyword = kind == '*' && (description == "NEWPAGE" || description == "LFY" || description == "LFN");
    int takesRow = 1;
    if (description == "NULL") {
      Page().ClearListRow(Report->Lists(), Count(), row);
      takesRow = 0;
    } else {
      if (CELL* c = Report->At(1)) c->SetJustify(kJustifyRight);
      const int shading = PrinterDefaults().boxShading;
      if (shading > 0) Page().ShadeCells(row, row, 0, Count() - 1, PrintShade(shading + which));
      if (kind == '*' && description == "NEWPAGE") {
        Report->Text(1, "");
        Report->Text(2, "");
        newPage = 1;
      }
      if (!keyword)
        for (int i = 2; i < Count(); ++i) Report->PutTotal(i, which);
    }
    if (!keyword && item.Unit[1] == '*') Report->ResetTotals(which);
    return takesRow;
  }

  // The item's further lines and the blank row after it; false when the
  // next page could not be started.
  bool ItemLines(const BQITEM& item) {
    ++Page().currentListRow;
    for (int k = 1; k < item.LineCount; ++k) {
      if (Page().currentListRow >= Page().listRowsPerPage && !PageBreak()) break;
      Report->Text(1, item.Lines[k]);
      ++Page().currentListRow;
    }
    ++Page().currentListRow;
    return !(Page().currentListRow >= Page().listRowsPerPage && !PageBreak());
  }

  // The section's totals on the last page's last line but one.
  void TotalsLine() {
    Page().currentListRow = Page().listRowsPerPage - 2;
    if (CELL* c = Report->At(1)) {
      PutText(*c, "TOTALS FOR THIS SECTION");
      c->SetStyle(3, 1);
    }
    for (int i = 2; i < Count(); ++i) {
      Report->PutTotal(i, 2);
      if (CELL* c = Report->At(i)) c->SetStyle(3, 1);
    }
  }

  PROJECT& Project;
  PRINTJOB& Job;
  EWS& Sheet;
  const int Section;
  std::vector<int> Categories;  // the category number of each category column
  std::optional<REPORTCOLUMNS> Report;
};

}  // namespace

void PROJECT::PrintSectionCategories(EWS& sheet, int section) {
  if (!SummaryJob || !Resources) return;
  SECTIONCATEGORIES(*this, *SummaryJob, sheet, section).Run(*Resources);
}
