// The data-file check and repair, and the two sheet operations that run it.
#include "worksheet/chaincheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/paths.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "worksheet/clip_internal.h"
#include "worksheet/clip_services.h"
#include "worksheet/datafile.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

namespace {

// Whole number from bytes; 0 when there is none; ok tells whether every
// byte was part of it.
int ParseNumber(const char* p, int n, int& ok) {
  long v = 0;
  int i = 0, sign = 1;
  ok = 0;
  if (n > 0 && p[0] == '-') {
    sign = -1;
    i = 1;
  }
  if (i >= n) return 0;
  for (; i < n; i++) {
    if (p[i] < '0' || p[i] > '9') return 0;
    // Too many digits: a number no link or count can be, still a number,
    // so the header that holds it is rewritten rather than skipped.
    if (v <= 2000000000L) v = v * 10 + (p[i] - '0');
  }
  if (v > 2000000000L) v = 2000000001L;
  ok = 1;
  return static_cast<int>(sign * v);
}

std::string Num(int n) { return std::to_string(n); }

// The six counts and the rest of a header record's text.
int SplitHeader(const std::vector<char>& bytes, int counts[6], std::string& rest) {
  int end = static_cast<int>(bytes.size());
  while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r' || bytes[end - 1] == ' ')) end--;
  int at = 0;
  for (int i = 0; i < 6; i++) {
    int start = at;
    while (at < end && bytes[at] != ',') at++;
    if (at >= end) return 0;
    int ok = 0;
    counts[i] = ParseNumber(bytes.data() + start, at - start, ok);
    if (!ok) return 0;
    at++;
  }
  rest.assign(bytes.data() + at, bytes.data() + end);
  return 1;
}

// Where a data record's cell area closes (its quote before the comma):
// at the master's place for a row of its own, else at the first quote (a
// workup row, narrower; cells never hold a quote); -1 when it has lost its
// end. The links follow it.
int CellAreaEnd(const std::vector<char>& bytes) {
  const int length = static_cast<int>(bytes.size());
  if (bytes[length - 19] == '"' && bytes[length - 18] == ',') return length - 19;
  int q = 1;
  while (q < length - 19 && bytes[q] != '"') q++;
  if (q < length - 19 && bytes[q + 1] == ',') return q;
  return -1;
}

// Where the closing quote is of bytes that end as a row's do (a closing
// quote, two links, blanks); -1 when they do not.
int QuoteBeforeLinks(const std::vector<char>& bytes) {
  const int end = static_cast<int>(bytes.size()) - 2;
  int at = end;
  while (at > 0 && bytes[at - 1] == ' ') at--;
  for (int field = 0; field < 2; field++) {
    if (at < 1 || bytes[at - 1] != ',') return -1;
    at--;
    const int last = at;
    while (at > 0 && bytes[at - 1] >= '0' && bytes[at - 1] <= '9') at--;
    if (at > 0 && bytes[at - 1] == '-') at--;
    if (at == last) return -1;
  }
  return at >= 2 && bytes[at - 1] == ',' && bytes[at - 2] == '"' ? at - 2 : -1;
}

// The records that a data record's link cells name: a cell that starts
// with a backquote and holds digits to its end.
std::vector<std::pair<int, int>> CellLinks(const std::vector<char>& bytes, int end) {
  std::vector<std::pair<int, int>> links;
  for (int i = 1; i < end; i++) {
    if (bytes[i] != '`' || (i > 1 && bytes[i - 1] != '\0')) continue;
    int j = i + 1;
    long value = 0;
    while (j < end && bytes[j] >= '0' && bytes[j] <= '9' && value < 100000000L) value = value * 10 + (bytes[j++] - '0');
    if (j > i + 1 && (j == end || bytes[j] == '\0')) links.push_back({static_cast<int>(value), i});
  }
  return links;
}

// The master's rows in forward order, with the rows only the back links
// reach after the row they follow there.
std::vector<int> JoinOrders(const std::vector<int>& forward, const std::vector<int>& back, size_t records) {
  std::vector<int> at(records, -1);
  for (size_t i = 0; i < forward.size(); i++) at[forward[i]] = static_cast<int>(i);
  std::vector<std::vector<int>> after(forward.size() + 1);
  // Back links that never meet a forward row hold the rows after them.
  int anchor = static_cast<int>(forward.size()) - 1;
  for (int r : back)
    if (at[r] >= 0) anchor = -1;
  for (int r : back) {
    if (at[r] >= 0) anchor = at[r];
    else after[static_cast<size_t>(anchor) + 1].push_back(r);
  }
  std::vector<int> order = after[0];
  for (size_t i = 0; i < forward.size(); i++) {
    order.push_back(forward[i]);
    for (int r : after[i + 1]) order.push_back(r);
  }
  return order;
}

}  // namespace

CHAINCHECK::CHAINCHECK(WS* sheet) : Sheet(sheet), MasterSheet(sheet ? sheet->Master() : nullptr) {
  if (MasterSheet) {
    FileName = MasterSheet->DataFileName;
    SlotLength = MasterSheet->DataFileRecordLength();
  }
}

CHAINCHECK::CHAINCHECK(WS* sheet, const std::string& otherFile) : CHAINCHECK(sheet) {
  FileName = otherFile;
  CheckOnly = 1;
}

CHAINCHECK::~CHAINCHECK() = default;

int CHAINCHECK::LoadLinks() {
  Table.clear();
  LinesRead = RecordsBySize = 0;
  if (!MasterSheet || SlotLength < datafile::kMinRecordLength) return 1;
  if (!CheckOnly) FlushOpenSheets();
  RECFILE file;
  if (!file.Open(FileName.c_str(), RF_READ)) return CannotRead();
  SizeTable(file.GetSize());
  file.Seek(0);
  ReadRecords(file);
  file.Close();
  Services().Yield();
  return 1;
}

void CHAINCHECK::FlushOpenSheets() {
  // What the open sheets hold goes to the file first.
  for (WS* open : OpenSheets())
    if (open->Master() == MasterSheet && open->FilesWritable()) {
      open->WriteRecord();
      if (open->StreamMode != RF_READ) open->WriteHeader();
      open->File->Flush();
    }
}

int CHAINCHECK::CannotRead() {
  // A file that cannot be read is not known to be sound.
  Unreadable = 1;
  if (CheckOnly) return 0;
  char text[400];
  std::snprintf(text, sizeof text, wsmsg::kCheckUnableFormat, plat::HostPath(FileName).c_str());
  Services().ShowError(text);
  return 0;
}

void CHAINCHECK::SizeTable(long size) {
  // A last record cut short (a write that stopped part way) still counts:
  // the report makes it a whole dead record.
  const long whole = size / SlotLength;
  PartialRecord = size % SlotLength && whole < kEntries ? static_cast<int>(whole + 1) : 0;
  RecordsBySize = static_cast<int>(std::min<long>(PartialRecord ? whole + 1 : whole, kEntries));
  Table.assign(static_cast<size_t>(RecordsBySize) + 2, ENTRY{});
}

