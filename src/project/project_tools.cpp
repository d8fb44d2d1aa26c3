// Small project services: decimals by format code, the section data test,
// optimising a worksheet, and the project's part of ending a sheet's edit.
#include <algorithm>

#include "project/project.h"
#include "project/project_host.h"
#include "worksheet/fmt.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/ws_services.h"

int PROJECT::DecimalPlaces(char formatCode) {
  int n;
  switch (formatCode) {
    case 'q': n = Decimals[0]; break;
    case 'r': n = Decimals[1]; break;
    case 'c': n = Decimals[2]; break;
    default: n = static_cast<unsigned char>(formatCode) - 48; break;
  }
  // Every caller formats into a bounded number buffer: more than ten
  // decimals (a letter code, a damaged defaults file) would not fit.
  return std::clamp(n, 0, 10);
}

int PROJECT::AnySectionHasData() {
  for (int k = 1; k <= SectionCount(); ++k)
    if (SectionFileExists(k)) return 1;
  return 0;
}

void PROJECT::OptimizeWorksheet(WS& sheet) {
  Services().BeginWait();
  sheet.Optimize();  // reports its own failures; the steps below run anyway
  if (&sheet == Resources || &sheet == OwnResources) static_cast<RCF&>(sheet).RebuildCodeTable(0);
  sheet.Recalculate();
  if (sheet.Window) {
    sheet.GotoRow(1);
    sheet.CurrentColumn = 1;
    ProjectHost().ResetSheetWindow(sheet.Window);
  }
  Services().EndWait();
}

void PROJECT::EditEnded(WS& sheet) {
  if (sheet.Kind == WSK_AREA) {
    GrossFloorAreaValue = sheet.Parms.Columns() >= 4 ? sheet.ColumnTotal(4) : 0;
    return;
  }
  if (IsSectionList(&sheet)) {
    if (SectionList) {
      SectionList->LoadSections();
      SectionCountLoaded = std::min<int>(SectionList->Rows, FMT::kSections);
    }
    FirstSection = FirstNamedSection();
    LastSection = LastNamedSection();
    Lock(CONTROLLOCK::kShared);
    return;
  }
  if (sheet.Kind == WSK_ALTCODELIST) {
    Lock(CONTROLLOCK::kShared);
    return;
  }
  if (sheet.Kind == WSK_RESOURCES && (&sheet == Resources || &sheet == OwnResources)) {
    static_cast<RCF&>(sheet).RebuildCodeTable(1);
    Lock(CONTROLLOCK::kShared);
    Services().StatusLine(2, "");
    return;
  }
  if (sheet.Kind == WSK_ESTIMATE) {
    for (EWS* s : CachedSections)
      if (s == &sheet) MarkSectionOpen(s->Section, nullptr);
  }
}

int PROJECT::ReleaseSheet(WS& sheet) {
  for (EWS*& s : CachedSections)
    if (s == &sheet) {
      EWS* gone = s;
      s = nullptr;
      delete gone;
      return 1;
    }
  for (WS*& s : OpenVettingSheets)
    if (s == &sheet) {
      WS* gone = s;
      s = nullptr;
      delete gone;
      return 1;
    }
  if (SubcontractList == &sheet) {
    SubcontractList = nullptr;
    delete &sheet;
    return 1;
  }
  if (AreaSheet && static_cast<WS*>(AreaSheet) == &sheet) {
    AreaSheet = nullptr;
    delete &sheet;
    return 1;
  }
  return 0;
}
