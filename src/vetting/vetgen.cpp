// Generation of vetting sheets: the run from the lock to the reopened
// project, phase by phase, the code list, the packages' collection files,
// the error report and the import of each package's lines into its sheet.
#include "vetting/vetgen.h"

#include <algorithm>
#include <cstdio>

#include "base/frame_hooks.h"
#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "vetting/collection.h"
#include "vetting/sheet_finisher.h"
#include "vetting/vetgen_rules.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/workup.h"
#include "worksheet/ws_services.h"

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
  FILE* f = plat::OpenFile(CollectionPrefix + code, "ab");
  bool written = f && std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
  if (f) written = std::fclose(f) == 0 && written;
  // The lines are gone from memory: a sheet filled from the file would
  // lack them.
  if (!written) Unwritten.insert(code);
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

void VETGEN::ReadFailure(const std::string& path, const char* why) {
  if (!UnreadFile.empty()) return;
  UnreadFile = path;
  UnreadWhy = why;
}

void VETGEN::ShowReadFailure() {
  // The file's own name: a whole path would run past the box's line.
  Services().ShowError("'" + plat::PrintableName(ShortName(UnreadFile.c_str())) + "' " + UnreadWhy +
                       ",No Vetting Sheet was generated,Nothing has been changed");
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
  // A phase that ends the run has said why; the lock goes back to shared.
  if (!StartRun() || !AskAction(ui) || !SetOptions(ui) || !ReadCodeList(ui) || !CollectData() ||
      !ReportCollection(ui) || !WriteSheets()) {
    EndRun();
    return 0;
  }
  LockAndReopen(ui);
  return 1;
}

int VETGEN::StartRun() {
  plat::DeleteFile(ErrorReportName);
  ErrorCount = 0;
  NotRebuilt.clear();
  Built.clear();
  UnreadFile.clear();
  // A file that cannot be read would pass for an estimate without its
  // items, and every sheet would be written short or empty.
  if (!CheckInputs()) {
    ShowReadFailure();
    return 0;
  }
  return 1;
}

int VETGEN::AskAction(VETGENUI& ui) {
  // Overwrite deletes the old sheets only once everything is collected
  // and the sheets are about to be written: a cancel, an error or a STOP
  // before then leaves them as they were.
  Action = 1;
  if (!Project->SheetsExist) return 1;
  const int choice =
      ui.ChooseAction("Vetting Sheets already exist,Choose an Action", "Overwrite ALL Sheets,Update All Sheets,Abort");
  if (choice != 1 && choice != 2) return 0;
  Action = choice;
  return 1;
}

int VETGEN::SetOptions(VETGENUI& ui) {
  // A first run and every Overwrite ask, starting from the defaults.
  if (Action == 1 || !FileExists(OptionsPath.c_str())) {
    Options = vetting::VETGENOPTIONS();
    if (!ui.AskOptions(Options)) return 0;
    plat::CreateFolder(Project->VettingFolder);
    int error = 0;
    if (!vetting::WriteOptionsFile(OptionsPath, Options, &error)) {
      Services().ShowError("Cannot write the generation options,'" + plat::PrintableName(plat::HostPath(OptionsPath)) +
                           "'," + plat::WriteFailureCause(error) + ",No Vetting Sheet was generated");
      return 0;
    }
  } else if (!CheckOptionsFile()) {
    // An Update reads the options back: sheets made with options the file
    // does not hold would be updated with others.
    ShowReadFailure();
    return 0;
  } else {
    vetting::ReadOptionsFile(OptionsPath, &Options);
  }
  return 1;
}

int VETGEN::ReadCodeList(VETGENUI& ui) {
  ui.CloseSheets(*Project);
  const std::string vettingFolder = Project->VettingFolder;
  if (!FileExists(vettingFolder.c_str())) plat::CreateFolder(vettingFolder);
  Project->SheetsExist = 1;
  // The code list is read now that no window holds the list open.
  {
    SCLIST list(Project);
    if (!list.DataFileExists()) {
      DeleteFiles("Collection.*", vettingFolder.c_str());
      Services().ShowError("Enter the List of Subcontracts first");
      return 0;
    }
  }
  if (!BuildCodeList()) {
    ShowReadFailure();
    return 0;
  }
  if (!CheckDuplicates()) {
    DeleteFiles("Collection.*", vettingFolder.c_str());
    return 0;
  }
  if (!CheckOldSheets()) {
    ShowReadFailure();
    return 0;
  }
  PrepareCollections();
  return 1;
}

void VETGEN::ForgetEarlierRun() {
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
  Unwritten.clear();
  CodeSet.clear();
}

int VETGEN::CollectData() {
  ForgetEarlierRun();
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
  // With coding errors too, the file is named after their report.
  if (!UnreadFile.empty() && !ErrorCount) ShowReadFailure();
  // A run that goes on consolidates each package's lines where they are
  // (ConsolidateAll); one that ends here leaves them in their files.
  if (!collected || ErrorCount || !UnreadFile.empty()) FlushCollections();
  if (!collected || (!UnreadFile.empty() && !ErrorCount)) return 0;
  return 1;
}

int VETGEN::ReportCollection(VETGENUI& ui) {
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
    if (!UnreadFile.empty()) ShowReadFailure();
    return 0;
  }
  return 1;
}

int VETGEN::WriteSheets() {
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
    Services().ShowError(plat::FormatCString("Generation of Vetting Sheets incomplete,Not rebuilt: %s", list.c_str()));
    return 0;
  }
  return 1;
}

void VETGEN::LockAndReopen(VETGENUI& ui) {
  // Locked against changes to the estimate, closed and opened again.
  Project->Locked = 0;
  PROJECT* project = Project;
  Project = nullptr;
  ui.ToggleLock(*project);
  Services().Inform(kGenerationComplete);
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
  if (list.ParmsFailed || !list.Open(RF_READ)) {
    // The list read as the run began no longer reads: no package's sheet
    // is made, and a run that made none is not complete.
    std::set<std::string> listed;
    for (const std::string& code : CodeList)
      if (!code.empty() && listed.insert(code).second) NotRebuilt.push_back(code);
    return listed.empty() ? 1 : 0;
  }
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

int GenerateVettingSheets(PROJECT* project) {
  if (!project) return 0;
  VETGEN generator(project);
  return generator.Generate();
}
