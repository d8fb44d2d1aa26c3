// Time as the program sees it: a monotonic millisecond tick count and the
// local date and time. Tests switch both to a manual clock so that rules of
// the form "after 5 seconds" are checked without sleeping.
#pragma once

#include <cstdint>
#include <ctime>

namespace plat {

// Milliseconds since an arbitrary start, 32 bits wide: it wraps after about
// 49 days, so callers compare differences, never absolute values.
uint32_t TickCount();

// Local broken-down time now (manual clock: the time set by the test).
std::tm LocalTime();

// Manual clock for tests. While enabled, TickCount() returns the manual value
// and LocalTime() the manual date; AdvanceClock moves both.
void UseManualClock(bool on);
bool ManualClockInUse();
void SetManualTicks(uint32_t ticks);
void AdvanceClock(uint32_t ms);
void SetManualLocalTime(const std::tm& t);

}  // namespace plat
