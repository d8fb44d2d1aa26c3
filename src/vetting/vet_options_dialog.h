// VETOPTIONS: the dialog "VettingOptionsModal" in which generation asks for
// its four options before it collects the estimate. Run by its constructor;
// the caller reads Result (1 Proceed, 0 Cancel) and then deletes it, which
// stores the choices into the options when the user proceeded.
#pragma once

#include "ui/dlg.h"
#include "vetting/vet_options.h"

class VETOPTIONS : public DLG {
 public:
  explicit VETOPTIONS(vetting::VETGENOPTIONS& options);
  ~VETOPTIONS() override;
  void OnCommand(int id) override;

  vetting::VETGENOPTIONS& Options;
  int Result = 0;

 private:
  int Created = 0;
};
