// Print device over a platform drawing context.
#include "print/dc_device.h"

#include <string_view>
#include <vector>

#include "base/colour.h"
#include "platform/dc.h"
#include "print/print_services.h"

// Draws text, frames, lines and pictures on a platform drawing context, and reports the page size,
// resolution and colours it was given at construction. A chosen font goes to both the context and
// the measuring device, so widths taken from the second belong to the font drawn by the first.
// TextOut advances by those measured widths, so the font has to be selected before text is
// measured or drawn. Without a context the drawing calls do nothing, while measuring still works
// through a measuring device.
DCDEVICE::DCDEVICE(plat::Dc* d, int h, int v, int p, int c, PRINTDEVICE* m)
    : dc(d), horzRes(h), vertRes(v), ppi(p), colours(c), measure(m) {}

void DCDEVICE::SelectFont(const FONTREC& font) {
  if (dc) dc->SelectFont(font);
  if (measure) measure->SelectFont(font);
}

FONTMETRICS DCDEVICE::Metrics() const {
  if (measure) return measure->Metrics();
  FONTMETRICS m;
  if (!dc) return m;
  plat::TextMetrics t = dc->GetTextMetrics();
  m.height = t.height;
  m.ascent = t.ascent;
  m.externalLeading = t.externalLeading;
  m.aveCharWidth = t.aveCharWidth;
  return m;
}

int DCDEVICE::TextWidth(const char* text, int length) const {
  if (measure) return measure->TextWidth(text, length);
  if (!dc || length <= 0) return 0;
  return dc->GetTextExtent(std::string_view(text, static_cast<size_t>(length))).cx;
}

// Returns how far the text advanced, by the same widths as TextWidth, plus the extra given to each
// blank.
int DCDEVICE::TextOut(int x, int y, const char* text, int length, COLOUR colour,
                      double extraPerBlank) {
  if (!dc || length <= 0) return 0;
  dc->SetBkMode(plat::kTransparent);
  dc->SetTextAlign(plat::kTaNoUpdateCp | plat::kTaTop | plat::kTaLeft);
  dc->SetTextColor(ToColorRef(colour));
  if (extraPerBlank <= 0.0) {
    dc->TextOut(x, y, std::string_view(text, static_cast<size_t>(length)));
    return TextWidth(text, length);
  }
  // Spreading spare width over the blanks: each word is placed on its own.
  double at = x;
  // The position stays a double, so fractions of extraPerBlank add up and are cut only when a word
  // is placed. From x 100, a word 30 wide, a blank of 5 and 1.5 extra put the next word at 136.5,
  // drawn at 136. A second blank in a row makes an empty word: nothing is drawn, but the position
  // still moves on.
  int start = 0;
  for (int i = 0; i <= length; ++i) {
    if (i == length || text[i] == ' ') {
      int n = i - start;
      if (n > 0) dc->TextOut(static_cast<int>(at), y, std::string_view(text + start, static_cast<size_t>(n)));
      at += TextWidth(text + start, n);
      if (i < length) at += TextWidth(" ", 1) + extraPerBlank;
      start = i + 1;
    }
  }
  return static_cast<int>(at) - x;
}

void DCDEVICE::FillRect(int left, int top, int right, int bottom, COLOUR colour) {
  if (dc) dc->FillRect(plat::Rect{left, top, right, bottom}, ToColorRef(colour));
}

void DCDEVICE::RectFrame(int left, int top, int right, int bottom, int penWidth, COLOUR pen,
                         COLOUR fill) {
  if (!dc) return;
  plat::Dc::Pen p;
  p.width = penWidth < 1 ? 1 : penWidth;
  p.color = ToColorRef(pen);
  plat::Dc::Brush b;
  b.color = ToColorRef(fill);
  // The context keeps its pen and brush between calls, so the earlier ones are put back after the
  // rectangle.
  plat::Dc::Pen oldPen = dc->SelectPen(p);
  plat::Dc::Brush oldBrush = dc->SelectBrush(b);
  dc->Rectangle(left, top, right, bottom);
  dc->SelectPen(oldPen);
  dc->SelectBrush(oldBrush);
}

void DCDEVICE::Polyline(const int* xy, int points, int penWidth, COLOUR colour) {
  if (!dc || points < 2) return;
  plat::Dc::Pen p;
  p.width = penWidth < 1 ? 1 : penWidth;
  p.color = ToColorRef(colour);
  plat::Dc::Pen old = dc->SelectPen(p);
  std::vector<plat::Point> pts;
  for (int i = 0; i < points; ++i) pts.push_back(plat::Point{xy[2 * i], xy[2 * i + 1]});
  dc->Polyline(pts);
  dc->SelectPen(old);
}

void DCDEVICE::DrawBitmap(int bitmapId, int left, int top, int width, int height) {
  if (!dc) return;
  if (const plat::Bitmap* bitmap = PrintServices().PageBitmap(bitmapId))
    dc->StretchBitmap(*bitmap, plat::Rect{left, top, left + width, top + height});
}
