// Line tokeniser for the resource text formats.
#include "platform/resource_text.h"

namespace plat {
namespace {

// Splits a line into tokens in one pass from left to right, with a single index that each branch
// moves past what it has read. Tokens are appended to the caller's vector, so those found before
// an error remain there when the result is false.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool TokeniseResourceLine(std::string_view line, std::vector<ResourceToken>& tokens,
                          std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (IsSpace(c)) { ++i; continue; }
    if (c == '#') break;
    if (c == '"') {
      std::string text;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') { closed = true; break; }
        if (d != '\\') { text += d; continue; }
        // A backslash at the end of the line leaves the text unclosed, so it is reported as
        // unterminated.
        if (i >= line.size()) break;
        char e = line[i++];
        if (e == 't') text += '\t';
        else if (e == '"' || e == '\\') text += e;
        else if (e == 'x' && i + 1 < line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
          // For \x41 this gives 4 * 16 + 1 = 65, the letter A.
          text += static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
          i += 2;
        } else {
          error = std::string("bad escape \\") + e;
          return false;
        }
      }
      if (!closed) {
        error = "unterminated text";
        return false;
      }
      // An empty pair of quotes still yields a token, with empty text.
      tokens.push_back({ResourceToken::Text, std::move(text), 0});
      continue;
    }
    std::size_t start = i;
    while (i < line.size() && !IsSpace(line[i]) && line[i] != '"' && line[i] != '#') ++i;
    std::string word(line.substr(start, i - start));
    bool number = !word.empty();
    // A lone "-" is not taken as a sign, so it fails the digit test and stays a word.
    std::size_t k = (word[0] == '-' && word.size() > 1) ? 1 : 0;
    for (std::size_t j = k; j < word.size(); ++j)
      if (word[j] < '0' || word[j] > '9') number = false;
    // Nine digits fit even a 32-bit long; a longer run such as 1234567890 becomes a word.
    if (number && word.size() - k <= 9) {
      long v = 0;
      for (std::size_t j = k; j < word.size(); ++j) v = v * 10 + (word[j] - '0');
      tokens.push_back({ResourceToken::Number, word, k ? -v : v});
    } else {
      tokens.push_back({ResourceToken::Word, word, 0});
    }
  }
  return true;
}

}  // namespace plat
