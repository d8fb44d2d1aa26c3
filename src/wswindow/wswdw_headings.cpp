// What a workup window shows above its grid: the parent line it works up
// (description, unit, quantity, rate and cost, the worked-up figure in red),
// and, in the item-workup view of an estimate, the list of the estimate's
// lines with the current bill item in blue.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "ui/draw.h"
#include "worksheet/billitem.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/workup.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

namespace {

const COLOUR kBlack{0, 0, 0};
const COLOUR kRed{255, 0, 0};
const COLOUR kBlue{0, 0, 255};

// The pointer leads into the sheet itself, so it must not outlive the sheet. Null means the sheet
// is none of the three workup types; DrawUnitHeading then falls back to the sheet's own work texts
// and has no unit.
const WORKUPHEADING* HeadingOf(WS& s) {
  if (auto* q = dynamic_cast<QWUS*>(&s)) return &q->Heading;
  if (auto* r = dynamic_cast<RWUS*>(&s)) return &r->Heading;
  if (auto* b = dynamic_cast<BQRWUS*>(&s)) return &b->Heading;
  return nullptr;
}

// Decimals are held to 0 to 10. A number too long for the buffer is cut at 63 characters, not
// written past it.
std::string Fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 10), value);
  return buf;
}

int Decimals(WS& s, char code, int fallback) {
  return s.Project ? s.Project->DecimalPlaces(code) : fallback;
}

// The bill item a row of an estimate belongs to: its first row, the row
// after it and the row of its figures (its last line).
struct ITEMSPAN {
  // The range is half open: first belongs to the item and end does not. All zeros mean that there
  // was no row to start from, so no row compares as inside the item.
  int first = 0, end = 0, figures = 0;
};

// ItemRow wins over the current row when it is set. An item that starts at row 5 with the next at
// row 9 gives first 5, end 9 and figures 8. If the item can't be read, the row alone becomes the
// span. The current row is put back before returning, so callers find the sheet where they left
// it.
ITEMSPAN ItemSpan(EWS& e) {
  ITEMSPAN span;
  int row = e.ItemRow > 0 ? e.ItemRow : e.CurrentRow;
  if (row < 1) return span;
  int keep = e.CurrentRow;
  BILLITEMRUN item;
  int next = 0;
  int first = ItemFirstRow(e, row);
  if (ReadBillItem(e, first, item, next)) {
    span.first = item.First;
    // A next row that does not lie beyond the item's start still yields a span of one row, so
    // figures can't fall before first.
    span.end = next > item.First ? next : item.First + 1;
    span.figures = span.end - 1;
  } else {
    span.first = row;
    span.end = row + 1;
    span.figures = row;
  }
  if (keep >= 1) e.GotoRow(keep);
  return span;
}

}  // namespace

int WSWDW::HeadingRowTop(int n) const {
  int h = (textTop - 14) / 2;
  return n == 1 ? 1 : h + 1;
}

void WSWDW::DrawUnitHeading() {
  if (!Sheet || !Sheet->Parent || !hwnd) return;
  const WORKUPHEADING* heading = HeadingOf(*Sheet);
  std::string line1 = heading ? heading->Line1 : Sheet->WorkText1;
  std::string line2 = heading ? heading->Line2 : Sheet->WorkText2;
  std::string unit = heading ? heading->Unit : "";
  const int h = (textTop - 14) / 2;
  auto x = [&](int characters) { return static_cast<int>(characters * charWidth); };
  if (!line1.empty()) DrawTextBox(line1.c_str(), kBlack, x(16), 1, x(66), h - 1, 0, 1);
  if (!line2.empty()) DrawTextBox(line2.c_str(), kBlack, x(16), h + 1, x(66), 2 * h - 1, 0, 1);
  if (!unit.empty()) {
    DrawTextBox(unit.c_str(), kBlack, x(67), h + 1, x(72), 2 * h - 1, 0, 1);
    DrawTextBox("Unit", kBlack, x(67), 2, x(72), h + 1, 0, 0);
    // The figures are drawn only when there is a unit, so a sheet without a workup heading shows
    // just its two texts here.
    DrawValueHeading();
  }
}

