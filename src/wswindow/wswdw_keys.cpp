// The worksheet window's key handler: the program key codes of the frame's
// key translation as two pure tables (moves, editing commands), the Shift
// rules that grow the selection with a move, function-key macros, ditto,
// and what every key ends with.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/strings.h"
#include "platform/input.h"
#include "platform/window.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/services.h"
#include "worksheet/cell_text.h"
#include "worksheet/ws_services.h"
#include "ui/system_settings.h"
#include "worksheet/ws.h"
#include "wswindow/wswdw.h"

namespace {

// The windows that exist: a replayed key may close the window that replays.
std::set<const WSWDW*>& LiveWindows() {
  // The set is built on first use, so it is ready however early the first window is noted.
  static std::set<const WSWDW*> live;
  return live;
}
// Above 0 while a macro is being replayed; OnChar then starts no second one. It belongs to no
// window, so it can still be counted down after the replaying window has gone.
int Replaying = 0;

}  // namespace

// Adding a window twice or removing one that is not listed changes nothing, so calls need not be
// paired exactly.
void NoteWindowLife(const WSWDW* window, int alive) {
  if (alive)
    LiveWindows().insert(window);
  else
    LiveWindows().erase(window);
}
// Just the address is compared and the window is never read, so this may be asked about a window
// that has been destroyed.
int WindowAlive(const WSWDW* window) { return LiveWindows().count(window) ? 1 : 0; }

// Codes below 0x80 that are not listed give None, which the command table carries out as typing:
// 0x41 types "A". Unlisted codes from 0x80 up give Ignored and do nothing. OnChar does not ask
// this table about typed characters above 127, which would otherwise be taken for commands.
EDITKEY EditKeyFor(int code) {
  using E = EDITKEY;
  switch (code) {
    case 0x00:
    case 0x60: return E::Nothing;
    case 0x02: return E::Bold;
    case 0x04: return E::Date;
    case 0x08: return E::Backspace;
    case 0x09: return E::Italic;
    case 0x0e: return E::Normal;
    case 0x15: return E::Underline;
    case 0x7f:
    case 0xbc: return E::Delete;
    case 0x8b: return E::RepeatFind;
    case 0xa2: return E::Cut;
    case 0xa3: return E::Copy;
    case 0xa4: return E::Paste;
    case 0xa5: return E::Undo;
    case 0xa6: return E::Find;
    case 0xa8: return E::PasteAtClick;
    case 0xa9: return E::CutAfterCaret;
    case 0xaf: return E::InsertLine;
    case 0xb0: return E::DeleteCell;
    case 0xb1: return E::DeleteLine;
    case 0xbd: return E::EditMode;
    case 0xca: return E::Ditto;
    default: return code >= 0x80 ? E::Ignored : E::None;
  }
}

// Gives the rate with as many decimals, six at most, as fit in the width less one character. Width
// 8 leaves 7, so 12.345678 is tried down to 12.3457. If even the whole number is too long the text
// is OVF, or asterisks where fewer than three characters fit. A rate of 0 gives empty text.
std::string AcceptedRateText(double rate, int width) {
  if (rate == 0.0) return {};
  const int room = std::max(1, width - 1);
  char text[64];
  for (int decimals = 6; decimals >= 0; --decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, rate);
    if (static_cast<int>(std::strlen(text)) <= room) return text;
  }
  return room >= 3 ? "OVF" : std::string(static_cast<size_t>(room), '*');
}

