// Recalculation of a block of rows and columns, and the column totals that
// follow cell changes up through the parent sheets.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/strings.h"
#include "worksheet/cell_text.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

using namespace formula;

namespace {

// Fits a number text to a column: decimals go first, then "OVF" (with a
// beep). A column too narrow even for "OVF" keeps its first width - 1
// characters of it.
std::string FitToWidth(std::string text, int width) {
  while (static_cast<int>(text.size()) >= width) {
    if (text.find('.') != std::string::npos) {
      text.pop_back();
      continue;
    }
    if (text != "OVF") BeepIfAllowed();
    text = "OVF";
    if (static_cast<int>(text.size()) >= width) text.resize(width > 1 ? static_cast<size_t>(width - 1) : 0);
    break;
  }
  return text;
}

// FitToWidth without a copy: the fitted text is a prefix of text or of
// "OVF" (the literal), with the same beep.
std::string_view FittedText(std::string_view text, int width) {
  size_t n = text.size();
  // The usual case: the text fits as it is.
  if (static_cast<int>(n) < width) return text;
  const size_t dot = text.find('.');
  while (static_cast<int>(n) >= width) {
    if (dot < n) {
      --n;
      continue;
    }
    if (text.substr(0, n) != "OVF") BeepIfAllowed();
    text = "OVF";
    n = text.size();
    if (static_cast<int>(n) >= width) n = width > 1 ? static_cast<size_t>(width - 1) : 0;
    break;
  }
  return text.substr(0, n);
}

// Whether n bytes at a and b are the same: a few, compared in place.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Per count n of bytes up to 16, the masks of the first n of two words.
struct FIRSTBYTES {
  uint64_t masks[17][2] = {};
  constexpr FIRSTBYTES() {
    for (size_t n = 0; n <= 16; ++n) {
      masks[n][0] = n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
      masks[n][1] = n >= 16 ? ~uint64_t{0} : n > 8 ? (uint64_t{1} << (8 * (n - 8))) - 1 : 0;
    }
  }
  const uint64_t* operator[](size_t n) const { return masks[n]; }
};
constexpr FIRSTBYTES kFirstBytes;

// WS::ShortLength, inline: strnlen(p, most) for most <= 16 where 16 bytes
// at p can be read; the NULs of all 16 found at once.
[[gnu::always_inline]] inline size_t ShortLengthAt(const char* p, size_t most) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  return static_cast<size_t>(std::countr_zero(zeros | (1u << most)));
#else
  return WS::ShortLength(p, most);
#endif
}

// Whether any of the n bytes (16 at least) at p is the link mark.
inline bool AnyLinkMark(const char* p, size_t n) {
#if defined(__SSE2__)
  const __m128i mark = _mm_set1_epi8(cells::kLinkMark);
  __m128i any = _mm_setzero_si128();
  size_t at = 0;
  for (; at + 16 <= n; at += 16)
    any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)), mark));
  if (at < n)
    any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), mark));
  return _mm_movemask_epi8(any) != 0;
#else
  return std::memchr(p, cells::kLinkMark, n) != nullptr;
#endif
}

// No workup open in any child slot: FindOpenChild finds none.
inline bool NoChildSlots(const WS& ws) {
  uintptr_t any = 0;
#pragma GCC unroll 16
  for (size_t k = 0; k < WS::kChildSlots; ++k) any |= reinterpret_cast<uintptr_t>(ws.Children[k]);
  return any == 0;
}

// A cell's text held across a formula's evaluation (which may write the
// row), NUL-ended; the usual short text without an allocation.
class HELDTEXT {
 public:
  HELDTEXT() = default;
  HELDTEXT(const HELDTEXT&) = delete;
  HELDTEXT& operator=(const HELDTEXT&) = delete;
  void Assign(std::string_view text) {
    if (text.size() < sizeof small_) {
      if (!text.empty()) std::memcpy(small_, text.data(), text.size());
      small_[text.size()] = '\0';
      view_ = std::string_view(small_, text.size());
    } else {
      large_.assign(text);
      view_ = large_;
    }
  }
  std::string_view View() const { return view_; }
  const char* CString() const { return view_.data(); }

 private:
  char small_[64] = {};
  std::string large_;
  std::string_view view_{small_, 0};
};

}  // namespace

bool WS::QuickPaths = true;

