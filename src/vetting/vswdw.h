// VSWDW, the window a vetting sheet is edited in: a worksheet window whose
// button bar carries the navigation between the project's vetting sheets,
// one button per subcontractor with its discount and discounted quote, the
// ESTIMATED and ACCEPTED captions over their columns and the tag buttons,
// and whose menu is VSMENU (vsmenu.h). Everything else is WSWDW's.
//
// vswdw.cpp holds attaching, the bar and the buttons; vsmenu.cpp the menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vetting/vsmenu.h"
#include "wswindow/wswdw.h"

class VETSHEET;
struct WSDEF;

namespace vetting {

// One item of the vetting-sheet bar: a button (with a hot spot) or a red
// caption box, in client pixels.
struct VSBARITEM {
  int id = 0;  // hot-spot id; 0 for a caption
  int left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
  std::string tooltip;
};

// What the bar is laid out from: the window's column layout, the sheet's
// first shown column, the character width and the sheet's columns.
struct VSBARINPUT {
  const COLUMNLAYOUT* layout = nullptr;
  double charWidth = 8;
  int firstColumn = 1;
  int rateColumn = 0, costColumn = 0, acceptedRate = 0, acceptedCost = 0, rate1 = 0;
  int subbyWidthChars = 0;       // start of RATE1 + 3 less start of RATE1
  std::vector<int> hidden;       // [n] 1 when one of subby n's columns is hidden (n 1..10)
  std::vector<std::string> names, captions;  // [n], captions empty for no caption
};

// The subcontractor buttons and captions, the navigation and tag buttons and
// the two column captions, in drawing order; ids of hidden subcontractors
// are listed in removed.
std::vector<VSBARITEM> VsButtonBar(const VSBARINPUT& in, std::vector<int>* removed);
// "Disc=%.2f :: Adj Quote=%s" with the discounted quote rounded to units
// with "," between thousands.
std::string SubbyCaption(double discount, double discounted);

}  // namespace vetting

class VSWDW : public WSWDW {
 public:
  VSWDW() = default;
  ~VSWDW() override;

  void Attach(WINDOWDEF* def, VETSHEET* sheet);
  void PaintButtonBar() override;
  void OnButton(int id) override;
  void PrepareMenu(MENU* menu) override;
  // The six tag buttons, darker while a "COST..." column is selected.
  void CreateTagButtons() override;
  // The sheet of the next (198) or previous (197) package with a sheet
  // file, from the sheet's package on; false beyond the list's ends.
  bool NeighbourSheet(int id, std::string& code, std::string& name);

  VETSHEET* VetSheet = nullptr;
  std::unique_ptr<VSMENU> VsMenu;
};

// Makes the window of a vetting sheet and opens the sheet for update in it
// (the body of VETSHEET::OpenWindow): 1 opened and shown when show is set;
// 0 with the file-in-use message, no window left.
int OpenVetSheetWindow(VETSHEET& sheet, const WSDEF* def, int show);
