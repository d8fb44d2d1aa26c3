// The worksheet window driven as a user drives it: keys through the frame's
// translation and routing, clicks and drags through the polled mouse, the
// scroll bars and the wheel; checked on what it draws and on the sheet's
// view. The strongest check runs random sequences and compares the picture
// that incremental drawing left with a fresh full repaint.
#include <cstdlib>
#include <filesystem>
#include <random>

#include "ui/system_settings.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

class WsWdwTest : public WsWindowTest {
 protected:
  // The invariants after any input: the cursor row is shown, the shown
  // rows are as many as fit, the column map rises.
  void CheckView(WSWDW* w, const std::string& step) {
    WS& s = *w->Sheet;
    if (s.Rows >= 1) {
      EXPECT_GE(s.CurrentRow, s.TopRow) << step;
      EXPECT_LE(s.CurrentRow, s.LastShownRow) << step;
    }
    EXPECT_EQ(s.LastShownRow, std::min(s.Rows, s.TopRow + w->rows - 1)) << step;
    for (int k = 2; k <= w->Layout.count; ++k) EXPECT_GT(w->Layout.map[k], w->Layout.map[k - 1]) << step;
  }
  void CheckPicture(WSWDW* w, const std::string& step) {
    auto before = Image(w);
    auto after = Repainted(w);
    std::string where;
    bool same = SameImage(*before, *after, &where);
    EXPECT_TRUE(same) << step << ": " << where;
    if (!same && getenv("WSW_DUMP")) {
      before->SavePng("/tmp/wsw_before.png");
      after->SavePng("/tmp/wsw_after.png");
    }
  }
};

TEST_F(WsWdwTest, OpensWithHeadingsCellsAndTotals) {
  WSWDW* w = OpenSheet(FourColumns(), 30, Numbered);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(am::HasText(w->hwnd, "A"));
  EXPECT_TRUE(am::HasText(w->hwnd, "B"));
  EXPECT_TRUE(am::HasText(w->hwnd, "a1"));
  EXPECT_TRUE(am::HasText(w->hwnd, "b2"));
  EXPECT_TRUE(am::HasText(w->hwnd, "465.00"));  // 1 + ... + 30 under C
  // The current cell, under the caret, still reads as its text.
  EXPECT_TRUE(am::HasText(w->hwnd, "a1"));
  if (getenv("WSW_DUMP")) Image(w)->SavePng("/tmp/wsw_open.png");
  EXPECT_EQ(w->Sheet->TopRow, 1);
  EXPECT_EQ(w->Sheet->LastShownRow, w->rows);
  EXPECT_EQ(w->textTop, 54);
  EXPECT_EQ(w->reservedLines, 1);
  CheckView(w, "open");
  CheckPicture(w, "open");
}

TEST_F(WsWdwTest, RandomInputKeepsTheIncrementalPictureAndTheView) {
  std::vector<fixture::COLUMN> hidden = {fixture::TextColumn("P", 8), fixture::TextColumn("Q", 9),
                                         fixture::TextColumn("R", 10), fixture::TextColumn("S", 11),
                                         fixture::NumberColumn("T", 12, '2', 1), fixture::TextColumn("U", 13),
                                         fixture::TextColumn("V", 14), fixture::TextColumn("W", 15)};
  hidden[2].Hide = 1;
  const std::vector<std::vector<fixture::COLUMN>> layouts = {
      FourColumns(),
      {fixture::TextColumn("NARROW", 4), fixture::TextColumn("WIDE", 40), fixture::NumberColumn("N", 10, '2', 1),
       fixture::TextColumn("X", 12), fixture::TextColumn("Y", 12), fixture::TextColumn("Z", 12)},
      hidden,
  };
  int sheetNo = 0;
  for (const auto& columns : layouts) {
    for (int rowsInSheet : {5, 60}) {
      WSWDW* w = OpenSheet(columns, rowsInSheet, Numbered, 1, 500, 360, "S" + std::to_string(sheetNo++));
      ASSERT_NE(w, nullptr);
      std::mt19937 random(333 + sheetNo);
      const unsigned keys[] = {plat::kVkUp,   plat::kVkDown, plat::kVkLeft,  plat::kVkRight, plat::kVkPrior,
                               plat::kVkNext, plat::kVkHome, plat::kVkEnd,   plat::kVkTab,   plat::kVkReturn};
      for (int step = 0; step < 80; ++step) {
        int what = random() % 12;
        std::string name;
        if (what == 10) {
          // The Window menu's freeze item, and the horizontal bar's arrows.
          w->menuObject->DoWindowMenu(4);
          am::PumpPending();
          name = "freeze";
        } else if (what == 11) {
          plat::SendMessage(w->hwnd, plat::kWmHScroll, random() % 2 ? plat::kSbLineRight : plat::kSbLineLeft, 0);
          am::PumpPending();
          name = "column scroll";
        } else if (what == 9) {
          // A drag from one shown cell to another, the mouse polled meanwhile.
          auto shownCell = [&]() {
            int row = w->Sheet->TopRow + static_cast<int>(random() % std::max(1, w->Sheet->LastShownRow - w->Sheet->TopRow + 1));
            int first = w->VisibleIndexOfColumn(w->Sheet->FirstColumn);
            int k = first + static_cast<int>(random() % std::max(1, w->VisibleIndexOfColumn(w->LastShownColumn) - first + 1));
            plat::Point p = CellPoint(w, row, w->Layout.map[k]);
            return At(w, p.x, p.y);
          };
          plat::Point from = shownCell(), to = shownCell();
          am::ScriptPolls({{15, true, to, -1}, {15, false, {}, 0}});
          am::ButtonDown(from);
          am::PumpPending();
          am::ButtonUp(to);
          am::PumpPending();
          name = "drag";
        } else if (what < 6) {
          unsigned vk = keys[random() % (sizeof keys / sizeof keys[0])];
          // Ctrl with the page keys closes the window or opens a workup.
          bool page = vk == plat::kVkPrior || vk == plat::kVkNext;
          if (random() % 4 == 0) KeyWith(vk, {plat::kVkShift});
          else if (random() % 5 == 0 && !page) KeyWith(vk, {plat::kVkControl});
          else Key(vk);
          name = "key " + std::to_string(vk);
        } else if (what < 8) {
          am::Wheel(At(w, 50, w->textTop + 20), random() % 2 ? 1 : -1);
          am::PumpPending();
          name = "wheel";
        } else {
          int row = w->Sheet->TopRow + static_cast<int>(random() % std::max(1, w->Sheet->LastShownRow - w->Sheet->TopRow + 1));
          int k = 1 + static_cast<int>(random() % std::max(1, w->VisibleIndexOfColumn(w->LastShownColumn) -
                                                                   w->VisibleIndexOfColumn(w->Sheet->FirstColumn) + 1));
          int column = w->Layout.map[w->VisibleIndexOfColumn(w->Sheet->FirstColumn) + k - 1];
          Click(w, CellPoint(w, row, column));
          name = "click";
        }
        name += " at step " + std::to_string(step);
        CheckView(w, name);
        if (w->FrozenFrom) {
          EXPECT_EQ(w->Layout.map[1], w->FrozenFrom) << name;
          for (int c = 1; c <= w->LastColumn(); ++c) EXPECT_EQ(w->Sheet->Parms.hide[c], c == 3 && columns.size() == 8) << name;
        }
        if (step % 6 == 5) CheckPicture(w, name);
      }
      CheckPicture(w, "end");
    }
  }
}

