// What a person meets trying the whole program on the demonstration and on
// a project written by the suite's other modules, through menus, keys and
// clicks on the headless desktop: the boxes shown on opening, the worksheet
// menus, the vetting windows, the boxes' keyboard.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/files.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/clip_files.h"
#include "project/currency_dialog.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/schedule_structures.h"
#include "project/subcategory_dialog.h"
#include "project/variables_dialog.h"
#include "sample_program.h"
#include "ui/mainwindow.h"
#include "ui/message_boxes.h"
#include "ui/picklist.h"
#include "ui/window_table.h"
#include "vetting/vet_options_dialog.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"
#include "vetting_driver.h"
#include "worksheet/chaincheck.h"
#include "worksheet/clip_reader.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "wswindow/pickers.h"
#include "wswindow/ws_dialogs.h"
#include "wswindow/wswdw.h"

namespace {

namespace am = plat::automation;

// Opens of files whose names end in one of the watched suffixes.
struct OPENCOUNTS {
  std::vector<std::string> suffixes;
  std::vector<int> counts;
};
OPENCOUNTS* gOpens = nullptr;

bool CountOpens(plat::FileOp op, std::string_view path) {
  if (op != plat::FileOp::kOpen || !gOpens) return false;
  for (size_t i = 0; i < gOpens->suffixes.size(); ++i) {
    const std::string& s = gOpens->suffixes[i];
    if (path.size() >= s.size() && path.substr(path.size() - s.size()) == s) ++gOpens->counts[i];
  }
  return false;
}

class WholeProgram : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    apptest::KeepBoxTexts("ErrorMessageModal", errors);
    apptest::KeepBoxTexts("InformationModal", informed);
  }
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    gOpens = nullptr;
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }
  void StartOnDemo() {
    apptest::WriteBytes("Estimate.v6", "\"demo\"\r\n");
    StartModule();
    am::PumpPending();
  }
  // The demonstration as a project of the suite's other modules leaves it:
  // no area sheet and no parameters for one.
  static void RemoveAreaSheet() {
    ASSERT_TRUE(plat::DeleteFile("data/DEMO.Dir/DEMO.AREAPARMS"));
    plat::DeleteFile("data/DEMO.Dir/DEMO.Area");
  }

  // The front window of the program that is a worksheet window.
  static WSWDW* FrontSheetWindow() {
    for (const auto& w : am::ListWindows()) {
      const int i = FindWindowEntry(w.hwnd);
      if (auto* ws = i > 0 ? dynamic_cast<WSWDW*>(WindowTable[i].wdw) : nullptr) return ws;
    }
    return nullptr;
  }
  // The Edit menu's first item as the user sees it dropped down: F10 opens
  // the bar on Project, Right moves on to Edit.
  static am::MenuItemState EditUndoItem(WSWDW* w) {
    // The drop-down runs its own loop: it is read and closed from there.
    std::vector<am::MenuItemState> items;
    int passes = 0;
    am::SetIdleHook([&]() {
      if (!plat::MenuTracking()) return true;
      if (passes++ == 0) {
        am::PressKey(plat::kVkRight);
      } else {
        // One Esc at a time: one too many would reach the window and close it.
        if (items.empty()) items = am::MenuStates(w->hwnd, 158);
        am::PressKey(plat::kVkEscape);
      }
      return true;
    });
    am::PressKey(plat::kVkF10);
    am::PumpPending();
    am::SetIdleHook(nullptr);
    return items.empty() ? am::MenuItemState{} : items.front();
  }

  // Clicks a button of a worksheet window's bar.
  static void ClickButton(WDW* w, int id) {
    plat::Rect r{};
    w->GetButtonRect(id, &r);
    am::AdvanceClock(2000);
    am::Click(plat::ClientToScreen(w->hwnd, plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
    am::PumpPending();
  }
  int Warned() const {
    return static_cast<int>(std::count_if(informed.begin(), informed.end(), [](const std::string& t) {
      return t.find("will not be reflected in the Vetting Sheets") != std::string::npos;
    }));
  }

  VSWDW* StartOnRoofSheet() {
    StartOnDemo();
    EXPECT_TRUE(apptest::GenerateVettingSheets());
    EXPECT_TRUE(apptest::ChooseVettingSheet());
    return apptest::VettingWindowOf("ROOF");
  }

  std::vector<std::string> errors;
  std::vector<std::string> informed;
};

TEST_F(WholeProgram, ASuiteProjectWithoutAnAreaSheetOpensWithoutABoxReadingItsDefaultsOnce) {
  RemoveAreaSheet();
  if (HasFatalFailure()) return;
  OPENCOUNTS opens{{".DEFAULTS", ".AREAPARMS"}, {0, 0}};
  gOpens = &opens;
  plat::SetFileFaultHook(CountOpens);
  StartOnDemo();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(opens.counts[0], 1) << "the defaults are read once at start-up";
  EXPECT_EQ(opens.counts[1], 0) << "no area sheet is built when there is none";
  EXPECT_EQ(CurrentProject->GrossFloorArea(), 0);

  // Closed and opened again from the menu: the same.
  opens.counts = {0, 0};
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203)) << "Project > Close";
  am::PumpPending();
  ASSERT_EQ(CurrentProject, nullptr);
  ASSERT_TRUE(apptest::OpenFirstJob());
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(opens.counts[0], 1) << "the defaults are read once per open";
  EXPECT_EQ(opens.counts[1], 0);
}

