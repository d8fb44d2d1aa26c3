// Automation for tests: list the windows, inject input as a user would,
// script polled input over time, advance the clock, read back a window's
// pixels and the texts drawn in it, and react when a window opens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dc.h"
#include "platform/types.h"

namespace plat::automation {

struct WindowInfo {
  Hwnd hwnd = 0;
  std::string title;
  std::string className;
  std::string templateName;
  Rect rect;          // desktop coordinates
  int zIndex = 0;     // 0 = top of the z-order
  bool visible = false;
  bool enabled = false;
  bool iconic = false;
  bool dialog = false;
  bool active = false;
  Hwnd owner = 0;
};
// Top-level windows from the top of the z-order down.
std::vector<WindowInfo> ListWindows();
std::vector<WindowInfo> ListChildren(Hwnd parent);
Hwnd FindByTitle(std::string_view title);  // topmost visible match, else 0

// Input as the user gives it; queued like hardware input. Key presses
// update the asynchronous state at once.
void KeyDown(unsigned vk);
void KeyUp(unsigned vk);
void PressKey(unsigned vk);  // down and up
// A key with modifiers held around it (kVkShift, kVkControl, kVkMenu); the
// modifiers read as down until their releases are taken from the queue, so
// the program sees them held while it handles the key.
void PressKeyWith(unsigned vk, std::initializer_list<unsigned> modifiers);
void TypeChar(uint8_t ch);          // the key's text only (a typed character)
void TypeText(std::string_view cp1252);
void MoveMouse(Point desktop);
void ButtonDown(Point desktop, int button = 1);
void ButtonUp(Point desktop, int button = 1);
void Click(Point desktop, int button = 1);
void DoubleClick(Point desktop);
void Drag(Point from, Point to, int steps = 4);
void Wheel(Point desktop, int notches);  // positive = away from the user
// Raw wheel amounts (smooth scrolling): gathered into notches of 120.
void WheelRaw(Point desktop, int delta);
void ResizeDesktop(int width, int height);
// The host window minimised or restored by its own frame, as the machine's
// window manager reports it.
void HostWindowMinimised(bool minimised);
// The bar a minimised window has at the foot of the desktop (a click there
// restores it); empty when it has none (not minimised, or the host itself).
Rect IconBarOf(Hwnd hwnd);
// How often the program asked to raise and to minimise the host window.
int HostRaises();
int HostMinimises();

// Scripted polled input: each read of the asynchronous state (GetAsyncKeyState
// and its wrappers, GetCursorPos) is one poll. After `polls` polls the step
// applies: the cursor moves and/or the left button goes up or down.
struct PollStep {
  int polls = 1;
  bool move = false;
  Point pos;
  int leftButton = -1;  // -1 unchanged, 0 up, 1 down
};
void ScriptPolls(std::vector<PollStep> steps);
void ReleaseButtonAfterPolls(int polls);
int PollCount();

// Time passes only when a test says so (the manual clock).
void UseManualClock();
void AdvanceClock(uint32_t ms);

// Pixels of a window as last painted (including its non-client area).
std::unique_ptr<Bitmap> WindowImage(Hwnd hwnd);
std::unique_ptr<Bitmap> DesktopImage();
// Texts drawn in a window's client area and still visible, in client
// coordinates.
std::vector<DrawnText> DrawnTexts(Hwnd hwnd);
bool HasText(Hwnd hwnd, std::string_view text);

// Runs `action` once a window whose title or template name equals `name`
// has been shown; the action runs from inside the next queue read (so from
// within the modal loop that the window's owner runs), never from inside
// the show itself. `once` removes the watcher after it fired.
int OnWindowOpen(std::string_view name, std::function<void(Hwnd)> action, bool once = true);
void RemoveWatcher(int id);
void ClearWatchers();
// Called when the headless queue would wait with nothing to do; a test can
// inject input or close windows here. Returning false ends the wait.
void SetIdleHook(std::function<bool()> hook);

// Runs the queue until it is empty (dispatching), with paint included;
// returns the number of messages handled. Stops at WM_QUIT (left queued).
int PumpPending(int limit = 100000);

// Beeps seen (MessageBeep kinds), for tests.
std::vector<unsigned> Beeps();
void ClearBeeps();

}  // namespace plat::automation
