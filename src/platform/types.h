// Basic value types of the platform layer: window handles, message
// parameters, points, rectangles and colours, with the packing helpers the
// program uses to read message parameters.
#pragma once

#include <cstdint>

namespace plat {

// A window handle. 0 is "no window"; handles are never reused within a run,
// so a stale handle simply fails IsWindow.
using Hwnd = uint32_t;
using Wparam = uint64_t;
using Lparam = int64_t;
using Lresult = int64_t;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  bool operator==(const Size&) const = default;
};

// Right and bottom are exclusive: the width is right - left.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  bool operator==(const Rect&) const = default;
};

Rect IntersectRects(const Rect& a, const Rect& b);  // empty result is {0,0,0,0}
Rect UnionRects(const Rect& a, const Rect& b);      // an empty side is ignored
Rect OffsetRect(const Rect& r, int dx, int dy);

// Colours are 0x00BBGGRR: red in the low byte.
using ColorRef = uint32_t;
constexpr ColorRef Rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned RedOf(ColorRef c) { return c & 0xFF; }
constexpr unsigned GreenOf(ColorRef c) { return (c >> 8) & 0xFF; }
constexpr unsigned BlueOf(ColorRef c) { return (c >> 16) & 0xFF; }
constexpr ColorRef kInvalidColor = 0xFFFFFFFF;

// Parameter packing: two 16-bit halves in one 32-bit value.
constexpr Lparam MakeLparam(unsigned lo, unsigned hi) {
  return static_cast<Lparam>(static_cast<uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
constexpr Wparam MakeWparam(unsigned lo, unsigned hi) {
  return static_cast<Wparam>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}
constexpr unsigned LoWord(uint64_t v) { return static_cast<unsigned>(v & 0xFFFF); }
constexpr unsigned HiWord(uint64_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }
// Signed halves, as mouse coordinates and the wheel delta are read.
constexpr int SignedLoWord(uint64_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int SignedHiWord(uint64_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }

}  // namespace plat
