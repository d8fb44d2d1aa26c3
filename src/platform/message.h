// Messages: ids with fixed numeric values and parameter packing, the
// message record, the queue (post, send, peek, get, translate, dispatch,
// wait, quit).
//
// Queue order: sent messages run at once; posted messages come before
// input; input is turned into messages only as it is taken (so capture and
// focus at that moment decide the target); quit comes when no posted message
// or input waits; paint only when nothing else waits.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace plat {

// Message ids.
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmMove = 0x0003;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmActivate = 0x0006;
constexpr uint32_t kWmSetFocus = 0x0007;
constexpr uint32_t kWmKillFocus = 0x0008;
constexpr uint32_t kWmEnable = 0x000A;
constexpr uint32_t kWmSetText = 0x000C;
constexpr uint32_t kWmGetText = 0x000D;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmEraseBkgnd = 0x0014;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmSetCursor = 0x0020;
constexpr uint32_t kWmMouseActivate = 0x0021;
constexpr uint32_t kWmWindowPosChanging = 0x0046;
constexpr uint32_t kWmWindowPosChanged = 0x0047;
constexpr uint32_t kWmKeyF1 = 0x004D;  // posted by TranslateMessage for F1; default: WM_HELP
constexpr uint32_t kWmHelp = 0x0053;    // lParam 0 here (no help-info record)
constexpr uint32_t kWmContextMenu = 0x007B;
constexpr uint32_t kWmNcCalcSize = 0x0083;
constexpr uint32_t kWmNcHitTest = 0x0084;
constexpr uint32_t kWmNcPaint = 0x0085;
constexpr uint32_t kWmNcActivate = 0x0086;
constexpr uint32_t kWmNcMouseMove = 0x00A0;
constexpr uint32_t kWmNcLButtonDown = 0x00A1;
constexpr uint32_t kWmNcLButtonUp = 0x00A2;
constexpr uint32_t kWmNcLButtonDblClk = 0x00A3;
constexpr uint32_t kWmNcRButtonDown = 0x00A4;
constexpr uint32_t kWmNcRButtonUp = 0x00A5;
constexpr uint32_t kWmKeyFirst = 0x0100;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmKeyUp = 0x0101;
constexpr uint32_t kWmChar = 0x0102;
constexpr uint32_t kWmDeadChar = 0x0103;
constexpr uint32_t kWmSysKeyDown = 0x0104;
constexpr uint32_t kWmSysKeyUp = 0x0105;
constexpr uint32_t kWmSysChar = 0x0106;
constexpr uint32_t kWmSysDeadChar = 0x0107;
constexpr uint32_t kWmKeyLast = 0x0108;
constexpr uint32_t kWmInitDialog = 0x0110;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmSysCommand = 0x0112;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmHScroll = 0x0114;
constexpr uint32_t kWmVScroll = 0x0115;
constexpr uint32_t kWmInitMenu = 0x0116;
constexpr uint32_t kWmInitMenuPopup = 0x0117;
constexpr uint32_t kWmMenuSelect = 0x011F;
constexpr uint32_t kWmEnterIdle = 0x0121;
constexpr uint32_t kWmCtlColorEdit = 0x0133;
constexpr uint32_t kWmCtlColorStatic = 0x0138;
constexpr uint32_t kWmMouseFirst = 0x0200;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmRButtonUp = 0x0205;
constexpr uint32_t kWmRButtonDblClk = 0x0206;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMButtonDblClk = 0x0209;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmMouseLast = 0x020A;
constexpr uint32_t kWmMoving = 0x0216;
constexpr uint32_t kWmEnterSizeMove = 0x0231;
constexpr uint32_t kWmExitSizeMove = 0x0232;
constexpr uint32_t kWmUser = 0x0400;

// WM_SIZE kinds (wParam).
constexpr Wparam kSizeRestored = 0;
constexpr Wparam kSizeMinimized = 1;
constexpr Wparam kSizeMaximized = 2;

