// Child sheets: the ten slots of open workup sheets and schedules a sheet
// holds, making a cell into a link to a new workup, and recalculating what
// a link cell stands for (sparing the refreshes that can change nothing).
#include <cstring>
#include <map>
#include <memory>

#include "base/frame_hooks.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

using namespace formula;

namespace {

// Link refreshes nest through the sheets they open; a chain that links back
// to one of its own ancestors must not recurse without end.
int gRefreshDepth = 0;

// ---- refreshes that can change nothing ----
// A link's refresh opens its chain, recalculates it and writes its header
// back. When the refresh of a chain's very bytes gave those bytes back and
// showed nothing, a later refresh of the same bytes, with everything else
// it reads the same, would again: that refresh is spared. The bytes are
// compared whole each time, so a chain changed by any sheet or process is
// refreshed; only chains whose formulas read nothing but their own row's
// cells, and whose cells are neither links nor references, are kept.

// Counts what a refresh shows or asks beyond the quiet calls a
// recalculation makes, forwarding every call.
class WATCHEDSERVICES : public WSSERVICES {
 public:
  explicit WATCHEDSERVICES(WSSERVICES& to) : to_(to) {}
  int said = 0;
  void ShowError(const std::string& text) override { ++said, to_.ShowError(text); }
  void Inform(const std::string& text) override { ++said, to_.Inform(text); }
  int Confirm(const std::string& text) override { return ++said, to_.Confirm(text); }
  void StatusLine(int line, const std::string& text) override { ++said, to_.StatusLine(line, text); }
  void Yield() override { to_.Yield(); }
  int AbortRequested() override { return Quiet(to_.AbortRequested()); }
  int WaitActive() override { return ++said, to_.WaitActive(); }
  void BeginWait() override { ++said, to_.BeginWait(); }
  void EndWait() override { ++said, to_.EndWait(); }
  int ControlKeyDown() override { return Quiet(to_.ControlKeyDown()); }
  int ScreenWidth() override { return ++said, to_.ScreenWidth(); }
  int ScreenHeight() override { return ++said, to_.ScreenHeight(); }
  unsigned TickCount() override { return ++said, to_.TickCount(); }
  int LoggingEnabled() override { return ++said, to_.LoggingEnabled(); }
  void EndProgram(int code) override { ++said, to_.EndProgram(code); }
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return ++said, to_.CreateSheetWindow(sheet, pick, title, menu);
  }
  void DestroySheetWindow(WSWINDOW* window) override { ++said, to_.DestroySheetWindow(window); }
  void DisableAllWindows() override { ++said, to_.DisableAllWindows(); }
  void EnableAllWindows() override { ++said, to_.EnableAllWindows(); }
  void EndModalLoop() override { ++said, to_.EndModalLoop(); }
  void RunParameterDialog(WS& sheet, int choice) override { ++said, to_.RunParameterDialog(sheet, choice); }
  void StorePickedJob(int row) override { ++said, to_.StorePickedJob(row); }

 private:
  // A question whose answer is no leaves the refresh as it would be.
  int Quiet(int answer) {
    if (answer) ++said;
    return answer;
  }
  WSSERVICES& to_;
};

class WATCHEDHOOKS : public FRAMEHOOKS {
 public:
  explicit WATCHEDHOOKS(FRAMEHOOKS& to) : to_(to) {}
  int said = 0;
  void YieldToUser() override { to_.YieldToUser(); }
  void BeepKind(int kind) override { ++said, to_.BeepKind(kind); }
  void ShowStatus(const char* text, int line) override { ++said, to_.ShowStatus(text, line); }
  int MainWindowExists() override { return to_.MainWindowExists(); }
  void WaitIdle(uint32_t ms) override { ++said, to_.WaitIdle(ms); }

 private:
  FRAMEHOOKS& to_;
};

// Both watchers in force for one refresh.
class WATCH {
 public:
  WATCH() : services_(Services()), hooks_(FrameHooks()), was_(&Services()), wasHooks_(&FrameHooks()) {
    SetWsServices(&services_);
    SetFrameHooks(&hooks_);
  }
  ~WATCH() {
    SetWsServices(was_);
    SetFrameHooks(wasHooks_);
  }
  WATCH(const WATCH&) = delete;
  WATCH& operator=(const WATCH&) = delete;
  bool Quiet() const { return services_.said == 0 && hooks_.said == 0; }