// Pairs a code with a move and with what happens to the selection afterwards, so a plain key and
// its Shift form share one move: 0xb7 and 0x93 both go a line down, but the first clears the
// selection and the second grows it. Unlisted codes get the default action and go on to the
// editing keys.
MOVEKEYACTION MoveKeyFor(int code, int enterMovesDown) {
  using M = MOVEKEY;
  using R = SHIFTRULE;
  switch (code) {
    case 0x0d: return enterMovesDown ? MOVEKEYACTION{M::LineDown, R::Clear} : MOVEKEYACTION{M::Enter, R::Clear};
    case 0x1b:
    case 0xa0:
    case 0xb4: return {M::Close, R::Keep};
    case 0xaa: return {M::FirstRow, R::Clear};
    case 0x8c: return {M::FirstRow, R::Line};
    case 0xab: return {M::LastRow, R::Clear};
    case 0x8d: return {M::LastRow, R::Line};
    // This move has no Shift code of its own in the table; OnChar changes its rule to LeftRule
    // when Shift is down.
    case 0xac: return {M::FirstShown, R::Clear};
    case 0xad: return {M::LastShown, R::Clear};
    case 0x8f: return {M::LastShown, R::RightRule};
    case 0xb2: return {M::Home, R::Clear};
    case 0x90: return {M::Home, R::Page};
    case 0xb3: return {M::End, R::Clear};
    case 0x91: return {M::End, R::Page};
    case 0xb6: return {M::LineUp, R::Clear};
    case 0x92: return {M::LineUp, R::Line};
    case 0xb7: return {M::LineDown, R::Clear};
    case 0x93: return {M::LineDown, R::Line};
    case 0xb8: return {M::Left, R::Clear};
    case 0x94: return {M::Left, R::LeftRule};
    case 0xb9: return {M::Right, R::Clear};
    case 0x95: return {M::Right, R::RightRule};
    case 0xbe: return {M::PageUp, R::Clear};
    case 0x96: return {M::PageUp, R::Page};
    case 0xbf: return {M::PageDown, R::Clear};
    case 0x97: return {M::PageDown, R::Page};
    case 0xa1: return {M::SelectAll, R::Keep};
    case 0xa7: return {M::Tab, R::Keep};
    case 0xae: return {M::BackTab, R::Keep};
    case 0xba: return {M::CaretHome, R::Keep};
    case 0xbb: return {M::CaretEnd, R::Keep};
    case 0xb5: return {M::DoubleClick, R::Keep};
    default: return {};
  }
}

// Runs after the move has been made, because several rules read the new current row. The anchor
// was set earlier, by OnChar, before the cursor moved. Clear and Keep return at once; the others
// work out a new end and pass it to ExtendSelection.
void WSWDW::ApplyShiftRule(SHIFTRULE rule, MOVEKEY move) {
  if (!Sheet) return;
  WS& s = *Sheet;
  SELECTION& sel = selection;
  const int last = LastColumn();
  switch (rule) {
    case SHIFTRULE::Clear: ClearCellSelection(); return;
    case SHIFTRULE::Keep: return;
    case SHIFTRULE::Line:
      if (move == MOVEKEY::FirstRow || move == MOVEKEY::LastRow) {
        // The end jumps to the row the move has reached. Whole lines are taken just when no
        // selection was on; an existing one keeps its columns.
        sel.endRow = s.CurrentRow;
        if (!sel.selecting) {
          sel.anchorColumn = 1;
          sel.endColumn = last;
        }
      } else if (!sel.selecting) {
        // The first step selects the anchor line alone, over all columns; the next ones grow it.
        // From row 5, Shift and down gives 5 to 5, then 5 to 6.
        sel.anchorColumn = 1;
        sel.endColumn = last;
        sel.endRow = sel.anchorRow;
      } else if (move == MOVEKEY::LineUp) {
        sel.endRow = std::max(1, sel.endRow - 1);
      } else {
        if (sel.endRow >= s.Rows) return;
        ++sel.endRow;
      }
      break;
    case SHIFTRULE::Page:
      if (!sel.selecting) {
        sel.anchorColumn = 1;
        sel.endColumn = last;
      }
      // The end follows the row the move reached, so this rule need not know how many lines a page
      // has.
      sel.endRow = s.CurrentRow;
      break;
    case SHIFTRULE::LeftRule:
      // Without a selection, the Left key starts with the anchor column alone, while the move to
      // the first shown column ends one column right of the new position. With a selection on, the
      // end steps left and stops at column 1.
      if (!sel.selecting)
        sel.endColumn = move == MOVEKEY::Left ? sel.anchorColumn : s.CurrentColumn + 1;
      else
        sel.endColumn = std::max(1, sel.endColumn - 1);
      break;
    case SHIFTRULE::RightRule:
      if (sel.endColumn >= last) return;
      ++sel.endColumn;
      break;
  }
  ExtendSelection(sel.endColumn, sel.endRow);
}

