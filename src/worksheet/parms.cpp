// Column parameters: loading and saving the parameter file, column insertion
// and deletion, and the renaming of column letters in formulas that follows.
#include "worksheet/parms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"

namespace {

// Decimal conversion of the file conventions: blanks, a sign, digits.
int ToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i++] - '0');
    if (value > 1000000000L) break;
  }
  return static_cast<int>(negative ? -value : value);
}

std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  for (char c : line) {
    if (c == ',') {
      out.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  out.push_back(field);
  return out;
}

// One line of the file without its line end; false at the end of the file
// when nothing was read.
bool ReadLineText(RECFILE& file, std::string& out) {
  static char buffer[8000];
  file.ReadLine(buffer, sizeof buffer);
  out = buffer;
  return !file.Failed();
}

}  // namespace

char ParmsColumnLetter(int column) {
  if (column >= 1 && column <= 26) return static_cast<char>('A' + column - 1);
  return static_cast<char>(column + 70);
}

int ParmsLetterColumn(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A' + 1;
  if (letter >= 'a' && letter <= 'n') return letter - 'a' + 27;
  return 0;
}

PARMS::PARMS() { Clear(); }

PARMS::PARMS(const PARMS* from) {
  if (from) std::memcpy(static_cast<void*>(this), from, sizeof(PARMS));
  else Clear();
}

void PARMS::Clear() { std::memset(static_cast<void*>(this), 0, sizeof(PARMS)); }

void PARMS::SetFileName(const char* text) { CopyBounded(fileName, sizeof fileName, text); }

namespace {

// The last parameter files parsed, by name, with the bytes each was parsed
// from: a file read again with the very same bytes gives the same block
// without a parse. Compared byte for byte, never by stamp (a file rewritten
// in place within one clock tick keeps its stamp).
struct PARSEDPARMS {
  std::string name, bytes;
  std::unique_ptr<PARMS> parms;
};
constexpr size_t kParsedKept = 8;
std::mutex gParsedLock;
std::vector<PARSEDPARMS>& Parsed() {
  static std::vector<PARSEDPARMS> parsed;
  return parsed;
}

}  // namespace

int PARMS::Load(const PARMS* source) {
  if (source) {
    if (source != this) std::memcpy(static_cast<void*>(this), source, sizeof(PARMS));
    return 1;
  }
  RECFILE file;
  if (!file.Open(fileName, RF_READ)) return 0;
  std::string bytes;
  file.UseBuffer(8192);  // spares the stream asking the file for its block size
  const int whole = file.ReadWhole(bytes);
  file.Close();
  if (!whole) return 0;
  {
    std::lock_guard<std::mutex> hold(gParsedLock);
    for (const PARSEDPARMS& kept : Parsed())
      if (kept.bytes == bytes && kept.name == fileName) {
        char name[kFileNameSize];
        std::memcpy(name, fileName, sizeof name);
        std::memcpy(static_cast<void*>(this), kept.parms.get(), sizeof(PARMS));
        std::memcpy(fileName, name, sizeof name);
        return 1;
      }
  }
  // Parsed from the bytes read, so what is kept is what was parsed.
  RECFILE memory;
  if (!memory.OpenMemory(bytes.data(), bytes.size())) return 0;
  auto parsed = std::make_unique<PARMS>();
  std::memcpy(parsed->fileName, fileName, sizeof fileName);
  if (!parsed->Parse(memory)) return 0;
  std::memcpy(static_cast<void*>(this), parsed.get(), sizeof(PARMS));
  std::lock_guard<std::mutex> hold(gParsedLock);
  std::vector<PARSEDPARMS>& kept = Parsed();
  if (kept.size() >= kParsedKept) kept.pop_back();
  kept.insert(kept.begin(), PARSEDPARMS{fileName, std::move(bytes), std::move(parsed)});
  return 1;
}

