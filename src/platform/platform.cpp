// Starting and stopping the platform on a backend, and handing the composed
// desktop to it.
#include <chrono>
#include <cstring>

#include "platform/backend.h"
#include "platform/dc_internal.h"
#include "platform/window_internal.h"

namespace plat {

using namespace detail;

void StartPlatformWith(std::unique_ptr<Backend> backend) {
  ResetState();
  S().backend = std::move(backend);
  MarkLayoutDirty();
}

bool StartPlatform(BackendKind kind, int width, int height, const std::string& title) {
  std::unique_ptr<Backend> b = kind == BackendKind::kSdl ? MakeSdlBackend(width, height, title)
                                                         : MakeHeadlessBackend(width, height);
  if (!b) return false;
  StartPlatformWith(std::move(b));
  return true;
}

void StopPlatform() { ResetState(); }

bool PlatformStarted() { return S().backend != nullptr; }

Backend* CurrentBackend() { return S().backend.get(); }

void PresentDesktop() {
  State& s = S();
  if (!s.backend) return;
  bool changed = s.layoutDirty || s.composedGeneration != DrawGeneration() || !s.desktop;
  if (!changed && !s.presentWanted && s.presentedGeneration == s.composedGeneration) return;
  ComposeDesktop();
  uint8_t* data = cairo_image_surface_get_data(s.desktop);
  int w = cairo_image_surface_get_width(s.desktop), h = cairo_image_surface_get_height(s.desktop);
  s.backend->Present(data, w, h, cairo_image_surface_get_stride(s.desktop), Rect{0, 0, w, h});
  s.presentedGeneration = s.composedGeneration;
  s.presentWanted = false;
}

namespace detail {

void MaybePresent() {
  // Long operations never wait, yet what they draw (status lines, an
  // inverted button being tracked) must reach the screen: at most one
  // frame per 16 ms from the queue and the input state.
  static auto last = std::chrono::steady_clock::now();
  if (IsHeadless()) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(16)) return;
  last = now;
  PresentDesktop();
}

}  // namespace detail

const uint8_t* DesktopPixels(int* width, int* height, int* stride) {
  ComposeDesktop();
  State& s = S();
  if (width) *width = cairo_image_surface_get_width(s.desktop);
  if (height) *height = cairo_image_surface_get_height(s.desktop);
  if (stride) *stride = cairo_image_surface_get_stride(s.desktop);
  return cairo_image_surface_get_data(s.desktop);
}

bool SaveDesktopPng(const std::string& path) {
  ComposeDesktop();
  return cairo_surface_write_to_png(S().desktop, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace plat
