// WDW: creation, layout, registration, destruction and the default bodies
// of the window operations, including the text grid, text boxes, hot spots
// and buttons.
#include "ui/wdw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/paths.h"
#include "base/strings.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dc.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "ui/bitmaps.h"
#include "ui/dlg.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/picklist.h"
#include "ui/project_services.h"
#include "ui/wait.h"
#include "ui/window_table.h"

// Carries a window from creation to destruction and draws on it as a grid of text cells. Create
// resets the object's state, makes the platform window and enters it in the window table; Paint
// then selects the font, measures the grid and runs the virtual painting steps, which derived
// windows fill in. Columns and rows become pixels through charWidth, lineHeight and textTop, so
// the font must be set up before text is placed. Drawing works on the shared CurrentDC, which
// several methods save and put back. Hot spots are entered beside a button table that HitTest
// searches.
int UndoLevels = 10;
COLOUR StripColour{192, 192, 192};
int StripColourSampled = 0;

namespace {

// Shared by the whole program, so LoadEditBuffer runs on the first PaintContents of whichever
// window comes first and not once per window.
bool gEditBufferLoaded = false;

plat::FontRecord& FallbackFont() {
  static plat::FontRecord rec = plat::DefaultScreenFont();
  return rec;
}

COLOURPAIR& FallbackColours() {
  static COLOURPAIR pair{{255, 255, 255}, {0, 0, 0}};
  return pair;
}

}  // namespace

WINDOWDEF* InitWindowDef(WINDOWDEF* def) {
  *def = WINDOWDEF{};
  return def;
}

uint32_t WindowStyleForKind(int kind, int vScroll, int hScroll) {
  uint32_t style;
  switch (kind) {
    case 0: style = 0x82CA0000u; break;
    case 1:
    case 7: style = 0x00040000u; break;
    case 2: style = 0x80800000u; break;
    case 3:
    case 8: style = 0x02FF0000u; break;
    case 5: style = 0x00C80000u; break;
    case 6: style = 0x00FF0000u; break;
    default: style = 0x00CC0000u; break;
  }
  if (vScroll) style |= plat::kWsVScroll | plat::kWsThickFrame;
  if (hScroll) style |= plat::kWsHScroll | plat::kWsThickFrame;
  return style;
}

// Create gives the kinds left out here a different owner: kind 2 gets the parent named in its
// definition and kind 0 none.
bool KindIsOwnedByMain(int kind) { return kind != 0 && kind != 2; }

WDW::WDW() = default;

WDW::~WDW() {
  // Derived classes destroy their window; a window left over is taken out
  // of the table here so that no message finds a freed object.
  if (created) WDW::Destroy();
  // Create allocates the ring before it makes the window, so a Create that returned 0 can leave a
  // ring behind with created still 0 and Destroy not run. After a Destroy the pointer is null and
  // this does nothing.
  delete[] undoRing;
  undoRing = nullptr;
}

// ---- creation and layout -----------------------------------------------------