TEST_F(WholeProgram, AProjectWithAnAreaSheetReadsItsGrossFloorArea) {
  StartOnDemo();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_TRUE(apptest::Exists("data/DEMO.Dir/DEMO.AREAPARMS"));
  // A sheet with parameters but no rows yet is no fault either.
  EXPECT_GE(CurrentProject->GrossFloorArea(), 0);
}

TEST_F(WholeProgram, TheEditMenusUndoItemNamesTheNewestStepAndIsGreyedWhenThereIsNone) {
  StartOnDemo();
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "Edit > List of Subcontracts";
  am::PumpPending();
  WSWDW* w = FrontSheetWindow();
  ASSERT_NE(w, nullptr);
  am::MenuItemState undo = EditUndoItem(w);
  EXPECT_EQ(undo.id, 15801);
  EXPECT_EQ(undo.text, "Undo\tCtrl Z");
  EXPECT_TRUE(undo.grayed);
  for (int i = 0; i < 3; ++i) {
    am::PressKeyWith(plat::kVkInsert, {plat::kVkControl});
    am::PumpPending();
  }
  undo = EditUndoItem(w);
  EXPECT_EQ(undo.text, "Undo Insert Line(3)\tCtrl Z");
  EXPECT_FALSE(undo.grayed);
  // Taken back from the menu itself, one step at a time.
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15801));
  am::PumpPending();
  EXPECT_EQ(EditUndoItem(w).text, "Undo Insert Line(2)\tCtrl Z");
  for (int i = 0; i < 2; ++i) {
    am::PressKeyWith('Z', {plat::kVkControl});
    am::PumpPending();
  }
  undo = EditUndoItem(w);
  EXPECT_EQ(undo.text, "Undo\tCtrl Z");
  EXPECT_TRUE(undo.grayed);
}

