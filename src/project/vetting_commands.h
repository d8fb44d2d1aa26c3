// VETTINGCOMMANDS: the project layer's way to the vetting operations, which
// live in the vetting layer above it. The project command groups (the
// vetting group of the worksheet menus, the report items of the project
// group) call through it; the vetting layer installs its implementation.
// Until one is installed the recording default answers: it notes each call
// and says on status line 1 that the operation is not available, so a menu
// item that reaches it never fails silently and never crashes.
//
// The two hooks are what the project code calls around whole-project
// operations; the default does what they need when no vetting layer is
// there (ClearWindow forgets the project's window, BeginBulkOperation
// nothing).
#pragma once

#include <string>
#include <vector>

class PROJECT;

class VETTINGCOMMANDS {
 public:
  virtual ~VETTINGCOMMANDS() = default;
  // Opens the subcontract list for editing (not modal).
  virtual void EditSubcontractList(PROJECT& project) = 0;
  // Builds the vetting sheets from the estimate.
  virtual void GenerateVettingSheets(PROJECT& project) = 0;
  // Lets the user pick a package and opens its vetting sheet.
  virtual void SelectVettingSheet(PROJECT& project) = 0;
  // Recalculates the accepted columns of every vetting sheet.
  virtual void AcceptTaggedQuotes(PROJECT& project) = 0;
  // Asks, then deletes every file of the Vetting folder; non-zero when the
  // sheets were erased, 0 when the user declined (or nothing happened).
  virtual int EraseAllVettingSheets(PROJECT& project) = 0;
  // Runs the vetting reports: item 6 or 15 to the preview, 7 or 16 to the
  // printer (the caller has ended the project's sheet edits).
  virtual void PrintVettingReports(PROJECT& project, int item) = 0;
  // Before a whole-project operation.
  virtual void BeginBulkOperation(PROJECT& project) = 0;
  // After a whole-project operation or a load from the menu: the project's
  // window pointer is forgotten.
  virtual void ClearWindow(PROJECT& project) = 0;
};

// Notes every call; the operations report "not available" on status line 1
// and erase nothing (EraseAnswer is what EraseAllVettingSheets returns).
class RECORDINGVETTINGCOMMANDS : public VETTINGCOMMANDS {
 public:
  struct CALL {
    std::string what;  // "edit list", "generate", "select", "accept", "erase", "print", "bulk", "clear window"
    PROJECT* project = nullptr;
    int item = 0;      // the report item of "print"
  };
  std::vector<CALL> Calls;
  int EraseAnswer = 0;

  void EditSubcontractList(PROJECT& project) override;
  void GenerateVettingSheets(PROJECT& project) override;
  void SelectVettingSheet(PROJECT& project) override;
  void AcceptTaggedQuotes(PROJECT& project) override;
  int EraseAllVettingSheets(PROJECT& project) override;
  void PrintVettingReports(PROJECT& project, int item) override;
  void BeginBulkOperation(PROJECT& project) override;
  void ClearWindow(PROJECT& project) override;

  // The calls of one kind, in order.
  std::vector<CALL> CallsOf(const std::string& what) const;
  void Clear();

 private:
  void Unavailable(const char* what, PROJECT& project, const char* label, int item = 0);
};

// The commands in force; never null (the recording default until the
// vetting layer installs its own).
VETTINGCOMMANDS& VettingCommands();
// Installs commands; null goes back to the recording default.
void SetVettingCommands(VETTINGCOMMANDS* commands);
RECORDINGVETTINGCOMMANDS& DefaultVettingCommands();
