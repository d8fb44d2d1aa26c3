// The drawing context: a persistent set of drawing state (font, colours,
// background mode, text alignment and current position, pen, brush, clip,
// mapping mode) over any cairo surface. Windows each own one over their
// retained surface; the printer context wraps a PDF surface with the same
// class; memory contexts wrap bitmaps.
//
// Coordinates are logical units, turned into device pixels by the mapping
// mode (MM_TEXT: the identity; anisotropic: window/viewport extents and
// origins). Text is Windows-1252 bytes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"
#include "platform/types.h"

namespace plat {

// Background modes.
constexpr int kTransparent = 1;
constexpr int kOpaque = 2;

// Text alignment flags.
constexpr unsigned kTaNoUpdateCp = 0;
constexpr unsigned kTaUpdateCp = 1;
constexpr unsigned kTaLeft = 0;
constexpr unsigned kTaRight = 2;
constexpr unsigned kTaCenter = 6;
constexpr unsigned kTaTop = 0;
constexpr unsigned kTaBottom = 8;
constexpr unsigned kTaBaseline = 24;

// Mapping modes.
constexpr int kMmText = 1;
constexpr int kMmIsotropic = 7;
constexpr int kMmAnisotropic = 8;

// Pen styles.
constexpr int kPsSolid = 0;
constexpr int kPsNull = 5;

// Device capability indices for GetDeviceCaps (fixed values).
constexpr int kHorzSize = 4;    // millimetres
constexpr int kVertSize = 6;
constexpr int kHorzRes = 8;     // pixels
constexpr int kVertRes = 10;
constexpr int kBitsPixel = 12;
constexpr int kPlanes = 14;
constexpr int kNumColors = 24;
constexpr int kLogPixelsX = 88;
constexpr int kLogPixelsY = 90;
constexpr int kPhysicalWidth = 110;
constexpr int kPhysicalHeight = 111;
constexpr int kPhysicalOffsetX = 112;
constexpr int kPhysicalOffsetY = 113;

struct DeviceCaps {
  int horzRes = 0;
  int vertRes = 0;
  int logPixelsX = 96;
  int logPixelsY = 96;
  int numColors = -1;  // -1: more colours than a palette holds
  int bitsPixel = 32;
  int physicalWidth = 0;   // 0: same as the resolution
  int physicalHeight = 0;
  int physicalOffsetX = 0;
  int physicalOffsetY = 0;
};

// A bitmap: ARGB32 pixels in a cairo image surface.
class Bitmap {
 public:
  Bitmap(int width, int height);  // filled with white
  static std::unique_ptr<Bitmap> FromPngFile(const std::string& path);
  static std::unique_ptr<Bitmap> FromPngData(const uint8_t* data, size_t size);
  ~Bitmap();
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  int Width() const { return width_; }
  int Height() const { return height_; }
  cairo_surface_t* Surface() const { return surface_; }
  ColorRef Pixel(int x, int y) const;  // kInvalidColor outside
  bool SavePng(const std::string& path) const;

 private:
  explicit Bitmap(cairo_surface_t* surface);
  cairo_surface_t* surface_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

// A text drawn through a context, as automation reads it back.
struct DrawnText {
  int x = 0;  // device position of the text's top-left corner
  int y = 0;
  int width = 0;
  int height = 0;
  std::string text;  // Windows-1252
};

// Receives every text output (the window's list of drawn texts) and every
// fill that may cover earlier texts.
class DrawRecorder {
 public:
  virtual ~DrawRecorder() = default;
  virtual void OnText(const DrawnText& text) = 0;
  virtual void OnCover(const Rect& deviceRect) = 0;
  virtual void OnScroll(const Rect& deviceArea, int dx, int dy) = 0;
};

class Dc {
 public:
  // Wraps a surface (a reference is taken). `origin` is where logical
  // (0, 0) of MM_TEXT lies on the surface, `bounds` the part of the surface
  // the context may touch (the base clip), both in surface pixels.
  Dc(cairo_surface_t* surface, const DeviceCaps& caps, Point origin, Rect bounds);
  // A memory context over a bitmap (selecting the bitmap).
  static std::unique_ptr<Dc> ForBitmap(Bitmap& bitmap);
  ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  // The surface may be replaced (a window resized, a new printer page).
  void Retarget(cairo_surface_t* surface, Point origin, Rect bounds);
  cairo_surface_t* Surface() const { return surface_; }
  Point Origin() const { return origin_; }
  Rect Bounds() const { return bounds_; }
  void SetRecorder(DrawRecorder* recorder) { recorder_ = recorder; }
  int GetDeviceCaps(int index) const;
  const DeviceCaps& Caps() const { return caps_; }
  void SetCaps(const DeviceCaps& caps) { caps_ = caps; }

  // State save and restore (a stack; RestoreDc(-1) restores the last).
  int SaveDc();
  bool RestoreDc(int level);

  // Colours and modes; each returns the previous value.
  ColorRef SetTextColor(ColorRef c);
  ColorRef GetTextColor() const { return st_.textColor; }
  ColorRef SetBkColor(ColorRef c);
  ColorRef GetBkColor() const { return st_.bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return st_.bkMode; }
  unsigned SetTextAlign(unsigned align);
  unsigned GetTextAlign() const { return st_.textAlign; }

  // Pens and brushes are values here: the context holds a copy.
  struct Pen {
    int style = kPsSolid;
    int width = 1;
    ColorRef color = 0;
  };
  struct Brush {
    bool hollow = false;
    ColorRef color = Rgb(255, 255, 255);
  };
  Pen SelectPen(const Pen& pen);
  Brush SelectBrush(const Brush& brush);
  const Pen& CurrentPen() const { return st_.pen; }
  const Brush& CurrentBrush() const { return st_.brush; }

