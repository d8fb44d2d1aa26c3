// The sections of a project: their records in the section list, their
// worksheet files "<job>.b<n-1>", their totals and the open section sheets.
//
// A section's total follows one rule whether or not its sheet is open: the
// total the open sheet would show, the header's column total divided by the
// sheet's factor (kept in the view record, the data file's second slot).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_host.h"
#include "ui/wdw.h"
#include "worksheet/fmt.h"
#include "worksheet/ws_services.h"

int PROJECT::SectionCount() const { return SectionList ? SectionCountLoaded : 0; }

SECTIONSLOT* PROJECT::SectionRecord(int section) const { return SectionList ? SectionList->Section(section) : nullptr; }

std::string PROJECT::SectionCode(int section) const {
  const SECTIONSLOT* s = SectionRecord(section);
  return s ? s->Code : "";
}

std::string PROJECT::SectionName(int section) {
  const SECTIONSLOT* s = SectionRecord(section);
  return s ? s->Name : "";
}

std::string PROJECT::SectionText(int section) const {
  const SECTIONSLOT* s = SectionRecord(section);
  return s ? s->Unit : "";
}

double PROJECT::SectionValue(int section) const {
  const SECTIONSLOT* s = SectionRecord(section);
  return s ? s->Quantity : 0;
}

double PROJECT::StoredSectionTotal(int section) const {
  const SECTIONSLOT* s = SectionRecord(section);
  return s ? s->Total : 0;
}

const char* PROJECT::SectionTitle(int section) const {
  static char title[120];
  const SECTIONSLOT* s = SectionRecord(section);
  std::snprintf(title, sizeof title, "Section '%s'-'%s'", s ? s->Code : "", s ? s->Name : "");
  return title;
}

std::string PROJECT::SectionFilePath(int section) const {
  char path[600];
  std::snprintf(path, sizeof path, "%s%s.b%d", FolderText, JobCodeText, section - 1);
  return path;
}

int PROJECT::LastSectionFile() const {
  std::vector<plat::FolderEntry> entries;
  const std::string stem = std::string(JobCodeText) + ".b";
  if (!plat::ListFolder(FolderText, stem + "*", &entries)) return 0;
  int last = 0;
  for (const plat::FolderEntry& e : entries) {
    const std::string digits = e.name.substr(std::min(stem.size(), e.name.size()));
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    last = std::max(last, std::stoi(digits) + 1);
  }
  return last;
}

int PROJECT::SectionFileExists(int section) {
  if (section < 1) return 0;
  return plat::Exists(SectionFilePath(section)) ? 1 : 0;  // any letter case
}

int PROJECT::FirstNamedSection() const {
  for (int k = 1; k <= SectionCount(); ++k)
    if (SectionRecord(k) && SectionRecord(k)->Name[0]) return k;
  return 1;
}

int PROJECT::LastNamedSection() const {
  for (int k = SectionCount(); k >= 1; --k)
    if (SectionRecord(k) && SectionRecord(k)->Name[0]) return k;
  return 1;
}

EWS* PROJECT::FindCachedSection(int section) const {
  for (EWS* s : CachedSections)
    if (s && s->Section == section) return s;
  return nullptr;
}

namespace {

// Field n (from 1) of a comma list.
std::string CommaField(const char* line, int n) {
  const char* p = line;
  for (int k = 1; k < n; ++k) {
    p = std::strchr(p, ',');
    if (!p) return "";
    ++p;
  }
  const char* end = std::strchr(p, ',');
  return end ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
}

}  // namespace

double PROJECT::SectionColumnTotal(int section, int column) {
  if (column <= 0 || !EstimateTemplate) return 0;
  if (EWS* cached = FindCachedSection(section)) return cached->ColumnTotal(column);
  RECFILE f;
  if (!f.Open(SectionFilePath(section).c_str(), RF_READ)) return 0;
  // Header and view records are text lines: the slot's padding ends each
  // with CR LF, so they read as the first two lines whatever the length.
  char header[4096], view[1024];
  f.ReadLine(header, sizeof header);
  if (f.Failed()) return 0;
  f.ReadLine(view, sizeof view);
  const int viewFailed = f.Failed();
  f.Close();
  double total = plat::ParseDoubleC(CommaField(header, column + 6).c_str());
  double factor = viewFailed ? 1.0 : plat::ParseDoubleC(CommaField(view, 14).c_str());
  if (factor != 0 && factor != 1.0) total /= factor;
  return total;
}