// Tells whether the current cell is the rate or cost of a line with a filled quantity where either
// of the two is a link. With a linked RATE, a quantity of 10 and the cursor on COST, the answer is
// 1. It is also 1 on the link itself, so callers that want to allow the link ask CurrentCellIsLink
// as well. Sheet must be set.
int WSWDW::ComputedPartner() {
  WS& s = *Sheet;
  if (s.CurrentRow < 1 || !s.QTY || !(s.RATE || s.COST)) return 0;
  const int linked = (s.RATE && cells::IsLink(s.CellPtr(s.RATE))) || (s.COST && cells::IsLink(s.CellPtr(s.COST)));
  const int c = s.CurrentColumn;
  return linked && s.CellPtr(s.QTY)[0] && ((s.RATE && c == s.RATE) || (s.COST && c == s.COST)) ? 1 : 0;
}

int WSWDW::CurrentCellIsLink() {
  return Sheet && Sheet->CurrentRow >= 1 && cells::IsLink(Sheet->CellPtr(Sheet->CurrentColumn)) ? 1 : 0;
}

// A replayed key can destroy this window, so the loop works on its own copy of the macro and
// touches no member.
void WSWDW::ReplayMacro(int index) {
  const std::string macro = FrameServices().FunctionKeyMacro(index);
  // A macro that names a function key would replay itself without end:
  // nothing replays inside a replay.
  ++Replaying;
  for (unsigned char b : macro) {
    if (!b) break;
    // The active window is asked for again at each byte, so the rest of the macro follows when a
    // key opens or closes a window. With none active, the byte is dropped.
    WDW* target = GetActiveWdw();
    if (!target) continue;
    // The empty message marks the byte as a program code: OnChar treats a byte as a typed
    // character only when there is a real message.
    target->OnChar(plat::Msg{}, b);
  }
  --Replaying;
}

// Copies the nearest filled cell above in the same column: at row 8, with 7 and 6 empty and 5
// filled, row 5 is taken. With nothing above, the cell stays as it is and no undo step is made.
void WSWDW::Ditto() {
  WS& s = *Sheet;
  s.TimedBackup();
  TraceLine("Key F11", 1);
  CommitEdit();
  const int keyRow = s.CurrentRow, column = s.CurrentColumn;
  if (keyRow > 1) {
    // In an estimate, a column to the right of UNIT can't be filled this way until the line has a
    // unit. The check comes before the undo step, so refusing leaves none behind.
    if (s.Kind == WSK_ESTIMATE && s.UNIT && column > s.UNIT && !s.CellPtr(s.UNIT)[0]) {
      Services().Inform("Enter UNIT First");
      return;
    }
    WAITSTATE wait;
    int found = 0;
    for (int r = keyRow - 1; r >= 1; --r)
      if (!s.PeekCell(r, column).empty()) {
        found = r;
        break;
      }
    if (found) {
      // One step for the whole copy: the engine's own comes after the
      // target cell was cleared.
      PushUndo(3);
      ++EngineUndoHeld;
      s.CopyCell(found, column, keyRow, column);
      --EngineUndoHeld;
    }
    s.GotoRow(keyRow);
    s.CurrentColumn = column;
    DrawCell(keyRow, column, 0);
  }
  LoadEditBuffer();
  // Caret counts from 1, so this is the place after the last character: "12" gives 3.
  Caret = static_cast<int>(std::strlen(editBuffer)) + 1;
}

