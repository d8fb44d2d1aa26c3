// Tagging and acceptance on a vetting sheet: the tag commands over the
// window's selection, the spread of a subcontractor's lump sum over its
// "SL" lines, the accepted cost and rate of every line, and the choice of
// one accepted subcontractor for the whole sheet.
#include "vetting/tagging.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "vetting/select_accepted_dialog.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ws_services.h"
#include "wswindow/wswdw.h"

namespace vetting {

std::string WithoutChangeMarker(std::string_view text) {
  std::string s(text);
  const char* end = nullptr;
  plat::ParseDoubleC(s.c_str(), &end);
  // Only a number followed by its markers loses them; other texts stay.
  if (end && end != s.c_str()) {
    size_t at = static_cast<size_t>(end - s.c_str());
    bool markers = at < s.size();
    for (size_t i = at; i < s.size(); ++i) markers = markers && s[i] == '#';
    if (markers) s.resize(at);
  }
  return s;
}

double LeadingNumber(std::string_view text) {
  std::string s(text);
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const char* end = nullptr;
  double v = plat::ParseDoubleC(s.c_str() + i, &end);
  if (!end || end == s.c_str() + i || !std::isfinite(v)) return 0;
  return v;
}

double AcceptedCost(const std::vector<std::string>& tags, const std::vector<double>& amounts, double estimated) {
  double sum = 0;
  bool accepted = false;
  for (size_t n = 0; n < tags.size() && n < amounts.size(); ++n)
    if (TagIsAccepted(tags[n])) {
      sum += amounts[n];
      accepted = true;
    }
  return accepted ? sum : estimated;
}

std::string AcceptedRateCell(double cost, double quantity, int width) {
  if (quantity == 0) return {};
  return AcceptedRateText(cost / quantity, width);
}

std::vector<std::optional<double>> SpreadAmounts(const std::vector<SPREADLINE>& lines, double quote) {
  double total = 0;
  for (const SPREADLINE& l : lines) total += LeadingNumber(l.cost);
  if (total == 0) return {};
  const double f = quote / total;
  std::vector<std::optional<double>> out;
  out.reserve(lines.size());
  for (const SPREADLINE& l : lines) {
    if (l.cost.empty()) out.emplace_back(std::nullopt);
    else if (l.quantity == 0) out.emplace_back(0.0);
    else out.emplace_back(LeadingNumber(l.cost) * f);
  }
  // One amount per line, in the lines' order: callers write them back by index.
  assert(out.size() == lines.size());
  return out;
}

}  // namespace vetting

namespace {

WSWDW* WindowOf(WS& sheet) { return dynamic_cast<WSWDW*>(sheet.Window); }

// Back to the row and column a command started from: the window's cursor
// when the sheet is shown, else the sheet's own.
void ReturnTo(WS& sheet, int row, int column) {
  if (WSWDW* w = WindowOf(sheet)) {
    w->GoToCell(row, column);
    return;
  }
  if (row >= 1) sheet.GotoRow(row);
  sheet.CurrentColumn = column;
}

// The sheet's quantity of a row; a change marker behind the number does not
// make it 0.
double Quantity(WS& s, int row) {
  if (!s.QTY) return 0;
  std::string text = s.PeekCell(row, s.QTY);
  std::string bare = vetting::WithoutChangeMarker(text);
  if (bare != text) return vetting::LeadingNumber(bare);
  return s.CellValue(row, s.QTY);
}

double AmountValue(WS& s, int row, int column) {
  std::string text = s.PeekCell(row, column);
  std::string bare = vetting::WithoutChangeMarker(text);
  if (bare != text) return vetting::LeadingNumber(bare);
  return s.CellValue(row, column);
}

}  // namespace

void VETSHEET::SetTagKind(int column, const char* word) {
  std::string now = vetting::WithTagWord(PeekCell(CurrentRow, column), word ? word : "");
  SetCell(CurrentRow, column, now.c_str());
}

