// The picker windows driven as a user drives them: the job list picker over
// a data folder of a few projects, with type-ahead, moves, Enter, Esc, the
// close box and the timeout; the typed job code dialog with its check.
#include "wswindow/pickers.h"

#include <cstring>

#include "platform/automation_dialogs.h"
#include "ui/system_settings.h"
#include "worksheet/formula_internal.h"
#include "worksheet/ews.h"
#include "worksheet/joblist.h"
#include "worksheet/rcf.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

TEST(TypeAhead, TakesPrintableCharactersOnlyUpToItsLimit) {
  struct {
    const char* before;
    int ch;
    int programKey;
    int appended;
    const char* after;
  } cases[] = {
      {"", 'A', 0, 1, "A"},
      {"AB", ' ', 0, 1, "AB "},
      {"AB", 0xa3, 0, 1, "AB\xa3"},  // a typed pound sign is a character
      {"AB", 0xa3, 1, 0, "AB"},      // the same byte as a command key is not
      {"AB", 0xb6, 1, 0, "AB"},      // Up
      {"AB", 8, 0, 0, "AB"},
      {"AB", 27, 0, 0, "AB"},
      {"AB", 0x7f, 0, 0, "AB"},
      {"AB", 0x1f, 0, 0, "AB"},
  };
  for (const auto& c : cases) {
    char text[52] = {};
    std::snprintf(text, sizeof text, "%s", c.before);
    EXPECT_EQ(c.appended, AppendTypeAhead(text, sizeof text, c.ch, c.programKey)) << c.before << " + " << c.ch;
    EXPECT_STREQ(c.after, text) << c.before << " + " << c.ch;
  }
  // Sixty characters are sent to a 52-byte buffer: 51 are taken, the last byte stays for the
  // terminator and the other nine calls change nothing. Dropping one then leaves 50.
  char full[52] = {};
  for (int i = 0; i < 60; ++i) AppendTypeAhead(full, sizeof full, 'x', 0);
  EXPECT_EQ(std::string(51, 'x'), full);
  EXPECT_EQ(1, DropTypeAhead(full));
  EXPECT_EQ(50u, std::strlen(full));
  char empty[4] = {};
  EXPECT_EQ(0, DropTypeAhead(empty));
}

// Engine services that make pick windows as the program does.
class PICKSERVICES : public WINDOWSERVICES {
 public:
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return pick ? CreatePickerWindow(sheet, title, menu) : CreateWorksheetWindow(sheet, title, menu);
  }
};

class PickerTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    SetWsServices(&pick);
    builder->WriteProgramFiles();
    // Sorted upwards, the tests count on ABBEY, ALPHA, BETA and then JOB, a project not created in
    // this loop. A change to these codes moves the rows that the search and arrow cases expect.
    for (const char* job : {"ALPHA", "ABBEY", "BETA"}) builder->CreateProject(job, std::string("Title of ") + job);
    keptOrder = Preferences().jobListSortOrder;
  }
  void TearDown() override {
    Preferences().jobListSortOrder = keptOrder;
    // The list class holds the order in a static of its own, which would otherwise carry a
    // descending order into the next test.
    JOBLIST::SortOrder = 0;
    WsWindowTest::TearDown();
  }
  // The job code the picker ends on after `script` runs in it (started on
  // startCode's row); "" when nothing was chosen.
  std::string Pick(const std::function<void()>& script, const std::string& startCode = "ALPHA") {
    JOBLIST list(root.c_str(), "TO TEST");
    list.Recreate();
    // The start row is looked up by code because its number depends on the sort order: with these
    // four codes ALPHA is row 2 upwards and row 3 downwards.
    int start = RowOf(list, startCode);
    // The watcher must be set before the picker runs, since RunJobListPicker comes back only once
    // the pick has ended. The script has no arguments and reaches the open window through Running.
    am::OnWindowOpen("Select JOB Code TO TEST", [&](plat::Hwnd) { script(); });
    Running = &list;
    int row = RunJobListPicker(list, start, list.Title);
    Running = nullptr;
    am::ClearWatchers();
    EXPECT_EQ(list.Window, nullptr) << "the picker is gone once the choice is made";
    EXPECT_EQ(0, list.OpenCount);
    if (row <= 0) return "";
    EXPECT_TRUE(list.Open(RF_READ));
    std::string code = formula::CellText(list, row, 1);
    list.Close();
    return code;
  }
  static int RowOf(JOBLIST& list, const std::string& code) {
    // Rows count from 1, so 0 is free to mean that the code is missing or the list did not open.
    int found = 0;
    if (!list.Open(RF_READ)) return 0;
    for (int r = 1; r <= list.Rows && !found; ++r)
      if (formula::CellText(list, r, 1) == code) found = r;
    list.Close();
    return found;
  }
  // These helpers are static because the scripts in the case table capture nothing and so cannot
  // call anything that needs the fixture object.
  static void Type(const char* text) { am::TypeText(text); }
  static void Press(unsigned vk) { am::PressKey(vk); }
  static void PressWithCtrl(unsigned vk) { am::PressKeyWith(vk, {plat::kVkControl}); }
  static SELECTWDW* Picker() { return Running ? dynamic_cast<SELECTWDW*>(Running->Window) : nullptr; }
  static inline JOBLIST* Running = nullptr;

  PICKSERVICES pick;
  int keptOrder = 0;
};

