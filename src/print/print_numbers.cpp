// Locale-free number texts for printed cells.
#include "print/print_numbers.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>

namespace printnum {

// Turns doubles into text and back with to_chars and from_chars, so the locale plays no part.
// Fixed is the base of the rest: FormatNumber trims its text, RoundNumber reads it back, and
// FormatNumberInPlace chains reading, rounding, printing and separators to fit a column.
std::string Fixed(double x, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "OVF";
  return std::string(buf, r.ptr);
}

std::string FormatNumber(double x) {
  if (std::fabs(x) > 9999999999999.0 || std::isnan(x)) return "OVF";
  std::string s = Fixed(x, 10);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // 2.0000000000 has been trimmed to "2." here and gets one zero back, while 1.5000000000 is
  // already "1.5".
  if (!s.empty() && s.back() == '.') s.push_back('0');
  return s;
}

double RoundNumber(double x, int decimals) {
  std::string s = Fixed(x, decimals);
  double v = 0.0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

double ReadNumber(const char* text) {
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ',') s.push_back(*p);
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  // from_chars accepts neither leading blanks nor a plus sign, so both are passed over by hand.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  double v = 0.0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::fixed);
  if (r.ec != std::errc()) return 0.0;
  return neg ? -v : v;
}

std::string AddCommas(const std::string& text) {
  std::string s = text;
  if (s.empty()) return s;
  size_t first = (s[0] == '-') ? 1 : 0;
  size_t point = s.find('.');
  long at = (point == std::string::npos) ? static_cast<long>(s.size()) - 3
                                         : static_cast<long>(point) - 3;
  // With 1234567.89 the commas go in at 4 and then at 1, giving 1,234,567.89. Stopping at first
  // keeps -123 from becoming -,123.
  while (at > static_cast<long>(first)) {
    s.insert(static_cast<size_t>(at), 1, ',');
    at -= 3;
  }
  return s;
}

std::string FormatNumberInPlace(const std::string& text, int decimals, int width, bool commas) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '+' || text[i] == '-')) ++i;
  for (size_t j = i; j < text.size(); ++j)
    if (!(std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) return text;
  double value = ReadNumber(text.c_str());
  if (std::fabs(value) > 99999999999.0) return "OVF";
  value = RoundNumber(value, decimals);
  // Tested after rounding, so 0.004 with two decimals is also left empty.
  if (value == 0.0) return "";
  int limit = width - 1;
  if (limit <= 0) return "";
  // Whole decimals first, then none; with separators when they fit.
  int tries[2] = {decimals, 0};
  // For 12345.67 with two decimals, commas and width 8, the limit is 7: "12,345.67" and "12345.67"
  // are too long, so the second try returns "12,346".
  for (int d : tries) {
    std::string plain = Fixed(value, d);
    if (commas) {
      std::string sep = AddCommas(plain);
      if (static_cast<int>(sep.size()) < width && static_cast<int>(sep.size()) <= limit)
        return sep;
    }
    if (static_cast<int>(plain.size()) <= limit) return plain;
    if (d == 0) break;
  }
  return std::string("OVF").substr(0, static_cast<size_t>(limit));
}

}  // namespace printnum
