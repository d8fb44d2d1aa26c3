// Generation's number texts (see vetgen_text.h). Numbers of a few decimals
// (most of those generation meets) are made from their digits, each proved
// by one correctly rounded division; std::to_chars and std::from_chars,
// exact too (printf's digits, correctly rounded values), take the others,
// and whatever they cannot take whole goes to the acceptance's own helper.
#include "vetting/vetgen_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/strings.h"
#include "vetting/tagging.h"

namespace vetting {

namespace {

// Whether some text of at most six decimals reads back as a (|a| < 2^19),
// and its digits, a times 1e6. Such a text is unique (its neighbours are
// 1e-6 apart, a's 1e-10), so a * 1e6 rounds to its digits whatever the
// rounding of the product, and one division, rounded as reading the text
// would round it, proves it. Most quantities, rates and amounts are such:
// typed with a few decimals, or sums of such.
bool SixDecimals(double a, unsigned long long& digits) {
  if (!(a < 524288.0)) return false;
  digits = static_cast<unsigned long long>(a * 1e6 + 0.5);
  return static_cast<double>(digits) / 1e6 == a;
}

// The text of sign, digits / 1e6 and the given number of decimals (1-6),
// ending at end; returns its start. Two digits at a time from a table.
char* SixDecimalText(char* end, bool negative, unsigned long long digits, int decimals) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr unsigned kCut[] = {1, 100000, 10000, 1000, 100, 10, 1};
  char* p = end;
  unsigned long long whole = digits / 1000000;
  unsigned part = static_cast<unsigned>(digits % 1000000) / kCut[decimals];
  int left = decimals;
  for (; left >= 2; left -= 2, part /= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (part % 100), 2);
  }
  if (left) *--p = static_cast<char>('0' + part % 10);
  *--p = '.';
  while (whole >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (whole % 100), 2);
    whole /= 100;
  }
  if (whole >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * whole, 2);
  } else {
    *--p = static_cast<char>('0' + whole);
  }
  if (negative) *--p = '-';
  return p;
}

}  // namespace

std::string QuickFormatNumber(double x) {
  // With a text of at most six decimals that reads back as x, that text
  // with its zeros cut is the shortest one.
  if (unsigned long long digits; SixDecimals(std::fabs(x), digits)) {
    int decimals = 1;
    if (const unsigned part = static_cast<unsigned>(digits % 1000000); part)
      decimals = part % 1000 ? (part % 10 ? 6 : part % 100 ? 5 : 4) : (part % 10000 ? 3 : part % 100000 ? 2 : 1);
    char text[32];
    char* const end = text + sizeof text;
    const char* start = SixDecimalText(end, std::signbit(x), digits, decimals);
    HelperError = kHelperOk;
    return std::string(start, static_cast<size_t>(end - start));
  }
  return QuickFormatNumberByChars(x);
}

std::string QuickFormatNumberByChars(double x) {
  // Below 2^19 a double's neighbours are closer than 1e-10, so the shortest
  // text that reads back as x, when it has at most ten decimals, is also x
  // rounded to ten decimals: the fixed text FormatNumber cuts its zeros from.
  if (std::fabs(x) < 524288.0) {
    char text[64];
    const auto done = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed);
    if (done.ec == std::errc()) {
      const char* point = std::find(text, done.ptr, '.');
      if (point == done.ptr || done.ptr - point - 1 <= 10) {
        HelperError = kHelperOk;
        std::string out(text, done.ptr);
        if (point == done.ptr) out += ".0";
        return out;
      }
    }
  }
  return FormatNumber(x);
}

std::string QuickAcceptedRateCell(double cost, double quantity, int width) {
  if (quantity == 0) return {};
  const double rate = cost / quantity;
  if (rate == 0.0 || !std::isfinite(rate)) return AcceptedRateCell(cost, quantity, width);
  const int room = std::max(1, width - 1);
  // The helper's buffer: a longer text is cut there, which it decides.
  char text[63];
  // A rate a text of at most six decimals reads back as prints, to six
  // decimals, as that text: the exact value is within 1e-10 of it. Fewer
  // decimals would round it again (ties among them), which to_chars decides.
  if (unsigned long long digits; SixDecimals(std::fabs(rate), digits)) {
    char* start = SixDecimalText(text + sizeof text, rate < 0, digits, 6);
    if (text + sizeof text - start <= room) return std::string(start, text + sizeof text);
  }
  for (int decimals = 6; decimals >= 0; --decimals) {
    const auto done = std::to_chars(text, text + sizeof text, rate, std::chars_format::fixed, decimals);
    if (done.ec != std::errc()) return AcceptedRateCell(cost, quantity, width);
    if (done.ptr - text <= room) return std::string(text, done.ptr);
  }
  return room >= 3 ? "OVF" : std::string(static_cast<size_t>(room), '*');
}

double QuickLeadingNumber(std::string_view text) {
  // The helper reads a C string: a zero byte ends the text.
  if (const size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  const char* p = text.data();
  const char* end = p + text.size();
  auto digit = [&](const char* q) { return q < end && *q >= '0' && *q <= '9'; };
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* first = p;
  bool digits = false;
  // The digits as one integer while they fit 15 decimal digits, and how
  // many of them follow the point.
  unsigned long long whole = 0;
  int count = 0, decimals = 0;
  while (digit(p)) whole = whole * 10 + static_cast<unsigned>(*p++ - '0'), ++count, digits = true;
  if (p < end && *p == '.') {
    ++p;
    while (digit(p)) whole = whole * 10 + static_cast<unsigned>(*p++ - '0'), ++count, ++decimals, digits = true;
  }
  if (!digits) return 0;
  bool exponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (digit(q)) {
      while (digit(q)) ++q;
      p = q;
      exponent = true;
    }
  }
  // Up to 15 digits the integer and the power of ten are exact doubles, so
  // one division rounds as reading the text rounds it.
  if (!exponent && count <= 15) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(whole) / kPowers[decimals];
    return negative ? -v : v;
  }
  double v = 0;
  const auto read = std::from_chars(first, p, v, std::chars_format::general);
  // Out of range, or a form it does not take whole: the helper decides.
  if (read.ec != std::errc() || read.ptr != p) return LeadingNumber(text);
  // Rounding to nearest is symmetric: the sign can be put on afterwards.
  if (negative) v = -v;
  return std::isfinite(v) ? v : 0;
}

}  // namespace vetting
