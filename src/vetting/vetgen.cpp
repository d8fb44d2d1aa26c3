// Generation of vetting sheets: the run from the lock to the reopened
// project, the collection of every section's bill items, the error report,
// consolidation and the import of each package's lines into its sheet.
#include "vetting/vetgen.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "base/frame_hooks.h"
#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "vetting/collection.h"
#include "vetting/tagging.h"
#include "vetting/vetgen_rules.h"
#include "vetting/vetgen_text.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

namespace {

std::string Number(double v) { return vetting::QuickFormatNumber(v); }

// work(0) to work(n - 1), each once, on up to `threads` threads (the
// caller's among them), while the caller hands the results on in the order
// n - 1, 0, 1, ..., n - 1: use(step, i) for steps 0 to n, each as soon as
// work(i) is done (the caller works too while it waits). Once use says
// false no step more is handed on. Every thread is joined when it returns.
template <typename WORK, typename USE>
void EachOnThreads(size_t n, unsigned threads, WORK work, USE use) {
  if (!n) return;
  std::mutex m;
  std::condition_variable cv;
  std::vector<char> done(n, 0);
  // The work is taken in the order its results are first wanted.
  std::atomic<size_t> next{0};
  auto take = [&](size_t& i) {
    const size_t k = next.fetch_add(1);
    if (k >= n) return false;
    i = k == 0 ? n - 1 : k - 1;
    return true;
  };
  auto doOne = [&](size_t i) {
    work(i);
    {
      std::lock_guard<std::mutex> lock(m);
      done[i] = 1;
    }
    cv.notify_all();
  };
  auto run = [&] {
    for (size_t i; take(i);) doOne(i);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < n; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the others (the caller at least) do the rest
    }
  }
  for (size_t step = 0; step <= n; ++step) {
    const size_t wanted = step == 0 ? n - 1 : step - 1;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m);
        if (done[wanted]) break;
      }
      if (size_t i; take(i)) {
        doOne(i);
        continue;
      }
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return done[wanted] != 0; });
      break;
    }
    if (!use(step, wanted)) break;
  }
  run();  // whatever is left when the hand-over stopped early
  for (std::thread& h : helpers) h.join();
}

bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

// The sheet's key of a line: reference, kind and description as stored.
std::string LineKey(const std::string& ref, const std::string& kind, const std::string& description) {
  std::string k = ref;
  k += '\x1f';
  k += kind;
  k += '\x1f';
  k += description;
  return k;
}

// A new line has no tags yet: its accepted columns will be the estimate's.
// Writing them as the recalculation would leaves it nothing to write on
// such rows; where the guess differs (a rounding column), it writes as ever.
template <typename PUT>
void PrefillAccepted(WS& sheet, const std::string* value, int acceptedRate, int acceptedCost, PUT& put) {
  if (acceptedCost < 1) return;
  const double cost = sheet.COST && sheet.COST <= vetting::kCollectionFields
                          ? vetting::QuickLeadingNumber(value[sheet.COST])
                          : 0.0;
  put(acceptedCost, vetting::QuickFormatNumber(cost));
  if (acceptedRate > 0) {
    const double qty =
        sheet.QTY && sheet.QTY <= vetting::kCollectionFields ? vetting::QuickLeadingNumber(value[sheet.QTY]) : 0;
    put(acceptedRate, vetting::QuickAcceptedRateCell(cost, qty, sheet.Parms.width[acceptedRate]));
  }
}

// A cell's number as the acceptance reads it: the leading number of a
// quantity or amount marked as changed, else the value its column shows
// (shown, when the caller has it already).
double MarkedValue(WS& sheet, int row, int column, const double* shown = nullptr) {
  // The marker is a '#' after the number: a cell of the loaded row without
  // one is its shown value, with no copy of it made.
  if (row == sheet.CurrentRow && sheet.LoadedRecord == sheet.CurrentRecord && sheet.LoadedRecord &&
      sheet.CurrentCellView(column).find('#') == std::string_view::npos)
    return shown ? *shown : sheet.CellValue(row, column);
  const std::string text = sheet.PeekCell(row, column);
  const std::string bare = vetting::WithoutChangeMarker(text);
  if (bare != text) return vetting::LeadingNumber(bare);
  return shown ? *shown : sheet.CellValue(row, column);
}

