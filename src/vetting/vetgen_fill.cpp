// Filling one package's vetting sheet from its consolidated collection
// lines: the lines read, the sheet opened under a spare name (fresh, or a
// copy of the old one for an Update), each line staged into a row image and
// matched to a kept row or appended, the totals written back, and the sheet
// finished: put in place of the old one once it is whole.
#include "vetting/vetgen.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "vetting/collection.h"
#include "vetting/sheet_finisher.h"
#include "vetting/tagging.h"
#include "vetting/vetgen_text.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/cell_text.h"
#include "worksheet/staged_values.h"

namespace {

// The sheet's key of a line: reference, kind and description as stored.
std::string LineKey(std::string_view ref, std::string_view kind, std::string_view description) {
  std::string k(ref);
  k += '\x1f';
  k += kind;
  k += '\x1f';
  k += description;
  return k;
}

// What PrefillAccepted wrote: the numbers it made the texts from, and
// whether each text went into its cell whole.
struct PREFILL {
  bool Made = false;
  double Cost = 0, Quantity = 0;
  bool CostWhole = false, RateWhole = false;
};

// A new line has no tags yet: its accepted columns will be the estimate's.
// Writing them as the recalculation would leaves it nothing to write on
// such rows; where the guess differs (a rounding column), it writes as ever.
template <typename PUT>
PREFILL PrefillAccepted(WS& sheet, const std::string_view* value, int acceptedRate, int acceptedCost, PUT& put) {
  PREFILL made;
  if (acceptedCost < 1) return made;
  made.Made = true;
  made.Cost =
      sheet.COST && sheet.COST <= vetting::kCollectionFields ? vetting::QuickLeadingNumber(value[sheet.COST]) : 0.0;
  made.CostWhole = put(acceptedCost, vetting::QuickFormatNumber(made.Cost));
  if (acceptedRate > 0) {
    made.Quantity =
        sheet.QTY && sheet.QTY <= vetting::kCollectionFields ? vetting::QuickLeadingNumber(value[sheet.QTY]) : 0;
    made.RateWhole =
        put(acceptedRate, vetting::QuickAcceptedRateCell(made.Cost, made.Quantity, sheet.Parms.width[acceptedRate]));
  }
  return made;
}

// Bit for bit: 0 and -0 compare equal and need not make the same text.
bool SameNumber(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// A cell's number as the acceptance reads it, from its text: the leading
// number of a quantity or amount marked as changed, else the value its
// column shows (shown()).
template <typename SHOWN>
double MarkedValueOf(std::string_view text, SHOWN&& shown) {
  // The marker is a '#' after the number.
  if (text.find('#') == std::string_view::npos) return shown();
  const std::string bare = vetting::WithoutChangeMarker(text);
  if (bare != text) return vetting::LeadingNumber(bare);
  return shown();
}

// MarkedValueOf a cell of the sheet (shown, when the caller has it already).
double MarkedValue(WS& sheet, int row, int column, const double* shown = nullptr) {
  auto value = [&] { return shown ? *shown : sheet.CellValue(row, column); };
  // A cell of the loaded row is read in place, with no copy of it made.
  if (row == sheet.CurrentRow && sheet.LoadedRecord == sheet.CurrentRecord && sheet.LoadedRecord)
    return MarkedValueOf(sheet.CurrentCellView(column), value);
  return MarkedValueOf(sheet.PeekCell(row, column), value);
}

// The rows a sheet's totals and accepted check read: columns 1 to the
// collection's last that show a total, the tag and accepted columns.
struct TOTALLED {
  explicit TOTALLED(VETSHEET& sheet)
      : Columns(sheet.Parms.Columns()),
        Last(std::min(Columns, vetting::kCollectionFields)),
        Tag1(sheet.FindColumn("TAG1")),
        Cost(sheet.AcceptedCostColumn()),
        Rate(sheet.AcceptedRateColumn()),
        Accepting(Tag1 > 0 && Cost > 0),
        CostTotalled(sheet.COST && sheet.COST <= Last && sheet.Parms.showTotals[sheet.COST]) {
    for (int c = 1; c <= Last; ++c)
      if (sheet.Parms.showTotals[c]) Shown.push_back(c);
    for (int n = 0; n < vetting::kMaxSubbies && Tag1 > 0; ++n) {
      const int tag = Tag1 + 3 * n;
      if (tag > Columns) break;
      Tags.push_back({tag, static_cast<size_t>(sheet.CellPtr(tag) - sheet.Buffer().data())});
    }
  }
  const int Columns, Last, Tag1, Cost, Rate;
  const bool Accepting, CostTotalled;
  std::vector<int> Shown;                    // the columns totalled, in order
  std::vector<std::pair<int, size_t>> Tags;  // each tag column and where its cell starts in a row
};

// The column totals FillSheet keeps, added to from one walk over rows first
// to last, each row read once while it is current, and whether
// VETSHEET::RecalculateAccepted would change any of them (once set, the rest
// are not checked): the same reads and rules, without its reading every
// tag of every row from the file. 0 when the walk could not be made.
int TotalsAndAcceptedInOneWalk(VETSHEET& sheet, const TOTALLED& t, int first, int last, std::vector<double>& totals,
                               bool& acceptedChanges) {
  const int columns = t.Columns;
  std::vector<std::string> tags(vetting::kMaxSubbies);
  std::vector<double> amounts(vetting::kMaxSubbies);
  const int filter = sheet.FilterActive;
  sheet.FilterActive = 0;
  int walked = 1;
  for (int r = first; r <= last && walked; ++r) {
    if (!(r == first ? sheet.GotoRow(r) : sheet.NextRow()) || sheet.CurrentRow != r) {
      walked = 0;
      break;
    }
    double costShown = 0;
    for (int c : t.Shown) {
      const double v = sheet.CellValue(r, c);
      totals[static_cast<size_t>(c)] += v;
      if (c == sheet.COST) costShown = v;
    }
    if (!t.Accepting || acceptedChanges) continue;
    // Without an accepted tag the line's accepted cost is its estimate,
    // whatever its tags say: they are only gathered when one is accepted.
    bool anyAccepted = false;
    for (int n = 0; n < vetting::kMaxSubbies && !anyAccepted; ++n) {
      const int tag = t.Tag1 + 3 * n;
      anyAccepted = tag <= columns && sheet.CellPtr(tag)[0] == '#' && vetting::TagIsAccepted(cells::Text(sheet, tag));
    }
    if (anyAccepted) {
      for (int n = 0; n < vetting::kMaxSubbies; ++n) {
        const int tag = t.Tag1 + 3 * n;
        tags[static_cast<size_t>(n)] = tag <= columns ? cells::Text(sheet, tag) : std::string();
        amounts[static_cast<size_t>(n)] =
            tag <= columns && vetting::TagIsAccepted(tags[static_cast<size_t>(n)]) ? MarkedValue(sheet, r, tag - 1) : 0;
      }
    }
    const double estimate = sheet.COST ? MarkedValue(sheet, r, sheet.COST, t.CostTotalled ? &costShown : nullptr) : 0;
    const double value = anyAccepted ? vetting::AcceptedCost(tags, amounts, estimate) : estimate;
    if (sheet.CurrentCellView(t.Cost) != vetting::QuickFormatNumber(value)) acceptedChanges = true;
    if (t.Rate > 0) {
      const double quantity = sheet.QTY ? MarkedValue(sheet, r, sheet.QTY) : 0;
      if (sheet.CurrentCellView(t.Rate) != vetting::QuickAcceptedRateCell(value, quantity, sheet.Parms.width[t.Rate]))
        acceptedChanges = true;
    }
  }
  sheet.FilterActive = filter;
  return walked;
}

// What the walk would find in the rows a fill adds, learnt from each row's
// image as it is made: the shown values of the totalled columns, row by row,
// and whether the accepted check would find a change. It learns rows in
// their order up to the first it cannot tell (a value that needs more than
// the row, an accepted tag); the walk reads that row and the rest.
class NEWROWS {
 public:
  NEWROWS(VETSHEET& sheet, const TOTALLED& t) : t_(t), values_(sheet) {}

  // The row image of row `row`, made with PrefillAccepted's `prefill`.
  void Learn(VETSHEET& sheet, const char* image, size_t size, int row, const PREFILL& prefill) {
    ++Made;
    if (Known + 1 != Made) return;
    const size_t before = Values.size();
    double costShown = 0;
    bool haveCost = false;
    for (int c : t_.Shown) {
      double v = 0;
      if (!values_.Value(image, size, row, c, v)) {
        Values.resize(before);
        return;
      }
      Values.push_back(v);
      if (c == sheet.COST) costShown = v, haveCost = true;
    }
    if (!Check(sheet, image, size, row, prefill, haveCost ? &costShown : nullptr)) {
      Values.resize(before);
      return;
    }
    ++Known;
  }

  size_t Made = 0;               // rows made
  size_t Known = 0;              // the first rows learnt
  std::vector<double> Values;    // t.Shown.size() a row learnt
  bool AcceptedChanges = false;  // in the rows learnt

 private:
  // The walk's accepted check of a row without an accepted tag; false
  // when it cannot be told from the image.
  bool Check(VETSHEET& sheet, const char* image, size_t size, int row, const PREFILL& prefill,
             const double* costShown) {
    if (!t_.Accepting || AcceptedChanges) return true;
    // An accepted tag starts with '#': most rows are told by that byte.
    for (const auto& [tag, at] : t_.Tags)
      if (at < size && image[at] == '#' && vetting::TagIsAccepted(sheet.ImageCellView(image, size, tag))) return false;
    bool known = true;
    auto marked = [&](int column, const double* shown) {
      return MarkedValueOf(sheet.ImageCellView(image, size, column), [&] {
        if (shown) return *shown;
        double v = 0;
        if (!values_.Value(image, size, row, column, v)) known = false;
        return v;
      });
    };
    const double value = sheet.COST ? marked(sheet.COST, t_.CostTotalled ? costShown : nullptr) : 0;
    if (!known) return false;
    // The prefill's own text, written whole from the same number, is the
    // text the check would make.
    const bool prefilled = prefill.Made && SameNumber(value, prefill.Cost);
    bool changes = !(prefilled && prefill.CostWhole) &&
                   sheet.ImageCellView(image, size, t_.Cost) != vetting::QuickFormatNumber(value);
    if (t_.Rate > 0) {
      const double quantity = sheet.QTY ? marked(sheet.QTY, nullptr) : 0;
      if (!known) return false;
      if (!(prefilled && prefill.RateWhole && SameNumber(quantity, prefill.Quantity)) &&
          sheet.ImageCellView(image, size, t_.Rate) !=
              vetting::QuickAcceptedRateCell(value, quantity, sheet.Parms.width[t_.Rate]))
        changes = true;
    }
    AcceptedChanges = changes;
    return true;
  }

  const TOTALLED& t_;
  STAGEDVALUES values_;
};
}  // namespace

// One fill, its phases as members and what they share as fields. Rows are
// matched on the whole texts of reference, kind and description as the
// sheet stores them, each row at most once, so that an Update writes the
// estimate's columns exactly as an Overwrite would and never grows the
// sheet when nothing changed; a line without a row of its keys is added.
class VETGEN::FILL {
 public:
  FILL(VETGEN& gen, const std::string& code) : Gen(gen), Code(code), Sheet(gen.Project, code) {}