// Keys typed faster than the program takes them wait their turn: three
// Ctrl+Ins and then two Ctrl+Z queued at once leave one step to undo. An
// undo checks the copy it puts back, and that check's yield took the second
// Ctrl+Z and dropped it.
TEST_F(WholeProgram, CtrlZsTypedBackToBackEachUndoAStep) {
  StartOnDemo();
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "Edit > List of Subcontracts";
  am::PumpPending();
  WSWDW* w = FrontSheetWindow();
  ASSERT_NE(w, nullptr);
  const int rows = w->Sheet->Rows;
  for (int i = 0; i < 3; ++i) am::PressKeyWith(plat::kVkInsert, {plat::kVkControl});
  am::PumpPending();
  EXPECT_EQ(EditUndoItem(w).text, "Undo Insert Line(3)\tCtrl Z");
  for (int i = 0; i < 2; ++i) am::PressKeyWith('Z', {plat::kVkControl});
  am::PumpPending();
  EXPECT_EQ(EditUndoItem(w).text, "Undo Insert Line(1)\tCtrl Z");
  EXPECT_EQ(w->Sheet->Rows, rows + 1);
}

// A factor too long for the sheet's view record is refused, and a sheet
// whose header would not fit takes no new row: the row reached the file, the
// header with its count did not, and the next check of the file found it
// damaged and repaired it. The subcontractors' details have short records.
TEST_F(WholeProgram, AFactorTheHeaderCannotHoldLeavesTheFileWholeWhenARowIsAdded) {
  StartOnDemo();
  ASSERT_NE(CurrentProject, nullptr);
  const std::string path = "data/DEMO.Dir/DEMO.subbylist";
  std::vector<std::string> refused;
  apptest::KeepBoxTexts("ErrorMessageModal", refused);
  am::AnswerWhenOpensWithText("RequestModal", 5, "1e222", 1);
  int step = 0, rows = 0, added = 0, errors = -1;
  double factor = 0;
  // The details window runs its own loop: it is driven from there.
  am::SetIdleHook([&]() {
    WSWDW* w = FrontSheetWindow();
    if (!w || !w->Sheet || w->Sheet->Kind != WSK_GENERIC) return true;
    switch (step++) {
      case 0:
        rows = w->Sheet->Rows;
        am::ChooseMenuItem(w->hwnd, 16622);  // Worksheet > Worksheet Factor
        break;
      case 1:
        factor = w->Sheet->Factor;
        // A row added at the foot: Ctrl+Down to the last row, Down past it.
        am::PressKeyWith(plat::kVkDown, {plat::kVkControl});
        am::PressKey(plat::kVkDown);
        break;
      case 2: {
        added = w->Sheet->Rows - rows;
        WS sheet;
        std::snprintf(sheet.DataFileName, sizeof sheet.DataFileName, "%s", path.c_str());
        CHAINCHECK check(&sheet, path);
        errors = check.LoadLinks() ? (check.Report(), check.Errors) : -2;
        am::PressKey(plat::kVkEscape);
        break;
      }
      default: break;
    }
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15303)) << "Edit > Subcontractor Details";
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_GE(step, 3);
  EXPECT_EQ(factor, 1.0) << "the factor is kept as it was";
  EXPECT_FALSE(refused.empty()) << "the user is told";
  EXPECT_EQ(added, 1);
  EXPECT_EQ(errors, 0) << "the file as the window left it is whole";
  EXPECT_FALSE(apptest::Exists(path + ".damaged"));
}

// The vetting sheet's own Edit menu is prepared the same way.
TEST_F(WholeProgram, TheVettingSheetsUndoItemNamesTheNewestStep) {
  VSWDW* w = StartOnRoofSheet();
  ASSERT_NE(w, nullptr);
  am::MenuItemState undo = EditUndoItem(w);
  EXPECT_EQ(undo.id, 15801);
  EXPECT_EQ(undo.text, "Undo\tCtrl Z");
  EXPECT_TRUE(undo.grayed);
  w->GoToCell(1, w->VetSheet->SubbyRateColumn(1));
  am::TypeText("5");
  am::PressKey(plat::kVkRight);
  am::PumpPending();
  undo = EditUndoItem(w);
  EXPECT_EQ(undo.text, "Undo Edit Cell(1)\tCtrl Z");
  EXPECT_FALSE(undo.grayed);
}