namespace {

// One pass of RecalcRange over a block: per row, the rate workup's QTY,
// the link cells, then each formula column in order, and the row written
// once at its end.
class RECALCPASS {
 public:
  RECALCPASS(WS& ws, int c1, int c2)
      : ws_(ws),
        c1_(c1),
        c2_(c2),
        compiled_(c2 >= c1 ? static_cast<size_t>(c2 - c1 + 1) : 0),
        compiledYet_(compiled_.size(), 0),
        places_(compiled_.size()),
        noted_(compiled_.size()) {
    // The columns do not change during a pass.
    for (int c = c1; c <= c2; ++c) {
      PLACE& place = places_[static_cast<size_t>(c - c1)];
      const int width = ws.Parms.width[c];
      place.most = width > 0 ? static_cast<size_t>(width - 1) : 0;
      place.offset = ws.Parms.start[c] > 1 ? static_cast<size_t>(ws.Parms.start[c] - 1) : 0;
      place.span = place.offset + static_cast<size_t>(width > 1 ? width : 1);
      place.wordsFrom = place.most <= 16 ? place.offset + 16 : SIZE_MAX;
      place.linkable = width >= 2;
      // Nor do their formulas (a directive formula puts its text back).
      const char* formulaText = ws.Parms.formula[c];
      place.used = ws.Parms.used[c] != 0;
      place.form = formulaText[0];
      place.resource = std::strncmp(formulaText, "@RC", 3) == 0;
      place.otherText = place.form == '<' && !ws.Parms.showTotals[c];
      place.width = width;
      place.formatted = ws.Parms.formatAs[c] != 0;
      place.column = c;
      if (place.used) used_.push_back(&place);
      if (place.linkable) {
        links_.push_back({c, place.offset});
        linksSpan_ = std::max(linksSpan_, place.span);
      }
    }
  }

  void Run(int r1, int r2) {
    bool counting = StartCounting(r1, r2);
    for (PLACE& place : places_) {
      const int c = static_cast<int>(&place - places_.data()) + c1_;
      place.noted = counting && ws_.Parms.showTotals[c] && !(ws_.UNIT && c == ws_.QTY);
    }
    // The totals' columns, each with its place, its noted number and the
    // value kept for it (the kept values are made for the whole pass).
    if (counting) {
      for (const int c : ws_.Pass.Columns) {
        const size_t at = static_cast<size_t>(c - c1_);
        const bool kept = !(ws_.UNIT && c == ws_.QTY) && static_cast<size_t>(c) < ws_.Pass.RowValues.size();
        totals_.push_back({c, &places_[at], &noted_[at], kept ? &ws_.Pass.RowValues[static_cast<size_t>(c)] : nullptr});
      }
    }
    for (int r = r1; r <= r2; ++r) {
      if (!ws_.GotoRow(r) || !ShowProgress(r)) {
        counting = false;
        break;
      }
      RateWorkupQuantity(r);
      LinkCells(r);
      if (WS::QuickPaths) {
        FormulaCells(r);
      } else {
        for (int c = c1_; c <= c2_; ++c) {
          if (!OnRow(r)) break;
          ws_.CurrentColumn = c;
          FormulaCell(r, c);
        }
      }
      if (!WriteRow(r, counting)) counting = false;
    }
    ws_.Pass.TotalsCounted = counting && !ws_.Pass.Spoiled && ws_.Rows == ws_.Pass.Rows;
  }

 private:
  // Where each column's cell lies in the record buffer: its offset, the
  // most characters it holds, the bytes the buffer must have for it, and
  // for the short reading of its length. With what the pass does with its
  // cells: whether the column is used, its formula's first byte (0: none),
  // whether that is "@RC", whether its result is no number text, whether
  // its numbers are noted for the totals, and its width.
  struct PLACE {
    size_t offset = 0, most = 0, span = 0, wordsFrom = SIZE_MAX;
    bool linkable = false;  // wide enough to hold a link
    bool used = false, resource = false, otherText = false, noted = false;
    bool formatted = false;               // formatAs set
    COMPILEDFORMULA* compiled = nullptr;  // its formula, once compiled for the pass
    char form = 0;
    int width = 0;
    int column = 0;
  };
  // A column wide enough for a link, and where its cell lies.
  struct LINKPLACE {
    int column;
    size_t offset;
  };
  // Per column: the value of the number text the pass left in the row.
  struct NOTED {
    int row = 0;
    unsigned char length = 0;
    bool touched = false;  // a number column's reading sets the error state
    char text[16] = {};
    double value = 0;
    // The text's first 16 bytes as words, those past its NUL masked off.
    uint64_t words[2] = {}, mask[2] = {};
  };
  // A column of the totals: its place, its noted number and the value
  // kept for it.
  struct TOTAL {
    int column;
    const PLACE* place;
    const NOTED* noted;
    const RECALCSTATE::ROWVALUE* kept;  // null: the column's values are not kept
  };

  // GotoRow(r), its first case without the call: the pass asks it for
  // every column of a row it seldom leaves.
  bool OnRow(int r) {
    if (WS::QuickPaths && ws_.CurrentRow == r && ws_.LoadedRecord == ws_.CurrentRecord && ws_.LoadedRecord) return true;
    return ws_.GotoRow(r) != 0;
  }
  // OnRow on the quick paths.
  bool QuickOnRow(int r) {
    if (ws_.CurrentRow == r && ws_.LoadedRecord == ws_.CurrentRecord && ws_.LoadedRecord) return true;
    return ws_.GotoRow(r) != 0;
  }

