// Windows-1252, the program's one code page: its mapping to Unicode, UTF-8
// both ways, and its letter case. The program's text is 8-bit; these are
// used only at the edge: glyph lookup, the host window's title and text
// input, font names, the clipboard and host file names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Windows-1252 to Unicode; the five undefined bytes map to U+FFFD.
uint32_t Cp1252ToUnicode(uint8_t byte);
// A Unicode code point to Windows-1252, or -1 when it has no byte there.
int UnicodeToCp1252(uint32_t cp);
// As above, but the five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map
// to the C1 controls of the same value, so that every byte survives a round
// trip through text the desktop holds (clipboard, host file names).
uint32_t Cp1252ToUnicodeRoundTrip(uint8_t byte);
int UnicodeToCp1252RoundTrip(uint32_t cp);

// Appends the UTF-8 form of a code point (1 to 4 bytes).
void AppendUtf8(std::string& out, uint32_t cp);
std::string Cp1252ToUtf8(std::string_view text);
// Characters with no Windows-1252 byte are dropped.
std::string Utf8ToCp1252(std::string_view utf8);

// Capitals of ASCII and of the Windows-1252 letters that have them; the
// case rule of host file names and of upper-case edit fields.
unsigned char FoldCase(unsigned char c);
std::string FoldCase(std::string_view text);

}  // namespace plat