void CHAINCHECK::ReadRecords(RECFILE& file) {
  std::vector<char> bytes(SlotLength);
  for (int k = 1; k <= RecordsBySize; k++) {
    if (k == PartialRecord) {
      ENTRY& e = Table[k];
      e.Quoted = 1;
      e.Previous = e.Next = -1;
      e.LinkOffset = SlotLength - datafile::kLinkOffset;
      LinesRead = k;
      break;
    }
    file.Seek(static_cast<int32_t>(k - 1) * SlotLength);
    file.ReadBytes(bytes.data(), SlotLength);
    if (file.Failed()) break;
    ENTRY& e = Table[k];
    // Every record ends in CR LF; one that does not is mended in place.
    e.BadEnd = bytes[SlotLength - 2] != '\r' || bytes[SlotLength - 1] != '\n';
    if (bytes[0] == '"') ReadDataRecord(e, bytes);
    else ReadHeaderOrView(e, bytes);
    LinesRead = k;
  }
}

void CHAINCHECK::ReadDataRecord(ENTRY& e, const std::vector<char>& bytes) {
  e.Quoted = 1;
  e.Previous = e.Next = -1;
  for (int i = 1; i < SlotLength && i < 31 && bytes[i] && bytes[i] != '"'; i++) e.Text.push_back(bytes[i]);
  for (int i = 1; i < SlotLength - 2; i++)
    if (bytes[i] == '"') e.Quotes.push_back(i);
  // A view record's fourteen fields: a row's cells hold few commas, if any.
  e.ViewText = std::count(bytes.begin(), bytes.end() - 2, ',') >= kViewCommas;
  const int close = CellAreaEnd(bytes);
  // Only when no quote comes before it: a workup row whose links were
  // damaged into a quote there still closes at its own place first.
  e.MasterClose = close == SlotLength - datafile::kQuoteOffset && !e.Quotes.empty() && e.Quotes.front() == close;
  e.LinksTo = CellLinks(bytes, close >= 0 ? close : SlotLength - datafile::kQuoteOffset);
  // A cell area that closes before any sheet's record length could (a
  // header that gained a quote, say) makes no row of any chain: the record
  // is cleared rather than become a chain no reader can open, unless it
  // lies where a header's view record does.
  if (close >= 0 && close + datafile::kQuoteOffset < datafile::kMinRecordLength) {
    e.LinkOffset = SlotLength - kLinkOffsetFromEnd;
    e.NoLayout = 1;
    return;
  }
  // A record whose cell area has lost its end keeps the master's place:
  // its links are unreadable and are written there whole.
  e.LinkOffset = close >= 0 ? close + 2 : SlotLength - kLinkOffsetFromEnd;
  e.Previous = e.Next = -2;
  if (close >= 0) ReadDataLinks(e, bytes);
  else e.BadEnd = 1;
}

void CHAINCHECK::ReadDataLinks(ENTRY& e, const std::vector<char>& bytes) {
  const int end = SlotLength - 2;
  int at = e.LinkOffset, f1 = at;
  while (f1 < end && bytes[f1] != ',') f1++;
  int f2 = f1 + 1;
  while (f2 < end && bytes[f2] != ',') f2++;
  if (f2 >= end) {
    e.BadEnd = 1;
    return;
  }
  int okP = 0, okN = 0;
  const int p = ParseNumber(bytes.data() + at, f1 - at, okP);
  const int n = ParseNumber(bytes.data() + f1 + 1, f2 - f1 - 1, okN);
  // Unreadable links count as out of range, so they are reset.
  e.Previous = okP ? p : -2;
  e.Next = okN ? n : -2;
  for (int i = f2 + 1; i < end; i++)
    if (bytes[i] != ' ') e.BadEnd = 1;
}

void CHAINCHECK::ReadHeaderOrView(ENTRY& e, const std::vector<char>& bytes) {
  int at = 0, ok = 0;
  while (at < SlotLength && bytes[at] != ',') at++;
  e.Next = ParseNumber(bytes.data(), at, ok);
  if (!ok) e.Next = -2;
  e.Previous = 0;
  // A line break inside a header or view record ends it early for a
  // reader of lines: it becomes a blank.
  for (int i = 0; i < SlotLength - 2; i++)
    if (bytes[i] == '\r' || bytes[i] == '\n') e.Quotes.push_back(i);
  if (!e.Quotes.empty()) e.BadEnd = 1;
  int counts[6];
  std::string rest;
  e.Header = SplitHeader(bytes, counts, rest);
  // Header and view records hold short numbers: a first field longer than
  // any (cell text), or a closing quote with a link pair and blanks after
  // it, is a row's that lost its opening quote.
  e.RowEnd = QuoteBeforeLinks(bytes) >= 0;
  e.RowText = at > kLongestNumber || e.RowEnd;
  // Thirteen whole numbers and a factor: a header's seventh field is a
  // total, never a whole number.
  datafile::VIEW view;
  e.View = static_cast<char>(datafile::ParseView(bytes.data(), SlotLength, view));
}

// Records 1 and 2 are the master's header and view record, never a row,
// whatever their first byte became.
int CHAINCHECK::FindByPrevious(int n) {
  for (int k = 3; k <= LinesRead; k++)
    if (Table[k].Previous == n) return k;
  return 0;
}

int CHAINCHECK::FindByNext(int n) {
  for (int k = 3; k <= LinesRead; k++)
    if (Table[k].Next == n) return k;
  return 0;
}

int CHAINCHECK::ReadSlot(int record, std::vector<char>& bytes) const {
  bytes.assign(static_cast<size_t>(SlotLength), 0);
  RECFILE file;
  if (!file.Open(FileName.c_str(), RF_READ)) return 0;
  file.Seek(static_cast<int32_t>(record - 1) * SlotLength);
  file.ReadBytes(bytes.data(), SlotLength);
  return !file.Failed();
}

void CHAINCHECK::GrowTable(int records) {
  RecordsBySize = LinesRead = records;
  Table.resize(static_cast<size_t>(records) + 2);
  for (auto* v : {&Owner, &NearestHeader, &NamedLength}) v->resize(Table.size(), 0);
  for (auto* v : {&OnChain, &Lone}) v->resize(Table.size(), 0);
}

int CHAINCHECK::StartRepair() {
  if (Repair) return 1;
  if (RepairFailed || CheckOnly) return 0;
  if (!RepairLock.Acquire(FileName)) {
    RepairFailed = 1;
    if (MasterSheet) MasterSheet->ShowFileInUse();
    return 0;
  }
  // The damaged file is kept as it was before anything is changed.
  std::string folder, name;
  size_t at = FileName.find_last_of("/\\");
  folder = at == std::string::npos ? "" : FileName.substr(0, at + 1);
  name = at == std::string::npos ? FileName : FileName.substr(at + 1);
  std::string copy = name + ".damaged";
  if (!CopyFile(name.c_str(), folder.c_str(), copy.c_str(), folder.c_str())) {
    RepairFailed = 1;
    Services().ShowError(wsmsg::kCheckNoDamagedCopy);
    return 0;
  }
  DamagedCopy = folder + copy;
  Repair = std::make_unique<RECFILE>();
  if (!Repair->Open(FileName.c_str(), RF_UPDATE)) {
    Repair.reset();
    RepairFailed = 1;
    return 0;
  }
  return 1;
}

