// The colour chooser: a grid of basic colours, sixteen custom colours, the
// red, green and blue components as numbers, and a sample of the choice.
#include <algorithm>
#include <cstdlib>

#include "platform/commdlg.h"
#include "platform/commdlg_modal.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/window.h"

namespace plat {
namespace {

// Runs a modal chooser whose state lives in one ColourChooser while the dialog is up.
// ChooseColourDialog copies the caller's colours in, the dialog procedure edits the copies, and
// they go back only on confirmation. The colour field holds the current choice: a click in a grid
// sets it and fills the component fields, while typing in a field sets it from all three. Either
// way the client area is repainted, since the grids and the sample are drawn here and are not
// controls.
constexpr int kIdSample = 709;
constexpr int kIdRed = 706, kIdGreen = 707, kIdBlue = 708;
constexpr int kIdAdd = 712;

// Basic colours, eight columns by six rows.
constexpr ColorRef kBasic[48] = {
    Rgb(255, 128, 128), Rgb(255, 255, 128), Rgb(128, 255, 128), Rgb(0, 255, 128),
    Rgb(128, 255, 255), Rgb(0, 128, 255),   Rgb(255, 128, 192), Rgb(255, 128, 255),
    Rgb(255, 0, 0),     Rgb(255, 255, 0),   Rgb(128, 255, 0),   Rgb(0, 255, 64),
    Rgb(0, 255, 255),   Rgb(0, 128, 192),   Rgb(128, 128, 192), Rgb(255, 0, 255),
    Rgb(128, 64, 64),   Rgb(255, 128, 64),  Rgb(0, 255, 0),     Rgb(0, 128, 128),
    Rgb(0, 64, 128),    Rgb(128, 128, 255), Rgb(128, 0, 64),    Rgb(255, 0, 128),
    Rgb(128, 0, 0),     Rgb(255, 128, 0),   Rgb(0, 128, 0),     Rgb(0, 128, 64),
    Rgb(0, 0, 255),     Rgb(0, 0, 160),     Rgb(128, 0, 128),   Rgb(128, 0, 255),
    Rgb(64, 0, 0),      Rgb(128, 64, 0),    Rgb(0, 64, 0),      Rgb(0, 64, 64),
    Rgb(0, 0, 128),     Rgb(0, 0, 64),      Rgb(64, 0, 64),     Rgb(64, 0, 128),
    Rgb(0, 0, 0),       Rgb(128, 128, 0),   Rgb(128, 128, 64),  Rgb(128, 128, 128),
    Rgb(64, 128, 128),  Rgb(192, 192, 192), Rgb(224, 224, 224), Rgb(255, 255, 255),
};

// Grid cells in dialog units.
constexpr int kCellW = 14, kCellH = 11, kGridX = 6, kBasicY = 14, kCustomY = 96;

struct ColourChooser {
  ColorRef colour = 0;
  ColorRef custom[16] = {};
  // The slot the next Add fills; always 0 to 15.
  int customSlot = 0;
  bool updating = false;
  Hwnd h = 0;

  // Places a cell in dialog units and maps it to pixels. Basic cell 10 is column 2, row 1, so it
  // spans 34 to 45 across and 25 to 33 down. The 3 units left between cells belong to none, and a
  // click there does nothing.
  Rect Cell(int index, bool customGrid) {
    int col = index % 8, row = index / 8;
    int top = customGrid ? kCustomY : kBasicY;
    Rect u{kGridX + col * kCellW, top + row * kCellH, kGridX + col * kCellW + kCellW - 3,
           top + row * kCellH + kCellH - 3};
    return MapDialogRect(h, u);
  }

  void ShowComponents() {
    // If setting red raises kEnChange, ReadComponents would mix the new red with the old green and
    // blue and overwrite colour; the flag makes Proc ignore such changes.
    updating = true;
    SetDlgItemText(h, kIdRed, std::to_string(RedOf(colour)));
    SetDlgItemText(h, kIdGreen, std::to_string(GreenOf(colour)));
    SetDlgItemText(h, kIdBlue, std::to_string(BlueOf(colour)));
    updating = false;
    InvalidateRect(h, nullptr, true);
  }

