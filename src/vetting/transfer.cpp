// The transfer of accepted amounts to the estimate in its phases: collect
// the accepted cost of every reference from the vetting sheets; plan the
// VETAMT cell of every estimate item, reading every section; store the
// changed sections through the transfer journal (staged beside them, then
// committed together); list the references no estimate item took; report.
#include "vetting/transfer.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "project/bqitem.h"
#include "project/control_lock.h"
#include "project/project.h"
#include "project/transfer_journal.h"
#include "ui/draw.h"
#include "vetting/main_commands.h"
#include "vetting/tagging.h"
#include "vetting/vetting_host.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/parms.h"
#include "worksheet/resource_totals.h"
#include "worksheet/ws_services.h"

namespace {

// What the transfer says. A comma in a box's text starts a new line; the
// fixed parts of texts built around a name or a path are named apart.
constexpr char kNothingTransferred[] = ",Nothing has been transferred";
constexpr char kCannotBeRead[] = " cannot be read,'";  // after what, before the path
constexpr char kSectionListName[] = "The Section Code List";
constexpr char kSubcontractListName[] = "The List of Subcontracts";
constexpr char kSectionSheetName[] = "The Section worksheet '";  // then the section code and "'"
constexpr char kSectionListShortHead[] = "The Section Code List does not name every section,'";  // then the path
constexpr char kSectionParmsName[] = "The Section Parameters";
constexpr char kSectionListParmsName[] = "The Section Code List Parameters";
constexpr char kSubcontractListParmsName[] = "The List of Subcontracts Parameters";
constexpr char kVetSheetParmsName[] = "The Vetting Sheet Parameters";
constexpr char kVetSheetColumnsHead[] =
    "The Vetting Sheet Parameters have no BQREF,or no ' COST' column,'";      // then the path
constexpr char kNotPlainFile[] = " is not a plain file,'";                    // after the sheet, before the path
constexpr char kCouldNotBeWritten[] = " could not be written,'";              // after the sheet, before the path
constexpr char kJournalUnwritable[] = "Cannot write the Transfer Journal,'";  // then the folder
constexpr char kNoVetAmountColumn[] = "The estimate has no VETAMT column";
constexpr char kTooManyReferences[] = "Max Number of BQREF's exceeded";
constexpr char kCollecting[] = "Collecting Accepted Amount for each Bill Item";
constexpr char kStoring[] = "Storing Accepted Amount for each Bill Item";
constexpr char kValidating[] = "Validating all BQRef's";
constexpr char kErrorsWillPrint[] = "Errors have been encountered.,and will be printed";
constexpr char kErrorReportTitle[] = "Vetting Coding Errors";
constexpr char kPendingHead[] = "The Transfer could not write every section,'";  // then the file
constexpr char kPendingTail[] = "',It will be completed when the project is next opened";
// The last message: complete only with no error listed, nothing skipped and
// the two totals equal; otherwise each reason on a line of its own.
constexpr char kIncompleteFormat[] = "Transfer INCOMPLETE (%.0f <=> %.0f)";      // collected, stored
constexpr char kSkippedFormat[] = ",%d sheet(s) or section(s) not transferred";  // skipped
constexpr char kNotInSheetsFormat[] = ",%d estimate item(s) whose BQREF is in no Vetting Sheet";
constexpr char kNotInEstimateCountFormat[] = ",%d BQREF(s) of the Vetting Sheets not in the Estimate";
constexpr char kKeptFormat[] = ",%d estimate item(s) keep their earlier VETAMT";
constexpr char kOtherErrorsFormat[] = ",%d other error(s) listed";
constexpr char kMissingSectionFormat[] = ",No worksheet for Section '%s','%s'";  // code, path
constexpr char kTotalsDiffer[] = ",The totals collected and stored differ";
constexpr char kCompleteFormat[] = "Transfer Complete (%.0f <=> %.0f)";  // collected, stored
// The error report's lines.
constexpr char kSheetUnreadable[] = "Vetting Sheet could not be read - not transferred";
constexpr char kBlankReference[] = "Blank BQREF found in this Vetting Sheet";
constexpr char kColumnTotalFormat[] = "ACCEPTED Column Total Incorrect - %.0f <=> %.0f";  // total, sum
constexpr char kNoSectionVetAmount[] = "Section worksheet has no VETAMT column - not transferred";
constexpr char kReferencePrefix[] = "BQREF ";  // then the reference
constexpr char kNotInVettingSheets[] = " not found in Vetting Sheets";
constexpr char kNotInEstimateFormat[] = "BQREF '%s'(=%.0f) not found in Estimate Worksheets";  // reference, amount

}  // namespace

