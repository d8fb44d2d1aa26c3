// The transfer of accepted amounts to the estimate in its phases: collect
// the accepted cost of every reference from the vetting sheets, store it in
// the estimate items' VETAMT cells, list the references no estimate item
// took, then report.
#include "vetting/transfer.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/strings.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "ui/draw.h"
#include "vetting/main_commands.h"
#include "vetting/tagging.h"
#include "vetting/vetting_host.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"
#include "worksheet/resource_totals.h"
#include "worksheet/ws_services.h"

namespace vetting {

void ERRORREPORT::Reset() {
  if (plat::Exists(Path)) plat::DeleteFile(Path);
  Count = 0;
}

void ERRORREPORT::Report(const std::string& code, int line, const std::string& message) {
  ++Count;
  if (FILE* f = plat::OpenFile(Path, "ab")) {
    std::fprintf(f, "%s,%d,%s\n", code.c_str(), line, message.c_str());
    std::fclose(f);
  }
}

}  // namespace vetting

namespace {

// The references in order of first appearance, found by their whole text.
struct REFERENCES {
  std::vector<std::string> text;
  std::vector<double> amount;
  std::unordered_map<std::string, size_t> index;

  // The entry of a reference, appended when new; -1 when the table is full.
  long Find(const std::string& ref, bool add) {
    auto it = index.find(ref);
    if (it != index.end()) return static_cast<long>(it->second);
    if (!add) return -1;
    if (text.size() >= static_cast<size_t>(vetting::kMaxReferences)) return -2;
    index.emplace(ref, text.size());
    text.push_back(ref);
    amount.push_back(0);
    return static_cast<long>(text.size() - 1);
  }
};

std::string Printf(const char* format, double a, double b) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

double NumberOf(WS& s, int row, int column) {
  std::string text = s.PeekCell(row, column);
  std::string bare = vetting::WithoutChangeMarker(text);
  return bare != text ? vetting::LeadingNumber(bare) : s.CellValue(row, column);
}

}  // namespace

