// The formula language: the value of a cell, reference expansion, column
// formulas, number forms for a column and the cell writes formulas make.
#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula.h"
#include "worksheet/formula_call.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/short_bytes.h"
#include "worksheet/staged_values.h"
#include "worksheet/ws.h"

namespace formula {

std::string Fixed(double x, int decimals) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  return std::string(buf, res.ptr);
}

inline size_t QuickNumberTextInto(double x, char* out);
inline size_t StepsTextInto(double x, char* out, int64_t& steps);
size_t BinaryFractionText(double x, char* out);

std::string NumberText(double x) {
  char text[kNumberTextRoom];
  const size_t n = NumberTextInto(x, text);
  return std::string(text, n);
}

namespace {

// NumberTextInto of the numbers StepsTextInto leaves.
[[gnu::noinline]] size_t OtherNumberTextInto(double x, char (&out)[kNumberTextRoom]) {
  // A number the quick way takes is finite and within the limit.
  if (WS::QuickPaths)
    if (const size_t n = QuickNumberTextInto(x, out)) return n;
  if (!std::isfinite(x) || std::fabs(x) > kNumberLimit) {
    BeepIfAllowed();
    std::memcpy(out, "OVF", 4);
    return 3;
  }
  if (WS::QuickPaths)
    if (const size_t n = BinaryFractionText(x, out)) return n;
  // Below the limit FormatNumber's text is at most 13 digits, a sign, the
  // point and ten decimals.
  const char* printed = FormatNumber(x);
  const size_t n = strnlen(printed, kNumberTextRoom - 1);
  std::memcpy(out, printed, n);
  out[n] = '\0';
  return n;
}

}  // namespace

size_t NumberTextInto(double x, char (&out)[kNumberTextRoom], int64_t& steps) {
  // The usual number, a whole number of 1024ths below 400,000, without a
  // call; the others as they come.
  steps = -1;
  if (WS::QuickPaths)
    if (const size_t n = StepsTextInto(x, out, steps)) return n;
  return OtherNumberTextInto(x, out);
}

size_t NumberTextInto(double x, char (&out)[kNumberTextRoom]) {
  int64_t steps = -1;
  return NumberTextInto(x, out, steps);
}

double ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return ReadDecimalPrefix(text.substr(i));
}

int ReadInt(std::string_view text) {
  double v = ReadNumber(text);
  if (!(v > -2e9 && v < 2e9)) return 0;
  return static_cast<int>(v);
}

std::string CellText(WS& sheet, int row, int column) {
  if (column < 1 || column > sheet.Parms.Columns()) return std::string();
  if (!sheet.GotoRow(row)) return std::string();
  return cells::Text(sheet, column);
}

bool PlainNumberText(std::string_view text) {
  size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  for (; i < text.size(); ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return false;
  return true;
}

ROWKEEPER::ROWKEEPER(WS& sheet) : sheet_(sheet), row_(sheet.CurrentRow), column_(sheet.CurrentColumn) {}
ROWKEEPER::~ROWKEEPER() {
  if (row_ >= 1 && row_ <= sheet_.Rows) sheet_.GotoRow(row_);
  sheet_.CurrentColumn = column_;
}

}  // namespace formula

using namespace formula;

namespace {

int ColumnLetter(char c) { return ColumnLetterToNumber(c); }

// Evaluations nest (a cell value expands a reference that needs another
// cell's value); the depth bounds self-referring sheets.
int gValueDepth = 0;
// Cell values asked for inside another cell's value ({C} and {T} sum whole
// columns whose cells may sum again); a budget per outermost value keeps a
// sheet of such cells from running for ever.
long gValueBudget = 0;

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
bool TonnesUnit(WS& sheet, int row, const std::string_view* unit) {
  const std::string read = unit ? std::string() : row ? sheet.PeekCell(row, sheet.UNIT) : cells::Text(sheet, sheet.UNIT);
  const std::string_view text = unit ? *unit : std::string_view(read);
  // UpperText(text) == "T", without the copy.
  return text.size() == 1 && UpperChar(text[0]) == 'T';
}

int DecimalsOfCode(WS& sheet, int column) {
  char code = static_cast<char>(sheet.Parms.formatCode[column]);
  if (sheet.Project) return sheet.Project->DecimalPlaces(code);
  if (code >= '0' && code <= '9') return code - '0';
  return 2;
}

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

// Characters first..last (1-based, inclusive) of text; empty when first is
// beyond the end or last is before first.
std::string Characters(const std::string& text, long first, long last) {
  if (first < 1) first = 1;
  if (first > static_cast<long>(text.size()) || last < first) return std::string();
  long count = std::min<long>(last - first + 1, static_cast<long>(text.size()) - first + 1);
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(count));
}

}  // namespace

int ColumnLetterToNumber(char c) {
  if (c >= 'A' && c <= 'Z') return c - 64;
  if (c >= 'a' && c <= 'n') return c - 70;
  return 0;
}

char* WS::CellPtr(int column) {
  static char empty[1] = {0};
  std::vector<char>& buffer = Buffer();
  if (column == 0) return buffer.data();
  if (column < 0 || column > Parms.Columns() || buffer.empty()) {
    empty[0] = 0;
    return empty;
  }
  size_t offset = static_cast<size_t>(std::max<int>(Parms.start[column] - 1, 0));
  // The buffer is sized for the largest record; a cell outside it means the
  // parameters and the buffer disagree.
  assert(offset + static_cast<size_t>(std::max<int>(Parms.width[column], 1)) <= buffer.size());
  if (offset + static_cast<size_t>(std::max<int>(Parms.width[column], 1)) > buffer.size()) {
    empty[0] = 0;
    return empty;
  }
  return buffer.data() + offset;
}

namespace {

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

// The same, the decimals and width the column's.
inline bool ShownPlainDigits(WS& ws, int column, const PLAINDIGITS& read, double& value) {
  // Asked once per column and pass.
  const int known = ws.Pass.RowValuesOn && static_cast<size_t>(column) < ws.Pass.RowValues.size()
                        ? ws.Pass.RowValues[static_cast<size_t>(column)].Decimals
                        : -128;
  const int decimals = known != -128 ? known : DecimalsFor(ws, column);
  return ShownPlainDigitsIn(read, decimals, ws.Parms.width[column] - 1, value);
}

}  // namespace

bool WS::PlainShownValue(std::string_view text, int column, double& value) {
  if (!QuickPaths || column < 1 || column > Parms.Columns()) return false;
  PLAINDIGITS read;
  if (!ReadPlainDigits(text, read)) return false;
  if (Parms.formatAs[column] == 0) {
    value = read.value;
    return true;
  }
  // A quantity's decimals may follow its unit.
  if (UNIT && column == QTY) return false;
  return ShownPlainDigits(*this, column, read, value);
}

