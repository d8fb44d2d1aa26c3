// Block editing through the clip file: cut and paste of whole rows (with
// their workups), overwriting pastes, clearing, and a cut whose clip file
// cannot be written, which must delete nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "clip_fixture.h"
#include "platform/files.h"

using namespace cliptest;

namespace {

// Used as a switch, whatever its name suggests: any nonzero value arms FailClipOpen, and TearDown
// puts it back to 0.
int gFailOpensOf = 0;
// Returns true only for an open whose path contains the clip file's name, whatever folder comes
// before it. Opens of the sheet's own files and all other operations get false, so the sheet stays
// usable while the hook is set.
bool FailClipOpen(plat::FileOp op, std::string_view path) {
  return gFailOpensOf && op == plat::FileOp::kOpen && path.find("clipfile.qmx") != std::string_view::npos;
}

class BlockTest : public ClipTest {
 protected:
  // The hook goes first, so the base class's own cleanup runs without it.
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    gFailOpensOf = 0;
    ClipTest::TearDown();
  }
  // Reads column 1 of the sheet's own rows; workup rows show up in Dump instead. It walks the
  // cursor to the last row, so a test must call GotoRow again before it pastes.
  std::vector<std::string> Refs(WS& ws) {
    std::vector<std::string> out;
    for (int r = 1; r <= ws.Rows; r++) {
      ws.GotoRow(r);
      out.push_back(storetest::Cell(ws, 1));
    }
    return out;
  }
};

TEST_F(BlockTest, CutWholeRowsThenPasteInsertsThemWithTheirWorkups) {
  auto ws = Filled("S", {{"r1"}, {"r2", "two"}, {"r3"}, {"r4"}});
  AddWorkup(*ws, 2, 3, {{"a", "1"}, {"b", "2"}});
  FAKEWINDOW window;
  ws->Window = &window;
  // The arguments are first and last column, then first and last row: here every column of rows 2
  // and 3.
  window.Select(1, 5, 2, 3);
  std::vector<std::string> cutRows;
  {
    auto dump = Dump(*ws);
    // Taken before the cut, to compare with the same four entries after the paste.
    cutRows.assign(dump.begin() + 1, dump.begin() + 5);  // r2, its two workup rows, r3
  }
  ws->Cut();
  EXPECT_EQ(1, ClipWholeRows);
  EXPECT_EQ((std::vector<std::string>{"r1", "r4"}), Refs(*ws));
  EXPECT_EQ(std::vector<int>{1}, clip.UndoKinds);
  EXPECT_EQ("<Cut>", window.trace.at(0));

  // Whole rows pasted at column 1 without a selection go in before the row.
  ws->GotoRow(2);
  // A column other than 1, so that the check after the paste can show that the cursor's column is
  // kept.
  ws->CurrentColumn = 3;
  ASSERT_EQ(1, ws->Paste(kClipFileName, 1, 0));
  EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3", "r4"}), Refs(*ws));
  // Counts the two sheet rows, not the four lines they take up in the dump.
  EXPECT_EQ(2, clip.UndoRows);
  auto dump = Dump(*ws);
  EXPECT_EQ(cutRows, std::vector<std::string>(dump.begin() + 1, dump.begin() + 5));
  EXPECT_EQ(3, ws->CurrentColumn);
  // The window is declared after the sheet and so is destroyed before it; the sheet must not keep
  // a pointer to it.
  ws->Window = nullptr;
  ws->Close();
  EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();
}

TEST_F(BlockTest, WholeRowsPastedOverAWholeRowSelectionTakeItsPlace) {
  struct CASE {
    // Rows 1 and 2 are copied over rows first to last, so the sheet ends with 6 - (last - first +
    // 1) + 2 rows: 5 for 3-5, 7 for 3-3, 6 for 5-6.
    int first, last;
    std::vector<std::string> refs;
  } cases[] = {
      {3, 5, {"r1", "r2", "r1", "r2", "r6"}},        // three rows replaced by two
      {3, 3, {"r1", "r2", "r1", "r2", "r4", "r5", "r6"}},  // one row by two
      {5, 6, {"r1", "r2", "r3", "r4", "r1", "r2"}},  // the last rows
  };
  for (const CASE& c : cases) {
    auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}});
    FAKEWINDOW window;
    ws->Window = &window;
    window.Select(1, ws->Parms.Columns(), 1, 2);
    ws->Copy();
    ASSERT_EQ(1, ClipWholeRows);
    window.Select(1, ws->Parms.Columns(), c.first, c.last);
    ws->GotoRow(c.first);
    ws->CurrentColumn = 1;
    ASSERT_EQ(1, ws->Paste(kClipFileName, 1, 0));
    EXPECT_EQ(c.refs, Refs(*ws)) << c.first << "-" << c.last;
    ws->Window = nullptr;
    ws->Close();
    EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();
    // Each case fills "S" anew, so the file of this one has to go first.
    ws->DeleteDataFile();
  }
}

