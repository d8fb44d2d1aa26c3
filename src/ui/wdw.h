// WDW, the base class of every window of the program, and WINDOWDEF, the
// record a window is created from. A WDW owns one platform window with its
// own drawing context, lays a text grid of columns and rows over its client
// area, keeps 30 hot spots and 30 buttons, an optional menu and, for a
// worksheet window, the undo ring. The window procedure finds the object in
// the table of windows and calls its virtual operations, whose order below
// is the program's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/colour.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/types.h"

namespace plat {
class Dc;
class Menu;
}  // namespace plat

class MENU;
class DLG;
class PROJECT;
class WS;

// Creation record of a window; filled with defaults by InitWindowDef.
struct WINDOWDEF {
  uint16_t kind = 4;
  int16_t firstValue = 0;
  int16_t secondValue = 4;
  int16_t columns = 80;
  int16_t rows = 24;
  int16_t spare1 = 0, spare2 = 0;
  int16_t noMenu = 0;
  int16_t vScroll = 0;
  int16_t hScroll = 0;
  const char* menuName = nullptr;
  char title[100] = {};
  plat::Hwnd parent = 0;
  int32_t callerValue = 0;
};

WINDOWDEF* InitWindowDef(WINDOWDEF* def);
// The platform style and whether the main window owns a window of a kind.
uint32_t WindowStyleForKind(int kind, int vScroll, int hScroll);
bool KindIsOwnedByMain(int kind);

// The worksheet window's rectangular cell selection, eleven words: the
// rectangle (always derived from the anchor and end by Normalise), where it
// was anchored and where its free corner is, the sheet's current cell when
// it was anchored, and the selecting flag (1 while a selection exists; an
// anchored selection that was never extended covers nothing).
struct SELECTION {
  int32_t minColumn = 0, maxColumn = 0, minRow = 0, maxRow = 0;
  int32_t anchorColumn = 0, endColumn = 0, anchorRow = 0, endRow = 0;
  int32_t cursorColumn = 0, cursorRow = 0;
  int32_t selecting = 0;

  void Assign(const SELECTION& other) { *this = other; }
  void Normalise() {
    minColumn = anchorColumn < endColumn ? anchorColumn : endColumn;
    maxColumn = anchorColumn < endColumn ? endColumn : anchorColumn;
    minRow = anchorRow < endRow ? anchorRow : endRow;
    maxRow = anchorRow < endRow ? endRow : anchorRow;
  }
  bool Contains(int column, int row) const {
    return selecting && column >= minColumn && column <= maxColumn && row >= minRow && row <= maxRow;
  }
};

// One step of a worksheet window's undo ring. The worksheet window fills the
// fields; the base class only deletes the step's temporary file.
struct UNDOENTRY {
  int32_t WholeRows = 0;   // the clip file's whole-rows flag when recorded
  SELECTION Selection;     // the window's selection when recorded
  int32_t Kind = 0;
  int32_t LineCount = 0;   // lines the step added
  int32_t Column = 0, Row = 0;  // where the cursor goes back to
  int32_t Loaded = 0;      // the edit buffer was reloaded while this was the newest step
  std::string Text;        // the old text of an edited cell, whole
  std::string Cells;       // the row's cell fields as they were, raw (bytes behind each text too)
  char TempFile[255] = {}; // empty when the step has no file

  void Assign(const UNDOENTRY& other) { *this = other; }
};


struct HOTSPOT {
  int32_t id = 0;  // 0 = free
  int32_t value = 0;
  plat::Rect rect;
  uint8_t unused[4] = {};
};

struct BUTTON {
  int32_t pressed = 0;
  int32_t id = 0;  // 0 after removal
  plat::Rect rect;
  char label[32] = {};
};

constexpr int kHotSpots = 30;
constexpr int kButtons = 30;

class WDW {
 public:
  WDW();
  WDW(const WDW&) = delete;
  WDW& operator=(const WDW&) = delete;
  virtual ~WDW();