// Unlocking an estimate sheet once the vetting sheets exist warns that
// they will not follow; locking does not, nor does unlocking before they
// exist. By the lock button and by Worksheet > Toggle LOCK.
TEST_F(WholeProgram, UnlockingASheetWarnsThatTheVettingSheetsWillNotFollow) {
  StartOnDemo();
  PROJECT* p = CurrentProject;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->OpenSectionWorksheet(2, nullptr), 1);
  am::PumpPending();
  auto* w = dynamic_cast<WSWDW*>(p->FindCachedSection(2)->Window);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Sheet->LockAllowed);
  ASSERT_EQ(p->SheetsExist, 0);
  ClickButton(w, 171);  // locks
  ASSERT_EQ(w->Sheet->ReadOnly, 1);
  ClickButton(w, 170);  // unlocks
  EXPECT_EQ(w->Sheet->ReadOnly, 0);
  EXPECT_EQ(Warned(), 0) << "no vetting sheets yet";

  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15202)) << "Close Worksheet";
  am::PumpPending();
  // Generation locks the project; the suite's estimating module unlocks it
  // with the vetting sheets still there.
  ASSERT_TRUE(apptest::GenerateVettingSheets());
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15203)) << "Close Project";
  am::PumpPending();
  ASSERT_TRUE(plat::DeleteFile("data/DEMO.Dir/ProjectLocked"));
  ASSERT_TRUE(apptest::OpenFirstJob());
  p = CurrentProject;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->SheetsExist, 1);
  ASSERT_EQ(p->OpenSectionWorksheet(2, nullptr), 1);
  am::PumpPending();
  w = dynamic_cast<WSWDW*>(p->FindCachedSection(2)->Window);
  ASSERT_NE(w, nullptr);
  struct STEP {
    const char* how;
    int expectedReadOnly, expectedWarnings;
  };
  const STEP steps[] = {{"button", 1, 0}, {"button", 0, 1}, {"menu", 1, 1}, {"menu", 0, 2}};
  for (const STEP& step : steps) {
    if (step.how[0] == 'b') ClickButton(w, w->Sheet->ReadOnly ? 170 : 171);
    else ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16606));
    am::PumpPending();
    EXPECT_EQ(w->Sheet->ReadOnly, step.expectedReadOnly) << step.how;
    EXPECT_EQ(Warned(), step.expectedWarnings) << step.how;
  }
}

// The schedule picker's "Local" and "Ext'l" are drawn whole in their
// 40-pixel buttons, in the picker's own (larger) font.
TEST_F(WholeProgram, TheSchedulePickersButtonsShowTheirLabelsWhole) {
  VSWDW* w = StartOnRoofSheet();
  ASSERT_NE(w, nullptr);
  VETSHEET& s = *w->VetSheet;
  const int c = s.SubbyRateColumn(1);
  s.Parms.workup[c] = 6;  // the column's link allows schedules
  w->GoToCell(2, c);
  std::vector<std::string> labels;
  bool seen = false;
  am::SetIdleHook([&]() {
    plat::Hwnd picker = am::FindByTitle("Select the Schedule's STRUCTURE (Local)");
    if (!picker || seen) return true;
    seen = true;
    for (const auto& t : am::DrawnTexts(picker))
      if (t.y < 20) labels.push_back(t.text);
    am::PressKey(plat::kVkEscape);
    return true;
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 15819));
  am::PumpPending();
  am::SetIdleHook(nullptr);
  ASSERT_TRUE(seen);
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Local"), labels.end());
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Ext'l"), labels.end());
  for (const std::string& l : labels) EXPECT_EQ(l.find("..."), std::string::npos) << l;
}