namespace formula {

bool PlainCellValue(WS& ws, int row, int column, std::string_view text, double& value, bool children) {
  if (gValueDepth != 0 || row == 0 || column < 1 || column > ws.Parms.Columns()) return false;
  if (!PlainNumberText(text) || (children && ws.FindOpenChild(row, column))) return false;
  if (ws.PlainShownValue(text, column, value)) return true;
  value = ws.ShownValue(ReadDecimalPrefix(text), column, row);
  return true;
}

bool KeptCellValue(WS& ws, int row, int column, std::string_view text, double& value) {
  if (row == ws.CurrentRow && !(ws.UNIT && column == ws.QTY))
    if (const RECALCSTATE::ROWVALUE* kept = KeptSlot(ws, column, text.size()); kept && KeptHit(ws, *kept, text, value))
      return true;
  return PlainCellValue(ws, row, column, text, value, false);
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

}  // namespace formula

namespace {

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

bool KeptPlainValue(WS& ws, int column, std::string_view text, double& value) {
  RECALCSTATE::ROWVALUE* kept = ws.UNIT && column == ws.QTY ? nullptr : KeptSlot(ws, column, text.size());
  if (kept && KeptHit(ws, *kept, text, value)) return true;
  if (!ws.PlainShownValue(text, column, value)) return false;
  if (kept) kept->Keep(ws.LoadedRecord, text, value, ws.Parms.formatAs[column] != 0);
  return true;
}

}  // namespace

namespace {

// A number text as a recalculation writes them, read in one pass: nothing,
// or an optional minus, one to nine whole digits, and a point with one to
// six decimals or none. False for any other text. Read as PlainShownValue
// reads it: the digits over an exact power of ten, correctly rounded.
struct WRITTENNUMBER {
  double read;   // signed; nothing reads 0
  int length;    // the sign and the whole digits, leading zeros too; 1 at least
  int fraction;  // decimals
};

[[gnu::always_inline]] inline bool ScanWrittenNumber(std::string_view text, WRITTENNUMBER& n) {
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p == end) {
    n = {0.0, 1, 0};
    return true;
  }
  const bool negative = *p == '-';
  p += negative;
  const char* const wholeFrom = p;
  uint64_t digits = 0;
  for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p) digits = digits * 10 + d;
  const ptrdiff_t whole = p - wholeFrom;
  ptrdiff_t fraction = 0;
  if (p != end) {
    if (*p != '.') return false;
    const char* const from = ++p;
    for (unsigned d; p != end && (d = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
      digits = digits * 10 + d;
    fraction = p - from;
    if (p != end || fraction == 0 || fraction > 6) return false;
  }
  if (whole == 0 || whole > 9) return false;
  static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  const double read = static_cast<double>(digits) / kTens[fraction];
  n = {negative ? -read : read, static_cast<int>(negative) + static_cast<int>(whole), static_cast<int>(fraction)};
  return true;
}

// What PlainShownValue asks of a column's number text, once per column: no
// rounding (decimals at most the column's) and every digit shown (length at
// most room). Unformatted columns take any; false for a column whose texts
// PlainShownValue never takes.
struct SHOWNASITIS {
  bool formatted = false;
  int decimals = 0, room = 0;
};

[[gnu::always_inline]] inline bool ShownAsItIs(WS& ws, int column, RECALCSTATE::ROWVALUE* kept, SHOWNASITIS& shown) {
  shown.formatted = ws.Parms.formatAs[column] != 0;
  if (!shown.formatted) return true;
  // A quantity's decimals may follow its unit.
  if (ws.UNIT && column == ws.QTY) return false;
  shown.decimals = kept && kept->Decimals != -128 ? kept->Decimals : DecimalsFor(ws, column);
  if (shown.decimals < 0 || shown.decimals > 9) return false;
  shown.room = ws.Parms.width[column] - 1 - (shown.decimals > 0 ? shown.decimals + 1 : 0);
  return true;
}

// PlainShownValue of a written number in its column, its error state and
// keeping as KeptPlainValue leaves them; false, and nothing done, when
// PlainShownValue would not take the text as it is.
[[gnu::always_inline]] inline bool TakeWrittenNumber(WS& ws, const SHOWNASITIS& shown, RECALCSTATE::ROWVALUE* kept,
                                                     std::string_view text, double& value) {
  WRITTENNUMBER n;
  if (!ScanWrittenNumber(text, n)) return false;
  if (shown.formatted) {
    if (n.fraction > shown.decimals || n.length > shown.room) return false;
    HelperError = kHelperOk;  // as the rounding's limit check leaves it
    value = n.read == 0 ? 0.0 : n.read;
  } else {
    value = n.read;
  }
  if (kept && text.size() <= sizeof(RECALCSTATE::ROWVALUE::Text))
    kept->Keep(ws.LoadedRecord, text, value, shown.formatted);
  return true;
}

// TakeWrittenNumber of the whole number text of v: a number of whole
// 1024ths below 10^9 has at most ten decimals and nine whole digits, which
// its text (ten decimals, trailing zeros dropped, one kept) shows exactly,
// so the text reads back as v itself and only where its point lies is
// needed. Any other v's text is read.
[[gnu::always_inline]] inline bool TakeWholeNumber(WS& ws, const SHOWNASITIS& shown, RECALCSTATE::ROWVALUE* kept,
                                                   std::string_view text, double v, double& value) {
  const double steps = std::fabs(v) * 1024.0;
  const size_t n = text.size();
  if (!(steps < 1024e9) || steps != static_cast<double>(static_cast<int64_t>(steps)) || n < 3)
    return TakeWrittenNumber(ws, shown, kept, text, value);
  // The point, from the end: ScanWrittenNumber takes one to six decimals.
  size_t dot = n - 2;
  while (dot > 0 && text[dot] != '.' && n - dot <= 7) --dot;
  if (text[dot] != '.' || n - dot > 7) return false;
  const int fraction = static_cast<int>(n - dot - 1);
  if (shown.formatted) {
    if (fraction > shown.decimals || static_cast<int>(dot) > shown.room) return false;
    HelperError = kHelperOk;  // as the rounding's limit check leaves it
    value = v == 0 ? 0.0 : v;
  } else {
    value = v;
  }
  if (kept && n <= sizeof(RECALCSTATE::ROWVALUE::Text)) kept->Keep(ws.LoadedRecord, text, value, shown.formatted);
  return true;
}

// The column's kept value slot while a recalculation works on the loaded
// row, for texts that fit it (KeptPlainValue's).
inline RECALCSTATE::ROWVALUE* KeptSlot(WS& ws, int column) {
  return ws.Pass.RowValuesOn && ws.LoadedRecord && static_cast<size_t>(column) < ws.Pass.RowValues.size() &&
                 !(ws.UNIT && column == ws.QTY)
             ? &ws.Pass.RowValues[static_cast<size_t>(column)]
             : nullptr;
}

[[gnu::always_inline]] inline bool KeptHit(const WS& ws, const RECALCSTATE::ROWVALUE* kept, std::string_view text) {
  return kept && text.size() <= sizeof(RECALCSTATE::ROWVALUE::Text) && kept->Record == ws.LoadedRecord &&
         kept->Length == text.size() && shortbytes::Same(kept->Text, text.data(), text.size());
}

// KeptPlainValue, the usual texts read here: a recalculation reads back
// every number it writes.
bool WrittenNumberValue(WS& ws, int column, std::string_view text, double& value, const double* whole) {
  RECALCSTATE::ROWVALUE* kept = KeptSlot(ws, column);
  if (KeptHit(ws, kept, text)) {
    if (kept->Touched) HelperError = kHelperOk;
    value = kept->Value;
    return true;
  }
  SHOWNASITIS shown;
  if (WS::QuickPaths && column >= 1 && column <= ws.Parms.Columns() && ShownAsItIs(ws, column, kept, shown) &&
      (whole ? TakeWholeNumber(ws, shown, kept, text, *whole, value) : TakeWrittenNumber(ws, shown, kept, text, value)))
    return true;
  return KeptPlainValue(ws, column, text, value);
}

// No workup open at all: most sheets, most of the time.
inline bool NoChildren(const WS& ws) {
  static_assert(WS::kChildSlots == 10);
  const auto& c = ws.Children;
  return !(reinterpret_cast<uintptr_t>(c[0]) | reinterpret_cast<uintptr_t>(c[1]) | reinterpret_cast<uintptr_t>(c[2]) |
           reinterpret_cast<uintptr_t>(c[3]) | reinterpret_cast<uintptr_t>(c[4]) | reinterpret_cast<uintptr_t>(c[5]) |
           reinterpret_cast<uintptr_t>(c[6]) | reinterpret_cast<uintptr_t>(c[7]) | reinterpret_cast<uintptr_t>(c[8]) |
           reinterpret_cast<uintptr_t>(c[9]));
}

}  // namespace

bool WS::WrittenPlainValue(int row, int column, std::string_view text, int* open, double& value, const double* whole) {
  // (The plain reading takes only a plain number's text.)
  if (gValueDepth != 0 || row != CurrentRow || !LoadedRecord || LoadedRecord != CurrentRecord) return false;
  int found = open && QuickPaths ? *open : -1;
  if (found < 0) found = !NoChildren(*this) && FindOpenChild(row, column) ? 1 : 0;
  if (open) *open = found;
  return !found && WrittenNumberValue(*this, column, text, value, whole);
}

double WS::WrittenCellValue(int row, int column, std::string_view text, int* open) {
  // The plain case of CellValue, its text known; the value is kept for the
  // row's other readers.
  double value = 0;
  if (WrittenPlainValue(row, column, text, open, value)) return value;
  return CellValue(row, column);
}

bool WS::WrittenChange(int row, int column, std::string_view old, std::string_view text, double& change,
                       const double* whole) {
  if (!QuickPaths || row != CurrentRow || !LoadedRecord || LoadedRecord != CurrentRecord) return false;
  if (column < 1 || column > Parms.Columns()) return false;
  return LoadedRowChange(column, old, text, change, whole);
}

bool WS::LoadedRowChange(int column, std::string_view old, std::string_view text, double& change, const double* whole) {
  if (gValueDepth != 0 || (!NoChildren(*this) && FindOpenChild(CurrentRow, column))) return false;
  RECALCSTATE::ROWVALUE* kept = KeptSlot(*this, column);
  SHOWNASITIS shown;
  if (!ShownAsItIs(*this, column, kept, shown)) return false;
  // The old value's error state comes first, as it would. Its keeping is
  // left to the new text's, which takes the same slot.
  double before = 0;
  if (KeptHit(*this, kept, old)) {
    if (kept->Touched) HelperError = kHelperOk;
    before = kept->Value;
  } else if (!TakeWrittenNumber(*this, shown, text.size() <= sizeof(RECALCSTATE::ROWVALUE::Text) ? nullptr : kept, old,
                                before) &&
             !KeptPlainValue(*this, column, old, before)) {
    return false;
  }
  double after = 0;
  if (!(whole ? TakeWholeNumber(*this, shown, kept, text, *whole, after)
              : TakeWrittenNumber(*this, shown, kept, text, after)))
    return false;
  change = -before;
  change += after;
  return true;
}

double WS::CellValue(int row, int column) {
  if (row == 0 || column == 0) return 0;
  if (column < 0 || column > Parms.Columns()) return 0;
  if (gValueDepth >= kMaxValueDepth) return 0;
  const bool outermost = gValueDepth == 0;
  if (outermost) gValueBudget = kNestedValueBudget;
  else if (--gValueBudget < 0) return 0;
  ++gValueDepth;
  double v = 0;
  std::string_view loaded;
  if (WS* child = FindOpenChild(row, column)) {
    int kind = Parms.workup[column];
    if ((kind == 1 || kind == 5) && child->QTY) v = child->ColumnTotal(child->QTY);
    else if ((kind == 2 || kind == 6) && child->COST) v = child->ColumnTotal(child->COST);
  } else if (row == CurrentRow && LoadedRecord == CurrentRecord && LoadedRecord &&
             (loaded = CurrentCellView(column), PlainNumberText(loaded))) {
    // A plain number of the loaded row: what the evaluator would make of it.
    const std::string_view text = loaded;
    // Kept for the row while a recalculation works on it; a quantity's
    // value also reads its unit, so it is not kept.
    RECALCSTATE::ROWVALUE* kept = Pass.RowValuesOn && outermost &&
                                          static_cast<size_t>(column) < Pass.RowValues.size() &&
                                          text.size() <= sizeof(RECALCSTATE::ROWVALUE::Text) && !(UNIT && column == QTY)
                                      ? &Pass.RowValues[static_cast<size_t>(column)]
                                      : nullptr;
    if (kept && kept->Record == LoadedRecord && kept->Length == text.size() && SameText(kept->Text, text)) {
      --gValueDepth;
      if (kept->Touched) HelperError = kHelperOk;
      return kept->Value;
    }
    double plain = 0;
    if (PlainShownValue(text, column, plain)) {
      --gValueDepth;
      // The plain reading sets the error state only for a number column.
      if (kept) kept->Keep(LoadedRecord, text, plain, Parms.formatAs[column] != 0);
      return plain;
    }
    v = ReadDecimalPrefix(text);
    if (kept) {
      --gValueDepth;
      // A mark no helper sets tells whether the reckoning set the error
      // state; one that beeped (too large) is not kept.
      constexpr int kUntouched = -32768;
      const int before = HelperError;
      HelperError = kUntouched;
      const double shown = ShownValue(v, column, row);
      const bool touched = HelperError != kUntouched;
      if (!touched) HelperError = before;
      if (!touched || HelperError == kHelperOk) kept->Keep(LoadedRecord, text, shown, touched);
      return shown;
    }
  } else {
    std::string text = PeekCell(row, column);
    if (cells::IsLink(text)) {
      v = LinkCellValue(text.c_str() + 1, column, row);
    } else {
      ExpandReferences('{', text, column, row);
      v = EvaluateExpression(text, nullptr);
    }
  }
  --gValueDepth;
  assert(gValueDepth >= 0);
  assert(!outermost || gValueDepth == 0);
  return ShownValue(v, column, row);
}

namespace {

// WS::StagedCellValue, with the number the text gave before its column's
// form was applied.
bool StagedValue(WS& ws, const char* image, size_t size, int row, int column, double& raw, double& value) {
  value = raw = 0;
  if (row == 0 || column == 0) return true;
  if (column < 0 || column > ws.Parms.Columns()) return true;
  // Inside another value the budget and depth would count this one too.
  if (gValueDepth != 0 || ws.FindOpenChild(row, column)) return false;
  const std::string_view text = ws.ImageCellView(image, size, column);
  if (PlainNumberText(text)) {
    raw = ReadDecimalPrefix(text);
  } else {
    // A link reads its sheet, a reference other cells and rows: with the
    // row not yet in the file they could differ.
    if (cells::IsLink(text) || text.find('{') != std::string_view::npos) return false;
    raw = EvaluateExpression(text, nullptr);
  }
  // Only a quantity's value reads its unit.
  const std::string_view unit =
      ws.UNIT && column == ws.QTY ? ws.ImageCellView(image, size, ws.UNIT) : std::string_view();
  value = ws.ShownValue(raw, column, row, &unit);
  return true;
}

}  // namespace

bool WS::StagedCellValue(const char* image, size_t size, int row, int column, double& value) {
  double raw = 0;
  return StagedValue(*this, image, size, row, column, raw, value);
}

bool STAGEDVALUES::Value(const char* image, size_t size, int row, int column, double& value) {
  WS& ws = sheet_;
  if (row == 0 || column < 1 || column > ws.Parms.Columns() || gValueDepth != 0 || ws.FindOpenChild(row, column))
    return ws.StagedCellValue(image, size, row, column, value);
  // The key: the column, the text and, for a quantity, its unit.
  char key[kKeyRoom];
  size_t length = 0;
  auto add = [&](std::string_view part) {
    if (length + part.size() > kKeyRoom) return false;
    if (!part.empty()) std::memcpy(key + length, part.data(), part.size());
    length += part.size();
    return true;
  };
  const char columnBytes[2] = {static_cast<char>(column & 0xff), static_cast<char>(column >> 8)};
  bool kept = add(std::string_view(columnBytes, 2)) && add(ws.ImageCellView(image, size, column));
  if (kept && ws.UNIT && column == ws.QTY)
    kept = add(std::string_view("", 1)) && add(ws.ImageCellView(image, size, ws.UNIT));
  SLOT* slot = nullptr;
  if (kept) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<unsigned char>(key[i])) * 1099511628211ull;
    if (slots_.empty()) slots_.resize(kSlots);
    slot = &slots_[hash & (kSlots - 1)];
    if (slot->Length == length && std::memcmp(slot->Key, key, length) == 0) {
      value = slot->Value;
      if (slot->Touched) HelperError = slot->Error;
      return true;
    }
  }
  // A mark no helper sets tells whether the reckoning set the error state.
  constexpr int kUntouched = -32768;
  const int before = HelperError;
  HelperError = kUntouched;
  double raw = 0;
  const bool known = StagedValue(ws, image, size, row, column, raw, value);
  const bool touched = HelperError != kUntouched;
  if (!touched) HelperError = before;
  // Far below the number limit no step of the reckoning beeps.
  if (slot && known && std::fabs(raw) < 1e10) {
    slot->Length = static_cast<unsigned char>(length);
    std::memcpy(slot->Key, key, length);
    slot->Value = value;
    slot->Error = HelperError;
    slot->Touched = touched;
  }
  return known;
}

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// Below this a scaled value and its halves are exact doubles.
constexpr double kScaledLimit = 4e15;

