// Text cells of printed pages: placing, numbers and totals, drawing.
#include "print/cell.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/print_device.h"
#include "print/print_numbers.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"

void CELL::Set(int column, int line, int width, const char* t, const FONTREC* f, const COLOUR* colour, int isNumeric,
               int just) {
  SetAttributes(f, colour, isNumeric, decimals, just);
  SetPosition(column, line, width);
  widthChars = width;
  SetText(t);
}

void CELL::SetAttributes(const FONTREC* f, const COLOUR* colour, int isNumeric, int dec, int just) {
  if (f) font = *f;
  if (colour) textColour = *colour;
  numeric = isNumeric;
  decimals = dec;
  justification = just;
}

void CELL::SetPosition(int column, int line, int width) {
  // A cell is placed only inside a part of a job.
  assert(part && job);
  const PAGEPART& p = *part;
  double cw = job->charWidth;
  double lh = job->lineHeight;
  left = static_cast<int>((column - 1) * cw + p.rect.left);
  top = static_cast<int>((2 * p.linePadding + lh) * (line - 1) + p.rect.top + p.linePadding);
  right = (width == -1) ? p.rect.right : static_cast<int>(width * cw + left);
  bottom = static_cast<int>(top + lh);
  if (left < p.rect.left + p.border + 1) left = p.rect.left + p.border + 1;
  if (right > p.rect.right - p.border - 1) right = p.rect.right - p.border - 1;
}

void CELL::SetText(const char* t) {
  if (!t) t = "";
  if (numeric && part) {
    double delta = printnum::ReadNumber(t) - printnum::ReadNumber(text);
    part->AddToTotals(printnum::RoundNumber(delta, decimals));
  }
  CopyBounded(text, sizeof text, t);
  assert(std::strlen(text) < sizeof text);
}

void CELL::SetNumber(double value) {
  // Replacing a number takes the old one out of the totals, so a cell
  // written twice is counted once.
  std::string t = (value == 0.0) ? std::string() : printnum::FormatNumber(value);
  SetText(t.c_str());
}

double CELL::GetNumber() const { return printnum::RoundNumber(printnum::ReadNumber(text), decimals); }

void CELL::SetStyle(int kind, int value) {
  switch (kind) {
    case 2: underline = value; break;
    case 3: bold = value; break;
    case 4: italic = value; break;
    case 5: underline = bold = italic = 0; break;
    default: break;
  }
}

void CELL::SetBackground(COLOUR colour) {
  if (!PrinterDefaults().includeShading) return;
  background = colour;
  fill = 1;
}

void CELL::SetTextColour(const COLOUR* colour) {
  if (colour) textColour = *colour;
}

void CELL::SetFontSize(double points) { font.height = static_cast<int32_t>(points * -1.2); }

void CELL::Clear() {
  text[0] = 0;
  fill = 0;
}

void CELL::ResetAttributes() {
  underline = bold = italic = 0;
  textColour = kBlack;
}

void CELL::FitWidth() {
  if (!job || !job->dc) return;
  SelectFontRecord(*job->dc, font, 1.0);
  int ave = job->dc->Metrics().aveCharWidth;
  widthChars = static_cast<int>(((right - part->textInset) - (left + part->textInset)) / static_cast<double>(ave + 1));
}

void CELL::CopyTo(CELL& target) const {
  PAGEPART* keep = target.part;
  target = *this;
  target.part = keep;
}

std::string CELL::PrintedText() const {
  if (!numeric || asShown) return text;
  // A cell placed to the part's edge (width -1) formats to the characters
  // its rectangle holds, rather than to nothing.
  int chars = widthChars;
  if (chars <= 0 && job && job->charWidth > 0.0) chars = static_cast<int>((right - left) / job->charWidth);
  return printnum::FormatNumberInPlace(text, decimals, chars - 1, true);
}

