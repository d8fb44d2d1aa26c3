// The worksheet window's rules that need no window: which columns are shown
// and where, how far the grid reaches, what a subtotal line shows, and where
// a click puts the caret.
#include <cstring>

#include "wswindow/wswdw.h"

namespace {

// Moves every per-column array of the visible block down by one place from
// k + 1, dropping index k.
void DropIndex(PARMS& p, int k, int last) {
  // Slot `last` keeps its old contents, so the caller lowers its count to leave that slot outside
  // the block.
  for (int i = k; i < last; ++i) {
    p.width[i] = p.width[i + 1];
    p.wrap[i] = p.wrap[i + 1];
    p.showTotals[i] = p.showTotals[i + 1];
    p.upperCase[i] = p.upperCase[i + 1];
    p.formatCode[i] = p.formatCode[i + 1];
    p.workup[i] = p.workup[i + 1];
    p.formatAs[i] = p.formatAs[i + 1];
    p.allowSpaces[i] = p.allowSpaces[i + 1];
    p.commaFormat[i] = p.commaFormat[i + 1];
    p.alignment[i] = p.alignment[i + 1];
    p.hide[i] = p.hide[i + 1];
    p.protect[i] = p.protect[i + 1];
    p.printable[i] = p.printable[i + 1];
    p.used[i] = p.used[i + 1];
    p.editMode[i] = p.editMode[i + 1];
    p.ownColours[i] = p.ownColours[i + 1];
    p.colours[i] = p.colours[i + 1];
    std::memcpy(p.formula[i], p.formula[i + 1], sizeof p.formula[i]);
    std::memcpy(p.name[i], p.name[i + 1], sizeof p.name[i]);
  }
}

}  // namespace

// Closes the gaps that hidden columns leave: map turns a visible index into a sheet column, x
// holds the left edges from 1. Widths 10, 5, 8 with column 2 hidden give map 1, 3 and x 1, 11, 19.
void BuildColumnLayout(const PARMS& sheet, const std::vector<uint8_t>& viewHidden, COLUMNLAYOUT& out) {
  out.visible = sheet;
  PARMS& v = out.visible;
  int total = sheet.Columns();
  out.map.assign(total + 2, 0);
  out.x.assign(total + 2, 0);
  int count = total;
  int k = 1;
  out.x[1] = 1;
  for (int c = 1; c <= total; ++c) {
    bool hidden = sheet.hide[c] || (c < static_cast<int>(viewHidden.size()) && viewHidden[c]);
    // k stays put, so the next column lands in the freed slot. Hence hide is read from sheet, by
    // c, but width from v, by k.
    if (hidden) {
      DropIndex(v, k, count);
      --count;
      continue;
    }
    out.map[k] = c;
    out.x[k + 1] = out.x[k] + v.width[k];
    ++k;
  }
  out.count = count;
  v.count = static_cast<int16_t>(count + 1);
  for (int i = 1; i <= count + 1 && i <= PARMS::kSlots; ++i) v.start[i] = static_cast<int16_t>(out.x[i]);
}

// With x 1 and 11, widths 10 and 8 and 19 grid columns, wholeOnly 1 stops at index 1 (10 + 8 + 1
// reaches 19) while wholeOnly 0 gives 2. The first column counts as shown however wide it is.
int LastShownIndex(const COLUMNLAYOUT& layout, int first, int gridColumns, int wholeOnly) {
  if (first < 1 || first > layout.count) return first;
  int last = first;
  const int x0 = layout.x[first];
  for (int i = first; i <= layout.count; ++i) {
    if ((layout.x[i] - x0) + wholeOnly * layout.visible.width[i] + 1 >= gridColumns) break;
    last = i;
  }
  return last;
}

// s1 runs from the last "#*" line, s2 from the last "#*" or "**". Units m, **, m with values 5, 0,
// 3 give 3 for a '*' line, else 8.
double SubtotalOf(const std::vector<std::string>& units, const std::vector<double>& values, char ownUnit) {
  double s1 = 0.0, s2 = 0.0;
  for (size_t r = 0; r < units.size(); ++r) {
    const std::string& u = units[r];
    char a = u.empty() ? 0 : u[0];
    char b = u.size() > 1 ? u[1] : 0;
    if (a == '#' && b == '*') {
      s1 = s2 = 0.0;
    } else if (a == '*' && b == '*') {
      s2 = 0.0;
    } else if (a == '#' || a == '*') {
      // another subtotal line: not added
    } else {
      double v = r < values.size() ? values[r] : 0.0;
      s1 += v;
      s2 += v;
    }
  }
  return ownUnit == '*' ? s2 : s1;
}

// The first index whose width exceeds offset, or 0 when none does: widths 0, 6, 12, 12 give 2 for
// offset 7 and 0 for 12.
int CaretForOffset(const std::vector<int>& widths, int offset) {
  for (size_t k = 0; k < widths.size(); ++k)
    if (widths[k] > offset) return static_cast<int>(k);
  return 0;
}