TEST_F(WsWdwTest, DownAtTheLastRowAppendsUnlessReadOnlyOrSelecting) {
  WSWDW* w = OpenSheet(FourColumns(), 3, Numbered);
  WS& s = *w->Sheet;
  KeyWith(plat::kVkDown, {plat::kVkControl});
  EXPECT_EQ(s.CurrentRow, 3);
  Key(plat::kVkDown);
  EXPECT_EQ(s.Rows, 4);
  EXPECT_EQ(s.CurrentRow, 4);
  // Extending a selection downwards stops at the last row.
  KeyWith(plat::kVkDown, {plat::kVkShift});
  EXPECT_EQ(s.Rows, 4);
  Key(plat::kVkUp);
  // A locked sheet takes no new row, by Down or by Enter.
  w->ToggleLock();  // as the lock button locks it, face and all
  ASSERT_EQ(s.ReadOnly, 1);
  KeyWith(plat::kVkDown, {plat::kVkControl});
  Key(plat::kVkDown);
  Key(plat::kVkReturn);
  EXPECT_EQ(s.Rows, 4);
  CheckPicture(w, "read-only");
}

TEST_F(WsWdwTest, DownScrollsAFullWindowOneLine) {
  WSWDW* w = OpenSheet(FourColumns(), 100, Numbered);
  WS& s = *w->Sheet;
  const int lines = w->rows;
  for (int i = 1; i < lines; ++i) Key(plat::kVkDown);
  EXPECT_EQ(s.TopRow, 1);
  Key(plat::kVkDown);
  EXPECT_EQ(s.TopRow, 2);
  EXPECT_EQ(s.CurrentRow, lines + 1);
  EXPECT_TRUE(am::HasText(w->hwnd, "a" + std::to_string(lines + 1)));
  CheckPicture(w, "scrolled");
  // Page down keeps one line of the old page.
  KeyWith(plat::kVkHome, {plat::kVkControl});
  EXPECT_EQ(s.TopRow, 1);
  Key(plat::kVkNext);
  EXPECT_EQ(s.TopRow, lines);
  EXPECT_EQ(s.CurrentRow, lines);
  Key(plat::kVkPrior);
  EXPECT_EQ(s.TopRow, 1);
}

TEST_F(WsWdwTest, GoToRowClampsAndCentresAFarRow) {
  WSWDW* w = OpenSheet(FourColumns(), 200, Numbered);
  WS& s = *w->Sheet;
  w->GoToRow(0);
  EXPECT_EQ(s.CurrentRow, 1);
  w->GoToRow(205);
  EXPECT_EQ(s.CurrentRow, 200);
  w->GoToRow(120);
  EXPECT_EQ(s.CurrentRow, 120);
  EXPECT_EQ(s.TopRow, 120 - w->rows / 2);
  w->ScrollToRow(50);
  EXPECT_EQ(s.TopRow, 50);
  EXPECT_EQ(s.CurrentRow, 50);
  CheckPicture(w, "go to");
}

TEST_F(WsWdwTest, GoToColumnPassesProtectedColumnsAndTurnsAtTheEdge) {
  auto columns = FourColumns();
  WSWDW* w = OpenSheet(columns, 5, Numbered);
  WS& s = *w->Sheet;
  s.Parms.protect[2] = 1;
  s.Parms.protect[4] = 1;
  w->GoToColumn(2);
  EXPECT_EQ(s.CurrentColumn, 3);
  w->GoToColumn(4);  // the right edge turns the search back
  EXPECT_EQ(s.CurrentColumn, 3);
  for (int c = 1; c <= 4; ++c) s.Parms.protect[c] = 1;
  w->GoToColumn(2);  // nothing can take the cursor: it stays on the target
  EXPECT_EQ(s.CurrentColumn, 2);
}

