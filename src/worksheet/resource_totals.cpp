// Resource totals: the resource evaluation of workup chains and composite
// codes, and their breakdown into cost categories.
#include "worksheet/cell_text.h"
#include "worksheet/resource_totals.h"

#include <cstring>

#include "base/recfile.h"
#include "worksheet/formula_internal.h"
#include "worksheet/rcf.h"
#include "worksheet/workup.h"

// Walks workup chains and composite codes recursively, gathering quantities per library entry in
// Amounts and money without an entry in Escalation. AddLink turns a chain's rows into codes for
// AddCode, which sends a composite back to AddLink one level deeper. Rates are applied only when
// PostToCategories runs; it finds each resource by the index its amount was stored under, so the
// library's table must keep its order between gathering and posting.
int ResourceCategory(WS& sheet, const char* type) {
  if (!type || type[0] == '+') return 0;
  std::string code(type, strnlen(type, 2));
  int k = code.size() == 2 ? FormulaServices().CostCategoryIndex(sheet, code) : 0;
  return k >= 1 && k <= 6 ? k : 7;
}

// The length test keeps type + 2 inside the text: "L1ES" passes, "L1" and "L1ESX" do not. The
// category is not tested here; PostToCategories does that.
int IsEscalationType(const char* type) { return type && std::strlen(type) >= 2 && std::strcmp(type + 2, "ES") == 0; }

RESOURCETOTALS::RESOURCETOTALS(RCF& library) : Library(library) {
  N = WS::kMaxRecords;
  if (library.Open(RF_READ)) {
    N = library.Rows;
    library.Close();
  }
  // Index 0 is unused, and two places beyond the row count leave entry N in range. If the library
  // does not open, N stays at the record limit.
  Amounts.assign(static_cast<size_t>(N) + 2, 0.0);
}

void RESOURCETOTALS::Clear() {
  std::fill(Amounts.begin(), Amounts.end(), 0.0);
  Escalation = 0;
  for (double& f : Further) f = 0;
  FurtherLabour = 0;
}

void RESOURCETOTALS::AddTo(RESOURCETOTALS& other) const {
  // Amounts are added index by index, so both totals must stand for the same library; the smaller
  // size bounds the loop.
  size_t n = std::min(Amounts.size(), other.Amounts.size());
  for (size_t i = 0; i < n; ++i) other.Amounts[i] += Amounts[i];
  other.Escalation += Escalation;
  for (int i = 0; i < 8; ++i) other.Further[i] += Further[i];
  other.FurtherLabour += FurtherLabour;
}

void RESOURCETOTALS::AddCode(const std::string& code, double quantity, int depth) {
  if (code.empty() || quantity == 0 || depth > WS::kLinkDepthLimit) return;
  RESOURCERECORD record = Library.Lookup(code.c_str());
  if (!record.Code[0]) return;
  // A composite leaves no amount under its own entry, only those of the resources in its build-up.
  if (record.Type[0] == '+') {
    if (cells::IsLink(record.RateCell)) AddLink(Library, record.RateCell, quantity, depth + 1);
    return;
  }
  // A record without a usable table entry is priced at once: 3 units at a rate of 12.5 add 37.5 to
  // Escalation.
  int entry = Library.FindResourceIndex(code.c_str());
  if (entry > 0 && entry < static_cast<int>(Amounts.size()))
    Amounts[entry] += quantity;
  else
    Escalation += quantity * formula::ReadNumber(record.RateText);
}

