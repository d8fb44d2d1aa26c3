// The column parameters dialog.
#include "wswindow/changeparms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "platform/commdlg.h"
#include "platform/font.h"
#include "ui/frame.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"
#include "worksheet/ws.h"
#include "wswindow/window_project.h"
#include "wswindow/wswdw.h"

namespace {

// Edits the parameters of one column at a time, directly in the sheet's Parms, with a copy in
// Saved to go back to. The constructor runs the dialog to its end, then saves or restores and
// brings the sheet window up to date. ShowColumn loads the current column into the items,
// OnCommand writes a changed item back, and Filling keeps the first from setting off the second.
// The sheet window stays enabled meanwhile, and PickCell takes a column chosen there. Insertions,
// deletions and width changes go through ChangeStructure, because they alter the record layout.
constexpr int kLeftKey = 0xb8;
constexpr int kRightKey = 0xb9;

// Cuts text to size - 1 characters with a terminator, and treats null as empty text.
void Bounded(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text ? text : ""); }

}  // namespace

// Only the first character counts: "27" gives '2', while null, empty text or a letter gives '0'.
int FormatCodeFromText(const char* text) {
  if (text && text[0] >= '0' && text[0] <= '9') return text[0];
  return '0';
}

// Packs three items into one number: 1 for quantity or 2 otherwise, plus 4 with schedules, and 0
// when disabled. Schedules with quantity give 5, which ShowColumn takes apart again as 5 - 4 = 1.
int WorkupLinkFrom(int disabled, int schedules, int quantity) {
  if (disabled) return 0;
  return 4 * (schedules ? 1 : 0) + (quantity ? 1 : 2);
}

CHANGEPARMS::CHANGEPARMS(WS* sheet, WSWDW* window, int mode, int structureEditable)
    : Sheet(sheet), Window(window), Mode(mode) {
  helpId = 1130;
  if (!Sheet) return;
  Saved = Sheet->Parms;
  // A negative argument means the caller has no view, and the sheet's Fresh decides.
  StructureEditable = structureEditable >= 0 ? structureEditable : Sheet->Fresh;
  if (Window) Window->attachedDialog = this;
  Filling = 1;
  DisableAllWindows();
  // All windows were just disabled; the sheet's own is enabled again so that columns can be picked
  // in it during the dialog.
  if (Window) Window->Enable();
  if (!Create("EditParmsModal", 0)) {
    EnableAllWindows();
    // The window must not keep a pointer to a dialog that failed to open; the normal way out
    // clears it too.
    if (Window) Window->attachedDialog = nullptr;
    return;
  }
  Disable();
  if (!Preferences().parameterEditingAllowed) {
    EnableItems(9, 9, 0);
    EnableItems(13, 13, 0);
    EnableItems(40, 40, 0);
  }
  if (Mode == WSK_SCHEDULE) {
    // The structure is the part of the file name after its first dot: "rates.abc" gives "abc". If
    // it is in use, editing is withdrawn even where the caller allowed it.
    const char* dot = std::strchr(Sheet->Parms.fileName, '.');
    std::string structure = dot ? dot + 1 : "";
    if (WindowProject().StructureInUse(Sheet->Project, structure)) StructureEditable = 0;
  }
  FocusItem(9);
  ShowColumn();
  CentreHigh();
  Show();
  Filling = 0;
  Enable();
  MakeTopmost();
  Exec();

  if (Result == 1) {
    Sheet->Parms.Save();
  } else {
    // Any result but OK puts back the parameters as they were when the dialog opened.
    Sheet->Parms = Saved;
  }
  // Runs after both branches, since saved or restored parameters may have the standard columns in
  // different places.
  Sheet->FindStandardColumns();
  WindowProject().ParametersChanged(Sheet->Project, Sheet->Kind);
  // The sheet window was enabled during the dialog and may have been closed, so it is tested
  // before use.
  if (Window && WindowAlive(Window)) {
    Window->attachedDialog = nullptr;
    Window->SavedParms = Sheet->Parms;
    Window->ClearCellSelection();
    Window->InvalidateAll();
    Window->DrawCursor();
  }
  if (hwnd) Destroy();
  EnableAllWindows();
}

