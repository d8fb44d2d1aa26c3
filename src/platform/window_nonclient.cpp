// The non-client area of a window: frame, caption and its buttons, scroll
// bars and the menu bar area painted into the window's surface, hit testing,
// the tracking of caption drags, sizing and scroll bar drags, and the
// default processing of messages that acts on them.
#include <algorithm>
#include <cstring>

#include "platform/input.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {
namespace detail {

// ---- non-client painting ----

namespace {

// Paints what surrounds the client area and turns mouse presses there into moves, sizes, scroll
// messages and system commands. Painting, hit testing and dragging share the same rectangle
// helpers, so what is clicked matches what is drawn. DefWindowProc passes a non-client press to
// StartTrack, which records it in S().track; TrackMouse then takes the mouse events until button 1
// is released. Handlers run inside these messages and may destroy the window, so a Window
// reference must not be trusted across a send without another Find.
struct BarGeom {
  Rect bar, arrow1, arrow2, thumb;
  int trackStart = 0;  // first pixel the thumb may occupy (along the bar)
  int trackLen = 0;    // pixels the thumb can move
  bool vertical = true;
};

// Rectangles are relative to the window surface, with the bar just outside the client area's right
// or bottom edge. For a vertical bar 200 pixels long the arrows take 15 each and the thumb 15,
// leaving trackLen 155; with range 0 to 100, position 50 puts the thumb 77 pixels into the track.
BarGeom Geometry(const Window& w, int bar) {
  BarGeom g;
  Rect c = ClientRectInWindow(w);
  g.vertical = bar == kSbVert;
  const ScrollBarState& sb = g.vertical ? w.vbar : w.hbar;
  if (g.vertical) {
    g.bar = {c.right, c.top, c.right + kScrollBarSize, c.bottom};
    int len = g.bar.Height();
    // On a bar shorter than two full arrows they shrink to half its length each, so they cannot
    // overlap.
    int a = std::min(kScrollBarSize, len / 2);
    g.arrow1 = {g.bar.left, g.bar.top, g.bar.right, g.bar.top + a};
    g.arrow2 = {g.bar.left, g.bar.bottom - a, g.bar.right, g.bar.bottom};
    g.trackStart = g.bar.top + a;
    g.trackLen = len - 2 * a - kScrollBarSize;
  } else {
    g.bar = {c.left, c.bottom, c.right, c.bottom + kScrollBarSize};
    int len = g.bar.Width();
    int a = std::min(kScrollBarSize, len / 2);
    g.arrow1 = {g.bar.left, g.bar.top, g.bar.left + a, g.bar.bottom};
    g.arrow2 = {g.bar.right - a, g.bar.top, g.bar.right, g.bar.bottom};
    g.trackStart = g.bar.left + a;
    g.trackLen = len - 2 * a - kScrollBarSize;
  }
  // Below 45 pixels there is no room for a thumb between the arrows, and its rectangle stays
  // empty; callers test for that.
  if (g.trackLen >= 0) {
    int range = sb.maxPos - sb.minPos;
    // The product is formed in 64 bits because a wide range times the track length can exceed an
    // int. Clamping draws an out-of-range position at the nearer end, and an empty range puts the
    // thumb at the start.
    int off = range > 0 ? static_cast<int>(static_cast<long long>(std::clamp(sb.pos, sb.minPos, sb.maxPos) - sb.minPos) * g.trackLen / range) : 0;
    if (g.vertical) g.thumb = {g.bar.left, g.trackStart + off, g.bar.right, g.trackStart + off + kScrollBarSize};
    else g.thumb = {g.trackStart + off, g.bar.top, g.trackStart + off + kScrollBarSize, g.bar.bottom};
  }
  return g;
}

constexpr ColorRef kFace = Rgb(192, 192, 192);
constexpr ColorRef kShadow = Rgb(128, 128, 128);
constexpr ColorRef kDark = Rgb(64, 64, 64);
constexpr ColorRef kLight = Rgb(255, 255, 255);

}  // namespace

// The bottom and right edges are filled last, so they own the two corners they share with the top
// and left edges. Pressed swaps the light and dark sides.
void Bevel(Dc& dc, const Rect& r, bool pressed) {
  dc.FillRect(r, kFace);
  dc.FillRect({r.left, r.top, r.right, r.top + 1}, pressed ? kShadow : kLight);
  dc.FillRect({r.left, r.top, r.left + 1, r.bottom}, pressed ? kShadow : kLight);
  dc.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, pressed ? kLight : kDark);
  dc.FillRect({r.right - 1, r.top, r.right, r.bottom}, pressed ? kLight : kDark);
}

