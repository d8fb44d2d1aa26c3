// The button bar over a worksheet window's headings: the lock button and the
// subtotals switch, the view-mode toggle of estimate sheets, and what each
// button's code does when it is clicked.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/strings.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/bitmaps.h"
#include "ui/draw.h"
#include "ui/wait.h"
#include "ui/system_settings.h"
#include "worksheet/billitem.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/ws_dialogs.h"
#include "wswindow/wswdw.h"

// Draws the buttons over a sheet according to its kind and carries out their codes. The code given
// to a button when it is drawn is the one OnButton switches on, and FindButtonIndex finds its hot
// spot again when a list has to open at the button. Several actions run a dialog or a list during
// which the window may close or lose its sheet, so they test WindowAlive and Sheet before they go
// on. Changes that show on the bar are followed by InvalidateAll.
void WSWDW::CreateViewModeButton() {
  DrawBitmapButton(kBitmapViewMode, kBitmapViewMode, 80, 0, 20, 20, 1, "TOGGLE View Mode");
}

// Gives -1 when no hot spot has the id, which happens when that button isn't on the current bar;
// callers must test for it before indexing hotSpots.
int WSWDW::FindButtonIndex(int id) const {
  for (int i = 0; i < kHotSpots; ++i)
    if (hotSpots[i].id == id) return i;
  return -1;
}

namespace {

// Button labels are drawn in black on the raised face.
const COLOUR kFace{0, 0, 0};

}  // namespace

void WSWDW::DrawResourceButtons(int localX, int externalX, int libraryY, int libraryHeight) {
  DrawBitmapButton(kBitmapLocalResource, kBitmapLocalResource, localX, 0, 20, 20, 1, "Select a LOCAL Resource");
  DrawBitmapButton(kBitmapExternalResource, kBitmapExternalResource, externalX, 0, 20, 20, 1,
                   "Select an EXTERNAL Resource");
  // An empty code means no library to name, and then button 168 is not drawn.
  std::string library = WindowProject().ExternalLibraryCode(Project);
  if (!library.empty())
    DrawTextButton(168, 0, libraryY, 100, libraryHeight, library.c_str(), kFace, "Current EXTERNAL Library");
}

void WSWDW::DrawButtonBar() {
  if (!Sheet) return;
  WS& s = *Sheet;
  // The text buttons stand two text lines above textTop: with textTop 60 and lines of 20, y is 40
  // less, at 20.
  const int y = textTop - 2 * lineHeight;
  switch (s.Kind) {
    case WSK_ESTIMATE: {
      CreateViewModeButton();
      std::string name = WindowProject().SectionName(Project, s.Def.Section);
      DrawTextButton(199, 100, y, static_cast<int>(45 * charWidth), lineHeight, name.c_str(), kFace,
                     "Select EWS to Edit");
      DrawTextButton(201, 80, y, 20, lineHeight, "<<", kFace, "Select Previous EWS to Edit");
      DrawTextButton(200, static_cast<int>(45 * charWidth) + 100, y, 20, lineHeight, ">>", kFace,
                     "Select Next EWS to Edit");
      if (s.RC) DrawResourceButtons(50, 70, 20, 20);
      break;
    }
    case WSK_RATE:
      if (s.RC) DrawResourceButtons(50, 70, 20, 20);
      break;
    case WSK_RESOURCES:
      DrawBitmapButton(kBitmapRebuildList, kBitmapRebuildList, 50, 0, 40, 20, 1, "Reconstruct JOB List");
      break;
    case WSK_SCHEDULE:
      if (s.RC) DrawResourceButtons(40, 60, 20, 20);
      break;
    case WSK_BQRATE: {
      // This bar is a column to the right of the text, its six buttons stacked in steps of 20.
      // With a charWidth of 8, x0 is 101 * 8 + 5 = 813.
      const int x0 = static_cast<int>(101 * charWidth) + 5;
      DrawBitmapButton(kBitmapPreviousItem, kBitmapPreviousItem, x0, 0, 20, 20, 0, "Goto PREVIOUS Item");
      DrawBitmapButton(kBitmapScrollUp, kBitmapScrollUp, x0, 20, 20, 20, 0, "Scroll UP");
      DrawBitmapButton(kBitmapScrollDown, kBitmapScrollDown, x0, 40, 20, 20, 0, "Scroll DOWN");
      DrawBitmapButton(kBitmapNextItem, kBitmapNextItem, x0, 60, 20, 20, 0, "Goto NEXT Item");
      DrawBitmapButton(kBitmapLocalResource, kBitmapLocalResource, x0, 80, 20, 20, 1, "Select a LOCAL Resource");
      DrawBitmapButton(kBitmapExternalResource, kBitmapExternalResource, x0, 100, 20, 20, 1,
                       "Select an EXTERNAL Resource");
      std::string library = WindowProject().ExternalLibraryCode(Project);
      if (!library.empty())
        DrawTextButton(168, 0, y, 100, lineHeight, library.c_str(), kFace, "Current EXTERNAL Library");
      break;
    }
    case WSK_JOBLIST:
      DrawBitmapButton(kBitmapRebuildList, kBitmapRebuildList, 0, 0, 40, 20, 0, "Reconstruct JOB List");
      DrawTextBox(ResourceSearchText, COLOUR{255, 0, 0}, 280, 0, static_cast<int>(15 * charWidth) + 280, 20, 0, 1);
      DrawTextButton(169, 40, 0, 20, 20, Preferences().jobListSortOrder ? "D" : "A", kFace, "Toggle Sort Order");
      // Returns instead of breaking, because the lock and subtotals buttons below would cover the
      // rebuild and sort buttons at the left edge.
      return;
    case WSK_RESOURCESELECT:
      DrawTextButton(168, 60, 0, 220, 20, "Select External Library", kFace, "Current EXTERNAL Library");
      DrawTextBox(ResourceSearchText, COLOUR{255, 0, 0}, 280, 0, static_cast<int>(15 * charWidth) + 280, 20, 0, 1);
      break;
    default:
      break;
  }
  if (s.Kind == 15) return;
  // One lock button stands at (0, 0); its face says the state.
  const int shown = s.ReadOnly ? kBitmapLocked : kBitmapUnlocked;
  // Both faces use the same place but have different codes, so the hot spot of the face not shown
  // is taken away before the other is drawn.
  RemoveHotSpot(s.ReadOnly ? kBitmapUnlocked : kBitmapLocked);
  DrawBitmapButton(shown, shown, 0, 0, 20, 20, 1, s.ReadOnly ? "Worksheet LOCKED" : "Worksheet UNLOCKED");
  const char* label = WindowProject().SubtotalsOn(Project) ? "*On" : "*Off";
  DrawTextButton(178, 20, 0, 30, 20, label, kFace, "Toggle SubTotals On/Off");
}

