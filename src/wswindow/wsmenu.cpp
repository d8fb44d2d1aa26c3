// The worksheet window's menus and buttons: the command handler of
// "WorksheetMenu"/"PopupMenu", the Window menu, the preparation that greys,
// checks and renames items before a menu drops down, and the button codes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/input.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

namespace {

// Runs an action in the wait state: other windows off, STOP shown.
template <class F>
void Waiting(F&& action) {
  if (TheSystem) TheSystem->BeginWait();
  action();
  if (TheSystem) TheSystem->EndWait();
}

// The items of the worksheet menus that carry vetting texts but run
// worksheet commands in these windows; the ids stay what they are.
struct RENAMED {
  int item;
  const char* text;
};
constexpr RENAMED kWorksheetTexts[] = {
    {15, "Number Items"},       {16, "Reflow Descriptions"}, {19, "Push Quantities"},
    {20, "Set Filter"},         {22, "Worksheet Factor"},
};

}  // namespace

int WorksheetCommandBuilt(int menu, int item) {
  switch (menu) {
    case 152:
      return item == 2 || item == 9;
    case 158:
      return item == 4 || item == 9 || item == 12 || item == 13;
    case 138:
      return item == 1 || item == 2 || item == 4;
    case 166:
      return item == 3 || item == 6 || item == 8 || item == 9 || item == 11 || item == 12 ||
             item == 14 || item == 15 || item == 16 || item == 18 || item == 19 || item == 20 ||
             item == 22;
    case 131:
      return item >= 1 && item <= 4 ? item == 4 : 1;
    default:
      return 0;
  }
}

void WSMENU::DoCommand(int menu, int item) {
  if (!Window) return;
  WSWDW& w = *Window;
  WS* s = w.Sheet;
  w.CommitEdit();  // a command leaves the cell being edited
  switch (menu) {
    case 131:
      DoWindowMenu(item);
      return;
    case 152:
      if (item == 2) w.Close();
      else if (item == 9) QuitRequested = 1;
      return;
    case 138:
      if (!s) return;
      if (item == 1) {
        w.GoToCell(1, s->CurrentColumn);
      } else if (item == 2) {
        w.GoToCell(s->Rows, s->CurrentColumn);
      } else if (item == 4) {
        char answer[80] = {};
        if (!AskRequest("Line Number", answer)) return;
        w.GoToRow(std::max(1, std::atoi(answer)));
      }
      return;
    case 158:
      if (!s) return;
      switch (item) {
        case 4:
          s->TimedBackup();
          Waiting([&] {
            if (ctrlHeld) s->CopyToClipboard();
            else s->Copy();
          });
          break;
        case 9:
          w.SelectAll();
          break;
        case 12:
          s->TimedBackup();
          Waiting([&] {
            w.DrawCell(s->CurrentRow, s->CurrentColumn, 0);
            if (!s->ReadOnly && !s->HasOpenChildren() && s->InsertRow()) {
              w.InsertLineAtCursor();
              s->WriteHeader();
              s->Flush();
            }
            w.DrawCursor();
          });
          break;
        case 13:
          s->TimedBackup();
          if (s->ReadOnly || s->HasOpenChildren()) break;
          Waiting([&] {
            SELECTION& sel = w.selection;
            sel.anchorColumn = 1;
            sel.endColumn = w.LastColumn();
            sel.anchorRow = sel.endRow = s->CurrentRow;
            sel.Normalise();
            sel.selecting = 1;
            s->DeleteSelection();
            w.DrawCursor();
          });
          break;
        default:
          return;
      }
      w.UpdateScrollBars(s->CurrentRow, s->CurrentColumn);
      return;
    case 166:
      if (!s) return;
      switch (item) {
        case 3:
          if (ctrlHeld) {
            Waiting([&] { s->Recover(); });
          } else {
            Waiting([&] {
              s->Recalculate();
            });
          }
          w.InvalidateAll();
          return;
        case 6:
          w.ToggleLock();
          return;
        case 8:
        case 9: {
          const int all = item == 9;
          const SELECTION& sel = w.selection;
          const int first = all ? 1 : (sel.selecting ? sel.minColumn : s->CurrentColumn);
          const int last = all ? w.LastColumn() : (sel.selecting ? sel.maxColumn : s->CurrentColumn);
          for (int c = std::max(1, first); c <= last && c <= w.LastColumn(); ++c) {
            s->Parms.hide[c] = all ? 0 : 1;
            w.SavedParms.hide[c] = all ? 0 : 1;
          }
          if (!all && w.ColumnHidden(s->CurrentColumn)) w.GoToColumn(1);
          w.InvalidateAll();
          return;
        }
        case 11:
          Waiting([&] {
            if (!s->CheckIntegrity()) ShowErrorMessage("Worksheet Corrupt,Cannot do 'Backup'");
            else s->Backup("");
          });
          return;
        case 12:
          Waiting([&] { s->Restore(""); });
          w.InvalidateAll();
          return;
        case 14:
          s->AskUnitPosition();
          return;
        case 15:
          s->NumberSectionItems();
          w.InvalidateAll();
          return;
        case 16:
          s->ReflowItemDescriptions();
          w.InvalidateAll();
          return;
        case 18:
          s->DisplayFlag = s->DisplayFlag ? 0 : 1;
          w.InvalidateAll();
          return;
        case 19:
          Waiting([&] { s->PushAllQuantities(); });
          w.InvalidateAll();
          return;
        case 20: {
          // The box hands back up to 79 characters; the filter keeps 49.
          const int c = s->CurrentColumn;
          if (c < 1 || c >= PARMS::kSlots) return;
          char answer[80];
          std::snprintf(answer, sizeof answer, "%s", s->Filter[c]);
          if (!AskRequest("Enter the Column Record Criteria", answer)) return;
          answer[49] = 0;
          std::memcpy(s->Filter[c], answer, 50);
          s->FilterActive = 1;
          w.InvalidateAll();
          return;
        }
        case 22: {
          char answer[80];
          std::snprintf(answer, sizeof answer, "%f", s->Factor);
          if (!AskRequest("Enter new Worksheet FACTOR", answer)) return;
          double factor = std::strtod(answer, nullptr);
          s->Factor = factor == 0 ? 1.0 : factor;
          w.DrawValueHeading();
          return;
        }
        default:
          return;
      }
    default:
      return;
  }
}

