// The scope and the pump of window-modal loops.
#include "ui/modal_loop.h"

#include "platform/message.h"
#include "platform/window.h"
#include "ui/frame.h"
#include "ui/window_table.h"

// Runs a nested message loop for one window and undoes what was changed around it. A MODALSCOPE
// holds the changes that outlive a run, the disabled windows and an early count as a modal loop,
// while RunWindowModal makes its own and pumps until the flag, the window, the pass or a quit ends
// it. The two meet in the scope's counted field: the run counts itself only when the scope has
// not, so a loop is counted once.
MODALSCOPE::MODALSCOPE(unsigned what, const plat::Hwnd* keyboardWindow) : changes(what), window(keyboardWindow) {
  if (changes & kDisableOthers) DisableOthers();
  if (changes & kCountFromStart) {
    EnterModalLoop();
    counted = true;
  }
}

void MODALSCOPE::DisableOthers() {
  if (disabled) return;
  DisableAllWindows();
  disabled = true;
}

// Each mark is cleared before its undoing call, so the destructor's Release after an early one
// does nothing.
void MODALSCOPE::Release() {
  if (counted) {
    counted = false;
    LeaveModalLoop();
  }
  if (disabled) {
    disabled = false;
    EnableAllWindows();
  }
}

unsigned RunWindowModal(MODALSCOPE& scope, const std::function<MODALPASS()>& pass,
                        const std::function<void()>& onQuit) {
  const bool raiseFlag = !(scope.changes & MODALSCOPE::kLeaveFlag);
  const bool flagEnds = raiseFlag && !(scope.changes & MODALSCOPE::kFlagDoesNotEnd);
  const bool countHere = !scope.counted;
  const bool keyboard = !(scope.changes & MODALSCOPE::kLeaveKeyboard);
  // Put back however the loop is left, in the reverse order of the set-up:
  // the keyboard's window, the count, the flag.
  struct LOOPCHANGES {
    bool flag, count, keyboard;
    // Read before the constructor raises the flag. A nested run puts back the outer loop's 1, not
    // 0, which would end the outer loop too.
    int savedFlag = ModalLoopActive;
    plat::Hwnd savedModal = 0;
    LOOPCHANGES(bool f, bool c, bool k, const plat::Hwnd* window) : flag(f), count(c), keyboard(k) {
      if (flag) ModalLoopActive = 1;
      if (count) EnterModalLoop();
      if (keyboard) savedModal = plat::SetModalWindow(window ? *window : 0);
    }
    LOOPCHANGES(const LOOPCHANGES&) = delete;
    LOOPCHANGES& operator=(const LOOPCHANGES&) = delete;
    ~LOOPCHANGES() {
      if (keyboard) plat::SetModalWindow(savedModal);
      if (count) LeaveModalLoop();
      if (flag) ModalLoopActive = savedFlag;
    }
  } changes(raiseFlag, countHere, keyboard, scope.window);

  for (;;) {
    if (flagEnds && !ModalLoopActive) break;
    // The scope keeps the handle's address, so a handle zeroed while a message was handled ends
    // the loop before pass runs again.
    if (scope.window && !*scope.window) break;
    const MODALPASS next = pass ? pass() : MODALPASS{};
    if (next.done) break;
    if (next.waitMs >= 0) {
      plat::Msg probe;
      // The peek leaves the message queued and only skips the wait. After a timeout the loop comes
      // round, so pass can test its time limit.
      if (!plat::PeekMessage(&probe, 0, 0, 0, plat::kPmNoRemove)) plat::WaitMessage(next.waitMs);
      PumpMessage(0);
    } else {
      PumpMessage(1);
    }
    // A loop whose quit has been asked for ends rather than waiting on.
    if (QuitRequested && plat::QuitPosted()) {
      if (onQuit) onQuit();
      break;
    }
  }
  return CurrentMessage.message;
}

unsigned RunWindowModal(MODALSCOPE& scope, const std::function<bool()>& done) {
  if (!done) return RunWindowModal(scope, std::function<MODALPASS()>());
  return RunWindowModal(scope, [&done] { return MODALPASS{done(), -1}; });
}