namespace {

void Arrow(Dc& dc, const Rect& r, int dir, bool enabled) {
  // dir: 0 up, 1 down, 2 left, 3 right
  Bevel(dc, r);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  ColorRef c = enabled ? Rgb(0, 0, 0) : kShadow;
  // Four strips of 1, 3, 5 and 7 pixels, starting at the tip, build the triangle; the direction
  // decides which way they advance.
  for (int i = 0; i < 4; ++i) {
    switch (dir) {
      case 0: dc.FillRect({cx - i, cy - 2 + i, cx + i + 1, cy - 1 + i}, c); break;
      case 1: dc.FillRect({cx - i, cy + 1 - i, cx + i + 1, cy + 2 - i}, c); break;
      case 2: dc.FillRect({cx - 2 + i, cy - i, cx - 1 + i, cy + i + 1}, c); break;
      default: dc.FillRect({cx + 1 - i, cy - i, cx + 2 - i, cy + i + 1}, c); break;
    }
  }
}

Rect CaptionRect(const Window& w) {
  int f = FrameWidth(w.style);
  return {f, f, w.rect.Width() - f, f + kCaptionHeight};
}

// Window coordinates; an absent button gives an empty rectangle. With a 3 pixel frame and width
// 200, close spans 179 to 195, maximise 161 to 177 and minimise 145 to 161. Without a maximise
// box, minimise moves into its place.
Rect CaptionButton(const Window& w, int which) {
  // which: 0 close, 1 maximise, 2 minimise
  Rect cap = CaptionRect(w);
  int bw = 16, bh = 14;
  int top = cap.top + (kCaptionHeight - bh) / 2;
  int right = cap.right - 2;
  if (which == 0) return {right - bw, top, right, top + bh};
  right -= bw + 2;
  bool hasMax = (w.style & kWsMaximizeBox) != 0;
  if (which == 1) return hasMax ? Rect{right - bw, top, right, top + bh} : Rect{};
  if (hasMax) right -= bw;
  return (w.style & kWsMinimizeBox) ? Rect{right - bw, top, right, top + bh} : Rect{};
}

// Excluding children also matters for the style bits: kWsGroup and kWsTabStop have the same values
// as the minimise and maximise boxes, and would otherwise be read as buttons.
bool HasCaptionButtons(const Window& w) { return HasCaption(w.style) && (w.style & kWsSysMenu) && !(w.style & kWsChild); }

}  // namespace

static void PaintBar(Window& w, Dc& dc, int bar) {
  BarGeom g = Geometry(w, bar);
  const ScrollBarState& sb = bar == kSbVert ? w.vbar : w.hbar;
  bool enabled = sb.arrows != kEsbDisableBoth;
  dc.FillRect(g.bar, Rgb(224, 224, 224));
  Arrow(dc, g.arrow1, g.vertical ? 0 : 2, enabled);
  Arrow(dc, g.arrow2, g.vertical ? 1 : 3, enabled);
  // A disabled bar or one with nothing to scroll shows no thumb. PaintScrollBar must keep the same
  // condition, or a partial repaint would differ from a full one.
  if (!g.thumb.Empty() && enabled && sb.maxPos > sb.minPos) Bevel(dc, g.thumb);
}

void PaintScrollBar(Window& w, int bar) {
  if (!w.ncDc) return;
  bool shown = bar == kSbVert ? (w.style & kWsVScroll) && w.vbar.shown : (w.style & kWsHScroll) && w.hbar.shown;
  if (!shown) return;
  // The arrows stay as they are: only the trough between them and the thumb.
  BarGeom g = Geometry(w, bar);
  const ScrollBarState& sb = bar == kSbVert ? w.vbar : w.hbar;
  Rect trough = g.vertical ? Rect{g.bar.left, g.arrow1.bottom, g.bar.right, g.arrow2.top}
                           : Rect{g.arrow1.right, g.bar.top, g.arrow2.left, g.bar.bottom};
  Dc& dc = *w.ncDc;
  // Filling the whole trough wipes the thumb from its old place, which is not remembered anywhere.
  dc.FillRect(trough, Rgb(224, 224, 224));
  if (!g.thumb.Empty() && sb.arrows != kEsbDisableBoth && sb.maxPos > sb.minPos) Bevel(dc, g.thumb);
  MarkLayoutDirty();
}

