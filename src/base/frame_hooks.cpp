// The recording default of the framework's services to the base helpers.
#include "base/frame_hooks.h"

#include <time.h>

#include "platform/clock.h"

namespace {
// Keeps the pointer through which FrameHooks() answers, and the recording object that stands in
// while it is null.
FRAMEHOOKS* gFrameHooks = nullptr;
}

void RECORDINGFRAMEHOOKS::BeepKind(int kind) {
  ++BeepCount;
  LastBeepKind = kind;
}

void RECORDINGFRAMEHOOKS::ShowStatus(const char* text, int line) {
  ++StatusCalls;
  // Other line numbers are counted but not stored; null text is stored as empty.
  if (line >= 1 && line <= 4) StatusText[line] = text ? text : "";
}

void RECORDINGFRAMEHOOKS::WaitIdle(uint32_t ms) {
  if (plat::ManualClockInUse()) {
    plat::AdvanceClock(ms);
    return;
  }
  timespec ts;
  ts.tv_sec = ms / 1000;
  // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below a full second.
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  nanosleep(&ts, nullptr);
}

RECORDINGFRAMEHOOKS& DefaultFrameHooks() {
  static RECORDINGFRAMEHOOKS hooks;
  return hooks;
}

FRAMEHOOKS& FrameHooks() { return gFrameHooks ? *gFrameHooks : DefaultFrameHooks(); }

void SetFrameHooks(FRAMEHOOKS* hooks) { gFrameHooks = hooks; }
