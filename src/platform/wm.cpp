// The window manager of the virtual desktop: windows and their surfaces,
// z-order with the owner rules, activation, focus, enabling, non-client
// areas, invalidation, scrolling and composition of the desktop.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dc_internal.h"
#include "platform/window.h"
#include "platform/wm_internal.h"

namespace plat {
namespace detail {

namespace {
// Created on first use by S() and replaced by ResetState(), so a reference obtained from S() must
// not be kept across a reset.
State* gState = nullptr;

int FrameWidth(uint32_t style) {
  // The first match wins: a thick frame hides a dialog frame, which hides a thin border. The
  // widths are not added up.
  if (style & kWsThickFrame) return kThickFrameWidth;
  if (style & kWsDlgFrame) return kDlgFrameWidth;
  if (style & kWsBorder) return kBorderWidth;
  return 0;
}

// The whole mask is compared, so a style with only some of the kWsCaption bits has no caption.
bool HasCaption(uint32_t style) { return (style & kWsCaption) == kWsCaption; }

}  // namespace

State& S() {
  if (!gState) gState = new State();
  return *gState;
}

// The map owns the window and the pointer is only borrowed. A message handler may destroy any
// window, so callers look the handle up again after each SendMessage before they touch the window.
Window* Find(Hwnd h) {
  if (h == 0) return nullptr;
  auto& ws = S().windows;
  auto it = ws.find(h);
  return it == ws.end() ? nullptr : it->second.get();
}

Window::~Window() {
  // Both contexts draw on the surface, so they go before it is released.
  dc.reset();
  ncDc.reset();
  if (surface) cairo_surface_destroy(surface);
}

// Makes the next ComposeDesktop() rebuild the picture; without this flag or a new draw generation
// it returns early.
void MarkLayoutDirty() { S().layoutDirty = true; }

void TextList::OnText(const DrawnText& t) {
  // A text drawn over an older one at the same place replaces it.
  Rect nr{t.x, t.y, t.x + t.width, t.y + t.height};
  std::erase_if(texts, [&](const DrawnText& o) {
    Rect orr{o.x, o.y, o.x + o.width, o.y + o.height};
    Rect i = IntersectRects(nr, orr);
    // At least half the width and half the height of the older text must be overlapped. An old
    // text of 100 by 16 is dropped when 50 by 8 of it is covered, and stays when the overlap is
    // only 49 wide.
    return !i.Empty() && i.Width() * 2 >= orr.Width() && i.Height() * 2 >= orr.Height();
  });
  texts.push_back(t);
  // Bounds the list: the text that makes it 8193 long throws out the oldest 4096 and leaves 4097.
  if (texts.size() > 8192) texts.erase(texts.begin(), texts.begin() + 4096);
}

void TextList::OnCover(const Rect& r) {
  if (r.Empty()) return;
  std::erase_if(texts, [&](const DrawnText& o) {
    // Only texts lying completely inside the covered rectangle are forgotten; one that sticks out
    // on any side stays in the list.
    return o.x >= r.left && o.y >= r.top && o.x + o.width <= r.right && o.y + o.height <= r.bottom;
  });
}

void TextList::OnScroll(const Rect& area, int dx, int dy) {
  for (DrawnText& t : texts) {
    // The top left corner alone decides whether a text moves, even if the rest of it reaches
    // beyond the area.
    if (area.Contains({t.x, t.y})) {
      t.x += dx;
      t.y += dy;
    }
  }
  // Drops texts scrolled out of the area: the corner is outside now and inside once the shift is
  // undone. In an area from y 0 to 100 with dy = -10, a text at 5 lands on -5 and goes.
  std::erase_if(texts, [&](const DrawnText& o) { return !area.Contains({o.x, o.y}) && area.Contains({o.x - dx, o.y - dy}); });
}

// The result is relative to the window's own top left corner. Painting, hit testing and layout all
// derive from it, so a change of style, size, menu bar or scroll bar visibility that alters it
// must be followed by BuildSurface().
Rect ClientRectInWindow(const Window& w) {
  int f = FrameWidth(w.style);
  int top = f + (HasCaption(w.style) ? kCaptionHeight : 0) + (w.hasMenuBar && !(w.style & kWsChild) ? kMenuBarHeight : 0);
  // A scroll bar takes room only if the style has it and it is currently shown.
  int right = w.rect.Width() - f - ((w.style & kWsVScroll) && w.vbar.shown ? kScrollBarSize : 0);
  int bottom = w.rect.Height() - f - ((w.style & kWsHScroll) && w.hbar.shown ? kScrollBarSize : 0);
  // Keeps the client area from turning negative: with a frame of 4 and a window 6 wide, right
  // would be 2 and is raised to 4, giving width 0.
  Rect r{f, top, std::max(f, right), std::max(top, bottom)};
  return r;
}

Rect WindowRectDesktop(const Window& w) {
  Rect r = w.rect;
  Hwnd p = w.parent;
  // A child's rectangle is relative to its parent's client area, so each level adds the parent's
  // position and client offset. A child at 10,10 in a parent at 100,100 whose client area starts
  // at 3,22 lies at 113,132.
  while (Window* pw = Find(p)) {
    Rect pc = ClientRectInWindow(*pw);
    r = OffsetRect(r, pw->rect.left + pc.left, pw->rect.top + pc.top);
    p = pw->parent;
  }
  return r;
}

Point ClientOriginDesktop(const Window& w) {
  Rect wr = WindowRectDesktop(w);
  Rect c = ClientRectInWindow(w);
  return {wr.left + c.left, wr.top + c.top};
}

namespace {

DeviceCaps ScreenCaps() {
  DeviceCaps c;
  c.horzRes = ScreenWidth();
  c.vertRes = ScreenHeight();
  return c;
}

// Replaces the window's surface with one of the current size and points both contexts at it. Run
// it after the rectangle or anything ClientRectInWindow() reads has changed, and before the
// non-client parts are painted.
void BuildSurface(Window& w) {
  // The surface has at least one pixel each way, even for a window sized to zero.
  int width = std::max(1, w.rect.Width()), height = std::max(1, w.rect.Height());
  cairo_surface_t* old = w.surface;
  w.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(w.surface);
  cairo_set_source_rgb(cr, RedOf(w.background) / 255.0, GreenOf(w.background) / 255.0, BlueOf(w.background) / 255.0);
  cairo_paint(cr);
  if (old) {
    // Keep what was drawn where the old and new client areas overlap.
    cairo_set_source_surface(cr, old, 0, 0);
    // The old picture is laid at the window's corner; beyond its edges the background colour
    // painted above remains.
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  Rect c = ClientRectInWindow(w);
  // The contexts are created once and retargeted later, so a pointer obtained through GetDc()
  // stays valid when the window is resized.
  if (!w.dc) {
    w.dc = std::make_unique<Dc>(w.surface, ScreenCaps(), Point{c.left, c.top}, c);
    // Only the client context records its texts; captions drawn through ncDc do not enter the
    // list.
    w.dc->SetRecorder(&w.texts);
    w.ncDc = std::make_unique<Dc>(w.surface, ScreenCaps(), Point{0, 0}, Rect{0, 0, width, height});
  } else {
    w.dc->Retarget(w.surface, {c.left, c.top}, c);
    w.dc->SetCaps(ScreenCaps());
    w.ncDc->Retarget(w.surface, {0, 0}, Rect{0, 0, width, height});
  }
  // Released only now, after the copy is made and both contexts have let go of it.
  if (old) cairo_surface_destroy(old);
  // Text positions count from the client corner, so those starting beyond the new width or height
  // are no longer on the surface.
  std::erase_if(w.texts.texts, [&](const DrawnText& t) { return t.x >= c.Width() || t.y >= c.Height(); });
  BumpDrawGeneration();
}

// Bands order the top-level windows: 2 for topmost, 1 for dialogs and pop-ups without a caption, 0
// for the rest.
int BandOf(const Window& w) {
  if (w.topmost) return 2;
  bool popup = (w.style & kWsPopup) && !HasCaption(w.style);
  if (w.dialog || popup) return 1;
  return 0;
}

int EffectiveBand(const Window& w) {
  int band = BandOf(w);
  Window* o = Find(w.owner);
  int guard = 0;
  // An owned window ranks at least as high as each owner up the chain: a plain window owned by a
  // topmost one gets band 2. The guard ends the walk if owners form a ring.
  while (o && guard++ < 64) {
    band = std::max(band, BandOf(*o));
    o = Find(o->owner);
  }
  return band;
}

int IndexIn(const std::vector<Hwnd>& v, Hwnd h) {
  auto it = std::find(v.begin(), v.end(), h);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Topmost above the rest, dialogs and pop-ups above program windows, every
// owned window above its owner; otherwise the order stays as it is.
void Normalize() {
  auto& z = S().zorder;
  std::stable_sort(z.begin(), z.end(), [](Hwnd a, Hwnd b) {
    // Find() is dereferenced unchecked, so the z-order may hold only live handles. DestroyWindow()
    // therefore removes a handle here before it erases the window. The list runs from bottom to
    // top.
    return EffectiveBand(*Find(a)) < EffectiveBand(*Find(b));
  });
  // One window moves per pass and the scan starts afresh, since the indices have shifted. The
  // limit bounds the work if owners form a ring.
  for (int pass = 0; pass < 64; ++pass) {
    bool moved = false;
    for (size_t i = 0; i < z.size(); ++i) {
      Window* w = Find(z[i]);
      int oi = IndexIn(z, w->owner);
      // For [dialog, main] with main as owner, i is 0 and oi is 1: erasing leaves [main] and
      // inserting at 1 gives [main, dialog]. A window without an owner gets -1 and stays.
      if (oi > static_cast<int>(i)) {
        Hwnd h = z[i];
        z.erase(z.begin() + i);
        z.insert(z.begin() + oi, h);  // oi shifted down by one: directly above the owner
        moved = true;
        break;
      }
    }
    if (!moved) break;
  }
  MarkLayoutDirty();
}

void RaiseInZ(Hwnd h) {
  Window* w = Find(h);
  if (!w) return;
  // Children have no place in the global order; their parent's list is their z-order, with the
  // last entry on top.
  if (w->parent) {
    Window* p = Find(w->parent);
    if (!p) return;
    std::erase(p->children, h);
    p->children.push_back(h);
    MarkLayoutDirty();
    return;
  }
  auto& z = S().zorder;
  std::erase(z, h);
  z.push_back(h);
  // Owned windows come along, keeping their order.
  std::vector<Hwnd> owned;
  // Collects every window with h somewhere up its owner chain. They are moved in a second loop,
  // because moving them here would change the list being walked.
  for (Hwnd o : z) {
    Window* ow = Find(o);
    Hwnd p = ow->owner;
    int guard = 0;
    while (p && p != h && guard++ < 64) p = Find(p) ? Find(p)->owner : 0;
    if (p == h && o != h) owned.push_back(o);
  }
  for (Hwnd o : owned) {
    std::erase(z, o);
    z.push_back(o);
  }
  // The bands have the last word: a plain window just raised still ends up below the topmost ones.
  Normalize();
}

bool Usable(Hwnd h) {
  Window* w = Find(h);
  // Conditions for taking over the activation. A window being destroyed is still found by its
  // handle, hence the separate test.
  return w && w->visible && !w->iconic && !w->destroying && IsWindowEnabled(h);
}

void ActivateOther(Hwnd leaving) {
  Window* w = Find(leaving);
  Hwnd owner = w ? w->owner : 0;
  Hwnd next = 0;
  // The owner comes first, as when a dialog closes over its main window; otherwise the highest
  // usable window in the z-order is taken.
  if (owner && Usable(owner)) next = owner;
  if (!next) {
    auto& z = S().zorder;
    for (auto it = z.rbegin(); it != z.rend(); ++it) {
      if (*it != leaving && Usable(*it)) {
        next = *it;
        break;
      }
    }
  }
  // Nothing happens unless the leaving window is the active one, so the callers may name any
  // window.
  if (S().active == leaving) {
    if (next) {
      SetActiveWindow(next);
    } else {
      Hwnd old = S().active;
      S().active = 0;
      // With no successor the old window still learns that it is inactive, except while it is
      // being destroyed.
      if (Find(old) && !Find(old)->destroying) SendMessage(old, kWmActivate, kWaInactive, 0);
      if (Find(old)) PaintNonClient(*Find(old));
    }
  }
}

bool FocusWithin(Hwnd focus, Hwnd top) {
  Hwnd h = focus;
  // Climbs from the focus through its parents, so top itself counts as well. A focus of 0 ends the
  // loop at once and gives false.
  while (Window* w = Find(h)) {
    if (h == top) return true;
    h = w->parent;
  }
  return false;
}

// Set by SetFocus() while it activates another top-level window, so that ActivateInternal() does
// not give the focus to that window just before SetFocus() places it elsewhere.
bool gSettingFocus = false;

// Makes the top-level window of h active and returns the one that was active before. The state and
// z-order change first and the messages follow, so handlers already see the new active window.
// Passing 0 leaves no window active.
Hwnd ActivateInternal(Hwnd h, unsigned kind) {
  h = GetTopLevel(h);
  State& s = S();
  Hwnd old = s.active;
  if (h == old) return old;
  if (h && !Find(h)) return 0;
  s.active = h;
  if (h) RaiseInZ(h);
  if (Find(old)) {
    SendMessage(old, kWmActivate, kWaInactive, static_cast<Lparam>(h));
    if (Find(old)) PaintNonClient(*Find(old));
  }
  if (h && Find(h)) {
    // The deactivation handler ran in between and may have destroyed h, so it is looked up again
    // here. The high part of the parameter tells whether the window is minimised.
    SendMessage(h, kWmActivate, MakeWparam(kind, Find(h) && Find(h)->iconic ? 1 : 0), static_cast<Lparam>(old));
    if (Find(h)) PaintNonClient(*Find(h));
    // A window that did not place the focus itself gets it.
    if (!gSettingFocus && s.active == h && !FocusWithin(s.focus, h)) SetFocus(h);
  }
  return old;
}

}  // namespace

Hwnd ActivateByClick(Hwnd h) { return ActivateInternal(h, kWaClickActive); }

void ResetState() {
  State& s = S();
  // Windows go first, so that nothing of theirs refers to the backend.
  s.windows.clear();
  s.zorder.clear();
  if (s.desktop) cairo_surface_destroy(s.desktop);
  s.desktop = nullptr;
  // Taken out of the old state so that it outlives it; it is released last, when the new state is
  // already in place.
  std::unique_ptr<Backend> backend = std::move(s.backend);
  // The menu bar hooks survive a reset, so they need not be registered again.
  MenuBarHooks hooks = s.menuHooks;
  delete gState;
  gState = new State();
  gState->menuHooks = hooks;
  backend.reset();
}

// ---- non-client painting ----

namespace {

// Parts of one scroll bar in window coordinates. The thumb stays empty when the bar is too short
// for it.
struct BarGeom {
  Rect bar, arrow1, arrow2, thumb;
  int trackStart = 0;  // first pixel the thumb may occupy (along the bar)
  int trackLen = 0;    // pixels the thumb can move
  bool vertical = true;
};

BarGeom Geometry(const Window& w, int bar) {
  BarGeom g;
  Rect c = ClientRectInWindow(w);
  g.vertical = bar == kSbVert;
  const ScrollBarState& sb = g.vertical ? w.vbar : w.hbar;
  if (g.vertical) {
    g.bar = {c.right, c.top, c.right + kScrollBarSize, c.bottom};
    int len = g.bar.Height();
    // On a bar shorter than two arrows they share its length, each taking half.
    int a = std::min(kScrollBarSize, len / 2);
    g.arrow1 = {g.bar.left, g.bar.top, g.bar.right, g.bar.top + a};
    g.arrow2 = {g.bar.left, g.bar.bottom - a, g.bar.right, g.bar.bottom};
    g.trackStart = g.bar.top + a;
    // Negative when arrows and thumb do not fit. With a bar size of 16 and a length of 132, the
    // arrows are 16 each and 132 - 32 - 16 leaves 84 pixels of travel.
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
  if (g.trackLen >= 0) {
    int range = sb.maxPos - sb.minPos;
    // Scales the position to the travel: 50 in a range of 0 to 100 with 84 pixels gives an offset
    // of 42. The product is formed in 64 bits, as range and travel together can exceed an int. An
    // empty or reversed range puts the thumb at the start.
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

void Bevel(Dc& dc, const Rect& r, bool pressed = false) {
  dc.FillRect(r, kFace);
  // The edges overlap at the corners and the later fills win, so in the raised state the top right
  // and bottom left pixels are dark.
  dc.FillRect({r.left, r.top, r.right, r.top + 1}, pressed ? kShadow : kLight);
  dc.FillRect({r.left, r.top, r.left + 1, r.bottom}, pressed ? kShadow : kLight);
  dc.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, pressed ? kLight : kDark);
  dc.FillRect({r.right - 1, r.top, r.right, r.bottom}, pressed ? kLight : kDark);
}

void Arrow(Dc& dc, const Rect& r, int dir, bool enabled) {
  // dir: 0 up, 1 down, 2 left, 3 right
  Bevel(dc, r);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  ColorRef c = enabled ? Rgb(0, 0, 0) : kShadow;
  // Four strips, 1, 3, 5 and 7 pixels wide, form the triangle. For an upward arrow they run from
  // cy - 2 at the tip to cy + 1 at the base.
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

// Gives an empty rectangle for a button the style lacks. With the caption ending at 200, close
// spans 182 to 198, maximise 164 to 180 and minimise 148 to 164; without maximise, minimise takes
// 164 to 180.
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

bool HasCaptionButtons(const Window& w) { return HasCaption(w.style) && (w.style & kWsSysMenu) && !(w.style & kWsChild); }

}  // namespace

// Draws frame, caption, menu bar and scroll bars into the window's own surface and leaves the
// client area alone. The colours depend on which window is active, so a change of activation calls
// this for both windows involved.
void PaintNonClient(Window& w) {
  // There is no context until BuildSurface() has run for the first time.
  if (!w.ncDc) return;
  Dc& dc = *w.ncDc;
  int W = w.rect.Width(), H = w.rect.Height();
  int f = FrameWidth(w.style);
  bool active = S().active == w.id;
  if (f > 0) {
    // The thin border is black; wider frames take the face colour and get a dark outline below.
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
      // Looks for the leftmost button that exists, minimise before maximise before close, so that
      // a long title is cut off in front of it.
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
      // Each of the six rows adds a two-pixel dash to both diagonals. In a button from 182 to 198
      // they start at 187 and 191 and meet at 189 in the third row.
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
    // Filled first, so the bar is blank rather than stale when no hook is set.
    dc.FillRect(bar, kFace);
    if (S().menuHooks.paint) S().menuHooks.paint(w.id, dc, bar);
  }
  bool v = (w.style & kWsVScroll) && w.vbar.shown;
  bool h = (w.style & kWsHScroll) && w.hbar.shown;
  for (int bar : {kSbVert, kSbHorz}) {
    if (bar == kSbVert ? !v : !h) continue;
    BarGeom g = Geometry(w, bar);
    const ScrollBarState& sb = bar == kSbVert ? w.vbar : w.hbar;
    // A bar with just one of its arrows disabled is still drawn as enabled; only kEsbDisableBoth
    // greys it and removes the thumb.
    bool enabled = sb.arrows != kEsbDisableBoth;
    dc.FillRect(g.bar, Rgb(224, 224, 224));
    Arrow(dc, g.arrow1, g.vertical ? 0 : 2, enabled);
    Arrow(dc, g.arrow2, g.vertical ? 1 : 3, enabled);
    if (!g.thumb.Empty() && enabled && sb.maxPos > sb.minPos) Bevel(dc, g.thumb);
  }
  // The square between the two bars belongs to neither of them and would otherwise keep old
  // pixels.
  if (v && h) {
    Rect c = ClientRectInWindow(w);
    dc.FillRect({c.right, c.bottom, c.right + kScrollBarSize, c.bottom + kScrollBarSize}, kFace);
  }
  MarkLayoutDirty();
}

// The tests run from the inside out: client area, scroll bars, menu bar, caption, then the sizing
// frame. What none of them claims inside the window counts as border.
int NcHitTest(const Window& w, Point desktop) {
  Rect wr = WindowRectDesktop(w);
  if (!wr.Contains(desktop)) return kHtNowhere;
  // From here on the point is relative to the window's corner, as the rectangles it is compared
  // with are.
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
  // A maximised window has no sizing edges; its frame falls through to the plain border.
  if ((w.style & kWsThickFrame) && !w.zoomed) {
    int W = w.rect.Width(), H = w.rect.Height(), k = 8;
    bool left = p.x < kThickFrameWidth, right = p.x >= W - kThickFrameWidth;
    bool top = p.y < kThickFrameWidth, bottom = p.y >= H - kThickFrameWidth;
    // Corners reach 8 pixels along each edge, so on the top edge an x from 0 to 7 gives the top
    // left corner. They are tested before the plain edges, which would otherwise claim these
    // points.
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

// The inverse of the thumb placement in Geometry(): turns the pixel where the thumb starts into a
// scroll position.
int ThumbPosFrom(const Window& w, int bar, int pixel) {
  BarGeom g = Geometry(w, bar);
  const ScrollBarState& sb = bar == kSbVert ? w.vbar : w.hbar;
  int range = sb.maxPos - sb.minPos;
  if (g.trackLen <= 0 || range <= 0) return sb.minPos;
  int off = std::clamp(pixel - g.trackStart, 0, g.trackLen);
  // Adding half the travel rounds to the nearest position. With 84 pixels for 0 to 100, an offset
  // of 43 gives (4300 + 42) / 84 = 51.
  return sb.minPos + static_cast<int>((static_cast<long long>(off) * range + g.trackLen / 2) / g.trackLen);
}

}  // namespace

// Handles a press on a non-client part and notes what TrackMouse() needs to follow it. Coordinates
// and rectangle at the press are kept, because moves are computed from them.
void StartTrack(Window& w, int hit, Point desktop) {
  State& s = S();
  s.track = State::Track{};
  s.track.hwnd = w.id;
  s.track.start = desktop;
  s.track.startRect = w.rect;
  Hwnd h = w.id;
  switch (hit) {
    case kHtCaption:
      if (w.zoomed) return;
      // Stored before the message goes out: if its handler destroys the window, DestroyWindow()
      // can clear the kind again.
      s.track.kind = kHtCaption;
      SendMessage(h, kWmEnterSizeMove, 0, 0);
      return;
    case kHtLeft: case kHtRight: case kHtTop: case kHtBottom:
    case kHtTopLeft: case kHtTopRight: case kHtBottomLeft: case kHtBottomRight:
      s.track.kind = hit;
      SendMessage(h, kWmEnterSizeMove, 0, 0);
      return;
    case kHtClose: case kHtMinButton: case kHtMaxButton:
      // Nothing is sent yet; a caption button acts on release, once TrackMouse() has checked where
      // the pointer is.
      s.track.kind = hit;
      return;
    case kHtMenu:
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
        // Two private kinds are used for scroll bars: 100 for an arrow or page press, which only
        // awaits its release, and 101 for dragging the thumb.
        s.track.kind = 100;
        SendMessage(h, msg, kSbLineUp, 0);
      } else if (g.arrow2.Contains(p)) {
        s.track.kind = 100;
        SendMessage(h, msg, kSbLineDown, 0);
      } else if (!g.thumb.Empty() && g.thumb.Contains(p) && sb.maxPos > sb.minPos) {
        s.track.kind = 101;
        // Remembers where the thumb was grabbed, so it does not jump to the pointer. A press at 60
        // on a thumb starting at 55 keeps an offset of 5.
        s.track.thumbOffset = along - thumbStart;
        s.track.lastPos = sb.pos;
      } else {
        s.track.kind = 100;
        // A press on the track pages towards the pointer, depending on which side of the thumb it
        // fell.
        SendMessage(h, msg, along < thumbStart ? kSbPageUp : kSbPageDown, 0);
      }
      return;
    }
    default:
      return;
  }
}

// Follows a press begun by StartTrack() and returns true if the event was used up by it. Kind 0
// means that nothing is being tracked.
bool TrackMouse(const InputEvent& ev) {
  State& s = S();
  if (s.track.kind == 0) return false;
  if (ev.kind != InputEvent::Kind::kMouseMove && ev.kind != InputEvent::Kind::kButtonUp &&
      ev.kind != InputEvent::Kind::kButtonDown)
    return false;
  Window* w = Find(s.track.hwnd);
  // The window vanished during the drag, so tracking ends and the event is left to others.
  if (!w) {
    s.track.kind = 0;
    return false;
  }
  Hwnd h = w->id;
  bool up = ev.kind == InputEvent::Kind::kButtonUp && ev.button == 1;
  int dx = ev.pos.x - s.track.start.x, dy = ev.pos.y - s.track.start.y;
  int kind = s.track.kind;
  if (kind == kHtCaption) {
    // Measured from the rectangle at the press, not from the last position, so errors do not build
    // up over many moves.
    Rect r = OffsetRect(s.track.startRect, dx, dy);
    SetWindowPos(h, 0, r.left, r.top, 0, 0, kSwpNoSize | kSwpNoZOrder | kSwpNoActivate);
  } else if (kind >= kHtLeft && kind <= kHtBottomRight) {
    Rect r = s.track.startRect;
    // The opposite edge stays fixed and the moving one stops at the minimum size. With a minimum
    // width of 100 and a window from 50 to 250, dx = 180 asks for 230 but left stops at 150.
    if (kind == kHtLeft || kind == kHtTopLeft || kind == kHtBottomLeft) r.left = std::min(r.left + dx, r.right - kMinTrackWidth);
    if (kind == kHtRight || kind == kHtTopRight || kind == kHtBottomRight) r.right = std::max(r.right + dx, r.left + kMinTrackWidth);
    if (kind == kHtTop || kind == kHtTopLeft || kind == kHtTopRight) r.top = std::min(r.top + dy, r.bottom - kMinTrackHeight);
    if (kind == kHtBottom || kind == kHtBottomLeft || kind == kHtBottomRight) r.bottom = std::max(r.bottom + dy, r.top + kMinTrackHeight);
    SetWindowPos(h, 0, r.left, r.top, r.Width(), r.Height(), kSwpNoZOrder | kSwpNoActivate);
  } else if (kind == 101) {
    uint32_t msg = s.track.bar == kSbVert ? kWmVScroll : kWmHScroll;
    Rect wr = WindowRectDesktop(*w);
    int along = s.track.bar == kSbVert ? ev.pos.y - wr.top : ev.pos.x - wr.left;
    // Taking off the grab offset turns the pointer position back into the pixel where the thumb
    // starts.
    int pos = ThumbPosFrom(*w, s.track.bar, along - s.track.thumbOffset);
    if (up) {
      // Tracking ends before the messages are sent, so mouse events arriving while a handler runs
      // no longer move the thumb.
      s.track.kind = 0;
      SendMessage(h, msg, MakeWparam(kSbThumbPosition, pos), 0);
      if (Find(h)) SendMessage(h, msg, kSbEndScroll, 0);
      return true;
    }
    // Several pixels can map to the same position; only a change is reported.
    if (pos != s.track.lastPos) {
      s.track.lastPos = pos;
      SendMessage(h, msg, MakeWparam(kSbThumbTrack, pos), 0);
    }
    return true;
  }
  if (up) {
    s.track.kind = 0;
    // The range test relies on the eight edge and corner codes lying together from kHtLeft to
    // kHtBottomRight.
    if (kind == kHtCaption || (kind >= kHtLeft && kind <= kHtBottomRight)) {
      SendMessage(h, kWmExitSizeMove, 0, 0);
    } else if (kind == 100) {
      SendMessage(h, s.track.bar == kSbVert ? kWmVScroll : kWmHScroll, kSbEndScroll, 0);
    } else if (kind == kHtClose || kind == kHtMinButton || kind == kHtMaxButton) {
      // Letting go anywhere but on the pressed button cancels it. For these kinds no message has
      // been sent so far, so w is still valid here.
      if (NcHitTest(*w, ev.pos) == kind) {
        // The middle button has two meanings: it restores a maximised window and maximises any
        // other.
        Wparam cmd = kind == kHtClose ? kScClose : kind == kHtMinButton ? kScMinimize : (w->zoomed ? kScRestore : kScMaximize);
        SendMessage(h, kWmSysCommand, cmd, MakeLparam(ev.pos.x, ev.pos.y));
      }
    }
  }
  return true;
}

// ---- composition ----

namespace {

// Draws a window and then its children in list order, so later children cover earlier ones. A
// hidden or minimised window takes its whole subtree with it.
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
  // Children are clipped to the part of this client area that is itself visible, so the clip
  // narrows with each level and no child paints over its parent's frame.
  Rect clientDesk = IntersectRects(OffsetRect(c, wr.left, wr.top), vis);
  for (Hwnd ch : w.children) {
    if (Window* cw = Find(ch)) PaintTree(cr, *cw, clientDesk);
  }
}

}  // namespace

// Slots fill rows from the left, starting at the bottom of the screen. On 1280 by 800 there are 7
// per row, so slot 8 is row 1, column 1 and gives {168,744,328,768}.
Rect IconRect(int slot) {
  constexpr int kW = 160, kH = 24, kGap = 4;
  // At least one per row, as a very narrow screen would otherwise lead to a division by zero.
  int perRow = std::max(1, (ScreenWidth() - kGap) / (kW + kGap));
  int row = slot / perRow, col = slot % perRow;
  int left = kGap + col * (kW + kGap);
  int bottom = ScreenHeight() - kGap - row * (kH + kGap);
  return {left, bottom - kH, left + kW, bottom};
}

namespace {
// The position in this list is the slot number. IconAt() and ComposeDesktop() both use it, so a
// click finds the icon that was drawn there.
std::vector<Hwnd> IconWindows() {
  std::vector<Hwnd> out;
  for (Hwnd h : S().zorder) {
    Window* w = Find(h);
    if (w && w->visible && w->iconic && !w->destroying) out.push_back(h);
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
  // The handles are collected first, since SetWindowPos() sends messages whose handlers may
  // reorder or destroy windows.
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
    // SetWindowPos() clears the flag when it is given a size, so it is set again if the window
    // still exists. The restore rectangle is left as it was.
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
    s.layoutDirty = true;
  }
  // Nothing was drawn and no layout changed since the last composition, so the old picture still
  // holds.
  if (!s.layoutDirty && s.composedGeneration == DrawGeneration()) return;
  cairo_t* cr = cairo_create(s.desktop);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, 0, 128 / 255.0, 128 / 255.0);
  cairo_paint(cr);
  // The list runs from bottom to top, so each window covers those before it.
  for (Hwnd h : s.zorder) {
    if (Window* w = Find(h)) {
      cairo_surface_flush(w->surface);
      PaintTree(cr, *w, {0, 0, W, H});
    }
  }
  cairo_destroy(cr);
  std::vector<Hwnd> icons = IconWindows();
  if (!icons.empty()) {
    // Icons are drawn after all windows and therefore lie on top of them.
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
  // Read at the very end, so that drawing counted up to this point is taken as composed.
  s.composedGeneration = DrawGeneration();
}

bool AnyInvalidWindow(Hwnd filter, Hwnd* found) {
  State& s = S();
  // Top of the z-order first; a window's children after the window.
  std::vector<Hwnd> stack(s.zorder.begin(), s.zorder.end());
  std::vector<Hwnd> order;
  for (auto it = s.zorder.rbegin(); it != s.zorder.rend(); ++it) {
    // An explicit stack replaces recursion. Children are pushed in reverse, so the first child is
    // taken off first and its own children follow before its siblings.
    std::vector<Hwnd> todo{*it};
    while (!todo.empty()) {
      Hwnd h = todo.back();
      todo.pop_back();
      Window* w = Find(h);
      if (!w) continue;
      order.push_back(h);
      for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) todo.push_back(*c);
    }
  }
  for (Hwnd h : order) {
    Window* w = Find(h);
    // The filter accepts exactly this window, not its children.
    if (filter && h != filter) continue;
    if (!w->update.Empty() && IsWindowVisible(h) && !w->iconic) {
      *found = h;
      return true;
    }
  }
  return false;
}

}  // namespace detail

using namespace detail;

// ---- public: creation and identity ----

Hwnd CreateWindow(const CreateParams& p) {
  State& s = S();
  auto w = std::make_unique<Window>();
  Hwnd h = s.nextId++;
  w->id = h;
  w->className = p.className;
  w->title = p.title;
  w->templateName = p.templateName;
  // The visible bit is kept apart: the window starts hidden and ShowWindow() at the end shows it,
  // with its messages and activation.
  w->style = p.style & ~kWsVisible;
  w->classStyle = p.classStyle;
  // An owner is raised to its top-level window, and a child has no owner at all, only a parent.
  w->owner = (p.style & kWsChild) ? 0 : GetTopLevel(p.owner);
  w->parent = (p.style & kWsChild) ? p.parent : 0;
  // Fails before the window is registered, so there is nothing to undo.
  if ((p.style & kWsChild) && !Find(p.parent)) return 0;
  w->ctrlId = p.id;
  w->proc = p.proc;
  w->dialog = p.dialog;
  w->background = p.background;
  w->rect = p.rect;
  w->disableCount = (p.style & kWsDisabled) ? 1 : 0;
  // The map takes over the unique_ptr, but the window itself does not move, so this pointer stays
  // good.
  Window* raw = w.get();
  s.windows.emplace(h, std::move(w));
  // The surface and contexts must exist before kWmCreate is sent, because its handler may already
  // ask for a context.
  BuildSurface(*raw);
  raw->update = GetClientRect(h);
  raw->erase = true;
  if (raw->parent) {
    Find(raw->parent)->children.push_back(h);
  } else {
    s.zorder.push_back(h);
    Normalize();
  }
  PaintNonClient(*raw);
  // A handler refuses the creation by returning -1; it may also destroy the window itself, which
  // the next check catches.
  if (SendMessage(h, kWmCreate, 0, 0) == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (!Find(h)) return 0;
  if (p.style & kWsVisible) ShowWindow(h, kSwShow);
  return h;
}

bool DestroyWindow(Hwnd h) {
  Window* w = Find(h);
  // The flag stops a second call from a handler while the first is still at work.
  if (!w || w->destroying) return false;
  State& s = S();
  w->destroying = true;
  // Owned windows and children go first.
  std::vector<Hwnd> owned;
  // Collected before anything is destroyed, as each call erases from the map being walked.
  for (auto& [id, other] : s.windows) {
    if (other->owner == h && !other->destroying) owned.push_back(id);
  }
  for (Hwnd o : owned) DestroyWindow(o);
  // A copy is needed, because each child removes itself from its parent's list.
  std::vector<Hwnd> kids = Find(h) ? Find(h)->children : std::vector<Hwnd>{};
  for (Hwnd c : kids) DestroyWindow(c);
  w = Find(h);
  if (!w) return true;
  bool wasVisible = w->visible;
  w->visible = false;
  // Capture, tracking, focus and activation leave the window before its last message, so none of
  // them points to a dead handle later.
  if (s.capture == h) s.capture = 0;
  if (s.track.hwnd == h) s.track.kind = 0;
  if (FocusWithin(s.focus, h)) s.focus = 0;
  if (s.active == h) ActivateOther(h);
  if (s.active == h) s.active = 0;
  // The window is still registered while the handler runs, so its data and title can be read,
  // though IsWindow() already says no.
  SendMessage(h, kWmDestroy, 0, 0);
  w = Find(h);
  if (!w) return true;
  if (w->parent) {
    if (Window* p = Find(w->parent)) {
      std::erase(p->children, h);
      if (wasVisible) {
        Rect r = w->rect;
        // The window's rectangle is in the parent's client coordinates, so it names just the area
        // that is uncovered.
        InvalidateRect(w->parent, &r, true);
      }
    }
  }
  std::erase(s.zorder, h);
  // Queued messages for the window are dropped, so none is delivered to a handle that no longer
  // exists.
  std::erase_if(s.posted, [h](const Msg& m) { return m.hwnd == h; });
  std::erase(s.opened, h);
  if (s.lastClickWnd == h) s.lastClickValid = false;
  s.windows.erase(h);
  MarkLayoutDirty();
  return true;
}

bool IsWindow(Hwnd h) {
  Window* w = Find(h);
  // False as soon as destruction has begun, although Find() still returns the window until the
  // end.
  return w && !w->destroying;
}

void SetWindowProc(Hwnd h, WindowProc proc) {
  if (Window* w = Find(h)) w->proc = std::move(proc);
}
WindowProc GetWindowProc(Hwnd h) {
  Window* w = Find(h);
  return w ? w->proc : WindowProc{};
}
void SetWindowData(Hwnd h, void* data) {
  if (Window* w = Find(h)) w->data = data;
}
void* GetWindowData(Hwnd h) {
  Window* w = Find(h);
  return w ? w->data : nullptr;
}
uint32_t GetWindowStyle(Hwnd h) {
  Window* w = Find(h);
  if (!w) return 0;
  uint32_t st = w->style;
  // Visible, disabled, minimised and maximised live in their own fields; the bits are put together
  // here on request.
  if (w->visible) st |= kWsVisible;
  if (w->disableCount > 0) st |= kWsDisabled;
  if (w->iconic) st |= kWsMinimize;
  if (w->zoomed) st |= kWsMaximize;
  return st;
}
void SetWindowStyle(Hwnd h, uint32_t style) {
  Window* w = Find(h);
  if (!w) return;
  // The state bits are stripped, so a new style cannot show, disable or maximise a window.
  w->style = style & ~(kWsVisible | kWsDisabled | kWsMinimize | kWsMaximize);
  // Frame, caption or scroll bars may differ now, which shifts the client area inside the surface.
  BuildSurface(*w);
  PaintNonClient(*w);
  InvalidateRect(h, nullptr, true);
}
std::string GetClassName(Hwnd h) {
  Window* w = Find(h);
  return w ? w->className : std::string();
}
std::string GetTemplateName(Hwnd h) {
  Window* w = Find(h);
  return w ? w->templateName : std::string();
}
void SetTemplateName(Hwnd h, std::string_view name) {
  if (Window* w = Find(h)) w->templateName = std::string(name);
}
bool IsDialogWindow(Hwnd h) {
  Window* w = Find(h);
  return w && w->dialog;
}
int GetDlgCtrlId(Hwnd h) {
  Window* w = Find(h);
  return w ? w->ctrlId : 0;
}
Hwnd GetDlgItem(Hwnd parent, int id) {
  Window* p = Find(parent);
  if (!p) return 0;
  // Only direct children are searched, and the first one with the id wins.
  for (Hwnd c : p->children) {
    if (Find(c) && Find(c)->ctrlId == id) return c;
  }
  return 0;
}
Hwnd GetParent(Hwnd h) {
  Window* w = Find(h);
  return w ? w->parent : 0;
}
Hwnd GetOwner(Hwnd h) {
  Window* w = Find(h);
  return w ? w->owner : 0;
}
Hwnd GetTopLevel(Hwnd h) {
  Window* w = Find(h);
  int guard = 0;
  // Follows parents, not owners: a dialog owned by another window is its own top level. An unknown
  // handle gives 0.
  while (w && w->parent && guard++ < 64) {
    h = w->parent;
    w = Find(h);
  }
  return w ? h : 0;
}
std::vector<Hwnd> GetChildren(Hwnd h) {
  Window* w = Find(h);
  return w ? w->children : std::vector<Hwnd>{};
}
Hwnd FindWindow(std::string_view className, std::string_view title) {
  auto& z = S().zorder;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    Window* w = Find(*it);
    // An empty class name or title matches any window. The search goes from the top down and
    // covers top-level windows only.
    if (w && !w->destroying && (className.empty() || w->className == className) && (title.empty() || w->title == title))
      return *it;
  }
  return 0;
}

bool SetWindowText(Hwnd h, std::string_view text) {
  if (!Find(h)) return false;
  // A string_view need not end in a zero, so the text is copied. The copy lasts until the send
  // returns. The title is not set here but left to the handling of kWmSetText.
  std::string copy(text);
  SendMessage(h, kWmSetText, 0, reinterpret_cast<Lparam>(copy.c_str()));
  return true;
}

std::string GetWindowText(Hwnd h) {
  Window* w = Find(h);
  return w ? w->title : std::string();
}

// ---- showing, placing and z-order ----

namespace {

void SendSize(Hwnd h) {
  Window* w = Find(h);
  if (!w) return;
  Rect c = ClientRectInWindow(*w);
  Wparam kind = w->iconic ? kSizeMinimized : w->zoomed ? kSizeMaximized : kSizeRestored;
  // A minimised window reports size 0 whatever its client area is.
  Lparam lp = w->iconic ? 0 : MakeLparam(c.Width(), c.Height());
  SendMessage(h, kWmSize, kind, lp);
}

// The common path for moving and sizing. An unchanged rectangle ends it without repainting or
// messages; with notify false the caller sends the size itself.
void ApplyRect(Hwnd h, Rect r, bool redraw, bool notify) {
  Window* w = Find(h);
  if (!w) return;
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  bool sized = r.Width() != w->rect.Width() || r.Height() != w->rect.Height();
  if (!moved && !sized) return;
  Rect oldRect = w->rect;
  // Set before BuildSurface(), which takes the new size from it.
  w->rect = r;
  if (sized) {
    BuildSurface(*w);
    PaintNonClient(*w);
    w->update = UnionRects(w->update, GetClientRect(h));
    if (!redraw) w->update = IntersectRects(w->update, GetClientRect(h));
    w->erase = true;
  }
  if (w->parent && w->visible) {
    // The place the window leaves must be painted again by its parent.
    InvalidateRect(w->parent, &oldRect, true);
  }
  MarkLayoutDirty();
  if (!notify) return;
  if (moved) {
    // Reports the client corner, for a child relative to the parent's client area and for a
    // top-level window on the desktop.
    Point o = w->parent ? Point{r.left + ClientRectInWindow(*w).left, r.top + ClientRectInWindow(*w).top}
                        : ClientOriginDesktop(*w);
    SendMessage(h, kWmMove, 0, MakeLparam(o.x, o.y));
  }
  if (sized && Find(h)) SendSize(h);
}

}  // namespace

// Returns whether the window was visible before the call, not whether the call worked. After each
// message the window is looked up again.
bool ShowWindow(Hwnd h, int cmd) {
  Window* w = Find(h);
  if (!w) return false;
  State& s = S();
  bool wasVisible = w->visible;
  bool topLevel = w->parent == 0;
  switch (cmd) {
    case kSwHide:
      if (!w->visible) return false;
      w->visible = false;
      SendMessage(h, kWmShowWindow, 0, 0);
      if (!Find(h)) return true;
      // The focus may not stay in a hidden window: from a hidden child it goes to the top-level
      // window, and with a hidden top-level window it is cleared.
      if (FocusWithin(s.focus, h)) {
        if (topLevel) {
          s.focus = 0;
        } else {
          SetFocus(GetTopLevel(h));
        }
      }
      if (topLevel && s.active == h) ActivateOther(h);
      if (w->parent) {
        Rect r = w->rect;
        InvalidateRect(w->parent, &r, true);
      }
      MarkLayoutDirty();
      return wasVisible;
    case kSwMinimize:
    case kSwShowMinimized: {
      bool wasIconic = w->iconic;
      // A minimised window counts as visible; the iconic flag alone turns it into an icon on the
      // desktop.
      w->visible = true;
      w->iconic = true;
      MarkLayoutDirty();
      if (!wasIconic) SendSize(h);
      if (Find(h) && topLevel && s.active == h) ActivateOther(h);
      return wasVisible;
    }
    case kSwShowMaximized: {
      bool wasIconic = w->iconic;
      w->iconic = false;
      w->visible = true;
      if (!w->zoomed) {
        // Saved only on the change to maximised, so maximising twice does not replace the restore
        // rectangle with the full-screen one.
        w->restoreRect = w->rect;
        w->zoomed = true;
        Rect full = topLevel ? Rect{0, 0, ScreenWidth(), ScreenHeight()} : GetClientRect(w->parent);
        // ApplyRect() does nothing if the window already has this size, so the size message is
        // sent separately and reports the new state in that case too.
        ApplyRect(h, full, true, false);
        if (Find(h)) SendSize(h);
      } else if (wasIconic) {
        SendSize(h);
      }
      break;
    }
    case kSwRestore:
    case kSwShowNormal: {
      bool wasIconic = w->iconic;
      w->visible = true;
      w->iconic = false;
      // A window minimised while maximised comes back maximised; a second restore then returns it
      // to its saved rectangle.
      if (w->zoomed && !wasIconic) {
        w->zoomed = false;
        ApplyRect(h, w->restoreRect, true, false);
        if (Find(h)) SendSize(h);
      } else if (wasIconic) {
        SendSize(h);
      }
      break;
    }
    default:  // kSwShow, kSwShowNoActivate, kSwShowNa
      w->visible = true;
      break;
  }
  w = Find(h);
  if (!w) return wasVisible;
  MarkLayoutDirty();
  if (!wasVisible) {
    SendMessage(h, kWmShowWindow, 1, 0);
    w = Find(h);
    if (!w) return wasVisible;
    if (w->parent) InvalidateRect(h, nullptr, true);
  }
  // Each top-level window enters the opened list once, at its first showing.
  if (w && !w->shownOnce && topLevel) {
    w->shownOnce = true;
    s.opened.push_back(h);
  }
  bool activate = topLevel && cmd != kSwShowNoActivate && cmd != kSwShowNa;
  if (activate) {
    if (s.active != h) SetActiveWindow(h);
    else RaiseInZ(h);
  } else if (topLevel && !wasVisible) {
    RaiseInZ(h);
  }
  return wasVisible;
}

bool IsWindowVisible(Hwnd h) {
  Window* w = Find(h);
  int guard = 0;
  while (w && guard++ < 64) {
    // A single hidden parent hides the window, whatever its own flag says. Being minimised is not
    // considered here.
    if (!w->visible || w->destroying) return false;
    if (!w->parent) return true;
    w = Find(w->parent);
  }
  return false;
}

bool IsIconic(Hwnd h) {
  Window* w = Find(h);
  return w && w->iconic;
}

bool IsZoomed(Hwnd h) {
  Window* w = Find(h);
  return w && w->zoomed;
}

bool SetWindowPos(Hwnd h, Hwnd after, int x, int y, int cx, int cy, unsigned flags) {
  Window* w = Find(h);
  if (!w) return false;
  Rect r = w->rect;
  if (!(flags & kSwpNoMove)) r = OffsetRect(r, x - r.left, y - r.top);
  if (!(flags & kSwpNoSize)) {
    // Negative sizes are taken as zero.
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  if (!(flags & (kSwpNoMove | kSwpNoSize)) || !(flags & kSwpNoMove) || !(flags & kSwpNoSize)) {
    // An explicit size ends the maximised state; FollowDesktopSize() has to set it again for that
    // reason.
    if (w->zoomed && !(flags & kSwpNoSize)) w->zoomed = false;
    ApplyRect(h, r, !(flags & kSwpNoRedraw), true);
  }
  w = Find(h);
  if (!w) return true;
  if (!(flags & kSwpNoZOrder)) {
    if (w->parent) {
      Window* p = Find(w->parent);
      std::erase(p->children, h);
      if (after == kHwndBottom) p->children.insert(p->children.begin(), h);
      else if (after == kHwndTop || after == kHwndTopmost || after == kHwndNoTopmost) p->children.push_back(h);
      else {
        // The window goes directly below after: with children [1,2,3], moving 1 behind 3 leaves
        // [2,3], finds index 1 and gives [2,1,3].
        int i = IndexIn(p->children, after);
        if (i < 0) p->children.push_back(h);
        else p->children.insert(p->children.begin() + i, h);
      }
      MarkLayoutDirty();
    } else {
      auto& z = S().zorder;
      if (after == kHwndTopmost) {
        w->topmost = true;
        RaiseInZ(h);
      } else if (after == kHwndNoTopmost) {
        w->topmost = false;
        RaiseInZ(h);
      } else if (after == kHwndBottom) {
        std::erase(z, h);
        z.insert(z.begin(), h);
        // Placing at the bottom holds only within the window's band and above its owner.
        Normalize();
      } else if (after == kHwndTop) {
        RaiseInZ(h);
      } else if (Find(after) && after != h) {
        std::erase(z, h);
        int i = IndexIn(z, after);
        z.insert(z.begin() + std::max(0, i), h);
        Normalize();
      }
    }
  }
  if (flags & kSwpShowWindow) ShowWindow(h, (flags & kSwpNoActivate) ? kSwShowNa : kSwShow);
  if (flags & kSwpHideWindow) ShowWindow(h, kSwHide);
  w = Find(h);
  // kSwpNoZOrder also prevents activation, so moving or sizing with it leaves the active window
  // alone. Children are never activated here.
  if (w && !w->parent && !(flags & kSwpNoActivate) && !(flags & kSwpNoZOrder) && w->visible && !w->iconic &&
      after != kHwndBottom && IsWindowEnabled(h)) {
    ActivateInternal(h, kWaActive);
  }
  return true;
}

bool MoveWindow(Hwnd h, int x, int y, int cx, int cy, bool repaint) {
  return SetWindowPos(h, 0, x, y, cx, cy, kSwpNoZOrder | kSwpNoActivate | (repaint ? 0 : kSwpNoRedraw));
}

// Without kSwpNoActivate this also activates a top-level window that is visible, enabled and not
// minimised.
bool BringWindowToTop(Hwnd h) { return SetWindowPos(h, kHwndTop, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize); }

bool IsTopmost(Hwnd h) {
  Window* w = Find(h);
  return w && w->topmost;
}

std::vector<Hwnd> ZOrder() {
  auto& z = S().zorder;
  // Reversed for the caller: the first entry is the topmost window.
  return std::vector<Hwnd>(z.rbegin(), z.rend());
}

Rect GetWindowRect(Hwnd h) {
  Window* w = Find(h);
  return w ? WindowRectDesktop(*w) : Rect{};
}

Rect GetClientRect(Hwnd h) {
  Window* w = Find(h);
  if (!w) return {};
  Rect c = ClientRectInWindow(*w);
  return {0, 0, c.Width(), c.Height()};
}

Point ClientToScreen(Hwnd h, Point p) {
  Window* w = Find(h);
  if (!w) return p;
  Point o = ClientOriginDesktop(*w);
  return {p.x + o.x, p.y + o.y};
}

Point ScreenToClient(Hwnd h, Point p) {
  Window* w = Find(h);
  if (!w) return p;
  Point o = ClientOriginDesktop(*w);
  return {p.x - o.x, p.y - o.y};
}

Size NonClientSize(uint32_t style, bool hasMenuBar) {
  // Measures on a scratch window of 1000 by 1000 that is never registered. If 990 by 960 remain
  // for the client area, the result is 10 by 40.
  Window w;
  w.style = style;
  w.hasMenuBar = hasMenuBar;
  w.rect = {0, 0, 1000, 1000};
  Rect c = ClientRectInWindow(w);
  return {1000 - c.Width(), 1000 - c.Height()};
}

int ScreenWidth() {
  Backend* b = S().backend.get();
  // Without a backend the desktop is 1280 by 800.
  return b ? b->Width() : 1280;
}

int ScreenHeight() {
  Backend* b = S().backend.get();
  return b ? b->Height() : 800;
}

namespace {
Hwnd ChildAt(Hwnd h, Point desktop) {
  Window* w = Find(h);
  // The topmost child is tried first, and the search goes on inside it. Disabled children are
  // found too.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = Find(*it);
    if (c && c->visible && WindowRectDesktop(*c).Contains(desktop)) {
      Point o = ClientOriginDesktop(*w);
      Rect client = OffsetRect(GetClientRect(h), o.x, o.y);
      // A child is clipped to its parent's client area, so a part reaching beyond it cannot be
      // hit.
      if (client.Contains(desktop)) return ChildAt(*it, desktop);
    }
  }
  return h;
}
}  // namespace

Hwnd WindowFromPoint(Point desktop) {
  auto& z = S().zorder;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    Window* w = Find(*it);
    if (w && w->visible && !w->iconic && !w->destroying && WindowRectDesktop(*w).Contains(desktop)) return ChildAt(*it, desktop);
  }
  return 0;
}

// ---- activation, focus, capture, enabling ----

Hwnd SetActiveWindow(Hwnd h) { return ActivateInternal(h, kWaActive); }
Hwnd GetActiveWindow() { return S().active; }
Hwnd SetForegroundWindowTo(Hwnd h) { return SetActiveWindow(h); }
Hwnd GetForegroundWindow() { return S().active; }

// Returns the window that had the focus before. Focus in another top-level window activates that
// one first.
Hwnd SetFocus(Hwnd h) {
  State& s = S();
  if (h && !IsWindow(h)) return 0;
  Hwnd old = s.focus;
  if (h == old) return old;
  if (h) {
    Hwnd top = GetTopLevel(h);
    if (top != s.active) {
      gSettingFocus = true;
      ActivateInternal(top, kWaActive);
      gSettingFocus = false;
      // Handlers run by the activation may have moved the focus, so the old holder is read again.
      old = s.focus;
      if (old == h) return old;
    }
  }
  s.focus = h;
  if (IsWindow(old)) SendMessage(old, kWmKillFocus, static_cast<Wparam>(h), 0);
  // The handler for losing the focus may have passed it on; then h no longer has it and is not
  // told that it does.
  if (h && IsWindow(h) && s.focus == h) SendMessage(h, kWmSetFocus, static_cast<Wparam>(old), 0);
  return old;
}

Hwnd GetFocus() { return S().focus; }

Hwnd SetCapture(Hwnd h) {
  Hwnd old = S().capture;
  // An unknown or dying window clears the capture instead of taking it.
  S().capture = IsWindow(h) ? h : 0;
  return old;
}
bool ReleaseCapture() {
  S().capture = 0;
  return true;
}
Hwnd GetCapture() { return S().capture; }

namespace {
void EnabledChanged(Hwnd h, bool enabled) {
  State& s = S();
  if (!enabled && FocusWithin(s.focus, h) && s.focus != 0) {
    Hwnd top = GetTopLevel(h);
    // The focus must leave a disabled window. It falls back to the top-level window if that is
    // another, enabled one, and otherwise to none.
    s.focus = (top != h && IsWindowEnabled(top)) ? top : 0;
  }
  SendMessage(h, kWmEnable, enabled ? 1 : 0, 0);
}
}  // namespace

bool EnableWindow(Hwnd h, bool enable) {
  Window* w = Find(h);
  if (!w) return false;
  bool wasDisabled = w->disableCount > 0;
  // Enabling drops all nested disables at once, while disabling keeps a higher count.
  w->disableCount = enable ? 0 : std::max(1, w->disableCount);
  // Equal values mean the state has flipped: it was disabled and is being enabled, or the reverse.
  // Repeated calls send nothing.
  if (wasDisabled == enable) EnabledChanged(h, enable);
  return wasDisabled;
}

void DisableWindowCounted(Hwnd h) {
  Window* w = Find(h);
  if (!w) return;
  // Disables nest: after two calls here it takes two of EnableWindowCounted() to enable the
  // window, and only the first and the last send a message.
  if (++w->disableCount == 1) EnabledChanged(h, false);
}

void EnableWindowCounted(Hwnd h) {
  Window* w = Find(h);
  if (!w || w->disableCount == 0) return;
  if (--w->disableCount == 0) EnabledChanged(h, true);
}

int DisableCount(Hwnd h) {
  Window* w = Find(h);
  return w ? w->disableCount : 0;
}

bool IsWindowEnabled(Hwnd h) {
  Window* w = Find(h);
  return w && w->disableCount == 0;
}

// ---- painting ----

void InvalidateRect(Hwnd h, const Rect* rect, bool erase) {
  if (h == 0) {
    for (auto& [id, w] : S().windows) InvalidateRect(id, nullptr, erase);
    return;
  }
  Window* w = Find(h);
  if (!w) return;
  Rect client = GetClientRect(h);
  // Clipped to the client area, so a rectangle wholly outside changes nothing, not even the erase
  // flag.
  Rect r = rect ? IntersectRects(*rect, client) : client;
  if (r.Empty()) return;
  w->update = UnionRects(w->update, r);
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
    // Only a piece spanning a full side can be taken off. From {0,0,80,60}, validating
    // {60,0,80,60} leaves {0,0,60,60}.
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
  // The update state is emptied at the start and not in EndPaint(), so an invalidation during
  // painting leads to another paint.
  w->update = {};
  w->erase = false;
  Rect c = ClientRectInWindow(*w);
  // The update rectangle counts from the client corner, the clip from the corner of the surface.
  Rect surf = OffsetRect(paint, c.left, c.top);
  w->dc->SetPaintClip(&surf);
  bool erased = false;
  if (erase) erased = SendMessage(h, kWmEraseBkgnd, 0, 0) != 0;
  w = Find(h);
  if (!w) return nullptr;
  if (ps) {
    ps->dc = w->dc.get();
    ps->paint = paint;
    ps->erase = erase && !erased;
  }
  return w->dc.get();
}

void EndPaint(Hwnd h, const PaintStruct*) {
  Window* w = Find(h);
  if (!w) return;
  // Lifts the clip set by BeginPaint(); until then drawing through the shared context stays
  // limited to the old update area.
  w->dc->SetPaintClip(nullptr);
  MarkLayoutDirty();
}

void UpdateWindow(Hwnd h) {
  Window* w = Find(h);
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
  Rect dst = IntersectRects(OffsetRect(area, dx, dy), area);  // pixels that receive moved ones
  if (!dst.Empty()) {
    cairo_surface_flush(w->surface);
    uint8_t* data = cairo_image_surface_get_data(w->surface);
    int stride = cairo_image_surface_get_stride(w->surface);
    int rows = dst.Height();
    // The surface is made as CAIRO_FORMAT_RGB24, which uses four bytes per pixel.
    int bytes = dst.Width() * 4;
    auto rowPtr = [&](int y, int x) { return data + (y + c.top) * stride + (x + c.left) * 4; };
    // The row order follows the direction, so each row is read before it is overwritten.
    if (dy > 0) {
      for (int i = rows - 1; i >= 0; --i) std::memmove(rowPtr(dst.top + i, dst.left), rowPtr(dst.top + i - dy, dst.left - dx), bytes);
    } else {
      for (int i = 0; i < rows; ++i) std::memmove(rowPtr(dst.top + i, dst.left), rowPtr(dst.top + i - dy, dst.left - dx), bytes);
    }
    cairo_surface_mark_dirty(w->surface);
    BumpDrawGeneration();
  }
  // The recorded texts shift with their pixels, so the list keeps matching the picture.
  w->texts.OnScroll(area, dx, dy);
  // The pending update area moves with the pixels.
  if (!w->update.Empty()) {
    Rect moved = IntersectRects(OffsetRect(w->update, dx, dy), area);
    // Moves a pending area lying wholly inside; one reaching outside grows to cover both places.
    if (IntersectRects(w->update, area) == w->update) w->update = moved;
    else w->update = UnionRects(w->update, moved);
  }
  // The uncovered strips.
  if (dy > 0) {
    Rect r{area.left, area.top, area.right, std::min(area.bottom, area.top + dy)};
    InvalidateRect(h, &r, true);
  }
  if (dy < 0) {
    // For dy = -10 in an area ending at 100, rows 90 to 100 are uncovered. Diagonal scrolling adds
    // a strip from each direction.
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
  sb->pos = std::clamp(pos, std::min(sb->minPos, sb->maxPos), std::max(sb->minPos, sb->maxPos));
  // The position is stored whether or not a repaint is asked for; with redraw the whole non-client
  // area is drawn.
  if (redraw) PaintNonClient(*Find(h));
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
  // A smaller range pulls the position along: 80 becomes 50 when the range shrinks to 0 to 50.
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
  // The client area has changed, so the surface comes first, then the frame drawn on it, then the
  // repaint request and the size message.
  BuildSurface(*w);
  PaintNonClient(*w);
  InvalidateRect(h, nullptr, true);
  SendSize(h);
  return true;
}

bool EnableScrollBar(Hwnd h, int bar, unsigned arrows) {
  Window* w = Find(h);
  if (!w) return false;
  // Only the look and the reaction to clicks change; the bar keeps its room, so no size message is
  // needed.
  if (bar == kSbVert || bar == kSbBoth) w->vbar.arrows = arrows;
  if (bar == kSbHorz || bar == kSbBoth) w->hbar.arrows = arrows;
  PaintNonClient(*w);
  return true;
}

// ---- menu bar area ----

void SetMenuBarHooks(MenuBarHooks hooks) { S().menuHooks = std::move(hooks); }

void SetHasMenuBar(Hwnd h, bool has) {
  Window* w = Find(h);
  // An unchanged setting returns early and spares the rebuild and the size message.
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

Rect MenuBarRect(Hwnd h) {
  Window* w = Find(h);
  if (!w || !w->hasMenuBar) return {};
  Rect wr = WindowRectDesktop(*w);
  Rect c = ClientRectInWindow(*w);
  int f = FrameWidth(w->style);
  // In desktop coordinates: the strip directly above the client area, between the left and right
  // frame.
  return {wr.left + f, wr.top + c.top - kMenuBarHeight, wr.right - f, wr.top + c.top};
}

void MessageBeep(unsigned kind) {
  // The sound is noted even when there is no backend to play it.
  S().beeps.push_back(kind);
  if (Backend* b = S().backend.get()) b->Beep(kind);
}

}  // namespace plat