// The frame goes first and the parts inside it follow. The colours depend on S().active, so the
// window has to be repainted when activation changes.
void PaintNonClient(Window& w) {
  if (!w.ncDc) return;
  Dc& dc = *w.ncDc;
  int W = w.rect.Width(), H = w.rect.Height();
  int f = FrameWidth(w.style);
  bool active = S().active == w.id;
  if (f > 0) {
    ColorRef frame = f == kBorderWidth ? Rgb(0, 0, 0) : kFace;
    dc.FillRect({0, 0, W, f}, frame);
    dc.FillRect({0, H - f, W, H}, frame);
    dc.FillRect({0, 0, f, H}, frame);
    dc.FillRect({W - f, 0, W, H}, frame);
    if (f > 1) {
      dc.FrameRect({0, 0, W, H}, kDark);
    }
  }
  if (HasCaption(w.style)) {
    Rect cap = CaptionRect(w);
    dc.FillRect(cap, active ? Rgb(0, 0, 128) : kShadow);
    FontRecord fr = DefaultGuiFont();
    fr.weight = kFwBold;
    fr.height = -12;
    dc.SelectFont(fr);
    dc.SetBkMode(kTransparent);
    dc.SetTextColor(active ? kLight : kFace);
    dc.SetTextAlign(kTaLeft | kTaTop);
    Rect textClip = cap;
    if (HasCaptionButtons(w)) {
      // Finds the leftmost button present, trying minimise, maximise and then close, so that a
      // long title is cut 2 pixels before it.
      Rect last = CaptionButton(w, 2);
      if (last.Empty()) last = CaptionButton(w, 1);
      if (last.Empty()) last = CaptionButton(w, 0);
      textClip.right = last.left - 2;
    }
    int th = dc.GetTextMetrics().height;
    dc.ExtTextOut(cap.left + 4, cap.top + (kCaptionHeight - th) / 2, Dc::kEtoClipped, &textClip, w.title);
    if (HasCaptionButtons(w)) {
      Rect close = CaptionButton(w, 0);
      Bevel(dc, close);
      // Two strokes, 2 pixels wide, cross over six rows: the left one steps right while the right
      // one steps left.
      for (int i = 0; i < 6; ++i) {
        int cx = close.left + 5 + i, cy = close.top + 4 + i;
        dc.FillRect({cx, cy, cx + 2, cy + 1}, 0);
        dc.FillRect({close.right - 7 - i, cy, close.right - 5 - i, cy + 1}, 0);
      }
      Rect mx = CaptionButton(w, 1);
      if (!mx.Empty()) {
        Bevel(dc, mx);
        dc.FrameRect({mx.left + 4, mx.top + 3, mx.right - 4, mx.bottom - 3}, 0);
        dc.FillRect({mx.left + 4, mx.top + 4, mx.right - 4, mx.top + 5}, 0);
      }
      Rect mn = CaptionButton(w, 2);
      if (!mn.Empty()) {
        Bevel(dc, mn);
        dc.FillRect({mn.left + 4, mn.bottom - 5, mn.right - 6, mn.bottom - 3}, 0);
      }
    }
  }
  if (w.hasMenuBar && !(w.style & kWsChild)) {
    Rect c = ClientRectInWindow(w);
    Rect bar{f, c.top - kMenuBarHeight, W - f, c.top};
    dc.FillRect(bar, kFace);
    // The hook gets the bar in window coordinates, matching the context it draws with; MenuBarRect
    // gives the desktop position instead.
    if (S().menuHooks.paint) S().menuHooks.paint(w.id, dc, bar);
  }
  bool v = (w.style & kWsVScroll) && w.vbar.shown;
  bool h = (w.style & kWsHScroll) && w.hbar.shown;
  for (int bar : {kSbVert, kSbHorz}) {
    if (bar == kSbVert ? !v : !h) continue;
    PaintBar(w, dc, bar);
  }
  // The square where both bars meet belongs to neither, so neither PaintBar call fills it.
  if (v && h) {
    Rect c = ClientRectInWindow(w);
    dc.FillRect({c.right, c.bottom, c.right + kScrollBarSize, c.bottom + kScrollBarSize}, kFace);
  }
  MarkLayoutDirty();
}

