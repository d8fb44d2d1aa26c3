// Small text and number helpers shared by the formula engine's files.
#pragma once

#include <string>
#include <string_view>

class WS;

namespace formula {

constexpr int kMaxReplacements = 1000;      // per reference expansion
constexpr size_t kMaxExpandedLength = 100000;
constexpr int kMaxValueDepth = 8;           // nested cell values inside one value
constexpr long kNestedValueBudget = 100000;  // nested cell values per outermost value
constexpr double kNumberLimit = 9999999999999.0;

// "%f" and "%.2f" in the C locale.
std::string Fixed(double x, int decimals = 6);
// The number form: ten decimals at most, trailing zeros removed, one kept;
// "OVF" (with a beep) for NaN, infinities and magnitudes beyond the limit.
std::string NumberText(double x);
// The value of a number text as atof reads it: leading white space, then
// the decimal prefix; 0 when there is none.
double ReadNumber(std::string_view text);
int ReadInt(std::string_view text);

// The file name that a schedule or data-file link names (the link text after
// its backquote and letter: the column character, two key characters, then
// the name). Such a name comes from cell text, which imports and received
// projects supply, so it must stay inside the schedules folder: no "..",
// no leading separator, no drive. False for a name that would leave it.
bool LinkFileNameConfined(std::string_view afterLetter);

// A cell of a row, empty when the row or column does not exist; the sheet
// moves to the row (WS::PeekCell reads without moving).
std::string CellText(WS& sheet, int row, int column);
// Restores the sheet's current row and column when it leaves scope.
class ROWKEEPER {
 public:
  explicit ROWKEEPER(WS& sheet);
  ~ROWKEEPER();
  ROWKEEPER(const ROWKEEPER&) = delete;
  ROWKEEPER& operator=(const ROWKEEPER&) = delete;

 private:
  WS& sheet_;
  int row_, column_;
};

}  // namespace formula
