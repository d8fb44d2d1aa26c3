// The wait state of long operations and the cursor switch.
#include "ui/wait.h"

#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/wdw.h"
#include "ui/window_table.h"

BASESYSTEM* TheSystem = nullptr;

BASESYSTEM::BASESYSTEM() : screenFont(plat::DefaultScreenFont()) {
  if (!TheSystem) TheSystem = this;
}

BASESYSTEM::~BASESYSTEM() {
  if (TheSystem == this) TheSystem = nullptr;
}

void BASESYSTEM::BeginWait() {
  if (waitCount > 0) {
    ++waitCount;
    return;
  }
  waitCount = 1;
  rememberedWindow = GetActiveWdw();
  DisableAllWindows();
  SetWaitCursor();
  BusyFlag = 1;
  if (MainWindow) {
    // A request left from before this operation must not stop it.
    MainWindow->AbortRequested = 0;
    MainWindow->ShowStop();
    MainWindow->Enable();
  }
}

void BASESYSTEM::EndWait() {
  if (waitCount <= 0) return;
  if (--waitCount > 0) return;
  EnableAllWindows();
  SetArrowCursor();
  BusyFlag = 0;
  if (MainWindow) MainWindow->ShowReady();
  WDW* remembered = rememberedWindow;
  rememberedWindow = nullptr;
  // The remembered window may have been destroyed during the operation.
  for (int i = 1; i < kWindowTableSize; ++i)
    if (WindowTable[i].kind == KindWindow && WindowTable[i].wdw == remembered) {
      remembered->Activate();
      break;
    }
}

void BASESYSTEM::EndAllWaits() {
  if (waitCount > 1) waitCount = 1;
  if (waitCount == 1) EndWait();
  BusyFlag = 0;
}

void BASESYSTEM::SetWaitCursor() {
  currentCursor = plat::CursorShape::kWait;
  waitCursorFlag = 1;
  plat::SetCursor(currentCursor);
}

void BASESYSTEM::SetArrowCursor() {
  currentCursor = plat::CursorShape::kArrow;
  waitCursorFlag = 0;
  plat::SetCursor(currentCursor);
}