// The tests run from the inside out, and the first match wins; a point in the window that nothing
// claims is plain border. The bars and buttons are tested with the rectangles used to paint them.
int NcHitTest(const Window& w, Point desktop) {
  Rect wr = WindowRectDesktop(w);
  if (!wr.Contains(desktop)) return kHtNowhere;
  Point p{desktop.x - wr.left, desktop.y - wr.top};
  Rect c = ClientRectInWindow(w);
  if (c.Contains(p)) return kHtClient;
  if ((w.style & kWsVScroll) && w.vbar.shown && Geometry(w, kSbVert).bar.Contains(p)) return kHtVScroll;
  if ((w.style & kWsHScroll) && w.hbar.shown && Geometry(w, kSbHorz).bar.Contains(p)) return kHtHScroll;
  if (w.hasMenuBar && !(w.style & kWsChild) && p.y >= c.top - kMenuBarHeight && p.y < c.top && p.x >= c.left) return kHtMenu;
  if (HasCaption(w.style) && CaptionRect(w).Contains(p)) {
    if (HasCaptionButtons(w)) {
      if (CaptionButton(w, 0).Contains(p)) return kHtClose;
      if (CaptionButton(w, 1).Contains(p)) return kHtMaxButton;
      if (CaptionButton(w, 2).Contains(p)) return kHtMinButton;
    }
    return kHtCaption;
  }
  // A maximised window offers no sizing edges. Corners reach 8 pixels along an edge though the
  // edge is 4 thick, which makes them easier to grab: in a 200 by 100 window, a point at (6, 2)
  // that gets this far is top left, while (20, 2) is top.
  if ((w.style & kWsThickFrame) && !w.zoomed) {
    int W = w.rect.Width(), H = w.rect.Height(), k = 8;
    bool left = p.x < kThickFrameWidth, right = p.x >= W - kThickFrameWidth;
    bool top = p.y < kThickFrameWidth, bottom = p.y >= H - kThickFrameWidth;
    bool nearLeft = p.x < k, nearRight = p.x >= W - k, nearTop = p.y < k, nearBottom = p.y >= H - k;
    if ((top && nearLeft) || (left && nearTop)) return kHtTopLeft;
    if ((top && nearRight) || (right && nearTop)) return kHtTopRight;
    if ((bottom && nearLeft) || (left && nearBottom)) return kHtBottomLeft;
    if ((bottom && nearRight) || (right && nearBottom)) return kHtBottomRight;
    if (left) return kHtLeft;
    if (right) return kHtRight;
    if (top) return kHtTop;
    if (bottom) return kHtBottom;
  }
  return kHtBorder;
}

// ---- non-client tracking ----

namespace {

// The inverse of the thumb placement in Geometry, for a thumb start given in window pixels.
int ThumbPosFrom(const Window& w, int bar, int pixel) {
  BarGeom g = Geometry(w, bar);
  const ScrollBarState& sb = bar == kSbVert ? w.vbar : w.hbar;
  int range = sb.maxPos - sb.minPos;
  if (g.trackLen <= 0 || range <= 0) return sb.minPos;
  int off = std::clamp(pixel - g.trackStart, 0, g.trackLen);
  // Adding half the track length rounds to the nearest position. With track 155 and range 100,
  // offset 77 gives (7700 + 77) / 155 = 50, the position that was drawn there; plain division
  // would give 49 and make the thumb creep.
  return sb.minPos + static_cast<int>((static_cast<long long>(off) * range + g.trackLen / 2) / g.trackLen);
}

}  // namespace

