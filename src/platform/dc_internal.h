// Internal: a counter bumped by every drawing call, so the desktop is
// composed again only when something was drawn.
#pragma once

#include <cstdint>

namespace plat {
uint64_t DrawGeneration();
void BumpDrawGeneration();
}  // namespace plat
