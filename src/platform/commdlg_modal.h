// How the common dialogs run: modal to the whole program, not only to their
// owner, since callers often give no owner.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"

namespace plat {

// As DialogBox, with every other enabled top-level window disabled (counted)
// for the time of the run, so that no menu, tab or button of another window
// acts while a caller waits for the dialog's answer.
intptr_t RunCommonDialog(std::string_view templateName, Hwnd owner, DialogProc proc);

}  // namespace plat