int CHAINCHECK::RewriteLinks(int record) {
  ENTRY& e = Table[record];
  if (e.LinkOffset < 2 || !StartRepair()) return 0;
  // From the cell area's closing quote to the record's end: a record whose
  // link text was damaged anywhere comes out whole.
  char links[40];
  int n = std::snprintf(links, sizeof links, "\",%d,%d,", e.Previous, e.Next);
  std::string tail(links, static_cast<size_t>(n));
  const int room = SlotLength - 2 - (e.LinkOffset - 2);
  if (static_cast<int>(tail.size()) > room) return 0;
  tail.append(static_cast<size_t>(room) - tail.size(), ' ');
  tail += "\r\n";
  Repair->Seek(static_cast<int32_t>(record - 1) * SlotLength + e.LinkOffset - 2);
  int ok = Repair->WriteBytes(tail.data(), tail.size());
  Repair->Flush();
  if (ok) e.BadEnd = 0;
  return ok;
}

int CHAINCHECK::RewriteHeader(int header, int rows, int tail, int highest) {
  if (!StartRepair()) return 0;
  std::vector<char> bytes(SlotLength);
  Repair->Seek(static_cast<int32_t>(header - 1) * SlotLength);
  Repair->ReadBytes(bytes.data(), SlotLength);
  int counts[6];
  std::string rest;
  if (Repair->Failed()) return 0;
  if (!SplitHeader(bytes, counts, rest)) {
    // Counts that cannot be read are written anew from the walk; the
    // totals they lost read as 0.
    counts[1] = RecordsBySize;
    counts[4] = counts[5] = 0;
    rest.clear();
  }
  counts[0] = Table[header].Next;
  if (highest > 0) counts[1] = highest;
  counts[2] = tail;
  counts[3] = rows;
  // The remembered current row stands only where the rebuilt chain still
  // has that record at that row; otherwise the sheet opens at its first row.
  const std::vector<int>& order = header == 1 ? MasterOrder : ChainOrder;
  if (counts[5] < 1 || counts[5] > static_cast<int>(order.size()) || order[counts[5] - 1] != counts[4]) {
    counts[4] = counts[0];
    counts[5] = 1;
  }
  char text[120];
  std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d,", counts[0], counts[1], counts[2], counts[3], counts[4],
                counts[5]);
  // The totals are the comma-ended fields: bytes after the last comma are
  // none of them, and totals that no longer fit are dropped (they read 0).
  const size_t comma = rest.find_last_of(',');
  rest.resize(comma == std::string::npos ? 0 : comma + 1);
  for (char& c : rest)
    if (c == '\r' || c == '\n') c = ' ';
  std::string slot = datafile::PadSlot(text + rest, SlotLength);
  if (slot.empty()) slot = datafile::PadSlot(text, SlotLength);
  if (slot.empty()) return 0;
  Repair->Seek(static_cast<int32_t>(header - 1) * SlotLength);
  int ok = Repair->WriteBytes(slot.data(), slot.size());
  Repair->Flush();
  if (ok) {
    Table[header].Header = 1;
    Table[header].BadEnd = 0;
  }
  return ok;
}

int CHAINCHECK::RewriteEnd(int record) {
  if (!StartRepair()) return 0;
  for (int at : Table[record].Quotes) {
    Repair->Seek(static_cast<int32_t>(record - 1) * SlotLength + at);
    Repair->WriteBytes(" ", 1);
  }
  Table[record].Quotes.clear();
  Repair->Seek(static_cast<int32_t>(record) * SlotLength - 2);
  int ok = Repair->WriteBytes("\r\n", 2);
  Repair->Flush();
  if (ok) Table[record].BadEnd = 0;
  return ok;
}

void CHAINCHECK::ClearRecord(int record, const char* why) {
  ENTRY& e = Table[record];
  Line("", Num(record), why);
  e = ENTRY{};
  e.Quoted = 1;
  e.Previous = e.Next = -1;
  e.LinkOffset = SlotLength - kLinkOffsetFromEnd;
  if (!StartRepair()) return;
  std::vector<char> cells(SlotLength, 0);
  std::string slot = datafile::DataSlot(cells.data(), SlotLength, SlotLength, -1, -1);
  Repair->Seek(static_cast<int32_t>(record - 1) * SlotLength);
  Repair->WriteBytes(slot.data(), slot.size());
  Repair->Flush();
}

void CHAINCHECK::MendView(int record) {
  std::vector<char> bytes;
  if (record > LinesRead || CheckOnly || !ReadSlot(record, bytes)) return;
  datafile::VIEW view;
  const int parsed = !Table[record].Quoted && datafile::ParseView(bytes.data(), SlotLength, view);
  if (parsed) {
    // Fourteen fields and nothing after them but blanks and CR LF; the
    // first is always 0, so a view record names no head as a header does.
    int commas = 0, at = 0;
    while (at < SlotLength - 2 && commas < 14)
      if (bytes[at++] == ',') commas++;
    while (at < SlotLength - 2 && bytes[at] == ' ') at++;
    if (commas == 14 && at == SlotLength - 2 && bytes[at] == '\r' && bytes[at + 1] == '\n' && bytes[0] == '0' &&
        bytes[1] == ',')
      return;
  }
  Line("", Num(record), wsmsg::kCheckViewReset);
  // Its own fields written again where they fit the record (a factor
  // damaged into a huge number does not); a view record only places the
  // window, so otherwise a new file's stands in for it.
  std::string slot = parsed ? datafile::PadSlot(datafile::ViewText(view), SlotLength) : std::string();
  if (slot.empty()) {
    view = datafile::VIEW{};
    view.TopRow = view.FirstColumn = view.CurrentColumn = view.LastRow = 1;
    view.Extra6 = view.Extra7 = 1;
    view.Right = Services().ScreenWidth();
    view.Bottom = Services().ScreenHeight();
    view.Factor = 1.0;
    slot = datafile::PadSlot(datafile::ViewText(view), SlotLength);
  }
  if (slot.empty() || !StartRepair()) return;
  Repair->Seek(static_cast<int32_t>(record - 1) * SlotLength);
  if (Repair->WriteBytes(slot.data(), slot.size())) {
    Table[record] = ENTRY{};
  }
  Repair->Flush();
}

