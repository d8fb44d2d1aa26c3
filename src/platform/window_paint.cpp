// Painting of the client area: the update rectangle, BeginPaint and
// EndPaint, scrolling of the retained pixels; and the state of the
// non-client scroll bars.
#include <algorithm>
#include <cstring>

#include "platform/dc_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {

using namespace detail;

// ---- painting ----

void InvalidateRect(Hwnd h, const Rect* rect, bool erase) {
  // Handle 0 addresses every registered window, children included; rect is ignored then and each
  // whole client area becomes invalid.
  if (h == 0) {
    for (auto& [id, w] : S().windows) InvalidateRect(id, nullptr, erase);
    return;
  }
  Window* w = Find(h);
  if (!w) return;
  Rect client = GetClientRect(h);
  Rect r = rect ? IntersectRects(*rect, client) : client;
  if (r.Empty()) return;
  // One bounding rectangle is kept, not a list of pieces: {0,0,10,10} followed by {90,90,100,100}
  // leaves {0,0,100,100} to be painted.
  w->update = UnionRects(w->update, r);
  // An erase request sticks until the area is validated or painted; a later call with erase false
  // does not cancel it.
  w->erase = w->erase || erase;
}

void ValidateRect(Hwnd h, const Rect* rect) {
  Window* w = Find(h);
  if (!w) return;
  if (!rect) {
    w->update = {};
    w->erase = false;
    return;
  }
  Rect i = IntersectRects(*rect, w->update);
  if (i == w->update) {
    w->update = {};
    w->erase = false;
  } else if (!i.Empty()) {
    // Shrink the rectangle where the validated part spans a whole side.
    Rect u = w->update;
    // With {0,0,100,100} pending, validating {0,0,100,30} leaves {0,30,100,100}. A corner or a
    // middle band cannot be cut out of a single rectangle, so the update area then stays whole.
    if (i.left == u.left && i.right == u.right) {
      if (i.top == u.top) u.top = i.bottom;
      else if (i.bottom == u.bottom) u.bottom = i.top;
    } else if (i.top == u.top && i.bottom == u.bottom) {
      if (i.left == u.left) u.left = i.right;
      else if (i.right == u.right) u.right = i.left;
    }
    w->update = u;
  }
}

bool GetUpdateRect(Hwnd h, Rect* out) {
  Window* w = Find(h);
  if (!w || w->update.Empty()) {
    if (out) *out = {};
    return false;
  }
  if (out) *out = w->update;
  return true;
}

Dc* BeginPaint(Hwnd h, PaintStruct* ps) {
  Window* w = Find(h);
  if (!w) return nullptr;
  Rect paint = w->update;
  bool erase = w->erase;
  // Cleared before the erase message goes out, so that whatever its handler invalidates stays
  // pending for the next paint.
  w->update = {};
  w->erase = false;
  Rect c = ClientRectInWindow(*w);
  Rect surf = OffsetRect(paint, c.left, c.top);
  w->dc->SetPaintClip(&surf);
  bool erased = false;
  if (erase) erased = SendMessage(h, kWmEraseBkgnd, 0, 0) != 0;
  // The erase handler may have destroyed the window, so the old pointer must not be used after the
  // send.
  w = Find(h);
  if (!w) return nullptr;
  if (ps) {
    ps->dc = w->dc.get();
    ps->paint = paint;
    // Tells the caller to erase the background itself: an erase was wanted and the handler
    // returned 0.
    ps->erase = erase && !erased;
  }
  return w->dc.get();
}

void EndPaint(Hwnd h, const PaintStruct*) {
  Window* w = Find(h);
  if (!w) return;
  w->dc->SetPaintClip(nullptr);
  MarkLayoutDirty();
}

void UpdateWindow(Hwnd h) {
  Window* w = Find(h);
  // The paint message is sent directly, and only when something is pending and the window and all
  // its parents are visible.
  if (w && !w->update.Empty() && IsWindowVisible(h)) SendMessage(h, kWmPaint, 0, 0);
}

void RedrawNonClient(Hwnd h) {
  if (Window* w = Find(h)) PaintNonClient(*w);
}

Dc* GetDc(Hwnd h) {
  Window* w = Find(h);
  return w ? w->dc.get() : nullptr;
}

