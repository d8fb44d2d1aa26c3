// The worksheet window's menus through the menu model: the preparation's
// greying, texts and checks read back from the bar, and commands chosen only
// where the model allows them; the buttons by their codes.
#include "platform/automation_dialogs.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "ui/project_services.h"
#include "worksheet/formula_services.h"
#include "ui/system_settings.h"

#include <cmath>
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

class WsMenuTest : public WsWindowTest {
 protected:
  WSWDW* Open(int rows = 30, int kind = 1) { return OpenSheet(FourColumns(), rows, Numbered, kind); }
  // The item as the user sees it when the menu drops down (prepared first).
  static plat::automation::MenuItemState State(WSWDW* w, int menu, int id) {
    w->PrepareMenu(w->menuObject);
    for (const auto& s : am::MenuStates(w->hwnd, menu))
      if (s.id == id) return s;
    ADD_FAILURE() << "no item " << id;
    return {};
  }
  bool Choose(WSWDW* w, int id) {
    bool ok = am::ChooseMenuItem(w->hwnd, id);
    am::PumpPending();
    return ok;
  }
};

// The Edit groups' routing: every item of the menu bar's group (158) and the
// second group (153), with and without Ctrl. Items not listed do nothing,
// and so does every item of any other group.
TEST(WsMenuRouting, EditItemsByGroupAndCtrl) {
  using A = WSACTION;
  struct Row {
    int item;
    A bar, barCtrl, second, secondCtrl;
  } rows[] = {
      {1, A::kUndo, A::kUndo, A::kUndo, A::kUndo},
      {3, A::kCut, A::kCut, A::kCut, A::kCut},
      {4, A::kCopy, A::kCopyToClipboard, A::kCopy, A::kCopy},
      {5, A::kPaste, A::kPasteFromClipboard, A::kPaste, A::kPaste},
      {6, A::kClear, A::kClear, A::kClear, A::kClear},
      {9, A::kSelectAll, A::kSelectAll, A::kSelectAll, A::kSelectAll},
      {10, A::kReplaceCells, A::kReplaceCells, A::kReplaceRangedCells, A::kReplaceRangedCells},
      {12, A::kInsertLine, A::kInsertLine, A::kInsertLine, A::kInsertLine},
      {13, A::kRemoveLine, A::kRemoveLine, A::kRemoveLine, A::kRemoveLine},
      {14, A::kDeleteCell, A::kClearCell, A::kDeleteCell, A::kDeleteCell},
      {16, A::kExportBlock, A::kExportBlock, A::kExportBlock, A::kExportBlock},
      {17, A::kImportFile, A::kImportFile, A::kImportFile, A::kImportFile},
      {19, A::kNone, A::kNone, A::kLinkSchedule, A::kLinkSchedule},
      {21, A::kUnderline, A::kUnderline, A::kUnderline, A::kUnderline},
      {22, A::kBold, A::kBold, A::kBold, A::kBold},
      {23, A::kItalic, A::kItalic, A::kItalic, A::kItalic},
      {24, A::kNormal, A::kNormal, A::kNormal, A::kNormal},
      {26, A::kFind, A::kFind, A::kFind, A::kFind},
      {27, A::kRepeatFind, A::kRepeatFind, A::kNone, A::kNone},
      {29, A::kProjectVariables, A::kProjectVariables, A::kNone, A::kNone},
  };
  for (int item = 0; item <= 32; ++item) {
    Row want{item, A::kNone, A::kNone, A::kNone, A::kNone};
    for (const Row& r : rows)
      if (r.item == item) want = r;
    EXPECT_EQ(want.bar, WsActionFor(158, item, 0)) << item;
    EXPECT_EQ(want.barCtrl, WsActionFor(158, item, 1)) << item << " with Ctrl";
    EXPECT_EQ(want.second, WsActionFor(153, item, 0)) << item;
    EXPECT_EQ(want.secondCtrl, WsActionFor(153, item, 1)) << item << " with Ctrl";
    for (int other : {128, 131, 138, 152, 166, 167, 202})
      EXPECT_EQ(A::kNone, WsActionFor(other, item, 0)) << other << " " << item;
  }
}

