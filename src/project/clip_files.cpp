// Export and import of a project's clip-file set, and the dialog that
// chooses its parts (the set is described in clip_files.h).
#include "project/clip_files.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/vetting_commands.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"
#include "worksheet/clip_reader.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

// ---- the dialog ----

PROJECTCLIPFILEMODAL::PROJECTCLIPFILEMODAL(int forImport) {
  DisableAllWindows();
  if (!Create("ProjectClipfileModal", 0)) return;
  helpId = 242;
  CentreHigh();
  for (int id = 3; id <= 5; ++id) CheckItem(id, 1);
  if (forImport) HideItems(3, 3);
}

PROJECTCLIPFILEMODAL::~PROJECTCLIPFILEMODAL() {
  EnableAllWindows();
  if (Exists()) Destroy();
}

void PROJECTCLIPFILEMODAL::OnCommand(int id) {
  Result = id;
  if (id == 1 || id == 2) Done(id);
}

int PROJECTCLIPFILEMODAL::Run() {
  if (!Exists()) return 2;
  SetActive();
  Exec();
  return Result;
}

// ---- names of the set ----

namespace clipfiles {

std::string SectionFileName(const std::string& base, int section) {
  const int index = section - 1;
  return base + (index < 100 ? plat::FormatCString("%02d", index) : std::to_string(index)) + ".csv";
}

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && Lower(text.substr(text.size() - tail.size())) == Lower(tail);
}

// What follows a set's base in the name of one of its files.
bool IsPartName(const std::string& rest) {
  const std::string r = Lower(rest);
  if (r == "sl.csv" || r == "rc.csv" || r == "ctl.csv") return true;
  if (r.size() < 6 || !EndsWithNoCase(r, ".csv")) return false;
  const std::string digits = r.substr(0, r.size() - 4);
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  // Two digits below 100, then plain decimal without a leading zero.
  return digits.size() == 2 || digits[0] != '0';
}

}  // namespace

std::string SetBaseName(const std::string& chosenPath) {
  const size_t cut = chosenPath.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? std::string() : chosenPath.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? chosenPath : chosenPath.substr(cut + 1);
  // A marker of the folder names a complete set; the chosen file's own set
  // is the one whose base begins its name (the longest such base).
  std::vector<plat::FolderEntry> markers;
  std::string best;
  if (plat::ListFolder(folder.empty() ? "." : folder, "*ctl.csv", &markers)) {
    for (const plat::FolderEntry& m : markers) {
      if (m.isFolder || m.name.size() <= 7) continue;
      const std::string base = m.name.substr(0, m.name.size() - 7);
      if (name.size() > base.size() && Lower(name.substr(0, base.size())) == Lower(base) &&
          IsPartName(name.substr(base.size())) && base.size() > best.size())
        best = base;
    }
  }
  if (!best.empty()) return folder + best;
  // No marker: the chosen file's own name without its part.
  if (!EndsWithNoCase(name, ".csv")) return "";
  for (const char* part : {"ctl.csv", "sl.csv", "rc.csv"})
    if (EndsWithNoCase(name, part) && name.size() > std::strlen(part))
      return folder + name.substr(0, name.size() - std::strlen(part));
  const std::string stem = name.substr(0, name.size() - 4);
  size_t digits = 0;
  while (digits < stem.size() && stem[stem.size() - 1 - digits] >= '0' && stem[stem.size() - 1 - digits] <= '9')
    ++digits;
  if (digits < 2 || digits >= stem.size()) return "";
  // An index of three digits or more has no leading zero; of the readings
  // of the digits, the one whose set has a first section or a list file
  // beside the chosen file wins, else the two-digit one.
  for (size_t k = 2; k <= digits; ++k) {
    if (k > 2 && stem[stem.size() - k] == '0') continue;
    const std::string base = folder + stem.substr(0, stem.size() - k);
    for (const char* part : {"00.csv", "sl.csv", "rc.csv"})
      if (plat::Exists(base + part)) return base;
  }
  return folder + stem.substr(0, stem.size() - 2);
}

}  // namespace clipfiles

// ---- the folders kept for the next run ----

