// The arithmetic evaluator: a small operator-precedence machine with a fixed
// operator table and a stack of at most ten entries. The text it is given has
// had its references and function calls resolved already.
#include "worksheet/evaluate.h"

#include <charconv>
#include <cstdint>
#include <cmath>
#include <string>

namespace {

constexpr int kStackLimit = 10;

// 0 for a character that is not an operator.
int Priority(char c) {
  switch (c) {
    case '-': case '+': return 2;
    case '/': case 'x': return 3;
    case '^': return 4;
    case '|': case '&': case '<': case '>': case '!': case '=': return 1;
    case '(': case ')': return 5;
    default: return 0;
  }
}

bool InTable(char c) { return Priority(c) != 0; }

double Apply(double acc, char op, double opnd) {
  switch (op) {
    case '-': return acc - opnd;
    case '+': return acc + opnd;
    case 'x': return acc * opnd;
    case '/': return opnd == 0 ? 0.0 : acc / opnd;
    case '^': return std::pow(acc, opnd);
    case '|': return acc == 0 ? opnd : acc;
    case '&': return opnd == 0 ? 0.0 : acc;
    case '<': return acc < opnd ? 1.0 : 0.0;
    case '>': return acc > opnd ? 1.0 : 0.0;
    case '!': return acc != opnd ? 1.0 : 0.0;
    case '=': return acc == opnd ? 1.0 : 0.0;
    default: return acc;  // a character of priority 0 drops its operand
  }
}

struct Entry {
  double acc;
  char op;
  bool bracket;
};

class Machine {
 public:
  explicit Machine(std::string_view text, const double* slots = nullptr, size_t slotCount = 0)
      : slots_(slots), slotCount_(slotCount) {
    // A text with slots comes without blanks and with "x" for "*" already.
    if (slots) {
      buf_ = text;
      return;
    }
    own_.reserve(text.size());
    for (char c : text) {
      if (c == ' ') continue;
      own_.push_back(c == '*' ? 'x' : c);
    }
    buf_ = own_;
  }

  double Run();
  // A slot was met where the text it stands for would not have been one
  // whole number token.
  bool Failed() const { return failed_; }

 private:
  // Run's steps, each giving the next; kDone with result_ set ends it.
  enum Step { kLevel, kRightOperand, kNext, kClose, kCompare, kFinish, kDone };
  Step Level();
  Step RightOperand();
  Step NextOperator();
  Step Close();
  Step Compare();
  Step Finish();
  Step Done(double result) {
    result_ = result;
    return kDone;
  }

  bool AtEnd() const { return pos_ >= buf_.size(); }
  char Cur() const { return buf_[pos_]; }

  // Pushes {acc, op}; false when the stack would then hold the limit.
  bool Push(bool bracket) {
    stack_[depth_++] = Entry{acc_, op_, bracket};
    return depth_ < kStackLimit;
  }
  Entry Pop() { return stack_[--depth_]; }

  // Reads a number token at pos_ (pos_ not at the end, not at "(").
  double ReadToken() {
    if (slots_ && Cur() == kSlotMark) {
      ++pos_;
      // The number's text ends its token only when an operator, ";" or the
      // end follows; anything else would have joined it.
      if (usedSlots_ >= slotCount_ || (!AtEnd() && !InTable(Cur()) && Cur() != ';')) return Fail();
      return slots_[usedSlots_++];
    }
    size_t start = pos_++;
    while (!AtEnd() && !InTable(Cur()) && Cur() != ';') {
      if (slots_ && Cur() == kSlotMark) return Fail();
      ++pos_;
    }
    return ReadDecimalPrefix(buf_.substr(start, pos_ - start));
  }
  double Fail() {
    failed_ = true;
    pos_ = buf_.size();
    return 0;
  }