void ScrollWindow(Hwnd h, int dx, int dy, const Rect* scroll, const Rect* clip) {
  Window* w = Find(h);
  if (!w || (dx == 0 && dy == 0)) return;
  Rect client = GetClientRect(h);
  Rect area = scroll ? IntersectRects(*scroll, client) : client;
  if (clip) area = IntersectRects(area, *clip);
  if (area.Empty()) return;
  Rect c = ClientRectInWindow(*w);
  // For an area {0,0,100,100} and dy = 10 this is {0,10,100,100}, filled from ten rows higher. A
  // shift as large as the area leaves it empty and no pixels are copied.
  Rect dst = IntersectRects(OffsetRect(area, dx, dy), area);  // pixels that receive moved ones
  if (!dst.Empty()) {
    // Cairo needs a flush before its pixels are touched directly and a mark_dirty afterwards.
    cairo_surface_flush(w->surface);
    uint8_t* data = cairo_image_surface_get_data(w->surface);
    int stride = cairo_image_surface_get_stride(w->surface);
    int rows = dst.Height();
    int bytes = dst.Width() * 4;
    auto rowPtr = [&](int y, int x) { return data + (y + c.top) * stride + (x + c.left) * 4; };
    if (dy > 0) {
      // Moving down starts at the bottom row, since going from the top would overwrite rows that
      // are still to be read. Within a row memmove copes with the overlap.
      for (int i = rows - 1; i >= 0; --i) std::memmove(rowPtr(dst.top + i, dst.left), rowPtr(dst.top + i - dy, dst.left - dx), bytes);
    } else {
      for (int i = 0; i < rows; ++i) std::memmove(rowPtr(dst.top + i, dst.left), rowPtr(dst.top + i - dy, dst.left - dx), bytes);
    }
    cairo_surface_mark_dirty(w->surface);
    BumpDrawGeneration();
  }
  w->texts.OnScroll(area, dx, dy);
  // The pending update area moves with the pixels.
  if (!w->update.Empty()) {
    Rect moved = IntersectRects(OffsetRect(w->update, dx, dy), area);
    // A pending area wholly inside the scrolled one simply moves; otherwise part of it stays put,
    // so old and new places are both covered.
    if (IntersectRects(w->update, area) == w->update) w->update = moved;
    else w->update = UnionRects(w->update, moved);
  }
  // The uncovered strips.
  if (dy > 0) {
    // The limit keeps the strip inside the area: a dy of 150 in an area 100 high invalidates just
    // those 100 rows.
    Rect r{area.left, area.top, area.right, std::min(area.bottom, area.top + dy)};
    InvalidateRect(h, &r, true);
  }
  if (dy < 0) {
    Rect r{area.left, std::max(area.top, area.bottom + dy), area.right, area.bottom};
    InvalidateRect(h, &r, true);
  }
  if (dx > 0) {
    Rect r{area.left, area.top, std::min(area.right, area.left + dx), area.bottom};
    InvalidateRect(h, &r, true);
  }
  if (dx < 0) {
    Rect r{std::max(area.left, area.right + dx), area.top, area.right, area.bottom};
    InvalidateRect(h, &r, true);
  }
  MarkLayoutDirty();
}

// ---- scroll bars ----

namespace {
// Picks a single bar; any other value, like an unknown window, gives null, which the callers turn
// into 0 or false.
ScrollBarState* Bar(Hwnd h, int bar) {
  Window* w = Find(h);
  if (!w) return nullptr;
  if (bar == kSbVert) return &w->vbar;
  if (bar == kSbHorz) return &w->hbar;
  return nullptr;
}
}  // namespace

int SetScrollPos(Hwnd h, int bar, int pos, bool redraw) {
  ScrollBarState* sb = Bar(h, bar);
  if (!sb) return 0;
  int old = sb->pos;
  // std::clamp needs its lower bound first, so a range given in reverse is put in order here.
  sb->pos = std::clamp(pos, std::min(sb->minPos, sb->maxPos), std::max(sb->minPos, sb->maxPos));
  // Only the bar whose thumb moved is drawn again.
  if (redraw && sb->pos != old) PaintScrollBar(*Find(h), bar);
  return old;
}

int GetScrollPos(Hwnd h, int bar) {
  ScrollBarState* sb = Bar(h, bar);
  return sb ? sb->pos : 0;
}

bool SetScrollRange(Hwnd h, int bar, int minPos, int maxPos, bool redraw) {
  ScrollBarState* sb = Bar(h, bar);
  if (!sb) return false;
  sb->minPos = minPos;
  sb->maxPos = maxPos;
  sb->pos = std::clamp(sb->pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
  if (redraw) PaintNonClient(*Find(h));
  return true;
}

bool GetScrollRange(Hwnd h, int bar, int* minPos, int* maxPos) {
  ScrollBarState* sb = Bar(h, bar);
  if (!sb) return false;
  if (minPos) *minPos = sb->minPos;
  if (maxPos) *maxPos = sb->maxPos;
  return true;
}

bool ShowScrollBar(Hwnd h, int bar, bool show) {
  Window* w = Find(h);
  if (!w) return false;
  if (bar == kSbVert || bar == kSbBoth) w->vbar.shown = show;
  if (bar == kSbHorz || bar == kSbBoth) w->hbar.shown = show;
  // Showing or hiding a bar changes the client area, so the surface and its contexts are refitted
  // before the frame is painted and the new size is reported.
  BuildSurface(*w);
  PaintNonClient(*w);
  InvalidateRect(h, nullptr, true);
  SendSize(h);
  return true;
}

bool EnableScrollBar(Hwnd h, int bar, unsigned arrows) {
  Window* w = Find(h);
  if (!w) return false;
  if (bar == kSbVert || bar == kSbBoth) w->vbar.arrows = arrows;
  if (bar == kSbHorz || bar == kSbBoth) w->hbar.arrows = arrows;
  PaintNonClient(*w);
  return true;
}

}  // namespace plat
