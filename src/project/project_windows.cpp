// The project's answers to the worksheet window.
#include "project/project_windows.h"

#include "project/bqitem.h"
#include "project/project.h"
#include "worksheet/ews.h"
#include "project/project_host.h"
#include "ui/project_services.h"
#include "worksheet/fmt.h"
#include "wswindow/wswdw.h"

namespace {
PROJECT* Of(WSPROJECT* p) { return dynamic_cast<PROJECT*>(p); }
int FrozenIndex(int kind) { return kind == WSK_ESTIMATE ? 0 : kind == WSK_VETTING ? 1 : -1; }
}  // namespace

void PROJECTWINDOWSERVICES::MakeCurrent(WSPROJECT* project) {
  PROJECT* p = Of(project);
  if (!p || CurrentProject == p) return;
  CurrentProject = p;
  ProjectHost().DrawProjectTabs();
}

void PROJECTWINDOWSERVICES::SetActiveWorksheetWindow(WSPROJECT* project, WSWDW* window) {
  if (PROJECT* p = Of(project)) p->ActiveWindow = window;
}

int PROJECTWINDOWSERVICES::SubtotalsOn(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p ? p->SubtotalsSwitch : 0;
}

void PROJECTWINDOWSERVICES::SetSubtotals(WSPROJECT* project, int on) {
  if (PROJECT* p = Of(project)) p->SubtotalsSwitch = on;
}

int PROJECTWINDOWSERVICES::WindowSwitch(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p ? p->WindowSwitch : 0;
}

void PROJECTWINDOWSERVICES::FrozenRange(WSPROJECT* project, int kind, int& from, int& to) {
  from = to = 0;
  PROJECT* p = Of(project);
  const int k = FrozenIndex(kind);
  if (!p || k < 0) return;
  from = p->FrozenFrom[k];
  to = p->FrozenTo[k];
}

void PROJECTWINDOWSERVICES::StoreFrozenRange(WSPROJECT* project, int kind, int from, int to) {
  PROJECT* p = Of(project);
  const int k = FrozenIndex(kind);
  if (!p || k < 0) return;
  p->FrozenFrom[k] = from;
  p->FrozenTo[k] = to;
}

void PROJECTWINDOWSERVICES::StoreSectionTotal(WSPROJECT* project, int section, double total) {
  PROJECT* p = Of(project);
  if (!p) return;
  if (SECTIONSLOT* s = p->SectionRecord(section)) s->Total = total;
  if (p->Window) p->Window->InvalidateAll();
}

const PARMS* PROJECTWINDOWSERVICES::TakeInheritedLayout(WSPROJECT* project) {
  PROJECT* p = Of(project);
  if (!p) return nullptr;
  const PARMS* layout = p->InheritedLayout;
  p->InheritedLayout = nullptr;
  return layout;
}

int PROJECTWINDOWSERVICES::SectionTotalsOn(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p ? p->SectionTotalsSwitch : 0;
}

int PROJECTWINDOWSERVICES::ExcludeSectionsInUse(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p ? p->ExcludeSectionsInUse : 0;
}

std::string PROJECTWINDOWSERVICES::SectionCode(WSPROJECT* project, int section) {
  PROJECT* p = Of(project);
  return p ? static_cast<const PROJECT*>(p)->SectionCode(section) : "";
}

int PROJECTWINDOWSERVICES::SectionInUse(WSPROJECT* project, int section) {
  PROJECT* p = Of(project);
  const SECTIONSLOT* s = p ? p->SectionRecord(section) : nullptr;
  return s && s->Open ? 1 : 0;
}

double PROJECTWINDOWSERVICES::SectionColumnTotal(WSPROJECT* project, int section) {
  PROJECT* p = Of(project);
  return p ? p->SectionColumnTotal(section, p->COSTcol) : 0;
}

PROJECTWINDOWSERVICES& ProjectWindowServices() {
  static PROJECTWINDOWSERVICES services;
  return services;
}

RCF* PROJECTWINDOWSERVICES::SearchLibrary(WSPROJECT* project, int external) {
  PROJECT* p = Of(project);
  if (!p) return nullptr;
  if (!external) return p->OwnResources;
  return p->Library ? p->Library->OwnResources : nullptr;
}

std::string PROJECTWINDOWSERVICES::ExternalLibraryCode(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p && p->Library ? std::string(p->LibraryJobCode) : std::string();
}

void PROJECTWINDOWSERVICES::ChangeExternalLibrary(WSPROJECT* project, const std::string& jobCode) {
  if (PROJECT* p = Of(project)) p->ChangeExternalLibrary(jobCode.c_str());
}

std::vector<int> PROJECTWINDOWSERVICES::BillItemRows(WSPROJECT* project, WS& sheet, int first, int last) {
  std::vector<int> rows;
  PROJECT* p = Of(project);
  auto* estimate = dynamic_cast<EWS*>(&sheet);
  if (!p || !estimate || first < 1 || !sheet.GotoRow(first)) return rows;
  BQITEM item(p, estimate);
  item.NextLine = first;
  item.NextRecord = sheet.CurrentRecord;
  while (item.ReadNext()) {
    const int row = item.GetFirstLine();
    if (row > last || row < first) break;
    // An item's figures stand on its amount line.
    if (item.HeadingType() == 0) rows.push_back(item.AmountLine > 0 ? item.AmountLine : row);
  }
  return rows;
}