void CHANGEPARMS::ShowColumn() {
  if (!Sheet || !hwnd) return;
  WS& s = *Sheet;
  PARMS& p = s.Parms;
  // The old value is restored at the end rather than set to 0: during the constructor's call
  // Filling must stay on until the window is shown.
  const int keepFilling = Filling;
  Filling = 1;
  // The inner max keeps the upper bound at 1 or more, as clamp needs bounds in order even if there
  // are no columns.
  s.CurrentColumn = std::clamp(s.CurrentColumn, 1, std::max(1, p.Columns()));
  const int c = s.CurrentColumn;
  // The overhead mark is kept only for columns with format 3 or code 'c', and is cleared for the
  // others each time they are shown.
  if (p.formatAs[c] != 3 && p.formatCode[c] != 'c') p.ohSpread[c] = 0;
  if (Dynamic) s.Recalculate();
  if (Window) {
    Window->SavedParms = p;
    Window->InvalidateAll();
  }
  if (!StructureEditable) {
    EnableItems(7, 8, 0);
    EnableItems(10, 11, 0);
  }
  if (Window) {
    if (Window->ColumnHidden(c)) {
      Window->ClearCellSelection();
    } else {
      // The protect flag is lifted just while the column is selected, then put back, so the stored
      // parameter doesn't change.
      const int keep = p.protect[c];
      p.protect[c] = 0;
      Window->StartSelection(c, 1);
      Window->ExtendSelection(c, std::max(1, s.Rows));
      p.protect[c] = static_cast<int16_t>(keep);
    }
  }
  char letter[2] = {ParmsColumnLetter(c), 0};
  SetItemText(4, letter);
  SetItemText(9, p.name[c]);
  char number[16];
  std::snprintf(number, sizeof number, "%d", p.width[c]);
  SetItemText(10, number);
  SetItemText(13, p.formula[c]);
  // Values map to radio items by offset, 0 to 4 onto 60 to 64; the clamp keeps a stored value
  // outside that range from selecting an item of another group.
  SelectRadio(60, 64, 60 + std::clamp<int>(p.formatAs[c], 0, 4));
  SelectRadio(54, 56, 54 + std::clamp<int>(p.editMode[c], 0, 2));
  CheckItem(17, p.commaFormat[c] ? 1 : 0);
  CheckItem(39, p.allowSpaces[c] ? 1 : 0);
  // Item 18 is ticked when wrap is 0; values 1 and 2 select items 19 and 20, which are enabled
  // only when wrap is set.
  CheckItem(18, p.wrap[c] == 0 ? 1 : 0);
  EnableItems(19, 20, p.wrap[c] != 0);
  if (p.wrap[c] == 1 || p.wrap[c] == 2) SelectRadio(19, 20, 18 + p.wrap[c]);
  CheckItem(21, p.upperCase[c] ? 1 : 0);
  CheckItem(22, p.workup[c] == 0 ? 1 : 0);
  EnableItems(23, 25, p.workup[c] != 0);
  CheckItem(23, p.workup[c] > 3 ? 1 : 0);
  const int link = p.workup[c] > 3 ? p.workup[c] - 4 : p.workup[c];
  if (link == 1 || link == 2) SelectRadio(24, 25, 23 + link);
  const int code = p.formatCode[c];
  if (code == 'q') SelectRadio(26, 29, 26);
  else if (code == 'r') SelectRadio(26, 29, 27);
  else if (code == 'c') SelectRadio(26, 29, 28);
  else {
    SelectRadio(26, 29, 29);
    // The format code is stored as a character: '2' shows as 2, and a code below '0' shows as 0.
    std::snprintf(number, sizeof number, "%d", std::max(0, code - '0'));
    SetItemText(30, number);
  }
  SelectRadio(31, 34, 31 + std::clamp<int>(p.alignment[c], 0, 3));
  CheckItem(35, p.showTotals[c] ? 1 : 0);
  CheckItem(36, p.hide[c] ? 1 : 0);
  CheckItem(37, p.protect[c] ? 1 : 0);
  CheckItem(38, p.printable[c] ? 1 : 0);
  CheckItem(40, p.ohSpread[c] ? 1 : 0);
  CheckItem(53, Dynamic ? 1 : 0);
  Filling = keepFilling;
}