void CHAINCHECK::SettleLayout(const std::vector<int>& rows, int offset) {
  if (rows.empty()) return;
  if (!offset) {
    // A chain's own record length is the one most of its rows show.
    std::vector<std::pair<int, int>> seen;  // offset, rows
    for (int r : rows) {
      auto it = std::find_if(seen.begin(), seen.end(), [&](auto& p) { return p.first == Table[r].LinkOffset; });
      if (it == seen.end()) seen.push_back({Table[r].LinkOffset, 1});
      else it->second++;
    }
    offset = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  }
  for (int r : rows) {
    ENTRY& e = Table[r];
    // A quote inside the cells would end them early for any reader: it
    // becomes an apostrophe, as a cell's quotes do when written.
    std::vector<int> stray;
    for (int q : e.Quotes)
      if (q >= 1 && q < offset - 2) stray.push_back(q);
    if (e.LinkOffset == offset && stray.empty()) continue;
    Line(e.Text, Num(r), wsmsg::kCheckLayoutReset);
    if (StartRepair())
      for (int q : stray) {
        Repair->Seek(static_cast<int32_t>(r - 1) * SlotLength + q);
        Repair->WriteBytes("'", 1);
      }
    e.Quotes.clear();
    e.LinkOffset = offset;
    RewriteLinks(r);
  }
}

int CHAINCHECK::Walk(int owner, int head, int& last) {
  WalkId++;
  int count = 0;
  int cur = head;
  last = 0;
  char text[80];
  ResetHeadPrevious(cur);
  ChainOrder.clear();
  for (;;) {
    ENTRY& e = Table[cur];
    e.Visited = WalkId;
    count++;
    last = cur;
    ChainOrder.push_back(cur);
    if (e.Next != 0 && !Valid(e.Next)) {
      int old = e.Next;
      int found = FindByPrevious(cur);
      // A row inserted here whose own record never reached the file leaves
      // both its neighbours pointing at it: they are joined again.
      int joined = 0;
      if (!found && old > 0)
        for (int k = 3; k <= LinesRead && !found; k++)
          if (Table[k].Quoted && Table[k].Previous == old && k != cur && Table[k].Visited != WalkId && !OnChain[k])
            found = joined = k;
      e.Next = found;
      std::snprintf(text, sizeof text, wsmsg::kCheckNextResetFormat, old);
      Line("", Num(cur), text);
      RewriteLinks(cur);
      if (joined) JoinAgain(cur, joined, old);
    }
    if (e.Next == 0) break;
    const int nx = e.Next;
    HighestSeen = std::max(HighestSeen, nx);
    ENTRY& n = Table[nx];
    if (!n.Quoted || OnChain[nx]) {
      EndChainAt(cur, wsmsg::kCheckCollided);
      break;
    }
    if (HeldByOther(owner, nx) || OtherLayout(head, nx)) {
      EndChainAt(cur, wsmsg::kCheckLinksDisagree);
      break;
    }
    if (n.Previous == -1 && n.Next == -1) {
      EndChainAt(cur, wsmsg::kCheckLinksDisagree);
      break;
    }
    if (n.Visited != WalkId && n.Previous != 0 && !Valid(n.Previous)) {
      int old = n.Previous;
      n.Previous = FindByNext(nx);
      std::snprintf(text, sizeof text, wsmsg::kCheckPreviousResetFormat, old);
      Line(Num(n.Previous), Num(nx), text);
      RewriteLinks(nx);
    }
    if (n.Visited == WalkId || n.Previous != cur) {
      EndChainAt(cur, wsmsg::kCheckLinksDisagree);
      break;
    }
    cur = nx;
  }
  return count;
}

void CHAINCHECK::MarkChains() {
  Owner.assign(Table.size(), 0);
  // The chains of headers that link cells name first, and their heads
  // before their rows: a row whose links lead into one of them from
  // another chain is no row of it.
  for (int h = 3; h <= LinesRead - 1; h++)
    if (Table[h].Named && NamesHeadAfter(h) && !HeadTakenNearer(h) && Table[Table[h].Next].Quoted)
      Owner[static_cast<size_t>(Table[h].Next)] = h;
  for (int h = 3; h <= LinesRead - 1; h++)
    if (Table[h].Named) MarkChain(h);
  for (int k = 3; k <= LinesRead - 1;) {
    if (Table[k].Quoted) {
      k++;
      continue;
    }
    const int h = k;
    // A record that neither reads as a header nor names a chain's first
    // row (a row that lost its opening quote, say) holds no chain, and the
    // record after it may be the header of one.
    if ((!Table[h].Header && !Table[h].Named && !NamesChainStart(h)) || Table[h + 1].Named) {
      k++;
      continue;
    }
    k += 2;
    MarkChain(h);
  }
}

void CHAINCHECK::MarkChain(int h) {
  // The view record of a header that names a head, whatever its first
  // byte became, is no row of any chain. (A view record itself reads
  // as a header, of head 0; one whose first field names a record before
  // it names none.) Nor is a named header's, whatever it names.
  if (Table[h].Named && Table[h + 1].Quoted) Owner[h + 1] = h;
  if (!NamesHeadAfter(h) || HeadTakenNearer(h)) return;
  if (Table[h + 1].Quoted && ViewPlace(h + 1)) Owner[h + 1] = h;
  int previous = 0;
  const int head = Table[h].Next;
  for (int cur = head; Valid(cur) && Table[cur].Quoted && (!Owner[cur] || (!previous && Owner[cur] == h)) &&
                       (Table[cur].Previous == previous || BackLinkLost(cur)) && !OtherLayout(head, cur);
       cur = Table[cur].Next) {
    Owner[cur] = h;
    previous = cur;
  }
}

int CHAINCHECK::HeaderNames(int head, int except) const {
  // A chain's header lies before its rows; of two whose counts do not
  // read, the one nearer the head is the likelier.
  for (int k = 3; k + 1 < head && k <= LinesRead; k++)
    if (k != except && !Table[k].Quoted && Table[k].Next == head &&
        (Table[k].Header || (k > except && ViewPlace(k + 1))))
      return 1;
  return 0;
}

// The header's head unless the records say otherwise: a head that is no
// row, or has a row before it, gives way to a row of the master's own
// layout that starts a chain and that no workup chain holds.
int CHAINCHECK::FindMasterHead(int given) {
  const int usable = IsRow(given);
  if (usable && Table[given].Previous == 0) return given;
  int found = 0, any = 0;
  for (int k = 3; k <= LinesRead && !found; k++) {
    if (!IsRow(k) || Table[k].Previous != 0) continue;
    if (MasterLayout(k)) found = k;
    else if (!any) any = k;
  }
  if (found) return found;
  // A first row deleted half way: the row after it is the head.
  if (Valid(given) && Table[given].Previous == -1 && Table[given].Next == -1)
    for (int k = 3; k <= LinesRead; k++)
      if (IsRow(k) && Table[k].Previous == given) return k;
  if (usable) return given;
  // Then a row whose back link names no row.
  for (int k = 3; k <= LinesRead; k++)
    if (IsRow(k) && MasterLayout(k) && !IsRow(Table[k].Previous)) return k;
  // Then a row whose back link names no row, that the back link of a row
  // of the master's own layout names: the master's first row, whose cells
  // close early.
  for (int k = 3; k <= LinesRead; k++)
    if (IsRow(k) && MasterLayout(k) && IsRow(Table[k].Previous) && !MasterLayout(Table[k].Previous) &&
        !IsRow(Table[Table[k].Previous].Previous))
      return Table[k].Previous;
  // Last, a row of another layout: more likely the first row of a workup
  // chain whose header no longer reads than one of the master's own.
  if (any) return any;
  for (int k = 3; k <= LinesRead; k++)
    if (IsRow(k) && !IsRow(Table[k].Previous)) return k;
  return 0;
}

