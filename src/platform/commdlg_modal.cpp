// The common dialogs' modal run over the whole program.
#include "platform/commdlg_modal.h"

#include <utility>
#include <vector>

#include "platform/window.h"

namespace plat {

intptr_t RunCommonDialog(std::string_view templateName, Hwnd owner, DialogProc proc) {
  Hwnd before = GetActiveWindow();
  Hwnd dialog = CreateDialogFromTemplate(templateName, owner, std::move(proc), 0, nullptr);
  if (!dialog) return -1;
  // Windows disabled already are left alone.
  std::vector<Hwnd> disabled;
  for (Hwnd h : ZOrder()) {
    if (h == dialog || !IsWindowEnabled(h)) continue;
    DisableWindowCounted(h);
    disabled.push_back(h);
  }
  intptr_t r = RunModalDialog(dialog);
  // Enabled again before the dialog goes, so that activation can pass back.
  for (Hwnd h : disabled)
    if (IsWindow(h)) EnableWindowCounted(h);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (!GetActiveWindow() && before && IsWindow(before)) SetActiveWindow(before);
  return r;
}

}  // namespace plat
