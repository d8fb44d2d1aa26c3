// The X11 facts about the host window's frame that SDL does not give:
// whether a window manager runs, and the extents of the frame it gives (or
// will give) a window. Apart from the SDL backend so that the X headers'
// macros stay out of the rest of the layer. Without X11 (another SDL video
// driver) there is no manager and no extents.
#pragma once

#include <optional>

#include "platform/host_placement.h"

struct SDL_Window;

namespace plat {

bool X11WindowManagerRuns(SDL_Window* window);
// Asks the manager to set the extents on a window not yet shown.
void X11RequestFrameExtents(SDL_Window* window);
// The extents the manager has set on the window, if it has.
std::optional<FrameExtents> X11FrameExtents(SDL_Window* window);

}  // namespace plat
