// WSWDW, the worksheet window: a WDW whose text grid is a window onto one
// worksheet (WS): a heading row of column names under the button bar, the
// sheet's lines from a first shown row, a totals line along the bottom and,
// on some kinds, a column-formula box. The sheet holds the only copy of the
// data; the window shares the sheet's view fields (current and shown rows
// and columns) and keeps its own layout of the shown columns.
//
// The engine reaches the window through WSWINDOW (worksheet/ws_services.h);
// the window reaches its project through WINDOWPROJECT (window_project.h).
//
// Where the members live:
//   wswdw.cpp           attaching, activation, layout, closing, WSWINDOW
//   wswdw_paint.cpp     the grid, cells, cursor and caret, headings, totals
//   wswdw_moves.cpp     scroll bars and wheel, cursor moves, go to, selection
//   wswdw_mouse.cpp     clicks, drags, double clicks and cell links
//   wswdw_headings.cpp  workup headings and the item-workup view
//   wswdw_freeze.cpp    frozen columns, formula box, status strip, section totals
//   wswdw_keys.cpp      the key handler (the key table as pure functions)
//   wswdw_typing.cpp    typing, Delete, Backspace, the edit mode, attributes
//   wswdw_undo.cpp      the undo ring
//   wswdw_layout.cpp    the column layout and subtotal rules as pure functions
//   wsmenu.cpp          the menu commands and their preparation
//   button_bar.cpp      the button bar and the button commands
//   pickers.cpp         resource searches (the picker classes: pickers.h)
//   find_replace.cpp    find and replace
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/menu.h"
#include "ui/wdw.h"
#include "worksheet/clip_services.h"
#include "worksheet/parms.h"
#include "worksheet/workup.h"
#include "worksheet/workup_services.h"
#include "worksheet/ws_services.h"

class WS;
class WSPROJECT;
class WSWDW;

// ---- pure rules (wswdw_layout.cpp) ---------------------------------------------

// The shown columns of a sheet: the sheet's parameters with the hidden
// columns taken out. map[k] is the sheet column at visible index k and x[k]
// its start in characters (x[1] = 1, x[k + 1] = x[k] + width of k); both are
// sized to the visible count + 2, so no column count can overrun them.
struct COLUMNLAYOUT {
  PARMS visible;          // per-column arrays indexed by visible index
  std::vector<int> map;   // [0] unused
  std::vector<int> x;     // [0] unused
  int count = 0;          // visible columns
};
// viewHidden[c] hides column c in this view only (frozen columns); it may be
// shorter than the column count.
void BuildColumnLayout(const PARMS& sheet, const std::vector<uint8_t>& viewHidden, COLUMNLAYOUT& out);

// The last column shown from the visible index `first` in a grid `gridColumns`
// characters wide: a column is shown while (x - x0) + wholeOnly x width + 1 <
// gridColumns; the first is always shown. Returns a visible index.
int LastShownIndex(const COLUMNLAYOUT& layout, int first, int gridColumns, int wholeOnly);

// What a subtotal line shows: units[r - 1] is row r's UNIT text and values
// row r's value of the column, for the rows before the line; the line's own
// unit selects the sum ("*": since the last "**" or "#*", "#": since the
// last "#*"). Other subtotal lines are not added.
double SubtotalOf(const std::vector<std::string>& units, const std::vector<double>& values, char ownUnit);

// The caret a click puts into a text: the least k (0 <= k <= length + 1)
// whose first k characters are wider than offset pixels, or 0 when the
// click is right of the text (the caret stays). widths[i] is the width of
// the first i characters.
int CaretForOffset(const std::vector<int>& widths, int offset);

// ---- the move keys (wswdw_keys.cpp) ---------------------------------------------

