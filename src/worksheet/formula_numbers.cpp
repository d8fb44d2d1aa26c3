// The number forms: number texts, the value of a cell (CellValue), the
// kept, written and staged readers of plain numbers, and the values a
// column shows (ShownValue).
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
#include "worksheet/formula_numbers.h"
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

namespace formula {

int gValueDepth = 0;

// A unit of "T" shows a quantity with at least two decimals: the unit given
// for a row not in the file, else the row's (row 0: the loaded row's).
bool TonnesUnit(WS& sheet, int row, const std::string_view* unit) {
  const std::string read = unit  ? std::string()
                           : row ? sheet.PeekCell(row, sheet.UNIT)
                                 : cells::Text(sheet, sheet.UNIT);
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

// Characters first..last (1-based, inclusive) of text; empty when first is
// beyond the end or last is before first.
std::string Characters(const std::string& text, long first, long last) {
  if (first < 1) first = 1;
  if (first > static_cast<long>(text.size()) || last < first) return std::string();
  long count = std::min<long>(last - first + 1, static_cast<long>(text.size()) - first + 1);
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(count));
}

bool KeptPlainValue(WS& ws, int column, std::string_view text, double& value) {
  RECALCSTATE::ROWVALUE* kept = ws.UNIT && column == ws.QTY ? nullptr : KeptSlot(ws, column, text.size());
  if (kept && KeptHit(ws, *kept, text, value)) return true;
  if (!ws.PlainShownValue(text, column, value)) return false;
  if (kept) kept->Keep(ws.LoadedRecord, text, value, ws.Parms.formatAs[column] != 0);
  return true;
}

}  // namespace formula

namespace {

// Cell values asked for inside another cell's value ({C} and {T} sum whole
// columns whose cells may sum again); a budget per outermost value keeps a
// sheet of such cells from running for ever.
long gValueBudget = 0;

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

}  // namespace formula

namespace {}  // namespace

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
