// The bill-item reader: items of an estimate sheet gathered into one
// record, their figures under the project's report switches, their cost
// analysis and the storing of their add-on amounts.
#include "project/bqitem.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/subcategories.h"
#include "worksheet/billitem.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"

namespace {

// Category 1..7 of a cost code: its position in the project's list, 7 for
// a code the list does not hold (and for positions past the seventh).
int CategoryOf(const PROJECT& project, const std::string& code) {
  const int k = project.CostCategoryIndex(code);
  return k >= 1 && k <= 7 ? k : 7;
}

}  // namespace

// A null pointer counts as empty. The match is exact, so "0" or "0.00" is text and does overwrite
// a field.
int BillItemCellEmpty(const char* text) { return !text || !text[0] || std::strcmp(text, "0.0") == 0; }

namespace {

// BillItemCellEmpty of a cell's text as the loaded row holds it (which has
// no zero byte inside).
bool CellViewEmpty(std::string_view text) { return text.empty() || text == "0.0"; }

}  // namespace

// The delegated constructor has already run Reset, but ResourceUse was still null then; the second
// Reset is what clears the newly made totals.
BQITEM::BQITEM(PROJECT* project, EWS* sheet) : BQITEM(project, sheet, WITHOUTRESOURCEUSE{}) {
  if (RCF* library = Library()) ResourceUse = std::make_unique<RESOURCETOTALS>(*library);
  Reset();
}

BQITEM::BQITEM(PROJECT* project, EWS* sheet, WITHOUTRESOURCEUSE) : Project(project), Sheet(sheet) {
  Reset();
  NextLine = 1;
  NextRecord = 0;
  FirstLine = 0;
  if (Sheet) {
    AssignAmtColumn = Sheet->FindColumn("ASSIGNAMT");
    OhAmtColumn = Sheet->FindColumn("OHAMT");
    MuAmtColumn = Sheet->FindColumn("MUAMT");
  }
  // These column numbers come from the template but are used on the cells of Sheet, so both must
  // share a column layout. The three amount columns above are looked up in Sheet itself, because
  // StoreAddOns writes there.
  if (Project && Project->EstimateTemplate) {
    EWS& t = *Project->EstimateTemplate;
    AssignColumn = t.FindColumn("ASSIGN");
    MuColumn = t.FindColumn("MU");
    OhColumn = t.FindColumn("OH");
  }
}

BQITEM::~BQITEM() = default;

RCF* BQITEM::Library() const { return Project ? Project->Resources : nullptr; }

// The position fields (FirstLine, FirstRecord, NextLine, NextRecord) are left alone on purpose:
// ReadItem calls this after ReadNext has set FirstLine. Texts are emptied by their first byte
// only, so what lies behind the terminator is stale.
void BQITEM::Reset() {
  Reference[0] = Unit[0] = QuantityText[0] = RateText[0] = CostText[0] = 0;
  Scde[0] = FText[0] = AssignText[0] = OhText[0] = MuText[0] = 0;
  // Once per item read: sixty plain stores, without the loop's count.
#pragma GCC unroll 60
  for (int i = 0; i < kMaxLines; ++i) Lines[i][0] = 0;
  LineCount = AmountLine = AmountRecord = Misformed = 0;
  AmountLineRate.clear();
  AmountLineCost.clear();
  Quantity = Rate = Amount = BidAmount = 0;
  AssignAmt = OhAmt = CcAdj = MuAmt = 0;
  Categories.Clear();
  if (ResourceUse) ResourceUse->Clear();
}

int BQITEM::RowHasDescription() { return !Sheet->CurrentCellView(Sheet->DESCRIPTION).empty(); }

