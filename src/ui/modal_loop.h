// Window-modal loops: the one scope and the one run function every loop
// that waits on a window (a picker, a list under edit, the calculator)
// goes through; dialogs go through DLG::Exec, which uses them too.
//
// How such a loop is written in this tree: put a MODALSCOPE on the stack
// (or in the window object, when its destructor gives the windows back)
// saying what the loop changes around it, then call RunWindowModal with it
// and, where the loop ends on more than its flag, a done test. The end of
// the loop is ModalLoopActive cleared (the window's end: Done, a pick, a
// close), done holding, or a quit posted. Nothing sets or restores the
// flag, the modal depth or the disabled windows by hand: the run puts back
// its own changes when the loop ends, the scope its own when it ends,
// each in the reverse order of making them.
#pragma once

#include <functional>

#include "platform/types.h"

struct MODALPASS;

class MODALSCOPE {
 public:
  enum : unsigned {
    kNone = 0,
    // Every other window and dialog disabled now and enabled again at the
    // end (counted, so nested scopes stack).
    kDisableOthers = 1,
    // Counted in as a modal loop from now rather than from the run: what
    // the loop opens before it pumps already sees the main window wait.
    kCountFromStart = 2,
    // The loop's flag is neither raised nor read: the loop ends on done.
    kLeaveFlag = 4,
    // The flag is raised for nested loops to find, but its clearing does
    // not end this loop: done alone does.
    kFlagDoesNotEnd = 8,
    // The keyboard's window is left as it is; else the loop gives it to
    // the scope's window (none for none) while it runs.
    kLeaveKeyboard = 16,
  };
  explicit MODALSCOPE(unsigned changes = kNone, const plat::Hwnd* keyboardWindow = nullptr);
  MODALSCOPE(const MODALSCOPE&) = delete;
  MODALSCOPE& operator=(const MODALSCOPE&) = delete;
  ~MODALSCOPE() { Release(); }

  // Disables the other windows now, for a scope that is a member of the
  // window it runs (once; a second call does nothing).
  void DisableOthers();
  // Puts back what the scope changed, now rather than at its end (a picker
  // gives the windows back before it is destroyed); once.
  void Release();

 private:
  friend unsigned RunWindowModal(MODALSCOPE&, const std::function<MODALPASS()>&, const std::function<void()>&);
  unsigned changes;
  // The loop ends when *window becomes 0, and the keyboard stays with it
  // while the user clicks the windows behind (a dialog's loop).
  const plat::Hwnd* window;
  bool disabled = false;
  bool counted = false;
};

// What one pass of a loop decides before it takes the next message.
struct MODALPASS {
  bool done = false;
  // Below 0: wait for a message as the main loop does (idle work runs);
  // else wait at most this long, so a time limit holds without messages.
  int waitMs = -1;
};

// Runs the loop the scope describes until its flag is cleared, done holds
// or a quit is posted (onQuit then runs, still inside the loop). Gives back
// the id of the last message taken.
unsigned RunWindowModal(MODALSCOPE& scope, const std::function<MODALPASS()>& pass,
                        const std::function<void()>& onQuit = nullptr);
// The same for a loop that ends on its flag, its window or a done test.
unsigned RunWindowModal(MODALSCOPE& scope, const std::function<bool()>& done = nullptr);