// Shows the whole set of items first and then hides those that don't apply to the chosen format,
// so the result doesn't depend on the format chosen before.
void CHANGEPARMS::FormatAsClicked(int id) {
  PARMS& p = Sheet->Parms;
  const int c = Sheet->CurrentColumn;
  CheckItem(22, 0);
  p.formatAs[c] = static_cast<int16_t>(id - 60);
  SelectRadio(60, 64, id);
  ShowItems(17, 29);
  ShowItems(31, 35);
  ShowItems(40, 40);
  if (id == 60 || id == 64) {
    HideItems(17, 17);
    HideItems(22, 29);
    HideItems(35, 35);
    HideItems(40, 40);
    CheckItem(22, 0);
    p.alignment[c] = 0;
    p.ohSpread[c] = 0;
    return;
  }
  // Of the formats that reach this line only 63, stored as 3, keeps the overhead mark, in line
  // with the test in ShowColumn.
  if (id == 61 || id == 62) p.ohSpread[c] = 0;
  HideItems(18, 21);
  HideItems(31, 34);
  CheckItem(22, 1);
  p.alignment[c] = 1;
}

// Works only with Dynamic on. It recalculates the current row alone, then redraws the current
// column in the rows on screen.
void CHANGEPARMS::Refresh() {
  if (!Dynamic || !Sheet || !Window) return;
  WS& s = *Sheet;
  if (s.CurrentRow >= 1) s.RecalcRange(1, s.Parms.Columns(), s.CurrentRow, s.CurrentRow);
  for (int r = s.TopRow; r <= s.LastShownRow && r <= s.Rows; ++r) Window->DrawCell(r, s.CurrentColumn, 0);
}

// Inserts or deletes the current column, or changes its width by delta. Returns 0 if a limit or
// the user stops it, before anything has been touched.
int CHANGEPARMS::ChangeStructure(int id, int delta) {
  WS& s = *Sheet;
  PARMS& p = s.Parms;
  const int c = s.CurrentColumn;
  // A width can't go below 1, and the next test keeps at least one column and at most kMaxColumns.
  if (id == 11 && delta < 0 && p.width[c] <= 1) return 0;
  if ((id == 7 && p.Columns() >= PARMS::kMaxColumns) || (id == 8 && p.Columns() < 2)) return 0;
  // The record layout changes: the data laid out by the old one goes. The
  // user is told what first and may keep it.
  std::string lost = WindowProject().DataLostByLayoutChange(s.Project, Mode);
  if (!lost.empty()) {
    Disable();
    const int agreed = Services().Confirm("Changing the column layout discards " + lost + ",Go ahead?");
    Enable();
    if (!agreed) return 0;
    WindowProject().DiscardLayoutData(s.Project, Mode);
  }
  // The file must be closed while the record layout changes. Whether it was open is noted first,
  // as the loop brings OpenCount to 0.
  const int wasOpen = s.OpenCount > 0;
  const int mode = s.ReadOnly ? RF_READ : RF_UPDATE;
  while (s.OpenCount > 0) s.Close();
  int done = 0;
  if (id == 7) done = p.InsertColumn(c);
  else if (id == 8) done = p.DeleteColumn(c);
  else {
    p.width[c] = static_cast<int16_t>(std::max(1, p.width[c] + delta));
    // The starts of the columns follow from the widths before them, so a changed width calls for
    // new starts.
    p.RecomputeStarts();
    done = 1;
  }
  // The file goes back to the mode it was open in.
  if (wasOpen) s.Open(static_cast<uint8_t>(mode));
  if (Window) {
    Window->SavedParms = p;
    Window->InvalidateAll();
    // After the last of 5 columns is deleted, c is still 5 and the window goes to column 4.
    Window->GoToColumn(std::min(c, std::max(1, p.Columns())));
  }
  ShowColumn();
  return done;
}

