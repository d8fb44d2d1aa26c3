// The resource library: code table, lookups, pending new resources, copies
// between libraries and the library side of the selection window.
#include "worksheet/cell_text.h"
#include "worksheet/rcf.h"

#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "worksheet/clip_reader.h"
#include "worksheet/clip_services.h"
#include "worksheet/ews.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/workup.h"
#include "worksheet/ws_messages.h"

using formula::CellText;

namespace {

// Cuts the text to size - 1 characters and ends it with a NUL, so a 25-character code put into the
// 20-byte Code field keeps its first 19.
void Put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

constexpr int kRetryLimit = 20;

}  // namespace

// Tries the tick count and then each following number: if "5000.transfer" exists, the name is
// "5001.transfer". The name is only tested, not reserved, so the file has to be written before
// another name is asked for.
std::string NewTransferName() {
  long tick = static_cast<long>(plat::TickCount());
  for (;; ++tick) {
    std::string name = std::to_string(tick) + ".transfer";
    if (!plat::Exists(name)) return name;
  }
}

RCF::RCF(WSPROJECT* project) {
  std::string stem = project ? project->Folder() + project->JobCode() : std::string();
  Define(project, WSK_RESOURCES, (stem + ".RESOURCES").c_str(), (stem + ".RESOURCEPARMS").c_str(),
         "Editing Resource Codes");
  Init();
  UseProjectRecordLength();
  FindStandardColumns();
  int16_t p[5] = {};
  // A zero in a placement value means not set, and the lines below then use a default: top 15, 45
  // lines, and the DESCRIPTION column as the last one shown if the library has it.
  KindDisplay().Placement(1, p);
  Def.Left = p[0];
  Def.Top = static_cast<int16_t>(p[1] ? p[1] : 15);
  if (p[2]) Def.FirstColumn = p[2];
  int description = FindColumn("DESCRIPTION");
  Def.LastColumn = static_cast<int16_t>(p[3] ? p[3] : description ? description : Def.LastColumn);
  Def.Lines = static_cast<int16_t>(p[4] ? p[4] : 45);
  Def.Flag1 = 1;
  ReadOnly = project ? project->ReadOnly() : 0;
  LockAllowed = !ReadOnly;
}

RCF::~RCF() {
  if (SelectOpen) EndSelection();
}

// Lookup, AddNewResource and CommitNewResources all reach the list through here, so a resource
// queued through one library object is seen by others whose project hands out the same list.
std::vector<PENDINGRESOURCE>& RCF::Pending() {
  if (auto* owner = dynamic_cast<RESOURCEPROJECT*>(Project)) return owner->PendingResources();
  return OwnPending;
}

// Appends at NextFreeEntry, which starts at 1 so that index 0 can mean "not found". A repeated
// code still gets its own table entry, but the index keeps leading to the first.
void RCF::AddEntry(const std::string& code, int record, int row) {
  ENTRY entry;
  entry.Code = code;
  entry.Record = record;
  entry.Row = row;
  if (NextFreeEntry < static_cast<int>(Table.size()))
    Table[NextFreeEntry] = entry;
  else
    Table.push_back(entry);
  Index.emplace(code, NextFreeEntry);  // an earlier equal code stays first
  NextFreeEntry++;
}