namespace {

// Where a cell's text may go on the page, in the part's units.
struct ROOM {
  int x0 = 0, y0 = 0;  // the cell's top left on the device
  int inner = 0;       // its width inside the insets
  int roomLeft = 0, partLeft = 0, ownRight = 0, ownEdge = 0;
};

// Wider than its place: a heading runs on over the next columns only where
// they are empty on this line; otherwise the text moves left inside its own
// part, else is set smaller or on two lines where that is allowed and there
// is room, else is cut, so that no column is printed over another.
void DrawTooWide(CELL& cell, PRINTDEVICE& dev, char* shownText, FONTREC& f, COLOUR colour, const ROOM& room, int w,
                 int yOffset) {
  const int runOn = cell.RunOnRight();
  int at = room.x0;
  if (w > runOn - room.roomLeft) {
    const int fit = std::max(0, runOn - room.roomLeft);
    if (w <= room.ownRight - room.partLeft) {
      at = cell.job->leftMargin + room.ownRight - w;
    } else if (cell.wholeText &&
               cell.WrapInItsLine(dev, shownText, f, room.inner, colour,
                                  static_cast<int>(std::abs(f.height) * static_cast<double>(fit) / w) + 1)) {
      // Two lines in a larger type than one line would need.
      return;
    } else if ((!cell.InList() || cell.wholeText || cell.asShown) && cell.ShrinkToWidth(dev, shownText, f, fit)) {
      // A heading set in a somewhat smaller type reads better than a cut one.
      yOffset = ((cell.bottom - cell.top) - dev.Metrics().height) / 2;
    } else {
      // Else below, or on two lines of half the type within its own, or cut.
      if ((!cell.InList() && cell.WrapOntoLineBelow(dev, shownText, f, room.inner, colour)) ||
          (cell.wholeText && cell.WrapInItsLine(dev, shownText, f, room.inner, colour, (std::abs(f.height) + 1) / 2)))
        return;
      cell.FitToWidth(dev, shownText, f, fit);
    }
  }
  DrawStyledText(dev, at, room.y0 + yOffset, shownText, f, colour, 0.0);
}

// Where a text that fits its place starts, by the justification; extra is
// the width each blank grows by when both edges are justified.
double JustifiedX(const CELL& cell, const ROOM& room, int w, int aveCharWidth, double& extra) {
  double x = room.x0;
  switch (cell.justification) {
    case kJustifyRight: x = (cell.job->leftMargin + room.ownEdge) - w; break;
    case kJustifyCentre: x = room.x0 + (room.inner - w) / 2.0; break;
    case kJustifyBoth: {
      int blanks = 0;
      for (const char* q = cell.text; *q; ++q)
        if (*q == ' ') ++blanks;
      if (blanks > 0) {
        double spare = static_cast<double>(room.inner - w) / blanks;
        if (spare < 4.0 * aveCharWidth && spare > 0.0) extra = spare;
      }
      break;
    }
    default: break;
  }
  return x;
}

}  // namespace

void CELL::Draw(PRINTDEVICE& dev) {
  assert(part && job);
  const PAGEPART& p = *part;
  ROOM room;
  room.x0 = job->leftMargin + left + p.textInset;
  room.y0 = job->topMargin + top;
  if (fill) dev.FillRect(room.x0, room.y0, room.x0 + (right - left), room.y0 + (bottom - top), background);
  COLOUR colour = PrinterDefaults().colourPrinting ? textColour : kBlack;
  FONTREC f = font;
  f.underline = underline ? 1 : 0;
  f.weight = bold ? 700 : 400;
  f.italic = italic ? 1 : 0;
  SelectFontRecord(dev, f, 1.0);
  FONTMETRICS m = dev.Metrics();
  const int yOffset = ((bottom - top) - m.height) / 2;
  if (numeric) CopyBounded(text, sizeof text, PrintedText().c_str());
  // The drawn text: the cell's own, or the part of it that fits its room.
  char shownText[kCellTextMax + 1];
  CopyBounded(shownText, sizeof shownText, text);
  int w = StyledTextWidth(dev, shownText, f);
  room.inner = (right - p.textInset) - (left + p.textInset);
  room.roomLeft = left + p.textInset;
  room.partLeft = p.rect.left + p.textInset, room.ownRight = p.rect.right - p.textInset;
  room.ownEdge = right - p.textInset;
  if (w > room.ownRight - room.roomLeft && justification == kJustifyRight && w <= room.ownEdge - room.partLeft) {
    // A right-justified text grows to the left and keeps the edge the texts
    // above and below it end at (the header's date under the company).
    DrawStyledText(dev, job->leftMargin + room.ownEdge - w, room.y0 + yOffset, shownText, f, colour, 0.0);
    return;
  }
  if (w > room.ownRight - room.roomLeft) {
    DrawTooWide(*this, dev, shownText, f, colour, room, w, yOffset);
    return;
  }
  double extra = 0.0;
  double x = JustifiedX(*this, room, w, m.aveCharWidth, extra);
  // Centred or right-justified in a cell wider than its part: kept inside
  // the part.
  x = std::min<double>(x, job->leftMargin + room.ownRight - w);
  x = std::max<double>(x, job->leftMargin + room.partLeft);
  DrawStyledText(dev, static_cast<int>(x), room.y0 + yOffset, shownText, f, colour, extra);
}