int CHAINCHECK::MasterChain(int head, int tail, int& last) {
  const std::vector<int> back = MasterBackward(tail);
  const std::vector<int> forward = MasterForward(head);
  const std::vector<int> order = JoinOrders(forward, back, Table.size());
  RelinkInOrder(order);
  if (order.size() != forward.size()) Table[1].Next = order[0];
  MasterOrder = order;
  last = order.empty() ? 0 : order.back();
  return static_cast<int>(order.size());
}

// Backwards from the tail, on the links as the file has them, in forward
// order.
std::vector<int> CHAINCHECK::MasterBackward(int tail) {
  std::vector<int> back;
  if (!IsRow(tail) || Table[tail].Next != 0) {
    for (int k = LinesRead; k >= 3; k--)
      if (IsRow(k) && Table[k].Next == 0 && MasterLayout(k)) {
        tail = k;
        break;
      }
  }
  WalkId++;
  for (int cur = tail; IsRow(cur) && Table[cur].Visited != WalkId;) {
    Table[cur].Visited = WalkId;
    back.push_back(cur);
    const int p = Table[cur].Previous;
    if (p == 0 || !Valid(p)) break;
    cur = p;
  }
  std::reverse(back.begin(), back.end());
  return back;
}

// Forwards from the head: a back link that disagrees is rebuilt from the
// forward one; a dead record still named by its neighbour (a delete that
// stopped half way) is passed over to the row after it.
std::vector<int> CHAINCHECK::MasterForward(int head) {
  std::vector<int> forward;
  WalkId++;
  int cur = head;
  ResetHeadPrevious(cur);
  Table[cur].Visited = WalkId;
  forward.push_back(cur);
  for (;;) {
    ENTRY& e = Table[cur];
    if (e.Next != 0 && !Valid(e.Next)) MendMasterNext(cur);
    if (e.Next == 0) break;
    const int nx = e.Next;
    HighestSeen = std::max(HighestSeen, nx);
    ENTRY& n = Table[nx];
    if (!n.Quoted || Owner[nx]) {
      EndChainAt(cur, wsmsg::kCheckCollided);
      break;
    }
    if (n.Visited == WalkId) {
      EndChainAt(cur, wsmsg::kCheckLinksDisagree);
      break;
    }
    if (n.Previous == -1 && n.Next == -1) {
      PassDeadRecord(cur, nx);
      continue;
    }
    if (n.Previous != cur) MendMasterPrevious(cur, nx);
    cur = nx;
    n.Visited = WalkId;
    forward.push_back(cur);
  }
  return forward;
}

void CHAINCHECK::ResetHeadPrevious(int head) {
  if (Table[head].Previous == 0) return;
  char text[80];
  std::snprintf(text, sizeof text, wsmsg::kCheckPreviousResetFormat, Table[head].Previous);
  Line("0", Num(head), text);
  Table[head].Previous = 0;
  RewriteLinks(head);
}

void CHAINCHECK::EndChainAt(int record, const char* why) {
  ENTRY& e = Table[record];
  e.Next = 0;
  RewriteLinks(record);
  Line(e.Text, Num(record), why);
}

void CHAINCHECK::JoinAgain(int record, int joined, int old) {
  char text[80];
  Table[joined].Previous = record;
  std::snprintf(text, sizeof text, wsmsg::kCheckPreviousResetFormat, old);
  Line(Num(record), Num(joined), text);
  RewriteLinks(joined);
}

void CHAINCHECK::MendMasterNext(int record) {
  ENTRY& e = Table[record];
  const int old = e.Next;
  int found = FindByPrevious(record);
  if (found && (!IsRow(found) || Table[found].Visited == WalkId)) found = 0;
  // A row inserted here whose own record never reached the file leaves
  // both its neighbours pointing at it: they are joined again.
  int joined = 0;
  // Only a record the link named can have been lost: an unreadable link
  // (-2) names none, and other unreadable back links must not match it.
  if (!found && old > 0)
    for (int k = 3; k <= LinesRead && !found; k++)
      if (IsRow(k) && Table[k].Previous == old && k != record && Table[k].Visited != WalkId) found = joined = k;
  e.Next = found;
  char text[80];
  std::snprintf(text, sizeof text, wsmsg::kCheckNextResetFormat, old);
  Line("", Num(record), text);
  RewriteLinks(record);
  if (joined) JoinAgain(record, joined, old);
}

void CHAINCHECK::PassDeadRecord(int record, int dead) {
  int after = 0;
  for (int k = 3; k <= LinesRead && !after; k++)
    if (IsRow(k) && Table[k].Previous == dead && Table[k].Visited != WalkId) after = k;
  Table[record].Next = after;
  char text[80];
  std::snprintf(text, sizeof text, wsmsg::kCheckNextResetFormat, dead);
  Line("", Num(record), text);
  RewriteLinks(record);
}

void CHAINCHECK::MendMasterPrevious(int previous, int record) {
  ENTRY& n = Table[record];
  char text[80];
  int old = n.Previous;
  if (old != 0 && !Valid(old)) {
    n.Previous = FindByNext(record);
    std::snprintf(text, sizeof text, wsmsg::kCheckPreviousResetFormat, old);
    Line(Num(n.Previous), Num(record), text);
    old = n.Previous;
  }
  if (n.Previous != previous) {
    n.Previous = previous;
    std::snprintf(text, sizeof text, wsmsg::kCheckPreviousResetFormat, old);
    Line(Num(previous), Num(record), text);
  }
  RewriteLinks(record);
}

// Every row's links made those of its place in the order.
void CHAINCHECK::RelinkInOrder(const std::vector<int>& order) {
  char text[80];
  for (size_t i = 0; i < order.size(); i++) {
    const int r = order[i];
    const int previous = i ? order[i - 1] : 0;
    const int next = i + 1 < order.size() ? order[i + 1] : 0;
    ENTRY& e = Table[r];
    if (e.Previous == previous && e.Next == next) continue;
    if (e.Next != next) {
      std::snprintf(text, sizeof text, wsmsg::kCheckNextResetFormat, e.Next);
      Line("", Num(r), text);
    }
    if (e.Previous != previous) {
      std::snprintf(text, sizeof text, wsmsg::kCheckPreviousResetFormat, e.Previous);
      Line(Num(previous), Num(r), text);
    }
    e.Previous = previous;
    e.Next = next;
    RewriteLinks(r);
    HighestSeen = std::max(HighestSeen, r);
  }
}

int CHAINCHECK::Report() {
  List.clear();
  HighestSeen = 0;
  Errors = 0;
  std::fill(std::begin(MasterCounts), std::end(MasterCounts), 0);
  Line(wsmsg::kCheckMainFollows, "0", "");
  if (LinesRead < 3 && !Unreadable && SlotLength >= datafile::kMinRecordLength) RestartShortFile();
  if (PartialRecord && (CheckOnly || StartRepair())) CompletePartialRecord();
  if (LinesRead >= 3) CheckChains();
  const int choice = ListFindings();
  if (Repair) ReloadRepairedSheets();
  if (MasterSheet && LinesRead >= 3 && !CheckOnly) MasterSheet->Highest = std::max(HighestSeen, RecordsBySize);
  if (choice == 1 && Sheet) Sheet->FatalExit();
  return choice;
}

