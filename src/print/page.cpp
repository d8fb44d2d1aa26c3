// Pages: slots for parts, boxes and pictures, copies for the preview,
// drawing and the page's CSV lines.
#include "print/page.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <new>

#include "print/print_device.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"

// Holds a page's parts, boxes and pictures in fixed slots, draws them on a device and writes their
// texts as CSV lines. Parts and boxes are added through the page, which owns them, and a full
// table abandons the job. Output draws pictures and boxes first, then works out where texts cross
// the parts' rules, and only then draws the parts, whose frames leave those gaps open. Clone makes
// a separate page for later output, still tied to the same job, which therefore has to outlive
// both.
PAGE::PAGE(PRINTJOB* owner) : job(owner), dc(owner ? owner->dc : nullptr) {}

PAGE::~PAGE() = default;

int PAGE::PartCount() const {
  int n = 0;
  while (n < kMaxParts && parts[n]) ++n;
  return n;
}

int PAGE::BoxCount() const {
  int n = 0;
  while (n < kMaxBoxes && boxes[n]) ++n;
  return n;
}

// Gives -1 for null and for a part of another page; Clone relies on this to turn an unset header
// or footer into null.
int PAGE::SlotOf(const PAGEPART* p) const {
  for (int i = 0; i < kMaxParts && parts[i]; ++i)
    if (parts[i].get() == p) return i;
  return -1;
}

PAGEPART* PAGE::AddPart(const PRINTRECT& rect, int border, const COLOURPAIR& colours,
                        int cellCount, int rows) {
  if (job->Abandoned()) return nullptr;
  int slot = PartCount();
  if (slot >= kMaxParts) {
    job->Abandon("Maximum PARTS exceeded");
    return nullptr;
  }
  PAGEPART* p = new (std::nothrow) PAGEPART(rect, border, colours, cellCount, rows, this);
  if (!p) {
    job->Abandon("Out of Memory during Printing");
    return nullptr;
  }
  parts[slot].reset(p);
  // Parts fill the slots from the first without a gap: the walks over
  // them stop at the first empty one.
  assert(PartCount() == slot + 1);
  return p;
}

BOX* PAGE::AddBox(const PRINTRECT& rect, int kind, COLOUR frameColour, COLOUR fillColour) {
  if (job->Abandoned()) return nullptr;
  int slot = BoxCount();
  if (slot >= kMaxBoxes) {
    job->Abandon("Maximum BOXES exceeded");
    return nullptr;
  }
  BOX* b = new (std::nothrow) BOX{rect, kind, frameColour, fillColour, this};
  if (!b) {
    job->Abandon("Out of Memory during Printing");
    return nullptr;
  }
  boxes[slot].reset(b);
  assert(BoxCount() == slot + 1);
  return b;
}

// Takes the first free slot. Unlike parts and boxes, a full table returns null without abandoning
// the job.
PICTURE* PAGE::AddPicture(const PRINTRECT& rect, int bitmapId) {
  for (auto& slot : pictures) {
    if (!slot) {
      slot.reset(new (std::nothrow) PICTURE{rect, bitmapId});
      return slot.get();
    }
  }
  return nullptr;
}

