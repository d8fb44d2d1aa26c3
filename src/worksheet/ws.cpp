// WS set-up, opening and closing with their nesting count, the header and
// view records, the kinds table, file names and availability messages, and
// the orderly end after a fatal data-file condition.
#include "worksheet/ws.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/chaincheck.h"
#include "worksheet/datafile.h"
#include "worksheet/ws_messages.h"

const WSKINDINFO WsKinds[] = {
    {1, "SCHEDULELIST", "S J .SCHLISTDATA", "P J .SCHLISTPARMS", "", "WorksheetMenu", 3},
    {1, "WORKSHEET", "P J . data extension", "P J . parameter extension", "", "WorksheetMenu", 3},
    {2, "EWS", "P J .b section-1", "P J .SECTIONPARMS", "", "WorksheetMenu", 1},
    {3, "QWUS", "chain", "P J .QUANTITYPARMS", "Editing Quantity Workup", "WorksheetMenu", 3},
    {4, "RWUS", "chain", "P J .RATEPARMS", "%sWorkup Sheet", "WorksheetMenu", -1},
    {5, "RCF", "P J .RESOURCES", "P J .RESOURCEPARMS", "Editing Resource Codes", "WorksheetMenu", 2},
    {6, "FMT", "P J .CODELIST", "P J .CODELISTPARMS", "Editing Section List", "WorksheetMenu", 0},
    {7, "SCHEDULE", "S reference .b0", "S J . structure", "Structure = '%s'", "WorksheetMenu", -1},
    {8, "SCLIST", "P J .SCLIST", "P J .SCLISTPARMS", "Editing Subcontractor's List", "WorksheetMenu", 0},
    {9, "VETSHEET", "P Vetting J . package", "P J .VetSheetParms", "", "VSMenu", 1},
    {9, "SUBBYLIST", "P J .subbylist", "P J .subbylistparms", "", "VSMenu", 1},
    {10, "BQRWUS", "chain", "P J .RATEPARMS", "%sWorkup Sheet", "WorksheetMenu", -1},
    {11, "JOBLIST", "D Tolvane.jc", "Estimate.NJL", "Select JOB Code %s", "DialogMenu", 0},
    {13, "WORKSHEET", "P J .Area", "P J .AREAPARMS", "Measuring Building Areas", "WorksheetMenu", 3},
    {16, "ALTERNATEFMT", "P J .ALTCODELIST", "P J .CODELISTPARMS", "Editing Alternate Section List",
     "WorksheetMenu", 1},
};
const int WsKindCount = static_cast<int>(sizeof WsKinds / sizeof WsKinds[0]);

const WSKINDINFO* FindWsKind(const char* className) {
  for (const WSKINDINFO& k : WsKinds)
    if (std::strcmp(k.Class, className) == 0) return &k;
  return nullptr;
}

namespace {

std::vector<WS*>& OpenList() {
  static std::vector<WS*> list;
  return list;
}

void Unregister(WS* sheet) {
  auto& list = OpenList();
  list.erase(std::remove(list.begin(), list.end(), sheet), list.end());
}

}  // namespace

const std::vector<WS*>& OpenSheets() { return OpenList(); }

WS::WS() = default;

WS::WS(const PARMS* parms) : Parms(parms), ParmsCopiedFrom(parms) {}

WS::~WS() {
  Unregister(this);
  Map.Unmap();
  if (OwnFile && OwnFile->IsOpen()) OwnFile->Close();
}

void WS::Define(WSPROJECT* project, int kind, const char* dataFile, const char* parmsFile,
                const char* title) {
  Project = project;
  Def.Kind = static_cast<int16_t>(kind);
  CopyBounded(Def.Title, sizeof Def.Title, title);
  CopyBounded(Def.Menu, sizeof Def.Menu, "WorksheetMenu");
  CopyBounded(DataFileName, sizeof DataFileName, dataFile);
  CopyBounded(ParmsFileName, sizeof ParmsFileName, parmsFile);
}

int WS::Init() {
  Window = nullptr;
  for (WS*& child : Children) child = nullptr;
  RC = BQREF = CC = DESCRIPTION = SCDE = F = UNIT = RATE = QTY = COST = 0;
  ParmsFailed = FilterActive = Fresh = OpenedOnce = 0;
  LockAllowed = 1;
  MaxRecords = kMaxRecords;
  Parent = nullptr;
  ScheduleOwner = nullptr;
  Def.Slot = 1;
  RowCache.clear();
  CacheEnd = 0;

  Kind = Def.Kind;
  const PARMS* master = nullptr;
  if (Kind >= 2 && Kind <= 5 && Project) master = Project->MasterParms(Kind);
  // A master's copy replaces the whole block, the file name too: clearing
  // it first, or copying it again into a block built as that copy, would
  // only go over its bytes once more.
  const bool copied = master && ParmsCopiedFrom == master;
  ParmsCopiedFrom = nullptr;
  if (!master) {
    Parms.Clear();
    Parms.SetFileName(ParmsFileName);
  }
  ClearFilter();
  WorkText1[0] = WorkText2[0] = 0;
  Factor = 1.0;

  int loaded = 0;
  if (copied) loaded = 1;
  else if (master) loaded = Parms.Load(master);
  else
    loaded = Parms.Load();
  if (!loaded) {
    Parms.recordLength = 0;
    if (!(Kind >= 2 && Kind <= 5)) {
      char text[400];
      std::snprintf(text, sizeof text, wsmsg::kParmsUnreadableFormat, plat::HostPath(ParmsFileName).c_str());
      Services().ShowError(text);
      ParmsFailed = 1;
      return 0;
    }
  }

  // The directive blocks are made fresh when a directive first needs them:
  // most sheets (every workup read for a bill item) never do.
  WorkBlocks.clear();
  if (Project) Project->OnParmsLoaded(Parms);
  HeaderRecord = 1;
  SlotIndex = -1;
  OpenCount = 0;
  ModalPick = 0;
  CopyBounded(Title, sizeof Title, Def.Title);
  if (Project) ReadOnly = Project->ReadOnly();

  OwnFile = std::make_unique<RECFILE>();
  OwnFile->SetRecordLength(Parms.recordLength);
  File = OwnFile.get();
  OwnRecordLength = Parms.recordLength;
  ComputedLength = 0;
  int largest = Parms.recordLength;
  if (Project) largest = std::max({largest, Project->RecordLength(), Project->WorkupRecordLength()});
  ViewedRecord = 0;
  RecordBytes.assign(2 * static_cast<size_t>(std::max(largest, datafile::kMinRecordLength)) + 2, 0);

  Def.Left = 10;
  Def.Top = 0;
  Def.FirstColumn = 1;
  Def.LastColumn = static_cast<int16_t>(Parms.Columns());
  Def.Lines = 20;
  Def.Flag1 = Def.Flag2 = 0;
  return loaded ? 1 : 0;
}