// Walks the library's rows into the table and the index. With check set it also collects and
// prints the errors found; it still returns 1 then, as errors do not undo the table.
int RCF::BuildCodeTable(int check) {
  if (!TableBuilt && plat::Exists(DataFileName)) TableBuilt = 1;
  if (!TableBuilt) return 0;
  Services().StatusLine(2, wsmsg::kRcUpdating);
  if (!OpenRetrying(*this, RF_READ, wsmsg::kRcRetryFormat, kRetryLimit)) {
    Services().StatusLine(2, "");
    return 0;
  }
  Services().StatusLine(3, "");
  // The walk moves the current row, so the place is remembered here and loaded again before the
  // file is closed.
  const int keptRow = CurrentRow, keptRecord = CurrentRecord;
  Table.assign(1, ENTRY());
  Index.clear();
  NextFreeEntry = 1;
  Errors.clear();
  // The bytes the walk reads, kept when the walk ends on the same bytes: a
  // file unchanged since needs no new walk (CurrentCodeTable). A checked
  // walk leaves out misformed composites: it is not the table kept. A
  // library too large to hold twice is walked each time.
  constexpr size_t kKeptBytesLimit = size_t{64} << 20;
  TableBytes.clear();
  std::vector<char> walked;
  if (const plat::MappedFile* map = Mapping(); !check && map && map->Size() > 0 && map->Size() <= kKeptBytesLimit)
    if (const char* bytes = map->View(0, map->Size())) walked.assign(bytes, bytes + map->Size());
  for (int r = 1; r <= Rows; ++r) {
    // Landing on another row than the one asked for ends the walk; going on would enter a row
    // under the wrong number.
    if (!GotoRow(r) || CurrentRow != r) break;
    std::string code = cells::Text(*this, RC);
    if (code.empty()) continue;
    if (check) {
      // Tested before AddEntry puts the code in the index, so the first row with a code passes and
      // each later one is reported.
      if (Index.count(code)) Errors.push_back({code, std::to_string(r), wsmsg::kRcDuplicate});
      std::string type = cells::Text(*this, CC), rate = cells::Text(*this, RATE);
      bool composite = !type.empty() && type[0] == '+';
      bool linked = cells::IsLink(rate);
      // Type and rate must agree: "+" needs a link in RATE, any other type a plain rate. A "+" row
      // with rate 12.50 is reported and left out, and so is a linked rate under type "M".
      if (composite != linked) {
        Errors.push_back({code, std::to_string(r), wsmsg::kRcMisformed});
        continue;
      }
      // A code of 20 characters or more leaves no room for the NUL in the stored form. It is
      // reported but, unlike a misformed composite, still entered.
      if (code.size() >= kCodeSize) Errors.push_back({code, std::to_string(r), wsmsg::kRcTooLong});
    }
    AddEntry(code, CurrentRecord, r);
  }
  Services().StatusLine(2, "");
  if (keptRecord > 0 && keptRow > 0 && keptRow <= Rows) LoadRow(keptRecord, keptRow);
  if (!walked.empty()) {
    TableBytes = std::move(walked);
    TableColumn = RC;
    TableRecordLength = Parms.recordLength;
    // The bytes were copied before the walk. If the file changed meanwhile, the copy no longer
    // describes the table and is dropped, so CurrentCodeTable will rebuild.
    if (!FileHoldsTableBytes()) TableBytes = std::vector<char>();
  }
  Close();
  TableFileSize = DataFileSize();
  // Reset first, so a failed GetFileId does not leave the id of an earlier file.
  TableFile = plat::FileId();
  plat::GetFileId(DataFileName, &TableFile);
  if (!Errors.empty()) {
    Services().Inform(wsmsg::kRcErrorsWillPrint);
    ClipServices().PrintErrorList(wsmsg::kRcErrorListTitle, wsmsg::kRcErrorListHeading,
                                  {wsmsg::kRcErrorCodeColumn, wsmsg::kRcErrorRowColumn, wsmsg::kRcErrorColumn}, Errors);
  }
  return 1;
}

int RCF::RebuildCodeTable(int check) {
  Table.clear();
  Index.clear();
  TableBuilt = 0;
  NextFreeEntry = 1;
  ClearResourceRecord();
  BuildCodeTable(check);
  return 1;
}

bool RCF::FileHoldsTableBytes() {
  if (TableBytes.empty() || TableColumn != RC || TableRecordLength != Parms.recordLength) return false;
  plat::MappedFile* map = Mapping();
  // A writable mapping is refused, so only a file open for reading can confirm the table.
  if (!map || map->Writable()) return false;
  // A file open for reading may have grown under another writer.
  map->Refresh();
  const char* bytes = map->Size() == TableBytes.size() ? map->View(0, map->Size()) : nullptr;
  return bytes && std::memcmp(bytes, TableBytes.data(), TableBytes.size()) == 0;
}

int RCF::CurrentCodeTable() {
  // The same file (a replaced one is built again, as a lookup would) open
  // for reading by this sheet alone, so the bytes seen are the file's.
  plat::FileId id;
  // Cheap tests come first: no kept bytes, a sheet already open or another file id leads to a
  // rebuild without comparing contents.
  const bool same = TableBuilt && !TableBytes.empty() && OpenCount == 0 && plat::GetFileId(DataFileName, &id) &&
                    id == TableFile;
  if (!same || !Open(RF_READ)) return RebuildCodeTable(0);
  // The file could be replaced between the id test and the open, so the device and inode actually
  // mapped are compared as well.
  const bool unchanged = FileHoldsTableBytes() && Map.Device() == id.device && Map.Inode() == id.inode;
  Close();
  if (!unchanged) return RebuildCodeTable(0);
  ClearResourceRecord();
  Errors.clear();
  for (ENTRY& entry : Table) entry.Filled = 0;
  TableFileSize = static_cast<long>(TableBytes.size());
  return 1;
}

