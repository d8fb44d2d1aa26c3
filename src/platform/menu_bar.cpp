// Menu bars, drop-downs and pop-up menus on screen, and the loop that
// tracks them.
#include "platform/menu_bar.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/control.h"
#include "platform/dc.h"
#include "platform/font.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

// Runs a menu as a modal loop over a stack of small windows. An entry point such as TrackBar or
// TrackPopupMenu builds a Tracker on its own stack, opens the first Level and calls RunTracker,
// which pulls messages and hands keys to OnKey and mouse events to OnMouse. Those two highlight
// items, open or close levels, or set done. While the loop runs, gTracker lets the paint code, the
// activation hook and the queries reach the same state. The chosen id comes back once the windows
// are closed, and is then posted to the owner unless the caller asked for it alone.
constexpr int kTitlePad = 7;
constexpr int kItemLeft = 20;   // room for the check mark
constexpr int kItemRight = 18;  // room for the sub-menu arrow
constexpr int kHintGap = 24;
constexpr int kSeparatorHeight = 8;
constexpr char kMenuWindowClass[] = "MenuPopup";

// Keyed by the handle given to SetWindowMenu. BarOf searches by top-level handle, so a menu
// attached to a child window is not found there.
std::unordered_map<Hwnd, Menu*>& Bars() {
  static std::unordered_map<Hwnd, Menu*> bars;
  return bars;
}

const Font& MenuFont() {
  static std::shared_ptr<Font> font = Font::Create(DefaultGuiFont());
  return *font;
}

int ItemHeight() { return MenuFont().Metrics().height + 7; }

int TextWidth(std::string_view s) { return MenuFont().TextWidth(s); }

// Titles of a bar, in bar coordinates.
std::vector<Rect> TitleRects(const Menu& bar) {
  // Titles lie side by side from x = 2. With text widths 20 and 30 they span 2 to 36 and 36 to 80,
  // as each gets 7 pixels of padding on both sides. Painting and hit testing both use these
  // rectangles, so they agree.
  std::vector<Rect> out;
  int x = 2;
  for (int i = 0; i < bar.Count(); ++i) {
    int w = TextWidth(SplitMenuText(bar.Item(i)->text).label) + 2 * kTitlePad;
    out.push_back(Rect{x, 0, x + w, kMenuBarHeight});
    x += w;
  }
  return out;
}

// One open menu window. rect is the outer frame including the border, while items are relative to
// the client area, so converting between them must add or remove the border. hot is -1 when
// nothing is highlighted.
struct Level {
  Menu* menu = nullptr;
  Hwnd wnd = 0;
  int hot = -1;
  Rect rect;  // desktop
  std::vector<Rect> items;  // client coordinates
};

// State of one tracking session. A pop-up leaves bar null, barWindow 0 and barIndex -1, which is
// how the shared key and mouse code tells it from a drop-down. levels runs from outermost to
// innermost.
struct Tracker {
  Hwnd owner = 0;
  Menu* bar = nullptr;
  Hwnd barWindow = 0;
  int barIndex = -1;
  bool rightButton = false;
  std::vector<Level> levels;
  bool done = false;
  // 0 stands for no choice, so an item whose id is 0 closes the menu without any command being
  // posted.
  int chosen = 0;
};

// Points at a Tracker on the stack of a running call; RunTracker sets it and puts the previous
// value back before returning.
Tracker* gTracker = nullptr;

// Greyed items count as selectable: they can be highlighted, and Choose is what refuses them.
bool Selectable(const MenuItem& it) { return !it.separator; }

// The underline is placed by measuring the text before the marked letter with the font selected in
// dc, so callers select the font first.
void DrawLabel(Dc& dc, int x, int y, const MenuLabel& l, ColorRef colour) {
  dc.SetTextColor(colour);
  dc.TextOut(x, y, l.label);
  if (l.mnemonicIndex >= 0) {
    int ux = x + dc.GetTextExtent(std::string_view(l.label).substr(0, l.mnemonicIndex)).cx;
    int uw = dc.GetTextExtent(std::string_view(l.label).substr(l.mnemonicIndex, 1)).cx;
    int uy = y + dc.GetTextMetrics().ascent + 1;
    dc.FillRect(Rect{ux, uy, ux + uw, uy + 1}, colour);
  }
}