int WDW::Create(WINDOWDEF* def) {
  ForgetFontSelection();
  createdAt = plat::TickCount();

  plat::Hwnd owner = MainWindow && MainWindow != this ? MainWindow->hwnd : 0;
  attachedWindow = nullptr;
  attachedDialog = nullptr;

  savedLockWdw = nullptr;
  savedLockDlg = nullptr;
  savedLockKind = 0;
  editBuffer[0] = 0;
  drawingMode = 2;
  charWidth = 8.0;
  lineHeight = 14;
  lineSpacing = 1;
  undoTop = -1;
  selectionAnchor[0] = selectionAnchor[1] = 0;
  minimised = 0;
  menuHandle.reset();
  selection = SELECTION{};
  for (auto& h : hotSpots) h = HOTSPOT{};
  for (auto& b : buttons) b = BUTTON{};
  buttonCount = 0;
  nonClientWidth = nonClientHeight = 0;
  wsValue1 = wsValue2 = 0;
  wsValue3 = 0;
  menuName = def->menuName;
  menuOff = def->noMenu;
  lastRow = def->rows - 1;
  firstValue = def->firstValue - 1;
  secondValue = def->secondValue - 1;
  columns = def->columns;
  disableCount = 0;
  for (auto& w : wsState) w = 0;
  cursorOn = 1;
  currentColumn = currentRow = 0;
  // Colours or a font set before Create are kept. The fallbacks are needed because Paint
  // dereferences both pointers untested; they are shared records, so a change made through one
  // window shows in others that use them.
  if (!colours) colours = &FallbackColours();
  if (!font) font = &FallbackFont();

  char title[160];
  if (ownerProject)
    std::snprintf(title, sizeof title, "%s : %s", ProjectServices().JobCode(ownerProject).c_str(),
                  def->title);
  else
    CopyBounded(title, sizeof title, def->title);

  delete[] undoRing;
  // UndoLevels is read once here, so a later change reaches only windows created afterwards. Zero
  // or less gives no ring, and the null pointer is what Destroy tests.
  undoCapacity = static_cast<uint16_t>(UndoLevels > 0 ? UndoLevels : 0);
  undoRing = undoCapacity ? new UNDOENTRY[undoCapacity] : nullptr;

  plat::CreateParams cp;
  cp.className = kWindowClassName;
  cp.title = title;
  cp.style = WindowStyleForKind(def->kind, def->vScroll, def->hScroll);
  cp.classStyle = plat::kCsOwnDc | plat::kCsDblClks;
  cp.owner = KindIsOwnedByMain(def->kind) ? owner : (def->kind == 2 ? def->parent : 0);
  cp.rect = plat::Rect{0, 0, plat::ScreenWidth(), plat::ScreenHeight()};
  cp.proc = WndProc;
  // A full table would leave a window that no message reaches: refuse it.
  if (!WindowEntryAvailable()) {
    ShowErrorMessage(kWindowTableFullText);
    return 0;
  }
  hwnd = plat::CreateWindow(cp);
  if (!hwnd) return 0;

  // The class asks for an own device context, so this one is kept until Destroy and its settings
  // last. The alignment makes text start at the current position and move it along, which is why
  // the writing methods place text with MoveTo first.
  dc = plat::GetDc(hwnd);
  if (dc) {
    dc->SetTextAlign(plat::kTaUpdateCp);
    dc->SetBkMode(plat::kTransparent);
  }
  plat::EnableScrollBar(hwnd, plat::kSbBoth, plat::kEsbEnableBoth);
  if (owner)
    plat::SetWindowPos(hwnd, owner, 0, 0, 0, 0,
                       plat::kSwpNoMove | plat::kSwpNoSize | plat::kSwpNoActivate);

  hidden = 1;
  Register(hwnd, this);
  SetDrawTarget(hwnd);
  if (menuObject && menuObject->MenuBar()) AttachMenuBar(hwnd, menuObject->MenuBar());
  if (!hidden) plat::SetFocus(hwnd);

  menuPrepared = 0;
  nonClientWidth = def->vScroll;
  nonClientHeight = def->hScroll;
  repaintAll = 1;
  SetArrowCursor();
  created = 1;
  return 1;
}

void WDW::CalcLayout() {
  DRAWTARGET previous = CurrentDC;
  SetDrawTarget(hwnd);
  if (dc) {
    plat::TextMetrics tm = dc->GetTextMetrics();
    lineHeight = lineSpacing + tm.height + tm.externalLeading;
    charWidth = MeanCharWidth();
  }
  if (lineHeight <= 0) lineHeight = 1;
  if (charWidth <= 0) charWidth = 1.0;
  plat::Rect client = plat::GetClientRect(hwnd);
  plat::Rect window = plat::GetWindowRect(hwnd);
  frame = client;
  windowWidth = window.Width();
  windowHeight = window.Height();
  nonClientWidth = static_cast<int16_t>(windowWidth - client.Width());
  nonClientHeight = static_cast<int16_t>(windowHeight - client.Height());
  clientWidth = client.Width();
  clientHeight = client.Height();
  columns = static_cast<int32_t>(clientWidth / charWidth);
  // Divisions round down, and the strip at the bottom takes what the rows leave. With a client
  // height of 500, textTop 30, lines of 16 and one reserved line, 470 / 16 gives 29, less 1 is 28
  // rows; the strip is 500 - 448 - 30 = 22 pixels.
  rows = (clientHeight - textTop) / lineHeight - reservedLines;
  stripHeight = clientHeight - rows * lineHeight - textTop;
  CurrentDC = previous;
}

void WDW::SetPosition(int x, int y, int width, int height) {
  int lh = lineHeight > 0 ? lineHeight : 1;
  // The height is cut to whole lines: with lines of 16 and a nonClientHeight of 20, a height of
  // 505 gives 485 / 16 = 30 lines, so 480 + 20 = 500.
  int16_t cut = static_cast<int16_t>(((height - nonClientHeight) / lh) * lh + nonClientHeight);
  plat::Rect window = plat::GetWindowRect(hwnd);
  plat::Rect client = plat::GetClientRect(hwnd);
  int borderW = window.Width() - client.Width();
  int borderH = window.Height() - client.Height();
  int w = width + borderW;
  int h = cut + borderH;
  int sw = plat::ScreenWidth();
  int sh = plat::ScreenHeight();
  // The window is first moved back onto the screen and then cut to it: on a screen 1024 wide, x
  // 900 with width 300 becomes 724, while a width of 1200 starts at 0 and is cut to 1024.
  int nx = std::max(0, std::min(x, sw - w));
  int ny = std::max(0, std::min(y, sh - h));
  w = std::min(sw - nx, w);
  h = std::min(sh - ny, h);
  if (MainWindow && MainWindow != this && MainWindow->hwnd) {
    int mainBottom = plat::GetWindowRect(MainWindow->hwnd).bottom;
    if (ny + h > mainBottom) h = mainBottom - ny;
  }
  if (w > 0 && h > 0) {
    windowWidth = w;
    windowHeight = h;
    plat::MoveWindow(hwnd, nx, ny, w, h, false);
    frame = plat::GetWindowRect(hwnd);
    plat::Rect c = plat::GetClientRect(hwnd);
    clientWidth = c.Width();
    clientHeight = c.Height();
  }
  double cw = charWidth > 0 ? charWidth : 1.0;
  columns = static_cast<int32_t>(clientWidth / cw);
  rows = (clientHeight - textTop) / lh - reservedLines;
}

