// The worksheet window's undo ring: every editing operation records a step
// before it changes the sheet, and Ctrl+Z takes back the newest. A step
// keeps the old text of an edited cell, or a copy of the whole data file
// (every block and line operation), so that an undo gives back the file as
// it was, byte for byte, whatever the block's formulas and links are. The
// copies lie in a folder of this process's own under the temporary folder;
// a step's file goes when the step is undone, dropped or the window closes.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "wswindow/wswdw.h"

namespace {

// The folder's name for the exit handler, which may run after the string
// below is gone. Only the process that made it removes it, and only empty.
char gUndoFolderAtExit[4096];
pid_t gUndoFolderOwner = 0;

void RemoveUndoFolder() {
  if (gUndoFolderAtExit[0] && getpid() == gUndoFolderOwner) rmdir(gUndoFolderAtExit);
}

// The process's private folder for undo copies, made on first use (0700)
// and removed at exit, so runs leave no folders behind.
const std::string& UndoFolder() {
  static std::string folder = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/brondel-undo-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) return std::string();
    if (std::strlen(name.data()) < sizeof gUndoFolderAtExit) {
      std::strcpy(gUndoFolderAtExit, name.data());
      gUndoFolderOwner = getpid();
      std::atexit(RemoveUndoFolder);
    }
    return std::string(name.data());
  }();
  return folder;
}

// A new uniquely named file for a step; empty when none can be made.
std::string NewUndoFile() {
  const std::string& folder = UndoFolder();
  if (folder.empty()) return {};
  std::string path;
  FILE* f = plat::CreateTempFile(folder, &path);
  if (!f) return {};
  std::fclose(f);
  return path;
}

// The current row's fields, column by column at their widths.
std::string RowFields(WS& s) {
  std::string fields;
  for (int c = 1; c <= s.Parms.Columns(); ++c)
    fields.append(s.CellPtr(c), static_cast<size_t>(std::max<int>(s.Parms.width[c], 0)));
  return fields;
}

// A field keeps the bytes behind its terminator from earlier, longer texts;
// an edit that grew the text overwrote them, and writing the old text back
// does not restore them. Every field whose text is as it was gets its raw
// bytes back, so the file is as before; a field whose text differs (the row
// worked out otherwise) keeps what the engine wrote.
void PutBackFieldTails(WS& s, int row, const std::string& fields) {
  if (fields.empty() || !s.GotoRow(row) || s.CurrentRow != row) return;
  const int column = s.CurrentColumn;
  size_t at = 0;
  bool changed = false;
  for (int c = 1; c <= s.Parms.Columns(); ++c) {
    const size_t width = static_cast<size_t>(std::max<int>(s.Parms.width[c], 0));
    if (at + width > fields.size()) break;
    char* cell = s.CellPtr(c);
    const char* old = fields.data() + at;
    if (width > 0 && std::strncmp(cell, old, width) == 0 && std::memcmp(cell, old, width) != 0) {
      std::memcpy(cell, old, width);
      changed = true;
    }
    at += width;
  }
  if (changed && !s.ReadOnly) {
    s.Modified = 1;
    s.WriteRecord();
  }
  s.CurrentColumn = column;
}

void DeleteStepFile(UNDOENTRY& e) {
  if (e.TempFile[0]) plat::DeleteFile(e.TempFile);
  e.TempFile[0] = 0;
}

}  // namespace

const char* UndoKindName(int kind) {
  switch (kind) {
    case 1: return "Cut";
    case 2: return "Delete";
    case 3: return "Paste";
    case 4: return "Clear";
    case 5: return "Insert Line";
    case 6: return "Delete Cell";
    case 7: return "Edit Cell";
    case 8: return "Expand Composite";
    default: return "Unknown";
  }
}

int UndoCapacityFor(int levels) {
  if (levels <= 0) return 10;
  return std::min(levels, 15);
}

std::string WSWDW::UndoMenuText() const {
  if (undoTop < 0) return "Undo\tCtrl Z";
  char text[80];
  std::snprintf(text, sizeof text, "Undo %s(%d)\tCtrl Z", UndoKindName(undoRing[undoTop].Kind), undoTop + 1);
  return text;
}

int WSWDW::PushUndo(int kind) {
  if (!Sheet || !undoRing || undoCapacity == 0) return 0;
  if (kind == 7 && TypingCoalesced) return 0;
  CommitPending();  // the step keeps the sheet as its file and totals have it
  WS& s = *Sheet;
  if (undoTop == undoCapacity - 1) {
    // The oldest step goes, and its copy with it.
    DeleteStepFile(undoRing[0]);
    for (int i = 1; i < undoCapacity; ++i) undoRing[i - 1].Assign(undoRing[i]);
    undoRing[undoCapacity - 1] = UNDOENTRY();
  } else {
    ++undoTop;
  }
  UNDOENTRY& e = undoRing[undoTop];
  e = UNDOENTRY();
  e.Selection.Assign(selection);
  e.Kind = kind;
  e.Column = s.CurrentColumn;
  e.Row = s.CurrentRow;
  e.WholeRows = ClipWholeRows;
  switch (kind) {
    case 7:
      e.Text = s.CurrentRow >= 1 ? s.CellPtr(s.CurrentColumn) : "";
      if (s.CurrentRow >= 1) e.Cells = RowFields(s);
      TypingCoalesced = 1;
      return 1;
    case 1:
    case 2:
    case 4:
      if (selection.selecting) {
        e.Column = selection.minColumn;
        e.Row = selection.minRow;
      }
      break;
    case 9: e.WholeRows = 1; break;
    default: break;
  }
  // Every other step keeps the whole data file: a block pasted back would
  // bring values for formulas and could not give the file back exactly.
  std::string path = NewUndoFile();
  if (path.empty() || !s.Backup(path.c_str())) {
    if (!path.empty()) plat::DeleteFile(path);
    Services().Inform("Unable to save this change for undo,It cannot be undone");
    --undoTop;
    return 0;
  }
  std::snprintf(e.TempFile, sizeof e.TempFile, "%s", path.c_str());
  return 1;
}