  // CurrentCellView(c) of a column of the block, its place found once:
  // the pass reads each cell of a row it has written in the buffer twice.
  [[gnu::always_inline]] std::string_view CellView(int c) {
    bool wide = false;
    return CellView(c, wide);
  }
  // wide: 16 bytes may be read from the cell's first.
  [[gnu::always_inline]] std::string_view CellView(int c, bool& wide) {
    if (WS::QuickPaths) return PlacedCellView(places_[static_cast<size_t>(c - c1_)], c, wide);
    wide = false;
    return ws_.CurrentCellView(c);
  }
  // CellView on the quick paths, the column's place given.
  [[gnu::always_inline]] std::string_view PlacedCellView(const PLACE& place, int c, bool& wide) {
    if (!ws_.ViewedRecord) {
      const std::vector<char>& bytes = ws_.Buffer();
      if (place.span <= bytes.size()) {
        const char* p = bytes.data() + place.offset;
        wide = place.offset + 16 <= bytes.size();
        return std::string_view(
            p, place.wordsFrom <= bytes.size() ? ShortLengthAt(p, place.most) : strnlen(p, place.most));
      }
    }
#ifdef NDEBUG
    // A row only viewed in the mapping: the record's links follow its
    // cells, so two words read from any cell stay within the record.
    else if (const char* cells = ws_.ViewedCellsInPlace()) {
      if (static_cast<int>(place.span) <= ws_.Parms.recordLength - datafile::kOverhead) {
        const char* p = cells + place.offset;
        wide = true;
        return std::string_view(p, place.most <= 16 ? ShortLengthAt(p, place.most) : strnlen(p, place.most));
      }
    }
#endif
    wide = false;
    return ws_.CurrentCellView(c);
  }
  // Where CellView finds the loaded row's cells in place, and how far: a
  // cell lies within them when its span is at most cells, and 16 bytes may
  // be read from its first when its offset + 16 is at most readable.
  struct ROWBYTES {
    const char* base = nullptr;
    size_t cells = 0, readable = 0;
    const char* Words(const PLACE& place) const {
      return place.span <= cells && place.offset + 16 <= readable ? base + place.offset : nullptr;
    }
  };
  ROWBYTES LoadedBytes() {
    ROWBYTES row;
    if (!WS::QuickPaths) return row;
    if (!ws_.ViewedRecord) {
      const std::vector<char>& bytes = ws_.Buffer();
      row.base = bytes.data();
      row.cells = row.readable = bytes.size();
    }
#ifdef NDEBUG
    // The record's links follow its cells: two words from any cell.
    else if (const char* cells = ws_.ViewedCellsInPlace()) {
      row.base = cells;
      row.cells = static_cast<size_t>(std::max(ws_.Parms.recordLength - datafile::kOverhead, 0));
      row.readable = SIZE_MAX;
    }
#endif
    if (!row.base) row.cells = row.readable = 0;
    return row;
  }

  // The value of a totals column's cell in the loaded row r from its 16
  // bytes at cell, where they show it at once: the number the pass noted
  // there while the cell still holds its text (the noted words, its NUL
  // among them: the text is shorter than the cell then), else the value
  // kept for the cell's text (the kept text and a NUL, within the cell).
  // loaded: the row's record when its kept values may be read, else 0.
  [[gnu::always_inline]] bool ValueByWords(int r, int loaded, const TOTAL& total, const char* cell, double& value) {
    uint64_t w0, w1;
    std::memcpy(&w0, cell, 8);
    std::memcpy(&w1, cell + 8, 8);
    const NOTED& noted = *total.noted;
    if (noted.row == r) {
      if ((((w0 & noted.mask[0]) ^ noted.words[0]) | ((w1 & noted.mask[1]) ^ noted.words[1])) != 0) return false;
      // As reading the text of a number column leaves the error state.
      if (noted.touched) HelperError = kHelperOk;
      value = noted.value;
      return true;
    }
    const RECALCSTATE::ROWVALUE* kept = total.kept;
    if (!kept || !loaded || kept->Record != loaded) return false;
    const size_t length = kept->Length;
    if (length >= 16 || length > total.place->most) return false;
    const uint64_t* text = kFirstBytes[length];
    const uint64_t* ended = kFirstBytes[length + 1];
    uint64_t k0, k1;
    static_assert(sizeof kept->Text >= 16);
    std::memcpy(&k0, kept->Text, 8);
    std::memcpy(&k1, kept->Text + 8, 8);
    if ((((w0 & ended[0]) ^ (k0 & text[0])) | ((w1 & ended[1]) ^ (k1 & text[1]))) != 0) return false;
    if (kept->Touched) HelperError = kHelperOk;
    value = kept->Value;
    return true;
  }