void WDW::Register(plat::Hwnd handle, WDW* object) { RegisterWindowObject(handle, object, nullptr); }

// With a main window still there and not the one going, activation passes to the entry with the
// highest index that holds a window or dialog, and to the main window if the table has none. Index
// 0 is not looked at.
void WDW::Unregister(WDW* object) {
  UnregisterWindowObject(object);
  if (!MainWindow || object == MainWindow) return;
  for (int i = kWindowTableSize - 1; i >= 1; --i) {
    const WINDOWTABLEENTRY& e = WindowTable[i];
    if (e.kind == KindWindow) {
      e.wdw->Activate();
      return;
    }
    if (e.kind == KindDialog) {
      e.dlg->Activate();
      return;
    }
  }
  MainWindow->Activate();
}

void WDW::Destroy() {
  if (!created) return;
  // A window that took the lock with BeginModal hands it back to the holder saved there; the end
  // of this method then activates that holder.
  if (ModalLock.Holds(this)) RestoreModalLock(savedLockWdw, savedLockDlg, savedLockKind);
  Unregister(this);
  selectionAnchor[0] = selectionAnchor[1] = 0;
  // The window is told to forget its bar before the bar is freed.
  if (hwnd) AttachMenuBar(hwnd, nullptr);
  menuHandle.reset();
  if (CurrentDC.hwnd == hwnd) CurrentDC = DRAWTARGET{};
  plat::Hwnd old = hwnd;
  // Cleared before the platform call, so methods that test hwnd or dc do nothing if they are
  // reached while the window is being destroyed.
  hwnd = 0;
  dc = nullptr;
  plat::DestroyWindow(old);
  if (ownerProject) ProjectServices().ForgetWindow(ownerProject, this);
  // Undo entries can name temporary files, which must go before the ring that holds their names is
  // freed. The loop runs down from undoTop, so -1, an empty ring, skips it.
  for (int i = undoTop; i >= 0 && undoRing && i < undoCapacity; --i) {
    if (!undoRing[i].TempFile[0]) continue;
    plat::DeleteFile(undoRing[i].TempFile);
    RemoveFolderTree(undoRing[i].TempFile, "celldir");
  }
  undoTop = -1;
  delete[] undoRing;
  undoRing = nullptr;
  created = 0;
  // This comes last and so overrides the activation made in Unregister: while a lock is held, its
  // holder is the one to activate.
  if (ModalLock.kind == KindWindow && ModalLock.wdw)
    ModalLock.wdw->Activate();
  else if (ModalLock.kind == KindDialog && ModalLock.dlg)
    ModalLock.dlg->Activate();
  ForgetFontSelection();
}

void WDW::DestroyNow() { Destroy(); }

// ---- state and visibility -----------------------------------------------------

void WDW::Activate() {
  if (!hwnd) return;
  SetDrawTarget(hwnd);
  if (!hidden) plat::SetFocus(hwnd);
  if (menuObject) menuObject->Activate();
}

void WDW::ReleaseShiftSelect() {
  if (CurrentWdw && CurrentWdw->sheet) CurrentWdw->EraseCursor();
}

void WDW::SetArrowCursor() {
  cursor = plat::CursorShape::kArrow;
  if (TheSystem) TheSystem->SetArrowCursor();
  else plat::SetCursor(cursor);
}

void WDW::SetWaitCursor() {
  cursor = plat::CursorShape::kWait;
  if (TheSystem) TheSystem->SetWaitCursor();
  else plat::SetCursor(cursor);
}

// Disables nest: of two Disable calls only the first reaches the platform, and the window takes
// input again at the second Enable. Enable at count 0 is ignored, so an extra call cannot cancel a
// later Disable.
void WDW::Disable() {
  if (disableCount == 0 && hwnd) plat::EnableWindow(hwnd, false);
  ++disableCount;
}

void WDW::Enable() {
  if (disableCount <= 0) return;
  if (--disableCount == 0 && hwnd) plat::EnableWindow(hwnd, true);
}

void WDW::BringToTop() {
  if (hwnd) plat::SetWindowPos(hwnd, plat::kHwndTop, 0, 0, 0, 0, plat::kSwpNoMove | plat::kSwpNoSize);
}

void WDW::MakeTopmost() {
  if (hwnd)
    plat::SetWindowPos(hwnd, plat::kHwndTopmost, 0, 0, 0, 0, plat::kSwpNoMove | plat::kSwpNoSize);
}

