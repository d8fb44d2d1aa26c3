// Number helpers: the program's number text with its overflow rule,
// rounding through the printed form, thousands separators, fitting a number
// into a column, and the small conversions (column letters, attribute
// markers, shading). Everything is printed and read in the C locale.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "platform/files.h"

namespace {

constexpr double kFormatLimit = 9999999999999.0;
constexpr double kNumberLimit = 99999999999.0;

// Inserts "," every three digits before the decimal point; a leading minus
// sign is never followed by one.
void InsertCommas(std::string& s) {
  if (s.empty()) return;
  const int first = s[0] == '-' ? 2 : 1;
  size_t dot = s.find('.');
  int at = dot != std::string::npos ? static_cast<int>(dot) + 1 - 3 : static_cast<int>(s.size()) - 2;
  while (at > first) {
    s.insert(static_cast<size_t>(at - 1), 1, ',');
    at -= 3;
  }
}

// "%.*f" in the C locale. to_chars gives the very same text (it is defined
// as printf's) at a fraction of the cost, and takes no locale.
std::string Fixed(double x, int decimals) {
  if (decimals < 0) decimals = 6;  // as printf takes a negative precision
  char buf[480];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return plat::FormatCString("%.*f", decimals, x);
  return std::string(buf, res.ptr);
}

// "%.10f" of a finite x: the whole part and the exact binary fraction
// times 10^10, rounded to nearest with ties to even as printf rounds. For
// |x| <= kFormatLimit the whole part is an exact integer below 2^44 and the
// fraction (exact too, x minus its whole part) has at most 52 bits below
// the point, so its product with 10^10 fits 128 bits. n is the length.
constexpr uint64_t kTen10 = 10000000000ull;

// The digits "%.10f" prints for |x|: its whole part and its ten decimals as
// one number.
void FixedTenDigits(double x, uint64_t& whole, uint64_t& decimals) {
  // |x| = mantissa * 2^-shift, from the bits themselves.
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((1ull << 52) - 1);
  if (biased) mantissa |= 1ull << 52;
  const int shift = biased ? 1075 - biased : 1074;
  whole = 0;
  uint64_t fraction = mantissa;
  if (shift <= 0) {
    whole = mantissa << -shift;
    fraction = 0;
  } else if (shift < 64) {
    whole = mantissa >> shift;
    fraction = mantissa & ((1ull << shift) - 1);
  }
  decimals = 0;
  if (fraction != 0 && shift < 100) {
    // The fraction's bits times 10^10 fit 128 bits (below 2^87).
    const unsigned __int128 product = static_cast<unsigned __int128>(fraction) * kTen10;
    unsigned __int128 scaled = product >> shift;
    const unsigned __int128 rest = product - (scaled << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (scaled & 1))) ++scaled;
    decimals = static_cast<uint64_t>(scaled);
    if (decimals == kTen10) {
      decimals = 0;
      ++whole;
    }
  }  // else no fraction, or below half a step: 0
}

void FixedTen(double x, char* out, size_t& n) {
  uint64_t whole = 0, decimals = 0;
  FixedTenDigits(x, whole, decimals);
  n = 0;
  if (std::signbit(x)) out[n++] = '-';
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  while (count) out[n++] = digits[--count];
  out[n++] = '.';
  for (int i = 9; i >= 0; --i) {
    out[n + static_cast<size_t>(i)] = static_cast<char>('0' + decimals % 10);
    decimals /= 10;
  }
  n += 10;
  out[n] = '\0';
}

}  // namespace

char* FormatNumber(double x) {
  static char out[50];
  HelperError = kHelperOk;
  // The magnitude is tested so that a huge negative total cannot overrun
  // anything; NaN is no number either.
  if (!(std::fabs(x) <= kFormatLimit)) {
    BeepIfAllowed();
    HelperError = kHelperTooLarge;
    std::memcpy(out, "OVF", 4);
    return out;
  }
  // Below the limit the text always fits: at most 13 digits, the point and 10.
  size_t n = 0;
  FixedTen(x, out, n);
  while (n > 0 && out[n - 1] == '0') out[--n] = '\0';
  if (n > 0 && out[n - 1] == '.') {
    out[n] = '0';
    out[n + 1] = '\0';
  }
  return out;
}

int DigitsOf(long v) {
  int n = v < 0 ? 2 : 1;
  for (unsigned long u = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v); u >= 10; u /= 10)
    n++;
  return n;
}

int NumberTextLength(double x) {
  if (!(std::fabs(x) <= kFormatLimit)) return -1;
  uint64_t whole = 0, decimals = 0;
  FixedTenDigits(x, whole, decimals);
  int length = std::signbit(x) ? 1 : 0;
  do {
    ++length;
    whole /= 10;
  } while (whole);
  int kept = 10;
  if (decimals == 0) kept = 1;
  else
    while (decimals % 10 == 0) decimals /= 10, --kept;
  return length + 1 + kept;
}

