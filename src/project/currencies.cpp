// The currency table: file reading and writing and the code lookup.
#include "project/currencies.h"

#include <cstring>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/settings_files.h"

namespace {

// Copies at most size - 1 bytes and terminates the result, so a code of 12 letters keeps its first
// 9 in a 10-byte field. size must be at least 1, as 0 - 1 would wrap around.
void Put(char* out, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// A code or name goes into a comma-separated line: a comma or line break
// in it would shift the row, so they become blanks.
std::string Field(const char* text) {
  std::string s(text);
  for (char& c : s)
    if (c == ',' || c == '\r' || c == '\n') c = ' ';
  return s;
}

}  // namespace

int CURRENCYTABLE::Read() {
  RECFILE f;
  if (!f.Open(FileName.c_str(), RF_READ)) {
    for (int r = 0; r < kRows; ++r) {
      Codes[r][0] = Names[r][0] = '\0';
      Rates[r] = 0;
    }
    return 0;
  }
  char line[1024];
  f.ReadLine(line, sizeof line);
  Bid = f.Failed() ? 0 : plat::ParseIntC(line);
  if (Bid < 0 || Bid > kRows) Bid = 0;
  for (int r = 0; r < kRows; ++r) {
    f.ReadLine(line, sizeof line);
    // A row that could not be read counts as empty text, so a short file overwrites the remaining
    // rows too.
    std::string text = f.Failed() ? std::string() : std::string(line);
    size_t a = text.find(',');
    size_t b = a == std::string::npos ? std::string::npos : text.find(',', a + 1);
    // For "USD,US Dollar,1.25" the commas are at 3 and 13: the name is the 9 characters from 4,
    // the rate starts at 14. Without a comma the whole line is the code.
    Put(Codes[r], kCodeSize, text.substr(0, a));
    Put(Names[r], kNameSize, a == std::string::npos ? "" : text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    Rates[r] = b == std::string::npos ? 0 : plat::ParseDoubleC(text.c_str() + b + 1);
  }
  f.Close();
  return 1;
}

std::string CURRENCYTABLE::Bytes() const {
  std::string out = std::to_string(Bid) + "\r\n";
  for (int r = 0; r < kRows; ++r)
    out += Field(Codes[r]) + "," + Field(Names[r]) + "," + projectfiles::SixDecimals(Rates[r]) + "\r\n";
  return out;
}

int CURRENCYTABLE::Write(std::string* bidName) const {
  if (!projectfiles::ReplaceFile(FileName, Bytes())) return 0;
  // With no bid row chosen, bidName keeps what it held.
  if (bidName && Bid >= 1 && Bid <= kRows) *bidName = Names[Bid - 1];
  return 1;
}

int CURRENCYTABLE::IndexOf(const std::string& code) const {
  // Unused rows hold an empty code, so "" would otherwise match the first of them.
  if (code.empty()) return 0;
  for (int r = 0; r < kRows; ++r)
    if (code == Codes[r]) return r + 1;
  return 0;
}