void WSWDW::ToggleLock() {
  if (!Sheet || !Sheet->LockAllowed) return;
  // The warning comes only on the way from locked to unlocked. It can outlast the window, hence
  // the test before Sheet is used again.
  if (Sheet->ReadOnly && WindowProject().VettingSheetsExist(Project)) {
    WindowProject().WarnVettingSheetsNotUpdated(Project);
    if (!WindowAlive(this) || !Sheet) return;
  }
  Sheet->ReadOnly = Sheet->ReadOnly ? 0 : 1;
  InvalidateAll();
}

void WSWDW::OnButton(int code) {
  if (!Sheet) return;
  WS& s = *Sheet;
  switch (code) {
    case 138:
      // The order of the tests matters: the row is recalculated only if a code was added and the
      // window still has its sheet.
      if (AddResourceCode() && WindowAlive(this) && Sheet) s.RecalcRange(1, s.Parms.Columns(), s.CurrentRow, s.CurrentRow);
      return;
    case 140:
    case 141:
      // Held down, the list keeps scrolling.
      do {
        // Scrolling up stops at item row 1; scrolling down stops once ListLast has reached the
        // parent's last row.
        if (code == 140) ListFirst = std::max(1, ListFirst - 1);
        else if (s.Parent && ListLast < s.Parent->Rows) ++ListFirst;
        DrawParentItemList();
        // Tested before the wait, so a short click moves one row and returns without delay, while
        // a held button moves a row about every 60 milliseconds.
        if (!plat::IsLeftButtonDown()) break;
        WaitMilliseconds(60);
      } while (WindowAlive(this) && plat::IsLeftButtonDown());
      return;
    case 142: {
      SEARCHSTATE& st = SearchState();
      // The decrement changes the shared search state itself, so the next click goes on from the
      // new column.
      if (st.firstColumn > 1) SetFirstShownColumn(--st.firstColumn);
      return;
    }
    case 143: {
      SEARCHSTATE& st = SearchState();
      if (st.lastColumn < LastColumn()) SetFirstShownColumn(++st.lastColumn);
      return;
    }
    case 148: {
      auto* library = dynamic_cast<RCF*>(Sheet);
      auto* owner = library ? dynamic_cast<RESOURCEPROJECT*>(library->Project) : nullptr;
      WS* waiting = owner ? owner->WaitingSheet() : nullptr;
      // The library goes to the window of the sheet that waits for a resource, or to this window
      // if none waits. If the waiting sheet's window is not a WSWDW, target is null and nothing
      // happens.
      auto* target = waiting ? dynamic_cast<WSWDW*>(waiting->Window) : this;
      // A copy, so the text passed on stays valid even if the buffer changes or this window goes
      // during the call.
      std::string name = ExternalLibraryName;
      if (target) target->ChooseResourceLibrary(name.c_str());
      return;
    }
    case kBitmapPreviousItem:
    case kBitmapNextItem:
      StepBillItem(code == kBitmapNextItem ? 1 : -1);
      return;
    case kBitmapViewMode:
      ToggleViewMode();
      return;
    case 168:
      ChooseExternalLibrary();
      return;
    case kBitmapLocked:
    case kBitmapUnlocked:
      ToggleLock();
      return;
    case kBitmapRebuildList:
      if (s.Kind != WSK_RESOURCES) return;
      if (auto* library = dynamic_cast<RCF*>(Sheet)) {
        WAITSTATE wait;
        library->RebuildCodeTable(0);
      }
      return;
    case kBitmapLocalResource:
    case kBitmapExternalResource:
      // The code of the button pressed is itself the stored choice between local and external, so
      // it must be set before the selection starts.
      ResourceLibrary = code;
      InvalidateAll();
      SelectResourceForCell("");
      return;
    case 178:
      // Without a project there is no switch to turn.
      if (!Project) return;
      WindowProject().SetSubtotals(Project, WindowProject().SubtotalsOn(Project) ? 0 : 1);
      InvalidateAll();
      return;
    case kFormulaButton:
      EditColumnFormula();
      return;
    case 199:
      ChooseSection();
      return;
    case 200:
    case 201:
      StepSection(code == 200 ? 1 : -1);
      return;
    default:
      return;
  }
}

