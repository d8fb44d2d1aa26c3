// The formula language: reference expansion, column formulas as the text
// path evaluates them, and number forms for a column (FormatForColumn).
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

using namespace formula;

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

namespace formula {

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
    for (size_t at = 0; (at = expr.find(pair, at)) != std::string::npos; at += code.size()) expr.replace(at, 2, code);
  }
}

}  // namespace formula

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
