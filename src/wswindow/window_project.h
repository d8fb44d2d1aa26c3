// What the worksheet window asks of the layers above it: the open project
// that owns a sheet (its frozen ranges, subtotals switch, section totals,
// current-project and active-window pointers, inherited column layout) and
// the application's calculator. The project layer sits above this one, so
// both are interfaces declared here with recording defaults; the project
// layer and the application install their own.
//
// A project is named by the WSPROJECT pointer its sheets hold (null for a
// sheet without a project; every call then answers as "no project").
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

class MENU;
class PARMS;
class WDW;
class RCF;
class WS;
class WSPROJECT;
class WSWDW;

// One line of a Window menu's list: its text and the window it raises.
struct WINDOWENTRY {
  std::string Text;
  WDW* Window = nullptr;
};

class WINDOWPROJECT {
 public:
  virtual ~WINDOWPROJECT() = default;
  // Activation: the project becomes the current project, and the window
  // its active worksheet window.
  virtual void MakeCurrent(WSPROJECT* project) = 0;
  virtual void SetActiveWorksheetWindow(WSPROJECT* project, WSWDW* window) = 0;
  // The window is going: the project must no longer name it as its active
  // one (activating the project would otherwise reach a freed window).
  virtual void ForgetWorksheetWindow(WSPROJECT* project, WSWDW* window) = 0;
  // The subtotals switch (button 178); 0 without a project.
  virtual int SubtotalsOn(WSPROJECT* project) = 0;
  virtual void SetSubtotals(WSPROJECT* project, int on) = 0;
  // The project's window switch: workup headings of workups of workups.
  virtual int WindowSwitch(WSPROJECT* project) = 0;
  // The stored frozen range of estimate sheets (kind 2) or vetting sheets
  // (kind 9); 0 and 0 when none or another kind.
  virtual void FrozenRange(WSPROJECT* project, int kind, int& from, int& to) = 0;
  virtual void StoreFrozenRange(WSPROJECT* project, int kind, int from, int to) = 0;
  // An estimate sheet's COST total, as its section's total in the section
  // list (the project redraws its project window's button bar).
  virtual void StoreSectionTotal(WSPROJECT* project, int section, double total) = 0;
  // The column layout a vetting-sheet window left for the next sheet
  // (null when none); taking it clears it.
  virtual const PARMS* TakeInheritedLayout(WSPROJECT* project) = 0;
  // Section summary sheets (kind 15): the switches and the sections of the
  // section list, counted from 1.
  virtual int SectionTotalsOn(WSPROJECT* project) = 0;
  virtual int ExcludeSectionsInUse(WSPROJECT* project) = 0;
  virtual std::string SectionCode(WSPROJECT* project, int section) = 0;
  virtual int SectionInUse(WSPROJECT* project, int section) = 0;
  virtual double SectionColumnTotal(WSPROJECT* project, int section) = 0;
  // Resource searches: the project's own library (external 0) or its
  // external library's (1), null when there is none; the external
  // library's job code ("" when none); changing the external library.
  virtual RCF* SearchLibrary(WSPROJECT*, int /*external*/) { return nullptr; }
  virtual std::string ExternalLibraryCode(WSPROJECT*) { return ""; }
  virtual void ChangeExternalLibrary(WSPROJECT*, const std::string& /*jobCode*/) {}
  // The amount lines of the bill items (headings left out) of an estimate
  // sheet that begin from row `first` to row `last`; none without a project.
  virtual std::vector<int> BillItemRows(WSPROJECT*, WS& /*sheet*/, int /*first*/, int /*last*/) { return {}; }
  // The windows a Window menu lists: each open section sheet of the
  // project's cache by its section name, its open child sheets under it
  // ("   %.30s (%s)" with "Qty", "Rate" or "Schedule"), then the other
  // cached sheets by title; at most 19 lines.
  virtual std::vector<WINDOWENTRY> OpenWindows(WSPROJECT*) { return {}; }
  // Section navigation of estimate sheets: the sections (counted from 1),
  // their names, whether a section's data file exists, the first and last
  // named sections, and opening a section's sheet in a window whose column
  // layout `source` leaves it (1 opened).
  virtual int SectionCount(WSPROJECT*) { return 0; }
  virtual std::string SectionName(WSPROJECT*, int /*section*/) { return ""; }
  virtual int SectionFileExists(WSPROJECT*, int /*section*/) { return 0; }
  virtual void NamedSections(WSPROJECT*, int& first, int& last) { first = last = 1; }
  virtual int OpenSection(WSPROJECT*, int /*section*/, WSWDW* /*source*/) { return 0; }
  // A record layout change of the parameters of a sheet kind: what data
  // it discards, named for the user ("" when none), and the discarding.
  virtual std::string DataLostByLayoutChange(WSPROJECT*, int /*kind*/) { return ""; }
  virtual void DiscardLayoutData(WSPROJECT*, int /*kind*/) {}
  // The parameters of a sheet of the kind have changed (the master
  // parameters are read again and the structure checked).
  virtual void ParametersChanged(WSPROJECT*, int /*kind*/) {}
  // Whether schedules of the structure exist (its layout is then fixed).
  virtual int StructureInUse(WSPROJECT*, const std::string& /*structure*/) { return 0; }
  // The project's dialogs that worksheet commands run by number (no menu
  // resource carries them): the project variables (Edit, 29) and the
  // schedule register's maintenance (schedule-link group 167, 3). Nothing
  // without a project.
  virtual void EditProjectVariables(WSPROJECT*) {}
  virtual void MaintainScheduleRegister(WSPROJECT*) {}
  // The schedule links: the register key of the structure chosen for the
  // sheet's current column (0: none, or the column takes no links), and the
  // value column chosen for a structure.
  virtual int ChooseScheduleForColumn(WSPROJECT*, WS&) { return 0; }
  virtual int ChooseScheduleValueColumn(WSPROJECT*, int /*key*/) { return 0; }
  // Whether the project's vetting sheets exist, and the warning that
  // unlocking a sheet of it leaves them as they are (a box the user
  // answers; the window may be gone afterwards).
  virtual int VettingSheetsExist(WSPROJECT*) { return 0; }
  virtual void WarnVettingSheetsNotUpdated(WSPROJECT*) {}
};

