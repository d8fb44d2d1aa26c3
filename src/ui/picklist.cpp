// The pick list and the sample window.
#include "ui/picklist.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/message.h"
#include "platform/window.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/keys.h"
#include "ui/modal_loop.h"
#include "ui/wait.h"
#include "ui/window_table.h"

// Runs a modal pick list over fixed-width text items, and shows sample text in a given font and
// colour pair. The list's constructor does the whole pick: it counts the items, creates the
// window, runs the modal loop and copies out the result, so the pick is over when construction
// ends. Meanwhile keys, clicks and scrolling move current and top, PaintContents draws from them,
// and OnDoubleClick ends the loop by clearing ModalLoopActive. A current of 0 means nothing was
// picked. The list must end with an item whose first byte is zero, as counting has no other limit.
int CountListItems(const char* list, int itemWidth) {
  if (!list || itemWidth <= 0) return 0;
  int n = 0;
  while (list[static_cast<long>(n) * itemWidth] != 0) ++n;
  return n;
}

SELECTFROMLISTWDW::SELECTFROMLISTWDW(plat::Hwnd ownerHwnd, const char* items, int width, const plat::Rect& screen,
                                     char* textOut, int* selection, int textSize, const char* title)
    : list(items), itemWidth(width), owner(ownerHwnd) {
  count = CountListItems(list, itemWidth);
  // Emptied first, so an empty list, a failed Create or Esc leaves no old text behind.
  if (textOut) textOut[0] = 0;
  if (count < *selection) *selection = count;
  if (count == 0) {
    *selection = 0;
    return;
  }
  // Together with the cut above, this opens the list on a real item: of 3 items, a selection of 7
  // starts at 3 and one of 0 starts at 1.
  current = top = std::max(1, *selection);

  WINDOWDEF def;
  InitWindowDef(&def);
  def.kind = 2;
  def.parent = 0;
  def.vScroll = 15;
  def.hScroll = 0;
  if (title) std::snprintf(def.title, sizeof def.title, "%s", title);
  if (TheSystem) {
    font = &TheSystem->screenFont;
    colours = &TheSystem->defaultColours;
  }
  helpId = 150;
  reservedLines = 0;
  textTop = 0;

  {
    // The inner block ends this scope before Destroy, so the other windows are enabled again while
    // the list still exists.
    MODALSCOPE others(MODALSCOPE::kDisableOthers);
    if (Create(&def)) {
      SetPosition(screen.left, screen.top, screen.Width(), screen.Height());
      Restore();
      MakeTopmost();
      Activate();
      RunWindowModal(others);
    } else {
      current = 0;
    }
  }
  Destroy();

  // Bounded by both the item and the caller's buffer: with items of 30 and a textSize of 20, 20
  // bytes are copied and the last becomes the zero, leaving at most 19 characters.
  int room = textSize > 0 ? std::min(textSize, itemWidth) : itemWidth;
  if (current >= 1 && textOut && room > 0) {
    std::memcpy(textOut, Item(current), static_cast<size_t>(room));
    textOut[room - 1] = 0;
  }
  *selection = current;
}

SELECTFROMLISTWDW::~SELECTFROMLISTWDW() { Destroy(); }

void SELECTFROMLISTWDW::OnChar(const plat::Msg& msg, int code) {
  const int r = std::max(1, rows);
  if (code == 13) {
    OnDoubleClick();
    return;
  }
  if (code == 27) {
    // Esc leaves the same way as Enter; the 0 makes the constructor skip the copy and report no
    // pick.
    current = 0;
    OnDoubleClick();
    return;
  }
  if (IsProgramKeyCode(msg, code)) {
    switch (code) {
      case KeyUp:
        if (current != 1) --current;
        if (current < top) top = current;
        break;
      case KeyDown:
        if (current != count) ++current;
        // Scrolls only when the highlight passes the last full row: with top 1 and 5 rows, item 6
        // gives 6 > 5 and top becomes 2.
        if (current - top + 1 > r) ++top;
        break;
      case KeyHome: top = current = 1; break;
      case KeyEnd: top = current = count; break;
      case KeyPageUp:
        // top and current are clamped separately, so the highlight can change rows near the start:
        // with 5 rows, top 3 and current 6 both become 1.
        top = std::max(1, top - r);
        current = std::max(1, current - r);
        break;
      case KeyPageDown:
        top = std::min(count, top + r);
        current = std::min(count, current + r);
        break;
      default: break;
    }
  }
  PaintContents();
}