int VETSHEET::TagRows(TAGOP op, int quoted, int amountColumn, int firstRow, int lastRow) {
  // Only a subcontractor's amount column can be tagged: any other column
  // would have its neighbours overwritten as if they were tag and rate.
  const int subby = SubbyOfAmountColumn(amountColumn);
  if (subby == 0 || OpenCount == 0) return 0;
  if (op == TAGOP::kSubbyQuote && (quoted < 1 || quoted > vetting::kMaxSubbies || FindColumn("RATE1") <= 0))
    return 0;
  if (firstRow < 1) firstRow = 1;
  if (lastRow > Rows) lastRow = Rows;
  if (firstRow > lastRow) return 0;
  const int T = amountColumn + 1;
  const int quotedAmount = op == TAGOP::kSubbyQuote ? SubbyAmountColumn(quoted) : 0;
  char word[8] = {};
  if (op == TAGOP::kSubbyQuote) std::snprintf(word, sizeof word, "SQ%02d", quoted);

  auto step = [&] {
    const int row = CurrentRow;
    // The walk below stays inside the rows asked for and the sheet.
    assert(row >= firstRow && row <= lastRow && row <= Rows);
    switch (op) {
      case TAGOP::kAccepted:
      case TAGOP::kUnaccepted: {
        std::string now = vetting::WithAcceptance(PeekCell(row, T), op == TAGOP::kAccepted);
        SetCell(row, T, now.c_str());
        break;
      }
      case TAGOP::kSpreadLumpSum:
        SetTagKind(T, "SL");
        break;
      case TAGOP::kEstimatedCost: {
        SetTagKind(T, "EC");
        std::string estimate = COST ? PeekCell(row, COST) : std::string();
        SetCellText(estimate.c_str(), row, amountColumn);
        break;
      }
      case TAGOP::kSubbyQuote: {
        SetTagKind(T, word);
        std::string amount = PeekCell(row, quotedAmount);
        SetCell(row, amountColumn, amount.c_str());
        break;
      }
      case TAGOP::kIncluded:
        SetTagKind(T, "INCL");
        SetCell(row, amountColumn, "");
        SetCell(row, amountColumn - 1, "");
        break;
    }
    GotoRow(row);
  };

  const int keepColumn = CurrentColumn;
  // The amounts written here are entered as the amount column's own: an
  // amount formula that follows a typed rate must keep them.
  if (WSWDW* w = dynamic_cast<WSWDW*>(Window)) w->FormulaColumn = amountColumn;
  // GotoRow lands on the next row a filter leaves shown.
  if (!GotoRow(firstRow) || CurrentRow > lastRow) return 0;
  step();
  while (CurrentRow < lastRow && NextRow() && CurrentRow <= lastRow) step();
  CurrentColumn = keepColumn;

  if (op != TAGOP::kUnaccepted) SpreadLumpSum(subby);
  RecalculateAccepted();
  return 1;
}

namespace {

// The range a tag command acts on: the selection, or the current cell;
// the firm is the one the selection stands for.
int TagRange(VETSHEET& s, int& subby, int& firstRow, int& lastRow) {
  int c1 = 0, c2 = 0;
  if (s.Window && s.Window->Selection(c1, c2, firstRow, lastRow)) {
    subby = s.SubbyOfSelection(c1, c2);
    return 1;
  }
  subby = s.SubbyOfColumn(static_cast<int>(s.CurrentColumn));
  firstRow = lastRow = s.CurrentRow;
  return s.CurrentRow >= 1;
}

int RunTag(VETSHEET& s, VETSHEET::TAGOP op, int quoted = 0) {
  int r1 = 0, r2 = 0;
  // A lump sum spread over the cursor's line alone would put the firm's
  // whole quote on whatever line the cursor happens to stand on.
  int c1 = 0, c2 = 0;
  // The refusals are boxes: the sheet's window covers the main window's
  // status lines, so a note there would go unseen.
  if (op == VETSHEET::TAGOP::kSpreadLumpSum && !(s.Window && s.Window->Selection(c1, c2, r1, r2))) {
    Services().Inform("Nothing was spread,Select the lines of a subcontractor's column first");
    return 0;
  }
  // A firm's rate, amount and tag cells all stand for its amounts: a user
  // who selects the rate or the tag means that firm's lines.
  int subby = 0;
  if (!TagRange(s, subby, r1, r2)) return 0;
  if (subby == 0) {
    Services().Inform("Nothing was tagged,Select cells of a subcontractor's columns first");
    return 0;
  }
  return s.TagRows(op, quoted, s.SubbyAmountColumn(subby), r1, r2);
}

}  // namespace

int VETSHEET::TagAccepted() { return RunTag(*this, TAGOP::kAccepted); }
int VETSHEET::TagSpreadLumpSum() { return RunTag(*this, TAGOP::kSpreadLumpSum); }
int VETSHEET::TagEstimatedCost() { return RunTag(*this, TAGOP::kEstimatedCost); }
int VETSHEET::TagSubbyQuote(int n) { return RunTag(*this, TAGOP::kSubbyQuote, n); }
int VETSHEET::TagIncluded() { return RunTag(*this, TAGOP::kIncluded); }
int VETSHEET::TagUnaccepted() { return RunTag(*this, TAGOP::kUnaccepted); }