int BQITEM::ReadNext() {
  if (!Sheet || !Sheet->DESCRIPTION || NextLine > Sheet->Rows || Sheet->Rows < 1) return 0;
  int loaded;
  // There are three ways to the start row: the sheet's head record for row 1, the record
  // remembered by the last read, or a search by row number when only NextLine is known.
  if (NextLine <= 1)
    loaded = Sheet->LoadRow(Sheet->Head, 1);
  else if (NextRecord > 0)
    loaded = Sheet->LoadRow(NextRecord, NextLine);
  else
    loaded = Sheet->GotoRow(NextLine);
  if (!loaded) return 0;
  while (!RowHasDescription())
    if (!Sheet->NextRow()) {
      // Only empty rows were left. Moving NextLine past the end makes the next call return 0
      // without scanning them again.
      NextLine = Sheet->Rows + 1;
      NextRecord = 0;
      return 0;
    }
  // The start must be noted before ReadItem, which moves the sheet's current row on to wherever
  // the item ends.
  FirstLine = Sheet->CurrentRow;
  FirstRecord = Sheet->CurrentRecord;
  ReadItem();
  return 1;
}

int BQITEM::ReadPrevious() {
  if (!Sheet || !Sheet->DESCRIPTION) return 0;
  const int r = FirstLine - 1;
  // On either return of 0 ReadItem has not run, so the held item and its FirstLine stay as they
  // were, though the sheet's current row may have moved.
  if (r < 1 || !Sheet->GotoRow(r)) return 0;
  while (!RowHasDescription())
    if (!Sheet->PrevRow()) return 0;
  int first = Sheet->CurrentRow;
  while (RowHasDescription()) {
    first = Sheet->CurrentRow;
    if (!Sheet->PrevRow()) break;
  }
  FirstLine = first;
  FirstRecord = Sheet->CurrentRecord;
  ReadItem();
  return 1;
}

void BQITEM::ReadCell(int column, char* dest, size_t size) {
  // The upper bound matters for the instruction columns, whose numbers come from the template and
  // may exceed this sheet's width.
  if (!Sheet || column <= 0 || column > Sheet->Parms.Columns() || !dest || !size) return;
  // Most cells of an item's rows are empty: they are seen in place.
  const std::string_view text = Sheet->CurrentCellView(column);
  if (CellViewEmpty(text)) return;
  StoreCell(column, text, dest, size);
}

void BQITEM::StoreCell(int column, std::string_view text, char* dest, size_t size) {
  // Only a text with a reference needs a copy of its own, taken before
  // anything below may read other records into the row's buffer.
  const bool references = text.find('{') != std::string_view::npos;
  std::string expanded;
  if (references)
    expanded.assign(text);
  else
    CopyBounded(dest, size, text);
  const int row = Sheet->CurrentRow;
  // The figure comes from the cell's value, not from its text; a column whose formatAs is 0 yields
  // 0 whatever it shows.
  const double value = Sheet->Parms.formatAs[column] != 0 ? Sheet->CellValue(row, column) : 0;
  if (column == Sheet->UNIT) {
    AmountLine = row;
    AmountRecord = Sheet->CurrentRecord;
    // These two keep the raw cells of the unit's own row. RateText and CostText differ: their '{'
    // references are expanded, and they may come from another row of the item.
    AmountLineRate.assign(Sheet->CurrentCellView(Sheet->RATE));
    AmountLineCost.assign(Sheet->CurrentCellView(Sheet->COST));
  } else if (column == Sheet->QTY) {
    Quantity = value;
  } else if (column == Sheet->RATE) {
    Rate = value;
  } else if (column == Sheet->COST) {
    Amount = value;
  }
  if (!references) return;
  Sheet->ExpandReferences('{', expanded, column, row);
  CopyBounded(dest, size, expanded);
}

