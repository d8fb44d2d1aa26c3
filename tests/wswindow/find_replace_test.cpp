// Find and replace over a small sheet, driven through the FIND dialog as a
// user presses its buttons: the search order, case, link cells, stale hits,
// bounded bulk replacement with its undo step, and "Replace Cells with".
#include "wswindow/find_replace.h"

#include "platform/automation_dialogs.h"
#include "ui/message_boxes.h"
#include "ui/system_settings.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

// The scan goes on behind each replaced piece, so matches never overlap and inserted text is not
// looked at: "aaaa" with "aa" to "b" gives two matches and "bb". An empty search text, or one
// longer than the cell's text, leaves the text as it was, and an empty replacement deletes the
// match.
TEST(ReplaceText, EveryOccurrenceOnceAndNeverTheInsertedText) {
  struct {
    const char* text;
    const char* search;
    const char* replacement;
    int matchCase;
    const char* result;
  } cases[] = {
      {"aXa", "a", "aa", 1, "aaXaa"},  // holds the search text: not searched again
      {"Apple apple", "apple", "pear", 0, "pear pear"},
      {"Apple apple", "apple", "pear", 1, "Apple pear"},
      {"aaaa", "aa", "b", 1, "bb"},
      {"abc", "", "x", 0, "abc"},
      {"abc", "abcd", "x", 0, "abc"},
      {"abc", "c", "", 0, "ab"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, ReplaceAllOccurrences(c.text, c.search, c.replacement, c.matchCase)) << c.text;
  // Positions count from 0: index 4 of "Red Apple" is the A. At 7 only "le" is left, too short for
  // five letters, and 9 lies past the end of "Red"; both must answer 0 rather than read beyond the
  // text.
  EXPECT_EQ(1, MatchesAt("Red Apple", 4, "apple", 0));
  EXPECT_EQ(0, MatchesAt("Red Apple", 4, "apple", 1));
  EXPECT_EQ(0, MatchesAt("Red Apple", 7, "apple", 0));
  EXPECT_EQ(0, MatchesAt("Red", 9, "R", 0));
}

// SearchState() outlives a single window and dialog, so it is reset before and after each test;
// otherwise a search text, case setting or hit from one test would steer the next.
class FindReplaceTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    SearchState() = SEARCHSTATE{};
  }
  void TearDown() override {
    SearchState() = SEARCHSTATE{};
    WsWindowTest::TearDown();
  }
  // Rows and columns count from 1. Column 3 holds the row number and column 4 is empty; the
  // leading backtick makes (2,1) the link cell that searches skip and replacements spare. The undo
  // test also uses this as the expected content.
  static std::string Cell(int r, int c) {
    static const char* grid[4][2] = {{"apple", "Red Apple pie"},
                                     {"`apple", "apple link"},
                                     {"pear", "APPLE"},
                                     {"grape", "crab apple"}};
    if (c <= 2) return grid[r - 1][c - 1];
    if (c == 3) return std::to_string(r);
    return "";
  }
  WSWDW* Open() { return OpenSheet(FourColumns(), 4, Cell); }
  // Takes the column before the row, the reverse of Cell and Text.
  void SelectBlock(WSWDW* w, int c1, int r1, int c2, int r2) {
    w->StartSelection(c1, r1);
    w->ExtendSelection(c2, r2);
  }
  // Runs Find with the dialog driven by `script` (given the dialog).
  void RunFind(WSWDW* w, const char* text, const std::function<void(plat::Hwnd)>& script) {
    // The script runs while Find has its dialog open. Button 2 then closes the dialog, so a script
    // need not do it itself.
    am::OnWindowOpen("FINDModal", [&, script](plat::Hwnd d) {
      script(d);
      am::PressControl(d, 2);
    });
    w->Find(text);
    am::ClearWatchers();
  }
  std::string Text(WSWDW* w, int r, int c) {
    char buffer[64] = {};
    w->Sheet->GetCellText(buffer, r, c);
    return buffer;
  }
  // The recorded calls add up over the whole test, so callers compare with a count taken earlier
  // instead of expecting 1.
  int NotFoundCount() {
    int n = 0;
    for (const auto& call : services.Calls)
      if (call.what == "inform" && call.text == "Not Found") ++n;
    return n;
  }
};