void CHAINCHECK::RestartShortFile() {
  Line("", Num(LinesRead), wsmsg::kCheckRecordCount);
  // Too short to hold a sheet: it starts again as a new file, the damaged
  // bytes kept aside.
  const std::string slots =
      MasterSheet && MasterSheet->Parms.recordLength == SlotLength ? MasterSheet->NewFileSlots() : std::string();
  if (!slots.empty() && StartRepair()) {
    Repair->Seek(0);
    Repair->WriteBytes(slots.data(), slots.size());
    Repair->Flush();
    PartialRecord = 0;
  }
}

void CHAINCHECK::CompletePartialRecord() {
  if (Repair) {
    std::vector<char> cells(SlotLength, 0);
    std::string slot = datafile::DataSlot(cells.data(), SlotLength, SlotLength, -1, -1);
    Repair->Seek(static_cast<int32_t>(PartialRecord - 1) * SlotLength);
    Repair->WriteBytes(slot.data(), slot.size());
    Repair->Flush();
  }
  Line("", Num(PartialRecord), wsmsg::kCheckIncomplete);
}

void CHAINCHECK::MarkNamedHeaders() {
  NamedLength.assign(Table.size(), 0);
  for (int k = 3; k <= LinesRead; k++) {
    const ENTRY& e = Table[k];
    if (!e.Quoted || e.NoLayout || (e.Previous == -1 && e.Next == -1)) continue;
    for (auto [h, at] : e.LinksTo) {
      if (h < 3 || h + 1 > LinesRead || h == k) continue;
      ENTRY& named = Table[h];
      // A long first field is a row's cell text, unless a link names it;
      // a whole view record names no head, and is what a repair makes of
      // a header's view.
      if (named.Quoted || named.RowEnd || named.View) continue;
      named.Named = 1;
      if (!NamedLength[static_cast<size_t>(h)]) NamedLength[static_cast<size_t>(h)] = LinkedChainLength(k, at);
    }
  }
  // In file order, so that a record judged the view of the one before it
  // is no header whose view the next could be.
  for (int k = 4; k <= LinesRead; k++)
    if (Table[k].Named && Table[k - 1].Named) {
      if (HeaderShape(k) > HeaderShape(k - 1)) Table[k - 1].Named = 0;
      else Table[k].Named = 0;
    }
}

int CHAINCHECK::LinkedChainLength(int k, int at) const {
  if (!MasterLayout(k) || !MasterSheet->Project) return 0;
  const PARMS& parms = MasterSheet->Parms;
  for (int c = 1; c < parms.count && c < PARMS::kSlots; c++) {
    if (at < parms.start[c] || at >= parms.start[c + 1]) continue;
    const int workup = parms.workup[c];
    if (!workup) return 0;
    const PARMS* chain = MasterSheet->Project->MasterParms(clipimpl::IsQuantityKind(workup) ? WSK_QUANTITY : WSK_RATE);
    const int length = chain ? chain->recordLength : 0;
    return length >= datafile::kMinRecordLength && length <= SlotLength ? length : 0;
  }
  return 0;
}

void CHAINCHECK::CheckChains() {
  ReadMasterCounts();
  MarkNamedHeaders();
  std::vector<char> named(Table.size(), 0);
  for (int k = 1; k <= LinesRead; k++)
    if (Valid(Table[k].Next) && Table[k].Next != k) named[static_cast<size_t>(Table[k].Next)] = 1;
  Lone.assign(Table.size(), 0);
  for (int k = 3; k <= LinesRead; k++)
    Lone[static_cast<size_t>(k)] =
        Table[k].Quoted && Table[k].Previous == 0 && Table[k].Next == 0 && !named[static_cast<size_t>(k)];
  NearestHeader.assign(Table.size(), 0);
  // A header a link cell names keeps its head from one none names.
  for (int k = 3; k <= LinesRead; k++) {
    const ENTRY& e = Table[k];
    if (e.Quoted || !(e.Header || e.Named) || !NamesHeadAfter(k)) continue;
    int& nearest = NearestHeader[static_cast<size_t>(e.Next)];
    if (!Table[nearest].Named || e.Named) nearest = k;
  }
  MarkChains();
  OnChain.assign(Table.size(), 0);
  const int head = SettleMasterHead();
  if (!head && !CheckOnly) AddOnlyRow();
  if (head) CheckMaster(head);
  CheckWorkupChains();
  MendView(2);
  // Those no header took for its view record (one that gained a quote),
  // nor for its head: a head whose cells gained quotes is still its row.
  for (int k = 3; k <= LinesRead; k++)
    if (Table[k].NoLayout && !OnChain[k]) ClearRecord(k, wsmsg::kCheckNotRowOrHeader);
  DeadenUnchained();
  MendEnds();
  SettleHighest();
}

void CHAINCHECK::ReadMasterCounts() {
  std::vector<char> bytes;
  RECFILE file;
  if (!file.Open(FileName.c_str(), RF_READ)) return;
  bytes.assign(SlotLength, 0);
  file.ReadBytes(bytes.data(), SlotLength);
  std::string rest;
  SplitHeader(bytes, MasterCounts, rest);
  file.Close();
}

int CHAINCHECK::SettleMasterHead() {
  const int head = FindMasterHead(Table[1].Next);
  if (head != Table[1].Next) {
    char text[80];
    std::snprintf(text, sizeof text, wsmsg::kCheckNextResetFormat, Table[1].Next);
    Line("", "1", text);
    Table[1].Next = head;
  }
  return head;
}

void CHAINCHECK::AddOnlyRow() {
  // Not one row left: the sheet gets an empty one at the file's end.
  Line("", "1", wsmsg::kCheckNoRows);
  std::vector<char> cells(SlotLength, 0);
  const std::string slot = datafile::DataSlot(cells.data(), SlotLength, SlotLength, 0, 0);
  if (slot.empty() || !StartRepair()) return;
  const int added = RecordsBySize + 1;
  Repair->Seek(static_cast<int32_t>(added - 1) * SlotLength);
  if (!Repair->WriteBytes(slot.data(), slot.size())) return;
  Repair->Flush();
  GrowTable(added);
  ENTRY& e = Table[added];
  e = ENTRY{};
  e.Quoted = 1;
  e.LinkOffset = SlotLength - kLinkOffsetFromEnd;
  MasterOrder = {added};
  OnChain[added] = 1;
  Table[1].Next = added;
  RewriteHeader(1, 1, added, added);
  MasterCounts[0] = MasterCounts[2] = MasterCounts[4] = MasterCounts[1] = added;
  MasterCounts[3] = MasterCounts[5] = 1;
}

