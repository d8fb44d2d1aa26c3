// SELECTACCEPTEDSUBBY, the dialog "Select Accepted Subcontractor": one row
// per subcontractor of a vetting sheet's package (name, quotation, %
// discount, discounted quotation, the total of its amounts and that total
// as a percentage of the estimate) with a radio button to choose one. The
// constructor runs it; the caller reads Result (1 Accept, 2 Cancel) and
// Chosen (1..10, 0 none), then deletes it.
#pragma once

#include <string>
#include <string_view>

#include "ui/dlg.h"
#include "vetting/vetting_model.h"

class VETSHEET;

namespace vetting {
// The texts of one row: name, quote, % discount, adjusted quote, vetted cost
// and its share of the estimated total ("%.2f"; empty when the estimate is 0).
struct ACCEPTEDROW {
  std::string name, quote, discount, adjusted, vetted, share;
};
// A name as a control's text: "&" doubled so that it shows as itself, not
// as an access-key mark.
std::string ControlText(std::string_view name);
ACCEPTEDROW AcceptedRowTexts(const SUBBYDETAILS& details, double vettedTotal, double estimatedTotal);
// The subcontractor a radio button chooses: (id - 2) / 7 for the row radios
// 9, 16, ..., 72; 0 for any other control.
int SubbyOfRadio(int id);
}  // namespace vetting

class SELECTACCEPTEDSUBBY : public DLG {
 public:
  SELECTACCEPTEDSUBBY(PROJECT* project, VETSHEET* sheet);
  ~SELECTACCEPTEDSUBBY() override;
  void OnCommand(int id) override;
  void Fill();

  PROJECT* Project = nullptr;
  VETSHEET* Sheet = nullptr;
  int Chosen = 0;
  int Result = 2;
};
