// The main menu's Edit and Vetting commands on a project: opening the
// subcontract list, a vetting sheet and the subcontractor details for
// editing, accepting the tagged quotes of every sheet, erasing the vetting
// sheets and transferring the accepted amounts, with the hooks the project
// code calls. Each takes the current project (null: nothing happens).
#pragma once

#include <string>

#include "project/vetting_commands.h"

class PROJECT;

namespace vetcommands {

// Ends the edits of the project's open worksheets (sections, vetting sheets,
// the subcontract list); their windows close and their files are saved.
void CloseProjectSheets(PROJECT* project);

void EditSubcontractList(PROJECT* project);
void SelectVettingSheet(PROJECT* project);
// Activates the package's open sheet, or opens it in a free one of the ten
// slots; 1 when a window shows it afterwards.
int OpenVettingSheet(PROJECT* project, const std::string& code, const std::string& name);
int EditSubcontractorDetails(PROJECT* project);
void AcceptTaggedQuotes(PROJECT* project);
// 1 when the sheets were erased (the user said Yes).
int EraseAllVettingSheets(PROJECT* project);
// The transfer, then "NoTransferQuotes" when its storing phase ran.
void TransferAndRecord(PROJECT* project);

void ClearWindow(PROJECT* project);
void BeginBulkOperation(PROJECT* project);

// The Edit (153) and Vetting (154) groups of the main menu. 1 when the item
// is one of these commands (generation, item 1 of 154, is not: 0).
int DoEditMenuCommand(PROJECT* project, int item);
int DoVettingMenuCommand(PROJECT* project, int item);

}  // namespace vetcommands

// The vetting layer's side of the project layer's VETTINGCOMMANDS: the
// project command groups reach these commands through it. The application
// installs it, deriving when it has its own window UI for generation.

class VETTINGLAYERCOMMANDS : public VETTINGCOMMANDS {
 public:
  void EditSubcontractList(PROJECT& project) override;
  void GenerateVettingSheets(PROJECT& project) override;
  void SelectVettingSheet(PROJECT& project) override;
  void AcceptTaggedQuotes(PROJECT& project) override;
  int EraseAllVettingSheets(PROJECT& project) override;
  void PrintVettingReports(PROJECT& project, int item) override;
  void BeginBulkOperation(PROJECT& project) override;
  void ClearWindow(PROJECT& project) override;
};

// Shown when a vetting sheet is to be chosen before the list exists.
inline constexpr const char* kEditListFirst = "Edit 'List of Subcontracts' FIRST";
