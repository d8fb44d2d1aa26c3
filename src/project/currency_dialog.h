// The currencies dialog: the project's ten currency rows edited in place,
// the bid currency chosen by its radio button (which turns every rate into
// a cross rate against the new bid currency).
#pragma once

#include <string>
#include <vector>

#include "project/currencies.h"
#include "ui/dlg.h"

class PROJECT;

class EDITCURRENCIES : public DLG {
 public:
  // Runs the dialog on the table; afterwards the table holds what the
  // dialog showed, whichever button ended it (result 1 Accept, 2 Cancel).
  explicit EDITCURRENCIES(CURRENCYTABLE& table);
  ~EDITCURRENCIES() override;
  void OnCommand(int id) override;

  CURRENCYTABLE& table;
};

// The rate texts after row `bid` (0-based) became the bid currency: its own
// "1.0", the others multiplied by 1 / its rate ("%.10f"; 1.0 when its rate
// is 0 or none), empty where there was no rate.
std::vector<std::string> CrossRateTexts(const std::vector<std::string>& rates, int bid);

// Runs the dialog on the project's table: Accept writes the file (a failed
// write keeps the old one and says so) and the bid row's name becomes the
// project's bid currency; the table is then read again from the file
// either way, so Cancel leaves it as the file holds it. The dialog's result.
int EditCurrencies(PROJECT& project);
