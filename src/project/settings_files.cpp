// Readers and writers of the project settings files (layouts in the header).
#include "project/settings_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"

namespace projectfiles {

namespace {

constexpr size_t kLineSize = 1024;

// Lines of a text file, each without its line end; a line longer than
// kLineSize - 1 is cut. 0 when the file does not open.
int ReadLines(const std::string& path, std::vector<std::string>& lines, size_t most = 100000) {
  lines.clear();
  RECFILE f;
  if (!f.Open(path.c_str(), RF_READ)) return 0;
  char line[kLineSize];
  while (lines.size() < most) {
    f.ReadLine(line, sizeof line);
    if (f.Failed()) break;
    lines.emplace_back(line);
  }
  f.Close();
  return 1;
}

void Put(char* out, size_t size, const std::string& text) {
  if (size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The text between the first double quote and the next one (to the end of
// the line when there is no closing quote); empty without a quote.
std::string Unquote(const std::string& line, size_t* after = nullptr) {
  size_t a = line.find('"');
  if (a == std::string::npos) {
    if (after) *after = line.size();
    return "";
  }
  size_t b = line.find('"', a + 1);
  if (after) *after = b == std::string::npos ? line.size() : b + 1;
  return line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

void Line(std::string& out, const char* text) {
  out += text;
  out += "\r\n";
}

void IntLine(std::string& out, int value) { Line(out, std::to_string(value).c_str()); }

}  // namespace

std::string SixDecimals(double value) { return plat::FormatCString("%f", value); }

int ReplaceFile(const std::string& path, const std::string& bytes, int* error) {
  size_t cut = path.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? "." : path.substr(0, cut + 1);
  std::string temp;
  int cause = 0;
  auto lastError = [] { return errno ? errno : EIO; };
  FILE* out = plat::CreateTempFile(folder, &temp);
  if (!out) {
    if (error) *error = lastError();
    return 0;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) cause = lastError();
  if (std::fclose(out) != 0 && !cause) cause = lastError();
  // The rename replaces whatever the name is, a link included, and never
  // writes through it.
  if (!cause && !plat::RenameFile(temp, path)) cause = lastError();
  if (cause) {
    plat::DeleteFile(temp);
    if (error) *error = cause;
    return 0;
  }
  return 1;
}

namespace {

bool IntegerText(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return true;  // an empty line reads as 0
  if (text[i] == '-' || text[i] == '+') i++;
  const size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') i++;
  const size_t end = text.find_last_not_of(' ');
  return i > digits && i == end + 1;
}

bool NumberText(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return true;
  if (text[i] == '-' || text[i] == '+') i++;
  size_t digits = 0;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) digits += text[i++] != '.' ? 1 : 0;
  const size_t end = text.find_last_not_of(' ');
  return digits > 0 && i == end + 1;
}

}  // namespace

int DefaultsLinesDamaged(const std::vector<std::string>& lines) {
  if (lines.empty()) return 1;
  // The lines the file writes as numbers must read as numbers: bytes of
  // anything else there mean the file is not what was written, and its
  // stored password would be no more than those bytes.
  for (int n : {1, 2, 3, 14, 22, 23, 24, 28, 29, 30})
    if (static_cast<int>(lines.size()) >= n && !IntegerText(lines[static_cast<size_t>(n - 1)])) return 1;
  for (int n = 15; n < 15 + kCategoryCount; n++)
    if (static_cast<int>(lines.size()) >= n && !NumberText(lines[static_cast<size_t>(n - 1)])) return 1;
  return 0;
}

int ReadDefaults(const std::string& path, DEFAULTS& d, int* damaged) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, kDefaultsLines)) return 0;
  if (damaged) *damaged = DefaultsLinesDamaged(lines);
  auto has = [&](int n) { return static_cast<int>(lines.size()) >= n; };
  auto text = [&](int n) -> const std::string& { return lines[static_cast<size_t>(n - 1)]; };
  auto number = [&](int n, int& v) {
    if (has(n)) v = plat::ParseIntC(text(n).c_str());
  };
  auto put = [&](int n, char* out, size_t size) {
    if (has(n)) Put(out, size, text(n));
  };
  number(1, d.QuantityDecimals);
  number(2, d.RateDecimals);
  number(3, d.CostDecimals);
  put(4, d.Title, sizeof d.Title);
  put(5, d.SubTitle, sizeof d.SubTitle);
  put(6, d.Location, sizeof d.Location);
  put(7, d.BidCurrency, sizeof d.BidCurrency);
  put(8, d.Estimator, sizeof d.Estimator);
  put(9, d.Unit, sizeof d.Unit);
  put(10, d.Password, sizeof d.Password);
  put(11, d.CurrencySymbol, sizeof d.CurrencySymbol);
  put(12, d.CategoryCodes, sizeof d.CategoryCodes);
  put(13, d.CategoryNames, sizeof d.CategoryNames);
  number(14, d.Switch14);
  for (int k = 0; k < kCategoryCount; ++k)
    if (has(15 + k)) d.Percentages[k] = plat::ParseDoubleC(text(15 + k).c_str());
  number(22, d.CompositePasses);
  number(23, d.BackupOnClose);
  number(24, d.ShowDJC);
  put(25, d.Text25, sizeof d.Text25);
  put(26, d.Text26, sizeof d.Text26);
  put(27, d.SectionWord, sizeof d.SectionWord);
  number(28, d.SubCategorySwitch);
  number(29, d.Switch29);
  number(30, d.Switch30);
  return 1;
}

std::string DefaultsBytes(const DEFAULTS& d) {
  std::string out;
  IntLine(out, d.QuantityDecimals);
  IntLine(out, d.RateDecimals);
  IntLine(out, d.CostDecimals);
  for (const char* t : {d.Title, d.SubTitle, d.Location, d.BidCurrency, d.Estimator, d.Unit, d.Password,
                        d.CurrencySymbol, d.CategoryCodes, d.CategoryNames})
    Line(out, t);
  IntLine(out, d.Switch14);
  for (double p : d.Percentages) Line(out, SixDecimals(p).c_str());
  IntLine(out, d.CompositePasses);
  IntLine(out, d.BackupOnClose);
  IntLine(out, d.ShowDJC);
  Line(out, d.Text25);
  Line(out, d.Text26);
  Line(out, d.SectionWord);
  IntLine(out, d.SubCategorySwitch);
  IntLine(out, d.Switch29);
  IntLine(out, d.Switch30);
  return out;
}

int WriteDefaults(const std::string& path, const DEFAULTS& d) { return ReplaceFile(path, DefaultsBytes(d)); }

int ReadVariables(const std::string& path, std::vector<VARIABLE>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, kMaxVariables)) return 0;
  for (const std::string& line : lines) {
    VARIABLE v;
    size_t at = 0;
    std::string rest = line;
    Put(v.Name, sizeof v.Name, Unquote(rest, &at));
    rest = rest.substr(at);
    Put(v.Description, sizeof v.Description, Unquote(rest, &at));
    rest = rest.substr(at);
    Put(v.Value, sizeof v.Value, Unquote(rest, &at));
    out.push_back(v);
  }
  return 1;
}