enum class MOVEKEY {
  None,         // not a move key (typing and editing keys)
  Close,        // Esc, Ctrl+W, Alt+F4, Ctrl+PgUp
  Enter,
  LineUp,
  LineDown,
  FirstRow,     // Ctrl+Up
  LastRow,      // Ctrl+Down
  FirstShown,   // Ctrl+Left
  LastShown,    // Ctrl+Right
  Home,         // Ctrl+Home: row 1, first shown column
  End,          // Ctrl+End: last row, last shown column
  Left,
  Right,
  PageUp,
  PageDown,
  SelectAll,    // Ctrl+A
  Tab,
  BackTab,      // Shift+Tab
  CaretHome,    // Home
  CaretEnd,     // End
  DoubleClick,  // Ctrl+PgDn
};
enum class SHIFTRULE { Clear, Line, Page, LeftRule, RightRule, Keep };
struct MOVEKEYACTION {
  MOVEKEY move = MOVEKEY::None;
  SHIFTRULE rule = SHIFTRULE::Keep;
};
// The move of a program key code; `enterMovesDown` is the preferences' Enter
// switch.
MOVEKEYACTION MoveKeyFor(int code, int enterMovesDown);

// The editing keys of the key handler (the codes MoveKeyFor does not name).
enum class EDITKEY {
  None,          // typing: every code the table does not name
  Nothing,       // 0 and the backquote
  Bold, Italic, Underline, Normal,  // Ctrl+B, Ctrl+I, Ctrl+U, Ctrl+N
  Date,          // Ctrl+D
  Backspace,
  Delete,        // Del and Ctrl+Backspace
  RepeatFind,    // Ctrl+G
  Cut, Copy, Paste, Undo, Find,
  PasteAtClick,  // Ctrl+click
  CutAfterCaret, // Shift+Ctrl+Del
  InsertLine,    // Ctrl+Ins
  DeleteCell,    // Shift+Del
  DeleteLine,    // Ctrl+Del
  EditMode,      // Ins
  Ditto,         // F11 without a macro
  Ignored,       // codes the translation makes that nothing handles
};
EDITKEY EditKeyFor(int code);

// Typing rules as pure functions. The text a character makes in a cell
// text by the edit mode (0 insert, 1 overtype, 2 replace) at a 1-based
// caret; the caret after it is caret + 1.
std::string TypeIntoText(const std::string& text, int caret, char c, int editMode);
// Where a wrapped text is cut: at the last blank at or before position
// min(width - 1, length - 1); false (nothing carried) when there is none.
bool SplitForWordWrapText(std::string& text, std::string& rest, int width);
// The next edit mode of the Ins key: 0 -> 1, anything else -> 0; a
// reference sheet's differing mode is taken instead.
int NextEditMode(int mode, int referenceMode, int hasReference);
// Whether a comma typed into a column of this formatAs is a thousands
// separator to leave out: number, rate and cost columns (1, 2, 3 and above
// 4) while the cell holds only a figure being typed. The sheet reads a
// figure up to its first comma, so "1,250.50" would count as 1.
bool DropsTypedComma(int formatAs, const std::string& text);
// Whether a figure typed into a column of this formatAs passes the largest
// number the sheets count with (99999999999): totals and every sum of the
// program cannot take it, so the key that makes it is refused.
bool TypedFigureTooLarge(int formatAs, const std::string& text);
// The menu name of an undo step's kind.
const char* UndoKindName(int kind);
// The undo ring's capacity from the undo-levels setting (1 to 15, 10 when
// it has none).
int UndoCapacityFor(int levels);
// The accepted rate's text in a column of width characters: "%f" when it
// fits, else with fewer decimals, else "OVF"; empty for 0.
std::string AcceptedRateText(double rate, int width);

// ---- the window's menu -----------------------------------------------------------

// The worksheet window's command handler (wsmenu.cpp): the commands of
// "WorksheetMenu" and "PopupMenu" and the Window menu.
class WSMENU : public MENU {
 public:
  WSMENU(const char* name, WSWDW* window);
  void DoCommand(int menu, int item) override;
  void DoWindowMenu(int item) override;
  WSWDW* Window;
  // The windows of the Window menu's list, item 5 onward.
  static constexpr int kWindowListSize = 20;
  WDW* WindowList[kWindowListSize] = {};
};

