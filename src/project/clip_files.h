// A project's estimate as a set of comma-separated clip files in one folder
// (the dataset), and the dialog that chooses which parts go with it.
//
// The set of job J:
//   J00.csv, J01.csv, ... J99.csv, J100.csv, ...   one per section whose
//                      worksheet exists (index = section number - 1, two
//                      digits below 100), all rows and columns
//   Jsl.csv            the section code list (when chosen)
//   Jrc.csv            the resource library (when chosen)
//   Jctl.csv           empty; written last, only after every part of the
//                      set was written, so it marks a complete set
#pragma once

#include <string>

#include "ui/dlg.h"

// Which parts a clip-file export or import takes. The constructor only
// creates the dialog (all three boxes checked); the caller runs it with
// Run, reads the boxes and deletes it.
class PROJECTCLIPFILEMODAL : public DLG {
 public:
  // forImport hides the linked-sheets box.
  explicit PROJECTCLIPFILEMODAL(int forImport = 0);
  ~PROJECTCLIPFILEMODAL() override;
  void OnCommand(int id) override;
  // Runs the modal loop; the id that ended it (1 OK, 2 Cancel).
  int Run();

  int LinkedSheets() { return IsChecked(3); }
  int SectionList() { return IsChecked(4); }
  int ResourceCodes() { return IsChecked(5); }
  int Result = 2;
};

namespace clipfiles {
// "<folder><job>00.csv" ... "<folder><job>100.csv": section n's file.
std::string SectionFileName(const std::string& base, int section);
// The base name (folder and job code) of the set the chosen file belongs
// to: the marker "<base>ctl.csv" in the chosen file's folder whose base
// begins the chosen file's name, else the chosen file's own base (its name
// without the section index and ".csv", or a part's "sl"/"rc"/"ctl" and
// ".csv"). "" when nothing fits.
std::string SetBaseName(const std::string& chosenPath);
}  // namespace clipfiles
