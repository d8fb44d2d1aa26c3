// MAINWINDOW, the program's frame window: the background picture with the
// program's name and release, and along the bottom the status strip through
// which every part of the program reports: three status lines and a
// fourth, the edit-mode and number boxes, the STOP/GO button with which the
// user aborts a long operation, and a tab for each open project.
#pragma once

#include <cstdint>

#include "ui/wdw.h"

class MAINWINDOW : public WDW {
 public:
  explicit MAINWINDOW(int show);
  ~MAINWINDOW() override;

  void ShowStatus(const char* text, int line);
  void ShowReady();
  void ShowStop();
  void ShowGo();
  void SetStopGo(int state);
  void ShowInsertMode(int mode);
  void ShowStatusNumber(int number);
  // An empty number box: no worksheet shows its position.
  void ClearStatusNumber();
  void UpdateTabsAndMode(int mode);
  void DrawWindowTabs();
  const char* StatusText(int line) const;  // lines 1 to 3

  void Activate() override;
  void OnMouseDown(const plat::Msg& msg, int x, int y) override;
  void Paint() override;
  void OnChar(const plat::Msg& msg, int code) override;
  void OnMinimize() override;
  void PrepareMenu(MENU* menu) override;
  // The layout again at the window's present size (after the host window
  // was resized), with the strip height kept.
  void FollowScreenSize();
  void Show() override;
  void DrawCursor() override;
  void Close() override;

  // Rectangles of the strip's elements in client coordinates.
  plat::Rect StatusLineRect(int line) const;
  plat::Rect StopGoRect() const;
  plat::Rect TabRect(int n) const;  // n = 1..5
  plat::Rect EditModeRect() const;
  plat::Rect NumberRect() const;

  int32_t stopGoState = 0;
  int32_t AbortRequested = 0;
  char statusLines[3][80] = {};
  int32_t statusWidth = 300;
  PROJECT* hiddenProjects[5] = {};
  int32_t insertMode = 0;
  int32_t statusNumber = 0;
};

extern MAINWINDOW* MainWindow;
// The main window's command handler, created before the window.
extern MENU* TheMainMenu;

constexpr int kStatusStripHeight = 24;
constexpr int kStopGoLabelMax = 32;
extern const char kStopGoLabel[];
extern const char kAbortingText[];