// Parts keep their slot numbers in the copy, which is how pointers into this page are translated.
// If a part cannot be copied the half-made page is deleted and null returned; otherwise the caller
// owns the result.
PAGE* PAGE::Clone() const {
  PAGE* copy = new (std::nothrow) PAGE(job);
  if (!copy) return nullptr;
  copy->dc = dc;
  copy->xScale = xScale;
  copy->yScale = yScale;
  copy->columnCount = columnCount;
  copy->listRowsPerPage = listRowsPerPage;
  copy->currentListRow = currentListRow;
  for (int i = 0; i < kMaxParts && parts[i]; ++i) {
    copy->parts[i].reset(parts[i]->Clone(copy));
    if (!copy->parts[i]) {
      delete copy;
      return nullptr;
    }
  }
  for (int i = 0; i < kMaxPictures; ++i)
    if (pictures[i]) copy->pictures[i].reset(new (std::nothrow) PICTURE(*pictures[i]));
  for (int i = 0; i < kMaxBoxes && boxes[i]; ++i) {
    copy->boxes[i].reset(new (std::nothrow) BOX(*boxes[i]));
    if (copy->boxes[i]) copy->boxes[i]->page = copy;
  }
  // The copy outlives this page, so it refers to its own parts only.
  auto mapPart = [&](const PAGEPART* p) -> PAGEPART* {
    int s = SlotOf(p);
    return s >= 0 ? copy->parts[s].get() : nullptr;
  };
  copy->header = mapPart(header);
  copy->footer = mapPart(footer);
  for (PAGEPART* p : listParts) copy->listParts.push_back(mapPart(p));
  // The table belongs to the caller and points at this page's parts, so the copy goes by listParts
  // alone.
  copy->listTable = nullptr;
  return copy;
}

void PAGE::Output(PRINTDEVICE& dev, double xs, double ys, int writeCsv) {
  dc = &dev;
  xScale = xs;
  yScale = ys;
  if (PrinterDefaults().boxedFormat) {
    // Pictures come first, so boxes and parts are drawn over them. Their rectangles are used as
    // they stand, while boxes are shifted by the job's margins.
    for (auto& pic : pictures) {
      if (!pic) continue;
      dev.DrawBitmap(pic->bitmapId, pic->rect.left, pic->rect.top,
                     pic->rect.right - pic->rect.left, pic->rect.bottom - pic->rect.top);
    }
    for (int i = 0; i < kMaxBoxes && boxes[i]; ++i) {
      const BOX& b = *boxes[i];
      dev.RectFrame(b.rect.left + job->leftMargin, b.rect.top + job->topMargin,
                    b.rect.right + job->leftMargin, b.rect.bottom + job->topMargin, b.kind,
                    b.frameColour, b.fillColour);
    }
  }
  FindRuleGaps(dev);
  for (int i = 0; i < kMaxParts && parts[i]; ++i) parts[i]->Draw(dev, 1, parts[i]->CellCount(), 1);

  if (writeCsv) WriteCsvLines(0);
}

void PAGE::FindRuleGaps(PRINTDEVICE& dev) {
  // A page can be output more than once, and the gaps depend on the device's text widths, so those
  // of an earlier drawing are dropped.
  for (int i = 0; i < kMaxParts && parts[i]; ++i) {
    parts[i]->leftGaps.clear();
    parts[i]->rightGaps.clear();
  }
  for (int i = 0; i < kMaxParts && parts[i]; ++i) {
    PAGEPART& p = *parts[i];
    // The list's cells keep to their columns but for a label that asks to
    // run on: the many others are passed over without a look.
    const bool inList = std::find(listParts.begin(), listParts.end(), &p) != listParts.end();
    for (CELL& cell : p.cells) {
      if (!cell.text[0] || (inList && !cell.runsOn)) continue;
      const std::vector<PAGEPART*> over = cell.RunOnParts();
      if (over.empty()) continue;
      // A heading runs across the rule between the columns it heads: the
      // rule is left out on its row, or it would strike the text through.
      // A text nearer a rule than a column's margin counts as across it.
      const int reach = cell.DrawnReach(dev);
      // The padding above and below is included, so the gap spans the whole row and not just the
      // cell.
      const RULEGAP row{cell.top - p.linePadding, cell.bottom + p.linePadding};
      PAGEPART* before = &p;
      for (PAGEPART* q : over) {
        // With a part starting at 500 and an inset of 20, a text reaching 480 stops short of the
        // rule and the search ends; one reaching 481 breaks it.
        if (reach + q->textInset <= q->rect.left) break;
        // Neighbouring parts each draw a rule at their common edge, so both need the gap. Moving
        // on to the part just crossed lets a long text open several rules in turn.
        before->rightGaps.push_back(row);
        q->leftGaps.push_back(row);
        before = q;
      }
    }
  }
}