// The display settings' default placement of a sheet kind (Set Default
// Window Size), -1 for kinds that have none.
int DefaultPlacementOfKind(int kind);

// What an item of the Edit groups does: the menu bar's (158) or the second
// group's (153), with Ctrl held as the item was chosen (the second group
// never uses the clipboard). kNone for every item that does nothing.
enum class WSACTION {
  kNone,
  kUndo,
  kCut,
  kCopy,
  kCopyToClipboard,
  kPaste,
  kPasteFromClipboard,
  kClear,
  kSelectAll,
  kReplaceCells,        // the menu bar's: the window asks what to put where
  kReplaceRangedCells,  // the second group's: the selection, one text
  kInsertLine,
  kRemoveLine,
  kDeleteCell,
  kClearCell,
  kExportBlock,
  kImportFile,
  kLinkSchedule,  // the second group's Insert Schedule
  kUnderline,
  kBold,
  kItalic,
  kNormal,
  kFind,
  kRepeatFind,
  kProjectVariables,
};
WSACTION WsActionFor(int group, int item, int ctrlHeld);

// Whether a worksheet-menu command has a handler in this window's build;
// the preparation greys the rest so that no item does nothing silently.
int WorksheetCommandBuilt(int menu, int item);

// ---- the window -------------------------------------------------------------------

// Colours the window draws with besides its own pair, from the display
// settings (see ResolveDrawColours).
struct WSCOLOURS {
  COLOURPAIR selection, link, match, caret;
  COLOUR heading, totals, workup;
};

class WSWDW : public WDW, public WSWINDOW {
 public:
  static constexpr int kScrollBar = 15;
  static constexpr int kFormulaButton = 179;

  WSWDW();
  ~WSWDW() override;

  // ---- attaching and layout (wswdw.cpp) ----
  void AttachWorksheet(WINDOWDEF* def, WS* sheet);
  void ComputeWindowRect();
  void ResizeToWorksheet();
  void ComputeVisibleRange();
  int VisibleIndexOfColumn(int column) const;
  int VisibleCount() const { return Layout.count; }
  int LastColumn() const;  // the sheet's last column (count - 1)
  int ColumnHidden(int column) const;  // in the sheet or in this view
  void ClearToEndOfLine();
  void ClearToEndOfPage();
  void Activate() override;
  void Destroy() override;
  int GetCurrentRow() override;
  void Close() override;
  void PaintBody() override;
  void PaintButtonBar() override;
  void LoadEditBuffer() override;
  void CommitEdit() override;
  void TraceLine(const std::string& text, int newLine) override;

  // ---- painting (wswdw_paint.cpp) ----
  void DrawLine(int row);
  void DrawCell(int row, int column, int caret) override;
  void DrawCellText(const char* text, int row, int column);
  void DrawCursor() override;
  void EraseCursor() override;
  void DrawHeadingFrame();
  void DrawLineFrame();
  void RefreshTotals() override;
  void DrawColumnTotal(int column) override;
  void DrawTotalCell(int column, double value);
  void HighlightMatch();
  int LineAreaBottom() const;  // client pixels: the top of the totals strip
  int CellLeft(int visibleIndex) const;  // in characters from the grid's left
  // Pixels a cell text takes in the window's font, markers switching the
  // attributes; the drawing position and target are left as they were.
  int CellTextWidth(const std::string& text);

