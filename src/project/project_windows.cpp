// The project's answers to the worksheet window.
#include "project/project_windows.h"

#include <cstdio>

#include "platform/files.h"
#include "project/bqitem.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/project_open.h"
#include "project/project_rerate.h"
#include "project/schedule_select.h"
#include "project/schedule_structures.h"
#include "project/schedule_table.h"
#include "project/variables_dialog.h"
#include "ui/project_services.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "wswindow/ws_dialogs.h"
#include "wswindow/wswdw.h"

namespace {
// Answers the worksheet window's questions and commands by passing them to the project behind the
// window. The window knows its project only as a WSPROJECT, so the methods first turn it into a
// PROJECT through Of, and a null or foreign project gets a neutral answer such as 0, an empty text
// or nothing done. What must outlast a call, such as the active window, the frozen columns or the
// layout handed to the next window, is stored in the PROJECT. The later methods list open windows
// and bill items and handle the data a layout change makes useless.
PROJECT* Of(WSPROJECT* p) { return dynamic_cast<PROJECT*>(p); }
// Slot of a sheet kind in FrozenFrom and FrozenTo; -1 marks a kind for which no frozen range is
// kept, and callers must test for it before indexing.
int FrozenIndex(int kind) { return kind == WSK_ESTIMATE ? 0 : kind == WSK_VETTING ? 1 : -1; }
}  // namespace

void PROJECTWINDOWSERVICES::MakeCurrent(WSPROJECT* project) {
  PROJECT* p = Of(project);
  // Returning early when the project is already current spares a redraw of the tabs.
  if (!p || CurrentProject == p) return;
  CurrentProject = p;
  ProjectHost().DrawProjectTabs();
}

void PROJECTWINDOWSERVICES::SetActiveWorksheetWindow(WSPROJECT* project, WSWDW* window) {
  if (PROJECT* p = Of(project)) p->ActiveWindow = window;
}

void PROJECTWINDOWSERVICES::ForgetWorksheetWindow(WSPROJECT* project, WSWDW* window) {
  PROJECT* p = Of(project);
  // Cleared only while it still names this window: if A closes after B became active, B must stay
  // recorded.
  if (p && p->ActiveWindow == window) p->ActiveWindow = nullptr;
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
  // Set before any test, so the caller gets 0 to 0 for a kind without a frozen range.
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
  // The project window is redrawn whether or not the section had a record to update.
  if (p->Window) p->Window->InvalidateAll();
}

const PARMS* PROJECTWINDOWSERVICES::TakeInheritedLayout(WSPROJECT* project) {
  PROJECT* p = Of(project);
  if (!p) return nullptr;
  const PARMS* layout = p->InheritedLayout;
  // The layout is handed over once: a second window asking gets null and is not given the columns
  // meant for the first.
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
  // A section without a record counts as not in use.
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
  // The external library is itself a project; its own resource file is searched, or null is
  // returned when none is loaded.
  return p->Library ? p->Library->OwnResources : nullptr;
}

std::string PROJECTWINDOWSERVICES::ExternalLibraryCode(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p && p->Library ? std::string(p->LibraryJobCode) : std::string();
}

void PROJECTWINDOWSERVICES::EditProjectVariables(WSPROJECT* project) {
  // The leading :: is needed: without it the name would find this method instead of the free
  // function.
  if (PROJECT* p = Of(project)) ::EditProjectVariables(*p);
}

void PROJECTWINDOWSERVICES::MaintainScheduleRegister(WSPROJECT* project) {
  if (PROJECT* p = Of(project)) ::MaintainScheduleRegister(*p);
}

int PROJECTWINDOWSERVICES::ChooseScheduleForColumn(WSPROJECT* project, WS& sheet) {
  return Of(project) ? ::ChooseScheduleForColumn(sheet) : 0;
}

int PROJECTWINDOWSERVICES::ChooseScheduleValueColumn(WSPROJECT* project, int key) {
  PROJECT* p = Of(project);
  return p ? ::ChooseScheduleValueColumn(*p, key) : 0;
}

int PROJECTWINDOWSERVICES::VettingSheetsExist(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p ? p->SheetsExist : 0;
}