  void Run() {
    // Without its columns the sheet cannot be written: it stays as it was,
    // and the run says so.
    if (Sheet.ParmsFailed) {
      Gen.ReadFailure(Sheet.ParmsFileName);
      Gen.NotRebuilt.push_back(Code);
      return;
    }
    Update = Gen.Action == 2 && Sheet.DataFileExists();
    if (!ReadLines() || !OpenSheet()) return;
    SetUpRows();
    if (Update) ClearKeptRows();
    SetUpStores();
    Totalled.emplace(Sheet);
    NewRows.emplace(Sheet, *Totalled);
    // The rows this fill adds are rows FirstNew on, in the order they are made.
    FirstNew = Sheet.Rows + 1;
    if (HaveText) FillLines();
    if (AppendFailed) {
      Abandon();
      return;
    }
    WriteBack();
    Finish();
  }

 private:
  // How a column of the collection stores a value: upper case (which makes
  // no blank, comma or quote), blanks and commas out, quotes to
  // apostrophes, cut to the width.
  struct STORE {
    size_t Room = 0;
    bool Upper = false, NoBlanks = false, NoCommas = false;
  };

  // The package's lines are read before the sheet is touched: a
  // collection file that is there and cannot be read leaves the old sheet.
  bool ReadLines() {
    // Lines that never reached the package's file would be missing from
    // its sheet: the old sheet stays.
    if (Gen.Unwritten.count(Code)) {
      Gen.NotRebuilt.push_back(Code);
      return false;
    }
    const std::string path = Gen.CollectionPrefix + Code;
    const std::string host = plat::HostPath(path);
    if (auto held = Gen.Consolidated.find(host); held != Gen.Consolidated.end()) {
      Text = std::move(held->second.Text);
      FieldTexts = std::move(held->second.Fields);
      HaveFields = held->second.UseFields;
      Gen.Consolidated.erase(held);
      HaveText = true;
    } else if (FILE* f = plat::OpenFile(path, "rb")) {
      char block[65536];
      size_t n;
      while ((n = std::fread(block, 1, sizeof block, f)) > 0) Text.append(block, n);
      HaveText = !std::ferror(f);
      std::fclose(f);
      if (!HaveText) {
        Gen.ReadFailure(path);
        Gen.NotRebuilt.push_back(Code);
        return false;
      }
    } else if (plat::Exists(path)) {
      Gen.ReadFailure(path);
      Gen.NotRebuilt.push_back(Code);
      return false;
    }
    return true;
  }