// WM_ACTIVATE (low word of wParam).
constexpr unsigned kWaInactive = 0;
constexpr unsigned kWaActive = 1;
constexpr unsigned kWaClickActive = 2;

// WM_SYSCOMMAND (wParam & 0xFFF0).
constexpr Wparam kScSize = 0xF000;
constexpr Wparam kScMove = 0xF010;
constexpr Wparam kScMinimize = 0xF020;
constexpr Wparam kScMaximize = 0xF030;
constexpr Wparam kScClose = 0xF060;
constexpr Wparam kScMouseMenu = 0xF090;
constexpr Wparam kScKeyMenu = 0xF100;
constexpr Wparam kScRestore = 0xF120;

// Scroll codes (low word of wParam of WM_H/VSCROLL; the thumb position is
// the high word for the two thumb codes).
constexpr unsigned kSbLineUp = 0;
constexpr unsigned kSbLineLeft = 0;
constexpr unsigned kSbLineDown = 1;
constexpr unsigned kSbLineRight = 1;
constexpr unsigned kSbPageUp = 2;
constexpr unsigned kSbPageLeft = 2;
constexpr unsigned kSbPageDown = 3;
constexpr unsigned kSbPageRight = 3;
constexpr unsigned kSbThumbPosition = 4;
constexpr unsigned kSbThumbTrack = 5;
constexpr unsigned kSbTop = 6;
constexpr unsigned kSbBottom = 7;
constexpr unsigned kSbEndScroll = 8;

// Mouse key flags (low word of wParam of mouse messages).
constexpr unsigned kMkLButton = 0x0001;
constexpr unsigned kMkRButton = 0x0002;
constexpr unsigned kMkShift = 0x0004;
constexpr unsigned kMkControl = 0x0008;
constexpr unsigned kMkMButton = 0x0010;

// One wheel notch.
constexpr int kWheelDelta = 120;

// Non-client hit-test codes (wParam of WM_NCxBUTTONxxx, result of WM_NCHITTEST).
constexpr int kHtError = -2;
constexpr int kHtTransparent = -1;
constexpr int kHtNowhere = 0;
constexpr int kHtClient = 1;
constexpr int kHtCaption = 2;
constexpr int kHtSysMenu = 3;
constexpr int kHtMenu = 5;
constexpr int kHtHScroll = 6;
constexpr int kHtVScroll = 7;
constexpr int kHtMinButton = 8;
constexpr int kHtMaxButton = 9;
constexpr int kHtLeft = 10;
constexpr int kHtRight = 11;
constexpr int kHtTop = 12;
constexpr int kHtTopLeft = 13;
constexpr int kHtTopRight = 14;
constexpr int kHtBottom = 15;
constexpr int kHtBottomLeft = 16;
constexpr int kHtBottomRight = 17;
constexpr int kHtBorder = 18;
constexpr int kHtClose = 20;

// Key message lParam: bits 0-15 repeat count, 16-23 scan code, 24 extended,
// 29 Alt held, 30 previous key state, 31 transition (key up).
constexpr Lparam kKeyExtended = 1LL << 24;
constexpr Lparam kKeyAltDown = 1LL << 29;
constexpr Lparam kKeyPrevDown = 1LL << 30;
constexpr Lparam kKeyTransition = 1LL << 31;
// Set on every WM_CHAR that TranslateMessage makes from typed text: a typed
// character 0x80-0xFF (a typed pound sign 0xA3, say) is then never mistaken
// for one of the program's key codes, which the program posts as WM_CHAR
// with the key-down's lParam and so never carries this bit.
constexpr Lparam kCharTyped = 1LL << 25;
inline bool IsTypedChar(Lparam lParam) { return (lParam & kCharTyped) != 0; }
inline unsigned RepeatCountOf(Lparam lParam) { return static_cast<unsigned>(lParam & 0xFFFF); }

