// The window UI of generation: the three-way box, the options dialog and
// the information box of the program's own dialogs. Printing the error
// report belongs to the application, which derives from this and installs
// it (SetVetGenUi).
#pragma once

#include "vetting/vetgen.h"

class WINDOWVETGENUI : public VETGENUI {
 public:
  int ChooseAction(const char* title, const char* choices) override;
  int AskOptions(vetting::VETGENOPTIONS& options) override;
  void InformSep(const char* text, char separator) override;
  void ShowItemRow(int row) override;
};
