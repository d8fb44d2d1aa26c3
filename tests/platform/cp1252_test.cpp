// The Windows-1252 tables, the one UTF-8 encoder and the code page's
// capitals.
#include "platform/cp1252.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(Cp1252Test, MapsBothWays) {
  EXPECT_EQ(Cp1252ToUnicode(0x80), 0x20ACu);
  EXPECT_EQ(Cp1252ToUnicode(0xA3), 0xA3u);
  EXPECT_EQ(Cp1252ToUnicode(0x9F), 0x178u);
  EXPECT_EQ(Cp1252ToUnicode(0x81), 0xFFFDu);
  EXPECT_EQ(Cp1252ToUtf8("\xA3\x80\x96"), "\xC2\xA3\xE2\x82\xAC\xE2\x80\x93");
  EXPECT_EQ(Utf8ToCp1252("m\xC2\xB2 \xE2\x82\xAC \xE4\xB8\xAD!"), "m\xB2 \x80 !");  // a CJK character is dropped
  for (int b = 0; b < 256; ++b) {
    uint32_t u = Cp1252ToUnicode(static_cast<uint8_t>(b));
    if (u != 0xFFFD) {
      EXPECT_EQ(UnicodeToCp1252(u), b);
    }
  }
}

// Clipboard text and host file names keep the five undefined bytes as the
// C1 controls of the same value, so every byte comes back as it went.
TEST(Cp1252Test, RoundTripKeepsEveryByte) {
  for (int b = 0; b < 256; ++b) {
    uint32_t u = Cp1252ToUnicodeRoundTrip(static_cast<uint8_t>(b));
    EXPECT_EQ(UnicodeToCp1252RoundTrip(u), b) << b;
    if (Cp1252ToUnicode(static_cast<uint8_t>(b)) != 0xFFFD) {
      EXPECT_EQ(u, Cp1252ToUnicode(static_cast<uint8_t>(b))) << b;
    }
  }
  EXPECT_EQ(Cp1252ToUnicodeRoundTrip(0x8D), 0x8Du);
  EXPECT_EQ(UnicodeToCp1252RoundTrip(0xFFFD), -1);
  EXPECT_EQ(UnicodeToCp1252RoundTrip(0x4E2D), -1);
}

TEST(Cp1252Test, Utf8HasOneToFourBytesAtTheBoundaries) {
  struct Case {
    uint32_t cp;
    const char* utf8;
  };
  const Case cases[] = {
      {0x41, "A"},           {0x7F, "\x7F"},          {0x80, "\xC2\x80"},           {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendUtf8(out, c.cp);
    EXPECT_EQ(out, std::string("x") + c.utf8) << c.cp;
  }
}

TEST(Cp1252Test, CapitalsOfTheCodePage) {
  EXPECT_EQ(FoldCase("abz \xE0\xFE\xF7\xFF \x9A\x9C\x9E \xDF\xB5 1{"), "ABZ \xC0\xDE\xF7\x9F \x8A\x8C\x8E \xDF\xB5 1{");
  for (int b = 0; b < 256; ++b) {
    unsigned char up = FoldCase(static_cast<unsigned char>(b));
    EXPECT_EQ(FoldCase(up), up) << b;  // capitals stay capitals
  }
}

}  // namespace
}  // namespace plat