// Reads the parent line's quantity, rate and cost, then works out again the figure that depends on
// the one being worked up, so the three agree on screen before the parent's own cells are brought
// up to date. Nothing is written to the parent; its current row is moved for reading and restored
// at the end.
void WSWDW::DrawValueHeading() {
  if (!Sheet || !Sheet->Parent || !hwnd) return;
  WS& s = *Sheet;
  WS& P = *s.Parent;
  const int r = s.ParentRow, c = s.ParentColumn;
  const int keep = P.CurrentRow;
  double q = P.QTY ? P.CellValue(r, P.QTY) : 0.0;
  double rt = P.RATE ? P.CellValue(r, P.RATE) : 0.0;
  double ct = P.COST ? P.CellValue(r, P.COST) : 0.0;
  bool costLink = false, tonnes = false;
  if (P.GotoRow(r)) {
    costLink = P.COST && cells::IsLink(P.CellPtr(P.COST));
    if (P.UNIT) {
      std::string u = P.CellPtr(P.UNIT);
      u = UpperText(u);
      tonnes = u == "T";
    }
  }
  COLOUR qc = kBlack, rc = kBlack, cc = kBlack;
  if (c && c == P.QTY) {
    qc = kRed;
    // With the quantity worked up, a linked cost stays fixed and the rate follows: cost 100 over
    // quantity 4 gives 25. Otherwise the rate stays and the cost follows. A quantity of 0 gives
    // rate 0, avoiding the division.
    if (costLink) rt = q != 0.0 ? ct / q : 0.0;
    else if (P.RATE) ct = q * rt;
  } else if (c && c == P.RATE) {
    rc = kRed;
    ct = q * rt;
  } else {
    // Any column other than quantity and rate lands here, column 0 included: the cost is taken as
    // given and the rate is derived from it.
    cc = kRed;
    rt = q != 0.0 ? ct / q : 0.0;
  }
  const int h = (textTop - 14) / 2;
  auto x = [&](int characters) { return static_cast<int>(characters * charWidth); };
  auto label = [&](const char* text, int from, int to) { DrawTextBox(text, kBlack, x(from), 2, x(to), h + 1, 0, 0); };
  auto figure = [&](const std::string& text, const COLOUR& colour, int from, int to) {
    DrawTextBox(text.c_str(), colour, x(from), h + 1, x(to), 2 * h - 1, 0, 1);
  };
  if (P.Kind == WSK_RESOURCES) {
    label("Factor", 73, 83);
    figure(FormatNumber(s.Factor), qc, 73, 83);
  } else {
    int qd = Decimals(s, 'q', 2);
    // A quantity in unit T shows at least two decimals, even where the project asks for fewer.
    // Rate and cost were worked out above, from the quantity before this rounding.
    if (tonnes) qd = std::max(qd, 2);
    RoundHalfUp(q, qd);
    CheckNumberLimit(q);
    label("Qty", 73, 83);
    figure(Fixed(q, qd), qc, 73, 83);
  }
  if (c && c == P.QTY) {
    // nothing more for a quantity
  } else if (c && (c == P.RATE || c == P.COST)) {
    label("Rate", 84, 94);
    figure(Fixed(rt, Decimals(s, 'r', 2)), rc, 84, 94);
    label("Cost", 95, 106);
    figure(Fixed(ct, Decimals(s, 'c', 2)), cc, 95, 106);
  } else if (c >= 1 && c <= P.Parms.Columns()) {
    // For a parent column that is none of quantity, rate and cost, the figure is the total of this
    // workup's own cost column, labelled with the parent column's name.
    double total = s.COST ? s.ColumnTotal(s.COST) : 0.0;
    label(P.Parms.name[c], 84, 94);
    figure(Fixed(total, Decimals(s, 'c', 2)), cc, 84, 94);
  }
  if (keep >= 1) P.GotoRow(keep);
  // With the window switch on, the parent's window redraws its own heading too, and the call
  // climbs the chain of workups. It ends at a sheet whose parent has no parent or no worksheet
  // window.
  if (WindowProject().WindowSwitch(Project) && P.Parent && P.Window)
    if (auto* w = dynamic_cast<WSWDW*>(P.Window)) w->DrawValueHeading();
}

