// The subcontractor details dialog of a vetting sheet's subby buttons.
#include "vetting/subby_details_dialog.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "platform/files.h"
#include "ui/message_boxes.h"
#include "ui/frame.h"
#include "ui/window_table.h"
#include "project/project.h"
#include "vetting/select_accepted_dialog.h"
#include "vetting/vetting_sheets.h"

namespace vetting {

// Edits one subcontractor slot of a package and keeps the quotation, the discount and the figures
// derived from them in step. The free functions turn typed texts into numbers and back; the dialog
// loads Details into its controls, recalculates on each typed change and writes Details back after
// Exec when Result is 1. Reading is lenient while the user types, as a half-typed figure is
// normal, and strict when the dialog is accepted. Filling keeps the dialog's own writes from being
// taken for typing.
double FigureOf(const std::string& text) {
  std::string bare;
  for (char c : text)
    if (c != ',') bare += c;
  const char* end = nullptr;
  double v = plat::ParseDoubleC(bare.c_str(), &end);
  return end && end != bare.c_str() ? v : 0;
}

// Unlike FigureOf, which takes the leading number of "12x" as 12, this refuses any text left over
// after the number, and infinities and NaN too. "1,250.50" gives 1250.5, and a text of blanks
// alone gives 0.
std::optional<double> ReadFigure(const std::string& text) {
  std::string bare;
  for (char c : text)
    if (c != ',') bare += c;
  size_t first = bare.find_first_not_of(' ');
  if (first == std::string::npos) return 0.0;
  size_t last = bare.find_last_not_of(' ');
  bare = bare.substr(first, last - first + 1);
  const char* end = nullptr;
  const double v = plat::ParseDoubleC(bare.c_str(), &end);
  if (!end || end == bare.c_str() || *end != 0 || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string FigureText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%s", FormatNumber(value));
  FormatNumberTextWithCommas(text, decimals);
  return text;
}

// A quotation of 2000 with a discount of 5 gives (1 - 0.05) * 2000 = 1900 as the discounted quote
// and 2000 - 1900 = 100 as the value of the discount.
DISCOUNTTEXTS FromQuotationAndDiscount(const std::string& quotation, const std::string& discount) {
  const double q = FigureOf(quotation);
  const double d = FigureOf(discount);
  const double discounted = (1.0 - d / 100.0) * q;
  return {FigureText(discounted, 2), FigureText(q - discounted, 2)};
}

// The inverse of FromQuotationAndDiscount: a value of 100 on a quotation of 2000 gives 100 / 2000
// * 100 = 5 percent and a discounted quote of 1900.
VALUETEXTS FromValueOfDiscount(const std::string& quotation, const std::string& value) {
  const double q = FigureOf(quotation);
  const double v = FigureOf(value);
  VALUETEXTS out;
  // Without a quotation no percentage can be worked out: the field stays.
  if (q != 0) out.discount = FigureText(v / q * 100.0, 4);
  out.discounted = FigureText(q - v, 2);
  return out;
}

}  // namespace vetting

EDITSUBBYDETAILS::EDITSUBBYDETAILS(PROJECT* project, const std::string& code, int n)
    : Project(project), PackageCode(code), Subby(n) {
  SubbyList = std::make_unique<SUBBYLIST>(project);
  DisableAllWindows();
  if (!Create("EditSubbyModal", 0)) {
    // No window means the destructor will not enable the others, so it is done here; Result stays
    // 0 and nothing is saved.
    EnableAllWindows();
    SubbyList.reset();
    return;
  }
  CentreHigh();
  BringToTop();
  LoadFields();
  static const int kColumns = 8;
  // Column k of the list is edited in control k + 2, so these limits cover controls 3 to 10 but
  // not the figures in 11 and 12.
  if (!SubbyList->ParmsFailed)
    for (int k = 1; k <= kColumns; ++k) SetEditLimit(k + 2, SubbyList->Parms.width[k] - 2);
  Exec();
  // Save works through SubbyList and returns at once without it, so the list is released only
  // afterwards.
  if (Result == 1) Save();
  SubbyList.reset();
}

EDITSUBBYDETAILS::~EDITSUBBYDETAILS() {
  if (!hwnd) return;
  EnableAllWindows();
  Destroy();
}

void EDITSUBBYDETAILS::LoadFields() {
  if (!SubbyList) return;
  SubbyList->ReadDetails(PackageCode, Subby, Details);
  Filling = 1;
  // A button's "&" would mark an access key: "Weatherseal & Co" is shown
  // with it doubled.
  SetItemText(3, Details.Name.empty() ? "Contractor Name" : vetting::ControlText(Details.Name).c_str());
  SetItemText(4, Details.Address.c_str());
  SetItemText(5, Details.Postcode.c_str());
  SetItemText(6, Details.Phone.c_str());
  SetItemText(7, Details.Fax.c_str());
  SetItemText(8, Details.Status.c_str());
  SetItemText(9, Details.Comment1.c_str());
  SetItemText(10, Details.Comment2.c_str());
  SetItemText(11, FormatNumber(Details.Quotation));
  SetItemText(12, FormatNumber(Details.Discount));
  // The derived figures in the form they keep while the figures are typed.
  vetting::DISCOUNTTEXTS t =
      vetting::FromQuotationAndDiscount(FormatNumber(Details.Quotation), FormatNumber(Details.Discount));
  SetItemText(13, t.discounted.c_str());
  SetItemText(14, t.value.c_str());
  Filling = 0;
}

void EDITSUBBYDETAILS::Save() {
  if (!SubbyList) return;
  char text[100];
  auto field = [&](int id) {
    GetItemText(id, text);
    std::string s = text;
    for (char& c : s)
      if (c == '"') c = '\'';
    return s;
  };
  // The name is what the button was loaded with (its text has any "&"
  // doubled, and its own label until a subcontractor is chosen).
  Details.Address = field(4);
  Details.Postcode = field(5);
  Details.Phone = field(6);
  Details.Fax = field(7);
  Details.Status = field(8);
  Details.Comment1 = field(9);
  Details.Comment2 = field(10);
  // Runs once the texts are all assigned and before WriteDetails, so what is written is what the
  // cut leaves.
  Details.CutToFields();
  Details.Quotation = vetting::FigureOf(field(11));
  Details.Discount = vetting::FigureOf(field(12));
  // Worked out again from the two figures rather than read from control 13, whose text is rounded
  // to two decimals.
  Details.Discounted = vetting::DiscountedQuotation(Details.Quotation, Details.Discount);
  SubbyList->WriteDetails(PackageCode, Subby, Details);
}

// Stops at the first field that cannot be read, so with two bad fields the user is told of the
// second on the next attempt.
int EDITSUBBYDETAILS::FiguresRead() {
  struct FIELD {
    int id;
    const char* label;
    double stored;
  };
  const FIELD fields[] = {{11, "Quotation", Details.Quotation}, {12, "% Discount", Details.Discount}};
  for (const FIELD& f : fields) {
    char text[100];
    GetItemText(f.id, text);
    if (vetting::ReadFigure(text)) continue;
    const std::string old = FormatNumber(f.stored);
    // A comma would split the message's lines; it is only a separator in
    // a figure anyway.
    std::string shown;
    for (const char* p = text; *p; ++p)
      if (*p != ',') shown += *p;
    const std::string message = std::string(f.label) + ",'" + shown + "' is not a number,The old value " + old + " is kept";
    ShowErrorMessage(message.c_str());
    // Filling is not set here, so the restored text can start the same recalculation as typing
    // does.
    SetItemText(f.id, old.c_str());
    FocusItem(f.id);
    return 0;
  }
  return 1;
}

void EDITSUBBYDETAILS::PickContractor() {
  int count = 0;
  std::unique_ptr<char[]> list(SubbyList ? SubbyList->ColumnValueList(0, 1, 30, &count) : nullptr);
  if (!list) return;
  // Entries are 30 bytes apart: with 4 names the extra entry starts at byte 120 and the closing
  // zero goes to byte 150. The buffer must have room for both.
  std::snprintf(list.get() + static_cast<size_t>(count) * 30, 30, "%s", vetting::kAddNewSubby);
  list[static_cast<size_t>(count + 1) * 30] = 0;
  int selection = 1;
  std::string chosen = PickFromList(3, list.get(), 30, &selection);
  Resume();
  BringToTop();
  if (selection < 1 || chosen.empty()) return;
  std::string name = chosen;
  if (name == vetting::kAddNewSubby) {
    char answer[80] = {};
    std::snprintf(answer, sizeof answer, "%s", vetting::kAddNewSubby);
    // A cancelled answer, an empty one or the entry's own text adds no
    // subcontractor.
    if (!AskRequest("Enter the NEW SUBBY Name", answer)) return;
    name = answer;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Trailing blanks are gone by now, so an answer of blanks alone counts as empty.
  if (name.empty() || name == vetting::kAddNewSubby) return;
  SCLIST sclist(SubbyList->Project);
  // Takes effect without waiting for "Finished": Cancel skips Save but does not undo this choice.
  sclist.SetSubbyName(PackageCode, Subby, name);
  // Reads the slot again so that Details.Name holds the new name; Save never takes the name from
  // the button.
  LoadFields();
  BringToTop();
}

void EDITSUBBYDETAILS::OnCommand(int id) {
  if (IsDisabled() || Filling) return;
  Result = id;
  switch (id) {
    case 1:
      // A typing slip must not store a quotation of nothing.
      if (!FiguresRead()) return;
      Done(id);
      return;
    case 2: Done(id); return;
    case 3:
      // OnCommand ignores commands while the dialog is disabled, so none is handled in the middle
      // of picking.
      Disable();
      PickContractor();
      Enable();
      return;
    case 11:
    case 12: {
      char q[100], d[100];
      GetItemText(11, q);
      GetItemText(12, d);
      vetting::DISCOUNTTEXTS t = vetting::FromQuotationAndDiscount(q, d);
      // Without this, writing control 14 would run its own case and rewrite the discount the user
      // is typing.
      Filling = 1;
      SetItemText(13, t.discounted.c_str());
      SetItemText(14, t.value.c_str());
      Filling = 0;
      return;
    }
    case 14: {
      char q[100], v[100];
      GetItemText(11, q);
      GetItemText(14, v);
      vetting::VALUETEXTS t = vetting::FromValueOfDiscount(q, v);
      Filling = 1;
      // The discount is written with Filling set, or case 12 would reformat control 14 under the
      // user's typing. With a quotation of 0 there is no percentage and control 12 is left alone.
      if (t.discount) SetItemText(12, t.discount->c_str());
      SetItemText(13, t.discounted.c_str());
      Filling = 0;
      return;
    }
    default:
      return;
  }
}