  // Fonts: the record is kept; the device font is made for the current
  // mapping. Returns the previous record.
  FontRecord SelectFont(const FontRecord& rec);
  const FontRecord& CurrentFontRecord() const { return st_.font; }
  TextMetrics GetTextMetrics();  // logical units
  // Width and height of the text in logical units: exactly the advance of
  // TextOut for the same bytes.
  Size GetTextExtent(std::string_view text);
  std::string FontFile();  // the file of the selected font

  // Current position.
  Point MoveTo(int x, int y);  // returns the old position
  Point GetCurrentPosition() const { return st_.cp; }
  bool LineTo(int x, int y);   // the end pixel is not drawn

  // Text output at (x, y), or at the current position (which then advances)
  // with kTaUpdateCp. Drawing outside the surface clips and still advances.
  bool TextOut(int x, int y, std::string_view text);
  // Text clipped to a rectangle, optionally filling it with the background.
  constexpr static unsigned kEtoOpaque = 2;
  constexpr static unsigned kEtoClipped = 4;
  bool ExtTextOut(int x, int y, unsigned options, const Rect* rect, std::string_view text);

  // Shapes in the current pen and brush.
  bool Rectangle(int left, int top, int right, int bottom);
  bool Ellipse(int left, int top, int right, int bottom);
  bool Polygon(const std::vector<Point>& points);
  bool Polyline(const std::vector<Point>& points);
  // Fills with a colour, no pen; right and bottom exclusive.
  bool FillRect(const Rect& r, ColorRef color);
  bool FrameRect(const Rect& r, ColorRef color);  // one pixel frame
  // Exact inversion of the pixels' colours: inverting twice restores them.
  bool InvertRect(const Rect& r);
  ColorRef GetPixel(int x, int y);  // kInvalidColor outside the surface or clip
  ColorRef SetPixel(int x, int y, ColorRef c);
  // Copies a bitmap (or part of one) stretched into a rectangle.
  bool StretchBitmap(const Bitmap& bmp, const Rect& dst, const Rect* src = nullptr);
  bool StretchBlt(const Rect& dst, Dc& src, const Rect& srcRect);
  bool BitBlt(int x, int y, int w, int h, Dc& src, int sx, int sy);

  // Clipping in logical units; the result is always within Bounds().
  void SetClipRect(const Rect& r);
  void IntersectClipRect(const Rect& r);
  void ExcludeClipRect(const Rect& r);  // kept as a list of holes
  void SelectClipNone();
  Rect GetClipBox() const;  // logical

  // Mapping.
  int SetMapMode(int mode);
  int GetMapMode() const { return st_.mapMode; }
  Size SetWindowExt(int cx, int cy);
  Size SetViewportExt(int cx, int cy);
  Point SetWindowOrg(int x, int y);
  Point SetViewportOrg(int x, int y);
  Size GetWindowExt() const { return st_.winExt; }
  Size GetViewportExt() const { return st_.vpExt; }
  Point GetWindowOrg() const { return st_.winOrg; }
  Point GetViewportOrg() const { return st_.vpOrg; }
  Point LpToDp(Point p) const;  // device: surface pixels less the origin
  Point DpToLp(Point p) const;

  // Finishes pending drawing so that the surface's pixels are current.
  void Flush();

  // The area being painted (surface pixels), intersected with every clip
  // between BeginPaint and EndPaint; null ends it. The program's own clip
  // is kept apart from it.
  void SetPaintClip(const Rect* surfaceRect);

 private:
  struct State {
    ColorRef textColor = 0;
    ColorRef bkColor = Rgb(255, 255, 255);
    int bkMode = kOpaque;
    unsigned textAlign = 0;
    Pen pen;
    Brush brush;
    FontRecord font;
    Point cp;
    bool hasClip = false;
    Rect clip;  // surface pixels
    std::vector<Rect> holes;
    int mapMode = kMmText;
    Size winExt{1, 1};
    Size vpExt{1, 1};
    Point winOrg;
    Point vpOrg;
  };
  double ScaleX() const;
  double ScaleY() const;
  double ToSurfX(double lx) const;
  double ToSurfY(double ly) const;
  Rect ToSurfRect(const Rect& r) const;  // normalised
  Rect EffectiveClip() const;            // surface pixels
  cairo_t* Begin();                      // cairo context with clip applied
  void End(cairo_t* cr);
  bool IsImage() const;
  std::shared_ptr<Font> DeviceFont();
  void DrawText(double sx, double sy, std::string_view text, const Font& font, bool opaque,
                const Rect* clipSurf);
  void SetSourceColor(cairo_t* cr, ColorRef c);
  // Fills the current path with the brush, outlines it with the pen, clears it.
  void FillAndStrokePath(cairo_t* cr);
  // Copies fromRect of a surface onto the surface rectangle d, scaled to fit
  // (nearest pixel), replacing what was there.
  void CopyScaled(cairo_surface_t* from, const Rect& fromRect, const Rect& d);

  cairo_surface_t* surface_ = nullptr;
  DeviceCaps caps_;
  Point origin_;
  Rect bounds_;
  DrawRecorder* recorder_ = nullptr;
  State st_;
  std::vector<State> saved_;
  bool hasPaintClip_ = false;
  Rect paintClip_;
  std::shared_ptr<Font> deviceFont_;
  double deviceFontScale_ = 0;
  FontRecord deviceFontRec_;
};

}  // namespace plat