void WSWDW::DrawParentItemList() {
  if (!Sheet || !hwnd || Sheet->Kind != WSK_BQRATE) return;
  auto* P = dynamic_cast<EWS*>(Sheet->Parent);
  if (!P || lineHeight <= 0) return;
  const int keep = P->CurrentRow;
  ITEMSPAN item = ItemSpan(*P);
  // The list takes as many lines as fit above the grid, less two, but no more than the rows left
  // from ListFirst. With textTop 206 and lineHeight 20 that is 200 / 20 - 2 = 8 lines. When
  // nothing fits, n is 0 and ListLast falls one below ListFirst.
  int n = std::min(P->Rows - ListFirst + 1, (textTop - 6) / lineHeight - 2);
  n = std::max(n, 0);
  ListLast = ListFirst + n - 1;
  auto x = [&](int characters) { return static_cast<int>(characters * charWidth); };
  const int qd = Decimals(*Sheet, 'q', 2), rd = Decimals(*Sheet, 'r', 2), cd = Decimals(*Sheet, 'c', 2);
  SetDrawTarget(hwnd);
  for (int i = 0; i < n; ++i) {
    int row = ListFirst + i;
    if (!P->GotoRow(row)) break;
    int top = lineHeight * i + 3, bottom = lineHeight * (i + 1) + 3;
    COLOUR colour = row >= item.first && row < item.end ? kBlue : kBlack;
    auto text = [&](int column, int from, int to) {
      std::string t = column ? P->CellPtr(column) : "";
      DrawTextBox(t.c_str(), colour, x(from), top, x(to), bottom, 0, 0);
    };
    text(P->BQREF, 5, 15);
    text(P->DESCRIPTION, 16, 56);
    text(P->UNIT, 62, 67);
    auto number = [&](int column, int decimals, int from, int to) {
      if (!column) return;
      std::string cell = P->CellPtr(column);
      bool link = cells::IsLink(cell);
      // The background is filled before the test for an empty cell, so an empty figure still
      // covers what was drawn there before, and a link shows its colour.
      FillRectColour(dc, plat::Rect{x(from), top, x(to), bottom}, link ? Draw.workup : OwnColours.background);
      if (cell.empty()) return;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s", FormatNumber(P->CellValue(row, column)));
      FormatNumberTextWithCommas(buf, decimals);
      // CellPtr reads from the current row, so the row is made current again after CellValue and
      // before the next column is read.
      P->GotoRow(row);
      DrawTextBox(buf, colour, x(from), top, x(to), bottom, 1, 2);
    };
    number(P->QTY, qd, 68, 78);
    number(P->RATE, rd, 79, 89);
    number(P->COST, cd, 90, 101);
  }
  if (keep >= 1) P->GotoRow(keep);
  // This comes last because it paints the workup's running rate and cost over the stored figures
  // that the loop has just drawn.
  DrawItemRateAndCost();
}

