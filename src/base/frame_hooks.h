// Services of the window framework that the base helpers need: yielding to
// the user, beeps, the status strip, and an idle wait. The framework sits
// above this library, so it implements FRAMEHOOKS and installs it while its
// main window exists; until then the recording default below answers (no
// main window, beeps and status lines noted), which is what the base tests
// and headless use run against.
#pragma once

#include <cstdint>
#include <string>

class FRAMEHOOKS {
 public:
  virtual ~FRAMEHOOKS() = default;
  // Lets one pending message through with keyboard and menu input off.
  virtual void YieldToUser() = 0;
  // The beep helper: kinds 1 to 4 are the system sounds, any other kind
  // the default sound followed by the simple beep.
  virtual void BeepKind(int kind) = 0;
  // Status line 1 to 4 of the main window; only called while a main
  // window exists.
  virtual void ShowStatus(const char* text, int line) = 0;
  // Non-zero once the main window has been created.
  virtual int MainWindowExists() = 0;
  // Waits for input or until ms milliseconds have passed, whichever comes
  // first. WaitMilliseconds calls it between yields so that it does not
  // spin.
  virtual void WaitIdle(uint32_t ms) = 0;
};

// Notes the beeps and status lines; reports a main window only when
// a test says so; and waits by sleeping, or by advancing the manual clock
// when a test has switched to it.
class RECORDINGFRAMEHOOKS : public FRAMEHOOKS {
 public:
  int BeepCount = 0;
  int LastBeepKind = 0;
  std::string StatusText[5];  // lines 1 to 4, the last text of each
  int StatusCalls = 0;
  int MainWindow = 0;  // what MainWindowExists answers

  void YieldToUser() override {}
  void BeepKind(int kind) override;
  void ShowStatus(const char* text, int line) override;
  int MainWindowExists() override { return MainWindow; }
  void WaitIdle(uint32_t ms) override;
  // Back to a fresh record.
  void Clear() { *this = RECORDINGFRAMEHOOKS(); }
};

// The hooks in force; never null (the recording default until the
// framework installs its own).
FRAMEHOOKS& FrameHooks();
// Installs hooks; null goes back to the recording default.
void SetFrameHooks(FRAMEHOOKS* hooks);
// The built-in recording default.
RECORDINGFRAMEHOOKS& DefaultFrameHooks();
