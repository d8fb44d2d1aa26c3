// Windows of the virtual desktop: creation with a style and an owner, show,
// hide, minimise, move and size, z-order with the owner rules, activation and
// focus, counted enabling, captions and frames, non-client scroll bars,
// invalidation and painting, and coordinate conversion.
//
// All windows live inside one host window (or an in-memory desktop for
// tests); one desktop pixel is one pixel of the program's layouts, unscaled.
//
// window.cpp holds creation, identity, showing, placing, z-order,
// activation, focus and enabling; window_nonclient.cpp the frame, caption,
// hit testing, non-client tracking, the menu bar area and DefWindowProc;
// window_paint.cpp invalidation, painting, scrolling and the scroll bar
// state; window_compose.cpp the composition of the desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"
#include "platform/types.h"

namespace plat {

class Dc;

// Window style bits (fixed values the program composes).
constexpr uint32_t kWsOverlapped = 0x00000000;
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsMinimize = 0x20000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsDisabled = 0x08000000;
constexpr uint32_t kWsClipSiblings = 0x04000000;
constexpr uint32_t kWsClipChildren = 0x02000000;
constexpr uint32_t kWsMaximize = 0x01000000;
constexpr uint32_t kWsCaption = 0x00C00000;  // border and dialog frame
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsDlgFrame = 0x00400000;
constexpr uint32_t kWsVScroll = 0x00200000;
constexpr uint32_t kWsHScroll = 0x00100000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kWsMinimizeBox = 0x00020000;
constexpr uint32_t kWsMaximizeBox = 0x00010000;
constexpr uint32_t kWsOverlappedWindow = 0x00CF0000;

// Class styles.
constexpr uint32_t kCsDblClks = 0x0008;
constexpr uint32_t kCsOwnDc = 0x0020;

// Fixed non-client sizes in pixels, the same on every machine so that
// layouts computed from measured window and client sizes are reproducible.
constexpr int kCaptionHeight = 20;    // caption bar below the top frame
constexpr int kBorderWidth = 1;       // kWsBorder without kWsDlgFrame
constexpr int kDlgFrameWidth = 3;     // caption or dialog frame
constexpr int kThickFrameWidth = 4;   // sizing frame
constexpr int kScrollBarSize = 15;    // width of a vertical, height of a horizontal bar
constexpr int kMenuBarHeight = 20;    // reserved when a window has a menu bar
constexpr int kMinTrackWidth = 40;    // smallest size a user drag gives
constexpr int kMinTrackHeight = 30;

// Everything CreateWindow needs. Rectangles are in desktop pixels for
// top-level windows and in the parent's client coordinates for children.
using WindowProc = std::function<Lresult(Hwnd, uint32_t, Wparam, Lparam)>;

struct CreateParams {
  std::string className;   // kept for FindWindow and automation
  std::string title;       // Windows-1252
  uint32_t style = 0;
  uint32_t classStyle = kCsOwnDc;
  Hwnd owner = 0;          // top-level: stays above its owner
  Hwnd parent = 0;         // kWsChild: the parent window
  int id = 0;              // child control id
  Rect rect;
  WindowProc proc;         // null: DefWindowProc only
  bool dialog = false;     // dialogs stay above unowned program windows
  std::string templateName;  // dialog template, for automation
  ColorRef background = Rgb(255, 255, 255);  // class brush for WM_ERASEBKGND
};

// Creation sends WM_CREATE; a window created with kWsVisible is shown.
Hwnd CreateWindow(const CreateParams& params);
// Destroys owned windows and children first; sends WM_DESTROY; activation
// passes to the owner or the topmost remaining window.
bool DestroyWindow(Hwnd hwnd);
bool IsWindow(Hwnd hwnd);

void SetWindowProc(Hwnd hwnd, WindowProc proc);
WindowProc GetWindowProc(Hwnd hwnd);
Lresult CallWindowProc(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam);
void SetWindowData(Hwnd hwnd, void* data);  // the caller's own pointer
void* GetWindowData(Hwnd hwnd);
uint32_t GetWindowStyle(Hwnd hwnd);
void SetWindowStyle(Hwnd hwnd, uint32_t style);  // recomputes the client area
std::string GetClassName(Hwnd hwnd);
std::string GetTemplateName(Hwnd hwnd);
void SetTemplateName(Hwnd hwnd, std::string_view name);
bool IsDialogWindow(Hwnd hwnd);
int GetDlgCtrlId(Hwnd hwnd);
Hwnd GetDlgItem(Hwnd parent, int id);
Hwnd GetParent(Hwnd hwnd);
Hwnd GetOwner(Hwnd hwnd);
Hwnd GetTopLevel(Hwnd hwnd);  // the window itself when it is top-level
std::vector<Hwnd> GetChildren(Hwnd hwnd);  // bottom to top
Hwnd FindWindow(std::string_view className, std::string_view title);  // empty = any

// Texts (Windows-1252). SetWindowText sends WM_SETTEXT; the default
// processing of WM_SETTEXT stores the text and redraws the caption.
bool SetWindowText(Hwnd hwnd, std::string_view text);
std::string GetWindowText(Hwnd hwnd);

// ShowWindow commands.
constexpr int kSwHide = 0;
constexpr int kSwShowNormal = 1;
constexpr int kSwShowMinimized = 2;
constexpr int kSwShowMaximized = 3;
constexpr int kSwShowNoActivate = 4;
constexpr int kSwShow = 5;
constexpr int kSwMinimize = 6;
constexpr int kSwShowNa = 8;
constexpr int kSwRestore = 9;
// Returns whether the window was visible before. Minimise sends WM_SIZE 1,
// maximise WM_SIZE 2 (the window fills the desktop), restore WM_SIZE 0.
bool ShowWindow(Hwnd hwnd, int cmd);
bool IsWindowVisible(Hwnd hwnd);  // the window and all its parents
bool IsIconic(Hwnd hwnd);
bool IsZoomed(Hwnd hwnd);
// The window rectangle the window has when neither minimised nor maximised
// (its current one when it is in that state).
Rect GetRestoredRect(Hwnd hwnd);

// SetWindowPos insert-after values and flags.
constexpr Hwnd kHwndTop = 0;
constexpr Hwnd kHwndBottom = 1;
constexpr Hwnd kHwndTopmost = 0xFFFFFFFF;
constexpr Hwnd kHwndNoTopmost = 0xFFFFFFFE;
constexpr unsigned kSwpNoSize = 0x0001;
constexpr unsigned kSwpNoMove = 0x0002;
constexpr unsigned kSwpNoZOrder = 0x0004;
constexpr unsigned kSwpNoRedraw = 0x0008;
constexpr unsigned kSwpNoActivate = 0x0010;
constexpr unsigned kSwpShowWindow = 0x0040;
constexpr unsigned kSwpHideWindow = 0x0080;
// A new size that keeps a maximised window maximised (and its restored
// place): the program fitting it into the room it leaves, not the user
// sizing it.
constexpr unsigned kSwpKeepMaximised = 0x8000;
// A window given as insertAfter ends directly below it; the owner rules are
// then applied (an owned window never ends below its owner, dialogs and
// pop-ups never below an unowned program window, topmost above the rest).
// Moves and sizes send WM_MOVE/WM_SIZE when they change something.
bool SetWindowPos(Hwnd hwnd, Hwnd insertAfter, int x, int y, int cx, int cy, unsigned flags);
bool MoveWindow(Hwnd hwnd, int x, int y, int cx, int cy, bool repaint);
bool BringWindowToTop(Hwnd hwnd);
// The window a modal loop runs for (0: none); returns the one set before.
// While it is shown and enabled, a click on a window behind it leaves it
// active and brings it forward, with a beep: the keyboard stays with it.
// Windows in front of it (pick lists and pickers it opened) are its own.
Hwnd SetModalWindow(Hwnd hwnd);
Hwnd ModalWindow();
// Whether the window's top-level window lies behind the modal loop's
// window (which is shown and enabled).
bool IsBehindModalWindow(Hwnd hwnd);
bool IsTopmost(Hwnd hwnd);
// Top-level windows from the top of the z-order down (visible or not).
std::vector<Hwnd> ZOrder();

// Geometry. The window rectangle of a top-level window is in desktop
// coordinates; of a child, also in desktop coordinates. The client
// rectangle is always {0, 0, w, h}.
Rect GetWindowRect(Hwnd hwnd);
Rect GetClientRect(Hwnd hwnd);
Point ClientToScreen(Hwnd hwnd, Point p);
Point ScreenToClient(Hwnd hwnd, Point p);
// Window size less client size for a style (with or without a menu bar).
Size NonClientSize(uint32_t style, bool hasMenuBar);
// The desktop: the whole host window.
// The top-level window that is the host window's whole client area (the
// program's main window): it always fills the desktop and follows its size,
// never moves, and minimising it minimises the host window; WM_SIZE tells
// it of every change. 0 clears it.
void SetScreenWindow(Hwnd h);
Hwnd GetScreenWindow();
// Brings the host window to the front of the machine's desktop.
void RaiseHostWindow();

int ScreenWidth();
int ScreenHeight();
Hwnd WindowFromPoint(Point desktop);  // deepest visible window there

// Activation and focus. Activating a top-level window sends WM_ACTIVATE
// (WA_INACTIVE with the new window in lParam) to the window losing it, then
// WM_ACTIVATE (WA_ACTIVE or WA_CLICKACTIVE with the old one) to the new,
// and brings it to the top. Activating the window already active sends
// nothing, so a handler that re-activates its own window cannot recurse.
// Focus: WM_KILLFOCUS to the old, WM_SETFOCUS to the new; focusing a
// window activates its top-level window first.
Hwnd SetActiveWindow(Hwnd hwnd);
Hwnd GetActiveWindow();
Hwnd SetForegroundWindowTo(Hwnd hwnd);  // same as SetActiveWindow here
Hwnd GetForegroundWindow();
Hwnd SetFocus(Hwnd hwnd);
Hwnd GetFocus();
Hwnd SetCapture(Hwnd hwnd);
bool ReleaseCapture();
Hwnd GetCapture();

// Enabling. EnableWindow is a plain switch, not counted (returns whether
// the window was disabled before). DisableWindowCounted and
// EnableWindowCounted nest: a window is enabled when every disable has been
// matched. A disabled window, or one under a disabled parent, gets no
// keyboard or mouse input and cannot be activated by a click.
bool EnableWindow(Hwnd hwnd, bool enable);
void DisableWindowCounted(Hwnd hwnd);
void EnableWindowCounted(Hwnd hwnd);
int DisableCount(Hwnd hwnd);
bool IsWindowEnabled(Hwnd hwnd);

// Painting. Invalidation accumulates one update rectangle per window (client
// coordinates); a null rect means the whole client area. WM_PAINT arrives
// only when no other message waits. BeginPaint returns the window's own
// drawing context clipped to the update area and validates it.
void InvalidateRect(Hwnd hwnd, const Rect* rect, bool erase);
void ValidateRect(Hwnd hwnd, const Rect* rect);
bool GetUpdateRect(Hwnd hwnd, Rect* out);  // false when nothing is invalid
struct PaintStruct {
  Dc* dc = nullptr;
  Rect paint;
  bool erase = false;
};
Dc* BeginPaint(Hwnd hwnd, PaintStruct* ps);
void EndPaint(Hwnd hwnd, const PaintStruct* ps);
void UpdateWindow(Hwnd hwnd);  // sends WM_PAINT now when invalid
void RedrawNonClient(Hwnd hwnd);
// The window's one persistent drawing context: its state (font, colours,
// modes, pen, brush, clip, current position) survives between calls.
Dc* GetDc(Hwnd hwnd);
// Moves the retained client pixels by (dx, dy) within scroll (null: whole
// client area) and invalidates only the strip uncovered.
void ScrollWindow(Hwnd hwnd, int dx, int dy, const Rect* scroll, const Rect* clip);

// Non-client scroll bars (kWsVScroll/kWsHScroll). Default range 0 to 100,
// position 0. User clicks arrive as WM_VSCROLL/WM_HSCROLL with the codes
// above; thumb drags give kSbThumbTrack then kSbThumbPosition with the
// position in the high word, then kSbEndScroll.
constexpr int kSbHorz = 0;
constexpr int kSbVert = 1;
constexpr int kSbCtl = 2;
constexpr int kSbBoth = 3;
int SetScrollPos(Hwnd hwnd, int bar, int pos, bool redraw);  // returns the old position
int GetScrollPos(Hwnd hwnd, int bar);
bool SetScrollRange(Hwnd hwnd, int bar, int minPos, int maxPos, bool redraw);
bool GetScrollRange(Hwnd hwnd, int bar, int* minPos, int* maxPos);
bool ShowScrollBar(Hwnd hwnd, int bar, bool show);
constexpr unsigned kEsbEnableBoth = 0;
constexpr unsigned kEsbDisableBoth = 3;
bool EnableScrollBar(Hwnd hwnd, int bar, unsigned arrows);

// Menu bar area: the toolkit draws the bar's contents and tracks it; the
// window manager reserves kMenuBarHeight pixels below the caption while a
// window has a bar, paints the area through the hook and calls the track
// hook on a click (after sending WM_SYSCOMMAND SC_MOUSEMENU).
struct MenuBarHooks {
  std::function<void(Hwnd, Dc&, const Rect& barInWindow)> paint;
  std::function<void(Hwnd, Point desktop)> track;
  std::function<void(Hwnd)> activated;  // a top-level window became the active one
};
void SetMenuBarHooks(MenuBarHooks hooks);
void SetHasMenuBar(Hwnd hwnd, bool has);
bool HasMenuBar(Hwnd hwnd);
Rect MenuBarRect(Hwnd hwnd);  // in desktop coordinates; empty without a bar

// Default processing: non-client clicks (caption drag, sizing, close box,
// scroll bars), WM_CLOSE destroys, WM_SYSCOMMAND, WM_PAINT validates,
// WM_RBUTTONUP raises WM_CONTEXTMENU, WM_SETCURSOR, WM_ERASEBKGND fills with
// the class background.
Lresult DefWindowProc(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam);

// Beeps are recorded (automation) and passed to the backend.
void MessageBeep(unsigned kind);

}  // namespace plat