void StartTrack(Window& w, int hit, Point desktop) {
  State& s = S();
  // Clears what is left of an earlier drag. Paths that return with kind still 0 start no tracking,
  // and TrackMouse lets the events through.
  s.track = State::Track{};
  s.track.hwnd = w.id;
  s.track.start = desktop;
  s.track.startRect = w.rect;
  Hwnd h = w.id;
  switch (hit) {
    case kHtCaption:
      if (w.zoomed) return;
      // The kind is set before the message goes out, so a handler already finds the drag in
      // progress. The window is not touched after the send.
      s.track.kind = kHtCaption;
      SendMessage(h, kWmEnterSizeMove, 0, 0);
      return;
    case kHtLeft: case kHtRight: case kHtTop: case kHtBottom:
    case kHtTopLeft: case kHtTopRight: case kHtBottomLeft: case kHtBottomRight:
      s.track.kind = hit;
      SendMessage(h, kWmEnterSizeMove, 0, 0);
      return;
    case kHtClose: case kHtMinButton: case kHtMaxButton:
      s.track.kind = hit;
      return;
    case kHtMenu:
      // No kind is set: the menu hook, reached through the default WM_SYSCOMMAND handling, does
      // its own tracking.
      SendMessage(h, kWmSysCommand, kScMouseMenu | kHtMenu, MakeLparam(desktop.x, desktop.y));
      return;
    case kHtVScroll: case kHtHScroll: {
      int bar = hit == kHtVScroll ? kSbVert : kSbHorz;
      const ScrollBarState& sb = bar == kSbVert ? w.vbar : w.hbar;
      if (sb.arrows == kEsbDisableBoth) return;
      uint32_t msg = bar == kSbVert ? kWmVScroll : kWmHScroll;
      BarGeom g = Geometry(w, bar);
      Rect wr = WindowRectDesktop(w);
      Point p{desktop.x - wr.left, desktop.y - wr.top};
      int along = g.vertical ? p.y : p.x;
      int thumbStart = g.vertical ? g.thumb.top : g.thumb.left;
      s.track.bar = bar;
      if (g.arrow1.Contains(p)) {
        // Kind 100 is a press on an arrow or the trough: one scroll message now and kSbEndScroll
        // at release, with nothing sent in between. Kind 101 is a thumb drag.
        s.track.kind = 100;
        SendMessage(h, msg, kSbLineUp, 0);
      } else if (g.arrow2.Contains(p)) {
        s.track.kind = 100;
        SendMessage(h, msg, kSbLineDown, 0);
      } else if (!g.thumb.Empty() && g.thumb.Contains(p) && sb.maxPos > sb.minPos) {
        s.track.kind = 101;
        // Remembers where the thumb was grabbed, so it does not jump under the pointer: a press at
        // 82 on a thumb starting at 77 keeps an offset of 5. Nothing is sent until the position
        // changes.
        s.track.thumbOffset = along - thumbStart;
        s.track.lastPos = sb.pos;
      } else {
        s.track.kind = 100;
        SendMessage(h, msg, along < thumbStart ? kSbPageUp : kSbPageDown, 0);
      }
      return;
    }
    default:
      return;
  }
}

