// The program's own bitmaps: the strip texture, the raised text box ends,
// STOP and GO, the main window's background picture and the logo, drawn in
// code so that they need no image files.
#pragma once

#include <memory>

namespace plat {
class Bitmap;
}

enum : int {
  kBitmapLogo = 128,
  kBitmapStrip = 144,
  kBitmapBoxLeft = 151,
  kBitmapBoxMiddle = 152,
  kBitmapBoxRight = 153,
  kBitmapStop = 172,
  kBitmapGo = 173,
  kBitmapBackground = 175,
};

// Null for an id that is not one of these.
std::unique_ptr<plat::Bitmap> MakeProgramBitmap(int id);
