// Number texts of printed cells, in the C locale whatever the user's locale:
// the number form of a value, rounding, reading a cell text as a number and
// fitting a number into a printed column.
#pragma once

#include <string>

namespace printnum {

// At most ten decimals without trailing zeros, one kept after the point;
// "OVF" when |x| > 9999999999999.0.
std::string FormatNumber(double x);

// x rounded to the decimals through its printed form.
double RoundNumber(double x, int decimals);

// The text's leading number after every "," is removed; 0 when none.
double ReadNumber(const char* text);

// "%.*f" of x, locale-free.
std::string Fixed(double x, int decimals);

// Thousands separators into a plain number text.
std::string AddCommas(const std::string& text);

// Rewrites a number text to fit width - 1 characters (the printed column of
// a cell is its width in characters less 2). A text that is not a plain
// number stays as it is; 0 becomes empty. When the number does not fit,
// decimals are dropped first and "OVF" is shown only when even the whole
// number does not fit: a number is never cut.
std::string FormatNumberInPlace(const std::string& text, int decimals, int width, bool commas);

}  // namespace printnum