void PaintLevel(Hwnd hwnd, Dc& dc) {
  if (!gTracker) return;
  const Level* lv = nullptr;
  // The window procedure gets just a handle, so the level is found by searching the current
  // tracker. A paint that arrives for a window no longer in the list draws nothing.
  for (const Level& l : gTracker->levels)
    if (l.wnd == hwnd) lv = &l;
  if (!lv) return;
  Rect client = GetClientRect(hwnd);
  dc.FillRect(client, kFaceColour);
  SelectDialogFont(dc);
  dc.SetBkMode(kTransparent);
  int th = dc.GetTextMetrics().height;
  // Hints share one column, set by the widest label: a label of 60 pixels puts them at 20 + 60 +
  // 24 = 104 from the item's left edge. OpenLevel sizes the window with the same sums.
  int hintX = 0;
  for (int i = 0; i < lv->menu->Count(); ++i) {
    MenuLabel l = SplitMenuText(lv->menu->Item(i)->text);
    hintX = std::max(hintX, kItemLeft + TextWidth(l.label) + kHintGap);
  }
  for (int i = 0; i < lv->menu->Count(); ++i) {
    const MenuItem& it = *lv->menu->Item(i);
    const Rect& r = lv->items[i];
    if (it.separator) {
      // Two one-pixel lines, dark above light, give an etched groove. In the 8-pixel row they fall
      // at offsets 3 and 4.
      int y = r.top + kSeparatorHeight / 2 - 1;
      dc.FillRect(Rect{r.left + 2, y, r.right - 2, y + 1}, kShadowColour);
      dc.FillRect(Rect{r.left + 2, y + 1, r.right - 2, y + 2}, kHighlightColour);
      continue;
    }
    bool hot = i == lv->hot;
    if (hot) dc.FillRect(r, kSelectionColour);
    ColorRef colour = it.grayed ? kGreyTextColour : (hot ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    MenuLabel l = SplitMenuText(it.text);
    int ty = r.top + (r.Height() - th) / 2;
    DrawLabel(dc, r.left + kItemLeft, ty, l, colour);
    if (!l.hint.empty()) {
      dc.SetTextColor(colour);
      dc.TextOut(r.left + hintX, ty, l.hint);
    }
    if (it.checked) {
      Dc::Pen old = dc.SelectPen(Dc::Pen{kPsSolid, 2, colour});
      int cy = r.top + r.Height() / 2;
      dc.MoveTo(r.left + 6, cy);
      dc.LineTo(r.left + 9, cy + 3);
      dc.LineTo(r.left + 14, cy - 4);
      dc.SelectPen(old);
    }
    if (it.subMenu) {
      Dc::Pen oldPen = dc.SelectPen(Dc::Pen{kPsNull, 1, 0});
      Dc::Brush oldBrush = dc.SelectBrush(Dc::Brush{false, colour});
      int cy = r.top + r.Height() / 2, ax = r.right - 10;
      dc.Polygon({{ax, cy - 4}, {ax + 4, cy}, {ax, cy + 4}});
      dc.SelectPen(oldPen);
      dc.SelectBrush(oldBrush);
    }
  }
}

Lresult MenuWindowProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l) {
  switch (msg) {
    case kWmPaint: {
      PaintStruct ps;
      Dc* dc = BeginPaint(hwnd, &ps);
      if (dc) PaintLevel(hwnd, *dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case kWmEraseBkgnd:
      // Claims the background is erased; PaintLevel fills the whole client area itself, so erasing
      // first would just flicker.
      return 1;
    case kWmMouseActivate:
      return 3;  // no activation: the owner keeps the focus
  }
  return DefWindowProc(hwnd, msg, w, l);
}

void RedrawLevel(const Level& lv) { InvalidateRect(lv.wnd, nullptr, false); }

// Destroys windows from the innermost outwards until keep levels remain; 0 closes the whole menu,
// and RunTracker's loop then ends for lack of levels.
void CloseLevelsFrom(Tracker& t, std::size_t keep) {
  while (t.levels.size() > keep) {
    DestroyWindow(t.levels.back().wnd);
    t.levels.pop_back();
  }
}

int FirstSelectable(const Menu& m) {
  for (int i = 0; i < m.Count(); ++i)
    if (Selectable(*m.Item(i))) return i;
  return -1;
}

// Opens a menu window with its top left corner at `at` (or, when that runs
// off the desktop, moved or flipped to stay on it). alt: the x to flip to.
void OpenLevel(Tracker& t, Menu* menu, Point at, int altRight, int position, bool keyboard) {
  // Sent before anything is measured, so items the owner adds, greys or renames in its handler are
  // counted in the layout below.
  SendMessage(t.owner, kWmInitMenuPopup, MenuToWparam(menu), position);
  Level lv;
  lv.menu = menu;
  int labelW = 0, hintW = 0;
  for (int i = 0; i < menu->Count(); ++i) {
    MenuLabel l = SplitMenuText(menu->Item(i)->text);
    labelW = std::max(labelW, TextWidth(l.label));
    if (!l.hint.empty()) hintW = std::max(hintW, TextWidth(l.hint));
  }
  // The hint column takes space only if some item has a hint. With a label of 60 and a hint of 40
  // the width is 20 + 60 + 24 + 40 + 18 = 162; without hints it is 98.
  int width = kItemLeft + labelW + (hintW ? kHintGap + hintW : 0) + kItemRight;
  int y = 2;
  for (int i = 0; i < menu->Count(); ++i) {
    int h = menu->Item(i)->separator ? kSeparatorHeight : ItemHeight();
    lv.items.push_back(Rect{2, y, 2 + width, y + h});
    y += h;
  }
  uint32_t style = kWsPopup | kWsBorder;
  Size nc = NonClientSize(style, false);
  // Items start 2 pixels in from the left and top, and the same margin is added at the right and
  // bottom, then the border. A lone separator gives y = 10 and a height of 12 plus the border.
  int w = width + 4 + nc.cx, h = y + 2 + nc.cy;
  int x = at.x, top = at.y;
  // On a desktop 1000 wide, a 200-wide menu at x = 900 does not fit. With altRight 703 its right
  // edge goes there, so x = 503; with altRight -1 it is pushed back to x = 800. The clamp below
  // keeps the left edge on screen if the flip goes too far.
  if (x + w > ScreenWidth()) x = altRight >= 0 ? altRight - w : ScreenWidth() - w;
  if (top + h > ScreenHeight()) top = std::max(0, ScreenHeight() - h);
  x = std::max(0, x);
  CreateParams p;
  p.className = kMenuWindowClass;
  p.style = style;
  p.owner = t.owner ? GetTopLevel(t.owner) : 0;
  p.rect = Rect{x, top, x + w, top + h};
  p.proc = MenuWindowProc;
  p.background = kFaceColour;
  lv.wnd = CreateWindow(p);
  lv.rect = p.rect;
  // Opened from the keyboard, the menu starts with an item highlighted so Enter works at once;
  // opened by mouse it waits for the pointer.
  lv.hot = keyboard ? FirstSelectable(*menu) : -1;
  // May move the vector's storage, so a Level reference a caller took earlier must not be used
  // after OpenLevel returns.
  t.levels.push_back(std::move(lv));
  SetWindowPos(t.levels.back().wnd, kHwndTopmost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize | kSwpNoActivate);
  ShowWindow(t.levels.back().wnd, kSwShowNa);
}

Rect TitleRectOnDesktop(const Tracker& t, int index) {
  Rect bar = MenuBarRect(t.barWindow);
  auto titles = TitleRects(*t.bar);
  if (index < 0 || index >= static_cast<int>(titles.size())) return Rect{};
  return OffsetRect(titles[index], bar.left, bar.top);
}

void RedrawBar(const Tracker& t) {
  if (t.barWindow) RedrawNonClient(t.barWindow);
}

void OpenDropDown(Tracker& t, int index, bool keyboard) {
  // The old drop-down goes first. If the new title has no drop-down, levels stays empty and
  // RunTracker's loop ends with nothing chosen.
  CloseLevelsFrom(t, 0);
  t.barIndex = index;
  RedrawBar(t);
  Menu* drop = t.bar->SubMenu(index);
  if (!drop) return;
  Rect title = TitleRectOnDesktop(t, index);
  OpenLevel(t, drop, Point{title.left, title.bottom}, -1, index, keyboard);
  // The first level takes the capture so that mouse events anywhere on the desktop reach the loop
  // as client messages, even over other windows.
  if (!t.levels.empty()) SetCapture(t.levels.front().wnd);
}

void OpenSubMenu(Tracker& t, std::size_t levelIndex, int item, bool keyboard) {
  Level& lv = t.levels[levelIndex];
  Menu* sub = lv.menu->SubMenu(item);
  if (!sub) return;
  // Drops deeper levels but keeps the parent, which places the new window.
  CloseLevelsFrom(t, levelIndex + 1);
  Rect r = OffsetRect(lv.items[item], lv.rect.left, lv.rect.top);
  Level& again = t.levels[levelIndex];
  // Overlaps the parent by 3 pixels on either side. For a parent spanning 100 to 250 the sub-menu
  // starts at 247, or when flipped ends at 103.
  OpenLevel(t, sub, Point{again.rect.right - 3, r.top - 3}, again.rect.left + 3, item, keyboard);
}

void Choose(Tracker& t, const MenuItem& it) {
  // Returning without setting done keeps the menu open when a greyed item or separator is picked.
  if (it.grayed || it.separator || it.subMenu) return;
  t.chosen = it.id;
  t.done = true;
}

int LevelAt(const Tracker& t, Point p) {
  // Searches from the innermost level because a sub-menu overlaps its parent and lies on top of
  // it.
  for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; --i)
    if (t.levels[i].rect.Contains(p)) return i;
  return -1;
}

int ItemAt(const Level& lv, Point p) {
  // Turns a desktop point into client coordinates: first relative to the frame, then less half the
  // total border size, which is the border on one side.
  Point c{p.x - lv.rect.left, p.y - lv.rect.top};
  Size nc = NonClientSize(kWsPopup | kWsBorder, false);
  c.x -= nc.cx / 2;
  c.y -= nc.cy / 2;
  for (std::size_t i = 0; i < lv.items.size(); ++i)
    if (lv.items[i].Contains(c)) return static_cast<int>(i);
  return -1;
}

int TitleAt(const Tracker& t, Point p) {
  if (!t.bar) return -1;
  Rect bar = MenuBarRect(t.barWindow);
  if (!bar.Contains(p)) return -1;
  auto titles = TitleRects(*t.bar);
  for (std::size_t i = 0; i < titles.size(); ++i)
    if (OffsetRect(titles[i], bar.left, bar.top).Contains(p)) return static_cast<int>(i);
  return -1;
}

void SetHot(Tracker& t, std::size_t levelIndex, int hot) {
  Level& lv = t.levels[levelIndex];
  // Skipping an unchanged highlight avoids a repaint for each small pointer move.
  if (lv.hot == hot) return;
  lv.hot = hot;
  RedrawLevel(lv);
}

void OnMouse(Tracker& t, const Msg& m) {
  // Uses the desktop position, not lParam: lParam is relative to the window holding the capture,
  // which need not be the level under the pointer.
  Point p = m.pt;
  int li = LevelAt(t, p);
  switch (m.message) {
    case kWmMouseMove: {
      if (li >= 0) {
        int item = ItemAt(t.levels[li], p);
        if (item >= 0 && !t.levels[li].menu->Item(item)->separator) {
          // Deeper levels are closed and reopened only when the highlight moves to another item.
          // Otherwise a small movement on the parent item would keep rebuilding its open sub-menu.
          bool changed = t.levels[li].hot != item;
          SetHot(t, li, item);
          if (changed) {
            CloseLevelsFrom(t, li + 1);
            if (t.levels[li].menu->SubMenu(item)) OpenSubMenu(t, li, item, false);
          }
        }
        return;
      }
      int title = TitleAt(t, p);
      // With a drop-down open, sliding along the bar switches drop-downs without a click.
      if (title >= 0 && title != t.barIndex) OpenDropDown(t, title, false);
      return;
    }
    case kWmLButtonDown:
    case kWmRButtonDown:
    case kWmLButtonDblClk:
    case kWmRButtonDblClk: {
      // A press inside a menu does nothing; the choice is made on release, so pressing on a title,
      // dragging to an item and letting go works too.
      if (li >= 0) return;
      int title = TitleAt(t, p);
      if (title >= 0) {
        // Pressing the title that is already open closes the menu.
        if (title == t.barIndex) t.done = true;
        else OpenDropDown(t, title, false);
        return;
      }
      t.done = true;
      return;
    }
    case kWmLButtonUp:
    case kWmRButtonUp: {
      if (m.message == kWmRButtonUp && !t.rightButton) return;
      // A release outside the menus is ignored. The press that opened a drop-down ends with a
      // release over its title, and that must not close it.
      if (li < 0) return;
      int item = ItemAt(t.levels[li], p);
      if (item < 0) return;
      const MenuItem& it = *t.levels[li].menu->Item(item);
      if (it.subMenu) {
        // Opens the sub-menu only if this level is the innermost; otherwise one is already open
        // from it.
        if (static_cast<std::size_t>(li) + 1 == t.levels.size()) OpenSubMenu(t, li, item, false);
        return;
      }
      Choose(t, it);
      return;
    }
  }
}

void MoveHot(Tracker& t, int step) {
  Level& lv = t.levels.back();
  int n = lv.menu->Count();
  if (n == 0) return;
  int i = lv.hot;
  // Steps with wrap-around past separators: with 3 items, up from 0 gives (0 - 1 + 3) % 3 = 2.
  // With no highlight, down starts at the first item and up at the last. The count bounds the loop
  // if every item is a separator.
  for (int k = 0; k < n; ++k) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (Selectable(*lv.menu->Item(i))) break;
  }
  SetHot(t, t.levels.size() - 1, i);
}

