// WS::StagedCellValue for the many rows one writer stages at a time: a value
// reckoned for a column's text (and a quantity's unit) is given again for the
// same text, with the error state the reckoning left, instead of being
// reckoned again. What else a value depends on (an open workup, a value being
// evaluated around it) is checked each time; a number near the limit, whose
// reckoning may beep, is reckoned each time. Valid while the sheet's parameters and
// the project's decimals stay as they are (one fill of one sheet).
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "worksheet/ws.h"

class STAGEDVALUES {
 public:
  explicit STAGEDVALUES(WS& sheet) : sheet_(sheet) {}
  // As sheet.StagedCellValue(image, size, row, column, value).
  bool Value(const char* image, size_t size, int row, int column, double& value);

 private:
  struct KNOWN {
    double Value;
    int Error;     // the error state the reckoning left
    bool Touched;  // whether it set the error state at all
  };
  WS& sheet_;
  std::unordered_map<std::string, KNOWN> known_;
  std::string key_;
};
