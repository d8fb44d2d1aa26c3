// Where the host window opens: the size, place and maximised state it had
// at the last exit, kept in a small settings file of the program folder,
// fitted to the screens there are now; on a first start it fills most of
// the screen. The kept place and size are the client area's, in screen
// coordinates, as the window system reports them; the window manager's
// frame around it is added only to fit the whole window on a screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct HostPlacement {
  int x = 0, y = 0, width = 0, height = 0;  // the client area when not maximised
  bool maximised = false;
  bool operator==(const HostPlacement&) const = default;
};

// The smallest first size, as far as the screen allows.
constexpr int kFirstHostWidth = 1024, kFirstHostHeight = 768;

// How far the window manager's frame reaches beyond the client area on
// each side (all nought without a window manager).
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const FrameExtents&) const = default;
};

// screens: the usable areas of the displays, the primary first. Without a
// saved placement the client area is nineteen twentieths of the primary
// screen, at least kFirstHostWidth x kFirstHostHeight, and the framed window
// is centred on that screen. A saved one keeps its size and place on the
// screen its frame overlaps most (the primary when none). Either way the
// client is made no smaller than minWidth x minHeight (a first start no
// smaller than the first size), unless the frame would then not fit the
// screen, and the window is moved just far enough for the whole frame to
// lie on the screen.
HostPlacement PlaceHostWindow(const std::optional<HostPlacement>& saved, const std::vector<Rect>& screens, int minWidth,
                              int minHeight, const FrameExtents& frame = {});

// The file's text, one line "x,y,width,height,maximised"; nothing for a
// missing or malformed file (a size below 1 is malformed).
std::string HostPlacementText(const HostPlacement& p);
std::optional<HostPlacement> ParseHostPlacement(const std::string& text);
std::optional<HostPlacement> ReadHostPlacement(const std::string& path);
// Replaces the file through a temporary file; false when it could not.
bool WriteHostPlacement(const std::string& path, const HostPlacement& p);

// The program's placement file, in the program folder (the current folder).
constexpr const char* kHostPlacementFile = "Brondel.window";

// The file the SDL host window reads at start and writes at exit; empty
// (the default) keeps no placement.
void SetHostPlacementFile(const std::string& path);
const std::string& HostPlacementFile();

}  // namespace plat