void CHANGEPARMS::OnCommand(int id) {
  // Items changed by ShowColumn can come back as commands; without this test they would be written
  // to the column as if the user had made them.
  if (Filling || IsDisabled() || !Sheet) return;
  WS& s = *Sheet;
  PARMS& p = s.Parms;
  const int c = s.CurrentColumn;
  char text[80] = {};
  // Kept for PickCell, which behaves differently while the formula, item 13, was the last thing
  // used.
  LastCommand = id;
  switch (id) {
    case 1:
    case 2:
      Result = id;
      Done(id);
      return;
    case 3:
      p = Saved;
      ShowColumn();
      return;
    case 5: {
      const int code = GetScrollInfo();
      if (code == plat::kSbLineLeft && c > 1) --s.CurrentColumn;
      else if (code == plat::kSbLineRight && c < p.Columns()) ++s.CurrentColumn;
      else return;
      ShowColumn();
      return;
    }
    case 9:
      GetItemText(9, text);
      Bounded(p.name[c], PARMS::kNameSize, text);
      if (Window) Window->InvalidateAll();
      return;
    case 11: {
      const int code = GetScrollInfo();
      if (code == plat::kSbLineUp) ChangeStructure(11, +1);
      else if (code == plat::kSbLineDown) ChangeStructure(11, -1);
      return;
    }
    case 7:
    case 8:
      ChangeStructure(id, 0);
      return;
    case 13:
      GetItemText(13, text);
      Bounded(p.formula[c], PARMS::kFormulaSize, text);
      // A column that gets a formula is marked as used; emptying the formula leaves the mark
      // alone.
      if (text[0]) p.used[c] = 1;
      if (Dynamic) {
        s.Recalculate();
        if (Window) Window->InvalidateAll();
      }
      return;
    case 53: Dynamic = IsChecked(53) ? 1 : 0; return;
    case 60:
    case 61:
    case 62:
    case 63:
    case 64: FormatAsClicked(id); break;
    case 17: p.commaFormat[c] = IsChecked(17) ? 1 : 0; break;
    case 39: p.allowSpaces[c] = IsChecked(39) ? 1 : 0; break;
    case 18:
    case 19:
    case 20:
      if (IsChecked(18)) {
        p.wrap[c] = 0;
        EnableItems(19, 20, 0);
      } else {
        EnableItems(19, 20, 1);
        p.wrap[c] = IsChecked(19) ? 1 : 2;
      }
      break;
    case 21: p.upperCase[c] = IsChecked(21) ? 1 : 0; break;
    case 22:
    case 23:
    case 24:
    case 25:
      EnableItems(23, 25, IsChecked(22) ? 0 : 1);
      // With 22 and 24 off and 23 on, this stores 4 + 2 = 6.
      p.workup[c] = static_cast<int16_t>(WorkupLinkFrom(IsChecked(22), IsChecked(23), IsChecked(24)));
      return;
    case 26: p.formatCode[c] = 'q'; break;
    case 27: p.formatCode[c] = 'r'; break;
    case 28: p.formatCode[c] = 'c'; break;
    case 29:
    case 30:
      // Typing in the digit box also selects the radio button that belongs to it, so the code
      // stored and the button shown agree.
      if (id == 30) SelectRadio(26, 29, 29);
      GetItemText(30, text);
      p.formatCode[c] = static_cast<int16_t>(FormatCodeFromText(text));
      break;
    case 31:
    case 32:
    case 33:
    case 34: p.alignment[c] = static_cast<int16_t>(id - 31); break;
    case 54:
    case 55:
    case 56: p.editMode[c] = static_cast<int16_t>(GetCheckedRadio(54, 56) - 54); return;
    case 35:
      p.showTotals[c] = IsChecked(35) ? 1 : 0;
      if (Window) Window->InvalidateAll();
      return;
    case 36:
      p.hide[c] = IsChecked(36) ? 1 : 0;
      if (Window) {
        Window->SavedParms = p;
        Window->InvalidateAll();
      }
      return;
    case 65:
    case 66: {
      // The column's own text or background colour.
      COLOUR& colour = id == 65 ? p.colours[c].foreground : p.colours[c].background;
      plat::ColorRef chosen = ToColorRef(colour);
      if (!plat::ChooseColourDialog(hwnd, &chosen, nullptr)) return;
      colour = FromColorRef(chosen);
      p.ownColours[c] = 1;
      if (Window) Window->InvalidateAll();
      return;
    }
    case 67: {
      plat::FontRecord font = plat::DecodeFontRecord(p.font[c].Bytes);
      if (!plat::ChooseFontDialog(hwnd, &font, nullptr)) return;
      auto bytes = plat::EncodeFontRecord(font);
      // The copy is limited to the smaller of the two sizes, so it neither reads past the encoded
      // font nor writes past the field.
      std::memcpy(p.font[c].Bytes, bytes.data(), std::min(bytes.size(), sizeof p.font[c].Bytes));
      p.ownFont[c] = 1;
      if (Window) Window->InvalidateAll();
      return;
    }
    case 37: p.protect[c] = IsChecked(37) ? 1 : 0; return;
    case 38: p.printable[c] = IsChecked(38) ? 1 : 0; return;
    case 40:
      // The cost column itself never receives the overhead spread.
      if (c == s.COST) CheckItem(40, 0);
      p.ohSpread[c] = IsChecked(40) ? 1 : 0;
      break;
    default: return;
  }
  // Reached by the cases that break; those that return have redrawn what they need or don't redraw
  // at all.
  Refresh();
}

