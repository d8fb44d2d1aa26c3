// Generation of vetting sheets: the run from the lock to the reopened
// project, the collection of every section's bill items, the error report,
// consolidation and the import of each package's lines into its sheet.
#include "vetting/vetgen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <thread>

#include "base/frame_hooks.h"
#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "vetting/collection.h"
#include "vetting/sheet_finisher.h"
#include "vetting/tagging.h"
#include "vetting/vetgen_rules.h"
#include "vetting/vetgen_text.h"
#include "vetting/vetgen_threads.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"
#include "worksheet/staged_values.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

namespace {

std::string Number(double v) { return vetting::QuickFormatNumber(v); }

bool StartsWith(std::string_view s, char c) { return !s.empty() && s[0] == c; }

// The sheet's key of a line: reference, kind and description as stored.
std::string LineKey(std::string_view ref, std::string_view kind, std::string_view description) {
  std::string k(ref);
  k += '\x1f';
  k += kind;
  k += '\x1f';
  k += description;
  return k;
}

// What PrefillAccepted wrote: the numbers it made the texts from, and
// whether each text went into its cell whole.
struct PREFILL {
  bool Made = false;
  double Cost = 0, Quantity = 0;
  bool CostWhole = false, RateWhole = false;
};

// A new line has no tags yet: its accepted columns will be the estimate's.
// Writing them as the recalculation would leaves it nothing to write on
// such rows; where the guess differs (a rounding column), it writes as ever.
template <typename PUT>
PREFILL PrefillAccepted(WS& sheet, const std::string_view* value, int acceptedRate, int acceptedCost, PUT& put) {
  PREFILL made;
  if (acceptedCost < 1) return made;
  made.Made = true;
  made.Cost = sheet.COST && sheet.COST <= vetting::kCollectionFields ? vetting::QuickLeadingNumber(value[sheet.COST])
                                                                     : 0.0;
  made.CostWhole = put(acceptedCost, vetting::QuickFormatNumber(made.Cost));
  if (acceptedRate > 0) {
    made.Quantity =
        sheet.QTY && sheet.QTY <= vetting::kCollectionFields ? vetting::QuickLeadingNumber(value[sheet.QTY]) : 0;
    made.RateWhole =
        put(acceptedRate, vetting::QuickAcceptedRateCell(made.Cost, made.Quantity, sheet.Parms.width[acceptedRate]));
  }
  return made;
}

bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A cell's number as the acceptance reads it, from its text: the leading
// number of a quantity or amount marked as changed, else the value its
// column shows (shown()).
template <typename SHOWN>
double MarkedValueOf(std::string_view text, SHOWN&& shown) {
  // The marker is a '#' after the number.
  if (text.find('#') == std::string_view::npos) return shown();
  const std::string bare = vetting::WithoutChangeMarker(text);
  if (bare != text) return vetting::LeadingNumber(bare);
  return shown();
}

// MarkedValueOf a cell of the sheet (shown, when the caller has it already).
double MarkedValue(WS& sheet, int row, int column, const double* shown = nullptr) {
  auto value = [&] { return shown ? *shown : sheet.CellValue(row, column); };
  // A cell of the loaded row is read in place, with no copy of it made.
  if (row == sheet.CurrentRow && sheet.LoadedRecord == sheet.CurrentRecord && sheet.LoadedRecord)
    return MarkedValueOf(sheet.CurrentCellView(column), value);
  return MarkedValueOf(sheet.PeekCell(row, column), value);
}

// The rows a sheet's totals and accepted check read: columns 1 to the
// collection's last that show a total, the tag and accepted columns.
struct TOTALLED {
  explicit TOTALLED(VETSHEET& sheet)
      : Columns(sheet.Parms.Columns()),
        Last(std::min(Columns, vetting::kCollectionFields)),
        Tag1(sheet.FindColumn("TAG1")),
        Cost(sheet.AcceptedCostColumn()),
        Rate(sheet.AcceptedRateColumn()),
        Accepting(Tag1 > 0 && Cost > 0),
        CostTotalled(sheet.COST && sheet.COST <= Last && sheet.Parms.showTotals[sheet.COST]) {
    for (int c = 1; c <= Last; ++c)
      if (sheet.Parms.showTotals[c]) Shown.push_back(c);
    for (int n = 0; n < vetting::kMaxSubbies && Tag1 > 0; ++n) {
      const int tag = Tag1 + 3 * n;
      if (tag > Columns) break;
      Tags.push_back({tag, static_cast<size_t>(sheet.CellPtr(tag) - sheet.Buffer().data())});
    }
  }
  const int Columns, Last, Tag1, Cost, Rate;
  const bool Accepting, CostTotalled;
  std::vector<int> Shown;  // the columns totalled, in order
  std::vector<std::pair<int, size_t>> Tags;  // each tag column and where its cell starts in a row
};

// The column totals FillSheet keeps, added to from one walk over rows first
// to last, each row read once while it is current, and whether
// VETSHEET::RecalculateAccepted would change any of them (once set, the rest
// are not checked): the same reads and rules, without its reading every
// tag of every row from the file. 0 when the walk could not be made.
int TotalsAndAcceptedInOneWalk(VETSHEET& sheet, const TOTALLED& t, int first, int last, std::vector<double>& totals,
                               bool& acceptedChanges) {
  const int columns = t.Columns;
  std::vector<std::string> tags(vetting::kMaxSubbies);
  std::vector<double> amounts(vetting::kMaxSubbies);
  const int filter = sheet.FilterActive;
  sheet.FilterActive = 0;
  int walked = 1;
  for (int r = first; r <= last && walked; ++r) {
    if (!(r == first ? sheet.GotoRow(r) : sheet.NextRow()) || sheet.CurrentRow != r) {
      walked = 0;
      break;
    }
    double costShown = 0;
    for (int c : t.Shown) {
      const double v = sheet.CellValue(r, c);
      totals[static_cast<size_t>(c)] += v;
      if (c == sheet.COST) costShown = v;
    }
    if (!t.Accepting || acceptedChanges) continue;
    // Without an accepted tag the line's accepted cost is its estimate,
    // whatever its tags say: they are only gathered when one is accepted.
    bool anyAccepted = false;
    for (int n = 0; n < vetting::kMaxSubbies && !anyAccepted; ++n) {
      const int tag = t.Tag1 + 3 * n;
      anyAccepted = tag <= columns && sheet.CellPtr(tag)[0] == '#' && vetting::TagIsAccepted(cells::Text(sheet, tag));
    }
    if (anyAccepted) {
      for (int n = 0; n < vetting::kMaxSubbies; ++n) {
        const int tag = t.Tag1 + 3 * n;
        tags[static_cast<size_t>(n)] = tag <= columns ? cells::Text(sheet, tag) : std::string();
        amounts[static_cast<size_t>(n)] = tag <= columns && vetting::TagIsAccepted(tags[static_cast<size_t>(n)])
                                              ? MarkedValue(sheet, r, tag - 1)
                                              : 0;
      }
    }
    const double estimate = sheet.COST ? MarkedValue(sheet, r, sheet.COST, t.CostTotalled ? &costShown : nullptr) : 0;
    const double value = anyAccepted ? vetting::AcceptedCost(tags, amounts, estimate) : estimate;
    if (sheet.CurrentCellView(t.Cost) != vetting::QuickFormatNumber(value)) acceptedChanges = true;
    if (t.Rate > 0) {
      const double quantity = sheet.QTY ? MarkedValue(sheet, r, sheet.QTY) : 0;
      if (sheet.CurrentCellView(t.Rate) != vetting::QuickAcceptedRateCell(value, quantity, sheet.Parms.width[t.Rate]))
        acceptedChanges = true;
    }
  }
  sheet.FilterActive = filter;
  return walked;
}

// What the walk would find in the rows a fill adds, learnt from each row's
// image as it is made: the shown values of the totalled columns, row by row,
// and whether the accepted check would find a change. It learns rows in
// their order up to the first it cannot tell (a value that needs more than
// the row, an accepted tag); the walk reads that row and the rest.
class NEWROWS {
 public:
  NEWROWS(VETSHEET& sheet, const TOTALLED& t) : t_(t), values_(sheet) {}

