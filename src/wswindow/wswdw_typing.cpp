// Typing into the worksheet window's current cell: a character by the
// column's edit mode, Delete, Backspace and the cut after the caret, long
// texts wrapped into the following lines, the Ins key's edit mode and the
// underline, bold and italic markers inside a cell's text. With the
// immediate-write switch on (the default) every character is written through
// the sheet at once, so the file always holds what the
// window shows; the key handler records the undo step first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/strings.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/mainwindow.h"
#include "worksheet/rcf.h"
#include "worksheet/typing_rules.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"
#include "worksheet/ws_services.h"
#include "wswindow/wswdw.h"

namespace {

// A marker byte carries three attribute bits plus one: 1 + underline + 2 for bold + 4 for italic.
// Byte 4 is therefore underline with bold, and byte 1 switches everything off. No marker is ever
// 0, which would end the text.
bool IsMarker(unsigned char b) { return b >= 1 && b <= 8; }

// Text longer than the field is cut to size - 1 characters, and the field always ends in a zero.
void PutText(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

}  // namespace

// The comparison ignores case and looks at the first three characters only; a null formula or a
// shorter one gives false.
bool IsResourceCodeColumn(const char* formula) {
  return formula && UpperText(std::string_view(formula).substr(0, 3)) == "@RC";
}

int WSWDW::TypedEntryDepth = 0;

// Every change is written through the sheet, so the cell holds the text
// being edited: the edit starts from it, whatever the buffer was left with.
void WSWDW::SyncEditBuffer() {
  if (!Sheet || Sheet->CurrentRow < 1) return;
  std::snprintf(editBuffer, sizeof editBuffer, "%s", Sheet->CellPtr(Sheet->CurrentColumn));
  // Caret counts from 1 and may stand one past the last character, so a five-character text allows
  // 1 to 6.
  Caret = std::max(1, std::min(Caret, static_cast<int>(std::strlen(editBuffer)) + 1));
}

// Mode 0 inserts, and the other modes overwrite the character at the caret. With "abc", caret 2
// and 'x', mode 0 gives "axbc" and mode 1 gives "axc". In any mode a caret past the end appends.
std::string TypeIntoText(const std::string& text, int caret, char c, int editMode) {
  const int length = static_cast<int>(text.size());
  const int at = std::max(0, std::min(caret - 1, length));
  std::string out = text;
  // In mode 2 a key at the first position replaces the whole text; from position 2 on, this mode
  // overwrites like mode 1.
  if (editMode == 2 && caret <= 1) return std::string(1, c);
  if (editMode == 0 || at >= length)
    out.insert(out.begin() + at, c);
  else
    out[at] = c;
  return out;
}

// Splits at the last blank that leaves at most width - 1 characters in front of it, and drops that
// blank. With width 10, "hello world" is searched back from index 9 to the blank at 5, leaving
// "hello" and "world". On false, text is unchanged and rest is empty.
bool SplitForWordWrapText(std::string& text, std::string& rest, int width) {
  rest.clear();
  if (text.empty()) return false;
  int p = std::min(width - 1, static_cast<int>(text.size()) - 1);
  while (p > 0 && text[p] != ' ') --p;
  // A blank at index 0 does not count, since splitting there would leave an empty line above.
  if (p <= 0) return false;
  rest = text.substr(p + 1);
  text.resize(p);
  return true;
}

// Applies to formats 1, 2, 3 and those above 4, and only while the text consists of figure
// characters. "1,250" and an empty text qualify, "12 m" does not.
bool DropsTypedComma(int formatAs, const std::string& text) {
  if (formatAs != 1 && formatAs != 2 && formatAs != 3 && formatAs <= 4) return false;
  return text.find_first_not_of("0123456789.,+- ") == std::string::npos;
}

bool TypedFigureTooLarge(int formatAs, const std::string& text) {
  if (!DropsTypedComma(formatAs, text) || text.empty()) return false;
  // The sign is ignored and the limit itself still passes: 99999999999 is accepted, 100000000000
  // is refused.
  return std::fabs(std::strtod(text.c_str(), nullptr)) > 99999999999.0;
}

// A mode that differs from the reference goes to the reference first; otherwise 0 becomes 1 and
// anything else becomes 0. With reference 2, repeated calls alternate between 2 and 0; with
// reference 1 or none, between 1 and 0.
int NextEditMode(int mode, int referenceMode, int hasReference) {
  if (hasReference && referenceMode != mode) return referenceMode;
  return mode == 0 ? 1 : 0;
}

// The typed text goes into the record buffer only: the file and the totals
// learn of it when the cell is left (CommitPending).
void WSWDW::HoldInRecordBuffer(int row, int column) {
  WS& s = *Sheet;
  // Only one cell can be pending at a time. Committing the earlier one moves the sheet to its row,
  // so the row and column being typed into are set again before the cell pointer is taken.
  if (EditPending && (PendingRow != row || PendingColumn != column)) {
    CommitPending();
    s.GotoRow(row);
    s.CurrentColumn = column;
  }
  char* cell = s.CellPtr(column);
  const int width = s.Parms.width[column];
  // A field needs room for one character and its terminating zero.
  if (width < 2) return;
  // The old field is kept at the first held key only. Later keys must not replace it, or
  // CommitPending would compare the entry with a half-typed text.
  if (!EditPending) {
    PendingField.assign(cell, static_cast<size_t>(width));
    PendingRow = row;
    PendingColumn = column;
    EditPending = 1;
  }
  const size_t n = std::min(std::strlen(editBuffer), static_cast<size_t>(width - 1));
  std::memcpy(cell, editBuffer, n);
  cell[n] = 0;
  s.Modified = 1;
}

void WSWDW::CommitPending() {
  if (!EditPending) return;
  // Cleared before anything is written, so that a call arriving here during the write returns at
  // once instead of committing twice.
  EditPending = 0;
  if (!Sheet) return;
  WS& s = *Sheet;
  const int keptRow = s.CurrentRow, keptColumn = s.CurrentColumn;
  if (!s.GotoRow(PendingRow) || s.CurrentRow != PendingRow) return;
  const int column = PendingColumn;
  const int width = s.Parms.width[column];
  char* cell = s.CellPtr(column);
  // A copy is needed because cell points into the record buffer, which the next step overwrites
  // with the old field.
  const std::string typed = cell;
  // The field as it was goes back first, so that the entry is seen as the
  // change it is.
  if (static_cast<int>(PendingField.size()) == width) std::memcpy(cell, PendingField.data(), PendingField.size());
  PendingField.clear();
  s.CurrentColumn = column;
  // With the old field back in place this tells a real change from a text typed back to what it
  // was; the latter only has its record written.
  if (typed != cell) {
    TYPEDENTRY entry;
    s.EnterWindowText(typed.c_str());
  } else {
    s.WriteRecord();
  }
  // The caller's row and column come back, since the commit had to move to the pending cell.
  if (keptRow >= 1) s.GotoRow(keptRow);
  s.CurrentColumn = keptColumn;
}

int WSWDW::SplitForWordWrap(std::string& text, std::string& rest) {
  if (!Sheet) return 0;
  return SplitForWordWrapText(text, rest, Sheet->Parms.width[Sheet->CurrentColumn]) ? 1 : 0;
}

// Runs one key through the refusals, the resource-code keys, the comma rule and the size checks
// before anything changes. Only then are buffer and caret updated, the cell written or held, and a
// full wrapping column passed to WordWrap.
void WSWDW::TypeChar(int ch) {
  if (!Sheet || Sheet->CurrentRow < 1 || Sheet->ReadOnly) return;
  WS& s = *Sheet;
  const int row = s.CurrentRow, column = s.CurrentColumn;
  const char c = static_cast<char>(ch);
  // The sheet kind's own refusals come before any other rule.
  switch (KindTypingVerdict(TypingRowOf(s), c)) {
    case TYPINGVERDICT::kTaken: break;
    case TYPINGVERDICT::kRefused: return;
    case TYPINGVERDICT::kRefusedQtyLinked: Services().Inform(wsmsg::kDeleteQtyWorkupFirst); return;
  }
  // In a resource-code column "?" looks the code up and "+" makes the line
  // a new resource; neither goes into the text.
  if ((c == '?' || c == '+') && column >= 1 && column <= s.Parms.Columns() &&
      IsResourceCodeColumn(s.Parms.formula[column])) {
    // Both keys work on the cell's present text, so the buffer is refreshed before it is handed
    // on.
    SyncEditBuffer();
    if (c == '?') {
      ResourceLibrary = plat::IsCtrlDown() ? 177 : 176;
      SelectResourceForCell(editBuffer);
    } else if (AddResourceCode() && WindowAlive(this) && Sheet && Sheet->CurrentRow == row) {
      s.SetCellText(editBuffer, row, column);
      s.GotoRow(row);
      s.CurrentColumn = column;
    }
    return;
  }
  if (c == 0) {
    TraceLine(std::string(1, c), 0);
    return;
  }
  SyncEditBuffer();
  // The comma is dropped without a beep. The test looks at the text as it stood before the key, so
  // a comma after words is still typed.
  if (c == ',' && column >= 1 && column <= s.Parms.Columns() && DropsTypedComma(s.Parms.formatAs[column], editBuffer)) {
    TraceLine(std::string(1, c), 0);
    return;
  }
  std::string text = editBuffer;
  const int width = s.Parms.width[column];
  const int wraps = s.Parms.wrap[column] != 0;
  const int mode = s.Parms.editMode[column];
  std::string next = TypeIntoText(text, Caret, c, mode);
  // A cell holds width - 1 characters; a wrapping column carries the rest
  // on, any other refuses what would not fit.
  const int room = std::min(width - 1, static_cast<int>(sizeof editBuffer) - 1);
  if ((static_cast<int>(next.size()) > room && (!wraps || next.find(' ') == std::string::npos)) ||
      (column <= s.Parms.Columns() && TypedFigureTooLarge(s.Parms.formatAs[column], next))) {
    plat::MessageBeep(0);
    return;
  }
  std::snprintf(editBuffer, sizeof editBuffer, "%s", next.c_str());
  Caret = mode == 2 && Caret <= 1 ? 2 : Caret + 1;
  // While this is set, DrawCellText draws the column without its alignment offset, at the cell's
  // left edge.
  TypingColumn = column;
  // Text over the room gets this far only in a wrapping column with a blank; it stays in the
  // buffer, and WordWrap writes it in pieces.
  if (static_cast<int>(next.size()) <= room) {
    if (ImmediateWrite) {
      TYPEDENTRY entry;
      s.SetCellText(editBuffer, row, column);
    } else {
      HoldInRecordBuffer(row, column);
    }
  }
  s.GotoRow(row);
  s.CurrentColumn = column;
  TypingColumn = 0;
  TraceLine(std::string(1, c), 0);
  // Wrapping starts when the cell is full, not one character later: width 10 wraps at the ninth
  // character.
  if (wraps && static_cast<int>(std::strlen(editBuffer)) >= width - 1) {
    KeepFileForTypingUndo();
    WordWrap();
    // The next key starts a step of its own: this one's file copy is the
    // sheet from before the wrap.
    TypingCoalesced = 0;
  }
  // The row and column are read anew because WordWrap may have moved the caret to the next line.
  DrawCell(s.CurrentRow, s.CurrentColumn, Caret);
}

// Builds a resource record from the current line and queues it in the project's own library. It
// returns 0, with a message, when there is no library, the line has no code or the code is already
// known.
int WSWDW::AddResourceCode() {
  WS& s = *Sheet;
  // The cast also gives null for a sheet without a project, so both cases end in the same message.
  auto* owner = dynamic_cast<RESOURCEPROJECT*>(s.Project);
  RCF* library = owner ? owner->OwnLibrary() : nullptr;
  if (!library) {
    Services().StatusLine(1, "New resource: the project has no resource library");
    return 0;
  }
  const int row = s.CurrentRow, column = s.CurrentColumn;
  RESOURCERECORD record;
  record.Clear();
  const std::string code = s.RC ? s.PeekCell(row, s.RC) : std::string();
  if (code.empty()) {
    Services().Inform("Must enter a 'RC' first");
    return 0;
  }
  // A record with an empty Code is how Lookup reports that nothing was found.
  if (library->Lookup(code.c_str()).Code[0]) {
    s.GotoRow(row);
    s.CurrentColumn = column;
    Services().Inform("This 'RC' already exists");
    return 0;
  }
  const int readOnly = library->ReadOnly;
  // Lifted only after the last early return, so the saved value is put back on every path from
  // here.
  library->ReadOnly = 0;
  // The line's cells, by name, into the record and into the library's own
  // cell layout, which is what the library writes when it takes the list.
  auto cell = [&](int mine) { return mine ? s.PeekCell(row, mine) : std::string(); };
  struct FIELD {
    int mine, theirs;
    char* out;
    size_t size;
  } fields[] = {
      {s.RC, library->RC, record.Code, sizeof record.Code},
      {s.CC, library->CC, record.Type, sizeof record.Type},
      {s.DESCRIPTION, library->DESCRIPTION, record.Description, sizeof record.Description},
      {s.UNIT, library->UNIT, record.Unit, sizeof record.Unit},
      {s.RATE, library->RATE, record.RateText, sizeof record.RateText},
      {s.SCDE, library->SCDE, record.Scde, sizeof record.Scde},
      {s.F, library->F, record.FText, sizeof record.FText},
  };
  for (const FIELD& f : fields) {
    const std::string text = cell(f.mine);
    if (f.out) PutText(f.out, f.size, text);
    // The named record field is filled even when the library has no such column; only the raw
    // layout is skipped.
    if (!f.theirs || f.theirs > library->Parms.Columns()) continue;
    // Start positions count from 1, so a column starting at 1 is written at offset 0.
    const size_t at = static_cast<size_t>(std::max(library->Parms.start[f.theirs] - 1, 0));
    const size_t width = static_cast<size_t>(std::max<int>(library->Parms.width[f.theirs], 0));
    // A column reaching past the raw record is left out rather than written over its end.
    if (width == 0 || at + width > sizeof record.Raw) continue;
    std::snprintf(record.Raw + at, width, "%s", text.c_str());
  }
  // Added without the details dialog: the line already gives them.
  std::vector<PENDINGRESOURCE>& pending = library->Pending();
  if (static_cast<int>(pending.size()) >= RCF::kMaxPending) {
    Services().Inform("Maximum number of NEW resources reached");
  } else {
    PENDINGRESOURCE p;
    p.Record = record;
    pending.push_back(p);
  }
  library->ReadOnly = readOnly;
  s.GotoRow(row);
  s.CurrentColumn = column;
  Activate();
  return 1;
}

// Works down the sheet from the current row: each pass writes the part that fits, steps to the
// next line and leaves the remainder in editBuffer for the next pass. r0 and k follow the caret,
// so that it ends beside the same character as before.
void WSWDW::WordWrap() {
  WS& s = *Sheet;
  CommitPending();  // the wrap writes through the sheet
  const int c0 = s.CurrentColumn;
  const int wrapMode = s.Parms.wrap[c0];
  const int width = s.Parms.width[c0];
  int r0 = s.CurrentRow, k = Caret;
  EraseCursor();
  // Each pass carries the text after the last blank on; a text without a
  // blank is not wrapped (and no line is opened for nothing).
  for (int guard = 0; guard < 1000 && static_cast<int>(std::strlen(editBuffer)) >= width - 1; ++guard) {
    std::string text = editBuffer, rest;
    if (text.size() > static_cast<size_t>(width - 1) && text.find(' ') == std::string::npos) break;
    const int u = Underline, b = Bold, i = Italic;
    if (!SplitForWordWrap(text, rest)) break;
    // The split blank was the last character, so nothing is carried on and no further line is
    // needed.
    if (rest.empty() && static_cast<int>(text.size()) < width - 1) {
      s.SetCellText(text.c_str(), s.CurrentRow, c0);
      break;
    }
    s.SetCellText(text.c_str(), s.CurrentRow, c0);
    k = Caret;
    // The caret stood beyond the split and moves down with the carried text. For "hello wor" with
    // caret 10, "hello" stays, and 10 - 6 puts the caret at 4, just after "wor".
    if (Caret > static_cast<int>(text.size()) + 1 && s.CurrentRow == r0) {
      ++r0;
      Caret -= static_cast<int>(text.size()) + 1;
      k = Caret;
    }
    // Compared after EnterKey to learn whether stepping down has added a row at the end of the
    // sheet.
    const int rowsBefore = s.Rows;
    EnterKey();
    GoToColumn(c0);
    Caret = k;
    std::string below = editBuffer;
    const int appended = s.Rows > rowsBefore;
    // Mode 1 runs the carried text into the text already below, with a blank between. Otherwise a
    // row is inserted, unless the step down has just appended an empty one.
    if (wrapMode == 1 && !below.empty()) {
      rest = rest + " " + below;
    } else if (!appended || !below.empty()) {
      if (s.InsertRow()) {
        InsertLineAtCursor();
        s.WriteHeader();
        s.Flush();
      }
    }
    Underline = u, Bold = b, Italic = i;
    // The carried text starts with a marker of its own, so its attributes continue on the new
    // line. Underline with italic gives 1 + 1 + 4 = 6; a plain 1 is not written.
    const int marker = 1 + Underline + 2 * Bold + 4 * Italic;
    std::string carried = marker > 1 ? std::string(1, static_cast<char>(marker)) + rest : rest;
    if (static_cast<int>(carried.size()) > width - 1 && carried.find(' ') == std::string::npos)
      carried.resize(std::max(0, width - 1));
    std::snprintf(editBuffer, sizeof editBuffer, "%s", carried.c_str());
    if (carried.empty()) break;
  }
  std::string last = editBuffer;
  // Text without a blank can leave the loop too long and is cut to what the cell holds.
  if (static_cast<int>(last.size()) > width - 1) last.resize(std::max(0, width - 1));
  s.SetCellText(last.c_str(), s.CurrentRow, c0);
  s.GotoRow(std::min(r0, s.Rows));
  s.CurrentColumn = c0;
  if (s.CurrentRow < s.TopRow || s.CurrentRow > s.LastShownRow) GoToRow(s.CurrentRow);
  LoadEditBuffer();
  Caret = std::max(1, std::min(k, static_cast<int>(std::strlen(editBuffer)) + 1));
  Underline = Bold = Italic = 0;
  // The nearest marker to the left of the caret decides the attributes for the next typed
  // character; without one they stay off.
  for (int p = Caret - 2; p >= 0; --p) {
    const unsigned char b = static_cast<unsigned char>(editBuffer[p]);
    if (IsMarker(b)) {
      SetTypingAttribute(b);
      break;
    }
  }
}

void WSWDW::DeleteKey() {
  if (!Sheet || Sheet->CurrentRow < 1) return;
  WS& s = *Sheet;
  // On an estimate line, a one-character unit cannot be deleted while the quantity, rate or cost
  // still holds text.
  if (s.Kind == WSK_ESTIMATE && s.UNIT && s.CurrentColumn == s.UNIT && std::strlen(editBuffer) == 1 &&
      ((s.QTY && s.CellPtr(s.QTY)[0]) || (s.RATE && s.CellPtr(s.RATE)[0]) || (s.COST && s.CellPtr(s.COST)[0]))) {
    Services().Inform("Delete Item Header First");
    return;
  }
  WAITSTATE wait;
  if (!selection.selecting) {
    SyncEditBuffer();
    const int length = static_cast<int>(std::strlen(editBuffer));
    if (length == 0 || Caret < 1 || Caret > length) return;  // nothing at the caret
    std::string text = editBuffer;
    // The caret keeps its number because the text closes up under it: "abcd" with caret 2 becomes
    // "acd".
    text.erase(static_cast<size_t>(Caret - 1), 1);
    std::snprintf(editBuffer, sizeof editBuffer, "%s", text.c_str());
    const int row = s.CurrentRow, column = s.CurrentColumn;
    TYPEDENTRY entry;
    s.SetCellText(editBuffer, row, column);
    s.GotoRow(row);
    s.CurrentColumn = column;
  } else {
    PushUndo(2);
    s.DeleteBlock();
    LoadEditBuffer();
  }
}

void WSWDW::Backspace() {
  WS& s = *Sheet;
  const int row = s.CurrentRow, column = s.CurrentColumn;
  TYPEDENTRY entry;
  SyncEditBuffer();
  if (Caret > 1) {
    std::string text = editBuffer;
    // The character to the left of the caret has index Caret - 2: "abcd" with caret 4 loses "c"
    // and the caret goes to 3.
    if (Caret - 2 < static_cast<int>(text.size())) text.erase(static_cast<size_t>(Caret - 2), 1);
    --Caret;
    std::snprintf(editBuffer, sizeof editBuffer, "%s", text.c_str());
    s.SetCellText(editBuffer, row, column);
  }
  s.GotoRow(row);
  // An empty rate does not keep a cost beside it. This runs even with the caret at 1, when no
  // character was erased.
  if (s.RATE && column == s.RATE && !s.CellPtr(s.RATE)[0] && s.COST && s.CellPtr(s.COST)[0]) {
    s.SetCellText("", row, s.COST);
    s.GotoRow(row);
  }
  s.CurrentColumn = column;
}

void WSWDW::CutAfterCaret() {
  WS& s = *Sheet;
  const int row = s.CurrentRow, column = s.CurrentColumn;
  SyncEditBuffer();
  std::string text = editBuffer;
  // Caret is used as the number of characters kept, so the one at the caret stays: "abcdef" with
  // caret 3 becomes "abc".
  if (Caret >= 0 && Caret < static_cast<int>(text.size())) text.resize(static_cast<size_t>(std::max(Caret, 0)));
  std::snprintf(editBuffer, sizeof editBuffer, "%s", text.c_str());
  s.SetCellText(editBuffer, row, column);
  s.GotoRow(row);
  s.CurrentColumn = column;
}

// Switches the column's mode against the project's master settings for estimate, quantity and rate
// sheets. Other sheets, and a sheet whose settings are the master itself, simply switch between 0
// and 1.
void WSWDW::ToggleEditMode() {
  WS& s = *Sheet;
  const int c = s.CurrentColumn;
  if (c < 1 || c > s.Parms.Columns()) return;
  const PARMS* reference = nullptr;
  if (s.Project && (s.Kind == WSK_ESTIMATE || s.Kind == WSK_QUANTITY || s.Kind == WSK_RATE))
    reference = s.Project->MasterParms(s.Kind);
  const int mine = s.Parms.editMode[c];
  s.Parms.editMode[c] = static_cast<int16_t>(NextEditMode(mine, reference ? reference->editMode[c] : mine,
                                                          reference && reference != &s.Parms));
  if (MainWindow) MainWindow->ShowInsertMode(s.Parms.editMode[c]);
}

// Attributes 2, 3 and 4 toggle underline, bold and italic; any other value clears them all. A
// selected block is handled by calling this method again for each filled cell with the selection
// emptied.
void WSWDW::ApplyAttribute(int attribute) {
  if (!Sheet || Sheet->CurrentRow < 1 || Sheet->ReadOnly) return;
  WS& s = *Sheet;
  const int keyRow = s.CurrentRow, keyColumn = s.CurrentColumn;
  auto write = [&](int row, int column) {
    s.SetCellText(editBuffer, row, column);
    s.GotoRow(row);
    s.CurrentColumn = column;
  };
  if (selection.selecting) {
    PushUndo(3);
    // The selection is emptied for the calls below, so this copy supplies the loop bounds and is
    // put back at the end.
    SELECTION copy = selection;
    ClearCellSelection();
    for (int r = copy.minRow; r <= copy.maxRow && r <= s.Rows; ++r)
      for (int c = copy.minColumn; c <= copy.maxColumn && c <= s.Parms.Columns(); ++c) {
        s.GotoRow(r);
        s.CurrentColumn = c;
        LoadEditBuffer();
        if (!editBuffer[0]) continue;
        if (attribute == 5) {
          std::string t;
          for (const char* p = editBuffer; *p; ++p)
            if (!IsMarker(static_cast<unsigned char>(*p))) t += *p;
          std::snprintf(editBuffer, sizeof editBuffer, "%s", t.c_str());
          write(r, c);
          continue;
        }
        Caret = 1;
        Underline = Bold = Italic = 0;
        // Each cell starts from its own leading marker, so toggling works against that cell's
        // attributes and not those of the cell before.
        if (IsMarker(static_cast<unsigned char>(editBuffer[0]))) SetTypingAttribute(editBuffer[0]);
        // Without an empty selection the nested call would enter the block branch again.
        selection = SELECTION();
        ApplyAttribute(attribute);
      }
    selection = copy;
    s.GotoRow(keyRow);
    s.CurrentColumn = keyColumn;
    InvalidateAll();
    GoToCell(keyRow, keyColumn);
    return;
  }
  PushUndo(7);
  SyncEditBuffer();
  std::string text = editBuffer;
  // A marker at the caret is taken into the typing attributes first.
  if (Caret > 1 && Caret - 2 < static_cast<int>(text.size()) && IsMarker(static_cast<unsigned char>(text[Caret - 2]))) {
    SetTypingAttribute(static_cast<unsigned char>(text[Caret - 2]));
    text.erase(static_cast<size_t>(Caret - 2), 1);
    --Caret;
  }
  if (Caret == 1 && !text.empty() && IsMarker(static_cast<unsigned char>(text[0]))) {
    SetTypingAttribute(static_cast<unsigned char>(text[0]));
    text.erase(0, 1);
  }
  switch (attribute) {
    case 2: Underline = !Underline; break;
    case 3: Bold = !Bold; break;
    case 4: Italic = !Italic; break;
    default: {
      Underline = Bold = Italic = 0;
      while (Caret > 1 && IsMarker(static_cast<unsigned char>(text[Caret - 2]))) {
        text.erase(static_cast<size_t>(Caret - 2), 1);
        --Caret;
      }
      std::string kept = text.substr(0, static_cast<size_t>(Caret - 1));
      for (size_t p = static_cast<size_t>(Caret - 1); p < text.size(); ++p)
        if (IsMarker(static_cast<unsigned char>(text[p]))) {
          ++p;  // the byte after a removed marker is not examined
          if (p < text.size()) kept += text[p];
        } else {
          kept += text[p];
        }
      text = kept;
      break;
    }
  }
  std::snprintf(editBuffer, sizeof editBuffer, "%s", text.c_str());
  write(keyRow, keyColumn);
  // Markers are put only into columns with format 0.
  if (s.Parms.formatAs[keyColumn] == 0) {
    const int width = s.Parms.width[keyColumn];
    const int marker = 1 + Underline + 2 * Bold + 4 * Italic;
    // A marker already at the caret is not doubled; the loop below changes it in place.
    const int atMarker = Caret - 1 < static_cast<int>(text.size()) && IsMarker(static_cast<unsigned char>(text[Caret - 1]));
    if (!atMarker) {
      if (static_cast<int>(text.size()) + 1 > width - 1) {
        plat::MessageBeep(0);  // no room for the marker
      } else {
        text.insert(text.begin() + (Caret - 1), static_cast<char>(marker));
        // Stepping past the new marker also keeps the loop below from toggling it back.
        ++Caret;
      }
    }
    // Later markers take the change too, so the rest of the text keeps it.
    for (size_t p = static_cast<size_t>(Caret - 1); p < text.size(); ++p) {
      unsigned char m = static_cast<unsigned char>(text[p]);
      if (!IsMarker(m)) continue;
      // The bits are the marker less one: toggling underline on marker 3 (bold) turns bits 2 into
      // 3 and stores marker 4.
      int bits = m - 1;
      if (attribute == 2) bits ^= 1;
      else if (attribute == 3) bits ^= 2;
      else if (attribute == 4) bits ^= 4;
      else bits = 0;
      text[p] = static_cast<char>(bits + 1);
    }
    std::snprintf(editBuffer, sizeof editBuffer, "%s", text.c_str());
    write(keyRow, keyColumn);
  }
  DrawCell(keyRow, keyColumn, Caret);
}