void WDW::Hide() {
  if (!hwnd || !plat::IsWindowVisible(hwnd)) return;
  plat::ShowWindow(hwnd, plat::kSwHide);
  hidden = 1;
}

void WDW::Show() {
  if (hwnd) plat::ShowWindow(hwnd, plat::kSwShowNormal);
  DrawCursor();
  minimised = 0;
}

void WDW::Restore() {
  if (!hidden) return;
  repaintAll = 1;
  if (hwnd) plat::ShowWindow(hwnd, plat::kSwShowNormal);
  hidden = 0;
}

void WDW::OnMinimize() { minimised = 1; }

// Remembers the present lock holder and takes the lock, so locks can nest until Destroy hands them
// back. There is one saved holder per window: a second call here would save the window itself.
void WDW::BeginModal() {
  savedLockWdw = ModalLock.wdw;
  savedLockDlg = ModalLock.dlg;
  savedLockKind = ModalLock.kind;
  RestoreModalLock(this, nullptr, KindWindow);
  Activate();
}

void WDW::FillScreen() {
  if (!hwnd) return;
  plat::MoveWindow(hwnd, 0, 0, windowWidth, windowHeight, true);
  FitWindowOnScreen(hwnd, plat::ScreenWidth(), plat::ScreenHeight() - 20, 1);
}

void WDW::SetTitle(const char* text) {
  if (!hwnd) return;
  char title[200];
  if (ownerProject)
    std::snprintf(title, sizeof title, "%s : %s", ProjectServices().JobCode(ownerProject).c_str(),
                  text ? text : "");
  else
    CopyBounded(title, sizeof title, text);
  plat::SetWindowText(hwnd, title);
}

void WDW::InvalidateAll() {
  if (hwnd) plat::InvalidateRect(hwnd, nullptr, false);
}

int WDW::IsSelecting() { return selection.selecting; }
void WDW::ClearSelection() { selectionAnchor[0] = selectionAnchor[1] = 0; }

void WDW::CursorOff() {
  // EraseCursor runs while the flag is still 1, and CursorOn sets it before DrawCursor, so an
  // override that tests cursorOn finds it set both times.
  if (!cursorOn) return;
  EraseCursor();
  cursorOn = 0;
}

void WDW::CursorOn() {
  if (cursorOn) return;
  cursorOn = 1;
  DrawCursor();
}

// ---- menus --------------------------------------------------------------------

void WDW::SetMenuName(const char* name) { menuName = name; }

int WDW::LoadMenu() {
  if (menuOff || !menuName) return 0;
  // The platform window must let go of the bar before reset frees it. A different bar, such as one
  // attached from menuObject, is left in place.
  if (hwnd && menuHandle && AttachedMenuBar(hwnd) == menuHandle.get()) AttachMenuBar(hwnd, nullptr);
  menuHandle.reset();
  menuHandle = LoadMenuBar(menuName);
  menuPrepared = 0;
  if (!menuHandle) {
    // The window goes on without a menu bar rather than ending the program.
    char text[120];
    std::snprintf(text, sizeof text, "Menu ID '%s' not found", menuName);
    ShowErrorMessage(text);
    return 0;
  }
  AttachMenu();
  return 1;
}

void WDW::AttachMenu() {
  if (menuOff || !menuName || !menuHandle || !hwnd) return;
  AttachMenuBar(hwnd, menuHandle.get());
}

// ---- painting ------------------------------------------------------------------

void WDW::Paint() {
  if (!hwnd) return;
  SetDrawTarget(hwnd);
  // The order matters: CalcLayout measures the font selected here, ClearClient needs the strip
  // height it works out, and the cursor goes on last because the contents would cover it.
  SetupFont();
  ApplyColourPair(*colours);
  CalcLayout();
  ClearClient();
  PaintContents();
  AttachMenu();
  DrawCursor();
}

void WDW::RepaintContents() { PaintContents(); }

void WDW::PaintContents() {
  PaintTopStrip();
  PaintBackground();
  PaintBody();
  if (!gEditBufferLoaded) {
    gEditBufferLoaded = true;
    LoadEditBuffer();
  }
  PaintButtonBar();
}

void WDW::PaintTopStrip() {
  if (!dc) return;
  DrawBitmapOn(dc, kBitmapStrip, plat::Rect{0, 0, windowWidth - nonClientWidth, textTop});
}

void WDW::PaintBackground() {
  if (!dc) return;
  DrawBitmapOn(dc, kBitmapStrip, plat::Rect{0, clientHeight - stripHeight, clientWidth, clientHeight});
  // Sampled once near the bottom left corner after the strip is drawn, so that buttons and text
  // boxes match the bitmap. An invalid pixel leaves the flag at 0 and a later paint tries again.
  if (!StripColourSampled) {
    plat::ColorRef c = dc->GetPixel(5, clientHeight - 5);
    if (c != plat::kInvalidColor) {
      StripColour = FromColorRef(c);
      StripColourSampled = 1;
    }
  }
}