TEST_F(FindReplaceTest, HitsComeRowByRowInTheDirectionAndSkipLinks) {
  using HITS = std::vector<std::pair<int, int>>;
  struct {
    const char* what;
    int matchCase;
    int button;
    HITS hits;
  } cases[] = {
      {"forward, ignoring case", 0, 1, {{1, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {"forward, matching case", 1, 1, {{1, 1}, {2, 2}, {4, 2}}},
      // Backwards from the last row: the search begins in the row above,
      // from its last column.
      {"backward from the last row", 0, 11, {{3, 2}, {2, 2}, {1, 2}, {1, 1}}},
  };
  for (const auto& c : cases) {
    WSWDW* w = Open();
    ASSERT_NE(w, nullptr);
    SearchState().matchCase = c.matchCase;
    // The backward case needs its start in the last row. Its own match "crab apple" at (4,2) is
    // therefore missing from the expected hits.
    if (c.button == 11) w->GoToCell(4, 2);
    SelectBlock(w, 1, 1, 2, 4);
    HITS seen;
    int failures = NotFoundCount();
    RunFind(w, "apple", [&](plat::Hwnd d) {
      // One press more than there are hits: the extra one must run off the range and cause the
      // single "Not Found" counted below. Its cursor position is not recorded.
      for (size_t i = 0; i < c.hits.size() + 1; ++i) {
        am::PressControl(d, c.button);
        if (i < c.hits.size()) seen.push_back({w->Sheet->CurrentRow, w->Sheet->CurrentColumn});
      }
    });
    EXPECT_EQ(c.hits, seen) << c.what;
    EXPECT_EQ(failures + 1, NotFoundCount()) << c.what << ": the end of the range says so";
    EXPECT_FALSE(w->selection.selecting) << "the dialog's end clears the range";
    // The released sheet also leaves the fixture's list, so the next case starts with a fresh
    // sheet and no stale pointer stays behind.
    Release(w->Sheet);
    sheets.clear();
  }
}

TEST_F(FindReplaceTest, ReplaceThisActsOnlyOnThisWindowsCurrentHit) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  SelectBlock(w, 1, 1, 2, 4);
  RunFind(w, "", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "apple");
    am::SetControlText(d, 4, "plum");
    // No hit yet: the first press searches, and changes nothing.
    am::PressControl(d, 9);
    EXPECT_EQ("apple", Text(w, 1, 1));
    EXPECT_EQ(1, w->Sheet->CurrentRow);
    EXPECT_EQ(1, w->Sheet->CurrentColumn);
    // Now the hit is (1,1): replaced, and the next hit found.
    am::PressControl(d, 9);
    EXPECT_EQ("plum", Text(w, 1, 1));
    EXPECT_EQ(2, w->Sheet->CurrentColumn);
    // An edited search text makes the hit stale: nothing is spliced, the
    // press searches.
    am::SetControlText(d, 3, "Red");
    am::PressControl(d, 9);
    EXPECT_EQ("Red Apple pie", Text(w, 1, 2));
    EXPECT_EQ(2, w->Sheet->CurrentColumn);
    // In the middle of a cell the text around the match stays.
    am::SetControlText(d, 3, "Apple");
    am::SetControlText(d, 4, "Crab");
    // Cursor and recorded hit are set apart by hand, so button 1 has to find the match anew before
    // button 9 may replace it. Only the five letters of "Apple" go; "Red " and " pie" stay.
    w->Sheet->CurrentColumn = 2;
    SearchState().hitColumn = 1;
    am::PressControl(d, 1);
    am::PressControl(d, 9);
    EXPECT_EQ("Red Crab pie", Text(w, 1, 2));
    // A hit moved away from (another window's, or the cursor moved).
    w->GoToCell(3, 1);
    // The state names (1,2) while the cursor stands on (3,1). The replacement must compare the two
    // and leave "pear" alone.
    SearchState().hitRow = 1;
    SearchState().hitColumn = 2;
    w->ReplaceCurrentMatch();
    EXPECT_EQ("pear", Text(w, 3, 1));
  });
  EXPECT_EQ("Red Crab pie", Text(w, 1, 2));
  EXPECT_EQ("`apple", Text(w, 2, 1));
}

TEST_F(FindReplaceTest, ReplaceAllIsBoundedSparesLinksAndUndoesInOneStep) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  SelectBlock(w, 1, 1, 2, 4);
  const int stepsBefore = w->UndoCount();
  RunFind(w, "", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "apple");
    // The replacement contains the search text, so a loop that searched its own output would never
    // finish or would add more exclamation marks.
    am::SetControlText(d, 4, "apple!");
    am::PressControl(d, 10);
  });
  EXPECT_EQ("apple!", Text(w, 1, 1));
  EXPECT_EQ("Red apple! pie", Text(w, 1, 2));
  EXPECT_EQ("`apple", Text(w, 2, 1)) << "links are never changed";
  EXPECT_EQ("apple! link", Text(w, 2, 2));
  EXPECT_EQ("apple!", Text(w, 3, 2));
  EXPECT_EQ("pear", Text(w, 3, 1));
  // Five cells change, yet they count as one undo step, and a single Undo must bring back the
  // whole block.
  EXPECT_EQ(stepsBefore + 1, w->UndoCount());
  w->Undo();
  am::PumpPending();
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(Cell(r, c), Text(w, r, c)) << r << "," << c;
}

