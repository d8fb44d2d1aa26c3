// Drawing helpers on the current drawing target.
#include "ui/draw.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/dc.h"
#include "platform/input.h"
#include "platform/resource.h"
#include "platform/window.h"
#include "ui/bitmaps.h"
#include "ui/wdw.h"
#include "ui/window_table.h"

// Paints, measures and moves on one shared target, CurrentDC, which SetDrawTarget or
// SetDrawTargetDc must set first. With no context there, the helpers that use it return quietly,
// the measuring ones with 0. Widths are taken in whatever font is selected at the time, so
// SelectFontRecord comes before measuring; it remembers its last choice in file state shared by
// all contexts. Background colour and brush stay selected after a call, while the frame helpers
// put the old pen back.
DRAWTARGET CurrentDC;
double PreviewScale = 1.0;

namespace {

// Font selection cache: the context and record selected last.
plat::Dc* gFontDc = nullptr;
// Holds the record as the caller passed it, before its height is scaled, so that it compares equal
// to the next request.
plat::FontRecord gFontRec;
bool gFontValid = false;

}  // namespace

// Entry 0 means the handle is not registered: its context is still used, but with kind 0. A zero
// handle clears the target.
void SetDrawTarget(plat::Hwnd handle) {
  int entry = FindWindowEntry(handle);
  if (entry) {
    const WINDOWTABLEENTRY& e = WindowTable[entry];
    CurrentDC.dc = plat::GetDc(handle);
    CurrentDC.hwnd = handle;
    CurrentDC.kind = e.kind;
    return;
  }
  CurrentDC.dc = handle ? plat::GetDc(handle) : nullptr;
  CurrentDC.hwnd = handle;
  CurrentDC.kind = 0;
}

void SetDrawTargetDc(plat::Dc* dc) {
  CurrentDC.dc = dc;
  CurrentDC.hwnd = 0;
  CurrentDC.kind = 0;
}

void FillRectColour(plat::Dc* dc, const plat::Rect& rect, const COLOUR& colour) {
  if (dc) dc->FillRect(rect, ToColorRef(colour));
}

// Sets both the colour behind text and the brush that fills shapes, so DrawRectFrame gets its fill
// from here.
void SetBackgroundColour(const COLOUR& colour) {
  plat::Dc* dc = CurrentDC.dc;
  if (!dc) return;
  dc->SetBkColor(ToColorRef(colour));
  plat::Dc::Brush brush;
  brush.color = ToColorRef(colour);
  dc->SelectBrush(brush);
}

void ApplyColourPair(const COLOURPAIR& pair) {
  SetBackgroundColour(pair.background);
  if (CurrentDC.dc) CurrentDC.dc->SetTextColor(ToColorRef(pair.foreground));
}

void DrawRectFrame(int x, int y, int width, int height, int penWidth, const COLOUR& pen,
                   const COLOUR& fill) {
  plat::Dc* dc = CurrentDC.dc;
  if (!dc) return;
  SetBackgroundColour(fill);
  plat::Dc::Pen p;
  p.width = penWidth;
  p.color = ToColorRef(pen);
  plat::Dc::Pen old = dc->SelectPen(p);
  dc->Rectangle(x, y, x + width, y + height);
  dc->SelectPen(old);
}

// The cut is also the pen width, and with 0 only the position moves. At 0,0 with width 100, height
// 50 and cut 4 the line runs 0,0 to 100,4 to 96,50 to 0,46 to 4,0.
void DrawSlantedFrame(int x, int y, int width, int height, int cut, const COLOUR& colour) {
  plat::Dc* dc = CurrentDC.dc;
  if (!dc) return;
  plat::Dc::Pen p;
  p.width = cut;
  p.color = ToColorRef(colour);
  plat::Dc::Pen old = dc->SelectPen(p);
  dc->MoveTo(x, y);
  if (cut != 0) {
    dc->LineTo(x + width, y + cut);
    dc->LineTo(x + width - cut, y + height);
    dc->LineTo(x, y + height - cut);
    dc->LineTo(x + cut, y);
  }
  dc->SelectPen(old);
}

