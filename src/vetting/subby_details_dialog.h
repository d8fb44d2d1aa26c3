// EDITSUBBYDETAILS, the dialog "Edit Subcontractor Details" for subcontractor
// n of a package: the subcontractor is picked or added for that slot of the
// package, the general details (kept once per name in the subcontractor
// details) and the quotation and % discount of this package (kept in the
// subcontract list) are edited, and the discounted quote and the value of
// the discount follow the figures as they are typed. "Finished" saves
// through SUBBYLIST::WriteDetails; the constructor runs the whole dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/dlg.h"
#include "vetting/vetting_model.h"

class PROJECT;
class SUBBYLIST;

namespace vetting {
// A typed figure: "," separators removed; what cannot be read counts 0.
double FigureOf(const std::string& text);
// The same, strictly: nothing when the text holds anything but a figure
// (blanks around it and "," separators aside); an empty text is 0.
std::optional<double> ReadFigure(const std::string& text);
// The number formatter, then "," separators with the decimals given.
std::string FigureText(double value, int decimals);
// Quotation and % discount typed: the discounted quote and the value of the
// discount, each with two decimals.
struct DISCOUNTTEXTS {
  std::string discounted, value;
};
DISCOUNTTEXTS FromQuotationAndDiscount(const std::string& quotation, const std::string& discount);
// The value of the discount typed: the % discount (four decimals; none
// without a quotation, which leaves the field as it is) and the
// discounted quote (two decimals).
struct VALUETEXTS {
  std::optional<std::string> discount;
  std::string discounted;
};
VALUETEXTS FromValueOfDiscount(const std::string& quotation, const std::string& value);
inline constexpr const char* kAddNewSubby = "ADD A NEW SUBBY";
}  // namespace vetting

class EDITSUBBYDETAILS : public DLG {
 public:
  EDITSUBBYDETAILS(PROJECT* project, const std::string& packageCode, int n);
  ~EDITSUBBYDETAILS() override;
  void LoadFields();
  void OnCommand(int id) override;
  // The controls into Details and the save (what "Finished" does).
  void Save();
  // Whether the quotation and the discount read as figures; a field that
  // does not gets its stored value back, with a message, and the focus.
  int FiguresRead();
  void PickContractor();

  PROJECT* Project = nullptr;
  std::unique_ptr<SUBBYLIST> SubbyList;
  vetting::SUBBYDETAILS Details;
  std::string PackageCode;
  int Subby = 0;
  int Result = 0;
  // Set while the dialog writes its own fields, so that the texts it sets
  // start no further commands. Disabling the dialog for that would take the
  // keyboard focus out of the field being typed into.
  int Filling = 0;
};