// The whole number that printing |x| with `decimals` decimals shows as its
// digits: the exact binary value times the power of ten, rounded to nearest
// and ties to even. The product in doubles is within 0.75 of it; fma, with
// its single rounding, gives the sign of the exact product minus a half
// step and so decides. False when the product is too large for this.
bool PrintedDigits(double x, int decimals, uint64_t& digits) {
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
double PrintedValue(bool negative, uint64_t digits, int decimals) {
  const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
  return negative ? -value : value;
}

int DigitCount(uint64_t n) {
  int count = 1;
  while (n >= 10) n /= 10, ++count;
  return count;
}

}  // namespace

namespace formula {

// Two decimal digits at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void TwoDigits(char* p, uint32_t v) { std::memcpy(p, kDigitPairs + 2 * v, 2); }

// v below 100,000 as exactly five digits.
inline void FiveDigits(char* p, uint32_t v) {
  p[0] = static_cast<char>('0' + v / 10000);
  v %= 10000;
  TwoDigits(p + 1, v / 100);
  TwoDigits(p + 3, v % 100);
}

// The point and the ten decimals of fraction (below 10^10) from p on,
// trailing zeros dropped, one kept; the text's length from out.
inline size_t DecimalsInto(char* p, uint64_t fraction, const char* out) {
  *p++ = '.';
  if (fraction == 0) {
    *p++ = '0';
  } else {
    // The first five are not all zeros when the last five are.
    const uint32_t last = static_cast<uint32_t>(fraction % 100000);
    FiveDigits(p, static_cast<uint32_t>(fraction / 100000));
    if (last) FiveDigits(p + 5, last);
    p += last ? 10 : 5;
    while (p[-1] == '0') --p;
  }
  *p = '\0';
  return static_cast<size_t>(p - out);
}

// QuickNumberTextInto's text of whole (below 400,000) and ten decimals.
[[gnu::always_inline]] inline size_t WholeAndDecimalsInto(bool negative, uint32_t whole, uint64_t fraction, char* out) {
  HelperError = kHelperOk;  // as FormatNumber leaves it
  char* p = out;
  if (negative) *p++ = '-';
  // At most six digits below 400,000.
  const int count = whole >= 100000  ? 6
                    : whole >= 10000 ? 5
                    : whole >= 1000  ? 4
                    : whole >= 100   ? 3
                    : whole >= 10    ? 2
                                     : 1;
  char* const wholeEnd = p + count;
  char* q = wholeEnd;
  while (whole >= 100) {
    q -= 2;
    TwoDigits(q, whole % 100);
    whole /= 100;
  }
  if (whole >= 10) TwoDigits(q - 2, whole);
  else q[-1] = static_cast<char>('0' + whole);
  p = wholeEnd;
  return DecimalsInto(p, fraction, out);
}

// QuickNumberTextInto of a number of whole 1024ths (whole numbers, halves,
// quarters...): at most ten decimals, all exact, so its digits are whole
// arithmetic. 0 for any other number.
[[gnu::always_inline]] inline size_t StepsTextInto(double x, char* out, int64_t& whole1024) {
  const double ax = std::fabs(x);
  if (!(ax < 4e5)) return 0;
  // Scaling by 1024 is exact and stays below 2^29.
  const double steps = ax * 1024.0;
  whole1024 = static_cast<int64_t>(steps);
  if (static_cast<double>(whole1024) != steps) {
    whole1024 = -1;
    return 0;
  }
  return WholeAndDecimalsInto(std::signbit(x), static_cast<uint32_t>(whole1024 >> 10),
                              static_cast<uint64_t>(whole1024 & 1023) * 9765625ull,  // 10^10 / 1024
                              out);
}

// FormatNumber's text, from the printed digits where the scaled value is an
// exact double: ten decimals, trailing zeros dropped, one kept. Written
// into out (room for 20 bytes); 0 for a number left to the printing.
inline size_t QuickNumberTextInto(double x, char* out) {
  int64_t steps = -1;
  if (const size_t n = StepsTextInto(x, out, steps)) return n;
  if (!(std::fabs(x) < 4e5)) return 0;
  uint64_t digits = 0;
  if (!PrintedDigits(x, 10, digits)) return 0;
  const uint64_t scale = 10000000000ull;
  return WholeAndDecimalsInto(std::signbit(x), static_cast<uint32_t>(digits / scale), digits % scale, out);
}

// FormatNumber's text of a number of whole 1024ths up to the bound
// (totals and sums grow past 400,000): its ten decimals are exact, so
// printing them rounds nothing. 0 for any other number.
size_t BinaryFractionText(double x, char* out) {
  const double steps = std::fabs(x) * 1024.0;
  if (!(steps < 1.1e16)) return 0;
  const uint64_t whole1024 = static_cast<uint64_t>(steps);
  if (static_cast<double>(whole1024) != steps) return 0;
  HelperError = kHelperOk;
  uint64_t whole = whole1024 >> 10;
  const uint64_t fraction = (whole1024 & 1023) * 9765625ull;  // 10^10 / 1024
  char* p = out;
  if (std::signbit(x)) *p++ = '-';
  char reversed[24];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  while (count) *p++ = reversed[--count];
  return DecimalsInto(p, fraction, out);
}

bool QuickNumberText(double x, std::string& text) {
  char out[kNumberTextRoom];
  const size_t n = QuickNumberTextInto(x, out);
  if (!n) return false;
  text.assign(out, n);
  return true;
}

}  // namespace formula

// ShownValue's steps on the numbers themselves, where the printed digits
// fit an exact double: the same texts would be printed and read back.
bool WS::QuickShownValue(double v, bool formatted, int column, int row, double& shown,
                         const std::string_view* unitText) {
  uint64_t digits = 0;
  if (!PrintedDigits(v, 6, digits)) return false;
  double value = PrintedValue(std::signbit(v), digits, 6);
  if (!formatted) {
    shown = value;
    return true;
  }
  int decimals = DecimalsFor(*this, column);
  if (decimals < 0 || decimals > 9) return false;
  if (UNIT && column == QTY) {
    // FormatForColumn's quantity rule: a unit of "T" shows at least two
    // decimals, and an estimate's quantity is first rounded half up and
    // printed again with six.
    if (TonnesUnit(*this, row, unitText)) decimals = std::max(decimals, 2);
    if (Kind == WSK_ESTIMATE) {
      double y = value + 0.49 / std::pow(10.0, decimals);
      if (!(y <= 99999999999.0) || !(std::fabs(y) * kPowersOfTen[decimals] < kScaledLimit)) return false;
      CheckNumberLimit(y);  // within the limit: no beep
      if (!PrintedDigits(y, decimals, digits)) return false;
      const double rounded = PrintedValue(std::signbit(y), digits, decimals);
      if (!PrintedDigits(rounded, 6, digits)) return false;
      value = PrintedValue(std::signbit(rounded), digits, 6);
    }
  }
  // A value past the limit beeps and shows nothing; checked last so that
  // nothing beeps before the general path is chosen.
  if (value <= 99999999999.0 && !(std::fabs(value) * kPowersOfTen[decimals] < kScaledLimit)) return false;
  double x = value;
  CheckNumberLimit(x);
  if (HelperError == kHelperTooLarge) {
    shown = 0;
    return true;
  }
  if (!PrintedDigits(x, decimals, digits) || digits >= 1000000000000000ull) return false;
  if (digits == 0) {
    shown = 0;
    return true;
  }
  // The text of the rounded value has these digits again; its width is cut
  // to the column's, decimals first, and a whole part too wide is "OVF".
  const bool negative = std::signbit(x);
  const uint64_t whole = digits / static_cast<uint64_t>(kPowersOfTen[decimals]);
  const int wholeLength = (negative ? 1 : 0) + DigitCount(whole);
  const int length = wholeLength + (decimals > 0 ? decimals + 1 : 0);
  const int fit = Parms.width[column] - 1;
  if (length <= fit) {
    shown = PrintedValue(negative, digits, decimals);
    return true;
  }
  if (fit < 1 || wholeLength > fit) {
    shown = 0;
    return true;
  }
  const int kept = std::max(0, fit - wholeLength - 1);
  const uint64_t cut = digits / static_cast<uint64_t>(kPowersOfTen[decimals - kept]);
  shown = PrintedValue(negative, cut, kept);
  return true;
}