TEST_F(WsWdwTest, RightScrollsColumnsIntoViewAndTheThumbFollows) {
  std::vector<fixture::COLUMN> columns;
  for (int c = 0; c < 12; ++c) columns.push_back(fixture::TextColumn(("K" + std::to_string(c + 1)).c_str(), 12));
  WSWDW* w = OpenSheet(columns, 10, [](int r, int c) { return std::to_string(r * 100 + c); }, 1, 400, 300);
  WS& s = *w->Sheet;
  const int lastShown = w->LastShownColumn;
  ASSERT_LT(lastShown, 12);
  w->GoToColumn(lastShown + 1);
  EXPECT_EQ(s.CurrentColumn, lastShown + 1);
  EXPECT_GT(s.FirstColumn, 1);
  EXPECT_LE(s.CurrentColumn, w->LastShownColumn);
  EXPECT_TRUE(am::HasText(w->hwnd, "K" + std::to_string(lastShown + 1)));
  EXPECT_EQ(plat::GetScrollPos(w->hwnd, plat::kSbHorz), (lastShown) * 100 / 11);
  CheckPicture(w, "column scroll");
  // The scroll bar's arrows move the shown columns by one.
  int first = s.FirstColumn;
  plat::SendMessage(w->hwnd, plat::kWmHScroll, plat::kSbLineLeft, 0);
  am::PumpPending();
  EXPECT_EQ(s.FirstColumn, first - 1);
}

TEST_F(WsWdwTest, WheelMovesThreeLinesAndTheThumbTrackOnlyShowsTheRow) {
  WSWDW* w = OpenSheet(FourColumns(), 100, Numbered);
  WS& s = *w->Sheet;
  am::Wheel(At(w, 40, 80), -1);
  am::PumpPending();
  EXPECT_EQ(s.TopRow, 4);
  EXPECT_EQ(s.CurrentRow, 4);
  am::Wheel(At(w, 40, 80), 1);
  am::PumpPending();
  EXPECT_EQ(s.TopRow, 1);
  plat::SendMessage(w->hwnd, plat::kWmVScroll, plat::kSbThumbTrack | (50u << 16), 0);
  am::PumpPending();
  EXPECT_EQ(main->statusNumber, 51);
  EXPECT_EQ(s.TopRow, 1);
  plat::SendMessage(w->hwnd, plat::kWmVScroll, plat::kSbThumbPosition | (50u << 16), 0);
  am::PumpPending();
  EXPECT_EQ(s.CurrentRow, 51);
  CheckPicture(w, "thumb");
}

TEST_F(WsWdwTest, ShiftMovesGrowTheSelection) {
  WSWDW* w = OpenSheet(FourColumns(), 10, Numbered);
  WS& s = *w->Sheet;
  w->GoToRow(3);
  KeyWith(plat::kVkDown, {plat::kVkShift});
  EXPECT_TRUE(w->IsSelecting());
  EXPECT_EQ(w->selection.minRow, 3);
  EXPECT_EQ(w->selection.maxRow, 3);
  EXPECT_EQ(w->selection.minColumn, 1);
  EXPECT_EQ(w->selection.maxColumn, 4);
  EXPECT_EQ(s.CurrentRow, 4);
  KeyWith(plat::kVkDown, {plat::kVkShift});
  EXPECT_EQ(w->selection.maxRow, 4);
  CheckPicture(w, "rows selected");
  Key(plat::kVkDown);  // an unshifted move clears it
  EXPECT_FALSE(w->IsSelecting());
  // Shift+Right selects the anchor cell first, then grows to the right.
  KeyWith(plat::kVkRight, {plat::kVkShift});
  KeyWith(plat::kVkRight, {plat::kVkShift});
  EXPECT_TRUE(w->IsSelecting());
  EXPECT_EQ(w->selection.maxColumn - w->selection.minColumn, 1);
  KeyWith('A', {plat::kVkControl});
  EXPECT_EQ(w->selection.minRow, 1);
  EXPECT_EQ(w->selection.maxRow, 10);
  EXPECT_EQ(w->selection.maxColumn, 4);
  CheckPicture(w, "all selected");
}

TEST_F(WsWdwTest, SelectionRecordAndRedrawOfBothRectangles) {
  WSWDW* w = OpenSheet(FourColumns(), 10, Numbered);
  w->StartSelection(2, 3);
  EXPECT_FALSE(w->IsSelecting());
  EXPECT_EQ(w->selection.minColumn, 1);
  EXPECT_EQ(w->selection.maxColumn, 2);
  w->ExtendSelection(4, 6);
  EXPECT_EQ(w->selection.minColumn, 2);
  EXPECT_EQ(w->selection.maxColumn, 4);
  EXPECT_EQ(w->selection.minRow, 3);
  EXPECT_EQ(w->selection.maxRow, 6);
  w->ExtendSelection(1, 2);
  EXPECT_EQ(w->selection.minColumn, 1);
  EXPECT_EQ(w->selection.maxColumn, 2);
  EXPECT_EQ(w->selection.minRow, 2);
  EXPECT_EQ(w->selection.maxRow, 3);
  CheckPicture(w, "shrunk");
  // A selected cell is drawn in the selection's background.
  plat::Point p = CellPoint(w, 2, 1);
  auto image = Image(w);
  plat::Point d = plat::ClientToScreen(w->hwnd, p);
  plat::Rect r = plat::GetWindowRect(w->hwnd);
  const COLOURPAIR& sel = w->Draw.selection;
  EXPECT_EQ(image->Pixel(d.x - r.left + 30, d.y - r.top + 3),
            plat::Rgb(sel.background.r, sel.background.g, sel.background.b));
  w->ClearCellSelection();
  EXPECT_FALSE(w->IsSelecting());
  w->DrawCursor();  // as every key ends
  CheckPicture(w, "cleared");
}

TEST_F(WsWdwTest, ClickPutsTheCaretUnderTheMouse) {
  WSWDW* w = OpenSheet({fixture::TextColumn("T", 20), fixture::TextColumn("U", 10)}, 4,
                       [](int r, int c) { return c == 1 && r == 2 ? std::string("abcd") : std::string(); });
  WS& s = *w->Sheet;
  plat::Point cell = CellPoint(w, 2, 1);
  cell.x = static_cast<int>(w->charWidth);  // the cell's left edge
  Click(w, cell);
  EXPECT_EQ(s.CurrentRow, 2);
  EXPECT_EQ(w->Caret, 1);  // a cell that was not current
  w->SetupFont();
  int ab = TextWidth("ab"), abc = TextWidth("abc");
  Click(w, {(ab + abc) / 2, cell.y});
  EXPECT_EQ(w->Caret, 3);  // before 'c'
  CheckPicture(w, "caret");
}

