// A section of the demonstration project in a worksheet window on the real
// SDL backend (under Xvfb in CI): it paints, scrolls with the keys and
// selects with Shift, and its pixels read back. Skipped where no display
// can be opened.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <memory>

#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "support/fixture_builder.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/ews.h"
#include "wswindow/wswdw.h"

namespace {

namespace am = plat::automation;

class SmokeServices : public RECORDINGSERVICES {
 public:
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return pick ? nullptr : CreateWorksheetWindow(sheet, title, menu);
  }
  void DestroySheetWindow(WSWINDOW* window) override { DestroyWorksheetWindow(window); }
};

class MainMenu : public MENU {
 public:
  MainMenu() { Load("MainMenu"); }
};

TEST(WsWdwSdlSmoke, ASectionOpensScrollsAndSelectsInTheRealWindow) {
  if (!plat::StartPlatform(plat::BackendKind::kSdl, 1024, 768)) GTEST_SKIP() << "no display";
  char pattern[] = "/tmp/wswsmokeXXXXXX";
  std::string root = std::string(mkdtemp(pattern)) + "/";
  ResetWindowTable();
  {
    BASESYSTEM system;
    MainMenu menu;
    TheMainMenu = &menu;
    MAINWINDOW main(1);
    SmokeServices services;
    SetWsServices(&services);
    fixture::FIXTUREBUILDER builder(root);
    ASSERT_TRUE(builder.WriteDemonstration());
    SetFormulaServices(&builder.Services);
    fixture::FIXTUREPROJECT& demo = *builder.Projects.back();
    auto* section = new EWS(&demo, 0, 3);
    section->OpenWindow(&section->Def, 0, 1);
    auto* w = dynamic_cast<WSWDW*>(section->Window);
    ASSERT_NE(w, nullptr);
    w->Activate();
    am::PumpPending();
    EXPECT_TRUE(am::HasText(w->hwnd, "DESCRIPTION"));
    EXPECT_TRUE(am::HasText(w->hwnd, "Roof covering"));
    const int row = section->CurrentRow;
    am::PressKey(plat::kVkDown);
    am::PumpPending();
    EXPECT_EQ(section->CurrentRow, row + 1);
    am::KeyDown(plat::kVkShift);
    am::PumpPending();
    am::PressKey(plat::kVkDown);
    am::PumpPending();
    am::KeyUp(plat::kVkShift);
    am::PumpPending();
    EXPECT_TRUE(w->IsSelecting());
    // The selected row is drawn in the selection's colours.
    auto image = am::WindowImage(w->hwnd);
    ASSERT_NE(image, nullptr);
    const COLOUR& bg = w->Draw.selection.background;
    const int line = w->selection.minRow - section->TopRow;
    plat::Point p = plat::ClientToScreen(w->hwnd, {70, w->textTop + line * w->lineHeight + w->lineHeight / 2});
    plat::Rect r = plat::GetWindowRect(w->hwnd);
    EXPECT_EQ(image->Pixel(p.x - r.left, p.y - r.top), plat::Rgb(bg.r, bg.g, bg.b));
    // For a person at the display (or xdotool): the window takes real input
    // for a while before the picture is saved.
    if (const char* hold = getenv("WSW_SMOKE_HOLD")) {
      w->Activate();
      const int before = section->CurrentRow;
      for (int i = 0; i < std::atoi(hold) * 100; ++i) {
        am::PumpPending();
        usleep(10000);
      }
      std::printf("rows moved under real input: %d\n", section->CurrentRow - before);
    }
    if (const char* dump = getenv("WSW_SMOKE_PNG")) am::DesktopImage()->SavePng(dump);
    section->EndEdit(1);
    delete section;  // the holder frees a top-level sheet after its edit ends
    SetFormulaServices(nullptr);
    SetWsServices(nullptr);
    TheMainMenu = nullptr;
  }
  ResetWindowTable();
  plat::ResetQuit();
  plat::StopPlatform();
  std::filesystem::remove_all(root);
}

}  // namespace
