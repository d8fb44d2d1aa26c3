// Four small services of the worksheet window: frozen columns (held in the
// window's view, so the sheet's parameters never carry them), the
// column-formula box, the main window's status strip, and selecting the
// current row with the running section totals of a section summary sheet.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "ui/mainwindow.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

// FrozenFrom doubles as the on/off flag: it flips between 0 and 1, and the column numbers are then
// multiplied by it. With no selection and the current column at 3, both ends become 3. A second
// call multiplies by 0, so both ends return to 0, which stands for nothing frozen.
void WSWDW::ToggleFreezeColumns() {
  if (!Sheet) return;
  WS& s = *Sheet;
  FrozenFrom = FrozenFrom ? 0 : 1;
  if (!selection.selecting) {
    FrozenTo = s.CurrentColumn * FrozenFrom;
    FrozenFrom = FrozenTo;
  } else {
    // FrozenTo must be worked out first, while FrozenFrom still holds the 0 or 1. A selection of
    // columns 2 to 4 gives FrozenTo 4 and then FrozenFrom 2.
    FrozenTo = selection.maxColumn * FrozenFrom;
    FrozenFrom = selection.minColumn * FrozenFrom;
  }
  WindowProject().StoreFrozenRange(Project, s.Kind, FrozenFrom, FrozenTo);
  if (FrozenFrom == 0) {
    ViewHidden.clear();
  } else {
    HideColumns(FrozenFrom - 1);
    s.FirstColumn = FrozenFrom;
    s.CurrentColumn = FrozenFrom;
  }
  Paint();
}

void WSWDW::ShowColumnFormula() {
  if (!FormulaBoxX || !Sheet || !hwnd) return;
  int c = Sheet->CurrentColumn;
  // A current column outside 1 to Columns() shows an empty formula, which keeps the index inside
  // the parameter array.
  const char* formula = c >= 1 && c <= Sheet->Parms.Columns() ? Sheet->Parms.formula[c] : "";
  char text[PARMS::kFormulaSize + 1];
  // The precision limits the read as well as the output, so a formula that fills its field without
  // a terminator is not read beyond it.
  std::snprintf(text, sizeof text, "%.*s", PARMS::kFormulaSize, formula);
  DrawButton(kFormulaButton, FormulaBoxX, 0, static_cast<int>(std::lround(65 * charWidth)), lineHeight, text,
             "Column Formula", 0, COLOUR{0, 0, 0});
}

void WSWDW::UpdateStatusStrip() {
  if (!MainWindow || !Sheet) return;
  int c = Sheet->CurrentColumn;
  int mode = c >= 1 && c <= Sheet->Parms.Columns() ? Sheet->Parms.editMode[c] : 0;
  // The strip keeps what it shows (and repaints it itself), so only a
  // change is drawn: a keystroke must not redraw the tabs and title.
  if (MainWindow->insertMode != mode) MainWindow->UpdateTabsAndMode(mode);
  if (MainWindow->statusNumber != GetCurrentRow()) MainWindow->ShowStatusNumber(GetCurrentRow());
  StripOwner = this;
}

void WSWDW::SelectRowAndSectionTotals(int select) {
  if (!Sheet) return;
  WS& s = *Sheet;
  CursorOff();
  const int row = s.CurrentRow;
  if (select == 0) {
    ClearCellSelection();
  } else if (row >= 1) {
    StartSelection(1, row);
    ExtendSelection(LastColumn(), row);
    DrawLine(row);
  }
  if (s.Kind != 15) return;
  WINDOWPROJECT& project = WindowProject();
  int djc = s.FindColumn("DJC");
  if (!project.SectionTotalsOn(Project) || !djc) return;
  // All three sums take in the row's value before its code is looked at. S is never reset, A
  // restarts after "#*", and B restarts after "#*" or "**". Rows of 100 and 50 followed by an
  // empty "#*" row show 150 there; a later 30 and an empty "*" row show 30, while S stands at 180.
  double S = 0, A = 0, B = 0;
  for (int r = 1; r <= s.Rows; ++r) {
    std::string text;
    double value = 0;
    if (project.SectionInUse(Project, r)) {
      text = "In Use";
    } else {
      value = project.SectionColumnTotal(Project, r);
      text = FormatNumber(value);
    }
    S += value;
    A += value;
    B += value;
    std::string code = project.SectionCode(Project, r);
    char first = code.empty() ? 0 : code[0];
    char second = code.size() > 1 ? code[1] : 0;
    if (first == '#') {
      DrawCellText(FormatNumber(A), r, djc);
      if (second == '*') A = B = 0;
    } else if (first == '%') {
      // A percentage row takes its rate from QTY and applies it to S so far: 5 on 200 draws 10.
      // The result joins all three sums, so later subtotals and the project total include it.
      double p = (s.QTY ? s.CellValue(r, s.QTY) : 0.0) * S / 100.0;
      DrawCellText(FormatNumber(p), r, djc);
      S += p;
      A += p;
      B += p;
    } else if (first == '*') {
      DrawCellText(FormatNumber(B), r, djc);
      if (second == '*') B = 0;
    } else {
      DrawCellText(text.c_str(), r, djc);
    }
  }
  int first = VisibleIndexOfColumn(s.FirstColumn);
  int name = VisibleIndexOfColumn(s.FindColumn("SECTION NAME"));
  if (first && name >= first) {
    int left = static_cast<int>((Layout.x[first] - Layout.x[first]) * charWidth);
    int right = static_cast<int>((Layout.x[name] + Layout.visible.width[name] - Layout.x[first]) * charWidth);
    const char* label = project.ExcludeSectionsInUse(Project) ? "PROJECT TOTAL excluding Sections 'In Use'"
                                                               : "PROJECT TOTAL";
    DrawTextBox(label, Draw.totals, left, LineAreaBottom(), right, clientHeight, 1, 1);
  }
  DrawTotalCell(djc, S);
  // The row that was current on entry is made current again after the walk over the sheet.
  if (row >= 1) s.GotoRow(row);
}