TEST_F(WsMenuTest, PreparationGreysWhatTheStateForbidsAndRenamesTheWorksheetItems) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  // No selection: line commands on, block commands off.
  EXPECT_FALSE(State(w, 158, 15812).grayed);
  EXPECT_FALSE(State(w, 158, 15813).grayed);
  EXPECT_TRUE(State(w, 158, 15804).grayed);
  EXPECT_EQ(State(w, 158, 15804).text, "Copy\tCtrl+C");
  EXPECT_EQ(State(w, 158, 15805).text, "Paste\tCtrl+V");
  // Items that carry vetting texts say what they do in a worksheet window.
  struct {
    int id;
    const char* text;
  } renamed[] = {{16615, "Number Items"},
                 {16616, "Reflow Descriptions"},
                 {16619, "Push Quantities"},
                 {16620, "Set Filter"},
                 {16622, "Worksheet Factor"}};
  for (const auto& r : renamed) EXPECT_EQ(State(w, 166, r.id).text, r.text) << r.id;
  // Items without a command here are greyed, never silently inert.
  for (int id : {16617, 16623, 15808, 15819}) EXPECT_TRUE(State(w, id / 100, id).grayed) << id;

  Choose(w, 15809);  // Select All
  EXPECT_TRUE(w->selection.selecting);
  EXPECT_FALSE(State(w, 158, 15804).grayed);
  EXPECT_TRUE(State(w, 158, 15812).grayed);
  EXPECT_TRUE(State(w, 158, 15813).grayed);
  EXPECT_FALSE(Choose(w, 15812)) << "greyed item must not run";
}

TEST_F(WsMenuTest, ProjectLockingItemsShowTheSwitchOnlyWhileNoProjectIsOpen) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  // The program's own menus do not carry the locking items; a menu that
  // does is prepared as any other.
  std::string text = "menu \"Locking\"\npopup \"&System\"\n";
  for (int item = 1; item <= 12; ++item)
    text += "  item " + std::to_string(12800 + item) + " \"S" + std::to_string(item) + "\"\n";
  text += "end\n";
  std::string error;
  MENU locking;
  locking.handle = plat::ParseMenu(text, error);
  ASSERT_TRUE(locking.handle) << error;
  auto item = [&](int n) { return locking.handle->FindById(12800 + n); };
  struct {
    bool projectOpen;
    int switchOn;
    bool grayed, nineChecked, tenChecked;
  } cases[] = {{false, 1, false, true, false}, {false, 0, false, false, true}, {true, 1, true, false, false}};
  int fakeProject = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.projectOpen ? "open" : "none") + " switch " + std::to_string(c.switchOn));
    for (int n = 9; n <= 12; ++n) locking.handle->GrayItem(12800 + n, !c.grayed);
    locking.handle->CheckItem(12809, false);
    locking.handle->CheckItem(12810, false);
    DefaultWindowHost().LockingEnabled = c.switchOn;
    CurrentProject = c.projectOpen ? reinterpret_cast<PROJECT*>(&fakeProject) : nullptr;
    w->PrepareMenu(&locking);
    CurrentProject = nullptr;
    for (int n = 9; n <= 12; ++n) EXPECT_EQ(item(n)->grayed, c.grayed) << n;
    if (!c.projectOpen) {
      EXPECT_EQ(item(9)->checked, c.nineChecked);
      EXPECT_EQ(item(10)->checked, c.tenChecked);
    }
  }
  DefaultWindowHost().LockingEnabled = 1;
  // The items before them keep their own rules.
  EXPECT_FALSE(item(1)->grayed);
}

TEST_F(WsMenuTest, EscClosesTheOpenMenuAndLeavesTheWindowOpen) {
  WSWDW* w = Open(5);
  ASSERT_NE(w, nullptr);
  plat::Rect bar = plat::MenuBarRect(w->hwnd);
  ASSERT_FALSE(bar.Empty());
  bool closedMenu = false;
  am::SetIdleHook([&]() {
    if (!plat::MenuTracking()) return false;
    closedMenu = true;
    am::PressKey(plat::kVkEscape);
    return true;
  });
  am::Click({bar.left + 40, bar.top + bar.Height() / 2});
  am::PumpPending();
  am::SetIdleHook(nullptr);
  am::PumpPending();
  EXPECT_TRUE(closedMenu);
  EXPECT_FALSE(plat::MenuTracking());
  EXPECT_TRUE(WindowAlive(w));
  EXPECT_TRUE(plat::IsWindow(w->hwnd));
  // Esc in the window itself still closes it.
  Key(plat::kVkEscape);
  EXPECT_FALSE(WindowAlive(w));
}

