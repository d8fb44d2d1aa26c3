// Internal state of the window manager, the queue and the input, shared by
// the files of the platform layer and nothing else.
#pragma once

#include <cairo.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/dc.h"
#include "platform/message.h"
#include "platform/window.h"

namespace plat::detail {

struct ScrollBarState {
  int minPos = 0;
  int maxPos = 100;
  int pos = 0;
  bool shown = true;
  unsigned arrows = kEsbEnableBoth;
};

class TextList : public DrawRecorder {
 public:
  void OnText(const DrawnText& text) override;
  void OnCover(const Rect& deviceRect) override;
  void OnScroll(const Rect& deviceArea, int dx, int dy) override;
  std::vector<DrawnText> texts;
};

struct Window {
  Hwnd id = 0;
  std::string className;
  std::string title;
  std::string templateName;
  uint32_t style = 0;
  uint32_t classStyle = 0;
  Hwnd owner = 0;
  Hwnd parent = 0;
  int ctrlId = 0;
  WindowProc proc;
  void* data = nullptr;
  bool dialog = false;
  ColorRef background = 0xFFFFFF;
  Rect rect;          // top-level: desktop; child: parent's client coordinates
  Rect restoreRect;   // before maximise
  bool visible = false;
  bool iconic = false;
  bool zoomed = false;
  bool topmost = false;
  int disableCount = 0;
  bool hasMenuBar = false;
  ScrollBarState hbar, vbar;
  std::vector<Hwnd> children;  // bottom to top
  cairo_surface_t* surface = nullptr;  // the whole window
  std::unique_ptr<Dc> dc;       // client area
  std::unique_ptr<Dc> ncDc;     // whole window, for the frame
  Rect update;                  // client coordinates; empty = valid
  bool erase = false;
  bool shownOnce = false;
  bool destroying = false;
  TextList texts;
  ~Window();
};

struct State {
  std::unique_ptr<Backend> backend;
  std::map<Hwnd, std::unique_ptr<Window>> windows;
  std::vector<Hwnd> zorder;  // top-level windows, bottom to top
  Hwnd nextId = 0x100;
  Hwnd active = 0;
  Hwnd focus = 0;
  Hwnd capture = 0;
  Hwnd modal = 0;  // the window a modal loop runs for; 0 none
  // queue
  std::deque<Msg> posted;
  struct Raw {
    InputEvent ev;
    uint32_t time = 0;
    // A key-up whose key reads as held (asynchronously) until the event is
    // taken from the queue, as a hand keeps a modifier down while the key it
    // goes with is handled.
    bool releaseWhenTaken = false;
  };
  std::deque<Raw> input;
  bool quitPending = false;
  bool quitPosted = false;
  int quitCode = 0;
  Msg last;
  // input state
  bool keys[256] = {};      // asynchronous: as the hardware is now
  bool syncKeys[256] = {};  // as of the last input message taken
  Point cursor;
  CursorShape cursorShape = CursorShape::kArrow;
  int wheelRemainder = 0;
  // double clicks
  uint32_t lastClickTime = 0;
  Hwnd lastClickWnd = 0;
  int lastClickButton = 0;
  Point lastClickPos;
  bool lastClickValid = false;
  // non-client tracking (caption drag, sizing, scroll bars, caption buttons)
  struct Track {
    int kind = 0;  // 0 none; else the hit-test code that started it
    Hwnd hwnd = 0;
    Point start;
    Rect startRect;
    int bar = 0;
    int thumbOffset = 0;
    int lastPos = 0;
  } track;
  // desktop composition
  cairo_surface_t* desktop = nullptr;
  uint64_t composedGeneration = 0;
  bool layoutDirty = true;
  uint64_t presentedGeneration = 0;
  bool presentWanted = false;  // the host shows no longer what was presented
  MenuBarHooks menuHooks;
  // automation
  struct Watcher {
    int id;
    std::string name;
    std::function<void(Hwnd)> action;
    bool once;
  };
  std::vector<Watcher> watchers;
  int nextWatcher = 1;
  std::deque<Hwnd> opened;  // shown for the first time, watchers not yet run
  bool inWatcher = false;
  std::function<bool()> idleHook;
  std::vector<automation::PollStep> pollScript;
  int polls = 0;
  int pollsSinceStep = 0;
  std::vector<unsigned> beeps;
  int idleSpins = 0;
  // the window that is the host window's client area (see SetScreenWindow)
  Hwnd screenWindow = 0;
  int hostRaises = 0;
  int hostMinimises = 0;
  bool hostMinimised = false;  // the host reported itself minimised
};

State& S();
Window* Find(Hwnd h);
bool IsHeadless();
void MarkLayoutDirty();
void QueueInput(const InputEvent& ev);  // updates the async state, queues the event
void PullBackend(int timeoutMs);        // backend events into the input queue
void NotePoll();                        // one read of the async state
// Geometry and surfaces, shared by the window*.cpp files.
int FrameWidth(uint32_t style);
bool HasCaption(uint32_t style);
DeviceCaps ScreenCaps();
void BuildSurface(Window& w);  // after a change of size, style, bars or menu bar
void SendSize(Hwnd h);         // WM_SIZE with the current client size
void Bevel(Dc& dc, const Rect& r, bool pressed = false);
Rect WindowRectDesktop(const Window& w);
Rect ClientRectInWindow(const Window& w);  // client area within the window surface
Point ClientOriginDesktop(const Window& w);
int NcHitTest(const Window& w, Point desktop);
void PaintNonClient(Window& w);
// One scroll bar of the non-client area (a thumb that moved); the rest of
// the frame is left as it is.
void PaintScrollBar(Window& w, int bar);
void ComposeDesktop();
// Minimised top-level windows show as small bars along the foot of the
// desktop, in z-order from the left.
Rect IconRect(int slot);
Hwnd IconAt(Point desktop);
void FollowDesktopSize();  // maximised windows take the new desktop size
bool AnyInvalidWindow(Hwnd filter, Hwnd* found);
// Input turned into messages as they are taken from the queue.
bool TakeInput(Msg* msg, Hwnd filter, uint32_t first, uint32_t last, bool remove);
bool TrackMouse(const InputEvent& ev);  // true: the event belongs to a non-client drag
void StartTrack(Window& w, int hit, Point desktop);
void ResetState();
void MaybePresent();
Hwnd ActivateByClick(Hwnd h);
void RunWatchers();

}  // namespace plat::detail
