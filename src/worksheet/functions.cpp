// The formula functions (@NAME(args)): totals and cells of this sheet, its
// parent, linked workups and schedules, estimate sections, and the man-hours
// and cost-category amounts of a row.
#include <algorithm>
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_call.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

using namespace formula;

namespace {

int Position(const char* list, const std::string& item) {
  int index = 1;
  for (const char* p = list;; ++index) {
    const char* comma = std::strchr(p, ',');
    size_t n = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
    if (item.size() == n && item.compare(0, n, p, n) == 0) return index;
    if (!comma) return 0;
    p = comma + 1;
  }
}


// A rate workup of a link cell, opened for reading; null for a schedule or
// data-file link, or a link that names no chain.
WS* OpenRateWorkup(WS& sheet, const std::string& cell, int column) {
  if (cell.size() < 2 || cells::IsScheduleLink(cell) || cells::IsDataFileLink(cell) || ReadInt(cell.substr(1)) < 3)
    return nullptr;
  WS* workup = FormulaServices().NewWorkup(WSK_RATE, sheet, cell.substr(1), 0, 0);
  if (!workup) return nullptr;
  workup->ParentColumn = column;
  if (!workup->Open(RF_READ)) {
    delete workup;
    return nullptr;
  }
  return workup;
}

void Discard(WS* sheet) {
  if (!sheet) return;
  while (sheet->OpenCount > 0) sheet->Close();
  delete sheet;
}

// The estimate sheet of a section, ready to read; null when there is none.
// built tells whether the sheet was made for this call (and so is the
// caller's to discard) or is one the project already holds open.
WS* SectionForReading(WS& sheet, int section, int& built) {
  built = 0;
  WS* sectionSheet = FormulaServices().SectionSheet(sheet, section, built);
  if (!sectionSheet) return nullptr;
  if (built && (!sectionSheet->DataFileExists() || !sectionSheet->Open(RF_READ))) {
    delete sectionSheet;
    return nullptr;
  }
  return sectionSheet;
}

// The workup link and weight of the current row: a linked COST (weight 1)
// wins over a linked RATE (weight the row's quantity).
double RowWeight(WS& sheet, std::string& link) {
  double weight = 0;
  link.clear();
  std::string rate = cells::Text(sheet, sheet.RATE);
  std::string cost = cells::Text(sheet, sheet.COST);
  if (sheet.RATE && cells::IsLink(rate)) {
    weight = sheet.CellValue(sheet.CurrentRow, sheet.QTY);
    link = rate;
  }
  if (sheet.COST && cells::IsLink(cost)) {
    weight = 1;
    link = cost;
  }
  return weight;
}

// The category amounts of the current row (numbered row) when it has any to
// give: those of its linked workup, or of the build-up of a composite ("+")
// code; 0 for a row of neither kind.
int RowCategories(WS& sheet, int row, CATEGORYTOTALS& categories) {
  std::string link;
  const double weight = RowWeight(sheet, link);
  if (weight != 0) {
    sheet.ResourceCategoryTotals(link.c_str(), weight, categories);
    return 1;
  }
  std::string cc = cells::Text(sheet, sheet.CC);
  if (!sheet.CC || cc.empty() || cc[0] != '+') return 0;
  FormulaServices().ExplodeComposite(sheet, cells::Text(sheet, sheet.RC),
                                     sheet.CellValue(row, sheet.QTY), categories);
  return 1;
}

}  // namespace

int FORMULACALL::RowArg(WS& sheet, int i) const {
  const std::string& arg = Arg(i - 1);
  if (arg == "CURRENTROW") return sheet.CurrentRow;
  if (!arg.empty() && arg[0] == '\'' && sheet.DESCRIPTION) {
    bool matchCase = sheet.Window && sheet.Window->FindMatchCase();
    std::string wanted = matchCase ? arg.substr(1) : UpperText(arg.substr(1));
    if (wanted.empty()) return 0;
    for (int r = 1; r <= sheet.Rows; ++r) {
      std::string text = CellText(sheet, r, sheet.DESCRIPTION);
      if ((matchCase ? text : UpperText(text)).find(wanted) != std::string::npos) return r;
    }
    return 0;
  }
  return ReadInt(arg);
}

int FORMULACALL::ColumnArg(WS& sheet, int i) const {
  const std::string& arg = Arg(i - 1);
  if (arg == "CURRENTCOLUMN") return sheet.CurrentColumn;
  return sheet.FindColumn(arg.c_str());
}

void WS::ResourceCategoryTotals(const char* link, double weight, CATEGORYTOTALS& categories) {
  categories.Clear();
  FormulaServices().ExplodeLink(*this, link ? link : "", weight, categories);
}

