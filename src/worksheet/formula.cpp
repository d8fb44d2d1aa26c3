// The formula language: the value of a cell, reference expansion, column
// formulas, number forms for a column and the cell writes formulas make.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

namespace formula {

std::string Fixed(double x, int decimals) {
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return "0";
  return std::string(buf, res.ptr);
}

std::string NumberText(double x) {
  if (!std::isfinite(x) || std::fabs(x) > kNumberLimit) {
    BeepIfAllowed();
    return "OVF";
  }
  return FormatNumber(x);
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

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string CellText(WS& sheet, int row, int column) {
  if (column < 1 || column > sheet.Parms.Columns()) return std::string();
  if (!sheet.GotoRow(row)) return std::string();
  return cells::Text(sheet, column);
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
  explicit FORMULAGUARD(WS& s) : sheet(s) { ++sheet.FormulaActive; }
  ~FORMULAGUARD() { --sheet.FormulaActive; }
  WS& sheet;
};

int DecimalsFor(WS& sheet, int column) {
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

}  // namespace

int ColumnLetterToNumber(char c) {
  if (c >= 'A' && c <= 'Z') return c - 64;
  if (c >= 'a' && c <= 'n') return c - 70;
  return 0;
}

char* WS::CellPtr(int column) {
  static char empty[1] = {0};
  if (column == 0) return Buffer.data();
  if (column < 0 || column > Parms.Columns() || Buffer.empty()) {
    empty[0] = 0;
    return empty;
  }
  size_t offset = static_cast<size_t>(std::max<int>(Parms.start[column] - 1, 0));
  if (offset + static_cast<size_t>(std::max<int>(Parms.width[column], 1)) > Buffer.size()) {
    empty[0] = 0;
    return empty;
  }
  return Buffer.data() + offset;
}

double WS::CellValue(int row, int column) {
  if (row == 0 || column == 0) return 0;
  if (column < 0 || column > Parms.Columns()) return 0;
  if (gValueDepth >= kMaxValueDepth) return 0;
  if (gValueDepth == 0) gValueBudget = kNestedValueBudget;
  else if (--gValueBudget < 0) return 0;
  ++gValueDepth;
  double v = 0;
  if (WS* child = FindOpenChild(row, column)) {
    int kind = Parms.workup[column];
    if ((kind == 1 || kind == 5) && child->QTY) v = child->ColumnTotal(child->QTY);
    else if ((kind == 2 || kind == 6) && child->COST) v = child->ColumnTotal(child->COST);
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
  std::string shown = FormatForColumn(Fixed(v), column, 0, row);
  return ReadNumber(shown);
}

void WS::ExpandReferences(char marker, std::string& text, int column, int row) {
  (void)column;
  size_t pos = 0;
  int replacements = 0;
  while ((pos = text.find(marker, pos)) != std::string::npos) {
    if (++replacements > kMaxReplacements || text.size() > kMaxExpandedLength) return;
    if (marker == '@') {
      GotoRow(row);
      int depth = 0;
      size_t end = text.size();
      for (size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0) {
          end = i + 1;
          break;
        }
      }
      std::string result = EvaluateFunction(text.substr(pos, end - pos));
      text.replace(pos, end - pos, result);
      continue;
    }
    if (marker == '[') {
      size_t close = text.find(']', pos + 1);
      if (close == std::string::npos) return;
      std::string inner = text.substr(pos + 1, close - pos - 1);
      int c = ReadInt(inner);
      long first = 1, last = Parms.recordLength;
      size_t colon1 = inner.find(':');
      if (colon1 != std::string::npos) {
        size_t colon2 = inner.find(':', colon1 + 1);
        std::string s = inner.substr(colon1 + 1, colon2 == std::string::npos ? std::string::npos
                                                                               : colon2 - colon1 - 1);
        if (!s.empty()) first = ReadInt(s);
        if (colon2 != std::string::npos) last = ReadInt(inner.substr(colon2 + 1));
      }
      std::string cell = PeekCell(row, c);
      text.replace(pos, close - pos + 1, Characters(cell, first, last));
      continue;
    }
    // Brace references.
    size_t close = text.find('}', pos + 1);
    if (close == std::string::npos) return;
    std::string name = text.substr(pos + 1, close - pos - 1);
    std::string value;
    if (FormulaServices().Variable(*this, name, value)) {
      text.replace(pos, close - pos + 1, value);
      continue;
    }
    char first = name.empty() ? 0 : name[0];
    if (first == 'B' || first == 'Q' || first == 'G' || first == 'C' || first == 'T') {
      if (name.size() != 1) {
        text.clear();
        return;
      }
      if (first == 'B' || first == 'Q') {
        WS* below = this;
        WS* parent = Parent;
        if (first == 'B')
          while (parent && parent->Kind != WSK_ESTIMATE) {
            below = parent;
            parent = parent->Parent;
          }
        if (!parent) {
          text.clear();
          return;
        }
        value = NumberText(parent->CellValue(below->ParentRow, parent->QTY));
      } else if (first == 'G') {
        value = NumberText(FormulaServices().GrossFloorArea(*this));
      } else {
        // The rows above the one whose text this is.
        int sumColumn = first == 'C' ? COST : CurrentColumn;
        double sum = 0;
        for (int r = 1; r < row; ++r) sum += CellValue(r, sumColumn);
        value = Fixed(sum);
      }
      text.replace(pos, close - pos + 1, value);
      continue;
    }
    size_t colon1 = name.find(':');
    if (colon1 == std::string::npos) {
      pos = close + 1;
      continue;
    }
    std::string body = name.substr(0, colon1);
    std::string rest = name.substr(colon1 + 1);
    size_t colon2 = rest.find(':');
    std::string a = rest.substr(0, colon2);
    long from = a.empty() ? 1 : ReadInt(a);
    long to = static_cast<long>(body.size());
    if (colon2 != std::string::npos && colon2 + 1 < rest.size()) to = ReadInt(rest.substr(colon2 + 1));
    text.replace(pos, close - pos + 1, Characters(body, from, to));
  }
}

double WS::EvaluateText(const std::string& text) {
  if (!text.empty() && text[0] == '@') return ReadNumber(EvaluateFunction(text));
  return EvaluateExpression(text, nullptr);
}

double WS::EvaluateColumnFormula(int column, int row) {
  if (column < 1 || column > Parms.Columns()) return 0;
  FORMULAGUARD guard(*this);
  const std::string stored(Parms.formula[column], strnlen(Parms.formula[column], PARMS::kFormulaSize - 1));
  std::string work = stored;
  ExpandReferences('{', work, column, row);

  // Column ranges X~Y: the sum of the leading numbers of the row's cells.
  GotoRow(row);
  for (size_t tilde; (tilde = work.find('~')) != std::string::npos;) {
    size_t from = tilde > 0 ? tilde - 1 : tilde;
    size_t to = std::min(tilde + 2, work.size());
    int x = tilde > 0 ? ColumnLetter(work[tilde - 1]) : 0;
    int y = tilde + 1 < work.size() ? ColumnLetter(work[tilde + 1]) : 0;
    double sum = 0;
    for (int c = std::max(x, 1); c <= y && c <= Parms.Columns(); ++c) sum += ReadNumber(PeekCell(row, c));
    work.replace(from, to - from, Fixed(sum));
  }

  ExpandReferences('@', work, column, row);

  std::string expr;
  for (size_t i = 0; i < work.size(); ++i) {
    char ch = work[i];
    if (ch == '\'') {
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
      std::string cell = PeekCell(row, c);
      ExpandReferences('{', cell, c, row);
      if (cell.empty()) cell = "0";
      else if (cells::IsLink(cell)) cell = NumberText(CellValue(row, c));
      size_t semi = cell.find(';');
      if (semi != std::string::npos) cell.erase(semi);
      cell = FormatForColumn(cell, c, 0, row);
      expr += cell.empty() ? "0" : cell;
      continue;
    }
    if (ch == '[' && i + 1 < work.size() && ColumnLetter(work[i + 1])) {
      size_t close = work.find(']', i);
      if (close == std::string::npos) return 0;
      std::string inner = work.substr(i + 2, close - i - 2);
      std::string cell = PeekCell(row, ColumnLetter(work[i + 1]));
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
      expr += Characters(cell, first, last);
      i = close;
      continue;
    }
    if (ch == '{') {
      size_t close = work.find('}', i);
      size_t comma = work.find(',', i);
      if (close == std::string::npos || comma == std::string::npos || comma > close) return 0;
      std::string r = work.substr(i + 1, comma - i - 1);
      std::string c = work.substr(comma + 1, close - comma - 1);
      auto relative = [](const std::string& t, int base, int& out) {
        if (t == ".") {
          out = base;
          return true;
        }
        if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
          out = base + ReadInt(t);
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
        double total =
            targetColumn >= 1 && targetColumn <= Parms.Columns() ? Totals[targetColumn] : 0.0;
        expr += Fixed(total);
      } else {
        std::string cell = PeekCell(targetRow, targetColumn);
        size_t bang = cell.find('!');
        if (bang != std::string::npos) cell.erase(bang);
        expr += cell.empty() ? "0" : cell;
      }
      i = close;
      continue;
    }
    if (ch == '^') return DirectiveFormula(column, row);
    expr.push_back(ch);
  }

  // Backslash escapes: "\c" becomes the character's code, everywhere.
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

  if (!stored.empty() && stored[0] == '[') SetCellText(expr.c_str(), row, column);

  if (!expr.empty() && expr[0] == '>') {
    int target = ReadInt(std::string_view(expr).substr(1));
    if (target < 1 || target > Parms.Columns()) return 0;
    GotoRow(row);
    size_t comma = expr.find(',');
    double v = EvaluateExpression(comma == std::string::npos ? std::string_view() : std::string_view(expr).substr(comma + 1), nullptr);
    SetCellText(NumberText(v).c_str(), row, target);
    return 0;
  }
  if (!expr.empty() && expr[0] == '?') {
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
      truth = Window && named && FormulaServices().LastTypedColumn(*this) == named;
    } else if (eqeq != std::string::npos) {
      truth = condition.substr(0, eqeq) == condition.substr(eqeq + 2);
    } else if (eq == 0) {
      truth = condition == "=";
    } else if (eq != std::string::npos) {
      char after = eq + 1 < condition.size() ? condition[eq + 1] : 0;
      truth = condition[eq - 1] == after;
    } else {
      truth = EvaluateText(condition) != 0;
    }
    double v;
    if (truth || !elsePart.empty()) {
      v = EvaluateText(truth ? thenPart : elsePart);
      ConditionalText = v == 0 ? std::string() : NumberText(v);
    } else {
      ConditionalText = PeekCell(row, column);
      v = ReadNumber(ConditionalText);
    }
    return v;
  }
  if (!expr.empty() && expr.back() == '!') expr.pop_back();
  return EvaluateExpression(expr, nullptr);
}

std::string WS::FormatForColumn(const std::string& text, int column, int commas, int row) {
  if (column < 1 || column > Parms.Columns() || Parms.formatAs[column] == 0) return text;
  int decimals = DecimalsFor(*this, column);
  std::string work = text;
  if (UNIT && column == QTY) {
    const std::string unit = row ? PeekCell(row, UNIT) : cells::Text(*this, UNIT);
    if (Upper(unit) == "T") decimals = std::max(decimals, 2);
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

void WS::SetCellText(const char* text, int row, int column) {
  if (!GotoRow(row)) return;
  int keptColumn = CurrentColumn;
  CurrentColumn = column;
  if (FormulaActive) {
    // A formula's own writes must not recalculate the row again: that would
    // evaluate the same formula and write the same cell without end.
    int autoRecalc = AutoRecalc;
    AutoRecalc = 0;
    ++FormulaWrites;
    EnterCellText(text);
    AutoRecalc = autoRecalc;
  } else {
    EnterCellText(text);
  }
  CurrentColumn = keptColumn;
}

void WS::SetCellValue(double value, int row, int column) {
  SetCellText(NumberText(value).c_str(), row, column);
}

void WS::EnterWindowText(const char* editBuffer) {
  int keptColumn = CurrentColumn;
  EnterCellText(editBuffer ? editBuffer : "");
  CurrentColumn = keptColumn;
}
