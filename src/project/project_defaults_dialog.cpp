// The project defaults dialog. The fields go into the project object as the
// user types (the caller writes the file once the dialog has ended); the
// category lists are gathered from their twelve edits and six percentages
// whenever one of them changes, before the sub-categories run, and at the
// end.
#include "project/project_defaults_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/strings.h"
#include "platform/files.h"
#include "project/currency_dialog.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/project_maintain.h"
#include "project/subcategory_dialog.h"
#include "project/variables_dialog.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"
#include "worksheet/fmt.h"

namespace {

// The category edits alternate from 29 to 40: category c (0 to 5) has its code at 29 + 2c, its
// name at 30 + 2c and its percentage at 50 + c. Category 2 is therefore 33, 34 and 52. The loops
// below compute ids this way, so these runs must stay unbroken.
enum : int {
  kTitle = 3, kLocation = 4, kEstimator = 5, kBidCurrency = 6, kMeasure = 7, kSubTitle = 9, kProjectCode = 10,
  kQuantityDecimals = 11, kRateDecimals = 12, kCostDecimals = 13, kPassword = 14, kUnit = 15, kSubCategories = 16,
  kFirstCategoryCode = 29, kLastCategoryName = 40, kSwitch14 = 41, kCurrencySymbol = 42, kCompositePasses = 43,
  kCurrencies = 44, kFirstPercentage = 50, kLastPercentage = 55, kBackupOnClose = 56, kShowDjc = 57, kSwitch29 = 58,
  kSwitch30 = 59, kText25 = 69, kText26 = 70, kSectionWord = 72, kSubCategorySwitch = 73, kVariables = 74,
};

// Cuts text that is too long and still ends it with a zero byte. Passing the text through "%s"
// keeps a percent sign typed by the user from being read as a format.
void Put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

// The n-th (0-based) field of a comma list.
std::string Field(const std::string& list, int n) {
  // Steps past n commas, then takes the text up to the next one or the end. In "LA,MA," field 1
  // starts at 3 and ends at the comma at 5, giving "MA"; field 2 starts at the end and is empty. A
  // list with too few commas also gives "".
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const size_t comma = list.find(',', at);
    if (comma == std::string::npos) return "";
    at = comma + 1;
  }
  const size_t comma = list.find(',', at);
  return list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
}

// Accepts spaces on both sides but nothing else around the number: " 12 " gives 12, while "",
// "12a" and "2.5" are refused.
bool WholeNumber(const char* text, long& value) {
  while (*text == ' ') ++text;
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ') ++end;
  return *end == 0;
}

}  // namespace

int DecimalsFromText(const char* text) {
  long v = 0;
  if (!WholeNumber(text ? text : "", v)) return 0;
  // Clamped while still a long, so a huge entry cannot be mangled by the narrowing to int: "15"
  // gives 10 and "-3" gives 0.
  return static_cast<int>(std::max(0L, std::min(v, 10L)));
}

int CompositePassesFromText(const char* text) {
  long v = 0;
  if (!WholeNumber(text ? text : "", v)) return 1;
  // There is an upper bound too: entries above 1000000 are cut to it.
  return static_cast<int>(std::max(1L, std::min(v, 1000000L)));
}

PROJECTDEFAULTS::PROJECTDEFAULTS(PROJECT& p) : project(p) {
  helpId = 330;
  // Copied before the dialog runs, because OnCommand overwrites Defaults.Title as the user types
  // and RunProjectDefaultsDialog compares the two afterwards.
  titleAtOpen = project.Defaults.Title;
  DisableAllWindows();
  if (!Create("ProjectDefaults", kDialogAny)) {
    // The destructor enables the windows only when the dialog exists, so a failed Create has to
    // undo DisableAllWindows here.
    EnableAllWindows();
    return;
  }
  Disable();
  for (int id : {kTitle, kSubTitle, kLocation, kEstimator}) SetEditLimit(id, 78);
  SetEditLimit(kBidCurrency, 38);
  // Starts at 31 and steps by 2, which reaches the codes of categories 1 to 5. The first code is
  // left out because Fill sets it to a fixed "LA".
  for (int id = kFirstCategoryCode + 2; id <= kLastCategoryName; id += 2) SetEditLimit(id, 2);
  SetEditLimit(kUnit, static_cast<int>(sizeof project.Defaults.Unit) - 1);
  SetEditLimit(kCurrencySymbol, static_cast<int>(sizeof project.Defaults.CurrencySymbol) - 1);
  // Without a CCADJ column in the project the six percentages are shown but cannot be edited.
  if (!project.CCADJcol) EnableItems(kFirstPercentage, kLastPercentage, 0);
  CentreHigh();
  Enable();
  DLG::Show();
  // Must come before Fill, which sets the password box from passwordSet and not from the stored
  // password.
  passwordSet = project.Defaults.Password[0] ? 1 : 0;
  Fill();
  char code[80];
  std::snprintf(code, sizeof code, "Project '%s'", project.JobCodeText);
  SetItemText(kProjectCode, code);
  // The constructor stays here until the dialog ends. The category edits are then gathered once
  // more, provided the window still exists to be read.
  Exec(kTitle);
  if (Exists()) ReadCategoriesBack();
}