void RCF::NoteNewRow(int row) {
  // Dropped before any early return: even when the row cannot be entered, the kept bytes must not
  // vouch for the table again.
  TableBytes = std::vector<char>();  // the table is no longer the walk's
  if (!TableBuilt || !GotoRow(row) || CurrentRow != row) return;
  std::string code = cells::Text(*this, RC);
  if (!code.empty()) AddEntry(code, CurrentRecord, row);
  TableFileSize = DataFileSize();
}

int RCF::FindResourceIndex(const char* code) {
  auto it = Index.find(code ? code : "");
  return it == Index.end() ? 0 : it->second;
}

int RCF::GetResourceRow(int entry) {
  return entry >= 1 && entry < NextFreeEntry ? Table[entry].Row : 0;
}

void RCF::FillFromCurrentRow() {
  Record.Clear();
  Put(Record.Code, sizeof Record.Code, cells::Text(*this, RC));
  Put(Record.Description, sizeof Record.Description, cells::Text(*this, DESCRIPTION));
  Put(Record.Type, sizeof Record.Type, cells::Text(*this, CC));
  Put(Record.Unit, sizeof Record.Unit, cells::Text(*this, UNIT));
  // RateText is the cell's value as a number, while RateCell below keeps the stored text, which
  // for a composite is its link.
  Put(Record.RateText, sizeof Record.RateText, RATE ? FormatNumber(CellValue(CurrentRow, RATE)) : "");
  Put(Record.RateCell, sizeof Record.RateCell, cells::Text(*this, RATE));
  if (SCDE) Put(Record.Scde, sizeof Record.Scde, cells::Text(*this, SCDE));
  if (F) Put(Record.FText, sizeof Record.FText, cells::Text(*this, F));
  // The copy is limited by the smallest of Raw's 500 bytes, the record length (a negative one
  // counts as 0) and the buffer.
  size_t n = std::min(sizeof Record.Raw, static_cast<size_t>(std::max(0, static_cast<int>(RecordLength()))));
  n = std::min(n, Buffer().size());
  std::memcpy(Record.Raw, Buffer().data(), n);
  Record.Row = CurrentRow;
  // Record.Code may have been cut to 19 characters; the whole code is kept apart so that Lookup
  // compares full codes.
  HeldCode = cells::Text(*this, RC);
}

void RCF::FillRecordBuffer() {
  // A record already filled from this row is kept as it is; ClearResourceRecord forces a fresh
  // copy.
  if (Record.Row == CurrentRow && Record.Code[0]) return;
  FillFromCurrentRow();
}

void RCF::ClearResourceRecord() {
  Record.Clear();
  HeldCode.clear();
}

// Returns a reference to the one shared Record, which the next lookup overwrites. An empty Code in
// it means not found. A library row takes precedence over a pending resource with the same code.
const RESOURCERECORD& RCF::Lookup(const char* codeText) {
  std::string code = codeText ? codeText : "";
  if (code.empty()) {
    ClearResourceRecord();
    return Record;
  }
  // A look at the file: grown or replaced, the table is built again.
  constexpr uint32_t kStampInterval = 1000;
  const uint32_t now = plat::TickCount();
  // The unsigned subtraction stays right when the tick count wraps: now 5 and StampTick 4294967290
  // give 11 ms.
  if (!StampRead || WritesTo(Stamp.id) != StampWrites || now - StampTick >= kStampInterval) {
    StampExists = plat::GetFileStamp(DataFileName, &Stamp) ? 1 : 0;
    StampWrites = WritesTo(Stamp.id);
    StampTick = now;
    StampRead = 1;
  }
  const plat::FileStamp stamp = Stamp;
  const bool exists = StampExists != 0;
  const long size = exists ? static_cast<long>(stamp.size) : 0;
  if (!TableBuilt || size > TableFileSize || (exists && !(stamp.id == TableFile))) {
    if (TableBuilt) RebuildCodeTable(0);
    else BuildCodeTable(0);
  }
  // A rebuild just above has cleared Record, so this shortcut cannot return a record from the
  // replaced table.
  if (Record.Code[0] && code == HeldCode) return Record;
  ClearResourceRecord();
  // The loop does not stop at a match, so of several pending resources with one code the last
  // queued is taken.
  for (const PENDINGRESOURCE& p : Pending())
    if (code == p.Record.Code) {
      Record = p.Record;
      HeldCode = code;
    }
  if (TableBuilt) {
    int entry = FindResourceIndex(code.c_str());
    // Not in the library: Record holds the pending match, or is empty.
    if (!entry) return Record;
    {
      const ENTRY& held = Table[entry];
      if (held.Filled && exists && held.Stamp == stamp && held.Writes == WritesTo(stamp.id)) {
        Record = held.Held;
        HeldCode = held.HeldCode;
        return Record;
      }
    }
    if (!OpenRetrying(*this, RF_READ, wsmsg::kRcRetryRead, kRetryLimit)) return Record;
    const int keptRow = CurrentRow, keptRecord = CurrentRecord;
    // The entry's record number leads straight to the row without a walk.
    LoadRow(Table[entry].Record, Table[entry].Row);
    FillFromCurrentRow();
    if (keptRecord > 0 && keptRow > 0) LoadRow(keptRecord, keptRow);
    Close();
    // The file as it was read (after any write the reading made).
    ENTRY& filled = Table[entry];
    filled.Filled = plat::GetFileStamp(DataFileName, &filled.Stamp) ? 1 : 0;
    filled.Writes = WritesTo(filled.Stamp.id);
    filled.Held = Record;
    filled.HeldCode = HeldCode;
    return Record;
  }
  if (!plat::Exists(DataFileName)) return Record;
  if (!OpenRetrying(*this, RF_READ, wsmsg::kRcRetryRead, kRetryLimit)) return Record;
  // Without a table the rows are searched in order, and the first match wins as it does in the
  // index.
  for (int r = 1; r <= Rows; ++r) {
    if (!GotoRow(r) || CurrentRow != r) break;
    if (cells::Text(*this, RC) == code) {
      FillFromCurrentRow();
      break;
    }
  }
  Close();
  return Record;
}