// True means the event was used up by the drag. Other kinds of event, such as keys, pass through,
// while a press or release of another button is swallowed without ending the drag.
bool TrackMouse(const InputEvent& ev) {
  State& s = S();
  if (s.track.kind == 0) return false;
  if (ev.kind != InputEvent::Kind::kMouseMove && ev.kind != InputEvent::Kind::kButtonUp &&
      ev.kind != InputEvent::Kind::kButtonDown)
    return false;
  Window* w = Find(s.track.hwnd);
  // The window went away during the drag, so tracking ends and the event is handled normally.
  if (!w) {
    s.track.kind = 0;
    return false;
  }
  Hwnd h = w->id;
  bool up = ev.kind == InputEvent::Kind::kButtonUp && ev.button == 1;
  // Measured from the initial press and applied to the initial rectangle, so limits and rounding
  // do not add up over many moves.
  int dx = ev.pos.x - s.track.start.x, dy = ev.pos.y - s.track.start.y;
  int kind = s.track.kind;
  if (kind == kHtCaption) {
    Rect r = OffsetRect(s.track.startRect, dx, dy);
    SetWindowPos(h, 0, r.left, r.top, 0, 0, kSwpNoSize | kSwpNoZOrder | kSwpNoActivate);
  } else if (kind >= kHtLeft && kind <= kHtBottomRight) {
    Rect r = s.track.startRect;
    // The opposite edge stays put and the dragged one stops at the minimum size. With left 100,
    // right 300 and dx 250, left becomes min(350, 260) = 260, a width of 40.
    if (kind == kHtLeft || kind == kHtTopLeft || kind == kHtBottomLeft) r.left = std::min(r.left + dx, r.right - kMinTrackWidth);
    if (kind == kHtRight || kind == kHtTopRight || kind == kHtBottomRight) r.right = std::max(r.right + dx, r.left + kMinTrackWidth);
    if (kind == kHtTop || kind == kHtTopLeft || kind == kHtTopRight) r.top = std::min(r.top + dy, r.bottom - kMinTrackHeight);
    if (kind == kHtBottom || kind == kHtBottomLeft || kind == kHtBottomRight) r.bottom = std::max(r.bottom + dy, r.top + kMinTrackHeight);
    SetWindowPos(h, 0, r.left, r.top, r.Width(), r.Height(), kSwpNoZOrder | kSwpNoActivate);
  } else if (kind == 101) {
    uint32_t msg = s.track.bar == kSbVert ? kWmVScroll : kWmHScroll;
    Rect wr = WindowRectDesktop(*w);
    int along = s.track.bar == kSbVert ? ev.pos.y - wr.top : ev.pos.x - wr.left;
    int pos = ThumbPosFrom(*w, s.track.bar, along - s.track.thumbOffset);
    if (up) {
      // Cleared before sending, so mouse events handled inside the program's handler are not taken
      // for this finished drag.
      s.track.kind = 0;
      SendMessage(h, msg, MakeWparam(kSbThumbPosition, pos), 0);
      // The kSbThumbPosition handler may have destroyed the window.
      if (Find(h)) SendMessage(h, msg, kSbEndScroll, 0);
      return true;
    }
    // Moves that stay within one position send nothing, which spares the program needless
    // scrolling.
    if (pos != s.track.lastPos) {
      s.track.lastPos = pos;
      SendMessage(h, msg, MakeWparam(kSbThumbTrack, pos), 0);
    }
    return true;
  }
  if (up) {
    s.track.kind = 0;
    if (kind == kHtCaption || (kind >= kHtLeft && kind <= kHtBottomRight)) {
      SendMessage(h, kWmExitSizeMove, 0, 0);
    } else if (kind == 100) {
      SendMessage(h, s.track.bar == kSbVert ? kWmVScroll : kWmHScroll, kSbEndScroll, 0);
    } else if (kind == kHtClose || kind == kHtMinButton || kind == kHtMaxButton) {
      // The button acts only if it is released over the same button; sliding off before letting go
      // cancels the click.
      if (NcHitTest(*w, ev.pos) == kind) {
        Wparam cmd = kind == kHtClose ? kScClose : kind == kHtMinButton ? kScMinimize : (w->zoomed ? kScRestore : kScMaximize);
        SendMessage(h, kWmSysCommand, cmd, MakeLparam(ev.pos.x, ev.pos.y));
      }
    }
  }
  return true;
}

}  // namespace detail

using namespace detail;

// ---- menu bar area ----

void SetMenuBarHooks(MenuBarHooks hooks) { S().menuHooks = std::move(hooks); }

// The surface is rebuilt first because the bar changes the client area that painting and WM_SIZE
// rely on. WM_SIZE goes last, as its handler may do anything to the window. Setting the present
// state again sends nothing.
void SetHasMenuBar(Hwnd h, bool has) {
  Window* w = Find(h);
  if (!w || w->hasMenuBar == has) return;
  w->hasMenuBar = has;
  BuildSurface(*w);
  PaintNonClient(*w);
  InvalidateRect(h, nullptr, true);
  SendSize(h);
}

bool HasMenuBar(Hwnd h) {
  Window* w = Find(h);
  return w && w->hasMenuBar;
}

// The bar sits directly above the client area and runs between the side frames, not over the width
// of the client area, so it also spans a vertical scroll bar.
Rect MenuBarRect(Hwnd h) {
  Window* w = Find(h);
  if (!w || !w->hasMenuBar) return {};
  Rect wr = WindowRectDesktop(*w);
  Rect c = ClientRectInWindow(*w);
  int f = FrameWidth(w->style);
  return {wr.left + f, wr.top + c.top - kMenuBarHeight, wr.right - f, wr.top + c.top};
}

// ---- default processing ----

