// Drawing context over cairo surfaces, and bitmaps.
#include "platform/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/dc_internal.h"
#include "platform/font_impl.h"

namespace plat {

namespace {
// One counter shared by all contexts. Drawing that goes through Begin and End raises it in End;
// code that writes pixels directly, as InvertRect and SetPixel do on image surfaces, has to raise
// it itself. Equal readings mean that nothing was drawn here in between, but a higher one doesn't
// prove that a pixel changed, since DrawText also counts text that falls outside the clip.
uint64_t gDrawGeneration = 1;

// Borrows the caller's bytes for the length of one load; pos is how far ReadPng has got.
struct PngReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// A request that runs past the end fails as a whole and copies nothing, so a truncated PNG leaves
// an error status on the surface and FromPngData returns null.
cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->pos + length > r->size) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

// The top byte, alpha, is dropped: 0xFF102030 gives Rgb(16, 32, 48).
ColorRef FromArgb(uint32_t px) { return Rgb((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF); }
uint32_t ToArgb(ColorRef c) { return 0xFF000000u | (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c); }

}  // namespace

uint64_t DrawGeneration() { return gDrawGeneration; }
void BumpDrawGeneration() { ++gDrawGeneration; }

// ---- Bitmap ----

Bitmap::Bitmap(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {
  // A new ARGB32 surface starts out transparent, so it is painted white to give an opaque blank
  // page. The size comes from the clamped members, not from the arguments, which may be negative.
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  cairo_t* cr = cairo_create(surface_);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// Takes over the caller's reference without adding one, and the destructor releases it. Dc
// differs: it adds a reference of its own.
Bitmap::Bitmap(cairo_surface_t* surface) : surface_(surface) {
  width_ = cairo_image_surface_get_width(surface);
  height_ = cairo_image_surface_get_height(surface);
}

Bitmap::~Bitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

std::unique_ptr<Bitmap> Bitmap::FromPngFile(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports failure through the status of the returned surface, not through a null pointer,
  // and the failed surface is released like any other.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::unique_ptr<Bitmap>(new Bitmap(s));
}

std::unique_ptr<Bitmap> Bitmap::FromPngData(const uint8_t* data, size_t size) {
  PngReader r{data, size, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &r);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return std::unique_ptr<Bitmap>(new Bitmap(s));
}

ColorRef Bitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
  // Pending drawing has to reach the pixel memory before it is read directly.
  cairo_surface_flush(surface_);
  const uint8_t* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  uint32_t px;
  std::memcpy(&px, data + y * stride + x * 4, 4);
  return FromArgb(px);
}

bool Bitmap::SavePng(const std::string& path) const {
  return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- Dc ----

Dc::Dc(cairo_surface_t* surface, const DeviceCaps& caps, Point origin, Rect bounds)
    : surface_(cairo_surface_reference(surface)), caps_(caps), origin_(origin), bounds_(bounds) {
  st_.font = DefaultScreenFont();
}

// The context keeps its own reference to the surface, so drawing shows up in the bitmap at once.
// Resolution and colour values stay at the DeviceCaps defaults; just the size comes from the
// bitmap.
std::unique_ptr<Dc> Dc::ForBitmap(Bitmap& bitmap) {
  DeviceCaps caps;
  caps.horzRes = bitmap.Width();
  caps.vertRes = bitmap.Height();
  return std::make_unique<Dc>(bitmap.Surface(), caps, Point{0, 0}, Rect{0, 0, bitmap.Width(), bitmap.Height()});
}

Dc::~Dc() {
  if (surface_) cairo_surface_destroy(surface_);
}

void Dc::Retarget(cairo_surface_t* surface, Point origin, Rect bounds) {
  if (surface != surface_) {
    cairo_surface_t* old = surface_;
    // The new surface is referenced before the old one is released, so the context holds a live
    // surface throughout.
    surface_ = cairo_surface_reference(surface);
    if (old) cairo_surface_destroy(old);
  }
  Point shift{origin.x - origin_.x, origin.y - origin_.y};
  origin_ = origin;
  bounds_ = bounds;
  // The clip and the holes are kept in surface pixels, so they have to move with the origin. If it
  // goes from (10, 10) to (30, 15), they shift by (20, 5) and still cover the same part of the
  // window.
  if (st_.hasClip) st_.clip = OffsetRect(st_.clip, shift.x, shift.y);
  for (Rect& h : st_.holes) h = OffsetRect(h, shift.x, shift.y);
}

int Dc::GetDeviceCaps(int index) const {
  // Pixels to millimetres at 25.4 mm to the inch: 1920 pixels at 96 dpi give 508. An unknown
  // resolution gives 0.
  auto mm = [](int px, int dpi) { return dpi > 0 ? static_cast<int>(std::lround(px * 25.4 / dpi)) : 0; };
  switch (index) {
    case kHorzRes: return caps_.horzRes;
    case kVertRes: return caps_.vertRes;
    case kLogPixelsX: return caps_.logPixelsX;
    case kLogPixelsY: return caps_.logPixelsY;
    case kNumColors: return caps_.numColors;
    case kBitsPixel: return caps_.bitsPixel;
    case kPlanes: return 1;
    case kHorzSize: return mm(caps_.horzRes, caps_.logPixelsX);
    case kVertSize: return mm(caps_.vertRes, caps_.logPixelsY);
    // A device that states no physical size is taken to have no margins, so its drawable size is
    // the answer.
    case kPhysicalWidth: return caps_.physicalWidth ? caps_.physicalWidth : caps_.horzRes;
    case kPhysicalHeight: return caps_.physicalHeight ? caps_.physicalHeight : caps_.vertRes;
    case kPhysicalOffsetX: return caps_.physicalOffsetX;
    case kPhysicalOffsetY: return caps_.physicalOffsetY;
    default: return 0;
  }
}

// The result is the new stack depth, which RestoreDc accepts later as a positive level to return
// to exactly this state.
int Dc::SaveDc() {
  saved_.push_back(st_);
  return static_cast<int>(saved_.size());
}

bool Dc::RestoreDc(int level) {
  if (saved_.empty()) return false;
  // Negative levels count back from the newest and positive ones up from 1. With three saved
  // states, -1 and 3 both pick index 2. A level too far below zero wraps to a huge value and fails
  // the range test on the next line.
  size_t target = level < 0 ? saved_.size() + level : static_cast<size_t>(level - 1);
  if (level == 0 || target >= saved_.size()) return false;
  st_ = saved_[target];
  // Drops the restored state along with those saved after it, so each can be restored once at
  // most.
  saved_.resize(target);
  return true;
}

ColorRef Dc::SetTextColor(ColorRef c) { return std::exchange(st_.textColor, c); }
ColorRef Dc::SetBkColor(ColorRef c) { return std::exchange(st_.bkColor, c); }
int Dc::SetBkMode(int mode) { return std::exchange(st_.bkMode, mode); }
unsigned Dc::SetTextAlign(unsigned align) { return std::exchange(st_.textAlign, align); }
Dc::Pen Dc::SelectPen(const Pen& pen) { return std::exchange(st_.pen, pen); }
Dc::Brush Dc::SelectBrush(const Brush& brush) { return std::exchange(st_.brush, brush); }
FontRecord Dc::SelectFont(const FontRecord& rec) { return std::exchange(st_.font, rec); }

// Device pixels per logical unit, negative when the two extents differ in sign. Callers that need
// a size rather than a direction take the absolute value.
double Dc::ScaleX() const {
  if (st_.mapMode == kMmText || st_.winExt.cx == 0) return 1.0;
  return static_cast<double>(st_.vpExt.cx) / st_.winExt.cx;
}

double Dc::ScaleY() const {
  if (st_.mapMode == kMmText || st_.winExt.cy == 0) return 1.0;
  return static_cast<double>(st_.vpExt.cy) / st_.winExt.cy;
}

// Three spaces are in use: logical, device (relative to origin_) and surface. With a scale of 2,
// winOrg.x 10, vpOrg.x 5 and origin_.x 100, logical 30 becomes (30 - 10) * 2 + 5 + 100 = 145. Text
// mode ignores both mapping origins.
double Dc::ToSurfX(double lx) const {
  if (st_.mapMode == kMmText) return lx + origin_.x;
  return (lx - st_.winOrg.x) * ScaleX() + st_.vpOrg.x + origin_.x;
}

double Dc::ToSurfY(double ly) const {
  if (st_.mapMode == kMmText) return ly + origin_.y;
  return (ly - st_.winOrg.y) * ScaleY() + st_.vpOrg.y + origin_.y;
}

Point Dc::LpToDp(Point p) const {
  // Rounds in surface pixels, as the drawing methods do, and then takes the origin off.
  return {static_cast<int>(std::lround(ToSurfX(p.x))) - origin_.x,
          static_cast<int>(std::lround(ToSurfY(p.y))) - origin_.y};
}

Point Dc::DpToLp(Point p) const {
  if (st_.mapMode == kMmText) return p;
  double sx = ScaleX(), sy = ScaleY();
  double lx = sx != 0 ? (p.x - st_.vpOrg.x) / sx + st_.winOrg.x : 0;
  double ly = sy != 0 ? (p.y - st_.vpOrg.y) / sy + st_.winOrg.y : 0;
  return {static_cast<int>(std::lround(lx)), static_cast<int>(std::lround(ly))};
}

// Each edge is rounded by itself, so rectangles that share a logical edge also share the pixel
// edge, with no gap or overlap. The min and max put the sides back in order when a scale is
// negative.
Rect Dc::ToSurfRect(const Rect& r) const {
  int x0 = static_cast<int>(std::lround(ToSurfX(r.left)));
  int x1 = static_cast<int>(std::lround(ToSurfX(r.right)));
  int y0 = static_cast<int>(std::lround(ToSurfY(r.top)));
  int y1 = static_cast<int>(std::lround(ToSurfY(r.bottom)));
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The paint clip is held outside st_, so neither SetClipRect nor RestoreDc can widen drawing
// beyond it.
Rect Dc::EffectiveClip() const {
  Rect c = bounds_;
  if (st_.hasClip) c = IntersectRects(c, st_.clip);
  if (hasPaintClip_) c = IntersectRects(c, paintClip_);
  return c;
}

void Dc::SetPaintClip(const Rect* surfaceRect) {
  hasPaintClip_ = surfaceRect != nullptr;
  if (surfaceRect) paintClip_ = *surfaceRect;
}

bool Dc::IsImage() const { return cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE; }

// Starts one drawing step in surface pixels with clipping set and antialiasing off. Each step gets
// a fresh cairo context, so no source, clip or path leaks into the next; End must follow to
// destroy it.
cairo_t* Dc::Begin() {
  cairo_t* cr = cairo_create(surface_);
  Rect c = EffectiveClip();
  if (st_.holes.empty()) {
    cairo_rectangle(cr, c.left, c.top, c.Width(), c.Height());
  } else {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, c.left, c.top, c.Width(), c.Height());
    for (const Rect& h : st_.holes) {
      // Under the even-odd rule, a hole inside the clip is enclosed twice and so left out. The
      // hole is cut to the clip first because a part sticking out would be enclosed once and
      // become drawable.
      Rect hh = IntersectRects(h, c);
      if (!hh.Empty()) cairo_rectangle(cr, hh.left, hh.top, hh.Width(), hh.Height());
    }
  }
  cairo_clip(cr);
  // The even-odd rule was meant for the clip alone; shapes drawn by the caller are filled by
  // winding.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return cr;
}

void Dc::End(cairo_t* cr) {
  cairo_destroy(cr);
  ++gDrawGeneration;
}

void Dc::SetSourceColor(cairo_t* cr, ColorRef c) {
  cairo_set_source_rgb(cr, RedOf(c) / 255.0, GreenOf(c) / 255.0, BlueOf(c) / 255.0);
}

void Dc::Flush() { cairo_surface_flush(surface_); }

// ---- fonts and text ----

std::shared_ptr<Font> Dc::DeviceFont() {
  // The cached font depends on the vertical scale as well as the record, so a mapping change
  // rebuilds it at the next use.
  double scale = std::fabs(ScaleY());
  if (!deviceFont_ || deviceFontScale_ != scale || !(deviceFontRec_ == st_.font)) {
    deviceFont_ = Font::Create(st_.font, scale);
    if (!deviceFont_) deviceFont_ = Font::Create(DefaultScreenFont(), scale);
    deviceFontScale_ = scale;
    // Stores the requested record even when the default font stood in for it, so a font that can't
    // be created isn't tried again on each call.
    deviceFontRec_ = st_.font;
  }
  return deviceFont_;
}

std::string Dc::FontFile() {
  auto f = DeviceFont();
  return f ? f->FilePath() : std::string();
}

TextMetrics Dc::GetTextMetrics() {
  auto f = DeviceFont();
  if (!f) return {};
  TextMetrics m = f->Metrics();
  double sy = std::fabs(ScaleY()), sx = std::fabs(ScaleX());
  if (sy != 1.0 && sy > 0) {
    auto ly = [&](int v) { return static_cast<int>(std::lround(v / sy)); };
    m.height = ly(m.height);
    m.ascent = ly(m.ascent);
    // Derived rather than rounded by itself, so ascent and descent still add up to the height. At
    // a scale of 2, height 14 and ascent 11 become 7 and 6, which leaves 1.
    m.descent = m.height - m.ascent;
    m.internalLeading = ly(m.internalLeading);
    m.externalLeading = ly(m.externalLeading);
  }
  if (sx != 1.0 && sx > 0) {
    m.aveCharWidth = static_cast<int>(std::lround(m.aveCharWidth / sx));
    m.maxCharWidth = static_cast<int>(std::lround(m.maxCharWidth / sx));
  }
  return m;
}

Size Dc::GetTextExtent(std::string_view text) {
  auto f = DeviceFont();
  if (!f) return {};
  // Measured in device pixels with the scaled font and then divided back, so the logical extent
  // matches what DrawText will cover, up to rounding.
  int w = f->TextWidth(text);
  int h = f->Metrics().height;
  if (st_.mapMode != kMmText) {
    double sx = std::fabs(ScaleX()), sy = std::fabs(ScaleY());
    if (sx > 0) w = static_cast<int>(std::lround(w / sx));
    if (sy > 0) h = static_cast<int>(std::lround(h / sy));
  }
  return {w, h};
}

void Dc::DrawText(double sx, double sy, std::string_view text, const Font& font, bool opaque,
                  const Rect* clipSurf) {
  const FontImpl* fi = font.Impl();
  const TextMetrics& m = fi->metrics;
  int width = font.TextWidth(text);
  int x0 = static_cast<int>(std::lround(sx));
  int top = static_cast<int>(std::lround(sy));
  // The recorder gets positions relative to origin_, not to the surface, and is told of a text
  // once, whether or not it was visible.
  auto record = [&] {
    if (!recorder_ || text.empty()) return;
    DrawnText t;
    t.x = x0 - origin_.x;
    t.y = top - origin_.y;
    t.width = width;
    t.height = m.height;
    t.text = std::string(text);
    recorder_->OnText(t);
  };
  // A text wholly outside the area being painted would be laid out for
  // nothing; a margin of its height covers overhangs and the lines under
  // and through it. It is noted as drawn all the same.
  Rect visible = EffectiveClip();
  if (clipSurf) visible = IntersectRects(visible, *clipSurf);
  const int margin = m.height + 2;
  const Rect box{x0 - margin, top - margin, x0 + width + margin, top + m.height + margin};
  if (IntersectRects(visible, box).Empty()) {
    ++gDrawGeneration;
    record();
    return;
  }
  cairo_t* cr = Begin();
  if (clipSurf) {
    cairo_rectangle(cr, clipSurf->left, clipSurf->top, clipSurf->Width(), clipSurf->Height());
    // Cairo intersects this with the clip set by Begin, so the caller's rectangle can narrow the
    // drawing area but not widen it.
    cairo_clip(cr);
  }
  if (opaque) {
    SetSourceColor(cr, st_.bkColor);
    cairo_rectangle(cr, x0, top, width, m.height);
    cairo_fill(cr);
  }
  // A stack buffer covers typical texts; longer ones go to the heap.
  cairo_glyph_t local[256];
  std::vector<cairo_glyph_t> heap;
  cairo_glyph_t* glyphs = local;
  if (text.size() > 256) {
    heap.resize(text.size());
    glyphs = heap.data();
  }
  int n = 0;
  double baseline = top + m.ascent;
  int x = x0;
  for (char c : text) {
    uint8_t b = static_cast<uint8_t>(c);
    // Control bytes and both kinds of space draw no glyph, but their advance still moves x below.
    if (b >= 0x20 && b != 0x20 && b != 0xA0) {
      glyphs[n].index = fi->glyph[b];
      glyphs[n].x = x;
      glyphs[n].y = baseline;
      ++n;
    }
    x += fi->advance[b];
  }
  SetSourceColor(cr, st_.textColor);
  if (n > 0) {
    cairo_set_scaled_font(cr, fi->scaled);
    cairo_show_glyphs(cr, glyphs, n);
  }
  if (font.Record().underline) {
    // Rounded down to a whole pixel row because antialiasing is off.
    double y = std::floor(baseline + fi->underlinePos);
    cairo_rectangle(cr, x0, y, width, fi->underlineThick);
    cairo_fill(cr);
  }
  if (font.Record().strikeOut) {
    double y = std::floor(baseline - fi->strikePos);
    cairo_rectangle(cr, x0, y, width, fi->underlineThick);
    cairo_fill(cr);
  }
  End(cr);
  record();
}

bool Dc::TextOut(int x, int y, std::string_view text) {
  return ExtTextOut(x, y, 0, nullptr, text);
}

bool Dc::ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::string_view text) {
  auto f = DeviceFont();
  if (!f) return false;
  const TextMetrics& m = f->Metrics();
  bool updateCp = (st_.textAlign & kTaUpdateCp) != 0;
  // In this mode the x and y arguments are ignored and text continues from the current position.
  if (updateCp) {
    x = st_.cp.x;
    y = st_.cp.y;
  }
  int devWidth = f->TextWidth(text);
  double sx = ToSurfX(x), sy = ToSurfY(y);
  // The centre value serves as the mask because its bits include the one for right alignment; the
  // baseline value does the same for bottom below.
  unsigned h = st_.textAlign & kTaCenter;
  if (h == kTaRight) sx -= devWidth;
  else if (h == kTaCenter) sx -= devWidth / 2;
  unsigned v = st_.textAlign & kTaBaseline;
  if (v == kTaBaseline) sy -= m.ascent;
  else if (v == kTaBottom) sy -= m.height;
  // From here sy is the top of the text, which is what DrawText expects.
  Rect clip;
  bool clipped = false;
  if (rect) {
    clip = ToSurfRect(*rect);
    if (options & kEtoOpaque) {
      // The background is painted before the text and in a step of its own, so it fills the whole
      // rectangle even where the text is shorter.
      cairo_t* cr = Begin();
      SetSourceColor(cr, st_.bkColor);
      cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
      cairo_fill(cr);
      End(cr);
      if (recorder_) recorder_->OnCover(OffsetRect(clip, -origin_.x, -origin_.y));
    }
    clipped = (options & kEtoClipped) != 0;
  }
  // Once the rectangle has been filled, the text's own background is turned off, so it isn't
  // painted twice or beyond the rectangle.
  DrawText(sx, sy, text, *f, st_.bkMode == kOpaque && !(rect && (options & kEtoOpaque)), clipped ? &clip : nullptr);
  if (updateCp) {
    // The current position is in logical units, so the device width is divided by the signed
    // scale. At a scale of 2, a width of 30 moves it by 15. Centred text leaves it where it was.
    int logWidth = devWidth;
    if (st_.mapMode != kMmText) {
      double scx = ScaleX();
      logWidth = scx != 0 ? static_cast<int>(std::lround(devWidth / scx)) : 0;
    }
    if (h == kTaRight) st_.cp.x -= logWidth;
    else if (h == kTaLeft) st_.cp.x += logWidth;
  }
  return true;
}

// ---- positions, lines and shapes ----

Point Dc::MoveTo(int x, int y) { return std::exchange(st_.cp, Point{x, y}); }

bool Dc::LineTo(int x, int y) {
  Point from = st_.cp;
  // The position moves even when a null pen draws nothing, so the following segment starts in the
  // right place.
  st_.cp = {x, y};
  if (st_.pen.style == kPsNull) return true;
  int w = std::max(1, static_cast<int>(std::lround(st_.pen.width * std::fabs(ScaleX()))));
  // Pens of width 0 or 1 stay one pixel wide at any scale.
  if (st_.pen.width <= 1) w = 1;
  double x0 = ToSurfX(from.x), y0 = ToSurfY(from.y), x1 = ToSurfX(x), y1 = ToSurfY(y);
  cairo_t* cr = Begin();
  SetSourceColor(cr, st_.pen.color);
  int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
  int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
  int half = (w - 1) / 2;
  if (iy0 == iy1) {
    // Horizontal and vertical lines are exact rectangles: the end pixel is
    // left out, so a line from a to b covers a up to b - 1.
    int a = std::min(ix0, ix1), b = std::max(ix0, ix1);
    // Drawn backwards, the end pixel is the lower one, so the span moves up by one: from 5 to 2 it
    // covers 3, 4 and 5.
    if (ix1 < ix0) ++a, ++b;
    cairo_rectangle(cr, a, iy0 - half, b - a, w);
    cairo_fill(cr);
  } else if (ix0 == ix1) {
    int a = std::min(iy0, iy1), b = std::max(iy0, iy1);
    if (iy1 < iy0) ++a, ++b;
    cairo_rectangle(cr, ix0 - half, a, w, b - a);
    cairo_fill(cr);
  } else {
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // The half-pixel offset runs a slanted line through pixel centres rather than along their
    // edges.
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
  }
  End(cr);
  return true;
}

bool Dc::Rectangle(int left, int top, int right, int bottom) {
  Rect r = ToSurfRect({left, top, right, bottom});
  if (r.Empty()) return true;
  cairo_t* cr = Begin();
  if (!st_.brush.hollow) {
    SetSourceColor(cr, st_.brush.color);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr);
    if (recorder_) recorder_->OnCover(OffsetRect(r, -origin_.x, -origin_.y));
  }
  if (st_.pen.style != kPsNull) {
    int w = std::max(1, st_.pen.width);
    // Width 3 gives in 1 and out 1, width 2 gives in 1 and out 0. The four strips below then form
    // a frame without covering the corners twice.
    int in = w / 2;     // the pen straddles the outline
    int out = w - in - 1;
    Rect o{r.left - out, r.top - out, r.right + out, r.bottom + out};
    SetSourceColor(cr, st_.pen.color);
    cairo_rectangle(cr, o.left, o.top, o.Width(), w);
    cairo_rectangle(cr, o.left, o.bottom - w, o.Width(), w);
    cairo_rectangle(cr, o.left, o.top + w, w, o.Height() - 2 * w);
    cairo_rectangle(cr, o.right - w, o.top + w, w, o.Height() - 2 * w);
    cairo_fill(cr);
  }
  End(cr);
  return true;
}

// Expects a finished path in surface pixels. The fill keeps that path so the outline can use it,
// and the last call clears it when there is no pen to consume it.
void Dc::FillAndStrokePath(cairo_t* cr) {
  if (!st_.brush.hollow) {
    SetSourceColor(cr, st_.brush.color);
    cairo_fill_preserve(cr);
  }
  if (st_.pen.style != kPsNull) {
    SetSourceColor(cr, st_.pen.color);
    cairo_set_line_width(cr, std::max(1, st_.pen.width));
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
}

bool Dc::Ellipse(int left, int top, int right, int bottom) {
  Rect r = ToSurfRect({left, top, right, bottom});
  if (r.Empty()) return true;
  cairo_t* cr = Begin();
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  cairo_save(cr);
  cairo_translate(cr, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  // One pixel is taken off so that a one-pixel outline stays inside the rectangle: a width of 11
  // gives a radius of 5 around 5.5, and the stroke reaches from 0 to 11.
  cairo_scale(cr, std::max(1, r.Width() - 1) / 2.0, std::max(1, r.Height() - 1) / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // Undoes the scaling before the stroke, which would otherwise stretch the pen with the ellipse.
  // The path itself is kept.
  cairo_restore(cr);
  FillAndStrokePath(cr);
  End(cr);
  return true;
}

bool Dc::Polygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return false;
  cairo_t* cr = Begin();
  for (size_t i = 0; i < pts.size(); ++i) {
    double x = ToSurfX(pts[i].x) + 0.5, y = ToSurfY(pts[i].y) + 0.5;
    if (i == 0) cairo_move_to(cr, x, y);
    else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
  FillAndStrokePath(cr);
  End(cr);
  return true;
}

bool Dc::Polyline(const std::vector<Point>& pts) {
  if (pts.empty()) return false;
  Point cp = st_.cp;
  MoveTo(pts[0].x, pts[0].y);
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].x, pts[i].y);
  st_.cp = cp;  // Polyline leaves the current position alone
  return true;
}

bool Dc::FillRect(const Rect& lr, ColorRef color) {
  Rect r = ToSurfRect(lr);
  if (r.Empty()) return true;
  cairo_t* cr = Begin();
  SetSourceColor(cr, color);
  cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
  cairo_fill(cr);
  End(cr);
  // Reports just the part inside the clip, because texts recorded outside it were not painted
  // over.
  if (recorder_) recorder_->OnCover(IntersectRects(OffsetRect(r, -origin_.x, -origin_.y), OffsetRect(EffectiveClip(), -origin_.x, -origin_.y)));
  return true;
}

bool Dc::FrameRect(const Rect& lr, ColorRef color) {
  Rect r = ToSurfRect(lr);
  if (r.Empty()) return true;
  cairo_t* cr = Begin();
  SetSourceColor(cr, color);
  // The frame is one device pixel thick whatever the mapping scale.
  cairo_rectangle(cr, r.left, r.top, r.Width(), 1);
  cairo_rectangle(cr, r.left, r.bottom - 1, r.Width(), 1);
  cairo_rectangle(cr, r.left, r.top, 1, r.Height());
  cairo_rectangle(cr, r.right - 1, r.top, 1, r.Height());
  cairo_fill(cr);
  End(cr);
  return true;
}

bool Dc::InvertRect(const Rect& lr) {
  Rect r = IntersectRects(ToSurfRect(lr), EffectiveClip());
  if (r.Empty()) return true;
  if (!IsImage()) {
    cairo_t* cr = Begin();
    // Pixels can't be reached directly here, so the difference from white does the inversion: each
    // channel becomes 1 minus itself.
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr);
    End(cr);
    return true;
  }
  // Exact: each colour byte becomes 255 minus itself, so twice restores.
  cairo_surface_flush(surface_);
  uint8_t* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = r.left; x < r.right; ++x) {
      bool inHole = false;
      for (const Rect& h : st_.holes) {
        if (h.Contains({x, y})) {
          inHole = true;
          break;
        }
      }
      // Leaves the alpha byte alone: 0xFF102030 becomes 0xFFEFDFCF. This path bypasses Begin,
      // which is why the holes are tested by hand.
      if (!inHole) row[x] ^= 0x00FFFFFFu;
    }
  }
  // Cairo has to be told of pixels changed behind its back, or it may go on using stale content.
  cairo_surface_mark_dirty_rectangle(surface_, r.left, r.top, r.Width(), r.Height());
  ++gDrawGeneration;
  return true;
}

