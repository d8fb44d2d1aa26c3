// Section lists: construction, limits and the in-memory section table.
#include "worksheet/fmt.h"

#include <cstdio>

#include "base/recfile.h"
#include "platform/files.h"
#include "worksheet/formula_internal.h"

namespace {

std::string Named(WSPROJECT* p, const char* extension) {
  return p ? p->Folder() + p->JobCode() + extension : std::string(extension + 1);
}

// Shared set-up of both lists.
void SetUpList(WS& s, WSPROJECT* project, int kind, const char* data, const char* title) {
  s.Define(project, kind, Named(project, data).c_str(), Named(project, ".CODELISTPARMS").c_str(), title);
  s.Init();
  s.MaxRecords = FMT::kMostRecords;
  if (project && project->RecordLength() > s.Parms.recordLength)
    s.Parms.recordLength = static_cast<int16_t>(project->RecordLength());
  if (s.File) s.File->SetRecordLength(s.Parms.recordLength);
  s.FindStandardColumns();
  s.Def.Left = 0;
  s.Def.Lines = 10;
  s.Def.Flag1 = 1;
}

void Put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

}  // namespace

FMT::FMT(WSPROJECT* project) {
  SetUpList(*this, project, WSK_CODELIST, ".CODELIST", "Editing Section List");
  Sections.assign(kSections + 1, SECTIONSLOT());
  LoadSections();
  ReadOnly = project ? project->ReadOnly() : 0;
  LockAllowed = !ReadOnly;
}

FMT::~FMT() = default;

SECTIONSLOT* FMT::Section(int n) {
  if (n < 1 || n > kSections || static_cast<int>(Sections.size()) <= n) return nullptr;
  return &Sections[n];
}

int FMT::LoadSections() {
  if (ParmsFailed || !Open(RF_READ)) {
    char text[400];
    std::snprintf(text, sizeof text, "Cannot continue - File in use,'%s'", DataFileName);
    Services().ShowError(text);
    return 0;
  }
  const int markup = FindColumn("%MU");
  const int rows = Rows < kSections ? Rows : kSections;
  for (int k = 1; k <= kSections; ++k) {
    SECTIONSLOT& s = Sections[k];
    if (k <= rows) {
      Put(s.Code, sizeof s.Code, formula::CellText(*this, k, 1));
      Put(s.Name, sizeof s.Name, formula::CellText(*this, k, 2));
      Put(s.Unit, sizeof s.Unit, formula::CellText(*this, k, UNIT));
      s.Quantity = QTY ? CellValue(k, QTY) : 0;
      s.Markup = markup ? CellValue(k, markup) : 0;
    } else {
      s.Code[0] = s.Name[0] = s.Unit[0] = 0;
      s.Quantity = s.Markup = 0;
    }
  }
  Close();
  return 1;
}

int FMT::OpenSectionFrom(int section) {
  for (int k = section < 1 ? 1 : section; k <= kSections && k < static_cast<int>(Sections.size()); ++k)
    if (Sections[k].Open || Sections[k].Window) return k;
  return 0;
}

int RenumberSectionFiles(WSPROJECT* project, int row, int rows, int delta) {
  if (!project || (delta != 1 && delta != -1) || row < 1) return 0;
  auto file = [project](int k) { return project->Folder() + project->JobCode() + ".b" + std::to_string(k); };
  std::vector<std::pair<std::string, std::string>> done;
  auto undo = [&done] {
    for (auto it = done.rbegin(); it != done.rend(); ++it) plat::RenameFile(it->second, it->first);
  };
  auto move = [&](int from, int to) {
    const std::string source = file(from), target = file(to);
    if (!plat::Exists(source)) return 1;  // a section without data yet
    char text[600];
    if (plat::Exists(target) || !plat::RenameFile(source, target)) {
      std::snprintf(text, sizeof text, "Cannot renumber the section files,'%s' cannot be renamed", source.c_str());
      Services().ShowError(text);
      return 0;
    }
    done.emplace_back(source, target);
    return 1;
  };
  if (delta == 1) {
    // Section file `rows` (the last) would be overwritten by the one before
    // it; it belongs to no row, so it is set aside first.
    const std::string spare = file(rows) + ".tmp";
    if (plat::Exists(file(rows)) && !plat::RenameFile(file(rows), spare)) return 0;
    for (int k = rows; k >= row; --k)
      if (!move(k - 1, k)) {
        undo();
        if (plat::Exists(spare)) plat::RenameFile(spare, file(rows));
        return 0;
      }
    if (plat::Exists(spare)) plat::DeleteFile(spare);
    return 1;
  }
  const std::string removed = file(row - 1) + ".tmp";
  if (plat::Exists(file(row - 1)) && !plat::RenameFile(file(row - 1), removed)) return 0;
  for (int k = row; k <= rows; ++k)
    if (!move(k, k - 1)) {
      undo();
      if (plat::Exists(removed)) plat::RenameFile(removed, file(row - 1));
      return 0;
    }
  if (plat::Exists(removed)) plat::DeleteFile(removed);
  return 1;
}

ALTERNATEFMT::ALTERNATEFMT(WSPROJECT* project) {
  SetUpList(*this, project, WSK_ALTCODELIST, ".ALTCODELIST", "Editing Alternate Section List");
  ReadOnly = 0;  // the lock does not reach the alternate list
  LockAllowed = 1;
}

ALTERNATEFMT::~ALTERNATEFMT() = default;