// "Vetting Sheets already exist" preselects Update, and the focus is on it:
// Space and Enter update rather than overwrite.
TEST_F(WholeProgram, AThreeWayBoxHasTheFocusOnItsPreselectedAnswer) {
  StartOnDemo();
  ASSERT_TRUE(apptest::GenerateVettingSheets());
  std::string focused, checked;
  am::OnWindowOpen("OptionsModal", [&](plat::Hwnd box) {
    for (const auto& c : am::ListControls(box)) {
      if (c.focused) focused = c.text;
      if (c.check) checked = c.text;
    }
    am::PressKey(plat::kVkSpace);
    am::PressKey(plat::kVkReturn);
  });
  // Update asks for no options; Overwrite would.
  int optionsAsked = 0;
  am::OnWindowOpen("VettingOptionsModal", [&](plat::Hwnd d) {
    ++optionsAsked;
    am::ClickControl(d, 1);
  });
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15401));
  am::PumpPending();
  EXPECT_EQ(checked, "Update All Sheets");
  EXPECT_EQ(focused, "Update All Sheets");
  EXPECT_EQ(optionsAsked, 0);
}

// Choose Accepted Subcontractor: every control inside its frame, the
// radio buttons at the right end of their rows, Cancel at the bottom left
// and Accept at the bottom right; a slot with no subcontractor is blank.
TEST_F(WholeProgram, TheAcceptedSubcontractorDialogKeepsEveryControlInItsTable) {
  VSWDW* w = StartOnRoofSheet();
  ASSERT_NE(w, nullptr);
  std::vector<am::ControlInfo> controls;
  am::OnWindowOpen("SelectAcceptedSubcontractor", [&](plat::Hwnd d) {
    controls = am::ListControls(d);
    am::ClickControl(d, 2);
  });
  ASSERT_TRUE(am::ChooseMenuItem(w->hwnd, 16616));
  am::PumpPending();
  ASSERT_FALSE(controls.empty());
  auto find = [&](int id) {
    for (const auto& c : controls)
      if (c.id == id) return c;
    ADD_FAILURE() << "no control " << id;
    return am::ControlInfo{};
  };
  auto inside = [](const plat::Rect& r, const plat::Rect& frame) {
    return r.left >= frame.left && r.right <= frame.right && r.top >= frame.top && r.bottom <= frame.bottom;
  };
  const plat::Rect table = find(170).rect, buttons = find(171).rect;
  for (const auto& c : controls) {
    if (c.id == 170 || c.id == 171) continue;
    const bool button = c.id == 1 || c.id == 2;
    EXPECT_TRUE(inside(c.rect, button ? buttons : table)) << c.id;
  }
  for (int k = 1; k <= 10; ++k) {
    const am::ControlInfo radio = find(7 * k + 2), share = find(7 * (k - 1) + 8), name = find(7 * (k - 1) + 3);
    EXPECT_GE(radio.rect.left, share.rect.right) << "row " << k;
    EXPECT_LT(radio.rect.top, name.rect.bottom) << "row " << k;
    EXPECT_GT(radio.rect.bottom, name.rect.top) << "row " << k;
    if (name.text.empty()) {
      for (int c = 4; c <= 8; ++c) EXPECT_EQ(find(7 * (k - 1) + c).text, "") << "row " << k << " control " << c;
    }
  }
  const am::ControlInfo extra = find(101), second = find(16);
  EXPECT_EQ(extra.rect.top, second.rect.top) << "beside row 2";
  EXPECT_LT(find(2).rect.left, find(1).rect.left) << "Cancel at the left, Accept at the right";
  // The demonstration's roofing package has fewer than ten subcontractors.
  EXPECT_EQ(find(7 * 9 + 3).text, "");
  EXPECT_EQ(find(7 * 9 + 7).text, "");
}