int CELL::RunOnRight() const {
  const std::vector<PAGEPART*> over = RunOnParts();
  const PAGEPART& last = over.empty() ? *part : *over.back();
  return last.rect.right - last.textInset;
}

std::vector<PAGEPART*> CELL::RunOnParts() const {
  std::vector<PAGEPART*> over;
  const PAGEPART& p = *part;
  const PAGE* page = p.page;
  // The list's texts and figures stay in their column: a neighbour's frame
  // and shading would cross them. Headings may head the columns after them,
  // and so may a label that asks to.
  if (!page || (InList() && !runsOn)) return over;
  const size_t index = static_cast<size_t>(this - p.cells.data());
  int slot = 0;
  while (slot < kMaxParts && page->Part(slot) != &p) ++slot;
  // The columns of a report are parts added one after another, side by side
  // with the same rows.
  const PAGEPART* at = &p;
  for (int next = slot + 1; next < kMaxParts; ++next) {
    PAGEPART* q = page->Part(next);
    if (!q || q->rect.left != at->rect.right || q->rect.top != at->rect.top || q->cells.size() != p.cells.size() ||
        q->cells[index].text[0])
      break;
    over.push_back(q);
    at = q;
  }
  return over;
}

namespace {

// Draws nothing: keeps how far right the texts drawn on it reach, measured
// as the device it stands for measures them.
class REACHDEVICE : public PRINTDEVICE {
 public:
  explicit REACHDEVICE(PRINTDEVICE& measuring) : real(measuring) {}
  int HorzRes() const override { return real.HorzRes(); }
  int VertRes() const override { return real.VertRes(); }
  int LogPixelsY() const override { return real.LogPixelsY(); }
  int NumColours() const override { return real.NumColours(); }
  int StartDoc(const char*) override { return 1; }
  int EndDoc() override { return 1; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  void SelectFont(const FONTREC& font) override { real.SelectFont(font); }
  FONTMETRICS Metrics() const override { return real.Metrics(); }
  int TextWidth(const char* text, int length) const override { return real.TextWidth(text, length); }
  int TextOut(int x, int, const char* text, int length, COLOUR, double extraPerBlank) override {
    int w = real.TextWidth(text, length);
    for (int i = 0; i < length; ++i)
      if (text[i] == ' ') w += static_cast<int>(extraPerBlank);
    if (length > 0) reach = std::max(reach, x + w);
    return w;
  }
  void FillRect(int, int, int, int, COLOUR) override {}
  void RectFrame(int, int, int, int, int, COLOUR, COLOUR) override {}
  void Polyline(const int*, int, int, COLOUR) override {}

  PRINTDEVICE& real;
  int reach = INT_MIN;
};

}  // namespace

int CELL::DrawnReach(PRINTDEVICE& dev) {
  assert(part && job);
  // Drawing writes a figure's printed form into the cell.
  char kept[sizeof text];
  std::memcpy(kept, text, sizeof text);
  REACHDEVICE measure(dev);
  Draw(measure);
  std::memcpy(text, kept, sizeof text);
  return measure.reach == INT_MIN ? left : measure.reach - job->leftMargin;
}

int CELL::InList() const {
  const PAGE* page = part ? part->page : nullptr;
  return page && std::find(page->listParts.begin(), page->listParts.end(), part) != page->listParts.end();
}

namespace {

// Two thirds of the type's height, rounded up: small types' heights are a
// few units, and rounding down would allow half.
int TwoThirds(const FONTREC& f) { return (2 * std::abs(f.height) + 2) / 3; }

// The break at a blank that leaves the longer of the two lines shortest;
// false for a text without a blank between words.
bool BreakInTwo(PRINTDEVICE& dev, const std::string& text, const FONTREC& f, std::string lines[2], int& widest) {
  bool found = false;
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
    std::string first = text.substr(0, at), rest = text.substr(at + 1);
    while (!first.empty() && first.back() == ' ') first.pop_back();
    while (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    if (first.empty() || rest.empty()) continue;
    const int w = std::max(StyledTextWidth(dev, first.c_str(), f), StyledTextWidth(dev, rest.c_str(), f));
    if (!found || w < widest) {
      lines[0] = first;
      lines[1] = rest;
      widest = w;
      found = true;
    }
  }
  return found;
}

}  // namespace

int CELL::DrawOnTwoLines(PRINTDEVICE& dev, const char* shown, const FONTREC& font, int width, const int tops[2],
                         int lineHeight, int smallest, COLOUR colour) {
  std::string lines[2];
  int widest = 0;
  if (!BreakInTwo(dev, shown, font, lines, widest)) return 0;
  // The largest type, down to smallest, at which both lines fit their width
  // and height.
  FONTREC f = font;
  int height = std::abs(font.height);
  SelectFontRecord(dev, f, 1.0);
  const int textHeight = std::max(1, dev.Metrics().height);
  if (widest > width) height = std::min(height, static_cast<int>(height * static_cast<double>(width) / widest));
  if (textHeight > lineHeight)
    height = std::min(height, static_cast<int>(std::abs(font.height) * static_cast<double>(lineHeight) / textHeight));
  int fits = 0;
  for (int guard = 0; guard < 16 && height >= std::max(1, smallest); ++guard, --height) {
    f.height = font.height < 0 ? -height : height;
    SelectFontRecord(dev, f, 1.0);
    if (dev.Metrics().height <= lineHeight && StyledTextWidth(dev, lines[0].c_str(), f) <= width &&
        StyledTextWidth(dev, lines[1].c_str(), f) <= width) {
      fits = 1;
      break;
    }
  }
  if (!fits) {
    SelectFontRecord(dev, font, 1.0);
    return 0;
  }
  const int drawnHeight = dev.Metrics().height;
  const int x0 = job->leftMargin + left + part->textInset;
  for (int i = 0; i < 2; ++i) {
    const int w = StyledTextWidth(dev, lines[i].c_str(), f);
    int x = x0;
    if (justification == kJustifyCentre) x = x0 + (width - w) / 2;
    else if (justification == kJustifyRight) x = x0 + width - w;
    DrawStyledText(dev, x, job->topMargin + tops[i] + (lineHeight - drawnHeight) / 2, lines[i].c_str(), f, colour, 0.0);
  }
  SelectFontRecord(dev, font, 1.0);
  return 1;
}

int CELL::WrapOntoLineBelow(PRINTDEVICE& dev, const char* shown, const FONTREC& font, int width, COLOUR colour) {
  const PAGEPART& p = *part;
  const size_t index = static_cast<size_t>(this - p.cells.data());
  if (index + 1 >= p.cells.size()) return 0;
  const CELL& below = p.cells[index + 1];
  // The line below must be this column's and hold nothing, not even a fill
  // that would be painted over the text.
  if (below.text[0] || below.fill || below.left != left || below.right != right) return 0;
  const int tops[2] = {top, below.top};
  // Both lines a little smaller when they must be, as a heading on one line.
  return DrawOnTwoLines(dev, shown, font, width, tops, bottom - top, TwoThirds(font), colour);
}

int CELL::WrapInItsLine(PRINTDEVICE& dev, const char* shown, const FONTREC& font, int width, COLOUR colour,
                        int smallest) {
  // Two lines of a smaller type in the height of one.
  const int half = (bottom - top) / 2;
  const int tops[2] = {top, top + half};
  return DrawOnTwoLines(dev, shown, font, width, tops, half, smallest, colour);
}

int CELL::ShrinkToWidth(PRINTDEVICE& dev, const char* shown, FONTREC& f, int width) {
  // Down to two thirds of the type; below that a cut heading is kinder.
  const FONTREC original = f;
  const int smallest = std::max(1, TwoThirds(original));
  for (int guard = 0; guard < 16; ++guard) {
    const int w = StyledTextWidth(dev, shown, f);
    if (w <= width) return 1;
    const int height = std::abs(f.height);
    int next = static_cast<int>(height * static_cast<double>(width) / w);
    next = std::min(next, height - 1);
    if (next < smallest) break;
    f.height = f.height < 0 ? -next : next;
    SelectFontRecord(dev, f, 1.0);
  }
  f = original;
  SelectFontRecord(dev, f, 1.0);
  return 0;
}

void CELL::FitToWidth(PRINTDEVICE& dev, char* shown, const FONTREC& f, int width) {
  // The longest start of the text that fits: a number cut short would read
  // as another number, so a number that does not fit shows the overflow mark.
  size_t lo = 0, hi = std::strlen(shown);
  std::string probe;
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    probe.assign(shown, mid);
    if (StyledTextWidth(dev, probe.c_str(), f) <= width) lo = mid;
    else hi = mid - 1;
  }
  if (numeric && printnum::ReadNumber(shown) != 0.0 && lo < std::strlen(shown)) {
    std::string mark = std::string("OVF").substr(0, lo);
    CopyBounded(shown, kCellTextMax + 1, mark.c_str());
    return;
  }
  shown[lo] = 0;
}