void RCF::AddNewResource(const RESOURCERECORD& record, const char* text, int argument) {
  if (ReadOnly) return;
  auto* owner = dynamic_cast<RESOURCEPROJECT*>(Project);
  // The dialog works on a copy, so the caller's record stays unchanged. A copy that comes back
  // without a code is not queued.
  RESOURCERECORD copy = record;
  if (owner && !owner->AddResourcesWithoutAsking())
    owner->RunAddResourceDialog(copy, SCDE && !Parms.hide[SCDE] ? SCDE : 0, argument);
  if (!copy.Code[0]) return;
  std::vector<PENDINGRESOURCE>& pending = Pending();
  // With 97 waiting one more is taken; with 98 the user is told and nothing is added.
  if (static_cast<int>(pending.size()) >= kMaxPending) {
    Services().Inform(wsmsg::kRcNewLimit);
    return;
  }
  PENDINGRESOURCE p;
  p.Record = copy;
  Put(p.Transfer, sizeof p.Transfer, text ? text : "");
  pending.push_back(p);
}

// Writes the pending resources as new rows, last queued first. If the library is read-only or
// cannot be opened for update it returns 0 and the list stays as it was.
int RCF::CommitNewResources() {
  std::vector<PENDINGRESOURCE>& pending = Pending();
  if (pending.empty()) return 1;
  if (ReadOnly || !Open(RF_UPDATE)) return 0;
  while (!pending.empty()) {
    PENDINGRESOURCE p = pending.back();
    pending.pop_back();
    // Saves the row in the buffer before the buffer is cleared for the new record.
    WriteRecord();
    ClearRecordBuffer();
    if (!AddRecord()) break;
    const char* base = Buffer().data();
    for (int c = 1; c <= Parms.Columns(); ++c) {
      if (c == QTY) continue;
      char* cell = CellPtr(c);
      size_t offset = static_cast<size_t>(cell - base);
      size_t width = static_cast<size_t>(Parms.width[c]);
      // A cell reaching past Raw is skipped: offset 490 with width 20 would end at 510, beyond the
      // 500 bytes.
      if (offset + width > sizeof p.Record.Raw) continue;
      // A link is not copied as text; a composite's build-up comes in from its transfer file
      // below.
      if (c == RATE && p.Record.Raw[offset] == cells::kLinkMark) continue;
      std::memcpy(cell, p.Record.Raw + offset, width);
      if (width) cell[width - 1] = 0;
    }
    Modified = 1;
    WriteRecord();
    RecalcRange(Rows, Rows, 1, Parms.Columns());
    // The write and the table entry below act on the current row, so the new row is made current
    // again after the recalculation.
    GotoRow(Rows);
    WriteRecord();
    if (TableBuilt) AddEntry(cells::Text(*this, RC), CurrentRecord, CurrentRow);
    WriteHeader();
    Flush();
    // A composite with a transfer file gets its RATE by import, after which the file and its
    // folder are removed. Any other resource gets its rate text set in the cell.
    if (std::strcmp(p.Record.Type, "+") == 0 && p.Transfer[0] && RATE) {
      {
        CLIPREADER wizard(p.Transfer, "", this, 0);
        wizard.MapColumns(RATE, RATE);
        wizard.SetInsertMode(0);
        ImportClipRows(RATE, RATE, Rows, Rows, &wizard);
      }
      plat::DeleteFile(p.Transfer);
      std::string sub = std::string(kCellDirName) + "/" + p.Transfer;
      plat::RemoveFolder(sub);
    } else if (RATE) {
      SetCell(Rows, RATE, p.Record.RateText);
    }
  }
  Close();
  return 1;
}