TEST_F(WsMenuTest, LockFollowsTheSheetAndLockedSheetsTakeNoLines) {
  WSWDW* w = Open(5);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Choose(w, 16606));
  EXPECT_EQ(w->Sheet->ReadOnly, 1);
  const int rows = w->Sheet->Rows;
  Choose(w, 15812);
  EXPECT_EQ(w->Sheet->Rows, rows);
  w->OnButton(170);  // the lock button turns it back
  EXPECT_EQ(w->Sheet->ReadOnly, 0);
  ASSERT_TRUE(Choose(w, 15812));
  EXPECT_EQ(w->Sheet->Rows, rows + 1);
  w->Sheet->LockAllowed = 0;
  EXPECT_TRUE(State(w, 166, 16606).grayed);
}

TEST_F(WsMenuTest, InsertAndRemoveLineMoveTheRowsBelow) {
  WSWDW* w = Open(6);
  ASSERT_NE(w, nullptr);
  w->GoToRow(3);
  ASSERT_TRUE(Choose(w, 15812));
  WS& s = *w->Sheet;
  EXPECT_EQ(s.Rows, 7);
  s.GotoRow(4);
  EXPECT_STREQ(s.CellPtr(1), "a3");
  s.GotoRow(3);
  EXPECT_STREQ(s.CellPtr(1), "");
  w->GoToRow(3);
  ASSERT_TRUE(Choose(w, 15813));
  EXPECT_EQ(s.Rows, 6);
  s.GotoRow(3);
  EXPECT_STREQ(s.CellPtr(1), "a3");
}

TEST_F(WsMenuTest, GotoItemsAndTheLineNumberRequest) {
  WSWDW* w = Open(40);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Choose(w, 13802));
  EXPECT_EQ(w->Sheet->CurrentRow, 40);
  ASSERT_TRUE(Choose(w, 13801));
  EXPECT_EQ(w->Sheet->CurrentRow, 1);
  struct {
    const char* answer;
    int button, row;
  } cases[] = {{"17", 1, 17}, {"abc", 1, 1}, {"25", 2, 1}};  // 2 = Cancel
  for (const auto& c : cases) {
    w->GoToRow(1);
    am::AnswerWhenOpensWithText("RequestModal", 5, c.answer, c.button);
    Choose(w, 13804);
    EXPECT_EQ(w->Sheet->CurrentRow, c.row) << c.answer;
  }
}

TEST_F(WsMenuTest, FilterIsCutTo49AndFactorZeroMeansOne) {
  WSWDW* w = Open(5);
  ASSERT_NE(w, nullptr);
  const std::string longText(70, 'x');
  am::AnswerWhenOpensWithText("RequestModal", 5, longText, 1);
  ASSERT_TRUE(Choose(w, 16620));
  EXPECT_EQ(std::string(w->Sheet->Filter[w->Sheet->CurrentColumn]), std::string(49, 'x'));
  EXPECT_EQ(w->Sheet->FilterActive, 1);

  am::AnswerWhenOpensWithText("RequestModal", 5, "2.5", 1);
  Choose(w, 16622);
  EXPECT_DOUBLE_EQ(w->Sheet->Factor, 2.5);
  am::AnswerWhenOpensWithText("RequestModal", 5, "0", 1);
  Choose(w, 16622);
  EXPECT_DOUBLE_EQ(w->Sheet->Factor, 1.0);
  am::AnswerWhenOpensWithText("RequestModal", 5, "7", 2);  // Cancel keeps it
  Choose(w, 16622);
  EXPECT_DOUBLE_EQ(w->Sheet->Factor, 1.0);
}

