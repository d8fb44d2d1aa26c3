// The program's own bitmaps: the strip texture, the raised text box ends,
// the worksheet grid's frame and separators, STOP and GO, the main window's background picture and the logo, drawn in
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
  // The worksheet grid's frame: the line over the headings (left end,
  // middle, right end) and the column separators (top, middle, bottom).
  kBitmapFrameLeft = 154,
  kBitmapFrameMiddle = 155,
  kBitmapFrameRight = 156,
  kBitmapSeparatorTop = 157,
  kBitmapSeparatorMiddle = 158,
  kBitmapSeparatorBottom = 159,
  // Worksheet button faces: the view-mode toggle and the lock (locked,
  // unlocked).
  kBitmapViewMode = 164,
  kBitmapLocked = 170,
  kBitmapUnlocked = 171,
  kBitmapStop = 172,
  kBitmapGo = 173,
  // The job list's rebuild button, 40 x 20.
  kBitmapRebuildList = 174,
  // The item workup's list and item buttons, and the resource searches
  // in the project's own and the external library.
  kBitmapScrollUp = 140,
  kBitmapScrollDown = 141,
  kBitmapPreviousItem = 165,
  kBitmapNextItem = 166,
  kBitmapLocalResource = 176,
  kBitmapExternalResource = 177,
  kBitmapBackground = 175,
};

// Null for an id that is not one of these.
std::unique_ptr<plat::Bitmap> MakeProgramBitmap(int id);