int TransferAcceptedQuotes(PROJECT* p) {
  if (!p) return 0;
  const int V = p->EstimateTemplate ? p->EstimateTemplate->FindColumn("VETAMT") : 0;
  // No other column may receive the amounts.
  if (V <= 0) {
    Services().ShowError("The estimate has no VETAMT column,Nothing has been transferred");
    return 0;
  }
  // Sheets open in windows would be skipped, or write themselves back
  // later: their edits end first.
  vetcommands::CloseProjectSheets(p);

  vetting::ERRORREPORT errors(vetting::kErrorReportName);
  errors.Reset();
  REFERENCES table;
  double collected = 0, stored = 0;
  int skipped = 0;
  int storing = 0;

  SCLIST list(p);
  if (!list.ParmsFailed && list.DataFileExists() && list.Open(RF_READ)) {
    Services().StatusLine(1, "Collecting Accepted Amount for each Bill Item");
    for (int r = 1; r <= list.Rows; ++r) {
      const std::string code = list.PeekCell(r, 1);
      if (code.empty()) continue;
      VETSHEET sheet(p, code);
      if (sheet.ParmsFailed || !sheet.DataFileExists()) continue;
      const int cost = sheet.AcceptedCostColumn();
      if (cost <= 0 || !sheet.BQREF || !sheet.Open(RF_READ)) {
        errors.Report(code, 0, "Vetting Sheet could not be read - not transferred");
        ++skipped;
        continue;
      }
      Services().StatusLine(3, sheet.Title);
      const double sheetTotal = sheet.ColumnTotal(cost);
      double sheetSum = 0;
      for (int ok = sheet.FirstRow(); ok; ok = sheet.NextRow()) {
        const int row = sheet.CurrentRow;
        const std::string ref = sheet.PeekCell(row, sheet.BQREF);
        const double amount = NumberOf(sheet, row, cost);
        if (ref.empty()) {
          if (amount != 0) errors.Report(code, row, "Blank BQREF found in this Vetting Sheet");
          continue;
        }
        const long at = table.Find(ref, true);
        if (at == -2) {
          Services().ShowError("Max Number of BQREF's exceeded");
          sheet.Close();
          list.Close();
          ShowReady();
          return 0;
        }
        table.amount[static_cast<size_t>(at)] += amount;
        collected += amount;
        sheetSum += amount;
        Services().StatusLine(4, ref.c_str());
      }
      const int rows = sheet.Rows;
      sheet.Close();
      if (std::fabs(sheetTotal - sheetSum) > 10.0)
        errors.Report(code, rows, Printf("ACCEPTED Column Total Incorrect - %.0f <=> %.0f", sheetTotal, sheetSum));
    }

    Services().StatusLine(1, "Storing Accepted Amount for each Bill Item");
    storing = 1;
    // The items' own amounts, not what an earlier transfer left in VETAMT.
    const int vetted = p->UseVettedAmounts;
    p->UseVettedAmounts = 0;
    for (int s = 1; s <= p->SectionCount(); ++s) {
      if (!p->SectionFileExists(s)) continue;
      EWS sheet(p, -1, s);
      if (sheet.ParmsFailed || !sheet.DataFileExists()) continue;
      // The items are read first; the section is opened for update only
      // when one of its VETAMT cells is to change, so that a transfer that
      // changes nothing leaves the file alone.
      if (!sheet.Open(RF_READ)) {
        errors.Report(p->SectionCode(s), 0, "Section worksheet could not be opened - not transferred");
        ++skipped;
        continue;
      }
      if (V > sheet.Parms.Columns()) {
        sheet.Close();
        errors.Report(p->SectionCode(s), 0, "Section worksheet has no VETAMT column - not transferred");
        ++skipped;
        continue;
      }
      Services().StatusLine(4, sheet.Title);
      std::vector<std::pair<int, std::string>> writes;
      {
        BQITEM item(p, &sheet);
        // The transfer reads no item's resource use: clearing it for every
        // item would cost more than the rest of the read.
        item.ResourceUse.reset();
        while (item.ReadNext()) {
          // VETAMT is read back at the amount line; an item without one has
          // nowhere to hold an amount.
          if (item.AmountLine <= 0) continue;
          std::string text;
          if (item.Scde[0] == '*') {
            text = FormatNumber(item.Amount);
          } else if (item.Reference[0]) {
            const long at = table.Find(item.Reference, false);
            if (at >= 0) {
              double& amount = table.amount[static_cast<size_t>(at)];
              text = FormatNumber(amount);
              stored += amount;
              amount = 0;
            } else if (item.Amount != 0) {
              errors.Report(p->SectionCode(s), item.GetFirstLine(),
                            std::string("BQREF ") + item.Reference + " not found in Vetting Sheets");
            }
          }
          if (sheet.PeekCell(item.AmountLine, V) != text) writes.emplace_back(item.AmountLine, text);
        }
      }
      sheet.Close();
      if (writes.empty()) continue;
      if (!sheet.Open(RF_UPDATE)) {
        errors.Report(p->SectionCode(s), 0, "Section worksheet could not be opened - not transferred");
        ++skipped;
        continue;
      }
      // A locked project still takes its vetted amounts.
      sheet.ReadOnly = 0;
      // The row the sheet was on is where it is left: the file then depends
      // on what was written, not on where the writing stopped.
      const int keptRow = sheet.CurrentRow;
      {
        // The section's amounts are one store, as a recalculation is one:
        // its header (the column totals they change) is written once,
        // after the last of them, not once a cell.
        WS::HEADERHOLD hold(sheet);
        for (const auto& [row, text] : writes) sheet.SetCellText(text.c_str(), row, V);
      }
      if (keptRow >= 1) sheet.GotoRow(keptRow);
      sheet.Close();
    }
    p->UseVettedAmounts = vetted;
    list.Close();
  }

  Services().StatusLine(1, "Validating all BQRef's");
  for (size_t i = 0; i < table.text.size(); ++i) {
    if (table.amount[i] == 0) continue;
    char text[300];
    std::snprintf(text, sizeof text, "BQREF '%s'(=%.0f) not found in Estimate Worksheets", table.text[i].c_str(),
                  table.amount[i]);
    errors.Report("", 0, text);
  }
  // The whole strip, not line 1 alone: the package and section last
  // walked would stay on it after the work.
  ShowReady();

  if (errors.Count) {
    Services().Inform("Errors have been encountered.,and will be printed");
    VettingHost().PreviewErrorReport(p, errors.Path.c_str(), "Vetting Coding Errors");
  }
  if (skipped) {
    char text[200];
    std::snprintf(text, sizeof text, "Transfer INCOMPLETE (%.0f <=> %.0f),%d sheet(s) or section(s) not transferred",
                  collected, stored, skipped);
    Services().Inform(text);
  } else {
    Services().Inform(Printf("Transfer Complete (%.0f <=> %.0f)", collected, stored).c_str());
  }
  return storing;
}