ColorRef Dc::GetPixel(int x, int y) {
  if (!IsImage()) return kInvalidColor;
  int sx = static_cast<int>(std::lround(ToSurfX(x))), sy = static_cast<int>(std::lround(ToSurfY(y)));
  // The clip lies within bounds_, so this test also limits which address is read below.
  if (!EffectiveClip().Contains({sx, sy})) return kInvalidColor;
  cairo_surface_flush(surface_);
  const uint8_t* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  uint32_t px;
  std::memcpy(&px, data + sy * stride + sx * 4, 4);
  return FromArgb(px);
}

ColorRef Dc::SetPixel(int x, int y, ColorRef c) {
  if (!IsImage()) return kInvalidColor;
  int sx = static_cast<int>(std::lround(ToSurfX(x))), sy = static_cast<int>(std::lround(ToSurfY(y)));
  if (!EffectiveClip().Contains({sx, sy})) return kInvalidColor;
  cairo_surface_flush(surface_);
  uint8_t* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  uint32_t px = ToArgb(c);
  std::memcpy(data + sy * stride + sx * 4, &px, 4);
  cairo_surface_mark_dirty_rectangle(surface_, sx, sy, 1, 1);
  ++gDrawGeneration;
  return c;
}

// Both rectangles are in surface pixels. The source must not be empty, as its size is a divisor;
// both callers check that first.
void Dc::CopyScaled(cairo_surface_t* from, const Rect& fromRect, const Rect& d) {
  cairo_t* cr = Begin();
  cairo_rectangle(cr, d.left, d.top, d.Width(), d.Height());
  // Needed because the source operator replaces what it covers: without this clip, painting would
  // also clear pixels outside the target.
  cairo_clip(cr);
  cairo_translate(cr, d.left, d.top);
  cairo_scale(cr, static_cast<double>(d.Width()) / fromRect.Width(),
              static_cast<double>(d.Height()) / fromRect.Height());
  // Set after the scaling, so the offset is in source pixels and the source's top left corner
  // lands on the target's.
  cairo_set_source_surface(cr, from, -fromRect.left, -fromRect.top);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  End(cr);
  if (recorder_) recorder_->OnCover(OffsetRect(d, -origin_.x, -origin_.y));
}

