// The main window on the headless desktop: its strip geometry, status
// lines, STOP/GO during a long operation, the wait state's nesting, Esc and
// the project tabs.
#include "ui/mainwindow.h"

#include <string>

#include "platform/input.h"
#include "platform/vkeys.h"
#include "ui/bitmaps.h"
#include "ui/draw.h"
#include "ui/message_boxes.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

class MainWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
  }
  bool Drawn(const std::string& text) { return am::HasText(main->hwnd, text); }
};

TEST_F(MainWindowTest, FillsTheScreenWithTheStripAtItsBottom) {
  plat::Rect r = plat::GetWindowRect(main->hwnd);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, plat::ScreenWidth());
  EXPECT_EQ(r.bottom, plat::ScreenHeight());
  const int h = main->clientHeight;
  EXPECT_EQ(h, plat::GetClientRect(main->hwnd).Height());
  EXPECT_EQ(main->stripHeight, 24);
  // Strip elements as the geometry fixes them, from the client height.
  EXPECT_EQ(main->StatusLineRect(1), (plat::Rect{2, h - 84, 298, h - 64}));
  EXPECT_EQ(main->StatusLineRect(3), (plat::Rect{2, h - 44, 298, h - 24}));
  EXPECT_EQ(main->StopGoRect(), (plat::Rect{305, h - 22, 325, h - 2}));
  EXPECT_EQ(main->TabRect(1), (plat::Rect{332, h - 22, 430, h - 2}));
  EXPECT_EQ(main->TabRect(5), (plat::Rect{732, h - 22, 830, h - 2}));
  // The STOP/GO button and the five tabs are the window's buttons.
  int go = main->FindHotSpot(kBitmapGo);
  ASSERT_GE(go, 0);
  EXPECT_EQ(main->hotSpots[go].rect, main->StopGoRect());
  for (int n = 1; n <= 5; ++n) {
    plat::Rect tab;
    main->GetButtonRect(n, &tab);
    EXPECT_EQ(tab, main->TabRect(n));
  }
  EXPECT_TRUE(Drawn("Ready"));
  EXPECT_TRUE(Drawn("Brondel"));
  EXPECT_TRUE(Drawn("Version 6 Release 2.408"));
  EXPECT_EQ(plat::GetWindowText(main->hwnd), "Brondel");
  // The button face colour comes from the strip as painted.
  EXPECT_EQ(StripColourSampled, 1);
}

TEST_F(MainWindowTest, StatusLinesKeepSeventyNineCharactersAndLineFourIsNotKept) {
  std::string longText(120, 'a');
  main->ShowStatus(longText.c_str(), 2);
  EXPECT_EQ(std::string(main->StatusText(2)), std::string(79, 'a'));
  main->ShowStatus("below one", 0);
  EXPECT_STREQ(main->StatusText(1), "below one");
  main->ShowStatus("fourth", 4);
  EXPECT_TRUE(Drawn("fourth"));
  EXPECT_STRNE(main->StatusText(3), "fourth");
  main->ShowInsertMode(1);
  EXPECT_TRUE(Drawn("OVR"));
  main->ShowStatusNumber(42);
  EXPECT_TRUE(Drawn("42"));
}

// The long-operation protocol, with a click on STOP during the yields.
// Line 4 shows a box only while it has a text: emptied (by the end of an
// operation), its place looks as the first paint left it.
TEST_F(MainWindowTest, AnEmptiedFourthLineLeavesNoBoxBehind) {
  const plat::Rect r{95, main->clientHeight - 18, main->statusWidth, main->clientHeight - 2};
  auto area = [&] {
    auto image = am::WindowImage(main->hwnd);
    const plat::Point at = plat::ClientToScreen(main->hwnd, {r.left, r.top});
    const plat::Rect window = plat::GetWindowRect(main->hwnd);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) pixels.push_back(image->Pixel(at.x - window.left + x, at.y - window.top + y));
    return pixels;
  };
  const auto painted = area();
  main->ShowStatus("Superstructure", 4);
  EXPECT_TRUE(Drawn("Superstructure"));
  EXPECT_NE(area(), painted);
  for (auto empty : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
    main->ShowStatus("Superstructure", 4);
    main->ShowStatus(empty, 4);
    EXPECT_FALSE(Drawn("Superstructure"));
    EXPECT_EQ(area(), painted);
  }
  main->ShowStatus("Superstructure", 4);
  main->ShowReady();
  EXPECT_EQ(area(), painted);
}