// The column totals FillSheet keeps (columns 1 to the collection's last
// that show one) from one walk over the rows, each row read once while it
// is current, and whether VETSHEET::RecalculateAccepted would change any
// row: the same reads and rules, without its reading every tag of every
// row from the file. 0 when the walk could not be made.
int TotalsAndAcceptedInOneWalk(VETSHEET& sheet, std::vector<double>& totals, bool& acceptedChanges) {
  const int columns = sheet.Parms.Columns();
  const int last = std::min(columns, vetting::kCollectionFields);
  totals.assign(static_cast<size_t>(last) + 1, 0.0);
  acceptedChanges = false;
  const int tag1 = sheet.FindColumn("TAG1");
  const int cost = sheet.AcceptedCostColumn();
  const int rate = sheet.AcceptedRateColumn();
  const bool accepting = tag1 > 0 && cost > 0;
  std::vector<std::string> tags(vetting::kMaxSubbies);
  std::vector<double> amounts(vetting::kMaxSubbies);
  const int filter = sheet.FilterActive;
  sheet.FilterActive = 0;
  int walked = 1;
  for (int r = 1; r <= sheet.Rows && walked; ++r) {
    if (!(r == 1 ? sheet.GotoRow(1) : sheet.NextRow()) || sheet.CurrentRow != r) {
      walked = 0;
      break;
    }
    double costShown = 0;
    for (int c = 1; c <= last; ++c) {
      if (!sheet.Parms.showTotals[c]) continue;
      const double v = sheet.CellValue(r, c);
      totals[static_cast<size_t>(c)] += v;
      if (c == sheet.COST) costShown = v;
    }
    if (!accepting || acceptedChanges) continue;
    // Without an accepted tag the line's accepted cost is its estimate,
    // whatever its tags say: they are only gathered when one is accepted.
    bool anyAccepted = false;
    for (int n = 0; n < vetting::kMaxSubbies && !anyAccepted; ++n) {
      const int t = tag1 + 3 * n;
      anyAccepted = t <= columns && sheet.CellPtr(t)[0] == '#' && vetting::TagIsAccepted(cells::Text(sheet, t));
    }
    if (anyAccepted) {
      for (int n = 0; n < vetting::kMaxSubbies; ++n) {
        const int t = tag1 + 3 * n;
        tags[static_cast<size_t>(n)] = t <= columns ? cells::Text(sheet, t) : std::string();
        amounts[static_cast<size_t>(n)] =
            t <= columns && vetting::TagIsAccepted(tags[static_cast<size_t>(n)]) ? MarkedValue(sheet, r, t - 1) : 0;
      }
    }
    const bool costTotalled = sheet.COST && sheet.COST <= last && sheet.Parms.showTotals[sheet.COST];
    const double estimate = sheet.COST ? MarkedValue(sheet, r, sheet.COST, costTotalled ? &costShown : nullptr) : 0;
    const double value = anyAccepted ? vetting::AcceptedCost(tags, amounts, estimate) : estimate;
    if (sheet.CurrentCellView(cost) != vetting::QuickFormatNumber(value)) acceptedChanges = true;
    if (rate > 0) {
      const double quantity = sheet.QTY ? MarkedValue(sheet, r, sheet.QTY) : 0;
      if (sheet.CurrentCellView(rate) != vetting::QuickAcceptedRateCell(value, quantity, sheet.Parms.width[rate]))
        acceptedChanges = true;
    }
  }
  sheet.FilterActive = filter;
  if (!walked) acceptedChanges = true;
  return walked;
}

}  // namespace

// ---- the generator ----

VETGEN::VETGEN(PROJECT* project) : Project(project) {
  Item1.Generator = Item2.Generator = this;
  if (!project) return;
  CollectionPrefix = vetting::CollectionPath(project->FolderText, "");
  OptionsPath = vetting::GenerateOptionsPath(project->FolderText);
}

VETGEN::~VETGEN() = default;

void VETGEN::EndRun() {
  if (Waiting) {
    Services().EndWait();
    Waiting = 0;
  }
  if (Project) Project->Lock(3);
}

void VETGEN::ReportError(const std::string& section, int line, const std::string& message) {
  FILE* f = std::fopen(plat::HostPath(ErrorReportName).c_str(), "ab");
  if (f) {
    std::fprintf(f, "%s,%d,%s\n", section.c_str(), line, message.c_str());
    std::fclose(f);
  }
  ++ErrorCount;
}

void VETGEN::SetBillItem(VETITEM& item, const std::string& description, const std::string& ref,
                         const std::string& scde, const std::string& unit, double quantity, const VETITEM* earlier) {
  item.Description = vetting::CutText(description, 255);
  item.BQREF = vetting::CutText(ref, 30);
  item.SCDE = vetting::CutText(scde, 30);
  item.Unit = vetting::CutText(unit, 20);
  item.Quantity = quantity;
  if (earlier && item.SCDE.empty()) item.SCDE = earlier->SCDE;
  item.HeaderWritten.assign(CodeList.size() + 1, 0);
  item.Item = nullptr;
  item.Active = 1;
}

int VETGEN::CodePosition(const std::string& code) const {
  if (code.empty()) return 0;
  auto it = CodeIndex.find(code);
  return it == CodeIndex.end() ? 0 : it->second;
}

void VETGEN::AppendLine(const std::string& code, const std::string& line) {
  std::string& pending = Pending[code];
  pending += line;
  EndLine(code, pending);
}

void VETGEN::EndLine(const std::string& code, std::string& pending) {
  pending += '\n';
  // Large sections are written out as they go, not held whole.
  if (pending.size() > SpillAbove) {
    WriteCollection(code, pending);
    pending.clear();
  }
}

