// The rules of acceptance on a vetting sheet, as pure functions: the
// accepted cost of a line from its subcontractors' tags and amounts, the
// accepted rate's text, the spread of a lump sum over its lines, and the
// leading number of a cell that may carry a change marker. The VETSHEET
// operations in tagging.cpp apply them to the sheet's rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vetting {

// The number a cell starts with ("12.5#" -> 12.5; "" or text -> 0). A
// quantity changed by an update carries "#" behind its number.
double LeadingNumber(std::string_view text);
// The text of a cell without a change marker behind its number.
std::string WithoutChangeMarker(std::string_view text);

// A line's accepted cost: the sum of the amounts whose tags begin "#", or
// the estimated cost when no subcontractor is accepted on it.
double AcceptedCost(const std::vector<std::string>& tags, const std::vector<double>& amounts, double estimated);

// The accepted rate's cell text: empty when the quantity or the rate is 0,
// else cost / quantity in the column's width ("%f" where it fits, fewer
// decimals where not, "OVF" when nothing fits).
std::string AcceptedRateCell(double cost, double quantity, int width);

// One line a lump sum is spread over: its estimated cost cell's text and
// its quantity.
struct SPREADLINE {
  std::string cost;
  double quantity = 0;
};
// The amounts of the lines (nullopt: the cell is emptied), in proportion to
// their estimated cost so that they add up to quote; lines without
// quantity get 0 but keep their share of the total. Empty when the
// estimated costs add up to 0 (nothing is written then).
std::vector<std::optional<double>> SpreadAmounts(const std::vector<SPREADLINE>& lines, double quote);

}  // namespace vetting