TEST_F(MainWindowTest, StopDuringALongOperationAborts) {
  system->BeginWait();
  EXPECT_EQ(BusyFlag, 1);
  EXPECT_EQ(main->stopGoState, 1);
  int steps = 0;
  std::string lineOneAtAbort;
  for (int step = 1; step <= 50; ++step) {
    char text[40];
    std::snprintf(text, sizeof text, "Item %d", step);
    ShowStatus(text, 2);
    if (step == 5) {
      // The user types and chooses a menu command; both are dropped.
      am::TypeChar('x');
      plat::PostMessage(main->hwnd, plat::kWmCommand, 15401, 0);
      am::Click(Middle(main->hwnd, main->StopGoRect()));
    }
    YieldToUser();
    steps = step;
    if (main->AbortRequested) {
      lineOneAtAbort = main->StatusText(1);
      break;
    }
  }
  EXPECT_LT(steps, 50);
  EXPECT_GE(steps, 5);
  EXPECT_EQ(lineOneAtAbort, "Aborting - Please Wait");
  EXPECT_TRUE(Drawn("Aborting - Please Wait"));
  system->EndWait();
  am::PumpPending();
  EXPECT_EQ(BusyFlag, 0);
  EXPECT_EQ(main->AbortRequested, 0);
  EXPECT_EQ(main->stopGoState, 0);
  EXPECT_STREQ(main->StatusText(1), "Ready");
  EXPECT_STREQ(main->StatusText(2), "");
  EXPECT_TRUE(menu->commands.empty());
}

TEST_F(MainWindowTest, EscBetweenOperationsDoesNotStopTheNextOne) {
  plat::SetActiveWindow(main->hwnd);
  am::PressKey(plat::kVkEscape);
  am::PumpPending();
  EXPECT_EQ(main->AbortRequested, 1);
  system->BeginWait();
  YieldToUser();
  EXPECT_EQ(main->AbortRequested, 0);
  system->EndWait();
  // A direct STOP clears a stale request as well.
  main->AbortRequested = 1;
  main->ShowStop();
  EXPECT_EQ(main->AbortRequested, 0);
  main->ShowReady();
}

class SHEETWINDOW : public WDW {
 public:
  SHEETWINDOW() {
    WINDOWDEF def;
    InitWindowDef(&def);
    std::snprintf(def.title, sizeof def.title, "%s", "Sheet");
    Create(&def);
    SetPosition(100, 100, 300, 200);
    Restore();
  }
  ~SHEETWINDOW() override { Destroy(); }
};

TEST_F(MainWindowTest, WaitsNestAndAnUnmatchedEndChangesNothing) {
  SHEETWINDOW sheet;
  system->BeginWait();
  system->BeginWait();
  EXPECT_EQ(system->GetWaitCount(), 2);
  EXPECT_FALSE(plat::IsWindowEnabled(sheet.hwnd));
  EXPECT_EQ(sheet.disableCount, 1);  // disabled once, on the first start
  system->EndWait();
  EXPECT_EQ(BusyFlag, 1);
  EXPECT_FALSE(plat::IsWindowEnabled(sheet.hwnd));
  system->EndWait();
  EXPECT_EQ(system->GetWaitCount(), 0);
  EXPECT_EQ(BusyFlag, 0);
  EXPECT_TRUE(plat::IsWindowEnabled(sheet.hwnd));

  // An end without a start leaves a box's disabling alone.
  DisableAllWindows();
  system->EndWait();
  EXPECT_FALSE(plat::IsWindowEnabled(sheet.hwnd));
  EnableAllWindows();
  EXPECT_TRUE(plat::IsWindowEnabled(sheet.hwnd));
}

TEST_F(MainWindowTest, TheMainLoopEndsAStrayWaitAndQuitsOnClose) {
  system->BeginWait();
  EXPECT_EQ(BusyFlag, 1);
  // Alt+F4 in the main window is the close code; it only gets through once
  // the stray wait is ended.
  plat::SetActiveWindow(main->hwnd);
  am::KeyDown(plat::kVkMenu);
  am::KeyDown(plat::kVkF1 + 3);
  RunMainLoop();
  am::KeyUp(plat::kVkF1 + 3);
  am::KeyUp(plat::kVkMenu);
  EXPECT_EQ(BusyFlag, 0);
  EXPECT_EQ(system->GetWaitCount(), 0);
  EXPECT_EQ(QuitRequested, 1);
}

