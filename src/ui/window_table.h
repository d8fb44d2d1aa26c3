// The table of the program's windows and dialogs and the program-wide state
// of the message routing: the message being handled, the modal lock, the
// wait state and input switches. The window and dialog procedures find their
// object here.
#pragma once

#include <cstdint>

#include "platform/message.h"
#include "platform/types.h"
#include "ui/routing.h"

class WDW;
class DLG;

constexpr int kWindowTableSize = 50;  // entry 0 is never used

struct WINDOWTABLEENTRY {
  plat::Hwnd handle = 0;  // 0 marks a free entry
  WDW* wdw = nullptr;     // kind 1
  DLG* dlg = nullptr;     // kind 2
  uint16_t kind = KindNone;
};

extern WINDOWTABLEENTRY WindowTable[kWindowTableSize];

// The object holding the modal lock; only it gets input while held.
struct MODALLOCK {
  WDW* wdw = nullptr;
  DLG* dlg = nullptr;
  uint16_t kind = KindNone;
  bool Holds(const WDW* w) const { return kind == KindWindow && wdw == w; }
  bool Holds(const DLG* d) const { return kind == KindDialog && dlg == d; }
};

// Puts a lock (the one saved by an object, or the object's own) in place.
void RestoreModalLock(WDW* wdw, DLG* dlg, uint16_t kind);

extern plat::Msg CurrentMessage;
extern uint16_t CurrentWindowKind;
extern WDW* CurrentWdw;
extern DLG* CurrentDlg;
extern MODALLOCK ModalLock;
extern plat::Hwnd DialogWindow;
extern int ModalLoopActive;
extern int AcceptInput;
extern int BusyFlag;
extern int QuitRequested;
extern plat::Hwnd TopmostRequest;
extern int RepeatCount;
// How many modal loops are running now; the main window's menu and tabs
// wait while any does. Never below 0: loops count themselves in and out
// through EnterModalLoop and LeaveModalLoop only.
extern int ModalDepth;
void EnterModalLoop();
// A leave without an enter (a reset while a loop ran) is a fault: asserted
// in debug builds; a release build keeps the depth at 0.
void LeaveModalLoop();

// Enters a window (kind 1) or a dialog (kind 2) in the first free entry;
// returns the entry number, or 0 when all 49 are taken.
int RegisterWindowObject(plat::Hwnd handle, WDW* wdw, DLG* dlg);
// Clears the first entry of the object; returns its entry number or 0.
int UnregisterWindowObject(const void* object);
int WindowTableFull();
// Free entries left. Windows and dialogs leave the last one to the error
// box, so that the refusal of a new window can still be shown.
int FreeWindowEntries();
extern int CreatingErrorBox;
// 1 when a new window or dialog may take an entry now.
int WindowEntryAvailable();

// Looks the handle up in entries 1 to 49 and sets CurrentWindowKind,
// CurrentWdw and CurrentDlg; returns 1 when found.
int FindWindowObject(plat::Hwnd handle);
// The entry of a handle, or 0 (does not touch the lookup globals).
int FindWindowEntry(plat::Hwnd handle);

// Clears the whole table and every routing global (tests and start-up).
void ResetWindowTable();

// The message shown when a window or dialog cannot be entered.
extern const char kWindowTableFullText[];
