// The main window: its picture, the status strip, STOP/GO and the project
// tabs, and the hooks through which the base helpers reach the strip.
#include "ui/mainwindow.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/frame_hooks.h"
#include "platform/message.h"
#include "platform/window.h"
#include "ui/bitmaps.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/project_services.h"
#include "ui/services.h"
#include "ui/wait.h"
#include "ui/window_table.h"

MAINWINDOW* MainWindow = nullptr;
MENU* TheMainMenu = nullptr;
const char kStopGoLabel[] = "STOP/GO Status";
const char kAbortingText[] = "Aborting - Please Wait";

namespace {

constexpr COLOUR kBlack{0, 0, 0};
constexpr COLOUR kBlue{0, 0, 255};
constexpr COLOUR kRed{255, 0, 0};
constexpr COLOUR kMaroon{96, 0, 21};

// The base helpers reach the frame through these while a main window exists.
class MAINWINDOWHOOKS : public FRAMEHOOKS {
 public:
  // The leading :: selects the global function; without it the method would call itself without
  // end.
  void YieldToUser() override { ::YieldToUser(); }
  void BeepKind(int kind) override { ::BeepKind(kind); }
  void ShowStatus(const char* text, int line) override { ::ShowStatus(text, line); }
  int MainWindowExists() override { return MainWindow != nullptr; }
  void WaitIdle(uint32_t ms) override { plat::WaitMessage(static_cast<int>(ms)); }
};
MAINWINDOWHOOKS gMainWindowHooks;

// Copies CurrentDC on entry and puts it back on every way out of the scope, so a strip update made
// while another window is being drawn does not redirect the rest of that drawing.
class KeepTarget {
 public:
  KeepTarget() : saved_(CurrentDC) {}
  ~KeepTarget() { CurrentDC = saved_; }

 private:
  DRAWTARGET saved_;
};

}  // namespace

void ShowStatus(const char* text, int line) {
  if (MainWindow) MainWindow->ShowStatus(text, line);
}

void ShowReady() {
  if (MainWindow) MainWindow->ShowReady();
}

MAINWINDOW::MAINWINDOW(int show) {
  // Set before Create, so that code running during the creation already finds the object through
  // MainWindow and the hooks.
  MainWindow = this;
  WINDOWDEF def;
  InitWindowDef(&def);
  def.kind = 0;
  std::snprintf(def.title, sizeof def.title, "%s", ProgramName);
  def.menuName = nullptr;
  menuObject = TheMainMenu;
  helpId = 140;
  ownerProject = nullptr;
  reservedLines = 0;
  textTop = 0;
  if (TheSystem) {
    // These are pointers into TheSystem, not copies: a change to the shared font or colours shows
    // at the next Paint, and a change made here reaches every other user of them.
    font = &TheSystem->screenFont;
    colours = &TheSystem->defaultColours;
  }
  stripHeight = kStatusStripHeight;
  for (auto& p : hiddenProjects) p = nullptr;

  SetFrameHooks(&gMainWindowHooks);

  if (!Create(&def)) return;
  SetPosition(0, 0, plat::ScreenWidth(), plat::ScreenHeight());
  FitWindowOnScreen(hwnd, plat::ScreenWidth(), plat::ScreenHeight(), 1);
  // The host window's client area is the screen, and the main window is
  // all of it: its size follows the host's, minimising it minimises the host.
  plat::SetScreenWindow(hwnd);
  if (show) Restore();
  CalcLayout();
  // Set again after CalcLayout, as in FollowScreenSize, so that the strip has its fixed height
  // whatever the layout pass left there.
  stripHeight = kStatusStripHeight;
  ShowReady();
  Paint();
  Activate();
  BringToTop();
}

MAINWINDOW::~MAINWINDOW() {
  // The window goes first, while MainWindow and the hooks still work for anything the destruction
  // sets off.
  Destroy();
  if (MainWindow == this) MainWindow = nullptr;
  SetFrameHooks(nullptr);
}

// ---- geometry ---------------------------------------------------------------------

plat::Rect MAINWINDOW::StatusLineRect(int line) const {
  int y = clientHeight - kStatusStripHeight - 60;
  return plat::Rect{2, y + (line - 1) * 20, statusWidth - 2, y + line * 20};
}

plat::Rect MAINWINDOW::StopGoRect() const {
  return plat::Rect{statusWidth + 5, clientHeight - 22, statusWidth + 25, clientHeight - 2};
}

plat::Rect MAINWINDOW::TabRect(int n) const {
  // Tabs stand 100 apart and are 98 wide. With statusWidth 300, tab 1 covers 332 to 430 and tab 2
  // starts at 432; the STOP/GO button ends at 325, clear of both.
  int x = statusWidth + 32 + (n - 1) * 100;
  return plat::Rect{x, clientHeight - 22, x + 98, clientHeight - 2};
}

plat::Rect MAINWINDOW::EditModeRect() const {
  return plat::Rect{5, clientHeight - 18, 40, clientHeight - 2};
}

