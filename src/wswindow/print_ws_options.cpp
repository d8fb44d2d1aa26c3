// The worksheet print options dialog on screen.
#include "wswindow/print_ws_options.h"

#include <string>

PRINTWSOPTIONSDLG::PRINTWSOPTIONSDLG(PRINTWSOPTIONS& options) : Options(options) {
  helpId = PRINTWSOPTIONS::kHelpContext;
  // The other windows were disabled by the options before they asked.
  if (!Create("PrintWSOptionsModal", kDialogAny)) return;
  Filling = 1;
  Centre();
  // Printing a selection only has no work here: the choice stays hidden.
  HideItems(kSelection, kSelection);
  SetEditLimit(kCsvName, 79);
  SetItemText(kCsvName, Options.Controls.CsvName.c_str());
  Fill();
  Filling = 0;
  Exec(1);
  if (hwnd) Destroy();
}

void PRINTWSOPTIONSDLG::Fill() {
  const int was = Filling;
  Filling = 1;
  const PRINTWSOPTIONS::CONTROLS& c = Options.Controls;
  SelectRadio(kAll, kSelection, c.Radio);
  CheckItem(kIncludeCsv, c.IncludeCsv);
  // The name's label goes grey with the name.
  EnableItems(kIncludeCsv, kIncludeCsv + 2, c.CsvEnabled);
  Filling = was;
}

void PRINTWSOPTIONSDLG::Store() {
  PRINTWSOPTIONS::CONTROLS& c = Options.Controls;
  const int radio = GetCheckedRadio(kAll, kSelection);
  if (radio) c.Radio = radio;
  c.IncludeCsv = IsChecked(kIncludeCsv) ? 1 : 0;
  char name[80] = {};
  GetItemText(kCsvName, name);
  c.CsvName = name;
}

void PRINTWSOPTIONSDLG::OnCommand(int id) {
  if (Filling || !hwnd) return;
  Store();
  Options.OnCommand(id);
  if (Options.Running) {
    Fill();
    return;
  }
  Done(Options.Result);
  Destroy();
}

void WINDOWPRINTOPTIONSRUNNER::Run(PRINTWSOPTIONS& options) { PRINTWSOPTIONSDLG dialog(options); }
