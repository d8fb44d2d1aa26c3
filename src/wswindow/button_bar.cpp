// The button bar over a worksheet window's headings: the lock button and the
// subtotals switch, the view-mode toggle of estimate sheets, and what each
// button's code does when it is clicked.
#include "ui/bitmaps.h"
#include "ui/draw.h"
#include "ui/system_settings.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

void WSWDW::CreateViewModeButton() {
  DrawBitmapButton(kBitmapViewMode, kBitmapViewMode, 80, 0, 20, 20, 1, "TOGGLE View Mode");
}

int WSWDW::FindButtonIndex(int id) const {
  for (int i = 0; i < kHotSpots; ++i)
    if (hotSpots[i].id == id) return i;
  return -1;
}

void WSWDW::DrawButtonBar() {
  if (!Sheet) return;
  WS& s = *Sheet;
  if (s.Kind == WSK_ESTIMATE) CreateViewModeButton();
  if (s.Kind == WSK_JOBLIST) {
    DrawBitmapButton(kBitmapRebuildList, kBitmapRebuildList, 0, 0, 40, 20, 0, "Reconstruct JOB List");
    DrawTextBox(ResourceSearchText, COLOUR{255, 0, 0}, 280, 0, static_cast<int>(15 * charWidth) + 280, 20, 0, 1);
    DrawTextButton(169, 40, 0, 20, 20, Preferences().jobListSortOrder ? "D" : "A", COLOUR{192, 192, 192},
                   "Toggle Sort Order");
    return;
  }
  if (s.Kind == 15) return;
  // One lock button stands at (0, 0); its face says the state.
  const int shown = s.ReadOnly ? kBitmapLocked : kBitmapUnlocked;
  RemoveHotSpot(s.ReadOnly ? kBitmapUnlocked : kBitmapLocked);
  DrawBitmapButton(shown, shown, 0, 0, 20, 20, 1, s.ReadOnly ? "Worksheet LOCKED" : "Worksheet UNLOCKED");
  const char* label = WindowProject().SubtotalsOn(Project) ? "*On" : "*Off";
  DrawTextButton(178, 20, 0, 30, 20, label, COLOUR{192, 192, 192}, "Toggle SubTotals On/Off");
}

void WSWDW::ToggleLock() {
  if (!Sheet || !Sheet->LockAllowed) return;
  Sheet->ReadOnly = Sheet->ReadOnly ? 0 : 1;
  InvalidateAll();
}

void WSWDW::OnButton(int code) {
  switch (code) {
    case kBitmapViewMode:
      ToggleViewMode();
      return;
    case kBitmapLocked:
    case kBitmapUnlocked:
      ToggleLock();
      return;
    case 178:
      // Without a project there is no switch to turn.
      if (!Project) return;
      WindowProject().SetSubtotals(Project, WindowProject().SubtotalsOn(Project) ? 0 : 1);
      InvalidateAll();
      return;
    case kFormulaButton:
      ShowColumnFormula();
      return;
    default:
      return;
  }
}