double WS::ShownValue(double v, int column, int row, const std::string_view* unit) {
  // The value as FormatForColumn(Fixed(v)) would print it and ReadNumber
  // read it back.
  {
    const bool formatted = column >= 1 && column <= Parms.Columns() && Parms.formatAs[column] != 0;
    double shown = 0;
    if (std::isfinite(v) && QuickShownValue(v, formatted, column, row, shown, unit)) return shown;
  }
  // The value as FormatForColumn(Fixed(v)) would print it and ReadNumber
  // read it back, step for step, in stack buffers. The rare forms (a
  // quantity with its unit's rule, a value no buffer holds) take the text
  // path itself.
  const bool formatted = column >= 1 && column <= Parms.Columns() && Parms.formatAs[column] != 0;
  if (!std::isfinite(v) || (formatted && UNIT && column == QTY))
    return ReadNumber(FormatForColumn(Fixed(v), column, 0, row, unit));
  char text[480];
  auto res = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 6);
  if (res.ec != std::errc()) return ReadNumber(FormatForColumn(Fixed(v), column, 0, row, unit));
  const double value = ReadDecimalPrefix(std::string_view(text, static_cast<size_t>(res.ptr - text)));
  if (!formatted) return value;
  const int decimals = DecimalsFor(*this, column);
  if (decimals < 0) return ReadNumber(FormatForColumn(Fixed(v), column, 0, row, unit));
  // Rounding as RoundNumber does, its limit (and beep) included: "OVF".
  double x = value;
  CheckNumberLimit(x);
  if (HelperError == kHelperTooLarge) return 0;
  res = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return ReadNumber(FormatForColumn(Fixed(v), column, 0, row, unit));
  x = ReadDecimalPrefix(std::string_view(text, static_cast<size_t>(res.ptr - text)));
  if (x == 0.0) return 0;
  res = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return ReadNumber(FormatForColumn(Fixed(v), column, 0, row, unit));
  size_t length = static_cast<size_t>(res.ptr - text);
  const int fit = Parms.width[column] - 1;
  if (static_cast<int>(length) > fit) {
    // Only decimals are cut; a whole part too wide shows "OVF".
    const char* dot = static_cast<const char*>(std::memchr(text, '.', length));
    const size_t whole = dot ? static_cast<size_t>(dot - text) : length;
    if (fit < 1 || static_cast<int>(whole) > fit) return 0;
    length = static_cast<size_t>(fit);
  }
  return ReadDecimalPrefix(std::string_view(text, length));
}

// ---- reference expansion ----
// One step of an expansion at a marker: the text replaced there (the scan
// looks again at the same place), the marker passed over, or the end.
namespace {

enum class STEP { kReplaced, kPassed, kStop };

// "@NAME(...)": the function's result in place of the call, which runs to
// the bracket that closes its first one (or to the end of the text).
STEP ExpandFunctionCall(WS& ws, std::string& text, size_t pos, int row) {
  ws.GotoRow(row);
  int depth = 0;
  size_t end = text.size();
  for (size_t i = pos + 1; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    else if (text[i] == ')' && --depth == 0) {
      end = i + 1;
      break;
    }
  }
  std::string result = ws.EvaluateFunction(text.substr(pos, end - pos));
  text.replace(pos, end - pos, result);
  return STEP::kReplaced;
}

// "[c:first:last]": characters first to last of column c's text in the row
// (column by number; first defaults to 1, last to the record length).
STEP ExpandCellSubstring(WS& ws, std::string& text, size_t pos, int row) {
  size_t close = text.find(']', pos + 1);
  if (close == std::string::npos) return STEP::kStop;
  std::string inner = text.substr(pos + 1, close - pos - 1);
  int c = ReadInt(inner);
  long first = 1, last = ws.Parms.recordLength;
  size_t colon1 = inner.find(':');
  if (colon1 != std::string::npos) {
    size_t colon2 = inner.find(':', colon1 + 1);
    std::string s = inner.substr(colon1 + 1, colon2 == std::string::npos ? std::string::npos
                                                                           : colon2 - colon1 - 1);
    if (!s.empty()) first = ReadInt(s);
    if (colon2 != std::string::npos) last = ReadInt(inner.substr(colon2 + 1));
  }
  std::string cell = ws.PeekCell(row, c);
  text.replace(pos, close - pos + 1, Characters(cell, first, last));
  return STEP::kReplaced;
}

// The one-letter sheet values: {B} the bill item's quantity (the estimate
// sheet above), {Q} the parent's quantity, {G} the gross floor area, {C} and
// {T} the COST and the current column summed over the rows above row.
// False when there is no such parent.
bool SheetValue(WS& ws, char letter, int row, std::string& value) {
  if (letter == 'B' || letter == 'Q') {
    WS* below = &ws;
    WS* parent = ws.Parent;
    if (letter == 'B')
      while (parent && parent->Kind != WSK_ESTIMATE) {
        below = parent;
        parent = parent->Parent;
      }
    if (!parent) return false;
    value = NumberText(parent->CellValue(below->ParentRow, parent->QTY));
  } else if (letter == 'G') {
    value = NumberText(FormulaServices().GrossFloorArea(ws));
  } else {
    int sumColumn = letter == 'C' ? ws.COST : ws.CurrentColumn;
    double sum = 0;
    for (int r = 1; r < row; ++r) sum += ws.CellValue(r, sumColumn);
    value = Fixed(sum);
  }
  return true;
}

// "{name}": a variable of the formula services, a sheet value, or
// "{text:first:last}" characters of the text itself; anything else is
// passed over. A longer name starting with a sheet value's letter, or a
// sheet value that cannot be had, empties the whole text.
STEP ExpandBrace(WS& ws, std::string& text, size_t& pos, int row) {
  size_t close = text.find('}', pos + 1);
  if (close == std::string::npos) return STEP::kStop;
  std::string name = text.substr(pos + 1, close - pos - 1);
  std::string value;
  if (FormulaServices().Variable(ws, name, value)) {
    text.replace(pos, close - pos + 1, value);
    return STEP::kReplaced;
  }
  char first = name.empty() ? 0 : name[0];
  if (first == 'B' || first == 'Q' || first == 'G' || first == 'C' || first == 'T') {
    if (name.size() != 1 || !SheetValue(ws, first, row, value)) {
      text.clear();
      return STEP::kStop;
    }
    text.replace(pos, close - pos + 1, value);
    return STEP::kReplaced;
  }
  size_t colon1 = name.find(':');
  if (colon1 == std::string::npos) {
    pos = close + 1;
    return STEP::kPassed;
  }
  std::string body = name.substr(0, colon1);
  std::string rest = name.substr(colon1 + 1);
  size_t colon2 = rest.find(':');
  std::string a = rest.substr(0, colon2);
  long from = a.empty() ? 1 : ReadInt(a);
  long to = static_cast<long>(body.size());
  if (colon2 != std::string::npos && colon2 + 1 < rest.size()) to = ReadInt(rest.substr(colon2 + 1));
  text.replace(pos, close - pos + 1, Characters(body, from, to));
  return STEP::kReplaced;
}

}  // namespace

void WS::ExpandReferences(char marker, std::string& text, int column, int row) {
  (void)column;
  size_t pos = 0;
  int replacements = 0;
  while ((pos = text.find(marker, pos)) != std::string::npos) {
    if (++replacements > kMaxReplacements || text.size() > kMaxExpandedLength) return;
    STEP step = marker == '@'   ? ExpandFunctionCall(*this, text, pos, row)
                : marker == '[' ? ExpandCellSubstring(*this, text, pos, row)
                                : ExpandBrace(*this, text, pos, row);
    if (step == STEP::kStop) return;
  }
}

double WS::EvaluateText(const std::string& text) {
  if (!text.empty() && text[0] == '@') return ReadNumber(EvaluateFunction(text));
  return EvaluateExpression(text, nullptr);
}

// ---- column formulas ----
// A column formula is read in passes, in this order: "{...}" references and
// variables (ExpandReferences), column ranges "X~Y", "@" functions, then one
// scan that replaces quoted texts, escapes, letter references, substrings
// "[X:first:last]" and "{r,c}" references (a "^" hands the formula to the
// directive form); then the backslash escapes become character codes, and the
// result is a target form ">", a conditional "?" or an expression.
namespace {

// "X~Y": the sum of the leading numbers of the row's cells X to Y.
void ExpandColumnRanges(WS& ws, std::string& work, int row) {
  for (size_t tilde; (tilde = work.find('~')) != std::string::npos;) {
    size_t from = tilde > 0 ? tilde - 1 : tilde;
    size_t to = std::min(tilde + 2, work.size());
    int x = tilde > 0 ? ColumnLetter(work[tilde - 1]) : 0;
    int y = tilde + 1 < work.size() ? ColumnLetter(work[tilde + 1]) : 0;
    double sum = 0;
    for (int c = std::max(x, 1); c <= y && c <= ws.Parms.Columns(); ++c) sum += ReadNumber(ws.PeekCell(row, c));
    work.replace(from, to - from, Fixed(sum));
  }
}

// A letter: column c's text as its column shows it, cut at its ";" (its
// own "{...}" expanded; a link gives its value).
std::string LetterReference(WS& ws, int c, int row) {
  std::string cell = ws.PeekCell(row, c);
  ws.ExpandReferences('{', cell, c, row);
  if (cell.empty()) cell = "0";
  else if (cells::IsLink(cell)) cell = NumberText(ws.CellValue(row, c));
  size_t semi = cell.find(';');
  if (semi != std::string::npos) cell.erase(semi);
  cell = ws.FormatForColumn(cell, c, 0, row);
  return cell.empty() ? "0" : cell;
}

// "[X:first:last]" at i: characters of column X's text. False without "]".
bool Substring(WS& ws, const std::string& work, size_t& i, int row, std::string& out) {
  size_t close = work.find(']', i);
  if (close == std::string::npos) return false;
  std::string inner = work.substr(i + 2, close - i - 2);
  std::string cell = ws.PeekCell(row, ColumnLetter(work[i + 1]));
  long first = 1, last = static_cast<long>(cell.size());
  size_t colon1 = inner.find(':');
  if (colon1 != std::string::npos) {
    size_t colon2 = inner.find(':', colon1 + 1);
    first = ReadInt(inner.substr(colon1 + 1, colon2 == std::string::npos ? std::string::npos
                                                                          : colon2 - colon1 - 1));
    if (colon2 != std::string::npos) {
      long e = ReadInt(inner.substr(colon2 + 1));
      if (e > 0 && e <= last) last = e;
    }
  }
  out += Characters(cell, first, last);
  i = close;
  return true;
}

// "{r,c}" at i: the raw text of another cell up to its "!"; "." and "+n"/"-n"
// are relative to this cell; row 0 (not relative) is the column total.
// False without "}" or ",".
bool RowColumnReference(WS& ws, const std::string& work, size_t& i, int column, int row, std::string& out) {
  size_t close = work.find('}', i);
  size_t comma = work.find(',', i);
  if (close == std::string::npos || comma == std::string::npos || comma > close) return false;
  std::string r = work.substr(i + 1, comma - i - 1);
  std::string c = work.substr(comma + 1, close - comma - 1);
  auto relative = [](const std::string& t, int base, int& result) {
    if (t == ".") {
      result = base;
      return true;
    }
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
      result = base + ReadInt(t);
      return true;
    }
    return false;
  };
  int targetColumn = 0;
  if (!relative(c, column, targetColumn)) {
    if (c.size() == 1 && ColumnLetter(c[0])) targetColumn = ColumnLetter(c[0]);
    else targetColumn = ReadInt(c);
  }
  int targetRow = 0;
  if (!relative(r, row, targetRow)) targetRow = ReadInt(r);
  if (r != "." && !(r.size() && (r[0] == '+' || r[0] == '-')) && targetRow == 0) {
    double total = targetColumn >= 1 && targetColumn <= ws.Parms.Columns() ? ws.Totals[targetColumn] : 0.0;
    out += Fixed(total);
  } else {
    std::string cell = ws.PeekCell(targetRow, targetColumn);
    size_t bang = cell.find('!');
    if (bang != std::string::npos) cell.erase(bang);
    out += cell.empty() ? "0" : cell;
  }
  i = close;
  return true;
}

