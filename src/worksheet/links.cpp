// Values of link cells: column totals of workup chains and schedules read
// straight from their header records, and the stored totals of a sheet.
#include <cstring>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

using namespace formula;

namespace {

// Field n (1-based) of a comma-ended record line; empty beyond the last.
std::string Field(const std::vector<char>& bytes, int n) {
  if (n < 1) return std::string();
  size_t end = bytes.size();
  const char* cr = static_cast<const char*>(std::memchr(bytes.data(), '\r', bytes.size()));
  if (cr) end = static_cast<size_t>(cr - bytes.data());
  size_t start = 0;
  for (int i = 1; start <= end; ++i) {
    size_t comma = start;
    while (comma < end && bytes[comma] != ',') ++comma;
    if (i == n) return std::string(bytes.data() + start, comma - start);
    if (comma >= end) break;
    start = comma + 1;
  }
  return std::string();
}

// The column of a master's parameters with one of the names; the highest
// wins, as for the standard columns.
int NamedColumn(const PARMS& parms, const char* a, const char* b = nullptr) {
  // Compared in place, as UpperText of the name would compare: every rate
  // link's value looks its column up.
  auto is = [](std::string_view name, const char* wanted) {
    const size_t n = std::strlen(wanted);
    if (name.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (UpperChar(name[i]) != wanted[i]) return false;
    return true;
  };
  int found = 0;
  for (int c = 1; c <= parms.Columns(); ++c) {
    const std::string_view name(parms.name[c], strnlen(parms.name[c], PARMS::kNameSize - 1));
    if (is(name, a) || (b && is(name, b))) found = c;
  }
  return found;
}

// A number text as a column of a master's parameters shows it.
std::string FormatForMaster(WS& sheet, const PARMS& parms, int column, const std::string& text) {
  if (column < 1 || column > parms.Columns() || parms.formatAs[column] == 0) return text;
  char code = static_cast<char>(parms.formatCode[column]);
  int decimals = sheet.Project ? sheet.Project->DecimalPlaces(code) : (code >= '0' && code <= '9' ? code - '0' : 2);
  std::vector<char> buf(text.size() + 64, 0);
  std::memcpy(buf.data(), text.data(), text.size());
  FormatNumberInPlace(buf.data(), decimals, parms.width[column], 0, buf.size());
  return std::string(buf.data());
}

}  // namespace

bool formula::LinkFileNameConfined(std::string_view afterLetter) {
  if (afterLetter.size() <= 3) return false;
  std::string_view name = afterLetter.substr(3);
  if (plat::HasControlBytes(name)) return false;
  if (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// Reads record `header` of the master file when it can hold a chain header:
// inside the file, past the master's own header and view records, unquoted.
int WS::ReadLinkHeader(int header, std::vector<char>& bytes) {
  WS* master = Master();
  if (!master->File || !master->File->IsOpen() || master->Parms.recordLength < 1) return 0;
  if (header < 3) return 0;
  // The size already known suffices when it holds the record (a file open
  // for reading only grows); else it is asked for again.
  const plat::MappedFile* map = Mapping();
  const bool known = map && !map->Writable() && header <= static_cast<long>(map->Size()) / master->Parms.recordLength;
  if (!known && header > master->FileBytes() / master->Parms.recordLength) return 0;
  if (!ReadRecordBytes(header, bytes)) return 0;
  return !bytes.empty() && bytes[0] != '"';
}

double WS::LinkCellValue(const char* text, int column, int row) {
  if (text[0] == 's' || text[0] == 'l') {
    if (!text[1]) return 0;
    return DataFileLinkValue(text + 1, row);
  }
  int kind = column >= 1 && column <= Parms.Columns() ? Parms.workup[column] : 0;
  if (kind == 1 || kind == 5) return QuantityLinkValue(text);
  if (kind == 2 || kind == 6) return RateLinkValue(text);
  return 0;
}

double WS::QuantityLinkValue(const char* text) {
  const PARMS* master = Project ? Project->MasterParms(WSK_QUANTITY) : nullptr;
  int header = ReadInt(text);
  // Only a record that holds a chain header is read; anything else is 0.
  std::vector<char> bytes;
  if (!master || !ReadLinkHeader(header, bytes)) return 0;
  int column = NamedColumn(*master, "QTY", "QUANT");
  if (!column) return 0;
  return ReadNumber(FormatForMaster(*this, *master, column, Field(bytes, 6 + column)));
}

double WS::RateLinkValue(const char* text) {
  const PARMS* master = Project ? Project->MasterParms(WSK_RATE) : nullptr;
  int header = ReadInt(text);
  std::vector<char> bytes;
  if (!master || !ReadLinkHeader(header, bytes)) return 0;
  int column = NamedColumn(*master, "COST");
  if (!column) return 0;
  double value = ReadNumber(Field(bytes, 6 + column));
  if (Kind == WSK_RESOURCES && ReadRecordBytes(header + 1, bytes)) {
    int divisor = ReadInt(Field(bytes, 14));
    value /= divisor == 0 ? 1 : divisor;
  }
  return value;
}

double WS::DataFileLinkValue(const char* text, int row) {
  std::string link(text);
  int column = static_cast<unsigned char>(link[0]) - 20;
  if (link.size() >= 4) {
    if (WS* open = FindOpenDataFile(link.substr(link.size() - 4).c_str()))
      return column >= 1 && column <= open->Parms.Columns() ? open->Totals[column] : 0.0;
  }
  std::string name = (Project ? Project->SchedulesFolder() : std::string()) +
                     (link.size() > 3 ? link.substr(3) : std::string()) + ".b0";
  RECFILE file;
  if (column >= 1 && LinkFileNameConfined(link) && file.Open(name.c_str(), RF_READ)) {
    std::vector<char> line(8192, 0);
    file.ReadLine(line.data(), line.size());
    line.resize(std::strlen(line.data()));
    std::string field = Field(line, 6 + column);
    file.Close();
    return ReadNumber(FormatForColumn(field, CurrentColumn, 0, row));
  }
  // An unreadable schedule counts 0 (not -1, which would be added into the
  // column's total) and is shown on the status strip.
  ++MissingLinkFiles;
  Services().StatusLine(3, wsmsg::kScheduleNotFound + plat::HostPath(name));
  return 0;
}

double WS::StoredColumnTotal(int column) {
  if (column == 0 || column < 0 || column > Parms.Columns()) return 0;
  std::vector<char> bytes;
  // A chain's totals are those of its own header, not the master file's.
  if (!ReadRecordBytes(HeaderRecord, bytes)) return 0;
  return ReadNumber(FormatForColumn(Field(bytes, 6 + column), column, 0));
}

int WS::DataFileExists() {
  const char* name = Master()->DataFileName;
  return name[0] && FileExists(name) ? 1 : 0;
}
