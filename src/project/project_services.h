// The formula services of the running program's projects: the engine's
// sheet kinds (KINDSERVICES) with what only the project knows: its
// variables, gross floor area, options, cost categories and sub-categories,
// its cached estimate sections and its resource library. Installed in place
// of the engine's defaults; a sheet without a project gets the kinds' own
// answers.
#pragma once

#include "wswindow/wswdw.h"

class PROJECTFORMULASERVICES : public WINDOWKINDSERVICES {
 public:
  RCF* Library(WS& sheet) override;
  int Variable(WS& sheet, const std::string& name, std::string& value) override;
  double GrossFloorArea(WS& sheet) override;
  int RedrawLinkedCells(WS& sheet) override;
  void EnterRateWorkup(WS& sheet) override;
  void LeaveRateWorkup(WS& sheet) override;
  int ReRating(WS& sheet) override;
  int CostCategoryIndex(WS& sheet, const std::string& code) override;
  double CostCategoryPercentage(WS& sheet, int category) override;
  int SubCategoryAdjustment(WS& sheet, const std::string& costCode, double& percentage) override;
  WS* SectionSheet(WS& sheet, int section, int& built) override;
  double SectionManHours(WS& sheet, int row) override;
  // A code the project's own library lacks, found in its external library,
  // is copied into its own (pending, written by the idle poll) and becomes
  // the loaded record.
  int LookupExternalResource(WS& sheet, const std::string& code) override;
};

// The one instance the program installs (SetFormulaServices).
PROJECTFORMULASERVICES& ProjectFormulaServices();
// Installs the project formula services and the project's answers to the
// worksheet window; RemoveProjectServices puts the defaults back.
void InstallProjectServices();
void RemoveProjectServices();