TEST_F(MainWindowTest, TabsShowTheOpenProjectsAndActivateThem) {
  // Opaque handles: nothing below the project layer looks inside one.
  PROJECT* a = reinterpret_cast<PROJECT*>(0x10);
  PROJECT* b = reinterpret_cast<PROJECT*>(0x20);
  RECORDINGPROJECTS& projects = DefaultProjectServices();
  projects.JobCodes = {{a, "ALPHA"}, {b, "BETA"}};
  projects.Titles = {{a, "Town Hall"}, {b, "Town Hall"}};
  // The project the last activation asked for.
  auto activated = [&projects]() -> PROJECT* {
    auto calls = projects.CallsOf("activate");
    return calls.empty() ? nullptr : calls.back().project;
  };
  OpenProjects[0] = a;
  OpenProjects[3] = b;
  CurrentProject = b;
  main->DrawWindowTabs();
  EXPECT_EQ(plat::GetWindowText(main->hwnd), "Brondel: BETA - 'Town Hall'");
  EXPECT_TRUE(Drawn("ALPHA"));
  EXPECT_TRUE(Drawn("BETA"));

  am::Click(Middle(main->hwnd, main->TabRect(1)));
  am::PumpPending();
  EXPECT_EQ(activated(), a);

  projects.Calls.clear();
  am::AdvanceClock(1000);
  am::Click(Middle(main->hwnd, main->TabRect(2)));  // an empty slot
  am::PumpPending();
  EXPECT_EQ(activated(), nullptr);

  system->BeginWait();
  am::AdvanceClock(1000);
  am::Click(Middle(main->hwnd, main->TabRect(4)));
  YieldToUser();
  YieldToUser();
  EXPECT_EQ(activated(), nullptr);
  system->EndWait();

  OpenProjects[0] = OpenProjects[3] = nullptr;
  CurrentProject = nullptr;
  main->DrawWindowTabs();
  EXPECT_EQ(plat::GetWindowText(main->hwnd), "Brondel");
}

TEST_F(MainWindowTest, StopStaysClickableAfterManyOperations) {
  // Each STOP/GO change removes one button and adds another; the freed
  // entries are taken again, so the table never fills up.
  for (int i = 0; i < 40; ++i) {
    main->ShowStop();
    main->ShowGo();
  }
  main->ShowStop();
  EXPECT_LE(main->buttonCount, 7);
  am::Click(Middle(main->hwnd, main->StopGoRect()));
  am::PumpPending();
  EXPECT_EQ(main->AbortRequested, 1);
  main->ShowReady();
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// One session as a user has it: every box in turn, then a long operation
// stopped with STOP.
TEST_F(MainWindowTest, SessionWithEveryBoxAndAStoppedOperation) {
  std::vector<std::string> opened;
  for (const char* name : {"ErrorMessageModal", "InformationModal", "RequestModal", "ConfirmModal",
                           "OptionsModal"})
    am::OnWindowOpen(name, [&opened, name](plat::Hwnd h) {
      opened.push_back(name);
      // Every box stays above the main window.
      for (const auto& w : am::ListWindows()) {
        if (w.hwnd == h) break;
        EXPECT_NE(w.hwnd, MainWindow->hwnd) << name;
      }
      am::PressControl(h, 1);
    });
  ShowErrorMessage("Cannot open,the file");
  ShowInformation("Transfer complete,Totals agree");
  char answer[80] = "JOB1";
  EXPECT_EQ(AskRequest("Job code", answer), 1);
  EXPECT_EQ(AskYesNo("Continue?"), 1);
  OPTIONS options("Print to", "Printer,Preview,CSV File");
  EXPECT_EQ(options.chosen, 2);
  EXPECT_EQ(opened, (std::vector<std::string>{"ErrorMessageModal", "InformationModal", "RequestModal",
                                              "ConfirmModal", "OptionsModal"}));

  system->BeginWait();
  int done = 0;
  for (int step = 1; step <= 20 && !main->AbortRequested; ++step) {
    char text[40];
    std::snprintf(text, sizeof text, "Section %d", step);
    ShowStatus("Generating", 1);
    ShowStatus(text, 2);
    if (step == 3) am::Click(Middle(main->hwnd, main->StopGoRect()));
    YieldToUser();
    done = step;
  }
  // Each yield lets one message through: the click arrives within a step or two.
  EXPECT_GE(done, 3);
  EXPECT_LE(done, 5);
  EXPECT_STREQ(main->StatusText(1), "Aborting - Please Wait");
  EXPECT_EQ(std::string(main->StatusText(2)), "Section " + std::to_string(done));
  system->EndWait();
  EXPECT_STREQ(main->StatusText(1), "Ready");
  EXPECT_EQ(main->AbortRequested, 0);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(MainWindowTest, MinimisingHidesEveryOpenProjectsWindowsAndShowBringsThemBack) {
  RECORDINGPROJECTS& projects = DefaultProjectServices();
  projects.Hidden = {reinterpret_cast<PROJECT*>(3)};
  // The hide and show calls, in order, with the handle's number.
  auto calls = [&projects]() {
    std::vector<std::string> out;
    for (const auto& c : projects.Calls)
      if (c.what == "hide" || c.what == "restore")
        out.push_back((c.what == "hide" ? "hide " : "show ") + std::to_string(reinterpret_cast<uintptr_t>(c.project)));
    return out;
  };
  OpenProjects[0] = reinterpret_cast<PROJECT*>(1);
  OpenProjects[2] = reinterpret_cast<PROJECT*>(2);
  OpenProjects[4] = reinterpret_cast<PROJECT*>(3);  // already hidden
  plat::ShowWindow(main->hwnd, plat::kSwShowMinimized);
  am::PumpPending();
  EXPECT_EQ(main->minimised, 1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"hide 1", "hide 2"}));
  main->Show();
  EXPECT_EQ(calls(), (std::vector<std::string>{"hide 1", "hide 2", "show 1", "show 2"}));
  EXPECT_EQ(main->hiddenProjects[0], nullptr);
  EXPECT_EQ(main->minimised, 0);
}