// ---- the "@" functions: one handler per name ----
// Each gets the sheet, the parsed call and the row the call is evaluated in
// (the sheet's current row); an empty result is an unknown or refused call.
namespace {

using HANDLER = std::string (*)(WS& ws, const FORMULACALL& call, int row);

// COLUMNTOTAL(scope, column...): the total of a column of linked workups
// (RCWUS, RWUS, CWUS: every link cell of the row but the current column,
// weighted by the row's quantity as the scope says), of an estimate
// section's sheet (EWS), a schedule linked from a cell (SCHEDULE), or this
// sheet's stored total (THIS).
std::string ColumnTotalFunction(WS& ws, const FORMULACALL& call, int row) {
  FORMULASERVICES& services = FormulaServices();
  int scope = Position("RCWUS,EWS,RCF,SCL,SCHEDULE,THIS,PARENT,RWUS,CWUS", call.Arg(0));
  if (scope == 1 || scope == 8 || scope == 9) {
    const int keptColumn = ws.CurrentColumn;
    double q = ws.CellValue(row, ws.QTY);
    double sum = 0;
    for (int k = 1; k <= ws.Parms.Columns(); ++k) {
      if (k == keptColumn) continue;
      std::string cell = CellText(ws, row, k);
      if (!cells::IsLink(cell)) continue;
      double weight = scope == 8 ? q : 1;
      if (scope == 1) {
        if (ws.Parms.formatAs[k] == 2) weight = q;
        else if (ws.Parms.formatAs[k] != 3) continue;
      }
      // A sheet open in its slot holds totals its header in the file
      // has not caught up with yet.
      if (WS* open = ws.FindOpenChild(row, k)) {
        if (int c = open->FindColumn(call.Arg(1).c_str())) sum += open->ColumnTotal(c) * weight;
        continue;
      }
      WS* linked = nullptr;
      if (cells::IsScheduleLink(cell)) {
        if (LinkFileNameConfined(cell.substr(2))) linked = services.NewSchedule(ws, cell.substr(2));
        if (linked && !linked->Open(RF_READ)) {
          delete linked;
          linked = nullptr;
        }
      } else {
        linked = OpenRateWorkup(ws, cell, k);
      }
      if (linked) {
        // A name that the linked sheet lacks adds nothing.
        if (int c = linked->FindColumn(call.Arg(1).c_str())) sum += linked->ColumnTotal(c) * weight;
        Discard(linked);
      }
    }
    return Fixed(sum);
  }
  if (scope == 2) {
    int section = call.Arg(1) == "CURRENTROW" ? row : ReadInt(call.Arg(1));
    int built = 0;
    WS* sheet = SectionForReading(ws, section, built);
    if (!sheet) return std::string();
    std::string result = Fixed(sheet->StoredColumnTotal(sheet->FindColumn(call.Arg(2).c_str())));
    if (built) Discard(sheet);
    return result;
  }
  if (scope == 5) {
    std::string cell = CellText(ws, row, ws.FindColumn(call.Arg(1).c_str()));
    if (!cells::IsScheduleLink(cell) || !LinkFileNameConfined(cell.substr(2))) return std::string();
    WS* schedule = services.NewSchedule(ws, cell.substr(2));
    if (!schedule) return std::string();
    if (!schedule->Open(RF_READ)) {
      delete schedule;
      return std::string();
    }
    std::string result = Fixed(schedule->StoredColumnTotal(schedule->FindColumn(call.Arg(2).c_str())));
    Discard(schedule);
    return result;
  }
  if (scope == 6) return Fixed(ws.StoredColumnTotal(ws.FindColumn(call.Arg(1).c_str())));
  return std::string();
}

// CELL(scope, row, column): a cell's value in an estimate section's sheet
// (EWS: the row argument is the section too), this sheet (THIS) or the
// parent (PARENT, and PARENTWUS, PARENTEWS, PARENTRCF for a parent of that
// kind; under another parent, the current cell's own text).
std::string CellFunction(WS& ws, const FORMULACALL& call, int row) {
  int scope = Position("EWS,RCF,SCL,SCHEDULE,THIS,PARENT,PARENTWUS,PARENTEWS,PARENTRCF", call.Arg(0));
  if (scope == 1) {
    int section = call.Arg(1) == "CURRENTROW" ? row : ReadInt(call.Arg(1));
    int built = 0;
    WS* sheet = SectionForReading(ws, section, built);
    if (!sheet) return std::string();
    std::string result;
    {
      ROWKEEPER keepSection(*sheet);
      result = Fixed(sheet->CellValue(call.RowArg(*sheet, 2), call.ColumnArg(*sheet, 3)));
    }
    if (built) Discard(sheet);
    return result;
  }
  if (scope == 5) return Fixed(ws.CellValue(call.RowArg(ws, 2), call.ColumnArg(ws, 3)));
  if (scope >= 6) {
    static const int kParentKind[] = {0, WSK_RATE, WSK_ESTIMATE, WSK_RESOURCES};
    int wanted = kParentKind[scope - 6];
    WS* parent = ws.Parent;
    if (!parent || (wanted && parent->Kind != wanted)) return cells::Text(ws, ws.CurrentColumn);
    ROWKEEPER keepParent(*parent);
    int parentRow = call.Arg(1) == "CURRENTROW" ? parent->CurrentRow : ReadInt(call.Arg(1));
    return Fixed(parent->CellValue(parentRow, parent->FindColumn(call.Arg(2).c_str())));
  }
  return std::string();
}

// SUM(THIS, first row, last row, first column, last column).
std::string SumFunction(WS& ws, const FORMULACALL& call, int) {
  if (call.Arg(0) != "THIS") return std::string();
  int r1 = call.RowArg(ws, 2), r2 = call.RowArg(ws, 3);
  int c1 = call.ColumnArg(ws, 4), c2 = call.ColumnArg(ws, 5);
  if (!r1 || !r2 || !c1 || !c2) return std::string();
  double sum = 0;
  // Rows before the first hold nothing; starting there keeps a negative
  // row argument from walking two thousand million empty rows.
  for (int r = std::max(r1, 1); r <= r2 && r <= ws.Rows; ++r)
    for (int c = c1; c <= c2 && c <= ws.Parms.Columns(); ++c) sum += ws.CellValue(r, c);
  return Fixed(sum);
}

// MANHOURS(): a section's man-hours on a code list; else the row's labour
// from its workup's categories, or its quantity on a labour line.
std::string ManHoursFunction(WS& ws, const FORMULACALL&, int row) {
  if (ws.Kind == WSK_CODELIST) return Fixed(FormulaServices().SectionManHours(ws, row));
  if (ws.F && !cells::Text(ws, ws.F).empty() && cells::Text(ws, ws.F)[0] == '0') return std::string();
  CATEGORYTOTALS categories;
  if (RowCategories(ws, row, categories)) return Fixed(categories.Total);
  std::string cc = cells::Text(ws, ws.CC);
  if (ws.CC && !cc.empty() && cc[0] == 'L') return Fixed(ws.CellValue(row, ws.QTY));
  return std::string();
}

// COLUMNTOTALS(column, link columns...): the column's totals of the row's
// linked workups, quantity-weighted for quantity links.
std::string ColumnTotalsFunction(WS& ws, const FORMULACALL& call, int row) {
  double sum = 0;
  for (int i = 1; i < call.ArgCount(); ++i) {
    int linkColumn = ws.FindColumn(call.Arg(i).c_str());
    std::string cell = CellText(ws, row, linkColumn);
    if (!cells::IsLink(cell)) continue;
    double weight = ws.Parms.formatAs[linkColumn] == 2 ? ws.CellValue(row, ws.QTY) : 1;
    if (WS* open = ws.FindOpenChild(row, linkColumn)) {
      if (int c = open->FindColumn(call.Arg(0).c_str())) sum += open->ColumnTotal(c) * weight;
      continue;
    }
    if (WS* workup = OpenRateWorkup(ws, cell, linkColumn)) {
      if (int c = workup->FindColumn(call.Arg(0).c_str())) sum += workup->ColumnTotal(c) * weight;
      Discard(workup);
    }
  }
  return Fixed(sum);
}

// CCMARKUP(): the mark-up percentage of the row's cost code.
std::string CcMarkupFunction(WS& ws, const FORMULACALL&, int) {
  if (!ws.CC) return std::string();
  FORMULASERVICES& services = FormulaServices();
  std::string code = cells::Text(ws, ws.CC);
  double percentage = 0;
  if (services.SubCategoryAdjustment(ws, code, percentage)) return Fixed(percentage);
  int category = services.CostCategoryIndex(ws, code.substr(0, 2));
  return Fixed(category ? services.CostCategoryPercentage(ws, category) : 0.0);
}

// OMIT(): "0" when the row's F column starts with 0, else "1".
std::string OmitFunction(WS& ws, const FORMULACALL&, int) {
  int flag = ws.FindColumn("F");
  std::string cell = cells::Text(ws, flag);
  return flag && !cell.empty() && cell[0] == '0' ? "0" : "1";
}

// CCTOTAL(code): the row's amount in one of the seven cost categories.
std::string CcTotalFunction(WS& ws, const FORMULACALL& call, int row) {
  std::string code = call.Arg(0).substr(0, 2);
  int category = FormulaServices().CostCategoryIndex(ws, code);
  if (!category || category > 7) return std::string();
  CATEGORYTOTALS categories;
  if (RowCategories(ws, row, categories)) return Fixed(categories.Amount[category]);
  if (ws.CC && cells::Text(ws, ws.CC).substr(0, 2) == code) return Fixed(ws.CellValue(row, ws.QTY));
  return std::string();
}

struct FUNCTION {
  const char* name;
  HANDLER handler;
};
constexpr FUNCTION kFunctions[] = {
    {"COLUMNTOTAL", ColumnTotalFunction}, {"CELL", CellFunction},         {"SUM", SumFunction},
    {"MANHOURS", ManHoursFunction},       {"COLUMNTOTALS", ColumnTotalsFunction},
    {"CCMARKUP", CcMarkupFunction},       {"OMIT", OmitFunction},         {"CCTOTAL", CcTotalFunction},
};

}  // namespace

std::string WS::EvaluateFunction(const std::string& text) {
  if (text.empty() || text[0] != '@') return std::string();
  FORMULACALL call(std::string_view(text).substr(1));
  call.Parse();
  ROWKEEPER keep(*this);
  for (const FUNCTION& f : kFunctions)
    if (call.Name() == f.name) return f.handler(*this, call, CurrentRow);
  return std::string();
}
