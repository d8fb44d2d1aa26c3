// The generation options dialog.
#include "vetting/vet_options_dialog.h"

#include "ui/frame.h"
#include "ui/window_table.h"

// The constructor fills the controls from the referenced options and runs the dialog, OnCommand
// turns a button into Result, and the destructor reads the controls back before destroying the
// window.
VETOPTIONS::VETOPTIONS(vetting::VETGENOPTIONS& options) : Options(options) {
  DisableAllWindows();
  if (!Create("VettingOptionsModal", 0)) {
    EnableAllWindows();
    return;
  }
  Created = 1;
  CentreHigh();
  CheckItem(3, Options.UseBQQuantitiesForRCs ? 1 : 0);
  CheckItem(4, Options.IgnoreUnquantifiedItems ? 1 : 0);
  CheckItem(5, Options.IgnoreUncostedItems ? 1 : 0);
  SelectRadio(6, 7, 6 + (Options.AllDescriptionLines ? 1 : 0));
  Exec();
}

VETOPTIONS::~VETOPTIONS() {
  // After a failed Create the constructor has already enabled the windows again, and Options stays
  // untouched.
  if (!Created) return;
  if (Result == 1) {
    Options.UseBQQuantitiesForRCs = IsChecked(3) ? 1 : 0;
    Options.IgnoreUnquantifiedItems = IsChecked(4) ? 1 : 0;
    Options.IgnoreUncostedItems = IsChecked(5) ? 1 : 0;
    const int radio = GetCheckedRadio(6, 7);
    // Radio 6 gives 0 and radio 7 gives 1; with neither checked the option falls to 0, not -6.
    Options.AllDescriptionLines = radio ? radio - 6 : 0;
  }
  EnableAllWindows();
  Destroy();
}

void VETOPTIONS::OnCommand(int id) {
  if (id == 1) {
    Result = 1;
    Done(id);
  } else if (id == 2) {
    Result = 0;
    Done(id);
  }
}
