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
#include "worksheet/refresh_reads.h"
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
// recalculation makes, forwarding every call. Every member of WSSERVICES
// and FRAMEHOOKS is pure, so a member added there without a forwarder here
// leaves the watcher abstract and this file does not compile.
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

// A chain's bytes as its last refresh left them, and what that refresh read.
struct KEPTREFRESH {
  int kind = 0;
  std::vector<int> records;  // header, view, then the rows in order
  std::string bytes;         // each record's slot, in that order
  refresh::REFRESHREADS reads;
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

// One refresh of a link cell's chain, in its phases: which chain the link
// names, whether a kept refresh spares it, the chain as the refresh finds
// it, the refresh under the watchers, and what is kept of it.
class LINKREFRESH {
 public:
  LINKREFRESH(WS& ws, int row, int column)
      : ws_(ws), row_(row), column_(column), services_(FormulaServices()), master_(*ws.Master()) {}
  ~LINKREFRESH() { delete sheet_; }
  LINKREFRESH(const LINKREFRESH&) = delete;
  LINKREFRESH& operator=(const LINKREFRESH&) = delete;

  // False when the cell names no chain to refresh.
  bool FindChain();
  // True when a kept refresh of the same bytes and reads stands for this one.
  bool Spared();
  void Run();

 private:
  bool StillThere(const KEPTREFRESH& kept);
  bool Walk(int head, int rows, WS* cellsOf, std::vector<int>& records, std::string& bytes);
  void Above(std::string& out) const;
  void WalkBefore();
  void RefreshWatched();
  void Keep();