void WS::SetRecordLengthTo(int length) {
  if (ViewedRecord) KeepViewedCells();  // at the length it was read with
  Parms.recordLength = static_cast<int16_t>(length);
  if (OwnFile) OwnFile->SetRecordLength(Parms.recordLength);
  const size_t needed = 2 * static_cast<size_t>(std::max(length, datafile::kMinRecordLength)) + 2;
  if (RecordBytes.size() < needed) RecordBytes.resize(needed, 0);
}

void WS::UseProjectRecordLength() {
  if (Project && Project->RecordLength() > Parms.recordLength) SetRecordLengthTo(Project->RecordLength());
}

int WS::ComputedRecordLength() const { return ComputedLength ? ComputedLength : Parms.recordLength; }

// Two records of the longest length a parameter file can give.
constexpr int kLengthWindow = 65536;

namespace {

// Whether the first record of the bytes ends where the parameters say.
bool FirstRecordEndsAt(const char* bytes, int n, int computed) {
  int end = 0;
  while (end + 1 < n && !(bytes[end] == '\r' && bytes[end + 1] == '\n')) end++;
  return end + 2 == computed;
}

}  // namespace

int WS::LengthOfBytes(const char* bytes, int n, int computed) {
  n = std::min(n, kLengthWindow);
  // The usual answer, a first record ending where the parameters say, is
  // in the first record alone: the rest is looked at only when it is not.
  if (FirstRecordEndsAt(bytes, std::min(n, std::max(computed, 0)), computed)) return computed;
  if (FirstRecordEndsAt(bytes, n, computed)) return computed;
  const int found = datafile::DetectRecordLength(bytes, n, OwnRecordLength);
  return found ? found : computed;
}

// For a file read through its stream (one not mapped): the first record is
// read alone, the window only when that does not settle it.
int WS::LengthOfFile(RECFILE& file, int computed) {
  const long size = file.GetSize();
  const int n = static_cast<int>(std::min<long>(size, kLengthWindow));
  const int first = std::min(n, std::max(computed, 0));
  std::vector<char> bytes(static_cast<size_t>(first) + 1, 0);
  file.Seek(0);
  if (first) file.ReadBytes(bytes.data(), first);
  file.Seek(0);
  if (FirstRecordEndsAt(bytes.data(), first, computed)) return computed;
  bytes.assign(static_cast<size_t>(n) + 1, 0);
  if (n) file.ReadBytes(bytes.data(), n);
  file.Seek(0);
  return LengthOfBytes(bytes.data(), n, computed);
}

void WS::SettleRecordLength(bool mapped) {
  const int computed = Parms.recordLength;
  // A mapped file is looked at where it lies: no read of its own.
  const plat::MappedFile* map = mapped ? Mapping() : nullptr;
  const int n = map ? static_cast<int>(std::min<size_t>(map->Size(), kLengthWindow)) : 0;
  const char* bytes = map ? map->View(0, static_cast<size_t>(n)) : nullptr;
  const int found = bytes ? LengthOfBytes(bytes, n, computed) : LengthOfFile(*File, computed);
  if (found == computed) return;
  ComputedLength = computed;
  SetRecordLengthTo(found);
}

int WS::DataFileRecordLength() {
  WS* master = Master();
  if (master->OpenCount && master->File && master->File->IsOpen()) return master->Parms.recordLength;
  const int computed = master->ComputedRecordLength();
  RECFILE file;
  if (!file.Open(master->DataFileName, RF_READ)) return computed;
  const int length = master->LengthOfFile(file, computed);
  file.Close();
  return length;
}

void WS::AttachToParent(WS* parent, int headerRecord, int parentRow, int parentColumn) {
  Parent = parent;
  HeaderRecord = headerRecord;
  ParentRow = parentRow;
  ParentColumn = parentColumn;
  if (parent && parent->ReadOnly) {
    ReadOnly = 1;
    LockAllowed = 0;
  }
}

WS* WS::Master() {
  WS* sheet = this;
  while (sheet->Parent) sheet = sheet->Parent;
  return sheet;
}

int WS::SlotLength() { return Master()->Parms.recordLength; }

long WS::RecordsInFile() { return Master()->KnownSize / SlotLength(); }

void WS::NoteWritten(int record) {
  WS* master = Master();
  long end = static_cast<long>(record) * SlotLength();
  if (end > master->KnownSize) master->KnownSize = end;
}

int WS::FilesWritable() { return !DeadFlag && !Master()->DeadFlag && File && File->IsOpen(); }

plat::MappedFile* WS::Mapping() {
  WS* master = Master();
  return master->Map.Mapped() ? &master->Map : nullptr;
}

namespace {

std::map<std::pair<uint64_t, uint64_t>, uint64_t>& WriteCounts() {
  static std::map<std::pair<uint64_t, uint64_t>, uint64_t> counts;
  return counts;
}

}  // namespace

uint64_t WS::WritesTo(const plat::FileId& file) {
  auto it = WriteCounts().find({file.device, file.inode});
  return it == WriteCounts().end() ? 0 : it->second;
}

void WS::MapOwnFile() {
  // A file that cannot be mapped is read and written through its stream.
  if (!Map.Map(OwnFile->Descriptor(), StreamMode != RF_READ)) Map.Unmap();
  plat::FileId id;
  // The mapping knows the file it holds; only an unmapped one is asked by name.
  if (Map.Mapped()) {
    id.device = Map.Device();
    id.inode = Map.Inode();
  }
  WriteCounter = Map.Mapped() || plat::GetFileId(DataFileName, &id) ? &WriteCounts()[{id.device, id.inode}] : nullptr;
}

long WS::FileBytes() {
  plat::MappedFile* map = Mapping();
  if (!map) return File->GetSize();
  // A file open for reading only may be growing under another writer.
  if (!map->Writable()) map->Refresh();
  return static_cast<long>(map->Size());
}

int WS::PutBytes(long offset, const char* bytes, size_t n) {
  if (uint64_t* counter = Master()->WriteCounter) ++*counter;
  plat::MappedFile* map = Mapping();
  if (map && map->Writable()) return map->Write(static_cast<size_t>(offset), bytes, n) ? 1 : 0;
  File->Seek(static_cast<int32_t>(offset));
  const int ok = File->WriteBytes(bytes, n);
  // Each write reaches the file before the next begins, so a process that
  // dies leaves at most the write under way undone for the repair to mend.
  File->Flush();
  return ok && File->WriteOk();
}

int WS::SyncFile() {
  plat::MappedFile* map = Mapping();
  if (map && map->Writable()) return map->Sync() ? 1 : 0;
  return 1;
}

void WS::StartWriteback() {
  plat::MappedFile* map = Mapping();
  if (map && map->Writable()) map->StartWriteback();
}

