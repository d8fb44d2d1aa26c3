// An independent reader of worksheet data files for the tests. It is written
// from the file layout alone and shares no code with the worksheet engine:
// it reads the bytes with std::ifstream, splits them into fixed-length
// records and checks what every sound file must satisfy:
//   - the size is a whole number of records, each ending in CR LF;
//   - the master header's highest record is the number of records;
//   - every link is 0, a record of the file from 3 on, or the dead pair -1,-1;
//   - previous and next links are mutual along the head-to-tail walk;
//   - the walk ends at the tail and counts the header's rows;
//   - chain headers lie inside the file, are not quoted, and their own
//     walks hold the same rules.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct DfHeader {
  long head = 0, highest = 0, tail = 0, rows = 0, currentRecord = 0, currentRow = 0;
  std::vector<std::string> totals;  // the total fields as stored
};

struct DfChain {
  long header = 0;        // record number of the chain's header
  int recordLength = 0;   // the chain's own record length (<= the master's)
};

struct DfReport {
  std::vector<std::string> problems;  // empty when the file is sound
  int recordLength = 0;
  long records = 0;
  DfHeader header;
  bool Ok() const { return problems.empty(); }
  std::string Text() const;
};

class DataFileReader {
 public:
  // recordLength 0: taken from the file (the first LF ends record 1).
  bool Load(const std::string& path, int recordLength = 0);
  int RecordLength() const { return length_; }
  long Records() const;
  // Raw bytes of record n (1-based); empty when outside the file.
  std::string Record(long n) const;
  bool ParseHeader(long n, DfHeader& out) const;
  // The links at recordLength - 17 of record n.
  bool Links(long n, int recordLength, long& previous, long& next) const;
  // The cell areas of the rows of the sheet whose header is record h, in
  // row order (empty when the walk fails).
  std::vector<std::string> Rows(long h = 1, int recordLength = 0) const;
  // The checks listed above. Chains are those given and those found from
  // link cells ("`" and a record number filling a cell) of the rows of every
  // sheet checked; a found chain's record length is read from its first row.
  DfReport Check(const std::vector<DfChain>& chains = {}) const;
  // The record numbers that cells of the sheet at h link to.
  std::vector<long> LinkedHeaders(long h, int recordLength) const;
  // A chain's own record length, from the closing quote of its first row.
  int ChainRecordLength(long h) const;

 private:
  void CheckSheet(long h, int recordLength, bool master, DfReport& report) const;
  std::string bytes_;
  int length_ = 0;
};

// The text of a cell: from byte start - 1 of the cell area, up to its NUL,
// at most width - 1 characters.
std::string DfCell(const std::string& area, int start, int width);

// Loads and checks a file in one step.
DfReport CheckDataFile(const std::string& path, const std::vector<DfChain>& chains = {}, int recordLength = 0);

}  // namespace testsupport