  // The values a recount would take from the loaded row r, noted as the
  // pass leaves it; those that read more than the row's own text are asked
  // for after the pass.
  void NoteRowTotals(int r) {
    const size_t n = totals_.size();
    // FindOpenChild(r, c) finds none for any column when no open workup
    // belongs to the row; reading the values opens none.
    bool children = false;
    if (!NoChildSlots(ws_))
      for (const WS* child : ws_.Children)
        if (child && child->OpenCount > 0 && child->ParentRow == r) children = true;
    double* const values = ws_.Pass.Values.data() + static_cast<size_t>(r - 1) * n;
    // The row's bytes stay where they are while only kept values are read.
    ROWBYTES row = LoadedBytes();
    int loaded = ws_.Pass.RowValuesOn && r == ws_.CurrentRow ? ws_.LoadedRecord : 0;
    for (size_t k = 0; k < n; ++k) {
      const TOTAL& total = totals_[k];
      const int c = total.column;
      if (children && ws_.FindOpenChild(r, c)) {
        ws_.Pass.Later[static_cast<size_t>(r - 1) * n + k] = 1;
        continue;
      }
      const PLACE& place = *total.place;
      const NOTED& noted = *total.noted;
      std::string_view text;
      if (const char* cell = row.Words(place)) {
        if (ValueByWords(r, loaded, total, cell, values[k])) continue;
        text = std::string_view(cell, place.most <= 16 ? ShortLengthAt(cell, place.most) : strnlen(cell, place.most));
      } else {
        text = CellView(c);
      }
      if (noted.row == r && text.size() == noted.length && SameBytes(text.data(), noted.text, noted.length)) {
        if (noted.touched) HelperError = kHelperOk;
        values[k] = noted.value;
        continue;
      }
      double v = 0;
      const bool known = KeptCellValue(ws_, r, c, text, v);
      row = LoadedBytes();
      loaded = ws_.Pass.RowValuesOn && r == ws_.CurrentRow ? ws_.LoadedRecord : 0;
      if (!known) {
        ws_.Pass.Later[static_cast<size_t>(r - 1) * n + k] = 1;
        continue;
      }
      values[k] = v;
    }
  }

  // A pass over every row and column notes each row's values for the
  // totals as it leaves the row, instead of a recount reading them again.
  bool StartCounting(int r1, int r2) {
    const int columns = ws_.Parms.Columns();
    ws_.Pass.TotalsCounted = 0;
    bool counting = ws_.Pass.CountTotals && WS::QuickPaths && r1 <= 1 && r2 >= ws_.Rows && c1_ == 1 && c2_ == columns;
    ws_.Pass.CountTotals = 0;
    if (!counting) return false;
    ws_.Pass.Columns.clear();
    for (int c = 1; c <= columns; ++c)
      if (ws_.Parms.showTotals[c]) ws_.Pass.Columns.push_back(c);
    ws_.Pass.Rows = ws_.Rows;
    // A sheet too large to note its values in memory is recounted.
    constexpr size_t kMostNoted = size_t{1} << 23;
    const size_t noted = static_cast<size_t>(std::max(ws_.Rows, 0)) * ws_.Pass.Columns.size();
    counting = noted <= kMostNoted;
    ws_.Pass.Values.assign(counting ? noted : 0, 0.0);
    ws_.Pass.Later.assign(ws_.Pass.Values.size(), 0);
    return counting;
  }

  // false when an import's STOP ends the pass at this row.
  bool ShowProgress(int r) {
    ws_.Pass.Row = r;
    Services().Yield();
    if (!ws_.ImportProgress) return true;
    Services().StatusLine(3, std::to_string(r));
    return !Services().AbortRequested();
  }

  // A rate workup's quantity comes from its QTY formula. A column without
  // one keeps what was typed.
  void RateWorkupQuantity(int r) {
    const int qty = ws_.QTY;
    if (ws_.Kind == WSK_RATE && qty && ws_.Parms.formula[qty][0] && !cells::IsLink(cells::Text(ws_, qty)))
      ws_.SetCell(r, qty, NumberText(ws_.EvaluateColumnFormula(qty, r)).c_str());
  }

  void LinkCells(int r) {
    int c = c1_;
    if (WS::QuickPaths && c <= c2_) {
      if (!OnRow(r)) return;
      c = FirstLinkFrom(c);
      if (c > c2_) {
        // As the loop below leaves it, having looked at every cell.
        ws_.CurrentColumn = c2_;
        return;
      }
    }
    for (; c <= c2_; ++c) {
      if (!OnRow(r)) break;
      ws_.CurrentColumn = c;
      if (!ws_.CurrentCellIsLink(c)) continue;
      ws_.RefreshLinkedCell(r, c);
      if (c == ws_.COST && ws_.RATE) {
        double quantity = ws_.CellValue(r, ws_.QTY);
        if (quantity != 0) {
          std::string rate = NumberText(ws_.CellValue(r, ws_.COST) / quantity);
          int width = ws_.Parms.width[ws_.RATE];
          if (static_cast<int>(rate.size()) > width - 1) rate.resize(width > 1 ? static_cast<size_t>(width - 1) : 0);
          ws_.SetCell(r, ws_.RATE, rate.c_str());
        }
      }
    }
  }