void WSMENU::DoWindowMenu(int item) {
  if (!Window) return;
  if (item == 4) Window->ToggleFreezeColumns();
}

void WSWDW::PrepareMenu(MENU* menu) {
  if (!menu) return;
  menu->ctrlHeld = plat::IsCtrlDown() ? 1 : 0;
  menu->GrayItems(167, 1, 2);
  menu->GrayItems(166, 21, 21);

  menu->EnableItems(166, 1, 19);
  menu->CheckItem(166, 18, Sheet && Sheet->DisplayFlag ? 1 : 0);

  if (menu->ctrlHeld) {
    menu->SetItemText(158, 4, "Copy to Clipboard");
    menu->SetItemText(158, 5, "Paste from Clipboard");
  } else {
    menu->SetItemText(158, 4, "Copy\tCtrl+C");
    menu->SetItemText(158, 5, "Paste\tCtrl+V");
  }

  const int selected = Sheet && selection.selecting;
  static const int kSelectionItems[] = {3, 4, 7, 10, 16};
  for (int item : kSelectionItems) {
    if (selected) menu->EnableItems(158, item, item);
    else menu->GrayItems(158, item, item);
  }
  if (selected) menu->GrayItems(158, 12, 14);
  else menu->EnableItems(158, 12, 14);

  if (Sheet && Sheet->LockAllowed) menu->EnableItems(166, 6, 6);
  else menu->GrayItems(166, 6, 6);

  if (Sheet && (Sheet->Kind == WSK_QUANTITY || Sheet->Kind == WSK_RATE || Sheet->Kind == 15)) {
    menu->GrayItems(166, 11, 12);
    menu->GrayItems(166, 2, 2);
  }

  if (dynamic_cast<WSMENU*>(menu)) {
    for (const RENAMED& r : kWorksheetTexts) menu->SetItemText(166, r.item, r.text);
  }

  // Items whose commands are not in this window's build are greyed so that
  // none of them silently does nothing.
  static const int kGroups[] = {152, 158, 138, 166, 203};
  for (int group : kGroups) {
    for (int item = 1; item <= 30; ++item) {
      if (!WorksheetCommandBuilt(group, item)) menu->GrayItems(group, item, item);
    }
  }
}