void VETGEN::WriteCollection(const std::string& code, const std::string& lines) {
  Spilled.insert(code);
  const std::string host = plat::HostPath(CollectionPrefix + code);
  if (StaleCollections.erase(code)) {
    // Written over from the start and cut to length, never emptied first:
    // an emptied file is pushed to the disk at close.
    const int fd = ::open(host.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      bool ok = true;
      for (size_t done = 0; ok && done < lines.size();) {
        const ssize_t put = ::write(fd, lines.data() + done, lines.size() - done);
        if (put < 0 && errno == EINTR) continue;
        ok = put > 0;
        if (ok) done += static_cast<size_t>(put);
      }
      if (ok) ok = ::ftruncate(fd, static_cast<off_t>(lines.size())) == 0;
      ::close(fd);
      if (ok) return;
    }
    // Whatever stopped the write over, the old text must not stay.
    plat::DeleteFile(CollectionPrefix + code);
  }
  FILE* f = std::fopen(host.c_str(), "ab");
  if (f) {
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
  }
}

void VETGEN::FlushCollections() {
  for (auto& [code, lines] : Pending) {
    if (lines.empty()) continue;
    WriteCollection(code, lines);
    lines.clear();
  }
  DropStaleCollections();
}

void VETGEN::PrepareCollections() {
  StaleCollections.clear();
  const std::string_view prefix = "Collection.";
  const std::string folder = CollectionPrefix.substr(0, CollectionPrefix.size() - prefix.size());
  std::vector<plat::FolderEntry> entries;
  plat::ListFolder(folder, "Collection.*", &entries);
  for (const auto& e : entries) {
    if (e.isFolder && !e.isLink) continue;
    // Only a plain file named exactly for a package is kept: a link would be
    // written through, and a name differing in case would keep its old spelling.
    if (!e.isLink && e.name.size() > prefix.size() && e.name.compare(0, prefix.size(), prefix) == 0) {
      const std::string code = e.name.substr(prefix.size());
      if (CodeIndex.count(code)) {
        struct stat st;
        if (::lstat(plat::HostPath(CollectionPrefix + code).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          StaleCollections.insert(code);
          continue;
        }
      }
    }
    FrameHooks().YieldToUser();
    plat::DeleteFile(folder + e.name);
  }
}

void VETGEN::DropStaleCollections() {
  for (const std::string& code : StaleCollections) plat::DeleteFile(CollectionPrefix + code);
  StaleCollections.clear();
}

void VETGEN::BuildCodeList() {
  CodeList.clear();
  CodeIndex.clear();
  SCLIST list(Project);
  if (list.ParmsFailed || !list.DataFileExists() || !list.Open(RF_READ)) return;
  for (int r = 1; r <= list.Rows; ++r) {
    std::string code = list.PeekCell(r, 1);
    CodeList.push_back(code);
    if (!code.empty() && !CodeIndex.count(code)) CodeIndex[code] = static_cast<int>(CodeList.size());
  }
  list.Close();
}

int VETGEN::CheckDuplicates() {
  for (const std::string& code : CodeList)
    if (vetting::CodeNamesNoFile(code)) {
      Services().ShowError(plat::FormatCString("Package Code '%s',cannot name a Vetting Sheet file",
                                               vetting::CutText(code, 50).c_str()));
      return 0;
    }
  std::string duplicates = vetting::DuplicateCodes(CodeList);
  if (duplicates.empty()) return 1;
  if (duplicates.size() > 50) duplicates.resize(50);
  Services().ShowError(
      plat::FormatCString("The following duplicate Package,Codes prevent continuing,'%s'", duplicates.c_str()));
  return 0;
}

int VETGEN::Generate() {
  VETGENUI& ui = VetGenUi();
  if (!Project) return 0;
  // The estimate must not change under the run.
  if (!Project->Lock(1)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  plat::DeleteFile(ErrorReportName);
  ErrorCount = 0;
  NotRebuilt.clear();
  Built.clear();
  // Overwrite deletes the old sheets only once everything is collected
  // and the sheets are about to be written: a cancel, an error or a STOP
  // before then leaves them as they were.
  Action = 1;
  if (Project->SheetsExist) {
    const int choice = ui.ChooseAction("Vetting Sheets already exist,Choose an Action",
                                       "Overwrite ALL Sheets,Update All Sheets,Abort");
    if (choice != 1 && choice != 2) {
      EndRun();
      return 0;
    }
    Action = choice;
  }
  const std::string vettingFolder = Project->VettingFolder;
  // A first run and every Overwrite ask, starting from the defaults.
  if (Action == 1 || !FileExists(OptionsPath.c_str())) {
    Options = vetting::VETGENOPTIONS();
    if (!ui.AskOptions(Options)) {
      EndRun();
      return 0;
    }
    plat::CreateFolder(vettingFolder);
    vetting::WriteOptionsFile(OptionsPath, Options);
  } else {
    vetting::ReadOptionsFile(OptionsPath, &Options);
  }
  ui.CloseSheets(*Project);
  if (!FileExists(vettingFolder.c_str())) plat::CreateFolder(vettingFolder);
  Project->SheetsExist = 1;
  // The code list is read now that no window holds the list open.
  {
    SCLIST list(Project);
    if (!list.DataFileExists()) {
      DeleteFiles("Collection.*", vettingFolder.c_str());
      Services().ShowError("Enter the List of Subcontracts first");
      EndRun();
      return 0;
    }
  }
  BuildCodeList();
  if (!CheckDuplicates()) {
    DeleteFiles("Collection.*", vettingFolder.c_str());
    EndRun();
    return 0;
  }
  PrepareCollections();
  // A flag left by an earlier read must not fail this run.
  Project->MisformedItems = 0;
  RefsSeen.clear();
  Library = Project->Resources;
  if (Library) Library->RebuildCodeTable(0);
  Components.clear();
  UnitBreakdowns.clear();
  Consolidated.clear();
  Spilled.clear();
  CodeSet.clear();
  // Held open through the collection: composites are broken down item by item.
  const int libraryOpen = Library && Library->Open(RF_READ);
  Services().BeginWait();
  Waiting = 1;
  Services().StatusLine(1, "Generating Vetting Sheets");
  Services().StatusLine(2, "Collecting Data");
  GrandTotal = 0;
  const int collected = Collect();
  // A run that goes on consolidates each package's lines where they are
  // (ConsolidateAll); one that ends here leaves them in their files.
  if (!collected || ErrorCount) FlushCollections();
  if (libraryOpen) Library->Close();
  if (!collected) {
    EndRun();
    return 0;
  }
  Services().EndWait();
  Waiting = 0;
  ui.InformSep(plat::FormatCString("Total amount (including UNVETTED '*' items)|put to vetting sheets = %s",
                                   FormatDoubleWithCommas(GrandTotal, 0))
                   .c_str(),
               '|');
  // Coding errors: printed, and nothing consolidated or written.
  if (ErrorCount) {
    Services().Inform("Errors have been encountered.,These will be printed and the process,terminated");
    ui.PrintErrors(*Project, ErrorReportName.c_str());
    EndRun();
    return 0;
  }
  ConsolidateAll();
  Services().StatusLine(2, "Creating Vetting Sheets:");
  Services().BeginWait();
  Waiting = 1;
  const int complete = CreateSheets();
  Services().EndWait();
  Waiting = 0;
  if (!complete || !NotRebuilt.empty()) {
    std::string list;
    for (const std::string& code : NotRebuilt) list += (list.empty() ? "" : " ") + code;
    if (list.size() > 60) list = list.substr(0, 57) + "...";
    Services().ShowError(
        plat::FormatCString("Generation of Vetting Sheets incomplete,Not rebuilt: %s", list.c_str()));
    EndRun();
    return 0;
  }
  // Locked against changes to the estimate, closed and opened again.
  Project->Locked = 0;
  PROJECT* project = Project;
  Project = nullptr;
  ui.ToggleLock(*project);
  Services().Inform(kGenerationComplete);
  return 1;
}

int VETGEN::Collect() {
  const int sections = Project->SectionCount();
  for (int s = 1; s <= sections; ++s) {
    Services().Yield();
    if (Services().AbortRequested()) return 0;
    // The lines go to their files when the collection ends, stopped or not
    // (Generate flushes), or as a package's lines pass 1 MB.
    if (!CollectSection(s)) return 0;
  }
  return 1;
}

int VETGEN::CollectSection(int s) {
  if (!Project->SectionFileExists(s)) return 1;
  EWS sheet(Project, -1, s);
  if (!sheet.DataFileExists()) return 1;
  Section = s;
  SectionCode = Project->SectionCode(s);
  const std::string name = Project->SectionName(s);
  Services().StatusLine(4, name);
  if (sheet.ParmsFailed || !sheet.Open(RF_READ)) {
    sheet.ShowUnavailable();
    // A sheet built without this section's items would be short of them.
    ReportError(SectionCode, 0, "Section worksheet could not be read");
    return 1;
  }
  Distributed = 0;
  const double total = sheet.COST ? sheet.ColumnTotal(sheet.COST) : 0;
  Item1.Active = Item2.Active = 0;
  Item1.Item = Item2.Item = nullptr;
  // The code list cannot change while the run collects: its set is made
  // once, for the first section.
  if (CodeSet.size() != CodeIndex.size()) {
    CodeSet.clear();
    for (const auto& [code, position] : CodeIndex) CodeSet.insert(code);
  }
  const std::set<std::string>& codes = CodeSet;
  bool stopped = false;
  // Generation reads no item's resource use: clearing it for every item
  // would cost more than the rest of the read.
  BQITEM item(Project, &sheet, BQITEM::WITHOUTRESOURCEUSE{});
  item.NextLine = 1;
  while (item.ReadNext()) {
    Services().Yield();
    if (Services().AbortRequested()) {
      Distributed = total;
      stopped = true;
      break;
    }
    vetting::ITEMFACTS facts;
    facts.F = item.FText;
    if (StartsWith(facts.F, '0')) continue;
    const std::string first = item.LineCount > 0 ? item.Lines[0] : "";
    SetBillItem(Item1, first, item.Reference, item.Scde, item.Unit, item.Quantity, nullptr);
    Item1.Item = &item;
    Item2.Active = 0;
    UnitLine = item.AmountLine;
    VetGenUi().ShowItemRow(item.GetFirstLine());
    facts.Ref = item.Reference;
    facts.Scde = item.Scde;
    facts.Unit = item.Unit;
    facts.HasUnitLine = item.AmountLine != 0;
    facts.Quantity = item.Quantity;
    facts.Cost = item.Amount;
    if (item.AmountLine) {
      // As the reader kept them: the row is no longer the loaded one.
      if (sheet.RATE) facts.RateText = item.AmountLineRate;
      if (sheet.COST) facts.CostText = item.AmountLineCost;
    }
    const vetting::ITEMDECISION d = vetting::DecideItem(facts, Options, RefsSeen, codes);
    switch (d.Action) {
      case vetting::ITEMACTION::kSkip:
        break;
      case vetting::ITEMACTION::kUnvetted:
        Distributed += item.Amount;
        break;
      case vetting::ITEMACTION::kError:
        ReportError(SectionCode, item.GetFirstLine(), d.Error);
        break;
      case vetting::ITEMACTION::kDirect: {
        const std::string code = Item1.SCDE;
        const std::string quantity = Number(item.Quantity), rate = Number(item.Rate), cost = Number(item.Amount);
        AppendLineWith(code, [&](std::string& out) {
          vetting::AppendBillItemText(out, item.Reference, first, item.Unit, quantity, rate, cost);
        });
        if (Options.AllDescriptionLines) {
          for (int l = 1; l < item.LineCount; ++l)
            AppendLine(code, vetting::DescriptionLine(item.Reference, item.Lines[l]).Text());
          AppendLine(code, vetting::SeparatorLine().Text());
        }
        Distributed += item.Amount;
        break;
      }
      case vetting::ITEMACTION::kRateWorkup:
        ChainName = first.empty() ? facts.Ref : first;
        DistributeWorkup(sheet, facts.RateText, item.Quantity, item.Reference, "");
        break;
      case vetting::ITEMACTION::kCostWorkup:
        ChainName = first.empty() ? facts.Ref : first;
        DistributeWorkup(sheet, facts.CostText, 1.0, item.Reference, "");
        break;
    }
    Item1.Item = nullptr;
  }
  Item1.Active = Item2.Active = 0;
  // The workup sheets kept for this section go before it does.
  WorkupSheets.clear();
  GrandTotal += Distributed;
  if (stopped) {
    sheet.Close();
    return 0;
  }
  if (vetting::OutsideTolerance(total, Distributed)) {
    if (Project->MisformedItems) {
      ReportError(SectionCode, sheet.Rows, "Misformed Bill Items Exist");
      Project->MisformedItems = 0;
    }
    ReportError(SectionCode, sheet.Rows,
                plat::FormatCString("Element '%s - %s',Totals '%.0f',but '%.0f' distributed", SectionCode.c_str(),
                                    name.c_str(), total, Distributed));
  }
  sheet.Close();
  return 1;
}

void VETGEN::ConsolidateAll() {
  const std::string temp = vetting::CollectionTempPath(Project->FolderText);
  std::vector<std::string> codes;  // each listed code once, in the list's order
  {
    std::set<std::string> seen;
    for (const std::string& code : CodeList)
      if (!code.empty() && seen.insert(code).second) codes.push_back(code);
  }
  // Codes that differ only in case share one file, consolidated once for
  // each of them in turn: the order of the file's writes decides its text,
  // so such a list goes the whole way through the files.
  bool shared = false;
  for (size_t i = 0; i < codes.size() && !shared; ++i)
    for (size_t j = i + 1; j < codes.size() && !shared; ++j) shared = plat::NamesEqualNoCase(codes[i], codes[j]);
  if (shared) {
    FlushCollections();
    ConsolidateFiles(codes, temp);
    return;
  }
  // Lines sent to a code outside the list (the rules send none) go to their
  // files as ever.
  for (auto& [code, lines] : Pending)
    if (!lines.empty() && !CodeIndex.count(code)) {
      WriteCollection(code, lines);
      lines.clear();
    }
  // Each package's collection as its file would hold it after the flush:
  // the lines in memory, or, for one whose lines began to go to its file,
  // the file with the rest appended.
  struct JOB {
    std::string FromFile;
    std::string_view Input;
    bool Exists = false;
    std::string Text;
    vetting::FIELDTEXTS Fields;
  };
  std::vector<JOB> jobs(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    JOB& job = jobs[i];
    auto pending = Pending.find(codes[i]);
    if (Spilled.count(codes[i])) {
      if (pending != Pending.end() && !pending->second.empty()) {
        WriteCollection(codes[i], pending->second);
        pending->second.clear();
      }
      job.Exists = vetting::ReadCollectionFile(CollectionPrefix + codes[i], &job.FromFile);
      job.Input = job.FromFile;
    } else if (pending != Pending.end() && !pending->second.empty()) {
      job.Input = pending->second;
      job.Exists = true;
    }
  }
  // A package's text depends on its own lines alone, and consolidating
  // touches nothing shared (plain strings in, plain strings out): a few
  // threads share the packages. Files are written by this thread alone, and
  // every thread is joined before the sheets are filled.
  size_t bytes = 0;
  for (const JOB& job : jobs) bytes += job.Input.size();
  unsigned threads = ConsolidationThreads;
  if (!threads)
    threads = static_cast<unsigned>(std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()),
                                                      std::max<size_t>(1, bytes / (256u << 10))}));
  // The working copy ends holding the last package's text, as when each
  // package's text passed through it in turn; it is written first, so that
  // if it cannot be, the files are consolidated one by one as before (which
  // decides) with none of them written yet. Each package's file is then
  // written as soon as its text is made.
  bool tempWritten = true;
  EachOnThreads(
      jobs.size(), threads,
      [&](size_t i) {
        JOB& job = jobs[i];
        job.Text = vetting::ConsolidateText(job.Input, job.Exists, &job.Fields);
      },
      [&](size_t step, size_t i) {
        JOB& job = jobs[i];
        if (step == 0) return tempWritten = vetting::WriteCollectionFile(temp, job.Text);
        const std::string path = CollectionPrefix + codes[i];
        // The first write of this run to an old file of this package: over it.
        StaleCollections.erase(codes[i]);
        const bool written = vetting::WriteCollectionFile(path, job.Text);
        const std::string host = plat::HostPath(path);
        if (!written) {
          // The file then holds the package's lines unconsolidated, as when
          // its rewrite fails after the flush; the sheet is filled from it.
          plat::DeleteFile(path);
          if (job.Exists) vetting::WriteCollectionFile(path, job.Input);
          Consolidated.erase(host);
          return true;
        }
        CONSOLIDATED held;
        held.UseFields = job.Fields.ReadAsWritten();
        if (held.UseFields) held.Fields = std::move(job.Fields);
        else held.Text = std::move(job.Text);
        Consolidated[host] = std::move(held);
        return true;
      });
  if (!tempWritten) {
    FlushCollections();
    ConsolidateFiles(codes, temp);
    return;
  }
  // Every listed package's file is written: an old file of none is left.
  DropStaleCollections();
  for (auto& [code, lines] : Pending) std::string().swap(lines);
}