void WSWDW::EditColumnFormula() {
  if (!Sheet || !Preferences().parameterEditingAllowed) return;
  WS& s = *Sheet;
  const int c = s.CurrentColumn;
  // Columns count from 1, and this keeps c a valid index into the formula array.
  if (c < 1 || c > s.Parms.Columns()) return;
  // The row is noted before the dialog and the recalculation, either of which may move the current
  // row; GoToCell returns to it below.
  const int row = s.CurrentRow;
  plat::Point at = plat::ClientToScreen(hwnd, plat::Point{FormulaBoxX, 0});
  { EDITTEXT dialog(s.Parms.formula[c], PARMS::kFormulaSize, at.x, at.y, &s); }
  if (!WindowAlive(this) || !Sheet) return;
  {
    WAITSTATE wait;
    s.Recalculate();
  }
  GoToCell(std::max(1, row), c);
  InvalidateAll();
}

void WSWDW::ChooseExternalLibrary() {
  // One flag for all windows of this class: a second click that arrives while the picker is open
  // is ignored. It is cleared straight after the picker returns, ahead of the early returns.
  static int choosing = 0;
  if (choosing) return;
  const int index = FindButtonIndex(168);
  // The picker is placed by the button's rectangle, so without the button on the bar there is
  // nothing to open it at.
  if (index < 0) return;
  choosing = 1;
  std::string job = WindowHost().PickLibraryFolder(this, hotSpots[index].rect);
  choosing = 0;
  if (job.empty() || !WindowAlive(this) || !Sheet) return;
  std::snprintf(ExternalLibraryName, sizeof ExternalLibraryName, "%s", job.c_str());
  if (Sheet->Kind == WSK_RESOURCESELECT) {
    // In a resource selection window the new name is handed on through code 148, which finds the
    // waiting sheet, and this window's project is left as it is.
    OnButton(148);
    return;
  }
  WindowProject().ChangeExternalLibrary(Project, job);
  InvalidateAll();
  if (Sheet->RC) Sheet->RecalcRange(Sheet->RC, Sheet->RC, Sheet->CurrentRow, Sheet->CurrentRow);
}

void WSWDW::OpenSectionFromHere(int section) {
  if (!Sheet || section < 1) return;
  const std::string code = WindowProject().SectionCode(Project, section);
  // Subtotal lines of the section list are not sections.
  if (!code.empty() && (code[0] == '*' || code[0] == '#')) return;
  // Ctrl is read before the section opens, since the key may be up again by the time OpenSection
  // returns.
  const int keepOpen = plat::IsCtrlDown() ? 1 : 0;
  WS* sheet = Sheet;
  if (!WindowProject().OpenSection(Project, section, this)) return;
  // Editing ends only if the window still shows the sheet it started with. If opening put another
  // sheet there, that one must not be ended.
  if (!keepOpen && WindowAlive(this) && Sheet == sheet) sheet->EndEdit(1);
}