// ">>" and "<<" open the next sheet in the place and at the size of the one
// they replace: maximised when the user maximised it (above the main
// window's strip, still maximised), else where the user had moved and
// sized it.
TEST_F(WholeProgram, TheNextVettingSheetTakesThePlaceOfTheOneItReplaces) {
  VSWDW* w = StartOnRoofSheet();
  ASSERT_NE(w, nullptr);
  std::string code = "ROOF";
  // Within whole lines: a window's height is cut to its line height.
  auto near = [](const plat::Rect& a, const plat::Rect& b, int lineHeight) {
    return a.left == b.left && a.top == b.top && a.right == b.right && std::abs(a.bottom - b.bottom) < lineHeight;
  };
  struct STEP {
    int button;
    bool maximise;
  };
  for (const STEP step : {STEP{198, true}, STEP{197, false}, STEP{198, false}}) {
    SCOPED_TRACE(step.button);
    SCOPED_TRACE(step.maximise);
    // Moved and sized by the user, then maximised or not.
    plat::MoveWindow(w->hwnd, 40, 60, 600, 400, true);
    am::PumpPending();
    if (step.maximise) {
      plat::ShowWindow(w->hwnd, plat::kSwShowMaximized);
      am::PumpPending();
    }
    const plat::Rect shown = plat::GetWindowRect(w->hwnd), restored = plat::GetRestoredRect(w->hwnd);
    const bool zoomed = plat::IsZoomed(w->hwnd);
    if (step.maximise) {
      EXPECT_GT(shown.Width(), 1000) << "it fills the desktop";
      EXPECT_LE(shown.bottom, plat::GetWindowRect(MainWindow->hwnd).bottom - MainWindow->stripHeight)
          << "it leaves the main window's strip free";
      EXPECT_TRUE(zoomed) << "fitted above the strip, it is still maximised";
    }
    apptest::ClickSheetButton(w, step.button);
    VSWDW* next = nullptr;
    for (WS* sheet : CurrentProject->OpenVettingSheets)
      if (auto* v = dynamic_cast<VETSHEET*>(sheet); v && v->Code != code) next = dynamic_cast<VSWDW*>(v->Window);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(apptest::VettingWindowOf(code), nullptr) << "the sheet it replaces has gone";
    code = next->VetSheet->Code;
    EXPECT_EQ(plat::IsZoomed(next->hwnd), zoomed);
    EXPECT_TRUE(near(plat::GetWindowRect(next->hwnd), shown, next->lineHeight));
    EXPECT_TRUE(near(plat::GetRestoredRect(next->hwnd), restored, next->lineHeight));
    w = next;
  }
}

// While a box waits, a click on the main window (or on a window the box
// disabled) leaves the box active and in front, with a beep: Enter still
// presses its Proceed.
TEST_F(WholeProgram, ABoxKeepsTheKeyboardWhenTheUserClicksBehindIt) {
  StartOnDemo();
  ASSERT_NE(CurrentProject, nullptr);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "a worksheet window, disabled under the box";
  am::PumpPending();
  WSWDW* sheet = FrontSheetWindow();
  ASSERT_NE(sheet, nullptr);
  am::ClearWatchers();  // the box is answered by the keyboard here
  const plat::Rect main = plat::GetWindowRect(MainWindow->hwnd), own = plat::GetWindowRect(sheet->hwnd);
  struct CASE {
    const char* where;
    plat::Point at;
  };
  const CASE cases[] = {
      {"the main window's caption", {main.right - 200, main.top + 8}},
      {"the main window's strip", {main.left + 300, main.bottom - 10}},
      {"the disabled worksheet window", {own.left + 40, own.top + 60}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.where);
    bool activeAfterClick = false, boxInFront = false, stillOpen = false;
    int beeps = 0;
    int passes = 0;
    am::SetIdleHook([&]() {
      plat::Hwnd box = am::FindDialog("InformationModal");
      if (!box) return true;
      switch (passes++) {
        case 0:
          am::ClearBeeps();
          am::AdvanceClock(2000);
          am::Click(c.at);
          break;
        case 1:
          activeAfterClick = plat::GetActiveWindow() == box;
          boxInFront = plat::WindowFromPoint(plat::ClientToScreen(box, {5, 5})) != 0 &&
                       plat::GetTopLevel(plat::WindowFromPoint(plat::ClientToScreen(box, {5, 5}))) == box;
          beeps = static_cast<int>(am::Beeps().size());
          am::PressKey(plat::kVkReturn);
          break;
        default:
          stillOpen = true;
          am::PressControl(box, 1);  // ends the box whatever happened
          break;
      }
      return true;
    });
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 12901)) << "Help > Help Topics";
    am::PumpPending();
    am::SetIdleHook(nullptr);
    EXPECT_TRUE(activeAfterClick);
    EXPECT_TRUE(boxInFront);
    EXPECT_GE(beeps, 1);
    EXPECT_FALSE(stillOpen) << "Enter pressed Proceed";
    EXPECT_EQ(am::FindDialog("InformationModal"), 0u);
  }
}