// The cursor does not stay on a row the new filter hides.
TEST_F(WsMenuTest, SetFilterMovesTheCursorToAShownRow) {
  WSWDW* w = Open(12);
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  struct CASE {
    int from;
    const char* criteria;
    int row;
  };
  // a1 stands in a1, a10, a11 and a12; a3 only in a3, before the cursor.
  const CASE cases[] = {{2, "a1", 10}, {5, "a3", 3}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.criteria);
    s.ClearFilter();
    w->GoToCell(c.from, 1);
    am::PumpPending();
    am::AnswerWhenOpensWithText("RequestModal", 5, c.criteria, 1);
    ASSERT_TRUE(Choose(w, 16620));
    EXPECT_EQ(s.CurrentRow, c.row);
    EXPECT_FALSE(s.RowFailsFilter());
    am::TypeText("z");
    am::PumpPending();
    EXPECT_EQ(s.PeekCell(c.from, 1), "a" + std::to_string(c.from)) << "nothing typed into a hidden line";
    EXPECT_EQ(s.PeekCell(s.Rows, 1), "a12");
    am::PressKeyWith('Z', {plat::kVkControl});
    am::PumpPending();
  }
}

TEST_F(WsMenuTest, HideAndUnhideColumnsInTheSheetAndTheSavedLayout) {
  WSWDW* w = Open(5);
  ASSERT_NE(w, nullptr);
  w->GoToColumn(2);
  ASSERT_TRUE(Choose(w, 16608));
  EXPECT_TRUE(w->Sheet->Parms.hide[2]);
  EXPECT_TRUE(w->SavedParms.hide[2]);
  EXPECT_FALSE(w->ColumnHidden(w->Sheet->CurrentColumn));
  ASSERT_TRUE(Choose(w, 16609));
  for (int c = 1; c <= w->LastColumn(); ++c) EXPECT_FALSE(w->Sheet->Parms.hide[c]) << c;
}

TEST_F(WsMenuTest, BackupThenRestoreBringsTheRowsBack) {
  WSWDW* w = Open(4);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(Choose(w, 16611));
  w->GoToRow(2);
  ASSERT_TRUE(Choose(w, 15813));
  EXPECT_EQ(w->Sheet->Rows, 3);
  ASSERT_TRUE(Choose(w, 16612));
  EXPECT_EQ(w->Sheet->Rows, 4);
  w->Sheet->GotoRow(2);
  EXPECT_STREQ(w->Sheet->CellPtr(1), "a2");
}

}  // namespace