// The host window's client area is the screen: the main window always
// fills it, follows its size (down to the smallest desktop, with the strip
// at the new foot), does not move by its caption, and minimising it
// minimises the host window.
TEST_F(MainWindowTest, IsTheWholeHostWindowWhateverItsSize) {
  auto fills = [&](int w, int h) {
    EXPECT_EQ(plat::GetWindowRect(main->hwnd), (plat::Rect{0, 0, w, h}));
    const int ch = plat::GetClientRect(main->hwnd).Height();
    EXPECT_EQ(main->clientHeight, ch);
    EXPECT_EQ(main->clientWidth, plat::GetClientRect(main->hwnd).Width());
    EXPECT_EQ(main->stripHeight, 24);
    EXPECT_EQ(main->StatusLineRect(1), (plat::Rect{2, ch - 84, 298, ch - 64}));
    EXPECT_EQ(main->StopGoRect(), (plat::Rect{305, ch - 22, 325, ch - 2}));
  };
  struct Size {
    int w, h, expectW, expectH;
  };
  for (Size z : {Size{1200, 900, 1200, 900}, Size{900, 640, 900, 640}, Size{300, 200, 840, 600}}) {
    am::ResizeDesktop(z.w, z.h);
    am::PumpPending();
    SCOPED_TRACE(z.w);
    fills(z.expectW, z.expectH);
    // The STOP/GO button answers at its new place.
    int go = main->FindHotSpot(kBitmapGo);
    ASSERT_GE(go, 0);
    EXPECT_EQ(main->hotSpots[go].rect, main->StopGoRect());
  }
  // A drag on the caption moves nothing; nor does a program's own move.
  plat::Rect before = plat::GetWindowRect(main->hwnd);
  am::ButtonDown(plat::Point{200, 8});
  am::MoveMouse(plat::Point{400, 300});
  am::ButtonUp(plat::Point{400, 300});
  am::PumpPending();
  EXPECT_EQ(plat::GetWindowRect(main->hwnd), before);
  plat::MoveWindow(main->hwnd, 50, 50, 300, 200, true);
  am::PumpPending();
  EXPECT_EQ(plat::GetWindowRect(main->hwnd), before);
  // Minimising asks the host; the screen goes when the host has gone, and
  // comes back whole with it.
  const int asked = am::HostMinimises();
  plat::PostMessage(main->hwnd, plat::kWmSysCommand, plat::kScMinimize, 0);
  am::PumpPending();
  EXPECT_EQ(am::HostMinimises(), asked + 1);
  EXPECT_TRUE(plat::IsIconic(main->hwnd));
  EXPECT_EQ(main->minimised, 1);
  am::HostWindowMinimised(false);
  am::PumpPending();
  EXPECT_FALSE(plat::IsIconic(main->hwnd));
  EXPECT_EQ(plat::GetWindowRect(main->hwnd), before);
}

}  // namespace
}  // namespace uitest
