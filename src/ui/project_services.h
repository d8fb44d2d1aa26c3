// The open projects as the frame and the application's start-up and exit
// see them. The project layer sits above this library: it implements
// PROJECTSERVICES, and the application installs that at start-up. Until
// one is installed the recording default below answers (it opens nothing),
// which is what the frame's own tests run against.
//
// The slot table is data, not a call: the project layer fills OpenProjects
// and CurrentProject, the frame reads them. A PROJECT is only a handle here;
// nothing below the project layer looks inside one.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class PROJECT;
class WDW;

// The open projects, slots 0 to 4 (not compacted, null when free), and the
// current one (null while none is open).
constexpr int kProjectSlots = 5;
extern PROJECT* OpenProjects[kProjectSlots];
extern PROJECT* CurrentProject;

class PROJECTSERVICES {
 public:
  virtual ~PROJECTSERVICES() = default;

  // Opens the project of a job code in the data folder, with the menu flag
  // the project layer's open takes (the start-up's reopening passes 1). A
  // project already open under that code, whatever its case, is made
  // current instead of opened twice. 1 when the project is open afterwards:
  // in a slot of OpenProjects and CurrentProject. 0 when it could not be
  // opened; the project layer has then said why, and no slot holds it.
  // The start-up passes only codes that IsValidJobCode accepts.
  virtual int OpenProject(const std::string& jobCode, int flag) = 0;
  // Closes the project and frees it: its slot is cleared, and CurrentProject
  // when it was the current one. The handle is invalid afterwards. Also
  // called for a CurrentProject that never reached a slot.
  virtual void CloseProject(PROJECT* project) = 0;

  // The project's job code and title (empty texts for a null handle).
  virtual std::string JobCode(PROJECT* project) = 0;
  virtual std::string Title(PROJECT* project) = 0;
  // Makes the project current and brings its windows forward.
  virtual void Activate(PROJECT* project) = 0;
  // Brings the current project's last active window forward; 0 when no
  // project is current.
  virtual int ActivateCurrentWindow() = 0;
  // Hides the project's windows, remembering them, and shows them again;
  // whether they are hidden now (the main window skips those when it is
  // minimised).
  virtual void HideWindows(PROJECT* project) = 0;
  virtual void RestoreWindows(PROJECT* project) = 0;
  virtual int WindowsHidden(PROJECT* project) = 0;
  // A window of the project is being destroyed: forget it as the project's
  // last active one.
  virtual void ForgetWindow(PROJECT* project, WDW* window) = 0;
  // The project's idle work (writing pending new resources when due).
  // Non-zero while some is left. Called on every waiting pass of the main
  // loop, also while the wait state is on: it must then write nothing and
  // report 0.
  virtual int IdlePoll() = 0;
};

// Notes every call and answers from its tables. It opens nothing unless a
// test lists the answer, and it never frees a handle: the handles a test
// puts in the slots are its own.
class RECORDINGPROJECTS : public PROJECTSERVICES {
 public:
  struct CALL {
    // "open", "close", "activate", "activate window", "hide", "restore",
    // "forget"
    std::string what;
    PROJECT* project = nullptr;
    std::string text;  // the job code of "open"
  };
  std::vector<CALL> Calls;
  std::map<PROJECT*, std::string> JobCodes;
  std::map<PROJECT*, std::string> Titles;
  std::set<PROJECT*> Hidden;
  int OpenAnswer = 0;
  int IdleAnswer = 0;
  int IdlePolls = 0;  // counted, not listed: the main loop polls all the time

  // Records; answers OpenAnswer and leaves the slots as they are.
  int OpenProject(const std::string& jobCode, int flag) override;
  // Records and clears the handle's slot and CurrentProject (when it).
  void CloseProject(PROJECT* project) override;
  std::string JobCode(PROJECT* project) override;
  std::string Title(PROJECT* project) override;
  // Records and makes the project current.
  void Activate(PROJECT* project) override;
  // Records; 1 when a project is current.
  int ActivateCurrentWindow() override;
  void HideWindows(PROJECT* project) override;
  void RestoreWindows(PROJECT* project) override;
  int WindowsHidden(PROJECT* project) override;
  void ForgetWindow(PROJECT* project, WDW* window) override;
  int IdlePoll() override;

  // The calls of one kind, in order.
  std::vector<CALL> CallsOf(const std::string& what) const;
  // Back to a fresh record (no calls, empty tables, answers and count 0).
  void Clear();
};

// The services in force; never null (the recording default until one is
// installed).
PROJECTSERVICES& ProjectServices();
// Installs services; null goes back to the recording default.
void SetProjectServices(PROJECTSERVICES* services);
// The built-in recording default.
RECORDINGPROJECTS& DefaultProjectServices();