int WS::ReadRecordBytes(int record, std::vector<char>& out) {
  const int slot = SlotLength();
  plat::MappedFile* map = record >= 1 && File && File->IsOpen() ? Mapping() : nullptr;
  if (map) {
    // Whatever the file does not hold reads as zeros, as from the stream.
    out.resize(static_cast<size_t>(slot));
    const size_t got = map->Read(static_cast<size_t>(record - 1) * slot, out.data(), slot);
    if (got < static_cast<size_t>(slot)) std::fill(out.begin() + static_cast<long>(got), out.end(), 0);
    return got == static_cast<size_t>(slot) ? 1 : 0;
  }
  out.assign(slot, 0);
  if (record < 1 || !File || !File->IsOpen()) return 0;
  File->Seek(static_cast<int32_t>(record - 1) * slot);
  if (File->Failed()) return 0;
  File->ReadBytes(out.data(), slot);
  return File->Failed() ? 0 : 1;
}

int WS::CheckChainHeader(int h) {
  datafile::HEADER header;
  datafile::VIEW view;
  return CheckChainHeaderInto(h, header, view);
}

int WS::CheckChainHeaderInto(int h, datafile::HEADER& header, datafile::VIEW& view) {
  WS* master = Master();
  if (!master->File || !master->File->IsOpen()) return 0;
  const int slot = master->Parms.recordLength;
  // A file open for reading may grow under another writer but never
  // shrinks: a chain that the size already known holds is sound whatever
  // the size is now, so the size is asked for again only when it falls short.
  if (const plat::MappedFile* map = Mapping(); map && !map->Writable())
    if (CheckChainHeaderWithin(h, static_cast<long>(map->Size()) / slot, header, view)) return 1;
  return CheckChainHeaderWithin(h, FileBytes() / slot, header, view);
}

int WS::CheckChainHeaderWithin(int h, long records, datafile::HEADER& header, datafile::VIEW& view) {
  const int slot = Master()->Parms.recordLength;
  if (h < 3 || h + 2 > records) return 0;
  std::vector<char> bytes;
  if (!ReadRecordBytes(h, bytes)) return 0;
  if (!datafile::ParseHeader(bytes.data(), slot, Parms.Columns(), header)) return 0;
  if (!ReadRecordBytes(h + 1, bytes)) return 0;
  if (!datafile::ParseView(bytes.data(), slot, view)) return 0;
  for (int record : {header.Head, header.Tail}) {
    if (record < 3 || record > records) return 0;
    if (!ReadRecordBytes(record, bytes) || bytes[0] != '"') return 0;
  }
  return header.Rows >= 1 ? 1 : 0;
}

namespace {

// Counts that point outside the file are damage, never sizes to use.
bool HeaderFits(const datafile::HEADER& header, long records) {
  auto inFile = [records](int record) { return record >= 3 && record <= records; };
  return inFile(header.Head) && inFile(header.Tail) && header.Rows >= 1 && header.Rows <= records - 2 &&
         header.Highest >= 0 && header.Highest <= records + 1;
}

}  // namespace

int WS::ReadHeaderRecords() {
  const int slot = SlotLength();
  std::vector<char> bytes;
  datafile::HEADER header;
  if (!ReadRecordBytes(HeaderRecord, bytes) ||
      !datafile::ParseHeader(bytes.data(), slot, Parms.Columns(), header))
    return 0;
  if (!HeaderFits(header, RecordsInFile())) return -1;
  datafile::VIEW view;
  const bool viewRead = ReadRecordBytes(HeaderRecord + 1, bytes) && datafile::ParseView(bytes.data(), slot, view);
  return ApplyHeaderRecords(header, viewRead ? &view : nullptr);
}

int WS::ApplyHeaderRecords(const datafile::HEADER& header, const datafile::VIEW* viewRead) {
  if (!HeaderFits(header, RecordsInFile())) return -1;
  Head = header.Head;
  Highest = header.Highest;
  Tail = header.Tail;
  Rows = header.Rows;
  CurrentRecord = header.CurrentRecord;
  CurrentRow = header.CurrentRow;
  for (int c = 0; c < PARMS::kSlots; c++) Totals[c] = StoredOverflow[c] = 0;
  for (size_t c = 0; c < header.Totals.size() && c + 1 < PARMS::kSlots; c++) {
    Totals[c + 1] = header.Totals[c];
    StoredOverflow[c + 1] = header.Overflowed[c];
  }

  if (viewRead) {
    const datafile::VIEW& view = *viewRead;
    TopRow = view.TopRow;
    FirstColumn = view.FirstColumn;
    CurrentColumn = view.CurrentColumn;
    LastShownRow = view.LastRow;
    ViewExtra[0] = view.Extra6;
    ViewExtra[1] = view.Extra7;
    ViewExtra[2] = view.Extra12;
    Rect[0] = view.Left;
    Rect[1] = view.Top;
    Rect[2] = view.Right;
    Rect[3] = view.Bottom;
    DisplayFlag = view.Field13 == 0 ? 1 : 0;
    Factor = view.Factor;
  }
  if (TopRow < 1 || TopRow > Rows || LastShownRow < 1 || LastShownRow > Rows) TopRow = LastShownRow = 1;
  if (CurrentColumn < 1 || CurrentColumn > Parms.Columns()) FirstColumn = CurrentColumn = 1;
  if (Factor == 0) Factor = 1.0;
  ResetCache();
  return 1;
}

namespace {

datafile::HEADER HeaderOf(const WS& ws, const double* totals) {
  datafile::HEADER header;
  header.Head = ws.Head;
  header.Highest = ws.Highest;
  header.Tail = ws.Tail;
  header.Rows = ws.Rows;
  header.CurrentRecord = ws.CurrentRecord;
  header.CurrentRow = ws.CurrentRow;
  for (int c = 1; c <= ws.Parms.Columns(); c++) {
    header.Totals.push_back(totals[c]);
    header.Overflowed.push_back(ws.StoredOverflow[c]);
  }
  return header;
}

}  // namespace

void WS::ShowHeaderTooLong() {
  char text[400];
  std::snprintf(text, sizeof text, wsmsg::kHeaderTooLongFormat, ShortName(DataFileName));
  Services().ShowError(text);
}

