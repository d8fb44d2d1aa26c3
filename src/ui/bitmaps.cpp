// The program's bitmaps, drawn once on first use.
#include "ui/bitmaps.h"

#include "platform/dc.h"

namespace {

// The three greys give the raised look: light on top and left edges, dark on bottom and right
// ones. Rectangles are left, top, right, bottom with the last two exclusive, so {0, 0, 64, 1} is
// one row.
constexpr plat::ColorRef kFace = plat::Rgb(192, 192, 192);
constexpr plat::ColorRef kLight = plat::Rgb(255, 255, 255);
constexpr plat::ColorRef kDark = plat::Rgb(128, 128, 128);

std::unique_ptr<plat::Bitmap> Strip() {
  auto bmp = std::make_unique<plat::Bitmap>(64, 24);
  auto dc = plat::Dc::ForBitmap(*bmp);
  dc->FillRect({0, 0, 64, 24}, kFace);
  dc->FillRect({0, 0, 64, 1}, kLight);
  return bmp;
}

// The ends are 3 pixels wide and the middle is 16, all 16 high so that they join. An id that is
// neither left nor middle is drawn as the right end; MakeProgramBitmap passes only the three.
std::unique_ptr<plat::Bitmap> BoxPiece(int id) {
  auto bmp = std::make_unique<plat::Bitmap>(id == kBitmapBoxMiddle ? 16 : 3, 16);
  auto dc = plat::Dc::ForBitmap(*bmp);
  int w = bmp->Width();
  dc->FillRect({0, 0, w, 16}, kFace);
  if (id == kBitmapBoxLeft) {
    dc->FillRect({0, 0, 1, 16}, kLight);
    dc->FillRect({0, 0, w, 1}, kLight);
    // Starts at x = 1 so that the light left edge runs down to the last row.
    dc->FillRect({1, 15, w, 16}, kDark);
  } else if (id == kBitmapBoxMiddle) {
    dc->FillRect({0, 0, w, 1}, kLight);
    dc->FillRect({0, 15, w, 16}, kDark);
  } else {
    // Stops one pixel short, leaving the corner to the dark right edge.
    dc->FillRect({0, 0, w - 1, 1}, kLight);
    dc->FillRect({w - 1, 0, w, 16}, kDark);
    dc->FillRect({0, 15, w, 16}, kDark);
  }
  return bmp;
}

// Frame pieces are one or two pixels across and stretched to length; the
// heading line's light edge keeps it legible on any window colour.
std::unique_ptr<plat::Bitmap> FramePiece(int id) {
  // Relies on the order of the ids: the separators (157 to 159) come after the frame pieces (154
  // to 156). Renumbering them would swap the shapes.
  bool vertical = id >= kBitmapSeparatorTop;
  auto bmp = std::make_unique<plat::Bitmap>(vertical ? 1 : 8, vertical ? 8 : 2);
  auto dc = plat::Dc::ForBitmap(*bmp);
  dc->FillRect({0, 0, bmp->Width(), bmp->Height()}, kDark);
  if (!vertical) dc->FillRect({0, 1, 8, 2}, kLight);
  return bmp;
}

std::unique_ptr<plat::Bitmap> Lamp(plat::ColorRef colour) {
  auto bmp = std::make_unique<plat::Bitmap>(20, 20);
  auto dc = plat::Dc::ForBitmap(*bmp);
  dc->FillRect({0, 0, 20, 20}, kFace);
  plat::Dc::Pen pen;
  pen.color = plat::Rgb(0, 0, 0);
  dc->SelectPen(pen);
  plat::Dc::Brush brush;
  brush.color = colour;
  dc->SelectBrush(brush);
  // The circle keeps one pixel of face colour around it, inside the 20 x 20 square.
  dc->Ellipse(1, 1, 19, 19);
  return bmp;
}

// A raised 20 x 20 face with the button's sign: a padlock (closed in red,
// open in green) or two panes for the view mode.
std::unique_ptr<plat::Bitmap> ButtonFace(int id) {
  auto bmp = std::make_unique<plat::Bitmap>(20, 20);
  auto dc = plat::Dc::ForBitmap(*bmp);
  dc->FillRect({0, 0, 20, 20}, kFace);
  dc->FillRect({0, 0, 20, 1}, kLight);
  dc->FillRect({0, 0, 1, 20}, kLight);
  dc->FillRect({0, 19, 20, 20}, kDark);
  dc->FillRect({19, 0, 20, 20}, kDark);
  const plat::ColorRef ink = plat::Rgb(0, 0, 0);
  // Each pass draws one row, two pixels wider than the one before: i = 0 fills only x = 10 on row
  // 6, i = 4 fills x = 6 to 14 on row 10. The stem then takes rows 11 to 14.
  if (id == kBitmapScrollUp || id == kBitmapPreviousItem) {
    // An arrow up; the item button's has a bar over it.
    for (int i = 0; i < 5; ++i) dc->FillRect({10 - i, 6 + i, 10 + i + 1, 7 + i}, ink);
    dc->FillRect({9, 11, 11, 15}, ink);
    if (id == kBitmapPreviousItem) dc->FillRect({5, 3, 16, 4}, ink);
    return bmp;
  }
  if (id == kBitmapScrollDown || id == kBitmapNextItem) {
    // The same arrow turned over: the tip is on row 13 and the rows widen upwards to row 9, where
    // the stem from rows 5 to 8 meets them.
    for (int i = 0; i < 5; ++i) dc->FillRect({10 - i, 13 - i, 10 + i + 1, 14 - i}, ink);
    dc->FillRect({9, 5, 11, 9}, ink);
    if (id == kBitmapNextItem) dc->FillRect({5, 16, 16, 17}, ink);
    return bmp;
  }
  if (id == kBitmapLocalResource || id == kBitmapExternalResource) {
    // A library card; the external one's stands apart from a second.
    dc->FillRect({5, 4, 15, 16}, plat::Rgb(255, 255, 255));
    dc->FillRect({5, 4, 15, 5}, ink);
    for (int y : {8, 11}) dc->FillRect({7, y, 13, y + 1}, ink);
    if (id == kBitmapExternalResource) dc->FillRect({15, 7, 17, 16}, plat::Rgb(0, 0, 160));
    return bmp;
  }
  if (id == kBitmapViewMode) {
    dc->FillRect({4, 4, 16, 9}, ink);
    dc->FillRect({4, 11, 16, 16}, kDark);
    return bmp;
  }
  // Whatever id gets this far becomes a padlock, open unless it is kBitmapLocked. A new button
  // sign needs its own branch above.
  const bool locked = id == kBitmapLocked;
  const plat::ColorRef body = locked ? plat::Rgb(200, 0, 0) : plat::Rgb(0, 150, 0);
  dc->FillRect({5, 10, 15, 17}, body);
  // The shackle: closed over both sides, or lifted off the right one.
  dc->FillRect({7, 4, 13, 5}, ink);
  // The left side ends on row 9, right on top of the body. The open lock's right side ends on row
  // 6, which leaves rows 7 to 9 as the gap.
  dc->FillRect({7, 4, 8, 10}, ink);
  if (locked) dc->FillRect({12, 4, 13, 10}, ink);
  else dc->FillRect({12, 4, 13, 7}, ink);
  return bmp;
}

// A raised 40 x 20 face with list lines and a turning arrow: the list is
// built again.
std::unique_ptr<plat::Bitmap> RebuildFace() {
  auto bmp = std::make_unique<plat::Bitmap>(40, 20);
  auto dc = plat::Dc::ForBitmap(*bmp);
  dc->FillRect({0, 0, 40, 20}, kFace);
  dc->FillRect({0, 0, 40, 1}, kLight);
  dc->FillRect({0, 0, 1, 20}, kLight);
  dc->FillRect({0, 19, 40, 20}, kDark);
  dc->FillRect({39, 0, 40, 20}, kDark);
  const plat::ColorRef ink = plat::Rgb(0, 0, 0);
  for (int y : {5, 9, 13}) dc->FillRect({6, y, 20, y + 2}, ink);
  // Three bars make the arrow: along the top, down the right, and a foot from x = 28 to 35 centred
  // on the shaft at 31 and 32.
  dc->FillRect({25, 5, 33, 7}, plat::Rgb(0, 0, 160));
  dc->FillRect({31, 5, 33, 14}, plat::Rgb(0, 0, 160));
  dc->FillRect({28, 12, 36, 14}, plat::Rgb(0, 0, 160));
  return bmp;
}

std::unique_ptr<plat::Bitmap> Background() {
  auto bmp = std::make_unique<plat::Bitmap>(64, 64);
  auto dc = plat::Dc::ForBitmap(*bmp);
  for (int y = 0; y < 64; ++y) {
    // The whole division makes each shade two rows high, from 230 at the top to 230 - 31 = 199 at
    // the bottom. The smallest component is 179, so the unsigned subtractions cannot wrap.
    unsigned v = 230 - static_cast<unsigned>(y) / 2;
    dc->FillRect({0, y, 64, y + 1}, plat::Rgb(v - 20, v - 10, v));
  }
  return bmp;
}

std::unique_ptr<plat::Bitmap> Logo() {
  auto bmp = std::make_unique<plat::Bitmap>(50, 50);
  auto dc = plat::Dc::ForBitmap(*bmp);
  dc->FillRect({0, 0, 50, 50}, kFace);
  plat::Dc::Pen pen;
  pen.width = 2;
  pen.color = plat::Rgb(96, 0, 21);
  dc->SelectPen(pen);
  plat::Dc::Brush brush;
  brush.color = plat::Rgb(240, 232, 216);
  dc->SelectBrush(brush);
  // A house outline: the roof's peak at (25, 4), the eaves on row 22 and the walls at x = 10 and
  // 40. The door is filled afterwards, since the polygon's brush would cover it.
  dc->Polygon({{25, 4}, {46, 22}, {40, 22}, {40, 46}, {10, 46}, {10, 22}, {4, 22}});
  dc->FillRect({20, 30, 30, 46}, plat::Rgb(96, 0, 21));
  return bmp;
}

}  // namespace