// WM_MOUSEWHEEL: the delta is the signed high word of wParam, a multiple of
// 120 (smooth scrolling is gathered into whole notches before delivery).
inline int WheelDeltaOf(Wparam wParam) { return SignedHiWord(wParam); }

// Control notification for WM_COMMAND: wParam = id | code << 16, lParam = the
// control's handle. Menu commands have code 0 and lParam 0.
inline Wparam MakeCommandWparam(unsigned id, unsigned code) { return MakeWparam(id, code); }

struct Msg {
  Hwnd hwnd = 0;
  uint32_t message = 0;
  Wparam wParam = 0;
  Lparam lParam = 0;
  uint32_t time = 0;  // TickCount when the message was made
  Point pt;           // cursor position in desktop coordinates then
};

// Peek flags.
constexpr unsigned kPmNoRemove = 0x0000;
constexpr unsigned kPmRemove = 0x0001;

// Queue operations. A filter of hwnd 0 takes messages of any window (and
// those with no window); hwnd != 0 takes only that window's. A range of
// 0, 0 takes every id; otherwise ids from first to last inclusive.
bool PostMessage(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam);
Lresult SendMessage(Hwnd hwnd, uint32_t message, Wparam wParam, Lparam lParam);
void PostQuitMessage(int exitCode);
bool PeekMessage(Msg* msg, Hwnd hwnd, uint32_t first, uint32_t last, unsigned flags);
// Waits (backend events, idle hooks) until a message arrives; false on WM_QUIT.
bool GetMessage(Msg* msg, Hwnd hwnd, uint32_t first, uint32_t last);
// Returns true when a message is waiting, false after the timeout (ms;
// negative = no limit). Headless: with nothing queued, runs the automation
// idle hook; with the manual clock, time passes by the timeout at once.
bool WaitMessage(int timeoutMs = -1);
// Key-down/sys-key-down of a key that produces a control character (Enter,
// Esc, Backspace, Tab, Ctrl+letter) posts its WM_CHAR (marked kCharTyped) so
// that it comes next, before later input; printable text arrives as typed
// text from the backend. F1 also posts WM_KEYF1, which the default
// processing turns into WM_HELP.
bool TranslateMessage(const Msg& msg);
Lresult DispatchMessage(const Msg& msg);
// The message most recently taken from the queue by GetMessage/PeekMessage
// with removal; its time and cursor position are the message time and
// message position.
const Msg& LastMessage();
uint32_t GetMessageTime();
Point GetMessagePos();
// True once PostQuitMessage was called (the quit message may still wait).
bool QuitPosted();
int QuitExitCode();
// Clears the quit state (tests that run several program loops in one process).
void ResetQuit();

// What the program does with a message taken from its queue before the
// usual translate-and-dispatch: the dialog manager's keys, menu-bar keys.
// The program's pump installs its own; every other loop that takes
// messages for the program (the automation pump of tests among them) goes
// through it too, so injected input and the real window's input take one
// path. The default handles nothing and counts what it saw.
class MessageFilter {
 public:
  virtual ~MessageFilter() = default;
  // True when the message was handled and must not be dispatched.
  virtual bool PreTranslate(const Msg& msg) = 0;
};
class RecordingMessageFilter : public MessageFilter {
 public:
  bool PreTranslate(const Msg&) override {
    ++seen;
    return false;
  }
  int seen = 0;
};
// Null puts the recording default back.
void SetMessageFilter(MessageFilter* filter);
MessageFilter& CurrentMessageFilter();
// The filter, then (when it did not handle the message) translate and dispatch.
void DeliverMessage(const Msg& msg);

// Double-click timing and slop: the second click within 500 ms and 4 x 4
// pixels of the first.
constexpr uint32_t kDoubleClickTimeMs = 500;
constexpr int kDoubleClickSlop = 4;

}  // namespace plat