PROJECTDEFAULTS::~PROJECTDEFAULTS() {
  if (Exists()) {
    // The other windows are enabled before this one is destroyed, so that one of them can take the
    // activation.
    EnableAllWindows();
    Destroy();
  }
}

void PROJECTDEFAULTS::Fill() {
  projectfiles::DEFAULTS& d = project.Defaults;
  // OnCommand ignores commands while the dialog is disabled, so filling the edits does not write
  // back into the project. Otherwise setting the first category edit could run ReadCategoriesBack
  // while the rest are still blank, wiping the lists this loop is reading from.
  Disable();
  SetItemText(kTitle, d.Title);
  SetItemText(kSubTitle, d.SubTitle);
  SetItemText(kLocation, d.Location);
  SetItemText(kEstimator, d.Estimator);
  SetItemText(kBidCurrency, d.BidCurrency);
  char number[40];
  const int ids[3] = {kQuantityDecimals, kRateDecimals, kCostDecimals};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(number, sizeof number, "%d", project.Decimals[i]);
    SetItemText(ids[i], number);
  }
  SetItemText(kUnit, d.Unit);
  // An area of 0 leaves the edit untouched instead of showing a zero.
  if (project.GrossFloorAreaValue != 0) SetItemText(kMeasure, FormatNumber(project.GrossFloorAreaValue));
  SetItemText(kCurrencySymbol, d.CurrencySymbol);
  for (int c = 0; c < 6; ++c) {
    SetItemText(kFirstCategoryCode + 2 * c, Field(d.CategoryCodes, c).c_str());
    SetItemText(kFirstCategoryCode + 2 * c + 1, Field(d.CategoryNames, c).c_str());
    SetItemText(kFirstPercentage + c, FormatNumber(d.Percentages[c]));
  }
  // Written after the loop so that it replaces whatever the lists hold for category 0.
  // ReadCategoriesBack then stores these two texts from the edits.
  SetItemText(kFirstCategoryCode, "LA");
  SetItemText(kFirstCategoryCode + 1, "LABOUR");
  std::snprintf(number, sizeof number, "%d", d.CompositePasses);
  SetItemText(kCompositePasses, number);
  SetItemText(kText25, d.Text25);
  SetItemText(kText26, d.Text26);
  SetItemText(kSectionWord, d.SectionWord);
  CheckItem(kPassword, passwordSet);
  CheckItem(kSwitch14, d.Switch14);
  CheckItem(kBackupOnClose, project.BackupOnClose);
  CheckItem(kShowDjc, project.ShowDJC);
  CheckItem(kSubCategorySwitch, d.SubCategorySwitch);
  CheckItem(kSwitch29, d.Switch29);
  CheckItem(kSwitch30, d.Switch30);
  Enable();
}

void PROJECTDEFAULTS::ReadCategoriesBack() {
  projectfiles::DEFAULTS& d = project.Defaults;
  std::string codes, names;
  char text[80];
  // A comma follows each entry, even an empty one, so position alone tells which category an entry
  // belongs to. Codes "la" and "ma" with four blanks become "LA,MA,,,,," and Field finds them
  // again by index. Codes are put in capitals; names stay as typed.
  for (int c = 0; c < 6; ++c) {
    codes += UpperText(GetItemText(kFirstCategoryCode + 2 * c, text)) + ",";
    names += std::string(GetItemText(kFirstCategoryCode + 2 * c + 1, text)) + ",";
    const char* end = nullptr;
    GetItemText(kFirstPercentage + c, text);
    const double v = plat::ParseDoubleC(text, &end);
    // When no number could be parsed, end stays at the start of text and the percentage becomes 0.
    d.Percentages[c] = end && end != text ? v : 0.0;
  }
  Put(d.CategoryCodes, sizeof d.CategoryCodes, codes);
  Put(d.CategoryNames, sizeof d.CategoryNames, names);
}

