// Shared fixture of the worksheet window tests: a headless desktop with the
// main window, a scratch data folder written by the fixture builder, the
// engine's services making real worksheet windows, and helpers that drive a
// window as a user does (keys through the frame's translation, clicks and
// drags through the polled mouse) and read back what it drew.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "support/fixture_builder.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

namespace wswtest {

namespace am = plat::automation;

// The engine's services with real windows.
class WINDOWSERVICES : public RECORDINGSERVICES {
 public:
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return pick ? nullptr : CreateWorksheetWindow(sheet, title, menu);
  }
  void DestroySheetWindow(WSWINDOW* window) override { DestroyWorksheetWindow(window); }
};

// The fixture's sheet kinds, with children shown in windows.
class WINDOWKINDS : public fixture::FIXTURESERVICES {
 public:
  int ShowChild(WS& child, int help, int slot) override { return ShowChildWindow(child, help, slot); }
  void ActivateChild(WS& child) override { ActivateChildWindow(child); }
};

class MainMenuStandIn : public MENU {
 public:
  MainMenuStandIn() { Load("MainMenu"); }
};

inline bool SameImage(const plat::Bitmap& a, const plat::Bitmap& b, std::string* where) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) {
    if (where) *where = "size";
    return false;
  }
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        if (where) {
          int n = 0, x1 = x, y1 = y, x2 = x, y2 = y;
          for (int yy = 0; yy < a.Height(); ++yy)
            for (int xx = 0; xx < a.Width(); ++xx)
              if (a.Pixel(xx, yy) != b.Pixel(xx, yy)) {
                ++n;
                x1 = std::min(x1, xx), x2 = std::max(x2, xx), y1 = std::min(y1, yy), y2 = std::max(y2, yy);
              }
          char text[160];
          std::snprintf(text, sizeof text, "pixel %d,%d (%06x, repainted %06x); %d pixels differ in %d,%d-%d,%d", x, y,
                        a.Pixel(x, y), b.Pixel(x, y), n, x1, y1, x2, y2);
          *where = text;
        }
        return false;
      }
  return true;
}

class WsWindowTest : public ::testing::Test {
 protected:
  static void ResetServices() {
    SetFrameServices(nullptr);
    DefaultFrameServices().Clear();
    SetProjectServices(nullptr);
    DefaultProjectServices().Clear();
  }

  void SetUp() override {
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
    ResetServices();
    system = std::make_unique<BASESYSTEM>();
    menu = std::make_unique<MainMenuStandIn>();
    TheMainMenu = menu.get();
    main = std::make_unique<MAINWINDOW>(1);
    am::PumpPending();
    char pattern[] = "/tmp/wswindowXXXXXX";
    root = mkdtemp(pattern);
    root += "/";
    // The program folder is the current folder (the clip file among its
    // files): a folder of its own keeps test processes run side by side apart.
    keptFolder = std::filesystem::current_path();
    std::filesystem::current_path(root);
    SetWsServices(&services);
    builder = std::make_unique<fixture::FIXTUREBUILDER>(root);
    SetFormulaServices(&kinds);
    SetKindDisplay(&display);
    project = &builder->CreateProject("JOB", "Window tests");
    DefaultWindowProject() = RECORDINGWINDOWPROJECT();
  }

  void TearDown() override {
    // A sheet whose edit ended is closed but not freed: its holder (the
    // project) frees it, which is this fixture here.
    for (WS* s : sheets) Release(s);
    sheets.clear();
    am::ClearWatchers();
    am::SetIdleHook(nullptr);
    main.reset();
    TheMainMenu = nullptr;
    menu.reset();
    system.reset();
    SetFormulaServices(nullptr);
    SetWsServices(nullptr);
    SetKindDisplay(nullptr);
    builder.reset();
    DefaultWindowProject() = RECORDINGWINDOWPROJECT();
    ResetWindowTable();
    ResetServices();
    plat::ResetQuit();
    plat::StopPlatform();
    std::filesystem::current_path(keptFolder);
    std::filesystem::remove_all(root);
  }

  static bool IsOpen(WS* s) {
    for (WS* o : OpenSheets())
      if (o == s) return true;
    return false;
  }
  void Release(WS* s) {
    if (s->Window) {
      DestroyWorksheetWindow(s->Window);
      s->Window = nullptr;
    }
    while (s->OpenCount > 0) s->Close();
    delete s;
  }