// The default until the project layer installs its own: keeps what it is
// told per project pointer, so a frozen range survives a sheet's window.
class RECORDINGWINDOWPROJECT : public WINDOWPROJECT {
 public:
  void MakeCurrent(WSPROJECT* project) override { Current = project; }
  void SetActiveWorksheetWindow(WSPROJECT*, WSWDW* window) override { Active = window; }
  void ForgetWorksheetWindow(WSPROJECT*, WSWDW* window) override {
    if (Active == window) Active = nullptr;
  }
  int SubtotalsOn(WSPROJECT* project) override { return project ? Subtotals : 0; }
  void SetSubtotals(WSPROJECT* project, int on) override {
    if (project) Subtotals = on;
  }
  int WindowSwitch(WSPROJECT* project) override { return project ? Windows : 0; }
  void FrozenRange(WSPROJECT* project, int kind, int& from, int& to) override;
  void StoreFrozenRange(WSPROJECT* project, int kind, int from, int to) override;
  void StoreSectionTotal(WSPROJECT* project, int section, double total) override;
  const PARMS* TakeInheritedLayout(WSPROJECT*) override {
    const PARMS* p = Inherited;
    Inherited = nullptr;
    return p;
  }
  int SectionTotalsOn(WSPROJECT* project) override { return project ? SectionTotals : 0; }
  int ExcludeSectionsInUse(WSPROJECT*) override { return Exclude; }
  std::string SectionCode(WSPROJECT*, int section) override;
  int SectionInUse(WSPROJECT*, int section) override;
  double SectionColumnTotal(WSPROJECT*, int section) override;
  int VettingSheetsExist(WSPROJECT* project) override { return project ? SheetsExist : 0; }
  void WarnVettingSheetsNotUpdated(WSPROJECT*) override { ++VettingWarnings; }

  WSPROJECT* Current = nullptr;
  int SheetsExist = 0, VettingWarnings = 0;
  WSWDW* Active = nullptr;
  int Subtotals = 0, Windows = 0, SectionTotals = 0, Exclude = 0;
  const PARMS* Inherited = nullptr;
  std::map<std::pair<WSPROJECT*, int>, std::pair<int, int>> Frozen;
  std::map<int, double> StoredTotals;  // section -> total
  struct SECTIONROW {
    std::string Code;
    double Total = 0;
    int InUse = 0;
  };
  std::vector<SECTIONROW> Sections;  // section n at index n - 1
};