void BQITEM::ReadItem() {
  Reset();
  if (!Sheet) return;
  EWS& s = *Sheet;
  const int quantitiesOnly = Project ? Project->QuantitiesOnly : 0;
  // A field that already holds text and receives another marks the item.
  auto once = [&](int column, char* field, size_t size) {
    if (column <= 0 || column > s.Parms.Columns()) return;
    const std::string_view text = s.CurrentCellView(column);
    if (CellViewEmpty(text)) return;
    if (field[0]) Misformed = 1;
    StoreCell(column, text, field, size);
  };
  // Only a non-zero figure is taken, so a later row holding "0.00" does not wipe an amount found
  // on an earlier row.
  auto number = [&](int column, double& field) {
    if (!column) return;
    char text[64] = {};
    ReadCell(column, text, sizeof text);
    const double v = text[0] ? plat::ParseDoubleC(text) : 0;
    if (v != 0) field = v;
  };
  for (;;) {
    once(s.BQREF, Reference, sizeof Reference);
    ReadCell(s.SCDE, Scde);
    ReadCell(s.F, FText);
    if (LineCount < kMaxLines) {
      char* line = Lines[LineCount];
      line[0] = 0;
      ReadCell(s.DESCRIPTION, line, kLineSize);
      // A DESCRIPTION of "0.0" keeps the run going but stores no text, so its slot is reused by
      // the next row. The kMaxLines limit therefore counts stored lines, not rows.
      if (line[0]) ++LineCount;
    }
    once(s.UNIT, Unit, sizeof Unit);
    once(s.QTY, QuantityText, sizeof QuantityText);
    // With quantities only, Amount stays 0, which also makes CollectResources return at once.
    if (!quantitiesOnly) {
      // RATE goes through ReadCell, not once, so a second rate replaces the first without setting
      // Misformed.
      ReadCell(s.RATE, RateText);
      once(s.COST, CostText, sizeof CostText);
      ReadCell(AssignColumn, AssignText);
      ReadCell(MuColumn, MuText);
      ReadCell(OhColumn, OhText);
      if (Project) {
        number(Project->CCADJcol, CcAdj);
        number(Project->MUAMTcol, MuAmt);
        number(Project->ASSIGNAMTcol, AssignAmt);
        number(Project->OHAMTcol, OhAmt);
      }
    }
    // Noted before moving on, since the row that filled the last slot still belongs to this item.
    // A run on rows 10 to 71 gives one item from row 10 to 69 and a second from row 70.
    const int full = LineCount >= kMaxLines;
    if (!s.NextRow()) {
      NextLine = s.Rows + 1;
      NextRecord = 0;
      break;
    }
    if (full) {  // the next row begins the next item
      NextLine = s.CurrentRow;
      NextRecord = s.CurrentRecord;
      break;
    }
    if (!RowHasDescription()) {
      // The current row is the empty separator, so the next read starts behind it; its link gives
      // that row's record and spares a search.
      NextLine = s.CurrentRow + 1;
      NextRecord = s.NextLink;
      break;
    }
  }
  if (LineCount > 0 && !Lines[LineCount - 1][0]) --LineCount;
  // An item without a unit has no amount line: nothing is read from row 0.
  if (Project && Project->UseVettedAmounts && Project->VetAmountColumn && !quantitiesOnly && AmountLine > 0) {
    // This comes before BidAmount is set, so the markups are added to the vetted amount. CostText
    // loses any link it held, so CollectResources no longer follows it, while a link in RateText
    // still counts.
    Amount = s.CellValue(AmountLine, Project->VetAmountColumn);
    CopyBounded(CostText, sizeof CostText, FormatNumber(Amount));
  }
  BidAmount = Amount;
  if (Project && Project->IncludeMarkups) {
    BidAmount += CcAdj + AssignAmt + OhAmt + MuAmt;
    // Amount stays without markups. For example, Amount 1000 with add-ons of 100 and Quantity 10
    // gives BidAmount 1100 and Rate 110. With no quantity, Rate stays as read.
    if (Quantity != 0) Rate = BidAmount / Quantity;
  }
  if (Misformed && Project) Project->MisformedItems = 1;
}

const char* BQITEM::StatusText() const {
  static char text[80];
  std::snprintf(text, sizeof text, "BQRef '%s' - Line %d", Reference, FirstLine);
  return text;
}

int BQITEM::HeadingType() const {
  if (LineCount <= 0) return 0;
  std::vector<std::string> lines;
  for (int i = 0; i < LineCount; ++i) lines.emplace_back(Lines[i]);
  return BillItemHeadingType(lines);
}

