// Composition of the desktop: every visible window's surface in z-order,
// minimised windows as bars along the foot, into the one image the backend
// presents; and the search for the next window that waits for WM_PAINT.
#include <algorithm>

#include "platform/dc_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {
namespace detail {

// ---- composition ----

namespace {

// Paints top-level windows bottom to top, so later ones cover earlier ones, with a window's
// children following it, cut to its client area; a hidden or minimised window takes its whole
// subtree out of the picture. Minimised ones get a bar whose slot is its index in IconWindows(),
// shared by painting and IconAt. ComposeDesktop redraws when the layout is marked dirty or the
// draw generation has moved on.
void PaintTree(cairo_t* cr, const Window& w, Rect clipDesk) {
  if (!w.visible || w.iconic) return;
  Rect wr = WindowRectDesktop(w);
  Rect vis = IntersectRects(wr, clipDesk);
  if (vis.Empty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, vis.left, vis.top, vis.Width(), vis.Height());
  cairo_clip(cr);
  cairo_set_source_surface(cr, w.surface, wr.left, wr.top);
  cairo_paint(cr);
  cairo_restore(cr);
  Rect c = ClientRectInWindow(w);
  Rect clientDesk = IntersectRects(OffsetRect(c, wr.left, wr.top), vis);
  for (Hwnd ch : w.children) {
    if (Window* cw = Find(ch)) PaintTree(cr, *cw, clientDesk);
  }
}

}  // namespace

// Slots fill a row from the left, and further rows stack upwards. On an 800 by 600 desktop (800 -
// 4) / 164 gives 4 per row, so slot 5 is row 1, column 1: left 168, bottom 568. The max keeps the
// division valid on a very narrow desktop.
Rect IconRect(int slot) {
  constexpr int kW = 160, kH = 24, kGap = 4;
  int perRow = std::max(1, (ScreenWidth() - kGap) / (kW + kGap));
  int row = slot / perRow, col = slot % perRow;
  int left = kGap + col * (kW + kGap);
  int bottom = ScreenHeight() - kGap - row * (kH + kGap);
  return {left, bottom - kH, left + kW, bottom};
}

namespace {
std::vector<Hwnd> IconWindows() {
  std::vector<Hwnd> out;
  for (Hwnd h : S().zorder) {
    Window* w = Find(h);
    // A minimised screen window is the minimised host: it has no bar here.
    if (w && w->visible && w->iconic && !w->destroying && h != S().screenWindow) out.push_back(h);
  }
  return out;
}
}  // namespace

Hwnd IconAt(Point desktop) {
  std::vector<Hwnd> icons = IconWindows();
  for (size_t i = 0; i < icons.size(); ++i) {
    if (IconRect(static_cast<int>(i)).Contains(desktop)) return icons[i];
  }
  return 0;
}

void FollowDesktopSize() {
  // The handles are gathered first because SetWindowPos sends messages whose handlers may reorder
  // or destroy windows while the z-order is being walked.
  std::vector<Hwnd> zoomed;
  for (Hwnd h : S().zorder) {
    Window* w = Find(h);
    if (w && w->zoomed) zoomed.push_back(h);
  }
  for (auto& [id, win] : S().windows) {
    if (win->dc) win->dc->SetCaps(ScreenCaps());
  }
  for (Hwnd h : zoomed) {
    Window* w = Find(h);
    if (!w) continue;
    Rect full{0, 0, ScreenWidth(), ScreenHeight()};
    SetWindowPos(h, 0, 0, 0, full.Width(), full.Height(), kSwpNoZOrder | kSwpNoActivate);
    // Sizing without kSwpKeepMaximised can end the maximised state, so it is set again, on a fresh
    // lookup since a WM_SIZE handler may have destroyed the window.
    if ((w = Find(h))) w->zoomed = true;
  }
  MarkLayoutDirty();
}

void ComposeDesktop() {
  State& s = S();
  int W = ScreenWidth(), H = ScreenHeight();
  if (!s.desktop || cairo_image_surface_get_width(s.desktop) != W || cairo_image_surface_get_height(s.desktop) != H) {
    if (s.desktop) cairo_surface_destroy(s.desktop);
    s.desktop = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, W), std::max(1, H));
    // A new surface holds no picture yet, so the early return below must not be taken.
    s.layoutDirty = true;
  }
  if (!s.layoutDirty && s.composedGeneration == DrawGeneration()) return;
  cairo_t* cr = cairo_create(s.desktop);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 128 / 255.0, 128 / 255.0);
  cairo_paint(cr);
  for (Hwnd h : s.zorder) {
    if (Window* w = Find(h)) {
      cairo_surface_flush(w->surface);
      PaintTree(cr, *w, {0, 0, W, H});
    }
  }
  cairo_destroy(cr);
  std::vector<Hwnd> icons = IconWindows();
  if (!icons.empty()) {
    Dc dc(s.desktop, DeviceCaps{}, {0, 0}, {0, 0, W, H});
    FontRecord fr = DefaultGuiFont();
    dc.SelectFont(fr);
    dc.SetBkMode(kTransparent);
    for (size_t i = 0; i < icons.size(); ++i) {
      Rect r = IconRect(static_cast<int>(i));
      Bevel(dc, r);
      Rect text{r.left + 4, r.top, r.right - 4, r.bottom};
      dc.ExtTextOut(text.left, r.top + 5, Dc::kEtoClipped, &text, Find(icons[i])->title);
    }
  }
  cairo_surface_flush(s.desktop);
  s.layoutDirty = false;
  // The generation is read after the bars are drawn, so drawing done here does not itself count as
  // a reason to compose again.
  s.composedGeneration = DrawGeneration();
}

bool AnyInvalidWindow(Hwnd filter, Hwnd* found) {
  State& s = S();
  // Top of the z-order first; a window's children after the window.
  std::vector<Hwnd> stack(s.zorder.begin(), s.zorder.end());
  std::vector<Hwnd> order;
  for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
    std::vector<Hwnd> todo{*it};
    while (!todo.empty()) {
      Hwnd h = todo.back();
      todo.pop_back();
      Window* w = Find(h);
      if (!w) continue;
      order.push_back(h);
      // Pushed in reverse because the stack is taken from its back: children {a, b} are pushed b,
      // a, so a and its subtree come before b.
      for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) todo.push_back(*c);
    }
  }
  for (Hwnd h : order) {
    Window* w = Find(h);
    if (filter && h != filter) continue;
    // IsWindowVisible covers hidden parents too. A window skipped here keeps its update rectangle
    // and is found once it shows.
    if (!w->update.Empty() && IsWindowVisible(h) && !w->iconic) {
      *found = h;
      return true;
    }
  }
  return false;
}

}  // namespace detail
}  // namespace plat