void WDW::ClearClient() {
  if (!dc) return;
  SetDrawTarget(hwnd);
  ApplyColourPair(*colours);
  clipRect = plat::Rect{0, 0, windowWidth - nonClientWidth,
                        windowHeight - nonClientHeight - stripHeight};
  FillRectColour(dc, clipRect, colours->background);
}

// Gives the pixels of cols by rws cells from the current position. At column 3, row 2, with
// characters 8 wide, lines of 16 and textTop 30, four columns by one row give left 23, top 62,
// right 54 and bottom 78, the last two limited to the text area.
void WDW::SetCellRect(int cols, int rws, int) {
  double c = currentColumn;
  int r = currentRow;
  clipRect.left = static_cast<int>(c * charWidth - 1.0);
  clipRect.top = r * lineHeight + textTop;
  clipRect.right = std::min(windowWidth - nonClientWidth,
                            static_cast<int>((c + cols) * charWidth) - 2);
  clipRect.bottom = std::min(windowHeight - nonClientHeight - stripHeight,
                             (r + rws) * lineHeight + textTop);
}

void WDW::ClearCells(int cols, int rws, int spare) {
  SetCellRect(cols, rws, spare);
  if (dc) FillRectColour(dc, clipRect, colours->background);
}

void WDW::FillRect(const plat::Rect& rect, const COLOUR& colour) {
  if (dc) FillRectColour(dc, rect, colour);
}

// Steps for derived windows to fill in; the painting sequence calls the body and button steps
// without asking whether a window has them.
void WDW::PaintBody() {}
void WDW::PaintButtonBar() {}
void WDW::AfterRowsPainted() {}
void WDW::LoadEditBuffer() {}
void WDW::DrawCursor() {}
void WDW::EraseCursor() {}
void WDW::UpdateStatusStrip() {}

// ---- text ------------------------------------------------------------------------

void WDW::MoveTo(int column, int row) {
  // In a drawing mode other than 2 nothing moves, and the current cell keeps its old value too.
  if (drawingMode != 2 || !dc) return;
  dc->MoveTo(static_cast<int>(column * charWidth), row * lineHeight + textTop);
  currentColumn = column;
  currentRow = row;
}

void WDW::MoveToColumn(int column) { MoveTo(column, currentRow); }

void WDW::WriteText(const char* text) {
  if (!hwnd || !text) return;
  SetDrawTarget(hwnd);
  DrawStyledText(text, static_cast<int>(std::strlen(text)), *font);
}

void WDW::WriteCentred(const char* text) {
  SetDrawTarget(hwnd);
  int width = static_cast<int>(columns * charWidth);
  if (drawingMode == 2) MoveTo(0, currentRow);
  // Centres to a whole column, rounding down: in 640 pixels with characters 8 wide, a text of 100
  // gives 540 / 16 = 33.75, so column 33.
  int column = static_cast<int>((width - TextWidth(text)) / (charWidth * 2.0));
  MoveToColumn(column);
  WriteText(text);
}

void WDW::WriteRightAligned(const char* text, int column) {
  SetDrawTarget(hwnd);
  int tw = TextWidth(text);
  // Steps back by whole columns and then forward by the surplus, so the text ends where the given
  // column begins. A text of 50 pixels with characters 8 wide takes 7 columns; to end at column 20
  // it starts at 13 * 8 + 56 - 50 = 110 and ends at 160.
  int n = static_cast<int>(tw / charWidth + 1.0);
  MoveToColumn(column - n);
  MoveBy(static_cast<int>(n * charWidth - tw), 0);
  WriteText(text);
}

void WDW::WriteNumberText(const char* text, int decimals) {
  if (!text || !text[0] || std::strcmp(text, "0") == 0 || std::strcmp(text, "\x04") == 0) return;
  char buf[100];
  CopyBounded(buf, sizeof buf, text);
  if (std::atof(buf) != 0.0) RoundText(buf, decimals);
  char out[104];
  std::snprintf(out, sizeof out, "%s ", buf);
  WriteText(out);
}

void WDW::WriteNumber(int column, double value, int decimals, int width) {
  RoundNumber(value, decimals);
  CheckNumberLimit(value);
  char buf[100];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  // Tested on the printed text, so a value that rounds to zero leaves its cell blank: 0.004 at two
  // decimals prints as 0.00.
  if (std::atof(buf) == 0.0) return;
  FormatNumberTextWithCommas(buf, decimals);
  WriteRightAligned(buf, column + width);
}