void BQITEM::ReflowText(int width) {
  // A single line is left as it is, even when longer than width.
  if (LineCount < 2) return;
  std::vector<std::string> lines;
  for (int i = 0; i < LineCount; ++i) lines.emplace_back(Lines[i]);
  ReflowBillItemText(lines, width > 0 ? width : 1);
  LineCount = static_cast<int>(lines.size());
  for (int i = 0; i < LineCount; ++i) CopyBounded(Lines[i], kLineSize, lines[i]);
  for (int i = LineCount; i < kMaxLines; ++i) Lines[i][0] = 0;
}

// The first source that applies takes the item: a rate link, a cost link, a resource code, a
// category code, and last the workup columns. The order keeps an amount from being counted twice.
void BQITEM::CollectResources(WS& sheet, RESOURCETOTALS* totals) {
  if (Amount == 0 || !totals || !Project) return;
  if (cells::IsLink(RateText)) {
    // A rate build-up is for one unit, so it is scaled by Quantity; the cost link below already
    // covers the whole item and takes 1.0.
    Project->EvaluateResourceCode(sheet, RateText, Quantity, *totals);
    return;
  }
  if (cells::IsLink(CostText)) {
    Project->EvaluateResourceCode(sheet, CostText, 1.0, *totals);
    return;
  }
  if (AmountLine <= 0) {  // no amount line to read codes from
    totals->Escalation += Amount;
    return;
  }
  RCF& library = totals->Library;
  const std::string rc = sheet.RC ? sheet.PeekCell(AmountLine, sheet.RC) : "";
  const std::string cc = sheet.CC ? sheet.PeekCell(AmountLine, sheet.CC) : "";
  // A code the library does not hold falls through to the category code below.
  if (!rc.empty()) {
    if (!library.TableBuilt) library.BuildCodeTable(0);
    const int entry = library.FindResourceIndex(rc.c_str());
    if (entry > 0 && entry < static_cast<int>(totals->Amounts.size())) {
      if (!cc.empty() && cc[0] == '+') {
        // The scratch totals hold this composite alone, so posting it does not post again what
        // totals has already gathered.
        RESOURCETOTALS composite(library);
        composite.Clear();
        if (entry < static_cast<int>(composite.Amounts.size())) composite.Amounts[entry] = Quantity;
        composite.PostToComposites(*totals);
      } else {
        totals->Amounts[entry] += Quantity;
      }
      return;
    }
  }
  if (!cc.empty()) {
    const int k = CategoryOf(*Project, cc);
    totals->Further[k] += Amount;
    // For labour the quantity is kept as well as the money; Analyse adds it to Categories.Total.
    if (k == 1) totals->FurtherLabour += Quantity;
    return;
  }
  // The whole amount starts as unexplained, and each linked workup column takes its share out.
  // With Amount 500, Quantity 10 and a linked value of 30, Escalation ends at 200; if that column
  // carries a total (factor 1), it ends at 470.
  totals->Escalation += Amount;
  for (int c = 1; c <= sheet.Parms.Columns(); ++c) {
    if (c == sheet.RATE || c == sheet.COST || (sheet.Parms.workup[c] & 3) != 2) continue;
    const std::string link = sheet.PeekCell(AmountLine, c);
    if (!cells::IsLink(link)) continue;
    const double factor = sheet.Parms.formatAs[c] == 3 || sheet.Parms.formatCode[c] == 'c' ? 1.0 : Quantity;
    totals->Escalation -= sheet.CellValue(AmountLine, c) * factor;
    Project->EvaluateResourceCode(sheet, link.c_str(), factor, *totals);
  }
}

