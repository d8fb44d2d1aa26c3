// Line tokeniser shared by the menu and dialog template readers. A line is
// a list of words, numbers and quoted texts; "#" outside a text starts a
// comment. Inside quotes: \t tab, \" quote, \\ backslash, \xHH any byte.
// Text bytes are kept as they are (Windows-1252).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ResourceToken {
  enum Kind { Word, Number, Text } kind;
  std::string text;  // the word, the text, or the digits
  long value = 0;    // for Number
};

// Splits one line; false (with a reason) on an unterminated text or a bad
// escape.
bool TokeniseResourceLine(std::string_view line, std::vector<ResourceToken>& tokens,
                          std::string& error);

// Calls f(lineNumber, tokens) for each non-empty line; stops at the first
// false from f or a tokenising error. Returns true when every line passed.
template <typename F>
bool ForEachResourceLine(std::string_view text, std::string& error, F f) {
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo;
    std::vector<ResourceToken> tokens;
    if (!TokeniseResourceLine(line, tokens, error)) {
      error = "line " + std::to_string(lineNo) + ": " + error;
      return false;
    }
    if (!tokens.empty() && !f(lineNo, tokens)) return false;
    if (end == text.size()) break;
    pos = end + 1;
  }
  return true;
}

}  // namespace plat