  // ---- scrolling and moves (wswdw_moves.cpp) ----
  void OnScroll(const plat::Msg& msg, int code) override;
  void ScrollLeftOneColumn();
  void ScrollRightOneColumn();
  void CursorRight();
  void CursorLeft();
  void LineDown();
  void LineUp();
  // Under a column filter the cursor keeps to the lines that match: the
  // matching row at or after `row`, else the last one before it (`row` when
  // none matches); a step to the next (d = 1) or previous (-1) matching
  // row, 0 and the cursor back where it was when there is none; and the
  // cursor's row brought into view.
  int MatchingRowNear(int row);
  int StepToMatchingRow(int d);
  void ShowCursorRow();
  // Whether a row of the sheet is drawn with its cells (not hidden by the
  // column filter); the sheet's current row is kept.
  int RowShown(int row);
  // The shown row in view nearest to `row`, at or after it first; 0 when
  // the view holds none.
  int ShownRowInView(int row);
  void PageUp();
  void PageDown();
  void EnterKey() override;
  void ViewLineUp();
  void ViewLineDown();
  void ScrollRows(int first, int last, int direction);
  void ScrollLinesUp();
  void ScrollLinesDown();
  void ScrollClientArea(const plat::Rect& rect, int dx, int dy);
  void UpdateScrollBars(int row, int column);
  void InsertLineAtCursor();
  void DeleteLineAtCursor();
  void SelectAll();
  void StartSelection(int column, int row);
  void ExtendSelection(int column, int row);
  void ClearCellSelection() override;
  void OnShiftDown() override;
  void OnShiftUp() override {}
  void GoToColumn(int column);
  void GoToRow(int row);
  void GoToCell(int row, int column);
  void ScrollToRow(int row) override;
  void SetFirstShownColumn(int column);
  void SetTypingAttribute(int marker);

  // ---- keys (wswdw_keys.cpp) ----
  void OnChar(const plat::Msg& msg, int code) override;
  void ApplyShiftRule(SHIFTRULE rule, MOVEKEY move);
  // The editing half of the key table; 0 when the key closed the window.
  int RunEditKey(EDITKEY key, int code);
  int ComputedPartner();       // the current cell is worked out from a workup link
  int CurrentCellIsLink();
  void ReplayMacro(int index);
  void Ditto();
  void UpdateAcceptedRate();

  // ---- typing (wswdw_typing.cpp) ----
  void TypeChar(int ch) override;
  void SyncEditBuffer();
  void TypeKey(int ch);        // typing through the key rules (refusals, undo)
  int SplitForWordWrap(std::string& text, std::string& rest);
  void DeleteKey() override;
  void Backspace();
  void CutAfterCaret();
  void ToggleEditMode();
  void ApplyAttribute(int attribute);
  void WordWrap();
  int ImmediateWrite = 1;      // every typed character is written through the sheet
  // Above 0 while a typed entry's own row is recalculated, or an undo step
  // is put back. The program's yield lets no message through then: the
  // work's yield would take the next key the user has already typed (the
  // next Ctrl+Z) and drop it.
  static int TypedEntryDepth;
  struct TYPEDENTRY {
    TYPEDENTRY() { ++TypedEntryDepth; }
    ~TYPEDENTRY() { --TypedEntryDepth; }
    TYPEDENTRY(const TYPEDENTRY&) = delete;
    TYPEDENTRY& operator=(const TYPEDENTRY&) = delete;
  };
  // With ImmediateWrite off: typed text waits in the sheet's record buffer
  // until the cursor leaves the cell; the field as it was is kept so the
  // commit can enter the text as one change (totals, links, recalculation).
  void CommitPending();
  void HoldInRecordBuffer(int row, int column);
  int AddResourceCode();
  int EditPending = 0, PendingRow = 0, PendingColumn = 0;
  std::string PendingField;

  // ---- undo (wswdw_undo.cpp) ----
  int PushUndo(int kind);  // 1 when a new step was recorded
  void SaveBlockForUndo(int firstColumn, int lastColumn, int firstRow, int lastRow);
  void Undo();
  void SetUndoLines(int lines);
  void DropNewestUndo();  // a step whose change did not happen
  // A typed key about to wrap changes other rows too: the typing step keeps
  // the file as it stands, so that its undo gives all of them back.
  void KeepFileForTypingUndo();
  int UndoCount() const { return undoTop + 1; }
  const UNDOENTRY* NewestUndo() const { return undoTop >= 0 ? &undoRing[undoTop] : nullptr; }
  std::string UndoMenuText() const;
  // The Edit menu's Undo item (158, 1) named and greyed for the ring.
  void PrepareUndoItem(MENU* menu);