plat::Rect MAINWINDOW::NumberRect() const {
  return plat::Rect{45, clientHeight - 18, 80, clientHeight - 2};
}

// ---- painting -------------------------------------------------------------------------

void MAINWINDOW::Paint() {
  if (!hwnd) return;
  KeepTarget keep;
  SetDrawTarget(hwnd);
  buttonCount = 0;
  SetupFont();
  ApplyColourPair(*colours);
  const int h = clientHeight;
  const int w = clientWidth;
  const int s = kStatusStripHeight;
  const int x = statusWidth;
  DrawBitmapOn(dc, kBitmapBackground, plat::Rect{0, 0, w, h - s});
  PaintBackground();
  DrawBitmapOn(dc, kBitmapStrip, plat::Rect{0, h - s - 62, x, h - s});
  DrawBitmapOn(dc, kBitmapLogo, plat::Rect{w - 50, h - s - 54, w, h - s - 4});

  // The heights below are written into the shared font, so the old one must be put back, followed
  // by SetupFont, before the strip is drawn.
  const int32_t keptHeight = font->height;
  font->height = -18;
  DrawTextBox(FrameServices().SystemTitleLine().c_str(), kRed, x + 5, h - s - 40, w - 50, h - s, 2, -1);
  font->height = -18;
  DrawTextBox(ReleaseText, kMaroon, x + 5, h - s - 84, w - 50, h - s - 40, 2, -1);
  font->height = -58;
  DrawTextBox(ProgramName, kMaroon, x + 5, h - s - 148, w - 50, h - s - 84, 2, -1);
  font->height = keptHeight;
  SetupFont();

  ShowStatus(statusLines[0], 1);
  // Passing the present state redraws the button without touching AbortRequested, which is cleared
  // only on a change from 0 to 1.
  SetStopGo(stopGoState);
  DrawWindowTabs();

  // The strip was drawn over: its mode and number boxes show nothing now,
  // and a sheet that only redraws what changed must draw them again.
  insertMode = -1;
  statusNumber = 0;
  int e = FindWindowEntry(plat::GetForegroundWindow());
  // Entry 0 means that the foreground window is not in the table. The kind is tested before wdw is
  // used, and the main window is left out.
  if (e && WindowTable[e].kind == KindWindow && WindowTable[e].wdw != this &&
      WindowTable[e].wdw->sheet)
    WindowTable[e].wdw->UpdateStatusStrip();
}

void MAINWINDOW::ShowStatus(const char* text, int line) {
  if (!hwnd) return;
  if (line < 1) line = 1;
  KeepTarget keep;
  SetDrawTarget(hwnd);
  if (line <= 3) {
    char* buffer = statusLines[line - 1];
    // Paint passes the stored buffer itself; printing a buffer into itself is undefined, so the
    // copy is skipped then.
    if (text != buffer) std::snprintf(buffer, sizeof statusLines[0], "%s", text ? text : "");
    plat::Rect r = StatusLineRect(line);
    DrawTextBox(buffer, kBlue, r.left, r.top, r.right, r.bottom, 2, 0);
  } else {
    int h = clientHeight;
    if (text && text[0]) {
      DrawTextBox(text, kBlack, 95, h - 18, statusWidth, h - 2, 2, 1);
    } else {
      // Emptied, the line is as a repaint leaves it: no box, which would
      // read as a progress bar left behind by the finished work.
      DrawBitmapOn(dc, kBitmapStrip, plat::Rect{95, h - 18, statusWidth, h - 2});
    }
  }
}

const char* MAINWINDOW::StatusText(int line) const {
  if (line < 1) line = 1;
  if (line > 3) line = 3;
  return statusLines[line - 1];
}

void MAINWINDOW::ShowReady() {
  SetStopGo(0);
  // Needed besides SetStopGo(0), which leaves a pending abort request standing.
  AbortRequested = 0;
  ShowStatus("Ready", 1);
  ShowStatus("", 2);
  ShowStatus("", 3);
  ShowStatus("", 4);
}

void MAINWINDOW::ShowStop() { SetStopGo(1); }
void MAINWINDOW::ShowGo() { SetStopGo(0); }

void MAINWINDOW::SetStopGo(int state) {
  // Must come before stopGoState changes, since the old state gives the id of the picture being
  // removed. Both pictures are addressed as kBitmapGo - state, so the STOP id has to be one below
  // the GO id for OnMouseDown to recognise it.
  RemoveHotSpot(kBitmapGo - stopGoState);
  // An operation starting now is not stopped by a request from before it.
  if (state == 1 && stopGoState == 0) AbortRequested = 0;
  stopGoState = state;
  if (!hwnd) return;
  KeepTarget keep;
  plat::Rect r = StopGoRect();
  DrawBitmapButton(kBitmapGo - state, kBitmapGo - state, r.left, r.top, 20, 20, 1, kStopGoLabel);
}

