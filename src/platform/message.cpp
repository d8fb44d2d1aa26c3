// The message queue: posted messages, input turned into messages as it is
// taken, quit and paint; translation of keys to characters; dispatch.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/message.h"

#include "platform/automation.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {
namespace detail {

namespace {

bool InRange(uint32_t id, uint32_t first, uint32_t last) {
  return (first == 0 && last == 0) || (id >= first && id <= last);
}

bool EnabledChain(Hwnd h) {
  Window* w = Find(h);
  int guard = 0;
  while (w && guard++ < 64) {
    if (w->disableCount > 0 || w->destroying) return false;
    if (!w->parent) return true;
    w = Find(w->parent);
  }
  return false;
}

unsigned MouseKeyFlags() {
  const State& s = S();
  unsigned f = 0;
  if (s.syncKeys[kVkLButton]) f |= kMkLButton;
  if (s.syncKeys[kVkRButton]) f |= kMkRButton;
  if (s.syncKeys[kVkMButton]) f |= kMkMButton;
  if (s.syncKeys[kVkShift]) f |= kMkShift;
  if (s.syncKeys[kVkControl]) f |= kMkControl;
  return f;
}

Lparam PackPoint(Point p) { return MakeLparam(static_cast<unsigned>(p.x) & 0xFFFF, static_cast<unsigned>(p.y) & 0xFFFF); }

Hwnd KeyTarget() {
  const State& s = S();
  Hwnd t = s.focus ? s.focus : s.active;
  return IsWindow(t) ? t : 0;
}

// The modal loop's window when it can take input.
Hwnd LiveModal() {
  Hwnd m = S().modal;
  return m && IsWindow(m) && IsWindowVisible(m) && IsWindowEnabled(m) ? m : 0;
}

}  // namespace
}  // namespace detail

bool IsBehindModalWindow(Hwnd hwnd) {
  const Hwnd top = GetTopLevel(hwnd);
  const Hwnd modal = detail::LiveModal();
  if (!modal || !top || top == modal) return false;
  for (Hwnd h : ZOrder()) {
    if (h == modal) return true;
    if (h == top) return false;
  }
  return false;
}