  void ReadComponents() {
    // Out-of-range numbers are limited, so 300 counts as 255 and -5 as 0. The field itself is not
    // rewritten and still shows what was typed.
    auto get = [&](int id) { return std::clamp(ParseIntC(GetDlgItemText(h, id).c_str()), 0, 255); };
    colour = Rgb(static_cast<unsigned>(get(kIdRed)), static_cast<unsigned>(get(kIdGreen)),
                 static_cast<unsigned>(get(kIdBlue)));
    InvalidateRect(h, nullptr, true);
  }

  void Paint() {
    PaintStruct ps;
    Dc* dc = BeginPaint(h, &ps);
    if (dc) {
      dc->FillRect(GetClientRect(h), kFaceColour);
      for (int i = 0; i < 48; ++i) {
        Rect r = Cell(i, false);
        dc->FillRect(r, kBasic[i]);
        DrawSunkenFrame(*dc, r);
        if (kBasic[i] == colour) dc->FrameRect(Rect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, Rgb(0, 0, 0));
      }
      for (int i = 0; i < 16; ++i) {
        Rect r = Cell(i, true);
        dc->FillRect(r, custom[i]);
        DrawSunkenFrame(*dc, r);
        if (i == customSlot) dc->FrameRect(Rect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}, Rgb(0, 0, 0));
      }
      Rect s = GetDlgItemRect(h, kIdSample);
      dc->FillRect(s, colour);
      DrawSunkenFrame(*dc, s);
    }
    // Called even when BeginPaint gave no Dc, to keep the two calls paired.
    EndPaint(h, &ps);
  }

  void Click(Point p) {
    for (int i = 0; i < 48; ++i)
      if (Cell(i, false).Contains(p)) {
        colour = kBasic[i];
        ShowComponents();
        return;
      }
    for (int i = 0; i < 16; ++i)
      if (Cell(i, true).Contains(p)) {
        // A click here both picks the slot that Add will overwrite and takes that slot's colour.
        customSlot = i;
        colour = custom[i];
        ShowComponents();
        return;
      }
  }

  Lresult Proc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l) {
    switch (msg) {
      case kWmInitDialog:
        // Must come first, because ShowComponents reaches the controls through h.
        h = hwnd;
        CentreDialog(hwnd);
        ShowComponents();
        return 1;
      case kWmPaint:
        Paint();
        return 1;
      case kWmLButtonDown:
        Click(Point{SignedLoWord(static_cast<uint64_t>(l)), SignedHiWord(static_cast<uint64_t>(l))});
        return 1;
      case kWmCommand: {
        unsigned id = LoWord(w), code = HiWord(w);
        if ((id == kIdRed || id == kIdGreen || id == kIdBlue) && code == kEnChange && !updating) ReadComponents();
        if (id == kIdAdd) {
          custom[customSlot] = colour;
          // Moves on so that repeated adds fill successive slots; after slot 15 it returns to 0.
          customSlot = (customSlot + 1) % 16;
          InvalidateRect(h, nullptr, true);
        }
        if (id == kIdOk) {
          ReadComponents();
          EndDialog(hwnd, 1);
        }
        if (id == kIdCancel) EndDialog(hwnd, 0);
        return 1;
      }
    }
    return 0;
  }
};

}  // namespace

bool ChooseColourDialog(Hwnd owner, ColorRef* colour, ColorRef* custom16) {
  ColourChooser cc;
  // Keeps the low 24 bits, so that stray high bits cannot spoil the comparison with the basic
  // colours.
  if (colour) cc.colour = *colour & 0xFFFFFF;
  // Without a caller's array the slots start white, and colours added to them are lost when the
  // dialog closes.
  for (int i = 0; i < 16; ++i) cc.custom[i] = custom16 ? custom16[i] : Rgb(255, 255, 255);
  intptr_t r = RunCommonDialog("ColourDialog", owner, [&cc](Hwnd h, uint32_t m, Wparam w, Lparam l) { return cc.Proc(h, m, w, l); });
  // Cancelling also discards custom colours added during the run.
  if (r != 1) return false;
  if (colour) *colour = cc.colour;
  if (custom16)
    for (int i = 0; i < 16; ++i) custom16[i] = cc.custom[i];
  return true;
}

}  // namespace plat
