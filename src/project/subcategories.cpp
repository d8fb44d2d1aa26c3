// The sub-category table: file reading and writing and the adjustment rule.
#include "project/subcategories.h"

#include <cstring>
#include <vector>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/settings_files.h"

namespace {

// Loads a table of six blocks of six records from a text file, turns it back into the same text,
// and finds a percentage by cost code. The constructor cuts the block codes out of a comma list
// and then calls Read for the entries. Read and Bytes walk the same three-line record in the same
// order, so a change to one needs the same change in the other.
void Put(char* out, size_t size, const std::string& text) {
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string Unquote(const std::string& line) {
  size_t a = line.find('"');
  if (a == std::string::npos) return "";
  size_t b = line.find('"', a + 1);
  return line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

}  // namespace

SUBCATEGORIES::SUBCATEGORIES(const std::string& fileName, const std::string& categoryCodes,
                             const double* percentages)
    : FileName(fileName), Percentages(percentages) {
  size_t at = 0;
  for (int c = 0; c < kBlocks; ++c) {
    size_t comma = categoryCodes.find(',', at);
    // "10,,20" gives "10", "" and "20". The last code moves at to size + 1, so the remaining
    // blocks get an empty code and substr is not called out of range.
    std::string code = at <= categoryCodes.size() ? categoryCodes.substr(at, comma == std::string::npos ? std::string::npos : comma - at) : "";
    Put(Blocks[c].Code, kCodeSize, code);
    at = comma == std::string::npos ? categoryCodes.size() + 1 : comma + 1;
  }
  Read();
}

int SUBCATEGORIES::Read() {
  RECFILE f;
  if (!f.Open(FileName.c_str(), RF_READ)) return 0;
  char line[1024];
  auto next = [&]() -> std::string {
    f.ReadLine(line, sizeof line);
    return f.Failed() ? std::string() : std::string(line);
  };
  for (BLOCK& b : Blocks) {
    for (int s = 0; s < kFileEntries; ++s) {
      Put(b.Codes[s], kCodeSize, Unquote(next()));
      Put(b.Names[s], kNameSize, Unquote(next()));
      b.Adjust[s] = plat::ParseDoubleC(next().c_str());
    }
    // Set only after the file opened: from then on a block coded "10" answers "10ES" with 0, not
    // with the category percentage.
    Put(b.Codes[6], kCodeSize, "ES");
    Put(b.Names[6], kNameSize, "Escalation");
    b.Adjust[6] = 0;
  }
  f.Close();
  FileRead = 1;
  return 1;
}

std::string SUBCATEGORIES::Bytes() const {
  std::string out;
  for (const BLOCK& b : Blocks)
    for (int s = 0; s < kFileEntries; ++s) {
      out += '"';
      out += b.Codes[s];
      out += "\"\r\n\"";
      out += b.Names[s];
      out += "\"\r\n";
      out += projectfiles::SixDecimals(b.Adjust[s]);
      out += "\r\n";
    }
  return out;
}

int SUBCATEGORIES::Write() const { return projectfiles::ReplaceFile(FileName, Bytes()); }

double SUBCATEGORIES::Adjustment(const std::string& costCode) const {
  if (costCode.size() < 2) return 0.0;
  for (int c = 0; c < kBlocks; ++c) {
    const BLOCK& b = Blocks[c];
    if (std::strlen(b.Code) < 2 || std::strncmp(b.Code, costCode.c_str(), 2) != 0) continue;
    const std::string rest = costCode.substr(2);
    // Blank entries are skipped, or a bare "10" would match the first of them; it gets the
    // category percentage instead.
    for (int s = 0; s < kEntries; ++s)
      if (b.Codes[s][0] && rest == b.Codes[s]) return b.Adjust[s];
    return Percentages ? Percentages[c] : 0.0;
  }
  return 0.0;
}

void SUBCATEGORIES::ResetToCategoryPercentages() {
  for (int c = 0; c < kBlocks; ++c)
    for (int s = 0; s < kFileEntries; ++s)
      if (Blocks[c].Codes[s][0]) Blocks[c].Adjust[s] = Percentages ? Percentages[c] : 0.0;
}