void VETSHEET::SpreadLumpSum(int n) {
  const int T = SubbyTagColumn(n);
  if (T == 0 || OpenCount == 0 || !COST) return;
  const int A = T - 1;
  const int keepRow = CurrentRow, keepColumn = CurrentColumn;
  vetting::SUBBYDETAILS details;
  {
    SUBBYLIST list(Project);
    list.ReadDetails(Code, n, details);
  }
  std::vector<int> rows;
  std::vector<vetting::SPREADLINE> lines;
  // The row walk leaves out the rows a filter hides.
  for (int ok = FirstRow(); ok; ok = NextRow()) {
    std::string tag = PeekCell(CurrentRow, T);
    if (tag.size() < 1 || tag.substr(1) != "SL") continue;
    rows.push_back(CurrentRow);
    lines.push_back({PeekCell(CurrentRow, COST), Quantity(*this, CurrentRow)});
  }
  std::vector<std::optional<double>> amounts = vetting::SpreadAmounts(lines, details.Discounted);
  if (!amounts.empty()) {
    if (WSWDW* w = WindowOf(*this)) w->FormulaColumn = A;
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string text = amounts[i] ? std::string(FormatNumber(*amounts[i])) : std::string();
      SetCellText(text.c_str(), rows[i], A);
    }
  }
  ReturnTo(*this, keepRow, keepColumn);
}

int VETSHEET::RecalculateAccepted(int* changedLines) {
  if (changedLines) *changedLines = 0;
  const int keepRow = CurrentRow, keepColumn = CurrentColumn;
  const int tag1 = FindColumn("TAG1");
  const int cost = AcceptedCostColumn();
  const int rate = AcceptedRateColumn();
  // Column 0 is the start of the record: a sheet without the accepted cost
  // column is left alone.
  if (tag1 <= 0 || cost <= 0 || OpenCount == 0) return 0;
  // Every row, whatever a filter hides.
  const int filter = FilterActive;
  FilterActive = 0;
  std::vector<std::string> tags(vetting::kMaxSubbies);
  std::vector<double> amounts(vetting::kMaxSubbies);
  const int last = Parms.Columns();
  for (int r = 1; r <= Rows; ++r) {
    for (int n = 0; n < vetting::kMaxSubbies; ++n) {
      const int t = tag1 + 3 * n;
      tags[static_cast<size_t>(n)] = t <= last ? PeekCell(r, t) : std::string();
      amounts[static_cast<size_t>(n)] =
          t <= last && vetting::TagIsAccepted(tags[static_cast<size_t>(n)]) ? AmountValue(*this, r, t - 1) : 0;
    }
    const double estimate = COST ? AmountValue(*this, r, COST) : 0;
    const double value = vetting::AcceptedCost(tags, amounts, estimate);
    std::string text = FormatNumber(value);
    int changed = 0;
    if (PeekCell(r, cost) != text) {
      SetCell(r, cost, text.c_str());
      changed = 1;
    }
    if (rate > 0) {
      std::string rateText = vetting::AcceptedRateCell(value, Quantity(*this, r), Parms.width[rate]);
      if (PeekCell(r, rate) != rateText) {
        SetCell(r, rate, rateText.c_str());
        changed = 1;
      }
    }
    if (changedLines) *changedLines += changed;
  }
  FilterActive = filter;
  ReturnTo(*this, keepRow, keepColumn);
  return 1;
}

int VETSHEET::ChooseAcceptedSubcontractor() {
  int n = 0;
  {
    SELECTACCEPTEDSUBBY dialog(dynamic_cast<PROJECT*>(Project), this);
    if (dialog.Result == 1) n = dialog.Chosen;
  }
  if (n < 1 || n > vetting::kMaxSubbies) return 0;
  const int amount = SubbyAmountColumn(n);
  if (amount == 0 || Rows < 1) return 0;
  // Only the rows that hold an item are accepted: a blank line (the one a
  // generated sheet ends with, or a gap) must not take the firm's mark.
  auto isItem = [&](int r) {
    for (int c : {BQREF, DESCRIPTION, QTY, COST})
      if (c > 0 && !PeekCell(r, c).empty()) return true;
    return false;
  };
  int last = Rows;
  while (last >= 1 && !isItem(last)) --last;
  if (last < 1) return 0;
  if (WSWDW* w = WindowOf(*this)) {
    w->StartSelection(amount, 1);
    w->ExtendSelection(amount, last);
  }
  for (int first = 1; first <= last;) {
    if (!isItem(first)) {
      ++first;
      continue;
    }
    int end = first;
    while (end < last && isItem(end + 1)) ++end;
    TagRows(TAGOP::kAccepted, 0, amount, first, end);
    first = end + 1;
  }
  return 1;
}