void PROJECTDEFAULTS::SetPassword() {
  projectfiles::DEFAULTS& d = project.Defaults;
  // The click has already changed the box, so its state says what the user wants. A cancelled,
  // empty or unstorable password leaves passwordSet alone, and the CheckItem at the end puts the
  // box back to match it.
  if (IsChecked(kPassword)) {
    std::string answer;
    // Typed into a masked field: a password is never shown as it is typed.
    if (ProjectHost().AskPassword("Enter NEW Password", answer) && !answer.empty() &&
        SetProjectPassword(project, answer))
      passwordSet = 1;
  } else {
    d.Password[0] = 0;
    passwordSet = 0;
  }
  CheckItem(kPassword, passwordSet);
}

void PROJECTDEFAULTS::OnCommand(int id) {
  if (IsDisabled() || !Running()) return;
  projectfiles::DEFAULTS& d = project.Defaults;
  char text[80];
  auto read = [&](char* out, size_t size) { Put(out, size, GetItemText(id, text)); };
  switch (id) {
    case 1: Done(id); return;
    case kTitle: read(d.Title, sizeof d.Title); break;
    case kSubTitle: read(d.SubTitle, sizeof d.SubTitle); break;
    case kLocation: read(d.Location, sizeof d.Location); break;
    case kEstimator: read(d.Estimator, sizeof d.Estimator); break;
    case kBidCurrency: read(d.BidCurrency, sizeof d.BidCurrency); break;
    case kQuantityDecimals:
    case kRateDecimals:
    // Ids 11, 12 and 13 become indexes 0, 1 and 2, the same order in which Fill shows them.
    case kCostDecimals: project.Decimals[id - kQuantityDecimals] = DecimalsFromText(GetItemText(id, text)); break;
    case kUnit: read(d.Unit, sizeof d.Unit); break;
    case kMeasure: project.EditArea(); break;
    case kCurrencySymbol: read(d.CurrencySymbol, sizeof d.CurrencySymbol); break;
    case kPassword: SetPassword(); break;
    case kSubCategories:
      ReadCategoriesBack();
      EditSubCategories(project);
      break;
    case kCurrencies:
      EditCurrencies(project);
      // The currency dialog may have changed the bid currency, so the edit is refreshed from the
      // project, disabled meanwhile so that the refresh is not handled as typing.
      Disable();
      SetItemText(kBidCurrency, d.BidCurrency);
      Enable();
      break;
    case kVariables: EditProjectVariables(project); break;
    case kSwitch14: d.Switch14 = IsChecked(id) ? 1 : 0; break;
    case kCompositePasses: d.CompositePasses = CompositePassesFromText(GetItemText(id, text)); break;
    case kBackupOnClose: project.BackupOnClose = IsChecked(id) ? 1 : 0; break;
    case kShowDjc:
      project.ShowDJC = IsChecked(id) ? 1 : 0;
      if (project.SectionList)
        if (int djc = project.SectionList->FindColumn("DJC")) project.SectionList->Parms.hide[djc] = !project.ShowDJC;
      break;
    case kSubCategorySwitch: d.SubCategorySwitch = IsChecked(id) ? 1 : 0; break;
    case kSwitch29: d.Switch29 = IsChecked(id) ? 1 : 0; break;
    case kSwitch30: d.Switch30 = IsChecked(id) ? 1 : 0; break;
    case kText25: read(d.Text25, sizeof d.Text25); break;
    case kText26: read(d.Text26, sizeof d.Text26); break;
    case kSectionWord: read(d.SectionWord, sizeof d.SectionWord); break;
    default:
      if ((id >= kFirstCategoryCode && id <= kLastCategoryName) || (id >= kFirstPercentage && id <= kLastPercentage))
        ReadCategoriesBack();
      // Returns early because these edits open no other window, so there is nothing to bring back
      // to the front.
      return;
  }
  // Back in front after a dialog or window of its own.
  if (Exists() && (id == kMeasure || id == kPassword || id == kSubCategories || id == kCurrencies || id == kVariables)) {
    DLG::Show();
    BringToTop();
  }
}

void RunProjectDefaultsDialog(PROJECT& project) {
  {
    // The constructor runs the whole dialog, so the title is final by the next line. The inner
    // block makes the destructor close the dialog and enable the other windows before the
    // sub-categories are reloaded.
    PROJECTDEFAULTS dialog(project);
    if (dialog.titleAtOpen != project.Defaults.Title) DeleteJobListFile();
  }
  ReloadSubCategories(project);
}