  // A sheet is written under a name no sheet can have, afresh or (an
  // Update) into a copy of the old one, and renamed over the old one at
  // the end: a failed write keeps the old sheet byte for byte.
  bool OpenSheet() {
    FinalName = Sheet.DataFileName;
    const size_t slash = FinalName.find_last_of("/\\");
    FreshName = FinalName.substr(0, slash + 1) + "~" + FinalName.substr(slash + 1);
    std::string freshHost;
    // One look at the name: what is left there goes, and the new file is
    // made where the look found the name free.
    if (FreshName.size() < sizeof Sheet.DataFileName) freshHost = plat::ClearFileName(FreshName);
    else plat::DeleteFile(FreshName);
    if (Update && !CopyOldSheet(freshHost)) return false;
    std::snprintf(Sheet.DataFileName, sizeof Sheet.DataFileName, "%s", FreshName.c_str());
    // The sheets are the run's own output: a locked estimate does not lock them.
    Sheet.ReadOnly = 0;
    const bool opened = Update || freshHost.empty() ? Sheet.Open(RF_UPDATE) : Sheet.OpenNew(RF_UPDATE, freshHost);
    if (!opened) {
      Sheet.ShowFileInUse();
      if (Update) plat::DeleteFile(FreshName);
      Gen.NotRebuilt.push_back(Code);
      return false;
    }
    return true;
  }

