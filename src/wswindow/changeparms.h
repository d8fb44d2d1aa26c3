// CHANGEPARMS, the column parameters dialog ("EditParmsModal"): edits the
// parameters of the sheet shown in a worksheet window one column at a
// time, the window staying usable beside it (a click in a column picks
// it). Accept writes the parameter file; Cancel, RESET and the close box
// give back the parameters as they were when it opened. Changes of the
// record layout (width, insert, delete) ask first and name the data that
// goes with them.
#pragma once

#include <string>

#include "ui/dlg.h"
#include "worksheet/parms.h"

class WS;
class WSWDW;

// The format code an "Other" text gives: its first character when it is a
// digit, else '0' (a code is a number of decimals, 0 to 9).
int FormatCodeFromText(const char* text);
// The workup link of the workup controls: 0 when disabled, else 4 when
// schedules are allowed plus 1 (quantity) or 2 (rate/cost).
int WorkupLinkFrom(int disabled, int schedules, int quantity);

class CHANGEPARMS : public DLG {
 public:
  // Runs the whole dialog. structureEditable: whether the record layout
  // may change (-1: a sheet newly made from its master parameters may).
  CHANGEPARMS(WS* sheet, WSWDW* window, int mode, int structureEditable = -1);
  void OnCommand(int id) override;
  void OnKey(int code) override;
  void PickCell(int line, int column) override;
  void Close() override { OnCommand(2); }

  void ShowColumn();
  void FormatAsClicked(int id);
  void Refresh();
  // Applies a layout change (7 insert, 8 delete, 10/11 width +1/-1) after
  // the user agreed to lose what it discards; 1 applied.
  int ChangeStructure(int id, int delta);

  WS* Sheet;
  WSWDW* Window;
  int Mode;
  PARMS Saved;
  int Dynamic = 0;
  int LastCommand = 0;
  int Filling = 0;
  int StructureEditable = 0;
  int Result = 2;
};
