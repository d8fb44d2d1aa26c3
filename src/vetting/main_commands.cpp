// The Edit and Vetting commands of the main menu and the operations behind
// them.
#include "vetting/main_commands.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/message_boxes.h"
#include "ui/modal_loop.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "vetting/transfer.h"
#include "vetting/vetgen.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_reports.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/parms.h"
#include "worksheet/worksheet_generic.h"
#include "wswindow/pickers.h"
#include "wswindow/wswdw.h"

namespace vetcommands {

void CloseProjectSheets(PROJECT* p) {
  if (!p) return;
  // Each end of an edit may free the sheet through its holder, so every
  // slot is read afresh.
  for (int i = 0; i < PROJECT::kCachedSections; ++i) {
    if (WS* s = p->OpenVettingSheets[i]; s && s->Window) s->EndEdit(1);
    if (EWS* s = p->CachedSections[i]; s && s->Window) s->EndEdit(1);
  }
  if (WS* s = p->SubcontractList; s && s->Window) s->EndEdit(1);
}

void EditSubcontractList(PROJECT* p) {
  if (!p) return;
  if (WS* open = p->SubcontractList) {
    if (auto* w = dynamic_cast<WSWDW*>(open->Window)) {
      w->Activate();
      return;
    }
    p->SubcontractList = nullptr;
    delete open;
  }
  auto* list = new SCLIST(p);
  // The list is the vetting's own: the lock generation puts on the project
  // keeps the estimate, not the quotations entered afterwards.
  list->ReadOnly = 0;
  p->SubcontractList = list;
  list->OpenWindow(&list->Def, -1, 1);
  if (!list->Window) {
    // Not opened (in use elsewhere, or no window to show it in).
    if (list->OpenCount) list->Close();
    if (p->SubcontractList == list) p->SubcontractList = nullptr;
    delete list;
    return;
  }
  p->Changed = 1;
}

void SelectVettingSheet(PROJECT* p) {
  if (!p) return;
  std::string code, name;
  {
    SCLIST list(p);
    if (list.ParmsFailed || !list.DataFileExists()) {
      Services().Inform(kEditListFirst);
      return;
    }
    if (!list.Open(RF_READ)) return;
    WINDOWDEF def;
    InitWindowDef(&def);
    def.menuName = "SelectMenu";
    std::snprintf(def.title, sizeof def.title, "Select Vetting Sheet to Edit");
    // The list opens on its last row, often the blank one below the packages.
    list.GotoRow(1);
    {
      // Modal: ends with a row chosen or the picker closed, on its current
      // row either way.
      SELECTFROMWSWDW picker(&def, &list, "Select Vetting Sheet to Edit");
    }
    const int row = list.CurrentRow;
    if (row >= 1 && row <= list.Rows) {
      code = list.PeekCell(row, 1);
      name = list.PeekCell(row, 2);
    }
    list.Close();
  }
  // A row without a code has no sheet to open (it would make a file named
  // after the job alone); the user is told rather than left guessing.
  if (code.empty()) {
    Services().StatusLine(1, "No package on the chosen row: no vetting sheet opened");
    return;
  }
  OpenVettingSheet(p, code, name);
}

int OpenVettingSheet(PROJECT* p, const std::string& code, const std::string& name) {
  if (!p || code.empty()) return 0;
  for (WS* s : p->OpenVettingSheets) {
    auto* v = dynamic_cast<VETSHEET*>(s);
    if (v && v->Code == code) {
      if (auto* w = dynamic_cast<WSWDW*>(v->Window)) {
        // A minimised sheet would take the keys while staying out of sight.
        if (w->hwnd && plat::IsIconic(w->hwnd)) plat::ShowWindow(w->hwnd, plat::kSwRestore);
        w->Activate();
      }
      return v->Window ? 1 : 0;
    }
  }
  int slot = -1;
  for (int i = 0; i < PROJECT::kCachedSections && slot < 0; ++i)
    if (!p->OpenVettingSheets[i]) slot = i;
  if (slot < 0) return 0;
  auto* sheet = new VETSHEET(p, code);
  p->OpenVettingSheets[slot] = sheet;
  std::snprintf(sheet->Def.Title, sizeof sheet->Def.Title, "Subcontract '%s'", name.c_str());
  if (!sheet->OpenWindow(&sheet->Def, slot, 1)) {
    if (p->OpenVettingSheets[slot] == sheet) p->OpenVettingSheets[slot] = nullptr;
    delete sheet;
    return 0;
  }
  p->SetFlagFile(PROJECT::kNoTransferQuotes, 1);
  p->Changed = 1;
  return 1;
}

int EditSubcontractorDetails(PROJECT* p) {
  if (!p) return 0;
  auto sheet = std::make_unique<WORKSHEET>(p, "subbylistparms", "subbylist", 9);
  sheet->ReadOnly = 0;  // the subcontractors' details, not the estimate the lock keeps
  std::snprintf(sheet->Title, sizeof sheet->Title, "Editing Subcontractor Details");
  std::snprintf(sheet->Def.Title, sizeof sheet->Def.Title, "Editing Subcontractor Details");
  // Modal: the command returns when the window's edit has ended, and the
  // other windows wait meanwhile (a Close Project from them would free the
  // project this loop still edits).
  // The window's end or a quit ends it; the flag is other loops' business.
  {
    MODALSCOPE loop(MODALSCOPE::kDisableOthers | MODALSCOPE::kCountFromStart | MODALSCOPE::kLeaveFlag |
                    MODALSCOPE::kLeaveKeyboard);
    p->LoopSheets.push_back(sheet.get());
    sheet->OpenWindow(&sheet->Def, -1, 1);
    RunWindowModal(loop, [&sheet] { return !sheet->Window || QuitRequested; });
  }
  // Its own menu may have closed the project meanwhile: the close ended the
  // edit and took the project from the sheet, and p is gone.
  const bool projectOpen = sheet->Project != nullptr;
  if (projectOpen) std::erase(p->LoopSheets, sheet.get());
  if (sheet->Window) sheet->EndEdit(0);
  if (sheet->OpenCount) sheet->Close();
  if (projectOpen) p->Changed = 1;
  return 1;
}

namespace {

// Every sheet is made from the same two parameter files: a damaged one is
// told of once, before any sheet is touched, rather than by each package's
// sheet in turn.
bool AcceptParmsReadable(PROJECT* p) {
  const struct {
    const char* what;
    std::string path;
  } files[] = {
      {"The List of Subcontracts Parameters", vetting::SubcontractListParmsPath(p->FolderText, p->JobCodeText)},
      {"The Vetting Sheet Parameters", vetting::VetSheetParmsPath(p->FolderText, p->JobCodeText)},
  };
  for (const auto& f : files) {
    if (ParmsFileLoads(f.path)) continue;
    Services().ShowError(std::string(f.what) + " cannot be read,'" + plat::PrintableName(plat::HostPath(f.path)) +
                         "',No tagged quote has been accepted");
    return false;
  }
  return true;
}

}  // namespace

void AcceptTaggedQuotes(PROJECT* p) {
  if (!p || !AcceptParmsReadable(p)) return;
  int done = 0;
  {
    SCLIST list(p);
    CloseProjectSheets(p);
    WAITSTATE wait;
    Services().StatusLine(1, "Accepting Tagged Items");
    if (!list.ParmsFailed && list.DataFileExists() && list.Open(RF_READ)) {
      for (int r = 1; r <= list.Rows; ++r) {
        const std::string code = list.PeekCell(r, 1);
        if (code.empty()) continue;
        Services().StatusLine(4, list.PeekCell(r, 2).c_str());
        VETSHEET sheet(p, code);
        if (!sheet.ParmsFailed && sheet.DataFileExists() && sheet.Open(RF_UPDATE)) {
          sheet.ReadOnly = 0;  // derived columns, written into a locked project too
          sheet.RecalculateAccepted();
          sheet.Close();
          ++done;
        }
      }
      list.Close();
    }
    Services().StatusLine(4, "");
  }
  // The command changes nothing visible on its own: the user is told it ran,
  // after the wait state's end has put "Ready" up.
  Services().StatusLine(1, "Tagged Items Accepted (" + std::to_string(done) + (done == 1 ? " sheet)" : " sheets)"));
}

int EraseAllVettingSheets(PROJECT* p) {
  if (!p) return 0;
  // Another copy of the program may have a sheet open and would go on
  // writing into a deleted file: the erase holds the project alone, as a
  // generation does, and says so before it asks.
  const int held = p->LockMode;
  if (!p->Lock(CONTROLLOCK::kExclusive)) {
    PROJECT::ReportInUse(3);
    return 0;
  }
  if (!Services().Confirm("Erase ALL Vetting Sheets?")) {
    p->Lock(held);
    return 0;
  }
  // Open sheets would write themselves back over the erased files.
  CloseProjectSheets(p);
  DeleteFiles("*.*", p->VettingFolder);
  p->Lock(held);
  Services().Inform("Vetting Sheets Erased");
  p->Changed = 1;
  return 1;
}

void TransferAndRecord(PROJECT* p) {
  if (!p) return;
  if (TransferAcceptedQuotes(p)) p->SetFlagFile(PROJECT::kNoTransferQuotes, 0, 0, 0);
}

void ClearWindow(PROJECT* p) {
  if (p) p->Window = nullptr;
}

void BeginBulkOperation(PROJECT*) {}

int DoEditMenuCommand(PROJECT* p, int item) {
  switch (item) {
    case 1: EditSubcontractList(p); return 1;
    case 2: SelectVettingSheet(p); return 1;
    case 3: EditSubcontractorDetails(p); return 1;
    default: return 0;
  }
}

int DoVettingMenuCommand(PROJECT* p, int item) {
  switch (item) {
    case 2: AcceptTaggedQuotes(p); return 1;
    case 4: EraseAllVettingSheets(p); return 1;
    case 5: TransferAndRecord(p); return 1;
    default: return 0;
  }
}

}  // namespace vetcommands

