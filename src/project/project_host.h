// What the project layer asks of the layers above it and beside it: the job
// chooser of the open dialogs, the reopening of a project (the open and
// close of the project commands), and the window steps of the sheets it
// shows (the worksheet window layer's). PROJECTHOST's own bodies are what
// the program runs with until a layer above installs more (they go through
// the engine's installed services: data folder, keys, windows); its job
// chooser chooses nothing. The recording host answers from its fields and
// notes the window steps, for the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

class PROJECT;
class WS;
class WSWINDOW;

class PROJECTHOST {
 public:
  virtual ~PROJECTHOST() = default;
  // The job list picker: the chosen job code, "" when cancelled.
  virtual std::string ChooseProject(const std::string& dataFolder, const std::string& prompt,
                                    const std::string& current);
  // Asks for a project's password in a masked field; 0 when cancelled.
  virtual int AskPassword(const std::string& prompt, std::string& answer);
  // Whether the answer is the stored (scrambled) password. The scramble is
  // the application's; this default admits nobody.
  virtual int PasswordMatches(const std::string& stored, const std::string& answer);
  // Closes and deletes the project, then opens the job again (made
  // current); 1 when it is open afterwards.
  virtual int ReopenProject(PROJECT* project, const std::string& jobCode);
  // Shows and activates a sheet's window.
  virtual void ActivateSheetWindow(WSWINDOW* window);
  // The help context of a sheet's window.
  virtual void SetHelpContext(WSWINDOW* window, int context);
  // Goes to row 1, column 1 of a sheet's window, fits it to the sheet and
  // restores it (after optimising).
  virtual void ResetSheetWindow(WSWINDOW* window);
  // Redraws the main window's project tabs.
  virtual void DrawProjectTabs();
  // The data folder projects are opened in (ends in a separator).
  virtual std::string DataFolder();
  // Whether Ctrl (Shift) is held now.
  virtual int ControlDown();
  virtual int ShiftDown();
  // The dialogs of the whole-project operations (project_maintain.cpp):
  // a new project's job code and template (0 cancelled), a template's name
  // and keep-data choice (0 cancelled), a typed job code ("" none).
  virtual int AskNewProject(std::string& job, std::string& templateName);
  virtual int AskTemplateName(PROJECT& project, std::string& name, int& keepData);
  virtual std::string EnterJobCode(const std::string& prompt);
  // The defaults dialog on the project (it writes the fields into the
  // project as they change). The default runs the project layer's dialog.
  virtual void EditProjectDefaults(PROJECT& project);
  // The stored (scrambled) form of a new password; 0 when it cannot be
  // stored because its scrambled form would hold a byte the DEFAULTS line
  // cannot keep. The scramble is the application's; this default stores
  // nothing.
  virtual int StorePassword(const std::string& clear, std::string& stored);
  // The account-code export's set-up dialog: sets the project's print
  // range and markup option and gives the chosen column title; 0 when
  // cancelled.
  virtual int AskAccountExport(PROJECT* project, std::string& title);
  // The name of firm subby (1..10) of a vetting sheet, for the headings of
  // its printed columns. The subcontract list is the vetting layer's, so
  // the application answers; this default knows no names.
  virtual std::string SubcontractorName(PROJECT& project, WS& sheet, int subby);
};

// The recording host: answers from its fields and notes what it was asked.
class RECORDINGPROJECTHOST : public PROJECTHOST {
 public:
  std::vector<std::string> Choices;  // answers of ChooseProject, front first
  std::vector<std::string> Prompts;
  int Control = 0, Shift = 0;
  std::string Data;
  std::string DataFolder() override { return Data; }
  std::vector<std::string> Steps;
  std::string ChooseProject(const std::string& dataFolder, const std::string& prompt,
                            const std::string& current) override;
  void ActivateSheetWindow(WSWINDOW* window) override;
  void SetHelpContext(WSWINDOW* window, int context) override;
  void ResetSheetWindow(WSWINDOW* window) override;
  void DrawProjectTabs() override { Steps.push_back("tabs"); }
  int ControlDown() override { return Control; }
  std::vector<std::string> Passwords;  // answers of AskPassword, front first
  std::string Admits;                  // the answer PasswordMatches admits
  int AskPassword(const std::string& prompt, std::string& answer) override;
  int PasswordMatches(const std::string&, const std::string& answer) override { return answer == Admits; }
  int ShiftDown() override { return Shift; }
  // Answers of AskNewProject (job, template) and AskTemplateName (name,
  // keep data), front first; none left means cancelled. EnterJobCode
  // answers from Choices, as ChooseProject does.
  std::vector<std::pair<std::string, std::string>> NewProjects;
  std::vector<std::pair<std::string, int>> Templates;
  int AskNewProject(std::string& job, std::string& templateName) override;
  int AskTemplateName(PROJECT& project, std::string& name, int& keepData) override;
  std::string EnterJobCode(const std::string& prompt) override;
  void EditProjectDefaults(PROJECT&) override { Steps.push_back("defaults"); }
  // Stores "<" + clear + ">" unless clear is Unstorable.
  std::string Unstorable;
  int StorePassword(const std::string& clear, std::string& stored) override;
  // AskAccountExport answers with these (0 = cancelled).
  int AccountAnswer = 0;
  std::string AccountTitle;
  int AccountFirst = 0, AccountLast = 0, AccountMarkups = 0;
  int AskAccountExport(PROJECT* project, std::string& title) override;
};

PROJECTHOST& ProjectHost();
void SetProjectHost(PROJECTHOST* host);  // null: the default below
PROJECTHOST& DefaultProjectHost();
