// The compiled formula: a column formula read once for a pass over many
// rows (COMPILEDFORMULA, formula_internal.h), reading the row's cells
// through the number forms of formula_numbers.h.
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
      case KIND::kText: continue;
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
  for (size_t k = 0; k < terms_.size(); ++k) expr_ += terms_[k].kind == KIND::kText ? terms_[k].text : pieces_[k];
  if (part_ == PART::kWhole && !expr_.empty() && expr_.back() == '!') expr_.pop_back();
  return EvaluateExpression(expr_, nullptr);
}
