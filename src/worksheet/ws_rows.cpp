// Rows of a worksheet: walking by links with the row cache, reading and
// writing the current record, inserting, appending and deleting rows, the
// renumbering of section files, the column filter and the record swap.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/datafile.h"
#include "worksheet/fmt.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

namespace {

int gNearMaxShown = 0;  // the near-maximum warning, once per run

// One link field of the word w (its first byte the field's): the usual
// link, one to seven digits and no sign, followed by its comma. Its value
// and the field's length with the comma; 0 when it cannot tell.
[[gnu::always_inline]] inline int QuickLinkField(uint64_t w, int& value) {
  const uint64_t digits = w - 0x3030303030303030ULL;
  // A byte's top bit is set when it is below '0' or above '9'; a borrow or
  // carry reaches only the bytes after the first such byte.
  const uint64_t other = (digits | (digits + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  if (!other) return 0;
  const int bits = std::countr_zero(other) & ~7;  // 8 * the digits
  if (bits == 0 || ((w >> bits) & 0xff) != ',') return 0;
  uint64_t v = digits << (64 - bits);  // the digits at the top, zeros before them
  v = ((v & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  v = ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
  value = static_cast<int>(v);
  return bits / 8 + 1;
}

// The two links at `at`, where 16 bytes at least are the record's (its
// blanks and line end follow the links): the usual ones as ParseLinks
// reads them, read as two words. False when it cannot tell; ParseLinks
// then reads them.
[[gnu::always_inline]] inline bool QuickLinks(const char* at, int& previous, int& next) {
  if constexpr (std::endian::native != std::endian::little) return false;
  uint64_t w;
  std::memcpy(&w, at, 8);
  int p = 0, n = 0;
  const int first = QuickLinkField(w, p);
  if (!first) return false;
  std::memcpy(&w, at + first, 8);  // first <= 8: inside the 16 bytes
  if (!QuickLinkField(w, n)) return false;
  previous = p;
  next = n;
  return true;
}

// The text of value + 1, for the text of value (its digits and comma under
// mask, the comma's byte the top one), as long as the two are of one
// length; false when every digit is a 9.
[[gnu::always_inline]] inline bool NextNumberText(uint64_t text, uint64_t mask, uint64_t& out) {
  const uint64_t digits = mask >> 8;
  const uint64_t e = text ^ 0x3939393939393939ULL;  // a 9 is a NUL here
  const uint64_t notNine = (((e & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | e) & 0x8080808080808080ULL & digits;
  if (!notNine) return false;
  const int last = (63 - std::countl_zero(notNine)) & ~7;  // 8 * the last digit that is not a 9
  // That digit one up, the 9s after it 0s: no byte carries into another.
  out = text + (1ULL << last) - (0x0909090909090909ULL & digits & (~0ULL << (last + 8)));
  return true;
}

}  // namespace

void ResetNearMaxWarning() { gNearMaxShown = 0; }

// The links at `at` (16 bytes of the record there) as QuickLinks reads
// them. A link whose bytes are those of a text met before reads as that
// text's number: in a file written row after row the previous link is the
// next link met two steps ago, and the next link the one met one step ago
// with its number one up.
[[gnu::always_inline]] inline bool WS::ReadWalkLinks(const char* at, int& previous, int& next) {
  if constexpr (std::endian::native != std::endian::little) return QuickLinks(at, previous, next);
  const LINKTEXT current = WalkTexts[0], following = WalkTexts[1];
  uint64_t w;
  std::memcpy(&w, at, 8);
  int first;
  if ((w & current.mask) == current.bytes) {
    previous = current.value;
    first = current.length;
  } else if (!(first = QuickLinkField(w, previous))) {
    return false;
  }
  std::memcpy(&w, at + first, 8);  // first <= 8: inside the 16 bytes
  LINKTEXT met;
  if (following.mask && NextNumberText(following.bytes, following.mask, met.bytes) &&
      (w & following.mask) == met.bytes) {
    met.mask = following.mask;
    met.length = following.length;
    met.value = following.value + 1;
  } else {
    if (!(met.length = QuickLinkField(w, met.value))) return false;
    met.mask = ~0ULL >> (64 - 8 * met.length);
    met.bytes = w & met.mask;
  }
  next = met.value;
  WalkTexts[0] = following;
  WalkTexts[1] = met;
  return true;
}

// A backup opens thousands of small workup chains: their spare grows with
// the sheet (doubling) instead of every open clearing the full spare.
void WS::ResetCache() {
  if (RowCache.size() <= static_cast<size_t>(Rows) + 1) {
    const int spare = std::clamp(Rows, kCacheMinSpare, static_cast<int>(kCacheSpare));
    RowCache.assign(static_cast<size_t>(Rows) + static_cast<size_t>(spare), 0);
  } else {
    std::fill(RowCache.begin(), RowCache.begin() + static_cast<long>(std::min(CacheEnd, RowCache.size())), 0);
  }
  CacheEnd = 0;
}

// Rows before `row` keep their records through an insertion or deletion at
// `row`, so only the entries from there on are forgotten. Entries from
// CacheEnd on are zero already: an append does not clear the spare.
void WS::ClearCacheFrom(int row) {
  if (RowCache.size() <= static_cast<size_t>(Rows) + 1) {
    ResetCache();
    return;
  }
  const size_t from = static_cast<size_t>(std::max(row, 0));
  const size_t end = std::min(CacheEnd, RowCache.size());
  if (from < end) std::fill(RowCache.begin() + static_cast<long>(from), RowCache.begin() + static_cast<long>(end), 0);
  CacheEnd = std::min(CacheEnd, from);
}

void WS::CacheRow(int row, int record) {
  if (row >= 0 && static_cast<size_t>(row) < RowCache.size()) {
    RowCache[row] = record;
    if (record && static_cast<size_t>(row) + 1 > CacheEnd) CacheEnd = static_cast<size_t>(row) + 1;
  }
}

int WS::ReadLinksOf(int record, int& previous, int& next) {
  if (record < 1 || !File || !File->IsOpen()) return 0;
  const int slot = SlotLength();
  const int length = RecordLength();
  char bytes[24] = {};
  const long at = static_cast<long>(record - 1) * slot + length - datafile::kLinkOffset;
  int want = std::min<int>(sizeof bytes, slot - (length - datafile::kLinkOffset));
  if (plat::MappedFile* map = Mapping()) {
    if (const char* held = map->View(static_cast<size_t>(at), static_cast<size_t>(want)))
      return datafile::ParseLinkFields(held, want, previous, next);
    map->Read(static_cast<size_t>(at), bytes, want);
    return datafile::ParseLinkFields(bytes, want, previous, next);
  }
  File->Seek(static_cast<int32_t>(at));
  if (File->Failed()) return 0;
  File->ReadBytes(bytes, want);
  return datafile::ParseLinkFields(bytes, want, previous, next);
}

int WS::WriteLinksOf(int record, int previous, int next) {
  if (!FilesWritable() || StreamMode == RF_READ || ReadOnly) return 0;
  std::string tail = datafile::LinkTail(RecordLength(), SlotLength(), previous, next);
  if (tail.empty()) return 0;
  return PutBytes(static_cast<long>(record - 1) * SlotLength() + RecordLength() - datafile::kLinkOffset, tail.data(),
                  tail.size());
}

int WS::WriteDataRecord(int record, const char* cells, int previous, int next) {
  if (!FilesWritable() || StreamMode == RF_READ) return 0;
  // The loaded row keeps the cells it was read with.
  if (ViewedRecord && ViewedRecord == record) KeepViewedCells();
  assert(RecordLength() >= datafile::kMinRecordLength);
  std::string& slot = WriteScratch;
  const int slotLength = SlotLength();
  if (QuickPaths) {
    datafile::DataSlotInto(slot, cells, RecordLength(), slotLength, previous, next);
  } else {
    // The text path assembles the slot afresh.
    slot.clear();
    datafile::AppendDataSlot(slot, cells, RecordLength(), slotLength, previous, next);
  }
  if (slot.empty()) return 0;
  NoteWritten(record);
  return PutBytes(static_cast<long>(record - 1) * slotLength, slot.data(), slot.size());
}

[[gnu::always_inline]] inline int WS::WriteCellsInPlace(int record, const char* cells, int previous, int next) {
  if (record < 1 || (ViewedRecord && ViewedRecord == record)) return -1;
  WS* master = this;
  while (master->Parent) master = master->Parent;
  const int slotLength = master->Parms.recordLength;
  const long at = static_cast<long>(record - 1) * slotLength;
  // A slot in the mapping that already holds, around its cells, what the
  // write would put there takes the cells alone: the file ends up with the
  // same bytes, and a write cut short leaves no more undone than before.
  // (Inside the size known, so NoteWritten would change nothing.)
  if (!master->Map.Writable() || at + slotLength > master->KnownSize) return -1;
  const char* held = master->Map.View(static_cast<size_t>(at), static_cast<size_t>(slotLength));
  if (!held || !datafile::SlotFramesCells(held, RecordLength(), slotLength, previous, next, WrittenLinks)) return -1;
  if (uint64_t* counter = master->WriteCounter) ++*counter;
  return master->Map.Write(static_cast<size_t>(at) + 1, cells,
                           static_cast<size_t>(RecordLength() - datafile::kOverhead))
             ? 1
             : 0;
}

int WS::WriteClearedRecord(int record, const char* cells, int previous, int next) {
  if (!QuickPaths) return WriteDataRecord(record, cells, previous, next);
  if (StreamMode == RF_READ) return 0;
  if (ViewedRecord && ViewedRecord == record) KeepViewedCells();
  assert(RecordLength() >= datafile::kMinRecordLength);
  if (const int inPlace = WriteCellsInPlace(record, cells, previous, next); inPlace >= 0) return inPlace;
  std::string& slot = WriteScratch;
  const int slotLength = SlotLength();
  datafile::DataSlotInto(slot, cells, RecordLength(), slotLength, previous, next, true);
  if (slot.empty()) return 0;
  NoteWritten(record);
  return PutBytes(static_cast<long>(record - 1) * slotLength, slot.data(), slot.size());
}

int WS::ReadLinks(int& previous, int& next) { return ReadLinksOf(CurrentRecord, previous, next); }

int WS::WriteLinks(int previous, int next) {
  int ok = WriteLinksOf(CurrentRecord, previous, next);
  if (ok) {
    PrevLink = previous;
    NextLink = next;
  }
  return ok;
}

void WS::ClearRecordBuffer() {
  ViewedRecord = 0;
  std::fill(RecordBytes.begin(), RecordBytes.end(), 0);
}

const char* WS::ViewedCells() {
  // The mapping may have moved as the file grew: the place found at the
  // read stands while the mapping starts where it started then. (A view
  // never outlives its mapping: every let-go of one copies its views.)
  if (ViewedMap && ViewedMap->View(0, 0) == ViewedBase) {
#ifndef NDEBUG
    assert(std::memcmp(ViewedAt, ViewCheck.data(), ViewCheck.size()) == 0);
#endif
    return ViewedAt;
  }
  plat::MappedFile* map = File && File->IsOpen() ? Mapping() : nullptr;
  const int slot = SlotLength();
  const char* held = map ? map->View(static_cast<size_t>(ViewedRecord - 1) * slot, static_cast<size_t>(slot)) : nullptr;
  ViewedMap = map;
  ViewedBase = map ? map->View(0, 0) : nullptr;
  ViewedAt = held ? held + 1 : nullptr;
  assert(held);
#ifndef NDEBUG
  assert(!held || std::memcmp(held + 1, ViewCheck.data(), ViewCheck.size()) == 0);
#endif
  return held ? held + 1 : nullptr;
}

void WS::KeepViewedCells() {
  const size_t cells =
      std::min(static_cast<size_t>(std::max(RecordLength() - datafile::kOverhead, 0)), RecordBytes.size());
  const char* held = ViewedCells();
  if (held) std::memcpy(RecordBytes.data(), held, cells);
  else std::fill(RecordBytes.begin(), RecordBytes.begin() + static_cast<long>(cells), 0);
  std::fill(RecordBytes.begin() + static_cast<long>(cells), RecordBytes.end(), 0);
  ViewedRecord = 0;
}

void WS::KeepViewsOfMapping() {
  if (ViewedRecord) KeepViewedCells();
  for (WS* sheet : OpenSheets())
    if (sheet->ViewedRecord && sheet->Master() == this) sheet->KeepViewedCells();
}

const char* WS::CellBytesLookedUp(int column) {
  if (ViewedRecord && column >= 1 && column <= Parms.Columns()) {
    const size_t offset = static_cast<size_t>(std::max<int>(Parms.start[column] - 1, 0));
    const size_t cells = static_cast<size_t>(RecordLength() - datafile::kOverhead);
    if (offset + static_cast<size_t>(std::max<int>(Parms.width[column], 1)) <= cells)
      if (const char* held = ViewedCells()) return held + offset;
  }
  return CellPtr(column);
}

bool WS::RecordInFile(int record) {
  if (record < 1) return false;
  WS* master = Master();
  const long end = static_cast<long>(record) * master->Parms.recordLength;
  if (end <= master->KnownSize) return true;
  // Another sheet or process may have grown the file since: a link to a
  // record it added is sound.
  if (plat::MappedFile* map = Mapping()) map->Refresh();
  master->KnownSize = std::max(master->KnownSize, FileBytes());
  return end <= master->KnownSize;
}

int WS::CheckRecordReadable(int record) {
  if (OpenCount < 1 || !File || !File->IsOpen()) {
    char text[400];
    std::snprintf(text, sizeof text, wsmsg::kReadUnopenFormat, ShortName(DataFileName));
    Services().ShowError(text);
    return 0;
  }
  if (DeadFlag) return 0;
  if (record == 0) {
    char text[400];
    std::snprintf(text, sizeof text, wsmsg::kNoCurrentRecordFormat, ShortName(DataFileName));
    Services().ShowError(text);
    FatalExit();
    return 0;
  }
  if (record < 0 || !RecordInFile(record)) {
    // A link that leads outside the file: following it would read or write
    // records that are not this sheet's. The repair mends it or ends.
    RepairBrokenWalk();
    return 0;
  }
  return 1;
}

// CheckRecordReadable's answer for the usual case, without its division
// (a row walk asks at every row): an open, live sheet and a record inside
// the file. Anything else goes to CheckRecordReadable.
bool WS::PlainlyReadable(int record) {
  const WS* master = Master();
  return OpenCount >= 1 && File && File->IsOpen() && !DeadFlag && record > 0 &&
         static_cast<long>(record) * master->Parms.recordLength <= master->KnownSize;
}

int WS::ReadRecordChecked(int record, std::vector<char>& bytes, int& previous, int& next, char* cells) {
  assert(RecordLength() >= datafile::kMinRecordLength);
  ReadRecordBytes(record, bytes);
  if (cells) std::memcpy(cells, bytes.data() + 1, RecordLength() - datafile::kOverhead);
  if (!datafile::ParseLinks(bytes.data(), static_cast<int>(bytes.size()), RecordLength(), previous, next)) {
    RepairBrokenWalk();
    return 0;
  }
  return 1;
}

int WS::ReadRecord() { return ReadRecordWith(nullptr); }

int WS::ReadRecordWith(const int* links) {
  if (!PlainlyReadable(CurrentRecord) && !CheckRecordReadable(CurrentRecord)) return 0;
  if (Modified) WriteRecord();
  if (CurrentRecord == LoadedRecord) return 1;
  const size_t cells = static_cast<size_t>(RecordLength() - datafile::kOverhead);
  LoadedRecord = CurrentRecord;
  ViewedRecord = 0;
  int previous = 0, next = 0;
  // A record the mapping holds is read in place: its links parsed where
  // they are, its cells viewed there until a use that may write them
  // copies them into the buffer. (Mapping and SlotLength, the master
  // looked up once: a walk reads every row here.)
  WS* const master = Master();
  plat::MappedFile* map = File && File->IsOpen() && master->Map.Mapped() ? &master->Map : nullptr;
  const int slot = master->Parms.recordLength;
  const char* held = map ? map->View(static_cast<size_t>(CurrentRecord - 1) * slot, static_cast<size_t>(slot)) : nullptr;
  if (held) {
    // Links that parsed in the narrower window of the walk parse the same
    // here, so the walk's reading stands.
    if (links) {
      previous = links[0];
      next = links[1];
    } else if (!datafile::ParseLinks(held, slot, RecordLength(), previous, next)) {
      RepairBrokenWalk();
      return 0;
    }
    ViewedRecord = CurrentRecord;
    NoteView(map, held);
#ifndef NDEBUG
    ViewCheck.assign(held + 1, held + 1 + cells);
#endif
  } else {
    // The cell area is copied over; only the buffer's rest is cleared.
    std::fill(RecordBytes.begin() + static_cast<long>(std::min(cells, RecordBytes.size())), RecordBytes.end(), 0);
    if (!ReadRecordChecked(CurrentRecord, ReadScratch, previous, next, RecordBytes.data())) return 0;
  }
  PrevLink = previous;
  NextLink = next;
  if (CurrentRow != 0 && NextLink == 0 && CurrentRow < Rows) {
    Services().ShowError(wsmsg::kRowCountReset);
    Rows = CurrentRow;
    Tail = CurrentRecord;
    WriteHeader();
  }
  return 1;
}

int WS::WriteRecord() {
  if (!Modified) return 1;
  int record = LoadedRecord ? LoadedRecord : CurrentRecord;
  if (record > Highest || record < 1) {
    CorruptionExit(wsmsg::kCorruptionWritingRecord);
    return 0;
  }
  int ok = 1;
  // Cells filled straight into the buffer hold what the file will.
  std::vector<char>& buffer = Buffer();
  datafile::ClearQuotes(buffer.data(), RecordLength() - datafile::kOverhead);
  if (StreamMode != RF_READ && !ReadOnly && FilesWritable()) {
    // A pass's row: its cells stored in place, without the call.
    const int inPlace = QuickPaths ? WriteCellsInPlace(record, buffer.data(), PrevLink, NextLink) : -1;
    ok = inPlace >= 0 ? inPlace : WriteClearedRecord(record, buffer.data(), PrevLink, NextLink);
  }
  Modified = 0;
  return ok;
}

// LoadRow of a walk's usual row in one step: a live open sheet with nothing
// to write, the record whole in the mapping, its links sound and the row
// count agreeing with them. False, with nothing changed, when any of that
// does not hold: LoadRow then reads the row with its checks and messages.
bool WS::LoadMappedRow(int record, int row) {
  if (Modified || DeadFlag || OpenCount < 1 || record <= 0 || !File || !File->IsOpen()) return false;
  WS* master = this;
  while (master->Parent) master = master->Parent;
  const int slot = master->Parms.recordLength;
  const int length = RecordLength();
  if (static_cast<long>(record) * slot > master->KnownSize || length > slot) return false;
  const char* held = master->Map.View(static_cast<size_t>(record - 1) * slot, static_cast<size_t>(slot));
  if (!held) return false;
  int previous = 0, next = 0;
  // The links start 17 bytes before the record's end, within its slot.
  if (!QuickLinks(held + length - datafile::kLinkOffset, previous, next) &&
      !datafile::ParseLinks(held, slot, length, previous, next))
    return false;
  if (row != 0 && next == 0 && row < Rows) return false;  // the count's repair is ReadRecord's
  CurrentRecord = LoadedRecord = ViewedRecord = record;
  NoteView(&master->Map, held);
  CurrentRow = row;
  PrevLink = previous;
  NextLink = next;
#ifndef NDEBUG
  ViewCheck.assign(held + 1, held + length - datafile::kOverhead + 1);
#endif
  return true;
}

int WS::LoadRow(int record, int row) {
  if (Modified && !WriteRecord() && DeadFlag) return 0;
  LoadedRecord = 0;
  CurrentRecord = record;
  CurrentRow = row;
  return ReadRecord();
}

void WS::ShowCorruptionAndExit() {
  Services().ShowError(wsmsg::kCorruptionReopen);
  FatalExit();
}

// The row again after a repair of the link that led outside the file, once:
// a link still broken then ends the program.
int WS::WalkAgain(int row) {
  WS* master = Master();
  if (master->WalkRepairing || DeadFlag || row < 1 || row > Rows) return 0;
  master->WalkRepairing = 1;
  const int ok = GotoRow(row);
  master->WalkRepairing = 0;
  return ok;
}

int WS::FirstRow() {
  if (!LoadRow(Head, 1)) return 0;
  CacheRow(1, Head);
  if (RowFailsFilter()) return NextRow();
  return 1;
}

int WS::LastRow() {
  if (!LoadRow(Tail, Rows)) return 0;
  CacheRow(Rows, Tail);
  return 1;
}

// NextRow's usual step in place (PrevRow's, back): nothing to write, no
// filter, a live open sheet, the linked record whole in the mapping with
// the usual links, not the chain's early end. False, with nothing changed,
// otherwise: the caller then takes the step with every check. (A mapping
// is there only while the master's file is open.)
template <bool back>
[[gnu::always_inline]] inline bool WS::StepInPlace() {
  if (Modified | FilterActive | DeadFlag) return false;
  // The record is the link; where that is the record after the current
  // one (before it, going back: a file written row after row) it is taken
  // as that, hidden from the compiler, which would otherwise fold it back
  // into the link: the row's read then need not wait for the parse of the
  // row before.
  const int link = back ? PrevLink : NextLink;
  int record = back ? CurrentRecord - 1 : CurrentRecord + 1;
  if (link != record) record = link;
  else asm("" : "+r"(record));
  const int row = back ? CurrentRow - 1 : CurrentRow + 1;
  if ((back ? row < 1 : row > Rows) || record <= 0 || OpenCount < 1) return false;
  WS* master = this;
  while (master->Parent) master = master->Parent;
  const int slot = master->Parms.recordLength, length = Parms.recordLength;
  // The record ends inside the size known to the master and its mapping.
  const size_t end = static_cast<size_t>(record) * static_cast<size_t>(slot);
  const char* base = master->Map.View(0, end);
  if (!base || static_cast<long>(end) > master->KnownSize || length > slot) return false;
  const char* held = base + end - slot;
  int previous, next;
  const char* links = held + length - datafile::kLinkOffset;
  if (!(back ? QuickLinks(links, previous, next) : ReadWalkLinks(links, previous, next))) return false;
  if (next == 0 && row < Rows) return false;
  CurrentRecord = LoadedRecord = ViewedRecord = record;
  ViewedMap = &master->Map;
  ViewedBase = base;
  ViewedAt = held + 1;
  CurrentRow = row;
  PrevLink = previous;
  NextLink = next;
#ifndef NDEBUG
  ViewCheck.assign(held + 1, held + length - datafile::kOverhead + 1);
#endif
  if (static_cast<size_t>(row) < RowCache.size()) {
    RowCache[static_cast<size_t>(row)] = record;
    if (static_cast<size_t>(row) >= CacheEnd) CacheEnd = static_cast<size_t>(row) + 1;
  }
  return true;
}

int WS::NextRow() {
  if (StepInPlace<false>()) return 1;
  return NextRowChecked();
}

// Out of NextRow's line: its usual step then needs none of the registers
// that this keeps.
[[gnu::noinline]] int WS::NextRowChecked() {
  if (Modified) WriteRecord();
  do {
    if (CurrentRow >= Rows || DeadFlag) return 0;
    int next = NextLink;
    if (next == 0) return 0;
    if (next < 0 || !RecordInFile(next)) {
      const int row = CurrentRow + 1;
      return RepairBrokenWalk() ? WalkAgain(row) : 0;
    }
    if (!LoadMappedRow(next, CurrentRow + 1) && !LoadRow(next, CurrentRow + 1)) return 0;
    CacheRow(CurrentRow, CurrentRecord);
  } while (RowFailsFilter());
  return 1;
}

int WS::PrevRow() {
  if (StepInPlace<true>()) return 1;
  return PrevRowChecked();
}

[[gnu::noinline]] int WS::PrevRowChecked() {
  WriteRecord();
  if (CurrentRow < 2) return 0;
  do {
    if (DeadFlag) return 0;
    if (PrevLink < 0 || (PrevLink > 0 && !RecordInFile(PrevLink))) {
      const int row = CurrentRow - 1;
      return RepairBrokenWalk() ? WalkAgain(row) : 0;
    }
    if (!LoadRow(PrevLink, CurrentRow - 1)) return 0;
    CacheRow(CurrentRow, CurrentRecord);
  } while (RowFailsFilter() && CurrentRow > 1);
  return 1;
}

// The record of a row between the first and the last: from the cache, or
// by walking the links from the nearest row whose record is known, caching
// the rows passed. 1 found; 0 after the corruption message (the program
// ends); -1 when a previous link of 0 was met, which leads to record 0; 2
// when a link led outside the file and the repair mended it (walk again).
int WS::FindRowRecord(int row, int& target, int* links) {
  target = 0;
  if (links) links[0] = 0;
  if (static_cast<size_t>(row) < RowCache.size()) target = RowCache[row];
  if (!target) {
    // Walk from the nearest row whose record is known: the current row, a
    // cached row on either side, the first or the last row.
    int record = 0, at = 0, previous = 0, next = 0;
    auto consider = [&](int startRow, int startRecord) {
      if (startRow < 1 || startRecord < 1) return;
      if (!record || std::abs(startRow - row) < std::abs(at - row)) {
        record = startRecord;
        at = startRow;
      }
    };
    consider(CurrentRow, CurrentRecord);
    consider(1, Head);
    consider(Rows, Tail);
    // A cached row only wins when strictly nearer than the best so far, so
    // each scan stops at that distance: it never costs more than the walk it
    // saves, and walking row by row stays linear.
    const int limit = static_cast<int>(RowCache.size());
    auto nearer = [&](int r) { return !record || std::abs(r - row) < std::abs(at - row); };
    for (int r = row - 1; r >= 1 && r < limit && nearer(r); r--)
      if (RowCache[r]) {
        consider(r, RowCache[r]);
        break;
      }
    for (int r = row + 1; r < limit && r <= Rows && nearer(r); r++)
      if (RowCache[r]) {
        consider(r, RowCache[r]);
        break;
      }
    if (!record || !ReadLinksOf(record, previous, next)) return RepairBrokenWalk() ? 2 : 0;
    while (at != row) {
      int step = at < row ? next : previous;
      if (at < row && step == 0) {
        Services().ShowError(wsmsg::kCorruptionReopen);
        FatalExit();
        return 0;
      }
      if (step == 0) return -1;
      if (step < 0 || !RecordInFile(step) || !ReadLinksOf(step, previous, next)) return RepairBrokenWalk() ? 2 : 0;
      record = step;
      at += at < row ? 1 : -1;
      CacheRow(at, record);
    }
    target = record;
    CacheRow(row, target);
    if (links) {
      links[0] = 1;
      links[1] = previous;
      links[2] = next;
    }
  }
  return 1;
}

// GotoRow to the row after or before the loaded current one, where the
// cache or the walk from the current row would find the record the step in
// place takes: the one the current record's link in the file names now,
// when the cache does not know the row. False, nothing changed, otherwise.
bool WS::StepToNeighbour(int row) {
  if (Modified || FilterActive || !LoadedRecord || LoadedRecord != CurrentRecord) return false;
  const bool back = row < CurrentRow;
  int target = static_cast<size_t>(row) < RowCache.size() ? RowCache[static_cast<size_t>(row)] : 0;
  if (!target) {
    WS* master = this;
    while (master->Parent) master = master->Parent;
    const int slot = master->Parms.recordLength, length = Parms.recordLength;
    const size_t end = static_cast<size_t>(CurrentRecord) * static_cast<size_t>(slot);
    const char* base = CurrentRecord > 0 ? master->Map.View(0, end) : nullptr;
    int previous, next;
    if (!base || static_cast<long>(end) > master->KnownSize || length > slot ||
        !QuickLinks(base + end - slot + length - datafile::kLinkOffset, previous, next))
      return false;
    target = back ? previous : next;
  }
  if (target != (back ? PrevLink : NextLink)) return false;
  return back ? StepInPlace<true>() : StepInPlace<false>();
}

int WS::GotoRow(int row) {
  if (row == CurrentRow && LoadedRecord == CurrentRecord && LoadedRecord) return 1;
  if (row < 1 || row > Rows) return 0;
  if (row == 1) return FirstRow();
  if (row == Rows) {
    if (!LastRow()) return 0;
    if (RowFailsFilter()) return NextRow();
    return 1;
  }
  if ((row == CurrentRow + 1 || row == CurrentRow - 1) && StepToNeighbour(row)) return 1;
  WriteRecord();
  int target = 0;
  int links[3] = {0, 0, 0};
  const int found = FindRowRecord(row, target, links);
  if (found == 2) return WalkAgain(row);
  if (found < 0) {
    // The previous link of 0 leads to record 0.
    CurrentRecord = 0;
    return ReadRecord();
  }
  if (!found) return 0;
  // As LoadRow, the target's links taken from the walk when it read them.
  if (!WriteRecord() && DeadFlag) return 0;
  LoadedRecord = 0;
  CurrentRecord = target;
  CurrentRow = row;
  if (!ReadRecordWith(links[0] ? links + 1 : nullptr)) return 0;
  if (RowFailsFilter()) return NextRow();
  return 1;
}

std::string WS::PeekCell(int row, int column) {
  if (column < 1 || column > Parms.Columns()) return std::string();
  if (row == CurrentRow && LoadedRecord == CurrentRecord && LoadedRecord) return cells::Text(*this, column);
  // Kept between calls: a peek per cell must not cost an allocation.
  static thread_local std::vector<char> bytes;
  const char* record = nullptr;
  if (PeekRow(row, bytes, record) != 1) return std::string();
  return std::string(PeekedCell(record, column));
}

int WS::PeekRow(int row, std::vector<char>& bytes, const char*& held) {
  held = nullptr;
  if (row == CurrentRow && LoadedRecord == CurrentRecord && LoadedRecord) return 2;
  if (row < 1 || row > Rows) return 0;
  int record = row == 1 ? Head : row == Rows ? Tail : 0;
  if (!record) {
    const int found = FindRowRecord(row, record);
    if (found == 2) {
      if (Master()->WalkRepairing || row > Rows) return 0;
      Master()->WalkRepairing = 1;
      const int again = PeekRow(row, bytes, held);
      Master()->WalkRepairing = 0;
      return again;
    }
    if (found < 0) {
      // As GotoRow: record 0 is the failure that ends the program.
      CheckRecordReadable(0);
      return 0;
    }
    if (!found) return 0;
  }
  if (!PlainlyReadable(record) && !CheckRecordReadable(record)) return 0;
  int previous = 0, next = 0;
  // A record the mapping holds is read where it lies, with the same check
  // of its links.
  const int slot = SlotLength();
  plat::MappedFile* map = File && File->IsOpen() ? Mapping() : nullptr;
  if (const char* view = map ? map->View(static_cast<size_t>(record - 1) * slot, static_cast<size_t>(slot)) : nullptr) {
    if (!datafile::ParseLinks(view, slot, RecordLength(), previous, next)) {
      RepairBrokenWalk();
      return 0;
    }
    held = view;
    return 1;
  }
  if (!ReadRecordChecked(record, bytes, previous, next, nullptr)) return 0;
  held = bytes.data();
  return 1;
}

namespace {

// A cell of a record's cells (cells bytes of them): the bounds CellPtr gives
// a loaded row's cell, cut where the record's cells end.
std::string_view CellOfCells(const PARMS& parms, size_t bufferSize, const char* first, size_t cells, int column) {
  if (!first || column < 1 || column > parms.Columns()) return std::string_view();
  const int width = parms.width[column];
  const size_t offset = static_cast<size_t>(std::max<int>(parms.start[column] - 1, 0));
  assert(offset + static_cast<size_t>(std::max(width, 1)) <= bufferSize);
  if (offset + static_cast<size_t>(std::max(width, 1)) > bufferSize) return std::string_view();
  if (offset >= cells) return std::string_view();
  const size_t room = std::min(static_cast<size_t>(width > 0 ? width - 1 : 0), cells - offset);
  const char* p = first + offset;
  return std::string_view(p, strnlen(p, room));
}

}  // namespace

std::string_view WS::PeekedCell(const char* record, int column) {
  if (!record) return std::string_view();
  return CellOfCells(Parms, RecordBytes.size(), record + 1, static_cast<size_t>(RecordLength() - datafile::kOverhead),
                     column);
}

std::string_view WS::ImageCellView(const char* image, size_t size, int column) {
  // The record's cells are what the write keeps of the image.
  const size_t kept = std::min(size, static_cast<size_t>(std::max(RecordLength(), 0)));
  if (!image || kept < static_cast<size_t>(datafile::kOverhead)) return std::string_view();
  return CellOfCells(Parms, RecordBytes.size(), image, kept - datafile::kOverhead, column);
}

int WS::ShowMaxRecords() {
  Services().Inform(wsmsg::kMaxRecordsReached);
  return 0;
}

int WS::WarnNearMaxRecords() {
  if (!gNearMaxShown) {
    gNearMaxShown = 1;
    Services().Inform(wsmsg::kNearMaxRecords);
  }
  return 1;
}

int WS::CheckRecordLimits() {
  if (Kind == WSK_CODELIST) {
    // The list's own row limit; the record limit is the file format's.
    if (Rows > MaxRecords - 2 || Highest >= kMaxRecords - 50) return ShowMaxRecords();
    return 1;
  }
  if (Highest >= MaxRecords - 50) return ShowMaxRecords();
  if (Highest > MaxRecords - 200) WarnNearMaxRecords();
  return 1;
}

// Raises the highest record up the parent chain and returns the new
// record's number: the file's true end, whatever the header said.
int WS::RaiseHighest() {
  const int slot = SlotLength();
  // The true end: another party may have written past what the header
  // knows (a hold looked when it began).
  plat::MappedFile* map = Mapping();
  if (map && !Master()->EndKnown) map->Refresh();
  long size = FileBytes();
  Master()->KnownSize = size;
  int next = static_cast<int>(size / slot) + 1;
  if (next != Master()->Highest + 1) Services().ShowError(wsmsg::kLastRecordError);
  // The sheets above count the new record at once; this sheet's header is
  // written when the row is in (its caller's end), with the row counted.
  for (WS* sheet = this; sheet; sheet = sheet->Parent) {
    sheet->Highest = next;
    if (sheet != this) sheet->HeaderChanged();
  }
  return next;
}

// The header of this sheet and of every sheet up its parent chain must
// still hold its counts with one row more: a header that no longer counts
// every row would lose the rows behind it.
namespace {

// -1 when a total would not print (only the whole count can tell then);
// otherwise 1 when a total is printed at all, 0 when none is.
int TotalsPrint(const WS& sheet) {
  int printed = 0;
  for (int c = 1; c <= sheet.Parms.Columns(); c++) {
    if (sheet.StoredOverflow[c]) continue;
    if (!(std::fabs(sheet.Totals[c]) <= 9999999999999.0)) return -1;
    printed = 1;
  }
  return printed;
}

}  // namespace

int WS::RoomForOneRow() {
  const int next = static_cast<int>(RecordsInFile()) + 1;
  for (WS* sheet = this; sheet; sheet = sheet->Parent) {
    const int rows = sheet == this ? Rows + 1 : sheet->Rows, highest = std::max(next, Highest + 1);
    // Counts written with no more digits than now leave the header as long
    // as it is, which is never refused; the totals must all print, as the
    // whole count would leave the error state clear.
    if (QuickPaths && DigitsOf(rows) <= DigitsOf(sheet->Rows) && DigitsOf(highest) <= DigitsOf(sheet->Highest)) {
      const int print = TotalsPrint(*sheet);
      if (print >= 0) {
        if (print) HelperError = kHelperOk;
        continue;
      }
    }
    if (!sheet->HeaderRoom(rows, highest)) return 0;
  }
  return 1;
}

int WS::InsertRow() {
  if (!CheckRecordLimits()) return 0;
  if (ReadOnly || StreamMode == RF_READ || !FilesWritable()) return 0;
  if (!RoomForOneRow()) return 0;
  WriteRecord();
  if (LoadedRecord != CurrentRecord && !ReadRecord()) return 0;  // links of the current row
  if (Project && Project->IsSectionList(this) && !RenameSectionsForInsert()) return 0;
  int added = RaiseHighest();
  Rows++;
  int ok = 1;
  int previous = 0, next = 0;
  if (CurrentRow <= 1) {
    int oldHead = Head;
    int p = 0, n = 0;
    ReadLinksOf(oldHead, p, n);
    ok = WriteLinksOf(oldHead, added, n) && ok;
    previous = 0;
    next = oldHead;
    Head = added;
    if (CurrentRow < 1) CurrentRow = 1;
  } else {
    int before = PrevLink;
    int p = 0, n = 0;
    ReadLinksOf(before, p, n);
    ok = WriteLinksOf(before, p, added) && ok;
    ok = WriteLinksOf(CurrentRecord, added, NextLink) && ok;
    previous = before;
    next = CurrentRecord;
  }
  CurrentRecord = added;
  LoadedRecord = added;
  ClearRecordBuffer();
  PrevLink = previous;
  NextLink = next;
  ok = WriteDataRecord(added, RecordBytes.data(), previous, next) && ok;
  Modified = 0;
  HeaderChanged();
  if (Window) Window->LoadEditBuffer();
  ClearCacheFrom(CurrentRow);
  return ok;
}

int WS::TailTakesAppend(int& previous) {
  int next = 0;
  previous = 0;
  if (Tail && !ReadLinksOf(Tail, previous, next)) next = 1;
  if (next == 0) return 1;
  // Linking here would cut off the rows after the tail.
  Services().ShowError(wsmsg::kAddOverExisting);
  GotoRow(CurrentRow);
  return 0;
}

int WS::AddRecord() {
  if (!CheckRecordLimits()) return 0;
  if (ReadOnly || StreamMode == RF_READ || !FilesWritable()) return 0;
  if (!RoomForOneRow()) return 0;
  // The buffer as it stands is the new row; it is not written back into the
  // row it came from.
  std::vector<char> cells(Buffer().begin(), Buffer().begin() + RecordLength());
  Modified = 0;
  LoadedRecord = 0;
  int tailPrevious = 0;
  if (!TailTakesAppend(tailPrevious)) return 0;
  int added = RaiseHighest();
  int ok = 1;
  int oldTail = Tail;
  if (oldTail) ok = WriteLinksOf(oldTail, tailPrevious, added) && ok;
  if (!Head || !oldTail) Head = added;
  Tail = added;
  Rows++;
  CurrentRecord = added;
  CurrentRow = Rows;
  LoadedRecord = added;
  PrevLink = oldTail;
  NextLink = 0;
  std::copy(cells.begin(), cells.end(), RecordBytes.begin());
  Modified = 1;
  ClearCacheFrom(Rows);
  CacheRow(Rows, added);
  ok = WriteRecord() && ok;
  HeaderChanged();
  return ok;
}

int WS::DeleteRow() {
  if (ReadOnly || StreamMode == RF_READ || !FilesWritable()) return 0;
  // The totals and counts it changes go to the header once, at its end.
  HEADERHOLD hold(*this);
  const int row = CurrentRow;
  {
    // The totals without this row must still fit the header.
    double totals[PARMS::kSlots];
    std::copy(std::begin(Totals), std::end(Totals), totals);
    for (int c = 1; c <= Parms.Columns(); c++) {
      if (!Parms.showTotals[c]) continue;
      const double value = CellValue(row, c);
      if (CellPtr(c)[0] == '`' && !TotalsRoom(c, -value)) return 0;
      totals[c] -= value;
    }
    if (!HeaderRoom(Rows, Highest, totals)) return 0;
    GotoRow(row);
  }
  if (Project && Project->IsSectionList(this) && !RenameSectionsForDelete()) return 0;
  GotoRow(row);
  for (int c = 1; c <= Parms.Columns(); c++) {
    if (cells::IsLink(CellPtr(c))) SetCell(row, c, "");
  }
  GotoRow(row);
  for (int c = 1; c <= Parms.Columns(); c++)
    if (Parms.showTotals[c]) AddToColumnTotal(c, -CellValue(row, c));
  GotoRow(row);
  WriteRecord();
  int ok = 1;
  if (NextLink == 0) {
    ClearRecordBuffer();
    Modified = 1;
    ok = WriteRecord();
  } else {
    int previous = PrevLink, next = NextLink;
    ok = WriteLinksOf(CurrentRecord, -1, -1);
    Rows--;
    int p = 0, n = 0;
    ReadLinksOf(next, p, n);
    if (row == 1) {
      Head = next;
      ok = WriteLinksOf(next, 0, n) && ok;
    } else {
      int pp = 0, pn = 0;
      ReadLinksOf(previous, pp, pn);
      ok = WriteLinksOf(previous, pp, next) && ok;
      ok = WriteLinksOf(next, previous, n) && ok;
    }
    LoadedRecord = 0;
    Modified = 0;
    CurrentRecord = next;
    CurrentRow = row;
    ReadRecord();
  }
  ClearCacheFrom(row);
  HeaderChanged();
  return ok;
}

namespace {

// Renaming the files under an open estimate sheet would leave it writing to
// another section's file, so the list refuses while one is open.
int SectionsClosedFrom(WS& list, int row) {
  FMT* table = dynamic_cast<FMT*>(&list);
  const int open = table ? table->OpenSectionFrom(row) : 0;
  if (!open) return 1;
  char text[200];
  std::snprintf(text, sizeof text, wsmsg::kSectionOpenFormat, open);
  Services().ShowError(text);
  return 0;
}

}  // namespace

int WS::RenameSectionsForInsert() {
  if (!Project || ReadOnly) return 1;
  const int row = CurrentRow < 1 ? 1 : CurrentRow;
  if (!SectionsClosedFrom(*this, row)) return 0;
  return RenumberSectionFiles(Project, row, Rows, +1);
}

int WS::RenameSectionsForDelete() {
  if (!Project || ReadOnly) return 1;
  const int row = CurrentRow < 1 ? 1 : CurrentRow;
  if (!SectionsClosedFrom(*this, row)) return 0;
  if (Project->SectionFileExists(row) && !Services().Confirm(wsmsg::kSectionDeleteConfirm)) return 0;
  return RenumberSectionFiles(Project, row, Rows, -1);
}

void WS::SetFilter(const char* pattern, int firstColumn, int lastColumn) {
  for (int c = std::max(firstColumn, 1); c <= lastColumn && c < PARMS::kSlots; c++)
    std::snprintf(Filter[c], kFilterSize, "%s", pattern ? pattern : "");
  FilterActive = 0;
  for (int c = 1; c < PARMS::kSlots; c++)
    if (Filter[c][0]) FilterActive = 1;
}

void WS::ClearFilter() {
  for (auto& f : Filter) f[0] = 0;
  FilterActive = 0;
}

int WS::RowFailsFilter() {
  if (!FilterActive) return 0;
  for (int c = 1; c <= Parms.Columns(); c++) {
    if (!Filter[c][0]) continue;
    // The whole cell is searched, however wide its column.
    std::string cell = cells::Text(*this, c);
    if (!FindPattern(Filter[c], cell.c_str(), 1, 0)) return 1;
  }
  return 0;
}

int WS::SwapRecords(int a, int b) {
  if (!FilesWritable() || StreamMode == RF_READ || ReadOnly) return 0;
  WriteRecord();
  std::vector<char> ra, rb;
  if (!ReadRecordBytes(a, ra) || !ReadRecordBytes(b, rb)) return 0;
  int pa = 0, na = 0, pb = 0, nb = 0;
  if (!datafile::ParseLinks(ra.data(), static_cast<int>(ra.size()), RecordLength(), pa, na) ||
      !datafile::ParseLinks(rb.data(), static_cast<int>(rb.size()), RecordLength(), pb, nb))
    return 0;
  // The links stay with the record numbers; only the cells change places.
  int ok = WriteDataRecord(b, ra.data() + 1, pb, nb);
  ok = WriteDataRecord(a, rb.data() + 1, pa, na) && ok;
  LoadedRecord = 0;
  return ok;
}
