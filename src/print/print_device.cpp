// Font selection and text with style bytes, on any print device.
#include "print/print_device.h"

#include <cstring>

// Scales font records from 96 ppi to a device and handles text that carries style bytes.
// ForEachRun cuts the text at bytes 1 to 8 and passes each non-empty run to a callback. Measuring
// and drawing share that walk, so both select the same font for the same run, and both end with
// the base font selected on the device.
void SelectFontRecord(PRINTDEVICE& dev, const FONTREC& font, double scale) {
  double ppi = dev.LogPixelsY() * scale;
  if (ppi == 0.0) ppi = 96.0;
  FONTREC copy = font;
  copy.height = static_cast<int32_t>(font.height * ppi / 96.0);
  dev.SelectFont(copy);
}

namespace {

// Works from the base record, so markers replace one another instead of adding up: byte 3 gives
// bits 2, bold without underline, and byte 1 switches underline and italic off and returns to the
// base weight.
void ApplyMarker(FONTREC& run, const FONTREC& base, unsigned char m) {
  int bits = m - 1;
  run.underline = (bits & 1) ? 1 : 0;
  run.weight = (bits & 2) ? base.weight + 300 : base.weight;
  run.italic = (bits & 4) ? 1 : 0;
}

// Walks the runs between style bytes; fn(run font, start, length).
template <typename Fn>
void ForEachRun(const char* text, const FONTREC& font, Fn fn) {
  FONTREC run = font;
  const char* start = text;
  const char* p = text;
  for (; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 1 && c <= 8) {
      if (p > start) fn(run, start, static_cast<int>(p - start));
      ApplyMarker(run, font, c);
      start = p + 1;
    }
  }
  if (p > start) fn(run, start, static_cast<int>(p - start));
}

}  // namespace

int StyledTextWidth(PRINTDEVICE& dev, const char* text, const FONTREC& font) {
  int w = 0;
  ForEachRun(text, font, [&](const FONTREC& run, const char* s, int n) {
    SelectFontRecord(dev, run, 1.0);
    w += dev.TextWidth(s, n);
  });
  SelectFontRecord(dev, font, 1.0);
  return w;
}

int DrawStyledText(PRINTDEVICE& dev, int x, int y, const char* text, const FONTREC& font,
                   COLOUR colour, double extraPerBlank) {
  int x0 = x;
  ForEachRun(text, font, [&](const FONTREC& run, const char* s, int n) {
    SelectFontRecord(dev, run, 1.0);
    x += dev.TextOut(x, y, s, n, colour, extraPerBlank);
  });
  SelectFontRecord(dev, font, 1.0);
  return x - x0;
}