bool Dc::StretchBitmap(const Bitmap& bmp, const Rect& dst, const Rect* src) {
  Rect s = src ? *src : Rect{0, 0, bmp.Width(), bmp.Height()};
  // An empty source is an error, while an empty target just means there is nothing to draw and
  // counts as success.
  if (s.Empty()) return false;
  Rect d = ToSurfRect(dst);
  if (d.Empty()) return true;
  CopyScaled(bmp.Surface(), s, d);
  return true;
}

bool Dc::StretchBlt(const Rect& dst, Dc& src, const Rect& srcRect) {
  Rect sr = src.ToSurfRect(srcRect);
  if (sr.Empty()) return false;
  Rect d = ToSurfRect(dst);
  if (d.Empty()) return true;
  // Finishes pending drawing on the source so that the copy reads its current pixels.
  src.Flush();
  CopyScaled(src.Surface(), sr, d);
  return true;
}

bool Dc::BitBlt(int x, int y, int w, int h, Dc& src, int sx, int sy) {
  return StretchBlt({x, y, x + w, y + h}, src, {sx, sy, sx + w, sy + h});
}

// ---- clipping and mapping ----

void Dc::SetClipRect(const Rect& r) {
  st_.hasClip = true;
  // Converted to surface pixels now, so a later change of mapping leaves the clip where it is.
  // Holes cut earlier are forgotten, whereas IntersectClipRect keeps them.
  st_.clip = ToSurfRect(r);
  st_.holes.clear();
}

