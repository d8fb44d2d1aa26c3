// Cutting a wide column report into bands: keys on every band, groups kept
// whole, column order kept, and what cannot be printed named.
#include "print/column_bands.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using BANDS = std::vector<std::vector<int>>;

// Builds a key column, with 1 in the second field and group 0. Group 0 marks a column that stands
// alone, which is also Col's default; columns that share another number, such as the three of
// group 1 below, are kept in one band where the line allows it.
BANDCOLUMN Key(int w) { return BANDCOLUMN{w, 1, 0}; }
BANDCOLUMN Col(int w, int group = 0) { return BANDCOLUMN{w, 0, group}; }

// Bands hold column indexes and Widest is the largest band sum. With keys of 6 and 30 and a line
// of 80, two columns of 20 give 76 and a third would give 96, so column 4 starts a second band
// behind the same keys.
TEST(ColumnBands, SplitsAsATable) {
  const struct CASE {
    const char* what;
    std::vector<BANDCOLUMN> columns;
    int line;
    BANDS bands;
    std::vector<int> unprinted;
    int widest;
  } kCases[] = {
      {"fits: one band of everything", {Key(10), Col(20), Col(30)}, 60, {{0, 1, 2}}, {}, 60},
      {"no line known: one band", {Key(10), Col(200)}, 0, {{0, 1}}, {}, 210},
      {"keys head every band", {Key(6), Key(30), Col(20), Col(20), Col(20)}, 80, {{0, 1, 2, 3}, {0, 1, 4}}, {}, 76},
      {"a group stays whole",
       {Key(10), Col(8, 1), Col(12, 1), Col(6, 1), Col(8, 2), Col(12, 2), Col(6, 2)},
       50,
       {{0, 1, 2, 3}, {0, 4, 5, 6}},
       {},
       36},
      {"keys keep their place among the columns", {Col(5), Key(10), Col(30), Col(30)}, 50, {{0, 1, 2}, {1, 3}}, {}, 45},
      {"keys that leave no room print once", {Key(40), Col(30), Col(30)}, 60, {{0}, {1, 2}}, {}, 60},
      {"a group wider than the line falls apart", {Key(10), Col(30, 3), Col(30, 3)}, 45, {{0, 1}, {0, 2}}, {}, 40},
      {"a column wider than the line is named, not printed",
       {Key(10), Col(20), Col(90), Col(20)},
       50,
       {{0, 1, 3}},
       {2},
       50},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.what);
    const COLUMNBANDS out = SplitIntoBands(c.columns, c.line);
    EXPECT_EQ(out.Bands, c.bands);
    EXPECT_EQ(out.Unprinted, c.unprinted);
    EXPECT_EQ(out.Widest, c.widest);
    for (const auto& band : out.Bands) {
      int sum = 0;
      for (int i : band) sum += c.columns[static_cast<size_t>(i)].width;
      // A line of 0 sets no limit, as in the case whose one band is 210 wide, so sums are held
      // against the line only when there are several bands.
      if (c.line > 0 && out.Bands.size() > 1) {
        EXPECT_LE(sum, c.line);
      }
    }
  }
}

}  // namespace
