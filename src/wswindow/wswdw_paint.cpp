// Painting a worksheet window: one line or cell at a time with the cell's
// colours, number format and alignment, the running subtotals of subtotal
// lines, the cell cursor with the program's own caret, the heading row, the
// column separators, the totals line and a found text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "platform/dc.h"
#include "ui/bitmaps.h"
#include "ui/draw.h"
#include "ui/system_settings.h"
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

namespace {

bool IsMarker(unsigned char c) { return c >= 1 && c <= 8; }

}  // namespace

int WSWDW::LineAreaBottom() const { return clientHeight - stripHeight; }

int WSWDW::CellLeft(int visibleIndex) const {
  int first = VisibleIndexOfColumn(Sheet ? Sheet->FirstColumn : 1);
  if (!first || visibleIndex < 1 || visibleIndex > Layout.count) return 0;
  return Layout.x[visibleIndex] - Layout.x[first];
}

int WSWDW::CellTextWidth(const std::string& text) {
  if (!dc || !hwnd) return 0;
  SetDrawTarget(hwnd);
  SelectFontRecord(*font, 1.0);
  bool markers = false;
  for (char c : text) markers = markers || IsMarker(static_cast<unsigned char>(c));
  if (!markers) return TextWidth(text.c_str());
  plat::Point keep = dc->GetCurrentPosition();
  int width = StyledTextWidth(text.c_str(), dc, *font);
  SetDrawTarget(hwnd);
  SelectFontRecord(*font, 1.0);
  dc->MoveTo(keep.x, keep.y);
  return width;
}

void WSWDW::DrawLine(int row) {
  if (!Sheet || row < 1 || row > Sheet->Rows) return;
  int first = VisibleIndexOfColumn(Sheet->FirstColumn);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (!first || !last) return;
  // A row hidden by the column filter lands the walk on a later row; its
  // line stays empty rather than showing that row's cells a second time.
  // A walk that found no later match stops on the last row, hidden or not,
  // and going to the row it stands on takes it as it is.
  if (!Sheet->GotoRow(row) || Sheet->CurrentRow != row || Sheet->RowFailsFilter()) {
    for (int k = first; k <= last; ++k) DrawCellText("", row, Layout.map[k]);
    return;
  }
  for (int k = first; k <= last; ++k) DrawCell(row, Layout.map[k], 0);
}

void WSWDW::DrawCell(int row, int column, int caret) {
  if (!Sheet || !hwnd) return;
  WS& s = *Sheet;
  int v = VisibleIndexOfColumn(column);
  if (v == 0 || v > Layout.count || row < s.TopRow || row > s.LastShownRow) return;
  if (!s.GotoRow(row) || s.CurrentRow != row || s.RowFailsFilter()) {
    // A line hidden by the column filter is drawn empty, in the selection's
    // colours or out of them as the selection now stands.
    DrawCellText("", row, column);
    return;
  }
  std::string text = s.CellPtr(column);
  SetDrawTarget(hwnd);
  if (CellLeft(v) >= columns) return;

  // A subtotal line shows the sum of the rows above it, recomputed each time.
  if (s.UNIT && s.Parms.showTotals[column] && WindowProject().SubtotalsOn(Project)) {
    std::string unit = s.CellPtr(s.UNIT);
    if (!unit.empty() && (unit[0] == '#' || unit[0] == '*')) {
      std::vector<std::string> units;
      std::vector<double> values;
      units.reserve(row);
      values.reserve(row);
      for (int r = 1; r < row; ++r) {
        if (!s.GotoRow(r)) break;
        units.emplace_back(s.CellPtr(s.UNIT));
        const std::string& u = units.back();
        bool sub = !u.empty() && (u[0] == '#' || u[0] == '*');
        values.push_back(sub ? 0.0 : s.CellValue(r, column));
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, "%f", SubtotalOf(units, values, unit[0]));
      text = buf;
    }
  }
  s.GotoRow(row);
  if (v >= VisibleIndexOfColumn(s.FirstColumn)) DrawCellText(text.c_str(), row, column);
  if (caret) {
    Caret = caret;
    DrawCursor();
  }
}