  // The first column from c on whose cell of the loaded row may be a link,
  // its cells' first bytes looked at where they lie: nothing moves the
  // sheet between cells that are not links. A cell that cannot be read so
  // is left to CurrentCellIsLink.
  int FirstLinkFrom(int c) {
    const char* base = nullptr;
    size_t limit = 0;
    if (!ws_.ViewedRecord) {
      const std::vector<char>& bytes = ws_.Buffer();
      base = bytes.data();
      limit = bytes.size();
    }
#ifdef NDEBUG
    else if (const char* cells = ws_.ViewedCellsInPlace()) {
      base = cells;
      limit = static_cast<size_t>(std::max(ws_.Parms.recordLength - datafile::kOverhead, 0));
    }
#endif
    if (!base) return c;
    if (c == c1_ && linksSpan_ <= limit) {
      // Every cell wide enough for a link lies within the bytes: none
      // when no byte of theirs is the link mark, else their first bytes
      // looked at in order.
      if (linksSpan_ >= 16 && !AnyLinkMark(base, linksSpan_)) return c2_ + 1;
      for (const LINKPLACE& link : links_)
        if (base[link.offset] == cells::kLinkMark) return link.column;
      return c2_ + 1;
    }
    for (; c <= c2_; ++c) {
      const PLACE& place = places_[static_cast<size_t>(c - c1_)];
      if (!place.linkable) continue;
      if (place.span > limit || base[place.offset] == cells::kLinkMark) break;
    }
    return c;
  }

  bool Shown(int c) const { return ws_.Window && c >= ws_.FirstColumn && c <= ws_.Def.LastColumn; }

  // The text path's loop over the row's columns, passing by those whose
  // FormulaCell would return at once: nothing happens between the cells
  // that would look for the row again, so the row is looked for, and the
  // column left current, as that loop leaves them.
  void FormulaCells(int r) {
    int last = 0;  // the last column worked on
    for (PLACE* const used : used_) {
      PLACE& place = *used;
      const int c = place.column;
      if (!place.form && !Shown(c)) continue;
      if (!QuickOnRow(r)) return;
      ws_.CurrentColumn = c;
      last = c;
      QuickFormulaCell(r, c, place);
    }
    if (c1_ <= c2_ && last != c2_ && QuickOnRow(r)) ws_.CurrentColumn = c2_;
  }

  // FormulaCell of a used column with a formula or shown, its column's
  // part found once.
  void QuickFormulaCell(int r, int c, PLACE& place) {
    const bool shown = Shown(c);
    bool wide = false;
    const std::string_view old = PlacedCellView(place, c, wide);
    if (cells::IsLink(old)) {
      if (shown) Draw(r, c);
      return;
    }
    const char form = place.form;
    if (!form) return;
    if (place.resource) {
      if (!old.empty()) ResourceColumns(r, std::string(old));
      return;
    }
    if (!ws_.AutoRecalc || (!old.empty() && old.back() == '!')) return;
    const bool keepsOld = KeepsOld(c);
    if (keepsOld) old_.Assign(old);
    const double v = QuickEvaluate(r, c, place);
    if (form == '[') return;
    std::string_view text;
    const char* cText = nullptr;
    const bool whole = ResultInto(place, v, keepsOld, text, cText);
    WriteResult(r, c, text, cText, cText == number_, whole ? &v : nullptr);
    if (whole && place.noted) Note(r, c, place, v, text);
    if (shown) Draw(r, c);
  }

  void FormulaCell(int r, int c) {
    if (!ws_.Parms.used[c]) return;
    const bool shown = ws_.Window && c >= ws_.FirstColumn && c <= ws_.Def.LastColumn;
    const char* formulaText = ws_.Parms.formula[c];
    // A cell without a formula is only drawn, when it is a shown link.
    if (!formulaText[0] && !shown) return;
    const std::string_view old = CellView(c);
    if (cells::IsLink(old)) {
      if (shown) Draw(r, c);
      return;
    }
    if (!formulaText[0]) return;
    if (std::strncmp(formulaText, "@RC", 3) == 0) {
      if (!old.empty()) ResourceColumns(r, std::string(old));
      return;
    }
    if (!ws_.AutoRecalc || (!old.empty() && old.back() == '!')) return;
    // The evaluation may write the row: the old text is held only where
    // the result may give it back.
    const bool keepsOld = KeepsOld(c);
    if (keepsOld || !WS::QuickPaths) old_.Assign(old);
    const char form = formulaText[0];
    const double v = Evaluate(r, c);
    // A text formula has written its text; the number form of that text
    // would only overwrite it.
    if (form == '[') return;
    const std::string text = ResultText(c, form, v);
    WriteResult(r, c, text, text.c_str());
    if (shown) Draw(r, c);
  }

  void Draw(int r, int c) {
    ws_.Window->DrawCell(r, c, 0);
    ws_.Window->DrawColumnTotal(c);
  }

