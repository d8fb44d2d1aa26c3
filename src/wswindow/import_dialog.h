// IMPORTWIZARD: the import dialog "ImportClipfileModal" over a clip-text
// reader: one source record shown field by field beside the target columns,
// with include boxes, criteria, target swaps, the data type, the template
// and the import modes. Every choice is made on the reader itself, so it
// stands for the import that follows.
#pragma once

#include "ui/dlg.h"

class CLIPREADER;

class IMPORTWIZARD : public DLG {
 public:
  // The reader outlives the dialog.
  explicit IMPORTWIZARD(CLIPREADER& reader) : reader(reader) {}

  // Runs the dialog modally (help context 240) and gives the id of the
  // command that ended it (1 Import, 2 Cancel; 2 when it cannot be shown).
  int RunDialog();
  void OnCommand(int id) override;
  void FillControls(int withCriteria);

  CLIPREADER& reader;
  int Result = 1;
  int FirstField = 0;   // the field before the first row shown
  int PendingSwap = 0;  // a field whose target waits for its swap partner
};

// What CLIPSERVICES::ImportDialog does in the program.
int RunImportDialog(CLIPREADER& reader);