 private:
  WATCHEDSERVICES services_;
  WATCHEDHOOKS hooks_;
  WSSERVICES* was_;
  FRAMEHOOKS* wasHooks_;
};

// The master parameters of each workup kind as last seen, numbered anew
// whenever their bytes change.
struct SEENPARMS {
  std::unique_ptr<PARMS> copy;
  uint64_t number = 0;
};
uint64_t gParmsNumber = 0;

uint64_t SeenParmsNumber(int kind, const PARMS& master) {
  static SEENPARMS seen[2];
  SEENPARMS& s = seen[kind == WSK_RATE ? 1 : 0];
  if (!s.copy || std::memcmp(s.copy.get(), &master, sizeof(PARMS)) != 0) {
    if (!s.copy) s.copy = std::make_unique<PARMS>();
    std::memcpy(static_cast<void*>(s.copy.get()), &master, sizeof(PARMS));
    s.number = ++gParmsNumber;
  }
  return s.number;
}

// Whether a formula reads only cells of its own row and numbers.
bool ReadsOnlyItsRow(const char* formula, int columns) {
  for (const char* p = formula; *p; ++p) {
    const char c = *p;
    if (c >= 'A' && c <= 'Z') {
      if (c - 'A' + 1 > columns) return false;
      continue;
    }
    if ((c >= '0' && c <= '9') || std::strchr(".+-*/x() ", c)) continue;
    return false;
  }
  return true;
}

// Everything besides the chain's bytes that a refresh reads.
struct REFRESHREADS {
  const void* services = nullptr;
  const void* hooks = nullptr;
  const void* formulas = nullptr;
  const WSPROJECT* project = nullptr;
  const PARMS* masterParms = nullptr;
  uint64_t parmsNumber = 0;
  int projectReadOnly = 0;
  int highest = 0, slot = 0, streamMode = 0, headersHeld = 0, helperError = 0, columns = 0;
  long knownSize = 0;
  int decimals[PARMS::kSlots] = {};
  bool operator==(const REFRESHREADS& o) const {
    return services == o.services && hooks == o.hooks && formulas == o.formulas && project == o.project &&
           masterParms == o.masterParms && parmsNumber == o.parmsNumber && projectReadOnly == o.projectReadOnly &&
           highest == o.highest && slot == o.slot && streamMode == o.streamMode && headersHeld == o.headersHeld &&
           helperError == o.helperError && columns == o.columns && knownSize == o.knownSize &&
           std::memcmp(decimals, o.decimals, sizeof(int) * static_cast<size_t>(columns + 1)) == 0;
  }
};

// A chain's bytes as its last refresh left them, and what that refresh read.
struct KEPTREFRESH {
  int kind = 0;
  std::vector<int> records;  // header, view, then the rows in order
  std::string bytes;         // each record's slot, in that order
  REFRESHREADS reads;
  int helperAfter = 0;
  bool proven = false;  // a refresh of these bytes gave them back, quietly
};
constexpr int kKeptRowsMost = 64;
constexpr size_t kKeptChainsMost = 20000;

std::map<std::pair<const WS*, int>, KEPTREFRESH>& KeptRefreshes() {
  static std::map<std::pair<const WS*, int>, KEPTREFRESH> kept;
  return kept;
}

bool IsNumberZero(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t used = 0;
  double v = ReadDecimalPrefix(std::string_view(text).substr(i), &used);
  return used > 0 && i + used == text.size() && v == 0;
}

}  // namespace

long WS::SparedRefreshes = 0;

int WS::CellCanTakeLink() {
  std::string text = CellText(*this, CurrentRow, CurrentColumn);
  if (cells::IsLink(text)) return 1;
  bool zero = !text.empty() && IsNumberZero(text);
  if (!text.empty() && !zero) return 0;
  if (CurrentColumn == COST && RATE && cells::IsLink(CellText(*this, CurrentRow, RATE))) return 0;
  if (CurrentColumn == RATE && COST && cells::IsLink(CellText(*this, CurrentRow, COST))) return 0;
  if (HasOpenChildren()) return 0;
  if (zero) SetCell(CurrentRow, CurrentColumn, "");
  return 1;
}