std::string VariablesBytes(const std::vector<VARIABLE>& variables) {
  std::string out;
  for (const VARIABLE& v : variables) {
    out += '"';
    out += v.Name;
    out += "\",\"";
    out += v.Description;
    out += "\",\"";
    out += v.Value;
    out += "\"\r\n";
  }
  return out;
}

int WriteVariables(const std::string& path, const std::vector<VARIABLE>& variables) {
  return ReplaceFile(path, VariablesBytes(variables));
}

int ReadLibraryCode(const std::string& path, std::string& code) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, 1)) return 0;
  // A job code has at most 30 characters; anything longer is cut there.
  code = UpperText(lines.empty() ? std::string() : Unquote(lines[0])).substr(0, 30);
  return 1;
}

int WriteLibraryCode(const std::string& path, const std::string& code) {
  return ReplaceFile(path, "\"" + code + "\"\r\n");
}

double ReleaseNumber(const std::string& line) {
  std::string first = line.substr(0, line.find(','));
  if (first.size() <= static_cast<size_t>(kReleaseNumberOffset)) return 0;
  return plat::ParseDoubleC(first.c_str() + kReleaseNumberOffset);
}

double ReadRelease(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, 1)) return -1;
  return lines.empty() ? 0 : ReleaseNumber(lines[0]);
}

int ReleaseLineSound(const std::string& line) {
  // Text in place of the number would read as release 0: an old project to
  // re-rate, which the file is not.
  const std::string first = line.substr(0, line.find(','));
  if (first.size() <= static_cast<size_t>(kReleaseNumberOffset)) return 0;
  const std::string number = first.substr(static_cast<size_t>(kReleaseNumberOffset));
  // NumberText takes a blank line as 0; a release must be written out.
  return number.find_first_not_of(' ') != std::string::npos && NumberText(number) ? 1 : 0;
}

int ControlFileDamaged(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadLines(path, lines, 1)) return 0;
  // Its first line is the release that stamped it; a file without one (no
  // bytes, a first line cut to nothing, or text where the release stands)
  // was not written whole.
  return lines.empty() || !ReleaseLineSound(lines[0]) ? 1 : 0;
}

int TouchFile(const std::string& path) { return ReplaceFile(path, ""); }

int WriteFlagFile(const std::string& path, int a, int b) {
  std::string out;
  IntLine(out, a);
  IntLine(out, b);
  return ReplaceFile(path, out);
}

}  // namespace projectfiles