TEST_F(BlockTest, CellsPasteOverTheRowsAtTheCursor) {
  auto ws = Filled("S", {{"r1", "a"}, {"r2", "b"}, {"r3", "c"}});
  FAKEWINDOW window;
  ws->Window = &window;
  window.Select(2, 2, 1, 2);
  ws->Copy();
  EXPECT_EQ(0, ClipWholeRows);
  EXPECT_EQ(1, window.has);  // a selection made by the user stays
  // Without a selection the paste goes to the cursor, set next to row 2, column 2.
  window.has = 0;
  ws->GotoRow(2);
  ws->CurrentColumn = 2;
  ASSERT_EQ(1, ws->Paste(kClipFileName, 0, 0));
  EXPECT_EQ(3, ws->Rows);
  std::vector<std::string> b;
  for (int r = 1; r <= 3; r++) {
    ws->GotoRow(r);
    b.push_back(storetest::Cell(*ws, 2));
  }
  // The copied "a" and "b" land in rows 2 and 3, replacing "b" and "c"; row 1 keeps its "a".
  EXPECT_EQ((std::vector<std::string>{"a", "a", "b"}), b);

  // Shift makes the same paste insert.
  clip.Shift = 1;
  ws->GotoRow(1);
  ASSERT_EQ(1, ws->Paste(kClipFileName, 0, 0));
  // The clip file still holds two rows, so 3 + 2.
  EXPECT_EQ(5, ws->Rows);
  ws->Window = nullptr;
  ws->Close();
}

TEST_F(BlockTest, PasteOfAFolderFails) {
  auto ws = Filled("S", {{"r1", "a"}});
  std::filesystem::create_directories(dir + "folder");
  // Drops earlier messages, so that the comparison below sees the paste's own.
  services.Clear();
  EXPECT_EQ(0, ws->Paste((dir + "folder").c_str(), 0, 0));
  EXPECT_EQ(std::vector<std::string>{"'" + dir + "folder' is a folder,Nothing was pasted"}, services.Texts("error"));
  EXPECT_EQ(1, ws->Rows);
  ws->Close();
}

TEST_F(BlockTest, ClearAndDeleteOfAPartialBlockEmptyCellsOnly) {
  auto ws = Filled("S", {{"r1", "a", "1"}, {"r2", "b", "2"}});
  FAKEWINDOW window;
  ws->Window = &window;
  window.Select(2, 3, 1, 2);
  ws->ClearSelectedCells();
  EXPECT_EQ(std::vector<int>{4}, clip.UndoKinds);
  // Column 1 lies outside the selected columns 2 to 3 and keeps its texts.
  EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), Refs(*ws));
  for (int r = 1; r <= 2; r++) {
    ws->GotoRow(r);
    EXPECT_EQ("", storetest::Cell(*ws, 2));
    EXPECT_EQ("", storetest::Cell(*ws, 3));
  }
  // This selection spans all the columns, so DeleteSelection takes the row out instead of emptying
  // its cells.
  window.Select(1, 5, 1, 1);
  ws->DeleteSelection();
  EXPECT_EQ(std::vector<std::string>{"r2"}, Refs(*ws));
  ws->Window = nullptr;
  ws->Close();
}

TEST_F(BlockTest, CutKeepsTheRowsWhenTheClipFileCannotBeWritten) {
  auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}});
  FAKEWINDOW window;
  ws->Window = &window;
  window.Select(1, 5, 1, 2);
  plat::SetFileFaultHook(FailClipOpen);
  // The hook fails nothing until this is set as well.
  gFailOpensOf = 1;
  services.Clear();
  ws->Cut();
  // The rows survive only if Cut gives up its delete once the clip file fails to open.
  EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3"}), Refs(*ws));
  EXPECT_EQ(1u, services.Texts("error").size());
  ws->Window = nullptr;
  ws->Close();
  EXPECT_TRUE(Check("S").Ok());
}

TEST_F(BlockTest, NothingOnAReadOnlySheetOrWithoutASource) {
  auto ws = Filled("S", {{"r1"}});
  FAKEWINDOW window;
  ws->Window = &window;
  // Set only after Filled has written its row.
  ws->ReadOnly = 1;
  window.Select(1, 5, 1, 1);
  ws->Cut();
  ws->DeleteSelection();
  EXPECT_EQ(0, ws->Paste(kClipFileName, 1, 0));
  // Lifted so that the last paste fails for its absent file and not for the read-only sheet.
  ws->ReadOnly = 0;
  EXPECT_EQ(std::vector<std::string>{"r1"}, Refs(*ws));
  services.Clear();
  window.has = 0;
  EXPECT_EQ(0, ws->Paste("absent.qmx", 1, 0));
  EXPECT_EQ(std::vector<std::string>{"This clipfile is unavailable"}, services.Texts("error"));
  ws->Window = nullptr;
  ws->Close();
}

}  // namespace