// Keeps a line's " COST" and " RATE" columns in step with its tags. There are up to ten tag
// columns, three apart, each with its value in the column before it. With TAG1 at 12 the tags are
// at 12, 15 and on to 39, and the values at 11, 14 and on to 38.
void WSWDW::UpdateAcceptedRate() {
  WS& s = *Sheet;
  const int tag1 = s.FindColumn("TAG1");
  if (!tag1 || s.CurrentRow < 1 || s.ReadOnly) return;
  const int cost = s.FindColumn(" COST"), rate = s.FindColumn(" RATE");
  const int row = s.CurrentRow, column = s.CurrentColumn;
  double sum = 0;
  int tagged = 0;
  for (int k = 0; k < 10; ++k) {
    const int t = tag1 + 3 * k;
    if (t > s.Parms.Columns()) break;
    if (s.PeekCell(row, t)[0] == '#') {
      sum += s.CellValue(row, t - 1);
      tagged = 1;
    }
  }
  // The flag, not the sum, decides: tagged values that add up to 0 stay 0, and just a line without
  // tags falls back to its own cost.
  if (!tagged) sum = s.COST ? s.CellValue(row, s.COST) : 0;
  // Written only when it changes: a move must not rewrite the line.
  if (cost && std::fabs(s.CellValue(row, cost) - sum) > 1e-9) s.SetCellNumber(row, cost, sum);
  if (rate) {
    const double q = s.QTY ? s.CellValue(row, s.QTY) : 0;
    std::string text;
    // The rate is taken from the cost cell as it now stands, after the write above. With a
    // quantity of 0 the text stays empty, which clears an old rate.
    if (q != 0.0 && cost) text = AcceptedRateText(s.CellValue(row, cost) / q, s.Parms.width[rate]);
    if (s.PeekCell(row, rate) != text) s.SetCell(row, rate, text.c_str());
  }
  // The position held on entry is put back after the reads and writes.
  s.GotoRow(row);
  s.CurrentColumn = column;
}

namespace {

// One editing key carried out on the window. The guards are worked out once,
// on the cell as the file has it; each key is a member, found by the table.
class EDITKEYRUN {
 public:
  EDITKEYRUN(WSWDW& w, int code)
      : w(w),
        s(*w.Sheet),
        code(code),
        partner(w.ComputedPartner()),
        selecting(w.selection.selecting),
        // The Ctrl+X guard: a worked-out cell takes no block change unless
        // the block is selected or the cell is the link itself.
        blockRefused(partner && !selecting && !w.CurrentCellIsLink()) {}

  using RUN = void (EDITKEYRUN::*)();
  // Ties a command to the member that carries it out; Find goes through these entries in order.
  struct ENTRY {
    EDITKEY Key;
    RUN Run;
  };
  static const ENTRY kTable[];
  static RUN Find(EDITKEY key);