void CHAINCHECK::CheckMaster(int head) {
  int last = 0;
  const int rows = MasterChain(head, MasterCounts[2], last);
  for (int r : MasterOrder) OnChain[r] = 1;
  SettleLayout(MasterOrder, SlotLength - kLinkOffsetFromEnd);
  const int first = Table[1].Next;
  HighestSeen = std::max(HighestSeen, first);
  if (SettleCounts(1, rows, last, first, MasterCounts, MasterOrder)) {
    MasterCounts[0] = first;
    MasterCounts[2] = last;
    MasterCounts[3] = rows;
  }
}

int CHAINCHECK::SettleCounts(int header, int rows, int last, int first, const int counts[6],
                             const std::vector<int>& order) {
  if (rows != counts[3] || last != counts[2] || first != counts[0]) {
    char text[80];
    std::snprintf(text, sizeof text, wsmsg::kCheckRowCountFormat, rows, counts[3]);
    Line(text, Num(last), wsmsg::kCheckRecordCount);
    RewriteHeader(header, rows, last, 0);
    return 1;
  }
  // Only the remembered current row is stale (a process that ended after
  // its last header write): no finding, but the sheet must not open on a
  // record that is no longer that row.
  if (counts[5] < 1 || counts[5] > rows || order[static_cast<size_t>(counts[5] - 1)] != counts[4])
    RewriteHeader(header, rows, last, 0);
  return 0;
}

void CHAINCHECK::CheckWorkupChains() {
  // Every unquoted record after the master's view record is a chain
  // header, followed by its view record.
  for (int k = 3; k <= LinesRead - 1;) {
    if (Table[k].Quoted) k++;
    else if (!(k = CheckWorkupChain(k))) break;
  }
}

int CHAINCHECK::CheckWorkupChain(int h) {
  // A record before a header that a link names is not a header whose view
  // that one could be.
  if (Table[h + 1].Named) {
    ClearRecord(h, wsmsg::kCheckNotRowOrHeader);
    return h + 1;
  }
  std::vector<char> hb(SlotLength);
  int counts[6] = {0, 0, 0, 0, 0, 0};
  std::string rest;
  {
    RECFILE file;
    if (!file.Open(FileName.c_str(), RF_READ)) return 0;
    file.Seek(static_cast<int32_t>(h - 1) * SlotLength);
    file.ReadBytes(hb.data(), SlotLength);
  }
  const int split = SplitHeader(hb, counts, rest);
  int head = Table[h].Next;
  if (!split && NamesChainStart(h) && !OnChain[head] && !HeadTakenNearer(h) && !HeldByOther(h, head)) {
    // Counts that no longer read after a head that does: the chain is
    // walked from that head and the counts are written from the walk.
    counts[3] = counts[2] = -1;
  } else if (!split || !Valid(head) || !Table[head].Quoted || OnChain[head] || HeadTakenNearer(h) ||
             HeldByOther(h, head)) {
    int start = ChainStart(h);
    if (!start) start = RequoteFirstRow(h);
    if (!start) start = RemakeFirstRow(h);
    if (!start) {
      // Neither a row nor a sheet's header: it becomes a dead record,
      // and the record after it is looked at on its own.
      ClearRecord(h, wsmsg::kCheckNotRowOrHeader);
      return h + 1;
    }
    char text[80];
    std::snprintf(text, sizeof text, wsmsg::kCheckNextResetFormat, head);
    Line("", Num(h), text);
    head = Table[h].Next = start;
    if (!split) counts[3] = counts[2] = -1;
  }
  HighestSeen = std::max(HighestSeen, head);
  int last = 0;
  const int rows = Walk(h, head, last);
  for (int r : ChainOrder) OnChain[r] = 1;
  SettleLayout(ChainOrder, 0);
  SettleCounts(h, rows, last, head, counts, ChainOrder);
  // A highest record past the file's end makes the header one the sheet
  // refuses to open.
  if (split && (counts[1] < 0 || counts[1] > RecordsBySize)) {
    Line(wsmsg::kCheckLastRecordSetting, Num(counts[1]), Num(RecordsBySize));
    RewriteHeader(h, rows, last, RecordsBySize);
  }
  // The record after a header is its view record, even one whose first
  // byte became a quote, as long as no chain holds it as a row.
  if (!Table[h + 1].Quoted || (!OnChain[h + 1] && (!Owner[h + 1] || Owner[h + 1] == h))) MendView(h + 1);
  return h + 2;
}

int CHAINCHECK::ChainStart(int h) const {
  if (!HeaderAndView(h)) return 0;
  for (int r = h + 2; r <= LinesRead && !RowsEnd(h, r); r++)
    if (IsRow(r) && !OnChain[r]) return r;
  return 0;
}

int CHAINCHECK::HeaderAndView(int h) const {
  // A view record names no head; a record after h that names one is the
  // next chain's header, not h's view; nor is one whose first count reads
  // as a record at all, however far back (a header that lost its head),
  // unless the rest of it reads as a view record or the record after it
  // cannot be its view. A row that lost its opening quote is no header.
  const ENTRY& v = Table[h + 1];
  if (Table[h].Named) return 1;
  return !Table[h].RowText && ViewPlace(h + 1) && !(!v.Quoted && Valid(v.Next) && !v.View && ViewPlace(h + 2)) &&
         !NamesChainStart(h + 1);
}

int CHAINCHECK::HeaderOrView(int r) const {
  // A view record, whole or not (its first field 0), or a record that
  // holds no row's closing quote followed by an unquoted one that can be
  // its view: the rows past it are its header's, even one whose counts no
  // longer read.
  const ENTRY& e = Table[r];
  const ENTRY& after = Table[r + 1];
  return !e.Quoted &&
         (e.Header || e.Named || e.Next == 0 || (!e.RowText && !after.Quoted && !after.RowText && ViewPlace(r + 1)));
}

int CHAINCHECK::RequoteFirstRow(int h) {
  // Only where h and the record after it read as a header and its view.
  if (h + 2 > LinesRead || Table[h + 1].Quoted || Table[h + 1].RowText || !HeaderAndView(h)) return 0;
  // The first record after them, before any other quoted record or
  // header, that still holds a row's closing quote (the chain's one clue
  // to its rows' layout) and whose back link names no record before it
  // but these: the header that a link cell names keeps a row.
  for (int r = h + 2; r <= LinesRead && !Table[r].Quoted && !RowsEnd(h, r); r++) {
    ENTRY e;
    if (!ReadRequoted(r, e) || e.NoLayout ||
        (e.Previous != 0 && e.Previous != -2 && (e.Previous < h + 2 || e.Previous >= r)) ||
        (e.Next != 0 && e.Next != -2 && !Valid(e.Next)))
      continue;
    Table[r] = e;
    Line(e.Text, Num(r), wsmsg::kCheckLayoutReset);
    if (StartRepair()) {
      Repair->Seek(static_cast<int32_t>(r - 1) * SlotLength);
      Repair->WriteBytes("\"", 1);
      Repair->Flush();
    }
    return r;
  }
  return 0;
}

