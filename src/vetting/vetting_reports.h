// The vetting reports: the dispatcher behind Page Setup, Print Preview and
// Print of the vetting menus, the print options dialog's choices, and the
// reports themselves (the worksheet prints, the estimated-against-accepted
// comparisons and the quotations summary).
//
// The reports over packages cover the project's print range, read as the
// first and last rows of the subcontract list; rows with an empty code and
// packages whose sheet is missing or cannot be opened are left out.
#pragma once

#include <string>
#include <vector>

class PROJECT;
class PRINTJOB;

namespace vetreports {

// Report numbers as the options dialog's radio buttons give them.
enum REPORT {
  kSubcontractList = 3,
  kSubcontractorDetails = 4,
  kSubcontractBQs = 5,
  kEstimatedAcceptedSummary = 6,
  kEstimatedAcceptedDetails = 7,
  kQuotationsSummary = 8,
  kVettingSheetDetails = 9,
  kBidBill = 10,
};

// The first and last rows of the subcontract list with a subcontract name;
// 0 when the list cannot be opened.
int NamedRowRange(PROJECT& project, int& first, int& last);

// What the reports ask of the layers around them; the program installs
// the real ones, tests record. Every call has a safe default.
class REPORTHOOKS {
 public:
  virtual ~REPORTHOOKS() = default;
  // Ends the edits of the project's open worksheets before reading them.
  virtual void CloseSheets(PROJECT& project);
  // Brings the main window to the top after the dialog and the report.
  virtual void RaiseMainWindow();
  // Fills the estimate's VETAMT column from the accepted amounts.
  virtual void TransferAcceptedQuotes(PROJECT& project);
  // The estimate summary report (with the project's switches as set).
  virtual void PrintSummary(PROJECT& project);
  // Runs the print options dialog; returns its Result (1 OK, 2 Cancel or
  // not shown). The default runs the real dialog.
  virtual int RunOptionsDialog(PROJECT& project);
};
REPORTHOOKS& Hooks();
void SetHooks(REPORTHOOKS* hooks);  // null: the defaults

}  // namespace vetreports

// Page Setup (5), Print Preview (6) and Print (7) of the vetting menus.
void PrintVettingReports(PROJECT& project, int item);
// Runs the report of the project's report choice; nothing for others.
void RunVettingReport(PROJECT& project, int report);

void PrintSubcontractList(PROJECT& project);
void PrintSubcontractorDetails(PROJECT& project);
void PrintSubcontractBQs(PROJECT& project);
void PrintVettingSheetDetails(PROJECT& project);
void PrintBidBill(PROJECT& project);
void PrintEstimatedAcceptedSummary(PROJECT& project);
void PrintEstimatedAcceptedDetails(PROJECT& project);
void PrintQuotationsSummary(PROJECT& project);

namespace vetreports {

// The quotations of one package in the order the summary lists them: the
// subcontractor numbers (1..10) from the lowest listed quotation, after
// the leading zero ones are left out (at most nine of them).
struct QUOTEORDER {
  std::vector<int> Subbies;  // listed, lowest first
  int SkippedZeros = 0;
};
QUOTEORDER OrderQuotations(const double (&quotes)[10]);

}  // namespace vetreports