TEST_F(FindReplaceTest, FindWithoutSelectionSearchesTheCurrentColumnFromTheCurrentRow) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  w->GoToCell(2, 2);
  std::string stored;
  am::OnWindowOpen("FINDModal", [&](plat::Hwnd d) {
    const SEARCHSTATE& st = SearchState();
    // With nothing selected the range is the current column over all four rows; hitRow, not
    // firstRow, carries the starting row 2.
    EXPECT_EQ(2, st.firstColumn);
    EXPECT_EQ(2, st.lastColumn);
    EXPECT_EQ(1, st.firstRow);
    EXPECT_EQ(4, st.lastRow);
    EXPECT_EQ(2, st.hitRow);
    EXPECT_FALSE(am::GetControl(d, 12).visible) << "SELECT is the resource picker's";
    // Sixty characters are typed to show that the stored search text is cut to 39.
    am::SetControlText(d, 3, std::string(60, 'q'));
    stored = st.searchText;
    am::SetControlText(d, 3, "apple");
    am::PressControl(d, 1);
    am::PressControl(d, 2);
  });
  KeyWith('F', {plat::kVkControl});
  am::ClearWatchers();
  EXPECT_EQ(std::string(39, 'q'), stored);
  EXPECT_EQ(2, w->Sheet->CurrentRow) << "the start cell itself is looked at first";
  // Ctrl+G goes on from the current row with the settings kept.
  KeyWith('G', {plat::kVkControl});
  // From row 2 the repeats reach "APPLE" in row 3, as case is ignored here, then "crab apple" in
  // row 4. The third finds nothing further, leaves the cursor there and reports once.
  EXPECT_EQ(3, w->Sheet->CurrentRow);
  KeyWith('G', {plat::kVkControl});
  EXPECT_EQ(4, w->Sheet->CurrentRow);
  const int failures = NotFoundCount();
  KeyWith('G', {plat::kVkControl});
  EXPECT_EQ(4, w->Sheet->CurrentRow);
  EXPECT_EQ(failures + 1, NotFoundCount());
}

TEST_F(FindReplaceTest, ReplaceCellsWithWritesTheSelectionButNotLinksAndCancelWritesNothing) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  SelectBlock(w, 1, 1, 1, 3);
  am::OnWindowOpen("ReplaceCellContents", [](plat::Hwnd d) { am::PressControl(d, 2); });
  w->ReplaceCellsWith();
  EXPECT_EQ("apple", Text(w, 1, 1));
  // Selected again so that the second run does not depend on what the cancelled one left of the
  // selection.
  SelectBlock(w, 1, 1, 1, 3);
  am::OnWindowOpen("ReplaceCellContents", [](plat::Hwnd d) {
    am::SetControlText(d, 5, "Z");
    am::PressControl(d, 1);
  });
  w->ReplaceCellsWith();
  EXPECT_EQ("Z", Text(w, 1, 1));
  EXPECT_EQ("`apple", Text(w, 2, 1));
  EXPECT_EQ("Z", Text(w, 3, 1));
  // Row 4 and column 2 border the selected block, so these two checks catch a write that goes one
  // cell too far.
  EXPECT_EQ("grape", Text(w, 4, 1));
  EXPECT_EQ("Red Apple pie", Text(w, 1, 2));
}

// The engine's messages in real boxes, as the program shows them.
class BOXSERVICES : public WINDOWSERVICES {
 public:
  void Inform(const std::string& text) override { ShowInformation(text.c_str()); }
};

TEST_F(FindReplaceTest, NotFoundBoxAnswersWhileTheDialogIsOpen) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  BOXSERVICES boxes;
  SetWsServices(&boxes);
  std::string shown;
  RunFind(w, "", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "no such text");
    // The message box opens inside the button press below, which cannot return until the box is
    // closed. The idle hook runs during that wait, reads the text and presses OK.
    am::SetIdleHook([&] {
      if (plat::Hwnd box = am::FindDialog("InformationModal")) {
        shown = am::GetControl(box, 2).text;
        am::PressControl(box, 1);
      }
      return true;
    });
    am::PressControl(d, 1);
    // The hook refers to local variables and must be gone before they are.
    am::SetIdleHook(nullptr);
  });
  // The fixture's services go back in before the local boxes object is destroyed, so no pointer to
  // it remains in use.
  SetWsServices(&services);
  EXPECT_EQ("Not Found", shown);
  EXPECT_EQ(1, w->Sheet->CurrentRow);
}

}  // namespace