  // The old sheet's bytes under the fresh name (made where ClearFileName
  // found it free). Refused, it is said with the cause, and nothing is left
  // under the fresh name.
  bool CopyOldSheet(const std::string& freshHost) {
    int error = 0;
    bool copied = false;
    const int from = plat::OpenFd(FinalName, O_RDONLY | O_CLOEXEC);
    FILE* to = nullptr;
    if (from >= 0)
      to = freshHost.empty() ? plat::OpenFile(FreshName, "w+b") : plat::CreateNewFile(FreshName, freshHost);
    if (from < 0 || !to) error = errno;
    if (to) {
      copied = plat::CopyData(from, fileno(to), freshHost.empty() ? plat::HostPath(FreshName) : freshHost);
      if (!copied) error = errno;
      if (std::fclose(to) != 0 && copied) copied = false, error = errno;
    }
    if (from >= 0) ::close(from);
    if (copied) return true;
    if (to) plat::DeleteFile(FreshName);
    // The old sheet is named: it is the one the user knows, and it stays.
    Sheet.OpenError = error;
    Sheet.OpenReported = 0;
    Sheet.ShowFileInUse();
    Gen.NotRebuilt.push_back(Code);
    return false;
  }

  void SetUpRows() {
    Columns = Sheet.Parms.Columns();
    AcceptedRate = Sheet.FindColumn(" RATE");
    AcceptedCost = Sheet.FindColumn(" COST");
    KeptRow = Sheet.CurrentRow;
    KeptColumn = Sheet.CurrentColumn;
    // Cells are filled into a row's buffer image: the sheet's own for a row
    // in the file, a staged one for a row still to be appended.
    Offset.assign(static_cast<size_t>(Columns) + 1, 0);
    for (int c = 1; c <= Columns; ++c)
      Offset[static_cast<size_t>(c)] = static_cast<size_t>(Sheet.CellPtr(c) - Sheet.Buffer().data());
    RowBytes = static_cast<size_t>(Sheet.Parms.recordLength);
  }

