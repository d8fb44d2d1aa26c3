// Asynchronous input state: Shift, Ctrl, Alt, the mouse buttons and the
// cursor position, readable at any moment. Reading refreshes from the
// backend (new events are queued as input, nothing is dispatched), so a
// loop that tracks a pressed button sees it released.
#pragma once

#include "platform/types.h"

namespace plat {

// True while the key (a virtual key code, kVkLButton for the left button)
// is down. Each call counts as one poll for scripted input (automation).
bool GetAsyncKeyState(unsigned vk);
// The state as of the input message taken last (what a handler of that
// message should see), not as the keyboard is now.
bool GetKeyState(unsigned vk);
bool IsShiftDown();
bool IsCtrlDown();
bool IsAltDown();
bool IsLeftButtonDown();
Point GetCursorPos();  // desktop coordinates
void SetCursorPos(Point p);
// Takes whatever the backend has without waiting and updates the state.
void RefreshInput();

enum class CursorShape { kArrow, kWait, kIBeam, kSizeAll, kSizeNs, kSizeWe, kSizeNwse, kSizeNesw };
void SetCursor(CursorShape shape);
CursorShape GetCursor();

}  // namespace plat
