// Estimate worksheets: construction, placement and the docked workup pane.
#include "worksheet/cell_text.h"
#include "worksheet/ews.h"

#include <cstdio>

#include "base/recfile.h"
#include "worksheet/formula_internal.h"
#include "worksheet/workup.h"

// Sections count from 1 but their data files count from 0, so section 3 uses the file ending in
// ".b2"; RenumberSectionFiles keeps to the same offset.
EWS::EWS(WSPROJECT* project, int slotIndex, int section) : Section(section), EstimateSlot(slotIndex) {
  std::string folder = project ? project->Folder() + project->JobCode() : std::string();
  std::string data = folder + ".b" + std::to_string(section - 1);
  std::string parms = folder + ".SECTIONPARMS";
  std::string title = project ? project->SectionName(section) : std::string();
  Define(project, WSK_ESTIMATE, data.c_str(), parms.c_str(), title.c_str());
  // Set on both sides of Init, so Def holds the section while Init runs and again afterwards,
  // whatever Init leaves there.
  Def.Section = static_cast<int16_t>(section);
  Init();
  Def.Section = static_cast<int16_t>(section);
  UseProjectRecordLength();
  FindStandardColumns();
  // The five values are left, top, first column, last column and lines; a 0 in the last three
  // keeps what Def has. Sheets are staggered by slot: slot 2 opens 6 further right and 4 further
  // down than slot 0.
  int16_t p[5] = {};
  KindDisplay().Placement(0, p);
  Def.Left = static_cast<int16_t>(p[0] + 3 * slotIndex);
  Def.Top = static_cast<int16_t>(p[1] + 2 * slotIndex);
  if (p[2]) Def.FirstColumn = p[2];
  if (p[3]) Def.LastColumn = p[3];
  if (p[4]) Def.Lines = p[4];
  ReadOnly = project ? project->ReadOnly() : 0;
  LockAllowed = !ReadOnly;
}

EWS::~EWS() {
  CloseLinkedWorkup();
  if (Pane && Pane->Window) Services().DestroySheetWindow(Pane->Window);
  delete Pane;
  Pane = nullptr;
  if (auto* table = dynamic_cast<ESTIMATETABLE*>(Project)) table->ForgetEstimateSheet(EstimateSlot, this);
}

void EWS::ShowLinkedWorkup() {
  const int row = ItemRow > 0 ? ItemRow : CurrentRow;
  std::string link;
  int column = 0, colours = 0;
  std::string rate = formula::CellText(*this, row, RATE), cost = formula::CellText(*this, row, COST);
  if (RATE && cells::IsLink(rate)) link = rate, column = RATE, colours = 4;
  if (COST && cells::IsLink(cost)) link = cost, column = COST, colours = 5;
  if (link.size() < 2 || link[1] == 's' || link[1] == 'l') return;
  const int header = formula::ReadInt(link.substr(1));
  GotoRow(row);
  const int keptColumn = CurrentColumn;
  if (!Pane) {
    // CurrentColumn names the link's column only while the pane is constructed and is then put
    // back; the reuse branch below sets the pane's header record, row and column itself.
    CurrentColumn = column;
    Pane = new BQRWUS(this, link.c_str() + 1, 0, 0);
    CurrentColumn = keptColumn;
    Pane->Def.Slot = 0;
    if (ReadOnly) Pane->ReadOnly = 1, Pane->LockAllowed = 0;
    if (Window) {
      Pane->OpenWindow(&Pane->Def, -1, 0);
      PaneWindow = Pane->Window;
      if (PaneWindow) {
        int l = 0, t = 0, r = 0, b = 0;
        Window->GetScreenRect(l, t, r, b);
        int pl = 0, pt = 0, pr = 0, pb = 0;
        PaneWindow->GetScreenRect(pl, pt, pr, pb);
        // The pane keeps its size but takes the sheet's left edge and top 0: a pane 400 wide over
        // a sheet starting at 40 spans 40 to 440.
        PaneWindow->SetScreenRect(l, 0, l + (pr - pl), pb - pt);
        PaneWindow->Show();
      }
    } else if (!Pane->Open(RF_UPDATE)) {
      // Deleted so that the next call constructs a pane again instead of taking the reuse branch.
      delete Pane;
      Pane = nullptr;
      return;
    }
  } else {
    CloseLinkedWorkup();
    Pane->HeaderRecord = header;
    Pane->ParentRow = row;
    Pane->ParentColumn = column;
    Pane->Open(RF_UPDATE);
    if (PaneWindow) {
      PaneWindow->ScrollToRow(1);
      PaneWindow->RefreshTotals();
    }
  }
  Pane->DisplaySlot = colours;
  PaneColours = colours;
}

// Opens are counted, so one Close may not be enough. The pane object and its window stay for
// reuse.
void EWS::CloseLinkedWorkup() {
  if (!Pane) return;
  while (Pane->OpenCount > 0) Pane->Close();
}

void EWS::RefreshLinkedWorkup() {
  CloseLinkedWorkup();
  ShowLinkedWorkup();
}

void EWS::OnItemChanged() {
  EndChildEdits();
  if (ItemRow > 0) GotoRow(ItemRow);
  // The pane is forgotten and made again for the new item.
  CloseLinkedWorkup();
  if (Pane && Pane->Window) Services().DestroySheetWindow(Pane->Window);
  delete Pane;
  Pane = nullptr;
  PaneWindow = nullptr;
  // Pane is null by now, so the close inside does nothing and a linked item gets a newly
  // constructed pane.
  RefreshLinkedWorkup();
}

void EWS::RebuildWindow() {
  EndChildEdits();
  if (!Window) return;
  Services().DestroySheetWindow(Window);
  Window = Services().CreateSheetWindow(*this, 0, Def.Title, Def.Menu);
  if (Window) Window->Show();
}

void EWS::InsertCode(const char* code) { InsertResourceCode(*this, code); }

void InsertResourceCode(WS& sheet, const char* code) {
  if (sheet.ReadOnly || !sheet.Window || !sheet.RC) return;
  const int lines = sheet.Kind == WSK_ESTIMATE ? 2 : 1;
  for (int i = 0; i < lines; ++i) sheet.InsertRow();
  sheet.CurrentColumn = sheet.RC;
  sheet.SetCellText(code ? code : "", sheet.CurrentRow, sheet.RC);
  // With row 5 current on an estimate sheet, the code goes into row 5 and the cursor moves on to
  // row 7.
  sheet.GotoRow(sheet.CurrentRow + lines);
  sheet.WriteHeader();
  sheet.Flush();
}