void VETGEN::ConsolidateFiles(const std::vector<std::string>& codes, const std::string& temp) {
  for (const std::string& code : codes) {
    const std::string path = CollectionPrefix + code;
    CONSOLIDATED held;
    const bool consolidated = vetting::ConsolidateCollectionFile(path, temp, &held.Text, &held.Fields);
    // Codes that differ only in case share one file: the last text wins, as
    // it does in the file.
    const std::string host = plat::HostPath(path);
    if (!consolidated) {
      Consolidated.erase(host);
      continue;
    }
    held.UseFields = held.Fields.ReadAsWritten();
    if (held.UseFields) held.Text = std::string();
    else held.Fields = vetting::FIELDTEXTS();
    Consolidated[host] = std::move(held);
  }
}

// Overwrite: the files of the Vetting folder that are neither this run's
// options and collection files nor a sheet still to be built go now; each
// package's own old sheet goes just before its new one is written.
void VETGEN::DeleteOldSheets() {
  std::vector<plat::FolderEntry> entries;
  const std::string folder = Project->VettingFolder;
  if (!plat::ListFolder(folder, "*", &entries)) return;
  std::set<std::string> kept;
  for (const std::string& code : CodeList)
    if (!code.empty()) kept.insert(UpperText(std::string(Project->JobCodeText) + "." + code));
  for (const plat::FolderEntry& e : entries) {
    if (e.isFolder) continue;
    const std::string upper = UpperText(e.name);
    if (upper.rfind("COLLECTION.", 0) == 0 || upper == "GENERATE OPTIONS" || kept.count(upper)) continue;
    plat::DeleteFile(folder + e.name);
  }
}

