// Automation for tests: window lists, injected input, scripted polls, the
// clock, pixels and drawn texts, and watchers for windows that open.
#include "platform/automation.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat::automation {

using namespace plat::detail;

namespace {

WindowInfo Info(Hwnd h, int z) {
  WindowInfo i;
  Window* w = Find(h);
  if (!w) return i;
  i.hwnd = h;
  i.title = w->title;
  i.className = w->className;
  i.templateName = w->templateName;
  i.rect = GetWindowRect(h);
  i.zIndex = z;
  i.visible = IsWindowVisible(h);
  i.enabled = IsWindowEnabled(h);
  i.iconic = w->iconic;
  i.dialog = w->dialog;
  i.active = GetActiveWindow() == h;
  i.owner = w->owner;
  return i;
}

void Inject(const InputEvent& ev) { QueueInput(ev); }

InputEvent Ev(InputEvent::Kind k) {
  InputEvent e;
  e.kind = k;
  return e;
}

bool IsExtendedVk(unsigned vk) {
  return (vk >= kVkPrior && vk <= kVkDown) || vk == kVkInsert || vk == kVkDelete;
}

}  // namespace

std::vector<WindowInfo> ListWindows() {
  std::vector<WindowInfo> out;
  int z = 0;
  for (Hwnd h : ZOrder()) out.push_back(Info(h, z++));
  return out;
}

std::vector<WindowInfo> ListChildren(Hwnd parent) {
  std::vector<WindowInfo> out;
  std::vector<Hwnd> kids = GetChildren(parent);
  int z = 0;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) out.push_back(Info(*it, z++));
  return out;
}

Hwnd FindByTitle(std::string_view title) {
  for (Hwnd h : ZOrder()) {
    if (IsWindowVisible(h) && GetWindowText(h) == title) return h;
  }
  return 0;
}

void KeyDown(unsigned vk) {
  InputEvent e = Ev(InputEvent::Kind::kKeyDown);
  e.vk = vk;
  e.extended = IsExtendedVk(vk);
  // A key whose release is queued but not yet taken is pressed anew.
  bool releasing = false;
  for (const State::Raw& r : S().input)
    if (r.releaseWhenTaken && (r.ev.vk & 0xFF) == (vk & 0xFF)) releasing = true;
  e.repeat = S().keys[vk & 0xFF] && !releasing;
  Inject(e);
}

void KeyUp(unsigned vk) {
  InputEvent e = Ev(InputEvent::Kind::kKeyUp);
  e.vk = vk;
  e.extended = IsExtendedVk(vk);
  Inject(e);
}

void PressKey(unsigned vk) {
  KeyDown(vk);
  KeyUp(vk);
}

void PressKeyWith(unsigned vk, std::initializer_list<unsigned> modifiers) {
  for (unsigned m : modifiers) KeyDown(m);
  PressKey(vk);
  // The program reads the modifiers as they are when it handles the key,
  // which is after all of this was queued: they stay down until their own
  // releases are taken from the queue, after the key's.
  for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it) {
    InputEvent e = Ev(InputEvent::Kind::kKeyUp);
    e.vk = *it;
    e.extended = IsExtendedVk(*it);
    e.pos = S().cursor;
    S().input.push_back(State::Raw{e, TickCount(), true});
  }
}

void TypeChar(uint8_t ch) {
  // A typed character arrives as the host's text, between its key's down
  // and up; keys that produce control characters come as keys only.
  unsigned vk = 0;
  if (ch >= 'a' && ch <= 'z') vk = 'A' + (ch - 'a');
  else if (ch >= 'A' && ch <= 'Z') vk = ch;
  else if (ch >= '0' && ch <= '9') vk = ch;
  else if (ch == ' ') vk = kVkSpace;
  if (ch == '\r' || ch == '\n') {
    PressKey(kVkReturn);
    return;
  }
  if (ch == '\t') {
    PressKey(kVkTab);
    return;
  }
  if (ch == 8) {
    PressKey(kVkBack);
    return;
  }
  if (ch == 27) {
    PressKey(kVkEscape);
    return;
  }
  bool shift = ch >= 'A' && ch <= 'Z';
  if (shift) KeyDown(kVkShift);
  if (vk) KeyDown(vk);
  InputEvent t = Ev(InputEvent::Kind::kText);
  t.ch = ch;
  Inject(t);
  if (vk) KeyUp(vk);
  if (shift) KeyUp(kVkShift);
}

void TypeText(std::string_view text) {
  for (char c : text) TypeChar(static_cast<uint8_t>(c));
}

void MoveMouse(Point p) {
  InputEvent e = Ev(InputEvent::Kind::kMouseMove);
  e.pos = p;
  Inject(e);
}

void ButtonDown(Point p, int button) {
  MoveMouse(p);
  InputEvent e = Ev(InputEvent::Kind::kButtonDown);
  e.pos = p;
  e.button = button;
  Inject(e);
}

void ButtonUp(Point p, int button) {
  InputEvent e = Ev(InputEvent::Kind::kButtonUp);
  e.pos = p;
  e.button = button;
  Inject(e);
}

void Click(Point p, int button) {
  ButtonDown(p, button);
  ButtonUp(p, button);
}

void DoubleClick(Point p) {
  Click(p);
  Click(p);
}

