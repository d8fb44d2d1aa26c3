// The message pump of the program and the procedures that route messages
// to window and dialog objects: the window procedure, the dialog procedure,
// the yield that long operations call, counted
// disabling of every window, and context help.
#pragma once

#include "platform/message.h"
#include "platform/types.h"

class WDW;
class DLG;

plat::Lresult WndProc(plat::Hwnd hwnd, uint32_t message, plat::Wparam wParam, plat::Lparam lParam);
// The dialog procedure: non-zero where the message counts as handled.
plat::Lresult DlgProc(plat::Hwnd hwnd, uint32_t message, plat::Wparam wParam, plat::Lparam lParam);

// Handles at most one message; with wait set, waits for one when there is
// no idle work. Returns 1.
int PumpMessage(int wait);
// The pump's own handling of a message before translate-and-dispatch (the
// dialog keys, the dialog manager, the menu-bar keys); the application
// installs it as the platform's message filter so that every loop that
// takes the program's messages handles them alike.
class FRAMEMESSAGEFILTER : public plat::MessageFilter {
 public:
  bool PreTranslate(const plat::Msg& msg) override;
};
extern FRAMEMESSAGEFILTER gFrameFilter;
// Lets one pending message through with input switched off.
void YieldToUser();
// The program's main loop: pumps until the quit flag is set. A wait state
// left on with no modal loop running is ended rather than spun on.
void RunMainLoop();

WDW* GetActiveWdw();
DLG* GetActiveDlg();
void GetActiveWindowHandle(plat::Hwnd* out);
WDW* NextProgramWindow();
void ActivateWindowObject(plat::Hwnd hwnd);

void DisableAllWindows();
void EnableAllWindows();
void FlushKeyboardMessages();
void FitWindowOnScreen(plat::Hwnd hwnd, int width, int height, int repaint);
void ShowHelpForActive();

// Message handlers the procedures call (also used by tests).
void OnLeftButtonDown(const plat::Msg& msg, plat::Hwnd hwnd);
void OnCharMessage(const plat::Msg& msg);
void OnMenuCommand(plat::Wparam commandId, plat::Hwnd hwnd);

// Non-zero when a character message carries one of the program's key codes
// rather than a typed character (a typed pound sign is 0xA3 too).
int IsProgramKeyCode(const plat::Msg& msg, int code);

// Shift selects in worksheet windows (an editing switch of the preferences).
extern int ShiftSelect;

// The class name every program window is created with.
extern const char kWindowClassName[];