double PROJECT::SectionTotal(int section, int withMarkups) {
  if (SuppressTotals) return 0;
  int column = UseVettedAmounts && VetAmountColumn ? VetAmountColumn : COSTcol;
  double total = SectionColumnTotal(section, column);
  if (withMarkups)
    for (int c : {ASSIGNAMTcol, CCADJcol, MUAMTcol, OHAMTcol}) total += SectionColumnTotal(section, c);
  return total;
}

void PROJECT::UpdateTotals(int withMarkups) {
  ProjectTotal = 0;
  RunningFigure = 0;
  for (int k = 1; k <= SectionCount(); ++k) {
    double t = SectionTotal(k, withMarkups);
    ProjectTotal += t;
    if (SECTIONSLOT* s = SectionRecord(k)) s->Total = t;
  }
  projectfiles::TouchFile(MakeProjectFilePath(projectfiles::kTimeStampName));
}

int PROJECT::AnySectionFlagged() const {
  for (int k = 1; k <= SectionCount(); ++k)
    if (SectionRecord(k) && SectionRecord(k)->Open == 1) return 1;
  return 0;
}

int PROJECT::CostCategoryIndex(const std::string& costCode) const {
  if (costCode.size() < 1) return 0;
  const std::string key = costCode.substr(0, 2);
  const char* list = Defaults.CategoryCodes;
  int position = 1;
  for (const char* p = list;; ++position) {
    const char* end = std::strchr(p, ',');
    std::string field = end ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
    if (!field.empty() && field == key) return position;
    if (!end) break;
    p = end + 1;
  }
  return 0;
}

int PROJECT::OpenSectionWorksheet(int section, WDW*) {
  SetFlagFile(kNoDistributions, 1);
  SetFlagFile(kNoCollectResources, 1);
  SECTIONSLOT* record = SectionRecord(section);
  if (record && record->Open && record->Window) {
    ProjectHost().ActivateSheetWindow(record->Window);
    return 1;
  }
  Changed = 1;  // also when nothing opens: the project was asked to change
  int slot = -1;
  for (int i = 0; i < kCachedSections && slot < 0; ++i)
    if (!CachedSections[i]) slot = i;
  if (slot < 0) return 0;
  auto* sheet = new EWS(this, slot, section);
  CachedSections[slot] = sheet;
  if (sheet->ParmsFailed || !sheet->CanOpen(2)) {
    ReportInUse(2);
    CachedSections[slot] = nullptr;
    delete sheet;
    return 0;  // nothing of the sheet is touched any more
  }
  const int ctrl = ProjectHost().ControlDown(), shift = ProjectHost().ShiftDown();
  if (ctrl && !shift) {
    Services().BeginWait();
    if (sheet->Open(RF_UPDATE)) {
      sheet->Recover();
      sheet->Close();
    }
    Services().EndWait();
  } else if (ctrl && shift) {
    sheet->Restore("");
  }
  sheet->OpenWindow(&sheet->Def, slot, 1);
  if (!sheet->Window) {
    // Headless, or the window could not take the file: the sheet stays in
    // its slot only while a window shows it.
    if (CachedSections[slot] == sheet) {
      CachedSections[slot] = nullptr;
      delete sheet;
    }
    return 0;
  }
  ProjectHost().SetHelpContext(sheet->Window, 164);
  MarkSectionOpen(section, sheet->Window);
  return 1;
}

void PROJECT::RefreshSectionWindows() {
  for (EWS* s : CachedSections)
    if (s && s->Window) s->RedrawAll();
  for (WS* s : OpenVettingSheets)
    if (s && s->Window) s->RedrawAll();
}

void PROJECT::ReportMisformedBillItems() {
  Services().Inform("Misformed Bill Items Exist,Choose 'Print List of Misformed Bill Items',from the 'Print' Menu");
}
