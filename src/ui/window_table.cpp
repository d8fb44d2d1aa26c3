// The table of windows and the routing globals.
#include "ui/window_table.h"

#include <cassert>

#include "ui/wdw.h"

// Maps native window handles to the WDW or DLG objects behind them and holds the state that
// message routing shares. An object is registered under its handle, looked up by that handle, and
// unregistered by its pointer, which frees its entry for the next registration. Entry numbers
// start at 1, which leaves 0 to mean none.
WINDOWTABLEENTRY WindowTable[kWindowTableSize];
plat::Msg CurrentMessage;
uint16_t CurrentWindowKind = KindNone;
WDW* CurrentWdw = nullptr;
DLG* CurrentDlg = nullptr;
MODALLOCK ModalLock;
plat::Hwnd DialogWindow = 0;
int ModalLoopActive = 0;
int AcceptInput = 1;
int BusyFlag = 0;
int QuitRequested = 0;
plat::Hwnd TopmostRequest = 0;
int RepeatCount = 0;
int ModalDepth = 0;

const char kWindowTableFullText[] = "Too many Windows open,Close a Window and try again";

void RestoreModalLock(WDW* wdw, DLG* dlg, uint16_t kind) {
  // Only the pointer that matches kind is kept, so KindNone clears the lock whatever pointers come
  // with it.
  ModalLock.wdw = kind == KindWindow ? wdw : nullptr;
  ModalLock.dlg = kind == KindDialog ? dlg : nullptr;
  ModalLock.kind = kind;
}

int RegisterWindowObject(plat::Hwnd handle, WDW* wdw, DLG* dlg) {
  for (int i = 1; i < kWindowTableSize; ++i) {
    if (WindowTable[i].handle != 0) continue;
    WindowTable[i].handle = handle;
    WindowTable[i].wdw = wdw;
    WindowTable[i].dlg = dlg;
    // A non-null wdw decides the kind, even if dlg is given too.
    WindowTable[i].kind = wdw ? KindWindow : KindDialog;
    return i;
  }
  return 0;
}

int UnregisterWindowObject(const void* object) {
  for (int i = 1; i < kWindowTableSize; ++i) {
    WINDOWTABLEENTRY& e = WindowTable[i];
    // Free entries hold null pointers, so without this skip a null object would match one.
    if (e.kind == KindNone) continue;
    const void* o = e.kind == KindWindow ? static_cast<const void*>(e.wdw)
                                         : static_cast<const void*>(e.dlg);
    if (o != object) continue;
    e = WINDOWTABLEENTRY{};
    return i;
  }
  return 0;
}

int WindowTableFull() {
  for (int i = 1; i < kWindowTableSize; ++i)
    if (WindowTable[i].handle == 0) return 0;
  return 1;
}

int CreatingErrorBox = 0;

int FreeWindowEntries() {
  int n = 0;
  for (int i = 1; i < kWindowTableSize; ++i)
    if (WindowTable[i].handle == 0) ++n;
  return n;
}

// With 48 of the 49 entries taken, one is free: an ordinary window is refused (1 < 2), while the
// error box may still take it.
int WindowEntryAvailable() { return FreeWindowEntries() >= (CreatingErrorBox ? 1 : 2); }

int FindWindowEntry(plat::Hwnd handle) {
  // Free entries carry handle 0, so a search for it would return one of them.
  if (handle == 0) return 0;
  for (int i = 1; i < kWindowTableSize; ++i)
    if (WindowTable[i].handle == handle) return i;
  return 0;
}

int FindWindowObject(plat::Hwnd handle) {
  int i = FindWindowEntry(handle);
  // An unknown handle leaves the lookup globals as the previous lookup set them; use them only
  // after a return of 1.
  if (i == 0) return 0;
  const WINDOWTABLEENTRY& e = WindowTable[i];
  CurrentWindowKind = e.kind;
  if (e.kind == KindWindow) {
    // A window whose creation has not reached its handle yet is not found.
    if (e.wdw->hwnd == 0) {
      CurrentWdw = nullptr;
      return 0;
    }
    CurrentWdw = e.wdw;
    CurrentDlg = nullptr;
  } else {
    CurrentDlg = e.dlg;
    CurrentWdw = nullptr;
  }
  return 1;
}

void ResetWindowTable() {
  for (auto& e : WindowTable) e = WINDOWTABLEENTRY{};
  CurrentMessage = plat::Msg{};
  CurrentWindowKind = KindNone;
  CurrentWdw = nullptr;
  CurrentDlg = nullptr;
  ModalLock = MODALLOCK{};
  DialogWindow = 0;
  ModalLoopActive = 0;
  AcceptInput = 1;
  BusyFlag = 0;
  QuitRequested = 0;
  TopmostRequest = 0;
  RepeatCount = 0;
  ModalDepth = 0;
}

void EnterModalLoop() {
  assert(ModalDepth >= 0);
  ++ModalDepth;
}

void LeaveModalLoop() {
  assert(ModalDepth > 0);
  if (ModalDepth > 0) --ModalDepth;
}