void Dc::IntersectClipRect(const Rect& r) {
  Rect s = ToSurfRect(r);
  st_.clip = st_.hasClip ? IntersectRects(st_.clip, s) : IntersectRects(bounds_, s);
  st_.hasClip = true;
}

void Dc::ExcludeClipRect(const Rect& r) { st_.holes.push_back(ToSurfRect(r)); }

void Dc::SelectClipNone() {
  st_.hasClip = false;
  st_.holes.clear();
}

Rect Dc::GetClipBox() const {
  // Goes from surface to device to logical units. The min and max below restore the order of the
  // sides when a scale is negative. Holes are not taken into account.
  Rect c = OffsetRect(EffectiveClip(), -origin_.x, -origin_.y);
  Point a = DpToLp({c.left, c.top}), b = DpToLp({c.right, c.bottom});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int Dc::SetMapMode(int mode) {
  int old = st_.mapMode;
  // Modes other than these two fall back to text mode, whose extents are reset to 1 so that a
  // later scaled mode starts at 1:1.
  st_.mapMode = (mode == kMmAnisotropic || mode == kMmIsotropic) ? mode : kMmText;
  if (st_.mapMode == kMmText) {
    st_.winExt = {1, 1};
    st_.vpExt = {1, 1};
  }
  return old;
}

Size Dc::SetWindowExt(int cx, int cy) {
  Size old = st_.winExt;
  // Ignored in text mode, so SetMapMode has to come first. A zero extent is refused too, and the
  // old value is returned either way.
  if (st_.mapMode != kMmText && cx != 0 && cy != 0) st_.winExt = {cx, cy};
  return old;
}

Size Dc::SetViewportExt(int cx, int cy) {
  Size old = st_.vpExt;
  if (st_.mapMode != kMmText && cx != 0 && cy != 0) st_.vpExt = {cx, cy};
  return old;
}

Point Dc::SetWindowOrg(int x, int y) { return std::exchange(st_.winOrg, Point{x, y}); }
Point Dc::SetViewportOrg(int x, int y) { return std::exchange(st_.vpOrg, Point{x, y}); }

// ---- rectangles ----

Rect IntersectRects(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that don't meet give the all-zero rectangle rather than one with its sides crossed.
  if (r.Empty()) return {};
  return r;
}

Rect UnionRects(const Rect& a, const Rect& b) {
  // An empty rectangle adds nothing; otherwise an all-zero one would stretch the result to the
  // origin.
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

Rect OffsetRect(const Rect& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace plat
