// Byte layout of the worksheet data file: header, view and data records.
//
// A data file is a run of fixed-length record slots of the master's record
// length Lm, numbered from 1; slot n starts at byte (n - 1) * Lm and ends
// with CR LF. A sheet's own record length L (<= Lm for a workup chain held
// in its master's file) lays out its data records inside a slot:
//
//   offset 0        '"'
//   offset 1        L - 20 bytes of cell area, raw (NULs included)
//   offset L - 19   '",'
//   offset L - 17   previous link "," next link ","   (decimal, 0 = none,
//                   -1,-1 = a dead record of a deleted row)
//   then            blanks up to slot offset Lm - 3, then CR LF
//
// Header record (slot H; H = 1 for a master): head, highest (of the whole
// file), tail, rows, current record, current row, then the column totals of
// columns 1 to N - 1 in the number form of FormatNumber, each followed by a
// comma; blanks and CR LF to the end of the slot. Not quoted. A total stored
// as "OVF" (too wide to print) is recomputed from the rows when the sheet
// opens and written back as "OVF" until an edit changes it. A change whose
// header (with any row current) would not fit the slot is refused.
//
// View record (slot H + 1): "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%f,"
// of 0, top row, first column, current column, last row shown, two carried
// values, the window rectangle left, top, right, bottom, a carried value,
// 0 while the display flag is set (else 1), and the factor.
//
// A master file starts with its header (1), view record (2) and one data
// record (3). A workup chain appends its header, view record and first data
// record to its master; the parent cell holds "`" and the header's number.
//
// Nothing here ever writes past a slot: a text that does not fit is refused.
// A cell area never holds a double quote: the writer turns each into "'"
// (as typed text does), so a reader that takes the cell area up to the
// closing quote always finds it.
//
// Writing, and what a crash or a kill leaves. An open master file is seen
// through a shared mapping (platform/mapped_file.h): records are read from
// it, rewritten in place by stores into it, and appended by a write at the
// file's end, so every byte an operation writes is in the kernel's hands the
// moment it is written and a killed process loses no completed step. Each
// engine operation (a cell change, a row appended, inserted or deleted, a
// new workup chain, an import or paste, a recalculation) writes a row's
// record once and the headers it changes once, at its end, so that
// between operations the file is whole: its counts, links and records
// agree. A kill inside an operation leaves no more than the chain check
// repairs (counts behind the links, a row not yet written, a last record
// cut short). A new chain's header, view and first records go in as one
// write at the end, before the sheets above count them. The file is synced
// to disk (fdatasync) when the sheet closes, before a backup copies it and
// at the end of an import or paste.
//
// A file keeps the record length it was written with. One written before the
// project's record length was raised (or by a program that reads that rule
// apart) shows its own length by where its first record ends; the engine
// opens it at that length (DetectRecordLength) and every rule then applies
// at that length.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace datafile {

constexpr int kLinkOffset = 17;    // links start at L - 17
constexpr int kQuoteOffset = 19;   // '",' at L - 19
constexpr int kOverhead = 20;      // L - 20 bytes of cells
constexpr int kMinRecordLength = 21;

struct HEADER {
  int Head = 0;
  int Highest = 0;
  int Tail = 0;
  int Rows = 0;
  int CurrentRecord = 0;
  int CurrentRow = 0;
  std::vector<double> Totals;  // index 0 = column 1
  // Totals stored as "OVF": read as 0, written as "OVF" again while set.
  std::vector<char> Overflowed;
};

struct VIEW {
  int TopRow = 1;
  int FirstColumn = 1;
  int CurrentColumn = 1;
  int LastRow = 1;
  int Extra6 = 1;
  int Extra7 = 1;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Extra12 = 0;
  int Field13 = 0;  // 0 while the display flag is set
  double Factor = 1.0;
};

// The texts of the records without their padding.
std::string HeaderText(const HEADER& header);
std::string ViewText(const VIEW& view);
// A whole slot of slotLength bytes: content, blanks, CR LF. Empty when the
// content does not fit in slotLength - 2 bytes.
std::string PadSlot(const std::string& content, int slotLength);
// A whole data-record slot.
std::string DataSlot(const char* cells, int recordLength, int slotLength, int previous, int next);
// The same into out (empty when it does not fit), for writers that keep one.
// cleared: the cells hold no '"' (ClearQuotes has run on them).
void DataSlotInto(std::string& out, const char* cells, int recordLength, int slotLength, int previous, int next,
                  bool cleared = false);
