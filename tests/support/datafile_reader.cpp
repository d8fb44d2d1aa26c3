// Independent data-file reader for the tests (see the header).
#include "datafile_reader.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace testsupport {

namespace {

// Comma-ended fields from the start of a record, up to the first field that
// is not followed by a comma.
std::vector<std::string> Fields(const std::string& record) {
  // Text after the last comma is dropped: "3,17,9," gives three fields, but "3,17,9" gives only
  // two.
  std::vector<std::string> out;
  std::string field;
  for (char c : record) {
    if (c == ',') {
      out.push_back(field);
      field.clear();
    } else if (c == '\r' || c == '\n') {
      break;
    } else {
      field += c;
    }
  }
  return out;
}

// Accepts an optional minus and decimal digits, nothing else: an empty field, a lone "-" or a
// space makes it fail. On failure `value` is left as it was.
bool Number(const std::string& text, long& value) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i >= text.size()) return false;
  long v = 0;
  for (; i < text.size(); i++) {
    if (text[i] < '0' || text[i] > '9') return false;
    // Digits beyond any record number still make a number, just a wrong one.
    if (v < 100000000000L) v = v * 10 + (text[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

std::string DfReport::Text() const {
  std::ostringstream out;
  for (const std::string& p : problems) out << p << "\n";
  return out.str();
}

bool DataFileReader::Load(const std::string& path, int recordLength) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  length_ = recordLength;
  if (!length_) {
    // The LF itself belongs to the record, so a first LF at offset 99 means records of 100 bytes.
    // A file without any LF has no length to take and fails to load.
    size_t lf = bytes_.find('\n');
    if (lf == std::string::npos) return false;
    length_ = static_cast<int>(lf + 1);
  }
  return true;
}

// Only whole records count: 1050 bytes at length 100 are 10 records. The test for 0 avoids a
// division by zero when no length is known yet.
long DataFileReader::Records() const { return length_ ? static_cast<long>(bytes_.size() / length_) : 0; }

std::string DataFileReader::Record(long n) const {
  if (n < 1 || n > Records()) return std::string();
  // Records count from 1: at length 100, record 3 starts at offset 200.
  return bytes_.substr(static_cast<size_t>(n - 1) * length_, length_);
}

bool DataFileReader::ParseHeader(long n, DfHeader& out) const {
  std::string record = Record(n);
  // A quote in the first byte marks a data record, so a quoted record cannot be a header.
  if (record.empty() || record[0] == '"') return false;
  std::vector<std::string> f = Fields(record);
  if (f.size() < 6) return false;
  // The order here is the order of the fields in the file. Values are stored as they are read, so
  // after a failure `out` may be partly filled and must not be used.
  long* v[6] = {&out.head, &out.highest, &out.tail, &out.rows, &out.currentRecord, &out.currentRow};
  for (int i = 0; i < 6; i++)
    if (!Number(f[i], *v[i])) return false;
  out.totals.assign(f.begin() + 6, f.end());
  return true;
}

bool DataFileReader::Links(long n, int recordLength, long& previous, long& next) const {
  std::string record = Record(n);
  // A record shorter than the length asked for holds no links there.
  if (recordLength < 21 || record.size() < static_cast<size_t>(recordLength) || record[0] != '"') return false;
  // For length 100 the opening quote is byte 0, the cells are bytes 1 to 80, the closing quote and
  // comma are at 81 and 82, and the two comma-ended links start at 83. If quote and comma are not
  // there, the record does not have this length.
  if (record.compare(recordLength - 19, 2, "\",") != 0) return false;
  std::vector<std::string> f = Fields(record.substr(recordLength - 17));
  if (f.size() < 2) return false;
  return Number(f[0], previous) && Number(f[1], next);
}

std::vector<std::string> DataFileReader::Rows(long h, int recordLength) const {
  if (!recordLength) recordLength = length_;
  std::vector<std::string> rows;
  DfHeader header;
  if (!ParseHeader(h, header)) return rows;
  long record = header.head;
  std::set<long> seen;
  // A record met twice ends the walk with the rows gathered so far, so a cycle cannot loop for
  // ever. A record without readable links gives an empty result instead.
  while (record > 0 && !seen.count(record)) {
    seen.insert(record);
    long previous = 0, next = 0;
    if (!Links(record, recordLength, previous, next)) return {};
    rows.push_back(Record(record).substr(1, recordLength - 20));
    record = next;
  }
  return rows;
}

// Walks one sheet from head to tail and adds what it finds to the report. It returns early only
// where the walk cannot go on; other mismatches are noted and the walk continues, so one sheet can
// give several problems.
void DataFileReader::CheckSheet(long h, int recordLength, bool master, DfReport& report) const {
  const long records = Records();
  auto problem = [&report, h](const std::string& text) {
    report.problems.push_back("sheet at " + std::to_string(h) + ": " + text);
  };
  // The view record follows the header directly, so h + 1 must be in the file too.
  if (h < 1 || h + 1 > records) {
    problem("header outside the file");
    return;
  }
  if (recordLength > length_) problem("chain wider than its master");
  DfHeader header;
  if (!ParseHeader(h, header)) {
    problem("header record unreadable or quoted");
    return;
  }
  if (master) report.header = header;
  std::string view = Record(h + 1);
  if (view.empty() || view[0] == '"' || Fields(view).size() != 14) problem("view record malformed");
  // The master's highest record must equal the record count, while a chain's may be lower, since
  // the file can grow after the chain's header was written.
  if (master ? header.highest != records : header.highest > records)
    problem("highest " + std::to_string(header.highest) + " but " + std::to_string(records) + " records");
  // Records 1 and 2 are the master's header and view, so no row can be linked below 3.
  auto valid = [records](long link) { return link == 0 || (link >= 3 && link <= records); };
  long record = header.head, previousRecord = 0, count = 0;
  std::set<long> seen;
  while (record != 0) {
    if (!valid(record) || record < 3) {
      problem("link to " + std::to_string(record) + " outside the file");
      return;
    }
    if (seen.count(record)) {
      problem("cycle at record " + std::to_string(record));
      return;
    }
    seen.insert(record);
    long previous = 0, next = 0;
    if (!Links(record, recordLength, previous, next)) {
      problem("record " + std::to_string(record) + " is not a data record");
      return;
    }
    // The first row must have previous 0, and each later one must name the record just left.
    if (previous != previousRecord)
      problem("record " + std::to_string(record) + " has previous " + std::to_string(previous) + ", expected " +
              std::to_string(previousRecord));
    if (!valid(next)) problem("record " + std::to_string(record) + " has next " + std::to_string(next));
    count++;
    previousRecord = record;
    record = next;
  }
  // With head 0 the loop does not run, so tail and rows must both be 0 as well.
  if (previousRecord != header.tail)
    problem("walk ends at " + std::to_string(previousRecord) + ", tail is " + std::to_string(header.tail));
  if (count != header.rows)
    problem("walk counts " + std::to_string(count) + " rows, header says " + std::to_string(header.rows));
  if (!seen.count(header.currentRecord)) problem("current record is not a row");
}

std::vector<long> DataFileReader::LinkedHeaders(long h, int recordLength) const {
  std::vector<long> out;
  for (const std::string& area : Rows(h, recordLength)) {
    for (size_t i = 0; i < area.size(); i++) {
      // A link must fill its cell: the backquote stands at the start of the area or after a NUL,
      // and the digits run up to a NUL or the end. "`12" gives 12; "x`12" and "`12a" are ignored,
      // and so is a schedule link such as "`s0010001".
      if (area[i] != '`' || (i > 0 && area[i - 1] != '\0')) continue;
      size_t j = i + 1;
      // A number past any record's stays past them all, without overflow.
      long value = 0;
      for (; j < area.size() && area[j] >= '0' && area[j] <= '9'; j++)
        if (value < 1000000000L) value = value * 10 + (area[j] - '0');
      if (j > i + 1 && (j == area.size() || area[j] == '\0')) out.push_back(value);
    }
  }
  return out;
}

// Reverses the layout that Links expects: the closing quote stands 19 bytes before the end of the
// record, so a quote at offset 81 means length 100. The result is 0 when there is no header or no
// first row to measure.
int DataFileReader::ChainRecordLength(long h) const {
  DfHeader header;
  if (!ParseHeader(h, header)) return 0;
  std::string record = Record(header.head);
  if (record.empty() || record[0] != '"') return 0;
  size_t close = record.find('"', 1);
  return close == std::string::npos ? 0 : static_cast<int>(close) + 19;
}

DfReport DataFileReader::Check(const std::vector<DfChain>& chains) const {
  DfReport report;
  report.recordLength = length_;
  report.records = Records();
  if (!length_ || bytes_.size() % length_ != 0) {
    report.problems.push_back("size " + std::to_string(bytes_.size()) + " is not a whole number of records");
    return report;
  }
  // The least possible record is an opening quote, one cell byte, the closing quote and comma, and
  // 17 bytes of links: 1 + 1 + 2 + 17 = 21.
  if (length_ < 21) {
    report.problems.push_back("record length " + std::to_string(length_) + " is too short for a data record");
    return report;
  }
  for (long n = 1; n <= Records(); n++) {
    std::string record = Record(n);
    if (record.compare(length_ - 2, 2, "\r\n") != 0)
      report.problems.push_back("record " + std::to_string(n) + " does not end in CR LF");
  }
  CheckSheet(1, length_, true, report);
  // The chains named by the caller come off first: their record lengths
  // are stated, not guessed from a row.
  std::vector<DfChain> pending;
  for (long h : LinkedHeaders(1, length_)) pending.push_back({h, 0});
  // The list is used as a stack, so the caller's chains go in reversed and the first one given is
  // the first one popped.
  pending.insert(pending.end(), chains.rbegin(), chains.rend());
  std::set<long> checked;
  while (!pending.empty()) {
    DfChain chain = pending.back();
    pending.pop_back();
    // A header is checked once, with the length it was first popped with. This also ends the loop
    // when sheets link back to each other.
    if (checked.count(chain.header)) continue;
    checked.insert(chain.header);
    if (chain.header < 3) {
      report.problems.push_back("chain header " + std::to_string(chain.header) + " inside the master's own records");
      continue;
    }
    int length = chain.recordLength ? chain.recordLength : ChainRecordLength(chain.header);
    if (!length) {
      report.problems.push_back("link to " + std::to_string(chain.header) + " names no sheet header");
      continue;
    }
    CheckSheet(chain.header, length, false, report);
    for (long h : LinkedHeaders(chain.header, length)) pending.push_back({h, 0});
  }
  // Dead records carry -1,-1; anything else with a negative link is damage.
  for (long n = 3; n <= Records(); n++) {
    std::string record = Record(n);
    if (record[0] != '"') continue;
    long previous = 0, next = 0;
    // The links are read at the master's length, so a record whose quote and comma are not at that
    // place is passed over here.
    if (Links(n, length_, previous, next) && (previous < 0 || next < 0) && !(previous == -1 && next == -1))
      report.problems.push_back("record " + std::to_string(n) + " has a half-dead link pair");
  }
  return report;
}

// The width includes the closing NUL: a cell of width 10 gives at most 9 characters. A start
// outside the area gives an empty string.
std::string DfCell(const std::string& area, int start, int width) {
  if (start < 1 || static_cast<size_t>(start - 1) >= area.size()) return std::string();
  std::string cell = area.substr(start - 1, width > 0 ? width - 1 : 0);
  size_t nul = cell.find('\0');
  return nul == std::string::npos ? cell : cell.substr(0, nul);
}

DfReport CheckDataFile(const std::string& path, const std::vector<DfChain>& chains, int recordLength) {
  DataFileReader reader;
  if (!reader.Load(path, recordLength)) {
    DfReport report;
    report.problems.push_back("cannot read " + path);
    return report;
  }
  return reader.Check(chains);
}

}  // namespace testsupport