namespace {

// The start of every column, then the record's end: 0 when they do not
// make columns of one character or more.
int ReadLayout(RECFILE& file, PARMS& p, int n) {
  const int columns = n - 1;
  std::string line;
  ReadLineText(file, line);
  std::vector<std::string> starts = SplitCommas(line);
  if (static_cast<int>(starts.size()) < n) return 0;
  for (int i = 1; i <= columns; i++) p.start[i] = static_cast<int16_t>(ToInt(starts[i - 1]));
  // The rest of the line is the end position.
  std::string rest;
  for (size_t i = columns; i < starts.size(); i++) rest += (i > static_cast<size_t>(columns) ? "," : "") + starts[i];
  int end = ToInt(rest);
  if (end < 1 || end > 30000) return 0;
  p.start[n] = static_cast<int16_t>(end);
  for (int i = 1; i <= columns; i++) {
    p.width[i] = static_cast<int16_t>(p.start[i + 1] - p.start[i]);
    if (p.width[i] < 1 || p.start[i] < 1) return 0;
  }
  p.recordLength = static_cast<int16_t>(end + 20);
  return 1;
}

// The names line: the last name takes the rest of the line, commas too.
void ReadNames(RECFILE& file, PARMS& p, int columns) {
  std::string line;
  ReadLineText(file, line);
  size_t pos = 0;
  for (int i = 1; i <= columns; i++) {
    std::string field;
    if (i < columns) {
      size_t comma = line.find(',', pos);
      field = line.substr(pos < line.size() ? pos : line.size(),
                          comma == std::string::npos ? std::string::npos : comma - pos);
      pos = comma == std::string::npos ? line.size() : comma + 1;
    } else {
      field = pos < line.size() ? line.substr(pos) : std::string();
    }
    CopyBounded(p.name[i], PARMS::kNameSize, field);
  }
}

// The twelve flag rows, one character per column (the format code as it
// is, the others as digits), then the edit modes and overhead spreads.
void ReadFlagRows(RECFILE& file, PARMS& p, int columns) {
  std::string line;
  int16_t* rows[12] = {p.formatAs,   p.allowSpaces, p.commaFormat, p.wrap, p.upperCase, p.workup,
                       p.formatCode, p.alignment,   p.showTotals,  p.hide, p.protect,   p.printable};
  for (int r = 0; r < 12; r++) {
    ReadLineText(file, line);
    for (int i = 1; i <= columns; i++) {
      bool present = static_cast<size_t>(i - 1) < line.size();
      unsigned char c = present ? static_cast<unsigned char>(line[i - 1]) : '0';
      rows[r][i] = static_cast<int16_t>(r == 6 ? c : c - '0');
    }
  }
  ReadLineText(file, line);
  for (int i = 1; i <= columns; i++) {
    int v = static_cast<size_t>(i - 1) < line.size() ? static_cast<unsigned char>(line[i - 1]) - '0' : 0;
    p.editMode[i] = static_cast<int16_t>(v > 0 ? v : 0);
  }
  ReadLineText(file, line);
  for (int i = 1; i <= columns; i++)
    p.ohSpread[i] = static_cast<size_t>(i - 1) < line.size() ? static_cast<unsigned char>(line[i - 1]) - '0' : 0;
}

// After an empty line, one quoted formula per column.
void ReadFormulas(RECFILE& file, PARMS& p, int columns) {
  std::string line;
  ReadLineText(file, line);  // the empty line
  for (int i = 1; i <= columns; i++) {
    ReadLineText(file, line);
    std::string text;
    if (!line.empty()) {
      size_t close = line.find('"', 1);
      text = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    CopyBounded(p.formula[i], PARMS::kFormulaSize, text);
  }
}

// The columns' own colours and fonts, as far as the file holds them whole.
void ReadColoursAndFonts(RECFILE& file, PARMS& p, int columns) {
  for (int i = 1; i <= columns; i++) {
    if (file.Failed()) break;
    int own = 0;
    file.ReadIntLine(own);
    if (file.Failed()) break;
    p.ownColours[i] = own;
    file.ReadColourPair(p.colours[i]);
    if (file.Failed()) {
      std::memset(static_cast<void*>(&p.colours[i]), 0, sizeof p.colours[i]);
      break;
    }
  }
  for (int i = 1; i <= columns; i++) {
    if (file.Failed()) break;
    int own = 0;
    file.ReadIntLine(own);
    if (file.Failed()) break;
    unsigned char bytes[60] = {};
    file.ReadBytes(reinterpret_cast<char*>(bytes), 60);
    if (file.Failed()) break;  // a font cut short is no font
    p.ownFont[i] = own;
    std::memcpy(p.font[i].Bytes, bytes, 60);
  }
}

}  // namespace

int PARMS::Parse(RECFILE& file) {
  // Parse into a scratch block so that a refused file changes nothing.
  PARMS p;
  std::memcpy(p.fileName, fileName, sizeof fileName);
  std::string line;
  ReadLineText(file, line);
  int n = ToInt(line);
  if (n < 2 || n > kMaxColumns + 1) return 0;
  p.count = static_cast<int16_t>(n);
  const int columns = n - 1;
  if (!ReadLayout(file, p, n)) return 0;
  ReadNames(file, p, columns);
  ReadFlagRows(file, p, columns);
  ReadFormulas(file, p, columns);
  ReadColoursAndFonts(file, p, columns);
  p.ComputeUsed();
  std::memcpy(static_cast<void*>(this), &p, sizeof(PARMS));
  return 1;
}

void PARMS::ComputeUsed() {
  const int columns = Columns();
  for (int i = 1; i < kSlots; i++) used[i] = 0;
  for (int i = 1; i <= columns; i++) {
    if (formula[i][0]) {
      used[i] = 1;
      continue;
    }
    char letter = ParmsColumnLetter(i);
    for (int k = 1; k <= columns && !used[i]; k++)
      if (std::strchr(formula[k], letter)) used[i] = 1;
  }
}

int PARMS::Save() const {
  const int n = count;
  const int columns = Columns();
  std::string out;
  auto line = [&out](const std::string& text) { out += text + "\r\n"; };
  line(std::to_string(n));
  std::string starts;
  int position = 1;
  for (int i = 1; i <= columns; i++) {
    starts += std::to_string(position) + ",";
    position += width[i];
  }
  starts += std::to_string(position);
  line(starts);
  std::string names;
  for (int i = 1; i <= columns; i++) {
    std::string text = name[i];
    for (char& c : text)
      if (c == ',' || c == '\r' || c == '\n') c = ' ';  // a comma would split the line
    names += (i > 1 ? "," : "") + text;
  }
  line(names);
  const int16_t* rows[12] = {formatAs, allowSpaces, commaFormat, wrap,    upperCase, workup,
                             formatCode, alignment, showTotals, hide, protect, printable};
  for (int r = 0; r < 12; r++) {
    std::string text;
    for (int i = 1; i <= columns; i++) text += static_cast<char>(r == 6 ? rows[r][i] : '0' + rows[r][i]);
    line(text);
  }
  std::string modes, spread;
  for (int i = 1; i <= columns; i++) {
    modes += static_cast<char>('0' + editMode[i]);
    spread += static_cast<char>('0' + ohSpread[i]);
  }
  line(modes);
  line(spread);
  line("");
  for (int i = 1; i <= columns; i++) {
    std::string text = formula[i];
    for (char& c : text)
      if (c == '"') c = '\'';
    line("\"" + text + "\"");
  }

  std::string temp = std::string(fileName) + ".tmp";
  RECFILE file;
  if (!file.Open(temp.c_str(), RF_CREATE)) return 0;
  int ok = file.WriteText(out.c_str());
  for (int i = 1; i <= columns && ok; i++) {
    ok = file.WriteIntLine(ownColours[i]);
    file.WriteColourPair(colours[i]);
  }
  for (int i = 1; i <= columns && ok; i++) {
    ok = file.WriteIntLine(ownFont[i]);
    ok = file.WriteBytes(font[i].Bytes, 60);
  }
  file.Flush();
  ok = ok && file.WriteText("");
  file.Close();
  if (!ok || !plat::RenameFile(temp, fileName)) {
    plat::DeleteFile(temp);
    return 0;
  }
  return 1;
}

void PARMS::RecomputeStarts() {
  if (count < 1 || count > kSlots) return;
  if (start[1] < 1) start[1] = 1;
  for (int i = 1; i < count; i++) start[i + 1] = static_cast<int16_t>(start[i] + width[i]);
}

namespace {

// Moves every per-column entry between slots (a whole column's worth).
void CopyColumn(PARMS& p, int to, const PARMS& q, int from) {
  p.width[to] = q.width[from];
  p.wrap[to] = q.wrap[from];
  p.showTotals[to] = q.showTotals[from];
  p.upperCase[to] = q.upperCase[from];
  p.formatCode[to] = q.formatCode[from];
  p.workup[to] = q.workup[from];
  p.formatAs[to] = q.formatAs[from];
  p.allowSpaces[to] = q.allowSpaces[from];
  p.commaFormat[to] = q.commaFormat[from];
  p.alignment[to] = q.alignment[from];
  p.hide[to] = q.hide[from];
  p.protect[to] = q.protect[from];
  p.printable[to] = q.printable[from];
  p.editMode[to] = q.editMode[from];
  p.used[to] = q.used[from];
  p.ohSpread[to] = q.ohSpread[from];
  p.ownColours[to] = q.ownColours[from];
  p.ownFont[to] = q.ownFont[from];
  std::memmove(p.formula[to], q.formula[from], PARMS::kFormulaSize);
  std::memmove(p.name[to], q.name[from], PARMS::kNameSize);
  p.colours[to] = q.colours[from];
  p.font[to] = q.font[from];
}

const PARMS& BlankParms() {
  static const PARMS blank;
  return blank;
}

}  // namespace

int PARMS::InsertColumn(int column) {
  const int columns = Columns();
  if (count < 1 || columns >= kMaxColumns || column < 1 || column > count) return 0;
  RenumberColumnLetters(column, +1);
  recordLength = static_cast<int16_t>(recordLength + 10);
  for (int i = columns; i >= column; i--) CopyColumn(*this, i + 1, *this, i);
  // A new column is blank but for its width, its name and three flags.
  CopyColumn(*this, column, BlankParms(), 1);
  width[column] = 10;
  char text[kNameSize];
  std::snprintf(text, sizeof text, "COL %d", column);
  CopyBounded(name[column], kNameSize, text);
  allowSpaces[column] = 1;
  formatCode[column] = '0';
  printable[column] = 1;
  count = static_cast<int16_t>(count + 1);
  RecomputeStarts();
  return 1;
}

int PARMS::DeleteColumn(int column) {
  const int columns = Columns();
  if (columns < 2 || column < 1 || column > columns) return 0;
  RenumberColumnLetters(column, -1);
  recordLength = static_cast<int16_t>(recordLength - width[column]);
  for (int i = column; i < columns; i++) CopyColumn(*this, i, *this, i + 1);
  // The freed last slot goes back to zero.
  CopyColumn(*this, columns, BlankParms(), 1);
  count = static_cast<int16_t>(count - 1);
  RecomputeStarts();
  return 1;
}

namespace {

// The new text of a reference to column n when the columns from c on move
// by d; "0" for a reference that no longer names a column.
std::string MovedLetter(int n, int c, int d) {
  if (n < c) return std::string(1, ParmsColumnLetter(n));
  int moved = n + d;
  if (moved < 1 || moved > 40) return "0";
  return std::string(1, ParmsColumnLetter(moved));
}

std::string MovedNumber(const std::string& digits, int c, int d) {
  int n = ToInt(digits);
  if (n < c || n == 0) return digits;
  int moved = n + d;
  return std::to_string(moved < 0 ? 0 : moved);
}

// Renames the references of an ordinary formula text (no directive part).
std::string RenumberFormula(const std::string& f, int c, int d) {
  std::string out;
  size_t i = 0;
  // An assignment ">N," names its target column by number.
  if (!f.empty() && f[0] == '>') {
    size_t j = 1;
    while (j < f.size() && f[j] >= '0' && f[j] <= '9') j++;
    out += '>';
    out += MovedNumber(f.substr(1, j - 1), c, d);
    i = j;
  }
  while (i < f.size()) {
    char ch = f[i];
    if (ch == '\'') {  // a quoted text up to ';'
      size_t end = f.find(';', i + 1);
      if (end == std::string::npos) end = f.size();
      out += f.substr(i, end - i);
      i = end;
    } else if (ch == '\\') {  // an escaped character is a code, not a column
      out += f.substr(i, 2);
      i += 2;
    } else if (ch == '@') {  // a function call up to its closing bracket
      size_t j = i + 1;
      int depth = 0;
      bool opened = false;
      while (j < f.size()) {
        if (f[j] == '(') {
          depth++;
          opened = true;
        } else if (f[j] == ')') {
          depth--;
          if (opened && depth == 0) {
            j++;
            break;
          }
        }
        j++;
      }
      out += f.substr(i, j - i);
      i = j;
    } else if (ch == '{') {  // {r,c}: only c names a column; other braces are names
      size_t close = f.find('}', i);
      if (close == std::string::npos) {
        out += f.substr(i);
        break;
      }
      std::string inner = f.substr(i + 1, close - i - 1);
      size_t comma = inner.find(',');
      if (comma != std::string::npos) {
        std::string r = inner.substr(0, comma), col = inner.substr(comma + 1);
        if (col.size() == 1 && ParmsLetterColumn(col[0]))
          col = MovedLetter(ParmsLetterColumn(col[0]), c, d);
        else if (!col.empty() && col.find_first_not_of("0123456789") == std::string::npos)
          col = MovedNumber(col, c, d);
        inner = r + "," + col;
      }
      out += "{" + inner + "}";
      i = close + 1;
    } else if (int n = ParmsLetterColumn(ch)) {
      out += MovedLetter(n, c, d);
      i++;
    } else {
      out += ch;
      i++;
    }
  }
  return out;
}

// The directive part "^items": the M and C items are column numbers.
std::string RenumberDirectives(const std::string& part, int c, int d) {
  std::string out = "^";
  std::vector<std::string> items = SplitCommas(part.substr(1));
  for (size_t k = 0; k < items.size(); k++) {
    std::string item = items[k];
    if (!item.empty() && (item[0] == 'M' || item[0] == 'C')) {
      size_t j = 1;
      while (j < item.size() && item[j] >= '0' && item[j] <= '9') j++;
      if (j > 1) item = item.substr(0, 1) + MovedNumber(item.substr(1, j - 1), c, d) + item.substr(j);
    }
    out += (k ? "," : "") + item;
  }
  return out;
}

}  // namespace

void PARMS::RenumberColumnLetters(int column, int delta) {
  // Every formula is examined: a formula left of the moved columns may name
  // them as well as any other.
  for (int k = 1; k <= Columns(); k++) {
    std::string f = formula[k];
    if (f.empty()) continue;
    std::string result;
    if (f[0] == '^') {
      size_t semi = f.find(';');
      result = RenumberDirectives(f.substr(0, semi), column, delta);
      if (semi != std::string::npos) {
        result += ';';
        result += RenumberFormula(f.substr(semi + 1), column, delta);
      }
    } else {
      result = RenumberFormula(f, column, delta);
    }
    CopyBounded(formula[k], kFormulaSize, result);
  }
}

bool ParmsFileLoads(const std::string& path) {
  auto parms = std::make_unique<PARMS>();
  parms->SetFileName(path.c_str());
  return parms->Load() == 1;
}