void WSWDW::DrawCellText(const char* cellText, int row, int column) {
  if (!Sheet || !hwnd) return;
  WS& s = *Sheet;
  int v = VisibleIndexOfColumn(column);
  if (v == 0) return;
  std::string text = cellText ? cellText : "";
  if (cells::IsLink(text) || (!text.empty() && text[0] == '@' && text.compare(0, 3, "@RC") != 0)) {
    int keep = s.CurrentRow;
    text = FormatNumber(s.CellValue(row, column));
    if (keep >= 1) s.GotoRow(keep);
  }
  int first = VisibleIndexOfColumn(s.FirstColumn);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (row < s.TopRow || row > s.LastShownRow || v < first || v > last) return;

  const PARMS& p = s.Parms;
  COLOURPAIR pair = OwnColours;
  if (selection.Contains(column, row)) {
    pair = Draw.selection;
  } else if (cells::IsLink(s.CellPtr(column))) {
    pair = Draw.link;
    Caret = 1;
  } else if (p.ownColours[column]) {
    pair = p.colours[column];
  }
  SetDrawTarget(hwnd);
  if (p.formatAs[column] != 0 && !text.empty()) text = s.FormatForColumn(text, column, p.commaFormat[column]);
  const int tw = column != TypingColumn && p.alignment[column] ? CellTextWidth(text) : 0;
  MoveTo(CellLeft(v), row - s.TopRow);
  SetCellRect(Layout.visible.width[v], 1, 0);
  FillRectColour(dc, clipRect, pair.background);
  // The text stays inside its cell, so the separators and the next cell
  // are never drawn over (and an erase leaves nothing behind).
  dc->SaveDc();
  dc->IntersectClipRect(clipRect);
  ApplyColourPair(pair);
  MoveTo(CellLeft(v), row - s.TopRow);
  if (column != TypingColumn) {
    double w = Layout.visible.width[v] * charWidth;
    int offset = 0;
    if (p.alignment[column] == 1) offset = static_cast<int>(w - tw - 3.0);
    else if (p.alignment[column] == 2) offset = static_cast<int>((w - tw - 6.0) / 2.0);
    MoveBy(offset, 0);
  }
  WriteText(text.c_str());
  dc->RestoreDc(-1);
  ApplyColourPair(OwnColours);
}

void WSWDW::DrawCursor() {
  if (!Sheet || !cursorOn || !hwnd || Painting) return;
  WS& s = *Sheet;
  if (s.CurrentRow < 1) return;
  if (s.CurrentColumn < s.FirstColumn) {
    GoToColumn(s.FirstColumn);
    return;
  }
  if (VisibleIndexOfColumn(s.CurrentColumn) > VisibleIndexOfColumn(LastShownColumn)) {
    GoToColumn(LastShownColumn);
    return;
  }
  if (Caret == 0 || selection.selecting) {
    ShowColumnFormula();
    return;
  }
  int v = VisibleIndexOfColumn(s.CurrentColumn);
  if (!v || s.CurrentRow < s.TopRow || s.CurrentRow > s.LastShownRow) return;
  std::string p = s.CellPtr(s.CurrentColumn);
  int len = static_cast<int>(p.size());
  Caret = std::min(Caret, len + 1);
  SetDrawTarget(hwnd);
  int line = s.CurrentRow - s.TopRow;
  MoveTo(CellLeft(v), line);
  SetCellRect(Layout.visible.width[v], 1, 0);
  FillRectColour(dc, clipRect, OwnColours.background);
  dc->SaveDc();
  dc->IntersectClipRect(clipRect);
  if (cells::IsLink(p)) {
    int keep = s.CurrentRow;
    std::string value = FormatNumber(s.CellValue(s.CurrentRow, s.CurrentColumn));
    s.GotoRow(keep);
    ApplyColourPair(Draw.link);
    dc->SetBkMode(plat::kOpaque);
    MoveTo(CellLeft(v), line);
    WriteText(value.c_str());
    dc->SetBkMode(plat::kTransparent);
  } else {
    while (Caret < len && IsMarker(static_cast<unsigned char>(p[Caret - 1]))) ++Caret;
    // The caret character is drawn in the attributes in force before it. Its
    // block is filled first and the text drawn over it, so the cell's text
    // stays one text on the screen (the caret character is written again in
    // the caret's colour on top).
    std::string prefix = p.substr(0, Caret - 1);
    char marker = 0;
    for (char c : prefix)
      if (IsMarker(static_cast<unsigned char>(c))) marker = c;
    std::string at;
    if (marker) at += marker;
    char c = Caret <= len ? p[Caret - 1] : ' ';
    at += IsMarker(static_cast<unsigned char>(c)) ? ' ' : c;
    const int x = static_cast<int>(CellLeft(v) * charWidth) + CellTextWidth(prefix);
    const int y = line * lineHeight + textTop;
    const int height = metrics.height > 0 ? metrics.height : lineHeight;
    FillRectColour(dc, plat::Rect{x, y, x + CellTextWidth(at), y + height}, Draw.caret.background);
    ApplyColourPair(OwnColours);
    MoveTo(CellLeft(v), line);
    WriteText(p.c_str());
    MoveToPoint(x, y);
    ApplyColourPair(Draw.caret);
    WriteText(at.c_str());
  }
  dc->RestoreDc(-1);
  ApplyColourPair(OwnColours);
  ShowColumnFormula();
}

void WSWDW::EraseCursor() {
  if (!Sheet || !cursorOn) return;
  DrawCell(Sheet->CurrentRow, Sheet->CurrentColumn, 0);
}

