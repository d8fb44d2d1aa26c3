// Saves what an X display shows as a PNG: the whole screen, or one window
// and what lies over it. Used by tools/make-screenshots under Xvfb.
//
//   screengrab <file.png> [window id]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdio>
#include <cstdlib>

// Copies a rectangle of the root window into a cairo image and writes that out. The rectangle
// starts as the whole screen and, given a window id, becomes that window's area cut to the screen.
// Pixels are unpacked with the image's own colour masks, so the display's depth and channel order
// need not match cairo's.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: screengrab <file.png> [window id]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "screengrab: no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
  {
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    width = static_cast<unsigned>(a.width);
    height = static_cast<unsigned>(a.height);
  }
  if (argc > 2) {
    // The window's area on the screen, cut to the screen.
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(display, w, &a) || !XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child)) {
      std::fprintf(stderr, "screengrab: no window %s\n", argv[2]);
      return 1;
    }
    // Taken before x and y are clamped, so a window hanging off the left loses width: x -10 and
    // width 100 give right 90, then x 0 and a final width of 90.
    int right = x + a.width, bottom = y + a.height;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (right > static_cast<int>(width)) right = static_cast<int>(width);
    if (bottom > static_cast<int>(height)) bottom = static_cast<int>(height);
    // No part of the window is on the screen; the unsigned width or height below would otherwise
    // be zero or wrap to a huge value.
    if (right <= x || bottom <= y) return 1;
    width = static_cast<unsigned>(right - x);
    height = static_cast<unsigned>(bottom - y);
  }
  XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
  if (!image) {
    std::fprintf(stderr, "screengrab: the screen could not be read\n");
    return 1;
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width), static_cast<int>(height));
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
  auto shift = [](unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  const int rs = shift(rm), gs = shift(gm), bs = shift(bm);
  // Stretches a channel of fewer or more bits to 0..255: with mask 0xF800 the shift is 11 and max
  // 31, so 31 gives 255 and 16 gives 131. A zero mask gives 0 instead of dividing by zero.
  auto scale = [](unsigned long v, unsigned long mask, int s) {
    const unsigned long max = mask >> s;
    return max ? static_cast<unsigned>(v * 255 / max) : 0u;
  };
  cairo_surface_flush(surface);
  for (unsigned row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<unsigned*>(data + static_cast<size_t>(row) * static_cast<size_t>(stride));
    for (unsigned col = 0; col < width; ++col) {
      const unsigned long p = XGetPixel(image, static_cast<int>(col), static_cast<int>(row));
      out[col] =
          (scale((p & rm) >> rs, rm, rs) << 16) | (scale((p & gm) >> gs, gm, gs) << 8) | scale((p & bm) >> bs, bm, bs);
    }
  }
  // Cairo has to be told that the pixels were written directly before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  XDestroyImage(image);
  XCloseDisplay(display);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "screengrab: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