// Looks the code up in source, lays its cells out for this library and queues the result; the row
// itself is written by CommitNewResources. Returns 0 only when source does not have the code.
int RCF::CopyResourceFrom(RESOURCERECORD& record, RCF& source) {
  std::string code = record.Code;
  const RESOURCERECORD& found = source.Lookup(code.c_str());
  if (!found.Code[0]) return 0;
  record = found;
  std::memset(record.Raw, 0, 499);
  // The source's cells land at this library's places, column by name.
  const char* sourceBase = source.Buffer().data();
  const char* base = Buffer().data();
  for (int c = 1; c <= Parms.Columns(); ++c) {
    if (c == QTY) continue;
    int sc = source.FindColumn(Parms.name[c]);
    if (!sc) continue;
    size_t to = static_cast<size_t>(CellPtr(c) - base);
    size_t from = static_cast<size_t>(source.CellPtr(sc) - sourceBase);
    // The narrower column decides: from width 12 into width 8, eight bytes are copied and the last
    // becomes the NUL, leaving seven characters.
    size_t n = std::min<size_t>(Parms.width[c], source.Parms.width[sc]);
    if (to + n > sizeof record.Raw || from + n > sizeof found.Raw) continue;
    std::memcpy(record.Raw + to, source.Record.Raw + from, n);
    if (n) record.Raw[to + n - 1] = 0;
  }
  std::string transfer;
  if (std::strcmp(record.Type, "+") == 0 && source.RATE) {
    transfer = NewTransferName();
    // Remembers whether this call opened the source, so that only its own open is closed again.
    int opened = source.OpenCount != 1 ? source.Open(RF_READ) : 0;
    source.ExportBlock(source.RATE, source.RATE, record.Row, record.Row, transfer.c_str());
    if (opened) source.Close();
  }
  AddNewResource(record, transfer.c_str(), 1);
  return 1;
}

void RCF::OpenSelectWindow(WS* target) {
  SavedWindow = Window;
  char title[80];
  auto* owner = dynamic_cast<RESOURCEPROJECT*>(Project);
  // Also counts as local when there is no project interface or the project names no library of its
  // own.
  bool local = !owner || owner->OwnLibrary() == this || !owner->OwnLibrary();
  std::snprintf(title, sizeof title, "Select Resource Code%s", local ? " (Local)" : " (External)");
  if (!Open(RF_READ)) {
    ShowFileInUse();
    return;
  }
  Kind = WSK_RESOURCESELECT;
  Services().DisableAllWindows();
  SelectWindow = Services().CreateSheetWindow(*this, 1, title, "SelectMenu");
  Window = SelectWindow;
  if (SelectWindow) {
    SelectWindow->ComputeDefaultPlacement();
    SelectWindow->Show();
  }
  if (owner) owner->SetWaitingSheet(target);
  // From here the library stays open for reading until EndSelection, which does its work only
  // while this flag is set.
  SelectOpen = 1;
}

// Undoes OpenSelectWindow. A second call, or the destructor after it, finds SelectOpen cleared and
// does nothing.
void RCF::EndSelection() {
  if (!SelectOpen) return;
  // The position is read while the window still exists.
  if (SelectWindow) SelectWindow->GetScreenRect(Rect[0], Rect[1], Rect[2], Rect[3]);
  Services().EnableAllWindows();
  if (SelectWindow) Services().DestroySheetWindow(SelectWindow);
  SelectWindow = nullptr;
  Window = SavedWindow;
  WindowSlot = -1;
  SelectOpen = 0;
  Close();
  Kind = WSK_RESOURCES;
  if (auto* owner = dynamic_cast<RESOURCEPROJECT*>(Project))
    if (WS* waiting = owner->WaitingSheet())
      if (waiting->Window) waiting->Window->Show();
}

void RCF::AcceptSelection() {
  // Copies the row afresh, whatever Record held, then passes its code to the waiting sheet. The
  // selection window is not closed here; EndSelection does that.
  FillFromCurrentRow();
  auto* owner = dynamic_cast<RESOURCEPROJECT*>(Project);
  WS* waiting = owner ? owner->WaitingSheet() : nullptr;
  if (!waiting) return;
  InsertResourceCode(*waiting, Record.Code);
}
