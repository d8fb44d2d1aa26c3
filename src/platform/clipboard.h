// Text on the clipboard. Inside the program clipboard text is Windows-1252
// with CR LF line ends (cells separated by tabs); the desktop's clipboard
// holds UTF-8 with LF line ends, and the conversion happens here, at the
// edge. While the SDL window is up the desktop's clipboard is used; otherwise
// (the headless backend, tests) an in-process clipboard holds the desktop
// side's text, so that the same conversions run in both.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Puts the text on the clipboard, replacing what it held. Returns false when
// the clipboard cannot be had; it then keeps what it held.
bool CopyTextToClipboard(std::string_view cp1252);

// The clipboard's text, converted for the program, into *out (the caller's
// copy). False when the clipboard holds no text or cannot be read.
bool PasteTextFromClipboard(std::string* out);

bool ClipboardHasText();

// The conversions, exposed for tests and for the backends.
// Program to desktop: Windows-1252 to UTF-8, CR LF (and a lone CR) to LF.
std::string ClipboardTextToDesktop(std::string_view cp1252);
// Desktop to program: UTF-8 to Windows-1252 ('?' for characters the code
// page lacks, and for bytes that are not UTF-8), LF and lone CR to CR LF;
// the text ends at a zero byte.
std::string ClipboardTextFromDesktop(std::string_view utf8);

// Where the desktop side's text is kept.
class ClipboardStore {
 public:
  virtual ~ClipboardStore() = default;
  virtual bool SetText(const std::string& utf8) = 0;
  virtual bool GetText(std::string* utf8) = 0;  // false: no text
};

// The in-process store used without the SDL window.
ClipboardStore& InProcessClipboard();
// The store on SDL's clipboard (needs SDL's video subsystem running).
ClipboardStore& SdlClipboard();

// Replaces the automatic choice (tests); null restores it.
void SetClipboardStore(ClipboardStore* store);

}  // namespace plat