 private:
  void Attribute(const char* log, int a) {
    w.TraceLine(log, 1);
    WAITSTATE wait;
    w.ApplyAttribute(a);
  }
  void Bold() { Attribute("<Toggle Bold>", 3); }
  void Italic() { Attribute("<Toggle Italic>", 4); }
  void Underline() { Attribute("<Toggle U/L>", 2); }
  void Normal() { Attribute("<Set Normal Attribute>", 5); }
  // Each character goes through TypeKey and so meets the same column rules, lock and undo as
  // typing. The window is checked after each one, since w and s can't be used once it has gone.
  void Date() {
    if (partner && !selecting) return;
    const std::string date = GetShortDate();
    for (char c : date) {
      w.TypeKey(c);
      if (!WindowAlive(&w) || !w.Sheet) return;
    }
  }
  // A selection does not lift the refusal here: the key works on one character, and the selection
  // is dropped first. The undo step is taken before anything changes.
  void Backspace() {
    if (partner || w.CurrentCellIsLink() || s.ReadOnly) return;
    s.TimedBackup();
    w.PushUndo(7);
    w.ClearCellSelection();
    w.Backspace();
  }
  // Unlike Backspace, a selection lifts the refusal for links and worked-out cells. A locked sheet
  // still refuses.
  void Delete() {
    if (!selecting && (w.CurrentCellIsLink() || partner)) return;
    if (s.ReadOnly) return;
    s.TimedBackup();
    w.PushUndo(7);
    w.DeleteKey();
  }
  void RepeatFind() {
    w.CommitEdit();
    w.RepeatFind();
  }
  void Cut() {
    if (blockRefused) return;
    s.TimedBackup();
    w.CommitEdit();
    {
      WAITSTATE wait;
      s.Cut();
    }
  }
  void Copy() {
    s.TimedBackup();
    w.CommitEdit();
    {
      WAITSTATE wait;
      s.Copy();
    }
  }
  // The two paste commands differ only in whether the edit buffer is loaded again from the current
  // cell afterwards.
  void PasteClip(bool reload) {
    if (blockRefused) return;
    s.TimedBackup();
    w.CommitEdit();
    {
      WAITSTATE wait;
      s.Paste(kClipFileName, 1, 0);
    }
    if (reload) w.LoadEditBuffer();
  }
  void Paste() { PasteClip(true); }
  void PasteAtClick() { PasteClip(false); }
  void Undo() {
    WAITSTATE wait;
    w.Undo();
  }
  void FindText() {
    s.TimedBackup();
    w.CommitEdit();
    w.Find("");
  }
  void CutAfterCaret() {
    if (partner || w.CurrentCellIsLink() || s.ReadOnly) return;
    s.TimedBackup();
    {
      WAITSTATE wait;
      w.PushUndo(7);
      w.CutAfterCaret();
    }
  }
  void InsertLine() {
    s.TimedBackup();
    WAITSTATE wait;
    w.TraceLine("<Insert Line>", 1);
    w.CommitEdit();
    w.ClearCellSelection();
    w.CommitEdit();
    w.EraseCursor();
    // The lock is tested after the edit has been committed and the selection cleared, so on a
    // locked sheet those still happen but no line is inserted.
    if (s.ReadOnly) return;
    w.PushUndo(5);
    if (s.InsertRow()) {
      w.InsertLineAtCursor();
      s.WriteHeader();
      s.Flush();
    } else {
      // The undo step had to be pushed before the insertion; when that fails it is taken off
      // again, or the next undo would be spent on a change that never happened.
      w.DropNewestUndo();
    }
    w.LoadEditBuffer();
  }
  void DeleteCell() {
    if (blockRefused || s.ReadOnly) return;
    // Any earlier selection gives way to this one cell, because DeleteBlock works on the
    // selection. The refusal above was decided on the selection as it was when the key arrived.
    w.StartSelection(s.CurrentColumn, s.CurrentRow);
    w.ExtendSelection(s.CurrentColumn, s.CurrentRow);
    s.TimedBackup();
    {
      WAITSTATE wait;
      w.TraceLine("Delete Cell", 1);
      w.PushUndo(2);
      s.DeleteBlock();
      w.LoadEditBuffer();
    }
  }
  void DeleteLine() {
    // Refused while child sheets are open, in addition to the lock, since the line is about to be
    // removed.
    if (s.ReadOnly || s.HasOpenChildren()) return;
    s.TimedBackup();
    WAITSTATE wait;
    w.StartSelection(1, s.CurrentRow);
    w.ExtendSelection(w.LastColumn(), s.CurrentRow);
    w.TraceLine("Delete Line", 1);
    w.PushUndo(9);
    s.DeleteSelection();
    w.ClearCellSelection();
  }
  void EditMode() {
    s.TimedBackup();
    w.CommitEdit();
    w.ToggleEditMode();
  }
  void Ditto() {
    // A selection makes no difference here, unlike for Cut and Paste: a worked-out cell is refused
    // unless it is the link itself.
    if (partner && !w.CurrentCellIsLink()) return;
    w.Ditto();
  }
  void Type() { w.TypeKey(code); }