void WSWDW::SaveBlockForUndo(int firstColumn, int lastColumn, int firstRow, int lastRow) {
  if (!Sheet || undoTop < 0) return;
  UNDOENTRY& e = undoRing[undoTop];
  if (!e.TempFile[0]) {
    std::string path = NewUndoFile();
    if (path.empty()) return;
    std::snprintf(e.TempFile, sizeof e.TempFile, "%s", path.c_str());
  }
  Sheet->ExportBlock(firstColumn, lastColumn, firstRow, lastRow, e.TempFile);
}

void WSWDW::SetUndoLines(int lines) {
  if (undoTop >= 0) undoRing[undoTop].LineCount = lines;
}

void WSWDW::KeepFileForTypingUndo() {
  if (!Sheet || undoTop < 0) return;
  UNDOENTRY& e = undoRing[undoTop];
  if (e.Kind != 7 || e.TempFile[0]) return;
  CommitPending();
  std::string path = NewUndoFile();
  if (path.empty() || !Sheet->Backup(path.c_str())) {
    if (!path.empty()) plat::DeleteFile(path);
    return;
  }
  std::snprintf(e.TempFile, sizeof e.TempFile, "%s", path.c_str());
}

void WSWDW::DropNewestUndo() {
  if (undoTop < 0) return;
  DeleteStepFile(undoRing[undoTop]);
  undoRing[undoTop] = UNDOENTRY();
  --undoTop;
  TypingCoalesced = 0;
}

void WSWDW::Undo() {
  if (!Sheet || undoTop < 0) return;
  WS& s = *Sheet;
  // A locked sheet takes no change, and a sheet with open workups would
  // have its chains replaced under them: the step stays for later.
  if (s.ReadOnly || s.HasOpenChildren()) {
    Services().Inform("Cannot undo now,Close the linked sheets and unlock the worksheet first");
    return;
  }
  CommitPending();
  UNDOENTRY& e = undoRing[undoTop];
  TraceLine("<Undo>", 1);
  TYPEDENTRY keystroke;
  WAITSTATE wait;
  CursorOff();
  EraseCursor();
  selection.Assign(e.Selection);
  ClipWholeRows = e.WholeRows;
  int ok = 1;
  if (e.Kind == 7) {
    // A wrapped keystroke's step also holds the file from before the wrap.
    if (e.TempFile[0]) ok = s.Restore(e.TempFile);
    if (ok && e.Row >= 1 && e.Row <= s.Rows && s.GotoRow(e.Row)) {
      s.CurrentColumn = e.Column;
      std::snprintf(editBuffer, sizeof editBuffer, "%s", e.Text.c_str());
      // The old text is entered as if typed into its cell again, so that
      // what follows the cell ("?#" formulas) follows it back.
      FormulaColumn = e.Column;
      s.EnterCellText(e.Text.c_str());
      PutBackFieldTails(s, e.Row, e.Cells);
      e.Loaded = 0;
    } else {
      ok = 0;
    }
  } else if (e.TempFile[0]) {
    ok = s.Restore(e.TempFile);
  }
  if (!ok) {
    CursorOn();
    DrawCursor();
    Services().Inform("Undo Unsuccessful,The change is kept and can be undone again");
    return;
  }
  TypingCoalesced = 0;
  const int row = std::max(1, std::min(e.Row, s.Rows));
  const int column = e.Column;
  DeleteStepFile(e);
  e = UNDOENTRY();
  --undoTop;
  selection = SELECTION();
  Caret = 1;
  s.TopRow = std::max(1, std::min(s.TopRow, s.Rows));
  s.GotoRow(row);
  s.CurrentColumn = std::max(1, std::min(column, LastColumn()));
  InvalidateAll();
  GoToCell(row, s.CurrentColumn);
  CursorOn();
}

// ---- the clip operations' calls into the window ----------------------------------

namespace {
WSWDW* AsWindow(WSWINDOW* window) { return dynamic_cast<WSWDW*>(window); }
}  // namespace

void WINDOWCLIPSERVICES::SelectCells(WSWINDOW* window, int c1, int c2, int r1, int r2) {
  WSWDW* w = AsWindow(window);
  if (!w) return;
  w->selection = SELECTION();
  w->selection.anchorColumn = c1;
  w->selection.endColumn = c2;
  w->selection.anchorRow = r1;
  w->selection.endRow = r2;
  w->selection.selecting = 1;
  w->selection.Normalise();
}

void WINDOWCLIPSERVICES::RecordUndo(WSWINDOW* window, int kind) {
  WSWDW* w = AsWindow(window);
  if (w && !w->EngineUndoHeld) w->PushUndo(kind);
}

void WINDOWCLIPSERVICES::SetUndoRows(WSWINDOW* window, int rows) {
  WSWDW* w = AsWindow(window);
  if (w && !w->EngineUndoHeld) w->SetUndoLines(rows);
}

void WINDOWCLIPSERVICES::RepaintBody(WSWINDOW* window) {
  if (WSWDW* w = AsWindow(window)) w->InvalidateAll();
}

void WINDOWCLIPSERVICES::CommitPendingEdit(WSWINDOW* window) {
  if (WSWDW* w = AsWindow(window)) w->CommitEdit();
}