// What the scan made of a formula.
enum class SCAN { kExpression, kMalformed, kDirective };

// The left-to-right scan over the formula after its expansions.
SCAN ScanReferences(WS& ws, const std::string& work, int column, int row, std::string& expr) {
  for (size_t i = 0; i < work.size(); ++i) {
    char ch = work[i];
    if (ch == '\'') {  // 'text; stands as it is
      size_t end = work.find(';', i + 1);
      if (end == std::string::npos) end = work.size();
      expr.append(work, i + 1, end - i - 1);
      i = end - 1;
      continue;
    }
    if (ch == '\\' && i + 1 < work.size()) {
      // An escaped character stands for its code (below), so "\A" is 65 and
      // not column A; renumbering columns leaves it alone for the same reason.
      expr.append(work, i, 2);
      ++i;
      continue;
    }
    if (int c = ColumnLetter(ch)) {
      expr += LetterReference(ws, c, row);
      continue;
    }
    if (ch == '[' && i + 1 < work.size() && ColumnLetter(work[i + 1])) {
      if (!Substring(ws, work, i, row, expr)) return SCAN::kMalformed;
      continue;
    }
    if (ch == '{') {
      if (!RowColumnReference(ws, work, i, column, row, expr)) return SCAN::kMalformed;
      continue;
    }
    if (ch == '^') return SCAN::kDirective;
    expr.push_back(ch);
  }
  return SCAN::kExpression;
}

// Backslash escapes: "\c" becomes the character's code, everywhere.
void ReplaceEscapes(std::string& expr) {
  for (size_t b; (b = expr.find('\\')) != std::string::npos;) {
    if (b + 1 >= expr.size()) {
      expr.replace(b, 1, "0");
      continue;
    }
    std::string pair = expr.substr(b, 2);
    std::string code = std::to_string(static_cast<unsigned char>(pair[1]));
    for (size_t at = 0; (at = expr.find(pair, at)) != std::string::npos; at += code.size())
      expr.replace(at, 2, code);
  }
}

// ">n,expression": the expression's value written into column n; 0.
double TargetForm(WS& ws, const std::string& expr, int row) {
  int target = ReadInt(std::string_view(expr).substr(1));
  if (target < 1 || target > ws.Parms.Columns()) return 0;
  ws.GotoRow(row);
  size_t comma = expr.find(',');
  double v = EvaluateExpression(
      comma == std::string::npos ? std::string_view() : std::string_view(expr).substr(comma + 1), nullptr);
  ws.SetCellText(NumberText(v).c_str(), row, target);
  return 0;
}

// "?condition;then;else": "#" is true when the column named third in the
// stored formula was the last typed; "a==b" compares texts, "a=b" the
// characters around "=", anything else is evaluated. Sets ConditionalText.
double ConditionalForm(WS& ws, const std::string& stored, const std::string& expr, int column, int row) {
  std::string body = expr.substr(1);
  size_t semi = body.find(';');
  std::string condition = body.substr(0, semi);
  std::string rest = semi == std::string::npos ? std::string() : body.substr(semi + 1);
  size_t semi2 = rest.find(';');
  std::string thenPart = rest.substr(0, semi2);
  std::string elsePart = semi2 == std::string::npos ? std::string() : rest.substr(semi2 + 1);
  bool truth;
  size_t eq = condition.find('=');
  size_t eqeq = condition.find("==");
  if (!condition.empty() && condition[0] == '#') {
    int named = stored.size() > 2 ? ColumnLetter(stored[2]) : 0;
    truth = ws.Window && named && FormulaServices().LastTypedColumn(ws) == named;
  } else if (eqeq != std::string::npos) {
    truth = condition.substr(0, eqeq) == condition.substr(eqeq + 2);
  } else if (eq == 0) {
    truth = condition == "=";
  } else if (eq != std::string::npos) {
    char after = eq + 1 < condition.size() ? condition[eq + 1] : 0;
    truth = condition[eq - 1] == after;
  } else {
    truth = ws.EvaluateText(condition) != 0;
  }
  double v;
  if (truth || !elsePart.empty()) {
    v = ws.EvaluateText(truth ? thenPart : elsePart);
    ws.ConditionalText = v == 0 ? std::string() : NumberText(v);
  } else {
    ws.ConditionalText = ws.PeekCell(row, column);
    v = ReadNumber(ws.ConditionalText);
  }
  return v;
}

}  // namespace

double WS::EvaluateColumnFormula(int column, int row) {
  if (column < 1 || column > Parms.Columns()) return 0;
  FORMULAGUARD guard(*this);
  const std::string stored(Parms.formula[column], strnlen(Parms.formula[column], PARMS::kFormulaSize - 1));
  std::string work = stored;
  ExpandReferences('{', work, column, row);
  GotoRow(row);
  ExpandColumnRanges(*this, work, row);
  ExpandReferences('@', work, column, row);

  std::string expr;
  switch (ScanReferences(*this, work, column, row, expr)) {
    case SCAN::kMalformed:
      return 0;
    case SCAN::kDirective:
      return DirectiveFormula(column, row);
    case SCAN::kExpression:
      break;
  }
  ReplaceEscapes(expr);

  // A formula that starts with "[" keeps what it built as the cell's text.
  if (!stored.empty() && stored[0] == '[') SetCellText(expr.c_str(), row, column);

  if (!expr.empty() && expr[0] == '>') return TargetForm(*this, expr, row);
  if (!expr.empty() && expr[0] == '?') return ConditionalForm(*this, stored, expr, column, row);
  if (!expr.empty() && expr.back() == '!') expr.pop_back();
  return EvaluateExpression(expr, nullptr);
}

// ---- column formulas read once per pass ----
// Each step below stands for a step of EvaluateColumnFormula and the
// functions it calls, in the same order, on the same texts; only the forms
// where those steps reduce to copying cells and numbers are taken.

namespace {
constexpr size_t kFormatRoom = 600;

// FormatNumberInPlace's text for a plain number that needs no rounding (at
// most `decimals` decimals, few enough digits that the double holds them
// all): the digits again, padded, cut to the width. False for any other.
// When nothing was cut off, known is set and shown is the value of out: the
// same digits padded with zeros, at most 15 of them, read as the same double.
bool FormatPlainNumber(std::string_view raw, int decimals, int width, std::string& out, double& shown, bool& known) {
  known = false;
  if (decimals < 0 || decimals > 9) return false;
  size_t i = 0;
  const bool negative = !raw.empty() && raw[0] == '-';
  if (!raw.empty() && (raw[0] == '-' || raw[0] == '+')) ++i;
  std::string_view whole, fraction;
  const size_t begin = i;
  while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
  whole = raw.substr(begin, i - begin);
  if (i < raw.size() && raw[i] == '.') {
    const size_t from = ++i;
    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9') ++i;
    fraction = raw.substr(from, i - from);
  }
  if (i != raw.size() || (whole.empty() && fraction.empty())) return false;
  while (!whole.empty() && whole[0] == '0') whole.remove_prefix(1);
  if (static_cast<int>(fraction.size()) > decimals || static_cast<int>(whole.size()) + decimals > 15) return false;
  double x = ReadDecimalPrefix(raw);
  // The limit's beep and "OVF", as the rounding makes them.
  CheckNumberLimit(x);
  if (HelperError == kHelperTooLarge) {
    out = "OVF";
    return true;
  }
  if (x == 0.0) {
    out.clear();
    // An empty text enters the expression as "0".
    shown = 0.0;
    known = true;
    return true;
  }
  out.clear();
  if (negative) out += '-';
  if (whole.empty()) out += '0';
  else out.append(whole.data(), whole.size());
  if (decimals > 0) {
    out += '.';
    out.append(fraction.data(), fraction.size());
    out.append(static_cast<size_t>(decimals) - fraction.size(), '0');
  }
  const int fit = width - 1;
  if (static_cast<int>(out.size()) > fit) {
    const size_t dot = out.find('.');
    const size_t wholeLength = dot == std::string::npos ? out.size() : dot;
    if (fit < 1 || static_cast<int>(wholeLength) > fit) out = "OVF";
    else out.resize(static_cast<size_t>(fit));
    if (!out.empty() && out.back() == '.') out.pop_back();
    return true;
  }
  shown = x;
  known = true;
  return true;
}

}  // namespace

bool COMPILEDFORMULA::Compile(WS& ws, int column) {
  form_ = FORM::kNone;
  usable_ = false;
  column_ = column;
  if (column < 1 || column > ws.Parms.Columns()) return false;
  const std::string stored(ws.Parms.formula[column], strnlen(ws.Parms.formula[column], PARMS::kFormulaSize - 1));
  if (stored.empty()) return false;
  bool compiled = false;
  if (stored[0] == '?') compiled = CompileConditional(ws, column, stored);
  else if (stored.compare(0, 5, "@SUM(") == 0) compiled = CompileSum(ws, column, stored);
  else compiled = CompileExpression(ws, column, stored, PART::kWhole);
  if (!compiled) return false;
  if (form_ == FORM::kNone) form_ = FORM::kExpression;
  usable_ = true;
  return true;
}

