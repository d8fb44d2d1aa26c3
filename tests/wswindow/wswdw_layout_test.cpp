// The worksheet window's pure rules: the shown columns and their starts,
// how far the grid reaches, subtotal lines, the caret a click gives, and
// the move keys.
#include <gtest/gtest.h>

#include <cstring>

#include "wswindow/wswdw.h"

namespace {

// Builds a sheet whose columns are numbered from 1, as the layout code counts them. Each column
// gets its own name, formula and formatAs value (column 3 has "N3", "F3" and 3), so a test can
// tell which sheet column ended up at a shown position.
PARMS Widths(std::initializer_list<int> widths) {
  PARMS p;
  int c = 1;
  for (int w : widths) {
    p.width[c] = static_cast<int16_t>(w);
    std::snprintf(p.name[c], sizeof p.name[c], "N%d", c);
    std::snprintf(p.formula[c], sizeof p.formula[c], "F%d", c);
    p.formatAs[c] = static_cast<int16_t>(c);
    ++c;
  }
  // The count is one past the last column, not the number of columns: three widths leave c at 4.
  // The full-table test below sets it by the same rule.
  p.count = static_cast<int16_t>(c);
  return p;
}

TEST(ColumnLayout, HiddenColumnsAreTakenOutAndTheRestMoveDown) {
  // The first two lists name sheet columns by number; map lists the sheet columns still shown,
  // from left to right.
  struct CASE {
    std::vector<int> hidden, viewHidden;
    std::vector<int> map;
  } cases[] = {
      {{}, {}, {1, 2, 3, 4, 5, 6}},
      {{3}, {}, {1, 2, 4, 5, 6}},
      {{3, 4}, {}, {1, 2, 5, 6}},      // adjacent hidden columns both drop
      {{}, {1, 2}, {3, 4, 5, 6}},      // hidden in the view only
      {{6}, {5}, {1, 2, 3, 4}},
  };
  for (const CASE& t : cases) {
    PARMS p = Widths({4, 5, 6, 7, 8, 9});
    for (int c : t.hidden) p.hide[c] = 1;
    // Entry 0 is unused, because the flags are indexed by column number from 1.
    std::vector<uint8_t> view(8, 0);
    for (int c : t.viewHidden) view[c] = 1;
    COLUMNLAYOUT l;
    BuildColumnLayout(p, view, l);
    // This has to stop the test on a mismatch, since the loop below indexes t.map by l.count and
    // could read past its end.
    ASSERT_EQ(l.count, static_cast<int>(t.map.size()));
    // Starts are counted in characters from 1, and a hidden column takes no room. With column 3
    // hidden, the widths 4, 5 and 7 put sheet columns 1, 2 and 4 at 1, 5 and 10.
    int x = 1;
    for (int k = 1; k <= l.count; ++k) {
      int c = t.map[k - 1];
      EXPECT_EQ(l.map[k], c);
      EXPECT_EQ(l.x[k], x) << "index " << k;
      EXPECT_EQ(l.visible.width[k], p.width[c]);
      EXPECT_STREQ(l.visible.name[k], p.name[c]);
      EXPECT_STREQ(l.visible.formula[k], p.formula[c]);
      EXPECT_EQ(l.visible.formatAs[k], p.formatAs[c]);
      if (k > 1) {
        EXPECT_GT(l.map[k], l.map[k - 1]);
      }
      x += p.width[c];
    }
    EXPECT_EQ(l.visible.Columns(), l.count);
  }
}

TEST(ColumnLayout, MapIsSizedToTheSheetNotToAFixedTable) {
  PARMS p;
  for (int c = 1; c <= PARMS::kMaxColumns; ++c) p.width[c] = 3;
  p.count = PARMS::kMaxColumns + 1;
  COLUMNLAYOUT l;
  BuildColumnLayout(p, std::vector<uint8_t>(200, 0), l);
  EXPECT_EQ(l.count, PARMS::kMaxColumns);
  // Indexes run from 1, and one entry past the last column is needed as well, hence two more than
  // the number of columns.
  EXPECT_GE(l.map.size(), static_cast<size_t>(PARMS::kMaxColumns + 2));
  EXPECT_EQ(l.map[PARMS::kMaxColumns], PARMS::kMaxColumns);
  // The entry after the last column holds the position where that column ends.
  EXPECT_EQ(l.x[PARMS::kMaxColumns + 1], 1 + 3 * PARMS::kMaxColumns);
}

TEST(ColumnLayout, WholeColumnsEndTwoCharactersBeforeTheEdge) {
  PARMS p = Widths({10, 20, 15});
  COLUMNLAYOUT l;
  // An empty view list hides nothing; the three columns start at 1, 11 and 31.
  BuildColumnLayout(p, {}, l);
  EXPECT_EQ(LastShownIndex(l, 1, 40, 1), 2);  // 30 + 15 + 1 >= 40
  EXPECT_EQ(LastShownIndex(l, 1, 40, 0), 3);  // a picker shows a column whose left edge fits
  EXPECT_EQ(LastShownIndex(l, 1, 5, 1), 1);   // the first shown column is always shown
  // Counting from the second column, 20 + 15 + 1 is 36, which is below 40, so the third column now
  // fits whole.
  EXPECT_EQ(LastShownIndex(l, 2, 40, 1), 3);
}

TEST(Subtotals, RunningSumsResetByTheirMarkers) {
  struct CASE {
    std::vector<std::string> units;
    std::vector<double> values;
    char own;
    double expected;
  } cases[] = {
      {{"", "", ""}, {10, 20, 30}, '#', 60},
      {{"", "#*", ""}, {10, 0, 30}, '#', 30},   // "#*" resets both sums
      {{"", "**", ""}, {10, 0, 30}, '*', 30},   // "**" resets the "*" sum
      {{"", "**", ""}, {10, 0, 30}, '#', 40},   // ... which a "#" line ignores
      {{"", "*", ""}, {10, 99, 30}, '#', 40},   // other subtotal lines are not added
      {{}, {}, '#', 0},
  };
  // Units and values run in parallel, one entry for each line above the subtotal line, and own is
  // that line's marker, which picks the sum it shows.
  for (const CASE& t : cases) EXPECT_DOUBLE_EQ(SubtotalOf(t.units, t.values, t.own), t.expected);
}

TEST(Caret, AClickPutsTheCaretBeforeTheCharacterUnderIt) {
  // "abcd" at 8 pixels a character.
  std::vector<int> widths = {0, 8, 16, 24, 32, 32};
  // Entry i is the width of the first i characters. Offset 20 lies between 16 and 24, so it falls
  // on the third character, and carets count from 1.
  EXPECT_EQ(CaretForOffset(widths, 20), 3);  // on 'c'
  EXPECT_EQ(CaretForOffset(widths, 0), 1);
  // The last pixel of 'd' still belongs to it, as the text ends at 32.
  EXPECT_EQ(CaretForOffset(widths, 31), 4);
  EXPECT_EQ(CaretForOffset(widths, 40), 0);  // right of the text: the caret stays
}

TEST(MoveKeys, CodesAndTheirShiftRules) {
  using M = MOVEKEY;
  using R = SHIFTRULE;
  // Many moves appear under two codes that differ only in the rule for the selection, so both
  // fields have to be checked. Codes that are no move key must give None with Keep, which leaves
  // the selection alone.
  struct CASE {
    int code;
    M move;
    R rule;
  } cases[] = {
      {0xb6, M::LineUp, R::Clear},     {0x92, M::LineUp, R::Line},       {0xb7, M::LineDown, R::Clear},
      {0x93, M::LineDown, R::Line},    {0xb8, M::Left, R::Clear},        {0x94, M::Left, R::LeftRule},
      {0xb9, M::Right, R::Clear},      {0x95, M::Right, R::RightRule},   {0xbe, M::PageUp, R::Clear},
      {0x96, M::PageUp, R::Page},      {0xbf, M::PageDown, R::Clear},    {0x97, M::PageDown, R::Page},
      {0xaa, M::FirstRow, R::Clear},   {0x8c, M::FirstRow, R::Line},     {0xab, M::LastRow, R::Clear},
      {0x8d, M::LastRow, R::Line},     {0xb2, M::Home, R::Clear},        {0x90, M::Home, R::Page},
      {0xb3, M::End, R::Clear},        {0x91, M::End, R::Page},          {0xad, M::LastShown, R::Clear},
      {0x8f, M::LastShown, R::RightRule}, {0xac, M::FirstShown, R::Clear}, {0x1b, M::Close, R::Keep},
      {0xa0, M::Close, R::Keep},       {0xb4, M::Close, R::Keep},        {0xa1, M::SelectAll, R::Keep},
      {0xa7, M::Tab, R::Keep},         {0xae, M::BackTab, R::Keep},      {0xba, M::CaretHome, R::Keep},
      {0xbb, M::CaretEnd, R::Keep},    {0xb5, M::DoubleClick, R::Keep},  {0x0d, M::Enter, R::Clear},
      {0x98, M::None, R::Keep},        {0x41, M::None, R::Keep},         {0xa3, M::None, R::Keep},
  };
  for (const CASE& t : cases) {
    // The second argument is the Enter switch; with it off, 0x0d stays a move of its own, as the
    // table expects.
    MOVEKEYACTION a = MoveKeyFor(t.code, 0);
    EXPECT_EQ(a.move, t.move) << std::hex << t.code;
    EXPECT_EQ(a.rule, t.rule) << std::hex << t.code;
  }
  EXPECT_EQ(MoveKeyFor(0x0d, 1).move, M::LineDown);  // the Enter switch makes Enter move down
}

}  // namespace
