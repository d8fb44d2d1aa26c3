// Formatting and parsing of the data file's header, view and data records.
#include "worksheet/datafile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/evaluate.h"

namespace datafile {

std::string HeaderText(const HEADER& h) {
  std::string out;
  for (int v : {h.Head, h.Highest, h.Tail, h.Rows, h.CurrentRecord, h.CurrentRow})
    out += std::to_string(v) + ",";
  for (size_t i = 0; i < h.Totals.size(); i++) {
    out += i < h.Overflowed.size() && h.Overflowed[i] ? "OVF" : FormatNumber(h.Totals[i]);
    out += ",";
  }
  return out;
}

std::string ViewText(const VIEW& v) {
  // "%d," thirteen times and "%f," built with to_chars: the same text
  // without a locale switch, as every header write formats it.
  char buf[480];
  char* p = buf;
  char* const end = buf + sizeof buf;
  for (int field : {0, v.TopRow, v.FirstColumn, v.CurrentColumn, v.LastRow, v.Extra6, v.Extra7, v.Left, v.Top,
                    v.Right, v.Bottom, v.Extra12, v.Field13}) {
    p = std::to_chars(p, end, field).ptr;
    *p++ = ',';
  }
  auto res = std::to_chars(p, end - 1, v.Factor, std::chars_format::fixed, 6);
  if (res.ec != std::errc())
    return plat::FormatCString("%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%f,", 0, v.TopRow, v.FirstColumn,
                               v.CurrentColumn, v.LastRow, v.Extra6, v.Extra7, v.Left, v.Top, v.Right, v.Bottom,
                               v.Extra12, v.Field13, v.Factor);
  p = res.ptr;
  *p++ = ',';
  return std::string(buf, p);
}

std::string PadSlot(const std::string& content, int slotLength) {
  if (slotLength < 2 || static_cast<int>(content.size()) > slotLength - 2) return std::string();
  std::string out = content;
  out.append(slotLength - 2 - content.size(), ' ');
  out += "\r\n";
  return out;
}

std::string LinkTail(int recordLength, int slotLength, int previous, int next) {
  std::string links = std::to_string(previous) + "," + std::to_string(next) + ",";
  int room = slotLength - 2 - (recordLength - kLinkOffset);
  if (static_cast<int>(links.size()) > room) return std::string();
  links.append(room - links.size(), ' ');
  links += "\r\n";
  return links;
}

std::string DataSlot(const char* cells, int recordLength, int slotLength, int previous, int next) {
  std::string out;
  DataSlotInto(out, cells, recordLength, slotLength, previous, next);
  return out;
}

namespace {

// The links as LinkTail writes them into links (32 bytes), without a string
// of their own: their length, or 0 when they do not fit the room.
// to_chars of a link, the usual one (below a million, not negative) in
// place; at most 11 characters.
char* LinkDigits(char* p, int v) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (v < 0 || v >= 1000000) return std::to_chars(p, p + 12, v).ptr;
  const int count = v >= 100000 ? 6 : v >= 10000 ? 5 : v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
  char* q = p + count;
  // Two digits at a time from the end.
  while (v >= 100) {
    q -= 2;
    std::memcpy(q, kPairs + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) std::memcpy(q - 2, kPairs + 2 * v, 2);
  else q[-1] = static_cast<char>('0' + v);
  return p + count;
}

size_t SlotLinks(char* links, int recordLength, int slotLength, int previous, int next, int& room) {
  char* p = LinkDigits(links, previous);
  *p++ = ',';
  p = LinkDigits(p, next);
  *p++ = ',';
  const size_t linkLength = static_cast<size_t>(p - links);
  room = slotLength - 2 - (recordLength - kLinkOffset);
  if (static_cast<int>(linkLength) > room) return 0;
  return linkLength;
}

size_t SlotSize(int recordLength, int room) {
  return 1 + static_cast<size_t>(recordLength - kOverhead) + 2 + static_cast<size_t>(room) + 2;
}

// The quote, the cells, the closing quote and comma, the links, blanks and
// the line end, filling the slot at p exactly.
void FillSlot(char* p, const char* cells, int recordLength, const char* links, size_t linkLength, int room,
              bool cleared = false) {
  const size_t cellBytes = static_cast<size_t>(recordLength - kOverhead);
  *p++ = '"';
  std::memcpy(p, cells, cellBytes);
  if (!cleared) ClearQuotes(p, static_cast<int>(cellBytes));
  p += cellBytes;
  *p++ = '"';
  *p++ = ',';
  std::memcpy(p, links, linkLength);
  p += linkLength;
  std::memset(p, ' ', static_cast<size_t>(room) - linkLength);
  p += static_cast<size_t>(room) - linkLength;
  *p++ = '\r';
  *p++ = '\n';
}

// The digits of memo's tail from first to end (one past the last) counted
// one up; false, the tail as it was, when every digit is a 9 (the link
// grows a digit) or the text is not of digits alone.
[[gnu::always_inline]] inline bool CountOn(char* first, char* end) {
  // Nine in ten: the last digit alone goes up.
  if (end[-1] >= '0' && end[-1] <= '8' && end > first) {
    ++end[-1];
    return true;
  }
  char* p = end - 1;
  while (p >= first && *p == '9') --p;
  if (p < first || *p < '0' || *p > '8') return false;
  ++*p;
  while (++p < end) *p = '0';
  return true;
}

// The tail for these links made afresh into memo; false when they do not
// fit the room or the tail is longer than the memo holds.
bool MakeTail(LINKMEMO& memo, int recordLength, int slotLength, int previous, int next) {
  memo.size = 0;
  char links[32] = {};
  int room = 0;
  const size_t linkLength = SlotLinks(links, recordLength, slotLength, previous, next, room);
  const int size = room + 4;
  if (!linkLength || size > LINKMEMO::kMost) return false;
  char* t = memo.tail;
  t[0] = '"';
  t[1] = ',';
  std::memcpy(t + 2, links, linkLength);
  std::memset(t + 2 + linkLength, ' ', static_cast<size_t>(room) - linkLength);
  t[size - 2] = '\r';
  t[size - 1] = '\n';
  const char* comma = static_cast<const char*>(std::memchr(links, ',', linkLength));  // always there
  memo.previousEnd = 2 + static_cast<int>(comma - links);
  memo.nextAt = memo.previousEnd + 1;
  memo.nextEnd = 2 + static_cast<int>(linkLength) - 1;
  memo.previous = previous;
  memo.next = next;
  memo.recordLength = recordLength;
  memo.slotLength = slotLength;
  memo.size = size;
  return true;
}

// Whether n bytes (17 to 64) at a and b are the same, read as words.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, int n) {
  if (n > 32) return std::memcmp(a, b, static_cast<size_t>(n)) == 0;
  uint64_t x[4], y[4];
  std::memcpy(&x[0], a, 8);
  std::memcpy(&x[1], a + 8, 8);
  std::memcpy(&x[2], a + n - 16, 8);
  std::memcpy(&x[3], a + n - 8, 8);
  std::memcpy(&y[0], b, 8);
  std::memcpy(&y[1], b + 8, 8);
  std::memcpy(&y[2], b + n - 16, 8);
  std::memcpy(&y[3], b + n - 8, 8);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
}

}  // namespace