namespace detail {
namespace {

// A click that the window under it cannot take while a box waits: the box
// (or the active window) comes forward and stays active, and the desktop
// beeps.
void RefuseClick() {
  MessageBeep(0);
  Hwnd front = LiveModal();
  if (!front) front = S().active;
  if (!front || !IsWindow(front)) return;
  BringWindowToTop(front);
  if (S().active != front) SetActiveWindow(front);
}

// What an input event is as a message now; `commit` makes its side effects
// happen (activation by a click, double-click state, cursor requests).
bool Convert(const State::Raw& raw, bool commit, Msg* out) {
  State& s = S();
  const InputEvent& ev = raw.ev;
  Msg m;
  m.time = raw.time;
  m.pt = ev.pos;
  using K = InputEvent::Kind;
  switch (ev.kind) {
    case K::kKeyDown:
    case K::kKeyUp:
    case K::kText: {
      Hwnd t = KeyTarget();
      if (!t || !EnabledChain(t)) return false;
      m.hwnd = t;
      if (ev.kind == K::kText) {
        // Typed with Alt (and not Ctrl, as AltGr gives) it is a system character.
        bool altOnly = s.syncKeys[kVkMenu] && !s.syncKeys[kVkControl];
        // Alt with a letter or digit is its key: the key-down (as a system
        // key) opens menus and presses mnemonics and its translation gives
        // the system character, so the host's text for it would act twice.
        const uint8_t c = ev.ch;
        if (altOnly && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
        m.message = altOnly ? kWmSysChar : kWmChar;
        m.wParam = ev.ch;
        m.lParam = 1 | kCharTyped;
        break;
      }
      bool alt = s.syncKeys[kVkMenu], ctrl = s.syncKeys[kVkControl];
      if (ev.kind == K::kKeyDown && (ev.vk == kVkMenu)) alt = true;
      bool sys = (alt && !ctrl) || ev.vk == kVkMenu || ev.vk == 0x79 /* F10 */;
      Lparam lp = 1 | (static_cast<Lparam>(ev.vk & 0xFF) << 16);
      if (ev.extended) lp |= kKeyExtended;
      if (alt) lp |= kKeyAltDown;
      if (ev.kind == K::kKeyDown) {
        if (ev.repeat) lp |= kKeyPrevDown;
        m.message = sys ? kWmSysKeyDown : kWmKeyDown;
      } else {
        lp |= kKeyPrevDown | kKeyTransition;
        m.message = sys ? kWmSysKeyUp : kWmKeyUp;
      }
      m.wParam = ev.vk;
      m.lParam = lp;
      if (commit) s.syncKeys[ev.vk & 0xFF] = ev.kind == K::kKeyDown;
      break;
    }
    case K::kMouseMove:
    case K::kButtonDown:
    case K::kButtonUp: {
      if (!s.capture) {
        // A click on a minimised window's bar at the foot of the desktop
        // restores it, as the system command would.
        Hwnd icon = IconAt(ev.pos);
        if (icon) {
          if (commit && ev.kind == K::kButtonDown && ev.button == 1 && EnabledChain(icon))
            PostMessage(icon, kWmSysCommand, kScRestore, PackPoint(ev.pos));
          return false;
        }
      }
      Hwnd t = s.capture ? s.capture : WindowFromPoint(ev.pos);
      if (!t) return false;
      const bool pressed = commit && ev.kind == K::kButtonDown && !s.capture;
      if (!EnabledChain(t)) {
        if (pressed) RefuseClick();
        return false;
      }
      if (pressed) {
        Hwnd top = GetTopLevel(t);
        if (IsBehindModalWindow(top)) {
          // The click still reaches the window (the program decides what it
          // takes while its box waits); the box keeps the keyboard.
          RefuseClick();
        } else if (top != s.active) {
          ActivateByClick(top);
        }
        if (!IsWindow(t)) return false;
      }
      if (commit && ev.kind != K::kMouseMove) {
        unsigned vk = ev.button == 2 ? kVkRButton : ev.button == 3 ? kVkMButton : kVkLButton;
        s.syncKeys[vk] = ev.kind == K::kButtonDown;
      }
      Window* w = Find(t);
      int hit = s.capture ? kHtClient : NcHitTest(*w, ev.pos);
      if (hit == kHtNowhere) return false;
      m.hwnd = t;
      uint32_t base = ev.button == 2 ? kWmRButtonDown : ev.button == 3 ? kWmMButtonDown : kWmLButtonDown;
      uint32_t ncBase = ev.button == 2 ? kWmNcRButtonDown : kWmNcLButtonDown;
      if (commit) SendMessage(t, kWmSetCursor, t, MakeLparam(static_cast<unsigned>(hit), ev.kind == K::kMouseMove ? kWmMouseMove : base));
      if (!IsWindow(t)) return false;
      if (hit == kHtClient) {
        Point c = ScreenToClient(t, ev.pos);
        m.lParam = PackPoint(c);
        m.wParam = MouseKeyFlags();
        if (ev.kind == K::kMouseMove) {
          m.message = kWmMouseMove;
        } else if (ev.kind == K::kButtonUp) {
          m.message = base + 1;
        } else {
          m.message = base;
          bool dbl = (w->classStyle & kCsDblClks) && s.lastClickValid && s.lastClickWnd == t &&
                     s.lastClickButton == ev.button && raw.time - s.lastClickTime <= kDoubleClickTimeMs &&
                     std::abs(ev.pos.x - s.lastClickPos.x) <= kDoubleClickSlop / 2 &&
                     std::abs(ev.pos.y - s.lastClickPos.y) <= kDoubleClickSlop / 2;
          if (dbl) m.message = base + 2;
          if (commit) {
            if (dbl) {
              s.lastClickValid = false;  // a third click starts again
            } else {
              s.lastClickValid = true;
              s.lastClickWnd = t;
              s.lastClickButton = ev.button;
              s.lastClickTime = raw.time;
              s.lastClickPos = ev.pos;
            }
          }
        }
      } else {
        m.wParam = static_cast<Wparam>(hit);
        m.lParam = PackPoint(ev.pos);
        if (ev.kind == K::kMouseMove) m.message = kWmNcMouseMove;
        else if (ev.kind == K::kButtonUp) m.message = ncBase + 1;
        else m.message = ncBase;
        if (commit && ev.kind == K::kButtonDown) s.lastClickValid = false;
      }
      break;
    }
    case K::kWheel: {
      Hwnd t = s.capture ? s.capture : KeyTarget();
      if (!t || !EnabledChain(t) || ev.wheel == 0) return false;
      m.hwnd = t;
      m.message = kWmMouseWheel;
      m.wParam = MakeWparam(MouseKeyFlags(), static_cast<unsigned>(ev.wheel) & 0xFFFF);
      m.lParam = PackPoint(ev.pos);
      break;
    }
    default:
      return false;
  }
  *out = m;
  return true;
}

bool IsMouse(const InputEvent& ev) {
  using K = InputEvent::Kind;
  return ev.kind == K::kMouseMove || ev.kind == K::kButtonDown || ev.kind == K::kButtonUp;
}

// A held key's release reaches the asynchronous state once its event has
// left the queue, taken or dropped.
void Taken(const State::Raw& raw) {
  if (raw.releaseWhenTaken) S().keys[raw.ev.vk & 0xFF] = false;
}

}  // namespace

bool TakeInput(Msg* msg, Hwnd filter, uint32_t first, uint32_t last, bool remove) {
  State& s = S();
  size_t i = 0;
  while (i < s.input.size()) {
    State::Raw raw = s.input[i];
    if (s.track.kind != 0 && IsMouse(raw.ev)) {
      // A non-client drag takes the mouse as it comes, whatever the caller
      // looks for, as a modal tracking loop would.
      if (i == 0) {
        s.input.pop_front();
        TrackMouse(raw.ev);
        continue;
      }
      ++i;
      continue;
    }
    Msg m;
    if (!Convert(raw, false, &m)) {
      if (remove && i == 0) {
        s.input.pop_front();
        Taken(raw);
        if (Convert(raw, true, &m)) {  // what it does when taken (a click on a minimised bar)
          *msg = m;
          return true;
        }
        continue;
      }
      ++i;
      continue;
    }
    bool match = (filter == 0 || m.hwnd == filter) && InRange(m.message, first, last);
    if (!match) {
      ++i;
      continue;
    }
    if (!remove) {
      *msg = m;
      return true;
    }
    s.input.erase(s.input.begin() + static_cast<long>(i));
    Taken(raw);
    if (!Convert(raw, true, &m)) {
      i = 0;
      continue;
    }
    *msg = m;
    return true;
  }
  return false;
}

void RunWatchers() {
  State& s = S();
  while (!s.opened.empty()) {
    Hwnd h = s.opened.front();
    s.opened.pop_front();
    if (!IsWindow(h)) continue;
    std::string title = GetWindowText(h), tmpl = GetTemplateName(h);
    std::vector<State::Watcher> list = s.watchers;
    for (const auto& wt : list) {
      if (wt.name != title && (tmpl.empty() || wt.name != tmpl)) continue;
      if (wt.once) std::erase_if(S().watchers, [&](const State::Watcher& o) { return o.id == wt.id; });
      if (IsWindow(h)) wt.action(h);
    }
  }
}

}  // namespace detail

using namespace detail;

bool PostMessage(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam) {
  if (hwnd != 0 && !IsWindow(hwnd)) return false;
  Msg m{hwnd, message, wParam, lParam, TickCount(), S().cursor};
  S().posted.push_back(m);
  return true;
}

Lresult CallWindowProc(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (!w->proc) return DefWindowProc(hwnd, message, wParam, lParam);
  // A copy: the handler may destroy its own window.
  WindowProc proc = w->proc;
  return proc(hwnd, message, wParam, lParam);
}

Lresult SendMessage(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam) {
  return CallWindowProc(hwnd, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  State& s = S();
  s.quitPending = true;
  s.quitPosted = true;
  s.quitCode = exitCode;
}

bool QuitPosted() { return S().quitPosted; }
int QuitExitCode() { return S().quitCode; }
void ResetQuit() {
  S().quitPending = false;
  S().quitPosted = false;
  S().quitCode = 0;
}

bool PeekMessage(Msg* msg, Hwnd hwnd, uint32_t first, uint32_t last, unsigned flags) {
  RunWatchers();
  PullBackend(0);
  MaybePresent();
  State& s = S();
  bool remove = (flags & kPmRemove) != 0;
  Msg m;
  bool found = false;
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if ((hwnd == 0 || it->hwnd == hwnd) && InRange(it->message, first, last)) {
      m = *it;
      if (remove) s.posted.erase(it);
      found = true;
      break;
    }
  }
  if (!found) found = TakeInput(&m, hwnd, first, last, remove);
  if (!found && s.quitPending && hwnd == 0 && InRange(kWmQuit, first, last)) {
    m = Msg{0, kWmQuit, static_cast<Wparam>(s.quitCode), 0, TickCount(), s.cursor};
    if (remove) s.quitPending = false;
    found = true;
  }
  if (!found && InRange(kWmPaint, first, last)) {
    Hwnd target = 0;
    if (AnyInvalidWindow(hwnd, &target)) {
      m = Msg{target, kWmPaint, 0, 0, TickCount(), s.cursor};
      found = true;
    }
  }
  if (!found) return false;
  if (remove) s.last = m;
  if (msg) *msg = m;
  return true;
}

namespace {
bool AnythingWaiting() {
  State& s = S();
  Hwnd dummy;
  return !s.posted.empty() || !s.input.empty() || s.quitPending || AnyInvalidWindow(0, &dummy);
}
}  // namespace

bool WaitMessage(int timeoutMs) {
  if (AnythingWaiting()) {
    S().idleSpins = 0;
    return true;
  }
  if (!IsHeadless()) {
    // A driver of the real window injects its input here as well.
    const bool hooked = static_cast<bool>(S().idleHook);
    if (hooked) {
      std::function<bool()> hook = S().idleHook;
      hook();
      if (AnythingWaiting()) return true;
    }
    PresentDesktop();
    // A driver's hook is asked again soon, not after the next host event.
    PullBackend(hooked && (timeoutMs < 0 || timeoutMs > 50) ? 50 : timeoutMs);
    return AnythingWaiting();
  }
  State& s = S();
  if (s.idleHook) {
    std::function<bool()> hook = s.idleHook;
    hook();
    if (AnythingWaiting()) {
      s.idleSpins = 0;
      return true;
    }
  }
  if (timeoutMs < 0 && ++s.idleSpins > 200000) {
    // Nothing will ever arrive: a test left the program waiting for input.
    std::fprintf(stderr, "headless desktop: the program waits for input that nothing gives\n");
    for (const auto& w : automation::ListWindows())
      if (w.visible)
        std::fprintf(stderr, "  shown: '%s' (%s)%s\n", w.title.c_str(), w.templateName.c_str(), w.active ? " active" : "");
    std::abort();
  }
  if (timeoutMs > 0) {
    if (ManualClockInUse()) {
      AdvanceClock(static_cast<uint32_t>(timeoutMs));
    } else {
      // Nothing can arrive here; a short nap keeps a timed loop from spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 10)));
    }
  }
  return AnythingWaiting();
}

bool GetMessage(Msg* msg, Hwnd hwnd, uint32_t first, uint32_t last) {
  for (;;) {
    if (PeekMessage(msg, hwnd, first, last, kPmRemove)) return msg->message != kWmQuit;
    WaitMessage(-1);
  }
}

bool TranslateMessage(const Msg& msg) {
  if (msg.message != kWmKeyDown && msg.message != kWmSysKeyDown) return false;
  const State& s = S();
  bool ctrl = s.syncKeys[kVkControl], alt = s.syncKeys[kVkMenu];
  unsigned vk = static_cast<unsigned>(msg.wParam);
  int ch = -1;
  switch (vk) {
    case kVkReturn: ch = ctrl ? 10 : 13; break;
    case kVkEscape: ch = 27; break;
    case kVkBack: ch = ctrl ? 127 : 8; break;
    case kVkTab: ch = ctrl ? -1 : 9; break;
    default:
      if (msg.message == kWmSysKeyDown && alt && !ctrl &&
          ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))) {
        ch = vk >= 'A' && !s.syncKeys[kVkShift] ? static_cast<int>(vk - 'A' + 'a') : static_cast<int>(vk);
      } else if (ctrl && !alt) {
        if (vk >= 'A' && vk <= 'Z') ch = static_cast<int>(vk - 'A' + 1);
        else if (vk == kVkOem4) ch = 27;
        else if (vk == kVkOem5) ch = 28;
        else if (vk == kVkOem6) ch = 29;
      }
  }
  if (vk == kVkF1 && msg.message == kWmKeyDown) {
    S().posted.push_back(Msg{msg.hwnd, kWmKeyF1, 0, 0, msg.time, msg.pt});
    return true;
  }
  if (ch < 0) return false;
  uint32_t id = msg.message == kWmSysKeyDown ? kWmSysChar : kWmChar;
  Msg m{msg.hwnd, id, static_cast<Wparam>(ch), (msg.lParam & ~(kKeyPrevDown | kKeyTransition)) | kCharTyped,
        msg.time, msg.pt};
  S().posted.push_back(m);
  return true;
}

Lresult DispatchMessage(const Msg& msg) {
  if (msg.hwnd == 0 || !IsWindow(msg.hwnd)) return 0;
  return CallWindowProc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

namespace {
RecordingMessageFilter gDefaultFilter;
MessageFilter* gFilter = nullptr;
}  // namespace

void SetMessageFilter(MessageFilter* filter) { gFilter = filter; }
MessageFilter& CurrentMessageFilter() { return gFilter ? *gFilter : gDefaultFilter; }

void DeliverMessage(const Msg& msg) {
  if (CurrentMessageFilter().PreTranslate(msg)) return;
  TranslateMessage(msg);
  DispatchMessage(msg);
}

const Msg& LastMessage() { return S().last; }
uint32_t GetMessageTime() { return S().last.time; }
Point GetMessagePos() { return S().last.pt; }

}  // namespace plat
