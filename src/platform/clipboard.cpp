// Clipboard text and its conversion between the program's Windows-1252 with
// CR LF and the desktop's UTF-8 with LF; see clipboard.h.
#include "platform/clipboard.h"

#include <SDL.h>

#include <cstdint>

#include "platform/cp1252.h"

namespace plat {
namespace {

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
    // C0 and C1 could only begin overlong two-byte forms, so this range starts at C2 and the
    // overlong check below needs no case for length 2.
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
  // Tested before the continuation bytes are read, so a character cut off by the end of the text
  // counts as malformed.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
    // 0x20AC.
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
  // Tells a stored empty text, which GetText reports as text, from a store that was never filled.
  bool has_ = false;
};

class SdlStore : public ClipboardStore {
 public:
  bool SetText(const std::string& utf8) override { return SDL_SetClipboardText(utf8.c_str()) == 0; }
  bool GetText(std::string* utf8) override {
    // SDL hands back an empty string when it has no text, so this test is what tells "no text"
    // apart.
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    *utf8 = t;
    // The string belongs to the caller once SDL returns it, so it is freed after the copy.
    SDL_free(t);
    return true;
  }
};

ClipboardStore* gOverride = nullptr;

// Chosen afresh on each call: text copied before the video subsystem starts stays in the
// in-process store and is not carried over.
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
    AppendUtf8(out, Cp1252ToUnicodeRoundTrip(b));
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
    int b = UnicodeToCp1252RoundTrip(u);
    // A well-formed character the code page lacks becomes a single '?', however many bytes it
    // took.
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

// Fetches the whole text just to learn whether there is one.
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

// The pointer is kept, not owned, so the store must outlive its use here.
void SetClipboardStore(ClipboardStore* store) { gOverride = store; }

}  // namespace plat