void MAINWINDOW::ShowInsertMode(int mode) {
  insertMode = mode;
  static const char* const kModes[] = {"INS", "OVR", "RPL"};
  // A mode outside 0 to 2, such as the -1 that Paint stores, gives an empty box.
  const char* text = mode >= 0 && mode <= 2 ? kModes[mode] : "";
  if (!hwnd) return;
  KeepTarget keep;
  plat::Rect r = EditModeRect();
  DrawTextBox(text, kBlack, r.left, r.top, r.right, r.bottom, 2, 1);
}

void MAINWINDOW::ShowStatusNumber(int number) {
  statusNumber = number;
  if (!hwnd) return;
  char text[20];
  std::snprintf(text, sizeof text, "%d", number);
  KeepTarget keep;
  plat::Rect r = NumberRect();
  DrawTextBox(text, kBlack, r.left, r.top, r.right, r.bottom, 2, 1);
}

void MAINWINDOW::ClearStatusNumber() {
  // Stores the same 0 as ShowStatusNumber(0) would, but draws an empty box instead of the digit.
  statusNumber = 0;
  if (!hwnd) return;
  KeepTarget keep;
  plat::Rect r = NumberRect();
  DrawTextBox("", kBlack, r.left, r.top, r.right, r.bottom, 2, 1);
}

void MAINWINDOW::UpdateTabsAndMode(int mode) {
  ShowInsertMode(mode);
  DrawWindowTabs();
}

// Tab n has button id n and stands for OpenProjects[n - 1], the mapping OnMouseDown relies on. An
// empty slot still gets a button, without text. The window title is the bare program name unless
// one of the five slots holds CurrentProject.
void MAINWINDOW::DrawWindowTabs() {
  if (!hwnd) return;
  KeepTarget keep;
  char title[200];
  std::snprintf(title, sizeof title, "%s", ProgramName);
  for (int n = 1; n <= 5; ++n) {
    PROJECT* p = OpenProjects[n - 1];
    std::string text = p ? ProjectServices().JobCode(p) : std::string();
    int pressed = p && p == CurrentProject;
    if (pressed)
      std::snprintf(title, sizeof title, "%s: %s - '%s'", ProgramName, text.c_str(),
                    ProjectServices().Title(p).c_str());
    plat::Rect r = TabRect(n);
    DrawButton(n, r.left, r.top, r.Width(), r.Height(), text.c_str(), "", pressed, kBlack);
  }
  SetTitle(title);
}

// ---- input ---------------------------------------------------------------------------

void MAINWINDOW::OnMouseDown(const plat::Msg&, int, int) {
  int id = HitTest(0);
  if (id == kBitmapStop) {
    ShowStatus(kAbortingText, 1);
    // The click interrupts nothing by itself; it leaves a flag that stays until GO is clicked,
    // ShowReady runs or a new operation turns the button to STOP.
    AbortRequested = 1;
  } else if (id == kBitmapGo) {
    AbortRequested = 0;
  } else if (id >= 1 && id <= 5) {
    // Not while an operation runs, nor under a box waiting for an answer.
    if (!BusyFlag && ModalDepth == 0 && OpenProjects[id - 1])
      ProjectServices().Activate(OpenProjects[id - 1]);
  }
}

void MAINWINDOW::OnChar(const plat::Msg& msg, int code) {
  if (code == 27) {
    AbortRequested = 1;
  } else if (code == KeyClose && IsProgramKeyCode(msg, code)) {
    if (ModalDepth == 0) Close();
  }
}

void MAINWINDOW::Close() { QuitRequested = 1; }

void MAINWINDOW::OnMinimize() {
  minimised = 1;
  for (int i = 0; i < 5; ++i) {
    PROJECT* p = OpenProjects[i];
    // A project whose windows were hidden already is not recorded, so Show brings back only what
    // minimising hid.
    if (!p || ProjectServices().WindowsHidden(p)) continue;
    ProjectServices().HideWindows(p);
    hiddenProjects[i] = p;
  }
}

void MAINWINDOW::Show() {
  for (auto& p : hiddenProjects) {
    if (!p) continue;
    ProjectServices().RestoreWindows(p);
    // Cleared once restored, so a second Show does not restore the same project again.
    p = nullptr;
  }
  minimised = 0;
}

void MAINWINDOW::Activate() {
  if (!hwnd) return;
  plat::Rect r;
  // Paints at once if part of the window is waiting to be redrawn; otherwise the picture stays as
  // it is.
  if (plat::GetUpdateRect(hwnd, &r)) Paint();
  if (menuObject) menuObject->Activate();
}

void MAINWINDOW::FollowScreenSize() {
  if (!hwnd) return;
  CalcLayout();
  stripHeight = kStatusStripHeight;
}

void MAINWINDOW::PrepareMenu(MENU* menu) { FrameServices().PrepareMainMenu(menu); }

void MAINWINDOW::DrawCursor() {}
