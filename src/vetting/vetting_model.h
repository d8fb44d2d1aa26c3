// The vetting data's fixed rules: file names of a project's vetting files,
// the subcontract list's column layout, the tag-cell text, the subcontractor
// of a vetting-sheet column, the subcontractor details record and the
// whole-text lookups used on the lists.
//
// Tag cell: the first character is the acceptance marker ("#" accepted, any
// other character not); the kind word follows directly: "SL", "EC",
// "SQ01".."SQ10", "INCL" or nothing. An empty cell is neither.
#pragma once

#include <string>
#include <string_view>

namespace vetting {

constexpr int kMaxSubbies = 10;

// Project folder ends in a backslash.
std::string SubcontractListPath(std::string_view folder, std::string_view job);       // <job>.SCLIST
std::string SubcontractListParmsPath(std::string_view folder, std::string_view job);  // <job>.SCLISTPARMS
std::string SubbyListPath(std::string_view folder, std::string_view job);             // <job>.subbylist
std::string SubbyListParmsPath(std::string_view folder, std::string_view job);        // <job>.subbylistparms
std::string VetSheetPath(std::string_view folder, std::string_view job, std::string_view code);
std::string VetSheetParmsPath(std::string_view folder, std::string_view job);  // <job>.VetSheetParms
std::string VettingFolder(std::string_view folder);                             // <folder>Vetting\ .
std::string CollectionPath(std::string_view folder, std::string_view code);
std::string CollectionTempPath(std::string_view folder);
std::string GenerateOptionsPath(std::string_view folder);
inline constexpr const char* kErrorReportName = "Vetting Error Report";

// Subcontract list columns of subcontractor n (1..10).
constexpr int SubbyNameColumn(int n) { return (n - 1) * 3 + 3; }
constexpr int SubbyQuoteColumn(int n) { return (n - 1) * 3 + 4; }
constexpr int SubbyDiscountColumn(int n) { return (n - 1) * 3 + 5; }

// The subcontractor of vetting-sheet column c (from costColumn + 3).
constexpr int SubbyOfColumn(int column, int costColumn) { return (column - costColumn - 3) / 3 + 1; }

double DiscountedQuotation(double quotation, double discount);

enum class TagKind { kNone, kSpreadLumpSum, kEstimatedCost, kSubbyQuote, kIncluded, kOther };

bool TagIsAccepted(std::string_view cell);
// The kind word of the cell; *quotedSubby gets n of "SQnn".
TagKind TagKindOf(std::string_view cell, int* quotedSubby = nullptr);
// The kind word for a kind ("SQ%02d" with n for kSubbyQuote).
std::string TagWord(TagKind kind, int quotedSubby = 0);
// The cell after writing a kind word: the word behind the old first
// character, or behind a blank when the cell was empty.
std::string WithTagWord(std::string_view cell, std::string_view word);
// The cell with its marker set or cleared; the kind word stays.
std::string WithAcceptance(std::string_view cell, bool accepted);

// Whole-text lookups: codes compare exactly, names without regard to case.
bool CodeMatches(std::string_view cell, std::string_view code);
bool NameMatches(std::string_view cell, std::string_view name);

// A subcontractor's details with their stored field sizes (text holds at
// most size - 1 characters).
struct SUBBYDETAILS {
  static constexpr size_t kNameSize = 30, kAddressSize = 35, kPostcodeSize = 10, kPhoneSize = 15,
                          kFaxSize = 15, kStatusSize = 10, kComment1Size = 25, kComment2Size = 28;
  std::string Name, Address, Postcode, Phone, Fax, Status, Comment1, Comment2;
  double Quotation = 0.0;
  double Discount = 0.0;
  double Discounted = 0.0;

  void Clear() { *this = SUBBYDETAILS(); }
  // Cuts every text to its field.
  void CutToFields();
};

std::string CutText(std::string_view text, size_t size);

}  // namespace vetting