void RESOURCETOTALS::AddLink(WS& sheet, const std::string& link, double weight, int depth) {
  if (link.size() < 2 || !cells::IsLink(link) || cells::IsScheduleLink(link) || cells::IsDataFileLink(link)) return;
  if (depth > WS::kLinkDepthLimit) return;
  const int header = formula::ReadInt(link.substr(1));
  if (header < 3) return;
  const int keptRow = sheet.CurrentRow, keptColumn = sheet.CurrentColumn;
  int opened = sheet.Open(RF_READ);
  if (!opened) return;
  {
    // The workup lives in an inner block so that it is gone before sheet, its parent, is closed
    // below.
    RWUS workup(&sheet, link.c_str() + 1, 0, 0);
    if (workup.Open(RF_READ)) {
      // Rows are read first: the lookups below move the library's rows.
      struct ROW {
        std::string code, rate, cost;
        double qty, costValue;
      };
      std::vector<ROW> rows;
      for (int r = 1; r <= workup.Rows; ++r) {
        if (!workup.GotoRow(r) || workup.CurrentRow != r) break;
        ROW row{cells::Text(workup, workup.RC), cells::Text(workup, workup.RATE),
                cells::Text(workup, workup.COST),
                workup.QTY ? workup.CellValue(r, workup.QTY) : 0, workup.COST ? workup.CellValue(r, workup.COST) : 0};
        rows.push_back(row);
      }
      workup.Close();
      for (const ROW& row : rows) {
        // A code the library knows wins over links in the same row, so nothing is counted twice.
        if (!row.code.empty() && Library.Lookup(row.code.c_str()).Code[0]) {
          AddCode(row.code, row.qty * weight, depth);
        } else if (cells::IsLink(row.cost)) {
          // A cost link already covers the row's whole quantity, a rate link only one unit: with
          // weight 2 and quantity 5 the first is followed with 2, the second with 10.
          AddLink(workup, row.cost, weight, depth + 1);
        } else if (cells::IsLink(row.rate)) {
          AddLink(workup, row.rate, row.qty * weight, depth + 1);
        } else {
          Escalation += row.costValue * weight;
        }
      }
    }
  }
  sheet.Close();
  // The row is restored only if the caller still holds the sheet open after this close.
  if (keptRow >= 1 && keptRow <= sheet.Rows && sheet.OpenCount > 0) sheet.GotoRow(keptRow);
  sheet.CurrentColumn = keptColumn;
}

void RESOURCETOTALS::PostToCategories(CATEGORYTOTALS& categories) {
  const int entries = std::min<int>(Library.NextFreeEntry - 1, static_cast<int>(Amounts.size()) - 1);
  for (int i = 1; i <= entries; ++i) {
    double a = Amounts[i];
    if (a == 0) continue;
    RESOURCERECORD record = Library.Lookup(Library.Table[i].Code.c_str());
    if (record.Type[0] == '+') continue;
    int k = ResourceCategory(Library, record.Type);
    // Total sums quantities of category 1, not money; the Amount line below holds the money.
    if (k == 1 && !IsEscalationType(record.Type)) categories.Total += a;
    categories.Amount[k] += formula::ReadNumber(record.RateText) * a;
  }
  // Escalation is money already, so no rate is applied.
  categories.Amount[7] += Escalation;
}

void RESOURCETOTALS::PostToComposites(RESOURCETOTALS& target) {
  const int entries = std::min<int>(Library.NextFreeEntry - 1, static_cast<int>(Amounts.size()) - 1);
  for (int i = 1; i <= entries; ++i) {
    double a = Amounts[i];
    if (a == 0) continue;
    RESOURCERECORD record = Library.Lookup(Library.Table[i].Code.c_str());
    // Composites nested inside this one are broken down by target's own AddCode.
    if (record.Type[0] == '+' && cells::IsLink(record.RateCell)) target.AddLink(Library, record.RateCell, a);
  }
}

void RCF::ExplodeComposite(const char* code, CATEGORYTOTALS& categories, double quantity) {
  if (!code || !code[0]) return;
  RESOURCERECORD record = Lookup(code);
  if (record.Type[0] != '+') return;
  RESOURCETOTALS totals(*this);
  totals.Clear();
  if (cells::IsLink(record.RateCell)) totals.AddLink(*this, record.RateCell, quantity);
  totals.PostToCategories(categories);
}
