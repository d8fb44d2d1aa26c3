// Block editing on a sheet shown in a window (cut, copy, delete, clear and
// paste through the clip file) and the two import loops that place each
// source record in a row: ImportClipRows (at the cursor, by position or by
// match keys) and ImportFromSpec (a whole export into a sheet not open).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/clip_internal.h"
#include "worksheet/clip_reader.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

namespace {

int AnyChildOpen(WS& ws) {
  for (WS* child : ws.Children)
    if (child) return 1;
  return 0;
}

// An import's many typed entries ask for the CALC column; its columns stay
// as they are while it runs, so the column is found once.
class CALCHOLD {
 public:
  explicit CALCHOLD(WS& sheet) : sheet_(sheet), kept_(sheet.HeldCalcColumn) {
    sheet.HeldCalcColumn = sheet.FindColumn("CALC");
  }
  ~CALCHOLD() { sheet_.HeldCalcColumn = kept_; }
  CALCHOLD(const CALCHOLD&) = delete;
  CALCHOLD& operator=(const CALCHOLD&) = delete;

 private:
  WS& sheet_;
  int kept_;
};

}  // namespace

int WS::SelectionToClipFile() {
  if (!Window) return 0;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (!Window->Selection(c1, c2, r1, r2)) return 0;
  RemoveFolderTree(kClipFileName, kCellDirName);
  ClipWholeRows = c1 == 1 && c2 == Parms.Columns() ? 1 : 0;
  return ExportBlock(c1, c2, r1, r2, kClipFileName);
}

void WS::Cut() {
  LogEdit("<Cut>", 1);
  if (!Window || ReadOnly || AnyChildOpen(*this)) return;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (!Window->Selection(c1, c2, r1, r2)) ClipServices().SelectCells(Window, CurrentColumn, CurrentColumn, CurrentRow, CurrentRow);
  if (!Window->Selection(c1, c2, r1, r2)) return;
  ClipServices().RecordUndo(Window, 1);
  // The block is deleted only once it is safe in the clip file.
  if (!SelectionToClipFile()) {
    Services().ShowError(wsmsg::kClipWriteFailedNothingCut);
    return;
  }
  DeleteBlock();
  Window->LoadEditBuffer();
}

void WS::Copy() {
  LogEdit("<Copy>", 1);
  if (!Window) return;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  int selectedHere = 0;
  if (!Window->Selection(c1, c2, r1, r2)) {
    ClipServices().SelectCells(Window, CurrentColumn, CurrentColumn, CurrentRow, CurrentRow);
    selectedHere = 1;
  }
  if (!SelectionToClipFile()) Services().ShowError(wsmsg::kClipWriteFailed);
  if (selectedHere) Window->ClearCellSelection();
}

void WS::DeleteBlock() {
  if (ReadOnly || !Window) return;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (!Window->Selection(c1, c2, r1, r2)) return;
  const int keptRow = CurrentRow, keptColumn = CurrentColumn;
  if (c1 == 1 && c2 == Parms.Columns()) {
    Window->ClearCellSelection();
    GotoRow(r1);
    for (int n = r1; n <= r2; n++) {
      GotoRow(std::min(r1, Rows));
      if (!DeleteRow()) break;
    }
    ClipServices().RepaintBody(Window);
  } else {
    ClearBlock();
  }
  GotoRow(std::max(1, std::min(keptRow, Rows)));
  CurrentColumn = keptColumn;
  WriteHeader();
}

void WS::DeleteSelection() {
  if (ReadOnly || AnyChildOpen(*this)) return;
  DeleteBlock();
  if (Window) Window->LoadEditBuffer();
}

void WS::ClearBlock() {
  if (ReadOnly || !Window) return;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (!Window->Selection(c1, c2, r1, r2)) return;
  const int keptColumn = CurrentColumn;
  for (int r = r1; r <= r2 && r <= Rows; r++) {
    if (!GotoRow(r)) break;
    for (int c = std::max(c1, 1); c <= c2 && c <= Parms.Columns(); c++) {
      GotoRow(r);
      CurrentColumn = c;
      ClearCell();
    }
  }
  GotoRow(std::min(r1, Rows));
  CurrentColumn = keptColumn;
  Window->ClearCellSelection();
  Window->LoadEditBuffer();
}