void OnKey(Tracker& t, const Msg& m) {
  if (m.message == kWmKeyDown || m.message == kWmSysKeyDown) {
    Level& lv = t.levels.back();
    std::size_t last = t.levels.size() - 1;
    switch (m.wParam) {
      case kVkUp: MoveHot(t, -1); return;
      case kVkDown: MoveHot(t, 1); return;
      case kVkRight:
        if (lv.hot >= 0 && lv.menu->SubMenu(lv.hot)) {
          OpenSubMenu(t, last, lv.hot, true);
        } else if (t.bar && t.bar->Count() > 0) {
          // Wraps around the bar: with 3 titles, right from index 2 opens index 0. A pop-up has no
          // bar, so the key does nothing there.
          OpenDropDown(t, (t.barIndex + 1) % t.bar->Count(), true);
        }
        return;
      case kVkLeft:
        if (t.levels.size() > 1) {
          CloseLevelsFrom(t, last);
        } else if (t.bar && t.bar->Count() > 0) {
          OpenDropDown(t, (t.barIndex + t.bar->Count() - 1) % t.bar->Count(), true);
        }
        return;
      case kVkReturn:
        if (lv.hot >= 0) {
          const MenuItem& it = *lv.menu->Item(lv.hot);
          if (it.subMenu) OpenSubMenu(t, last, lv.hot, true);
          else Choose(t, it);
        }
        return;
      case kVkEscape:
        if (t.levels.size() > 1) CloseLevelsFrom(t, last);
        else t.done = true;
        return;
      case kVkMenu:
      case 0x79:  // F10
        t.done = true;
        return;
    }
    return;
  }
  if (m.message == kWmChar || m.message == kWmSysChar) {
    unsigned c = static_cast<unsigned>(m.wParam) & 0xFF;
    // Folds ASCII capitals so Shift and Caps Lock make no difference: 'F' is looked up as 'f'.
    char want = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c);
    Level& lv = t.levels.back();
    int match = -1;
    // Stops at the first match, so of two items marked with the same letter the upper one answers.
    for (int i = 0; i < lv.menu->Count() && match < 0; ++i) {
      const MenuItem& it = *lv.menu->Item(i);
      if (!it.separator && !it.grayed && SplitMenuText(it.text).mnemonic == want) match = i;
    }
    // An item without a marked letter answers to the first letter of its text.
    for (int i = 0; i < lv.menu->Count() && match < 0; ++i) {
      const MenuItem& it = *lv.menu->Item(i);
      if (it.separator || it.grayed || SplitMenuText(it.text).mnemonic) continue;
      // Binding a reference to a member of the temporary keeps the whole label object alive to the
      // end of this pass.
      const std::string& label = SplitMenuText(it.text).label;
      const char first = label.empty() ? 0 : label.front();
      if (first && ((first >= 'A' && first <= 'Z') ? char(first - 'A' + 'a') : first) == want) match = i;
    }
    if (match >= 0) {
      const MenuItem& it = *lv.menu->Item(match);
      SetHot(t, t.levels.size() - 1, match);
      if (it.subMenu) OpenSubMenu(t, t.levels.size() - 1, match, true);
      else Choose(t, it);
      return;
    }
    // In a drop-down of the bar, a letter no item takes opens the bar's
    // menu with that letter, as from the selected bar.
    if (t.bar && t.levels.size() == 1) {
      for (int i = 0; i < t.bar->Count(); ++i)
        if (i != t.barIndex && SplitMenuText(t.bar->Item(i)->text).mnemonic == want) {
          OpenDropDown(t, i, true);
          return;
        }
    }
  }
}