void CHANGEPARMS::OnKey(int code) {
  if (!Sheet || Filling) return;
  if (code == 27) return OnCommand(2);
  if (code == 13) return OnCommand(1);
  const int columns = Sheet->Parms.Columns();
  if (code == kLeftKey && Sheet->CurrentColumn > 1) --Sheet->CurrentColumn;
  else if (code == kRightKey && Sheet->CurrentColumn < columns) ++Sheet->CurrentColumn;
  else return;
  ShowColumn();
}

void CHANGEPARMS::PickCell(int, int column) {
  if (!Sheet || column < 1 || column > Sheet->Parms.Columns()) return;
  // While the formula is being edited, a picked column adds its letter in brackets instead of
  // becoming the current column: "2*" and column letter C give "2*(C)".
  if (LastCommand == 13) {
    char text[80] = {};
    GetItemText(13, text);
    // The buffer is longer than the field, so a result that is too long still measures as too long
    // after snprintf has cut it.
    char formula[PARMS::kFormulaSize + 4];
    std::snprintf(formula, sizeof formula, "%s(%c)", text, ParmsColumnLetter(column));
    // A formula that would outgrow its field takes no more letters.
    if (std::strlen(formula) > static_cast<size_t>(PARMS::kFormulaSize - 1)) return;
    SetItemText(13, formula);
    SetCaret(13, static_cast<int>(std::strlen(formula)));
    // Set again because changing the item's text may itself arrive as a command; the next pick
    // must still go to the formula.
    LastCommand = 13;
    return;
  }
  Sheet->CurrentColumn = column;
  ShowColumn();
}