void WS::ClearSelectedCells() {
  if (ReadOnly || !Window) return;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (!Window->Selection(c1, c2, r1, r2)) return;
  GotoRow(r1);
  CurrentColumn = c1;
  ClipServices().RecordUndo(Window, 4);
  ClearBlock();
  Window->DrawCell(CurrentRow, CurrentColumn, 1);
}

int WS::Paste(const char* name, int undoable, int showDialog) {
  std::string log = std::string("<Paste >") + (name ? name : "");
  LogEdit(log.c_str(), 1);
  std::string templateName;
  if (undoable == 1 && Window) templateName = ClipServices().RememberedTemplate(*this);
  if (ReadOnly || AnyChildOpen(*this) || !name) return 0;
  if (plat::IsFolder(name)) {
    char text[400];
    std::snprintf(text, sizeof text, wsmsg::kPasteFolderFormat, plat::HostPath(name).c_str());
    Services().ShowError(text);
    return 0;
  }
  auto wizard = std::make_unique<CLIPREADER>(name, templateName.c_str(), this, showDialog);
  if (wizard->Result == 2 || !wizard->SourceReady) return 0;
  if (showDialog && wizard->Result != 1) return 0;
  if (Kind == WSK_RESOURCES) wizard->RecalcEachRecord = 0;
  if (Window && undoable) ClipServices().RecordUndo(Window, 3);
  const int keptColumn = CurrentColumn;
  if (std::strcmp(name, kClipFileName) == 0 && ClipWholeRows) CurrentColumn = 1;
  int c1 = CurrentColumn, c2 = Parms.Columns(), r1 = CurrentRow, r2 = kPasteRowLimit;
  int selection = 0, replacedRows = 0;
  if (Window) {
    int s1 = 0, s2 = 0, t1 = 0, t2 = 0;
    if (Window->Selection(s1, s2, t1, t2)) {
      selection = 1;
      c1 = s1;
      c2 = s2;
      r1 = t1;
      r2 = t2;
      if (s1 == 1 && s2 == Parms.Columns()) {
        // The selected rows are gone: the pasted ones go in where they
        // were, however many there are, and overwrite none that follow.
        // Deleting the last row only empties it: that row takes the first.
        const int rowsBefore = Rows;
        DeleteBlock();
        replacedRows = t2 >= rowsBefore ? 2 : 1;
        r2 = kPasteRowLimit;
      }
    }
  }
  if (!showDialog) {
    if (templateName.empty()) wizard->MapColumns(c1, c2);
    wizard->SetInsertMode(1);
    if (replacedRows == 2 || (!replacedRows && (selection || CurrentColumn != 1 || !ClipWholeRows)))
      wizard->SetInsertMode(0);
    if (ClipServices().ShiftKeyDown()) wizard->SetInsertMode(1);
  }
  if (Window) wizard->ShowProgress = 1;
  const int before = Rows;
  ImportClipRows(c1, c2, r1, r2, wizard.get());
  wizard.reset();
  PastedRows = Rows - before;
  if (Window) {
    if (undoable) ClipServices().SetUndoRows(Window, PastedRows);
    Window->ClearCellSelection();
    ClipServices().RepaintBody(Window);
    CurrentColumn = keptColumn;
    Window->DrawCell(CurrentRow, CurrentColumn, 1);
    Window->LoadEditBuffer();
  } else {
    CurrentColumn = keptColumn;
  }
  return 1;
}

int WS::ImportClipRows(int c1, int c2, int r1, int r2, CLIPREADER* wizard) {
  (void)c1;
  (void)c2;
  if (ReadOnly || !wizard || !wizard->SourceReady || wizard->SourceName.empty() || !OpenCount) return 0;
  const int done = ImportRows(r1, r2, wizard);
  // What the import wrote is made durable before it is reported done.
  SyncFile();
  ReportReplacedControlBytes(*wizard);
  return done;
}

void WS::ReportReplacedControlBytes(CLIPREADER& wizard) {
  if (!wizard.ControlBytesReplaced) return;
  char text[200];
  std::snprintf(text, sizeof text, wsmsg::kImportControlBytesFormat, wizard.ControlBytesReplaced);
  Services().Inform(text);
  wizard.ControlBytesReplaced = 0;
}

