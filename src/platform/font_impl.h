// Internal: what a Font holds (FreeType face, cairo scaled font, advances).
#pragma once

#include <cairo-ft.h>
#include <cairo.h>

#include <array>
#include <string>

#include "platform/font.h"

namespace plat {

class FontImpl {
 public:
  ~FontImpl();
  std::string file;
  double em = 12;  // device pixels
  cairo_font_face_t* face = nullptr;     // shared, referenced
  cairo_scaled_font_t* scaled = nullptr;
  std::array<int, 256> advance{};
  std::array<unsigned long, 256> glyph{};
  TextMetrics metrics;
  double underlinePos = 0;    // below the baseline, pixels
  double underlineThick = 1;
  double strikePos = 0;       // above the baseline
};

}  // namespace plat
