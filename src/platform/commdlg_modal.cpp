// The common dialogs' modal run over the whole program.
#include "platform/commdlg_modal.h"

#include <utility>
#include <vector>

#include "platform/window.h"

namespace plat {

intptr_t RunCommonDialog(std::string_view templateName, Hwnd owner, DialogProc proc) {
  // Windows disabled already are left alone; the owner is DialogBox's.
  std::vector<Hwnd> disabled;
  for (Hwnd h : ZOrder()) {
    if (h == owner || !IsWindowEnabled(h)) continue;
    DisableWindowCounted(h);
    disabled.push_back(h);
  }
  intptr_t r = DialogBox(templateName, owner, std::move(proc));
  for (Hwnd h : disabled)
    if (IsWindow(h)) EnableWindowCounted(h);
  return r;
}

}  // namespace plat