int WS::ImportRows(int r1, int r2, CLIPREADER* wizard) {
  HEADERHOLD hold(*this, true);
  CALCHOLD calc(*this);
  if (r2 == 0) r2 = kImportRowLimit;
  if (r1 < 1) r1 = 1;
  GotoRow(std::min(r1, Rows));
  const int startRow = CurrentRow;
  const int keptAuto = AutoRecalc;
  AutoRecalc = wizard->RecalcEachRecord;
  // Matching by key needs a key; criteria alone only select records, which
  // then go in row by row.
  const int keyed = !wizard->Keys.empty();
  int first = 1;
  // A sheet just created holds one empty row, which the first record takes.
  int fresh = Fresh && Rows <= 1;
  long count = 0;
  int leftOut = 0;
  while (wizard->ReadNextRecord()) {
    Services().Yield();
    if (keyed) {
      if (!wizard->Matched) {
        ClearRecordBuffer();
        if (!AddRecord()) break;
      }
    } else if (first) {
      if (!(fresh || !wizard->InsertMode)) {
        // Rows inserted past the last row (its rows were just deleted)
        // follow it.
        if (r1 > Rows) {
          ClearRecordBuffer();
          if (!AddRecord()) break;
        } else if (!InsertRow()) {
          break;
        }
      }
    } else {
      if (CurrentRow >= r2) {
        leftOut = 1;
        break;
      }
      if (!NextRow()) {
        ClearRecordBuffer();
        if (!AddRecord()) break;
      } else if (wizard->InsertMode && !fresh) {
        if (!InsertRow()) break;
      }
    }
    first = 0;
    wizard->ImportRecord(*this, *wizard);
    fresh = 0;
    Fresh = 0;
    count++;
    if (wizard->ShowProgress || ImportProgress) {
      if (Services().AbortRequested()) break;
      char text[40];
      std::snprintf(text, sizeof text, "%ld", count);
      Services().StatusLine(3, text);
    }
  }
  WriteHeader();
  GotoRow(std::max(1, std::min(startRow, Rows)));
  if (wizard->ShowProgress) Services().StatusLine(3, "");
  AutoRecalc = keptAuto;
  // A stop at the import's own row limit (not at the end of a selected
  // block) leaves records of the source out: the user is told.
  if (leftOut && r2 >= kPasteRowLimit) {
    char text[200];
    std::snprintf(text, sizeof text, wsmsg::kImportRowLimitFormat, count, r2);
    Services().Inform(text);
  }
  return 1;
}

int WS::ImportFromSpec(CLIPREADER* reader, CLIPREADER* wizard, int recalc) {
  if (ReadOnly || OpenCount || !reader || !wizard) return 0;
  if (!Open(RF_UPDATE)) return 0;
  const int done = ImportSpecRows(reader, wizard, recalc);
  Close();
  ReportReplacedControlBytes(*wizard);
  return done;
}

int WS::ImportSpecRows(CLIPREADER* reader, CLIPREADER* wizard, int recalc) {
  HEADERHOLD hold(*this, true);
  CALCHOLD calc(*this);
  const int keptAuto = AutoRecalc;
  AutoRecalc = recalc;
  GotoRow(1);
  CurrentColumn = 1;
  if (!reader->ReadRawRecord()) {
    AutoRecalc = keptAuto;
    return 0;
  }
  std::string field;
  reader->GetField(field);
  const int count = plat::ParseIntC(field.c_str());
  reader->GetField(field);
  // A factor the view record cannot hold leaves the sheet's own.
  SetFactor(plat::ParseDoubleC(field.c_str()));
  int imported = 0;
  for (int k = 0; k < count; k++) {
    bool empty = true;
    if (k == 0 && GotoRow(1)) {
      for (int c = 1; c <= Parms.Columns() && empty; c++)
        if (CellPtr(c)[0]) empty = false;
    }
    if (!(k == 0 && empty)) {
      ClearRecordBuffer();
      if (!AddRecord()) break;
    }
    if (!reader->ReadRawRecord()) break;
    reader->ImportRecord(*this, *wizard);
    imported++;
    if (ImportProgress && Services().AbortRequested()) break;
  }
  AutoRecalc = keptAuto;
  int column = 1;
  for (int c = 1; c <= Parms.Columns(); c++)
    if (!Parms.protect[c] && !Parms.hide[c]) {
      column = c;
      break;
    }
  CurrentColumn = column;
  WriteHeader();
  return imported == count ? 1 : 2;
}