int RunTracker(Tracker& t) {
  // A tracker may already be set here: one whose menu was ended but whose loop has not yet
  // returned. It is put back at the end.
  Tracker* outer = gTracker;
  gTracker = &t;
  RedrawBar(t);  // the open title shows as selected
  // A pop-up has no capture yet at this point, unlike a drop-down, whose OpenDropDown has already
  // taken it.
  if (!t.levels.empty()) SetCapture(t.levels.front().wnd);
  while (!t.done && !t.levels.empty()) {
    Msg m;
    if (!GetMessage(&m, 0, 0, 0)) {
      // GetMessage has just consumed the quit, so it is posted again with the same code for the
      // loop that called into the menu.
      PostQuitMessage(QuitExitCode());
      break;
    }
    // Keys are used here and not dispatched, so the focused window does not act on them while the
    // menu is open. Translating an Alt+letter press queues the system character that OnKey matches
    // against mnemonics.
    if (m.message >= kWmKeyFirst && m.message <= kWmKeyLast) {
      // Esc and Enter act on their press here; the character they would
      // give stays queued past the menu and reaches the window under it
      // (where Esc closes the window).
      if ((m.message == kWmKeyDown || m.message == kWmSysKeyDown) && m.wParam != kVkEscape && m.wParam != kVkReturn)
        TranslateMessage(m);
      OnKey(t, m);
      continue;
    }
    if (m.message >= kWmMouseFirst && m.message <= kWmMouseLast) {
      OnMouse(t, m);
      continue;
    }
    // Clicks come as non-client messages when no window holds the capture. Another title then
    // switches drop-downs; anything else ends the menu.
    if (m.message == kWmNcLButtonDown || m.message == kWmNcRButtonDown) {
      int title = TitleAt(t, m.pt);
      if (title >= 0 && title != t.barIndex) OpenDropDown(t, title, false);
      else t.done = true;
      continue;
    }
    // Other messages, such as paints and timers, still reach their windows. A handler may destroy
    // the owner, hence the check that follows.
    DispatchMessage(m);
    if (t.owner && !IsWindow(t.owner)) break;
  }
  ReleaseCapture();
  CloseLevelsFrom(t, 0);
  // Cleared before the redraw, since PaintBar highlights the title whose index is stored here.
  t.barIndex = -1;
  RedrawBar(t);
  gTracker = outer;
  return t.chosen;
}

