// PRINTOPTIONS, the "Vetting Print Options" dialog: which vetting report,
// the range of packages (rows of the subcontract list), the printer's
// settings and an optional CSV copy of the printed lines. Every choice is
// stored in the project as it is made, so Cancel keeps them for the next
// run but prints nothing.
#pragma once

#include <string>
#include <vector>

#include "ui/dlg.h"

class PROJECT;

class PRINTOPTIONS : public DLG {
 public:
  static constexpr int kNameWidth = 50;
  static constexpr int kFirstReport = 3, kLastReport = 10;

  // Builds, runs and destroys the dialog; the caller reads Result.
  explicit PRINTOPTIONS(PROJECT* project);
  ~PRINTOPTIONS() override;

  void OnCommand(int id) override;
  void ShowPrinterSettings();
  void Store();
  void SelectReport() {}

  PROJECT* Project = nullptr;
  std::vector<char> Names;  // kNameWidth bytes per subcontract list row
  int Report = 0;
  int Result = 2;

 private:
  void ShowRange();
  std::string NameOfRow(int row) const;
  int RowCount() const { return static_cast<int>(Names.size() / kNameWidth) - 1; }
  int handling = 0;
};