void ForgetFontSelection() {
  gFontDc = nullptr;
  gFontValid = false;
}

void SelectFontRecord(const plat::FontRecord& rec, double scale) {
  plat::Dc* dc = CurrentDC.dc;
  if (!dc) return;
  // Neither scale nor PreviewScale takes part in this match, so after a change of either,
  // ForgetFontSelection must come first for the new height to take effect.
  if (gFontValid && gFontDc == dc && gFontRec == rec) return;
  gFontDc = dc;
  gFontRec = rec;
  gFontValid = true;
  plat::FontRecord copy = rec;
  double ppi = dc->GetDeviceCaps(plat::kLogPixelsY) * scale;
  if (ppi == 0) ppi = 96;
  if (dc->GetMapMode() != plat::kMmText) ppi *= PreviewScale;
  // The cast drops the fraction: height 13 at 120 pixels per inch is 16.25 and becomes 16.
  copy.height = static_cast<int32_t>(rec.height * ppi / 96.0);
  dc->SelectFont(copy);
}

int FontLineHeight() {
  if (!CurrentDC.dc) return 0;
  plat::TextMetrics tm = CurrentDC.dc->GetTextMetrics();
  return tm.height + tm.externalLeading;
}

double MeanCharWidth() {
  return TextWidth("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52.0;
}

void DrawStyledText(const char* text, int length, const plat::FontRecord& rec) {
  plat::Dc* dc = CurrentDC.dc;
  if (!dc || !text) return;
  plat::FontRecord copy = rec;
  SelectFontRecord(copy, 1.0);
  // Runs are drawn at the current position, which advances past each one.
  unsigned oldAlign = dc->SetTextAlign(plat::kTaUpdateCp);
  int runStart = 0;
  int i = 0;
  for (; i < length && text[i] != 0; ++i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 1 || b > 8) continue;
    // Text before the marker goes out in the old font, and the marker byte itself is never drawn.
    if (i > runStart) dc->TextOut(0, 0, std::string_view(text + runStart, i - runStart));
    // Each marker sets all three attributes anew. Byte 6 gives bits 5, so underline and italic go
    // on and the weight returns to the record's own; byte 1 clears underline and italic.
    int bits = b - 1;
    copy.underline = (bits & 1) ? 1 : 0;
    copy.weight = (bits & 2) ? rec.weight + 300 : rec.weight;
    copy.italic = (bits & 4) ? 1 : 0;
    SelectFontRecord(copy, 1.0);
    runStart = i + 1;
  }
  SelectFontRecord(copy, 1.0);
  if (i > runStart) dc->TextOut(0, 0, std::string_view(text + runStart, i - runStart));
  dc->SetTextAlign(oldAlign);
}

// Measures by really drawing from x 0, so the final x is the width with all font changes counted.
// The context stays the current target afterwards, and text must not be null.
int StyledTextWidth(const char* text, plat::Dc* dc, const plat::FontRecord& rec) {
  SetDrawTargetDc(dc);
  if (!dc) return 0;
  dc->MoveTo(0, -800);
  DrawStyledText(text, static_cast<int>(std::strlen(text)), rec);
  int x = dc->GetCurrentPosition().x;
  dc->FillRect(plat::Rect{0, -200, x, 0}, plat::Rgb(255, 255, 255));
  return x;
}

int TextWidth(const char* text) {
  if (!CurrentDC.dc || !text) return 0;
  return CurrentDC.dc->GetTextExtent(text).cx;
}

int CharTextWidth(char ch) {
  if (!CurrentDC.dc) return 0;
  return CurrentDC.dc->GetTextExtent(std::string_view(&ch, 1)).cx;
}