WS* WS::LinkCellToNewSheet(WSWINDOW* window, int show) {
  (void)window;
  const int r = CurrentRow, c = CurrentColumn;
  if (c < 1 || c > Parms.Columns()) return nullptr;
  const int linkKind = Parms.workup[c];
  const bool quantity = linkKind == 1 || linkKind == 5;
  const bool rate = linkKind == 2 || linkKind == 6;
  if (!quantity && !rate) return nullptr;
  // A locked sheet can open the workups it links to, read-only, but cannot
  // make new ones: the link could not be written.
  if (ReadOnly && !cells::IsLink(CellText(*this, r, c))) return nullptr;
  if (!CellCanTakeLink()) return nullptr;
  std::string text = CellText(*this, r, c);
  const bool isNew = !cells::IsLink(text);
  if (isNew) text.assign(1, cells::kLinkMark).append(std::to_string(Master()->Highest + 1));
  if (!isNew)
    if (WS* open = FindOpenChild(r, c)) {
      FormulaServices().ActivateChild(*open);
      return open;
    }
  int slot = -1;
  for (int i = 0; i < kChildSlots; ++i)
    if (!Children[i]) {
      slot = i;
      break;
    }
  if (slot < 0) return nullptr;

  FORMULASERVICES& services = FormulaServices();
  WS* child = services.NewWorkup(quantity ? WSK_QUANTITY : WSK_RATE, *this, text.substr(1), slot, isNew);
  if (!child) return nullptr;
  child->Def.Slot = static_cast<int16_t>(slot);
  if (ReadOnly) {
    child->ReadOnly = 1;
    child->LockAllowed = 0;
  }
  GotoRow(r);
  if (!child->Open(RF_UPDATE)) {
    // A link that names no chain, and a chain wider than its master, have
    // been reported by the open; only what is left is a file in use.
    const bool reported = child->Parms.recordLength > Master()->Parms.recordLength ||
                          (!isNew && !child->CheckChainHeader(child->HeaderRecord));
    if (!reported) child->ShowFileInUse();
    delete child;
    return nullptr;
  }
  child->SlotIndex = slot;
  Children[slot] = child;
  if (quantity || show) {
    int displaySlot = rate && c == COST ? 5 : -1;
    services.ShowChild(*child, quantity ? 165 : 166, displaySlot);
  }
  if (isNew) {
    std::string link(1, cells::kLinkMark);
    link += std::to_string(child->HeaderRecord);
    SetCellText(link.c_str(), r, c);
  }
  return child;
}

int WS::HasOpenChildren() {
  for (WS* child : Children)
    if (child) return 1;
  return 0;
}

WS* WS::FindOpenChild(int row, int column) {
  for (WS* child : Children)
    if (child && child->OpenCount > 0 && child->ParentRow == row && child->ParentColumn == column) return child;
  return nullptr;
}

WS* WS::FindOpenDataFile(const char* name) {
  std::string wanted = UpperText(std::string(name ? name : "") + ".b0");
  for (WS* child : Children) {
    if (!child || child->Kind != WSK_SCHEDULE) continue;
    std::string file = UpperText(child->DataFileName);
    if (file.size() >= 7 && file.compare(file.size() - 7, 7, wanted) == 0) return child;
  }
  return nullptr;
}

