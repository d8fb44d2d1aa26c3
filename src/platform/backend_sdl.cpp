// The SDL backend: one real window shows the desktop; keyboard (virtual
// keys, and typed text as Windows-1252), mouse, wheel and resizing come
// from it. The window opens where it was left (host_placement.h); under an
// X window manager the frame's extents are asked for before the window is
// shown, so that the whole framed window is placed once, on the screen.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/cp1252.h"
#include "platform/font.h"
#include "platform/host_placement.h"
#include "platform/vkeys.h"
#include "platform/x11_frame.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {
namespace {

// Held over the calls into SDL that start the display, input-method, D-Bus
// and cursor clients: what those system libraries keep until the process
// ends (some in modules SDL unloads on the way out) is theirs, and the
// sanitizer build's leak check is for the program's own memory.
#if defined(__SANITIZE_ADDRESS__)
using SystemLibraryCalls = __lsan::ScopedDisabler;
#else
struct SystemLibraryCalls {};
#endif

// The window's frame extents once the manager has set them and SDL, which
// moves the window by them, has taken them in too; nothing by the deadline.
std::optional<FrameExtents> AwaitFrameExtents(SDL_Window* w, Uint32 waitMs) {
  const Uint32 deadline = SDL_GetTicks() + waitMs;
  for (;;) {
    SDL_PumpEvents();
    if (const std::optional<FrameExtents> f = X11FrameExtents(w)) {
      FrameExtents sdl;
      if (SDL_GetWindowBordersSize(w, &sdl.top, &sdl.left, &sdl.bottom, &sdl.right) != 0 || sdl == *f) return f;
    }
    if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) return std::nullopt;
    SDL_Delay(5);
  }
}

unsigned VkFromScancode(SDL_Scancode sc, bool* extended) {
  *extended = false;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
  if (sc == SDL_SCANCODE_0) return '0';
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return kVkF1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return kVkNumpad0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_RETURN: return kVkReturn;
    case SDL_SCANCODE_KP_ENTER: *extended = true; return kVkReturn;
    case SDL_SCANCODE_ESCAPE: return kVkEscape;
    case SDL_SCANCODE_BACKSPACE: return kVkBack;
    case SDL_SCANCODE_TAB: return kVkTab;
    case SDL_SCANCODE_SPACE: return kVkSpace;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return kVkShift;
    case SDL_SCANCODE_LCTRL: return kVkControl;
    case SDL_SCANCODE_RCTRL: *extended = true; return kVkControl;
    case SDL_SCANCODE_LALT: return kVkMenu;
    case SDL_SCANCODE_RALT: *extended = true; return kVkMenu;
    case SDL_SCANCODE_CAPSLOCK: return kVkCapital;
    case SDL_SCANCODE_PAUSE: return kVkPause;
    case SDL_SCANCODE_PRINTSCREEN: return kVkSnapshot;
    case SDL_SCANCODE_NUMLOCKCLEAR: return kVkNumLock;
    case SDL_SCANCODE_SCROLLLOCK: return kVkScroll;
    case SDL_SCANCODE_APPLICATION: return kVkApps;
    case SDL_SCANCODE_KP_0: return kVkNumpad0;
    case SDL_SCANCODE_KP_PERIOD: return kVkDecimal;
    case SDL_SCANCODE_KP_PLUS: return kVkAdd;
    case SDL_SCANCODE_KP_MINUS: return kVkSubtract;
    case SDL_SCANCODE_KP_MULTIPLY: return kVkMultiply;
    case SDL_SCANCODE_KP_DIVIDE: *extended = true; return kVkDivide;
    case SDL_SCANCODE_SEMICOLON: return kVkOem1;
    case SDL_SCANCODE_EQUALS: return kVkOemPlus;
    case SDL_SCANCODE_COMMA: return kVkOemComma;
    case SDL_SCANCODE_MINUS: return kVkOemMinus;
    case SDL_SCANCODE_PERIOD: return kVkOemPeriod;
    case SDL_SCANCODE_SLASH: return kVkOem2;
    case SDL_SCANCODE_GRAVE: return kVkOem3;
    case SDL_SCANCODE_LEFTBRACKET: return kVkOem4;
    case SDL_SCANCODE_BACKSLASH: return kVkOem5;
    case SDL_SCANCODE_RIGHTBRACKET: return kVkOem6;
    case SDL_SCANCODE_APOSTROPHE: return kVkOem7;
    default: break;
  }
  *extended = true;
  switch (sc) {
    case SDL_SCANCODE_PAGEUP: return kVkPrior;
    case SDL_SCANCODE_PAGEDOWN: return kVkNext;
    case SDL_SCANCODE_END: return kVkEnd;
    case SDL_SCANCODE_HOME: return kVkHome;
    case SDL_SCANCODE_LEFT: return kVkLeft;
    case SDL_SCANCODE_UP: return kVkUp;
    case SDL_SCANCODE_RIGHT: return kVkRight;
    case SDL_SCANCODE_DOWN: return kVkDown;
    case SDL_SCANCODE_INSERT: return kVkInsert;
    case SDL_SCANCODE_DELETE: return kVkDelete;
    default: break;
  }
  *extended = false;
  return 0;
}