int TextWidthN(const char* text, int start, int count) {
  if (!CurrentDC.dc || !text || count <= 0) return 0;
  int len = static_cast<int>(std::strlen(text));
  if (start >= len) return 0;
  // Cuts the count at the end of the text: start 4 and count 10 in a text of 6 measure 2
  // characters.
  if (start + count > len) count = len - start;
  return CurrentDC.dc->GetTextExtent(std::string_view(text + start, count)).cx;
}

int32_t GetCurrentPosition(plat::Dc* dc) {
  if (!dc) return 0;
  plat::Point p = dc->GetCurrentPosition();
  // Packs x into the low 16 bits and y above them: x 3, y 2 gives 131075. A negative x keeps only
  // its low word, so a reader must sign-extend it.
  return static_cast<int32_t>((p.x & 0xFFFF) + p.y * 65536);
}

void MoveToPoint(int x, int y) {
  if (CurrentDC.dc) CurrentDC.dc->MoveTo(x, y);
}

void MoveBy(int dx, int dy) {
  if (!CurrentDC.dc) return;
  plat::Point p = CurrentDC.dc->GetCurrentPosition();
  CurrentDC.dc->MoveTo(p.x + dx, p.y + dy);
}

plat::Dc* WindowDC(plat::Hwnd handle) {
  return FindWindowEntry(handle) ? plat::GetDc(handle) : nullptr;
}

void GetCursorInWindow(plat::Point* out) {
  plat::Point p = plat::GetCursorPos();
  *out = CurrentDC.hwnd ? plat::ScreenToClient(CurrentDC.hwnd, p) : p;
}

void FocusWindow(plat::Hwnd handle) {
  int entry = FindWindowEntry(handle);
  if (!entry) return;
  // The target changes even when the window is hidden and gets no focus.
  SetDrawTarget(handle);
  const WINDOWTABLEENTRY& e = WindowTable[entry];
  bool isHidden = e.kind == KindWindow ? e.wdw->hidden != 0 : !plat::IsWindowVisible(handle);
  if (!isHidden) plat::SetFocus(handle);
}

void BeepKind(int kind) {
  switch (kind) {
    case 1: plat::MessageBeep(0x40); break;
    case 2: plat::MessageBeep(0x30); break;
    case 3: plat::MessageBeep(0x10); break;
    case 4: plat::MessageBeep(0x20); break;
    default:
      plat::MessageBeep(0);
      plat::MessageBeep(0xFFFFFFFF);
      break;
  }
}

void MoveMemoryOverlap(char* first, char* last, char* destination) {
  if (last < first) return;
  // The last byte is included, so equal pointers move one byte.
  std::memmove(destination, first, static_cast<size_t>(last - first) + 1);
}

int32_t ToggleBit(int32_t flags, int n) {
  if (n < 0 || n > 31) return flags;
  return static_cast<int32_t>(static_cast<uint32_t>(flags) ^ (1u << n));
}

const plat::Bitmap* ProgramBitmap(int bitmapId) {
  static std::map<int, std::unique_ptr<plat::Bitmap>> cache;
  auto it = cache.find(bitmapId);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<plat::Bitmap> bmp;
  if (auto bytes = plat::FindResource(plat::ResourceType::Bitmap, bitmapId))
    bmp = plat::Bitmap::FromPngData(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (!bmp) bmp = MakeProgramBitmap(bitmapId);
  const plat::Bitmap* raw = bmp.get();
  // A null result is stored too, so an unknown id is looked up only once. The cache owns the
  // bitmap and drops no entry while the program runs, so callers must not delete it.
  cache[bitmapId] = std::move(bmp);
  return raw;
}

void DrawBitmapOn(plat::Dc* dc, int bitmapId, const plat::Rect& rect) {
  if (!dc) return;
  const plat::Bitmap* bmp = ProgramBitmap(bitmapId);
  if (bmp) dc->StretchBitmap(*bmp, rect);
}

void DrawBitmap(int bitmapId, const plat::Rect& rect) { DrawBitmapOn(CurrentDC.dc, bitmapId, rect); }