// Accepts any window inside the frame and looks up the bar of its top-level window.
Menu* BarOf(Hwnd hwnd) {
  Hwnd top = hwnd ? GetTopLevel(hwnd) : 0;
  auto it = Bars().find(top);
  return it == Bars().end() ? nullptr : it->second;
}

void PaintBar(Hwnd hwnd, Dc& dc, const Rect& barInWindow) {
  dc.FillRect(barInWindow, kFaceColour);
  Menu* bar = BarOf(hwnd);
  if (!bar) return;
  SelectDialogFont(dc);
  dc.SetBkMode(kTransparent);
  int th = dc.GetTextMetrics().height;
  auto titles = TitleRects(*bar);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    Rect r = OffsetRect(titles[i], barInWindow.left, barInWindow.top);
    bool open = gTracker && gTracker->barWindow == hwnd && gTracker->barIndex == static_cast<int>(i);
    if (open) dc.FillRect(r, kSelectionColour);
    const MenuItem& it = *bar->Item(static_cast<int>(i));
    ColorRef colour = it.grayed ? kGreyTextColour : (open ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    DrawLabel(dc, r.left + kTitlePad, r.top + (r.Height() - th) / 2, SplitMenuText(it.text), colour);
  }
}

int TrackBar(Hwnd hwnd, int index, bool keyboard) {
  Menu* bar = BarOf(hwnd);
  // Refuses to start while another menu is live, or when the bar has no titles to open.
  if (!bar || MenuTracking() || bar->Count() == 0) return 0;
  Tracker t;
  t.barWindow = GetTopLevel(hwnd);
  t.owner = t.barWindow;
  t.bar = bar;
  // Sent before the index is checked, as the owner may change the bar's titles in its handler.
  SendMessage(t.owner, kWmInitMenu, MenuToWparam(bar), 0);
  if (index < 0 || index >= bar->Count()) index = 0;
  OpenDropDown(t, index, keyboard);
  int id = RunTracker(t);
  // Posted, not sent, so the command runs after the menu windows are gone and this call has
  // unwound.
  if (id) PostMessage(t.owner, kWmCommand, MakeCommandWparam(static_cast<unsigned>(id), 0), 0);
  return id;
}

void InstallHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  MenuBarHooks hooks;
  hooks.paint = PaintBar;
  hooks.track = [](Hwnd hwnd, Point desktop) {
    Menu* bar = BarOf(hwnd);
    if (!bar) return;
    Rect barRect = MenuBarRect(GetTopLevel(hwnd));
    auto titles = TitleRects(*bar);
    for (std::size_t i = 0; i < titles.size(); ++i)
      if (OffsetRect(titles[i], barRect.left, barRect.top).Contains(desktop)) {
        TrackBar(hwnd, static_cast<int>(i), false);
        return;
      }
  };
  // Another window coming forward (a box opened by something the menu's
  // loop let through, such as F1's help) ends the menu: left open, it would
  // keep the mouse and the keys from the box, whose loop runs above the
  // menu's.
  hooks.activated = [](Hwnd h) {
    // The owner and the menu's own windows coming forward do not count; otherwise a menu could end
    // itself.
    if (!gTracker || GetTopLevel(h) == GetTopLevel(gTracker->owner) || GetClassName(h) == kMenuWindowClass) return;
    // Closes the windows here because RunTracker may be waiting below another loop and cannot
    // clean up until that one returns. Setting done also makes MenuTracking false, so the new
    // window can open menus of its own.
    CloseLevelsFrom(*gTracker, 0);
    gTracker->done = true;
    gTracker->barIndex = -1;
    ReleaseCapture();
    RedrawBar(*gTracker);
  };
  SetMenuBarHooks(hooks);
}