  // A sheet of the columns with `rows` rows whose cells come from `cell`
  // (row, column), opened in a window of `width` x `height` pixels.
  WSWDW* OpenSheet(const std::vector<fixture::COLUMN>& columns, int rows,
                   const std::function<std::string(int, int)>& cell, int kind = 1, int width = 700,
                   int height = 400, const std::string& name = "SHEET") {
    const std::string parms = project->ProjectFolder + name + ".PARMS";
    EXPECT_TRUE(fixture::WriteParms(parms, columns));
    WS* s = new WS;
    s->Define(project, kind, (project->ProjectFolder + name).c_str(), parms.c_str(), name.c_str());
    EXPECT_EQ(1, s->Init());
    s->FindStandardColumns();
    EXPECT_EQ(1, s->Open(RF_UPDATE));
    for (int r = 1; r <= rows; ++r) {
      if (r > 1) {
        s->GotoRow(s->Rows);
        s->ClearRecordBuffer();
        s->AddRecord();
      }
      for (int c = 1; c <= static_cast<int>(columns.size()); ++c) {
        std::string t = cell(r, c);
        if (!t.empty()) s->SetCell(r, c, t.c_str());
      }
    }
    s->WriteHeader();
    s->GotoRow(1);
    s->Rect[0] = 20;
    s->Rect[1] = 20;
    s->Rect[2] = 20 + width;
    s->Rect[3] = 20 + height;
    s->OpenWindow(&s->Def, 0, 1);
    s->Close();  // the window's open stays
    sheets.push_back(s);
    auto* w = dynamic_cast<WSWDW*>(s->Window);
    EXPECT_NE(w, nullptr);
    if (w) {
      w->Activate();
      am::PumpPending();
    }
    return w;
  }

  // Columns A (text 10), B (text 20), C (number 12, totals), D (text 8).
  static std::vector<fixture::COLUMN> FourColumns() {
    return {fixture::TextColumn("A", 10), fixture::TextColumn("B", 20), fixture::NumberColumn("C", 12, '2', 1),
            fixture::TextColumn("D", 8)};
  }
  static std::string Numbered(int r, int c) {
    if (c == 3) return std::to_string(r);
    return std::string(1, static_cast<char>('a' + c - 1)) + std::to_string(r);
  }

  void Key(unsigned vk) {
    am::PressKey(vk);
    am::PumpPending();
  }
  void KeyWith(unsigned vk, std::initializer_list<unsigned> mods) {
    am::PressKeyWith(vk, mods);
    am::PumpPending();
  }
  plat::Point At(WSWDW* w, int x, int y) { return plat::ClientToScreen(w->hwnd, plat::Point{x, y}); }
  // The middle of a shown cell, in client pixels.
  plat::Point CellPoint(WSWDW* w, int row, int column) {
    int v = w->VisibleIndexOfColumn(column);
    int x = static_cast<int>((w->CellLeft(v) + 1) * w->charWidth);
    int y = w->textTop + (row - w->Sheet->TopRow) * w->lineHeight + w->lineHeight / 2;
    return {x, y};
  }
  void Click(WSWDW* w, plat::Point client) {
    am::Click(At(w, client.x, client.y));
    am::PumpPending();
  }

  // The window's pixels as drawn now, and as a fresh full repaint draws them.
  std::unique_ptr<plat::Bitmap> Image(WSWDW* w) { return am::WindowImage(w->hwnd); }
  std::unique_ptr<plat::Bitmap> Repainted(WSWDW* w) {
    w->InvalidateAll();
    am::PumpPending();
    return am::WindowImage(w->hwnd);
  }

  std::unique_ptr<BASESYSTEM> system;
  std::unique_ptr<MainMenuStandIn> menu;
  std::unique_ptr<MAINWINDOW> main;
  std::string root;
  std::filesystem::path keptFolder;
  WINDOWSERVICES services;
  WINDOWKINDS kinds;
  WINDOWKINDDISPLAY display;
  std::unique_ptr<fixture::FIXTUREBUILDER> builder;
  fixture::FIXTUREPROJECT* project = nullptr;
  std::vector<WS*> sheets;
};

}  // namespace wswtest
