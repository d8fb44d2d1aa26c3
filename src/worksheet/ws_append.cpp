// Many rows appended after the last as one engine operation: the old last
// row's link, then the records in one write at the file's end, then the
// header once. The bytes are those of as many single appends; the cost
// of a row is its record's formatting, not a header, a room check and a
// system call each.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "platform/mapped_file.h"
#include "worksheet/datafile.h"
#include "worksheet/ws.h"

int WS::AppendRows(const std::vector<char>& rows) {
  const int length = RecordLength();
  if (length < datafile::kMinRecordLength || rows.size() % static_cast<size_t>(length)) return 0;
  const int count = static_cast<int>(rows.size() / static_cast<size_t>(length));
  if (count == 0) return 1;
  // Whatever the single appends would say or refuse part way (a chain whose
  // parents count its records, the code list's own limit, the record limit
  // near, a header that would outgrow its record) they say and refuse, one
  // row at a time.
  auto oneByOne = [&] {
    for (int i = 0; i < count; ++i) {
      std::copy(rows.begin() + static_cast<long>(i) * length, rows.begin() + static_cast<long>(i + 1) * length,
                Buffer().begin());
      if (!AddRecord()) {
        // The buffer holds the refused row, not the current one.
        if (CurrentRecord > 0 && !DeadFlag) LoadRow(CurrentRecord, CurrentRow);
        return 0;
      }
    }
    return 1;
  };
  if (ReadOnly || StreamMode == RF_READ || !FilesWritable()) return 0;
  // The row being edited is written first; the new rows never pass through it.
  WriteRecord();
  if (!IsMaster() || Kind == WSK_CODELIST || Highest + count > MaxRecords - 200) return oneByOne();
  const long records = RecordsInFile();
  const int highest = std::max(static_cast<int>(records) + count, Highest + count);
  const int room = SlotLength() - 2;
  const int after = HeaderLengthWith(Rows + count, highest, nullptr);
  if (after > room && after > HeaderLengthWith(Rows, Highest, nullptr)) return oneByOne();

  int tailPrevious = 0;
  if (!TailTakesAppend(tailPrevious)) return 0;
  Modified = 0;
  LoadedRecord = 0;
  // The first new record's number, with the check of the file's true end
  // that every append makes.
  const int highestBefore = Highest;
  const int first = RaiseHighest();
  const int slot = SlotLength();
  const int oldTail = Tail;
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * static_cast<size_t>(slot));
  for (int i = 0; i < count; ++i) {
    const int previous = i ? first + i - 1 : oldTail;
    const int next = i + 1 < count ? first + i + 1 : 0;
    if (!datafile::AppendDataSlot(bytes, rows.data() + static_cast<size_t>(i) * static_cast<size_t>(length), length,
                                  slot, previous, next)) {
      // Nothing was written: the sheet still counts what the file holds.
      Highest = highestBefore;
      return 0;
    }
  }
  const int last = first + count - 1;
  for (WS* sheet = this; sheet; sheet = sheet->Parent) sheet->Highest = last;
  // In the order of single appends (the old last row's link, the records,
  // the header), so a kill part way leaves what the check repairs after a
  // single append stopped: counts behind the links, rows not yet written, a
  // last record cut short.
  int ok = 1;
  if (oldTail) ok = WriteLinksOf(oldTail, tailPrevious, first) && ok;
  NoteWritten(last);
  ok = PutBytes(static_cast<long>(first - 1) * slot, bytes.data(), bytes.size()) && ok;
  if (!Head || !oldTail) Head = first;
  const int firstRow = Rows + 1;
  Tail = last;
  Rows += count;
  CurrentRecord = last;
  CurrentRow = Rows;
  LoadedRecord = last;
  PrevLink = count > 1 ? last - 1 : oldTail;
  NextLink = 0;
  // The buffer holds the last row as the file does.
  std::copy(rows.end() - length, rows.end(), Buffer().begin());
  datafile::ClearQuotes(Buffer().data(), length - datafile::kOverhead);
  ClearCacheFrom(firstRow);
  if (RowCache.size() <= static_cast<size_t>(Rows) + 1) ResetCache();
  for (int i = 0; i < count; ++i) CacheRow(firstRow + i, first + i);
  HeaderChanged();
  return ok;
}
