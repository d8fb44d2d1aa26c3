// The worksheet window's questions to the project that owns a sheet
// (wswindow/window_project.h): activation, the subtotals and window
// switches, frozen ranges, section totals, the inherited vetting layout and
// the section summary's rows. Installed by the program in place of the
// window layer's recording default.
#pragma once

#include "wswindow/window_project.h"

// Passes the worksheet window's questions on to the project layer: each call names the project it
// concerns, and the class declares no data of its own, so what a call reads or changes belongs to
// that project, sheet or window. Ranges and section limits come back through reference parameters,
// other answers as results. Switches and yes/no answers travel as int. Several members pair up,
// one reading what the other stores, such as SubtotalsOn with SetSubtotals and FrozenRange with
// StoreFrozenRange.
class PROJECTWINDOWSERVICES : public WINDOWPROJECT {
 public:
  void MakeCurrent(WSPROJECT* project) override;
  void SetActiveWorksheetWindow(WSPROJECT* project, WSWDW* window) override;
  void ForgetWorksheetWindow(WSPROJECT* project, WSWDW* window) override;
  int SubtotalsOn(WSPROJECT* project) override;
  void SetSubtotals(WSPROJECT* project, int on) override;
  int WindowSwitch(WSPROJECT* project) override;
  // The bounds come back through from and to, while StoreFrozenRange takes them by value; kind
  // must be the same in both calls to reach the same range.
  void FrozenRange(WSPROJECT* project, int kind, int& from, int& to) override;
  void StoreFrozenRange(WSPROJECT* project, int kind, int from, int to) override;
  void StoreSectionTotal(WSPROJECT* project, int section, double total) override;
  const PARMS* TakeInheritedLayout(WSPROJECT* project) override;
  int SectionTotalsOn(WSPROJECT* project) override;
  int ExcludeSectionsInUse(WSPROJECT* project) override;
  std::string SectionCode(WSPROJECT* project, int section) override;
  int SectionInUse(WSPROJECT* project, int section) override;
  double SectionColumnTotal(WSPROJECT* project, int section) override;
  RCF* SearchLibrary(WSPROJECT* project, int external) override;
  std::string ExternalLibraryCode(WSPROJECT* project) override;
  void ChangeExternalLibrary(WSPROJECT* project, const std::string& jobCode) override;
  std::vector<int> BillItemRows(WSPROJECT* project, WS& sheet, int first, int last) override;
  std::vector<WINDOWENTRY> OpenWindows(WSPROJECT* project) override;
  int SectionCount(WSPROJECT* project) override;
  std::string SectionName(WSPROJECT* project, int section) override;
  int SectionFileExists(WSPROJECT* project, int section) override;
  void NamedSections(WSPROJECT* project, int& first, int& last) override;
  int OpenSection(WSPROJECT* project, int section, WSWDW* source) override;
  std::string DataLostByLayoutChange(WSPROJECT* project, int kind) override;
  void DiscardLayoutData(WSPROJECT* project, int kind) override;
  void ParametersChanged(WSPROJECT* project, int kind) override;
  int StructureInUse(WSPROJECT* project, const std::string& structure) override;
  void EditProjectVariables(WSPROJECT* project) override;
  void MaintainScheduleRegister(WSPROJECT* project) override;
  // The project layer's function of this name, which takes just the sheet, gives 0 when the
  // current column takes no schedule links or nothing is chosen.
  int ChooseScheduleForColumn(WSPROJECT* project, WS& sheet) override;
  // The project layer's function of this name hands back the registered column when the user
  // leaves the request without proceeding.
  int ChooseScheduleValueColumn(WSPROJECT* project, int key) override;
  int VettingSheetsExist(WSPROJECT* project) override;
  void WarnVettingSheetsNotUpdated(WSPROJECT* project) override;
};

PROJECTWINDOWSERVICES& ProjectWindowServices();
