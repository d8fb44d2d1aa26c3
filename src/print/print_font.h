// Font records and colours as the print engine handles them. A font record
// keeps the stored height for 96 pixels per inch; selecting it on a device
// scales the height to that device's resolution.
#pragma once

#include <cstdint>
#include <cstring>

struct FONTREC {
  int32_t height = -13;     // negative: character height; stored for 96 ppi
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 400;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = "Arial";

  bool operator==(const FONTREC& o) const {
    return height == o.height && width == o.width && escapement == o.escapement &&
           orientation == o.orientation && weight == o.weight && italic == o.italic &&
           underline == o.underline && strikeOut == o.strikeOut && charSet == o.charSet &&
           std::strncmp(faceName, o.faceName, sizeof faceName) == 0;
  }
};

// Red, green, blue as 16-bit values of which the low byte is used.
struct COLOUR {
  uint16_t r = 0, g = 0, b = 0;
  bool operator==(const COLOUR& o) const { return r == o.r && g == o.g && b == o.b; }
};

// Background first, then foreground (frame) colour.
struct COLOURPAIR {
  COLOUR background;
  COLOUR foreground;
};

inline constexpr COLOUR kBlack{0, 0, 0};
inline constexpr COLOUR kWhite{255, 255, 255};

// Grey of shade 0 (white) to 25 (black).
inline COLOUR ShadeColour(int shade) {
  uint16_t v = static_cast<uint16_t>((25 - shade) * 255 / 25);
  return COLOUR{v, v, v};
}
