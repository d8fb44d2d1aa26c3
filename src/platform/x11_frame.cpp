// The host window's frame facts, read from the X server.
#include "platform/x11_frame.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace plat {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A null display means SDL has no X11 window to offer, and each function below tests for it before
// its first X call.
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};

X11Window X11Of(SDL_Window* w) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo fails unless the caller has filled in the version first.
  SDL_VERSION(&info.version);
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// The property's first `count` 32-bit items, if it has that many.
std::vector<long> Property(Display* d, Window w, const char* name, Atom type, unsigned long count) {
  Atom gotType = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  // The length counts 32-bit items, so a longer property is cut at count. A missing property or
  // one of another type can still return Success, hence the checks on type, format and items.
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, static_cast<long>(count), False, type, &gotType, &format,
                         &items, &after, &data) == Success &&
      gotType == type && format == 32 && items >= count) {
    // Xlib hands 32-bit items over as longs.
    const long* values = reinterpret_cast<const long*>(data);
    out.assign(values, values + count);
  }
  // Freed outside the test, since Xlib can return a buffer even when the property holds no items.
  if (data) XFree(data);
  return out;
}

}  // namespace

// The window only supplies the display; the property is read from the root window, where a manager
// announces itself.
bool X11WindowManagerRuns(SDL_Window* window) {
  const X11Window x = X11Of(window);
  return x.display &&
         !Property(x.display, DefaultRootWindow(x.display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty();
}

void X11RequestFrameExtents(SDL_Window* window) {
  const X11Window x = X11Of(window);
  if (!x.display) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = x.window;
  e.xclient.message_type = XInternAtom(x.display, "_NET_REQUEST_FRAME_EXTENTS", False);
  e.xclient.format = 32;
  // Sent to the root with these masks, the message reaches the window manager, which selects for
  // them there.
  XSendEvent(x.display, DefaultRootWindow(x.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  // Pushes the queued request out without waiting for an answer, so X11FrameExtents may still find
  // nothing just afterwards.
  XFlush(x.display);
}

std::optional<FrameExtents> X11FrameExtents(SDL_Window* window) {
  const X11Window x = X11Of(window);
  if (!x.display) return std::nullopt;
  // left, right, top, bottom
  const std::vector<long> v = Property(x.display, x.window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  if (v.empty()) return std::nullopt;
  // Reordered to left, top, right, bottom: a property of 4, 5, 30, 6 gives {4, 30, 5, 6}.
  return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3])};
}

#else

bool X11WindowManagerRuns(SDL_Window*) { return false; }
void X11RequestFrameExtents(SDL_Window*) {}
std::optional<FrameExtents> X11FrameExtents(SDL_Window*) { return std::nullopt; }

#endif

}  // namespace plat