double CheckNumberLimit(double& x) {
  HelperError = kHelperOk;
  if (x > kNumberLimit) {
    BeepIfAllowed();
    HelperError = kHelperTooLarge;
    x = -1.0;
  }
  return x;
}

double RoundNumber(double& x, int decimals) {
  CheckNumberLimit(x);
  x = plat::ParseDoubleC(Fixed(x, decimals).c_str());
  return x;
}

double RoundHalfUp(double& x, int decimals) {
  x = x + 0.49 / std::pow(10.0, decimals);
  CheckNumberLimit(x);
  x = plat::ParseDoubleC(Fixed(x, decimals).c_str());
  return x;
}

namespace {

// RoundText's work, into a string; false when the printed value does not
// fit the 299-byte work buffer.
bool RoundedText(const char* text, int decimals, std::string* out) {
  double value = plat::ParseDoubleC(text);
  double checked = value;
  CheckNumberLimit(checked);  // only beeps and sets HelperError here
  std::string printed = Fixed(value, decimals);
  if (plat::ParseDoubleC(printed.c_str()) == 0.0) printed.clear();
  if (printed.size() > 298) return false;
  *out = printed;
  return true;
}

}  // namespace

char* RoundText(char* text, int decimals, size_t capacity) {
  std::string s;
  if (!RoundedText(text, decimals, &s) || s.size() + 1 > capacity) {
    HelperError = kHelperTooLarge;
    s = "OVF";
  }
  CopyBounded(text, capacity, s);
  return text;
}

char* FormatNumberTextWithCommas(char* text, int decimals, size_t capacity) {
  std::string s;
  if (!RoundedText(text, decimals, &s) || s.size() + 1 > capacity) {
    HelperError = kHelperTooLarge;
    CopyBounded(text, capacity, "OVF");
    return text;
  }
  std::string withCommas = s;
  InsertCommas(withCommas);
  // Separators are dropped rather than the number cut when they do not fit.
  CopyBounded(text, capacity, withCommas.size() + 1 <= capacity ? withCommas : s);
  return text;
}

char* FormatDoubleWithCommas(double x, int decimals) {
  static char out[100];
  std::string s = Fixed(x, decimals);
  InsertCommas(s);
  CopyBounded(out, sizeof out, s.size() < sizeof out ? s : std::string("OVF"));
  return out;
}

char* FormatNumberInPlace(char* text, int decimals, int width, int commas, size_t capacity) {
  if (capacity == 0) return text;
  const char* p = text;
  while (*p == ' ' || *p == '+' || *p == '-') ++p;
  for (const char* q = p; *q; ++q)
    if (!((*q >= '0' && *q <= '9') || *q == '.')) return text;  // not a number
  const size_t room = capacity;
  double value = plat::ParseDoubleC(text);
  RoundNumber(value, decimals);
  if (HelperError == kHelperTooLarge) {
    CopyBounded(text, room, "OVF");
    return text;
  }
  if (value == 0.0) {
    text[0] = '\0';
    return text;
  }
  std::string s = Fixed(value, decimals);
  if (commas) {
    std::string c = s;
    InsertCommas(c);
    if (static_cast<int>(c.size()) < width) s = c;
  }
  const int fit = width - 1;
  if (static_cast<int>(s.size()) > fit) {
    // Only decimals may be cut; a whole part too wide is an overflow.
    size_t dot = s.find('.');
    size_t whole = dot == std::string::npos ? s.size() : dot;
    if (fit < 1 || static_cast<int>(whole) > fit)
      s = "OVF";
    else
      s.resize(static_cast<size_t>(fit));
    // A point left without decimals after it would read as a stray mark.
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  CopyBounded(text, room, s);
  return text;
}

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

char ColumnLetter(int n) {
  if (n <= 26) return static_cast<char>(n + 64);
  return static_cast<char>(n + 70);
}

int MarkerHasAttribute(int marker, int attribute) {
  if (marker < 1 || marker >= 9) return 0;
  const int bits = marker - 1;
  switch (attribute) {
    case 2: return bits & 1;
    case 3: return (bits >> 1) & 1;
    case 4: return (bits >> 2) & 1;
    case 5: return marker == 1 ? 1 : 0;
    default: return 0;
  }
}

COLOUR* ShadeColour(COLOUR* out, int shade) {
  const uint16_t v = static_cast<uint16_t>((25 - shade) * 255 / 25);
  out->r = v;
  out->g = v;
  out->b = v;
  return out;
}