int CHAINCHECK::RemakeFirstRow(int h) {
  const int length = Table[h].Named ? NamedLength[static_cast<size_t>(h)] : 0;
  if (!length || CheckOnly) return 0;
  int r = h + 2;
  while (r <= LinesRead && !Table[r].Quoted && !RowsEnd(h, r) && Owner[r]) r++;
  const int reuse = r <= LinesRead && !Table[r].Quoted && !RowsEnd(h, r);
  // Its cells as they are, quotes made apostrophes; a new row has none.
  std::vector<char> bytes(SlotLength, 0);
  if (reuse) {
    if (!ReadSlot(r, bytes)) return 0;
  } else {
    // Past the records the table holds there may be more of the file.
    if (RecordsBySize >= kEntries) return 0;
    r = RecordsBySize + 1;
  }
  const std::string slot = datafile::DataSlot(bytes.data() + 1, length, SlotLength, 0, 0);
  if (slot.empty() || !StartRepair()) return 0;
  Repair->Seek(static_cast<int32_t>(r - 1) * SlotLength);
  if (!Repair->WriteBytes(slot.data(), slot.size())) return 0;
  Repair->Flush();
  if (!reuse) GrowTable(r);
  // The entry read from the row as written, as the file now has it.
  ENTRY& e = Table[r];
  e = ENTRY{};
  ReadDataRecord(e, std::vector<char>(slot.begin(), slot.end()));
  Line(e.Text, Num(r), wsmsg::kCheckLayoutReset);
  return r;
}

int CHAINCHECK::ReadRequoted(int r, ENTRY& e) {
  std::vector<char> bytes;
  if (!ReadSlot(r, bytes)) return 0;
  bytes[0] = '"';
  const char badEnd = bytes[SlotLength - 2] != '\r' || bytes[SlotLength - 1] != '\n';
  e.BadEnd = badEnd;
  ReadDataRecord(e, bytes);
  if (CellAreaEnd(bytes) >= 0) return 1;
  // Cells that gained a quote close where the links still follow.
  const int close = QuoteBeforeLinks(bytes);
  if (close + datafile::kQuoteOffset < datafile::kMinRecordLength) return 0;
  e.LinkOffset = close + 2;
  e.Previous = e.Next = -2;
  e.BadEnd = badEnd;
  ReadDataLinks(e, bytes);
  return 1;
}

void CHAINCHECK::DeadenUnchained() {
  // What no chain holds is a dead record or nothing at all: a link pair
  // with one side dead, or unreadable, is made dead on both sides.
  char text[80];
  for (int k = 3; k <= LinesRead; k++) {
    ENTRY& e = Table[k];
    if (!e.Quoted || OnChain[k] || (e.Previous == -1 && e.Next == -1)) continue;
    if (e.Previous >= 0 && e.Next >= 0) continue;
    std::snprintf(text, sizeof text, wsmsg::kCheckLinksDeletedFormat, e.Previous, e.Next);
    Line(e.Text, Num(k), text);
    e.Previous = e.Next = -1;
    RewriteLinks(k);
  }
}

void CHAINCHECK::MendEnds() {
  for (int k = 1; k <= LinesRead; k++) {
    if (!Table[k].BadEnd) continue;
    Line("", Num(k), wsmsg::kCheckNoCrLf);
    if (Table[k].Quoted) RewriteLinks(k);
    else RewriteEnd(k);
  }
}

void CHAINCHECK::SettleHighest() {
  // The highest record is the file's last one: a header written before
  // its record reached the file, or a record added after the header was
  // last written, both leave it wrong.
  const int highest = std::max(HighestSeen, RecordsBySize);
  if (MasterCounts[1] == highest) return;
  Line(wsmsg::kCheckLastRecordSetting, Num(MasterCounts[1]), Num(highest));
  RewriteHeader(1, MasterCounts[3], MasterCounts[2], highest);
  MasterCounts[1] = highest;
}

int CHAINCHECK::ListFindings() {
  if (List.size() <= 1) return 0;
  Errors = static_cast<int>(List.size()) - 1;
  Line(wsmsg::kCheckSummary, "0", "");
  Line(wsmsg::kCheckFinalRecord, Num(MasterCounts[2]), "");
  Line(wsmsg::kCheckFirstRecord, Num(MasterCounts[0]), "");
  Line(wsmsg::kCheckLastRecord, Num(MasterCounts[1]), "");
  Line(wsmsg::kCheckMaximumRecord, Num(HighestSeen), "");
  Line(wsmsg::kCheckNumberOfRecords, Num(MasterCounts[3]), "");
  Line(wsmsg::kCheckCurrentRecord, Num(MasterCounts[4]), "");
  // A copy is only counted; a check-only run never repairs, so nothing
  // after this has work to do.
  if (CheckOnly) return 0;
  const int choice = ClipServices().OptionsBox(wsmsg::kCheckErrorsQuestion, wsmsg::kCheckErrorsChoices);
  ClipServices().PrintErrorList(
      wsmsg::kCheckListTitle, wsmsg::kCheckListHeading,
      {wsmsg::kCheckListPreviousColumn, wsmsg::kCheckListRecordColumn, wsmsg::kCheckListNextColumn}, List);
  return choice;
}

void CHAINCHECK::ReloadRepairedSheets() {
  Repair->Close();
  Repair.reset();
  // The open sheets take the repaired headers, so that their next close
  // writes the repaired counts rather than the old ones.
  for (WS* open : OpenSheets()) {
    if (open->Master() != MasterSheet || !open->File || !open->File->IsOpen()) continue;
    if (open->IsMaster() && open->Mapping()) open->Map.Refresh();
    open->KnownSize = open->FileBytes();
    open->LoadedRecord = 0;
    open->Modified = 0;
    if (open->ReadHeaderRecords() > 0) {
      // The rows' records as cached before may no longer be those rows.
      open->ResetCache();
      open->ReloadCurrentRow();
    }
  }
}

int WS::RepairBrokenWalk() {
  WS* master = Master();
  if (!ReadOnly && !master->WalkRepairing && !DeadFlag && OpenCount > 0) {
    master->WalkRepairing = 1;
    CHAINCHECK check(this);
    if (check.LoadLinks()) check.Report();
    master->WalkRepairing = 0;
    // The user's "List/Fix then Exit Program" has ended it already.
    if (DeadFlag) return 0;
    if (check.Repaired()) return 1;
  }
  ShowCorruptionAndExit();
  return 0;
}

int WS::CopyIsSound(const std::string& copy) {
  CHAINCHECK check(this, copy);
  if (!check.LoadLinks()) return 0;
  check.Report();
  return check.Errors ? 0 : 1;
}

int WS::CheckIntegrity() {
  const int row = CurrentRow;
  CHAINCHECK check(this);
  if (!check.LoadLinks()) return 0;
  check.Report();
  const int errors = check.Errors;
  if (!errors && OpenCount > 0 && row >= 1) GotoRow(row);
  return errors ? 0 : 1;
}

int WS::Recover() {
  LogEdit("<Recover WS>", 1);
  CHAINCHECK check(this);
  check.LoadLinks();
  check.Report();
  return 1;
}