  // Cut to the width, with no double quote (the file holds none); true
  // when the whole text went in.
  bool PutCellInto(char* row, int c, std::string_view text) {
    if (c < 1 || c > Columns) return false;
    const int w = Sheet.Parms.width[c];
    const size_t n = std::min(text.size(), static_cast<size_t>(w > 0 ? w - 1 : 0));
    char* cell = row + Offset[static_cast<size_t>(c)];
    if (n) std::memcpy(cell, text.data(), n);
    std::replace(cell, cell + n, '"', '\'');
    cell[n] = 0;
    return n == text.size();
  }
  bool PutCell(int c, std::string_view text) { return PutCellInto(Sheet.Buffer().data(), c, text); }

  // New rows wait in Staged and go to the file together, in their order,
  // before any row already in the file is written again.
  bool AppendStaged() {
    if (Staged.empty() || AppendFailed) return !AppendFailed;
    if (!Sheet.AppendRows(Staged)) AppendFailed = true;
    Staged.clear();
    return !AppendFailed;
  }

  // An Update empties the estimate's amounts of every kept row and learns
  // the rows of each key. A sheet that is one empty row (opened after its
  // file had gone) has nothing to keep: its row takes the first line, as a
  // fresh sheet's does.
  void ClearKeptRows() {
    if (Sheet.Rows <= 1 && Sheet.GotoRow(1)) {
      EmptySheet = true;
      for (int c = 1; c <= Columns && EmptySheet; ++c) EmptySheet = cells::Text(Sheet, c).empty();
    }
    if (EmptySheet) return;
    for (int r = 1; r <= Sheet.Rows; ++r) {
      if (!(r == 1 ? Sheet.GotoRow(1) : Sheet.NextRow()) || Sheet.CurrentRow != r) break;
      for (int c : {static_cast<int>(Sheet.RATE), static_cast<int>(Sheet.COST), AcceptedRate, AcceptedCost})
        if (c > 0) PutCell(c, "");
      Sheet.Modified = 1;
      Sheet.WriteRecord();
      RowsOfKey[LineKey(cells::Text(Sheet, 1), Columns >= 2 ? cells::Text(Sheet, 2) : "",
                        Columns >= 5 ? cells::Text(Sheet, 5) : "")]
          .push_back(r);
    }
    if (Sheet.COST) Sheet.SetColumnTotal(Sheet.COST, 0.0);
    if (AcceptedCost > 0) Sheet.SetColumnTotal(AcceptedCost, 0.0);
  }

