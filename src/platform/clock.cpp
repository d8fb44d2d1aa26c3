// Real and manual clocks behind TickCount and LocalTime.
#include "platform/clock.h"

#include <chrono>

namespace plat {
namespace {

// Answers time queries from the system clocks or from the manual values below, as gManual says at
// each call. The values are unlocked globals that keep their contents while the manual clock is
// off.
bool gManual = false;
uint32_t gManualTicks = 0;
std::time_t gManualTime = 0;  // seconds; advanced with the ticks
// Milliseconds short of a whole second: four advances of 250 add one second to gManualTime.
uint32_t gManualMsRemainder = 0;

}  // namespace

uint32_t TickCount() {
  if (gManual) return gManualTicks;
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(ms);
}

std::tm LocalTime() {
  std::time_t t = gManual ? gManualTime : std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

void UseManualClock(bool on) {
  gManual = on;
  // Zero means not yet set, so a date given beforehand is kept.
  if (on && gManualTime == 0) gManualTime = std::time(nullptr);
}

bool ManualClockInUse() { return gManual; }

void SetManualTicks(uint32_t ticks) { gManualTicks = ticks; }

void AdvanceClock(uint32_t ms) {
  gManualTicks += ms;
  gManualMsRemainder += ms;
  gManualTime += gManualMsRemainder / 1000;
  gManualMsRemainder %= 1000;
}

void SetManualLocalTime(const std::tm& t) {
  std::tm copy = t;
  copy.tm_isdst = -1;
  gManualTime = std::mktime(&copy);
  gManualMsRemainder = 0;
}

}  // namespace plat
