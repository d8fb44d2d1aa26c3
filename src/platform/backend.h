// The narrow interface between the virtual desktop and the machine: frames
// go out, input events come in. Two implementations: SDL (a real window)
// and headless (memory only, for tests).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/input.h"
#include "platform/types.h"

namespace plat {

struct InputEvent {
  enum class Kind {
    kKeyDown,        // vk, repeat (auto-repeat of a held key)
    kKeyUp,          // vk
    kText,           // ch: one Windows-1252 byte typed
    kMouseMove,      // pos
    kButtonDown,     // button (1 left, 2 right, 3 middle), pos
    kButtonUp,       // button, pos
    kWheel,          // wheel: a multiple of 120, positive away from the user
    kResize,         // width, height: the desktop's new size
    kQuit,           // the user closed the host window
    kHostMinimised,  // the host window was minimised (by its own frame too)
    kHostRestored,   // and came back
    kHostExposed,    // the host window lost what it showed: the desktop goes to it again whole
  };
  Kind kind = Kind::kMouseMove;
  unsigned vk = 0;
  bool repeat = false;
  uint8_t ch = 0;
  int button = 0;
  Point pos;
  int wheel = 0;
  int width = 0;
  int height = 0;
  bool extended = false;  // the key is one of the extended keys (arrows and the like)
};

// The smallest desktop a resize gives: below it the main window's status
// strip and project tabs no longer fit.
constexpr int kMinimumDesktopWidth = 840;
constexpr int kMinimumDesktopHeight = 600;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Shows the desktop (ARGB32, premultiplied = opaque here). `dirty` is the
  // part that changed since the last frame.
  virtual void Present(const uint8_t* pixels, int width, int height, int stride,
                       const Rect& dirty) = 0;
  // Takes one pending event, waiting up to timeoutMs (0: do not wait,
  // negative: no limit). Returns false when there is none.
  virtual bool NextEvent(InputEvent* ev, int timeoutMs) = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  virtual void Beep(unsigned kind) = 0;
  virtual std::string Name() const = 0;
  // Headless only: the desktop takes a new size (the SDL window reports
  // its own resizing as kResize events).
  virtual void Resize(int /*width*/, int /*height*/) {}
  // The host window: minimise it, bring it to the front (headless: nothing).
  virtual void MinimiseHost() {}
  virtual void RaiseHost() {}
};

std::unique_ptr<Backend> MakeHeadlessBackend(int width, int height);
// Null when SDL cannot open a window (no display).
std::unique_ptr<Backend> MakeSdlBackend(int width, int height, const std::string& title);

// The platform runs on one backend at a time. Starting resets every window,
// the queue and the input state.
enum class BackendKind { kHeadless, kSdl };
bool StartPlatform(BackendKind kind, int width, int height, const std::string& title = "Brondel");
void StartPlatformWith(std::unique_ptr<Backend> backend);
void StopPlatform();
bool PlatformStarted();
Backend* CurrentBackend();

// Composes the desktop from the windows when anything changed and gives it
// to the backend. The queue calls it before it waits.
void PresentDesktop();
// The composed desktop (composed now when out of date).
const uint8_t* DesktopPixels(int* width, int* height, int* stride);
bool SaveDesktopPng(const std::string& path);

}  // namespace plat