bool SlotFramesCellsAfresh(const char* slot, int recordLength, int slotLength, int previous, int next, LINKMEMO& memo) {
  if (recordLength < kMinRecordLength || slotLength < recordLength || slot[0] != '"') return false;
  // The kept tail counted on to these links (a walk's usual step: each
  // link one up), else made afresh.
  bool made = memo.size && memo.recordLength == recordLength && memo.slotLength == slotLength && memo.previous >= 0 &&
              memo.next >= 0 && (previous == memo.previous || previous == memo.previous + 1LL) &&
              (next == memo.next || next == memo.next + 1LL);
  if (made && previous != memo.previous) made = CountOn(memo.tail + 2, memo.tail + memo.previousEnd);
  if (made) memo.previous = previous;
  if (made && next != memo.next) made = CountOn(memo.tail + memo.nextAt, memo.tail + memo.nextEnd);
  if (made) memo.next = next;
  if (!made && !MakeTail(memo, recordLength, slotLength, previous, next)) return false;
  // The tail starts at the closing quote, L - 19, and runs to the slot's end.
  return SameBytes(slot + recordLength - kQuoteOffset, memo.tail, memo.size);
}

void DataSlotInto(std::string& out, const char* cells, int recordLength, int slotLength, int previous, int next,
                  bool cleared) {
  char links[32] = {};
  int room = 0;
  const size_t linkLength = SlotLinks(links, recordLength, slotLength, previous, next, room);
  if (!linkLength) {
    out.clear();
    return;
  }
  // Sized at once and written over: a writer that keeps out for every
  // record has it at this size already, and nothing is cleared first.
  out.resize(SlotSize(recordLength, room));
  FillSlot(out.data(), cells, recordLength, links, linkLength, room, cleared);
}