  // How each column of the collection stores a value, worked out once.
  void SetUpStores() {
    StoredColumns = std::min(Columns, vetting::kCollectionFields);
    for (int c = 1; c <= StoredColumns; ++c) {
      const int as = Sheet.Parms.formatAs[c], w = Sheet.Parms.width[c];
      Store[c] = {w > 0 ? static_cast<size_t>(w - 1) : 0, Sheet.Parms.upperCase[c] == 1,
                  Sheet.Parms.allowSpaces[c] == 0, as == 1 || as == 2 || as == 3 || as > 4};
    }
  }

  // A value's stored form written into its cell of a row image; the view
  // of it there. A column the sheet lacks keeps the value as it is.
  std::string_view StoreInto(char* image, int c, std::string_view v) {
    if (c < 1 || c > StoredColumns) return v;
    const STORE& how = Store[c];
    char* cell = image + Offset[static_cast<size_t>(c)];
    size_t n = 0;
    bool comma = false;
    if (!how.Upper && !how.NoBlanks) {
      // Most fields: the text itself, cut. Fields are short: one plain
      // loop, no library call per field. Only a comma within the part kept
      // changes what is kept where commas go out.
      n = std::min(v.size(), how.Room);
      for (size_t i = 0; i < n; ++i) {
        const char ch = v[i];
        comma |= ch == ',';
        cell[i] = ch == '"' ? '\'' : ch;
      }
    }
    if (how.Upper || how.NoBlanks || (how.NoCommas && comma)) {
      // The row's bytes past the text stay as they were: empty.
      const size_t plain = n;
      n = 0;
      for (char ch : v) {
        if (how.Upper) ch = UpperChar(ch);
        if ((how.NoBlanks && ch == ' ') || (how.NoCommas && ch == ',')) continue;
        if (n == how.Room) break;
        cell[n++] = ch == '"' ? '\'' : ch;
      }
      if (plain > n) std::memset(cell + n, 0, plain - n);
    }
    cell[n] = 0;
    return std::string_view(cell, n);
  }

  // Every line of the collection, each staged, matched, and written or
  // appended.
  void FillLines() {
    // Room for the rows to come, so that staging them never moves the rest.
    const size_t lines =
        HaveFields ? FieldTexts.Lines() : static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1;
    Staged.reserve(std::min(lines * RowBytes, (4u << 20) + RowBytes));
    // A fresh sheet's one empty row takes the first line.
    FreshRow = (!Update && Sheet.Rows <= 1) || EmptySheet;
    if (FreshRow) FirstNew = 1;
    // A line's fields are stored straight into the image of its row: a new
    // staged one on a fresh sheet; else this one, from which they go to the
    // row they belong to.
    Scratch.assign(std::max(RowBytes, Sheet.Buffer().size()), 0);
    while (StageLine()) {
      if (const int row = MatchRow()) {
        if (!AppendStaged()) break;
        WriteMatched(row);
      } else if (FreshRow) {
        WriteFreshRow();
      } else if (!StageNew()) {
        break;
      }
    }
    AppendStaged();
  }