void PROJECTWINDOWSERVICES::WarnVettingSheetsNotUpdated(WSPROJECT* project) {
  if (Of(project)) ::WarnVettingSheetsNotUpdated();
}

void PROJECTWINDOWSERVICES::ChangeExternalLibrary(WSPROJECT* project, const std::string& jobCode) {
  if (PROJECT* p = Of(project)) p->ChangeExternalLibrary(jobCode.c_str());
}

// Lists the rows holding the figures of the bill items that begin between first and last. The
// range is tested on an item's first line only: with 10 to 20, an item starting on 18 with its
// amount on 22 adds row 22. Empty when the sheet is not an estimate or the first row cannot be
// reached.
std::vector<int> PROJECTWINDOWSERVICES::BillItemRows(WSPROJECT* project, WS& sheet, int first, int last) {
  std::vector<int> rows;
  PROJECT* p = Of(project);
  auto* estimate = dynamic_cast<EWS*>(&sheet);
  if (!p || !estimate || first < 1 || !sheet.GotoRow(first)) return rows;
  BQITEM item(p, estimate);
  item.NextLine = first;
  // GotoRow has just made this the record of row first, so the item reader starts with line and
  // record in step.
  item.NextRecord = sheet.CurrentRecord;
  while (item.ReadNext()) {
    const int row = item.GetFirstLine();
    if (row > last || row < first) break;
    // An item's figures stand on its amount line.
    if (item.HeadingType() == 0) rows.push_back(item.AmountLine > 0 ? item.AmountLine : row);
  }
  return rows;
}

// Lists each open section window followed by its open child windows, then the vetting windows.
// Children of a section that has no window of its own are not listed.
std::vector<WINDOWENTRY> PROJECTWINDOWSERVICES::OpenWindows(WSPROJECT* project) {
  std::vector<WINDOWENTRY> list;
  PROJECT* p = Of(project);
  if (!p) return list;
  // The limit counts sections, children and vetting sheets together, so sections come first and
  // vetting sheets are the first to be left out.
  constexpr size_t kMost = 19;
  auto windowOf = [](WS* sheet) { return sheet ? dynamic_cast<WDW*>(sheet->Window) : nullptr; };
  for (EWS* section : p->CachedSections) {
    WDW* w = windowOf(section);
    if (!w || list.size() >= kMost) continue;
    list.push_back({p->SectionName(section->Def.Section), w});
    for (WS* child : section->Children) {
      WDW* cw = windowOf(child);
      if (!cw || list.size() >= kMost) continue;
      const char* label = child->Kind == WSK_QUANTITY ? "Qty" : child->Kind == WSK_RATE ? "Rate"
                          : child->Kind == WSK_SCHEDULE ? "Schedule" : "Sheet";
      const char* name = child->Title[0] ? child->Title : child->Def.Title;
      char text[64];
      // The name is cut to 30 characters; with 3 blanks and the longest label, " (Schedule)", that
      // makes 44 characters, within the 64.
      std::snprintf(text, sizeof text, "   %.30s (%s)", name, label);
      list.push_back({text, cw});
    }
  }
  for (WS* sheet : p->OpenVettingSheets) {
    WDW* w = windowOf(sheet);
    if (w && list.size() < kMost) list.push_back({sheet->Title, w});
  }
  return list;
}

int PROJECTWINDOWSERVICES::SectionCount(WSPROJECT* project) {
  PROJECT* p = Of(project);
  return p ? p->SectionCount() : 0;
}

std::string PROJECTWINDOWSERVICES::SectionName(WSPROJECT* project, int section) {
  PROJECT* p = Of(project);
  return p ? p->SectionName(section) : std::string();
}

int PROJECTWINDOWSERVICES::SectionFileExists(WSPROJECT* project, int section) {
  PROJECT* p = Of(project);
  return p ? p->SectionFileExists(section) : 0;
}

void PROJECTWINDOWSERVICES::NamedSections(WSPROJECT* project, int& first, int& last) {
  PROJECT* p = Of(project);
  // Without a project the range is 1 to 1, not 0 to 0.
  first = p ? p->FirstSection : 1;
  last = p ? p->LastSection : 1;
}

