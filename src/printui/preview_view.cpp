// Preview geometry.
#include "printui/preview_view.h"

#include <cstdint>

// Computes where the preview window, its tool bar and the page inside it stand, without touching a
// window itself. FitPreview gives the first fit, BelowToolbar lowers it to make room for the bar,
// and ToolbarAbove places the bar on the result. PREVIEWVIEW holds the client rectangle that
// scrolling shifts and zooming scales until Reset starts it afresh.
PREVIEWFIT FitPreview(int W, int H, int screenWidth, int screenHeight) {
  PREVIEWFIT f;
  int64_t S = screenWidth - 5;
  int64_t V = screenHeight - 30;
  if (W <= 0 || H <= 0) return f;
  int64_t w, h;
  if (W > H) {
    w = S;
    h = H * S / W;
    if (h > V) {
      h = V;
      w = W * V / H;
    }
  } else {
    h = V;
    w = W * V / H;
  }
  f.width = static_cast<int>(w);
  f.height = static_cast<int>(h);
  f.x = static_cast<int>((S - w) / 2);
  f.y = static_cast<int>((V - h) / 2 + 20);
  return f;
}

PREVIEWFIT BelowToolbar(const PREVIEWFIT& fit, int toolbarHeight, int screenHeight) {
  PREVIEWFIT f = fit;
  if (f.y >= toolbarHeight || f.height <= 0) return f;
  f.y = toolbarHeight;
  if (f.y + f.height > screenHeight && screenHeight > f.y) {
    // A fit 600 wide and 900 high at x 100, under a bar of 100 on a screen 960 high, gets h = 860,
    // w = 573 and x = 113.
    const int64_t h = screenHeight - f.y;
    const int64_t w = static_cast<int64_t>(fit.width) * h / fit.height;
    f.x = fit.x + static_cast<int>((fit.width - w) / 2);
    f.width = static_cast<int>(w);
    f.height = static_cast<int>(h);
  }
  return f;
}

PREVIEWFIT ToolbarAbove(const PREVIEWFIT& preview, int width, int height, int screenWidth) {
  PREVIEWFIT t;
  t.width = width;
  t.height = height;
  t.x = preview.x + width > screenWidth ? screenWidth - width : preview.x;
  if (t.x < 0) t.x = 0;
  t.y = preview.y - height > 0 ? preview.y - height : 0;
  return t;
}

void PREVIEWVIEW::Reset(const PREVIEWRECT& client) {
  view = client;
  kept = client;
  hStep = vStep = 30;
}

void PREVIEWVIEW::Scroll(int dx, int dy) {
  view.left += dx;
  view.right += dx;
  view.top += dy;
  view.bottom += dy;
}

PREVIEWFIT PREVIEWVIEW::Zoom(int in, int screenWidth) {
  if (in) {
    // Left and top hold the scroll offset and are not scaled.
    view.right = static_cast<int>(view.right * 1.2);
    view.bottom = static_cast<int>(view.bottom * 1.2);
  } else {
    view.right = static_cast<int>(view.right / 1.2);
    view.bottom = static_cast<int>(view.bottom / 1.2);
  }
  PREVIEWFIT f;
  f.x = (screenWidth - (view.right - view.left)) / 2;
  f.y = 20;
  f.width = view.right - view.left;
  f.height = view.bottom - view.top;
  hStep = vStep = 30;
  return f;
}

int PREVIEWVIEW::StepPage(int current, int step, int count) {
  int n = current + step;
  if (n < 1) n = 1;
  if (n > count) n = count;
  // With a count of 0 the upper limit has just made n 0, so the lower limit is applied again and
  // page 1 results.
  if (n < 1) n = 1;
  return n;
}