namespace {

TEST_F(WsMenuTest, ButtonBarClicksLockAndSubtotalsOnlyWithAProject) {
  // Clicks a second apart, so none of them is a double-click.
  auto Click = [&](WSWDW* w, plat::Point p) {
    am::AdvanceClock(1000);
    WsMenuTest::Click(w, p);
  };
  WSWDW* w = Open(5);
  ASSERT_NE(w, nullptr);
  EXPECT_GE(w->FindButtonIndex(171), 0);
  EXPECT_GE(w->FindButtonIndex(178), 0);
  Click(w, {10, 10});
  EXPECT_EQ(w->Sheet->ReadOnly, 1);
  EXPECT_GE(w->FindButtonIndex(170), 0);
  EXPECT_LT(w->FindButtonIndex(171), 0);
  Click(w, {10, 10});
  EXPECT_EQ(w->Sheet->ReadOnly, 0);

  auto& recorded = DefaultWindowProject();
  Click(w, {35, 10});
  EXPECT_EQ(recorded.SubtotalsOn(w->Project), 1);
  Click(w, {35, 10});
  EXPECT_EQ(recorded.SubtotalsOn(w->Project), 0);
  w->Project = nullptr;  // a sheet without a project has no switch to turn
  recorded.Subtotals = 0;
  w->OnButton(178);
  EXPECT_EQ(recorded.Subtotals, 0);
}

TEST_F(WsMenuTest, BuiltCommandsAreOfferedAndASheetThatCannotChangeGreysThem) {
  WSWDW* w = Open(5);
  ASSERT_NE(w, nullptr);
  for (int id : {15201, 15203, 15206, 15207, 15806, 15826, 16601, 16602, 16604})
    EXPECT_FALSE(State(w, id / 100, id).grayed) << id;
  // Needing a selection or an undo step, or doing nothing in these windows.
  for (int id : {15801, 15810, 15816, 15808, 15819, 16617, 16623}) EXPECT_TRUE(State(w, id / 100, id).grayed) << id;
  Choose(w, 16606);  // locked
  EXPECT_TRUE(State(w, 166, 16601).grayed);
  EXPECT_TRUE(State(w, 166, 16604).grayed);
}

TEST_F(WsMenuTest, ProjectCommandsGoToTheHostAndSortFollowsTheDialog) {
  WSWDW* w = Open(4);
  ASSERT_NE(w, nullptr);
  auto& host = DefaultWindowHost();
  host.Steps.clear();
  Choose(w, 15201);
  Choose(w, 15203);
  w->Menu->DoCommand(130, 5);
  w->Menu->DoCommand(133, 1);  // the macros saved
  w->Menu->DoCommand(133, 4);  // recording macro 2
  EXPECT_EQ((std::vector<std::string>{"open", "close project", "command 130 5", "function key 1", "function key 4"}),
            host.Steps);

  // Column C holds 1..4: Cancel sorts nothing and leaves no undo step;
  // Arithmetic, Descending puts 4 first.
  w->GoToCell(1, 3);
  const int steps = w->UndoCount();
  am::OnWindowOpen("SortOptionsModal", [](plat::Hwnd d) { am::PressControl(d, 2); });
  Choose(w, 16604);
  EXPECT_EQ(steps, w->UndoCount());
  char cell[16] = {};
  EXPECT_STREQ("1", w->Sheet->GetCellText(cell, 1, 3));
  am::OnWindowOpen("SortOptionsModal", [](plat::Hwnd d) {
    am::PressControl(d, 4);
    am::PressControl(d, 7);
    am::PressControl(d, 1);
  });
  Choose(w, 16604);
  EXPECT_STREQ("4", w->Sheet->GetCellText(cell, 1, 3));
  EXPECT_STREQ("1", w->Sheet->GetCellText(cell, 4, 3));
  EXPECT_EQ(steps + 1, w->UndoCount());
}

TEST_F(WsMenuTest, DefaultWindowSizeStoresTheScreenPlace) {
  WSWDW* w = Open(5, WSK_RESOURCES);
  ASSERT_NE(w, nullptr);
  const int writes = DefaultSystemServices().SettingsWrites;
  w->SetPosition(96, 70, 400, 300);
  am::PumpPending();
  const plat::Rect r = plat::GetWindowRect(w->hwnd);
  w->Menu->DoWindowMenu(3);
  const int32_t* p = VideoDefaults().placements[1];
  EXPECT_EQ(static_cast<int>(std::lround(r.left / w->charWidth)), p[0]);
  EXPECT_EQ(r.top / w->lineHeight, p[1]);
  EXPECT_GT(p[0], 0) << "the screen place, not the client corner";
  EXPECT_EQ(w->clientHeight / w->lineHeight, p[4]);
  EXPECT_EQ(writes + 1, DefaultSystemServices().SettingsWrites);
  // A kind without a default placement stores nothing.
  WSWDW* other = Open(3, WSK_GENERIC);
  ASSERT_NE(other, nullptr);
  other->Menu->DoWindowMenu(3);
  EXPECT_EQ(writes + 1, DefaultSystemServices().SettingsWrites);
}

TEST_F(WsMenuTest, CtrlTurnsRecalculateIntoRecoverData) {
  WSWDW* w = Open(3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ("&Recalculate", State(w, 166, 16603).text);
  am::KeyDown(plat::kVkControl);
  EXPECT_EQ("Recover Data", State(w, 166, 16603).text);
  EXPECT_EQ("Copy to Clipboard", State(w, 158, 15804).text);
  am::KeyUp(plat::kVkControl);
  EXPECT_EQ("&Recalculate", State(w, 166, 16603).text);
}

}  // namespace

// Linking a cell to a schedule from the second Edit group (19) and the
// schedule-link group (167, 1): only an empty cell of a sheet that can change,
// only once a structure was chosen; the link names the register key, with
// the value column (+ 20) in place of the key's hundreds when asked for.
TEST_F(WsMenuTest, ScheduleLinksAreMadeOnlyInAnEmptyCellOnceAStructureIsChosen) {
  class SCHEDULES : public RECORDINGWINDOWPROJECT {
   public:
    int ChooseScheduleForColumn(WSPROJECT*, WS&) override { return ++asked, key; }
    int ChooseScheduleValueColumn(WSPROJECT*, int k) override { return ++valueAsked, k == key ? 3 : 0; }
    int key = 0, asked = 0, valueAsked = 0;
  } schedules;
  class OPENING : public FORMULASERVICES {
   public:
    WS* NewSchedule(WS&, const std::string& link) override {
      links.push_back(link);
      return nullptr;  // the schedule cannot open
    }
    std::vector<std::string> links;
  } opening;
  struct {
    int menu, item;
    const char* cell;
    int readOnly, key;
    const char* linkStart;  // "" when nothing may open
    int valueAsked;
  } cases[] = {
      {153, 19, "", 0, 7, "007", 0},
      {167, 1, "", 0, 7, "\x17" "07", 1},
      {153, 19, "", 0, 0, "", 0},   // nothing chosen
      {167, 1, "", 0, 0, "", 0},
      {153, 19, "", 0, 100, "", 0},  // a key the link cannot hold
      {153, 19, "d2", 0, 7, "", 0},  // the cell holds text
      {153, 19, "", 1, 7, "", 0},    // locked sheet
      {158, 19, "", 0, 7, "", 0},    // the menu bar's Edit 19 does nothing
  };
  WSWDW* w = Open(4);
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  FORMULASERVICES& kept = FormulaServices();
  SetWindowProject(&schedules);
  SetFormulaServices(&opening);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.menu) + "/" + std::to_string(c.item) + " '" + c.cell + "' key " +
                 std::to_string(c.key));
    schedules.key = c.key;
    schedules.asked = schedules.valueAsked = 0;
    opening.links.clear();
    s.ReadOnly = 0;
    s.SetCell(2, 4, c.cell);
    s.ReadOnly = c.readOnly;
    w->GoToCell(2, 4);
    w->Menu->DoCommand(c.menu, c.item);
    EXPECT_EQ(schedules.valueAsked, c.valueAsked);
    if (c.linkStart[0]) {
      ASSERT_EQ(opening.links.size(), 1u);
      // The link is completed with the schedule's own file name.
      EXPECT_EQ(opening.links[0].substr(0, 3), c.linkStart);
      EXPECT_EQ(opening.links[0].size(), 7u);
    } else {
      EXPECT_TRUE(opening.links.empty());
    }
    s.GotoRow(2);
    EXPECT_STREQ(s.CellPtr(4), c.cell) << "a schedule that did not open leaves the cell as it was";
  }
  s.ReadOnly = 0;
  SetFormulaServices(&kept);
  SetWindowProject(nullptr);
}