// With the rows ABBEY, ALPHA, BETA, JOB each typed character searches again from the top for a
// code that contains the text. BE therefore stops at ABBEY, which holds it in the middle, and only
// BET reaches BETA. ALX reaches ALPHA with AL, and the X, which matches nothing, leaves the cursor
// there. JOX with two Backspaces is back to J and ends on JOB. Ctrl+G goes on from the current
// row: A finds ABBEY, then ALPHA.
TEST_F(PickerTest, KeysChooseTheRowTheUserMeant) {
  struct {
    const char* what;
    std::function<void()> script;
    const char* start;
    const char* code;
  } cases[] = {
      {"Enter takes the start row", [] { Press(plat::kVkReturn); }, "ALPHA", "ALPHA"},
      {"typing finds the code", [] { Type("BET"), Press(plat::kVkReturn); }, "ALPHA", "BETA"},
      {"typing searches from the first row", [] { Type("AB"), Press(plat::kVkReturn); }, "BETA", "ABBEY"},
      {"a text not found leaves the row", [] { Type("ALX"), Press(plat::kVkReturn); }, "BETA", "ALPHA"},
      {"Backspace searches for the shorter text",
       [] { Type("JOX"), Press(plat::kVkBack), Press(plat::kVkBack), Press(plat::kVkReturn); }, "ALPHA", "JOB"},
      {"a typed substring matches anywhere in the code", [] { Type("BE"), Press(plat::kVkReturn); }, "JOB", "ABBEY"},
      {"Ctrl+G finds the next row holding the text",
       [] { Type("A"), PressWithCtrl('G'), Press(plat::kVkReturn); }, "JOB", "ALPHA"},
      {"command keys are not typed", [] { Type("BET"), Press(plat::kVkLeft), Press(plat::kVkRight), Press(plat::kVkReturn); },
       "ALPHA", "BETA"},
      {"Down moves one row", [] { Press(plat::kVkDown), Press(plat::kVkReturn); }, "ABBEY", "ALPHA"},
      {"Up moves one row", [] { Press(plat::kVkUp), Press(plat::kVkReturn); }, "BETA", "ALPHA"},
      {"End goes to the last row", [] { Press(plat::kVkEnd), Press(plat::kVkReturn); }, "ABBEY", "JOB"},
      {"Esc chooses nothing", [] { Press(plat::kVkEscape); }, "BETA", ""},
      {"the close box chooses nothing",
       [] {
         if (SELECTWDW* w = Picker()) plat::PostMessage(w->hwnd, plat::kWmClose, 0, 0);
       },
       "BETA", ""},
      {"no key for fifteen seconds chooses nothing", [] {}, "BETA", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, Pick(c.script, c.start)) << c.what;
}

TEST_F(PickerTest, SearchTextShowsInTheBarAndIsBounded) {
  std::string shown;
  // This holds two findings in turn: 3 when BET was seen drawn, then the text length, plus 100 if
  // it had been 3. Expected is 51 + 100 = 151; 51 alone would mean that the text was stored but
  // not drawn.
  size_t length = 0;
  EXPECT_EQ("BETA", Pick([&] {
              Type("BET");
              am::PumpPending();
              if (SELECTWDW* w = Picker()) {
                shown = w->ResourceSearchText;
                for (const auto& t : am::DrawnTexts(w->hwnd))
                  if (t.text == "BET") length = 3;
              }
              // After BET there is room for 48 more, so the last 12 of these are refused. No code
              // contains BETZ, so the cursor stays on BETA and Enter still chooses it.
              for (int i = 0; i < 60; ++i) am::TypeChar('Z');
              am::PumpPending();
              if (SELECTWDW* w = Picker()) length = std::strlen(w->ResourceSearchText) + 100 * (length == 3);
              Press(plat::kVkReturn);
            }));
  EXPECT_EQ("BET", shown);
  EXPECT_EQ(151u, length) << "the bar showed the text, which stopped at 51 characters";
}

TEST_F(PickerTest, CancellingADescendingListOpensNoJob) {
  // Descending, the first row is a job: cancelling must not choose it.
  Preferences().jobListSortOrder = 1;
  JOBLIST::SortOrder = 1;
  EXPECT_EQ("", Pick([] { Press(plat::kVkEscape); }, "ALPHA"));
  EXPECT_EQ("", Pick([] {}, "ALPHA"));
  // Home and Enter show that row 1 really is JOB, so the two picks above did not come back empty
  // merely for want of a job there.
  EXPECT_EQ("JOB", Pick([] { Press(plat::kVkHome), Press(plat::kVkReturn); }, "ALPHA"));
}

TEST_F(PickerTest, SortButtonTurnsTheOrderAndRebuildsTheList) {
  Preferences().jobListSortOrder = 0;
  std::string first;
  EXPECT_EQ("", Pick([&] {
              SELECTWDW* w = Picker();
              // A failed ASSERT here leaves only the script, not the test; with no key sent, the
              // picker then ends by its timeout.
              ASSERT_NE(w, nullptr);
              w->OnButton(0xa9);
              am::PumpPending();
              // Row 1 is read while the picker is still open, because the list is a local of Pick.
              // JOB, last in the upward order, is now first.
              first = formula::CellText(*w->Sheet, 1, 1);
              Press(plat::kVkEscape);
            }));
  EXPECT_EQ(1, Preferences().jobListSortOrder);
  EXPECT_EQ("JOB", first);
}

TEST_F(PickerTest, TheJobListsMenuBarAnswersHelpAndSetsItsDefaultPlace) {
  // These records belong to a shared object, so the counts before the pick are kept and one more
  // of each is expected.
  const size_t helps = DefaultSystemServices().HelpMenuItems.size();
  const int writes = DefaultSystemServices().SettingsWrites;
  EXPECT_EQ("", Pick([&] {
              SELECTWDW* w = Picker();
              ASSERT_NE(w, nullptr);
              w->Menu->DoCommand(129, 1);
              w->Menu->DoCommand(131, 3);
              Press(plat::kVkEscape);
            }));
  EXPECT_EQ(helps + 1, DefaultSystemServices().HelpMenuItems.size());
  EXPECT_EQ(writes + 1, DefaultSystemServices().SettingsWrites) << "the job list's placement is stored";
}

TEST_F(PickerTest, TypedJobCodeIsCheckedUntilValidAndCancelGivesNothing) {
  int checks = 0;
  // The check may rewrite the code it refuses. TOOLONGCODE has 11 characters, so it is cut to
  // TOOLO and 0 is returned; the dialog stays open and shows the shortened text. NEW1 passes with
  // 1.
  auto check = [&](std::string& code) {
    ++checks;
    if (code.size() > 5) {
      code.resize(5);
      return 0;
    }
    return 1;
  };
  std::string seenAfterRefusal;
  am::OnWindowOpen("SelectJobModal", [&](plat::Hwnd d) {
    EXPECT_EQ("for the DUPLICATE", am::GetControl(d, 3).text);
    am::SetControlText(d, 4, "TOOLONGCODE");
    am::ClickControl(d, 1);
    am::PumpPending();
    seenAfterRefusal = am::GetControl(d, 4).text;
    am::SetControlText(d, 4, "NEW1");
    am::ClickControl(d, 1);
  });
  EXPECT_EQ("NEW1", AskJobCode("for the DUPLICATE", check));
  EXPECT_EQ("TOOLO", seenAfterRefusal);
  EXPECT_EQ(2, checks);

  am::OnWindowOpen("SelectJobModal", [&](plat::Hwnd d) {
    am::SetControlText(d, 4, "ABC");
    am::PressKey(plat::kVkEscape);
  });
  EXPECT_EQ("", AskJobCode("for the DUPLICATE", check));
  EXPECT_EQ(2, checks) << "cancel checks nothing";
}

}  // namespace

