// Resource analysis of linked rate sheets: the walk down a rate workup or
// schedule link that adds up how much of each library resource an item
// uses, which cost falls into each category and what stays unallocated.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "project/project.h"
#include "worksheet/cell_text.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"
#include "worksheet/schedule.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

std::string LinkWalkKey(WS& parent, const char* link) {
  if (!link) return "";
  const std::string text = link;
  if (cells::IsScheduleLink(text)) return "schedule:" + text.substr(2);
  if (!cells::IsChainLink(text)) return "";
  WS* master = parent.Master();
  return std::string(master ? master->DataFileName : parent.DataFileName) + "#" +
         std::to_string(cells::ChainRecord(text));
}

namespace {

// One row of a linked sheet, read before any link below it is followed
// (the walk below moves the rows of the same file).
struct WORKUPROW {
  std::string Code, Category, RateText, CostText;
  double Quantity = 0, Cost = 0;
};

int CategoryOf(const PROJECT& project, const std::string& code) {
  const int k = project.CostCategoryIndex(code);
  return k >= 1 && k <= 7 ? k : 7;
}

// Four lines per code the library does not hold; a log that cannot be
// opened is skipped.
void LogUnknownCode(PROJECT& project, WS& parent, const std::string& code, double cost) {
  const std::string path = std::string(project.FolderText) + "UnknownRC";
  FILE* f = std::fopen(plat::HostPath(path).c_str(), "ab");
  if (!f) return;
  char kind[40] = {};
  parent.KindName(kind, sizeof kind);
  std::fprintf(f, "%s\r\n%s\r\n%d\r\n%s\r\n", code.c_str(), kind, parent.CurrentRow, FormatNumber(cost));
  std::fclose(f);
}

// The rows of the linked sheet, as they stand before the walk moves them.
std::vector<WORKUPROW> ReadRows(WS& s) {
  std::vector<WORKUPROW> rows;
  rows.reserve(static_cast<size_t>(s.Rows > 0 ? s.Rows : 0));
  for (int r = 1; r <= s.Rows; ++r) {
    if (!(r == 1 ? s.LoadRow(s.Head, 1) : s.NextRow())) break;
    WORKUPROW row;
    row.Code = cells::Text(s, s.RC);
    row.Category = cells::Text(s, s.CC);
    row.RateText = cells::Text(s, s.RATE);
    row.CostText = cells::Text(s, s.COST);
    row.Quantity = s.QTY ? s.CellValue(s.CurrentRow, s.QTY) : 0;
    row.Cost = s.COST ? s.CellValue(s.CurrentRow, s.COST) : 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

// A row with a resource code: the quantity of a code the library holds
// (and a composite's build-up with it), else the cost as escalation,
// logged.
void AddCodedRow(PROJECT& project, WS& parent, const WORKUPROW& row, double q, double factor, RESOURCETOTALS& totals) {
  RCF& library = totals.Library;
  if (!library.TableBuilt) library.BuildCodeTable(0);
  const int entry = library.FindResourceIndex(row.Code.c_str());
  if (entry > 0 && entry < static_cast<int>(totals.Amounts.size())) {
    totals.Amounts[entry] += q;
    const RESOURCERECORD& record = library.Lookup(row.Code.c_str());
    if (record.Type[0] == '+' && cells::IsLink(record.RateCell) && q != 0) {
      const std::string buildUp = record.RateCell;
      totals.AddLink(library, buildUp, q);
    }
  } else {
    // The cost cell's value, not divided by the sheet factor: the
    // suite's other modules analyse the same files this way and the
    // figures must agree with theirs.
    totals.Escalation += row.Cost * factor;
    LogUnknownCode(project, parent, row.Code, row.Cost * factor);
  }
}

// The rows' own codes go straight into totals, a composite's build-up
// with them: the same sums as a local record posted to the composites and
// added, without a record the size of the library per link. Linked rows
// are followed down; the rest fall into their category or the escalation.
void AddRows(PROJECT& project, WS& parent, WS& s, const std::vector<WORKUPROW>& rows, double factor,
             RESOURCETOTALS& totals) {
  const double sheetFactor = s.Factor != 0 ? s.Factor : 1.0;
  const int quantityDecimals = s.QTY ? project.DecimalPlaces(static_cast<char>(s.Parms.formatCode[s.QTY])) : 2;
  const int costDecimals = s.COST ? project.DecimalPlaces(static_cast<char>(s.Parms.formatCode[s.COST])) : 2;
  for (const WORKUPROW& row : rows) {
    double q = row.Quantity * factor / sheetFactor;
    const double c = row.Cost / sheetFactor;
    if (c == 0) continue;
    RoundNumber(q, quantityDecimals);
    if (!row.Code.empty()) {
      AddCodedRow(project, parent, row, q, factor, totals);
      continue;
    }
    const int rateLink = cells::IsLink(row.RateText), costLink = cells::IsLink(row.CostText);
    if (rateLink) project.EvaluateResourceCode(s, row.RateText.c_str(), q, totals);
    if (costLink) project.EvaluateResourceCode(s, row.CostText.c_str(), factor / sheetFactor, totals);
    if (rateLink || costLink) continue;
    if (!row.Category.empty()) {
      const int k = CategoryOf(project, row.Category);
      if (k == 1) totals.FurtherLabour += q;
      // Cost x factor, as the other modules of the suite compute it.
      totals.Further[k] += row.Cost * factor;
    } else {
      double v = row.Cost * factor;
      RoundNumber(v, costDecimals);
      totals.Escalation += v;
    }
  }
}

}  // namespace

void PROJECT::EvaluateResourceCode(WS& parent, const char* link, double factor, RESOURCETOTALS& totals) {
  if (!cells::IsLink(link)) return;
  const std::string key = LinkWalkKey(parent, link);
  if (key.empty()) return;  // a data-file link carries no resources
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
  const int keptRow = parent.CurrentRow, keptRecord = parent.CurrentRecord;
  if (!parent.Open(RF_READ)) return;
  std::unique_ptr<WS> sheet;
  if (cells::IsScheduleLink(link)) sheet = std::make_unique<SCHEDULE>(&parent, link + 2);
  else sheet = std::make_unique<RWUS>(&parent, link + 1, 0, 0);
  if (sheet->ParmsFailed || !sheet->Open(RF_READ)) {
    sheet.reset();
    parent.Close();
    return;
  }
  const std::vector<WORKUPROW> rows = ReadRows(*sheet);
  AddRows(*this, parent, *sheet, rows, factor, totals);
  sheet->Close();
  sheet.reset();
  parent.Close();
  if (parent.OpenCount > 0 && keptRecord > 0 && keptRow > 0) parent.LoadRow(keptRecord, keptRow);
}
