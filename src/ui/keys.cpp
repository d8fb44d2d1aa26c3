// Translation of special keys into program key codes.
#include "ui/keys.h"

#include "platform/input.h"
#include "platform/vkeys.h"

static_assert(VkTab == plat::kVkTab && VkPageUp == plat::kVkPrior && VkDelete == plat::kVkDelete &&
              VkF1 == plat::kVkF1 && VkF12 == plat::kVkF12 && VkOemQuestion == plat::kVkOem2);

namespace {

// One row per special key: the code with no modifier, with Shift, with Ctrl,
// with Shift and Ctrl, with Alt. 0 marks an empty cell, which leaves the code
// as the earlier tests made it.
struct KeyRow {
  int vk;
  KEYCODE plain, shift, ctrl, shiftCtrl, alt;
};

constexpr KeyRow kKeyRows[] = {
    {VkTab, KeyTab, KeyShiftTab, KeyCtrlTab, 0, 0},
    {VkPageUp, KeyPageUp, KeyShiftPageUp, KeyCtrlPageUp, 0, KeyAltPageUp},
    {VkPageDown, KeyPageDown, KeyShiftPageDown, KeyCtrlPageDown, 0, KeyAltPageDown},
    {VkEnd, KeyEnd, KeyShiftEnd, KeyCtrlEnd, KeyShiftCtrlEnd, 0},
    {VkHome, KeyHome, KeyShiftHome, KeyCtrlHome, KeyShiftCtrlHome, 0},
    {VkLeft, KeyLeft, KeyShiftLeft, KeyCtrlLeft, KeyShiftCtrlLeft, 0},
    {VkUp, KeyUp, KeyShiftUp, KeyCtrlUp, KeyShiftCtrlUp, KeyAltUp},
    {VkRight, KeyRight, KeyShiftRight, KeyCtrlRight, KeyShiftCtrlRight, 0},
    {VkDown, KeyDown, KeyShiftDown, KeyCtrlDown, KeyShiftCtrlDown, KeyAltDown},
    {VkInsert, KeyInsert, 0, KeyCtrlInsert, 0, 0},
    {VkDelete, KeyDelete, KeyShiftDelete, KeyCtrlDelete, KeyShiftCtrlDelete, 0},
};

}  // namespace

KEYCODE TranslateKeyState(int virtualKey, bool shift, bool ctrl, bool alt) {
  if (virtualKey >= VkF1 && virtualKey <= VkF12) {
    int code = KeyF1 + (virtualKey - VkF1);
    if (virtualKey == VkF4 && alt) code = KeyClose;
    // The additions apply to Alt+F4 as well, which is how Alt+Ctrl+F4 lands
    // on the Delete code; the table is kept as the program always had it.
    if (ctrl) code += 28;
    if (shift) code += 14;
    return static_cast<KEYCODE>(code);
  }
  for (const KeyRow& row : kKeyRows) {
    if (row.vk != virtualKey) continue;
    KEYCODE code = row.plain;
    if (shift && row.shift) code = row.shift;
    if (ctrl && row.ctrl) code = row.ctrl;
    if (shift && ctrl && row.shiftCtrl) code = row.shiftCtrl;
    if (alt && row.alt) code = row.alt;
    return code;
  }
  return 0;
}

KEYCODE TranslateKey(unsigned, int, int virtualKey) {
  return TranslateKeyState(virtualKey, plat::IsShiftDown(), plat::IsCtrlDown(), plat::IsAltDown());
}

int IsShiftDown() { return plat::IsShiftDown() ? 1 : 0; }
int IsCtrlDown() { return plat::IsCtrlDown() ? 1 : 0; }
int IsAltDown() { return plat::IsAltDown() ? 1 : 0; }
int IsMouseButtonDown() { return plat::IsLeftButtonDown() ? 1 : 0; }
