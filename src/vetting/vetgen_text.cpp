// Generation's number texts (see vetgen_text.h). std::to_chars and
// std::from_chars are exact (printf's digits, correctly rounded values);
// whatever they cannot take whole goes to the acceptance's own helper.
#include "vetting/vetgen_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/strings.h"
#include "vetting/tagging.h"

namespace vetting {

std::string QuickFormatNumber(double x) {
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
  while (digit(p)) ++p, digits = true;
  if (p < end && *p == '.') {
    ++p;
    while (digit(p)) ++p, digits = true;
  }
  if (!digits) return 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    if (digit(q)) {
      while (digit(q)) ++q;
      p = q;
    }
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