void WSWDW::DrawHeadingFrame() {
  if (!Sheet || !dc) return;
  SetDrawTarget(hwnd);
  if (textTop > 15) {
    int y = textTop - lineHeight;
    int right = clientWidth;
    DrawBitmapOn(dc, kBitmapFrameLeft, plat::Rect{1, y, 2, y + 2});
    DrawBitmapOn(dc, kBitmapFrameMiddle, plat::Rect{2, y, std::max(2, right - 4), y + 2});
    DrawBitmapOn(dc, kBitmapFrameRight, plat::Rect{std::max(2, right - 4), y, std::max(3, right - 3), y + 2});
  }
  int first = VisibleIndexOfColumn(Sheet->FirstColumn);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (!first || !last) return;
  const COLOUR red{255, 0, 0};
  for (int k = first; k <= last; ++k) {
    int c = Layout.map[k];
    COLOUR colour = FrozenFrom && c >= FrozenFrom && c <= FrozenTo ? red : Draw.heading;
    int left = static_cast<int>((Layout.x[k] - Layout.x[first]) * charWidth - 1.0);
    int right = static_cast<int>(left + Layout.visible.width[k] * charWidth - 1.0);
    char name[PARMS::kNameSize + 1];
    std::snprintf(name, sizeof name, "%.*s", PARMS::kNameSize, Layout.visible.name[k]);
    DrawTextBox(name, colour, left, textTop - 14, right, textTop, Layout.visible.alignment[k] <= 2 ? Layout.visible.alignment[k] : 0, 1);
  }
}

void WSWDW::DrawLineFrame() {
  if (!Sheet || !dc) return;
  int first = VisibleIndexOfColumn(Sheet->FirstColumn);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (!first || !last) return;
  int bottom = LineAreaBottom();
  for (int k = first; k < last; ++k) {
    int x = static_cast<int>((Layout.x[k] + Layout.visible.width[k] - Layout.x[first]) * charWidth - 1.0 - 1.0);
    DrawBitmapOn(dc, kBitmapSeparatorTop, plat::Rect{x, textTop, x + 1, textTop + 1});
    // The separator runs down to the line area's last pixel, so that pixels
    // scrolled within the area always land on separator.
    DrawBitmapOn(dc, kBitmapSeparatorMiddle, plat::Rect{x, textTop + 1, x + 1, std::max(textTop + 1, bottom - 1)});
    DrawBitmapOn(dc, kBitmapSeparatorBottom, plat::Rect{x, bottom - 1, x + 1, bottom});
  }
}

void WSWDW::RefreshTotals() {
  if (!Sheet) return;
  int first = VisibleIndexOfColumn(Sheet->FirstColumn);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (!first || !last) return;
  for (int k = first; k <= last; ++k) DrawColumnTotal(Layout.map[k]);
}

void WSWDW::DrawColumnTotal(int column) {
  if (!Sheet || column < 1 || column > Sheet->Parms.Columns()) return;
  if (Sheet->Parms.showTotals[column] != 1) return;
  double total = Sheet->ColumnTotal(column);
  DrawTotalCell(column, total);
  if (Sheet->Kind == WSK_ESTIMATE && column == Sheet->COST) {
    int section = Sheet->Def.Section;
    if (auto* e = dynamic_cast<EWS*>(Sheet)) section = e->Section;
    WindowProject().StoreSectionTotal(Project, section, total);
  }
}

void WSWDW::DrawTotalCell(int column, double value) {
  if (!Sheet || !hwnd) return;
  int v = VisibleIndexOfColumn(column);
  int first = VisibleIndexOfColumn(Sheet->FirstColumn);
  int last = VisibleIndexOfColumn(LastShownColumn);
  if (!v || v < first || v > last) return;
  CheckNumberLimit(value);
  std::string text = Sheet->FormatForColumn(std::string(FormatNumber(value)), column,
                                            Sheet->Parms.commaFormat[column]);
  int left = static_cast<int>((Layout.x[v] - Layout.x[first]) * charWidth);
  int right = static_cast<int>((Layout.x[v] + Layout.visible.width[v] - Layout.x[first]) * charWidth);
  DrawTextBox(text.c_str(), Draw.totals, left, LineAreaBottom(), right, clientHeight, 1, 1);
}

void WSWDW::HighlightMatch() {
  if (!Sheet || !hwnd) return;
  WS& s = *Sheet;
  int v = VisibleIndexOfColumn(s.CurrentColumn);
  if (!v || s.CurrentRow < s.TopRow || s.CurrentRow > s.LastShownRow) return;
  SetDrawTarget(hwnd);
  int line = s.CurrentRow - s.TopRow;
  MoveTo(CellLeft(v), line);
  SetCellRect(Layout.visible.width[v], 1, 0);
  FillRectColour(dc, clipRect, OwnColours.background);
  if (!MatchColumn) return;
  dc->SaveDc();
  dc->IntersectClipRect(clipRect);
  std::string text = s.CellPtr(s.CurrentColumn);
  size_t at = std::min<size_t>(static_cast<size_t>(std::max(MatchOffset, 0)), text.size());
  size_t n = std::min(std::strlen(SearchState().searchText), text.size() - at);
  MoveTo(CellLeft(v), line);
  ApplyColourPair(Draw.selection);
  WriteText(text.substr(0, at).c_str());
  ApplyColourPair(Draw.match);
  dc->SetBkMode(plat::kOpaque);
  WriteText(text.substr(at, n).c_str());
  dc->SetBkMode(plat::kTransparent);
  ApplyColourPair(Draw.selection);
  WriteText(text.substr(at + n).c_str());
  dc->RestoreDc(-1);
  ApplyColourPair(OwnColours);
}
