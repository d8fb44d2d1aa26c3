// The date and time texts, read from the manual clock: English names and
// the fixed formats whatever the user's locale.
#include <gtest/gtest.h>

#include <ctime>

#include "base/strings.h"
#include "platform/clock.h"

namespace {

class DatesTest : public ::testing::Test {
 protected:
  void TearDown() override { plat::UseManualClock(false); }
};

TEST_F(DatesTest, DateTextsFollowTheManualClockInEnglish) {
  plat::UseManualClock(true);
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 17;
  t.tm_wday = 4;
  t.tm_hour = 9;
  t.tm_min = 37;
  t.tm_sec = 5;
  plat::SetManualLocalTime(t);
  EXPECT_STREQ(GetTimeText(), "09:37AM");
  EXPECT_STREQ(GetDateText(), "Thu 17 Dec 2026");
  EXPECT_STREQ(GetIsoDateTime(), "2026-12-17T09:37:05");
  EXPECT_STREQ(GetShortDate(), "17/12/26");
}

}  // namespace
