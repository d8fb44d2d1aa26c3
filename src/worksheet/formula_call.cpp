// The call parser of the formula functions.
#include "worksheet/formula_call.h"

// Cuts the text at its first "(" and at commas outside nested parentheses; Arg serves the pieces,
// so Parse must run first.
void FORMULACALL::Parse() {
  name_.clear();
  args_.clear();
  if (text_.empty() || text_.back() != ')') return;
  size_t open = text_.find('(');
  if (open == std::string::npos) {
    name_ = text_;
    return;
  }
  name_ = text_.substr(0, open);
  std::string_view argText(text_);
  argText = argText.substr(open + 1, argText.size() - open - 2);
  if (argText.empty()) return;
  int depth = 0;
  std::string piece;
  for (char c : argText) {
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    // A nested call stays whole: F(a,G(b,c)) gives a and G(b,c).
    if (c == ',' && depth == 0) {
      args_.push_back(piece);
      piece.clear();
      continue;
    }
    piece.push_back(c);
  }
  // Unbalanced parentheses drop this last piece, but earlier ones stay.
  if (depth == 0) args_.push_back(piece);
}

const std::string& FORMULACALL::Arg(int i) const {
  // Static, so the returned reference outlives the call.
  static const std::string kEmpty;
  if (i < 0 || i >= ArgCount()) return kEmpty;
  return args_[static_cast<size_t>(i)];
}
