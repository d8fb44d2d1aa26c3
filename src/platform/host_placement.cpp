// The host window's placement rule and its settings file.
#include "platform/host_placement.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/files.h"

namespace plat {

namespace {

// Decides where the host window opens and keeps that placement as one line of text.
// PlaceHostWindow centres a first window on the first screen, or moves a saved one onto the screen
// it overlaps most. Reading yields no value for a missing or malformed file, which is the state
// PlaceHostWindow treats as a first start. Positions and sizes describe the client area, with the
// frame extents lying outside it.
std::string& PlacementFile() {
  static std::string path;
  return path;
}

long Overlap(const Rect& a, const Rect& b) {
  const long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides must be positive, or gaps of -10 and -20 would multiply to an overlap of 200.
  return w > 0 && h > 0 ? w * h : 0;
}

// A length fitted to a screen's: no larger than the screen, no smaller than
// the least (unless the screen is smaller still).
int Fit(int length, int least, int screen) { return std::min(std::max(length, std::min(least, screen)), screen); }

// Extents that leave no room for a client on the screen are not believed.
FrameExtents Believable(const FrameExtents& f, const Rect& screen) {
  // The strict comparisons leave at least one pixel for the client, which the later fitting relies
  // on.
  const bool sane = f.left >= 0 && f.top >= 0 && f.right >= 0 && f.bottom >= 0 && f.left + f.right < screen.Width() &&
                    f.top + f.bottom < screen.Height();
  return sane ? f : FrameExtents{};
}

}  // namespace

HostPlacement PlaceHostWindow(const std::optional<HostPlacement>& saved, const std::vector<Rect>& screens, int minWidth,
                              int minHeight, const FrameExtents& extents) {
  if (screens.empty() || screens[0].Empty()) {
    if (saved) return *saved;
    return {0, 0, kFirstHostWidth, kFirstHostHeight, false};
  }
  const Rect* screen = &screens[0];
  HostPlacement p;
  if (!saved) {
    const FrameExtents frame = Believable(extents, *screen);
    const int frameWidth = frame.left + frame.right, frameHeight = frame.top + frame.bottom;
    // Aims at 95 percent of the screen: 1920 gives 1824, raised to the first-start width if that
    // is larger, then cut to what the frame leaves.
    p.width = Fit(screen->Width() * 19 / 20, kFirstHostWidth, screen->Width() - frameWidth);
    p.height = Fit(screen->Height() * 19 / 20, kFirstHostHeight, screen->Height() - frameHeight);
    // Centres the whole framed window: a 1824 client with 4-pixel sides on 1920 gets 4 + (1920 - 8
    // - 1824) / 2 = 48.
    p.x = screen->left + frame.left + (screen->Width() - frameWidth - p.width) / 2;
    p.y = screen->top + frame.top + (screen->Height() - frameHeight - p.height) / 2;
    return p;
  }
  const Rect was{saved->x - extents.left, saved->y - extents.top, saved->x + saved->width + extents.right,
                 saved->y + saved->height + extents.bottom};
  // A tie keeps the earlier screen, and a window overlapping none goes to the first.
  long best = 0;
  for (const Rect& s : screens)
    if (!s.Empty() && Overlap(was, s) > best) {
      best = Overlap(was, s);
      screen = &s;
    }
  const FrameExtents frame = Believable(extents, *screen);
  const int frameWidth = frame.left + frame.right, frameHeight = frame.top + frame.bottom;
  p = *saved;
  // Size is fitted before position so that the lower clamp bound cannot pass the upper, which
  // std::clamp requires. An 800-wide window saved at x 1500 on a frameless 1920 screen moves to
  // 1120.
  p.width = Fit(saved->width, minWidth, screen->Width() - frameWidth);
  p.height = Fit(saved->height, minHeight, screen->Height() - frameHeight);
  p.x = std::clamp(saved->x, screen->left + frame.left, screen->right - frame.right - p.width);
  p.y = std::clamp(saved->y, screen->top + frame.top, screen->bottom - frame.bottom - p.height);
  return p;
}

std::string HostPlacementText(const HostPlacement& p) {
  return FormatCString("%d,%d,%d,%d,%d\r\n", p.x, p.y, p.width, p.height, p.maximised ? 1 : 0);
}

std::optional<HostPlacement> ParseHostPlacement(const std::string& text) {
  HostPlacement p;
  int maximised = 0;
  char rest = 0;
  // The final " %c" skips the line ending and catches anything after it, so trailing text makes
  // six fields and is refused.
  const int got = std::sscanf(text.c_str(), "%d,%d,%d,%d,%d %c", &p.x, &p.y, &p.width, &p.height, &maximised, &rest);
  if (got != 5 || p.width < 1 || p.height < 1 || (maximised != 0 && maximised != 1)) return std::nullopt;
  p.maximised = maximised == 1;
  return p;
}

std::optional<HostPlacement> ReadHostPlacement(const std::string& path) {
  std::ifstream in(HostPath(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  // A settings line; anything much longer is not this file.
  std::getline(in, text);
  if (text.size() > 200) return std::nullopt;
  return ParseHostPlacement(text);
}

bool WriteHostPlacement(const std::string& path, const HostPlacement& p) {
  // Writing beside the target and renaming leaves the old settings whole if the write fails.
  const std::string host = HostPath(path), temp = host + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << HostPlacementText(p);
    // Flushing reports write errors before the rename, and the block's end closes the file.
    if (!out.flush()) return false;
  }
  if (std::rename(temp.c_str(), host.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void SetHostPlacementFile(const std::string& path) { PlacementFile() = path; }
const std::string& HostPlacementFile() { return PlacementFile(); }

}  // namespace plat