class SdlBackend : public Backend {
 public:
  bool Open(int w, int h, const std::string& title) {
    [[maybe_unused]] SystemLibraryCalls systemLibraries;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    // Left to itself SDL shows the surface through an OpenGL texture. With
    // Mesa's software GL (an X server without a GPU) the first frame after
    // the window manager resizes a new window, one mapped maximised, goes to
    // a buffer still of the old size: the window shows it cut and shifted,
    // and an expose shows that again, until some later frame. A
    // shared-memory image shows exactly what it is given. The user's
    // SDL_FRAMEBUFFER_ACCELERATION still decides.
    if (std::string_view(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "") == "x11")
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Without a placement file the caller's size, centred, as always; with
    // one, the saved placement fitted to today's screens, or most of the
    // screen the first time.
    placementFile_ = HostPlacementFile();
    if (placementFile_.empty()) {
      window_ = SDL_CreateWindow(Cp1252ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                 SDL_WINDOW_RESIZABLE);
      if (!window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
      }
      SDL_SetWindowMinimumSize(window_, std::min(w, kMinimumDesktopWidth), std::min(h, kMinimumDesktopHeight));
      normal_ = {0, 0, w, h, false};
      NoteNormalPlace();
    } else if (!OpenPlaced(title)) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      return false;
    }
    SDL_GetWindowSize(window_, &width_, &height_);
    SDL_StartTextInput();
    return true;
  }
  ~SdlBackend() override {
    for (SDL_Cursor* c : cursors_) {
      if (c) SDL_FreeCursor(c);
    }
    if (window_) {
      if (!placementFile_.empty()) {
        NoteNormalPlace();
        HostPlacement left = normal_;
        left.maximised = (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
        WriteHostPlacement(placementFile_, left);
      }
      SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  std::string Name() const override { return "sdl"; }

  void Present(const uint8_t* pixels, int w, int h, int stride, const Rect&) override {
    [[maybe_unused]] SystemLibraryCalls systemLibraries;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    SDL_Surface* src =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), w, h, 32, stride, SDL_PIXELFORMAT_RGB888);
    if (!src) return;
    SDL_BlitSurface(src, nullptr, target, nullptr);
    SDL_FreeSurface(src);
    SDL_UpdateWindowSurface(window_);
  }

  bool NextEvent(InputEvent* out, int timeoutMs) override {
    if (!pending_.empty()) {
      *out = pending_.front();
      pending_.pop_front();
      return true;
    }
    SDL_Event e;
    bool got = timeoutMs < 0    ? SDL_WaitEvent(&e) != 0
               : timeoutMs == 0 ? SDL_PollEvent(&e) != 0
                                : SDL_WaitEventTimeout(&e, timeoutMs) != 0;
    while (got) {
      Translate(e);
      if (!pending_.empty()) break;
      got = SDL_PollEvent(&e) != 0;
    }
    if (pending_.empty()) return false;
    *out = pending_.front();
    pending_.pop_front();
    return true;
  }

  void SetCursorShape(CursorShape shape) override {
    SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
    switch (shape) {
      case CursorShape::kWait: id = SDL_SYSTEM_CURSOR_WAIT; break;
      case CursorShape::kIBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
      case CursorShape::kSizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
      case CursorShape::kSizeNs: id = SDL_SYSTEM_CURSOR_SIZENS; break;
      case CursorShape::kSizeWe: id = SDL_SYSTEM_CURSOR_SIZEWE; break;
      case CursorShape::kSizeNwse: id = SDL_SYSTEM_CURSOR_SIZENWSE; break;
      case CursorShape::kSizeNesw: id = SDL_SYSTEM_CURSOR_SIZENESW; break;
      default: break;
    }
    [[maybe_unused]] SystemLibraryCalls systemLibraries;
    if (!cursors_[id]) cursors_[id] = SDL_CreateSystemCursor(id);
    if (cursors_[id]) SDL_SetCursor(cursors_[id]);
  }

  void Beep(unsigned) override {}
  void MinimiseHost() override {
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(window_);
  }
  void RaiseHost() override {
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }

 private:
  // The window is made hidden and shown once placed. SDL positions and sizes
  // are the client area's, but a window manager puts a new window's frame
  // where SDL asks for the client, so the place is set again once the
  // frame's extents are known, before the window is shown where that can be.
  bool OpenPlaced(const std::string& title) {
    const std::optional<HostPlacement> saved = ReadHostPlacement(placementFile_);
    const std::vector<Rect> screens = Screens();
    HostPlacement place = PlaceHostWindow(saved, screens, kMinimumDesktopWidth, kMinimumDesktopHeight);
    window_ = SDL_CreateWindow(Cp1252ToUtf8(title).c_str(), place.x, place.y, place.width, place.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) return false;
    // SDL may make the window again the first time it is given a surface,
    // at the client's place; done now, so that the window placed is the one
    // that stays.
    SDL_GetWindowSurface(window_);
    std::optional<FrameExtents> frame;
    const bool managed = X11WindowManagerRuns(window_);
    if (managed) {
      X11RequestFrameExtents(window_);
      frame = AwaitFrameExtents(window_, 300);
    }
    if (frame) place = PlaceHostWindow(saved, screens, kMinimumDesktopWidth, kMinimumDesktopHeight, *frame);
    // Below this the main window's status strip and project tabs no longer
    // fit. Set before the place: SDL moves the window as it sets it.
    SDL_SetWindowMinimumSize(window_, std::min(place.width, kMinimumDesktopWidth),
                             std::min(place.height, kMinimumDesktopHeight));
    SetPlace(place);
    if (place.maximised) SDL_MaximizeWindow(window_);
    SDL_ShowWindow(window_);
    // A manager that does not answer the request gives the extents when it
    // frames the window.
    if (managed && !frame) {
      frame = AwaitFrameExtents(window_, 500);
      if (frame && *frame != FrameExtents{} && !place.maximised) {
        place = PlaceHostWindow(saved, screens, kMinimumDesktopWidth, kMinimumDesktopHeight, *frame);
        SetPlace(place);
      }
    }
    normal_ = place;
    return true;
  }
  void SetPlace(const HostPlacement& p) {
    SDL_SetWindowSize(window_, p.width, p.height);
    SDL_SetWindowPosition(window_, p.x, p.y);
  }
  static std::vector<Rect> Screens() {
    std::vector<Rect> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect r;
      if (SDL_GetDisplayUsableBounds(i, &r) != 0 && SDL_GetDisplayBounds(i, &r) != 0) continue;
      out.push_back(Rect{r.x, r.y, r.x + r.w, r.y + r.h});
    }
    return out;
  }
  // The size and place to keep are those of the window neither maximised
  // nor minimised: a maximised window comes back maximised over them.
  void NoteNormalPlace() {
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    SDL_GetWindowPosition(window_, &normal_.x, &normal_.y);
    SDL_GetWindowSize(window_, &normal_.width, &normal_.height);
  }

  void Translate(const SDL_Event& e) {
    InputEvent ev;
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool ext = false;
        unsigned vk = VkFromScancode(e.key.keysym.scancode, &ext);
        if (!vk) return;
        ev.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::kKeyDown : InputEvent::Kind::kKeyUp;
        ev.vk = vk;
        ev.extended = ext;
        ev.repeat = e.key.repeat != 0;
        pending_.push_back(ev);
        return;
      }
      case SDL_TEXTINPUT: {
        std::string text = Utf8ToCp1252(e.text.text);  // characters not in the code page are dropped
        for (char c : text) {
          InputEvent t;
          t.kind = InputEvent::Kind::kText;
          t.ch = static_cast<uint8_t>(c);
          pending_.push_back(t);
        }
        return;
      }
      case SDL_MOUSEMOTION:
        ev.kind = InputEvent::Kind::kMouseMove;
        ev.pos = {e.motion.x, e.motion.y};
        pending_.push_back(ev);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT     ? 1
                : e.button.button == SDL_BUTTON_RIGHT  ? 2
                : e.button.button == SDL_BUTTON_MIDDLE ? 3
                                                       : 0;
        if (!b) return;
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::kButtonDown : InputEvent::Kind::kButtonUp;
        ev.button = b;
        ev.pos = {e.button.x, e.button.y};
        pending_.push_back(ev);
        return;
      }
      case SDL_MOUSEWHEEL: {
        double y = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        int delta = static_cast<int>(std::lround(y * 120.0));
        if (delta == 0) return;
        ev.kind = InputEvent::Kind::kWheel;
        ev.wheel = delta;
        pending_.push_back(ev);
        return;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          width_ = std::max(e.window.data1, kMinimumDesktopWidth);
          height_ = std::max(e.window.data2, kMinimumDesktopHeight);
          // Without a window manager nothing holds the minimum but this.
          if (width_ != e.window.data1 || height_ != e.window.data2) SDL_SetWindowSize(window_, width_, height_);
          ev.kind = InputEvent::Kind::kResize;
          ev.width = width_;
          ev.height = height_;
          pending_.push_back(ev);
          NoteNormalPlace();
        } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
          NoteNormalPlace();
        } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_RESTORED) {
          ev.kind = e.window.event == SDL_WINDOWEVENT_MINIMIZED ? InputEvent::Kind::kHostMinimised
                                                                : InputEvent::Kind::kHostRestored;
          pending_.push_back(ev);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          // Shown again from the desktop rather than from SDL's surface:
          // after a resize that surface is no longer valid, and an expose
          // the window manager sends with its resize would go unanswered.
          ev.kind = InputEvent::Kind::kHostExposed;
          pending_.push_back(ev);
        }
        return;
      case SDL_QUIT:
        ev.kind = InputEvent::Kind::kQuit;
        pending_.push_back(ev);
        return;
      default: return;
    }
  }

  SDL_Window* window_ = nullptr;
  std::string placementFile_;
  HostPlacement normal_;
  int width_ = 0;
  int height_ = 0;
  std::deque<InputEvent> pending_;
  SDL_Cursor* cursors_[SDL_NUM_SYSTEM_CURSORS] = {};
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend(int width, int height, const std::string& title) {
  auto b = std::make_unique<SdlBackend>();
  if (!b->Open(width, height, title)) return nullptr;
  return b;
}

}  // namespace plat