// Called on an estimate's window, it hands the work to the window of the estimate's pane; the test
// against this window stops it from calling itself without end. On the pane's window it redraws
// just the rate and cost of the current item, leaving the rest of the list alone.
void WSWDW::DrawItemRateAndCost() {
  if (!Sheet || !hwnd) return;
  // The engine tells the estimate's window; the list is in its pane's.
  if (auto* e = dynamic_cast<EWS*>(Sheet)) {
    if (e->Pane)
      if (auto* pane = dynamic_cast<WSWDW*>(e->Pane->Window); pane && pane != this) pane->DrawItemRateAndCost();
    return;
  }
  if (Sheet->Kind != WSK_BQRATE) return;
  auto* P = dynamic_cast<EWS*>(Sheet->Parent);
  if (!P || !P->QTY) return;
  ITEMSPAN item = ItemSpan(*P);
  // The list's last line is left out, as the list has always drawn it.
  if (!(ListFirst <= item.first && item.first < ListLast)) return;
  const int keep = P->CurrentRow;
  double quantity = P->CellValue(item.figures, P->QTY);
  bool rateLink = P->GotoRow(item.figures) && P->RATE && cells::IsLink(P->CellPtr(P->RATE));
  const int rd = Decimals(*Sheet, 'r', 2), cd = Decimals(*Sheet, 'c', 2);
  double total = Sheet->COST ? Sheet->ColumnTotal(Sheet->COST) : 0.0;
  double rate = 0, cost = 0;
  // A linked rate makes the workup's total the rate, otherwise the total is the cost. With
  // quantity 3 and two decimals, a total of 33.333 as rate gives 33.33 and cost 99.99; a total of
  // 100 as cost gives a rate shown as 33.33.
  if (rateLink) {
    rate = total;
    RoundNumber(rate, rd);
    cost = quantity * rate;
  } else {
    cost = total;
    RoundNumber(cost, cd);
    rate = quantity != 0.0 ? cost / quantity : 0.0;
  }
  int line = item.figures - ListFirst;
  int top = lineHeight * line + 3, bottom = lineHeight * (line + 1) + 3;
  auto x = [&](int characters) { return static_cast<int>(characters * charWidth); };
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", rd, rate);
  FormatNumberTextWithCommas(buf, rd);
  FillRectColour(dc, plat::Rect{x(79), top, x(89), bottom}, OwnColours.background);
  DrawTextBox(buf, kBlue, x(79), top, x(89), bottom, 1, 2);
  std::snprintf(buf, sizeof buf, "%.*f", cd, cost);
  FormatNumberTextWithCommas(buf, cd);
  FillRectColour(dc, plat::Rect{x(90), top, x(101), bottom}, OwnColours.background);
  DrawTextBox(buf, kBlue, x(90), top, x(101), bottom, 1, 2);
  if (keep >= 1) P->GotoRow(keep);
}

// Turning the view on looks for an item with a workup, from one row above the current row
// downwards, going from item to item. An item counts when the last of its rows holds a link in
// RATE or COST. If none is found, the window and the view mode stay as they are.
void WSWDW::ToggleViewMode() {
  auto* e = dynamic_cast<EWS*>(Sheet);
  if (!e) return;
  if (e->ViewMode == 0) {
    int row = e->CurrentRow;
    if (row > 1) --row;
    BILLITEMRUN item;
    int next = 0, found = 0;
    while (row >= 1 && row <= e->Rows && ReadBillItem(*e, row, item, next)) {
      int figures = next > item.First ? next - 1 : item.First;
      if (e->GotoRow(figures) && ((e->RATE && cells::IsLink(e->CellPtr(e->RATE))) ||
                                  (e->COST && cells::IsLink(e->CellPtr(e->COST))))) {
        found = item.First;
        break;
      }
      // A next row that does not move forward would keep the loop on the same item for ever.
      if (next <= row) break;
      row = next;
    }
    if (!found) return;
    Hide();
    // ItemSpan prefers ItemRow to the current row, so it must be set before the pane paints its
    // list with this item in blue.
    e->ItemRow = found;
    e->OnItemChanged();
    if (e->Pane)
      if (auto* pane = dynamic_cast<WSWDW*>(e->Pane->Window)) {
        pane->ListFirst = found;
        pane->Paint();
      }
    e->ViewMode = 1;
  } else {
    e->ViewMode = 0;
    e->RebuildWindow();  // this window is gone after it
  }
}
