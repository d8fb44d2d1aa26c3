// The project defaults dialog: a project's titles, precision, measurement,
// currency, password, cost categories and switches, each written into the
// project as it changes, and the buttons to the sub-category, currency and
// variable dialogs. Only Finished ends it; the caller writes DEFAULTS.
#pragma once

#include <string>

#include "ui/dlg.h"

class PROJECT;

class PROJECTDEFAULTS : public DLG {
 public:
  // Runs the whole dialog.
  explicit PROJECTDEFAULTS(PROJECT& project);
  ~PROJECTDEFAULTS() override;
  void OnCommand(int id) override;
  void Close() override {}  // the close box does nothing: only Finished ends it
  void Fill();
  void ReadCategoriesBack();
  void SetPassword();

  PROJECT& project;
  std::string titleAtOpen;
  int passwordSet = 0;
};

// The whole-number rules of the dialog's number edits: decimals are 0 to
// 10 (not a number: 0); composite passes at least 1 (not a number: 1).
int DecimalsFromText(const char* text);
int CompositePassesFromText(const char* text);

// Runs the dialog on the project; afterwards the project's own
// sub-category table is read again (its codes and percentages may have
// changed) and, when the title changed, the job list file is deleted so
// the list is made again with the new title.
void RunProjectDefaultsDialog(PROJECT& project);
