// A sheet shown in a window: opening it in a worksheet window with its edit
// log, the column-parameter dialog, and the modal pick window with the
// picked rows. The windows themselves belong to the window layer, reached
// through the services.
#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "worksheet/ws.h"

// Shows a sheet in a window and runs the modal row pick. Opening creates the window first and the
// data file second, so a file in use has to take the window down again; a null wsdef falls back on
// the sheet's own Def. The edit log made on opening is the one WriteLog appends to. A pick starts
// in SelectFirstItem, which keeps the caller's pointers, and ends in OnItemPicked, which fills
// them, closes the sheet and may delete it.
void WS::OpenWindow(const WSDEF* wsdef, int slot, int show) {
  const WSDEF& def = wsdef ? *wsdef : Def;
  WindowSlot = slot;
  if (Kind == WSK_AREA) Services().DisableAllWindows();
  WSWINDOW* window = Services().CreateSheetWindow(*this, 0, def.Title, def.Menu);
  Window = window;
  if (!Open(RF_UPDATE)) {
    ShowFileInUse();
    Window = nullptr;
    if (window) Services().DestroySheetWindow(window);
    if (Kind == WSK_AREA) Services().EnableAllWindows();
    return;
  }
  SlotIndex = def.Slot;
  if (!window) return;
  window->AllowPopupMenu(Kind != WSK_SUBCONTRACTS);
  if (Services().LoggingEnabled()) {
    Log = std::make_unique<RECFILE>();
    std::string name = std::string(DataFileName) + "(log)";
    // A log that can't be created is dropped, and WriteLog then does nothing; the sheet still
    // opens.
    if (!Log->Open(name.c_str(), RF_CREATE)) Log.reset();
  }
  if (Kind == WSK_ESTIMATE && Project) Project->MarkSectionOpen(Def.Section, window);
  if (Kind >= 2 && Kind <= 5) window->SetLineMargin(120);
  // A stored rectangle under 100 wide or high, such as 0, 0, 0, 0, is replaced by the default
  // placement.
  if (Rect[2] - Rect[0] < 100 || Rect[3] - Rect[1] < 100) {
    window->ComputeDefaultPlacement();
    window->GetScreenRect(Rect[0], Rect[1], Rect[2], Rect[3]);
  }
  window->SetScreenRect(Rect[0], Rect[1], Rect[2], Rect[3]);
  int frozen = window->FrozenColumns();
  if (frozen > 0) {
    if (frozen > 1) window->HideColumns(frozen - 1);
    CurrentColumn = frozen;
  }
  if (show) {
    window->Show();
    window->ClearCellSelection();
    window->SetFindRows(1, Rows);
  }
}

void WS::EditParameters(int choice) {
  if (ReadOnly) return;
  Services().RunParameterDialog(*this, choice);
}

void WS::WriteLog(const char* text, int lineEnd) {
  if (!Log) return;
  if (lineEnd)
    Log->WriteLine(text);
  else
    Log->WriteText(text);
  Log->Flush();
}

// Returns 1 once the pick is set up, before a row is stored, so first and last must stay valid
// until OnItemPicked has filled them.
int WS::SelectFirstItem(int startRow, int* first, int* last) {
  Services().DisableAllWindows();
  PickFirst = first;
  PickLast = last;
  if (!Open(RF_READ)) {
    ShowFileInUse();
    Services().EnableAllWindows();
    PickFirst = PickLast = nullptr;
    return 0;
  }
  SlotIndex = Def.Slot;
  ModalPick = 1;
  Window = Services().CreateSheetWindow(*this, 1, "Select First Item", "SelectMenu");
  if (Window) {
    Window->SetScreenRect(Rect[0], Rect[1], Rect[2], Rect[3]);
    Window->ScrollToRow(startRow);
  }
  if (PickFirst) *PickFirst = -1;
  if (PickLast) *PickLast = -1;
  return 1;
}

void WS::OnItemPicked() {
  if (Kind == WSK_JOBLIST) Services().StorePickedJob(CurrentRow);
  // The -1 means the first row is still awaited. With both pointers given and picks on rows 4 and
  // 9, the first call stores 4 and returns; the second finds 4 there and stores 9.
  if (PickFirst && *PickFirst == -1) {
    *PickFirst = CurrentRow;
    if (PickLast) {
      if (Window) Window->SetTitle("Select Last Item");
      return;  // the window stays for the second pick
    }
  } else if (PickLast) {
    *PickLast = CurrentRow;
  }
  while (OpenCount > 0) Close();
  Services().EnableAllWindows();
  if (Window) Services().DestroySheetWindow(Window);
  Window = nullptr;
  ModalPick = 0;
  SlotIndex = -1;
  Services().EndModalLoop();
  if (Parent) {
    // The loop variable is a reference, so clearing it empties the parent's own slot and not a
    // copy.
    for (WS*& child : Parent->Children)
      if (child == this) {
        child = nullptr;
        delete this;  // the parent's slot owned it; nothing here runs after
        return;
      }
  }
}