  // ---- virtual operations, in the program's order -------------------------
  virtual void Activate();
  virtual void ReleaseShiftSelect();
  virtual void Register(plat::Hwnd handle, WDW* object);
  virtual void SetArrowCursor();
  virtual void CalcLayout();
  virtual void OnScroll(const plat::Msg& msg, int code);
  virtual void OnButton(int keyCode);
  virtual void ClearClient();
  virtual void ClearCells(int columns, int rows, int spare);
  virtual void OnMouseDown(const plat::Msg& msg, int x, int y);
  virtual int PreviewClick();
  virtual int GetCurrentRow();
  virtual void CursorOff();
  virtual void CursorOn();
  virtual void MoveTo(int column, int row);
  virtual void TypeChar(int ch);
  virtual void OnDoubleClick();
  virtual void PaintBackground();
  virtual void DrawBitmapButton(int bitmap, int value, int x, int y, int width, int height,
                                int pressFlag, const char* label);
  virtual void RedrawButtons();
  virtual void AfterRowsPainted();
  virtual void PaintTopStrip();
  virtual void PaintBody();
  virtual void Paint();
  virtual void PaintContents();
  virtual void PaintButtonBar();
  virtual int HitTest(int track);
  virtual int FindHotSpot(int id);
  virtual void FocusHotSpot(int id);
  virtual void GetButtonRect(int id, plat::Rect* out);
  virtual void MouseToCell(int* column, int* row);
  virtual void Hide();
  virtual void InvertBox(int left, int top, int right, int bottom);
  virtual void InvertRows(int firstRow, int lastRow);
  virtual void CellToScreen(int column, int row, int* x, int* y);
  virtual void OnChar(const plat::Msg& msg, int code);
  virtual void EraseCursor();
  virtual void DeleteKey();
  virtual void EnterKey();
  virtual void Spare1();
  virtual void BeginModal();
  virtual void FillScreen();
  virtual void OnMinimize();
  virtual void PrepareMenu(MENU* menu);
  virtual void CommitEdit();
  virtual void FillRect(const plat::Rect& rect, const COLOUR& colour);
  virtual void DrawTextBox(const char* text, const COLOUR& colour, int left, int top, int right,
                           int bottom, int alignment, int style);
  virtual void SwapColours();
  virtual int Create(WINDOWDEF* def);
  virtual void WriteRightAligned(const char* text, int column);
  virtual void OnShiftUp();
  virtual void OnShiftDown();
  virtual int AddHotSpot(int id, int value, int x, int y, int width, int height);
  virtual void RemoveHotSpot(int id);
  virtual void Unregister(WDW* object);
  virtual int IsSelecting();
  virtual int AddButtonLabel(const plat::Rect& rect, int id);
  virtual void LoadEditBuffer();
  virtual void Show();
  virtual void NotifyAttached();
  virtual void PickCell(int column, int row);
  virtual void PickFromList(const plat::Rect& rect, const char* list, int itemWidth,
                            int* selection);
  virtual void SetupFont();
  virtual void SetBold(int on);
  virtual void SetUnderline(int on);
  virtual void SetItalic(int on);
  virtual void SetCellRect(int columns, int rows, int spare);
  virtual void SetTitle(const char* text);
  virtual void Restore();
  virtual void DrawCursor();
  virtual void UpdateStatusStrip();
  virtual void AttachMenu();
  virtual void SetPosition(int x, int y, int width, int height);
  virtual void RepaintContents();
  virtual void SetColours(COLOURPAIR* pair);
  virtual void Destroy();
  virtual void SetMenuName(const char* name);
  virtual int LoadMenu();
  virtual void ClearSelection();
  virtual void Spare2();
  virtual void DestroyNow();
  virtual void Spare3(int, int);
  virtual void Spare4();
  virtual void Spare5();
  virtual void Close();
  virtual void Spare6(int);
  virtual void InvalidateAll();
  virtual void Spare7(int);
  virtual void WriteText(const char* text);
  virtual void WriteCentred(const char* text);
  virtual void WriteNumberText(const char* text, int decimals);
  virtual void WriteNumber(int column, double value, int decimals, int width);
  virtual void MoveToColumn(int column);
  virtual void SetWaitCursor();

  // ---- non-virtual operations ---------------------------------------------
  void Disable();
  void Enable();
  void BringToTop();
  void MakeTopmost();
  void DrawButton(int id, int x, int y, int width, int height, const char* text,
                  const char* label, int pressed, const COLOUR& colour);
  void DrawTextButton(int id, int x, int y, int width, int height, const char* text,
                      const COLOUR& colour, const char* label);
  void CopyTextToClipboard(const char* text);
  // A copy the caller owns; null when the clipboard holds no text.
  std::unique_ptr<char[]> PasteTextFromClipboard();
  // The loaded menu bar, or null.
  plat::Menu* MenuBar() const { return menuHandle.get(); }

  // ---- fields --------------------------------------------------------------
  int32_t hidden = 0;
  int32_t minimised = 0;
  int32_t cursorOn = 1;
  int32_t popupMenuAllowed = 0;
  int32_t wsValue1 = 0;
  const char* menuName = nullptr;
  plat::Hwnd hwnd = 0;
  plat::Msg lastMessage;
  PROJECT* ownerProject = nullptr;
  MENU* menuObject = nullptr;
  COLOURPAIR* colours = nullptr;
  plat::FontRecord* font = nullptr;
  WDW* attachedWindow = nullptr;
  DLG* attachedDialog = nullptr;
  WS* sheet = nullptr;
  int32_t helpId = 0;
  int16_t nonClientWidth = 0;
  int16_t nonClientHeight = 0;
  int16_t repaintAll = 0;
  plat::Rect frame;
  int32_t reservedLines = 0;
  int32_t columns = 0;
  int32_t rows = 0;
  int32_t caretColumn = 0;
  int32_t lineHeight = 14;
  int32_t lineSpacing = 1;
  double charWidth = 8.0;
  SELECTION selection;
  HOTSPOT hotSpots[kHotSpots];
  BUTTON buttons[kButtons];
  WDW* savedLockWdw = nullptr;
  DLG* savedLockDlg = nullptr;
  uint16_t savedLockKind = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  int32_t textTop = 0;
  int32_t stripHeight = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t undoTop = -1;
  plat::Dc* dc = nullptr;
  uint32_t createdAt = 0;
  uint16_t undoCapacity = 0;
  UNDOENTRY* undoRing = nullptr;
  int32_t wsValue2 = 0;
  int32_t disableCount = 0;
  int32_t wsState[4] = {};
  uint16_t wsFlag = 1;
  uint16_t created = 0;
  char editBuffer[256] = {};
  plat::CursorShape cursor = plat::CursorShape::kArrow;
  int32_t drawingMode = 2;
  int32_t currentColumn = 0;
  int32_t currentRow = 0;
  int32_t lastRow = 0;
  int32_t menuOff = 0;
  int16_t wsValue3 = 0;
  uint8_t menuPrepared = 0;
  std::unique_ptr<plat::Menu> menuHandle;
  plat::Rect clipRect;
  plat::TextMetrics metrics;
  int32_t selectionAnchor[2] = {};
  int32_t buttonCount = 0;
  int32_t firstValue = 0;
  int32_t secondValue = 0;
};

// The undo-levels preference the undo ring is sized from (set by the
// application from the preferences file).
extern int UndoLevels;

// The colour every button face and text box uses, sampled once from the
// first bottom strip painted.
extern COLOUR StripColour;
extern int StripColourSampled;