  // The row image of row `row`, made with PrefillAccepted's `prefill`.
  void Learn(VETSHEET& sheet, const char* image, size_t size, int row, const PREFILL& prefill) {
    ++Made;
    if (Known + 1 != Made) return;
    const size_t before = Values.size();
    double costShown = 0;
    bool haveCost = false;
    for (int c : t_.Shown) {
      double v = 0;
      if (!values_.Value(image, size, row, c, v)) {
        Values.resize(before);
        return;
      }
      Values.push_back(v);
      if (c == sheet.COST) costShown = v, haveCost = true;
    }
    if (!Check(sheet, image, size, row, prefill, haveCost ? &costShown : nullptr)) {
      Values.resize(before);
      return;
    }
    ++Known;
  }

  size_t Made = 0;                // rows made
  size_t Known = 0;               // the first rows learnt
  std::vector<double> Values;     // t.Shown.size() a row learnt
  bool AcceptedChanges = false;   // in the rows learnt

 private:
  // The walk's accepted check of a row without an accepted tag; false
  // when it cannot be told from the image.
  bool Check(VETSHEET& sheet, const char* image, size_t size, int row, const PREFILL& prefill,
             const double* costShown) {
    if (!t_.Accepting || AcceptedChanges) return true;
    // An accepted tag starts with '#': most rows are told by that byte.
    for (const auto& [tag, at] : t_.Tags)
      if (at < size && image[at] == '#' && vetting::TagIsAccepted(sheet.ImageCellView(image, size, tag))) return false;
    bool known = true;
    auto marked = [&](int column, const double* shown) {
      return MarkedValueOf(sheet.ImageCellView(image, size, column), [&] {
        if (shown) return *shown;
        double v = 0;
        if (!values_.Value(image, size, row, column, v)) known = false;
        return v;
      });
    };
    const double value = sheet.COST ? marked(sheet.COST, t_.CostTotalled ? costShown : nullptr) : 0;
    if (!known) return false;
    // The prefill's own text, written whole from the same number, is the
    // text the check would make.
    const bool prefilled = prefill.Made && SameNumber(value, prefill.Cost);
    bool changes = !(prefilled && prefill.CostWhole) &&
                   sheet.ImageCellView(image, size, t_.Cost) != vetting::QuickFormatNumber(value);
    if (t_.Rate > 0) {
      const double quantity = sheet.QTY ? marked(sheet.QTY, nullptr) : 0;
      if (!known) return false;
      if (!(prefilled && prefill.RateWhole && SameNumber(quantity, prefill.Quantity)) &&
          sheet.ImageCellView(image, size, t_.Rate) !=
              vetting::QuickAcceptedRateCell(value, quantity, sheet.Parms.width[t_.Rate]))
        changes = true;
    }
    AcceptedChanges = changes;
    return true;
  }