// Draws a new bitmap at each call and hands it over to the caller; nothing is kept here, so a
// caller that needs it often should hold on to it.
std::unique_ptr<plat::Bitmap> MakeProgramBitmap(int id) {
  switch (id) {
    case kBitmapStrip: return Strip();
    case kBitmapBoxLeft:
    case kBitmapBoxMiddle:
    case kBitmapBoxRight: return BoxPiece(id);
    case kBitmapFrameLeft:
    case kBitmapFrameMiddle:
    case kBitmapFrameRight:
    case kBitmapSeparatorTop:
    case kBitmapSeparatorMiddle:
    case kBitmapSeparatorBottom: return FramePiece(id);
    case kBitmapStop: return Lamp(plat::Rgb(220, 0, 0));
    case kBitmapGo: return Lamp(plat::Rgb(0, 180, 0));
    case kBitmapScrollUp:
    case kBitmapScrollDown:
    case kBitmapPreviousItem:
    case kBitmapNextItem:
    case kBitmapLocalResource:
    case kBitmapExternalResource:
    case kBitmapViewMode:
    case kBitmapLocked:
    case kBitmapUnlocked: return ButtonFace(id);
    case kBitmapRebuildList: return RebuildFace();
    case kBitmapBackground: return Background();
    case kBitmapLogo: return Logo();
    default: return nullptr;
  }
}