void WDW::DrawTextBox(const char* text, const COLOUR& colour, int left, int top, int right,
                      int bottom, int alignment, int style) {
  if (!hwnd) return;
  // The text as drawn: at most 259 characters, shortened below to fit.
  std::string work(text ? text : "", text ? strnlen(text, 259) : 0);
  plat::FontRecord keep = *font;
  SetDrawTarget(hwnd);
  SetBackgroundColour(StripColour);
  dc->SetTextColor(ToColorRef(colour));

  if (style == 0) {
    FillRectColour(dc, plat::Rect{left + 1, top + 1, right - 2, bottom - 2}, StripColour);
  } else if (style == 1) {
    int h = bottom - top;
    DrawBitmapOn(dc, kBitmapBoxLeft, plat::Rect{left, top, left + 3, top + h});
    DrawBitmapOn(dc, kBitmapBoxMiddle, plat::Rect{left + 3, top, right - 3, top + h});
    DrawBitmapOn(dc, kBitmapBoxRight, plat::Rect{right - 3, top, right, top + h});
  }

  int fit = bottom - top - 3;
  // Limits the letters to the box height less 3: in a box 20 high a height of 24 becomes 17, while
  // 13 stays. The negative sign asks for character height rather than cell height.
  font->height = -std::min(std::abs(font->height), fit);
  SetupFont();
  dc->SetTextColor(ToColorRef(colour));

  int boxWidth = right - left;
  if (TextWidth(work.c_str()) > boxWidth) {
    // Shortened in the middle: the dots may make it two characters longer
    // than what is left of the text.
    while (!work.empty() && TextWidth((work + "...").c_str()) > boxWidth) work.erase(work.size() / 2, 1);
    // The loop makes room for the dots, and one more character from the middle gives way to them:
    // if ABGH is what fits, half is 2 and the result is AB...H. When nothing fits, work is empty
    // and the dots alone are drawn; the length test keeps substr from throwing then.
    size_t half = work.size() / 2;
    std::string tail = half + 1 <= work.size() ? work.substr(half + 1) : std::string();
    work = work.substr(0, half) + "..." + tail;
  }

  int tw = TextWidth(work.c_str());
  int x = alignment == 1 ? right - tw - 3 : alignment == 2 ? left + (right - left - tw) / 2 : left + 3;
  dc->MoveTo(x, top);
  DrawStyledText(work.c_str(), static_cast<int>(work.size()), *font);

  *font = keep;
  ApplyColourPair(*colours);
  SetupFont();
}

// ---- fonts and colours -------------------------------------------------------------

void WDW::SetupFont() {
  if (!hwnd) return;
  if (CurrentDC.hwnd != hwnd) SetDrawTarget(hwnd);
  SelectFontRecord(*font, 1.0);
  if (!dc) return;
  metrics = dc->GetTextMetrics();
  lineHeight = lineSpacing + metrics.height + metrics.externalLeading;
  charWidth = MeanCharWidth();
}

void WDW::SetBold(int on) {
  font->weight = on ? font->weight + 300 : 400;
  SelectFontRecord(*font, 1.0);
}

void WDW::SetUnderline(int on) {
  font->underline = on ? 1 : 0;
  SelectFontRecord(*font, 1.0);
}

void WDW::SetItalic(int on) {
  font->italic = on ? 1 : 0;
  SelectFontRecord(*font, 1.0);
}

// The pointer is kept, not a copy, so the pair must outlive its use here; SwapColours exchanges
// the two colours in the caller's own record.
void WDW::SetColours(COLOURPAIR* pair) {
  colours = pair;
  if (pair) ApplyColourPair(*pair);
}

void WDW::SwapColours() {
  std::swap(colours->background, colours->foreground);
  ApplyColourPair(*colours);
}

// ---- inversion and mouse -------------------------------------------------------------

void WDW::InvertBox(int left, int top, int right, int bottom) {
  if (dc) dc->InvertRect(plat::Rect{left, top, right, bottom});
}

void WDW::InvertRows(int firstRow, int lastRow) {
  // Rows count from 1 and lastRow is included: rows 2 to 3 with lines of 16 and textTop 30 cover
  // 46 to 78.
  InvertBox(0, (firstRow - 1) * lineHeight + textTop, windowWidth - nonClientWidth,
            lastRow * lineHeight + textTop);
}

void WDW::MouseToCell(int* column, int* row) {
  plat::Point p = plat::ScreenToClient(hwnd, plat::GetCursorPos());
  *column = static_cast<int>(p.x / charWidth + 1.0);
  // Both results count from 1. With textTop 30 and lines of 16, y 47 gives q 1.06 and row 2; a
  // point at or above textTop gives 0 or less, which callers can tell from a row.
  double q = static_cast<double>(p.y - textTop) / lineHeight;
  *row = static_cast<int>(q) + (q > 0 ? 1 : 0);
}

// Takes a cell counted from 0, so a result of MouseToCell needs 1 taken from both numbers first.
void WDW::CellToScreen(int column, int row, int* x, int* y) {
  plat::Point p{static_cast<int>(column * charWidth), row * lineHeight + textTop};
  p = plat::ClientToScreen(hwnd, p);
  *x = p.x;
  *y = p.y;
}

// ---- hot spots and buttons ------------------------------------------------------------