namespace {

// The resource picker over the demonstration library, for a section sheet
// waiting for codes.
class ResourcePickerTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    SetWsServices(&pick);
  }
  PICKSERVICES pick;
};

TEST_F(ResourcePickerTest, EnterHandsCodesOverAndCtrlEnterAlsoCloses) {
  ASSERT_TRUE(builder->WriteDemonstration());
  SetFormulaServices(&kinds);
  fixture::FIXTUREPROJECT& demo = *builder->Projects.back();
  auto* section = new EWS(&demo, 1, 1);
  section->OpenWindow(&section->Def, 1, 1);
  // The section goes on the fixture's list before the first ASSERT that could leave the test, as
  // nothing here deletes it.
  sheets.push_back(section);
  ASSERT_NE(section->Window, nullptr);
  RCF library(&demo);
  // The project keeps a plain pointer to this local library, so the last step clears it before the
  // library goes out of scope.
  demo.Library = &library;
  const int rowsBefore = section->Rows;
  library.OpenSelectWindow(section);
  auto* picker = dynamic_cast<SELECTRCWDW*>(library.SelectWindow);
  ASSERT_NE(picker, nullptr);
  picker->Activate();
  am::PumpPending();
  // Enter: the code goes over, the picker stays for the next one.
  Key(plat::kVkDown);
  Key(plat::kVkReturn);
  EXPECT_EQ(1, library.SelectOpen);
  const int afterOne = section->Rows;
  EXPECT_GT(afterOne, rowsBefore);
  // Ctrl+Enter: one more, and the picker closes.
  picker->Activate();
  // The hand-over has changed the section sheet, so the picker is made active again to be sure of
  // getting the next key.
  am::PumpPending();
  KeyWith(plat::kVkReturn, {plat::kVkControl});
  EXPECT_EQ(0, library.SelectOpen);
  EXPECT_GT(section->Rows, afterOne);
  // Esc closes a picker without handing anything over.
  library.OpenSelectWindow(section);
  ASSERT_NE(library.SelectWindow, nullptr);
  const int afterTwo = section->Rows;
  dynamic_cast<WSWDW*>(library.SelectWindow)->Activate();
  am::PumpPending();
  Key(plat::kVkEscape);
  EXPECT_EQ(0, library.SelectOpen);
  EXPECT_EQ(afterTwo, section->Rows);
  demo.Library = nullptr;
}

}  // namespace

