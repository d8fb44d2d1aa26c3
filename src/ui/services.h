// What the window framework needs from the application above it: the main
// menu's preparation, the function-key recorder, the system file's title
// texts, help, and the idle work of the main loop. The application
// implements FRAMESERVICES and installs it at start-up; until then the
// recording default answers (nothing recorded, no idle work), which is also
// what the framework's own tests run against. What the framework asks of
// the open projects is in ui/project_services.h.
#pragma once

#include <string>
#include <vector>

#include "ui/project_services.h"

class MENU;

class FRAMESERVICES {
 public:
  virtual ~FRAMESERVICES() = default;
  // The main window's menu preparation before a command.
  virtual void PrepareMainMenu(MENU* menu) = 0;
  // Function-key recording: the key being recorded (-1 none) and the
  // append of a code to it.
  virtual int MacroRecordKey() = 0;
  virtual void RecordMacroCode(int code) = 0;
  // Function-key macro n (0 to 59) as its program key codes, up to its
  // terminating zero; empty when it holds none.
  virtual std::string FunctionKeyMacro(int /*n*/) { return {}; }
  // The two system-file texts of the main window's title line, "%s (%s)".
  virtual std::string SystemTitleLine() = 0;
  // One of the system file's two texts (1 or 2), as stored.
  virtual std::string SystemText(int /*which*/) { return {}; }
  // The help file's path.
  virtual std::string HelpFilePath() = 0;
  // Non-zero while there is idle work (the project's pending new resources
  // among it). Called on every waiting pass of the pump, also while the
  // wait state is on: it must then report 0 and write nothing.
  virtual int IdlePoll() = 0;
};

// Records what it is given and answers from its fields: no key recorded,
// an empty title line, "Tolvane.Hlp", and the idle answers listed (then
// IdleAnswer).
class RECORDINGFRAMESERVICES : public FRAMESERVICES {
 public:
  std::vector<MENU*> PreparedMenus;
  std::vector<int> MacroCodes;
  int RecordingKey = -1;
  std::string TitleLine;
  std::string HelpFile = "Tolvane.Hlp";
  std::vector<int> IdleAnswers;  // consumed front first
  int IdleAnswer = 0;
  int IdlePolls = 0;

  void PrepareMainMenu(MENU* menu) override { PreparedMenus.push_back(menu); }
  int MacroRecordKey() override { return RecordingKey; }
  void RecordMacroCode(int code) override { MacroCodes.push_back(code); }
  std::vector<std::string> Macros;  // by index
  std::string FunctionKeyMacro(int n) override {
    return n >= 0 && n < static_cast<int>(Macros.size()) ? Macros[n] : std::string();
  }
  std::string SystemTitleLine() override { return TitleLine; }
  std::string Texts[2];  // the system file's texts 1 and 2
  std::string SystemText(int which) override {
    return which == 1 || which == 2 ? Texts[which - 1] : std::string();
  }
  std::string HelpFilePath() override { return HelpFile; }
  int IdlePoll() override;
  // Back to a fresh record.
  void Clear() { *this = RECORDINGFRAMESERVICES(); }
};

// The services in force; never null (the recording default until one is
// installed).
FRAMESERVICES& FrameServices();
// Installs services; null goes back to the recording default.
void SetFrameServices(FRAMESERVICES* services);
// The built-in recording default.
RECORDINGFRAMESERVICES& DefaultFrameServices();

// The program's name and release as the main window shows them.
extern const char ProgramName[];
extern const char ReleaseText[];
extern const char ModifiedText[];
