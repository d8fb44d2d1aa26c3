// The number forms the formula files share (formula_numbers.cpp defines
// the rest): a loaded row's values kept while a recalculation works on it,
// the readers of plain number texts, the wide reader the compiled formulas
// read a row's short cells with, and the printed digits of a number. The
// hot readers are inline here so that the compiled formula, in its own
// file, reads cells as fast as when they shared one.
#pragma once

#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/strings.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws.h"

namespace formula {

inline int ColumnLetter(char c) { return ColumnLetterToNumber(c); }

// Evaluations nest (a cell value expands a reference that needs another
// cell's value); the depth bounds self-referring sheets.
extern int gValueDepth;

struct FORMULAGUARD {
  explicit FORMULAGUARD(WS& s) : sheet(s), outermost(s.FormulaActive == 0) { ++sheet.FormulaActive; }
  ~FORMULAGUARD() {
    --sheet.FormulaActive;
    assert(sheet.FormulaActive >= 0);
    assert(!outermost || sheet.FormulaActive == 0);
  }
  WS& sheet;
  const bool outermost;
};

// A unit of "T" shows a quantity with at least two decimals: the unit given
// for a row not in the file, else the row's (row 0: the loaded row's).
bool TonnesUnit(WS& sheet, int row, const std::string_view* unit);
int DecimalsOfCode(WS& sheet, int column);
// Characters first..last (1-based, inclusive) of text; empty when first is
// beyond the end or last is before first.
std::string Characters(const std::string& text, long first, long last);

// Whether the kept bytes are the text (of the kept length): a few bytes,
// compared in place.
inline bool SameText(const char* kept, std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (kept[i] != text[i]) return false;
  return true;
}

// The value kept for a column of the loaded row, where a text of size
// bytes may be kept; null when none is.
inline RECALCSTATE::ROWVALUE* KeptSlot(WS& ws, int column, size_t size) {
  return ws.Pass.RowValuesOn && ws.LoadedRecord && static_cast<size_t>(column) < ws.Pass.RowValues.size() &&
                 size <= sizeof(RECALCSTATE::ROWVALUE::Text)
             ? &ws.Pass.RowValues[static_cast<size_t>(column)]
             : nullptr;
}

// Whether kept holds text as the loaded row's: its value then, with the
// error state its reading left.
inline bool KeptHit(const WS& ws, const RECALCSTATE::ROWVALUE& kept, std::string_view text, double& value) {
  if (kept.Record != ws.LoadedRecord || kept.Length != text.size() || !SameText(kept.Text, text)) return false;
  if (kept.Touched) HelperError = kHelperOk;
  value = kept.Value;
  return true;
}

// A recalculation asks once per column and pass.
inline int DecimalsFor(WS& sheet, int column) {
  if (!sheet.Pass.RowValuesOn || column < 0 || static_cast<size_t>(column) >= sheet.Pass.RowValues.size())
    return DecimalsOfCode(sheet, column);
  short& kept = sheet.Pass.RowValues[static_cast<size_t>(column)].Decimals;
  if (kept == -128) {
    const int decimals = DecimalsOfCode(sheet, column);
    if (decimals < -127 || decimals > 127) return decimals;
    kept = static_cast<short>(decimals);
  }
  return kept;
}

// A text of an optional sign, digits and at most one point, with at most
// nine whole digits past leading zeros and six decimals, read as
// ReadDecimalPrefix reads it: the digits over the power of ten, both exact,
// so the quotient is the correctly rounded value. Below 10^9 with at most
// six decimals that double is also the one "%f" prints back as the same
// digits. False for any other text.
struct PLAINDIGITS {
  double value = 0;  // no digit at all reads as 0, without its sign
  int whole = 0;     // digits before the point, leading zeros not counted
  int fraction = 0;  // digits after it
  bool negative = false;
};

inline bool ReadPlainDigits(std::string_view text, PLAINDIGITS& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (p != end && (*p == '-' || *p == '+')) ++p;
  const char* const signEnd = p;
  while (p != end && *p == '0') ++p;
  const char* const wholeFrom = p;
  uint64_t digits = 0;
  unsigned d = 0;
  // Too many digits wrap the number, which is refused below.
  while (p != end && (d = static_cast<unsigned char>(*p) - 48u) < 10) {
    digits = digits * 10 + d;
    ++p;
  }
  const long whole = p - wholeFrom;
  bool any = p != signEnd;
  long fraction = 0;
  if (p != end && *p == '.') {
    const char* const from = ++p;
    while (p != end && (d = static_cast<unsigned char>(*p) - 48u) < 10) {
      digits = digits * 10 + d;
      ++p;
    }
    fraction = p - from;
    any = any || fraction > 0;
  }
  if (p != end || whole > 9 || fraction > 6) return false;
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  const double read = static_cast<double>(digits) / kTens[fraction];
  out.value = !any ? 0.0 : negative ? -read : read;
  out.whole = static_cast<int>(whole);
  out.fraction = static_cast<int>(fraction);
  out.negative = negative;
  return true;
}

// ReadDecimalPrefix of a text PlainNumberText takes; false for any other.
inline bool PlainValue(std::string_view text, double& value) {
  PLAINDIGITS read;
  if (ReadPlainDigits(text, read)) {
    value = read.value;
    return true;
  }
  if (!PlainNumberText(text)) return false;
  value = ReadDecimalPrefix(text);
  return true;
}

// PlainShownValue's reading of a number column's plain number (column in
// range, formatAs set, not a quantity whose unit may decide), the column's
// decimals and width - 1 given.
inline bool ShownPlainDigitsIn(const PLAINDIGITS& read, int decimals, int fit, double& value) {
  if (decimals < 0 || decimals > 9 || read.fraction > decimals) return false;
  // No rounding, and the column shows every digit: the value stays.
  const int length = (read.negative ? 1 : 0) + std::max(read.whole, 1) + (decimals > 0 ? decimals + 1 : 0);
  if (length > fit) return false;
  HelperError = kHelperOk;  // as the rounding's limit check leaves it
  value = read.value == 0 ? 0.0 : read.value;
  return true;
}

// The loaded row as the compiled formulas read it, asked once per row and
// formula: where its cells lie (WS::LoadedCells': null when
// CurrentCellView looks them up) and the values kept for it while a
// recalculation works on it (none when none are kept).
struct ROWREAD {
  explicit ROWREAD(WS& sheet);
  const char* cells = nullptr;
  size_t cellsEnd = 0, readable = 0;
  int record = 0;
  RECALCSTATE::ROWVALUE* kept = nullptr;
  size_t keptCount = 0;
};

// PlainShownValue of a text of a number column, through the loaded row's
// kept values while a recalculation works on the row: the value depends on
// the text alone then, whichever cell it came from.
bool KeptPlainValue(WS& ws, int column, std::string_view text, double& value);

// KeptPlainValue of the text of a number column in range (formatAs set)
// that is not a quantity whose unit may decide, whose decimals and width - 1
// are given.
inline bool KeptNumberValue(WS& ws, int column, std::string_view text, int decimals, int fit, double& value) {
  RECALCSTATE::ROWVALUE* kept = KeptSlot(ws, column, text.size());
  if (kept && KeptHit(ws, *kept, text, value)) return true;
  // PlainShownValue's steps.
  PLAINDIGITS read;
  if (!WS::QuickPaths || !ReadPlainDigits(text, read) || !ShownPlainDigitsIn(read, decimals, fit, value)) return false;
  if (kept) kept->Keep(ws.LoadedRecord, text, value, true);
  return true;
}

// Whether the number text read is NumberText's own text of its value: no
// plus, no leading zero beyond a lone "0", a point with decimals, and no
// trailing zero but that of "x.0"; below 400,000 in magnitude, where
// NumberText prints the exact digits of at most six decimals back.
inline bool NumberTextOfRead(std::string_view text, const PLAINDIGITS& read) {
  const size_t n = text.size();
  return read.fraction >= 1 && read.value != 0 && std::fabs(read.value) < 4e5 && text[0] != '+' &&
         n == (read.negative ? 1u : 0u) + static_cast<size_t>(std::max(read.whole, 1)) + 1 +
                  static_cast<size_t>(read.fraction) &&
         (text[n - 1] != '0' || read.fraction == 1);
}

// KeptNumberValue of the cell at p, of at most most (<= 16) characters,
// where 16 bytes may be read: the text's length, the match with the kept
// text and the copy kept all in two words. canonical, when given, is set
// to the text when it is NumberText's of the value (NumberTextOfRead),
// else to nothing; an empty cell is left to the caller (false, n 0).
[[gnu::always_inline]] inline bool WideNumberValue(const ROWREAD& row, int column, const char* p, size_t most,
                                                   int decimals, int fit, double& value, size_t& n,
                                                   std::string_view* canonical, VALUEMEMO* memo) {
  uint64_t w0, w1;
  std::memcpy(&w0, p, 8);
  std::memcpy(&w1, p + 8, 8);
  n = 8;
  if (const uint64_t zero = WS::ZeroBytes(w0)) n = static_cast<size_t>(std::countr_zero(zero)) / 8;
  else if (const uint64_t more = WS::ZeroBytes(w1)) n = 8 + static_cast<size_t>(std::countr_zero(more)) / 8;
  else n = 16;
  if (n > most) n = most;
  if (canonical) *canonical = std::string_view();
  if (n == 0) return false;
  RECALCSTATE::ROWVALUE* kept = static_cast<size_t>(column) < row.keptCount ? row.kept + column : nullptr;
  if (kept && kept->Record == row.record && kept->Length == n) {
    // The bytes past the text are no part of it, on either side.
    uint64_t k0, k1;
    std::memcpy(&k0, kept->Text, 8);
    std::memcpy(&k1, kept->Text + 8, 8);
    const uint64_t d0 = w0 ^ k0, d1 = w1 ^ k1;
    const bool same = n <= 8 ? (d0 << (64 - 8 * n)) == 0 : d0 == 0 && (d1 << (128 - 8 * n)) == 0;
    if (same) {
      if (kept->Touched) HelperError = kHelperOk;
      value = kept->Value;
      return true;
    }
  }
  const std::string_view text(p, n);
  if (!WS::QuickPaths) return false;
  // A text the column gave before has the same value and error state; a
  // text of at most eight bytes is its word with the rest cleared.
  uint64_t key = 0;
  size_t slot = 0;
  bool known = false;
  if (memo && memo->on && n <= 8) {
    key = n == 8 ? w0 : w0 & ((uint64_t{1} << (8 * n)) - 1);
    slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - VALUEMEMO::kBits));
    ++memo->tries;
    known = memo->keys[slot] == key;
    if (known) {
      ++memo->hits;
      HelperError = kHelperOk;  // as ShownPlainDigitsIn leaves it
      value = memo->values[slot];
      if (canonical && (memo->canonical >> slot & 1)) *canonical = text;
    } else if (memo->tries >= 256 && memo->hits * 8 < memo->tries) {
      // Texts that seldom come again are read without it.
      memo->on = false;
      key = 0;
    }
  }
  if (!known) {
    PLAINDIGITS read;
    if (!ReadPlainDigits(text, read) || !ShownPlainDigitsIn(read, decimals, fit, value)) return false;
    const bool own = NumberTextOfRead(text, read);
    if (canonical && own) *canonical = text;
    if (key) {
      memo->keys[slot] = key;
      memo->values[slot] = value;
      memo->canonical = (memo->canonical & ~(uint64_t{1} << slot)) | (uint64_t{own} << slot);
    }
  }
  if (kept) {
    kept->Record = row.record;
    kept->Length = static_cast<unsigned char>(n);
    kept->Touched = true;
    std::memcpy(kept->Text, &w0, 8);
    std::memcpy(kept->Text + 8, &w1, 8);
    kept->Value = value;
  }
  return true;
}

inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Below this a scaled value and its halves are exact doubles.
inline constexpr double kScaledLimit = 4e15;

// The whole number that printing |x| with `decimals` decimals shows as its
// digits: the exact binary value times the power of ten, rounded to nearest
// and ties to even. The product in doubles is within 0.75 of it; fma, with
// its single rounding, gives the sign of the exact product minus a half
// step and so decides. False when the product is too large for this.
inline bool PrintedDigits(double x, int decimals, uint64_t& digits) {
  const double scale = kPowersOfTen[decimals];
  const double ax = std::fabs(x);
  if (!(ax * scale < kScaledLimit)) return false;
  double y = std::nearbyint(ax * scale);
  const double above = std::fma(ax, scale, -(y + 0.5));
  const double below = std::fma(ax, scale, -(y - 0.5));
  auto even = [](double a) { return std::fmod(a, 2.0) == 0 ? a : a + 1; };
  if (above > 0) y += 1;
  else if (above == 0) y = even(y);
  else if (below < 0) y -= 1;
  else if (below == 0) y = even(y - 1);
  digits = static_cast<uint64_t>(y);
  return true;
}

// The value of the printed text sign + digits with `decimals` decimals, as
// the decimal reader gives it (a negative zero stays negative).
inline double PrintedValue(bool negative, uint64_t digits, int decimals) {
  const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
  return negative ? -value : value;
}

// What the scan made of a formula.
enum class SCAN { kExpression, kMalformed, kDirective };

// The left-to-right scan over a column formula after its expansions.
SCAN ScanReferences(WS& ws, const std::string& work, int column, int row, std::string& expr);
// Backslash escapes: "\c" becomes the character's code, everywhere.
void ReplaceEscapes(std::string& expr);

}  // namespace formula