// "?condition;then;else": the parts split where the general path splits
// the expression it builds, which holds while no reference's text brings
// a ";" of its own (Gather sees to that).
bool COMPILEDFORMULA::CompileConditional(WS& ws, int column, const std::string& stored) {
  const std::string body = stored.substr(1);
  const size_t semi = body.find(';');
  const std::string condition = body.substr(0, semi);
  const std::string rest = semi == std::string::npos ? std::string() : body.substr(semi + 1);
  const size_t semi2 = rest.find(';');
  const std::string texts[3] = {condition, rest.substr(0, semi2),
                                semi2 == std::string::npos ? std::string() : rest.substr(semi2 + 1)};
  // "#" asks the window, "=" compares texts: the general way.
  if (condition.find('=') != std::string::npos || (!condition.empty() && condition[0] == '#')) return false;
  parts_.assign(3, COMPILEDFORMULA());
  for (int k = 0; k < 3; ++k) {
    COMPILEDFORMULA& part = parts_[static_cast<size_t>(k)];
    part.column_ = column;
    part.part_ = k == 0 ? PART::kCondition : PART::kBranch;
    if (texts[k].empty()) {
      part.empty_ = true;
      part.emptyValue_ = EvaluateExpression(std::string_view(), nullptr);
      continue;
    }
    if (!part.CompileExpression(ws, column, texts[k], part.part_)) return false;
  }
  // A column that several parts read is read once per row: the first
  // letter of it reads the value, the later ones take it.
  std::vector<int> columns;
  for (COMPILEDFORMULA& part : parts_)
    for (REF& ref : part.refs_) {
      if (ref.kind != KIND::kLetter) continue;
      const auto at = std::find(columns.begin(), columns.end(), ref.column);
      ref.first = at == columns.end();
      ref.share = static_cast<int>(at - columns.begin());
      if (ref.first) columns.push_back(ref.column);
    }
  quickSlots_.assign(columns.size(), 0.0);
  canonical_.assign(columns.size(), std::string_view());
  // Parts of letters alone whose chains read them: the letters are read
  // once for all parts, each part reckoned from the shared values.
  letters_.clear();
  flat_ = true;
  for (COMPILEDFORMULA& part : parts_) {
    part.sharedChain_.clear();
    part.single_ = -1;
    if (part.empty_) continue;
    if (!part.numbers_ || part.braces_ || !part.chained_ || part.chainSlots_ > part.refs_.size()) {
      flat_ = false;
      continue;
    }
    for (const REF& ref : part.refs_)
      if (ref.first) letters_.push_back(ref);
    part.sharedChain_ = part.chain_;
    for (LINK& link : part.sharedChain_)
      if (link.slot >= 0) link.slot = part.refs_[static_cast<size_t>(link.slot)].share;
    const LINK& only = part.sharedChain_.front();
    if (part.sharedChain_.size() == 1 && only.slot >= 0 && only.op == '+') part.single_ = only.slot;
  }
  if (!flat_) letters_.clear();
  memos_.assign(letters_.size(), VALUEMEMO());
  // A part that reads another row's cell comes between the others' letters
  // and their use.
  bool copy = false;
  for (const COMPILEDFORMULA& part : parts_) copy = copy || part.copyLetters_;
  for (COMPILEDFORMULA& part : parts_) part.copyLetters_ = copy;
  form_ = FORM::kConditional;
  return true;
}

// "@SUM(THIS,first row,last row,first column,last column)" and nothing
// after it: the arguments are read once, as FORMULACALL reads them with the
// formula's column current. A row found by its description is looked up
// row by row, so it is left to the general path.
bool COMPILEDFORMULA::CompileSum(WS& ws, int column, const std::string& stored) {
  int depth = 0;
  size_t end = stored.size();
  for (size_t i = 1; i < stored.size(); ++i) {
    if (stored[i] == '(') ++depth;
    else if (stored[i] == ')' && --depth == 0) {
      end = i + 1;
      break;
    }
  }
  if (end != stored.size()) return false;
  // The brace expansion and the ranges come first on the whole formula.
  if (stored.find_first_of("{~") != std::string::npos) return false;
  FORMULACALL call(std::string_view(stored).substr(1));
  call.Parse();
  if (call.Name() != "SUM" || call.Arg(0) != "THIS") return false;
  const int keptColumn = ws.CurrentColumn;
  ws.CurrentColumn = column;
  for (int k = 0; k < 2; ++k) {
    const std::string& row = call.Arg(1 + k);
    if (!row.empty() && row[0] == '\'') {
      ws.CurrentColumn = keptColumn;
      return false;
    }
    sumRows_[k] = row == "CURRENTROW" ? 0 : ReadInt(row);
    sumColumns_[k] = call.ColumnArg(ws, 4 + k);
  }
  ws.CurrentColumn = keptColumn;
  sumNothing_ = (call.Arg(1) != "CURRENTROW" && sumRows_[0] == 0) ||
                (call.Arg(2) != "CURRENTROW" && sumRows_[1] == 0) || !sumColumns_[0] || !sumColumns_[1];
  form_ = FORM::kSum;
  return true;
}

bool COMPILEDFORMULA::CompileExpression(WS& ws, int column, const std::string& stored, PART part) {
  terms_.clear();
  column_ = column;
  part_ = part;
  if (stored.empty()) return false;
  // Text, conditional, other-text, target and function forms.
  const char first = stored[0];
  if (first == '[' || first == '?' || first == '<' || first == '>' || first == '@') return false;
  for (size_t i = 0; i < stored.size(); ++i) {
    const char ch = stored[i];
    if (int c = ColumnLetter(ch)) {
      TERM term;
      term.kind = KIND::kLetter;
      term.column = c;
      terms_.push_back(term);
      continue;
    }
    // Ranges, functions, quoted texts, escapes, substrings, directives.
    if (ch == '~' || ch == '@' || ch == '\'' || ch == '\\' || ch == '[' || ch == '^') return false;
    if (ch != '{') {
      if (terms_.empty() || terms_.back().kind != KIND::kText) terms_.emplace_back();
      terms_.back().text.push_back(ch);
      continue;
    }
    // "{r,c}": passed over by the brace expansion (unless it names a
    // variable, asked per row), then read by the scan.
    const size_t close = stored.find('}', i + 1);
    if (close == std::string::npos) return false;
    const std::string name = stored.substr(i + 1, close - i - 1);
    const char lead = name.empty() ? 0 : name[0];
    if (lead == 'B' || lead == 'Q' || lead == 'G' || lead == 'C' || lead == 'T') return false;
    if (name.find(':') != std::string::npos || name.find('{') != std::string::npos) return false;
    const size_t comma = stored.find(',', i);
    if (comma == std::string::npos || comma > close) return false;
    const std::string r = stored.substr(i + 1, comma - i - 1);
    const std::string c = stored.substr(comma + 1, close - comma - 1);
    auto relative = [](const std::string& t) { return t == "." || (!t.empty() && (t[0] == '+' || t[0] == '-')); };
    TERM term;
    term.text = name;
    if (relative(c)) term.column = column + (c == "." ? 0 : ReadInt(c));
    else if (c.size() == 1 && ColumnLetter(c[0])) term.column = ColumnLetter(c[0]);
    else term.column = ReadInt(c);
    term.relative = relative(r);
    term.offset = r == "." ? 0 : ReadInt(r);
    term.kind = !term.relative && term.offset == 0 ? KIND::kTotal : KIND::kCell;
    terms_.push_back(term);
    i = close;
  }
  raw_.assign(terms_.size(), std::string());
  views_.assign(terms_.size(), std::string_view());
  copyLetters_ = false;
  braces_ = false;
  refs_.clear();
  braceTerms_.clear();
  for (const TERM& term : terms_) {
    if (term.kind == KIND::kCell) copyLetters_ = true;
    if (term.kind == KIND::kCell || term.kind == KIND::kTotal) {
      braces_ = true;
      braceTerms_.push_back(static_cast<size_t>(&term - terms_.data()));
    }
    if (term.kind == KIND::kText) continue;
    REF ref{term.kind, term.column, term.relative, term.offset, -1, false, 0, 0, 0, REF::kNoColumn, 0, 0, false};
    // A letter's cell where CurrentCellView finds it: the column's place
    // and width do not change while a pass works.
    const int c = term.column;
    if ((term.kind == KIND::kLetter || term.kind == KIND::kCell) && c >= 1 && c <= ws.Parms.Columns()) {
      const int width = ws.Parms.width[c];
      ref.at = ws.Parms.start[c] > 1 ? static_cast<size_t>(ws.Parms.start[c] - 1) : 0;
      ref.most = width > 0 ? static_cast<size_t>(width - 1) : 0;
      ref.span = ref.at + static_cast<size_t>(width > 1 ? width : 1);
      ref.fit = width - 1;
      if (ws.Parms.formatAs[c] == 0) {
        ref.form = REF::kPlain;
      } else if (ws.UNIT && c == ws.QTY) {
        ref.form = REF::kQuantity;
      } else {
        ref.form = REF::kNumber;
        ref.decimals = DecimalsFor(ws, c);
        ref.wide = ref.most <= 16;
      }
    }
    refs_.push_back(ref);
  }
  quickSlots_.assign(refs_.size(), 0.0);
  memos_.assign(refs_.size(), VALUEMEMO());
  pieces_.assign(terms_.size(), std::string());
  // The expression with a mark where each reference's number goes; the
  // general path drops a last "!" of a whole formula, and only text can
  // end in one here.
  template_.clear();
  numbers_ = stored.find(kSlotMark) == std::string::npos;
  for (const TERM& term : terms_) {
    if (term.kind == KIND::kText) template_ += term.text;
    else template_ += kSlotMark;
  }
  if (part == PART::kWhole && !template_.empty() && template_.back() == '!') template_.pop_back();
  template_ = SlotTemplate(template_);
  CompileChain();
  usable_ = true;
  return true;
}