  WS& ws_;
  const int row_, column_;
  FORMULASERVICES& services_;
  WS& master_;
  std::string text_;
  bool rate_ = false;
  int kind_ = 0, header_ = 0;
  WS* sheet_ = nullptr;
  const PARMS* masterParms_ = nullptr;
  bool keepable_ = false, same_ = false, watched_ = false;
  refresh::REFRESHREADS reads_;
  std::pair<const WS*, int> key_;
  KEPTREFRESH* kept_ = nullptr;
  std::vector<char> scratch_;
  KEPTREFRESH before_;  // the chain as the refresh finds it, for one not kept
  bool walkedBefore_ = false, opened_ = false, quiet_ = false;
  std::string aboveBefore_;
};

bool LINKREFRESH::FindChain() {
  text_ = CellText(ws_, row_, column_);
  if (!cells::IsLink(text_) || text_.size() < 2 || cells::IsDataFileLink(text_)) return false;
  // The open child of the cell is the live copy of its chain.
  if (ws_.FindOpenChild(row_, column_)) return false;
  if (gRefreshDepth >= WS::kLinkDepthLimit) return false;
  const int linkKind = ws_.Parms.workup[column_];
  rate_ = linkKind == 2 || linkKind == 6;
  kind_ = rate_ ? WSK_RATE : WSK_QUANTITY;
  if (text_[1] == 's') {
    // Recalculating a schedule writes its file: never one outside the
    // schedules folder.
    if (!LinkFileNameConfined(text_.substr(2))) return false;
    sheet_ = services_.NewSchedule(ws_, text_.substr(2));
  } else if (linkKind == 1 || linkKind == 5 || rate_) {
    header_ = ReadInt(text_.substr(1));
    for (WS* up = &ws_; up; up = up->Parent)
      if (!up->IsMaster() && up->HeaderRecord == header_) return false;  // links back into its own chain
    if (header_ < 3) return false;
  }
  return true;
}

bool LINKREFRESH::StillThere(const KEPTREFRESH& kept) {
  const size_t slot = static_cast<size_t>(reads_.slot);
  if (kept.bytes.size() != kept.records.size() * slot) return false;
  const plat::MappedFile* map = ws_.Mapping();
  for (size_t i = 0; i < kept.records.size(); ++i) {
    const size_t at = static_cast<size_t>(kept.records[i] - 1) * slot;
    const char* bytes = map ? map->View(at, slot) : nullptr;
    if (!bytes) {
      if (!ws_.ReadRecordBytes(kept.records[i], scratch_) || scratch_.size() != slot) return false;
      bytes = scratch_.data();
    }
    if (std::memcmp(bytes, kept.bytes.data() + i * slot, slot) != 0) return false;
  }
  return true;
}

bool LINKREFRESH::Spared() {
  masterParms_ = header_ && ws_.Project ? ws_.Project->MasterParms(kind_) : nullptr;
  keepable_ = WS::QuickPaths && masterParms_ && master_.File && master_.File->IsOpen() && !master_.DeadFlag;
  if (keepable_) reads_ = ws_.RefreshReads(kind_, *masterParms_);
  auto& keptRefreshes = KeptRefreshes();
  key_ = {&master_, header_};
  auto found = keepable_ ? keptRefreshes.find(key_) : keptRefreshes.end();
  kept_ = found != keptRefreshes.end() && found->second.kind == kind_ ? &found->second : nullptr;
  same_ = kept_ && kept_->reads == reads_ && StillThere(*kept_);
  if (!same_ || !kept_->proven || Services().ControlKeyDown()) return false;
  // The refresh would give the same bytes back and show nothing.
  if (rate_) services_.EnterRateWorkup(ws_);
  if (rate_) services_.LeaveRateWorkup(ws_);
  HelperError = kept_->helperAfter;
  ++WS::SparedRefreshes;
  return true;
}

// What a refresh may change in the sheets above besides the file: the
// totals that climb, and what they mark.
void LINKREFRESH::Above(std::string& out) const {
  out.clear();
  for (const WS* up = &ws_; up; up = up->Parent) {
    out.append(reinterpret_cast<const char*>(up->Totals), sizeof up->Totals);
    out.append(up->StoredOverflow, sizeof up->StoredOverflow);
    const int marks[3] = {up->HeaderPending, up->Modified, up->Highest};
    out.append(reinterpret_cast<const char*>(marks), sizeof marks);
  }
}

// The records of the chain from its header on, each slot whole: the
// header, the view, then the rows by their links; false when they are not
// a plain walk of a few rows whose cells (of cellsOf, when given) can stand
// in a kept refresh.
bool LINKREFRESH::Walk(int head, int rows, WS* cellsOf, std::vector<int>& records, std::string& bytes) {
  const int slot = reads_.slot;
  records.assign({header_, header_ + 1});
  bytes.clear();
  if (rows < 1 || rows > kKeptRowsMost) return false;
  for (int r = 1, record = head; r <= rows; ++r) {
    int previous = 0, next = 0;
    // Only records the file is known to hold are looked at.
    if (record < 3 || static_cast<long>(record) * slot > master_.KnownSize || !ws_.ReadRecordBytes(record, scratch_) ||
        static_cast<int>(scratch_.size()) != slot ||
        !datafile::ParseLinks(scratch_.data(), slot, masterParms_->recordLength, previous, next))
      return false;
    for (int c = 1; cellsOf && c <= cellsOf->Parms.Columns(); ++c)
      if (!refresh::CellSparable(cellsOf->PeekedCell(scratch_.data(), c))) return false;
    records.push_back(record);
    record = next;
  }
  for (int record : records) {
    if (!ws_.ReadRecordBytes(record, scratch_) || static_cast<int>(scratch_.size()) != slot) return false;
    bytes.append(scratch_.data(), scratch_.size());
  }
  return true;
}

void LINKREFRESH::WalkBefore() {
  if (!watched_ || same_ || static_cast<long>(header_ + 1) * reads_.slot > master_.KnownSize ||
      !ws_.ReadRecordBytes(header_, scratch_) || static_cast<int>(scratch_.size()) != reads_.slot)
    return;
  datafile::HEADER chain;
  walkedBefore_ = datafile::ParseHeader(scratch_.data(), reads_.slot, 0, chain) &&
                  Walk(chain.Head, chain.Rows, nullptr, before_.records, before_.bytes);
}

void LINKREFRESH::RefreshWatched() {
  ++gRefreshDepth;
  {
    std::unique_ptr<WATCH> watch(watched_ ? new WATCH : nullptr);
    if (sheet_->Open(RF_UPDATE)) {
      opened_ = true;
      if (rate_) services_.EnterRateWorkup(ws_);
      sheet_->Recalculate();
      if (rate_) services_.LeaveRateWorkup(ws_);
      sheet_->Close();
    }
    quiet_ = watch && watch->Quiet();
  }
  --gRefreshDepth;
  if (quiet_) {
    std::string aboveAfter;
    Above(aboveAfter);
    quiet_ = aboveAfter == aboveBefore_;
  }
}

// The chain as this refresh left it, when its rows are few and plain.
void LINKREFRESH::Keep() {
  KEPTREFRESH now;
  const bool keepNow = watched_ && opened_ && quiet_ && !sheet_->DeadFlag && !master_.DeadFlag &&
                       Walk(sheet_->Head, sheet_->Rows, sheet_, now.records, now.bytes);
  if (keepNow) {
    now.kind = kind_;
    now.reads = reads_;
    now.helperAfter = HelperError;
  }
  delete sheet_;
  sheet_ = nullptr;
  // Looked up again: the links of the chain's rows, refreshed inside, may
  // have cleared what is kept.
  auto& keptRefreshes = KeptRefreshes();
  auto found = keptRefreshes.find(key_);
  if (!keepNow) {
    if (found != keptRefreshes.end()) keptRefreshes.erase(found);
    return;
  }
  // Proven when this refresh gave back the bytes it began on.
  now.proven = (walkedBefore_ && before_.records == now.records && before_.bytes == now.bytes) ||
               (same_ && found != keptRefreshes.end() && found->second.records == now.records &&
                found->second.bytes == now.bytes);
  if (found == keptRefreshes.end() && keptRefreshes.size() >= kKeptChainsMost) keptRefreshes.clear();
  keptRefreshes[key_] = std::move(now);
}

void LINKREFRESH::Run() {
  if (header_) sheet_ = services_.NewWorkup(kind_, ws_, text_.substr(1), 0, 0);
  if (!sheet_) return;
  // Its totals climb into this cell's column whatever is current.
  sheet_->ParentRow = row_;
  sheet_->ParentColumn = column_;
  watched_ = keepable_ && refresh::FormulasSparable(sheet_->Parms, *masterParms_);
  WalkBefore();
  if (watched_) Above(aboveBefore_);
  RefreshWatched();
  Keep();
}

void WS::RefreshLinkedCell(int row, int column) {
  if (ReadOnly || column < 1 || column > Parms.Columns()) return;
  ROWKEEPER keep(*this);
  LINKREFRESH refresh(*this, row, column);
  if (!refresh.FindChain() || refresh.Spared()) return;
  refresh.Run();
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