int PROJECTWINDOWSERVICES::OpenSection(WSPROJECT* project, int section, WSWDW* source) {
  PROJECT* p = Of(project);
  if (!p) return 0;
  // The next window takes this one's column layout.
  if (source) p->InheritedLayout = &source->SavedParms;
  // InheritedLayout is set only around this call; the window opened meanwhile can fetch it through
  // TakeInheritedLayout. It points into the source window and is not a copy.
  int opened = p->OpenSectionWorksheet(section, source);
  p->InheritedLayout = nullptr;  // the source may close next
  return opened;
}

namespace {

int AnySectionData(PROJECT& p) {
  for (int section = 1; section <= p.SectionCount(); ++section)
    if (p.SectionFileExists(section)) return 1;
  return 0;
}

}  // namespace

// Names, for a question to the user, what DiscardLayoutData would delete for the same kind; the
// two switches must be changed together. Section data is named only when at least one section file
// exists, while the library and the code list are named without a test.
std::string PROJECTWINDOWSERVICES::DataLostByLayoutChange(WSPROJECT* project, int kind) {
  PROJECT* p = Of(project);
  if (!p) return "";
  const char* sections = AnySectionData(*p) ? "the data of every section worksheet" : "";
  std::string lost;
  auto add = [&](const char* what) {
    if (!what[0]) return;
    if (!lost.empty()) lost += ", ";
    lost += what;
  };
  // The cases fall through from the widest loss to the narrowest: a quantity or rate change names
  // the library, the code list and the sections, a code list change the last two, an estimate
  // change the sections alone.
  switch (kind) {
    case WSK_QUANTITY:
    case WSK_RATE: add("the resource library"); [[fallthrough]];
    case WSK_CODELIST: add("the section code list"); [[fallthrough]];
    case WSK_ESTIMATE: add(sections); break;
    case WSK_RESOURCES: add("the resource library"); break;
    default: break;
  }
  return lost;
}

void PROJECTWINDOWSERVICES::DiscardLayoutData(WSPROJECT* project, int kind) {
  PROJECT* p = Of(project);
  if (!p) return;
  auto discardSections = [&] {
    for (int section = 1; section <= p->SectionCount(); ++section)
      if (p->SectionFileExists(section)) plat::DeleteFile(p->SectionFilePath(section));
  };
  auto discardSheet = [](WS* sheet) {
    // The code list or library may not be loaded, in which case there is nothing to close or
    // delete.
    if (!sheet) return;
    while (sheet->OpenCount > 0) sheet->Close();
    // Deleted only after every open of the sheet has been closed; the sheet object itself stays,
    // and only its data file goes.
    plat::DeleteFile(sheet->DataFileName);
  };
  // Falls through in the same order as DataLostByLayoutChange.
  switch (kind) {
    case WSK_QUANTITY:
    case WSK_RATE: discardSheet(p->OwnResources); [[fallthrough]];
    case WSK_CODELIST: discardSheet(p->SectionList.get()); [[fallthrough]];
    case WSK_ESTIMATE: discardSections(); break;
    case WSK_RESOURCES: discardSheet(p->OwnResources); break;
    default: break;
  }
}

void PROJECTWINDOWSERVICES::ParametersChanged(WSPROJECT* project, int kind) {
  PROJECT* p = Of(project);
  if (!p) return;
  // The masters and WorkupLength come from these parameter files, so they are read again before
  // CheckStructure looks at the project.
  if (kind == WSK_ESTIMATE || kind == WSK_QUANTITY || kind == WSK_RATE) p->ReadParmsFiles();
  CheckStructure(*p);
}

int PROJECTWINDOWSERVICES::StructureInUse(WSPROJECT* project, const std::string& structure) {
  PROJECT* p = Of(project);
  if (!p || !p->Schedules) return 0;
  // Schedule entries are numbered from 1 to Count() inclusive.
  for (int n = 1; n <= p->Schedules->Count(); ++n) {
    const auto& e = p->Schedules->Entry(n);
    // A register entry with the structure's name but a Count of 0 does not make it in use.
    if (structure == e.Name && e.Count != 0) return 1;
  }
  return 0;
}

void PROJECT::RunAddResourceDialog(RESOURCERECORD& record, int scdeColumn, int argument) {
  // The column number is reduced to yes or no: any column other than 0 counts as present.
  AskNewResource(record, scdeColumn != 0, argument);
}
