// The vetting-sheet window's button bar: its geometry from a column layout
// as a table, hidden subcontractors, and the caption texts.
#include "vetting/vswdw.h"

#include <gtest/gtest.h>

using vetting::VSBARITEM;

namespace {

// The layout of a vetting sheet of 41 columns of widths w[c], none hidden.
COLUMNLAYOUT Layout(const std::vector<int>& widths, const std::vector<int>& hidden = {}) {
  PARMS p = PARMS();
  int start = 1;
  const int n = static_cast<int>(widths.size());
  for (int c = 1; c <= n; ++c) {
    p.start[c] = static_cast<int16_t>(start);
    p.width[c] = static_cast<int16_t>(widths[static_cast<size_t>(c - 1)]);
    start += widths[static_cast<size_t>(c - 1)];
  }
  p.start[n + 1] = static_cast<int16_t>(start);
  p.count = static_cast<int16_t>(n + 1);
  for (int c : hidden) p.hide[c] = 1;
  COLUMNLAYOUT l;
  BuildColumnLayout(p, {}, l);
  return l;
}

const VSBARITEM* Find(const std::vector<VSBARITEM>& items, int id, const std::string& text = "") {
  for (const VSBARITEM& it : items)
    if (it.id == id && (text.empty() || it.text == text)) return &it;
  return nullptr;
}

}  // namespace

TEST(VsButtonBar, ButtonsAndCaptionsStandOverTheirColumns) {
  // Columns 1..9 of width 10, accepted rate and cost 12, subby triples of
  // rate 10, amount 12 and tag 6 (28 characters a subby).
  std::vector<int> widths(9, 10);
  widths.push_back(12);
  widths.push_back(12);
  for (int n = 0; n < 10; ++n) widths.insert(widths.end(), {10, 12, 6});
  COLUMNLAYOUT l = Layout(widths);
  ASSERT_GT(l.count, 40);
  vetting::VSBARINPUT in;
  in.layout = &l;
  in.charWidth = 7;
  in.firstColumn = 1;
  in.rateColumn = 8;
  in.costColumn = 9;
  in.acceptedRate = 10;
  in.acceptedCost = 11;
  in.rate1 = 12;
  in.subbyWidthChars = 28;
  in.hidden.assign(11, 0);
  in.names.assign(11, "");
  in.captions.assign(11, "");
  in.names[1] = "Sparks";
  in.captions[1] = "Disc=5.00 :: Adj Quote=9,500";
  in.names[2] = "Volts";  // no caption: details unreadable
  std::vector<int> removed;
  std::vector<VSBARITEM> items = vetting::VsButtonBar(in, &removed);
  EXPECT_TRUE(removed.empty());

  struct Case {
    int id;
    const char* text;
    int left, top, right, bottom;
  } cases[] = {
      // Subby 1 starts at character 1 + 9 x 10 + 2 x 12 = 115: (114 x 7 + 1).
      {200, "Sparks", 799, 21, 799 + 194, 41},
      // Its caption ends where subby 2 starts, at character 143.
      {0, "Disc=5.00 :: Adj Quote=9,500", 799, 41, 142 * 7 - 1, 59},
      {201, "Volts", 142 * 7 + 1, 21, 142 * 7 + 1 + 194, 41},
      {209, "", (114 + 9 * 28) * 7 + 1, 21, (114 + 9 * 28) * 7 + 1 + 194, 41},
      {199, "Select Vetting Sheet", 20, 0, 340, 20},
      {197, "<<", 0, 0, 20, 20},
      {198, ">>", 340, 0, 360, 20},
      {400, "T/Acc", 360, 0, 400, 20},
      {405, "T/NAcc", 560, 0, 600, 20},
      // ESTIMATED from RATE (column 8, character 71) to the end of COST.
      {0, "ESTIMATED", 70 * 7 + 1, 41, 90 * 7 - 1, 59},
      {0, "ACCEPTED", 90 * 7 + 1, 41, 114 * 7 - 1, 59},
  };
  for (const Case& c : cases) {
    const VSBARITEM* it = Find(items, c.id, c.id == 0 ? c.text : "");
    ASSERT_NE(it, nullptr) << c.id << " " << c.text;
    EXPECT_EQ(it->text, c.text) << c.id;
    EXPECT_EQ(it->left, c.left) << c.id << " " << c.text;
    EXPECT_EQ(it->top, c.top) << c.id << " " << c.text;
    EXPECT_EQ(it->right, c.right) << c.id << " " << c.text;
    EXPECT_EQ(it->bottom, c.bottom) << c.id << " " << c.text;
  }
  EXPECT_EQ(Find(items, 0, "Volts"), nullptr);
  EXPECT_EQ(Find(items, 400)->tooltip, "Tag as Accepted");

  // Scrolled to column 12: everything moves left by the columns before it.
  in.firstColumn = 12;
  items = vetting::VsButtonBar(in, nullptr);
  EXPECT_EQ(Find(items, 200)->left, 1);
  EXPECT_EQ(Find(items, 0, "ESTIMATED")->left, (70 - 114) * 7 + 1);
}

TEST(VsButtonBar, AHiddenColumnTakesItsSubbysButtonAway) {
  std::vector<int> widths(41, 8);
  std::vector<int> hiddenColumns = {12 + 3 * 3 + 2};  // subby 4's tag column
  COLUMNLAYOUT l = Layout(widths, hiddenColumns);
  vetting::VSBARINPUT in;
  in.layout = &l;
  in.rate1 = 12;
  in.subbyWidthChars = 24;
  in.hidden.assign(11, 0);
  in.hidden[4] = 1;
  std::vector<int> removed;
  std::vector<VSBARITEM> items = vetting::VsButtonBar(in, &removed);
  EXPECT_EQ(removed, (std::vector<int>{203}));
  EXPECT_EQ(Find(items, 203), nullptr);
  EXPECT_NE(Find(items, 204), nullptr);
}

TEST(VsButtonBar, CaptionShowsTheDiscountAndTheRoundedQuote) {
  struct Case {
    double discount, discounted;
    const char* text;
  } cases[] = {
      {5, 9500, "Disc=5.00 :: Adj Quote=9,500"},
      {0, 1234567.6, "Disc=0.00 :: Adj Quote=1,234,568"},
      {12.345, 0, "Disc=12.35 :: Adj Quote="},  // a figure of 0 shows empty
      {-2.5, 1025.4, "Disc=-2.50 :: Adj Quote=1,025"},
  };
  for (const Case& c : cases) EXPECT_EQ(vetting::SubbyCaption(c.discount, c.discounted), c.text);
}