// Below the last line there is no cell: a click there leaves the cursor
// where it was, and says so with a beep, or what is typed next goes into a
// line the user did not click on without a sign.
TEST_F(WsWdwTest, AClickBelowTheLastLineMovesNothingAndBeeps) {
  WSWDW* w = OpenSheet(FourColumns(), 4, Numbered);
  WS& s = *w->Sheet;
  ASSERT_GT(w->rows, 6);
  Click(w, CellPoint(w, 2, 3));
  ASSERT_EQ(s.CurrentRow, 2);
  ASSERT_EQ(s.CurrentColumn, 3);
  for (int line : {5, 6, w->rows}) {
    SCOPED_TRACE(line);
    am::ClearBeeps();
    am::AdvanceClock(2000);
    Click(w, CellPoint(w, line, 1));
    EXPECT_EQ(s.CurrentRow, 2);
    EXPECT_EQ(s.CurrentColumn, 3);
    EXPECT_EQ(s.Rows, 4) << "no line is added";
    EXPECT_FALSE(w->IsSelecting());
    EXPECT_EQ(am::Beeps().size(), 1u);
  }
  // A click on a line of the sheet is taken without a sound.
  am::ClearBeeps();
  am::AdvanceClock(2000);
  Click(w, CellPoint(w, 4, 1));
  EXPECT_EQ(s.CurrentRow, 4);
  EXPECT_EQ(s.CurrentColumn, 1);
  EXPECT_TRUE(am::Beeps().empty());
  CheckPicture(w, "after the clicks");
}

// With a column filter set the lines that fail it are drawn empty in place;
// the cursor keys keep to the lines that match, and never leave the cursor
// (or a new line) where it cannot be seen.
TEST_F(WsWdwTest, CursorKeysKeepToTheLinesAFilterShows) {
  auto marked = [](int r, int c) {
    if (c == 2) return std::string(r == 3 || r == 5 || r == 9 ? "x" : "o") + std::to_string(r);
    return Numbered(r, c);
  };
  struct CASE {
    const char* name;
    int height;  // of the window; a small one shows 4 lines
    int from;
    std::vector<std::pair<unsigned, bool>> keys;  // key, with Ctrl
    int row;
  };
  const CASE cases[] = {
      {"down to the next match", 400, 3, {{plat::kVkDown, false}}, 5},
      {"down twice", 400, 3, {{plat::kVkDown, false}, {plat::kVkDown, false}}, 9},
      {"down past the last match stays", 400, 9, {{plat::kVkDown, false}}, 9},
      {"up to the previous match", 400, 9, {{plat::kVkUp, false}}, 5},
      {"up past the first match stays", 400, 3, {{plat::kVkUp, false}}, 3},
      {"enter goes to the next match", 400, 5, {{plat::kVkReturn, false}}, 9},
      {"enter past the last match stays", 400, 9, {{plat::kVkReturn, false}}, 9},
      {"ctrl+end goes to the last match", 400, 3, {{plat::kVkEnd, true}}, 9},
      {"ctrl+home goes to the first match", 400, 9, {{plat::kVkHome, true}}, 3},
      {"down to a match below the view", 110, 5, {{plat::kVkDown, false}}, 9},
      {"up to a match above the view", 110, 9, {{plat::kVkUp, false}, {plat::kVkUp, false}}, 3},
      {"page down onto a page with a match", 165, 3, {{plat::kVkNext, false}}, 5},
      {"page down onto a page without one", 165, 9, {{plat::kVkNext, false}}, 9},
      {"page up onto a page with a match", 165, 9, {{plat::kVkPrior, false}}, 5},
  };
  int n = 0;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    WSWDW* w = OpenSheet(FourColumns(), 12, marked, 1, 700, c.height, "F" + std::to_string(n++));
    ASSERT_NE(w, nullptr);
    WS& s = *w->Sheet;
    s.SetFilter("x", 2, 2);
    w->GoToCell(c.from, 1);
    w->InvalidateAll();
    am::PumpPending();
    ASSERT_EQ(s.CurrentRow, c.from);
    for (auto [key, ctrl] : c.keys) {
      if (ctrl) am::PressKeyWith(key, {plat::kVkControl});
      else am::PressKey(key);
      am::PumpPending();
    }
    EXPECT_EQ(s.CurrentRow, c.row);
    EXPECT_EQ(s.Rows, 12) << "no line is added";
    EXPECT_FALSE(s.RowFailsFilter());
    EXPECT_GE(s.CurrentRow, s.TopRow);
    EXPECT_LE(s.CurrentRow, s.LastShownRow);
    // Only the matching lines in view show their cells.
    auto drawn = [&](const std::string& text) {
      for (const auto& t : am::DrawnTexts(w->hwnd))
        if (t.text == text) return true;
      return false;
    };
    for (int r = s.TopRow; r <= s.LastShownRow; ++r) {
      const bool match = r == 3 || r == 5 || r == 9;
      EXPECT_EQ(drawn(std::to_string(r) + ".00"), match) << r;
      EXPECT_EQ(drawn((match ? "x" : "o") + std::to_string(r)), match) << r;
    }
    CheckPicture(w, c.name);
    w->Sheet->EndEdit(1);
    am::PumpPending();
  }
}

