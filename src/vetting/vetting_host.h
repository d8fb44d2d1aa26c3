// VETTINGHOST: what the vetting commands ask of the program above them
// (the application): printing the error report to the page preview, the
// system, help and modules commands the vetting-sheet menu repeats and the
// file choosers of the clip-file commands. Installed by
// the application at start-up; the recording default notes each call and
// does nothing, so the vetting layer runs headless in tests.
#pragma once

#include <string>
#include <vector>

class MENU;
class PROJECT;

class VETTINGHOST {
 public:
  virtual ~VETTINGHOST() = default;
  // Lays the error report file out as the list titled `title` in a page
  // preview of 80 characters a line; 0 when no document could be started.
  virtual int PreviewErrorReport(PROJECT* project, const char* fileName, const char* title) = 0;
  virtual void SystemMenu(int item) = 0;
  virtual void HelpMenu(int item) = 0;
  virtual void RunModule(MENU* menu, int item) = 0;
  virtual void RefreshAllProjectWindows() = 0;
  // The save and open file choosers in the program's export and import
  // folders; path holds the default name going in and the chosen path
  // coming out. 0 when cancelled.
  virtual int ChooseExportFile(std::string& path) = 0;
  virtual int ChooseImportFile(std::string& path) = 0;
};

class RECORDINGVETTINGHOST : public VETTINGHOST {
 public:
  int PreviewErrorReport(PROJECT*, const char* fileName, const char* title) override;
  void SystemMenu(int item) override { Calls.push_back("SystemMenu " + std::to_string(item)); }
  void HelpMenu(int item) override { Calls.push_back("HelpMenu " + std::to_string(item)); }
  void RunModule(MENU*, int item) override { Calls.push_back("RunModule " + std::to_string(item)); }
  void RefreshAllProjectWindows() override { Calls.push_back("RefreshAllProjectWindows"); }
  int ChooseExportFile(std::string& path) override {
    Calls.push_back("ChooseExportFile " + path);
    path = ChosenFile;
    return !ChosenFile.empty();
  }
  int ChooseImportFile(std::string& path) override {
    Calls.push_back("ChooseImportFile");
    path = ChosenFile;
    return !ChosenFile.empty();
  }

  std::vector<std::string> Calls;
  std::string ChosenFile;
  int PreviewResult = 1;
};

VETTINGHOST& VettingHost();
// Null puts the recording default back.
void SetVettingHost(VETTINGHOST* host);