void BQITEM::Analyse(WS& sheet) {
  Categories.Clear();
  if (!ResourceUse || !Project) return;
  RESOURCETOTALS& use = *ResourceUse;
  use.Clear();
  CollectResources(sheet, &use);
  RCF& library = use.Library;
  // Read after CollectResources, which may build the code table. The smaller bound keeps the index
  // inside both the table and Amounts.
  const int entries = std::min<int>(library.NextFreeEntry - 1, static_cast<int>(use.Amounts.size()) - 1);
  const int bySubCategory = Project->Defaults.SubCategorySwitch && Project->SubCategories;
  for (int i = 1; i <= entries; ++i) {
    const double q = use.Amounts[i];
    if (q == 0) continue;
    const RESOURCERECORD& record = library.Lookup(library.Table[i].Code.c_str());
    if (record.Type[0] == '+') continue;  // its build-up was posted to its components
    const std::string type = record.Type;
    const int k = CategoryOf(*Project, type);
    if (k == 1 && !IsEscalationType(type.c_str())) Categories.Total += q;
    const double cost = plat::ParseDoubleC(record.RateText) * q;
    Categories.Amount[k] += cost;
    // Percentages counts from 0, categories from 1. Adjusted holds the adjustment alone: 8 units
    // at 25 with 10 percent add 200 to Amount and 20 to Adjusted.
    const double p = bySubCategory ? Project->SubCategories->Adjustment(type) : Project->Defaults.Percentages[k - 1];
    Categories.Adjusted[k] += cost * p / 100;
  }
  // Escalation and the unresourced amounts enter Amount but not Adjusted, so they carry no
  // percentage adjustment.
  Categories.Amount[7] += use.Escalation;
  for (int k = 1; k <= 7; ++k) Categories.Amount[k] += use.Further[k];
  Categories.Total += use.FurtherLabour;
}

// Run Analyse for the same item first: reading an item clears the totals used here. The result
// replaces the CcAdj read from the sheet and leaves BidAmount unchanged.
void BQITEM::CalcCCAdjustment() {
  CcAdj = 0;
  if (Project && Project->Defaults.SubCategorySwitch && Project->SubCategories && ResourceUse) {
    // Composites are adjusted here as well as through their components: the
    // suite's other modules compute the same adjustment from the same files,
    // and the figures must agree with theirs.
    RESOURCETOTALS& use = *ResourceUse;
    RCF& library = use.Library;
    const int entries = std::min<int>(library.NextFreeEntry - 1, static_cast<int>(use.Amounts.size()) - 1);
    for (int i = 1; i <= entries; ++i) {
      const double q = use.Amounts[i];
      if (q == 0) continue;
      const RESOURCERECORD& record = library.Lookup(library.Table[i].Code.c_str());
      CcAdj += plat::ParseDoubleC(record.RateText) * q * Project->SubCategories->Adjustment(record.Type) / 100;
    }
    return;
  }
  for (int k = 1; k <= 7; ++k) CcAdj += Categories.Adjusted[k];
}

int BQITEM::StoreAddOns() {
  if (!Sheet || !Project) return 1;
  // A local copy is rounded; the item's Quantity keeps its full precision.
  double q = Quantity;
  RoundNumber(q, Project->Decimals[0]);
  if (q != 0) {
    double r = (Amount + CcAdj + MuAmt + AssignAmt + OhAmt) / q;
    RoundNumber(r, Project->Decimals[1]);
    // MuAmt absorbs the rounding. With quantity 3, Amount 100, MuAmt 10 and two rate decimals, the
    // rate is 36.67, the total 110.01, and MuAmt becomes 10.01.
    MuAmt = q * r - Amount - CcAdj - AssignAmt - OhAmt;
  }
  if (AmountLine <= 0) return 1;
  // Reading left the sheet beyond the item, so the amount row is loaded again before writing.
  // CcAdj took part in the rounding but is not stored here.
  if (!Sheet->LoadRow(AmountRecord, AmountLine)) return 1;
  if (MuAmtColumn) Sheet->SetCellValue(MuAmt, AmountLine, MuAmtColumn);
  if (AssignAmtColumn) Sheet->SetCellValue(AssignAmt, AmountLine, AssignAmtColumn);
  if (OhAmtColumn) Sheet->SetCellValue(OhAmt, AmountLine, OhAmtColumn);
  return 1;
}