// Header and footer cells take a line each, with an empty line between them and the list. List
// rows are gathered across the parts marked for CSV, in slot order, and each field brings its own
// comma, so two columns give "A","B", with a comma at the end.
void PAGE::WriteCsvLines(int printedNumbers) {
  CSVPRINTFILE* csv = job->CsvFile();
  if (!csv) return;
  auto text = [&](const CELL& cell) { return printedNumbers ? cell.PrintedText() : std::string(cell.GetText()); };
  if (header) {
    for (int c = 1; c <= header->CellCount(); ++c) {
      csv->Field(text(header->Cell(c)).c_str(), "");
      csv->EndLine();
    }
    csv->EndLine();
  }
  for (int r = 0; r < listRowsPerPage; ++r) {
    for (int i = 0; i < kMaxParts && parts[i]; ++i) {
      PAGEPART& p = *parts[i];
      // A part with too few cells adds no field at all to the row, so the fields after it move one
      // place left.
      if (!p.csv || r >= p.CellCount()) continue;
      csv->Field(text(p.Cell(r + 1)).c_str(), ",");
    }
    csv->EndLine();
  }
  if (footer) {
    csv->EndLine();
    for (int c = 1; c <= footer->CellCount(); ++c) {
      csv->Field(text(footer->Cell(c)).c_str(), "");
      csv->EndLine();
    }
  }
}

// The number is stored in the job even when the page has no footer to show it in; the footer's
// second cell holds the text.
void PAGE::SetSheetNumber(int n) {
  job->pageNumber = n;
  if (!footer || footer->CellCount() < 2) return;
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s%d", job->sheetPrefix, n);
  footer->Cell(2).SetText(buf);
}

// Rows count from 0 here while cells count from 1, so row 0 clears cell 1. The shade is set after
// clearing so that it is the background that remains.
void PAGE::ClearListRow(PAGEPART** table, int n, int row) {
  for (int c = 0; c < n; ++c) {
    PAGEPART* p = table[c];
    if (!p || row < 0 || row >= p->CellCount()) continue;
    p->Cell(row + 1).Clear();
    p->Cell(row + 1).SetBackground(PrintShade(0));
  }
}

// Both ranges count from 0 and include their ends: rows 2 to 4 shade cells 3 to 5. A negative row
// shades nothing, whereas negative columns are just passed over.
void PAGE::ShadeCells(int firstRow, int lastRow, int firstColumn, int lastColumn, COLOUR colour) {
  if (firstRow < 0 || lastRow < 0) return;
  for (int c = firstColumn; c <= lastColumn && c < static_cast<int>(listParts.size()); ++c) {
    if (c < 0 || !listParts[static_cast<size_t>(c)]) continue;
    PAGEPART& p = *listParts[static_cast<size_t>(c)];
    for (int r = firstRow; r <= lastRow && r < p.CellCount(); ++r) p.Cell(r + 1).SetBackground(colour);
  }
}

void PAGE::ClearListCells(PAGEPART** table, int n) {
  for (int c = 0; c < n; ++c)
    if (table[c]) table[c]->ClearAllCells();
}

void PAGE::ResetListCells(PAGEPART** table, int n) {
  for (int c = 0; c < n; ++c)
    if (table[c]) table[c]->ResetAllCells();
}

// Missing parts and short columns give empty fields, so every row has the same number of fields.
void PAGE::WriteCsvRows(PAGEPART** table, int rows, int columns) {
  CSVPRINTFILE* csv = job->CsvFile();
  if (!csv) return;
  csv->Hold(1);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      PAGEPART* p = table[c];
      csv->Field((p && r < p->CellCount()) ? p->Cell(r + 1).GetText() : "", ",");
    }
    csv->EndLine();
  }
  // Releasing the hold writes nothing yet: the kept lines go out ahead of the next line written,
  // or at a closing that keeps an opened file.
  csv->Hold(0);
}