void WSWDW::ChooseSection() {
  if (!Sheet) return;
  const int n = WindowProject().SectionCount(Project);
  if (n < 1) return;
  constexpr int kWidth = 45;
  // Fixed entries of 45 bytes with a zeroed one after the last: 3 sections take 180 bytes. The
  // name is cut to 38 characters, which with the code and two blanks makes 42 and leaves room for
  // the terminator.
  std::vector<char> list(static_cast<size_t>(n + 1) * kWidth, 0);
  for (int i = 1; i <= n; ++i) {
    std::string code = WindowProject().SectionCode(Project, i);
    std::string name = WindowProject().SectionName(Project, i);
    std::snprintf(list.data() + (i - 1) * kWidth, kWidth, "%2.2s  %.*s", code.c_str(), kWidth - 7, name.c_str());
    if (!list[(i - 1) * kWidth]) list[(i - 1) * kWidth] = ' ';
  }
  const int index = FindButtonIndex(199);
  // If the button isn't on the bar, the list opens at a fixed place instead.
  plat::Rect rect = index >= 0 ? hotSpots[index].rect : plat::Rect{100, 0, 460, 20};
  int chosen = Sheet->Def.Section;
  PickFromList(rect, list.data(), kWidth, &chosen);
  if (!WindowAlive(this) || chosen < 1 || chosen > n) return;
  OpenSectionFromHere(chosen);
}

void WSWDW::StepSection(int direction) {
  if (!Sheet) return;
  int first = 1, last = 1;
  WindowProject().NamedSections(Project, first, last);
  // Sections without a file are stepped over: from 3 going forward, with no file for 4, section 5
  // is opened. At either end of the named range the loop finishes and nothing changes.
  for (int section = Sheet->Def.Section + direction; section >= first && section <= last; section += direction)
    if (WindowProject().SectionFileExists(Project, section)) {
      OpenSectionFromHere(section);
      return;
    }
}

// Moves the parent sheet to the next or previous bill item that has a linked sheet. It first reads
// all items into a list, since an item may span several rows and is recognised only by reading
// forward from row 1; the list can then be searched in either direction.
void WSWDW::StepBillItem(int direction) {
  if (!Sheet || Sheet->Kind != WSK_BQRATE) return;
  auto* parent = dynamic_cast<EWS*>(Sheet->Parent);
  if (!parent || parent->Rows < 1) return;
  const int keepRow = parent->CurrentRow;
  // The item row set by an earlier step comes first; without one the parent's current row is used.
  const int current = parent->ItemRow > 0 ? parent->ItemRow : keepRow;
  // The parent's items in order, each with whether its rate or cost is
  // worked up in a linked sheet.
  struct ITEM {
    int first = 0;
    int linked = 0;
  };
  std::vector<ITEM> items;
  int at = -1;
  for (int row = 1, next = 0; row <= parent->Rows; row = next) {
    BILLITEMRUN item;
    // An item that doesn't move next forward ends the scan, which would otherwise stay on the same
    // row.
    if (!ReadBillItem(*parent, row, item, next) || next <= row) break;
    ITEM entry{item.First, 0};
    for (int r = item.First; r < next && r <= parent->Rows; ++r) {
      if (!parent->GotoRow(r)) break;
      for (int column : {static_cast<int>(parent->RATE), static_cast<int>(parent->COST)})
        if (column > 0 && parent->CellPtr(column)[0] == '`') entry.linked = 1;
    }
    // The last item starting at or before current wins. With items at rows 1, 5 and 9 and current
    // 6, at becomes 1, so a forward search starts with the item at row 9. If current lies before
    // the first item, at stays -1 and forward starts at index 0.
    if (item.First <= current) at = static_cast<int>(items.size());
    items.push_back(entry);
  }
  int found = -1;
  for (int i = at + direction; i >= 0 && i < static_cast<int>(items.size()); i += direction)
    if (items[static_cast<size_t>(i)].linked) {
      found = i;
      break;
    }
  if (found < 0) {
    // Nothing further that way: the item it started from stays current.
    parent->GotoRow(keepRow);
    return;
  }
  const int first = items[static_cast<size_t>(found)].first;
  // The list scrolls only when needed: back if the item lies above its first row, forward if it
  // lies below its last.
  if (direction < 0) {
    ListFirst = std::min(ListFirst, first);
  } else if (first > ListLast) {
    PaintTopStrip();
    ListFirst = first;
  }
  parent->ItemRow = first;
  parent->GotoRow(first);
  // Comes last because the parent must already stand on the new item's row when the workup is
  // refreshed.
  parent->RefreshLinkedWorkup();
}