void COMPILEDFORMULA::CompileChain() {
  chain_.clear();
  chained_ = false;
  const std::string& t = template_;
  // The characters the evaluator takes as operators, and its separator.
  auto isOperator = [](char ch) { return std::strchr("-+/x^|&<>!=()", ch) != nullptr && ch != 0; };
  size_t i = 0;
  int slots = 0;
  char op = '+';
  for (;;) {
    LINK link{op, -1, 0.0};
    if (i < t.size() && t[i] == kSlotMark) {
      link.slot = slots++;
      ++i;
    } else {
      const size_t from = i;
      while (i < t.size() && !isOperator(t[i]) && t[i] != ';' && t[i] != kSlotMark) ++i;
      if (i == from || (i < t.size() && t[i] == kSlotMark)) return;
      link.number = ReadDecimalPrefix(std::string_view(t).substr(from, i - from));
    }
    chain_.push_back(link);
    if (i == t.size()) break;
    op = t[i++];
    // An operator must follow an operand, and an operand each operator.
    if (!(op == '+' || op == '-' || op == 'x' || op == '/') || i == t.size()) {
      chain_.clear();
      return;
    }
  }
  chainSlots_ = static_cast<size_t>(slots);
  chained_ = !chain_.empty();
}

namespace {

double ApplyOperator(double a, char op, double b) {
  switch (op) {
    case 'x': return a * b;
    case '/': return b == 0 ? 0.0 : a / b;
    case '-': return a - b;
    default: return a + b;
  }
}

}  // namespace

bool COMPILEDFORMULA::SlotsValue(const double* slots, size_t count, double& value) const {
  if (!chained_ || chainSlots_ > count) return EvaluateWithSlots(template_, slots, count, value);
  value = ChainValue(chain_.data(), chain_.data() + chain_.size(), slots);
  return true;
}

double COMPILEDFORMULA::ChainValue(const LINK* link, const LINK* end, const double* slots) {
  // Products and quotients bind first, and each level goes left to right,
  // as the evaluator's two priorities and its stack reckon them.
  auto operand = [slots](const LINK& at) { return at.slot >= 0 ? slots[at.slot] : at.number; };
  // The first term stands alone until a sum or difference follows it.
  double term = operand(*link);
  for (++link; link != end && (link->op == 'x' || link->op == '/'); ++link)
    term = ApplyOperator(term, link->op, operand(*link));
  if (link == end) return term;
  double result = term;
  char pending = link->op;
  term = operand(*link);
  for (++link; link != end; ++link) {
    if (link->op == 'x' || link->op == '/') {
      term = ApplyOperator(term, link->op, operand(*link));
    } else {
      result = ApplyOperator(result, pending, term);
      pending = link->op;
      term = operand(*link);
    }
  }
  return ApplyOperator(result, pending, term);
}

bool COMPILEDFORMULA::Evaluate(WS& ws, int row, double& value) {
  if (!usable_ || column_ < 1 || column_ > ws.Parms.Columns()) return false;
  if (row != ws.CurrentRow || ws.LoadedRecord != ws.CurrentRecord || !ws.LoadedRecord) return false;
  if (form_ == FORM::kConditional) return EvaluateConditional(ws, row, value);
  if (form_ == FORM::kSum) return EvaluateSum(ws, row, value);
  return EvaluateRow(ws, row, value);
}

[[gnu::flatten, gnu::noinline]] bool COMPILEDFORMULA::EvaluateRow(WS& ws, int row, double& value) {
  const int error = HelperError;
  if (QuickValue(ws, row, value, nullptr, ROWREAD(ws))) return true;
  HelperError = error;
  if (!Gather(ws, row)) return false;
  value = Finish(ws);
  return true;
}

ROWREAD::ROWREAD(WS& ws) {
  cells = ws.LoadedCells(cellsEnd, readable);
  record = ws.LoadedRecord;
  if (ws.Pass.RowValuesOn && ws.LoadedRecord) {
    kept = ws.Pass.RowValues.data();
    keptCount = ws.Pass.RowValues.size();
  }
}

bool COMPILEDFORMULA::LetterValue(WS& ws, const ROWREAD& row, const REF& ref, double& value,
                                  std::string_view* canonical, VALUEMEMO* memo) {
  const int c = ref.column;
  const char* const cells = row.cells;
  const size_t cellsEnd = row.cellsEnd;
  // The usual cell: a number column's short cell where its words may be read.
  if (ref.wide && cells && ref.span <= cellsEnd && ref.at + 16 <= row.readable) {
    size_t n = 0;
    if (WideNumberValue(row, c, cells + ref.at, ref.most, ref.decimals, ref.fit, value, n, canonical, memo))
      return true;
    return n == 0 && KeptNumberValue(ws, c, "0", ref.decimals, ref.fit, value);
  }
  if (canonical) *canonical = std::string_view();
  // No such column: its empty text enters as "0".
  if (ref.form == REF::kNoColumn) {
    value = 0;
    return true;
  }
  // A quantity's decimals may follow its unit: the text way.
  if (ref.form == REF::kQuantity) return false;
  // CurrentCellView's text, from where the row's cells lie.
  std::string_view text;
  if (cells && ref.span <= cellsEnd) {
    const char* p = cells + ref.at;
    const bool wide = ref.at + 16 <= row.readable;
    text = std::string_view(p, ref.most <= 16 && wide ? WS::ShortLength(p, ref.most) : strnlen(p, ref.most));
  } else {
    text = ws.CurrentCellView(c);
  }
  if (text.empty()) text = "0";
  // A plain number has nothing Gather looks for (a brace, a link, a ";",
  // an escape, a leading character that changes the expression).
  if (ref.form == REF::kPlain) return PlainValue(text, value);
  return text.size() + 64 <= kFormatRoom && KeptNumberValue(ws, c, text, ref.decimals, ref.fit, value);
}

bool COMPILEDFORMULA::AskedAsVariable(WS& ws) const {
  FORMULASERVICES& services = FormulaServices();
  std::string variable;
  for (const size_t k : braceTerms_)
    if (services.Variable(ws, terms_[k].text, variable)) return true;
  return false;
}

bool COMPILEDFORMULA::OtherValue(WS& ws, int row, const REF& ref, double& value) {
  value = 0;
  if (ref.kind == KIND::kCell) {
    // Only the pass's copy of the row above: reading the file could move
    // the loaded row's bytes.
    const int target = ref.relative ? row + ref.offset : ref.offset;
    const std::vector<char>* image = ws.Pass.PreviousImage(target, ws.CurrentRow, ws.Rows, WS::QuickPaths);
    if (!image) return false;
    // ImageCellView's cell, at its place: the image is a copy of the
    // record buffer, whose size bounds the cell.
    const size_t size = image->size();
    const size_t whole = std::min(size, static_cast<size_t>(std::max<int>(ws.Parms.recordLength, 0)));
    std::string_view text;
    if (ref.column < 1 || ref.column > ws.Parms.Columns() || ref.span > size) {
      text = ws.ImageCellView(image->data(), size, ref.column);
    } else if (whole >= static_cast<size_t>(datafile::kOverhead) && ref.at < whole - datafile::kOverhead) {
      const size_t room = std::min(ref.most, whole - datafile::kOverhead - ref.at);
      const char* p = image->data() + ref.at;
      text = std::string_view(p, room <= 16 && ref.at + 16 <= size ? WS::ShortLength(p, room) : strnlen(p, room));
    }
    // A plain number holds no "!"; any other is cut at its first one.
    if (PlainValue(text, value)) return true;
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '!') {
        text = text.substr(0, i);
        break;
      }
    return text.empty() || PlainValue(text, value);
  }
  const int c = ref.column;
  const std::string text = Fixed(c >= 1 && c <= ws.Parms.Columns() ? ws.Totals[c] : 0.0);
  if (!PlainNumberText(text)) return false;
  value = ReadDecimalPrefix(text);
  return true;
}

[[gnu::flatten]] bool COMPILEDFORMULA::QuickValue(WS& ws, int row, double& value, double* shared, const ROWREAD& read) {
  if (!numbers_ || (braces_ && AskedAsVariable(ws))) return false;
  double* v = quickSlots_.data();
  for (const REF *ref = refs_.data(), *const end = ref + refs_.size(); ref != end; ++ref, ++v) {
    if (ref->kind != KIND::kLetter) {
      if (!OtherValue(ws, row, *ref, *v)) return false;
    } else if (ref->share < 0) {
      if (!LetterValue(ws, read, *ref, *v, nullptr, &memos_[static_cast<size_t>(ref - refs_.data())])) return false;
    } else if (ref->first) {
      if (!LetterValue(ws, read, *ref, *v, nullptr, &memos_[static_cast<size_t>(ref - refs_.data())])) return false;
      shared[ref->share] = *v;
    } else {
      // A letter an earlier part of the conditional read gives the same
      // value: nothing has been written since.
      *v = shared[ref->share];
    }
  }
  if (!SlotsValue(quickSlots_.data(), quickSlots_.size(), value)) return false;
  ++numberRows_;
  return true;
}

[[gnu::flatten, gnu::noinline]] bool COMPILEDFORMULA::EvaluateConditional(WS& ws, int row, double& value) {
  // The general path formats every reference of the formula, whichever
  // part is taken.
  double values[3];
  const int error = HelperError;
  bool quick = true;
  const ROWREAD read(ws);
  if (flat_) {
    double* shared = quickSlots_.data();
    std::string_view* texts = canonical_.data();
    for (const REF *ref = letters_.data(), *const end = ref + letters_.size(); quick && ref != end; ++ref)
      quick = LetterValue(ws, read, *ref, shared[ref->share], &texts[ref->share],
                          &memos_[static_cast<size_t>(ref - letters_.data())]);
    for (size_t k = 0; quick && k < 3; ++k) {
      const COMPILEDFORMULA& part = parts_[k];
      const std::vector<LINK>& chain = part.sharedChain_;
      values[k] = part.empty_         ? part.emptyValue_
                  : part.single_ >= 0 ? shared[part.single_]
                                      : ChainValue(chain.data(), chain.data() + chain.size(), shared);
    }
  } else {
    for (size_t k = 0; quick && k < 3; ++k) {
      COMPILEDFORMULA& part = parts_[k];
      if (part.empty_) values[k] = part.emptyValue_;
      else quick = part.QuickValue(ws, row, values[k], quickSlots_.data(), read);
    }
  }
  if (quick) {
    ++numberRows_;
  } else {
    HelperError = error;
    for (COMPILEDFORMULA& part : parts_)
      if (!part.empty_ && !part.Gather(ws, row)) return false;
    bool numbers = true;
    for (size_t k = 0; k < 3; ++k) {
      COMPILEDFORMULA& part = parts_[k];
      if (part.empty_) {
        values[k] = part.emptyValue_;
        continue;
      }
      const long before = part.numberRows_;
      values[k] = part.Finish(ws);
      numbers = numbers && part.numberRows_ != before;
    }
    if (numbers) ++numberRows_;
  }
  const bool truth = values[0] != 0;
  numberText_ = truth || !parts_[2].empty_;
  if (numberText_) {
    value = values[truth ? 1 : 2];
    const int single = parts_[truth ? 1 : 2].single_;
    if (quick && flat_ && single >= 0 && !canonical_[static_cast<size_t>(single)].empty()) {
      // The value is a letter's, whose text NumberText prints back (the
      // row is as it was read), leaving the error state as it does.
      HelperError = kHelperOk;
      ws.ConditionalText.assign(canonical_[static_cast<size_t>(single)]);
      return true;
    }
    // NumberText's text, into the string kept for it.
    char text[kNumberTextRoom];
    const size_t n = value == 0 ? 0 : NumberTextInto(value, text);
    ws.ConditionalText.assign(text, n);
  } else {
    ws.ConditionalText = ws.PeekCell(row, column_);
    value = ReadNumber(ws.ConditionalText);
  }
  return true;
}