// Alt pressed and released with no key between.
bool gAltAlone = false;

// Finds the path from the bar to the drop-down (and sub-menu) holding id.
bool PathTo(Menu* m, int id, std::vector<std::pair<Menu*, int>>& path) {
  for (int i = 0; i < m->Count(); ++i) {
    const MenuItem* it = m->Item(i);
    if (it->subMenu) {
      path.push_back({it->subMenu.get(), i});
      if (PathTo(it->subMenu.get(), id, path)) return true;
      path.pop_back();
    } else if (!it->separator && it->id == id) {
      return true;
    }
  }
  return false;
}

}  // namespace

void SetWindowMenu(Hwnd hwnd, Menu* menu) {
  InstallHooks();
  if (menu) Bars()[hwnd] = menu;
  else Bars().erase(hwnd);
  SetHasMenuBar(hwnd, menu != nullptr);
  RedrawNonClient(hwnd);
}

Menu* GetWindowMenu(Hwnd hwnd) {
  auto it = Bars().find(hwnd);
  // Drops an entry left behind by a destroyed window, so its old menu pointer is not handed out.
  if (it != Bars().end() && !IsWindow(hwnd)) {
    Bars().erase(it);
    return nullptr;
  }
  return it == Bars().end() ? nullptr : it->second;
}

void DrawMenuBar(Hwnd hwnd) { RedrawNonClient(hwnd); }

int TrackPopupMenu(Menu* menu, Point desktop, Hwnd owner, bool rightButton, bool returnCommand) {
  if (!menu || MenuTracking()) return 0;
  InstallHooks();
  Tracker t;
  t.owner = owner;
  t.rightButton = rightButton;
  // Passing the point's own x as the flip position makes a pop-up near the right edge open to the
  // left of the cursor.
  OpenLevel(t, menu, desktop, desktop.x, 0, false);
  int id = RunTracker(t);
  if (id && !returnCommand && owner)
    PostMessage(owner, kWmCommand, MakeCommandWparam(static_cast<unsigned>(id), 0), 0);
  return id;
}