// The lines a filter hides are drawn empty: a click on one beeps and moves
// nothing, and a scroll of the view by the wheel puts the cursor on a line
// that shows, not on a hidden one or one out of view.
TEST_F(WsWdwTest, HiddenLinesTakeNoClickAndTheWheelKeepsTheCursorOnShownOnes) {
  auto marked = [](int r, int c) {
    if (c == 2) return std::string(r == 3 || r == 5 || r == 9 ? "x" : "o") + std::to_string(r);
    return Numbered(r, c);
  };
  WSWDW* w = OpenSheet(FourColumns(), 12, marked, 1, 700, 165, "H");
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  ASSERT_EQ(w->rows, 4) << "a window of four lines";
  s.SetFilter("x", 2, 2);
  w->GoToCell(3, 1);
  w->InvalidateAll();
  am::PumpPending();
  am::ClearBeeps();
  Click(w, CellPoint(w, 4, 2));  // hidden
  EXPECT_EQ(s.CurrentRow, 3);
  EXPECT_EQ(s.CurrentColumn, 1);
  EXPECT_EQ(am::Beeps().size(), 1u);
  am::AdvanceClock(2000);
  ASSERT_EQ(s.TopRow, 1);
  Click(w, CellPoint(w, 3, 2));  // shown
  EXPECT_EQ(s.CurrentRow, 3);
  EXPECT_EQ(s.CurrentColumn, 2);
  EXPECT_EQ(am::Beeps().size(), 1u);

  // From row 9 in view 7..10, the wheel up by a notch shows rows 4..7:
  // row 7 is hidden and the next shown row, 9, is out of view.
  w->GoToCell(9, 1);
  am::PumpPending();
  ASSERT_EQ(s.TopRow, 7);
  const plat::Point middle = At(w, CellPoint(w, 8, 1).x, CellPoint(w, 8, 1).y);
  am::Wheel(middle, 1);
  am::PumpPending();
  EXPECT_EQ(s.TopRow, 4);
  EXPECT_EQ(s.CurrentRow, 5);
  am::Wheel(middle, -1);
  am::PumpPending();
  EXPECT_EQ(s.TopRow, 7);
  EXPECT_EQ(s.CurrentRow, 9);
  CheckPicture(w, "after the wheel");
}

TEST_F(WsWdwTest, DragsSelectRowsRectanglesAndColumns) {
  WSWDW* w = OpenSheet(FourColumns(), 20, Numbered);
  plat::Point from = CellPoint(w, 2, 2);
  plat::Point down = CellPoint(w, 6, 2);
  // The mouse is polled while the button is held: it moves after a few
  // polls and the button goes up after a few more.
  am::ScriptPolls({{20, true, At(w, down.x, down.y), -1}, {20, false, {}, 0}});
  am::ButtonDown(At(w, from.x, from.y));
  am::PumpPending();
  am::ButtonUp(At(w, down.x, down.y));
  am::PumpPending();
  // Straight down: whole rows, to the row under the mouse.
  EXPECT_TRUE(w->IsSelecting());
  EXPECT_EQ(w->selection.minColumn, 1);
  EXPECT_EQ(w->selection.maxColumn, 4);
  EXPECT_EQ(w->selection.minRow, 2);
  EXPECT_EQ(w->selection.maxRow, 6);
  CheckPicture(w, "rows");
  // Sideways first: a rectangle of cells.
  plat::Point start = CellPoint(w, 3, 1);
  plat::Point side = CellPoint(w, 3, 3);
  plat::Point corner = CellPoint(w, 5, 3);
  am::ScriptPolls({{20, true, At(w, side.x, side.y), -1},
                   {20, true, At(w, corner.x, corner.y), -1},
                   {20, false, {}, 0}});
  am::ButtonDown(At(w, start.x, start.y));
  am::PumpPending();
  am::ButtonUp(At(w, corner.x, corner.y));
  am::PumpPending();
  EXPECT_EQ(w->selection.minColumn, 1);
  EXPECT_EQ(w->selection.maxColumn, 3);
  EXPECT_EQ(w->selection.minRow, 3);
  EXPECT_EQ(w->selection.maxRow, 5);
  CheckPicture(w, "rectangle");
  // A heading: whole columns from row 1 to the last row.
  plat::Point heading = CellPoint(w, 1, 3);
  Click(w, {heading.x, w->textTop - 5});
  EXPECT_EQ(w->selection.minColumn, 3);
  EXPECT_EQ(w->selection.maxColumn, 3);
  EXPECT_EQ(w->selection.minRow, 1);
  EXPECT_EQ(w->selection.maxRow, 20);
  CheckPicture(w, "column");
}