  // The next line's fields stored into its row image; false at the end.
  // The fields are as consolidation recorded them when it could, else read
  // from the text as the file holds it.
  bool StageLine() {
    std::string_view field[vetting::kCollectionFields];
    if (HaveFields) {
      if (FieldLine >= FieldTexts.Lines()) return false;
      for (int k = 0; k < vetting::kCollectionFields; ++k) field[k] = FieldTexts.Field(FieldLine, k);
      ++FieldLine;
    } else {
      if (At >= Text.size()) return false;
      size_t end = Text.find('\n', At);
      if (end == std::string::npos) end = Text.size();
      std::string_view raw(Text.data() + At, end - At);
      At = end + 1;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
      vetting::COLLECTIONLINE::ParseInto(raw, Line);
      for (int k = 0; k < vetting::kCollectionFields; ++k) field[k] = Line.Field[static_cast<size_t>(k)].Text;
    }
    if (Update || FreshRow) {
      Image = Scratch.data();
      std::fill(Scratch.begin(), Scratch.end(), 0);
    } else {
      Staged.resize(Staged.size() + RowBytes, 0);
      Image = Staged.data() + Staged.size() - RowBytes;
    }
    for (int k = 1; k <= vetting::kCollectionFields; ++k) Value[k] = StoreInto(Image, k, field[k - 1]);
    return true;
  }

  // The kept row of the staged line's keys, each taken at most once; 0
  // for none.
  int MatchRow() {
    if (!Update) return 0;
    auto it = RowsOfKey.find(LineKey(Value[1], Value[2], Value[5]));
    if (it == RowsOfKey.end() || it->second.empty()) return 0;
    const int row = it->second.front();
    it->second.pop_front();
    return row;
  }

  void WriteMatched(int row) {
    Sheet.GotoRow(row);
    // A changed quantity is marked for the surveyor.
    if (Sheet.QTY && Sheet.QTY <= vetting::kCollectionFields) {
      const std::string old = cells::Text(Sheet, Sheet.QTY);
      const std::string now(Value[Sheet.QTY]);
      Quantity = now != old && now + "#" != old ? now + "#" : old;
      Value[Sheet.QTY] = Quantity;
    }
    for (int k = 1; k <= StoredColumns; ++k) PutCell(k, Value[k]);
    Sheet.Modified = 1;
    Sheet.WriteRecord();
  }

  void WriteFreshRow() {
    Sheet.GotoRow(1);
    FreshRow = false;
    for (int k = 1; k <= StoredColumns; ++k) PutCell(k, Value[k]);
    auto put = [this](int c, std::string_view text) { return PutCell(c, text); };
    const PREFILL prefill = PrefillAccepted(Sheet, Value, AcceptedRate, AcceptedCost, put);
    NewRows->Learn(Sheet, Sheet.Buffer().data(), Sheet.Buffer().size(), 1, prefill);
    Sheet.Modified = 1;
    Sheet.WriteRecord();
  }

  // A new row is written once, by the append; false when the append failed.
  bool StageNew() {
    if (Update) {
      Staged.resize(Staged.size() + RowBytes, 0);
      char* row = Staged.data() + Staged.size() - RowBytes;
      std::memcpy(row, Image, RowBytes);
      Image = row;
    }
    auto put = [this](int c, std::string_view text) { return PutCellInto(Image, c, text); };
    const PREFILL prefill = PrefillAccepted(Sheet, Value, AcceptedRate, AcceptedCost, put);
    NewRows->Learn(Sheet, Image, RowBytes, FirstNew + static_cast<int>(NewRows->Made), prefill);
    return !(Staged.size() >= (4u << 20) && !AppendStaged());
  }

