// Shared fixture of the window framework tests: a fresh headless desktop
// with the manual clock, a system object, and helpers to start the main
// window with a command handler that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/window.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/wait.h"
#include "ui/window_table.h"

namespace uitest {

namespace am = plat::automation;

// The main menu's stand-in: remembers each command.
class RecordingMenu : public MENU {
 public:
  RecordingMenu() { Load("MainMenu"); }
  void DoCommand(int menu, int item) override { commands.emplace_back(menu, item); }
  std::vector<std::pair<int, int>> commands;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
    ResetServices();
    system = std::make_unique<BASESYSTEM>();
  }

  void TearDown() override {
    am::ClearWatchers();
    am::SetIdleHook(nullptr);
    main.reset();
    TheMainMenu = nullptr;
    menu.reset();
    system.reset();
    for (auto& p : OpenProjects) p = nullptr;
    CurrentProject = nullptr;
    ResetWindowTable();
    ResetServices();
    plat::ResetQuit();
    plat::StopPlatform();
  }

  // The recording defaults in force again, with nothing recorded.
  static void ResetServices() {
    SetFrameServices(nullptr);
    DefaultFrameServices().Clear();
    SetProjectServices(nullptr);
    DefaultProjectServices().Clear();
  }

  void StartMain() {
    menu = std::make_unique<RecordingMenu>();
    TheMainMenu = menu.get();
    main = std::make_unique<MAINWINDOW>(1);
    am::PumpPending();
  }

  // A point of a window's client area in desktop coordinates.
  static plat::Point Desktop(plat::Hwnd hwnd, int x, int y) {
    return plat::ClientToScreen(hwnd, plat::Point{x, y});
  }
  static plat::Point Middle(plat::Hwnd hwnd, const plat::Rect& r) {
    return Desktop(hwnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }

  // The text of a dialog's control without the blanks that centre it.
  static std::string Text(plat::Hwnd dialog, int id) {
    std::string t = am::GetControl(dialog, id).text;
    size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : t.substr(b);
  }

  std::unique_ptr<BASESYSTEM> system;
  std::unique_ptr<RecordingMenu> menu;
  std::unique_ptr<MAINWINDOW> main;
};

}  // namespace uitest