  // "@RC": the resource's columns from the library, or from outside it.
  void ResourceColumns(int r, const std::string& code) {
    FORMULASERVICES& services = FormulaServices();
    if (!services.LookupResource(ws_, code)) {
      services.ClearResourceRecord(ws_);
      if (!services.LookupExternalResource(ws_, code) && services.ReRating(ws_)) return;
    }
    const int columns = ws_.Parms.Columns();
    for (int k = 1; k <= columns; ++k) {
      if (k == ws_.QTY || k == ws_.RC || k == ws_.F || k == ws_.COST) continue;
      std::string name(ws_.Parms.name[k], strnlen(ws_.Parms.name[k], PARMS::kNameSize - 1));
      std::string text;
      if (!services.ResourceColumnText(ws_, name, k == ws_.RATE, text)) continue;
      if (text.empty() && k == ws_.SCDE) continue;
      ws_.SetCell(r, k, text.c_str());
    }
  }

  // The column's formula compiled once for the whole block, else its text.
  double Evaluate(int r, int c) {
    double v = 0;
    const size_t at = static_cast<size_t>(c - c1_);
    COMPILEDFORMULA& quick = compiled_[at];
    if (WS::QuickPaths && !compiledYet_[at]) {
      compiledYet_[at] = 1;
      quick.Compile(ws_, c);
    }
    if (!WS::QuickPaths || !quick.Evaluate(ws_, r, v)) v = ws_.EvaluateColumnFormula(c, r);
    return v;
  }

  // Evaluate, its formula compiled at the column's first cell.
  double QuickEvaluate(int r, int c, PLACE& place) {
    if (!place.compiled) {
      place.compiled = &compiled_[static_cast<size_t>(c - c1_)];
      place.compiled->Compile(ws_, c);
    }
    double v = 0;
    if (!place.compiled->Evaluate(ws_, r, v)) v = ws_.EvaluateColumnFormula(c, r);
    return v;
  }

  std::string ResultText(int c, char form, double v) {
    const bool otherText = form == '<' && !ws_.Parms.showTotals[c];
    std::string text = form == '?' ? ws_.ConditionalText : otherText ? std::string() : NumberText(v);
    text = FitToWidth(text, ws_.Parms.width[c]);
    if (text == "0") text.clear();
    if (text.empty() && ws_.WorkBlocks.size() > static_cast<size_t>(c) &&
        ws_.WorkBlocks[static_cast<size_t>(c)].Keep == 0)
      text = old_.View();
    return text;
  }

  // Whether an empty result gives the cell its old text back.
  bool KeepsOld(int c) const {
    return !ws_.WorkBlocks.empty() && ws_.WorkBlocks.size() > static_cast<size_t>(c) &&
           ws_.WorkBlocks[static_cast<size_t>(c)].Keep == 0;
  }

  // ResultText without a string: text and its NUL-ended cText lie in the
  // pass's own buffers or in ConditionalText. true when text is the whole
  // number text of v, which holds no quote.
  bool ResultInto(const PLACE& place, double v, bool keepsOld, std::string_view& text, const char*& cText) {
    bool numeric = false;
    size_t made = 0;
    if (place.form == '?') {
      text = ws_.ConditionalText;
    } else if (!place.otherText) {
      made = NumberTextInto(v, number_, steps_);
      text = std::string_view(number_, made);
      numeric = true;
      // The usual number: it fits, is no lone "0", and is NUL-ended.
      if (static_cast<int>(made) < place.width && !(made == 1 && number_[0] == '0')) {
        cText = number_;
        return true;
      }
    }
    text = FittedText(text, place.width);
    if (text.size() == 1 && text[0] == '0') text = std::string_view();
    if (text.empty() && keepsOld) {
      text = old_.View();
      cText = old_.CString();
      return false;
    }
    if (numeric) {
      number_[text.size()] = '\0';
      cText = number_;
      return text.size() == made;
    }
    result_.Assign(text);
    text = result_.View();
    cText = result_.CString();
    return false;
  }