Lresult DefWindowProc(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (message) {
    case kWmClose:
      DestroyWindow(hwnd);
      return 0;
    case kWmSysCommand:
      // The low four bits are dropped because they may carry extra information, as when StartTrack
      // adds kHtMenu to the command.
      switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE rather than destroying at once, so the window's own procedure can
        // ask or refuse first.
        case kScClose: SendMessage(hwnd, kWmClose, 0, 0); break;
        case kScMinimize: ShowWindow(hwnd, kSwMinimize); break;
        case kScMaximize: ShowWindow(hwnd, kSwShowMaximized); break;
        case kScRestore: ShowWindow(hwnd, kSwRestore); break;
        case kScMouseMenu:
          // The words are read as signed because desktop coordinates can be negative, left of or
          // above the origin.
          if (S().menuHooks.track) S().menuHooks.track(hwnd, {SignedLoWord(lParam), SignedHiWord(lParam)});
          break;
        default: break;
      }
      return 0;
    case kWmNcLButtonDown:
      StartTrack(*w, static_cast<int>(wParam), {SignedLoWord(lParam), SignedHiWord(lParam)});
      return 0;
    case kWmNcLButtonDblClk:
      // Toggles between maximised and restored, for windows that have a maximise box.
      if (wParam == static_cast<Wparam>(kHtCaption) && (w->style & kWsMaximizeBox))
        SendMessage(hwnd, kWmSysCommand, w->zoomed ? kScRestore : kScMaximize, lParam);
      return 0;
    case kWmRButtonUp: {
      // WM_CONTEXTMENU carries desktop coordinates, so the client position is converted; the
      // non-client case below already has them and passes lParam on unchanged.
      Point p = ClientToScreen(hwnd, {SignedLoWord(lParam), SignedHiWord(lParam)});
      SendMessage(hwnd, kWmContextMenu, hwnd, MakeLparam(static_cast<unsigned>(p.x), static_cast<unsigned>(p.y)));
      return 0;
    }
    case kWmNcRButtonUp:
      SendMessage(hwnd, kWmContextMenu, hwnd, lParam);
      return 0;
    case kWmContextMenu:
    case kWmMouseWheel:
    case kWmHelp:
      // Unhandled, these climb from parent to parent until a procedure deals with them or a
      // top-level window is reached.
      if (w->parent) return SendMessage(w->parent, message, wParam, lParam);
      return 0;
    case kWmKeyF1:
      SendMessage(hwnd, kWmHelp, 0, 0);
      return 0;
    case kWmPaint:
      // Without this the update rectangle would stay set, and AnyInvalidWindow would report the
      // same window for WM_PAINT again and again.
      ValidateRect(hwnd, nullptr);
      return 0;
    case kWmEraseBkgnd: {
      Rect c = GetClientRect(hwnd);
      w->dc->FillRect(c, w->background);
      return 1;
    }
    case kWmSetText: {
      const char* text = reinterpret_cast<const char*>(lParam);
      w->title = text ? text : "";
      PaintNonClient(*w);
      return 1;
    }
    case kWmGetText: {
      char* buf = reinterpret_cast<char*>(lParam);
      size_t cap = static_cast<size_t>(wParam);
      if (!buf || cap == 0) return 0;
      // One byte is kept for the terminator: a buffer of 5 takes "Hell" from "Hello" and 4 is
      // returned.
      size_t n = std::min(cap - 1, w->title.size());
      std::memcpy(buf, w->title.data(), n);
      buf[n] = 0;
      return static_cast<Lresult>(n);
    }
    case kWmSetCursor: {
      // The low word of lParam holds the hit-test code, which picks the sizing arrow matching the
      // edge or corner.
      int hit = static_cast<int>(LoWord(static_cast<uint64_t>(lParam)));
      switch (hit) {
        case kHtLeft: case kHtRight: SetCursor(CursorShape::kSizeWe); break;
        case kHtTop: case kHtBottom: SetCursor(CursorShape::kSizeNs); break;
        case kHtTopLeft: case kHtBottomRight: SetCursor(CursorShape::kSizeNwse); break;
        case kHtTopRight: case kHtBottomLeft: SetCursor(CursorShape::kSizeNesw); break;
        case kHtClient: break;  // no class cursor: the window sets its own
        default: SetCursor(CursorShape::kArrow); break;
      }
      return 0;
    }
    case kWmSysKeyDown:
      // Alt+F4 is sent to the top-level window, so it closes the whole window even when a child
      // control has the focus.
      if (wParam == 0x73 /* F4 */ && (lParam & kKeyAltDown))
        SendMessage(GetTopLevel(hwnd), kWmSysCommand, kScClose, 0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace plat