namespace vetting {

void ERRORREPORT::Reset() {
  if (plat::Exists(Path)) plat::DeleteFile(Path);
  Count = 0;
}

void ERRORREPORT::Report(const std::string& code, int line, const std::string& message) {
  ++Count;
  if (FILE* f = plat::OpenFile(Path, "ab")) {
    std::fprintf(f, "%s,%d,%s\n", code.c_str(), line, message.c_str());
    std::fclose(f);
  }
}

}  // namespace vetting

namespace {

// The references in order of first appearance, found by their whole text.
struct REFERENCES {
  std::vector<std::string> text;
  std::vector<double> amount;
  std::unordered_map<std::string, size_t> index;

  // The entry of a reference, appended when new; -1 when the table is full.
  long Find(const std::string& ref, bool add) {
    auto it = index.find(ref);
    if (it != index.end()) return static_cast<long>(it->second);
    if (!add) return -1;
    if (text.size() >= static_cast<size_t>(vetting::kMaxReferences)) return -2;
    index.emplace(ref, text.size());
    text.push_back(ref);
    amount.push_back(0);
    return static_cast<long>(text.size() - 1);
  }
};

std::string Printf(const char* format, double a, double b) {
  char text[200];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

double NumberOf(WS& s, int row, int column) {
  std::string text = s.PeekCell(row, column);
  std::string bare = vetting::WithoutChangeMarker(text);
  return bare != text ? vetting::LeadingNumber(bare) : s.CellValue(row, column);
}

// A file the transfer needs and cannot read: said once, naming it; the
// estimate is left as it was.
void ShowUnreadable(const std::string& what, const std::string& path) {
  Services().ShowError(what + kCannotBeRead + plat::PrintableName(plat::HostPath(path)) + "'" + kNothingTransferred);
}

// The estimate's own parameters, before anything is judged by them: a
// template without columns would have no VETAMT to speak of.
int SectionParmsReadable(PROJECT* p) {
  const std::string path = p->MakeProjectFilePath("SECTIONPARMS");
  if (ParmsFileLoads(path)) return 1;
  ShowUnreadable(kSectionParmsName, path);
  return 0;
}

// One run of the transfer, phase by phase.
class TRANSFER {
 public:
  TRANSFER(PROJECT* project, int vetAmountColumn)
      : P(project),
        V(vetAmountColumn),
        Errors(vetting::kErrorReportName),
        Journal(project->FolderText, project->JobCodeText) {}
  // 1 the estimate was stored (whatever errors were listed); 0 abandoned
  // with nothing written.
  int Run();

 private:
  enum { kAbandoned = 0, kCollected = 1 };
  // 1 every parameter and list file the run reads can be read; else the
  // first that cannot is said, before anything is collected or written.
  int Readable();
  int Collect();  // kCollected, kAbandoned
  int Plan();     // 1 every section read; 0 one cannot be (said)
  int Store();    // 1 every changed section in place; 0 nothing changed (said)
  int StageSection(int s, const std::vector<std::pair<int, std::string>>& writes);
  // An item whose amount may be on a sheet that was not read: coded to
  // such a package, or with a reference that no sheet read holds.
  bool KeepsItsAmount(const char* scde, long at) const {
    if (SkippedPackages.empty()) return false;
    return SkippedPackages.count(scde) > 0 || at < 0;
  }
  void Validate();
  void Report();
  std::string LastMessage() const;

  PROJECT* P;
  const int V;
  vetting::ERRORREPORT Errors;
  transferjournal::TRANSFERJOURNAL Journal;
  REFERENCES Table;
  double Collected = 0, Stored = 0;
  int Skipped = 0;
  // The packages whose sheet exists and could not be read: their estimate
  // lines keep what an earlier transfer left in them.
  std::set<std::string> SkippedPackages;
  int NotInSheets = 0, NotInEstimate = 0, SkippedLines = 0;
  // Listed sections without a file: a new section has none, a lost one
  // neither; named when the run did not complete.
  std::vector<int> Missing;
  // Section -> the VETAMT cells to change: row and new text.
  std::map<int, std::vector<std::pair<int, std::string>>> Writes;
  int Pending = 0;  // committed, but put in place only at the next open
};

int TRANSFER::Readable() {
  if (P->SectionList) {
    FMT& list = *P->SectionList;
    if (list.ParmsFailed) {
      ShowUnreadable(kSectionListParmsName, list.ParmsFileName);
      return 0;
    }
    if (!list.Loaded) {
      ShowUnreadable(kSectionListName, list.DataFileName);
      return 0;
    }
  }
  // A section file past the list's last section: the list is not the one
  // the estimate was made with (a lost list is made afresh, empty), and
  // sections it does not name would take nothing.
  if (P->SectionList && P->LastSectionFile() > P->SectionCount()) {
    Services().ShowError(kSectionListShortHead + plat::PrintableName(plat::HostPath(P->SectionList->DataFileName)) +
                         "'" + kNothingTransferred);
    return 0;
  }
  // A section is written where it lies: a link would have the amounts
  // written into whatever it points at.
  for (int s = 1; s <= P->SectionCount(); ++s) {
    const std::string path = P->SectionFilePath(s);
    if (P->SectionFileExists(s) && !plat::IsPlainFile(path)) {
      Services().ShowError(kSectionSheetName + P->SectionCode(s) + "'" + kNotPlainFile +
                           plat::PrintableName(plat::HostPath(path)) + "'" + kNothingTransferred);
      return 0;
    }
  }
  const std::string listParms = vetting::SubcontractListParmsPath(P->FolderText, P->JobCodeText);
  if (!ParmsFileLoads(listParms)) {
    ShowUnreadable(kSubcontractListParmsName, listParms);
    return 0;
  }
  const std::string listPath = vetting::SubcontractListPath(P->FolderText, P->JobCodeText);
  if (!plat::Exists(listPath) || plat::IsFolder(listPath)) {
    ShowUnreadable(kSubcontractListName, listPath);
    return 0;
  }
  const std::string sheetParms = vetting::VetSheetParmsPath(P->FolderText, P->JobCodeText);
  if (!ParmsFileLoads(sheetParms)) {
    ShowUnreadable(kVetSheetParmsName, sheetParms);
    return 0;
  }
  // Parameters that load but give no reference or accepted cost would have
  // every sheet skipped.
  VETSHEET probe(P, "");
  if (probe.ParmsFailed || probe.AcceptedCostColumn() <= 0 || !probe.BQREF) {
    Services().ShowError(kVetSheetColumnsHead + plat::PrintableName(plat::HostPath(sheetParms)) + "'" +
                         kNothingTransferred);
    return 0;
  }
  return 1;
}

int TRANSFER::Collect() {
  SCLIST list(P);
  if (list.ParmsFailed || !list.DataFileExists() || !list.Open(RF_READ)) {
    ShowUnreadable(kSubcontractListName, list.DataFileName);
    return kAbandoned;
  }
  Services().StatusLine(1, kCollecting);
  for (int r = 1; r <= list.Rows; ++r) {
    const std::string code = list.PeekCell(r, 1);
    if (code.empty()) continue;
    VETSHEET sheet(P, code);
    // A package without a sheet has not been vetted: its lines take nothing.
    if (!sheet.ParmsFailed && !sheet.DataFileExists()) continue;
    const int cost = sheet.ParmsFailed ? 0 : sheet.AcceptedCostColumn();
    if (cost <= 0 || !sheet.BQREF || !sheet.Open(RF_READ)) {
      Errors.Report(code, 0, kSheetUnreadable);
      ++Skipped;
      SkippedPackages.insert(code);
      continue;
    }
    Services().StatusLine(3, sheet.Title);
    const double sheetTotal = sheet.ColumnTotal(cost);
    double sheetSum = 0;
    for (int ok = sheet.FirstRow(); ok; ok = sheet.NextRow()) {
      const int row = sheet.CurrentRow;
      const std::string ref = sheet.PeekCell(row, sheet.BQREF);
      const double amount = NumberOf(sheet, row, cost);
      if (ref.empty()) {
        if (amount != 0) Errors.Report(code, row, kBlankReference);
        continue;
      }
      const long at = Table.Find(ref, true);
      if (at == -2) {
        Services().ShowError(kTooManyReferences);
        sheet.Close();
        list.Close();
        ShowReady();
        return kAbandoned;
      }
      Table.amount[static_cast<size_t>(at)] += amount;
      Collected += amount;
      sheetSum += amount;
      Services().StatusLine(4, ref.c_str());
    }
    const int rows = sheet.Rows;
    sheet.Close();
    if (std::fabs(sheetTotal - sheetSum) > 10.0)
      Errors.Report(code, rows, Printf(kColumnTotalFormat, sheetTotal, sheetSum));
  }
  list.Close();
  return kCollected;
}

int TRANSFER::Plan() {
  Services().StatusLine(1, kStoring);
  // The items' own amounts, not what an earlier transfer left in VETAMT.
  const int vetted = P->UseVettedAmounts;
  P->UseVettedAmounts = 0;
  int ok = 1;
  for (int s = 1; s <= P->SectionCount() && ok; ++s) {
    if (!P->SectionFileExists(s)) {
      const std::string code = P->SectionCode(s);
      if (!code.empty() && code[0] != '*' && code[0] != '#') Missing.push_back(s);
      continue;
    }
    EWS sheet(P, -1, s);
    if (sheet.ParmsFailed || !sheet.DataFileExists()) continue;
    // Every section is read before any is written: a section that cannot
    // be read stops the run while the estimate is still whole.
    if (!sheet.Open(RF_READ)) {
      ShowUnreadable(kSectionSheetName + P->SectionCode(s) + "'", sheet.DataFileName);
      ok = 0;
      break;
    }
    if (V > sheet.Parms.Columns()) {
      sheet.Close();
      Errors.Report(P->SectionCode(s), 0, kNoSectionVetAmount);
      ++Skipped;
      continue;
    }
    Services().StatusLine(4, sheet.Title);
    std::vector<std::pair<int, std::string>> writes;
    {
      BQITEM item(P, &sheet);
      // The transfer reads no item's resource use: clearing it for every
      // item would cost more than the rest of the read.
      item.ResourceUse.reset();
      while (item.ReadNext()) {
        // VETAMT is read back at the amount line; an item without one has
        // nowhere to hold an amount.
        if (item.AmountLine <= 0) continue;
        std::string text;
        const long at = item.Reference[0] ? Table.Find(item.Reference, false) : -1;
        if (item.Scde[0] == '*') {
          text = FormatNumber(item.Amount);
        } else if (KeepsItsAmount(item.Scde, at)) {
          // Its sheet was not read: what it held stays, and no amount of
          // its reference from another sheet is put in as if it were all.
          text = sheet.PeekCell(item.AmountLine, V);
          if (at >= 0) Table.amount[static_cast<size_t>(at)] = 0;
          ++SkippedLines;
        } else if (item.Reference[0]) {
          if (at >= 0) {
            double& amount = Table.amount[static_cast<size_t>(at)];
            text = FormatNumber(amount);
            Stored += amount;
            amount = 0;
          } else if (item.Amount != 0) {
            Errors.Report(P->SectionCode(s), item.GetFirstLine(),
                          kReferencePrefix + std::string(item.Reference) + kNotInVettingSheets);
            ++NotInSheets;
          }
        }
        if (sheet.PeekCell(item.AmountLine, V) != text) writes.emplace_back(item.AmountLine, text);
      }
    }
    sheet.Close();
    if (!writes.empty()) Writes[s] = std::move(writes);
  }
  P->UseVettedAmounts = vetted;
  return ok;
}

// The section's new data file, written beside it from a copy of the old
// one, and its changes taken into the journal: the old file is not touched.
int TRANSFER::StageSection(int s, const std::vector<std::pair<int, std::string>>& writes) {
  EWS sheet(P, -1, s);
  if (sheet.ParmsFailed) return 0;
  const std::string final = sheet.DataFileName;
  const std::string staged = transferjournal::TRANSFERJOURNAL::StagedPath(final);
  if (staged.size() >= sizeof sheet.DataFileName) return 0;
  std::string bytes;
  {
    FILE* in = plat::OpenFile(final, "rb");
    if (!in) return 0;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
    const bool read = !std::ferror(in);
    std::fclose(in);
    if (!read) return 0;
    const std::string host = plat::ClearFileName(staged);
    FILE* out = host.empty() ? nullptr : plat::CreateNewFile(staged, host);
    if (!out) return 0;
    const int fd = plat::DuplicateDescriptor(fileno(out));
    bool written = (std::fclose(out) == 0) && plat::WriteAt(fd, 0, bytes, host);
    if (fd >= 0) written = (::close(fd) == 0) && written;
    if (!written) {
      plat::DeleteFile(staged);
      return 0;
    }
  }
  std::snprintf(sheet.DataFileName, sizeof sheet.DataFileName, "%s", staged.c_str());
  // A locked project still takes its vetted amounts; the open is a
  // writer's, which mends counts that miss the file's last records.
  sheet.ReadOnly = 0;
  const int opened = sheet.Open(RF_UPDATE);
  // A repair on the open kept the section's bytes as they were beside the
  // copy: they go by the section's own name.
  const std::string damaged = staged + ".damaged";
  if (plat::Exists(damaged)) plat::RenameFile(damaged, final + ".damaged");
  if (!opened) {
    plat::DeleteFile(staged);
    return 0;
  }
  // The row the sheet was on is where it is left: the file then depends
  // on what was written, not on where the writing stopped.
  const int keptRow = sheet.CurrentRow;
  {
    // The section's amounts are one store, as a recalculation is one: its
    // header (the column totals they change) is written once, after the
    // last of them, not once a cell.
    WS::HEADERHOLD hold(sheet);
    for (const auto& [row, text] : writes) sheet.SetCellText(text.c_str(), row, V);
  }
  if (keptRow >= 1) sheet.GotoRow(keptRow);
  // The staged file needs no sync: the journal carries its changes.
  plat::MappedRegion mapping;
  const int fd = sheet.CloseLeavingSync(&mapping);
  plat::MappedFile::UnmapRegion(mapping);
  if (fd >= 0) ::close(fd);
  return Journal.Staged(final, bytes);
}

int TRANSFER::Store() {
  if (Writes.empty()) return 1;
  if (!Journal.Begin()) {
    Services().ShowError(kJournalUnwritable + plat::PrintableName(P->FolderText) + "'" + kNothingTransferred);
    return 0;
  }
  for (const auto& [s, writes] : Writes)
    if (!StageSection(s, writes)) {
      Journal.Abandon();
      Services().ShowError(kSectionSheetName + P->SectionCode(s) + "'" + kCouldNotBeWritten +
                           plat::PrintableName(plat::HostPath(P->SectionFilePath(s))) + "'" + kNothingTransferred);
      return 0;
    }
  switch (Journal.Commit()) {
    case transferjournal::TRANSFERJOURNAL::kDone: return 1;
    case transferjournal::TRANSFERJOURNAL::kPending: Pending = 1; return 1;
    default:
      Services().ShowError(kJournalUnwritable + plat::PrintableName(P->FolderText) + "'" + kNothingTransferred);
      return 0;
  }
}

void TRANSFER::Validate() {
  Services().StatusLine(1, kValidating);
  for (size_t i = 0; i < Table.text.size(); ++i) {
    if (Table.amount[i] == 0) continue;
    char text[300];
    std::snprintf(text, sizeof text, kNotInEstimateFormat, Table.text[i].c_str(), Table.amount[i]);
    Errors.Report("", 0, text);
    ++NotInEstimate;
  }
}

void TRANSFER::Report() {
  if (Errors.Count) {
    Services().Inform(kErrorsWillPrint);
    VettingHost().PreviewErrorReport(P, Errors.Path.c_str(), kErrorReportTitle);
  }
  if (Pending) {
    // Committed: the sections are finished from the journal, not undone.
    Services().ShowError(kPendingHead + plat::PrintableName(Journal.FailedFile()) + kPendingTail);
    return;
  }
  Services().Inform(LastMessage().c_str());
}

std::string TRANSFER::LastMessage() const {
  // Cents apart is apart: the totals are sums of the same amounts.
  const bool differ = std::fabs(Collected - Stored) >= 0.005;
  if (!Errors.Count && !Skipped && !differ) return Printf(kCompleteFormat, Collected, Stored);
  std::string text = Printf(kIncompleteFormat, Collected, Stored);
  const int other = Errors.Count - Skipped - NotInSheets - NotInEstimate;
  const std::pair<const char*, int> reasons[] = {
      {kSkippedFormat, Skipped},         {kKeptFormat, SkippedLines},
      {kNotInSheetsFormat, NotInSheets}, {kNotInEstimateCountFormat, NotInEstimate},
      {kOtherErrorsFormat, other},
  };
  for (const auto& [format, count] : reasons) {
    if (count <= 0) continue;
    char line[120];
    std::snprintf(line, sizeof line, format, count);
    text += line;
  }
  if (differ) text += kTotalsDiffer;
  if (!Missing.empty()) {
    char line[700];
    std::snprintf(line, sizeof line, kMissingSectionFormat, P->SectionCode(Missing.front()).c_str(),
                  plat::PrintableName(plat::HostPath(P->SectionFilePath(Missing.front()))).c_str());
    text += line;
  }
  return text;
}

int TRANSFER::Run() {
  if (!Readable()) return 0;
  Errors.Reset();
  if (Collect() == kAbandoned) return 0;
  if (!Plan() || !Store()) {
    ShowReady();
    return 0;
  }
  Validate();
  // The whole strip, not line 1 alone: the package and section last
  // walked would stay on it after the work.
  ShowReady();
  Report();
  return 1;
}

}  // namespace

int TransferAcceptedQuotes(PROJECT* p) {
  if (!p) return 0;
  if (!SectionParmsReadable(p)) return 0;
  const int V = p->EstimateTemplate ? p->EstimateTemplate->FindColumn("VETAMT") : 0;
  // No other column may receive the amounts.
  if (V <= 0) {
    Services().ShowError(std::string(kNoVetAmountColumn) + kNothingTransferred);
    return 0;
  }
  // The estimate is written as a whole: no other copy of the program may
  // hold the project meanwhile, as for every whole-project write.
  const int held = p->LockMode;
  if (!p->Lock(CONTROLLOCK::kExclusive)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  // Sheets open in windows would be skipped, or write themselves back
  // later: their edits end first.
  vetcommands::CloseProjectSheets(p);
  // A transfer interrupted before is finished or undone first, so that
  // this one starts from sections that all hold the same amounts.
  std::string file;
  const transferjournal::RECOVERY recovered = transferjournal::Recover(p->FolderText, p->JobCodeText, &file);
  if (recovered == transferjournal::kFailed) Services().ShowError(transferjournal::RecoveryMessage(recovered, file));
  else if (recovered != transferjournal::kNothing) Services().Inform(transferjournal::RecoveryMessage(recovered, file));
  int result = 0;
  if (recovered != transferjournal::kFailed) {
    TRANSFER run(p, V);
    result = run.Run();
  }
  p->Lock(held);
  return result;
}
