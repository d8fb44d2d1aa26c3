// Colour records shared by the settings files, the window drawing and the
// print engine. Stored as three 16-bit values of which only the low byte is
// used, because that is how the settings files hold them.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct COLOUR {
  uint16_t r = 0;
  uint16_t g = 0;
  uint16_t b = 0;
  bool operator==(const COLOUR& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const COLOUR& o) const { return !(*this == o); }
};

// Background first, then foreground (text) colour: the order of the six
// lines of a colour pair in the settings files.
struct COLOURPAIR {
  COLOUR background;
  COLOUR foreground;
  bool operator==(const COLOURPAIR& o) const {
    return background == o.background && foreground == o.foreground;
  }
  bool operator!=(const COLOURPAIR& o) const { return !(*this == o); }
};

// The platform's colour value of a record, and back.
inline plat::ColorRef ToColorRef(const COLOUR& c) { return plat::Rgb(c.r & 0xFF, c.g & 0xFF, c.b & 0xFF); }
inline COLOUR FromColorRef(plat::ColorRef c) {
  COLOUR out;
  out.r = static_cast<uint16_t>(plat::RedOf(c));
  out.g = static_cast<uint16_t>(plat::GreenOf(c));
  out.b = static_cast<uint16_t>(plat::BlueOf(c));
  return out;
}