  // The rows go to the disk while the totals are made; the close then
  // waits only for the header.
  void WriteBack() {
    Sheet.StartWriteback();
    // Rows in the file before the fill and rows it added that staging could
    // not tell are walked; the others' values are added in their place in
    // the row order, so that each total is the same sum.
    const TOTALLED& totalled = *Totalled;
    std::vector<double> totals(static_cast<size_t>(totalled.Last) + 1, 0.0);
    bool acceptedChanges = false;
    size_t known = NewRows->Known;
    if (AppendFailed || FirstNew < 1 || Sheet.Rows != FirstNew - 1 + static_cast<int>(NewRows->Made)) known = 0;
    const int firstWalked = FirstNew + static_cast<int>(known);
    int walked = TotalsAndAcceptedInOneWalk(Sheet, totalled, 1, FirstNew - 1, totals, acceptedChanges);
    if (walked) {
      const size_t per = totalled.Shown.size();
      for (size_t r = 0; r < known; ++r)
        for (size_t k = 0; k < per; ++k) totals[static_cast<size_t>(totalled.Shown[k])] += NewRows->Values[r * per + k];
      if (known) acceptedChanges = acceptedChanges || NewRows->AcceptedChanges;
      walked = TotalsAndAcceptedInOneWalk(Sheet, totalled, firstWalked, Sheet.Rows, totals, acceptedChanges);
    }
    if (walked) {
      for (int c : totalled.Shown) Sheet.SetColumnTotal(c, totals[static_cast<size_t>(c)]);
    } else {
      acceptedChanges = true;
      for (int c = 1; c <= vetting::kCollectionFields && c <= Columns; ++c)
        if (Sheet.Parms.showTotals[c]) Sheet.RecomputeColumnTotal(c);
    }
    // New lines were written as the recalculation would write them; it runs
    // where they (or kept lines of an Update) differ.
    if (acceptedChanges) Sheet.RecalculateAccepted();
    Sheet.GotoRow(std::max(1, std::min(KeptRow, Sheet.Rows)));
    Sheet.CurrentColumn = KeptColumn;
    Sheet.WriteHeader();
  }

  // Rows the file did not take: a fresh sheet short of them never goes in
  // place of the old one, and the run does not pass for complete.
  void Abandon() {
    Sheet.Close();
    plat::DeleteFile(FreshName);
    Gen.NotRebuilt.push_back(Code);
  }

  void Finish() {
    // The fresh sheet replaces the old one once it is durable; the finisher
    // does both while the run goes on (CollectFinished takes back a failure).
    vetting::SHEETFINISHER::JOB job;
    job.Fd = Sheet.CloseLeavingSync(&job.Mapping);
    job.FreshHost = plat::HostPath(FreshName);
    job.FinalHost = plat::HostPath(FinalName);
    job.Code = Code;
    Gen.Built.push_back(Code);
    if (Gen.Finisher) {
      Gen.Finisher->Add(std::move(job));
    } else if (!vetting::SHEETFINISHER::Finish(job)) {
      Gen.Built.pop_back();
      Gen.NotRebuilt.push_back(Code);
    }
  }

  VETGEN& Gen;
  const std::string& Code;
  VETSHEET Sheet;
  bool Update = false;
  // The lines: as text, or as the fields consolidation recorded.
  std::string Text;
  vetting::FIELDTEXTS FieldTexts;
  bool HaveText = false, HaveFields = false;
  std::string FinalName, FreshName;
  int Columns = 0, AcceptedRate = 0, AcceptedCost = 0;
  int KeptRow = 0, KeptColumn = 0;
  std::vector<size_t> Offset;  // where each cell starts in a row image
  size_t RowBytes = 0;
  std::vector<char> Staged;
  bool AppendFailed = false;
  std::map<std::string, std::deque<int>> RowsOfKey;
  bool EmptySheet = false;
  int StoredColumns = 0;
  STORE Store[vetting::kCollectionFields + 1];
  std::optional<TOTALLED> Totalled;
  std::optional<NEWROWS> NewRows;
  int FirstNew = 1;
  bool FreshRow = false;
  std::vector<char> Scratch;
  // Where the next line is read, and the staged line's fields.
  size_t At = 0, FieldLine = 0;
  vetting::COLLECTIONLINE Line;
  std::string_view Value[vetting::kCollectionFields + 1];
  std::string Quantity;
  char* Image = nullptr;
};

void VETGEN::FillSheet(const std::string& code) { FILL(*this, code).Run(); }
