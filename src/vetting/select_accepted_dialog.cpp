// The dialog that chooses one accepted subcontractor for a vetting sheet.
#include "vetting/select_accepted_dialog.h"

#include <cstdio>

#include "base/strings.h"
#include "ui/frame.h"
#include "ui/window_table.h"
#include "vetting/vetting_sheets.h"

namespace vetting {

// Runs a modal choice among the subcontractor slots of a vetting sheet. The constructor does it
// all: it disables the other windows, creates the dialog, fills the rows and runs Exec, while
// OnCommand records the choice and calls Done. Fill joins each slot's stored quotation details
// with the total of its amount column, and AcceptedRowTexts turns them into texts. The destructor
// enables the other windows again.
std::string ControlText(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

ACCEPTEDROW AcceptedRowTexts(const SUBBYDETAILS& d, double vetted, double estimated) {
  ACCEPTEDROW r;
  // A slot with no subcontractor in it stays blank rather than a row of
  // "0.0" figures.
  if (d.Name.empty() && d.Quotation == 0 && d.Discount == 0 && d.Discounted == 0 && vetted == 0) return r;
  r.name = ControlText(d.Name);
  r.quote = FormatNumber(d.Quotation);
  r.discount = FormatNumber(d.Discount);
  r.adjusted = FormatNumber(d.Discounted);
  r.vetted = FormatNumber(vetted);
  // No estimate gives no share rather than a division by zero.
  if (estimated != 0) {
    // A vetted total of 4500 against an estimate of 6000 gives 4500 / 6000 * 100, shown as 75.00.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", vetted / estimated * 100.0);
    r.share = text;
  }
  return r;
}

int SubbyOfRadio(int id) {
  if (id < 9 || id > 101) return 0;
  return (id - 2) / 7;
}

}  // namespace vetting

SELECTACCEPTEDSUBBY::SELECTACCEPTEDSUBBY(PROJECT* project, VETSHEET* sheet) : Project(project), Sheet(sheet) {
  DisableAllWindows();
  if (!Create("SelectAcceptedSubcontractor", 0)) {
    // The destructor does nothing without a window, so the others must be enabled here; Result
    // stays 2, which reads as Cancel.
    EnableAllWindows();
    return;
  }
  Fill();
  CentreHigh();
  Exec();
}

SELECTACCEPTEDSUBBY::~SELECTACCEPTEDSUBBY() {
  if (!hwnd) return;
  EnableAllWindows();
  Destroy();
}

void SELECTACCEPTEDSUBBY::Fill() {
  if (!Sheet) return;
  Disable();
  const double estimated = Sheet->COST ? Sheet->ColumnTotal(Sheet->COST) : 0;
  SUBBYLIST details(Sheet->Project);
  for (int k = 1; k <= vetting::kMaxSubbies; ++k) {
    vetting::SUBBYDETAILS d;
    details.ReadDetails(Sheet->Code, k, d);
    const int amount = Sheet->SubbyAmountColumn(k);
    const double vetted = amount ? Sheet->ColumnTotal(amount) : 0;
    vetting::ACCEPTEDROW r = vetting::AcceptedRowTexts(d, vetted, estimated);
    // Controls are numbered seven to a row: row 2 has base 7, its texts in 10 to 15 and its radio
    // button at 16.
    const int base = 7 * (k - 1);
    SetItemText(base + 3, r.name.c_str());
    SetItemText(base + 4, r.quote.c_str());
    SetItemText(base + 5, r.discount.c_str());
    SetItemText(base + 6, r.adjusted.c_str());
    SetItemText(base + 7, r.vetted.c_str());
    SetItemText(base + 8, r.share.c_str());
  }
  Enable();
}

void SELECTACCEPTEDSUBBY::OnCommand(int id) {
  Result = id;
  if (id == 1 || id == 2) {
    Done(id);
    return;
  }
  // Accept has returned above, so Chosen still holds the choice made by the last radio button.
  Chosen = vetting::SubbyOfRadio(id);
  for (int k = 1; k <= vetting::kMaxSubbies; ++k) CheckItem(7 * k + 2, 7 * k + 2 == id ? 1 : 0);
  if (id == 101) CheckItem(101, 1);
}
