// A fixed local time for tests whose output carries the date and time.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace testsupport {

// Fixes the local time at 2026-12-19 08:05:<seconds> while it lives.
class FixedClock {
 public:
  explicit FixedClock(int seconds = 9) {
    plat::UseManualClock(true);
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 19;
    t.tm_hour = 8;
    t.tm_min = 5;
    t.tm_sec = seconds;
    plat::SetManualLocalTime(t);
  }
  ~FixedClock() { plat::UseManualClock(false); }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace testsupport