void SELECTFROMLISTWDW::OnMouseDown(const plat::Msg&, int, int y) {
  if (BusyFlag) return;
  int row = current - top + 1;
  InvertRows(row, row);
  // The division counts rows from 0: with lines of 16 and top 4, a y of 40 is row 2, item 6. A
  // click below the last item takes the last.
  current = std::min(count, y / std::max(1, lineHeight) + top);
  row = current - top + 1;
  InvertRows(row, row);
}

void SELECTFROMLISTWDW::OnDoubleClick() { ModalLoopActive = 0; }

void SELECTFROMLISTWDW::OnScroll(const plat::Msg& msg, int code) {
  const int r = std::max(1, rows);
  int scroll = -1;
  // Wheel steps are turned into the scroll bar's line codes, 120 to line up and -120 to line down;
  // other amounts only repaint.
  if (msg.message == plat::kWmVScroll) scroll = code;
  else if (msg.message == plat::kWmMouseWheel) scroll = code == 120 ? 0 : code == -120 ? 1 : -1;
  switch (scroll) {
    case 0:
      if (top > 1) --top;
      break;
    case 1:
      if (top + r - 1 < count) ++top;
      break;
    case 2: top = std::max(1, top - r); break;
    case 3: top = std::min(count, top + r); break;
    // The high word is the thumb's position as a percentage, the scale PaintContents sets: 50 in a
    // list of 40 gives top 20, and 0 is raised to 1.
    case 4: top = std::max(1, static_cast<int>(plat::HiWord(msg.wParam)) * count / 100); break;
    default: break;
  }
  PaintContents();
}

void SELECTFROMLISTWDW::PaintContents() {
  if (!hwnd) return;
  ClearClient();
  int lh = std::max(1, lineHeight);
  char text[256];
  for (int i = 1; i <= windowHeight / lh + 2; ++i) {
    int item = top + i - 1;
    if (item > count) break;
    int n = std::min(itemWidth, static_cast<int>(sizeof text) - 1);
    std::memcpy(text, Item(item), static_cast<size_t>(n));
    text[n] = 0;
    MoveTo(0, i - 1);
    WriteText(text);
  }
  int row = current - top + 1;
  if (current >= 1) InvertRows(row, row);
  AfterRowsPainted();
  // count is not 0 here, since the constructor returns before Create for an empty list. Top 11 of
  // 40 gives 25.
  plat::SetScrollPos(hwnd, plat::kSbVert, ((top - 1) * 100) / count, true);
}

void SELECTFROMLISTWDW::Close() {}

// ---- SAMPLEWDW -----------------------------------------------------------------------

SAMPLEWDW::SAMPLEWDW(COLOURPAIR* pair, plat::FontRecord* fontRecord, const char* menu) {
  WINDOWDEF def;
  InitWindowDef(&def);
  def.kind = 5;
  std::snprintf(def.title, sizeof def.title, "%s", "Sample Display");
  def.columns = 30;
  def.rows = 5;
  def.menuName = menu;
  // Both are kept as pointers, so a later Paint shows what they hold by then, and they must
  // outlive the window.
  colours = pair;
  font = fontRecord;
  helpId = 1120;
  reservedLines = 0;
  textTop = 0;
  if (!Create(&def)) return;
  Restore();
  SetPosition(0, 0, 200, 150);
  plat::MoveWindow(hwnd, 0, 0, windowWidth, windowHeight, true);
  LoadMenu();
}

SAMPLEWDW::~SAMPLEWDW() { Destroy(); }

const char* const SAMPLEWDW::kLines[3] = {"This is a SAMPLE", "of the FONT/COLOURS that", "are currently SELECTED"};

void SAMPLEWDW::Paint() {
  if (!hwnd) return;
  SetDrawTarget(hwnd);
  SetupFont();
  ApplyColourPair(*colours);
  CalcLayout();
  FillRect(plat::GetClientRect(hwnd), colours->background);
  for (int i = 0; i < 3; ++i) {
    MoveTo(0, i + 1);
    WriteCentred(kLines[i]);
  }
}
