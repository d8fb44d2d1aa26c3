// Number texts as generation writes and reads them, row after row: the
// same bytes and values as the acceptance's own helpers (tagging.h), made
// without printf or a copy of the text where that gives the same result.
#pragma once

#include <string>
#include <string_view>

namespace vetting {

// FormatNumber(x), byte for byte (and its error state), as a string.
std::string QuickFormatNumber(double x);
// The same through the shortest text std::to_chars gives (what the quick
// path for few decimals is tested against).
std::string QuickFormatNumberByChars(double x);

// vetting::AcceptedRateCell(cost, quantity, width), byte for byte.
std::string QuickAcceptedRateCell(double cost, double quantity, int width);

// vetting::LeadingNumber(text), value for value (the sign of zero too).
double QuickLeadingNumber(std::string_view text);

}  // namespace vetting
