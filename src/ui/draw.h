// Drawing on the current drawing target: the window (or printer) context
// that SetDrawTarget chose last, solid fills and frames, fonts from font
// records with the program's height convention (stored for 96 pixels per
// inch), text with attribute markers, measuring, the current position,
// bitmaps of the program's resources, and a few small helpers.
#pragma once

#include <cstdint>

#include "base/colour.h"
#include "platform/font.h"
#include "platform/types.h"

namespace plat {
class Dc;
class Bitmap;
}  // namespace plat

// The drawing target: a device context, its window and the kind of target
// (0 none or a bare context, 1 a window, 2 a dialog).
struct DRAWTARGET {
  plat::Dc* dc = nullptr;
  plat::Hwnd hwnd = 0;
  int kind = 0;
};
extern DRAWTARGET CurrentDC;

// A registered window's or dialog's own context becomes the target.
void SetDrawTarget(plat::Hwnd handle);
// Any other context (a printer or preview page) becomes the target.
void SetDrawTargetDc(plat::Dc* dc);

// The page preview's current scale factor, applied to fonts selected into
// a context whose mapping is not the identity.
extern double PreviewScale;

void FillRectColour(plat::Dc* dc, const plat::Rect& rect, const COLOUR& colour);
void DrawRectFrame(int x, int y, int width, int height, int penWidth, const COLOUR& pen,
                   const COLOUR& fill);
void DrawSlantedFrame(int x, int y, int width, int height, int cut, const COLOUR& colour);
void SetBackgroundColour(const COLOUR& colour);
void ApplyColourPair(const COLOURPAIR& pair);

// Selects the record, its height scaled from 96 pixels per inch to the
// device; nothing is done when the same record is already selected into the
// same context.
void SelectFontRecord(const plat::FontRecord& rec, double scale);
// Forgets the context last selected into, so the next selection is made.
void ForgetFontSelection();
int FontLineHeight();
double MeanCharWidth();

// Draws text at the current position, bytes 1 to 8 switching underline,
// bold and italic for what follows.
void DrawStyledText(const char* text, int length, const plat::FontRecord& rec);
int StyledTextWidth(const char* text, plat::Dc* dc, const plat::FontRecord& rec);
int TextWidth(const char* text);
int CharTextWidth(char ch);
int TextWidthN(const char* text, int start, int count);
int32_t GetCurrentPosition(plat::Dc* dc);
void MoveToPoint(int x, int y);
void MoveBy(int dx, int dy);
plat::Dc* WindowDC(plat::Hwnd handle);
void GetCursorInWindow(plat::Point* out);
void FocusWindow(plat::Hwnd handle);
void BeepKind(int kind);

// Status strip of the main window; nothing before it exists.
void ShowStatus(const char* text, int line);
void ShowReady();

void MoveMemoryOverlap(char* first, char* last, char* destination);
int32_t ToggleBit(int32_t flags, int n);

// A bitmap of the program's resources stretched into the rectangle.
void DrawBitmap(int bitmapId, const plat::Rect& rect);
void DrawBitmapOn(plat::Dc* dc, int bitmapId, const plat::Rect& rect);
// The bitmap itself (drawn by the program when no resource of that id is
// built in); null for an id the program does not know.
const plat::Bitmap* ProgramBitmap(int bitmapId);