int VETGEN::CreateSheets() {
  if (Action == 1) DeleteOldSheets();
  SCLIST list(Project);
  if (list.ParmsFailed || !list.Open(RF_READ)) return 1;
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 1; r <= list.Rows; ++r) rows.push_back({list.PeekCell(r, 1), list.PeekCell(r, 2)});
  list.Close();
  std::set<std::string> done;
  for (size_t i = 0; i < rows.size(); ++i) {
    Services().Yield();
    if (Services().AbortRequested()) {
      for (size_t j = i; j < rows.size(); ++j)
        if (!rows[j].first.empty() && !done.count(rows[j].first)) NotRebuilt.push_back(rows[j].first);
      return 0;
    }
    const std::string& code = rows[i].first;
    if (code.empty() || !done.insert(code).second) continue;
    Services().StatusLine(4, rows[i].second);
    FillSheet(code);
  }
  return 1;
}

// One package's sheet from its consolidated collection file. Rows are
// matched on the whole texts of reference, kind and description as the
// sheet stores them, each row at most once, so that an Update writes the
// estimate's columns exactly as an Overwrite would and never grows the
// sheet when nothing changed; a line without a row of its keys is added.
void VETGEN::FillSheet(const std::string& code) {
  VETSHEET sheet(Project, code);
  if (sheet.ParmsFailed) return;
  const bool update = Action == 2 && sheet.DataFileExists();
  // A sheet made afresh is written under a name no sheet can have and
  // renamed over the old one at the end: a failed write keeps the old sheet.
  const std::string finalName = sheet.DataFileName;
  std::string freshName;
  if (!update) {
    const size_t slash = finalName.find_last_of("/\\");
    freshName = finalName.substr(0, slash + 1) + "~" + finalName.substr(slash + 1);
    plat::DeleteFile(freshName);
    std::snprintf(sheet.DataFileName, sizeof sheet.DataFileName, "%s", freshName.c_str());
  }
  // The sheets are the run's own output: a locked estimate does not lock them.
  sheet.ReadOnly = 0;
  if (!sheet.Open(RF_UPDATE)) {
    sheet.ShowFileInUse();
    NotRebuilt.push_back(code);
    return;
  }
  const int columns = sheet.Parms.Columns();
  const int acceptedRate = sheet.FindColumn(" RATE"), acceptedCost = sheet.FindColumn(" COST");
  const int keptRow = sheet.CurrentRow, keptColumn = sheet.CurrentColumn;
  // Cells are filled into a row's buffer image: the sheet's own for a row
  // in the file, a staged one for a row still to be appended.
  std::vector<size_t> offset(static_cast<size_t>(columns) + 1, 0);
  for (int c = 1; c <= columns; ++c)
    offset[static_cast<size_t>(c)] = static_cast<size_t>(sheet.CellPtr(c) - sheet.Buffer.data());
  auto putCellInto = [&](char* row, int c, const std::string& text) {
    if (c < 1 || c > columns) return;
    // Cut to the width, with no double quote (the file holds none).
    const int w = sheet.Parms.width[c];
    const size_t n = std::min(text.size(), static_cast<size_t>(w > 0 ? w - 1 : 0));
    char* cell = row + offset[static_cast<size_t>(c)];
    std::memcpy(cell, text.data(), n);
    std::replace(cell, cell + n, '"', '\'');
    cell[n] = 0;
  };
  auto putCell = [&](int c, const std::string& text) { putCellInto(sheet.Buffer.data(), c, text); };
  // New rows wait here and go to the file together, in their order, before
  // any row already in the file is written again.
  const size_t rowBytes = static_cast<size_t>(sheet.Parms.recordLength);
  std::vector<char> staged;
  bool appendFailed = false;
  auto appendStaged = [&] {
    if (staged.empty() || appendFailed) return !appendFailed;
    if (!sheet.AppendRows(staged)) appendFailed = true;
    staged.clear();
    return !appendFailed;
  };
  std::map<std::string, std::deque<int>> rowsOfKey;
  // A sheet that is one empty row (opened after its file had gone) has
  // nothing to keep: its row takes the first line, as a fresh sheet's does.
  bool emptySheet = false;
  if (update && sheet.Rows <= 1 && sheet.GotoRow(1)) {
    emptySheet = true;
    for (int c = 1; c <= columns && emptySheet; ++c) emptySheet = cells::Text(sheet, c).empty();
  }
  if (update && !emptySheet) {
    for (int r = 1; r <= sheet.Rows; ++r) {
      if (!(r == 1 ? sheet.GotoRow(1) : sheet.NextRow()) || sheet.CurrentRow != r) break;
      for (int c : {static_cast<int>(sheet.RATE), static_cast<int>(sheet.COST), acceptedRate, acceptedCost})
        if (c > 0) putCell(c, "");
      sheet.Modified = 1;
      sheet.WriteRecord();
      rowsOfKey[LineKey(cells::Text(sheet, 1), columns >= 2 ? cells::Text(sheet, 2) : "",
                        columns >= 5 ? cells::Text(sheet, 5) : "")]
          .push_back(r);
    }
    if (sheet.COST) sheet.SetColumnTotal(sheet.COST, 0.0);
    if (acceptedCost > 0) sheet.SetColumnTotal(acceptedCost, 0.0);
  }
  // A value as the sheet's column stores it.
  // In one pass: upper case (which makes no blank, comma or quote), blanks
  // and commas out, quotes to apostrophes, cut to the width.
  auto storedInto = [&](int c, std::string_view v, std::string& out) {
    if (c < 1 || c > columns) {
      out.assign(v);
      return;
    }
    const bool upper = sheet.Parms.upperCase[c] == 1, noBlanks = sheet.Parms.allowSpaces[c] == 0;
    const int as = sheet.Parms.formatAs[c];
    const bool noCommas = as == 1 || as == 2 || as == 3 || as > 4;
    const int w = sheet.Parms.width[c];
    const size_t room = w > 0 ? static_cast<size_t>(w - 1) : 0;
    out.clear();
    for (char ch : v) {
      if (upper) ch = UpperChar(ch);
      if ((noBlanks && ch == ' ') || (noCommas && ch == ',')) continue;
      if (out.size() == room) break;
      out.push_back(ch == '"' ? '\'' : ch);
    }
  };
  const std::string path = CollectionPrefix + code;
  const std::string host = plat::HostPath(path);
  std::string text;
  vetting::FIELDTEXTS fieldTexts;
  bool haveText = false, haveFields = false;
  if (auto held = Consolidated.find(host); held != Consolidated.end()) {
    text = std::move(held->second.Text);
    fieldTexts = std::move(held->second.Fields);
    haveFields = held->second.UseFields;
    Consolidated.erase(held);
    haveText = true;
  } else if (FILE* f = std::fopen(host.c_str(), "rb")) {
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    std::fclose(f);
    haveText = true;
  }
  if (haveText) {
    // Room for the rows to come, so that staging them never moves the rest.
    const size_t lines =
        haveFields ? fieldTexts.Lines() : static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    staged.reserve(std::min(lines * rowBytes, (4u << 20) + rowBytes));
    // A fresh sheet's one empty row takes the first line.
    bool freshRow = (!update && sheet.Rows <= 1) || emptySheet;
    // Each line's fields: as consolidation recorded them when it could,
    // else read from the text as the file holds it.
    size_t at = 0, fieldLine = 0;
    std::string value[vetting::kCollectionFields + 1];
    auto nextLine = [&] {
      if (haveFields) {
        if (fieldLine >= fieldTexts.Lines()) return false;
        for (int k = 1; k <= vetting::kCollectionFields; ++k) storedInto(k, fieldTexts.Field(fieldLine, k - 1), value[k]);
        ++fieldLine;
        return true;
      }
      if (at >= text.size()) return false;
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string_view raw(text.data() + at, end - at);
      at = end + 1;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      vetting::COLLECTIONLINE line = vetting::COLLECTIONLINE::Parse(raw);
      for (int k = 1; k <= vetting::kCollectionFields; ++k) storedInto(k, line.Field[k - 1].Text, value[k]);
      return true;
    };
    while (nextLine()) {
      int row = 0;
      if (update) {
        auto it = rowsOfKey.find(LineKey(value[1], value[2], value[5]));
        if (it != rowsOfKey.end() && !it->second.empty()) {
          row = it->second.front();
          it->second.pop_front();
        }
      }
      if (row) {
        if (!appendStaged()) break;
        sheet.GotoRow(row);
        // A changed quantity is marked for the surveyor.
        if (sheet.QTY && sheet.QTY <= vetting::kCollectionFields) {
          const std::string old = cells::Text(sheet, sheet.QTY);
          std::string now = value[sheet.QTY];
          if (now != old && now + "#" != old) value[sheet.QTY] = now + "#";
          else value[sheet.QTY] = old;
        }
      } else if (freshRow) {
        sheet.GotoRow(1);
        freshRow = false;
        for (int k = 1; k <= vetting::kCollectionFields && k <= columns; ++k) putCell(k, value[k]);
        PrefillAccepted(sheet, value, acceptedRate, acceptedCost, putCell);
        sheet.Modified = 1;
        sheet.WriteRecord();
        continue;
      } else {
        // A new row is written once, by the append.
        staged.resize(staged.size() + rowBytes, 0);
        char* image = staged.data() + staged.size() - rowBytes;
        auto put = [&](int c, const std::string& text) { putCellInto(image, c, text); };
        for (int k = 1; k <= vetting::kCollectionFields && k <= columns; ++k) put(k, value[k]);
        PrefillAccepted(sheet, value, acceptedRate, acceptedCost, put);
        if (staged.size() >= (4u << 20) && !appendStaged()) break;
        continue;
      }
      for (int k = 1; k <= vetting::kCollectionFields && k <= columns; ++k) putCell(k, value[k]);
      sheet.Modified = 1;
      sheet.WriteRecord();
    }
    appendStaged();
  }
  // The rows go to the disk while the totals are made; the close then
  // waits only for the header.
  sheet.StartWriteback();
  std::vector<double> totals;
  bool acceptedChanges = true;
  if (TotalsAndAcceptedInOneWalk(sheet, totals, acceptedChanges)) {
    for (size_t c = 1; c < totals.size(); ++c)
      if (sheet.Parms.showTotals[c]) sheet.SetColumnTotal(static_cast<int>(c), totals[c]);
  } else {
    for (int c = 1; c <= vetting::kCollectionFields && c <= columns; ++c)
      if (sheet.Parms.showTotals[c]) sheet.RecomputeColumnTotal(c);
  }
  // New lines were written as the recalculation would write them; it runs
  // where they (or kept lines of an Update) differ.
  if (acceptedChanges) sheet.RecalculateAccepted();
  sheet.GotoRow(std::max(1, std::min(keptRow, sheet.Rows)));
  sheet.CurrentColumn = keptColumn;
  sheet.WriteHeader();
  sheet.Close();
  if (!update && !plat::RenameFile(freshName, finalName)) {
    plat::DeleteFile(freshName);
    NotRebuilt.push_back(code);
    return;
  }
  Built.push_back(code);
}

int GenerateVettingSheets(PROJECT* project) {
  if (!project) return 0;
  VETGEN generator(project);
  return generator.Generate();
}