// The longest the records can come to: any record or row may be current.
// Counted field by field, as every cell change with a total asks it.
int WS::HeaderLengthWith(int rows, int highest, const double* totals) {
  const double* t = totals ? totals : Totals;
  int header = 4 * (DigitsOf(highest) + 1) + 2 * (DigitsOf(rows) + 1);
  for (int c = 1; c <= Parms.Columns(); c++) {
    if (StoredOverflow[c]) {
      header += 3 + 1;
      continue;
    }
    // Compared bit for bit; only a printed number is kept, so a total too
    // large still beeps and sets the error each time, as printing does.
    if (TotalPrintedLength[c] && std::bit_cast<uint64_t>(TotalPrinted[c]) == std::bit_cast<uint64_t>(t[c])) {
      HelperError = kHelperOk;
    } else {
      const int length = static_cast<int>(std::strlen(FormatNumber(t[c])));
      const bool printed = HelperError == kHelperOk;
      TotalPrinted[c] = t[c];
      TotalPrintedLength[c] = printed ? length : 0;
      if (!printed) {
        header += length + 1;
        continue;
      }
    }
    header += TotalPrintedLength[c] + 1;
  }
  if (FactorLength < 0 || FactorOf != Factor || std::isnan(Factor)) {
    FactorOf = Factor;
    FactorLength = static_cast<int>(plat::FormatCString("%f", Factor).size());
  }
  int view = 2 + 2 * (DigitsOf(rows) + 1) + DigitsOf(FirstColumn) + DigitsOf(Parms.Columns()) + 2;
  for (int v : {ViewExtra[0], ViewExtra[1], ViewExtra[2], Rect[0], Rect[1], Rect[2], Rect[3], 0})
    view += DigitsOf(v) + 1;
  view += FactorLength + 1;
#ifndef NDEBUG
  {
    datafile::HEADER h = HeaderOf(*this, t);
    h.Head = h.Tail = h.CurrentRecord = h.Highest = highest;
    h.Rows = h.CurrentRow = rows;
    datafile::VIEW v;
    v.TopRow = v.LastRow = rows;
    v.FirstColumn = FirstColumn;
    v.CurrentColumn = Parms.Columns();
    v.Extra6 = ViewExtra[0];
    v.Extra7 = ViewExtra[1];
    v.Extra12 = ViewExtra[2];
    v.Left = Rect[0];
    v.Top = Rect[1];
    v.Right = Rect[2];
    v.Bottom = Rect[3];
    v.Factor = Factor;
    assert(header == static_cast<int>(datafile::HeaderText(h).size()));
    assert(view == static_cast<int>(datafile::ViewText(v).size()));
  }
#endif
  return std::max(header, view);
}

int WS::HeaderRoom(int rows, int highest, const double* totals) {
  const int room = SlotLength() - 2;
  const int after = HeaderLengthWith(rows, highest, totals);
  // A change that shortens them, or leaves them as long, is never refused.
  if (after <= room || after <= HeaderLengthWith(Rows, Highest, nullptr)) return 1;
  ShowHeaderTooLong();
  return 0;
}

namespace {

// FormatNumber's limit: a total beyond it prints "OVF", with a beep.
constexpr double kTotalLimit = 9999999999999.0;
// 10^d - 1: a total of at most this size prints at most d whole digits, as
// its ten decimals can carry into the whole part only below it.
constexpr double kWholeDigitsBound[] = {0.0,          9.0,           99.0,           999.0,      9999.0,
                                        99999.0,      999999.0,      9999999.0,      99999999.0, 999999999.0,
                                        9999999999.0, 99999999999.0, 999999999999.0, kTotalLimit};

}  // namespace

// The header's length counted afresh, every total's text its own; false,
// and nothing counted, when a total is past the limit (printing it beeps,
// which only the whole count does).
bool WS::CountHeader() {
  HEADERCOUNT& k = Counted;
  k.Rows = -1;
  const int columns = Parms.Columns();
  if (columns < 0 || columns >= PARMS::kSlots) return false;
  int length = 4 * (DigitsOf(Highest) + 1) + 2 * (DigitsOf(Rows) + 1);
  std::copy(std::begin(Totals), std::end(Totals), k.Totals);
  std::copy(std::begin(StoredOverflow), std::end(StoredOverflow), k.Overflow);
  for (int c = 1; c <= columns; c++) {
    k.Digits[c] = 0;
    if (StoredOverflow[c]) {
      k.TextLength[c] = 3;
      length += 3 + 1;
      continue;
    }
    if (!(std::fabs(Totals[c]) <= kTotalLimit)) return false;
    if (!TotalPrintedLength[c] || std::bit_cast<uint64_t>(TotalPrinted[c]) != std::bit_cast<uint64_t>(Totals[c])) {
      TotalPrinted[c] = Totals[c];
      TotalPrintedLength[c] = NumberTextLength(Totals[c]);
    }
    k.TextLength[c] = static_cast<short>(TotalPrintedLength[c]);
    length += TotalPrintedLength[c] + 1;
  }
#ifndef NDEBUG
  {
    datafile::HEADER h = HeaderOf(*this, Totals);
    h.Head = h.Tail = h.CurrentRecord = h.Highest = Highest;
    h.Rows = h.CurrentRow = Rows;
    assert(length == static_cast<int>(datafile::HeaderText(h).size()));
  }
#endif
  k.Length = length;
  k.Rows = Rows;
  k.Highest = Highest;
  k.Columns = columns;
  k.Slot = SlotLength();
  return true;
}

// True when the header surely still holds every total with the column's
// total changed by delta, so that the whole count, which would accept the
// change, need not be made: the new total's text is no longer than the old,
// or the header with it stays within the slot. The error state is left as
// printing every total leaves it. False when only the whole count can tell.
// The header's length is kept counted between calls; a new total whose
// whole digits are within those the room allows needs no text at all.
bool WS::TotalTextKeepsLength(int column, double delta) {
  const int columns = Parms.Columns();
  if (!WS::QuickPaths || column < 1 || column > columns || StoredOverflow[column]) return false;
  HEADERCOUNT& k = Counted;
  const double total = Totals[column] + delta;
  const double size = std::fabs(total);
  // Mostly the total stays among the whole digits, and of the sign, it had,
  // with the header already counted within the slot. (The digits' bound
  // is within the limit.)
  auto keeps = [&]() __attribute__((always_inline)) {
    const int counted = k.Digits[column];
    return counted > 0 && size <= kWholeDigitsBound[counted] &&
           (counted == 1 || size > kWholeDigitsBound[counted - 1]) &&
           (std::signbit(total) ? 1 : 0) + counted + 1 + 10 == k.TextLength[column] && k.Length <= k.Slot - 2;
  };
  // The count holds while what it was made of is unchanged: the totals bit
  // for bit (another sign of zero prints another text) and their marks,
  // two totals and eight marks at a time without a branch, as every cell
  // write asks it. The count keeps every slot, so the pairs and words may
  // run past the columns.
  auto holds = [&]() __attribute__((always_inline)) {
    if (k.Rows != Rows || k.Highest != Highest || k.Columns != columns || k.Slot != SlotLength()) return false;
    using PAIR = uint64_t __attribute__((vector_size(16)));
    PAIR differ = {0, 0};
    // Up to seven columns, the usual sheet, in four pairs without a loop.
    int c = 0;
    if (columns < 8) {
      PAIR now[4], then[4];
      std::memcpy(&now, &Totals[0], sizeof now);
      std::memcpy(&then, &k.Totals[0], sizeof then);
      differ = (now[0] ^ then[0]) | (now[1] ^ then[1]) | (now[2] ^ then[2]) | (now[3] ^ then[3]);
      c = 8;
    }
    for (; c <= columns; c += 2) {
      PAIR now, then;
      std::memcpy(&now, &Totals[c], sizeof now);
      std::memcpy(&then, &k.Totals[c], sizeof then);
      differ |= now ^ then;
    }
    uint64_t marks = 0;
    for (int c = 0; c <= columns && c + 8 <= PARMS::kSlots; c += 8) {
      uint64_t now, then;
      std::memcpy(&now, &StoredOverflow[c], sizeof now);
      std::memcpy(&then, &k.Overflow[c], sizeof then);
      marks |= now ^ then;
    }
    for (int c = PARMS::kSlots / 8 * 8; c <= columns; c++)
      marks |= static_cast<uint64_t>(StoredOverflow[c] ^ k.Overflow[c]);
    return (differ[0] | differ[1] | marks) == 0;
  };
  const bool held = holds();
  if (held && keeps()) {
    k.Totals[column] = total;
    HelperError = kHelperOk;
    return true;
  }
  if (!held && !CountHeader()) return false;
  if (!(size <= kTotalLimit)) return false;
  int digits = k.Digits[column];
  if (keeps()) {
    k.Totals[column] = total;
    HelperError = kHelperOk;
    return true;
  }
  const int room = k.Slot - 2;
  if (digits < 1) digits = 1;
  while (size > kWholeDigitsBound[digits]) ++digits;
  while (digits > 1 && size <= kWholeDigitsBound[digits - 1]) --digits;
  const int bound = (std::signbit(total) ? 1 : 0) + digits + 1 + 10;
  if (k.Length - k.TextLength[column] + bound <= room) {
    k.Length += bound - k.TextLength[column];
    k.TextLength[column] = static_cast<short>(bound);
    k.Digits[column] = static_cast<short>(digits);
    k.Totals[column] = total;
    HelperError = kHelperOk;
    return true;
  }
  // The texts themselves: the bounds taken for the columns written since
  // give way to their own lengths.
  if (!CountHeader()) return false;
  const int before = k.TextLength[column];
  const int length = NumberTextLength(total);
  if (length > before && k.Length - before + length > room) return false;
  k.Length += length - before;
  k.TextLength[column] = static_cast<short>(length);
  k.Totals[column] = total;
  TotalPrinted[column] = total;
  TotalPrintedLength[column] = length;
  HelperError = kHelperOk;
  return true;
}

