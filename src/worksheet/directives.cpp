// The directive form of column formulas ("^items;formula"): the column keeps
// a group total in the group's heading row, found by a key, besides its own
// value. Also the per-column work blocks and the key search.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ws.h"

using namespace formula;

namespace {
// The longest group key in bytes; ParseColumnDirectives cuts a longer one to this.
constexpr size_t kKeySize = 29;
constexpr char kDetailMarker = 4;  // the attribute byte that marks a detail row

// "%.2f", or "OVF" for a value no column can show.
std::string TwoDecimals(double v) {
  if (!std::isfinite(v) || std::fabs(v) > kNumberLimit) return "OVF";
  return Fixed(v, 2);
}
// A letter's position here is its index in a block's Other array: 'A' goes to Other[2], 's' to
// Other[10]. Reordering the string moves the stored values.
const char kOtherItems[] = "#?ADFIJPRms";
}  // namespace

// Counts the digits at the end of text up or down in place, zero-padded to their old width:
// "AB009" and 1 give "AB010", while "A99" grows to "A100". With no digits at the end, delta itself
// is appended.
std::string& IncrementNumberText(std::string& text, int delta) {
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  size_t digits = text.size() - start;
  long long value = 0;
  // A run too long for a number keeps its leading digits as text.
  size_t numeric = digits > 15 ? 15 : digits;
  size_t head = text.size() - numeric;
  for (size_t i = head; i < text.size(); ++i) value = value * 10 + (text[i] - '0');
  value += delta;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%0*lld", static_cast<int>(numeric), value);
  text.replace(head, numeric, buf);
  return text;
}

void WS::InitColumnWorkBlocks() {
  // One block more than kSlots, so a column number from 0 to kSlots indexes directly. Everything
  // the old blocks held is dropped.
  WorkBlocks.assign(PARMS::kSlots + 1, COLUMNWORKBLOCK());
  for (COLUMNWORKBLOCK& block : WorkBlocks) {
    if (Project) {
      block.JobCode = Project->JobCode();
      block.Folder = Project->Folder();
    }
    block.Keep = 1;
    block.Fresh = 1;
  }
}

// Applies comma-separated items, each a letter and its value, to the column's block. Settings not
// named keep what an earlier call left there, which is what lets a signed key count on from row to
// row.
void WS::ParseColumnDirectives(const char* items, int column, int row) {
  if (column < 0 || column > PARMS::kSlots) return;
  if (WorkBlocks.size() <= static_cast<size_t>(column)) InitColumnWorkBlocks();
  COLUMNWORKBLOCK& block = WorkBlocks[static_cast<size_t>(column)];
  std::string list(items ? items : "");
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    // An empty item ends the list: in "S1,,M2" the M2 is not read.
    if (item.empty()) return;
    std::string value = item.substr(1);
    switch (item[0]) {
      case 'S': {
        ExpandReferences('[', value, column, row);
        ExpandReferences('{', value, column, row);
        // A sign steps the key already in the block: after "A09", "S+" gives "A10". References are
        // expanded first, so a sign may also come from a referenced text.
        if (!value.empty() && (value[0] == '+' || value[0] == '-')) {
          IncrementNumberText(block.Key, value[0] == '+' ? 1 : -1);
        } else {
          // A leading apostrophe is dropped and keeps a sign literal: "S'+5" sets the key "+5".
          block.Key = !value.empty() && value[0] == '\'' ? value.substr(1) : value;
        }
        if (block.Key.size() > kKeySize) block.Key.resize(kKeySize);
        break;
      }
      case 'M':
        block.KeyColumn = ReadInt(value);
        if (!value.empty() && value.back() == '!') block.KeyFlag = 1;
        break;
      case 'C': block.SumColumn = ReadInt(value); break;
      case 'Z': block.Keep = ReadInt(value); break;
      default:
        if (const char* at = std::strchr(kOtherItems, item[0]))
          block.Other[at - kOtherItems] = item[0] == 'R' ? std::string("-1") : value;
        break;
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
}

// Walks from row by step and, on a match, sets row and returns it; otherwise row is unchanged. The
// match ignores case and may lie anywhere in the cell, so "12" finds "A123". The key "?" takes the
// first row that is not a detail row.
int WS::FindRowByText(const char* key, int column, int& row, int step) {
  std::string wanted = UpperText(key ? key : "");
  if (wanted.empty() || column == 0) return 0;
  for (int r = row; r >= 1 && r <= Rows; r += step) {
    if (!GotoRow(r)) return 0;
    // The key column's own cell text is examined, whole.
    std::string cell = cells::Text(*this, column);
    bool found = wanted == "?" ? (cell.empty() || cell[0] != kDetailMarker)
                               : UpperText(cell).find(wanted) != std::string::npos;
    if (found) {
      row = r;
      return r;
    }
    // Step 0 tests the starting row alone; without this the loop would never end.
    if (step == 0) break;
  }
  return 0;
}

double WS::DirectiveFormula(int column, int row) {
  char* formulaText = Parms.formula[column];
  // A copy, because the formula field is overwritten below; the length is bounded in case the
  // field has no NUL.
  const std::string stored(formulaText, strnlen(formulaText, PARMS::kFormulaSize - 1));
  size_t semi = stored.find(';');
  std::string directives = stored.substr(0, semi);
  std::string body = semi == std::string::npos ? std::string() : stored.substr(semi + 1);

  std::snprintf(formulaText, PARMS::kFormulaSize, "%s", body.c_str());
  double v = EvaluateColumnFormula(column, row);
  std::string own = TwoDecimals(v);
  // Stored before the group is summed, so that a SumColumn naming this same column picks up the
  // new value.
  SetCellText(own.c_str(), row, column);

  ParseColumnDirectives(directives.size() > 1 ? directives.c_str() + 1 : "", column, row);
  COLUMNWORKBLOCK& block = WorkBlocks[static_cast<size_t>(column)];
  int heading = row;
  if (GotoRow(row) && FindRowByText(block.Key.c_str(), block.KeyColumn, heading, -1)) {
    double sum = 0;
    // The total is made afresh from the detail rows directly below the heading, including those
    // after this row, and ends at the first other row.
    for (int r = heading + 1; r <= Rows && GotoRow(r); ++r) {
      std::string key = cells::Text(*this, block.KeyColumn);
      if (key.empty() || key[0] != kDetailMarker) break;
      sum += ReadNumber(cells::Text(*this, block.SumColumn));
    }
    SetCellText(TwoDecimals(sum).c_str(), heading, column);
    if (Window) Window->DrawCell(heading, column, 0);
  }

  // The formula goes back with its ";", which it keeps from now on.
  std::string restored = directives + ";" + body;
  // The text can outgrow the field only when it had no ";" before; then it goes back as it was.
  if (restored.size() < PARMS::kFormulaSize)
    std::snprintf(formulaText, PARMS::kFormulaSize, "%s", restored.c_str());
  else
    std::snprintf(formulaText, PARMS::kFormulaSize, "%s", stored.c_str());
  // Read back from the text, so the caller gets the two-decimal value the cell shows: 0.33 for a
  // third.
  return ReadNumber(own);
}