  // ---- mouse (wswdw_mouse.cpp) ----
  void MouseToGridCell(int* column, int* line);
  // The same for a point of the client area; `character` gets the text
  // column (1 at the left edge) the point is over.
  void PointToGridCell(plat::Point client, int* column, int* line, int* character = nullptr);
  int PreviewClick() override;
  void OnMouseDown(const plat::Msg& msg, int x, int y) override;
  void OnDoubleClick() override;
  void OpenScheduleFromCell(const char* linkText);
  void NotifyAttached() override;

  // ---- workup headings (wswdw_headings.cpp) ----
  void DrawUnitHeading();
  void DrawValueHeading();
  void DrawParentItemList();
  void DrawItemRateAndCost() override;
  void ToggleViewMode();
  int HeadingRowTop(int n) const;  // heading row 1 or 2

  // ---- frozen columns, formula box, strip, section totals (wswdw_freeze.cpp) ----
  void ToggleFreezeColumns();
  void ShowColumnFormula();
  void UpdateStatusStrip() override;
  // The window whose row the strip's number box shows; its end empties
  // the box (another window shows its own when it is activated).
  static WSWDW* StripOwner;
  void SelectRowAndSectionTotals(int select);

  // ---- menus (wsmenu.cpp) and the button bar (button_bar.cpp) ----
  void PrepareMenu(MENU* menu) override;
  void FillWindowMenu(WSMENU& menu);
  void OnButton(int code) override;
  // The tag buttons of a vetting sheet, whose shade follows the selection;
  // called when the selection changes, nothing in other windows.
  virtual void CreateTagButtons() {}
  void ToggleLock();
  void DrawButtonBar();
  void CreateViewModeButton();
  int FindButtonIndex(int id) const;
  // Resource searches (pickers.cpp): the library chosen by job code, and
  // the resource picker opened for this window with a search text.
  void ChooseResourceLibrary(const char* jobCode);
  void SelectResourceForCell(const char* text);
  void DrawResourceButtons(int localX, int externalX, int libraryY, int libraryHeight);
  void EditColumnFormula();      // button 179
  void ChooseExternalLibrary();  // button 168
  void ChooseSection();          // button 199
  void StepSection(int direction);  // buttons 200 and 201
  void OpenSectionFromHere(int section);
  void StepBillItem(int direction);  // buttons 165 and 166

  // ---- find and replace (find_replace.cpp) ----
  void Find(const char* text);
  void RepeatFind();
  int FindNext(int direction);
  int ReplaceCurrentMatch();
  int ReplaceAll();
  void ReplaceCellsWith();
  int HitWindowValid() const;  // the last hit is this window's own

  // ---- the engine's side (WSWINDOW) ----
  int Selection(int& firstColumn, int& lastColumn, int& firstRow, int& lastRow) override;
  void ClearRecalcMarker() override { FormulaColumn = 0; }
  int LastKeyColumn() override { return FormulaColumn; }
  void DefaultRect(int& left, int& top, int& right, int& bottom) override;
  void GetScreenRect(int& left, int& top, int& right, int& bottom) override;
  void SetScreenRect(int left, int top, int right, int bottom) override;
  int FindMatchCase() override;
  void NoteFind(int row, int column, int offset) override;
  void SetFindRows(int first, int last) override;
  void ComputeDefaultPlacement() override { ComputeWindowRect(); }
  void SetLineMargin(int value) override { FormulaBoxX = value; }
  void AllowPopupMenu(int allow) override { popupMenuAllowed = allow; }
  int FrozenColumns() override { return FrozenFrom; }
  void HideColumns(int last) override;
  void Show() override;
  void Hide() override;
  int IsVisible() override { return hidden ? 0 : 1; }
  void ResizeToSheet() override { ResizeToWorksheet(); }
  void SetTitle(const char* title) override { WDW::SetTitle(title); }

