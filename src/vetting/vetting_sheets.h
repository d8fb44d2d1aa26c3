// The three vetting worksheets of a project: the subcontract list (one row
// per package with up to ten subcontractors, their quotations and
// discounts), the subcontractor details (one row per subcontractor, found by
// name) and one vetting sheet per package. Their accessors open the file,
// work and close it again, so they may be called while nothing else holds
// it open.
//
// Lookups match whole cells: a package code exactly, a subcontractor's name
// without regard to case (E1 never finds E10, Smith never finds Smithson).
#pragma once

#include <string>

#include "vetting/vetting_model.h"
#include "worksheet/ws.h"

class SCLIST : public WS {
 public:
  static constexpr size_t kCodeSize = 30, kNameSize = 106;
  explicit SCLIST(WSPROJECT* project);
  ~SCLIST() override;

  // Column 1 of the row; empty when the row or the list is missing.
  std::string GetCode(int row);
  // The first row whose code equals the code exactly, -1 when none.
  int FindCode(const std::string& code);
  std::string GetName(int row);
  std::string GetSubbyName(const std::string& code, int n);
  // 1 written, 0 when no row matches or the list cannot be updated.
  int SetSubbyName(const std::string& code, int n, const std::string& name);
  // The row of the code in an open list, -1 when none.
  int RowOfCode(const std::string& code);

 private:
  int OpenList(uint8_t mode);
};

// Firm n's name on the list row of the sheet's package, for its printed
// headings: a vetting sheet's own code, or the title of a sheet opened as
// a plain worksheet.
std::string SubbyNameOfSheet(WSPROJECT* project, WS& sheet, int n);

class SUBBYLIST : public WS {
 public:
  explicit SUBBYLIST(WSPROJECT* project);
  ~SUBBYLIST() override;

  // 1 when subcontractor n of the package has a details row. The record
  // gets the name, quotation, discount and discounted quotation from the
  // list even when it has none.
  int ReadDetails(const std::string& code, int n, vetting::SUBBYDETAILS& details);
  // 1 when the package's row was found in the subcontract list.
  int WriteDetails(const std::string& code, int n, const vetting::SUBBYDETAILS& details);
  // The row of a name in an open list, -1 when none.
  int RowOfName(const std::string& name);
};

class VETSHEET : public WS {
 public:
  VETSHEET(WSPROJECT* project, const std::string& code);
  ~VETSHEET() override;

  // Opens the sheet for update in its own vetting-sheet window; 0 (with
  // the file-in-use message) when it cannot be opened, and the caller
  // deletes the sheet and frees its slot.
  int OpenWindow(const WSDEF* def, int slot, int show);

  int AcceptedRateColumn();  // " RATE"
  int AcceptedCostColumn();  // " COST"
  int SubbyRateColumn(int n);   // "RATE1" + 3(n-1)
  int SubbyAmountColumn(int n);
  int SubbyTagColumn(int n);
  int SubbyOfColumn(int column) const { return vetting::SubbyOfColumn(column, COST); }
  // The subcontractor (1..10) whose amount column this is, else 0.
  int SubbyOfAmountColumn(int column);
  int SubbyOfColumn(int column);  // the firm whose rate, amount or tag column it is; 0 for none
  // The firm a selection from firstColumn to lastColumn stands for: that of
  // its first column; for whole rows (a drag straight down selects them)
  // that of the cursor's column. 0 for none.
  int SubbyOfSelection(int firstColumn, int lastColumn);

  // Tagging and acceptance (tagging.cpp). The tag commands act on the
  // window's selection (the current cell without one), which must start in
  // a subcontractor's amount column; 0 when nothing was tagged.
  int TagAccepted();
  int TagSpreadLumpSum();
  int TagEstimatedCost();
  int TagSubbyQuote(int n);
  int TagIncluded();
  int TagUnaccepted();
  enum class TAGOP { kAccepted, kSpreadLumpSum, kEstimatedCost, kSubbyQuote, kIncluded, kUnaccepted };
  // The commands' frame over an explicit range (amountColumn, rows).
  int TagRows(TAGOP op, int quotedSubby, int amountColumn, int firstRow, int lastRow);
  void SetTagKind(int column, const char* word);
  void SpreadLumpSum(int n);
  // The accepted columns from the tags on every row (a filter hides none):
  // " COST" is the sum of the accepted subcontractors' amounts, or the
  // estimated cost when none is accepted; " RATE" is " COST" over the
  // quantity, empty when either is 0. Nothing happens without "TAG1" and
  // " COST". Needs no window; the current row and column are kept. 1 when
  // the columns were worked out (the sheet must be open).
  // 0 when the sheet has no accepted columns; `changedLines` counts the
  // lines whose accepted figures changed.
  int RecalculateAccepted(int* changedLines = nullptr);
  // 1 when a firm was chosen and its lines tagged.
  int ChooseAcceptedSubcontractor();
  // Writes the sheet as a CITE bill (cite_sheet.cpp); 1 written.
  int ExportToCite();

  std::string Code;
};