// The schedule-link group's 2 points a link at another column of its open
// schedule by title: only a title of that schedule, and only on OK.
TEST_F(WsMenuTest, ALinksValueColumnChangesToTheColumnNamedOnOk) {
  WSWDW* schedule = OpenSheet(FourColumns(), 3, Numbered, 1, 400, 300, "SCHED");
  WSWDW* w = Open(4);
  ASSERT_NE(schedule, nullptr);
  ASSERT_NE(w, nullptr);
  WS& s = *w->Sheet;
  s.Children[0] = schedule->Sheet;
  schedule->Sheet->ParentRow = 2;
  schedule->Sheet->ParentColumn = 2;
  // The fixture closes both sheets itself; the link between them goes first.
  struct UNLINK {
    WS& parent;
    WS& child;
    ~UNLINK() {
      parent.Children[0] = nullptr;
      child.ParentRow = child.ParentColumn = 0;
    }
  } unlink{s, *schedule->Sheet};
  const std::string link = std::string("`s") + static_cast<char>(3 + 20) + "07AB01";
  struct {
    const char* answer;
    int button;
    int column;  // of the link afterwards
  } cases[] = {{"B", 1, 2}, {"D", 1, 4}, {"B", 2, 3}, {"Z", 1, 3}, {"", 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " button " + std::to_string(c.button));
    s.SetCell(2, 2, link.c_str());
    w->GoToCell(2, 2);
    am::AnswerWhenOpensWithText("RequestModal", 5, c.answer, c.button);
    w->Menu->DoCommand(167, 2);
    am::PumpPending();
    s.GotoRow(2);
    const std::string after = s.CellPtr(2);
    ASSERT_EQ(after.size(), link.size());
    EXPECT_EQ(static_cast<unsigned char>(after[2]) - 20, c.column);
    EXPECT_EQ(after.substr(3), link.substr(3));
  }
  // A cell that holds no link asks nothing and stays.
  s.SetCell(2, 2, "d2");
  w->GoToCell(2, 2);
  w->Menu->DoCommand(167, 2);
  s.GotoRow(2);
  EXPECT_STREQ(s.CellPtr(2), "d2");
}