  // ---- fields ----
  WS* Sheet = nullptr;
  WSPROJECT* Project = nullptr;
  std::unique_ptr<WSMENU> Menu;
  int Rect[4] = {0, 0, 0, 0};  // wanted window rectangle: left, top, right, bottom
  int Caret = 0;
  int TypingColumn = 0;
  int TypingCoalesced = 0;
  int Underline = 0, Bold = 0, Italic = 0;
  int16_t WholeColumnsOnly = 1;
  int FrozenFrom = 0, FrozenTo = 0;
  int LastShownColumn = 1;
  int ResourceLibrary = 176;
  char ExternalLibraryName[60] = {};
  char ResourceSearchText[52] = {};
  COLUMNLAYOUT Layout;           // VisibleParms and ColumnMap
  PARMS SavedParms;
  std::vector<uint8_t> ViewHidden;  // columns this view hides (frozen columns)
  int FormulaBoxX = 0;
  COLOURPAIR OwnColours;
  plat::FontRecord OwnFont;
  WSCOLOURS Draw;
  // The sheet's colours and font (else the display defaults' of slot) and
  // its column layout, for a window being attached to it.
  void TakeSheetLook(WS* ws, int slot);
  int ListFirst = 1, ListLast = 0;  // the parent's rows in a bill-item workup's item list
  int MatchColumn = 0, MatchOffset = 0;  // the last search hit in this window
  int Painting = 0;  // inside PaintBody: cursor moves draw nothing of their own
  int FormulaColumn = 0;  // the sheet's current column when the last key came
  int EngineUndoHeld = 0;  // the window records the step itself
  int OwnHit = 0;  // the search settings' hit is this window's last successful find
};

// Whether a window still exists (a key replayed from a macro may close it).
void NoteWindowLife(const WSWDW* window, int alive);
int WindowAlive(const WSWDW* window);

// The engine's wait state for the length of a scope.
struct WAITSTATE {
  WAITSTATE() { Services().BeginWait(); }
  ~WAITSTATE() { Services().EndWait(); }
  WAITSTATE(const WAITSTATE&) = delete;
  WAITSTATE& operator=(const WAITSTATE&) = delete;
};

// The clip operations' calls into the window that shows the sheet: its
// selection, its undo steps, its repaint and its pending edit. The
// application derives its clip services from this.
class WINDOWCLIPSERVICES : public CLIPSERVICES {
 public:
  void SelectCells(WSWINDOW* window, int c1, int c2, int r1, int r2) override;
  void RecordUndo(WSWINDOW* window, int kind) override;
  void SetUndoRows(WSWINDOW* window, int rows) override;
  void RepaintBody(WSWINDOW* window) override;
  void CommitPendingEdit(WSWINDOW* window) override;
};

// The colours of the display settings the window draws with.
WSCOLOURS ResolveDrawColours(const COLOURPAIR& window);

// A worksheet window for a sheet, attached, with the title and menu given
// (what the application's services hand the engine); null when the window
// cannot be made.
WSWDW* CreateWorksheetWindow(WS& sheet, const char* title, const char* menu);
void DestroyWorksheetWindow(WSWINDOW* window);

// The window side of opening a sheet's children: an opened child shown in
// its own worksheet window (help context, display slot or -1), and an open
// child's window brought forward. WINDOWKINDSERVICES gives the engine's
// sheet kinds these; the project layer derives its services from it.
int ShowChildWindow(WS& child, int helpContext, int displaySlot);
void ActivateChildWindow(WS& child);

// A column whose formula begins with "@RC" (any case) holds resource codes.
bool IsResourceCodeColumn(const char* formula);
class WINDOWKINDSERVICES : public KINDSERVICES {
 public:
  int ShowChild(WS& child, int helpContext, int displaySlot) override {
    return ShowChildWindow(child, helpContext, displaySlot);
  }
  void ActivateChild(WS& child) override { ActivateChildWindow(child); }
};

// What the sheet kinds ask of the display: the default window placements of
// the display settings, and the screen line under a row of a sheet shown in
// a worksheet window (a workup opens there, under the line it works up).
class WINDOWKINDDISPLAY : public KINDDISPLAY {
 public:
  void Placement(int n, int16_t out[5]) override;
  int ScreenLineOfRow(WS& sheet, int row) override;
};