  WSWDW& w;
  WS& s;
  // Members are initialised in this order, whatever the constructor's list says; blockRefused
  // reads partner and selecting, so it has to stay after them.
  const int code, partner, selecting, blockRefused;
};

// The keys, one member each; Nothing and Ignored do nothing.
constexpr EDITKEYRUN::ENTRY EDITKEYRUN::kTable[] = {
    {EDITKEY::Bold, &EDITKEYRUN::Bold},
    {EDITKEY::Italic, &EDITKEYRUN::Italic},
    {EDITKEY::Underline, &EDITKEYRUN::Underline},
    {EDITKEY::Normal, &EDITKEYRUN::Normal},
    {EDITKEY::Date, &EDITKEYRUN::Date},
    {EDITKEY::Backspace, &EDITKEYRUN::Backspace},
    {EDITKEY::Delete, &EDITKEYRUN::Delete},
    {EDITKEY::RepeatFind, &EDITKEYRUN::RepeatFind},
    {EDITKEY::Cut, &EDITKEYRUN::Cut},
    {EDITKEY::Copy, &EDITKEYRUN::Copy},
    {EDITKEY::Paste, &EDITKEYRUN::Paste},
    {EDITKEY::PasteAtClick, &EDITKEYRUN::PasteAtClick},
    {EDITKEY::Undo, &EDITKEYRUN::Undo},
    {EDITKEY::Find, &EDITKEYRUN::FindText},
    {EDITKEY::CutAfterCaret, &EDITKEYRUN::CutAfterCaret},
    {EDITKEY::InsertLine, &EDITKEYRUN::InsertLine},
    {EDITKEY::DeleteCell, &EDITKEYRUN::DeleteCell},
    {EDITKEY::DeleteLine, &EDITKEYRUN::DeleteLine},
    {EDITKEY::EditMode, &EDITKEYRUN::EditMode},
    {EDITKEY::Ditto, &EDITKEYRUN::Ditto},
    {EDITKEY::None, &EDITKEYRUN::Type},
};

// A null result means the key has no action, which holds for Nothing and Ignored.
EDITKEYRUN::RUN EDITKEYRUN::Find(EDITKEY key) {
  for (const ENTRY& e : kTable)
    if (e.Key == key) return e.Run;
  return nullptr;
}

}  // namespace

// The key on the cell as the file has it, then whether the window lives.
int WSWDW::RunEditKey(EDITKEY key, int code) {
  // This must come before the run object is built, because its constructor reads the cell to work
  // out the guards.
  CommitPending();  // every editing key works on the cell as the file has it
  EDITKEYRUN run(*this, code);
  const EDITKEYRUN::RUN member = EDITKEYRUN::Find(key);
  assert(member || key == EDITKEY::Nothing || key == EDITKEY::Ignored);  // every other key has its member
  if (member) (run.*member)();
  // WindowAlive has to be asked first: Sheet is a member and can't be read once the window has
  // gone.
  return WindowAlive(this) && Sheet ? 1 : 0;
}

// Takes one character into the cell, after the checks for links, worked-out cells, column rules
// and the lock. Refused characters return before the backup and the undo step, so they leave no
// trace.
void WSWDW::TypeKey(int ch) {
  if (!Sheet || Sheet->CurrentRow < 1) return;
  WS& s = *Sheet;
  if (CurrentCellIsLink() || (ComputedPartner() && !selection.selecting)) return;
  const int c = s.CurrentColumn;
  unsigned char b = static_cast<unsigned char>(ch);
  // Just a to z are changed, so accented letters keep their case: "b" is 0x62 - 0x61 + 0x41 =
  // 0x42, "B".
  if (c >= 1 && c <= s.Parms.Columns() && s.Parms.upperCase[c] == 1 && b >= 'a' && b <= 'z') b = b - 'a' + 'A';
  if (b == ' ' && !(c >= 1 && c <= s.Parms.Columns() && s.Parms.allowSpaces[c])) return;
  // Typed characters are the printable ones and the letters above 127
  // ("£", accented letters); control bytes and program codes never are.
  if (b < 32 || b == 127) return;
  if (s.ReadOnly) return;
  s.TimedBackup();
  if (!selection.selecting) {
    PushUndo(7);
  } else {
    // Typing over a selection goes to its top left cell, removes the block under one undo step and
    // puts the caret at the start, so the character begins the new text there. The undo step must
    // come before the deletion.
    GoToCell(selection.minRow, selection.minColumn);
    PushUndo(3);
    s.DeleteBlock();
    LoadEditBuffer();
    Caret = 1;
    TypingCoalesced = 0;
  }
  TypeChar(b);
}

