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

  // The vetting window comes later; until then opening one says so and
  // returns 0, and the caller frees the slot.
  int OpenWindow(const WSDEF* def, int slot, int show);

  int AcceptedRateColumn();  // " RATE"
  int AcceptedCostColumn();  // " COST"
  int SubbyRateColumn(int n);   // "RATE1" + 3(n-1)
  int SubbyAmountColumn(int n);
  int SubbyTagColumn(int n);
  int SubbyOfColumn(int column) const { return vetting::SubbyOfColumn(column, COST); }

  // The accepted columns from the tags on every row: " COST" is the sum of
  // the accepted subcontractors' amounts, or the estimated cost when none is
  // accepted; " RATE" is " COST" over the quantity ("%f"), empty when either
  // is 0. Nothing happens without "TAG1" and " COST". Needs no window; the
  // current row and column are kept.
  void RecalculateAccepted();

  std::string Code;
};

// Shown by VETSHEET::OpenWindow until the vetting window exists.
inline constexpr const char* kVettingWindowUnavailable = "The vetting sheet window is not available yet";
