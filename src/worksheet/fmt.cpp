// Section lists: construction, limits and the in-memory section table.
#include "worksheet/fmt.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/recfile.h"
#include "platform/files.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws_messages.h"

namespace {

// Without a project the leading dot is dropped too, so ".CODELIST" becomes the plain file name
// "CODELIST".
std::string Named(WSPROJECT* p, const char* extension) {
  return p ? p->Folder() + p->JobCode() + extension : std::string(extension + 1);
}

// Shared set-up of both lists.
void SetUpList(WS& s, WSPROJECT* project, int kind, const char* data, const char* title) {
  // Both lists name the same ".CODELISTPARMS" file, so a change to it reaches both; only the data
  // files differ.
  s.Define(project, kind, Named(project, data).c_str(), Named(project, ".CODELISTPARMS").c_str(), title);
  s.Init();
  s.MaxRecords = FMT::kMostRecords;
  s.UseProjectRecordLength();
  s.FindStandardColumns();
  s.Def.Left = 0;
  s.Def.Lines = 10;
  s.Def.Flag1 = 1;
}

// Text that is too long is cut and still ends in a zero: 25 characters put into Code[20] keep the
// first 19.
void Put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

}  // namespace

FMT::FMT(WSPROJECT* project) {
  SetUpList(*this, project, WSK_CODELIST, ".CODELIST", "Editing Section List");
  // The table must have its full size before LoadSections, which indexes slots 1 to 499 without
  // checking.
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
    ShowFileInUse();
    Loaded = 0;
    return 0;
  }
  const int markup = FindColumn("%MU");
  const int rows = Rows < kSections ? Rows : kSections;
  for (int k = 1; k <= kSections; ++k) {
    SECTIONSLOT& s = Sections[k];
    // Slots past the last row are emptied, so a list that has become shorter leaves no old
    // sections behind. Total, Open and Window are left alone in every slot, as they do not come
    // from the list.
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
  Loaded = 1;
  return 1;
}

int FMT::OpenSectionFrom(int section) {
  for (int k = section < 1 ? 1 : section; k <= kSections && k < static_cast<int>(Sections.size()); ++k)
    if (Sections[k].Open || Sections[k].Window) return k;
  return 0;
}

// Row k's data is in file k - 1. With five rows, an insert at row 3 moves file 4 to 5, 3 to 4 and
// 2 to 3, which leaves file 2 free for the new row; a delete of row 3 moves 3 to 2 and then 4 to
// 3.
int RenumberSectionFiles(WSPROJECT* project, int row, int rows, int delta) {
  if (!project || (delta != 1 && delta != -1) || row < 1) return 0;
  auto file = [project](int k) { return project->Folder() + project->JobCode() + ".b" + std::to_string(k); };
  auto report = [](const char* format, const std::string& name) {
    char text[600];
    std::snprintf(text, sizeof text, format, plat::HostPath(name).c_str());
    Services().ShowError(text);
  };
  // The file that goes away (the last one for an insert, the deleted
  // section's for a delete) is set aside first and removed only at the end.
  const std::string gone = file(delta == 1 ? rows : row - 1);
  const std::string spare = gone + ".tmp";
  if (plat::Exists(gone)) {
    if (plat::Exists(spare)) plat::DeleteFile(spare);  // left by an earlier failure
    if (!plat::RenameFile(gone, spare)) {
      report(wsmsg::kRenumberRenameFormat, gone);
      return 0;
    }
  }
  std::vector<std::pair<std::string, std::string>> done;
  auto move = [&](int from, int to) {
    const std::string source = file(from), target = file(to);
    // Counts as success but is not recorded in done, so the undo does not look for it.
    if (!plat::Exists(source)) return 1;  // a section without data yet
    if (plat::Exists(target) || !plat::RenameFile(source, target)) {
      report(wsmsg::kRenumberRenameFormat, source);
      return 0;
    }
    done.emplace_back(source, target);
    return 1;
  };
  int ok = 1;
  if (delta == 1) {
    // Highest first for an insert, lowest first for a delete: each target has then just been
    // vacated, and move refuses a target that exists.
    for (int k = rows; k >= row && ok; --k) ok = move(k - 1, k);
  } else {
    for (int k = row; k <= rows && ok; ++k) ok = move(k, k - 1);
  }
  // Deleting the spare comes last because it cannot be undone; if it fails, the renames can still
  // be reversed.
  if (ok && plat::Exists(spare) && !plat::DeleteFile(spare)) {
    report(wsmsg::kSectionFileDeleteFormat, gone);
    ok = 0;
  }
  if (!ok) {
    // Newest rename first, since an older one's source name may be in use as a newer one's target.
    // The spare goes back after these, when its own name is free again.
    for (auto it = done.rbegin(); it != done.rend(); ++it)
      if (!plat::RenameFile(it->second, it->first)) report(wsmsg::kSectionFileRestoreFormat, it->first);
    if (plat::Exists(spare) && !plat::RenameFile(spare, gone)) report(wsmsg::kSectionFileRestoreFormat, gone);
    return 0;
  }
  return 1;
}

ALTERNATEFMT::ALTERNATEFMT(WSPROJECT* project) {
  SetUpList(*this, project, WSK_ALTCODELIST, ".ALTCODELIST", "Editing Alternate Section List");
  ReadOnly = 0;  // the lock does not reach the alternate list
  LockAllowed = 1;
}

ALTERNATEFMT::~ALTERNATEFMT() = default;