void WS::RefreshLinkedCell(int row, int column) {
  if (ReadOnly || column < 1 || column > Parms.Columns()) return;
  ROWKEEPER keep(*this);
  std::string text = CellText(*this, row, column);
  if (!cells::IsLink(text) || text.size() < 2 || cells::IsDataFileLink(text)) return;
  // The open child of the cell is the live copy of its chain.
  if (FindOpenChild(row, column)) return;
  if (gRefreshDepth >= kLinkDepthLimit) return;
  FORMULASERVICES& services = FormulaServices();
  WS* sheet = nullptr;
  const int linkKind = Parms.workup[column];
  const bool rate = linkKind == 2 || linkKind == 6;
  const int kind = rate ? WSK_RATE : WSK_QUANTITY;
  int header = 0;
  if (text[1] == 's') {
    // Recalculating a schedule writes its file: never one outside the
    // schedules folder.
    if (!LinkFileNameConfined(text.substr(2))) return;
    sheet = services.NewSchedule(*this, text.substr(2));
  } else if (linkKind == 1 || linkKind == 5 || rate) {
    header = ReadInt(text.substr(1));
    for (WS* up = this; up; up = up->Parent)
      if (!up->IsMaster() && up->HeaderRecord == header) return;  // links back into its own chain
    if (header < 3) return;
  }

  // What the refresh of a workup chain reads besides the chain.
  WS* master = Master();
  const PARMS* masterParms = header && Project ? Project->MasterParms(kind) : nullptr;
  const bool keepable = QuickPaths && masterParms && master->File && master->File->IsOpen() && !master->DeadFlag;
  REFRESHREADS reads;
  if (keepable) {
    reads.services = &Services();
    reads.hooks = &FrameHooks();
    reads.formulas = &services;
    reads.project = Project;
    reads.masterParms = masterParms;
    reads.parmsNumber = SeenParmsNumber(kind, *masterParms);
    reads.projectReadOnly = Project->ReadOnly();
    reads.highest = master->Highest;
    reads.slot = SlotLength();
    reads.streamMode = master->StreamMode;
    reads.headersHeld = master->HeadersHeld;
    reads.helperError = HelperError;
    reads.columns = masterParms->Columns();
    reads.knownSize = master->KnownSize;
    for (int c = 1; c <= reads.columns; ++c)
      reads.decimals[c] = Project->DecimalPlaces(static_cast<char>(masterParms->formatCode[c]));
  }
  // Whether the file still holds the chain's records as kept.
  std::vector<char> scratch;
  auto stillThere = [&](const KEPTREFRESH& kept) {
    const size_t slot = static_cast<size_t>(reads.slot);
    if (kept.bytes.size() != kept.records.size() * slot) return false;
    const plat::MappedFile* map = Mapping();
    for (size_t i = 0; i < kept.records.size(); ++i) {
      const size_t at = static_cast<size_t>(kept.records[i] - 1) * slot;
      const char* bytes = map ? map->View(at, slot) : nullptr;
      if (!bytes) {
        if (!ReadRecordBytes(kept.records[i], scratch) || scratch.size() != slot) return false;
        bytes = scratch.data();
      }
      if (std::memcmp(bytes, kept.bytes.data() + i * slot, slot) != 0) return false;
    }
    return true;
  };
  auto& keptRefreshes = KeptRefreshes();
  const std::pair<const WS*, int> key(master, header);
  auto found = keepable ? keptRefreshes.find(key) : keptRefreshes.end();
  KEPTREFRESH* kept = found != keptRefreshes.end() && found->second.kind == kind ? &found->second : nullptr;
  const bool same = kept && kept->reads == reads && stillThere(*kept);
  if (same && kept->proven && !Services().ControlKeyDown()) {
    // The refresh would give the same bytes back and show nothing.
    if (rate) services.EnterRateWorkup(*this);
    if (rate) services.LeaveRateWorkup(*this);
    HelperError = kept->helperAfter;
    ++SparedRefreshes;
    return;
  }

  if (header) sheet = services.NewWorkup(kind, *this, text.substr(1), 0, 0);
  if (!sheet) return;
  // Its totals climb into this cell's column whatever is current.
  sheet->ParentRow = row;
  sheet->ParentColumn = column;
  bool watched = keepable && sheet->Parms.recordLength == masterParms->recordLength;
  for (int c = 1; watched && c <= sheet->Parms.Columns(); ++c)
    watched = ReadsOnlyItsRow(sheet->Parms.formula[c], sheet->Parms.Columns());
  // What a refresh may change in the sheets above besides the file: the
  // totals that climb, and what they mark.
  auto above = [this](std::string& out) {
    out.clear();
    for (WS* up = this; up; up = up->Parent) {
      out.append(reinterpret_cast<const char*>(up->Totals), sizeof up->Totals);
      out.append(up->StoredOverflow, sizeof up->StoredOverflow);
      const int marks[3] = {up->HeaderPending, up->Modified, up->Highest};
      out.append(reinterpret_cast<const char*>(marks), sizeof marks);
    }
  };
  // The records of the chain from its header on, each slot whole: the
  // header, the view, then the rows by their links; false when they are
  // not a plain walk of a few rows whose cells (of sheet, when given) are
  // neither links nor references.
  auto walk = [&](int head, int rows, WS* cellsOf, std::vector<int>& records, std::string& bytes) {
    const int slot = reads.slot;
    records.assign({header, header + 1});
    bytes.clear();
    if (rows < 1 || rows > kKeptRowsMost) return false;
    for (int r = 1, record = head; r <= rows; ++r) {
      int previous = 0, next = 0;
      // Only records the file is known to hold are looked at.
      if (record < 3 || static_cast<long>(record) * slot > master->KnownSize || !ReadRecordBytes(record, scratch) ||
          static_cast<int>(scratch.size()) != slot ||
          !datafile::ParseLinks(scratch.data(), slot, masterParms->recordLength, previous, next))
        return false;
      for (int c = 1; cellsOf && c <= cellsOf->Parms.Columns(); ++c) {
        const std::string_view cell = cellsOf->PeekedCell(scratch.data(), c);
        if (cells::IsLink(cell) || cell.find_first_of("{@[~") != std::string_view::npos) return false;
      }
      records.push_back(record);
      record = next;
    }
    for (int record : records) {
      if (!ReadRecordBytes(record, scratch) || static_cast<int>(scratch.size()) != slot) return false;
      bytes.append(scratch.data(), scratch.size());
    }
    return true;
  };
  // The chain as the refresh finds it, for a refresh of the chain not kept.
  KEPTREFRESH before;
  bool walkedBefore = false;
  if (watched && !same && static_cast<long>(header + 1) * reads.slot <= master->KnownSize &&
      ReadRecordBytes(header, scratch) && static_cast<int>(scratch.size()) == reads.slot) {
    datafile::HEADER chain;
    walkedBefore = datafile::ParseHeader(scratch.data(), reads.slot, 0, chain) &&
                   walk(chain.Head, chain.Rows, nullptr, before.records, before.bytes);
  }
  std::string aboveBefore, aboveAfter;
  if (watched) above(aboveBefore);
  bool opened = false, quiet = false;
  ++gRefreshDepth;
  {
    std::unique_ptr<WATCH> watch(watched ? new WATCH : nullptr);
    if (sheet->Open(RF_UPDATE)) {
      opened = true;
      if (rate) services.EnterRateWorkup(*this);
      sheet->Recalculate();
      if (rate) services.LeaveRateWorkup(*this);
      sheet->Close();
    }
    quiet = watch && watch->Quiet();
  }
  --gRefreshDepth;
  if (quiet) {
    above(aboveAfter);
    quiet = aboveAfter == aboveBefore;
  }

  // The chain as this refresh left it, when its rows are few and plain.
  KEPTREFRESH now;
  bool keepNow = watched && opened && quiet && !sheet->DeadFlag && !master->DeadFlag &&
                 walk(sheet->Head, sheet->Rows, sheet, now.records, now.bytes);
  if (keepNow) {
    now.kind = kind;
    now.reads = reads;
    now.helperAfter = HelperError;
  }
  delete sheet;
  // Looked up again: the links of the chain's rows, refreshed inside, may
  // have cleared what is kept.
  found = keptRefreshes.find(key);
  if (!keepNow) {
    if (found != keptRefreshes.end()) keptRefreshes.erase(found);
    return;
  }
  // Proven when this refresh gave back the bytes it began on.
  now.proven = (walkedBefore && before.records == now.records && before.bytes == now.bytes) ||
               (same && found != keptRefreshes.end() && found->second.records == now.records &&
                found->second.bytes == now.bytes);
  if (found == keptRefreshes.end() && keptRefreshes.size() >= kKeptChainsMost) keptRefreshes.clear();
  keptRefreshes[key] = std::move(now);
}

void WS::EndChildEdits() {
  for (int slot = kChildSlots - 1; slot >= 0; --slot)
    if (Children[slot]) FormulaServices().EndChildEdit(*this, slot);
}

void WS::EndActiveEdit() {
  if (SlotIndex >= 0) EndEdit(1);
}

void WS::RedrawAll() {
  // Hidden while it is resized, so the window is drawn once, whole.
  if (Window && Window->IsVisible()) {
    Window->Hide();
    Window->ResizeToSheet();
    Window->Show();
  }
  for (WS* child : Children)
    if (child) child->RedrawAll();
}