int WS::TotalsRoom(int column, double delta) {
  // A sheet that feeds no other's total: the usual write.
  if (!Parent && !ScheduleOwner) {
    if (column < 1 || column > Parms.Columns() || !Parms.showTotals[column] || TotalTextKeepsLength(column, delta))
      return 1;
  }
  WS* sheet = this;
  // The sheet whose total this column's total feeds, if any: a workup
  // passes on only its quantity or cost.
  auto climb = [&]() {
    WS* above = sheet->Parent ? sheet->Parent : sheet->ScheduleOwner;
    if (!above) return false;
    if (sheet->Kind == WSK_QUANTITY && column != sheet->QTY) return false;
    if (sheet->Kind == WSK_RATE && column != sheet->COST) return false;
    column = sheet->ParentColumn;
    sheet = above;
    return true;
  };
  for (int level = 0; sheet && level <= kLinkDepthLimit; ++level) {
    if (column < 1 || column > sheet->Parms.Columns() || !sheet->Parms.showTotals[column]) return 1;
    if (sheet->TotalTextKeepsLength(column, delta)) {
      if (!climb()) return 1;
      continue;
    }
    double totals[PARMS::kSlots];
    std::copy(std::begin(sheet->Totals), std::end(sheet->Totals), totals);
    totals[column] += delta;
    // An edited total is no longer the stored "OVF".
    const char kept = sheet->StoredOverflow[column];
    sheet->StoredOverflow[column] = 0;
    const int room = sheet->HeaderRoom(sheet->Rows, sheet->Highest, totals);
    sheet->StoredOverflow[column] = kept;
    if (!room) return 0;
    if (!climb()) return 1;
  }
  return 1;
}

void WS::RecomputeOverflowedTotals() {
  for (int c = 1; c <= Parms.Columns(); c++) {
    if (!StoredOverflow[c]) continue;
    RecomputeColumnTotal(c);
    StoredOverflow[c] = 1;
  }
}

WS::HEADERHOLD::HEADERHOLD(WS& sheet, bool lookAtEnd) : master_(sheet.Master()), lookAtEnd_(lookAtEnd) {
  master_->HeadersHeld++;
  if (lookAtEnd_ && !master_->EndKnown++)
    if (plat::MappedFile* map = master_->Mapping()) map->Refresh();
}

WS::HEADERHOLD::~HEADERHOLD() {
  if (lookAtEnd_) master_->EndKnown--;
  if (--master_->HeadersHeld) return;
  // Chains first, then the sheets that count them, as the rows were added.
  std::vector<WS*> pending;
  for (WS* sheet : OpenSheets())
    if (sheet->HeaderPending && sheet->Master() == master_) pending.push_back(sheet);
  std::stable_sort(pending.begin(), pending.end(), [](WS* a, WS* b) { return !a->IsMaster() && b->IsMaster(); });
  for (WS* sheet : pending) sheet->WriteHeader();
}

void WS::HeaderChanged() {
  if (Master()->HeadersHeld)
    HeaderPending = 1;
  else
    WriteHeader();
}

int WS::WriteHeader() { return WriteHeaderWith(std::string()); }

int WS::SetFactor(double factor) {
  if (factor == 0) factor = 1.0;
  if (!std::isfinite(factor)) return 0;
  const double kept = Factor;
  Factor = factor;
  if (HeaderLengthWith(Rows, Highest, nullptr) <= SlotLength() - 2) return 1;
  Factor = kept;
  ShowHeaderTooLong();
  return 0;
}

int WS::WriteHeaderWith(const std::string& following) {
  HeaderPending = 0;
  if (!OpenCount || StreamMode == RF_READ || !FilesWritable()) return 0;
  const int slot = SlotLength();
  datafile::HEADER header = HeaderOf(*this, Totals);
  datafile::VIEW view;
  view.TopRow = TopRow;
  view.FirstColumn = FirstColumn;
  view.CurrentColumn = CurrentColumn;
  view.LastRow = LastShownRow;
  view.Extra6 = ViewExtra[0];
  view.Extra7 = ViewExtra[1];
  view.Extra12 = ViewExtra[2];
  if (Window) Window->GetScreenRect(Rect[0], Rect[1], Rect[2], Rect[3]);
  view.Left = Rect[0];
  view.Top = Rect[1];
  view.Right = Rect[2];
  view.Bottom = Rect[3];
  view.Field13 = DisplayFlag ? 0 : 1;
  view.Factor = Factor;
  std::string headerSlot = datafile::PadSlot(datafile::HeaderText(header), slot);
  std::string viewSlot = datafile::PadSlot(datafile::ViewText(view), slot);
  if (headerSlot.empty() || viewSlot.empty()) {
    // The record cannot hold them; writing on would spill into the next one.
    ShowHeaderTooLong();
    return 0;
  }
  // The records are neighbours: one write.
  headerSlot += viewSlot;
  headerSlot += following;
  NoteWritten(HeaderRecord + static_cast<int>(headerSlot.size() / slot) - 1);
  return PutBytes(static_cast<long>(HeaderRecord - 1) * slot, headerSlot.data(), headerSlot.size());
}

