// "Windows.def", the display and printer settings file, read and written
// byte for byte: a round trip, short files, the indent rule, a missing file
// and a failed write.
#include <string>

#include "app/sysfile.h"
#include "app_fixture.h"
#include "platform/files.h"
#include "platform/font.h"

namespace {

using apptest::ReadBytes;
using apptest::SettingsFiles;
using apptest::WriteBytes;

std::string Lines(std::initializer_list<int> numbers) {
  std::string s;
  for (int n : numbers) s += std::to_string(n) + "\r\n";
  return s;
}

std::string FontBytes(const FONTREC& f) {
  auto raw = plat::EncodeFontRecord(f);
  return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// A settings file as the suite writes it, with distinct values everywhere
// and font records holding CR and LF bytes.
std::string SampleWindowsDef(bool full) {
  FONTREC f;
  f.height = 0x0A0D;  // CR LF inside the record
  f.SetFaceName("Arial\r\n");
  std::string s = Lines({7, 8, 9}) + FontBytes(f) + FontBytes(f) + Lines({5, 1, 30});
  for (int i = 0; i < 9; ++i) s += FontBytes(f);
  for (int i = 0; i < 10; ++i) s += Lines({i, 2 * i, 3 * i, 255 - i, 100, 1000 + i});
  if (!full) return s;
  s += Lines({0, 0});  // include shading 0, text indent 0 (read as 1)
  for (int i = 0; i < 35; ++i) s += Lines({i * 3 - 4});
  s += Lines({-2});  // top margin
  return s;
}

TEST_F(SettingsFiles, WindowsDefRoundTripsByteForByte) {
  // Text indent 0 becomes 1 when read, so write a file with indent 1 to
  // compare whole bytes.
  std::string bytes = SampleWindowsDef(true);
  size_t at = bytes.find("0\r\n0\r\n-4\r\n");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 6, "0\r\n1\r\n");
  WriteBytes("Windows.def", bytes);
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  SYSFILE f("Windows.def", &p, &v, 0);
  EXPECT_EQ(f.ownNumbers[0], 7);
  EXPECT_EQ(f.ownNumbers[2], 9);
  EXPECT_EQ(p.leftMargin, 5);
  EXPECT_EQ(p.boxShading, 30);  // kept as read, out of range or not
  EXPECT_EQ(p.topMargin, -2);
  EXPECT_EQ(p.generalFont.height, 0x0A0D);
  EXPECT_EQ(v.colours[9].foreground.b, 1009);
  EXPECT_EQ(v.placements[4][2], 22 * 3 - 4);
  ASSERT_EQ(f.Write(), 1);
  EXPECT_EQ(ReadBytes("Windows.def"), bytes);
  EXPECT_EQ(ClampedShading(p.boxShading), 25);
  EXPECT_EQ(ClampedMargin(p.topMargin), 0);
}

TEST_F(SettingsFiles, WindowsDefRulesForShortFilesAndIndent) {
  {
    WriteBytes("Windows.def", SampleWindowsDef(true));
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE f("Windows.def", &p, &v, 0);
    EXPECT_EQ(p.includeShading, 0);
    EXPECT_EQ(p.textIndent, 1);  // 0 in the file
  }
  {
    WriteBytes("Windows.def", SampleWindowsDef(false));
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    v.placements[0][0] = 99;
    p.topMargin = 9;
    SYSFILE f("Windows.def", &p, &v, 0);
    EXPECT_EQ(p.includeShading, 1);
    EXPECT_EQ(p.textIndent, 1);
    EXPECT_EQ(p.topMargin, 0);
    EXPECT_EQ(v.placements[0][0], 0);
    EXPECT_EQ(v.colours[3].background.g, 6);
    // The next write stores the whole layout: 104 lines and 11 fonts.
    ASSERT_EQ(f.Write(), 1);
    std::string full = SampleWindowsDef(false) + Lines({1, 1});
    for (int i = 0; i < 35; ++i) full += Lines({0});
    full += Lines({0});
    EXPECT_EQ(ReadBytes("Windows.def"), full);
  }
}

TEST_F(SettingsFiles, WindowsDefMissingIsWrittenFromDefaultsAndFailedWriteKeepsOld) {
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  {
    SYSFILE f("Windows.def", &p, &v, 0);
    EXPECT_TRUE(apptest::Exists("Windows.def"));
  }
  std::string before = ReadBytes("Windows.def");
  SYSFILE f("Windows.def", &p, &v, 0);
  p.leftMargin = 42;
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(f.Write(), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(ReadBytes("Windows.def"), before);
  EXPECT_FALSE(apptest::Exists("Windows.def.tmp"));
}

}  // namespace