namespace {

std::string& ClipFolder(int import) {
  static std::string folders[2];
  std::string& f = folders[import ? 1 : 0];
  if (f.empty()) f = ProjectHost().DataFolder() + "Clipfiles\\";
  return f;
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string WithSeparator(std::string path) {
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
  return path;
}

}  // namespace

namespace {

// Every section with a file, each one's clip file, while the set is still
// complete; false when one cannot be exported.
bool ExportSections(PROJECT& project, const std::string& base, STATUS& progress, bool complete) {
  Services().StatusLine(1, "Exporting Estimate Sections");
  const int sections = project.SectionCount();
  for (int n = 1; n <= sections && complete; ++n) {
    if (!project.SectionFileExists(n)) continue;
    Services().StatusLine(3, project.SectionName(n));
    progress.SetLine3(project.SectionName(n).c_str());
    EWS sheet(&project, -1, n);
    if (sheet.ParmsFailed ||
        !sheet.ExportToFile(1, sheet.Parms.Columns(), 1, 0, clipfiles::SectionFileName(base, n).c_str())) {
      Services().ShowError("'" + project.SectionName(n) + "',cannot be exported as it,is unavailable");
      complete = false;
    }
  }
  Services().StatusLine(3, "");
  return complete;
}

bool ExportSectionList(PROJECT& project, const std::string& base) {
  Services().StatusLine(1, "Exporting Section Code List");
  FMT list(&project);
  if (list.ParmsFailed || !list.ExportToFile(1, list.Parms.Columns(), 1, 0, (base + "sl.csv").c_str())) {
    Services().ShowError("The Section Code List',cannot be exported as it,is unavailable");
    return false;
  }
  return true;
}

bool ExportResources(PROJECT& project, const std::string& base) {
  Services().StatusLine(1, "Exporting Resource Codes");
  RCF library(&project);
  if (library.ParmsFailed || !library.ExportToFile(1, library.Parms.Columns(), 1, 0, (base + "rc.csv").c_str())) {
    Services().ShowError("The Resource Library',cannot be exported as it,is unavailable");
    return false;
  }
  return true;
}

// The marker says the set is whole, so it is written only then; a set
// left without one is never taken for a complete export.
void MarkSet(const std::string& base, bool complete) {
  if (complete) {
    FILE* marker = plat::OpenFile(base + "ctl.csv", "wb");
    if (!marker || std::fclose(marker) != 0)
      Services().ShowError("The dataset marker cannot be written,'" + plat::HostPath(base + "ctl.csv") + "'");
  } else {
    plat::DeleteFile(base + "ctl.csv");
  }
}

// The set in the folder name: the sections, then the list and the library
// when chosen, then its marker.
void ExportSet(PROJECT& project, const std::string& name, int withList, int withResources) {
  plat::CreateFolder(name);
  const std::string base = WithSeparator(name) + project.JobCodeText;
  bool complete = plat::IsFolder(name);
  if (!complete) Services().ShowError("The dataset folder cannot be made,'" + plat::HostPath(name) + "'");
  Services().BeginWait();
  auto progress = std::make_unique<STATUS>("Exporting Estimate Sections", 0);
  complete = ExportSections(project, base, *progress, complete);
  if (complete && withList) complete = ExportSectionList(project, base);
  if (complete && withResources) complete = ExportResources(project, base);
  MarkSet(base, complete);
  progress.reset();
  Services().EndWait();
}

}  // namespace

int PROJECT::ExportClipFiles() {
  std::string name = JobCodeText;
  if (!BackupHost().AskSaveFileName("Dataset Name", name, ClipFolder(0))) return 0;
  if (!FolderOf(name).empty()) ClipFolder(0) = FolderOf(name);
  if (name.empty() || !JobCodeText[0]) return 1;
  CloseSheets(*this);
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(3);
    return 0;
  }
  VettingCommands().BeginBulkOperation(*this);
  int withList = 0, withResources = 0, chosen = 0;
  {
    PROJECTCLIPFILEMODAL dialog(0);
    chosen = dialog.Run() == 1;
    if (chosen) {
      ExportLinkedSheets = dialog.LinkedSheets() ? 1 : 0;
      withList = dialog.SectionList();
      withResources = dialog.ResourceCodes();
    }
  }
  if (chosen) ExportSet(*this, name, withList, withResources);
  VettingCommands().ClearWindow(*this);
  Lock(CONTROLLOCK::kShared);
  ExportLinkedSheets = 1;
  return 1;
}