bool AppendDataSlot(std::string& out, const char* cells, int recordLength, int slotLength, int previous, int next) {
  char links[32] = {};
  int room = 0;
  const size_t linkLength = SlotLinks(links, recordLength, slotLength, previous, next, room);
  if (!linkLength) return false;
  const size_t at = out.size();
  out.resize(at + SlotSize(recordLength, room));
  FillSlot(out.data() + at, cells, recordLength, links, linkLength, room);
  return true;
}

namespace {

// A comma-ended whole number at text[pos]; advances pos past the comma.
// Inlined: every row read parses two of these.
[[gnu::always_inline]] inline bool IntField(const char* bytes, int length, int& pos, int& value) {
  // Locals, so the scan of every record's links keeps them in registers.
  const char* p = bytes + pos;
  const char* const end = bytes + length;
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  const char* const first = p;
  long v = 0;
  while (p < end && static_cast<unsigned char>(*p - '0') <= 9) {
    if (v < 100000000L) v = v * 10 + (*p - '0');
    ++p;
  }
  if (p == first || p >= end || *p != ',') return false;
  value = static_cast<int>(negative ? -v : v);
  pos = static_cast<int>(p - bytes) + 1;
  return true;
}

// IntField for the usual link, fewer than eight digits and no sign, read
// as one word: its first non-digit byte found at once and its digits
// combined in three steps. False when it cannot tell (a sign, eight digits
// or more, too near the end): IntField then reads it.
[[gnu::always_inline]] inline bool ShortField(const char* bytes, int length, int& pos, int& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  if (pos < 0 || length - pos < 8) return false;
  uint64_t word;
  std::memcpy(&word, bytes + pos, 8);
  const uint64_t digits = word - 0x3030303030303030ULL;
  // A byte's top bit is set when it is below '0' or above '9'; a borrow or
  // carry reaches only the bytes after the first such byte.
  const uint64_t other = (digits | (digits + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  if (!other) return false;
  const int count = std::countr_zero(other) / 8;
  if (count == 0 || bytes[pos + count] != ',') return false;
  uint64_t v = digits << (8 * (8 - count));  // the digits at the top, zeros before them
  v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
  value = static_cast<int>(v);
  pos += count + 1;
  return true;
}

// The field at bytes[pos] up to its comma, as a view into the record.
bool TextField(const char* bytes, int length, int& pos, std::string_view& out) {
  int i = pos;
  while (i < length && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n') i++;
  if (i >= length || bytes[i] != ',') return false;
  out = std::string_view(bytes + pos, static_cast<size_t>(i - pos));
  pos = i + 1;
  return true;
}

// A header total as ParseDoubleC reads it. The usual form (a sign, at most
// 15 digits and a point) goes to the exact short reader: every sheet that
// opens parses its header's totals.
double TotalValue(std::string_view text) {
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  int digits = 0, points = 0;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') ++digits;
    else if (text[i] == '.' && !points) ++points;
    else break;
  }
  if (i == text.size() && digits >= 1 && digits <= 15) return ReadDecimalPrefix(text);
  return plat::ParseDoubleC(std::string(text).c_str());
}

}  // namespace

int ParseHeader(const char* bytes, int length, int columns, HEADER& out) {
  if (length < 1 || bytes[0] == '"') return 0;
  HEADER h;
  int pos = 0;
  int* fields[6] = {&h.Head, &h.Highest, &h.Tail, &h.Rows, &h.CurrentRecord, &h.CurrentRow};
  for (int* f : fields)
    if (!IntField(bytes, length, pos, *f)) return 0;
  // A header written before columns were added holds fewer totals; the
  // missing ones are 0. Every chain followed opens its header: the totals
  // are read in place, without a growth step per column.
  const size_t wanted = static_cast<size_t>(std::max(columns, 0));
  h.Totals.reserve(wanted);
  h.Overflowed.reserve(wanted);
  std::string_view text;
  for (int c = 1; c <= columns; c++) {
    if (!TextField(bytes, length, pos, text)) {
      h.Totals.resize(columns, 0.0);
      h.Overflowed.resize(columns, 0);
      break;
    }
    h.Totals.push_back(TotalValue(text));
    h.Overflowed.push_back(text == "OVF" ? 1 : 0);
  }
  out = std::move(h);
  return 1;
}

int ParseView(const char* bytes, int length, VIEW& out) {
  if (length < 1 || bytes[0] == '"') return 0;
  int v[13] = {};
  int pos = 0;
  for (int& field : v)
    if (!IntField(bytes, length, pos, field)) return 0;
  std::string_view factor;
  if (!TextField(bytes, length, pos, factor)) return 0;
  out.TopRow = v[1];
  out.FirstColumn = v[2];
  out.CurrentColumn = v[3];
  out.LastRow = v[4];
  out.Extra6 = v[5];
  out.Extra7 = v[6];
  out.Left = v[7];
  out.Top = v[8];
  out.Right = v[9];
  out.Bottom = v[10];
  out.Extra12 = v[11];
  out.Field13 = v[12];
  out.Factor = TotalValue(factor);  // what ParseDoubleC reads, quicker
  return 1;
}

void ClearQuotes(char* cells, int length) {
  // Most records hold no quote at all: one quick search finds that.
  char* const end = cells + std::max(length, 0);
  for (char* p = cells; p < end && (p = static_cast<char*>(std::memchr(p, '"', static_cast<size_t>(end - p))));)
    *p++ = '\'';
}

int DetectRecordLength(const char* bytes, int length, int least) {
  int end = 0;
  while (end + 1 < length && !(bytes[end] == '\r' && bytes[end + 1] == '\n')) end++;
  if (end + 1 >= length) return 0;
  const int record = end + 2;
  if (record < least || record < kMinRecordLength || 2 * record > length) return 0;
  if (bytes[2 * record - 2] != '\r' || bytes[2 * record - 1] != '\n') return 0;
  HEADER header;
  VIEW view;
  if (!ParseHeader(bytes, record - 2, 0, header) || !ParseView(bytes + record, record - 2, view)) return 0;
  return record;
}

int ParseLinks(const char* bytes, int length, int recordLength, int& previous, int& next) {
  int pos = recordLength - kLinkOffset;
  if (pos < 0) return 0;
  int p = 0, n = 0;
  if (!(ShortField(bytes, length, pos, p) || IntField(bytes, length, pos, p)) ||
      !(ShortField(bytes, length, pos, n) || IntField(bytes, length, pos, n)))
    return 0;
  previous = p;
  next = n;
  return 1;
}

int ParseLinkFields(const char* bytes, int length, int& previous, int& next) {
  int pos = 0, p = 0, n = 0;
  if (!(ShortField(bytes, length, pos, p) || IntField(bytes, length, pos, p)) ||
      !(ShortField(bytes, length, pos, n) || IntField(bytes, length, pos, n)))
    return 0;
  previous = p;
  next = n;
  return 1;
}

}  // namespace datafile