  // The value a cell's written number text reads back as, where it is v
  // itself: a number of whole 64ths below 400,000 prints exactly with at
  // most six decimals, which PlainShownValue reads as the exact quotient;
  // a column with a form keeps it when it shows every digit (the
  // column's decimals as the pass's readers found them).
  // v and text are ResultInto's whole number text, steps_ its 1024ths.
  void Note(int r, int c, const PLACE& place, double v, std::string_view text) {
    // v * 64 whole and below 400,000 in size: a multiple of 16 1024ths.
    if ((static_cast<uint64_t>(steps_) & (uint64_t{1} << 63 | 15)) != 0) return;
    NOTED& noted = noted_[static_cast<size_t>(c - c1_)];
    noted.row = 0;
    // The text and its NUL.
    if (text.size() >= sizeof noted.text) return;
    noted.touched = place.formatted;
    if (noted.touched) {
      if (static_cast<size_t>(c) >= ws_.Pass.RowValues.size()) return;
      const int decimals = ws_.Pass.RowValues[static_cast<size_t>(c)].Decimals;
      if (decimals < 0 || decimals > 9) return;
      // The point: six decimals follow it for an odd number of 64ths, one
      // fewer for each factor 2, one (".0") for none.
      const unsigned sixtyFourths = static_cast<unsigned>(steps_ & 1023) >> 4;
      const size_t fraction = sixtyFourths ? 6 - static_cast<size_t>(std::countr_zero(sixtyFourths)) : 1;
      if (text.size() < fraction + 2) return;
      const size_t dot = text.size() - fraction - 1;
      if (text[dot] != '.' || fraction > static_cast<size_t>(decimals)) return;
      // The shown form: the sign and the whole digits before the point (a
      // lone 0 among them; one at least), the point and the decimals.
      const size_t whole = std::max<size_t>(dot, text[0] == '-' ? 2 : 1);
      const int length = static_cast<int>(whole) + (decimals > 0 ? decimals + 1 : 0);
      if (length > place.width - 1) return;
      noted.value = v + 0.0;  // a negative zero reads as 0
    } else {
      noted.value = v;
    }
    noted.row = r;
    noted.length = static_cast<unsigned char>(text.size());
    // text is the number text in number_, NUL-ended, which has room for
    // the whole copy.
    static_assert(sizeof noted.text <= kNumberTextRoom);
    std::memcpy(noted.text, number_, sizeof noted.text);
    const uint64_t* mask = kFirstBytes[text.size() + 1];
    noted.mask[0] = mask[0];
    noted.mask[1] = mask[1];
    std::memcpy(&noted.words[0], noted.text, 8);
    std::memcpy(&noted.words[1], noted.text + 8, 8);
    noted.words[0] &= noted.mask[0];
    noted.words[1] &= noted.mask[1];
  }

  // A cell of the loaded row that already holds its value is left as it
  // is, as SetCell would leave it, without the copies SetCell makes to
  // find that out.
  // text: cText's characters, which the write leaves as they are.
  // quoteless: text is known to hold no quote.
  // whole: text is the whole number text of *whole (WriteRecalculatedCell's).
  [[gnu::always_inline]] void WriteResult(int r, int c, std::string_view text, const char* cText,
                                          bool quoteless = false, const double* whole = nullptr) {
    const bool loaded = ws_.CurrentRow == r && ws_.LoadedRecord && ws_.LoadedRecord == ws_.CurrentRecord;
    const std::string_view now = loaded ? CellView(c) : std::string_view();
    const bool same = loaded && now == text && (quoteless || text.find('"') == std::string_view::npos);
    if (same || (loaded && ws_.WriteRecalculatedCell(r, c, text, now, whole))) return;
    // The row is written once, when its last cell is done (below, or
    // when anything moves to another row first).
    ws_.HoldRowWrite = 1;
    ws_.SetCell(r, c, cText);
    ws_.HoldRowWrite = 0;
  }

  // false when the row cannot be reached again to be written.
  bool WriteRow(int r, bool counting) {
    if (!OnRow(r)) return false;
    if (counting && r >= 1 && r <= ws_.Pass.Rows) NoteRowTotals(r);
    ws_.Modified = 1;
    ws_.WriteRecord();
    // The row as written, for the next row's formulas that read it.
    ws_.Pass.PreviousRow = 0;
    if (WS::QuickPaths && ws_.CurrentRow == r) {
      const std::vector<char>& bytes = ws_.Buffer();
      // Over the last row's copy, which has the same size.
      if (!bytes.empty() && ws_.Pass.Previous.size() == bytes.size())
        std::memcpy(ws_.Pass.Previous.data(), bytes.data(), bytes.size());
      else ws_.Pass.Previous.assign(bytes.begin(), bytes.end());
      ws_.Pass.PreviousRow = r;
    }
    return true;
  }

  WS& ws_;
  const int c1_, c2_;
  std::vector<COMPILEDFORMULA> compiled_;
  std::vector<char> compiledYet_;
  std::vector<PLACE> places_;
  // The columns wide enough for a link, and the bytes the buffer must
  // have for all of them.
  std::vector<LINKPLACE> links_;
  size_t linksSpan_ = 0;
  std::vector<PLACE*> used_;  // the used columns of the block, in order
  HELDTEXT old_;     // the cell's text before its formula, when needed
  HELDTEXT result_;  // and a text result that is no number
  char number_[kNumberTextRoom] = {};
  int64_t steps_ = -1;  // the 1024ths of the number in number_, or -1
  std::vector<NOTED> noted_;
  std::vector<TOTAL> totals_;  // per column of Pass.Columns
};

}  // namespace