void VETTINGLAYERCOMMANDS::EditSubcontractList(PROJECT& p) { vetcommands::EditSubcontractList(&p); }
void VETTINGLAYERCOMMANDS::GenerateVettingSheets(PROJECT& p) { ::GenerateVettingSheets(&p); }
void VETTINGLAYERCOMMANDS::SelectVettingSheet(PROJECT& p) { vetcommands::SelectVettingSheet(&p); }
void VETTINGLAYERCOMMANDS::AcceptTaggedQuotes(PROJECT& p) { vetcommands::AcceptTaggedQuotes(&p); }
int VETTINGLAYERCOMMANDS::EraseAllVettingSheets(PROJECT& p) { return vetcommands::EraseAllVettingSheets(&p); }
void VETTINGLAYERCOMMANDS::PrintVettingReports(PROJECT& p, int item) {
  // The worksheet menus' report items 15 and 16 are the main menu's 6 and 7.
  if (item == 15) item = 6;
  if (item == 16) item = 7;
  ::PrintVettingReports(p, item);
}
void VETTINGLAYERCOMMANDS::BeginBulkOperation(PROJECT& p) { vetcommands::BeginBulkOperation(&p); }
void VETTINGLAYERCOMMANDS::ClearWindow(PROJECT& p) { vetcommands::ClearWindow(&p); }
