// Services of the window framework that the base helpers need (yielding to
// the user, beeps, the status strip). The framework sits above this library,
// so it registers its functions here at start-up; until then the headless
// defaults below apply, which is what the base tests run against.
#pragma once

#include <cstdint>
#include <string>

struct FRAMEHOOKS {
  // Lets one pending message through with keyboard and menu input off.
  void (*YieldToUser)() = nullptr;
  // The beep helper: kinds 1 to 4 are the system sounds, any other kind
  // the default sound followed by the simple beep.
  void (*BeepKind)(int kind) = nullptr;
  // Status line 1 to 4 of the main window; only called while a main
  // window exists.
  void (*ShowStatus)(const char* text, int line) = nullptr;
  // Non-zero once the main window has been created.
  int (*MainWindowExists)() = nullptr;
  // Waits for input or until ms milliseconds have passed, whichever comes
  // first. Used by WaitMilliseconds between yields so that it does not
  // spin. The default sleeps, or advances the manual clock when a test
  // has switched to it.
  void (*WaitIdle)(uint32_t ms) = nullptr;
};

// Replaces the hooks; a null member keeps the headless default for that
// service.
void SetFrameHooks(const FRAMEHOOKS& hooks);
// Back to the headless defaults (tests).
void ResetFrameHooks();

// Calls through the registered hooks (or the defaults).
void FrameYieldToUser();
void FrameBeepKind(int kind);
void FrameShowStatus(const char* text, int line);
int FrameMainWindowExists();
void FrameWaitIdle(uint32_t ms);

// What the headless defaults have seen, for tests.
int HeadlessBeepCount();            // calls of the default BeepKind
int HeadlessLastBeepKind();
const std::string& HeadlessStatusText(int line);  // lines 1 to 4
void ResetHeadlessRecord();
