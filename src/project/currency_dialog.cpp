// The currencies dialog. It reads the whole table back whichever button
// ended it; whether the table is written is the caller's (Accept only).
#include "project/currency_dialog.h"

#include <cstdio>

#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"

namespace {

// First control id of each block of ten: codes 3 to 12, names 13 to 22, rates 23 to 32, bid
// buttons 33 to 42. A row's 0-based number is added to each.
constexpr int kCode = 3, kName = 13, kRate = 23, kBid = 33, kRows = CURRENCYTABLE::kRows;

double NumberOf(const std::string& text) {
  const char* end = nullptr;
  const double v = plat::ParseDoubleC(text.c_str(), &end);
  // Text that does not begin with a number leaves end at the start and counts as 0, which
  // CrossRateTexts takes as no rate.
  return end && end != text.c_str() ? v : 0.0;
}

}  // namespace

// With rates "2", "4" and "" and bid 0 the factor is 1 / 2, so the result is "1.0", "2.0000000000"
// and "". A bid outside the list gives the texts back unchanged.
std::vector<std::string> CrossRateTexts(const std::vector<std::string>& rates, int bid) {
  std::vector<std::string> out(rates.size());
  if (bid < 0 || bid >= static_cast<int>(rates.size())) return rates;
  const double own = NumberOf(rates[static_cast<size_t>(bid)]);
  const double factor = own != 0.0 ? 1.0 / own : 1.0;
  for (size_t r = 0; r < rates.size(); ++r) {
    if (static_cast<int>(r) == bid) {
      out[r] = "1.0";
      continue;
    }
    const double v = NumberOf(rates[r]);
    if (v == 0.0) continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.10f", v * factor);
    out[r] = text;
  }
  return out;
}

EDITCURRENCIES::EDITCURRENCIES(CURRENCYTABLE& t) : table(t) {
  DisableAllWindows();
  if (!Create("EditCurrenciesModal", kDialogAny)) {
    // The destructor enables the windows only for a dialog that exists, so a failed creation has
    // to do it here.
    EnableAllWindows();
    result = 2;
    return;
  }
  Disable();
  Centre();
  for (int r = 0; r < kRows; ++r) {
    SetEditLimit(kCode + r, CURRENCYTABLE::kCodeSize - 1);
    SetEditLimit(kName + r, CURRENCYTABLE::kNameSize - 1);
  }
  if (table.Bid >= 1 && table.Bid <= kRows) SelectRadio(kBid, kBid + kRows - 1, kBid + table.Bid - 1);
  for (int r = 0; r < kRows; ++r) {
    SetItemText(kCode + r, table.Codes[r]);
    SetItemText(kName + r, table.Names[r]);
    SetItemText(kRate + r, table.Rates[r] != 0.0 ? FormatNumber(table.Rates[r]) : "");
  }
  Exec(kCode);
  // Read back whatever ended the dialog; the caller writes only on Accept.
  if (Exists()) {
    const int checked = GetCheckedRadio(kBid, kBid + kRows - 1);
    // Button 35 checked gives row 3; none checked gives 0, no bid currency.
    table.Bid = checked ? checked - kBid + 1 : 0;
    char text[80];
    for (int r = 0; r < kRows; ++r) {
      // Codes are stored in capitals, which matters to CURRENCYTABLE::IndexOf because it compares
      // exactly.
      std::snprintf(table.Codes[r], sizeof table.Codes[r], "%s", UpperText(GetItemText(kCode + r, text)).c_str());
      std::snprintf(table.Names[r], sizeof table.Names[r], "%s", GetItemText(kName + r, text));
      table.Rates[r] = NumberOf(GetItemText(kRate + r, text));
    }
  }
}

EDITCURRENCIES::~EDITCURRENCIES() {
  if (Exists()) {
    EnableAllWindows();
    Destroy();
  }
}

void EDITCURRENCIES::OnCommand(int id) {
  if (IsDisabled()) return;
  if (id == 1) {
    ShowInformation("Changes only take effect after a RERATE");
    Done(1);
  } else if (id == 2) {
    Done(2);
  } else if (id >= kBid && id < kBid + kRows) {
    std::vector<std::string> rates(kRows);
    char text[80];
    // All ten rates are collected before any field is changed, since each cross rate depends on
    // the bid row's old rate.
    for (int r = 0; r < kRows; ++r) rates[static_cast<size_t>(r)] = GetItemText(kRate + r, text);
    const std::vector<std::string> crossed = CrossRateTexts(rates, id - kBid);
    SelectRadio(kBid, kBid + kRows - 1, id);
    // OnCommand ignores commands while the dialog is disabled, so filling the fields cannot start
    // another conversion.
    Disable();
    for (int r = 0; r < kRows; ++r) SetItemText(kRate + r, crossed[static_cast<size_t>(r)].c_str());
    Enable();
  }
}

int EditCurrencies(PROJECT& project) {
  if (!project.Currencies)
    project.Currencies = std::make_unique<CURRENCYTABLE>(project.MakeProjectFilePath(projectfiles::kCurrenciesName));
  CURRENCYTABLE& table = *project.Currencies;
  int result = 2;
  {
    EDITCURRENCIES dialog(table);
    result = dialog.result;
  }
  if (result == 1) {
    std::string bidName;
    if (table.Write(&bidName)) {
      if (table.Bid >= 1) std::snprintf(project.Defaults.BidCurrency, sizeof project.Defaults.BidCurrency, "%s",
                                        bidName.c_str());
    } else {
      char text[400];
      std::snprintf(text, sizeof text, "Cannot write '%s',The currencies as they were are kept", table.FileName.c_str());
      ShowErrorMessage(text);
    }
  }
  // After Cancel this drops the edits the dialog left in the table. Without a file the rows become
  // empty and MultiCurrency keeps its value.
  if (table.Read()) project.MultiCurrency = 1;
  return result;
}