  const TOTALLED& t_;
  STAGEDVALUES values_;
};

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

void VETGEN::SetBillItem(VETITEM& item, std::string_view description, std::string_view ref, std::string_view scde,
                         std::string_view unit, double quantity, const VETITEM* earlier) {
  // Assigned in place: the texts keep their buffers from item to item.
  auto cut = [](std::string& field, std::string_view text, size_t size) {
    field.assign(text.substr(0, std::min(text.size(), size - 1)));
  };
  cut(item.Description, description, 255);
  cut(item.BQREF, ref, 30);
  cut(item.SCDE, scde, 30);
  cut(item.Unit, unit, 20);
  item.Quantity = quantity;
  item.QuantityText.clear();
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

std::string& VETGEN::PendingAt(int p) {
  const size_t at = static_cast<size_t>(p);
  if (PendingByPosition.size() <= at) PendingByPosition.resize(CodeList.size() + 1, nullptr);
  std::string*& pending = PendingByPosition[at];
  if (!pending) pending = &Pending[CodeList[at - 1]];
  return *pending;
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
  if (StaleCollections.erase(code)) {
    if (vetting::WriteCollectionFile(CollectionPrefix + code, lines)) return;
    // Whatever stopped the write over, the old text must not stay.
    plat::DeleteFile(CollectionPrefix + code);
  }
  FILE* f = std::fopen(plat::HostPath(CollectionPrefix + code).c_str(), "ab");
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
        if (plat::IsPlainFile(CollectionPrefix + code)) {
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

int VETGEN::BuildCodeList() {
  CodeList.clear();
  CodeIndex.clear();
  PendingByPosition.clear();
  SCLIST list(Project);
  if (list.ParmsFailed || !list.DataFileExists()) return 1;
  if (!list.Open(RF_READ)) {
    ReadFailure(list.DataFileName);
    return 0;
  }
  for (int r = 1; r <= list.Rows; ++r) {
    std::string code = list.PeekCell(r, 1);
    CodeList.push_back(code);
    if (!code.empty() && !CodeIndex.count(code)) CodeIndex[code] = static_cast<int>(CodeList.size());
  }
  list.Close();
  return 1;
}

void VETGEN::ReadFailure(const std::string& path) {
  if (UnreadFile.empty()) UnreadFile = path;
}

void VETGEN::ShowReadFailure() {
  Services().ShowError("'" + plat::PrintableName(plat::HostPath(UnreadFile)) +
                       "' cannot be read,No Vetting Sheet was generated,Nothing has been changed");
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
  UnreadFile.clear();
  // An unread section list would pass for an estimate without sections,
  // and every sheet would be written empty.
  if (Project->SectionList && !Project->SectionList->Loaded) {
    ReadFailure(Project->SectionList->DataFileName);
    ShowReadFailure();
    EndRun();
    return 0;
  }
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
  if (!BuildCodeList()) {
    ShowReadFailure();
    EndRun();
    return 0;
  }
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
  // Built again unless the library holds the very bytes it was built from.
  if (Library) Library->CurrentCodeTable();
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
  if (libraryOpen) Library->Close();
  // A library that is there and cannot be read would price composites as
  // nothing; a section that cannot be read has been listed as an error.
  else if (Library && !Library->ParmsFailed && Library->DataFileExists()) ReadFailure(Library->DataFileName);
  if (!UnreadFile.empty()) ShowReadFailure();
  // A run that goes on consolidates each package's lines where they are
  // (ConsolidateAll); one that ends here leaves them in their files.
  if (!collected || ErrorCount || !UnreadFile.empty()) FlushCollections();
  if (!collected || (!UnreadFile.empty() && !ErrorCount)) {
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
  int collected = 1;
  for (int s = 1; s <= sections && collected; ++s) {
    Services().Yield();
    // The lines go to their files when the collection ends, stopped or not
    // (Generate flushes), or as a package's lines pass 1 MB.
    collected = !Services().AbortRequested() && CollectSection(s);
  }
  SpareWorkupSheet.reset();
  return collected;
}

int VETGEN::CollectSection(int s) {
  if (!Project->SectionFileExists(s)) return 1;
  EWS sheet(Project, -1, s);
  // The sheet's file is the section file just found, unless its name differs.
  if (sheet.DataFileName != Project->SectionFilePath(s) && !sheet.DataFileExists()) return 1;
  Section = s;
  SectionCode = Project->SectionCode(s);
  const std::string name = Project->SectionName(s);
  Services().StatusLine(4, name);
  if (sheet.ParmsFailed || !sheet.Open(RF_READ)) {
    sheet.ShowUnavailable();
    // A sheet built without this section's items would be short of them.
    ReportError(SectionCode, 0, "Section worksheet could not be read");
    ReadFailure(sheet.DataFileName);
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
  const std::unordered_set<std::string>& codes = CodeSet;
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
    const std::string_view first = item.LineCount > 0 ? std::string_view(item.Lines[0]) : std::string_view();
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
        const std::string& code = Item1.SCDE;
        const std::string quantity = Number(item.Quantity), rate = Number(item.Rate), cost = Number(item.Amount);
        const int p = CodePosition(code);
        auto put = [&](std::string& out) {
          vetting::AppendBillItemText(out, item.Reference, first, item.Unit, quantity, rate, cost);
        };
        if (p)
          AppendLineAt(p, put);
        else
          AppendLineWith(code, put);
        if (Options.AllDescriptionLines) {
          for (int l = 1; l < item.LineCount; ++l)
            AppendLine(code, vetting::DescriptionLine(item.Reference, item.Lines[l]).Text());
          AppendLine(code, vetting::SeparatorLine().Text());
        }
        Distributed += item.Amount;
        break;
      }
      case vetting::ITEMACTION::kRateWorkup:
        ChainName.assign(first.empty() ? facts.Ref : first);
        DistributeWorkup(sheet, item.AmountLineRate, item.Quantity, item.Reference, "");
        break;
      case vetting::ITEMACTION::kCostWorkup:
        ChainName.assign(first.empty() ? facts.Ref : first);
        DistributeWorkup(sheet, item.AmountLineCost, 1.0, item.Reference, "");
        break;
    }
    Item1.Item = nullptr;
  }
  Item1.Active = Item2.Active = 0;
  // The workup sheets kept for this section go before it does; its top
  // one is kept, detached, for the next section.
  auto top = WorkupSheets.find(&sheet);
  if (top != WorkupSheets.end() && top->second && !top->second->Dead() && top->second->OpenCount == 0) {
    top->second->AttachToParent(nullptr, 0, 0, 0);
    SpareWorkupSheet = std::move(top->second);
  }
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
  vetting::EachOnThreads(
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
        Consolidated[host] = CONSOLIDATED::Of(std::move(job.Text), std::move(job.Fields));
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
    std::string text;
    vetting::FIELDTEXTS fields;
    const bool consolidated = vetting::ConsolidateCollectionFile(path, temp, &text, &fields);
    // Codes that differ only in case share one file: the last text wins, as
    // it does in the file.
    const std::string host = plat::HostPath(path);
    if (!consolidated) {
      Consolidated.erase(host);
      continue;
    }
    Consolidated[host] = CONSOLIDATED::Of(std::move(text), std::move(fields));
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
  // A fresh sheet's sync and rename overlap the next sheets' work; the run
  // goes no further, stopped or not, until every one of them is done.
  Finisher = std::make_unique<vetting::SHEETFINISHER>();
  int complete = 1;
  for (size_t i = 0; i < rows.size(); ++i) {
    Services().Yield();
    if (Services().AbortRequested()) {
      for (size_t j = i; j < rows.size(); ++j)
        if (!rows[j].first.empty() && !done.count(rows[j].first)) NotRebuilt.push_back(rows[j].first);
      complete = 0;
      break;
    }
    const std::string& code = rows[i].first;
    if (code.empty() || !done.insert(code).second) continue;
    Services().StatusLine(4, rows[i].second);
    // A code differing from one still in hand only in letter case names
    // the same files: that sheet goes in place first, as it would in turn.
    if (Finisher->Pending(code)) CollectFinished();
    FillSheet(code);
  }
  CollectFinished();
  Finisher.reset();
  // The packages in the list's order, as a run that finished each sheet
  // before the next would name them.
  std::map<std::string, size_t> firstRow;
  for (size_t i = 0; i < rows.size(); ++i) firstRow.emplace(rows[i].first, i);
  std::stable_sort(NotRebuilt.begin(), NotRebuilt.end(), [&](const std::string& a, const std::string& b) {
    auto at = [&](const std::string& c) {
      auto it = firstRow.find(c);
      return it == firstRow.end() ? rows.size() : it->second;
    };
    return at(a) < at(b);
  });
  return complete;
}

void VETGEN::CollectFinished() {
  if (!Finisher) return;
  for (const std::string& code : Finisher->Wait()) {
    if (auto it = std::find(Built.begin(), Built.end(), code); it != Built.end()) Built.erase(it);
    NotRebuilt.push_back(code);
  }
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
  // The package's lines are read before the sheet is touched: a
  // collection file that is there and cannot be read leaves the old sheet.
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
  } else if (FILE* f = plat::OpenFile(path, "rb")) {
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    haveText = !std::ferror(f);
    std::fclose(f);
    if (!haveText) {
      ReadFailure(path);
      NotRebuilt.push_back(code);
      return;
    }
  } else if (plat::Exists(path)) {
    ReadFailure(path);
    NotRebuilt.push_back(code);
    return;
  }
  // A sheet made afresh is written under a name no sheet can have and
  // renamed over the old one at the end: a failed write keeps the old sheet.
  const std::string finalName = sheet.DataFileName;
  std::string freshName, freshHost;
  if (!update) {
    const size_t slash = finalName.find_last_of("/\\");
    freshName = finalName.substr(0, slash + 1) + "~" + finalName.substr(slash + 1);
    // One look at the name: what is left there goes, and the new file is
    // made where the look found the name free.
    if (freshName.size() < sizeof sheet.DataFileName) freshHost = plat::ClearFileName(freshName);
    else plat::DeleteFile(freshName);
    std::snprintf(sheet.DataFileName, sizeof sheet.DataFileName, "%s", freshName.c_str());
  }
  // The sheets are the run's own output: a locked estimate does not lock them.
  sheet.ReadOnly = 0;
  if (!(freshHost.empty() ? sheet.Open(RF_UPDATE) : sheet.OpenNew(RF_UPDATE, freshHost))) {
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
    offset[static_cast<size_t>(c)] = static_cast<size_t>(sheet.CellPtr(c) - sheet.Buffer().data());
  // Cut to the width, with no double quote (the file holds none); true
  // when the whole text went in.
  auto putCellInto = [&](char* row, int c, std::string_view text) {
    if (c < 1 || c > columns) return false;
    const int w = sheet.Parms.width[c];
    const size_t n = std::min(text.size(), static_cast<size_t>(w > 0 ? w - 1 : 0));
    char* cell = row + offset[static_cast<size_t>(c)];
    if (n) std::memcpy(cell, text.data(), n);
    std::replace(cell, cell + n, '"', '\'');
    cell[n] = 0;
    return n == text.size();
  };
  auto putCell = [&](int c, std::string_view text) { return putCellInto(sheet.Buffer().data(), c, text); };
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
  // How each column of the collection stores a value, in one pass: upper
  // case (which makes no blank, comma or quote), blanks and commas out,
  // quotes to apostrophes, cut to the width.
  struct STORE {
    size_t Room = 0;
    bool Upper = false, NoBlanks = false, NoCommas = false;
  };
  const int storedColumns = std::min(columns, vetting::kCollectionFields);
  STORE store[vetting::kCollectionFields + 1];
  for (int c = 1; c <= storedColumns; ++c) {
    const int as = sheet.Parms.formatAs[c], w = sheet.Parms.width[c];
    store[c] = {w > 0 ? static_cast<size_t>(w - 1) : 0, sheet.Parms.upperCase[c] == 1, sheet.Parms.allowSpaces[c] == 0,
                as == 1 || as == 2 || as == 3 || as > 4};
  }
  // A value's stored form written into its cell of a row image; the view
  // of it there. A column the sheet lacks keeps the value as it is.
  auto storeInto = [&](char* image, int c, std::string_view v) -> std::string_view {
    if (c < 1 || c > storedColumns) return v;
    const STORE& how = store[c];
    char* cell = image + offset[static_cast<size_t>(c)];
    size_t n = 0;
    bool comma = false;
    if (!how.Upper && !how.NoBlanks) {
      // Most fields: the text itself, cut. Fields are short: one plain
      // loop, no library call per field. Only a comma within the part kept
      // changes what is kept where commas go out.
      n = std::min(v.size(), how.Room);
      for (size_t i = 0; i < n; ++i) {
        const char ch = v[i];
        comma |= ch == ',';
        cell[i] = ch == '"' ? '\'' : ch;
      }
    }
    if (how.Upper || how.NoBlanks || (how.NoCommas && comma)) {
      // The row's bytes past the text stay as they were: empty.
      const size_t plain = n;
      n = 0;
      for (char ch : v) {
        if (how.Upper) ch = UpperChar(ch);
        if ((how.NoBlanks && ch == ' ') || (how.NoCommas && ch == ',')) continue;
        if (n == how.Room) break;
        cell[n++] = ch == '"' ? '\'' : ch;
      }
      if (plain > n) std::memset(cell + n, 0, plain - n);
    }
    cell[n] = 0;
    return std::string_view(cell, n);
  };
  const TOTALLED totalled(sheet);
  NEWROWS newRows(sheet, totalled);
  // The rows this fill adds are rows firstNew on, in the order they are made.
  int firstNew = sheet.Rows + 1;
  if (haveText) {
    // Room for the rows to come, so that staging them never moves the rest.
    const size_t lines =
        haveFields ? fieldTexts.Lines() : static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    staged.reserve(std::min(lines * rowBytes, (4u << 20) + rowBytes));
    // A fresh sheet's one empty row takes the first line.
    bool freshRow = (!update && sheet.Rows <= 1) || emptySheet;
    if (freshRow) firstNew = 1;
    // A line's fields are stored straight into the image of its row: a new
    // staged one on a fresh sheet; else this one, from which they go to the
    // row they belong to.
    std::vector<char> scratch(std::max(rowBytes, sheet.Buffer().size()), 0);
    // Each line's fields: as consolidation recorded them when it could,
    // else read from the text as the file holds it.
    size_t at = 0, fieldLine = 0;
    vetting::COLLECTIONLINE line;
    std::string_view value[vetting::kCollectionFields + 1];
    std::string quantity;
    char* image = nullptr;
    auto nextLine = [&] {
      std::string_view field[vetting::kCollectionFields];
      if (haveFields) {
        if (fieldLine >= fieldTexts.Lines()) return false;
        for (int k = 0; k < vetting::kCollectionFields; ++k) field[k] = fieldTexts.Field(fieldLine, k);
        ++fieldLine;
      } else {
        if (at >= text.size()) return false;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view raw(text.data() + at, end - at);
        at = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        vetting::COLLECTIONLINE::ParseInto(raw, line);
        for (int k = 0; k < vetting::kCollectionFields; ++k) field[k] = line.Field[static_cast<size_t>(k)].Text;
      }
      if (update || freshRow) {
        image = scratch.data();
        std::fill(scratch.begin(), scratch.end(), 0);
      } else {
        staged.resize(staged.size() + rowBytes, 0);
        image = staged.data() + staged.size() - rowBytes;
      }
      for (int k = 1; k <= vetting::kCollectionFields; ++k) value[k] = storeInto(image, k, field[k - 1]);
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
          const std::string now(value[sheet.QTY]);
          quantity = now != old && now + "#" != old ? now + "#" : old;
          value[sheet.QTY] = quantity;
        }
      } else if (freshRow) {
        sheet.GotoRow(1);
        freshRow = false;
        for (int k = 1; k <= storedColumns; ++k) putCell(k, value[k]);
        const PREFILL prefill = PrefillAccepted(sheet, value, acceptedRate, acceptedCost, putCell);
        newRows.Learn(sheet, sheet.Buffer().data(), sheet.Buffer().size(), 1, prefill);
        sheet.Modified = 1;
        sheet.WriteRecord();
        continue;
      } else {
        // A new row is written once, by the append.
        if (update) {
          staged.resize(staged.size() + rowBytes, 0);
          char* row = staged.data() + staged.size() - rowBytes;
          std::memcpy(row, image, rowBytes);
          image = row;
        }
        auto put = [&](int c, std::string_view text) { return putCellInto(image, c, text); };
        const PREFILL prefill = PrefillAccepted(sheet, value, acceptedRate, acceptedCost, put);
        newRows.Learn(sheet, image, rowBytes, firstNew + static_cast<int>(newRows.Made), prefill);
        if (staged.size() >= (4u << 20) && !appendStaged()) break;
        continue;
      }
      for (int k = 1; k <= storedColumns; ++k) putCell(k, value[k]);
      sheet.Modified = 1;
      sheet.WriteRecord();
    }
    appendStaged();
  }
  // The rows go to the disk while the totals are made; the close then
  // waits only for the header.
  sheet.StartWriteback();
  // Rows in the file before the fill and rows it added that staging could
  // not tell are walked; the others' values are added in their place in
  // the row order, so that each total is the same sum.
  std::vector<double> totals(static_cast<size_t>(totalled.Last) + 1, 0.0);
  bool acceptedChanges = false;
  size_t known = newRows.Known;
  if (appendFailed || firstNew < 1 || sheet.Rows != firstNew - 1 + static_cast<int>(newRows.Made)) known = 0;
  const int firstWalked = firstNew + static_cast<int>(known);
  int walked = TotalsAndAcceptedInOneWalk(sheet, totalled, 1, firstNew - 1, totals, acceptedChanges);
  if (walked) {
    const size_t per = totalled.Shown.size();
    for (size_t r = 0; r < known; ++r)
      for (size_t k = 0; k < per; ++k) totals[static_cast<size_t>(totalled.Shown[k])] += newRows.Values[r * per + k];
    if (known) acceptedChanges = acceptedChanges || newRows.AcceptedChanges;
    walked = TotalsAndAcceptedInOneWalk(sheet, totalled, firstWalked, sheet.Rows, totals, acceptedChanges);
  }
  if (walked) {
    for (int c : totalled.Shown) sheet.SetColumnTotal(c, totals[static_cast<size_t>(c)]);
  } else {
    acceptedChanges = true;
    for (int c = 1; c <= vetting::kCollectionFields && c <= columns; ++c)
      if (sheet.Parms.showTotals[c]) sheet.RecomputeColumnTotal(c);
  }
  // New lines were written as the recalculation would write them; it runs
  // where they (or kept lines of an Update) differ.
  if (acceptedChanges) sheet.RecalculateAccepted();
  sheet.GotoRow(std::max(1, std::min(keptRow, sheet.Rows)));
  sheet.CurrentColumn = keptColumn;
  sheet.WriteHeader();
  if (update) {
    sheet.Close();
    Built.push_back(code);
    return;
  }
  // The fresh sheet replaces the old one once it is durable; the finisher
  // does both while the run goes on (CollectFinished takes back a failure).
  vetting::SHEETFINISHER::JOB job;
  job.Fd = sheet.CloseLeavingSync(&job.Mapping);
  job.FreshHost = plat::HostPath(freshName);
  job.FinalHost = plat::HostPath(finalName);
  job.Code = code;
  Built.push_back(code);
  if (Finisher) {
    Finisher->Add(std::move(job));
  } else if (!vetting::SHEETFINISHER::Finish(job)) {
    Built.pop_back();
    NotRebuilt.push_back(code);
  }
}

int GenerateVettingSheets(PROJECT* project) {
  if (!project) return 0;
  VETGEN generator(project);
  return generator.Generate();
}