void WS::RecalcRange(int r1, int r2, int c1, int c2) {
  if (ReadOnly || !AutoRecalc) return;
  // Cells written by formulas during a recalculation enter through the typed
  // path; they must not start another pass over the same rows.
  if (Pass.Nesting) return;
  RECALCSTATE::NESTSCOPE nesting(Pass, Parms.Columns(), QuickPaths);
  // Every total the rows change goes to the headers once, at the end.
  HEADERHOLD hold(*this);
  ROWKEEPER keep(*this);
  const int columns = Parms.Columns();
  if (c1 < 1) c1 = 1;
  if (c2 > columns) c2 = columns;
  RECALCSTATE::PASSSCOPE pass(Pass, Rows);
  RECALCPASS(*this, c1, c2).Run(r1, r2);
}

bool WS::TotalsFromPass() {
  if (!Pass.TotalsCounted || Rows != Pass.Rows) {
    Pass.TotalsCounted = 0;
    return false;
  }
  Pass.TotalsCounted = 0;
  const size_t n = Pass.Columns.size();
  {
    ROWKEEPER keep(*this);
    for (int r = 1; r <= Rows; ++r)
      for (size_t k = 0; k < n; ++k) {
        const size_t at = static_cast<size_t>(r - 1) * n + k;
        if (Pass.Later[at]) Pass.Values[at] = CellValue(r, Pass.Columns[k]);
      }
  }
  // Summed row by row, as the recount sums them.
  for (size_t k = 0; k < n; ++k) {
    double sum = 0;
    for (int r = 1; r <= Rows; ++r) sum += Pass.Values[static_cast<size_t>(r - 1) * n + k];
    Totals[Pass.Columns[k]] = sum;
    StoredOverflow[Pass.Columns[k]] = 0;
    if (Window) Window->DrawColumnTotal(Pass.Columns[k]);
  }
  return true;
}

void WS::RecomputeColumnTotal(int column) {
  if (column < 1 || column > Parms.Columns() || !Parms.showTotals[column]) return;
  ROWKEEPER keep(*this);
  double total = 0;
  for (int r = 1; r <= Rows; ++r) total += CellValue(r, column);
  Totals[column] = total;
  StoredOverflow[column] = 0;
  if (Window) Window->DrawColumnTotal(column);
}

void WS::RecomputeColumnTotals(int c1, int c2) {
  c1 = std::max(c1, 1);
  c2 = std::min(c2, Parms.Columns());
  std::vector<int> columns;
  for (int c = c1; c <= c2; ++c)
    if (Parms.showTotals[c]) columns.push_back(c);
  if (columns.empty()) return;
  ROWKEEPER keep(*this);
  // The sums are made row by row in the same order as one column at a time,
  // so each total is the same number.
  std::vector<double> sums(columns.size(), 0.0);
  std::vector<char>& bytes = PeekScratch;
  // Reading values opens no workup, so this holds for the whole walk.
  const bool children = HasOpenChildren() != 0;
  for (int r = 1; r <= Rows; ++r) {
    const char* record = nullptr;
    int peeked = PeekRow(r, bytes, record);
    for (size_t k = 0; k < columns.size(); ++k) {
      const int c = columns[k];
      const std::string_view text = peeked == 2 ? CurrentCellView(c) : peeked == 1 ? PeekedCell(record, c)
                                                                                   : std::string_view();
      double v = 0;
      if (!PlainCellValue(*this, r, c, text, v, children)) {
        v = CellValue(r, c);
        // A linked value may have moved the sheet: read the row again.
        peeked = PeekRow(r, bytes, record);
      }
      sums[k] += v;
    }
  }
  for (size_t k = 0; k < columns.size(); ++k) {
    Totals[columns[k]] = sums[k];
    StoredOverflow[columns[k]] = 0;
    if (Window) Window->DrawColumnTotal(columns[k]);
  }
}

void WS::AddToColumnTotal(int column, double delta) {
  // A sheet of its own, not shown, its header held: the usual pass.
  if (!Parent && !ScheduleOwner && !Window && HeadersHeld && column >= 1 && column <= Parms.Columns() &&
      Parms.showTotals[column]) {
    Totals[column] += delta;
    StoredOverflow[column] = 0;
    HeaderPending = 1;
    return;
  }
  WS* sheet = this;
  for (int level = 0; sheet && level <= kLinkDepthLimit; ++level) {
    if (column < 1 || column > sheet->Parms.Columns() || !sheet->Parms.showTotals[column]) return;
    sheet->Totals[column] += delta;
    sheet->StoredOverflow[column] = 0;
    sheet->HeaderChanged();
    if (sheet->Window) sheet->Window->DrawColumnTotal(column);
    WS* above = sheet->Parent ? sheet->Parent : sheet->ScheduleOwner;
    if (!above) return;
    if (sheet->Kind == WSK_QUANTITY && column != sheet->QTY) return;
    if (sheet->Kind == WSK_RATE && column != sheet->COST) return;
    if (FormulaServices().RedrawLinkedCells(*sheet) && above->Window)
      above->Window->DrawCell(sheet->ParentRow, sheet->ParentColumn, 0);
    column = sheet->ParentColumn;
    sheet = above;
  }
}
