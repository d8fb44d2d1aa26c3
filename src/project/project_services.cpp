// The project's answers to the formula engine.
#include "project/project_services.h"

#include <cstdio>

#include "project/project.h"
#include "project/project_windows.h"
#include "project/subcategories.h"
#include "worksheet/rcf.h"

// Answers the formula engine's questions about a sheet from the project that sheet belongs to.
// Each answer looks the project up afresh through ProjectOf, so one shared object serves every
// open project and holds no state of its own. Without a project an answer falls back to the
// KINDSERVICES one or to 0. InstallProjectServices puts this object and its worksheet window
// counterpart in place together, and RemoveProjectServices takes both out.
RCF* PROJECTFORMULASERVICES::Library(WS& sheet) {
  if (PROJECT* p = ProjectOf(sheet))
    if (p->Resources) return p->Resources;
  return KINDSERVICES::Library(sheet);
}

int PROJECTFORMULASERVICES::Variable(WS& sheet, const std::string& name, std::string& value) {
  PROJECT* p = ProjectOf(sheet);
  if (!p) return 0;
  for (const projectfiles::VARIABLE& v : p->Variables)
    if (name == v.Name) {
      value = v.Value;
      return 1;
    }
  return 0;
}

double PROJECTFORMULASERVICES::GrossFloorArea(WS& sheet) {
  PROJECT* p = ProjectOf(sheet);
  return p ? p->GrossFloorAreaValue : 0;
}

int PROJECTFORMULASERVICES::RedrawLinkedCells(WS& sheet) {
  PROJECT* p = ProjectOf(sheet);
  return p ? p->RedrawLinkedCells : 0;
}

void PROJECTFORMULASERVICES::EnterRateWorkup(WS& sheet) {
  if (PROJECT* p = ProjectOf(sheet)) {
    p->WorkupDepth++;
    // Keeps the deepest nesting reached: enter, enter, leave, enter ends with WorkupDepth 2 and
    // DeepestWorkup 2.
    if (p->WorkupDepth > p->DeepestWorkup) p->DeepestWorkup = p->WorkupDepth;
  }
}

void PROJECTFORMULASERVICES::LeaveRateWorkup(WS& sheet) {
  if (PROJECT* p = ProjectOf(sheet))
    if (p->WorkupDepth > 0) p->WorkupDepth--;
}

int PROJECTFORMULASERVICES::ReRating(WS& sheet) {
  PROJECT* p = ProjectOf(sheet);
  return p ? p->Rerating : 0;
}

int PROJECTFORMULASERVICES::CostCategoryIndex(WS& sheet, const std::string& code) {
  PROJECT* p = ProjectOf(sheet);
  return p ? p->CostCategoryIndex(code) : KINDSERVICES::CostCategoryIndex(sheet, code);
}

double PROJECTFORMULASERVICES::CostCategoryPercentage(WS& sheet, int category) {
  PROJECT* p = ProjectOf(sheet);
  // Categories count from 1 and the array from 0, so category 1 reads Percentages[0].
  if (!p || category < 1 || category > projectfiles::kCategoryCount) return 0;
  return p->Defaults.Percentages[category - 1];
}

int PROJECTFORMULASERVICES::SubCategoryAdjustment(WS& sheet, const std::string& costCode, double& percentage) {
  PROJECT* p = ProjectOf(sheet);
  // On 0 the caller's percentage is left untouched; 1 means the sub-categories were asked, even if
  // the adjustment is 0.
  if (!p || !p->SubCategories || !p->Defaults.SubCategorySwitch) return 0;
  percentage = p->SubCategories->Adjustment(costCode);
  return 1;
}

WS* PROJECTFORMULASERVICES::SectionSheet(WS& sheet, int section, int& built) {
  built = 0;
  // A cached section stays the project's to delete, so built remains 0 for it.
  if (PROJECT* p = ProjectOf(sheet))
    if (EWS* cached = p->FindCachedSection(section)) return cached;
  return KINDSERVICES::SectionSheet(sheet, section, built);
}

double PROJECTFORMULASERVICES::SectionManHours(WS& sheet, int row) {
  PROJECT* p = ProjectOf(sheet);
  // Row 0 is refused although the vector has that element, since rows count from 1.
  if (!p || row < 1 || row >= static_cast<int>(p->SectionCategories.size())) return 0;
  return p->SectionCategories[static_cast<size_t>(row)].Total;
}

int PROJECTFORMULASERVICES::LookupExternalResource(WS& sheet, const std::string& code) {
  PROJECT* p = ProjectOf(sheet);
  if (!p || !p->UsesExternalLibrary || !p->Library || !p->Library->Resources || !p->OwnResources) return 0;
  RCF& own = *p->OwnResources;
  RESOURCERECORD record;
  std::snprintf(record.Code, sizeof record.Code, "%s", code.c_str());
  const int readOnly = own.ReadOnly;
  // The copy must go into the library even when it is open read-only; the flag is put back before
  // the result is tested, so a failed copy restores it too.
  own.ReadOnly = 0;
  const int copied = own.CopyResourceFrom(record, *p->Library->Resources);
  own.ReadOnly = readOnly;
  if (!copied) return 0;
  own.Record = record;
  return 1;
}

PROJECTFORMULASERVICES& ProjectFormulaServices() {
  static PROJECTFORMULASERVICES services;
  return services;
}

void InstallProjectServices() {
  SetFormulaServices(&ProjectFormulaServices());
  SetWindowProject(&ProjectWindowServices());
}

void RemoveProjectServices() {
  SetFormulaServices(nullptr);
  SetWindowProject(nullptr);
}