// A drag handed over whole (press, moves and release all waiting before
// the press is handled, as a quick hand or a remote display gives them)
// selects as a held one does, from the cell under the press.
TEST_F(WsWdwTest, DragsThatArriveWholeSelectFromThePressedCell) {
  WSWDW* w = OpenSheet(FourColumns(), 20, Numbered);
  struct {
    const char* what;
    int fromRow, fromColumn, toRow, toColumn;
    int minColumn, maxColumn, minRow, maxRow;
  } cases[] = {
      {"straight down: whole rows to the row under the mouse", 2, 3, 8, 3, 1, 4, 2, 8},
      {"down and sideways: a rectangle", 3, 1, 6, 3, 1, 3, 3, 6},
      {"along one row", 5, 2, 5, 4, 2, 4, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w->ClearCellSelection();
    w->GoToCell(1, 1);
    const plat::Point from = CellPoint(w, c.fromRow, c.fromColumn), to = CellPoint(w, c.toRow, c.toColumn);
    am::AdvanceClock(2000);
    am::Drag(At(w, from.x, from.y), At(w, to.x, to.y));
    am::PumpPending();
    EXPECT_TRUE(w->IsSelecting());
    EXPECT_EQ(w->selection.minColumn, c.minColumn);
    EXPECT_EQ(w->selection.maxColumn, c.maxColumn);
    EXPECT_EQ(w->selection.minRow, c.minRow);
    EXPECT_EQ(w->selection.maxRow, c.maxRow);
    EXPECT_EQ(w->Sheet->CurrentRow, c.fromRow);
    EXPECT_EQ(w->Sheet->CurrentColumn, c.fromColumn);
  }
  // A click, pressed and released together, moves the cursor and selects
  // nothing.
  w->ClearCellSelection();
  am::AdvanceClock(2000);
  Click(w, CellPoint(w, 9, 2));
  EXPECT_FALSE(w->IsSelecting());
  EXPECT_EQ(w->Sheet->CurrentRow, 9);
  EXPECT_EQ(w->Sheet->CurrentColumn, 2);
}

// A drag down one column to spread a figure over lines 1 to 8 must take
// line 8, the line the button went up on, however the drag is delivered:
// held and polled, with the last move and the release read together, or
// handed over whole. Upwards likewise.
TEST_F(WsWdwTest, DragsOverLinesEndOnTheLineOfTheRelease) {
  WSWDW* w = OpenSheet(FourColumns(), 20, Numbered);
  enum Delivery { kHeld, kLastMoveWithRelease, kWhole };
  struct {
    const char* what;
    Delivery how;
    int fromRow, toRow, minRow, maxRow;
  } cases[] = {
      {"held, down", kHeld, 1, 8, 1, 8},
      {"held, last move and release together, down", kLastMoveWithRelease, 1, 8, 1, 8},
      {"whole, down", kWhole, 1, 8, 1, 8},
      {"held, up", kHeld, 8, 3, 3, 8},
      {"held, last move and release together, up", kLastMoveWithRelease, 8, 3, 3, 8},
      {"whole, up", kWhole, 8, 3, 3, 8},
      {"held, down by one line", kHeld, 4, 5, 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w->ClearCellSelection();
    w->GoToCell(1, 1);
    am::AdvanceClock(2000);
    const plat::Point from = CellPoint(w, c.fromRow, 3), to = CellPoint(w, c.toRow, 3);
    const plat::Point between = CellPoint(w, (c.fromRow + c.toRow) / 2, 3);
    if (c.how == kWhole) {
      am::Drag(At(w, from.x, from.y), At(w, to.x, to.y));
    } else {
      if (c.how == kHeld)
        am::ScriptPolls({{20, true, At(w, between.x, between.y), -1}, {20, true, At(w, to.x, to.y), -1}, {20, false, {}, 0}});
      else
        am::ScriptPolls({{20, true, At(w, between.x, between.y), -1}, {20, true, At(w, to.x, to.y), 0}});
      am::ButtonDown(At(w, from.x, from.y));
      am::PumpPending();
      am::ButtonUp(At(w, to.x, to.y));
    }
    am::PumpPending();
    EXPECT_TRUE(w->IsSelecting());
    EXPECT_EQ(w->selection.minColumn, 1);
    EXPECT_EQ(w->selection.maxColumn, 4);
    EXPECT_EQ(w->selection.minRow, c.minRow);
    EXPECT_EQ(w->selection.maxRow, c.maxRow);
    EXPECT_EQ(w->Sheet->CurrentRow, c.fromRow);
    CheckPicture(w, c.what);
  }
}

TEST_F(WsWdwTest, FreezingHidesColumnsInTheViewOnly) {
  std::vector<fixture::COLUMN> columns;
  for (int c = 0; c < 10; ++c) columns.push_back(fixture::TextColumn(("F" + std::to_string(c + 1)).c_str(), 12));
  columns[1].Hide = 1;  // hidden in the sheet before the window opened
  WSWDW* w = OpenSheet(columns, 10, [](int r, int c) { return std::to_string(r * 100 + c); }, 1, 400, 300);
  WS& s = *w->Sheet;
  const PARMS before = s.Parms;
  w->GoToColumn(4);
  w->ToggleFreezeColumns();
  EXPECT_EQ(w->FrozenFrom, 4);
  EXPECT_EQ(w->FrozenTo, 4);
  EXPECT_EQ(s.CurrentColumn, 4);
  EXPECT_EQ(s.FirstColumn, 4);
  EXPECT_EQ(w->Layout.map[1], 4);
  for (int c = 1; c <= 10; ++c) EXPECT_EQ(s.Parms.hide[c], before.hide[c]) << c;  // nothing saved as hidden
  CheckPicture(w, "frozen");
  // Scrolling right keeps the block at the left.
  w->ScrollRightOneColumn();
  EXPECT_EQ(w->Layout.map[1], 4);
  EXPECT_EQ(w->Layout.map[2], 6);
  w->ScrollLeftOneColumn();
  EXPECT_EQ(w->Layout.map[2], 5);
  // An accepted parameter edit survives unfreezing.
  s.Parms.width[7] = 9;
  w->ToggleFreezeColumns();
  EXPECT_EQ(w->FrozenFrom, 0);
  EXPECT_EQ(s.Parms.width[7], 9);
  EXPECT_EQ(w->Layout.map[1], 1);
  EXPECT_EQ(w->Layout.map[2], 3);  // column 2 stays hidden as it was
  CheckPicture(w, "unfrozen");
}

TEST_F(WsWdwTest, FreezingASelectionFreezesItsColumnsAndTheHeadingsAreRed) {
  std::vector<fixture::COLUMN> columns;
  for (int c = 0; c < 8; ++c) columns.push_back(fixture::TextColumn(("G" + std::to_string(c + 1)).c_str(), 8));
  WSWDW* w = OpenSheet(columns, 5, [](int r, int c) { return std::to_string(r * 10 + c); }, 1, 600, 300);
  w->StartSelection(3, 1);
  w->ExtendSelection(6, 2);
  w->ToggleFreezeColumns();
  EXPECT_EQ(w->FrozenFrom, 3);
  EXPECT_EQ(w->FrozenTo, 6);
  EXPECT_EQ(w->Layout.map[1], 3);
  // The heading "G3" is drawn red, "G7" is not.
  bool red = false;
  auto image = Image(w);
  plat::Rect wr = plat::GetWindowRect(w->hwnd);
  plat::Point o = plat::ClientToScreen(w->hwnd, {0, 0});
  int y0 = o.y - wr.top + w->textTop - 12, x0 = o.x - wr.left;
  for (int y = y0; y < y0 + 11; ++y)
    for (int x = x0; x < x0 + static_cast<int>(8 * w->charWidth); ++x) {
      plat::ColorRef c = image->Pixel(x, y);
      if (plat::RedOf(c) > 150 && plat::GreenOf(c) < 80 && plat::BlueOf(c) < 80) red = true;
    }
  EXPECT_TRUE(red);
}

TEST_F(WsWdwTest, SubtotalLinesFollowTheProjectSwitch) {
  auto columns = std::vector<fixture::COLUMN>{fixture::TextColumn("DESCRIPTION", 12), fixture::TextColumn("UNIT", 5),
                                              fixture::NumberColumn("COST", 12, '2', 1)};
  auto cell = [](int r, int c) -> std::string {
    if (c == 2) return r == 4 ? "#" : "m";
    if (c == 3) return r == 4 ? "999" : std::to_string(r * 10);
    return "line" + std::to_string(r);
  };
  WSWDW* w = OpenSheet(columns, 4, cell);
  EXPECT_TRUE(am::HasText(w->hwnd, "999.00"));  // the switch is off: the line's own text
  DefaultWindowProject().Subtotals = 1;
  w->Paint();
  EXPECT_TRUE(am::HasText(w->hwnd, "60.00"));
  // Without a project the switch counts as off.
  w->Project = nullptr;
  w->Paint();
  EXPECT_TRUE(am::HasText(w->hwnd, "999.00"));
}

TEST_F(WsWdwTest, EnterMovesDownToTheFirstShownColumnAndAppendsAtTheEnd) {
  WSWDW* w = OpenSheet(FourColumns(), 2, Numbered);
  WS& s = *w->Sheet;
  w->GoToColumn(3);
  Key(plat::kVkReturn);
  EXPECT_EQ(s.CurrentRow, 2);
  EXPECT_EQ(s.CurrentColumn, 1);
  w->GoToColumn(3);
  Key(plat::kVkReturn);
  EXPECT_EQ(s.Rows, 3);
  EXPECT_EQ(s.CurrentRow, 3);
  EXPECT_EQ(s.CurrentColumn, 1);
  CheckPicture(w, "enter");
}

TEST_F(WsWdwTest, HiddenFirstColumnAndASingleShownColumn) {
  auto columns = FourColumns();
  columns[0].Hide = 1;
  columns[1].Hide = 1;
  columns[3].Hide = 1;
  WSWDW* w = OpenSheet(columns, 5, Numbered);
  WS& s = *w->Sheet;
  EXPECT_EQ(s.FirstColumn, 3);  // moved past the hidden columns
  EXPECT_EQ(w->Layout.count, 1);
  EXPECT_EQ(s.CurrentColumn, 3);
  Key(plat::kVkDown);
  EXPECT_EQ(plat::GetScrollPos(w->hwnd, plat::kSbHorz), 0);
  EXPECT_TRUE(am::HasText(w->hwnd, "C"));
  EXPECT_FALSE(am::HasText(w->hwnd, "a1"));
  CheckPicture(w, "one column");
}

TEST_F(WsWdwTest, InsertedAndDeletedLinesMoveTheLinesBelow) {
  for (int rowsInSheet : {8, 60}) {
    WSWDW* w = OpenSheet(FourColumns(), rowsInSheet, Numbered, 1, 700, 400, "L" + std::to_string(rowsInSheet));
    WS& s = *w->Sheet;
    w->GoToRow(4);
    w->EraseCursor();
    ASSERT_TRUE(s.InsertRow());
    w->InsertLineAtCursor();
    w->UpdateScrollBars(s.CurrentRow, s.CurrentColumn);  // as every key ends
    w->DrawCursor();
    CheckView(w, "insert");
    CheckPicture(w, "insert " + std::to_string(rowsInSheet));
    EXPECT_EQ(w->Caret, 1);
    w->EraseCursor();
    s.GotoRow(4);
    ASSERT_TRUE(s.DeleteRow());
    w->DeleteLineAtCursor();
    w->UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
    CheckView(w, "delete");
    CheckPicture(w, "delete " + std::to_string(rowsInSheet));
    EXPECT_EQ(s.Rows, rowsInSheet);
  }
}

TEST_F(WsWdwTest, AFoundTextIsHighlightedInTheCurrentCell) {
  WSWDW* w = OpenSheet({fixture::TextColumn("T", 20), fixture::TextColumn("U", 5)}, 3,
                       [](int r, int c) { return c == 1 && r == 2 ? std::string("abcdef") : std::string("x"); });
  w->GoToRow(2);
  std::snprintf(SearchState().searchText, sizeof SearchState().searchText, "cd");
  w->NoteFind(2, 1, 2);
  w->HighlightMatch();
  EXPECT_TRUE(am::HasText(w->hwnd, "cd"));
  EXPECT_TRUE(am::HasText(w->hwnd, "ab"));
  EXPECT_TRUE(am::HasText(w->hwnd, "ef"));
}

TEST_F(WsWdwTest, CloseKeyEndsTheEdit) {
  WSWDW* w = OpenSheet(FourColumns(), 3, Numbered);
  WS* s = w->Sheet;
  plat::Hwnd h = w->hwnd;
  Key(plat::kVkEscape);
  EXPECT_FALSE(plat::IsWindow(h));
  EXPECT_FALSE(IsOpen(s));
  EXPECT_EQ(s->Window, nullptr);
}

// Undo puts the cursor, and the drawn caret with it, on the cell it gives
// back, also when the typing had scrolled the window; a later Shift+Tab
// passes over a protected column, as every column move does.
TEST_F(WsWdwTest, UndoDrawsTheCaretOnTheCellItGivesBack) {
  const std::vector<fixture::COLUMN> columns = {
      fixture::TextColumn("CODE", 8),           fixture::TextColumn("SUBCONTRACT", 30),
      fixture::TextColumn("SUBBY1", 30),        fixture::NumberColumn("QUOTE1", 14, '2', 1),
      fixture::NumberColumn("DISC1", 8, '2'),   fixture::TextColumn("SUBBY2", 30)};
  WSWDW* w = OpenSheet(columns, 6, [](int r, int c) { return c == 4 ? std::to_string(100 * r) : Numbered(r, c); }, 1,
                       700, 360);
  WS& s = *w->Sheet;
  // The caret is in a cell when erasing the cursor changes that cell's pixels.
  auto caretAt = [&](int column) {
    const int v = w->VisibleIndexOfColumn(column);
    if (!v) return false;
    const int left = static_cast<int>(w->CellLeft(v) * w->charWidth);
    const int right = static_cast<int>((w->CellLeft(v) + w->Layout.visible.width[v]) * w->charWidth);
    const int top = w->textTop + (s.CurrentRow - s.TopRow) * w->lineHeight;
    auto with = Image(w);
    w->EraseCursor();
    auto without = Image(w);
    w->DrawCursor();
    const plat::Point origin = plat::ClientToScreen(w->hwnd, plat::Point{0, 0});
    const plat::Rect r = plat::GetWindowRect(w->hwnd);
    int n = 0;
    for (int y = top; y < top + w->lineHeight; ++y)
      for (int x = left; x < right; ++x) {
        const int ix = origin.x - r.left + x, iy = origin.y - r.top + y;
        n += with->Pixel(ix, iy) != without->Pixel(ix, iy);
      }
    return n > 10;
  };
  Click(w, CellPoint(w, 3, 3));
  am::TypeText("x");
  am::PumpPending();
  Key(plat::kVkTab);
  Key(plat::kVkTab);
  am::TypeText("5");
  am::PumpPending();
  Key(plat::kVkTab);  // on to SUBBY2, which scrolls the window right
  ASSERT_EQ(s.CurrentColumn, 6);
  ASSERT_GT(s.FirstColumn, 1);
  for (int undone : {5, 3}) {
    KeyWith('Z', {plat::kVkControl});
    EXPECT_EQ(s.CurrentColumn, undone);
    EXPECT_EQ(s.CurrentRow, 3);
    w->Caret = 1;
    w->DrawCursor();
    EXPECT_TRUE(caretAt(undone)) << undone;
    EXPECT_FALSE(caretAt(4)) << undone;  // nowhere else
    CheckPicture(w, "undo " + std::to_string(undone));
  }
  EXPECT_EQ(s.PeekCell(3, 3), "3");
  EXPECT_EQ(s.PeekCell(3, 5), "e3");
  s.Parms.protect[4] = 1;
  w->GoToCell(3, 5);
  KeyWith(plat::kVkTab, {plat::kVkShift});
  EXPECT_EQ(s.CurrentColumn, 3);
}

TEST_F(WsWdwTest, TheStripShowsTheRowAndTheEditMode) {
  WSWDW* w = OpenSheet(FourColumns(), 30, Numbered);
  w->Sheet->Parms.editMode[1] = 1;
  Key(plat::kVkDown);
  Key(plat::kVkDown);
  EXPECT_EQ(main->statusNumber, 3);
  EXPECT_EQ(main->insertMode, 1);
  Key(plat::kVkDown);
  Key(plat::kVkDown);
  Key(plat::kVkDown);
  auto boxText = [&](const plat::Rect& r) {
    std::string shown;
    for (const auto& t : am::DrawnTexts(main->hwnd))
      if (t.x >= r.left && t.x < r.right && t.y >= r.top && t.y < r.bottom) shown += t.text;
    return shown;
  };
  auto numberBox = [&] { return boxText(main->NumberRect()); };
  ASSERT_EQ(numberBox(), "6");
  EXPECT_EQ(boxText(main->EditModeRect()), "OVR");
  // A repaint of the main window (uncovered, moved) draws the strip afresh;
  // the sheet's mode and row come back although neither changed.
  plat::InvalidateRect(main->hwnd, nullptr, true);
  am::PumpPending();
  EXPECT_EQ(boxText(main->EditModeRect()), "OVR");
  EXPECT_EQ(numberBox(), "6");
  // With the window gone the boxes show neither its row nor its edit mode.
  Key(plat::kVkEscape);
  ASSERT_FALSE(WindowAlive(w));
  EXPECT_EQ(main->statusNumber, 0);
  EXPECT_EQ(numberBox(), "");
  EXPECT_EQ(boxText(main->EditModeRect()), "");
  // The next sheet's mode is drawn again, although it is insert, the
  // strip's starting value.
  WSWDW* next = OpenSheet(FourColumns(), 3, Numbered, 1, 700, 400, "NEXT");
  Key(plat::kVkDown);
  EXPECT_EQ(main->insertMode, 0);
  EXPECT_EQ(boxText(main->EditModeRect()), "INS");
  Key(plat::kVkEscape);
  EXPECT_FALSE(WindowAlive(next));
}

}  // namespace

// The folder of the undo copies goes when the program ends, so that runs
// leave no folders behind in the temporary folder. The child that ends is
// given its temporary folder by the parent's environment.
TEST_F(WsWdwTest, TheUndoCopiesFolderGoesAtExit) {
  const char* given = std::getenv("BRONDEL_UNDO_EXIT_TMP");
  const std::string tmp = given ? given : root + "undo-tmp";
  setenv("BRONDEL_UNDO_EXIT_TMP", tmp.c_str(), 1);
  std::filesystem::create_directories(tmp);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TMPDIR", tmp.c_str(), 1);
        WSWDW* w = OpenSheet({fixture::TextColumn("CODE", 8), fixture::NumberColumn("QUOTE1", 14, '2', 1)}, 3, Numbered,
                             1, 700, 360);
        if (!w->PushUndo(1)) std::exit(2);
        if (std::filesystem::is_empty(tmp)) std::exit(3);  // the step's copy was not made there
        w->DropNewestUndo();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  unsetenv("BRONDEL_UNDO_EXIT_TMP");
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
}