int WS::Flush() {
  int ok = WriteRecord();
  ok = WriteHeader() && ok;
  return ok;
}

std::string WS::NewFileSlots() {
  const int length = Parms.recordLength;
  datafile::HEADER header;
  header.Head = header.Tail = header.CurrentRecord = header.Highest = 3;
  header.Rows = header.CurrentRow = 1;
  header.Totals.assign(Parms.Columns(), 0.0);
  datafile::VIEW view;
  view.FirstColumn = view.CurrentColumn = Def.FirstColumn;
  if (Window) {
    Window->DefaultRect(view.Left, view.Top, view.Right, view.Bottom);
  } else {
    view.Right = Services().ScreenWidth();
    view.Bottom = Services().ScreenHeight();
  }
  std::string h = datafile::PadSlot(datafile::HeaderText(header), length);
  std::string v = datafile::PadSlot(datafile::ViewText(view), length);
  std::vector<char> cells(length, 0);
  std::string d = datafile::DataSlot(cells.data(), length, length, 0, 0);
  if (h.empty() || v.empty() || d.empty()) return std::string();
  return h + v + d;
}

int WS::CreateDataFile() {
  if (!plat::Exists(Parms.fileName) || Parms.recordLength < datafile::kMinRecordLength) return 0;
  RECFILE file;
  if (!file.Open(DataFileName, RF_CREATE)) return 0;
  file.SetRecordLength(Parms.recordLength);
  const std::string slots = NewFileSlots();
  if (slots.empty()) {
    file.Close();
    plat::DeleteFile(DataFileName);
    ShowHeaderTooLong();
    return 0;
  }
  const int ok = file.WriteBytes(slots.data(), slots.size());
  file.Close();
  return ok;
}

int WS::CreateOwnFileAt(const std::string& host) {
  if (!plat::Exists(Parms.fileName) || Parms.recordLength < datafile::kMinRecordLength) return -1;
  if (!File->CreateNew(DataFileName, host)) return -1;
  // A buffer of its own spares the stream asking the file for its block size.
  File->UseBuffer(4096);
  const std::string slots = NewFileSlots();
  if (slots.empty()) {
    File->Close();
    plat::DeleteFile(DataFileName);
    ShowHeaderTooLong();
    return 0;
  }
  // The mapping made next sees what the stream wrote.
  int ok = File->WriteBytes(slots.data(), slots.size());
  File->Flush();
  ok = ok && File->WriteOk();
  if (!ok) File->Close();
  return ok;
}

int WS::OpenNew(uint8_t mode, const std::string& host) {
  if (!IsMaster() || OpenCount > 0 || mode == RF_READ) return Open(mode);
  NewFileHost = host;
  const int ok = Open(mode);
  NewFileHost.clear();
  return ok;
}

int WS::Open(uint8_t mode) {
  OpenReported = 0;
  OpenError = 0;
  if (DeadFlag || Parms.recordLength < datafile::kMinRecordLength) return 0;
  if (OpenCount > 0) return OpenAgain(mode);
  ResetForOpen();
  datafile::HEADER checkedHeader;
  datafile::VIEW checkedView;
  bool checked = false;
  if (IsMaster() ? !OpenMasterFile(mode) : !OpenChainInMaster(mode, checkedHeader, checkedView, checked)) return 0;
  OpenCount = 1;
  OpenedOnce = 1;
  AfterOpenHook();
  if (HeaderRecord < 1) HeaderRecord = 1;
  if (ReadOpenedHeader(mode, checked, checkedHeader, checkedView) <= 0) {
    RefuseDamagedHeader();
    return 0;
  }
  return PlaceAfterOpen();
}

// A sheet already open counts one more open of the same stream.
int WS::OpenAgain(uint8_t mode) {
  if (StreamMode == RF_READ && mode == RF_UPDATE) return 0;
  WriteRecord();
  OpenCount++;
  return 1;
}

void WS::ResetForOpen() {
  AutoRecalc = 1;
  Modified = 0;
  LoadedRecord = 0;
  Fresh = 0;
}

// The master's own file: made when missing, locked for a writer, mapped and
// its record length settled.
int WS::OpenMasterFile(uint8_t mode) {
  // Each first open takes the length from the file anew: the file may
  // have been replaced (restored, optimised, created) since.
  if (ComputedLength) {
    SetRecordLengthTo(ComputedLength);
    ComputedLength = 0;
  }
  File = OwnFile.get();
  File->SetRecordLength(Parms.recordLength);
  int made = -1;
  // The cause of a failed create or write is kept for the message.
  auto failed = [this] {
    OpenError = errno;
    return 0;
  };
  if (!NewFileHost.empty()) {
    DefaultWidth = Services().ScreenWidth();
    DefaultHeight = Services().ScreenHeight();
    made = CreateOwnFileAt(NewFileHost);
    if (made == 0) return failed();
    if (made == 1) Fresh = 1;
  }
  if (made != 1 && !File->Open(DataFileName, mode)) {
    if (plat::Exists(DataFileName)) return failed();
    DefaultWidth = Services().ScreenWidth();
    DefaultHeight = Services().ScreenHeight();
    if (!CreateDataFile()) return failed();
    Fresh = 1;
    if (!File->Open(DataFileName, mode)) return failed();
  }
  // The lock is taken on the file just opened, not looked for by name.
  if (mode != RF_READ && !WriteLock.AcquireOpen(File->Descriptor())) {
    // Refused, the sheet still takes the file's length, as any open does.
    if (!Fresh) SettleRecordLength(false);
    File->Close();
    return 0;
  }
  StreamMode = mode;
  HeaderRecord = 1;
  MapOwnFile();
  // The length is settled from the mapping's bytes; a file just made
  // holds the computed length.
  if (!Fresh) SettleRecordLength();
  // The mapping's size is the one its fstat just gave; asking again could
  // only see a growth made in the same moment.
  KnownSize = Map.Mapped() ? static_cast<long>(Map.Size()) : FileBytes();
  return 1;
}

