// Registered services of the window framework, with headless defaults that
// record what they were asked to do.
#include "base/frame_hooks.h"

#include <time.h>

#include "platform/clock.h"

namespace {

int beepCount = 0;
int lastBeepKind = 0;
std::string statusText[5];

void DefaultYield() {}

void DefaultBeep(int kind) {
  ++beepCount;
  lastBeepKind = kind;
}

void DefaultShowStatus(const char* text, int line) {
  if (line >= 1 && line <= 4) statusText[line] = text ? text : "";
}

int DefaultMainWindowExists() { return 0; }

void DefaultWaitIdle(uint32_t ms) {
  if (plat::ManualClockInUse()) {
    plat::AdvanceClock(ms);
    return;
  }
  timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  nanosleep(&ts, nullptr);
}

FRAMEHOOKS Defaults() {
  FRAMEHOOKS h;
  h.YieldToUser = DefaultYield;
  h.BeepKind = DefaultBeep;
  h.ShowStatus = DefaultShowStatus;
  h.MainWindowExists = DefaultMainWindowExists;
  h.WaitIdle = DefaultWaitIdle;
  return h;
}

FRAMEHOOKS& Hooks() {
  static FRAMEHOOKS hooks = Defaults();
  return hooks;
}

}  // namespace

void SetFrameHooks(const FRAMEHOOKS& hooks) {
  FRAMEHOOKS merged = Defaults();
  if (hooks.YieldToUser) merged.YieldToUser = hooks.YieldToUser;
  if (hooks.BeepKind) merged.BeepKind = hooks.BeepKind;
  if (hooks.ShowStatus) merged.ShowStatus = hooks.ShowStatus;
  if (hooks.MainWindowExists) merged.MainWindowExists = hooks.MainWindowExists;
  if (hooks.WaitIdle) merged.WaitIdle = hooks.WaitIdle;
  Hooks() = merged;
}

void ResetFrameHooks() { Hooks() = Defaults(); }

void FrameYieldToUser() { Hooks().YieldToUser(); }
void FrameBeepKind(int kind) { Hooks().BeepKind(kind); }
void FrameShowStatus(const char* text, int line) { Hooks().ShowStatus(text, line); }
int FrameMainWindowExists() { return Hooks().MainWindowExists(); }
void FrameWaitIdle(uint32_t ms) { Hooks().WaitIdle(ms); }

int HeadlessBeepCount() { return beepCount; }
int HeadlessLastBeepKind() { return lastBeepKind; }

const std::string& HeadlessStatusText(int line) {
  static const std::string empty;
  if (line < 1 || line > 4) return empty;
  return statusText[line];
}

void ResetHeadlessRecord() {
  beepCount = 0;
  lastBeepKind = 0;
  for (auto& s : statusText) s.clear();
}