namespace {

// Imports every record of a clip file into an open sheet, from row 1.
void ImportRows(WS& sheet, CLIPREADER& reader) {
  sheet.ImportClipRows(1, sheet.Parms.Columns(), 1, 65000, &reader);
}

// The set's section code list over the project's, and the sections and
// print range it names.
void ImportSectionList(PROJECT& project, const std::string& base, int withList) {
  if (withList && project.SectionList) {
    Services().StatusLine(2, "Importing Section Code List");
    const std::string source = base + "sl.csv";
    FMT& list = *project.SectionList;
    CLIPREADER reader(source.c_str(), "", &list, 0);
    if (!list.Open(RF_UPDATE)) {
      Services().Inform("'Section Code List',cannot be imported as it,is unavailable");
    } else {
      ImportRows(list, reader);
      list.Close();
    }
  }
  if (project.SectionList && project.SectionList->LoadSections()) {
    project.SectionCountLoaded = std::min<int>(project.SectionList->Rows, FMT::kSections);
    project.FirstSection = project.FirstNamedSection();
    project.LastSection = project.LastNamedSection();
  }
}

void ImportResources(PROJECT& project, const std::string& base) {
  Services().StatusLine(2, "Importing Resource Codes");
  const std::string source = base + "rc.csv";
  RCF library(&project);
  if (!library.ParmsFailed) {
    CLIPREADER reader(source.c_str(), "", &library, 1);
    reader.RecalcEachRecord = 0;
    if (reader.Result == 1) {
      if (!library.Open(RF_UPDATE)) {
        Services().ShowError("The Resource Library,cannot be imported as it,is unavailable");
      } else {
        ImportRows(library, reader);
        library.Close();
      }
    }
  }
  if (project.Resources) project.Resources->RebuildCodeTable(0);
}

// Every section the set has a file for. The first file's mapping, chosen
// in the wizard, is kept as the template "Untitled" for the files after it.
void ImportSections(PROJECT& project, const std::string& base) {
  Services().StatusLine(2, "Importing Estimate Sections");
  const int sections = project.SectionCount();
  int firstFile = 1;
  for (int n = 1; n <= sections; ++n) {
    const std::string source = clipfiles::SectionFileName(base, n);
    if (!plat::Exists(source)) continue;
    Services().StatusLine(3, project.SectionName(n));
    EWS sheet(&project, -1, n);
    if (sheet.ParmsFailed) continue;
    std::unique_ptr<CLIPREADER> reader;
    if (firstFile) {
      reader = std::make_unique<CLIPREADER>(source.c_str(), "", &sheet, 1);
      reader->TemplateName = "Untitled";
      reader->SaveTemplate();
      firstFile = 0;
      if (reader->Result != 1) continue;
    } else {
      reader = std::make_unique<CLIPREADER>(source.c_str(), "Untitled", &sheet, 0);
    }
    if (!sheet.Open(RF_UPDATE)) {
      Services().ShowError("'" + project.SectionName(n) + "',cannot be imported as it,is unavailable");
      continue;
    }
    ImportRows(sheet, *reader);
    sheet.Close();
  }
  Services().StatusLine(3, "");
}

}  // namespace

int PROJECT::ImportClipFiles() {
  const std::string chosen = BackupHost().AskOpenFileName("*.*", ClipFolder(1));
  if (!FolderOf(chosen).empty()) ClipFolder(1) = FolderOf(chosen);
  const std::string base = chosen.empty() ? std::string() : clipfiles::SetBaseName(chosen);
  if (base.empty() || !JobCodeText[0]) return 0;
  CloseSheets(*this);
  if (!Lock(CONTROLLOCK::kExclusive)) {
    ReportInUse(3);
    return 0;
  }
  VettingCommands().BeginBulkOperation(*this);
  int withList = 0, withResources = 0, ok = 0;
  {
    PROJECTCLIPFILEMODAL dialog(1);
    ok = dialog.Run() == 1;
    if (ok) {
      withList = dialog.SectionList();
      withResources = dialog.ResourceCodes();
    }
  }
  if (ok) {
    Services().StatusLine(1, "Importing Project Clipfile");
    ImportSectionList(*this, base, withList);
    if (withResources) ImportResources(*this, base);
    ImportSections(*this, base);
  }
  ShowReady();
  VettingCommands().ClearWindow(*this);
  Lock(CONTROLLOCK::kShared);
  ExportLinkedSheets = 1;
  return 1;
}