int WDW::AddHotSpot(int id, int value, int x, int y, int width, int height) {
  plat::Rect rect{x, y, x + width, y + height};
  for (int i = 0; i < kHotSpots; ++i) {
    // The first slot that is free or already has this id is overwritten. Id 0 marks a free slot,
    // so it cannot name a spot; with no slot left the result is -1 and no button is entered.
    if (hotSpots[i].id != id && hotSpots[i].id != 0) continue;
    hotSpots[i].id = id;
    hotSpots[i].value = value;
    hotSpots[i].rect = rect;
    // The button is entered under value, not id, so value is what HitTest reports.
    AddButtonLabel(rect, value);
    return i;
  }
  return -1;
}

int WDW::AddButtonLabel(const plat::Rect& rect, int id) {
  for (int i = 0; i < buttonCount; ++i)
    if (buttons[i].id == id) {
      buttons[i].rect = rect;
      return i;
    }
  // A removed button's entry is taken again, so the table cannot fill up
  // with entries nothing can click.
  for (int i = 0; i < buttonCount; ++i)
    if (buttons[i].id == 0) {
      buttons[i] = BUTTON{};
      buttons[i].id = id;
      buttons[i].rect = rect;
      return i;
    }
  if (buttonCount >= kButtons) return 0;
  int i = buttonCount++;
  buttons[i] = BUTTON{};
  buttons[i].id = id;
  buttons[i].rect = rect;
  return i;
}

void WDW::RemoveHotSpot(int id) {
  for (int i = 0; i < kHotSpots; ++i) {
    if (hotSpots[i].id == 0) return;
    if (hotSpots[i].id != id) continue;
    hotSpots[i].id = 0;
    hotSpots[i].value = 0;
    for (int b = 0; b < buttonCount; ++b)
      if (buttons[b].id == id) {
        buttons[b].id = 0;
        buttons[b].rect = plat::Rect{};
        break;
      }
    return;
  }
}

int WDW::FindHotSpot(int id) {
  for (int i = 0; i < kHotSpots; ++i)
    if (hotSpots[i].id == id) return i;
  return -1;
}

// An unknown id leaves out as it was, so the caller has to set it beforehand.
void WDW::GetButtonRect(int id, plat::Rect* out) {
  int i = FindHotSpot(id);
  if (i >= 0) *out = hotSpots[i].rect;
}

void WDW::FocusHotSpot(int id) {
  int i = FindHotSpot(id);
  if (i < 0 || !dc) return;
  dc->FrameRect(hotSpots[i].rect, plat::Rgb(0, 0, 0));
}