  std::string own_;
  std::string_view buf_;
  const double* slots_;
  size_t slotCount_;
  size_t usedSlots_ = 0;
  bool failed_ = false;
  size_t pos_ = 0;
  double acc_ = 0;
  char op_ = '+';
  double opnd_ = 0;
  Entry stack_[kStackLimit] = {};
  int depth_ = 0;
  char next_ = 0;  // the operator after the right operand
  double result_ = 0;
};

double Machine::Run() {
  Step step = kLevel;
  for (;;) {
    switch (step) {
      case kLevel: step = Level(); break;
      case kRightOperand: step = RightOperand(); break;
      case kNext: step = NextOperator(); break;
      case kClose: step = Close(); break;
      case kCompare: step = Compare(); break;
      case kFinish: step = Finish(); break;
      case kDone: return result_;
    }
  }
}

// Steps 1 to 3: the first operand of a level.
Machine::Step Machine::Level() {
  acc_ = 0;
  op_ = '+';
  if (AtEnd() || Cur() == '=') return Done(0);
  if (Cur() == '(') {
    ++pos_;
    if (!Push(true)) return Done(0);
    return kLevel;  // a new level
  }
  acc_ = ReadToken();
  if (AtEnd()) return Done(depth_ == 0 ? acc_ : 0);
  if (Cur() == ')') {
    ++pos_;
    opnd_ = 0;
    op_ = '+';
    return kClose;
  }
  op_ = Cur();
  ++pos_;
  if (op_ == '(') return Done(0);
  return kRightOperand;
}

// Step 4.
Machine::Step Machine::RightOperand() {
  if (AtEnd()) {
    opnd_ = 0;
    return kFinish;
  }
  if (Cur() == '(') {
    ++pos_;
    if (!Push(true)) return Done(0);
    return kLevel;
  }
  opnd_ = ReadToken();
  return kNext;
}

// Step 5.
Machine::Step Machine::NextOperator() {
  if (AtEnd()) return kFinish;
  next_ = Cur();
  ++pos_;
  if (slots_ && next_ == kSlotMark) return Done(Fail());
  if (next_ == ')') return kClose;
  if (next_ == '(') return Done(0);
  return kCompare;
}

// Step 6.
Machine::Step Machine::Close() {
  if (depth_ == 0) return Done(0);
  for (;;) {
    acc_ = Apply(acc_, op_, opnd_);
    Entry e = Pop();
    opnd_ = acc_;
    acc_ = e.acc;
    op_ = e.op;
    if (e.bracket) break;
    if (depth_ == 0) return Done(0);
  }
  return kNext;
}

// Step 7.
Machine::Step Machine::Compare() {
  if (Priority(next_) > Priority(op_)) {
    if (!Push(false)) return Done(0);
    acc_ = opnd_;
    op_ = next_;
    return kRightOperand;
  }
  acc_ = Apply(acc_, op_, opnd_);
  while (depth_ > 0 && !stack_[depth_ - 1].bracket) {
    Entry e = Pop();
    opnd_ = acc_;
    acc_ = e.acc;
    op_ = e.op;
    if (Priority(next_) > Priority(op_)) {
      if (!Push(false)) return Done(0);
      acc_ = opnd_;
      op_ = next_;
      return kRightOperand;
    }
    acc_ = Apply(acc_, op_, opnd_);
  }
  op_ = next_;
  return kRightOperand;
}

// Step 8.
Machine::Step Machine::Finish() {
  for (;;) {
    acc_ = Apply(acc_, op_, opnd_);
    if (depth_ == 0) return Done(acc_);
    Entry e = Pop();
    opnd_ = acc_;
    acc_ = e.acc;
    op_ = e.op;
    if (e.bracket) return Done(0);
  }
}

}  // namespace

double ReadDecimalPrefix(std::string_view text, size_t* used) {
  size_t i = 0, n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t mantStart = i;
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) {
    if (used) *used = 0;
    return 0;
  }
  size_t end = i;
  bool negExp = false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool neg = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) neg = text[j++] == '-';
    size_t k = j;
    while (k < n && text[k] >= '0' && text[k] <= '9') ++k;
    if (k > j) {
      end = k;
      negExp = neg;
    }
  }
  if (used) *used = end;
  // Up to 15 digits and no exponent: the digits as a whole number and the
  // power of ten are both exact doubles, so their quotient is the correctly
  // rounded value, which is what from_chars gives.
  if (end == i && digits <= 15) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    uint64_t whole = 0;
    int decimals = 0;
    bool point = false;
    for (size_t k = mantStart; k < end; ++k) {
      if (text[k] == '.') {
        point = true;
        continue;
      }
      whole = whole * 10 + static_cast<uint64_t>(text[k] - '0');
      if (point) ++decimals;
    }
    const double value = static_cast<double>(whole) / kTens[decimals];
    return negative ? -value : value;
  }
  // from_chars takes no leading "+"; the sign was taken above.
  std::string_view body = text.substr(mantStart, end - mantStart);
  double value = 0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value,
                                   std::chars_format::general);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) value = negExp ? 0.0 : HUGE_VAL;
  else if (ec != std::errc()) value = 0;
  return negative ? -value : value;
}

std::string SlotTemplate(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') continue;
    out.push_back(c == '*' ? 'x' : c);
  }
  return out;
}

bool EvaluateWithSlots(std::string_view text, const double* slots, size_t count, double& value) {
  Machine machine(text, slots, count);
  value = machine.Run();
  return !machine.Failed();
}

double EvaluateExpression(std::string_view text, double* result) {
  Machine machine(text);
  double value = machine.Run();
  if (result) *result = value;
  return value;
}
