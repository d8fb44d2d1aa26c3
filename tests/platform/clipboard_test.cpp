// Clipboard: Windows-1252 with CR LF inside, UTF-8 with LF on the desktop
// side, through the in-process store and through SDL's clipboard.
#include "platform/clipboard.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

TEST(ClipboardTest, PoundAndLineEndsRoundTrip) {
  // Tab-separated cells, rows ended by CR LF, as the worksheet copies them.
  const std::string program = "\xA3" "12.50\tDoors\r\n\x80" "3\t\xE9t\xE9\r\n";
  ASSERT_TRUE(plat::CopyTextToClipboard(program));
  std::string desktop;
  ASSERT_TRUE(plat::InProcessClipboard().GetText(&desktop));
  EXPECT_EQ(desktop, "\xC2\xA3" "12.50\tDoors\n\xE2\x82\xAC" "3\t\xC3\xA9t\xC3\xA9\n");
  std::string back;
  ASSERT_TRUE(plat::PasteTextFromClipboard(&back));
  EXPECT_EQ(back, program);
}

TEST(ClipboardTest, DesktopTextIsConvertedForTheProgram) {
  struct Case {
    const char* desktop;
    const char* program;
  } cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},          // already CR LF: not doubled
      {"a\rb", "a\r\nb"},            // a lone CR is a line end too
      {"\xE6\x97\xA5 x", "? x"},     // beyond the code page
      {"\xC2", "?"},                 // cut-off sequence
      {"\xC0\xA3", "??"},            // overlong form of the pound sign
      {"\xED\xA0\x80", "???"},       // a surrogate is no character
      {"\xE2\x80\x9C" "q\xE2\x80\x9D", "\x93q\x94"},
      {"\xC2\x81", "\x81"},          // undefined byte keeps its value
  };
  for (const Case& c : cases) EXPECT_EQ(plat::ClipboardTextFromDesktop(c.desktop), c.program) << c.desktop;
  EXPECT_EQ(plat::ClipboardTextFromDesktop(std::string_view("ab\0cd", 5)), "ab");
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(plat::ClipboardTextFromDesktop(plat::ClipboardTextToDesktop(one)), one) << b;
  }
}

TEST(ClipboardTest, ReplacementStoreThatRefusesKeepsNothing) {
  struct Refusing : plat::ClipboardStore {
    bool SetText(const std::string&) override { return false; }
    bool GetText(std::string*) override { return false; }
  } refusing;
  plat::SetClipboardStore(&refusing);
  EXPECT_FALSE(plat::CopyTextToClipboard("x"));
  std::string out = "untouched";
  EXPECT_FALSE(plat::PasteTextFromClipboard(&out));
  EXPECT_EQ(out, "untouched");
  EXPECT_FALSE(plat::ClipboardHasText());
  plat::SetClipboardStore(nullptr);
}

TEST(ClipboardTest, SdlWindowUsesTheDesktopClipboard) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  ASSERT_TRUE(plat::CopyTextToClipboard("\xA3" "5\r\nnext"));
  char* raw = SDL_GetClipboardText();
  ASSERT_NE(raw, nullptr);
  EXPECT_STREQ(raw, "\xC2\xA3" "5\nnext");
  SDL_free(raw);
  SDL_SetClipboardText("\xC3\xA9\n");
  std::string back;
  EXPECT_TRUE(plat::PasteTextFromClipboard(&back));
  EXPECT_EQ(back, "\xE9\r\n");
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