void Drag(Point from, Point to, int steps) {
  ButtonDown(from);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    Point q{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    InputEvent e = Ev(InputEvent::Kind::kMouseMove);
    e.pos = q;
    // Each step is its own move, as a hand gives them.
    S().input.push_back(State::Raw{e, TickCount()});
    S().cursor = q;
  }
  ButtonUp(to);
}

void Wheel(Point p, int notches) { WheelRaw(p, notches * kWheelDelta); }

void WheelRaw(Point p, int delta) {
  MoveMouse(p);
  InputEvent e = Ev(InputEvent::Kind::kWheel);
  e.wheel = delta;
  Inject(e);
}

void ResizeDesktop(int width, int height) {
  InputEvent e = Ev(InputEvent::Kind::kResize);
  e.width = width;
  e.height = height;
  Inject(e);
}

void ScriptPolls(std::vector<PollStep> steps) {
  S().pollScript = std::move(steps);
  S().pollsSinceStep = 0;
}

void ReleaseButtonAfterPolls(int polls) {
  PollStep s;
  s.polls = polls;
  s.leftButton = 0;
  ScriptPolls({s});
}

int PollCount() { return S().polls; }

void UseManualClock() { plat::UseManualClock(true); }
void AdvanceClock(uint32_t ms) { plat::AdvanceClock(ms); }

std::unique_ptr<Bitmap> WindowImage(Hwnd h) {
  Window* w = Find(h);
  if (!w) return nullptr;
  auto bmp = std::make_unique<Bitmap>(w->rect.Width(), w->rect.Height());
  cairo_surface_flush(w->surface);
  cairo_t* cr = cairo_create(bmp->Surface());
  cairo_set_source_surface(cr, w->surface, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // RGB24 leaves the alpha byte undefined; the copy is opaque.
  cairo_surface_flush(bmp->Surface());
  uint8_t* data = cairo_image_surface_get_data(bmp->Surface());
  int stride = cairo_image_surface_get_stride(bmp->Surface());
  for (int y = 0; y < bmp->Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < bmp->Width(); ++x) row[x] |= 0xFF000000u;
  }
  cairo_surface_mark_dirty(bmp->Surface());
  return bmp;
}

std::unique_ptr<Bitmap> DesktopImage() {
  int w = 0, h = 0, stride = 0;
  const uint8_t* px = DesktopPixels(&w, &h, &stride);
  auto bmp = std::make_unique<Bitmap>(w, h);
  cairo_surface_flush(bmp->Surface());
  uint8_t* data = cairo_image_surface_get_data(bmp->Surface());
  int dstride = cairo_image_surface_get_stride(bmp->Surface());
  for (int y = 0; y < h; ++y) {
    auto* src = reinterpret_cast<const uint32_t*>(px + y * stride);
    auto* dst = reinterpret_cast<uint32_t*>(data + y * dstride);
    for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  cairo_surface_mark_dirty(bmp->Surface());
  return bmp;
}

std::vector<DrawnText> DrawnTexts(Hwnd h) {
  Window* w = Find(h);
  return w ? w->texts.texts : std::vector<DrawnText>{};
}

bool HasText(Hwnd h, std::string_view text) {
  for (const DrawnText& t : DrawnTexts(h)) {
    if (t.text.find(text) != std::string::npos) return true;
  }
  return false;
}

int OnWindowOpen(std::string_view name, std::function<void(Hwnd)> action, bool once) {
  State& s = S();
  int id = s.nextWatcher++;
  s.watchers.push_back(State::Watcher{id, std::string(name), std::move(action), once});
  return id;
}

void RemoveWatcher(int id) {
  std::erase_if(S().watchers, [id](const State::Watcher& w) { return w.id == id; });
}

void ClearWatchers() { S().watchers.clear(); }

void SetIdleHook(std::function<bool()> hook) { S().idleHook = std::move(hook); }

void HostWindowMinimised(bool minimised) {
  Inject(Ev(minimised ? InputEvent::Kind::kHostMinimised : InputEvent::Kind::kHostRestored));
}

Rect IconBarOf(Hwnd hwnd) {
  if (!hwnd) return Rect{};
  // Asked of the desktop's own hit test, so the bars' order is the one it draws.
  const int slots = static_cast<int>(S().zorder.size());
  for (int slot = 0; slot < slots; ++slot) {
    const Rect r = IconRect(slot);
    if (IconAt(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}) == hwnd) return r;
  }
  return Rect{};
}

int HostRaises() { return S().hostRaises; }
int HostMinimises() { return S().hostMinimises; }

int PumpPending(int limit) {
  int n = 0;
  Msg m;
  while (n < limit) {
    if (!PeekMessage(&m, 0, 0, 0, kPmNoRemove)) {
      // Input that no window takes (its window disabled or gone) is dropped
      // by a removing read, as the program's own loop drops it; left queued,
      // a held modifier behind it would never be let go.
      if (S().input.empty() || !PeekMessage(&m, 0, 0, 0, kPmRemove)) break;
    } else {
      if (m.message == kWmQuit) break;
      PeekMessage(&m, 0, 0, 0, kPmRemove);
    }
    DeliverMessage(m);
    ++n;
  }
  return n;
}

std::vector<unsigned> Beeps() { return S().beeps; }
void ClearBeeps() { S().beeps.clear(); }

}  // namespace plat::automation