// Every dialog that waits in a loop of its own, opened as the program opens
// it and answered as a user answers it (Enter, Esc, a button, a pick list
// first where it has one): afterwards the dialog is gone and no loop is
// left counted in or flagged, so the main window takes the next command.
TEST_F(WholeProgram, EveryDialogAnsweredLeavesNoLoopBehind) {
  VSWDW* w = StartOnRoofSheet();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(CurrentProject, nullptr);
  ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, 15301)) << "the list of subcontracts";
  am::PumpPending();
  WSWDW* list = FrontSheetWindow();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list, w);
  apptest::WriteBytes("in.csv", "\"A1\",\"wall\",\r\n");
  auto choose = [](plat::Hwnd h, int id) {
    return [h, id] {
      ASSERT_TRUE(am::ChooseMenuItem(h, id)) << id;
      am::PumpPending();
    };
  };
  auto key = [](unsigned vk) { return [vk](plat::Hwnd) { am::PressKey(vk); }; };
  auto button = [](int id) { return [id](plat::Hwnd d) { am::PressControl(d, id); }; };
  // The pick list under a control (where there is anything to pick) left
  // with Esc, then `then`.
  auto picked = [](int control, std::function<void(plat::Hwnd)> then) {
    return [control, then](plat::Hwnd d) {
      apptest::WithPicker<SELECTFROMLISTWDW>(apptest::PressKeys<SELECTFROMLISTWDW>({plat::kVkEscape}),
                                             [&] { am::PressControl(d, control); });
      EXPECT_TRUE(plat::IsWindow(d)) << "the dialog waits on after its pick list";
      then(d);
    };
  };
  char formula[80] = "A+B";
  struct ROW {
    const char* templ;
    std::function<void()> open;
    std::function<void(plat::Hwnd)> answer;
  };
  const ROW rows[] = {
      {"SortOptionsModal", choose(list->hwnd, 16604), key(plat::kVkEscape)},
      {"FINDModal", choose(list->hwnd, 15826), key(plat::kVkEscape)},
      {"ReplaceCellContents",
       [&] {
         list->SelectAll();
         choose(list->hwnd, 15810)();
       },
       button(2)},
      {"EditParmsModal", choose(w->hwnd, 16601), button(2)},
      {"SelectAcceptedSubcontractor", choose(w->hwnd, 16616), key(plat::kVkEscape)},
      {"EditSubbyModal",
       [&] {
         // The first subcontractor's button, its columns scrolled in, in
         // front of the list.
         w->BringToTop();
         w->SetFirstShownColumn(apptest::OpenVettingSheet("ROOF")->SubbyRateColumn(1));
         w->InvalidateAll();
         am::PumpPending();
         ClickButton(w, 200);
       },
       picked(3, button(2))},
      {"EditTextModal", [&] { EDITTEXT dialog(formula, sizeof formula, 10, 10, w->Sheet); },
       picked(4, key(plat::kVkReturn))},
      {"PrinterDefaultsModal", choose(MainWindow->hwnd, 12801), key(plat::kVkReturn)},
      {"VettingOptionsModal",
       [] {
         vetting::VETGENOPTIONS options;
         VETOPTIONS dialog(options);
       },
       button(2)},
      {"AutonumberBillItems",
       [] {
         WINDOWBILLITEMDIALOGS dialogs;
         int withSection = 1;
         std::string separator = "/";
         dialogs.AskNumbering(withSection, separator);
       },
       key(plat::kVkEscape)},
      {"AddNewRCModal",
       [] {
         RESOURCERECORD record;
         AskNewResource(record, 0, 0);
       },
       key(plat::kVkEscape)},
      {"ImportClipfileModal", [] { CLIPREADER reader("in.csv", "", nullptr, 1); }, picked(86, key(plat::kVkEscape))},
      {"SelectJobModal", [] { ProjectHost().EnterJobCode("for the TEST"); }, key(plat::kVkEscape)},
      {"AccountBridgingModal",
       [] {
         std::string title;
         ProjectHost().AskAccountExport(CurrentProject, title);
       },
       button(2)},
      {"CreateNewProjectModal",
       [] {
         std::string job, templ;
         ProjectHost().AskNewProject(job, templ);
       },
       key(plat::kVkEscape)},
      {"CreateTemplateModal",
       [] {
         std::string name;
         int keep = 0;
         ProjectHost().AskTemplateName(*CurrentProject, name, keep);
       },
       button(2)},
      {"ProjectClipfileModal",
       [] {
         PROJECTCLIPFILEMODAL dialog(0);
         dialog.Run();
       },
       button(2)},
      {"BackupProjectModal",
       [] {
         int compress = 0;
         BackupHost().RunBackupDialog(*CurrentProject, compress);
       },
       button(2)},
      {"SignOnModal", choose(MainWindow->hwnd, 12904), button(1)},
      {"ProjectDefaults", [] { ProjectHost().EditProjectDefaults(*CurrentProject); }, button(1)},
      {"DefineProjectVariables", [] { PROJECTVARIABLES dialog(*CurrentProject); }, button(2)},
      {"EditCurrenciesModal", [] { EditCurrencies(*CurrentProject); }, key(plat::kVkEscape)},
      {"DefineSubCategories", [] { EditSubCategories(*CurrentProject); }, button(2)},
      {"SelectScheduleModal",
       [] {
         int key = 0;
         CREATESCHEDULE dialog(*CurrentProject, key);
       },
       button(2)},
      {"RequestModal",
       [] {
         char answer[80] = "typed";
         AskRequest("Line Number", answer);
       },
       key(plat::kVkEscape)},
      {"PasswordModal",
       [] {
         char answer[80] = {};
         AskPassword("Password", answer);
       },
       button(2)},
      {"ConfirmModal", [] { AskYesNo("Sure?"); }, key(plat::kVkReturn)},
      {"OptionsModal", [] { OPTIONS box("Which one", "First,Second"); }, button(2)},
      // Answered with its first button by the fixture's own watcher.
      {"InformationModal", [] { ShowInformation("Told,once"); }, [](plat::Hwnd) {}},
      // Last: printing closes the sheets' windows.
      {"PrintOptionsModal",
       [&] {
         // The printer is chosen first, on the first report of the run.
         am::OnWindowOpen("PrintDialog", [](plat::Hwnd h) { am::PressControl(h, 1); });
         choose(MainWindow->hwnd, 15206)();
       },
       picked(12, key(plat::kVkEscape))},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.templ);
    int answered = 0;
    const int watcher = am::OnWindowOpen(row.templ, [&](plat::Hwnd d) {
      ++answered;
      row.answer(d);
    });
    row.open();
    am::PumpPending();
    am::RemoveWatcher(watcher);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(am::FindDialog(row.templ), 0u);
    EXPECT_EQ(ModalLoopActive, 0);
    EXPECT_EQ(ModalDepth, 0);
  }
  EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
