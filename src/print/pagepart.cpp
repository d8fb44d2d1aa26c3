// Page parts: a rectangle of cells with a frame and running totals.
#include "print/pagepart.h"

#include <algorithm>
#include <cassert>

#include "print/page.h"
#include "print/print_device.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"

// Lays out a rectangle of text cells and draws it, with a slightly slanted frame that opens where
// texts run across its sides. Construction takes the font, line height and printable width from
// the page's job, so the page and its job must exist first. The gaps in the frame are filled in by
// the page before Draw, which turns the outline into separate strokes around them. Cells point
// back to their part, and a clone therefore ties its cells to itself.
PAGEPART::PAGEPART(const PRINTRECT& r, int borderWidth, const COLOURPAIR& colours, int cellCount,
                   int rows, PAGE* owner)
    : rect(r), border(borderWidth), page(owner) {
  assert(page && page->job);
  PRINTJOB* job = page->job;
  rect.right = std::min(rect.right, job->printableWidth - border);
  textInset = std::max(border, 10 * PrinterDefaults().textIndent);
  frameColour = colours.foreground;
  fillColour = colours.background;
  cells.resize(static_cast<size_t>(std::max(cellCount, 0)));
  for (CELL& c : cells) {
    c.part = this;
    c.job = job;
  }
  if (cellCount > 0) {
    FONTREC f = job->font ? *job->font : FONTREC();
    InitCells(1, cellCount, f, kBlack, 0, kJustifyLeft);
  }
  // The height left over by the text lines is shared out above and below each row: 1000 high with
  // 10 rows of 80 leaves 200, so 10 on each side.
  linePadding =
      rows > 0 ? static_cast<int>(((rect.bottom - rect.top) - rows * job->lineHeight) / (2.0 * rows))
               : 0;
}

// Cells count from 1 and last is included; a last beyond the part is cut to its cell count, but
// first must be at least 1. The texts are left alone.
void PAGEPART::InitCells(int first, int last, const FONTREC& font, COLOUR textColour, int numeric,
                         int justification) {
  for (int i = first; i <= last && i <= CellCount(); ++i) {
    CELL& c = Cell(i);
    c.font = font;
    c.textColour = textColour;
    c.numeric = numeric;
    c.justification = justification;
    c.decimals = 2;
    c.background = kWhite;
    c.fill = 0;
    c.underline = c.bold = c.italic = 0;
  }
}

namespace {

// A frame's outline as polylines: one round of it, broken where its sides
// are left out.
class STROKES {
 public:
  void MoveTo(int x, int y) {
    Finish();
    line = {x, y};
  }
  void LineTo(int x, int y) {
    // A repeated point is dropped, so a gap that begins where the pen already stands leaves a
    // single point, which Finish discards.
    if (line.size() >= 2 && line[line.size() - 2] == x && line.back() == y) return;
    line.push_back(x);
    line.push_back(y);
  }
  // Along a side from (x0, y0) to (x1, y1), the pen lifted over the gaps
  // (shifted down by yOffset).
  void Side(int x0, int y0, int x1, int y1, std::vector<RULEGAP> gaps, int yOffset) {
    // The gaps are a private copy, shifted and clipped to the side here; those that fall outside
    // it end up empty and are removed.
    const int low = std::min(y0, y1), high = std::max(y0, y1);
    auto at = [&](int y) {
      return y1 == y0 ? x0 : x0 + static_cast<int>(static_cast<long long>(x1 - x0) * (y - y0) / (y1 - y0));
    };
    for (RULEGAP& g : gaps) {
      g.top = std::max(g.top + yOffset, low);
      g.bottom = std::min(g.bottom + yOffset, high);
    }
    std::erase_if(gaps, [](const RULEGAP& g) { return g.top >= g.bottom; });
    const bool down = y1 >= y0;
    // Gaps are taken in the order the pen meets them: by their tops going down, by their bottoms
    // going up.
    std::sort(gaps.begin(), gaps.end(),
              [down](const RULEGAP& a, const RULEGAP& b) { return down ? a.top < b.top : a.bottom > b.bottom; });
    // Overlapping gaps merge through this. Going down from 0 to 100 with gaps 20-40 and 30-60, the
    // pen draws to 20, lifts to 40, then to 60, and draws on to 100.
    int passed = y0;  // where the pen is along the side
    for (const RULEGAP& g : gaps) {
      const int from = down ? std::max(g.top, passed) : std::min(g.bottom, passed);
      const int to = down ? g.bottom : g.top;
      if (down ? to <= passed : to >= passed) continue;  // inside a gap already passed
      LineTo(at(from), from);
      MoveTo(at(to), to);
      passed = to;
    }
    LineTo(x1, y1);
  }
  void Finish() {
    if (line.size() >= 4) lines.push_back(line);
    line.clear();
  }
  std::vector<std::vector<int>> lines;

 private:
  std::vector<int> line;
};

}  // namespace

void PAGEPART::Draw(PRINTDEVICE& dev, int first, int last, int withFrame) {
  PRINTJOB* job = page->job;
  if (job->font) SelectFontRecord(dev, *job->font, 1.0);
  if (PrinterDefaults().boxedFormat && withFrame && border != 0) {
    int x = rect.left + job->leftMargin;
    int y = rect.top + job->topMargin;
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    int cut = border;
    STROKES frame;
    // Each side slants by the border width. With w 100, h 50 and cut 2 the corners lie at (0,0),
    // (100,2), (98,50), (0,48) and (2,0) from x, y; without gaps that is one polyline of five
    // points.
    frame.MoveTo(x, y);
    frame.LineTo(x + w, y + cut);
    frame.Side(x + w, y + cut, x + w - cut, y + h, rightGaps, job->topMargin);
    frame.LineTo(x, y + h - cut);
    frame.Side(x, y + h - cut, x + cut, y, leftGaps, job->topMargin);
    frame.Finish();
    for (const std::vector<int>& pts : frame.lines)
      dev.Polyline(pts.data(), static_cast<int>(pts.size() / 2), cut, frameColour);
  }
  for (int i = first; i <= last && i <= CellCount(); ++i) Cell(i).Draw(dev);
}

void PAGEPART::SetJustifyAll(int mode) {
  for (CELL& c : cells) c.justification = mode;
}

void PAGEPART::ResetAllCells() {
  for (CELL& c : cells) c.ResetAttributes();
}

void PAGEPART::ClearAllCells() {
  for (CELL& c : cells) c.Clear();
}

void PAGEPART::AddToTotals(double value) {
  for (double& t : totals) t += value;
}

// Built with no cells and no rows, then filled in from this part. Totals are not carried over, nor
// are the rule gaps, which the new page finds again when it is output.
PAGEPART* PAGEPART::Clone(PAGE* newPage) const {
  PAGEPART* copy = new (std::nothrow) PAGEPART(rect, border, COLOURPAIR{fillColour, frameColour},
                                               0, 0, newPage);
  if (!copy) return nullptr;
  // The constructor may have trimmed the right edge to the job's width, so the rectangle is set
  // again as it stands here.
  copy->rect = rect;
  copy->linePadding = linePadding;
  copy->textInset = textInset;
  copy->cells.resize(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    copy->cells[i].part = copy;
    cells[i].CopyTo(copy->cells[i]);
  }
  copy->csv = csv;
  return copy;
}
