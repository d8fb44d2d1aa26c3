// Asynchronous input state and the path of input events from the backend
// (or from automation) into the queue.
#include "platform/input.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace plat {
namespace detail {

// Feeds input events into the queue and keeps the key table and cursor that can be read at any
// moment. Events from the backend, a poll script and SetCursorPos all go through QueueInput, which
// updates that state at once and then appends the event with a time stamp; host window events such
// as resizing and closing are acted on there and not queued. GetAsyncKeyState and GetCursorPos
// pull the backend, then count a poll, which may play script steps, and only then read the state.
bool IsHeadless() {
  Backend* b = S().backend.get();
  return !b || b->Name() == "headless";
}

namespace {

Hwnd MainLikeWindow() {
  // The host window's close box asks the bottom-most unowned program window
  // (the main window) to close, as its own close box would.
  for (Hwnd h : S().zorder) {
    Window* w = Find(h);
    if (w && w->owner == 0 && !w->dialog && w->visible) return h;
  }
  return 0;
}

}  // namespace

void QueueInput(const InputEvent& in) {
  State& s = S();
  InputEvent ev = in;
  using K = InputEvent::Kind;
  switch (ev.kind) {
    case K::kKeyDown:
      s.keys[ev.vk & 0xFF] = true;
      // A release still held in the queue no longer ends this new press.
      for (State::Raw& r : s.input)
        if (r.releaseWhenTaken && (r.ev.vk & 0xFF) == (ev.vk & 0xFF)) r.releaseWhenTaken = false;
      ev.pos = s.cursor;
      break;
    case K::kKeyUp:
      s.keys[ev.vk & 0xFF] = false;
      ev.pos = s.cursor;
      break;
    case K::kText:
      ev.pos = s.cursor;
      break;
    case K::kButtonDown:
    case K::kButtonUp: {
      unsigned vk = ev.button == 2 ? kVkRButton : ev.button == 3 ? kVkMButton : kVkLButton;
      s.keys[vk] = ev.kind == K::kButtonDown;
      s.cursor = ev.pos;
      break;
    }
    case K::kMouseMove:
      s.cursor = ev.pos;
      // Only a move at the very end of the queue is replaced, so a press queued between two moves
      // keeps them apart. The merged move keeps the time stamp of the first.
      if (!s.input.empty() && s.input.back().ev.kind == K::kMouseMove) {
        s.input.back().ev.pos = ev.pos;  // moves are coalesced
        return;
      }
      break;
    case K::kWheel: {
      // Smooth scrolling arrives in small amounts: whole notches only.
      s.wheelRemainder += ev.wheel;
      // Amounts add up until a notch is full: if kWheelDelta were 120, three events of 50 would
      // give nothing, nothing, then one notch with 30 carried over. The division rounds towards
      // zero, so both directions work alike.
      int notches = s.wheelRemainder / kWheelDelta;
      if (notches == 0) return;
      s.wheelRemainder -= notches * kWheelDelta;
      ev.wheel = notches * kWheelDelta;
      ev.pos = s.cursor;
      break;
    }
    case K::kResize:
      ev.width = std::max(ev.width, kMinimumDesktopWidth);
      ev.height = std::max(ev.height, kMinimumDesktopHeight);
      if (s.backend) s.backend->Resize(ev.width, ev.height);
      FollowDesktopSize();
      return;
    case K::kHostMinimised:
    case K::kHostRestored: {
      Hwnd screen = GetScreenWindow();
      if (!screen) return;
      const bool minimised = ev.kind == K::kHostMinimised;
      s.hostMinimised = minimised;
      if (minimised != IsIconic(screen)) ShowWindow(screen, minimised ? kSwShowMinimized : kSwRestore);
      return;
    }
    case K::kHostExposed: s.presentWanted = true; return;
    case K::kQuit: {
      Hwnd main = MainLikeWindow();
      if (main) PostMessage(main, kWmSysCommand, kScClose, 0);
      else PostQuitMessage(0);
      return;
    }
  }
  s.input.push_back(State::Raw{ev, TickCount()});
}

void PullBackend(int timeoutMs) {
  Backend* b = S().backend.get();
  if (!b) return;
  InputEvent ev;
  // Only this first call may wait; the loop below drains what is ready with a timeout of nought.
  if (!b->NextEvent(&ev, timeoutMs)) return;
  QueueInput(ev);
  while (S().backend && S().backend->NextEvent(&ev, 0)) QueueInput(ev);
}

void NotePoll() {
  State& s = S();
  ++s.polls;
  if (s.pollScript.empty()) return;
  ++s.pollsSinceStep;
  // A step's polls are counted from the step before: counts of 3, 0 and 2 play the first two steps
  // at the third poll and the last at the fifth.
  while (!s.pollScript.empty() && s.pollsSinceStep >= s.pollScript.front().polls) {
    automation::PollStep step = s.pollScript.front();
    s.pollScript.erase(s.pollScript.begin());
    s.pollsSinceStep = 0;
    if (step.move) {
      InputEvent ev;
      ev.kind = InputEvent::Kind::kMouseMove;
      ev.pos = step.pos;
      QueueInput(ev);
    }
    // Comes after the move, so that a press in the same step lands at the new position; a negative
    // leftButton leaves the button alone.
    if (step.leftButton >= 0) {
      InputEvent ev;
      ev.kind = step.leftButton ? InputEvent::Kind::kButtonDown : InputEvent::Kind::kButtonUp;
      ev.button = 1;
      ev.pos = s.cursor;
      QueueInput(ev);
    }
  }
}

}  // namespace detail

using namespace detail;

void RefreshInput() {
  PullBackend(0);
  MaybePresent();
}

bool GetAsyncKeyState(unsigned vk) {
  RefreshInput();
  // Counted before the read, so a script step due at this poll shows in the answer.
  NotePoll();
  return S().keys[vk & 0xFF];
}

bool GetKeyState(unsigned vk) { return S().syncKeys[vk & 0xFF]; }

bool IsShiftDown() { return GetAsyncKeyState(kVkShift); }
bool IsCtrlDown() { return GetAsyncKeyState(kVkControl); }
bool IsAltDown() { return GetAsyncKeyState(kVkMenu); }
bool IsLeftButtonDown() { return GetAsyncKeyState(kVkLButton); }

Point GetCursorPos() {
  RefreshInput();
  NotePoll();
  return S().cursor;
}

void SetCursorPos(Point p) {
  // Queued like a move from the backend, so it merges with a move already waiting at the end.
  InputEvent ev;
  ev.kind = InputEvent::Kind::kMouseMove;
  ev.pos = p;
  QueueInput(ev);
}

void SetCursor(CursorShape shape) {
  State& s = S();
  if (s.cursorShape == shape) return;
  s.cursorShape = shape;
  if (s.backend) s.backend->SetCursorShape(shape);
}

CursorShape GetCursor() { return S().cursorShape; }

}  // namespace plat