// The same slot appended to out; false (out as it was) when it does not fit.
bool AppendDataSlot(std::string& out, const char* cells, int recordLength, int slotLength, int previous, int next);
// The link text written at L - 17 with its padding to the slot's end.
std::string LinkTail(int recordLength, int slotLength, int previous, int next);
// The bytes DataSlotInto writes after a record's cells for some links
// (the closing quote and comma, the links, the blanks, the line end), kept
// by SlotFramesCells to make the next record's by counting its links on:
// only ever the text of the links it names, so it may serve any slot.
struct LINKMEMO {
  static constexpr int kMost = 64;
  int previous = -1, next = -1, recordLength = 0, slotLength = 0;
  int size = 0;                      // 0: nothing kept
  int nextAt = 0;                    // where the next link's digits start
  int previousEnd = 0, nextEnd = 0;  // one past each link's last digit
  char tail[kMost] = {};
};
// Whether the slot of slotLength bytes at slot (a record of recordLength)
// already holds, around its cells, the bytes DataSlotInto writes there for
// these links: the opening quote, the closing quote and comma, the links,
// the blanks and the line end. Such a record is written whole by writing
// its cells alone. False also when the links do not fit, or the tail is
// longer than the memo holds. (Afresh: without the inline quick step.)
bool SlotFramesCellsAfresh(const char* slot, int recordLength, int slotLength, int previous, int next, LINKMEMO& memo);
// The digits from first to end (one past the last) counted one up in
// place; false when every one was a 9 (they are 0s then, and the text
// must be made afresh).
inline bool CountOnDigits(char* first, char* end) {
  for (char* p = end - 1; p >= first; --p) {
    if (*p != '9') {
      ++*p;
      return true;
    }
    *p = '0';
  }
  return false;
}
inline bool SlotFramesCells(const char* slot, int recordLength, int slotLength, int previous, int next,
                            LINKMEMO& memo) {
  // A walk's usual write, inline: each link one up from the memo's (only
  // links that are not negative are counted on), the tail of at most 32
  // bytes. (Summed as long: a link may be the largest int.)
  if (memo.size >= 16 && memo.size <= 32 && previous == memo.previous + 1LL && next == memo.next + 1LL &&
      memo.previous >= 0 && memo.next >= 0 && memo.recordLength == recordLength && memo.slotLength == slotLength &&
      slot[0] == '"') {
    if (CountOnDigits(memo.tail + 2, memo.tail + memo.previousEnd) &&
        CountOnDigits(memo.tail + memo.nextAt, memo.tail + memo.nextEnd)) {
      memo.previous = previous;
      memo.next = next;
      const char* tail = slot + recordLength - kQuoteOffset;
      const int size = memo.size;
      uint64_t x[4], y[4];
      std::memcpy(&x[0], tail, 8);
      std::memcpy(&x[1], tail + 8, 8);
      std::memcpy(&x[2], tail + size - 16, 8);
      std::memcpy(&x[3], tail + size - 8, 8);
      std::memcpy(&y[0], memo.tail, 8);
      std::memcpy(&y[1], memo.tail + 8, 8);
      std::memcpy(&y[2], memo.tail + size - 16, 8);
      std::memcpy(&y[3], memo.tail + size - 8, 8);
      return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
    }
    memo.size = 0;  // a link that grows a digit
  }
  return SlotFramesCellsAfresh(slot, recordLength, slotLength, previous, next, memo);
}

// The record length a file's first bytes show: the end of its first record
// (by its CR LF) when that record reads as a header and the second, of the
// same length, reads as a view record. 0 when they do not, or when that
// length is below `least` (the sheet's own parameter length): such a file
// is damaged, not written at another length.
int DetectRecordLength(const char* bytes, int length, int least);
// The cell area as the file must hold it: every '"' made "'".
void ClearQuotes(char* cells, int length);

// Parsing a slot's bytes. A header must be unquoted and hold six whole
// numbers each ended by a comma (returns 0 otherwise); up to `columns`
// totals follow, those missing read as 0.
int ParseHeader(const char* bytes, int length, int columns, HEADER& out);
int ParseView(const char* bytes, int length, VIEW& out);
// Links of a data record read at L - 17; returns 0 when they are not two
// comma-ended whole numbers.
int ParseLinks(const char* bytes, int length, int recordLength, int& previous, int& next);
// The same on bytes that start at the links.
int ParseLinkFields(const char* bytes, int length, int& previous, int& next);

}  // namespace datafile
