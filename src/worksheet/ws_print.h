// Worksheet printing: what WS::Print asks of the project beyond the print
// engine's PRINTPROJECT (WSPRINTPROJECT, implemented beside WSPROJECT), and
// the print options dialog's state (PRINTWSOPTIONS), whose modal run the
// window layer provides through PRINTOPTIONSRUNNER.
#pragma once

#include <string>

class PRINTPROJECT;
class WS;
class WSPROJECT;

class WSPRINTPROJECT {
 public:
  virtual ~WSPRINTPROJECT() = default;
  virtual PRINTPROJECT* PrintProject() = 0;
  virtual void SetPreviewChoice(int /*preview*/) {}
  virtual int Previewing() { return 0; }
  virtual void PrintRange(int& first, int& last) { first = last = 0; }
  virtual std::string UnitText() { return ""; }
  virtual double GrossFloorArea() { return 0; }
  // The COST total of a section's estimate sheet, and its section code.
  virtual double SectionTotal(int /*section*/) { return 0; }
  virtual std::string SectionCode(int /*section*/) { return ""; }
  // The name of subcontractor s (1 to 10) of a vetting sheet's package.
  virtual std::string SubcontractorName(WS& /*sheet*/, int /*s*/) { return ""; }
  // While set, the prints leave the RATE and COST cells and their totals
  // empty (a bill sent out for pricing).
  virtual int SuppressingTotals() { return 0; }
  virtual int CsvChoice() { return 0; }
  virtual void SetCsvChoice(int /*on*/) {}
  virtual std::string CsvName() { return ""; }
  virtual void SetCsvName(const std::string& /*name*/) {}
};

class PRINTWSOPTIONS {
 public:
  static constexpr int kHelpContext = 930;
  // The controls' state as the dialog shows it.
  struct CONTROLS {
    int Radio = 3;        // 3 "ALL Current Section", 4 "ONLY Current Selection"
    int IncludeCsv = 0;   // check box 5
    int CsvEnabled = 1;
    std::string CsvName;  // edit 6
    int Detailed = 0;     // control 8 (not in the template)
    int DetailedShown = 0;
  };
  // Runs the dialog modally; the caller then reads Result and the choices.
  PRINTWSOPTIONS(WSPROJECT* project, WS* sheet, int ignored);
  void OnCommand(int id);
  void UpdateControls();
  void ReadControls();

  int Result = 0;  // 1 OK, 2 Cancel
  int Choice = 3;
  int Detailed = 0;
  int Running = 0;
  CONTROLS Controls;
  WSPRINTPROJECT* Project = nullptr;
  WS* Sheet = nullptr;
};

class PRINTOPTIONSRUNNER {
 public:
  virtual ~PRINTOPTIONSRUNNER() = default;
  // Shows the dialog "PrintWSOptionsModal" and feeds the user's commands to
  // options.OnCommand until it ends. The default presses OK.
  virtual void Run(PRINTWSOPTIONS& options);
};
PRINTOPTIONSRUNNER& PrintOptionsRunner();
void SetPrintOptionsRunner(PRINTOPTIONSRUNNER* runner);  // null: the default
