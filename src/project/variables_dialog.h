// The project variables dialog: the project's 400 variables edited twenty
// to a page, printed as a list, and saved into "<job>.Variables" on OK.
#pragma once

#include <vector>

#include "project/settings_files.h"
#include "ui/dlg.h"

class PROJECT;

class PROJECTVARIABLES : public DLG {
 public:
  static constexpr int kPage = 20;
  static constexpr int kLastFirst = projectfiles::kMaxVariables - kPage;  // 380
  // Runs the dialog; the caller deletes it, which saves (OK) and reads the
  // variables again from the file in every case.
  explicit PROJECTVARIABLES(PROJECT& project);
  ~PROJECTVARIABLES() override;
  void OnCommand(int id) override;
  void ShowPage();
  void CopyPageBack();

  PROJECT& project;
  // The whole table (400 entries), the project's variables followed by
  // empty ones.
  std::vector<projectfiles::VARIABLE> table;
  int first = 0;
  int saveFailed = 0;
};

// The first entry shown after a scroll-bar message (code, thumb position
// 0..100); a released thumb and unknown codes leave it.
int ScrolledFirstEntry(int first, unsigned code, int thumb);
// Runs the dialog on the project (the defaults dialog's button, the
// worksheet menu's command).
void EditProjectVariables(PROJECT& project);