// A chain in its master's open file: a new one is written at the file's
// end; an existing one's header is checked, and what the check parsed is
// kept (checked set) for the header's read.
int WS::OpenChainInMaster(uint8_t mode, datafile::HEADER& checkedHeader, datafile::VIEW& checkedView, bool& checked) {
  WS* master = Master();
  if (!master->OpenCount || !master->File || !master->File->IsOpen() || master->DeadFlag) return 0;
  File = master->File;
  StreamMode = master->StreamMode;
  if (mode == RF_UPDATE && StreamMode == RF_READ) return 0;
  char text[400];
  if (Parms.recordLength > master->Parms.recordLength) {
    std::snprintf(text, sizeof text, wsmsg::kWorkupWiderFormat, ShortName(master->DataFileName));
    Services().ShowError(text);
    OpenReported = 1;
    return 0;
  }
  if (HeaderRecord == 0) return StartNewChain();
  if (!CheckChainHeaderInto(HeaderRecord, checkedHeader, checkedView)) {
    std::snprintf(text, sizeof text, wsmsg::kLinkNotWorkupFormat, HeaderRecord, ShortName(master->DataFileName));
    Services().ShowError(text);
    OpenReported = 1;
    return 0;
  }
  if (!FirstRowOfThisKind(checkedHeader.Head)) {
    std::snprintf(text, sizeof text, wsmsg::kLinkNotWorkupFormat, HeaderRecord, ShortName(master->DataFileName));
    Services().ShowError(text);
    OpenReported = 1;
    return 0;
  }
  checked = true;
  return 1;
}

// False when the chain's first row is a record of another length, one of
// a workup of the other kind (a column's workup kind changed since it was
// made): read at this length its links would look broken, and the repair
// would end the program over a sound file. A record whose links parse at
// no length is damage, left to the reading's repair.
bool WS::FirstRowOfThisKind(int head) {
  if (head < 1 || !RecordInFile(head)) return true;
  // Every workup opened passes here: a mapped record is looked at in place.
  const int slot = SlotLength();
  const plat::MappedFile* map = File && File->IsOpen() ? Mapping() : nullptr;
  const char* bytes = map ? map->View(static_cast<size_t>(head - 1) * slot, static_cast<size_t>(slot)) : nullptr;
  std::vector<char> read;
  if (!bytes) {
    if (!ReadRecordBytes(head, read)) return true;
    bytes = read.data();
  }
  int previous = 0, next = 0;
  if (datafile::ParseLinks(bytes, slot, RecordLength(), previous, next)) return true;
  for (int length = datafile::kMinRecordLength; length <= slot; ++length)
    if (length != RecordLength() && datafile::ParseLinks(bytes, slot, length, previous, next)) return false;
  return true;
}

// A new chain: its header, view and first row written at the master's end.
int WS::StartNewChain() {
  WS* master = Master();
  if (StreamMode == RF_READ || ReadOnly) return 0;
  // A new chain goes at the true end of the master's file.
  const int slot = master->Parms.recordLength;
  int h = static_cast<int>(FileBytes() / slot) + 1;
  HeaderRecord = h;
  Head = Tail = CurrentRecord = h + 2;
  Rows = CurrentRow = 1;
  for (double& t : Totals) t = 0;
  TopRow = LastShownRow = 1;
  ViewExtra[0] = ViewExtra[1] = 1;
  ViewExtra[2] = 0;
  FirstColumn = CurrentColumn = Def.FirstColumn;
  DisplayFlag = 1;
  Factor = 1.0;
  if (Window) {
    Window->DefaultRect(Rect[0], Rect[1], Rect[2], Rect[3]);
  } else {
    Rect[0] = Rect[1] = 0;
    Rect[2] = Services().ScreenWidth();
    Rect[3] = Services().ScreenHeight();
  }
  for (WS* sheet = Parent; sheet; sheet = sheet->Parent)
    if (!sheet->HeaderRoom(sheet->Rows, h + 2)) return 0;
  // The chain's header, view and first row go in as one write at the
  // file's end, before the sheets above count them: a kill part way
  // leaves only a short last record, which the check makes whole.
  std::vector<char> cells(Parms.recordLength, 0);
  const std::string first = datafile::DataSlot(cells.data(), RecordLength(), slot, 0, 0);
  if (first.empty() || !FilesWritable() || StreamMode == RF_READ) return 0;
  Highest = h + 2;
  OpenCount = 1;  // WriteHeader needs an open sheet
  int ok = WriteHeaderWith(first);
  OpenCount = 0;
  if (!ok) return 0;
  for (WS* sheet = Parent; sheet; sheet = sheet->Parent) {
    sheet->Highest = h + 2;
    sheet->WriteHeader();
  }
  Fresh = 1;
  return 1;
}

// The header records of the sheet just opened: >0 read, else unreadable.
// Counts that no longer hold every row are repaired from the links first.
int WS::ReadOpenedHeader(uint8_t mode, bool checked, const datafile::HEADER& checkedHeader,
                         const datafile::VIEW& checkedView) {
  // An existing chain's header and view were parsed by the check just
  // made, and nothing has written since: they are not read a second time.
  int header = checked ? ApplyHeaderRecords(checkedHeader, &checkedView) : ReadHeaderRecords();
  // Records past the highest the header names were added after its last
  // write: a process ended part way through a step (an import holds the
  // header to its end), and the counts may no longer hold every row. Only
  // a writer looks: a reader may be watching another writer's step.
  if (header > 0 && IsMaster() && mode != RF_READ && !ReadOnly &&
      (RecordsInFile() > Highest || KnownSize % SlotLength()))
    header = -1;
  if (header < 0 && !ReadOnly) {
    // The check repairs the counts from the links; then they are read again.
    CHAINCHECK check(this);
    if (check.LoadLinks()) check.Report();
    if (IsMaster()) {
      if (Mapping()) Map.Refresh();
      KnownSize = FileBytes();
    }
    header = DeadFlag ? 0 : ReadHeaderRecords();
  }
  return header;
}

// A header that cannot be read: said, naming the file, and the open undone.
void WS::RefuseDamagedHeader() {
  char text[400];
  std::snprintf(text, sizeof text, wsmsg::kHeaderDamagedFormat, ShortName(DataFileName));
  Services().ShowError(text);
  OpenReported = 1;
  if (IsMaster()) {
    File->Close();
    WriteLock.Release();
  }
  OpenCount = 0;
}

// The open sheet listed and put on its current row (the first, with Ctrl
// held or when the header's is not sound).
int WS::PlaceAfterOpen() {
  OpenList().push_back(this);
  if (Highest > MaxRecords - 50) Services().Inform(wsmsg::kMaxRecordsReached);
  Highest = Master()->Highest;

  const long records = RecordsInFile();
  bool currentSound = CurrentRecord >= 3 && CurrentRecord <= records && CurrentRow >= 1 && CurrentRow <= Rows;
  if (Services().ControlKeyDown() || !currentSound) {
    CurrentRecord = Head;
    CurrentRow = 1;
    TopRow = 1;
    ReadRecord();
  } else {
    LoadRow(CurrentRecord, CurrentRow);
  }
  if (!DeadFlag) RecomputeOverflowedTotals();
  if (Window) Window->LoadEditBuffer();
  return DeadFlag ? 0 : 1;
}

