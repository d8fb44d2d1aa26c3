// Font records and colours as the print engine handles them. A font record
// keeps the stored height for 96 pixels per inch; selecting it on a device
// scales the height to that device's resolution.
#pragma once

#include "base/colour.h"
#include "base/strings.h"
#include "platform/font.h"

using FONTREC = plat::FontRecord;

inline constexpr COLOUR kBlack{0, 0, 0};
inline constexpr COLOUR kWhite{255, 255, 255};

// Grey of shade 0 (white) to 25 (black).
inline COLOUR PrintShade(int shade) {
  COLOUR c;
  ShadeColour(&c, shade);
  return c;
}
