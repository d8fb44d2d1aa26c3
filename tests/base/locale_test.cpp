// The number and record helpers under a user locale with a decimal comma
// and other day names: every text and every file byte must be what the C
// locale gives.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

// Everything the helpers print or read, in one text, and the bytes of a
// file written and read back through RECFILE.
std::string Sample(const std::string& folder) {
  std::string out;
  out += FormatNumber(1234.5);
  out += "|";
  out += FormatDoubleWithCommas(1234567.25, 2);
  char text[40] = "1234.5678";
  out += "|";
  out += FormatNumberInPlace(text, 2, 12, 1);
  char rounded[40] = "2.345";
  out += "|";
  out += RoundText(rounded, 2);
  double x = 2.005;
  out += "|";
  out += std::to_string(std::llround(RoundHalfUp(x, 2) * 1000));
  out += "|";
  out += GetDateText();
  out += "|";
  out += GetTimeText();
  {
    RECFILE f;
    f.Open((folder + "\\sample.txt").c_str(), RF_CREATE);
    f.WriteDoubleLine(2.5);
    f.WriteIntField(-7);
    f.WriteLine(FormatNumber(0.125));
    f.Seek(0);
    double d = 0;
    int i = 0;
    f.ReadDoubleLine(d);
    f.ReadIntField(i);
    out += "|";
    out += std::to_string(std::llround(d * 10));
    out += ",";
    out += std::to_string(i);
  }
  std::ifstream in(fs::path(folder) / "sample.txt", std::ios::binary);
  out += "|";
  out.append(std::istreambuf_iterator<char>(in), {});
  return out;
}

TEST(DecimalCommaLocale, ChangesNoTextAndNoFile) {
  char tmpl[] = "/tmp/locale_testXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string folder = tmpl;
  plat::UseManualClock(true);
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 17;
  t.tm_hour = 15;
  t.tm_min = 4;
  plat::SetManualLocalTime(t);

  const std::string inC = Sample(folder);
  EXPECT_EQ(inC,
            "1234.5|1,234,567.25|1,234.57|2.35|2010|Thu 17 Dec 2026|03:04PM|25,-7|"
            "2.500000\r\n-7,0.125\r\n");

  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"};
  const char* chosen = nullptr;
  for (const char* n : names)
    if (std::setlocale(LC_ALL, n)) {
      chosen = n;
      break;
    }
  if (!chosen) {
    plat::UseManualClock(false);
    fs::remove_all(folder);
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  EXPECT_STREQ(probe, "1,5") << "the locale " << chosen << " should use a decimal comma";
  // A thread locale too, which overrides the global one.
  locale_t user = newlocale(LC_ALL_MASK, chosen, static_cast<locale_t>(0));
  locale_t old = uselocale(user);
  const std::string inUserLocale = Sample(folder);
  uselocale(old);
  freelocale(user);
  std::setlocale(LC_ALL, "C");
  plat::UseManualClock(false);
  fs::remove_all(folder);
  EXPECT_EQ(inUserLocale, inC);
}

}  // namespace