int WS::Close() {
  if (OpenCount > 1) {
    OpenCount--;
    return 1;
  }
  if (OpenCount == 0) return 1;
  EndChildEdits();
  if (FilesWritable()) {
    WriteRecord();
    if (StreamMode != RF_READ) WriteHeader();
    // Every write went through the file's descriptor or its shared mapping,
    // so a second descriptor of it syncs them all after the close.
    if (IsMaster() && LeaveSync && StreamMode != RF_READ && OwnFile && OwnFile->IsOpen())
      LeftSyncFd = plat::DuplicateDescriptor(OwnFile->Descriptor());
    if (IsMaster() && LeftSyncFd < 0) SyncFile();
  }
  // The row last shown stays readable after the close.
  if (IsMaster()) KeepViewsOfMapping();
  else if (ViewedRecord) KeepViewedCells();
  // A mapping for reading is kept for the file's next open, its pages
  // present.
  if (IsMaster()) {
    if (LeftSyncFd >= 0 && LeftMapping) *LeftMapping = Map.Release();
    else Map.UnmapKeeping();
  }
  if (IsMaster() && OwnFile && OwnFile->IsOpen()) OwnFile->Close();
  if (IsMaster()) WriteLock.Release();
  AfterCloseHook();
  OpenCount = 0;
  Unregister(this);
  return 1;
}

int WS::CloseLeavingSync(plat::MappedRegion* mapping) {
  if (mapping) *mapping = plat::MappedRegion();
  LeaveSync = OpenCount == 1;
  LeftSyncFd = -1;
  LeftMapping = mapping;
  Close();
  LeaveSync = false;
  LeftMapping = nullptr;
  const int fd = LeftSyncFd;
  LeftSyncFd = -1;
  return fd;
}

int WS::CanOpen(int mode) {
  if (!plat::Exists(DataFileName)) return 1;
  RECFILE trial;
  if (!trial.Open(DataFileName, mode == 2 ? RF_UPDATE : RF_READ)) return 0;
  trial.Close();
  plat::FileWriteLock lock;
  if (mode == 2 && !lock.Acquire(DataFileName)) return 0;
  return 1;
}

char* WS::KindName(char* buffer, size_t size) {
  switch (Kind) {
    case 2: {
      std::string name = Project ? Project->SectionName(Def.Section) : std::string();
      std::snprintf(buffer, size, wsmsg::kKindSectionFormat, name.c_str());
      break;
    }
    case 3: std::snprintf(buffer, size, "%s", wsmsg::kKindQuantityWorkup); break;
    case 4: std::snprintf(buffer, size, "%s", wsmsg::kKindRateWorkup); break;
    case 5: std::snprintf(buffer, size, "%s", wsmsg::kKindResourceLibrary); break;
    case 6: std::snprintf(buffer, size, "%s", wsmsg::kKindSectionList); break;
    case 8: std::snprintf(buffer, size, "%s", wsmsg::kKindSubcontractList); break;
    default: std::snprintf(buffer, size, "%s", wsmsg::kKindUnknown); break;
  }
  return buffer;
}

void WS::ShowFileInUse() {
  // An open refused because the file is damaged has said so, naming it: the
  // file is not in use.
  if (OpenReported) return;
  char text[600];
  if (plat::WriteRefused(OpenError))
    std::snprintf(text, sizeof text, wsmsg::kFileNotWrittenFormat, plat::HostPath(DataFileName).c_str(),
                  plat::WriteFailureCause(OpenError));
  else std::snprintf(text, sizeof text, wsmsg::kFileInUseFormat, plat::HostPath(DataFileName).c_str());
  Services().ShowError(text);
}

void WS::ShowUnavailable() {
  char text[400];
  std::snprintf(text, sizeof text, wsmsg::kFileUnavailableFormat, ShortName(DataFileName));
  Services().ShowError(text);
}

long WS::DataFileSize() {
  uint64_t size = 0;
  if (!plat::GetFileSize(DataFileName, &size)) return 0;
  return static_cast<long>(size);
}

void WS::DeleteDataFile() {
  if (!ReadOnly) plat::DeleteFile(DataFileName);
}

int WS::RemoveDataFileIfClosed() {
  if (OpenCount > 0) return 0;
  return plat::DeleteFile(DataFileName) ? 1 : 0;
}

const char* WS::MakeUniqueDataFileName() {
  // Steps through every four-digit name from the clock's and tests the name
  // the schedule will use (the digits without a separator); empty when all
  // are taken.
  static char result[PARMS::kFileNameSize];
  std::string folder = Project ? Project->SchedulesFolder() : std::string("SCHEDULES\\");
  unsigned start = Services().TickCount() % 10000;
  for (unsigned i = 0; i < 10000; i++) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", (start + i) % 10000);
    std::string name = folder + digits;
    if (!plat::Exists(name + ".b0")) {
      CopyBounded(result, sizeof result, name.c_str());
      return result;
    }
  }
  result[0] = 0;
  return result;
}

void WS::ColumnNamesList(char* buffer, int stride) {
  if (stride < 1) return;
  int c = 1;
  for (; c <= Parms.Columns(); c++) std::snprintf(buffer + (c - 1) * stride, stride, "%s", Parms.name[c]);
  buffer[(c - 1) * stride] = 0;
}

void WS::MarkFileDead() {
  WS* master = Master();
  for (WS* sheet : OpenList())
    if (sheet->Master() == master) sheet->DeadFlag = 1;
  DeadFlag = 1;
  master->DeadFlag = 1;
}

void WS::FatalExit() {
  WS* master = Master();
  MarkFileDead();
  // Other sheets close as they would at the end of an edit: chains before
  // the masters whose files hold them.
  std::vector<WS*> others;
  for (WS* sheet : OpenList())
    if (sheet->Master() != master) others.push_back(sheet);
  std::stable_sort(others.begin(), others.end(), [](WS* a, WS* b) { return !a->IsMaster() && b->IsMaster(); });
  for (WS* sheet : others) {
    // Closing a parent deletes its children; a deleted sheet has left the
    // open list.
    const auto& open = OpenList();
    if (std::find(open.begin(), open.end(), sheet) == open.end()) continue;
    sheet->OpenCount = 1;
    sheet->Close();
  }
  // The damaged file is closed without another byte written.
  master->KeepViewsOfMapping();
  std::vector<WS*> same;
  for (WS* sheet : OpenList())
    if (sheet->Master() == master) same.push_back(sheet);
  for (WS* sheet : same) {
    sheet->OpenCount = 0;
    Unregister(sheet);
  }
  master->Map.Unmap();
  if (master->OwnFile && master->OwnFile->IsOpen()) master->OwnFile->Close();
  Services().EndProgram(-1);
}

void WS::CorruptionExit(const char* what) {
  char text[400];
  std::snprintf(text, sizeof text, wsmsg::kCorruptionExitFormat, what);
  Services().ShowError(text);
  if (Log && Window) {
    Log->WriteLine(text);
    Log->Close();
    Log.reset();
  }
  FatalExit();
}

void WS::LogEdit(const char* text, int lineEnd) {
  if (Window) Window->TraceLine(text, lineEnd);
}