int WDW::HitTest(int track) {
  DRAWTARGET previous = CurrentDC;
  SetDrawTarget(hwnd);
  plat::Point p = plat::ScreenToClient(hwnd, lastMessage.pt);
  int result = 0;
  for (int i = 0; i < buttonCount && !result; ++i) {
    BUTTON& b = buttons[i];
    if (b.id == 0 || !b.rect.Contains(p)) continue;
    bool inverted = false;
    if (b.pressed) {
      InvertBox(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
      inverted = true;
    }
    // Holds on until the left button is released, with the inversion of a pressed button following
    // the mouse in and out. Inverting twice restores the pixels, so inverted must match what is on
    // screen. A release outside the rectangle does not count as a click on this button.
    if (track) {
      while (plat::IsLeftButtonDown()) {
        p = plat::ScreenToClient(hwnd, plat::GetCursorPos());
        bool inside = b.rect.Contains(p);
        if (b.pressed && inside != inverted) {
          InvertBox(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
          inverted = inside;
        }
      }
      p = plat::ScreenToClient(hwnd, plat::GetCursorPos());
    }
    if (inverted) InvertBox(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
    if (b.rect.Contains(p)) result = b.id;
  }
  CurrentDC = previous;
  return result;
}

void WDW::DrawBitmapButton(int bitmap, int value, int x, int y, int width, int height,
                           int pressFlag, const char* label) {
  AddHotSpot(bitmap, value, x, y, width, height);
  for (int i = 0; i < buttonCount; ++i)
    if (buttons[i].id == value) {
      buttons[i].pressed = pressFlag;
      CopyBounded(buttons[i].label, sizeof buttons[i].label, label);
      break;
    }
  if (dc) DrawBitmapOn(dc, bitmap, plat::Rect{x, y, x + width, y + height});
}

void WDW::RedrawButtons() {
  for (int i = 0; i < kHotSpots; ++i) {
    if (hotSpots[i].id == 0) continue;
    const char* label = "";
    for (int b = 0; b < buttonCount; ++b)
      if (buttons[b].id == hotSpots[i].id) label = buttons[b].label;
    char keep[32];
    CopyBounded(keep, sizeof keep, label);
    const plat::Rect r = hotSpots[i].rect;
    DrawBitmapButton(hotSpots[i].id, hotSpots[i].value, r.left, r.top, r.Width(), r.Height(), 1,
                     keep);
  }
}

void WDW::DrawButton(int id, int x, int y, int width, int height, const char* text,
                     const char* label, int pressed, const COLOUR& colour) {
  if (!hwnd) return;
  DRAWTARGET previous = CurrentDC;
  AddHotSpot(id, id, x, y, width, height);
  for (int i = 0; i < buttonCount; ++i)
    if (buttons[i].id == id) {
      CopyBounded(buttons[i].label, sizeof buttons[i].label, label);
      break;
    }
  SetDrawTarget(hwnd);
  const COLOUR white{255, 255, 255};
  const COLOUR black{0, 0, 0};
  const COLOUR& lit = pressed ? black : white;
  const COLOUR& shadow = pressed ? white : black;
  COLOUR grey;
  ShadeColour(&grey, pressed ? 3 : 5);
  FillRectColour(dc, plat::Rect{x, y, x + width, y + height}, StripColour);
  FillRectColour(dc, plat::Rect{x, y, x + width, y + 1}, lit);
  FillRectColour(dc, plat::Rect{x, y, x + 1, y + height}, lit);
  FillRectColour(dc, plat::Rect{x + width - 1, y, x + width, y + height}, shadow);
  FillRectColour(dc, plat::Rect{x, y + height - 1, x + width, y + height}, shadow);
  FillRectColour(dc, plat::Rect{x + width - 2, y + 1, x + width - 1, y + height - 1}, grey);
  FillRectColour(dc, plat::Rect{x + 1, y + height - 2, x + width - 1, y + height - 1}, grey);
  // A label wider than its button in the window's font is set smaller
  // before the text box would shorten it: a button's few letters read
  // better whole ("Local" rather than "...").
  const plat::FontRecord original = *font;
  // Starts from the smaller of the font's height and the button's less 3, then goes down by one
  // until the text fits in width - 4 or size is 8. SetupFont is needed at each step because
  // TextWidth measures the selected font.
  int size = std::min(std::abs(font->height), height - 3);
  constexpr int kSmallestLabel = 8;
  if (text && size > kSmallestLabel) {
    font->height = -size;
    SetupFont();
    while (size > kSmallestLabel && TextWidth(text) > width - 4) {
      font->height = -(--size);
      SetupFont();
    }
  }
  DrawTextBox(text, colour, x, y, x + width, y + height, 2, 0);
  // DrawTextBox puts back the font it found, which is the reduced one, so the window's own height
  // has to be restored here; otherwise later text would use the button's size and grid.
  if (font->height != original.height) {
    *font = original;
    SetupFont();
  }
  CurrentDC = previous;
}

void WDW::DrawTextButton(int id, int x, int y, int width, int height, const char* text,
                         const COLOUR& colour, const char* label) {
  DrawButton(id, x, y, width, height, text, label, 0, colour);
}

// ---- pick list and clipboard -----------------------------------------------------------

void WDW::PickFromList(const plat::Rect& rect, const char* list, int itemWidth, int* selection) {
  plat::Point tl = plat::ClientToScreen(hwnd, plat::Point{rect.left, rect.bottom});
  plat::Point br = plat::ClientToScreen(hwnd, plat::Point{rect.right, rect.bottom});
  plat::Rect screen{tl.x, tl.y, br.x, tl.y + 200};
  char text[256];
  SELECTFROMLISTWDW pick(hwnd, list, itemWidth, screen, text, selection, static_cast<int>(sizeof text));
}

void WDW::CopyTextToClipboard(const char* text) { plat::CopyTextToClipboard(text ? text : ""); }

std::unique_ptr<char[]> WDW::PasteTextFromClipboard() {
  std::string text;
  if (!plat::PasteTextFromClipboard(&text)) return nullptr;
  // One more than the text for the closing zero. An empty text still gives a buffer, while null
  // means the clipboard gave none.
  auto out = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(out.get(), text.c_str(), text.size() + 1);
  return out;
}

// ---- operations with empty default bodies --------------------------------------------------

void WDW::OnScroll(const plat::Msg&, int) {}
void WDW::OnButton(int) {}
void WDW::OnMouseDown(const plat::Msg&, int, int) {}
int WDW::PreviewClick() { return 0; }
int WDW::GetCurrentRow() { return 0; }
void WDW::TypeChar(int) {}
void WDW::OnDoubleClick() {}
void WDW::OnChar(const plat::Msg&, int) {}
void WDW::DeleteKey() {}
void WDW::EnterKey() {}
void WDW::Spare1() {}
void WDW::PrepareMenu(MENU*) {}
void WDW::CommitEdit() {}
void WDW::OnShiftUp() {}
void WDW::OnShiftDown() {}
void WDW::NotifyAttached() {}
void WDW::PickCell(int, int) {}
void WDW::Spare2() {}
void WDW::Spare3(int, int) {}
void WDW::Spare4() {}
void WDW::Spare5() {}
// Closes nothing by itself: a window that should go when asked to close must override this and
// destroy itself.
void WDW::Close() {}
void WDW::Spare6(int) {}
void WDW::Spare7(int) {}
