// The window manager of the virtual desktop: windows and their surfaces,
// creation and identity, showing and placing, z-order with the owner rules,
// activation, focus, capture and enabling. The non-client area, painting and
// scroll bars, and the composition of the desktop live in window_*.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/dc_internal.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {
namespace detail {

namespace {
// Holds the desktop's windows in one State, where a handle leads to its Window through Find.
// Top-level windows are ordered in zorder and children in their parent's list, both from bottom to
// top, and changes to the top-level order end in Normalize, which restores the bands and the owner
// rule. Showing, placing, activation and focus change the stored fields first and then send
// messages. A message handler can destroy the window it is called for, so the code looks handles
// up again after sending instead of trusting an earlier pointer.
State* gState = nullptr;
}  // namespace

// The styles are tested in a fixed order and the first match wins: a window with both
// kWsThickFrame and kWsBorder gets the thick width, not the sum.
int FrameWidth(uint32_t style) {
  if (style & kWsThickFrame) return kThickFrameWidth;
  if (style & kWsDlgFrame) return kDlgFrameWidth;
  if (style & kWsBorder) return kBorderWidth;
  return 0;
}

// All bits of kWsCaption must be set; a style holding just some of them has no caption.
bool HasCaption(uint32_t style) { return (style & kWsCaption) == kWsCaption; }

// The state is created on first use. ResetState replaces the object, so a reference taken before
// that call must not be used after it.
State& S() {
  if (!gState) gState = new State();
  return *gState;
}

// Gives null for 0 and for a handle whose window is gone, which also ends the loops that climb
// parent or owner links. A window being destroyed is still found until DestroyWindow erases it;
// IsWindow is the stricter test.
Window* Find(Hwnd h) {
  if (h == 0) return nullptr;
  auto& ws = S().windows;
  auto it = ws.find(h);
  return it == ws.end() ? nullptr : it->second.get();
}

// Both drawing contexts draw on the surface, so they go before it does.
Window::~Window() {
  dc.reset();
  ncDc.reset();
  if (surface) cairo_surface_destroy(surface);
}

void MarkLayoutDirty() { S().layoutDirty = true; }

// Records a drawn text so that the list mirrors what the window shows. An older text goes when the
// new one covers at least half of both its width and its height.
void TextList::OnText(const DrawnText& t) {
  // A text drawn over an older one at the same place replaces it.
  Rect nr{t.x, t.y, t.x + t.width, t.y + t.height};
  // With an old text 40 wide and 16 high, a new one overlapping 30 x 16 removes it (60 >= 40, 32
  // >= 16), while an overlap of 10 x 16 keeps both (20 < 40).
  std::erase_if(texts, [&](const DrawnText& o) {
    Rect orr{o.x, o.y, o.x + o.width, o.y + o.height};
    Rect i = IntersectRects(nr, orr);
    return !i.Empty() && i.Width() * 2 >= orr.Width() && i.Height() * 2 >= orr.Height();
  });
  texts.push_back(t);
  // Bounds the list: the 8193rd text drops the oldest 4096, leaving 4097, so the trimming does not
  // run again at every draw.
  if (texts.size() > 8192) texts.erase(texts.begin(), texts.begin() + 4096);
}

// Forgets only texts that lie wholly inside the covered rectangle; one that is partly covered
// stays recorded.
void TextList::OnCover(const Rect& r) {
  if (r.Empty()) return;
  std::erase_if(texts, [&](const DrawnText& o) {
    return o.x >= r.left && o.y >= r.top && o.x + o.width <= r.right && o.y + o.height <= r.bottom;
  });
}

void TextList::OnScroll(const Rect& area, int dx, int dy) {
  for (DrawnText& t : texts) {
    // The top left corner alone decides whether a text scrolls, so one that starts outside the
    // area but reaches into it stays where it is.
    if (area.Contains({t.x, t.y})) {
      t.x += dx;
      t.y += dy;
    }
  }
  std::erase_if(texts, [&](const DrawnText& o) { return !area.Contains({o.x, o.y}) && area.Contains({o.x - dx, o.y - dy}); });
}

// The result is relative to the window's own top left corner, not to the desktop. A scroll bar
// takes room only when the style allows it and it is shown, and a child never has room for a menu
// bar.
Rect ClientRectInWindow(const Window& w) {
  int f = FrameWidth(w.style);
  int top = f + (HasCaption(w.style) ? kCaptionHeight : 0) + (w.hasMenuBar && !(w.style & kWsChild) ? kMenuBarHeight : 0);
  int right = w.rect.Width() - f - ((w.style & kWsVScroll) && w.vbar.shown ? kScrollBarSize : 0);
  int bottom = w.rect.Height() - f - ((w.style & kWsHScroll) && w.hbar.shown ? kScrollBarSize : 0);
  // A window smaller than its frame gets an empty client area at the frame's inner corner, never
  // one with right before left.
  Rect r{f, top, std::max(f, right), std::max(top, bottom)};
  return r;
}

// A child's rect is relative to its parent's client area, so each step up adds the parent's
// position and its client offset. A child at (5,5) in a window at (100,50) whose client area
// starts at (4,24) lies at (109,79).
Rect WindowRectDesktop(const Window& w) {
  Rect r = w.rect;
  Hwnd p = w.parent;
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

DeviceCaps ScreenCaps() {
  DeviceCaps c;
  c.horzRes = ScreenWidth();
  c.vertRes = ScreenHeight();
  return c;
}

// Makes a surface of the window's current size and points both contexts at it. It must run after
// any change of size or style, since either can move the client area that dc draws in.
void BuildSurface(Window& w) {
  // An empty rectangle still gets a surface of one pixel each way, so the contexts have something
  // to draw on.
  int width = std::max(1, w.rect.Width()), height = std::max(1, w.rect.Height());
  cairo_surface_t* old = w.surface;
  w.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(w.surface);
  cairo_set_source_rgb(cr, RedOf(w.background) / 255.0, GreenOf(w.background) / 255.0, BlueOf(w.background) / 255.0);
  cairo_paint(cr);
  if (old) {
    // Keep what was drawn where the old and new client areas overlap.
    cairo_set_source_surface(cr, old, 0, 0);
    cairo_paint(cr);
  }
  cairo_destroy(cr);
  Rect c = ClientRectInWindow(w);
  if (!w.dc) {
    // dc has its origin at the client area and is limited to it, and it records texts; ncDc spans
    // the whole window, for the frame, and records none.
    w.dc = std::make_unique<Dc>(w.surface, ScreenCaps(), Point{c.left, c.top}, c);
    w.dc->SetRecorder(&w.texts);
    w.ncDc = std::make_unique<Dc>(w.surface, ScreenCaps(), Point{0, 0}, Rect{0, 0, width, height});
  } else {
    w.dc->Retarget(w.surface, {c.left, c.top}, c);
    w.dc->SetCaps(ScreenCaps());
    w.ncDc->Retarget(w.surface, {0, 0}, Rect{0, 0, width, height});
  }
  // The old surface is freed only now, after the copy was made and both contexts have moved off
  // it.
  if (old) cairo_surface_destroy(old);
  std::erase_if(w.texts.texts, [&](const DrawnText& t) { return t.x >= c.Width() || t.y >= c.Height(); });
  BumpDrawGeneration();
}

namespace {

// Bands run from bottom to top: 0 for program windows, 1 for dialogs and for pop-ups without a
// caption, 2 for topmost windows.
int BandOf(const Window& w) {
  if (w.topmost) return 2;
  bool popup = (w.style & kWsPopup) && !HasCaption(w.style);
  if (w.dialog || popup) return 1;
  return 0;
}

// A window ranks at least as high as any owner above it, so a dialog (1) of a topmost window (2)
// counts as 2. The limit of 64 steps ends the walk if owners ever form a ring.
int EffectiveBand(const Window& w) {
  int band = BandOf(w);
  Window* o = Find(w.owner);
  int guard = 0;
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
  // Each handle in zorder must have an entry in windows, because the sort uses Find's result
  // unchecked. CreateWindow therefore adds the entry first, and DestroyWindow takes the handle out
  // of zorder first.
  auto& z = S().zorder;
  std::stable_sort(z.begin(), z.end(), [](Hwnd a, Hwnd b) {
    return EffectiveBand(*Find(a)) < EffectiveBand(*Find(b));
  });
  // Each pass moves at most one window and then starts over, because a move shifts the indices
  // behind it. The fixed count of passes bounds the work.
  for (int pass = 0; pass < 64; ++pass) {
    bool moved = false;
    for (size_t i = 0; i < z.size(); ++i) {
      Window* w = Find(z[i]);
      int oi = IndexIn(z, w->owner);
      // A larger index is nearer the top, so here the owner lies above its owned window. With
      // [tool, other, main] and main owning tool, i is 0 and oi is 2; taking tool out leaves
      // [other, main], and inserting at 2 gives [other, main, tool].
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

// Brings a window to the top among its siblings, or among the top-level windows with those it
// owns. The final Normalize can still lower it beneath a higher band, so raising a program window
// does not cover a topmost one.
void RaiseInZ(Hwnd h) {
  Window* w = Find(h);
  if (!w) return;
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
  // The owned windows, including those owned through another window, are collected first, because
  // moving them during this loop would change the list being walked.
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
  Normalize();
}

// Tells whether a window can take over the activation. It must be shown, not minimised, not on its
// way out and enabled.
bool Usable(Hwnd h) {
  Window* w = Find(h);
  return w && w->visible && !w->iconic && !w->destroying && IsWindowEnabled(h);
}

// Hands the activation on when a window is hidden, minimised or destroyed: to its owner if that is
// usable, else to the highest usable top-level window. If the leaving window is not the active
// one, nothing changes.
void ActivateOther(Hwnd leaving) {
  Window* w = Find(leaving);
  Hwnd owner = w ? w->owner : 0;
  Hwnd next = 0;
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
  if (S().active == leaving) {
    if (next) {
      SetActiveWindow(next);
    } else {
      Hwnd old = S().active;
      // The active handle is cleared before the message goes out, so a handler that asks already
      // sees no active window.
      S().active = 0;
      if (Find(old) && !Find(old)->destroying) SendMessage(old, kWmActivate, kWaInactive, 0);
      if (Find(old)) PaintNonClient(*Find(old));
    }
  }
}

// Climbs parent links only and counts the window itself, so focus in an owned dialog does not
// count as being within its owner.
bool FocusWithin(Hwnd focus, Hwnd top) {
  Hwnd h = focus;
  while (Window* w = Find(h)) {
    if (h == top) return true;
    h = w->parent;
  }
  return false;
}

// Set while SetFocus activates a window. Without it ActivateInternal would first give the focus to
// the top-level window, and SetFocus would then have to move it again to the control that was
// asked for.
bool gSettingFocus = false;

// Makes the top-level window of h active and returns the one active before; 0 leaves none active.
// The old window hears of it before the new one, and each is looked up again after its message. A
// window that is already active returns at once and is not raised.
Hwnd ActivateInternal(Hwnd h, unsigned kind) {
  h = GetTopLevel(h);
  State& s = S();
  Hwnd old = s.active;
  if (h == old) return old;
  if (h && !Find(h)) return 0;
  // Stored before any message, so a handler that activates the same window again returns early
  // instead of recursing.
  s.active = h;
  if (h) RaiseInZ(h);
  if (h && s.menuHooks.activated) s.menuHooks.activated(h);
  if (Find(old)) {
    SendMessage(old, kWmActivate, kWaInactive, static_cast<Lparam>(h));
    if (Find(old)) PaintNonClient(*Find(old));
  }
  if (h && Find(h)) {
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
  // The backend is taken out of the state so that it outlives it, and is released last. Of the old
  // state only the menu hooks carry over.
  std::unique_ptr<Backend> backend = std::move(s.backend);
  MenuBarHooks hooks = s.menuHooks;
  delete gState;
  gState = new State();
  gState->menuHooks = hooks;
  backend.reset();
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
  // Visibility is not kept in the stored style: the window starts hidden, and ShowWindow at the
  // end shows it once kWmCreate has been handled.
  w->style = p.style & ~kWsVisible;
  w->classStyle = p.classStyle;
  // An owner given as a child is replaced by its top-level window; a child window has a parent and
  // no owner.
  w->owner = (p.style & kWsChild) ? 0 : GetTopLevel(p.owner);
  w->parent = (p.style & kWsChild) ? p.parent : 0;
  if ((p.style & kWsChild) && !Find(p.parent)) return 0;
  w->ctrlId = p.id;
  w->proc = p.proc;
  w->dialog = p.dialog;
  w->background = p.background;
  w->rect = p.rect;
  w->disableCount = (p.style & kWsDisabled) ? 1 : 0;
  // The pointer stays valid after the move, since only the ownership passes to the map and the
  // Window itself stays in place.
  Window* raw = w.get();
  s.windows.emplace(h, std::move(w));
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
  // A handler refuses the creation by returning -1. It may also have destroyed the window itself,
  // which the later Find catches, and the caller gets 0 either way.
  if (SendMessage(h, kWmCreate, 0, 0) == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (!Find(h)) return 0;
  if (p.style & kWsVisible) ShowWindow(h, kSwShow);
  return h;
}

// Takes down a window with all it owns and contains, innermost first, so its own kWmDestroy comes
// after theirs. While that message is handled the window's data can still be read. Returns false
// for an unknown window or one already being destroyed.
bool DestroyWindow(Hwnd h) {
  Window* w = Find(h);
  if (!w || w->destroying) return false;
  State& s = S();
  // Set first, so that a handler calling DestroyWindow on this window again is turned away.
  w->destroying = true;
  // Owned windows and children go first.
  std::vector<Hwnd> owned;
  // Handles are collected before any is destroyed, because each call erases from the map being
  // walked. The children are copied for the same reason.
  for (auto& [id, other] : s.windows) {
    if (other->owner == h && !other->destroying) owned.push_back(id);
  }
  for (Hwnd o : owned) DestroyWindow(o);
  std::vector<Hwnd> kids = Find(h) ? Find(h)->children : std::vector<Hwnd>{};
  for (Hwnd c : kids) DestroyWindow(c);
  w = Find(h);
  if (!w) return true;
  bool wasVisible = w->visible;
  w->visible = false;
  if (s.capture == h) s.capture = 0;
  if (s.track.hwnd == h) s.track.kind = 0;
  if (FocusWithin(s.focus, h)) s.focus = 0;
  if (s.active == h) ActivateOther(h);
  if (s.active == h) s.active = 0;
  SendMessage(h, kWmDestroy, 0, 0);
  w = Find(h);
  if (!w) return true;
  if (w->parent) {
    if (Window* p = Find(w->parent)) {
      std::erase(p->children, h);
      if (wasVisible) {
        Rect r = w->rect;
        InvalidateRect(w->parent, &r, true);
      }
    }
  }
  // The handle leaves the order, the queued messages and the opened list before its entry is
  // erased, so none of them refers to a window that is gone.
  std::erase(s.zorder, h);
  std::erase_if(s.posted, [h](const Msg& m) { return m.hwnd == h; });
  std::erase(s.opened, h);
  if (s.lastClickWnd == h) s.lastClickValid = false;
  s.windows.erase(h);
  MarkLayoutDirty();
  return true;
}

bool IsWindow(Hwnd h) {
  Window* w = Find(h);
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
// The state bits are put together from the live fields, because the stored style does not carry
// them reliably.
uint32_t GetWindowStyle(Hwnd h) {
  Window* w = Find(h);
  if (!w) return 0;
  uint32_t st = w->style;
  if (w->visible) st |= kWsVisible;
  if (w->disableCount > 0) st |= kWsDisabled;
  if (w->iconic) st |= kWsMinimize;
  if (w->zoomed) st |= kWsMaximize;
  return st;
}
void SetWindowStyle(Hwnd h, uint32_t style) {
  Window* w = Find(h);
  if (!w) return;
  // State bits are stripped, so passing kWsVisible or kWsDisabled here neither shows nor disables
  // the window; ShowWindow and EnableWindow do that.
  w->style = style & ~(kWsVisible | kWsDisabled | kWsMinimize | kWsMaximize);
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
// Searches direct children only, from the bottom up; with a repeated id the lowest one in the
// order is found.
Hwnd GetDlgItem(Hwnd parent, int id) {
  Window* p = Find(parent);
  if (!p) return 0;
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
// Searches from the top down, hidden windows included. An empty class name or title matches any.
Hwnd FindWindow(std::string_view className, std::string_view title) {
  auto& z = S().zorder;
  for (auto it = z.rbegin(); it != z.rend(); ++it) {
    Window* w = Find(*it);
    if (w && !w->destroying && (className.empty() || w->className == className) && (title.empty() || w->title == title))
      return *it;
  }
  return 0;
}

bool SetWindowText(Hwnd h, std::string_view text) {
  if (!Find(h)) return false;
  // The copy gives the handler a zero-terminated string, which a string_view need not be. It lives
  // only until SendMessage returns.
  std::string copy(text);
  SendMessage(h, kWmSetText, 0, reinterpret_cast<Lparam>(copy.c_str()));
  return true;
}

std::string GetWindowText(Hwnd h) {
  Window* w = Find(h);
  return w ? w->title : std::string();
}

// ---- showing, placing and z-order ----

void detail::SendSize(Hwnd h) {
  Window* w = Find(h);
  if (!w) return;
  Rect c = ClientRectInWindow(*w);
  // Minimised takes precedence over maximised, and a minimised window reports a size of 0 by 0.
  Wparam kind = w->iconic ? kSizeMinimized : w->zoomed ? kSizeMaximized : kSizeRestored;
  Lparam lp = w->iconic ? 0 : MakeLparam(c.Width(), c.Height());
  SendMessage(h, kWmSize, kind, lp);
}

namespace {

// Sets a rectangle given in the window's own coordinates: the parent's client area for a child,
// the desktop otherwise. An unchanged rectangle does nothing and sends nothing. With notify false
// the caller sends the messages itself.
void ApplyRect(Hwnd h, Rect r, bool redraw, bool notify) {
  Window* w = Find(h);
  if (!w) return;
  bool moved = r.left != w->rect.left || r.top != w->rect.top;
  bool sized = r.Width() != w->rect.Width() || r.Height() != w->rect.Height();
  if (!moved && !sized) return;
  Rect oldRect = w->rect;
  w->rect = r;
  if (sized) {
    BuildSurface(*w);
    PaintNonClient(*w);
    w->update = UnionRects(w->update, GetClientRect(h));
    if (!redraw) w->update = IntersectRects(w->update, GetClientRect(h));
    w->erase = true;
  }
  if (w->parent && w->visible) {
    // The place the window leaves is repainted by the parent, which was covered there.
    InvalidateRect(w->parent, &oldRect, true);
  }
  MarkLayoutDirty();
  if (!notify) return;
  if (moved) {
    Point o = w->parent ? Point{r.left + ClientRectInWindow(*w).left, r.top + ClientRectInWindow(*w).top}
                        : ClientOriginDesktop(*w);
    // The position is that of the client area, not of the frame. Negative values keep their low 16
    // bits, so -5 travels as 0xFFFB and reads back through SignedLoWord.
    SendMessage(h, kWmMove, 0, MakeLparam(o.x, o.y));
  }
  if (sized && Find(h)) SendSize(h);
}

}  // namespace

// Changes how a window is shown and returns whether it was visible before. A minimised window
// still counts as visible; iconic is kept apart from it, and so is zoomed.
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
      // Focus must not stay inside a hidden window. A hidden child passes it to its top-level
      // window; a hidden top-level window drops it, and ActivateOther may then place it elsewhere.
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
      if (h == s.screenWindow && !wasIconic && !s.hostMinimised) {
        // Minimising the screen minimises the host window; the screen goes
        // when the host reports it gone (a desktop without a window manager
        // cannot minimise, and then the screen stays).
        ++s.hostMinimises;
        if (s.backend) s.backend->MinimiseHost();
        return wasVisible;
      }
      w->visible = true;
      w->iconic = true;
      MarkLayoutDirty();
      if (!wasIconic) SendSize(h);
      if (Find(h) && topLevel && s.active == h) ActivateOther(h);
      return wasVisible;
    }
    case kSwShowMaximized: {
      bool wasIconic = w->iconic;
      if (h == s.screenWindow) {
        w->iconic = false;
        w->visible = true;
        if (wasIconic) SendSize(h);
        break;
      }
      w->iconic = false;
      w->visible = true;
      // The rectangle to return to is saved only on the way into the maximised state; saving it
      // again would overwrite it with the full-size one.
      if (!w->zoomed) {
        w->restoreRect = w->rect;
        w->zoomed = true;
        Rect full = topLevel ? Rect{0, 0, ScreenWidth(), ScreenHeight()} : GetClientRect(w->parent);
        // Called without notice and followed by SendSize, so one size message goes out even when
        // the rectangle already was the full one and ApplyRect returned early.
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
      if (h == s.screenWindow) {
        // It stays the whole host area; only a minimised screen comes back,
        // and with it the host window.
        if (wasIconic && s.hostMinimised) {
          s.hostMinimised = false;
          if (s.backend) s.backend->RaiseHost();
        }
        w->iconic = false;
        w->visible = true;
        if (wasIconic) SendSize(h);
        break;
      }
      w->visible = true;
      w->iconic = false;
      // A window minimised while maximised comes back maximised; a second restore then returns it
      // to restoreRect.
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
  // A top-level window enters the opened list once, at its first showing, however often it is
  // hidden and shown later.
  if (w && !w->shownOnce && topLevel) {
    w->shownOnce = true;
    s.opened.push_back(h);
  }
  bool activate = topLevel && cmd != kSwShowNoActivate && cmd != kSwShowNa;
  // SetActiveWindow raises the window too, but does nothing for one already active, which is why
  // that case is raised directly.
  if (activate) {
    if (s.active != h) SetActiveWindow(h);
    else RaiseInZ(h);
  } else if (topLevel && !wasVisible) {
    RaiseInZ(h);
  }
  return wasVisible;
}

// The window and all its parents must be shown. Being minimised does not count as hidden here.
bool IsWindowVisible(Hwnd h) {
  Window* w = Find(h);
  int guard = 0;
  while (w && guard++ < 64) {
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

Rect GetRestoredRect(Hwnd h) {
  Window* w = Find(h);
  if (!w) return Rect{};
  // The difference between this and w->rect is the shift from the window's own coordinates to the
  // desktop; for a top-level window it is zero.
  const Rect desktop = WindowRectDesktop(*w);
  if (!w->zoomed) return desktop;
  // The restored rectangle is kept in the same coordinates as the window's.
  return OffsetRect(w->restoreRect, desktop.left - w->rect.left, desktop.top - w->rect.top);
}

// Moves, sizes, reorders, shows and activates in that order, each step unless its flag rules it
// out. Activation is the default for a visible, enabled top-level window, so a caller that only
// wants to place one must pass kSwpNoActivate.
bool SetWindowPos(Hwnd h, Hwnd after, int x, int y, int cx, int cy, unsigned flags) {
  Window* w = Find(h);
  if (!w) return false;
  if (h == S().screenWindow) {
    // The screen window is the host's client area: it neither moves nor
    // takes another size; the host window does that.
    x = 0;
    y = 0;
    cx = ScreenWidth();
    cy = ScreenHeight();
  }
  Rect r = w->rect;
  if (!(flags & kSwpNoMove)) r = OffsetRect(r, x - r.left, y - r.top);
  if (!(flags & kSwpNoSize)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  if (!(flags & (kSwpNoMove | kSwpNoSize)) || !(flags & kSwpNoMove) || !(flags & kSwpNoSize)) {
    // Giving a maximised window a size ends that state, unless kSwpKeepMaximised is passed; a mere
    // move leaves it.
    if (w->zoomed && !(flags & (kSwpNoSize | kSwpKeepMaximised)) && h != S().screenWindow) w->zoomed = false;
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
        // Inserting at the index of after puts the window directly beneath it, as the list runs
        // from bottom to top. An unknown sibling means the top.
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
        Normalize();
      } else if (after == kHwndTop) {
        RaiseInZ(h);
      } else if (Find(after) && after != h) {
        std::erase(z, h);
        // The index is taken after h was removed, since removing it may have shifted after down by
        // one.
        int i = IndexIn(z, after);
        z.insert(z.begin() + std::max(0, i), h);
        Normalize();
      }
    }
  }
  if (flags & kSwpShowWindow) ShowWindow(h, (flags & kSwpNoActivate) ? kSwShowNa : kSwShow);
  if (flags & kSwpHideWindow) ShowWindow(h, kSwHide);
  w = Find(h);
  if (w && !w->parent && !(flags & kSwpNoActivate) && !(flags & kSwpNoZOrder) && w->visible && !w->iconic &&
      after != kHwndBottom && IsWindowEnabled(h)) {
    ActivateInternal(h, kWaActive);
  }
  return true;
}

bool MoveWindow(Hwnd h, int x, int y, int cx, int cy, bool repaint) {
  return SetWindowPos(h, 0, x, y, cx, cy, kSwpNoZOrder | kSwpNoActivate | (repaint ? 0 : kSwpNoRedraw));
}

bool BringWindowToTop(Hwnd h) { return SetWindowPos(h, kHwndTop, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize); }

// Returns the previous modal window, so that a nested one can put it back when it ends.
Hwnd SetModalWindow(Hwnd h) { return std::exchange(S().modal, h); }
Hwnd ModalWindow() { return S().modal; }

bool IsTopmost(Hwnd h) {
  Window* w = Find(h);
  return w && w->topmost;
}

// The stored order is reversed: the result starts with the highest window.
std::vector<Hwnd> ZOrder() {
  auto& z = S().zorder;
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

// Measures the borders on a scratch window of 1000 x 1000: a client area of 992 x 970 would give
// {8, 30}.
Size NonClientSize(uint32_t style, bool hasMenuBar) {
  Window w;
  w.style = style;
  w.hasMenuBar = hasMenuBar;
  w.rect = {0, 0, 1000, 1000};
  Rect c = ClientRectInWindow(w);
  return {1000 - c.Width(), 1000 - c.Height()};
}

void SetScreenWindow(Hwnd h) {
  State& s = S();
  // Cleared first, so an unknown handle or a child leaves no screen window at all.
  s.screenWindow = 0;
  Window* w = Find(h);
  if (!w || w->parent) return;
  // Must be set before SetWindowPos, which recognises the screen window by it, forces the host's
  // size and keeps zoomed set.
  s.screenWindow = h;
  w->zoomed = true;
  SetWindowPos(h, 0, 0, 0, ScreenWidth(), ScreenHeight(), kSwpNoZOrder | kSwpNoActivate);
}

Hwnd GetScreenWindow() {
  State& s = S();
  if (s.screenWindow && !Find(s.screenWindow)) s.screenWindow = 0;
  return s.screenWindow;
}

void RaiseHostWindow() {
  State& s = S();
  ++s.hostRaises;
  if (s.backend) s.backend->RaiseHost();
}

// Without a backend the desktop counts as 1280 x 800.
int ScreenWidth() {
  Backend* b = S().backend.get();
  return b ? b->Width() : 1280;
}

int ScreenHeight() {
  Backend* b = S().backend.get();
  return b ? b->Height() : 800;
}

namespace {
// Descends to the innermost visible child at the point, trying higher siblings first. A part of a
// child that sticks out of its parent's client area is not hit. The handle must be a live one.
Hwnd ChildAt(Hwnd h, Point desktop) {
  Window* w = Find(h);
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    Window* c = Find(*it);
    if (c && c->visible && WindowRectDesktop(*c).Contains(desktop)) {
      Point o = ClientOriginDesktop(*w);
      Rect client = OffsetRect(GetClientRect(h), o.x, o.y);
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

// Moves the keyboard focus, activating the target's top-level window first if need be, and returns
// the previous focus. Passing 0 takes the focus away; a dead handle changes nothing.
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
      // Read again because handlers run by the activation may have moved the focus, perhaps
      // already to h.
      old = s.focus;
      if (old == h) return old;
    }
  }
  s.focus = h;
  if (IsWindow(old)) SendMessage(old, kWmKillFocus, static_cast<Wparam>(h), 0);
  // The handler of kWmKillFocus may have moved the focus on or destroyed h; then h is not told
  // that it has it.
  if (h && IsWindow(h) && s.focus == h) SendMessage(h, kWmSetFocus, static_cast<Wparam>(old), 0);
  return old;
}

Hwnd GetFocus() { return S().focus; }

Hwnd SetCapture(Hwnd h) {
  Hwnd old = S().capture;
  // A dead handle, or 0, ends the capture.
  S().capture = IsWindow(h) ? h : 0;
  return old;
}
bool ReleaseCapture() {
  S().capture = 0;
  return true;
}
Hwnd GetCapture() { return S().capture; }

namespace {
// Called after disableCount has changed. Focus inside a window being disabled goes to its
// top-level window if that is another, enabled one, else to none; no focus messages are sent for
// this.
void EnabledChanged(Hwnd h, bool enabled) {
  State& s = S();
  if (!enabled && FocusWithin(s.focus, h) && s.focus != 0) {
    Hwnd top = GetTopLevel(h);
    s.focus = (top != h && IsWindowEnabled(top)) ? top : 0;
  }
  SendMessage(h, kWmEnable, enabled ? 1 : 0, 0);
}
}  // namespace

bool EnableWindow(Hwnd h, bool enable) {
  Window* w = Find(h);
  if (!w) return false;
  bool wasDisabled = w->disableCount > 0;
  // Enabling clears the whole count, however many counted calls made it up; disabling keeps a
  // higher count. The message goes out only if the state really changed: from 2 to 0 sends one,
  // from 2 to 2 none.
  w->disableCount = enable ? 0 : std::max(1, w->disableCount);
  if (wasDisabled == enable) EnabledChanged(h, enable);
  return wasDisabled;
}

// Counted calls nest: two of them give 1 and then 2, and the window works again only after two
// EnableWindowCounted calls. Only the steps between 0 and 1 send kWmEnable.
void DisableWindowCounted(Hwnd h) {
  Window* w = Find(h);
  if (!w) return;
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

// Looks at the window's own count only; a disabled parent is not considered.
bool IsWindowEnabled(Hwnd h) {
  Window* w = Find(h);
  return w && w->disableCount == 0;
}

void MessageBeep(unsigned kind) {
  // The beep is recorded even when there is no backend to sound it.
  S().beeps.push_back(kind);
  if (Backend* b = S().backend.get()) b->Beep(kind);
}

}  // namespace plat