[[gnu::noinline]] bool COMPILEDFORMULA::EvaluateSum(WS& ws, int row, double& value) {
  // The column arguments were read with the formula's column current.
  if (ws.CurrentColumn != column_) return false;
  // The call gives nothing, which reads as 0.
  if (sumNothing_) {
    value = 0;
    return true;
  }
  FORMULAGUARD guard(ws);
  std::string result;
  {
    const int r1 = sumRows_[0] ? sumRows_[0] : row, r2 = sumRows_[1] ? sumRows_[1] : row;
    const int c1 = sumColumns_[0], c2 = sumColumns_[1];
    double sum = 0;
    {
      // The loaded row's plain cells are read where they lie, through the
      // values kept for the row, as CellValue reads them; from the first
      // cell that needs CellValue itself (another row, a link, an open
      // workup, a nested value) on, CellValue reads them, the row put back
      // afterwards.
      bool plain = gValueDepth == 0 && !ws.HasOpenChildren();
      std::optional<ROWKEEPER> keep;
      for (int r = std::max(r1, 1); r <= r2 && r <= ws.Rows; ++r)
        for (int c = c1; c <= c2 && c <= ws.Parms.Columns(); ++c) {
          double v = 0;
          plain = plain && r == row && ws.CurrentRow == row && ws.LoadedRecord == ws.CurrentRecord &&
                  KeptCellValue(ws, r, c, ws.CurrentCellView(c), v);
          if (!plain) {
            if (!keep) keep.emplace(ws);
            v = ws.CellValue(r, c);
          }
          sum += v;
        }
    }
    // The call's text "%f" read back, from its digits where they are exact.
    uint64_t digits = 0;
    if (sum != 0 && std::isfinite(sum) && PrintedDigits(sum, 6, digits)) {
      value = PrintedValue(std::signbit(sum), digits, 6);
      ++numberRows_;
      return true;
    }
    result = Fixed(sum);
  }
  // The rest of the general path on the call's result.
  std::string expr;
  if (ScanReferences(ws, result, column_, row, expr) != SCAN::kExpression) {
    value = 0;
    return true;
  }
  ReplaceEscapes(expr);
  if (!expr.empty() && (expr[0] == '>' || expr[0] == '?')) return false;
  if (!expr.empty() && expr.back() == '!') expr.pop_back();
  value = EvaluateExpression(expr, nullptr);
  return true;
}

[[gnu::noinline]] bool COMPILEDFORMULA::Gather(WS& ws, int row) {
  // The brace expansion asks for variables before anything is read.
  FORMULASERVICES& services = FormulaServices();
  std::string variable;
  for (const TERM& term : terms_)
    if ((term.kind == KIND::kCell || term.kind == KIND::kTotal) && services.Variable(ws, term.text, variable))
      return false;
  // The texts each reference gives, checked before anything is formatted
  // (formatting may beep) for what would need the general path: a cell's
  // own references or a link, an escape, or a first character that makes
  // the expression a target or a condition. In a conditional's part a ";"
  // would split the expression elsewhere, a first "@" would call a
  // function, and in its condition "=" and a first "#" test otherwise.
  const bool inPart = part_ != PART::kWhole;
  for (size_t k = 0; k < terms_.size(); ++k) {
    const TERM& term = terms_[k];
    std::string_view& raw = views_[k];
    switch (term.kind) {
      case KIND::kText:
        continue;
      case KIND::kLetter: {
        // The loaded row's own bytes: nothing writes them before Finish,
        // but reading another row's cell may see the file anew (a sheet
        // open for reading follows the file's growth), so then a copy.
        std::string_view cell = ws.CurrentCellView(term.column);
        // One look over the cell: a brace anywhere, an escape before a ";".
        size_t semi = std::string_view::npos;
        bool escape = false;
        for (size_t i = 0; i < cell.size(); ++i) {
          const char ch = cell[i];
          if (ch == '{') return false;
          if (semi != std::string_view::npos) continue;
          if (ch == ';') semi = i;
          else if (ch == '\\') escape = true;
        }
        if (cells::IsLink(cell)) return false;
        if (cell.empty()) cell = "0";
        if (semi != std::string_view::npos) cell = cell.substr(0, semi);
        if (escape || cell.size() + 64 > kFormatRoom) return false;
        const int c = term.column;
        if (c >= 1 && c <= ws.Parms.Columns() && ws.Parms.formatAs[c] != 0 && ws.UNIT && c == ws.QTY) return false;
        if (copyLetters_) {
          raw_[k].assign(cell.data(), cell.size());
          raw = raw_[k];
        } else {
          raw = cell;
        }
        break;
      }
      case KIND::kCell: {
        std::string& text = raw_[k];
        const int target = term.relative ? row + term.offset : term.offset;
        if (const std::vector<char>* image = ws.Pass.PreviousImage(target, ws.CurrentRow, ws.Rows, WS::QuickPaths))
          text.assign(ws.ImageCellView(image->data(), image->size(), term.column));
        else text = ws.PeekCell(target, term.column);
        const size_t bang = text.find('!');
        if (bang != std::string::npos) text.erase(bang);
        if (text.empty()) text = "0";
        if (text.find('\\') != std::string::npos) return false;
        raw = text;
        break;
      }
      case KIND::kTotal: {
        const int c = term.column;
        raw_[k] = Fixed(c >= 1 && c <= ws.Parms.Columns() ? ws.Totals[c] : 0.0);
        raw = raw_[k];
        break;
      }
    }
    // Not a number, so no format changes it: it starts the expression.
    if (k == 0 && !raw.empty() && (raw[0] == '>' || raw[0] == '?')) return false;
    if (inPart) {
      if (k == 0 && !raw.empty() && (raw[0] == '@' || raw[0] == '#')) return false;
      for (const char ch : raw)
        if (ch == ';' || (ch == '=' && part_ == PART::kCondition)) return false;
    }
  }
  return true;
}

[[gnu::noinline]] double COMPILEDFORMULA::Finish(WS& ws) {
  // Most rows: every reference a plain number that its column shows as it
  // is, so its value is the number read, with nothing printed or beeped.
  if (numbers_) {
    slots_.clear();
    bool plain = true;
    for (size_t k = 0; plain && k < terms_.size(); ++k) {
      const TERM& term = terms_[k];
      if (term.kind == KIND::kText) continue;
      const std::string_view raw = views_[k];
      const int c = term.column;
      double v = 0;
      if (term.kind == KIND::kLetter && c >= 1 && c <= ws.Parms.Columns() && ws.Parms.formatAs[c] != 0) {
        plain = KeptPlainValue(ws, c, raw, v);
      } else if (raw.empty()) {
        v = 0;  // the text "0"
      } else if (PlainNumberText(raw)) {
        v = ReadDecimalPrefix(raw);
      } else {
        plain = false;
      }
      slots_.push_back(v);
    }
    double value = 0;
    if (plain && SlotsValue(value)) {
      ++numberRows_;
      return value;
    }
  }
  // Each reference's text, as the expression would hold it. When every one
  // is a plain number the evaluator takes their values in place of the
  // texts; otherwise the expression is built and read as a whole.
  bool numbers = numbers_;
  slots_.clear();
  for (size_t k = 0; k < terms_.size(); ++k) {
    const TERM& term = terms_[k];
    if (term.kind == KIND::kText) continue;
    const std::string_view raw = views_[k];
    std::string& piece = pieces_[k];
    const int c = term.column;
    bool known = false;
    double shown = 0;
    if (term.kind != KIND::kLetter || c < 1 || c > ws.Parms.Columns() || ws.Parms.formatAs[c] == 0) {
      // A letter's text cut to nothing at its ";" reads as 0.
      if (raw.empty()) piece.assign(1, '0');
      else piece = raw;
    } else if (FormatPlainNumber(raw, DecimalsFor(ws, c), ws.Parms.width[c], piece, shown, known)) {
      if (piece.empty()) piece.assign(1, '0');
    } else {
      // The column's number form, in the room FormatForColumn gives it.
      char buf[kFormatRoom];
      const size_t room = raw.size() + 64;
      std::memset(buf, 0, room);
      std::memcpy(buf, raw.data(), raw.size());
      FormatNumberInPlace(buf, DecimalsFor(ws, c), ws.Parms.width[c], 0, room);
      if (buf[0]) piece.assign(buf);
      else piece.assign(1, '0');
    }
    if (!numbers) continue;
    if (known) slots_.push_back(shown);
    else if (PlainNumberText(piece)) slots_.push_back(ReadDecimalPrefix(piece));
    else numbers = false;
  }
  double value = 0;
  if (numbers && SlotsValue(value)) {
    ++numberRows_;
    return value;
  }
  expr_.clear();
  for (size_t k = 0; k < terms_.size(); ++k)
    expr_ += terms_[k].kind == KIND::kText ? terms_[k].text : pieces_[k];
  if (part_ == PART::kWhole && !expr_.empty() && expr_.back() == '!') expr_.pop_back();
  return EvaluateExpression(expr_, nullptr);
}

std::string WS::FormatForColumn(const std::string& text, int column, int commas, int row,
                                const std::string_view* unit) {
  if (column < 1 || column > Parms.Columns() || Parms.formatAs[column] == 0) return text;
  int decimals = DecimalsFor(*this, column);
  std::string work = text;
  if (UNIT && column == QTY) {
    if (TonnesUnit(*this, row, unit)) decimals = std::max(decimals, 2);
    if (Kind == WSK_ESTIMATE) {
      double x = ReadNumber(work);
      RoundHalfUp(x, decimals);
      work = Fixed(x);
    }
  }
  std::vector<char> buf(work.size() + 64, 0);
  std::memcpy(buf.data(), work.data(), work.size());
  FormatNumberInPlace(buf.data(), decimals, Parms.width[column], commas, buf.size());
  return std::string(buf.data());
}

char* WS::FormatForColumn(char* text, int column, int commas) {
  size_t length = std::strlen(text);
  std::string out = FormatForColumn(std::string(text, length), column, commas);
  size_t room = std::max<size_t>(length, 31);
  size_t n = std::min(out.size(), room);
  std::memcpy(text, out.data(), n);
  text[n] = 0;
  return text;
}