namespace {

class ModalPickerTest : public WsWindowTest {
 protected:
  // A list sheet of `rows` rows, open, without a window of its own.
  WS* List(int rows) {
    WSWDW* w = OpenSheet(FourColumns(), rows, Numbered);
    WS* s = w->Sheet;
    // The sheet pointer is taken from the window first, because the window is gone after this call
    // while the sheet stays open. Window is then cleared so that it does not dangle.
    DestroyWorksheetWindow(w);
    s->Window = nullptr;
    return s;
  }
  template <class PICKER>
  static PICKER* Running(WS* s) {
    // A modal picker runs inside its constructor, so while a script acts no variable names the
    // picker yet. The sheet's Window is the way to reach it; another class gives null.
    return dynamic_cast<PICKER*>(s->Window);
  }
};

TEST_F(ModalPickerTest, RowPickerEndsOnTheCurrentRowAndIgnoresEsc) {
  WS* s = List(5);
  int rows[2] = {};
  am::OnWindowOpen("Select Vetting Sheet to Edit", [&](plat::Hwnd) {
    am::PressKey(plat::kVkDown);
    am::PressKey(plat::kVkDown);
    am::PressKey(plat::kVkEscape);  // no way out but a choice
    // From row 1 two Downs lead to row 3. The keys are handled before the row is noted, so 3 shows
    // that Esc did not move the cursor.
    am::PumpPending();
    rows[0] = s->CurrentRow;
    am::PressKey(plat::kVkReturn);
  });
  WINDOWDEF def;
  InitWindowDef(&def);
  {
    SELECTFROMWSWDW picker(&def, s, "Select Vetting Sheet to Edit");
    rows[1] = s->CurrentRow;
    EXPECT_EQ(1, picker.Ended);
  }
  am::ClearWatchers();
  EXPECT_EQ(3, rows[0]);
  EXPECT_EQ(3, rows[1]);
  EXPECT_EQ(nullptr, s->Window) << "the sheet's own window comes back";
}

TEST_F(ModalPickerTest, SchedulePickerResultsAndItsButtons) {
  WS* s = List(40);
  struct {
    int editing;
    std::function<void(SELECTSCHEDULEWDW&)> act;
    int result;
    int lastButtonShown;
  } cases[] = {
      {0, [](SELECTSCHEDULEWDW&) { am::PressKey(plat::kVkEscape); }, 0, 161},
      {1, [](SELECTSCHEDULEWDW&) { am::PressKey(plat::kVkReturn); }, 1, 137},
      {1, [](SELECTSCHEDULEWDW& p) { p.OnButton(162); }, 162, 137},
      {0, [](SELECTSCHEDULEWDW& p) { p.Close(); }, 0, 161},
  };
  for (const auto& c : cases) {
    int shown162 = -2, shown137 = -2, endTop = 0, endRow = 0;
    am::OnWindowOpen("Schedules", [&](plat::Hwnd) {
      auto* p = Running<SELECTSCHEDULEWDW>(s);
      ASSERT_NE(p, nullptr);
      p->InvalidateAll();
      am::PumpPending();
      EXPECT_GE(p->FindButtonIndex(160), 0);
      EXPECT_GE(p->FindButtonIndex(161), 0);
      shown162 = p->FindButtonIndex(162);
      shown137 = p->FindButtonIndex(137);
      am::PressKey(plat::kVkEnd);
      am::PumpPending();
      endTop = s->TopRow;
      endRow = s->CurrentRow;
      // The act comes last because it ends the picker, so everything read from the window must be
      // noted before.
      c.act(*p);
    });
    WINDOWDEF def;
    InitWindowDef(&def);
    std::snprintf(def.title, sizeof def.title, "%s", "Schedules");
    int result = -1, rows = 0;
    {
      SELECTSCHEDULEWDW picker(&def, s, c.editing);
      result = picker.Result;
      rows = picker.rows;
    }
    am::ClearWatchers();
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.editing ? 1 : 0, shown162 >= 0);
    EXPECT_EQ(c.editing ? 1 : 0, shown137 >= 0);
    // Should the window show 15 lines, the last page of 40 rows starts at 40 - 15 + 1 = 26. The
    // lower bound of 1 is for a window taller than the list.
    EXPECT_EQ(std::max(1, 40 - rows + 1), endTop) << "End shows the last page";
    EXPECT_EQ(endTop, endRow) << "with its first row current";
  }
}

}  // namespace

namespace {

using RowPickerMenuTest = ModalPickerTest;

// The row picker's project group: the code lists and closing the project go
// to the host, printer set-up and quit are the program's; other items and
// the other groups' numbers do nothing here.
TEST_F(RowPickerMenuTest, ProjectGroupItemsReachTheirCommands) {
  WSWDW* w = OpenSheet(FourColumns(), 3, Numbered);
  ASSERT_NE(w, nullptr);
  SELECTFROMWSMENU menu("SelectFromWSMenu", w);
  auto& host = DefaultWindowHost();
  struct {
    int item;
    const char* step;  // "" for none
  } cases[] = {{2, "code list"}, {3, "resource codes"}, {6, "close"}, {1, ""}, {5, ""}, {12, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    host.Steps.clear();
    menu.DoCommand(147, c.item);
    if (c.step[0]) EXPECT_EQ(host.Steps, std::vector<std::string>{c.step});
    else EXPECT_TRUE(host.Steps.empty());
  }
  // The quit flag is global. It is cleared before, so that the 1 can only come from item 14, and
  // after, so that no later test finds it set.
  QuitRequested = 0;
  menu.DoCommand(147, 14);
  EXPECT_EQ(QuitRequested, 1);
  QuitRequested = 0;
}

}  // namespace
