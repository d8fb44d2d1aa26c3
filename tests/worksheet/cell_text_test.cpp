// Link forms of cell texts: which texts are links of which kind, and the two
// schedule keys, which read overlapping characters of one link.
#include <gtest/gtest.h>

#include "worksheet/cell_text.h"

namespace {

TEST(CellText, LinkFormsAndTheirNumbers) {
  struct CASE {
    const char* text;
    bool link, chain, schedule, dataFile;
    int record, useKey, sheetKey;
  } cases[] = {
      {"", false, false, false, false, 0, 0, 0},
      {"12", false, false, false, false, 0, 0, 0},
      {"`", true, false, false, false, 0, 0, 0},
      {"`17", true, true, false, false, 17, 0, 0},
      {"`17x", true, true, false, false, 17, 0, 0},
      {"`s004Walls", true, false, true, false, 0, 4, 4},
      {"`s107Roof", true, false, true, false, 0, 107, 7},  // the third character counts for use only
      {"`sX07Name", true, false, true, false, 0, 0, 7},    // a column character that is no digit
      {"`s0", true, false, true, false, 0, 0, 0},          // too short for a sheet key
      {"`lX12Data", true, false, false, true, 0, 0, 0},
      {"s004", false, false, false, false, 0, 0, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.link, cells::IsLink(c.text));
    EXPECT_EQ(c.link, cells::IsLink(std::string_view(c.text)));
    EXPECT_EQ(c.chain, cells::IsChainLink(c.text));
    EXPECT_EQ(c.schedule, cells::IsScheduleLink(c.text));
    EXPECT_EQ(c.dataFile, cells::IsDataFileLink(c.text));
    EXPECT_EQ(c.record, cells::ChainRecord(c.text));
    EXPECT_EQ(c.useKey, cells::ScheduleUseKey(c.text));
    EXPECT_EQ(c.sheetKey, cells::ScheduleSheetKey(c.text));
  }
  EXPECT_FALSE(cells::IsLink(static_cast<const char*>(nullptr)));
  EXPECT_EQ(0, cells::ScheduleSheetKey(nullptr));
  EXPECT_EQ(7, cells::ScheduleSheetKeyAfterMark("X07Name"));
  EXPECT_EQ(0, cells::ScheduleSheetKeyAfterMark("X0"));
}

TEST(CellText, BoundedByTheColumnWidth) {
  const char cell[] = "abcdef\0gh";
  EXPECT_EQ("abc", cells::Bounded(cell, 4));  // width - 1 characters
  EXPECT_EQ("abcdef", cells::Bounded(cell, 20));  // up to the NUL
  EXPECT_EQ("", cells::Bounded(cell, 1));
  EXPECT_EQ("", cells::Bounded(cell, 0));
}

}  // namespace
