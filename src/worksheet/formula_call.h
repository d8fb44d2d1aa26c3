// FORMULACALL: the parsed form of one function call of the formula language,
// NAME(arg,arg,...) without its at sign. Arguments are kept as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class WS;

class FORMULACALL {
 public:
  explicit FORMULACALL(std::string_view text) : text_(text) {}
  FORMULACALL(const FORMULACALL&) = delete;
  FORMULACALL& operator=(const FORMULACALL&) = delete;

  // Splits the call into its name and arguments. A text that does not end
  // with ")" has no name and no arguments.
  void Parse();
  const std::string& Name() const { return name_; }
  // Argument i counted from 0; an empty text beyond the last.
  const std::string& Arg(int i) const;
  int ArgCount() const { return static_cast<int>(args_.size()); }

  // Argument i counted from 1, read as a row or a column of the sheet.
  int RowArg(WS& sheet, int i) const;
  int ColumnArg(WS& sheet, int i) const;

 private:
  std::string text_;
  std::string name_;
  std::vector<std::string> args_;
};
