// Where the host window opens: the size, place and maximised state it had
// at the last exit, kept in a small settings file of the program folder,
// fitted to the screens there are now; on a first start it fills most of
// the screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct HostPlacement {
  int x = 0, y = 0, width = 0, height = 0;  // the window's area when not maximised
  bool maximised = false;
  bool operator==(const HostPlacement&) const = default;
};

// The smallest first size, as far as the screen allows.
constexpr int kFirstHostWidth = 1024, kFirstHostHeight = 768;

// screens: the usable areas of the displays, the primary first. Without a
// saved placement the window is centred on the primary screen at
// nineteen twentieths of it, at least kFirstHostWidth x kFirstHostHeight and never
// larger than the screen. A saved one keeps its size and place on the
// screen it overlaps most (the primary when none), made no larger than
// that screen and no smaller than minWidth x minHeight (as far as the
// screen allows), and moved just far enough to lie wholly on it.
HostPlacement PlaceHostWindow(const std::optional<HostPlacement>& saved, const std::vector<Rect>& screens, int minWidth,
                              int minHeight);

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
