// The worksheet window's print options dialog on screen: "PrintWSOptionsModal"
// run through DLG for the options a print asks (PRINTWSOPTIONS, whose rules
// sit with worksheet printing). The controls show the options' state; each
// command the user gives is read back and handed to the options, which say
// when the dialog ends.
#pragma once

#include "ui/dlg.h"
#include "worksheet/ws_print.h"

class PRINTWSOPTIONSDLG : public DLG {
 public:
  static constexpr int kAll = 3, kSelection = 4, kIncludeCsv = 5, kCsvName = 6;
  // Runs the dialog modally on the options; a template that cannot be made
  // leaves them running (the print then takes it as Cancel).
  explicit PRINTWSOPTIONSDLG(PRINTWSOPTIONS& options);
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }

 private:
  void Fill();   // the options' state into the controls
  void Store();  // the controls into the options' state
  PRINTWSOPTIONS& Options;
  int Filling = 0;
};

// The runner the program installs for worksheet prints.
class WINDOWPRINTOPTIONSRUNNER : public PRINTOPTIONSRUNNER {
 public:
  void Run(PRINTWSOPTIONS& options) override;
};
