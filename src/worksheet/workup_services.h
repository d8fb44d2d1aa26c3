// KINDSERVICES: the formula services that build this program's own sheet
// kinds: quantity and rate workups, schedules, and the resource lookups and
// breakdowns of the project's library. The project derives from it to add
// what is its own (variables, categories, its cached sections) and names
// its library through Library.
#pragma once

#include "worksheet/formula_services.h"

class RCF;

class KINDSERVICES : public FORMULASERVICES {
 public:
  // The project's resource library for a sheet, or null. The default uses
  // the library set by SetLibrary, or the sheet itself when it is one.
  virtual RCF* Library(WS& sheet);
  void SetLibrary(RCF* library) { Own = library; }

  WS* NewWorkup(int kind, WS& parent, const std::string& linkText, int slot, int isNew) override;
  WS* NewSchedule(WS& owner, const std::string& linkText) override;
  // A new estimate sheet of the section for the caller to open and delete.
  WS* SectionSheet(WS& sheet, int section, int& built) override;
  int LookupResource(WS& sheet, const std::string& code) override;
  int ResourceColumnText(WS& sheet, const std::string& columnName, int rateColumn, std::string& text) override;
  void ClearResourceRecord(WS& sheet) override;
  int ExplodeComposite(WS& sheet, const std::string& code, double quantity, CATEGORYTOTALS& categories) override;
  int ExplodeLink(WS& sheet, const std::string& link, double weight, CATEGORYTOTALS& categories) override;

 private:
  RCF* Own = nullptr;
};