int OpenMenuBar(Hwnd hwnd, int index, char letter) {
  Menu* bar = BarOf(hwnd);
  if (!bar) return 0;
  // A letter overrides index, and without a matching title nothing opens.
  if (letter) {
    char want = (letter >= 'A' && letter <= 'Z') ? char(letter - 'A' + 'a') : letter;
    index = -1;
    for (int i = 0; i < bar->Count(); ++i)
      if (SplitMenuText(bar->Item(i)->text).mnemonic == want) index = i;
    if (index < 0) return 0;
  }
  return TrackBar(hwnd, index, true);
}

bool TranslateMenuKey(const Msg& msg) {
  switch (msg.message) {
    case kWmSysKeyDown:
    case kWmKeyDown:
      if (msg.wParam == kVkMenu) {
        // Auto-repeat does not arm the flag again, so a key pressed while Alt is held keeps it
        // cleared.
        if (!(msg.lParam & kKeyPrevDown)) gAltAlone = true;
        return msg.message == kWmSysKeyDown && BarOf(msg.hwnd) != nullptr;
      }
      if (msg.wParam == 0x79 /* F10 */ && !(msg.lParam & kKeyPrevDown)) {
        gAltAlone = false;
        if (!BarOf(msg.hwnd)) return false;
        OpenMenuBar(msg.hwnd, 0);
        return true;
      }
      gAltAlone = false;
      if (msg.message == kWmSysKeyDown && ((msg.wParam >= 'A' && msg.wParam <= 'Z') || (msg.wParam >= '0' && msg.wParam <= '9'))) {
        // Letter and digit key codes equal their ASCII capitals and digits, so the press can be
        // retried as a system character: Alt+F arrives as 'F' and is matched as 'f'. If no title
        // takes it, false lets the caller's loop handle the key.
        Msg asChar = msg;
        asChar.message = kWmSysChar;
        return TranslateMenuKey(asChar);
      }
      return false;
    case kWmSysKeyUp:
    case kWmKeyUp:
      if (msg.wParam == kVkMenu && gAltAlone) {
        // Cleared before the menu opens. An Alt press that closes the menu goes to OnKey, so its
        // release finds the flag clear and does not open the bar again.
        gAltAlone = false;
        if (!BarOf(msg.hwnd)) return false;
        OpenMenuBar(msg.hwnd, 0);
        return true;
      }
      return false;
    case kWmSysChar: {
      gAltAlone = false;
      Menu* bar = BarOf(msg.hwnd);
      if (!bar) return false;
      char c = static_cast<char>(msg.wParam & 0xFF);
      char want = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      for (int i = 0; i < bar->Count(); ++i)
        if (SplitMenuText(bar->Item(i)->text).mnemonic == want) {
          OpenMenuBar(msg.hwnd, i);
          return true;
        }
      return false;
    }
  }
  return false;
}

std::vector<OpenMenuInfo> OpenMenus() {
  std::vector<OpenMenuInfo> out;
  if (!gTracker) return out;
  Size nc = NonClientSize(kWsPopup | kWsBorder, false);
  for (const Level& l : gTracker->levels) {
    OpenMenuInfo info{l.wnd, l.menu, l.hot, {}};
    // The reverse of ItemAt's conversion: adds the frame position and one side's border.
    for (const Rect& r : l.items) info.items.push_back(OffsetRect(r, l.rect.left + nc.cx / 2, l.rect.top + nc.cy / 2));
    out.push_back(std::move(info));
  }
  return out;
}

// A menu ended by a box in front of it waits below the box's loop to return.
bool MenuTracking() { return gTracker != nullptr && !gTracker->done; }

bool ChooseMenuCommand(Hwnd hwnd, int id) {
  Hwnd top = GetTopLevel(hwnd);
  Menu* bar = BarOf(top);
  if (!bar) return false;
  SendMessage(top, kWmInitMenu, MenuToWparam(bar), 0);
  std::vector<std::pair<Menu*, int>> path;
  if (!PathTo(bar, id, path)) return false;
  // Prepares the menus from the outermost inwards, in the order a user would open them.
  for (auto& [menu, pos] : path) SendMessage(top, kWmInitMenuPopup, MenuToWparam(menu), pos);
  // Looked up after the owner's handlers have run, so a change they make to the item's greyed
  // state decides the result.
  const MenuItem* it = bar->FindById(id);
  if (!it || it->grayed) return false;
  PostMessage(top, kWmCommand, MakeCommandWparam(static_cast<unsigned>(id), 0), 0);
  return true;
}

}  // namespace plat
