// Date and time texts of the local time, always in the C locale so that
// day and month names and AM/PM are the same for every user.
#include <ctime>

#include "base/strings.h"
#include "platform/clock.h"
#include "platform/files.h"

char* GetTimeText() {
  static char out[10];
  std::tm t = plat::LocalTime();
  plat::FormatTimeC(out, sizeof out, "%I:%M%p", t);
  return out;
}

char* GetDateText() {
  static char out[20];
  std::tm t = plat::LocalTime();
  plat::FormatTimeC(out, sizeof out, "%a %d %b %Y", t);
  return out;
}

char* GetIsoDateTime() {
  static char out[40];
  std::tm t = plat::LocalTime();
  plat::FormatTimeC(out, sizeof out, "%Y-%m-%dT%H:%M:%S", t);
  return out;
}

char* GetShortDate() {
  static char out[20];
  std::tm t = plat::LocalTime();
  plat::FormatC(out, sizeof out, "%02d/%02d/%02d", t.tm_mday, t.tm_mon + 1, t.tm_year - 100);
  return out;
}