// The application's side: the calculator dialog run modally; 1 with its
// display text when it closed, 0 when there is none.
class WINDOWHOST {
 public:
  virtual ~WINDOWHOST() = default;
  virtual int RunCalculator(std::string& result) = 0;
  // The project commands that the worksheet menus pass on: the job chooser
  // then the open of the chosen job, the close of the current project, the
  // optimisation of a sheet, the project command groups (130, 163, 202),
  // the project windows' refresh (all projects, or one's section windows),
  // and the open-projects list of group 202.
  virtual void OpenChosenProject() {}
  virtual void CloseCurrentProject() {}
  virtual void OptimizeWorksheet(WSPROJECT*, WS&) {}
  virtual void ProjectCommand(WSPROJECT*, int /*menu*/, int /*item*/) {}
  virtual void RefreshAllProjectWindows() {}
  virtual void RefreshSectionWindows(WSPROJECT*) {}
  virtual void RefreshOpenProjectsMenu(MENU*) {}
  // The export and import files of the clip-file commands (the folders
  // remembered by the system); 1 with a path chosen.
  virtual int ChooseExportFile(std::string& /*path*/) { return 0; }
  virtual int ChooseImportFile(std::string& /*path*/) { return 0; }
  // The external library's job code picked from the data folder's project
  // folders, in a list beside a button; "" when none was chosen.
  virtual std::string PickLibraryFolder(WDW* /*window*/, const plat::Rect& /*button*/) { return ""; }
  // The function-key macros (group 133): 1 saves them and stops
  // recording, n >= 2 records macro n - 2.
  virtual void SelectFunctionKey(int /*item*/) {}
  // The row picker's project group (147): the code lists and closing the
  // project (which ends the picker's window with its sheets).
  virtual void EditCodeList(WSPROJECT*) {}
  virtual void EditResourceCodes(WSPROJECT*) {}
  virtual void CloseProject(WSPROJECT*) {}
  // The program-wide switch that lets a project take its lock (the
  // System menu's locking items show it); on unless the project layer
  // says otherwise.
  virtual int ProjectLockingEnabled() { return 1; }
};

class RECORDINGWINDOWHOST : public WINDOWHOST {
 public:
  int RunCalculator(std::string& result) override {
    ++Calculators;
    result = CalculatorAnswer;
    return CalculatorAnswer.empty() ? 0 : 1;
  }
  void OpenChosenProject() override { Steps.push_back("open"); }
  void CloseCurrentProject() override { Steps.push_back("close project"); }
  void OptimizeWorksheet(WSPROJECT*, WS&) override { Steps.push_back("optimize"); }
  void ProjectCommand(WSPROJECT*, int menu, int item) override {
    Steps.push_back("command " + std::to_string(menu) + " " + std::to_string(item));
  }
  void RefreshAllProjectWindows() override { Steps.push_back("refresh all"); }
  void RefreshSectionWindows(WSPROJECT*) override { Steps.push_back("refresh sections"); }
  int ChooseExportFile(std::string& path) override {
    if (FileAnswer.empty()) return 0;
    path = FileAnswer;
    return 1;
  }
  int ChooseImportFile(std::string& path) override { return ChooseExportFile(path); }
  void SelectFunctionKey(int item) override { Steps.push_back("function key " + std::to_string(item)); }
  void EditCodeList(WSPROJECT*) override { Steps.push_back("code list"); }
  void EditResourceCodes(WSPROJECT*) override { Steps.push_back("resource codes"); }
  void CloseProject(WSPROJECT*) override { Steps.push_back("close"); }
  int ProjectLockingEnabled() override { return LockingEnabled; }
  int Calculators = 0;
  int LockingEnabled = 1;
  std::string CalculatorAnswer;
  std::vector<std::string> Steps;
  std::string FileAnswer;
};

// The interfaces in force; never null (the recording defaults until set).
WINDOWPROJECT& WindowProject();
void SetWindowProject(WINDOWPROJECT* project);  // null: the default
RECORDINGWINDOWPROJECT& DefaultWindowProject();
WINDOWHOST& WindowHost();
void SetWindowHost(WINDOWHOST* host);
RECORDINGWINDOWHOST& DefaultWindowHost();