// A key passes through in stages: function-key macros, the buttons of a bill rate workup, the move
// table, then the editing keys. What is left on a living window gets the selection rule and the
// redrawing at the end. A macro replay comes back into this method once for each byte.
void WSWDW::OnChar(const plat::Msg& msg, int code) {
  if (!Sheet) return;
  WS& s = *Sheet;
  // Open child sheets lock this one for the length of the key. The sheet's own setting is kept
  // here and put back at the end, and also before a macro or button takes over.
  const int lockKept = s.ReadOnly;
  if (s.HasOpenChildren()) s.ReadOnly = 1;
  // Characters the frame typed are never command codes, whatever their byte.
  const int typed = msg.message != 0 && plat::IsTypedChar(msg.lParam) && code >= 0x80;
  if (msg.message != 0) lastMessage = msg;
  // The anchor has to be set before the move, while the current cell is still the one the
  // selection grows from.
  if (plat::IsShiftDown() && selection.endColumn == 0 && !selection.selecting)
    StartSelection(s.CurrentColumn, s.CurrentRow);
  FormulaColumn = s.CurrentColumn;
  if (!typed && code >= 0xc0 && code <= 0xf7) {
    StartSelection(s.CurrentColumn, s.CurrentRow);
    const int n = code - 0xc0;
    const std::string macro = FrameServices().FunctionKeyMacro(n);
    if (FrameServices().MacroRecordKey() == -1 && !macro.empty() && !Replaying) {
      // Replayed keys enter this method again and keep the lock they find, so the sheet's own
      // setting must be back in place first. It is raised again afterwards if child sheets are
      // open.
      s.ReadOnly = lockKept;
      ReplayMacro(n);
      // A replayed key may have closed this window, or its sheet.
      if (!WindowAlive(this) || !Sheet || Sheet->Window != this) return;
      if (Sheet->HasOpenChildren()) Sheet->ReadOnly = 1;
    }
    // What remains of a function key is 0, which does nothing, except for 0xca without a macro,
    // which goes on as Ditto.
    code = code == 0xca && macro.empty() ? 0xca : 0;
  }
  if (!typed && s.Kind == WSK_BQRATE && code >= 0x9c && code <= 0x9f) {
    static const int buttons[4] = {0x8c, 0x8d, 0xa5, 0xa6};
    s.ReadOnly = lockKept;
    // The code picks one of four button numbers by its distance from 0x9c, so 0x9e gives 0xa5.
    OnButton(buttons[code - 0x9c]);
    return;
  }

  MOVEKEYACTION a = typed ? MOVEKEYACTION{} : MoveKeyFor(code, Preferences().enterMovesDown);
  if (a.move == MOVEKEY::FirstShown && plat::IsShiftDown()) a.rule = SHIFTRULE::LeftRule;
  // The cursor is taken off while its old position is still known; it is drawn again at the end.
  // Closing needs neither.
  if (a.move != MOVEKEY::Close) EraseCursor();
  switch (a.move) {
    case MOVEKEY::None: break;
    case MOVEKEY::Close: Close(); return;  // the window is gone
    case MOVEKEY::Enter:
      ClearCellSelection();
      CommitEdit();
      EnterKey();
      break;
    case MOVEKEY::LineUp: CommitEdit(); LineUp(); break;
    case MOVEKEY::LineDown: CommitEdit(); LineDown(); break;
    case MOVEKEY::FirstRow:
    case MOVEKEY::LastRow:
      CommitEdit();
      GoToRow(a.move == MOVEKEY::FirstRow ? 1 : s.Rows);
      if (a.rule == SHIFTRULE::Line) selection.endRow = s.CurrentRow;
      Caret = 1;
      break;
    case MOVEKEY::FirstShown: CommitEdit(); GoToColumn(s.FirstColumn); break;
    case MOVEKEY::LastShown: CommitEdit(); GoToColumn(LastShownColumn); break;
    case MOVEKEY::Home: CommitEdit(); GoToCell(1, s.FirstColumn); break;
    case MOVEKEY::End: CommitEdit(); GoToCell(s.Rows, LastShownColumn); break;
    case MOVEKEY::Left:
      if (a.rule == SHIFTRULE::LeftRule) Caret = 1;
      CursorLeft();
      break;
    case MOVEKEY::Right: CursorRight(); break;
    case MOVEKEY::PageUp: CommitEdit(); PageUp(); break;
    case MOVEKEY::PageDown: CommitEdit(); PageDown(); break;
    case MOVEKEY::SelectAll: CommitEdit(); SelectAll(); break;
    case MOVEKEY::Tab:
      ClearCellSelection();
      CommitEdit();
      if (s.CurrentColumn < LastColumn()) {
        // In these two kinds of sheet, Tab from a filled RC cell skips ahead to the column before
        // QTY: with QTY at 6 it lands on 5. Otherwise it goes one column right, and in the last
        // column it stays.
        if ((s.Kind == WSK_RATE || s.Kind == WSK_BQRATE) && s.RC && s.CurrentColumn == s.RC && s.QTY &&
            s.CellPtr(s.RC)[0])
          GoToColumn(s.QTY - 1);
        else
          GoToColumn(s.CurrentColumn + 1);
      }
      LoadEditBuffer();
      break;
    case MOVEKEY::BackTab:
      ClearCellSelection();
      CommitEdit();
      Caret = 1;
      CursorLeft();
      break;
    case MOVEKEY::CaretHome: CommitEdit(); Caret = 1; break;
    case MOVEKEY::CaretEnd:
      CommitEdit();
      // The buffer is brought up to date before its length is taken for the caret.
      SyncEditBuffer();
      Caret = static_cast<int>(std::strlen(editBuffer)) + 1;
      break;
    case MOVEKEY::DoubleClick: CommitEdit(); OnDoubleClick(); break;
  }
  if (a.move == MOVEKEY::None) {
    // A typed character goes in as None, the typing command, even when its byte equals a command
    // code.
    EDITKEY e = typed ? EDITKEY::None : EditKeyFor(code);
    if (!RunEditKey(e, code)) return;  // the window is gone
  }
  if (!WindowAlive(this) || !Sheet || Sheet->Window != this) return;  // a double click may end the edit
  if (a.move != MOVEKEY::None) ApplyShiftRule(a.rule, a.move);
  // After every key: thumbs, cursor, strip, a workup's heading, the lock
  // and the typing attributes at the caret.
  UpdateScrollBars(s.CurrentRow, s.CurrentColumn);
  DrawCursor();
  UpdateStatusStrip();
  if (s.Parent && s.Kind != WSK_BQRATE) DrawUnitHeading();
  s.ReadOnly = lockKept;
  Underline = Bold = Italic = 0;
  TypingColumn = 0;
  // Looks back from the character left of the caret for the nearest attribute byte, 1 to 8. Caret
  // 4 starts at index 2, and a caret beyond the text starts at its last character. At caret 1 the
  // loop does not run, so the attributes reset above stay off.
  for (int p = std::min(Caret - 2, static_cast<int>(std::strlen(editBuffer)) - 1); p >= 0; --p) {
    const unsigned char b = static_cast<unsigned char>(editBuffer[p]);
    if (b >= 1 && b <= 8) {
      SetTypingAttribute(b);
      break;
    }
  }
  // This comes after the lock is put back, because UpdateAcceptedRate returns at once on a sheet
  // that is read-only.
  if (s.Kind == WSK_VETTING) UpdateAcceptedRate();
}
