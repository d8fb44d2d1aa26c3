// The single-line edit's rules: limit, selection, replacement, movement.
#include <gtest/gtest.h>

#include "platform/edit_model.h"

namespace plat {
namespace {

TEST(ToolkitEditModel, TypingReplacesTheSelectionAndRespectsTheLimit) {
  EditModel e;
  e.SetLimit(5);
  e.SetText("abc");
  e.SelectAll();
  EXPECT_TRUE(e.TypeChar('x'));
  EXPECT_EQ(e.Text(), "x");
  for (char c : std::string("12345")) e.TypeChar(c);
  EXPECT_EQ(e.Text(), "x1234");
  EXPECT_TRUE(e.limitHit);
  EXPECT_FALSE(e.TypeChar('9'));
  // A replacement longer than the room left is cut to fit.
  e.SetSel(1, 3);
  EXPECT_TRUE(e.ReplaceSel("ABCDEF"));
  EXPECT_EQ(e.Text(), "xAB34");
  EXPECT_EQ(e.Caret(), 3);
  // SetText cuts to the limit too.
  e.SetText("0123456789");
  EXPECT_EQ(e.Text(), "01234");
}

TEST(ToolkitEditModel, SelectionRangesAreClampedToTheText) {
  EditModel e;
  e.SetText("hello");
  struct Row { int start, end, selStart, selEnd; };
  const Row rows[] = {
      {0, -1, 0, 5},            // the whole text
      {0, 100, 0, 5},           // an end beyond the text
      {0, 3 * 65536 + 65535, 0, 5},
      {2, 2, 2, 2},             // a caret only
      {4, 1, 1, 4},             // reversed
      {9, 9, 5, 5},
  };
  for (const Row& r : rows) {
    e.SetSel(r.start, r.end);
    EXPECT_EQ(e.SelStart(), r.selStart) << r.start << "," << r.end;
    EXPECT_EQ(e.SelEnd(), r.selEnd) << r.start << "," << r.end;
  }
  e.SetSel(1, 4);
  e.SetSel(-1, 0);  // removes the selection, keeps the caret
  EXPECT_FALSE(e.HasSelection());
  EXPECT_EQ(e.Caret(), 4);
}

TEST(ToolkitEditModel, DeletionAndMovement) {
  EditModel e;
  e.SetText("abcdef");
  e.End(false);
  EXPECT_TRUE(e.Backspace());
  EXPECT_EQ(e.Text(), "abcde");
  e.Home(false);
  EXPECT_FALSE(e.Backspace());
  EXPECT_TRUE(e.Delete());
  EXPECT_EQ(e.Text(), "bcde");
  e.Right(false);
  e.Right(true);
  e.Right(true);
  EXPECT_EQ(e.SelectedText(), "cd");
  e.Left(false);  // collapses to the start of the selection
  EXPECT_EQ(e.Caret(), 1);
  e.End(true);
  EXPECT_EQ(e.SelectedText(), "cde");
  EXPECT_TRUE(e.Delete());
  EXPECT_EQ(e.Text(), "b");
  e.SetReadOnly(true);
  EXPECT_FALSE(e.TypeChar('z'));
  EXPECT_FALSE(e.Backspace());
  EXPECT_EQ(e.Text(), "b");
}

}  // namespace
}  // namespace plat
