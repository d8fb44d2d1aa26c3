// Page parts: a rectangle of cells with a frame and running totals.
#include "print/pagepart.h"

#include <algorithm>
#include <cassert>

#include "print/page.h"
#include "print/print_device.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"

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
  linePadding =
      rows > 0 ? static_cast<int>(((rect.bottom - rect.top) - rows * job->lineHeight) / (2.0 * rows))
               : 0;
}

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

void PAGEPART::Draw(PRINTDEVICE& dev, int first, int last, int withFrame) {
  PRINTJOB* job = page->job;
  if (job->font) SelectFontRecord(dev, *job->font, 1.0);
  if (PrinterDefaults().boxedFormat && withFrame && border != 0) {
    int x = rect.left + job->leftMargin;
    int y = rect.top + job->topMargin;
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    int cut = border;
    int pts[10] = {x, y, x + w, y + cut, x + w - cut, y + h, x, y + h - cut, x + cut, y};
    dev.Polyline(pts, 5, cut, frameColour);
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

PAGEPART* PAGEPART::Clone(PAGE* newPage) const {
  PAGEPART* copy = new (std::nothrow) PAGEPART(rect, border, COLOURPAIR{fillColour, frameColour},
                                               0, 0, newPage);
  if (!copy) return nullptr;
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
