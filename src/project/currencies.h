// CURRENCYTABLE: the project's currencies (code, name, exchange rate) and
// its bid currency, read from and written to "<job>.Currencies" (layout in
// settings_files.h). Row numbers run from 1 to 10; 0 means none.
#pragma once

#include <string>

class CURRENCYTABLE {
 public:
  static constexpr int kRows = 10, kCodeSize = 10, kNameSize = 30;
  explicit CURRENCYTABLE(const std::string& fileName) : FileName(fileName) {}
  // 1 when the file opened (the project then counts as multi-currency);
  // otherwise every row is emptied and 0 returned.
  int Read();
  // Writes the file; 0 when it could not be replaced. bidName receives the
  // bid row's name (the project keeps it as its bid currency text).
  int Write(std::string* bidName = nullptr) const;
  std::string Bytes() const;
  // The row (1..10) whose code equals code exactly; 0 for "" or none.
  int IndexOf(const std::string& code) const;

  std::string FileName;
  char Codes[kRows][kCodeSize] = {};
  char Names[kRows][kNameSize] = {};
  double Rates[kRows] = {};
  int Bid = 0;
};
