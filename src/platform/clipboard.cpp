// Clipboard text and its conversion between the program's Windows-1252 with
// CR LF and the desktop's UTF-8 with LF; see clipboard.h.
#include "platform/clipboard.h"

#include <SDL.h>

#include <cstdint>

namespace plat {
namespace {

// Unicode of the bytes 0x80..0x9F; the five bytes the code page leaves
// undefined map to the control characters of the same value, as the original
// platform does, so that they survive a round trip.
constexpr uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

uint32_t ToUnicode(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b; }

int FromUnicode(uint32_t u) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<int>(u);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == u) return 0x80 + i;
  return -1;
}

void AppendUtf8(std::string& out, uint32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// Decodes one UTF-8 character at s[i]; returns its length, 0 when the bytes
// there are not a well-formed character.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t* u) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  uint32_t v;
  if (c < 0x80) {
    *u = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    v = (v << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are not characters.
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *u = v;
  return len;
}

class InProcessStore : public ClipboardStore {
 public:
  bool SetText(const std::string& utf8) override {
    text_ = utf8;
    has_ = true;
    return true;
  }
  bool GetText(std::string* utf8) override {
    if (!has_) return false;
    *utf8 = text_;
    return true;
  }

 private:
  std::string text_;
  bool has_ = false;
};

class SdlStore : public ClipboardStore {
 public:
  bool SetText(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }
  bool GetText(std::string* utf8) override {
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    *utf8 = t;
    SDL_free(t);
    return true;
  }
};

ClipboardStore* gOverride = nullptr;

ClipboardStore& Store() {
  if (gOverride) return *gOverride;
  if (SDL_WasInit(SDL_INIT_VIDEO)) return SdlClipboard();
  return InProcessClipboard();
}

}  // namespace

std::string ClipboardTextToDesktop(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() + cp1252.size() / 8);
  for (size_t i = 0; i < cp1252.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(cp1252[i]);
    if (b == 0) break;
    if (b == '\r') {
      out += '\n';
      if (i + 1 < cp1252.size() && cp1252[i + 1] == '\n') ++i;
      continue;
    }
    AppendUtf8(out, ToUnicode(b));
  }
  return out;
}

std::string ClipboardTextFromDesktop(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == 0) break;
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      i += (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    uint32_t u = 0;
    size_t len = DecodeUtf8(utf8, i, &u);
    if (len == 0) {
      out += '?';
      ++i;
      continue;
    }
    int b = FromUnicode(u);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += len;
  }
  return out;
}

bool CopyTextToClipboard(std::string_view cp1252) { return Store().SetText(ClipboardTextToDesktop(cp1252)); }

bool PasteTextFromClipboard(std::string* out) {
  std::string desktop;
  if (!Store().GetText(&desktop)) return false;
  *out = ClipboardTextFromDesktop(desktop);
  return true;
}

bool ClipboardHasText() {
  std::string desktop;
  return Store().GetText(&desktop);
}

ClipboardStore& InProcessClipboard() {
  static InProcessStore store;
  return store;
}

ClipboardStore& SdlClipboard() {
  static SdlStore store;
  return store;
}

void SetClipboardStore(ClipboardStore* store) { gOverride = store; }

}  // namespace plat
