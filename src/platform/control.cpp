// The dialog controls' window procedures and their drawing.
#include "platform/control.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/clipboard.h"
#include "platform/cp1252.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/edit_model.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/resource.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

// One record serves all kinds of control, and each kind uses only some of the fields. Procedures
// get it by reference, and that reference dies with the window, so it must not be used after a
// message that may have destroyed the control.
struct ControlState {
  ControlKind kind = ControlKind::Static;
  uint32_t flags = 0;
  int check = 0;
  bool pressed = false;    // a button held down by mouse or space
  bool tracking = false;   // mouse captured
  bool isDefault = false;  // drawn as the default push button
  EditModel edit;
  int editScroll = 0;      // first pixel of text shown
  int sbMin = 0, sbMax = 100, sbPos = 0;
  // The list box uses this too, for the thumb of its built-in bar.
  int sbDrag = -1;         // thumb drag offset, -1 when not dragging
  int iconId = 0;
  std::vector<std::string> items;  // list box
  int curSel = -1;
  int topIndex = 0;
};

// Owns the state of every live control: CreateControl adds an entry and ControlProc removes it on
// kWmDestroy. The states sit behind pointers, so a reference to one stays good while other
// controls are added.
std::unordered_map<Hwnd, std::unique_ptr<ControlState>>& States() {
  static std::unordered_map<Hwnd, std::unique_ptr<ControlState>> states;
  return states;
}

// Null for a window that is not a control or is already destroyed, so it also serves as the test
// of whether a control outlived a message to its parent.
ControlState* StateOf(Hwnd hwnd) {
  auto it = States().find(hwnd);
  return it == States().end() ? nullptr : it->second.get();
}

bool Disabled(Hwnd hwnd) { return !IsWindowEnabled(hwnd); }

int TextHeight(Dc& dc) { return dc.GetTextMetrics().height; }

// Menu and control texts are set through pointers to zero-terminated bytes.
std::string TextFromLparam(Lparam l) {
  const char* p = reinterpret_cast<const char*>(l);
  return p ? std::string(p) : std::string();
}

void Repaint(Hwnd hwnd) { InvalidateRect(hwnd, nullptr, true); }

// ---- buttons ----------------------------------------------------------

// Radio buttons of the group that holds `radio`, in template order.
std::vector<Hwnd> RadioGroup(Hwnd radio) {
  // Collects radio buttons and starts afresh at each group start, until the group holding `radio`
  // ends. With A (group flag), B, C (group flag), asking for B collects A and B, then stops at C
  // and returns {A, B}.
  std::vector<Hwnd> group;
  Hwnd parent = GetParent(radio);
  std::vector<Hwnd> children = GetChildren(parent);
  // Children come bottom to top, which is creation order.
  bool found = false;
  for (Hwnd c : children) {
    ControlState* s = StateOf(c);
    bool isRadio = s && s->kind == ControlKind::RadioButton;
    // Any control that is not a radio button ends a group as well, so two radio buttons with a
    // text between them do not switch each other off.
    bool starts = !isRadio || (s->flags & kCtlGroup);
    if (starts) {
      if (found) break;
      group.clear();
    }
    if (isRadio) group.push_back(c);
    if (c == radio) found = true;
  }
  // A button not found among its parent's children forms a group of its own, so the result is
  // never empty.
  return found ? group : std::vector<Hwnd>{radio};
}

// Does not notify the parent, so a program can set checks through kBmSetCheck without seeing them
// come back as clicks. That message does not clear the rest of a radio group either; only Click
// does.
void SetCheck(Hwnd hwnd, ControlState& s, int state) {
  if (s.check != state) {
    s.check = state;
    Repaint(hwnd);
  }
}

// The single path for mouse, space key and kBmClick. The new check state is in place before the
// parent hears of it, so a handler reads the right value. The notification comes last because the
// parent may close the dialog in it.
void Click(Hwnd hwnd, ControlState& s) {
  if (Disabled(hwnd)) return;
  if (s.kind == ControlKind::CheckBox) SetCheck(hwnd, s, s.check ? 0 : 1);
  if (s.kind == ControlKind::RadioButton) {
    for (Hwnd r : RadioGroup(hwnd))
      if (r != hwnd)
        if (ControlState* o = StateOf(r)) SetCheck(r, *o, 0);
    SetCheck(hwnd, s, 1);
  }
  NotifyParent(hwnd, kBnClicked);
}

void PaintButton(Hwnd hwnd, ControlState& s, Dc& dc) {
  Rect r = GetClientRect(hwnd);
  SelectDialogFont(dc);
  dc.SetBkMode(kTransparent);
  bool focused = GetFocus() == hwnd;
  std::string text = GetWindowText(hwnd);
  ColorRef textColour = Disabled(hwnd) ? kGreyTextColour : Rgb(0, 0, 0);
  int th = TextHeight(dc);
  if (s.kind == ControlKind::PushButton) {
    // While another push button has the focus, Enter presses that one, so
    // the default button gives up its heavy border meanwhile.
    Hwnd f = GetFocus();
    ControlState* fs = f && f != hwnd && GetParent(f) == GetParent(hwnd) ? StateOf(f) : nullptr;
    bool otherButtonFocused = fs && fs->kind == ControlKind::PushButton;
    dc.FillRect(r, kFaceColour);
    DrawBevel(dc, r, s.pressed, focused || (s.isDefault && !otherButtonFocused));
    int w = MnemonicTextWidth(dc, text, false);
    // The caption is centred and moves one pixel right and down while pressed: in a button 80
    // wide, a 30 pixel text starts at 25, or at 26 when held down.
    int x = (r.Width() - w) / 2 + (s.pressed ? 1 : 0), y = (r.Height() - th) / 2 + (s.pressed ? 1 : 0);
    DrawMnemonicText(dc, x, y, text, false, textColour);
    if (focused) DrawFocusRect(dc, Rect{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4});
    return;
  }
  if (s.kind == ControlKind::GroupBox) {
    dc.FillRect(r, kFaceColour);
    int top = th / 2;
    Rect frame{r.left, r.top + top, r.right, r.bottom};
    dc.FrameRect(frame, kShadowColour);
    // The light frame lies one pixel right and down of the dark one, which makes the line look
    // engraved. The two cross near the corners, so the dark frame is drawn once more on top.
    dc.FrameRect(Rect{frame.left + 1, frame.top + 1, frame.right + 1, frame.bottom + 1}, kHighlightColour);
    dc.FrameRect(frame, kShadowColour);
    if (!text.empty()) {
      int w = MnemonicTextWidth(dc, text, false);
      // Wipes the frame line behind the caption, with two pixels to spare on each side of the
      // text, which starts at 10.
      dc.FillRect(Rect{8, 0, 8 + w + 4, th}, kFaceColour);
      DrawMnemonicText(dc, 10, 0, text, false, textColour);
    }
    return;
  }
  // Check box and radio button: the mark at the left, the text beside it.
  dc.FillRect(r, kFaceColour);
  const int box = 13;
  int by = (r.Height() - box) / 2;
  Rect b{0, by, box, by + box};
  if (s.kind == ControlKind::CheckBox) {
    dc.FillRect(b, Disabled(hwnd) ? kFaceColour : Rgb(255, 255, 255));
    DrawSunkenFrame(dc, b);
    if (s.check) {
      Dc::Pen pen{kPsSolid, 2, Disabled(hwnd) ? kGreyTextColour : Rgb(0, 0, 0)};
      Dc::Pen old = dc.SelectPen(pen);
      dc.MoveTo(3, by + 6);
      dc.LineTo(5, by + 9);
      dc.LineTo(10, by + 3);
      dc.SelectPen(old);
    }
  } else {
    Dc::Pen old = dc.SelectPen(Dc::Pen{kPsSolid, 1, kShadowColour});
    Dc::Brush oldB = dc.SelectBrush(Dc::Brush{false, Disabled(hwnd) ? kFaceColour : Rgb(255, 255, 255)});
    dc.Ellipse(b.left, b.top, b.right, b.bottom);
    if (s.check) {
      // Without an outline pen the dot is pure fill, four pixels inside the 13 pixel circle. The
      // pen and brush returned here are this function's own; the caller's are already in `old` and
      // `oldB` and are put back below.
      dc.SelectPen(Dc::Pen{kPsNull, 1, 0});
      dc.SelectBrush(Dc::Brush{false, Disabled(hwnd) ? kGreyTextColour : Rgb(0, 0, 0)});
      dc.Ellipse(b.left + 4, b.top + 4, b.right - 4, b.bottom - 4);
    }
    dc.SelectPen(old);
    dc.SelectBrush(oldB);
  }
  int tx = box + 4, ty = (r.Height() - th) / 2;
  int w = DrawMnemonicText(dc, tx, ty, text, false, textColour);
  if (focused && !text.empty()) DrawFocusRect(dc, Rect{tx - 1, ty, tx + w + 1, ty + th});
}

// A key-down a control has no use for goes on to its dialog, as its
// characters do, so that the dialog's own keys (function keys, paging) work
// whichever control has the focus.
Lresult KeyToDialog(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l) {
  Hwnd parent = GetParent(hwnd);
  if (parent && IsDialog(parent)) return SendMessage(parent, msg, w, l);
  return DefWindowProc(hwnd, msg, w, l);
}

// Paints a control through its painter, within the platform's paint pair.
Lresult PaintControl(Hwnd hwnd, ControlState& s, void (*paint)(Hwnd, ControlState&, Dc&)) {
  PaintStruct ps;
  Dc* dc = BeginPaint(hwnd, &ps);
  if (dc) paint(hwnd, s, *dc);
  EndPaint(hwnd, &ps);
  return 0;
}

Lresult ButtonProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l, ControlState& s) {
  switch (msg) {
    case kWmGetDlgCode:
      if (s.kind == ControlKind::RadioButton) return kDlgcRadioButton | kDlgcButton;
      if (s.kind == ControlKind::GroupBox) return kDlgcStatic;
      // Tells the dialog which push button is the default one at the moment, as kBmSetStyle last
      // left it.
      if (s.kind == ControlKind::PushButton) return s.isDefault ? kDlgcDefPushButton : kDlgcUndefPushButton;
      return kDlgcButton;
    case kBmGetCheck: return s.check;
    case kBmSetCheck: SetCheck(hwnd, s, static_cast<int>(w)); return 0;
    // Here wParam is simply on or off for the default mark, not a set of style bits.
    case kBmSetStyle:
      if (s.isDefault != (w != 0)) {
        s.isDefault = w != 0;
        Repaint(hwnd);
      }
      return 0;
    case kBmClick:
      Click(hwnd, s);
      return 0;
    case kWmLButtonDown:
    case kWmLButtonDblClk:
      if (s.kind == ControlKind::GroupBox) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      s.tracking = s.pressed = true;
      Repaint(hwnd);
      return 0;
    case kWmMouseMove:
      if (s.tracking) {
        // While the mouse is captured the button follows the pointer: dragged off it rises,
        // dragged back it sinks again. Releasing outside therefore cancels the click.
        bool inside = GetClientRect(hwnd).Contains(Point{SignedLoWord(l), SignedHiWord(l)});
        if (inside != s.pressed) {
          s.pressed = inside;
          Repaint(hwnd);
        }
      }
      return 0;
    case kWmLButtonUp:
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
        // The tracking state is cleared, and the pressed flag saved, before Click runs, since the
        // parent may destroy this control during the click and `s` with it.
        bool wasPressed = s.pressed;
        s.pressed = false;
        Repaint(hwnd);
        if (wasPressed) Click(hwnd, s);
      }
      return 0;
    case kWmKeyDown:
      // Space only presses here; the click comes when the key goes up. Key repeat just sets the
      // flag again and cannot click more than once.
      if (w == kVkSpace && s.kind != ControlKind::GroupBox) {
        s.pressed = true;
        Repaint(hwnd);
        return 0;
      }
      return KeyToDialog(hwnd, msg, w, l);
    case kWmKeyUp:
      if (w == kVkSpace && s.pressed) {
        s.pressed = false;
        Repaint(hwnd);
        Click(hwnd, s);
        return 0;
      }
      break;
    case kWmChar:
      // The space was dealt with as key down and key up, so its character is swallowed and does
      // not reach the dialog as well.
      if (w == ' ') return 0;
      // Keys a button does not use go to the dialog's key handler.
      return SendMessage(GetParent(hwnd), kWmChar, w, l);
    case kWmSetFocus:
    case kWmKillFocus:
      // Losing the focus with space held drops the press, so a later key up does not click. A
      // mouse press is left alone because the capture still follows it.
      if (msg == kWmKillFocus && s.pressed && !s.tracking) s.pressed = false;
      Repaint(hwnd);
      // The default button's heavy border depends on whether another push button has the focus, so
      // it must be redrawn when the focus moves, though its own state is unchanged.
      if (s.kind == ControlKind::PushButton)
        for (Hwnd sibling : GetChildren(GetParent(hwnd)))
          if (ControlState* o = StateOf(sibling); o && o->isDefault && sibling != hwnd) Repaint(sibling);
      return 0;
    case kWmPaint:
      return PaintControl(hwnd, s, PaintButton);
    // The painter fills the whole client area itself, so reporting the background as erased avoids
    // a needless fill and flicker.
    case kWmEraseBkgnd:
      return 1;
    case kWmSetText: {
      // A caption changed on screen must show at once, as a static's does.
      Lresult r = DefWindowProc(hwnd, msg, w, l);
      Repaint(hwnd);
      return r;
    }
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// ---- static, icon, frame ----------------------------------------------

Lresult StaticProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l, ControlState& s) {
  switch (msg) {
    case kWmGetDlgCode: return kDlgcStatic;
    case kStmSetIcon:
      // wParam is the number of an icon resource, not an icon handle. The picture is looked up
      // when the control is painted.
      s.iconId = static_cast<int>(w);
      Repaint(hwnd);
      return 0;
    case kWmChar:
      return SendMessage(GetParent(hwnd), kWmChar, w, l);
    case kWmEraseBkgnd:
      return 1;
    case kWmPaint: {
      PaintStruct ps;
      Dc* dc = BeginPaint(hwnd, &ps);
      if (dc) {
        Rect r = GetClientRect(hwnd);
        dc->FillRect(r, kFaceColour);
        if (s.kind == ControlKind::Icon) {
          // Found and decoded afresh on each paint. When the resource is missing or cannot be
          // decoded, only the face colour shows.
          auto png = FindResource(ResourceType::Icon, s.iconId);
          if (png) {
            auto bmp = Bitmap::FromPngData(reinterpret_cast<const uint8_t*>(png->data()), png->size());
            if (bmp) dc->StretchBitmap(*bmp, Rect{0, 0, bmp->Width(), bmp->Height()});
          }
        } else if (s.kind == ControlKind::Frame) {
          DrawSunkenFrame(*dc, r);
        } else {
          SelectDialogFont(*dc);
          dc->SetBkMode(kTransparent);
          std::string text = GetWindowText(hwnd);
          bool noPrefix = (s.flags & kCtlNoPrefix) != 0;
          int width = MnemonicTextWidth(*dc, text, noPrefix);
          int x = 0;
          if (s.flags & kCtlCentre) x = (r.Width() - width) / 2;
          // Tested after centring, so right alignment wins when both flags are set.
          if (s.flags & kCtlRight) x = r.Width() - width;
          DrawMnemonicText(*dc, x, 0, text, noPrefix, Disabled(hwnd) ? kGreyTextColour : Rgb(0, 0, 0));
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case kWmSetText: {
      Lresult r = DefWindowProc(hwnd, msg, w, l);
      Repaint(hwnd);
      return r;
    }
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// ---- edit --------------------------------------------------------------

void EditChanged(Hwnd hwnd, ControlState& s) {
  // Keeps the window text in step with the edit model. It goes straight to the default procedure,
  // because a kWmSetText sent to the control would come back to EditProc and from there to here
  // without end.
  DefWindowProc(hwnd, kWmSetText, 0, reinterpret_cast<Lparam>(s.edit.Text().c_str()));
  Repaint(hwnd);
  // The notifications come last, since the parent may destroy the control in either of them.
  // Callers that go on afterwards use only the handle, or check StateOf first.
  NotifyParent(hwnd, kEnUpdate);
  NotifyParent(hwnd, kEnChange);
}

// Turns a client x into a caret position by adding up character widths from the 2 pixel margin. A
// hit in the left half of a character goes before it, one in the right half after it: with 6 pixel
// characters and no scrolling, x = 9 gives 1 and x = 12 gives 2.
int EditCharAt(Hwnd hwnd, ControlState& s, int x) {
  Dc* dc = GetDc(hwnd);
  if (!dc) return 0;
  SelectDialogFont(*dc);
  const std::string& t = s.edit.Text();
  int pos = 0, acc = 2 - s.editScroll;
  for (std::size_t i = 0; i < t.size(); ++i) {
    int cw = dc->GetTextExtent(std::string_view(&t[i], 1)).cx;
    if (x < acc + cw / 2) break;
    acc += cw;
    pos = static_cast<int>(i) + 1;
  }
  return pos;
}

void PaintEdit(Hwnd hwnd, ControlState& s, Dc& dc) {
  Rect r = GetClientRect(hwnd);
  bool grey = Disabled(hwnd) || s.edit.ReadOnly();
  dc.FillRect(r, grey ? kFaceColour : Rgb(255, 255, 255));
  if (!(s.flags & kCtlNoBorder)) DrawSunkenFrame(dc, r);
  SelectDialogFont(dc);
  std::string shown = s.edit.Text();
  // One star for each character, so caret and selection positions from the model still fit the
  // text shown.
  if (s.flags & kCtlPassword) shown.assign(shown.size(), '*');
  int th = TextHeight(dc);
  int ty = (r.Height() - th) / 2;
  auto widthTo = [&](int n) { return dc.GetTextExtent(std::string_view(shown).substr(0, n)).cx; };
  int total = widthTo(static_cast<int>(shown.size()));
  int inner = r.Width() - 4;
  int base = 2;
  if (s.flags & kCtlRight) base = 2 + std::max(0, inner - total);
  // Keep the caret in view.
  int caretX = widthTo(s.edit.Caret());
  // Painting also settles the scroll offset, which EditCharAt then uses for mouse hits. With 100
  // pixels inside and the caret at 130, the offset becomes 31 and the caret stands at 99, the last
  // visible column. Text that fits is never scrolled.
  if (caretX - s.editScroll > inner - 1) s.editScroll = caretX - inner + 1;
  if (caretX < s.editScroll) s.editScroll = caretX;
  if (total <= inner) s.editScroll = 0;
  int x0 = base - s.editScroll;
  // The clip keeps scrolled text off the sunken frame. RestoreDc(-1) below undoes the clip
  // together with the text colour and background mode.
  dc.SaveDc();
  dc.IntersectClipRect(Rect{2, 2, r.right - 2, r.bottom - 2});
  dc.SetBkMode(kTransparent);
  dc.SetTextColor(Disabled(hwnd) ? kGreyTextColour : Rgb(0, 0, 0));
  dc.TextOut(x0, ty, shown);
  bool focused = GetFocus() == hwnd;
  // The selected part is painted over text already drawn: first the bar, then the same characters
  // in white. It shows only while the edit has the focus.
  if (focused && s.edit.HasSelection()) {
    int a = s.edit.SelStart(), b = s.edit.SelEnd();
    int xa = x0 + widthTo(a), xb = x0 + widthTo(b);
    dc.FillRect(Rect{xa, ty, xb, ty + th}, kSelectionColour);
    dc.SetTextColor(Rgb(255, 255, 255));
    dc.TextOut(xa, ty, std::string_view(shown).substr(a, b - a));
  }
  if (focused && !s.edit.ReadOnly()) {
    int cx = x0 + caretX;
    dc.FillRect(Rect{cx, ty, cx + 1, ty + th}, Rgb(0, 0, 0));
  }
  dc.RestoreDc(-1);
}

Lresult EditProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l, ControlState& s) {
  EditModel& e = s.edit;
  switch (msg) {
    case kWmGetDlgCode: return kDlgcWantChars | kDlgcHasSetSel | kDlgcWantArrows;
    case kWmSetText: {
      // Text set by the program passes through the model and EditChanged like typed text, so the
      // parent gets kEnUpdate and kEnChange for it as well.
      e.SetText(s.flags & kCtlUpperCase ? FoldCase(TextFromLparam(l)) : TextFromLparam(l));
      s.editScroll = 0;
      EditChanged(hwnd, s);
      return 1;
    }
    case kEmGetSel: {
      // The ends go to the caller's variables where pointers are given, and are also packed into
      // the result for callers that pass none.
      if (w) *reinterpret_cast<uint32_t*>(w) = static_cast<uint32_t>(e.SelStart());
      if (l) *reinterpret_cast<uint32_t*>(l) = static_cast<uint32_t>(e.SelEnd());
      return MakeLparam(static_cast<unsigned>(e.SelStart()), static_cast<unsigned>(e.SelEnd()));
    }
    case kEmSetSel:
      e.SetSel(static_cast<int>(static_cast<int64_t>(w)), static_cast<int>(l));
      Repaint(hwnd);
      return 0;
    case kEmReplaceSel:
      // The parent is told only when the model reports a real change.
      if (e.ReplaceSel(TextFromLparam(l))) EditChanged(hwnd, s);
      return 0;
    case kEmLimitText:
      e.SetLimit(static_cast<int>(w));
      return 0;
    case kEmSetReadOnly:
      e.SetReadOnly(w != 0);
      Repaint(hwnd);
      return 1;
    case kWmSetFocus:
      NotifyParent(hwnd, kEnSetFocus);
      Repaint(hwnd);
      return 0;
    case kWmKillFocus:
      Repaint(hwnd);
      NotifyParent(hwnd, kEnKillFocus);
      return 0;
    case kWmLButtonDown:
    case kWmLButtonDblClk:
      // The focus comes first, so its notification reaches the parent before the caret moves. A
      // double click then selects everything and starts no drag.
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (msg == kWmLButtonDblClk) {
        e.SelectAll();
      } else {
        // With Shift held the selection grows from its old start to the click. The capture lets a
        // drag go on selecting outside the control.
        e.MoveTo(EditCharAt(hwnd, s, SignedLoWord(l)), (LoWord(w) & kMkShift) != 0);
        SetCapture(hwnd);
        s.tracking = true;
      }
      Repaint(hwnd);
      return 0;
    case kWmMouseMove:
      if (s.tracking) {
        e.MoveTo(EditCharAt(hwnd, s, SignedLoWord(l)), true);
        Repaint(hwnd);
      }
      return 0;
    case kWmLButtonUp:
      if (s.tracking) {
        s.tracking = false;
        ReleaseCapture();
      }
      return 0;
    case kWmKeyDown: {
      bool shift = ShiftHeld();
      switch (w) {
        case kVkLeft: e.Left(shift); break;
        case kVkRight: e.Right(shift); break;
        case kVkHome: e.Home(shift); break;
        case kVkEnd: e.End(shift); break;
        case kVkDelete:
          if (shift) {
            // Shift+Delete cuts. The text is deleted only after the copy has succeeded, so a
            // clipboard failure does not lose it.
            if (e.HasSelection() && CopyTextToClipboard(e.SelectedText()) && e.Delete()) EditChanged(hwnd, s);
          } else if (e.Delete()) {
            EditChanged(hwnd, s);
          }
          break;
        case kVkInsert:
          if (CtrlHeld() && e.HasSelection()) CopyTextToClipboard(e.SelectedText());
          else if (shift) SendMessage(hwnd, kWmChar, 0x16, 0);
          break;
        default:
          // Returns at once without the repaint below: the key is now the dialog's, and the dialog
          // may close while handling it.
          return KeyToDialog(hwnd, msg, w, l);
      }
      Repaint(hwnd);
      return 0;
    }
    case kWmChar: {
      unsigned c = static_cast<unsigned>(w) & 0xFF;
      bool typed = IsTypedChar(l);
      if (c == 8) {
        if (e.Backspace()) EditChanged(hwnd, s);
        Repaint(hwnd);
        return 0;
      }
      if (c == 1) {  // Ctrl+A
        e.SelectAll();
        Repaint(hwnd);
        return 0;
      }
      // Ctrl+C without a selection does not enter here. Being no text either, it ends up with the
      // dialog's key handler at the bottom.
      if (c == 0x18 || c == 0x16 || (c == 3 && e.HasSelection())) {  // Ctrl+X, Ctrl+V, Ctrl+C
        if (c != 0x16 && e.HasSelection()) CopyTextToClipboard(e.SelectedText());
        bool changed = false;
        if (c == 0x18) changed = e.Delete();
        // A read-only edit does not even ask for the clipboard. A paste of "ab", a line end and
        // "cd" puts in "ab" alone.
        if (c == 0x16 && !e.ReadOnly()) {
          std::string clip;
          if (PasteTextFromClipboard(&clip)) {
            // One line only: the paste stops at the first line end.
            std::size_t eol = clip.find_first_of("\r\n");
            if (eol != std::string::npos) clip.resize(eol);
            changed = e.ReplaceSel(s.flags & kCtlUpperCase ? FoldCase(clip) : clip);
          }
        }
        if (changed) EditChanged(hwnd, s);
        Repaint(hwnd);
        return 0;
      }
      // Text: printable ASCII always, upper bytes only when typed (a key code
      // that the program posts is never text).
      bool text = (c >= 0x20 && c != 0x7F && (c < 0x80 || typed));
      if (text && !e.ReadOnly()) {
        unsigned repeat = RepeatCountOf(l);
        // A character message sent by the program may carry a repeat count of zero; it still means
        // one character.
        if (repeat == 0) repeat = 1;
        bool changed = false;
        if (s.flags & kCtlUpperCase) c = FoldCase(static_cast<unsigned char>(c));
        // TypeChar stands before the "||" so that it runs on every round; the other way about, the
        // first success would skip the rest. A key repeated three times gives three characters but
        // one change notification.
        for (unsigned i = 0; i < repeat; ++i) changed = e.TypeChar(static_cast<char>(c)) || changed;
        // Copied out now because the change notification may destroy the control, and the model
        // with it. For the same reason the next notification first asks StateOf.
        bool limitHit = e.limitHit;
        if (changed) EditChanged(hwnd, s);
        if (limitHit && StateOf(hwnd)) NotifyParent(hwnd, kEnMaxText);
        Repaint(hwnd);
        return 0;
      }
      // Text typed into a read-only edit is dropped here, so that it does not act as a key of the
      // dialog.
      if (text) return 0;
      // Keys the edit does not use go to the dialog's key handler.
      return SendMessage(GetParent(hwnd), kWmChar, w, l);
    }
    case kWmEraseBkgnd:
      return 1;
    case kWmPaint:
      return PaintControl(hwnd, s, PaintEdit);
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// ---- scroll bar ----------------------------------------------------------

struct SbGeometry {
  bool vertical;
  int length;   // along the bar
  int breadth;  // across
  int arrow;    // arrow box size
  int thumbPos; // start of the thumb along the bar
  int thumbLen;
};

// Painting and mouse handling both measure by this. A vertical bar 16 wide and 100 long has 16
// pixel arrows, a track of 68 and a 16 pixel thumb, leaving 52 pixels of travel; at position 50 of
// 0 to 100 the thumb starts at 16 + 26 = 42.
SbGeometry SbLayout(Hwnd hwnd, const ControlState& s) {
  Rect r = GetClientRect(hwnd);
  SbGeometry g;
  g.vertical = (s.flags & kCtlVertical) != 0;
  g.length = g.vertical ? r.Height() : r.Width();
  g.breadth = g.vertical ? r.Width() : r.Height();
  // On a bar too short for square arrows, each takes half the length. At 20 long and 16 wide the
  // arrows are 10 each, and no track or thumb is left.
  g.arrow = std::min(g.breadth, g.length / 2);
  int track = g.length - 2 * g.arrow;
  g.thumbLen = std::min(std::max(8, g.breadth), std::max(0, track));
  int range = s.sbMax - s.sbMin;
  int free = track - g.thumbLen;
  // An empty range or a thumb with no room to move puts the thumb at the start of the track, and
  // avoids a division by zero.
  g.thumbPos = g.arrow + (range > 0 && free > 0 ? (s.sbPos - s.sbMin) * free / range : 0);
  return g;
}

// The parent may close the dialog while it handles the message, so the
// caller must not touch the control's state afterwards unless this says it
// still exists.
bool SendScroll(Hwnd hwnd, const ControlState& s, unsigned code, int pos = 0) {
  uint32_t msg = (s.flags & kCtlVertical) ? kWmVScroll : kWmHScroll;
  SendMessage(GetParent(hwnd), msg, MakeWparam(code, static_cast<unsigned>(pos)), static_cast<Lparam>(hwnd));
  return StateOf(hwnd) != nullptr;
}

// Turns a stretch along the bar into a rectangle, so that the code for arrows and thumb need not
// ask about direction.
Rect SbRect(const SbGeometry& g, int from, int to) {
  return g.vertical ? Rect{0, from, g.breadth, to} : Rect{from, 0, to, g.breadth};
}

void PaintScrollBar(Hwnd hwnd, ControlState& s, Dc& dc) {
  SbGeometry g = SbLayout(hwnd, s);
  dc.FillRect(GetClientRect(hwnd), Rgb(236, 234, 230));
  Rect a1 = SbRect(g, 0, g.arrow), a2 = SbRect(g, g.length - g.arrow, g.length);
  for (const Rect& a : {a1, a2}) {
    dc.FillRect(a, kFaceColour);
    DrawBevel(dc, a, false, false);
  }
  // Arrow heads.
  ColorRef c = Disabled(hwnd) ? kGreyTextColour : Rgb(0, 0, 0);
  Dc::Pen oldPen = dc.SelectPen(Dc::Pen{kPsNull, 1, 0});
  Dc::Brush oldBrush = dc.SelectBrush(Dc::Brush{false, c});
  // Each head is a whole triangle, half as tall as it is wide, sized by the
  // smaller side of its box so that short boxes still show one.
  int m = g.breadth / 2;
  // For a 16 by 16 box h is 4. In a vertical bar the upper head then has its base from x = 4 to 13
  // at y = 11 and its tip at y = 6.
  int h = std::max(2, std::min(g.breadth, g.arrow) / 4);
  if (g.vertical) {
    int c1 = g.arrow / 2, c2 = g.length - g.arrow / 2;
    dc.Polygon({{m - h, c1 + h / 2 + 1}, {m + h + 1, c1 + h / 2 + 1}, {m, c1 - (h + 1) / 2}});
    dc.Polygon({{m - h, c2 - h / 2}, {m + h + 1, c2 - h / 2}, {m, c2 + (h + 1) / 2 + 1}});
  } else {
    int c1 = g.arrow / 2, c2 = g.length - g.arrow / 2;
    dc.Polygon({{c1 + h / 2 + 1, m - h}, {c1 + h / 2 + 1, m + h + 1}, {c1 - (h + 1) / 2, m}});
    dc.Polygon({{c2 - h / 2, m - h}, {c2 - h / 2, m + h + 1}, {c2 + (h + 1) / 2 + 1, m}});
  }
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
  // With nothing to scroll through, only the arrows and the empty track are drawn.
  if (g.thumbLen > 0 && s.sbMax > s.sbMin) {
    Rect t = SbRect(g, g.thumbPos, g.thumbPos + g.thumbLen);
    dc.FillRect(t, kFaceColour);
    DrawBevel(dc, t, false, false);
  }
}

// The bar never moves its own position on a click, drag or key: it reports the wish through
// SendScroll, and the parent answers with kSbmSetPos. Without that answer the thumb stays where it
// is.
Lresult ScrollBarProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l, ControlState& s) {
  switch (msg) {
    case kWmGetDlgCode: return kDlgcWantArrows;
    case kSbmSetPos: {
      int old = s.sbPos;
      // std::clamp needs its lower bound not to exceed the upper one, hence the inner max. A range
      // of 5 to 3 holds the position at 5.
      s.sbPos = std::clamp(static_cast<int>(w), s.sbMin, std::max(s.sbMin, s.sbMax));
      if (l) Repaint(hwnd);
      return old;
    }
    case kSbmGetPos: return s.sbPos;
    case kSbmSetRange:
      s.sbMin = static_cast<int>(w);
      s.sbMax = static_cast<int>(l);
      s.sbPos = std::clamp(s.sbPos, s.sbMin, std::max(s.sbMin, s.sbMax));
      // Nothing is redrawn here; a new range shows at the next repaint, such as the one kSbmSetPos
      // does when lParam is not zero.
      return 0;
    case kSbmGetRange: return MakeLparam(static_cast<unsigned>(s.sbMin), static_cast<unsigned>(s.sbMax));
    case kWmLButtonDown:
    case kWmLButtonDblClk: {
      SbGeometry g = SbLayout(hwnd, s);
      int at = g.vertical ? SignedHiWord(l) : SignedLoWord(l);
      // Capture and tracking are set before the scroll message, since the parent may destroy the
      // control while handling it. Nothing after the message touches `s`.
      SetCapture(hwnd);
      s.tracking = true;
      if (at < g.arrow) SendScroll(hwnd, s, kSbLineUp);
      else if (at >= g.length - g.arrow) SendScroll(hwnd, s, kSbLineDown);
      else if (at < g.thumbPos) SendScroll(hwnd, s, kSbPageUp);
      else if (at >= g.thumbPos + g.thumbLen) SendScroll(hwnd, s, kSbPageDown);
      else s.sbDrag = at - g.thumbPos;
      return 0;
    }
    case kWmMouseMove:
    case kWmLButtonUp: {
      if (!s.tracking) return 0;
      // Movement and release are turned into positions only when the thumb itself was gripped; a
      // press on an arrow or on the track just waits for the release.
      if (s.sbDrag >= 0) {
        SbGeometry g = SbLayout(hwnd, s);
        int at = g.vertical ? SignedHiWord(l) : SignedLoWord(l);
        int free = g.length - 2 * g.arrow - g.thumbLen;
        int pos = s.sbMin;
        // SbLayout's sum turned round. With 52 pixels of travel, 16 pixel arrows and a grip at 8,
        // the pointer at 50 gives (50 - 8 - 16) * 100 / 52 = 50. Pointers beyond the track are
        // held to the range by the clamp below.
        if (free > 0) pos = s.sbMin + (at - s.sbDrag - g.arrow) * (s.sbMax - s.sbMin) / free;
        pos = std::clamp(pos, s.sbMin, std::max(s.sbMin, s.sbMax));
        if (!SendScroll(hwnd, s, msg == kWmMouseMove ? kSbThumbTrack : kSbThumbPosition, pos)) return 0;
      }
      if (msg == kWmLButtonUp) {
        // The drag is fully over before the last message goes out, because the control may be gone
        // when it returns.
        s.tracking = false;
        s.sbDrag = -1;
        ReleaseCapture();
        SendScroll(hwnd, s, kSbEndScroll);
      }
      return 0;
    }
    case kWmKeyDown: {
      // A key sends its step and then the end of scrolling. The second message is left out when
      // the first one destroyed the control.
      bool alive = true;
      switch (w) {
        case kVkUp: case kVkLeft: alive = SendScroll(hwnd, s, kSbLineUp); break;
        case kVkDown: case kVkRight: alive = SendScroll(hwnd, s, kSbLineDown); break;
        case kVkPrior: alive = SendScroll(hwnd, s, kSbPageUp); break;
        case kVkNext: alive = SendScroll(hwnd, s, kSbPageDown); break;
        case kVkHome: alive = SendScroll(hwnd, s, kSbTop); break;
        case kVkEnd: alive = SendScroll(hwnd, s, kSbBottom); break;
        default: return KeyToDialog(hwnd, msg, w, l);
      }
      if (alive) SendScroll(hwnd, s, kSbEndScroll);
      return 0;
    }
    case kWmChar:
      return SendMessage(GetParent(hwnd), kWmChar, w, l);
    case kWmEraseBkgnd:
      return 1;
    case kWmPaint:
      return PaintControl(hwnd, s, PaintScrollBar);
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// ---- list box ------------------------------------------------------------

int ListRowHeight() {
  // Worked out once and kept for the whole run. Painting, hit tests and paging all use it, so they
  // agree on where a row lies. The value 14 stands in when the font cannot be made.
  static int h = [] {
    auto f = Font::Create(DefaultGuiFont());
    return f ? f->Metrics().height + 1 : 14;
  }();
  return h;
}

int ListVisibleRows(Hwnd hwnd) {
  // The 4 is the 2 pixel margin above and below. A box 100 high with 14 pixel rows shows 96 / 14 =
  // 6 rows. At least one is reported, so paging and layout have something to count with.
  return std::max(1, (GetClientRect(hwnd).Height() - 4) / ListRowHeight());
}

bool ListNeedsBar(Hwnd hwnd, const ControlState& s) {
  return static_cast<int>(s.items.size()) > ListVisibleRows(hwnd);
}

// Scrolls by the least that brings the selection into view: with 6 rows from item 0, selecting
// item 8 makes 3 the top item. The clamp then pulls the view back when items were removed, so that
// no empty rows show below the last one.
void ListEnsureVisible(Hwnd hwnd, ControlState& s) {
  int rows = ListVisibleRows(hwnd);
  int n = static_cast<int>(s.items.size());
  if (s.curSel >= 0) {
    if (s.curSel < s.topIndex) s.topIndex = s.curSel;
    if (s.curSel >= s.topIndex + rows) s.topIndex = s.curSel - rows + 1;
  }
  s.topIndex = std::clamp(s.topIndex, 0, std::max(0, n - rows));
}

// Callers may pass an index outside the list; it is held to the first or last item, which keeps
// the key handling simple. The parent hears only of a real change, and only when `notify` is set,
// so selections made by the program stay silent.
void ListSelect(Hwnd hwnd, ControlState& s, int index, bool notify) {
  int n = static_cast<int>(s.items.size());
  if (n == 0) return;
  index = std::clamp(index, 0, n - 1);
  bool changed = index != s.curSel;
  s.curSel = index;
  ListEnsureVisible(hwnd, s);
  Repaint(hwnd);
  if (changed && notify) NotifyParent(hwnd, kLbnSelChange);
}

// The list's own scroll bar: the track at the right and the thumb in it.
struct ListBar {
  Rect track;
  int thumbTop = 0;
  int thumbLen = 0;
};

// The thumb's share of the track is the visible share of the items. With a 96 pixel track from y =
// 2, 24 items and 6 rows, the thumb is 24 long; top item 9 of at most 18 puts it at 2 + 72 * 9 /
// 18 = 38. The inner max calls avoid dividing by zero.
ListBar ListBarLayout(Hwnd hwnd, const ControlState& s) {
  Rect r = GetClientRect(hwnd);
  int n = static_cast<int>(s.items.size());
  int rows = ListVisibleRows(hwnd);
  ListBar b;
  b.track = Rect{r.right - 2 - kScrollBarSize, 2, r.right - 2, r.bottom - 2};
  int len = b.track.Height();
  b.thumbLen = std::max(8, len * rows / std::max(1, n));
  b.thumbTop = b.track.top + (len - b.thumbLen) * s.topIndex / std::max(1, n - rows);
  return b;
}

// Moves the view and leaves the selection alone, so the selected item may scroll out of sight.
// Callers pass the sum as it comes and rely on the clamp.
void ListScrollTo(Hwnd hwnd, ControlState& s, int top) {
  int n = static_cast<int>(s.items.size());
  s.topIndex = std::clamp(top, 0, std::max(0, n - ListVisibleRows(hwnd)));
  Repaint(hwnd);
}

void PaintListBox(Hwnd hwnd, ControlState& s, Dc& dc) {
  Rect r = GetClientRect(hwnd);
  dc.FillRect(r, Disabled(hwnd) ? kFaceColour : Rgb(255, 255, 255));
  DrawSunkenFrame(dc, r);
  SelectDialogFont(dc);
  dc.SetBkMode(kTransparent);
  int rowH = ListRowHeight();
  int rows = ListVisibleRows(hwnd);
  bool bar = ListNeedsBar(hwnd, s);
  // Rows end where the bar begins, and the clip below cuts off longer texts there.
  int right = r.right - 2 - (bar ? kScrollBarSize : 0);
  bool focused = GetFocus() == hwnd;
  dc.SaveDc();
  dc.IntersectClipRect(Rect{2, 2, right, r.bottom - 2});
  for (int i = 0; i < rows && s.topIndex + i < static_cast<int>(s.items.size()); ++i) {
    int idx = s.topIndex + i;
    Rect row{2, 2 + i * rowH, right, 2 + (i + 1) * rowH};
    bool sel = idx == s.curSel;
    // Without the focus the selected row turns grey with black text, so the choice stays visible
    // but does not look active.
    if (sel) dc.FillRect(row, focused ? kSelectionColour : Rgb(200, 200, 200));
    dc.SetTextColor(sel && focused ? Rgb(255, 255, 255) : Rgb(0, 0, 0));
    dc.TextOut(row.left + 2, row.top, s.items[idx]);
  }
  dc.RestoreDc(-1);
  if (bar) {
    ListBar b = ListBarLayout(hwnd, s);
    dc.FillRect(b.track, Rgb(236, 234, 230));
    Rect t{b.track.left, b.thumbTop, b.track.right, b.thumbTop + b.thumbLen};
    dc.FillRect(t, kFaceColour);
    DrawBevel(dc, t, false, false);
  }
}

Lresult ListBoxProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l, ControlState& s) {
  // Taken before the message is handled, so in the cases that add or delete an item it is the old
  // count.
  int n = static_cast<int>(s.items.size());
  switch (msg) {
    case kWmGetDlgCode: return kDlgcWantArrows | kDlgcWantChars;
    case kLbAddString: {
      std::string t = TextFromLparam(l);
      int at = n;
      // A sorted list puts a new item after any equal ones, comparing plain bytes. Adding "Legal"
      // to "A4" and "Letter" gives place 1. The place is returned because the caller cannot know
      // it beforehand.
      if (s.flags & kCtlSort)
        at = static_cast<int>(std::upper_bound(s.items.begin(), s.items.end(), t) - s.items.begin());
      s.items.insert(s.items.begin() + at, t);
      // Keeps the selection on the same item when the new one goes in at or before it.
      if (s.curSel >= at) ++s.curSel;
      Repaint(hwnd);
      return at;
    }
    case kLbDeleteString: {
      int i = static_cast<int>(w);
      if (i < 0 || i >= n) return -1;
      s.items.erase(s.items.begin() + i);
      // Deleting the selected item leaves none selected; deleting an earlier one moves the index
      // down with its item. The parent is not told of either.
      if (s.curSel == i) s.curSel = -1;
      else if (s.curSel > i) --s.curSel;
      ListEnsureVisible(hwnd, s);
      Repaint(hwnd);
      return n - 1;
    }
    case kLbResetContent:
      s.items.clear();
      s.curSel = -1;
      s.topIndex = 0;
      Repaint(hwnd);
      return 0;
    case kLbSetCurSel: {
      // An index outside the list, such as -1, clears the selection.
      int i = static_cast<int>(static_cast<int64_t>(w));
      if (i < 0 || i >= n) {
        s.curSel = -1;
        Repaint(hwnd);
        return -1;
      }
      ListSelect(hwnd, s, i, false);
      return i;
    }
    case kLbGetCurSel: return s.curSel;
    case kLbGetCount: return n;
    // lParam points to a std::string of the caller's, not to a character buffer, so no length has
    // to be asked for first.
    case kLbGetText: {
      int i = static_cast<int>(w);
      if (i < 0 || i >= n || !l) return -1;
      *reinterpret_cast<std::string*>(l) = s.items[i];
      return static_cast<Lresult>(s.items[i].size());
    }
    case kLbGetTopIndex: return s.topIndex;
    case kLbSetTopIndex:
      s.topIndex = static_cast<int>(w);
      ListEnsureVisible(hwnd, s);
      Repaint(hwnd);
      return 0;
    case kWmLButtonDown:
    case kWmLButtonDblClk: {
      SetFocus(hwnd);
      int x = SignedLoWord(l), y = SignedHiWord(l);
      Rect r = GetClientRect(hwnd);
      // The bar is painted by the list itself and is no window of its own, so clicks on it must be
      // told apart here by their x.
      if (ListNeedsBar(hwnd, s) && x >= r.right - 2 - kScrollBarSize) {
        ListBar b = ListBarLayout(hwnd, s);
        int rows = ListVisibleRows(hwnd);
        if (y < b.thumbTop) {
          ListScrollTo(hwnd, s, s.topIndex - rows);
        } else if (y >= b.thumbTop + b.thumbLen) {
          ListScrollTo(hwnd, s, s.topIndex + rows);
        } else {
          s.sbDrag = y - b.thumbTop;
          s.tracking = true;
          SetCapture(hwnd);
        }
        return 0;
      }
      int idx = s.topIndex + (y - 2) / ListRowHeight();
      // Clicks below the last item change nothing.
      if (idx >= 0 && idx < n) {
        ListSelect(hwnd, s, idx, true);
        // The first click of the pair has normally selected the row already, so the second brings
        // only the double click notification. The selection is set before it, and a handler can
        // read it.
        if (msg == kWmLButtonDblClk) NotifyParent(hwnd, kLbnDblClk);
      }
      return 0;
    }
    case kWmMouseMove:
      if (s.tracking && s.sbDrag >= 0) {
        ListBar b = ListBarLayout(hwnd, s);
        int free = b.track.Height() - b.thumbLen;
        int rows = ListVisibleRows(hwnd);
        // ListBarLayout's sum turned round: with 72 pixels of travel and 18 possible steps, a grip
        // at 10 and the pointer at 48 give (48 - 10 - 2) * 18 / 72 = 9.
        int top = free > 0 ? (SignedHiWord(l) - s.sbDrag - b.track.top) * std::max(0, n - rows) / free : 0;
        ListScrollTo(hwnd, s, top);
      }
      return 0;
    case kWmLButtonUp:
      if (s.tracking) {
        s.tracking = false;
        s.sbDrag = -1;
        ReleaseCapture();
      }
      return 0;
    case kWmMouseWheel:
      // Three rows for each full notch. A positive delta, the wheel turned away from the user,
      // lowers the top index and so scrolls up.
      ListScrollTo(hwnd, s, s.topIndex - WheelDeltaOf(w) / kWheelDelta * 3);
      return 0;
    case kWmKeyDown: {
      int rows = ListVisibleRows(hwnd);
      // With nothing selected this is -1, so that Down arrives at item 0.
      int cur = s.curSel < 0 ? -1 : s.curSel;
      switch (w) {
        case kVkUp: ListSelect(hwnd, s, cur <= 0 ? 0 : cur - 1, true); return 0;
        case kVkDown: ListSelect(hwnd, s, cur + 1, true); return 0;
        // A page is one row less than what is visible, so one row carries over: with 6 rows, item
        // 10 goes to 5, and with Page Down to 15.
        case kVkPrior: ListSelect(hwnd, s, cur - rows + 1, true); return 0;
        case kVkNext: ListSelect(hwnd, s, cur + rows - 1, true); return 0;
        case kVkHome: ListSelect(hwnd, s, 0, true); return 0;
        case kVkEnd: ListSelect(hwnd, s, n - 1, true); return 0;
      }
      return KeyToDialog(hwnd, msg, w, l);
    }
    case kWmChar: {
      unsigned c = static_cast<unsigned>(w) & 0xFF;
      if (c > 0x20 && c != 0x7F && (c < 0x80 || IsTypedChar(l))) {
        // Jump to the next item starting with the letter.
        auto lower = [](unsigned ch) { return (ch >= 'A' && ch <= 'Z') ? ch + 32 : ch; };
        for (int k = 1; k <= n; ++k) {
          // Starts after the selected item and wraps round, so pressing a letter again walks
          // through all items that begin with it. With item 2 of 5 selected the order is 3, 4, 0,
          // 1, 2. An empty list never gets to the division.
          int i = (std::max(s.curSel, -1) + k) % n;
          if (!s.items[i].empty() && lower(static_cast<unsigned char>(s.items[i][0])) == lower(c)) {
            ListSelect(hwnd, s, i, true);
            break;
          }
        }
        return 0;
      }
      return SendMessage(GetParent(hwnd), kWmChar, w, l);
    }
    case kWmSetFocus:
    case kWmKillFocus:
      Repaint(hwnd);
      return 0;
    case kWmEraseBkgnd:
      return 1;
    case kWmPaint:
      return PaintControl(hwnd, s, PaintListBox);
  }
  return DefWindowProc(hwnd, msg, w, l);
}

// The window procedure of every control: it finds the state and passes the message on by kind. A
// window without a state, one already taken apart for instance, gets the default handling.
Lresult ControlProc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam l) {
  // Comes before the dispatch, so that ShiftHeld and CtrlHeld already count this very message.
  NoteKeyMessage(msg, w);
  ControlState* s = StateOf(hwnd);
  if (!s) return DefWindowProc(hwnd, msg, w, l);
  if (msg == kWmDestroy) {
    // The default handling runs while the state still exists. Once it is erased, `s` must not be
    // used and later messages fall through to the default procedure.
    Lresult r = DefWindowProc(hwnd, msg, w, l);
    States().erase(hwnd);
    return r;
  }
  // Controls look different when disabled, so they are redrawn here for all kinds; the message
  // then goes on to the kind's own procedure.
  if (msg == kWmEnable) Repaint(hwnd);
  switch (s->kind) {
    case ControlKind::Static:
    case ControlKind::Icon:
    case ControlKind::Frame:
      return StaticProc(hwnd, msg, w, l, *s);
    case ControlKind::Edit:
      return EditProc(hwnd, msg, w, l, *s);
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
      return ButtonProc(hwnd, msg, w, l, *s);
    case ControlKind::ScrollBar:
      return ScrollBarProc(hwnd, msg, w, l, *s);
    case ControlKind::ListBox:
      return ListBoxProc(hwnd, msg, w, l, *s);
  }
  return DefWindowProc(hwnd, msg, w, l);
}

const char* ClassFor(ControlKind k) {
  switch (k) {
    case ControlKind::Static: case ControlKind::Icon: case ControlKind::Frame: return kStaticClass;
    case ControlKind::Edit: return kEditClass;
    case ControlKind::ScrollBar: return kScrollBarClass;
    case ControlKind::ListBox: return kListBoxClass;
    default: return kButtonClass;
  }
}

bool gShift = false, gCtrl = false, gSeenKeys = false;

}  // namespace

// Keeps Shift and Ctrl as the delivered key messages tell them, not as the keyboard stands right
// now. A key message handled late, or sent by the program, is thus read with the modifiers that
// came before it in the queue.
void NoteKeyMessage(uint32_t message, Wparam wParam) {
  bool down = message == kWmKeyDown || message == kWmSysKeyDown;
  bool up = message == kWmKeyUp || message == kWmSysKeyUp;
  if (!down && !up) return;
  gSeenKeys = true;
  if (wParam == kVkShift) gShift = down;
  if (wParam == kVkControl) gCtrl = down;
}

// Until the first key message there is nothing recorded, so the live keyboard state is asked.
bool ShiftHeld() { return gSeenKeys ? gShift : IsShiftDown(); }
bool CtrlHeld() { return gSeenKeys ? gCtrl : IsCtrlDown(); }

Hwnd CreateControl(Hwnd dialog, const ControlTemplate& tpl, const Rect& rect) {
  auto state = std::make_unique<ControlState>();
  state->kind = tpl.kind;
  // Being hidden is a matter of the window style, set below, and must not stay behind in the flags
  // as the control is later shown.
  state->flags = tpl.flags & ~kCtlHidden;
  state->isDefault = (tpl.flags & kCtlDefault) != 0;
  // Texts set at run time (message lines) show "&" as it is.
  if (tpl.kind == ControlKind::Static && tpl.text.empty()) state->flags |= kCtlNoPrefix;
  if (tpl.kind == ControlKind::Edit) {
    state->edit.SetReadOnly((tpl.flags & kCtlReadOnly) != 0);
    // Goes straight into the model: the window is created with the default procedure, so its title
    // never passes through EditProc. No change notification is sent for this first text.
    state->edit.SetText(tpl.text);
  }
  Rect r = rect;
  if (tpl.kind == ControlKind::Icon) {
    // An icon's template text is its resource number. The window title is therefore left empty
    // below, and a rectangle without width or height becomes 32 by 32.
    state->iconId = std::atoi(tpl.text.c_str());
    if (r.Width() == 0 || r.Height() == 0) r = Rect{r.left, r.top, r.left + 32, r.top + 32};
  }
  CreateParams p;
  p.className = ClassFor(tpl.kind);
  p.title = tpl.kind == ControlKind::Icon ? std::string() : tpl.text;
  // A frame is only an outline that the dialog draws on its own surface, so
  // that pictures drawn into the frame's rectangle stay visible.
  bool visible = !(tpl.flags & kCtlHidden) && tpl.kind != ControlKind::Frame;
  p.style = kWsChild | (visible ? kWsVisible : 0) | ((tpl.flags & kCtlDisabled) ? kWsDisabled : 0) |
            ((tpl.flags & kCtlTabStop) ? kWsTabStop : 0) | ((tpl.flags & kCtlGroup) ? kWsGroup : 0);
  p.parent = dialog;
  p.id = tpl.id;
  p.rect = r;
  p.background = kFaceColour;
  // Only lists and edits act on double clicks. Other controls get the second of two quick clicks
  // as an ordinary press.
  p.classStyle = kCsOwnDc | (tpl.kind == ControlKind::ListBox || tpl.kind == ControlKind::Edit ? kCsDblClks : 0);
  p.proc = ControlProc;
  // The state must exist before creation, since creation already sends
  // messages; it is keyed by the handle, known only afterwards, so creation
  // runs with the default procedure and the control one is set after.
  WindowProc proc = p.proc;
  p.proc = nullptr;
  Hwnd h = CreateWindow(p);
  if (!h) return 0;
  // The state goes in before the control procedure is set, so the first message that reaches
  // ControlProc finds it. When creation fails above, the state is freed on return.
  States()[h] = std::move(state);
  SetWindowProc(h, proc);
  if (tpl.flags & kCtlDisabled) EnableWindow(h, false);
  return h;
}

ControlKind KindOfControl(Hwnd control) {
  // A window that is no control also reports Static; use IsControl where the difference matters.
  ControlState* s = StateOf(control);
  return s ? s->kind : ControlKind::Static;
}

bool IsControl(Hwnd control) { return StateOf(control) != nullptr; }

uint32_t ControlFlags(Hwnd control) {
  ControlState* s = StateOf(control);
  return s ? s->flags | (s->isDefault ? kCtlDefault : 0) : 0;
}

void SetControlFlags(Hwnd control, uint32_t flags) {
  // Replaces the whole set, so a caller that wants to change one flag must start from the present
  // ones. Nothing is redrawn, and the default button mark, kept apart in isDefault, does not
  // change.
  if (ControlState* s = StateOf(control)) s->flags = flags;
}

// Must come before any text is measured or drawn, or the widths would belong to another font. The
// font is selected only when it is not the current one.
void SelectDialogFont(Dc& dc) {
  FontRecord f = DefaultGuiFont();
  if (!(dc.CurrentFontRecord() == f)) dc.SelectFont(f);
}

// Sends the control's id in the low word, the code in the high word and the handle in lParam,
// which PrintProc for one takes apart again. The call waits for the parent, so the control may no
// longer exist when it returns.
void NotifyParent(Hwnd control, unsigned code) {
  Hwnd parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, kWmCommand, MakeCommandWparam(static_cast<unsigned>(GetDlgCtrlId(control)), code),
              static_cast<Lparam>(control));
}

// Gives the letter after the first single "&", in lower case if it is A to Z: "Save && &Exit"
// gives 'e', since the doubled mark is a plain "&". The result is 0 without such a letter, and an
// "&" at the very end does not count.
char MnemonicOf(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    char c = text[i + 1];
    if (c == '&') {
      ++i;
      continue;
    }
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  }
  return 0;
}

namespace {

// The text without prefix markers, and where the underlined letter is.
std::string StripPrefix(std::string_view text, bool noPrefix, int* mnemonicAt) {
  *mnemonicAt = -1;
  if (noPrefix) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      // The position is counted in the text shown, not in the source: "A&&B &C" becomes "A&B C"
      // with the mark at 4. Only the first marked letter is underlined; a lone "&" at the end is
      // kept as text.
      if (text[i] != '&' && *mnemonicAt < 0) *mnemonicAt = static_cast<int>(out.size());
    }
    out += text[i];
  }
  return out;
}

}  // namespace

// Measures the text as it will be shown, without markers. To place a text rightly, pass the same
// `noPrefix` here as to DrawMnemonicText.
int MnemonicTextWidth(Dc& dc, std::string_view text, bool noPrefix) {
  int at;
  return dc.GetTextExtent(StripPrefix(text, noPrefix, &at)).cx;
}

int DrawMnemonicText(Dc& dc, int x, int y, std::string_view text, bool noPrefix, ColorRef colour) {
  int at;
  std::string shown = StripPrefix(text, noPrefix, &at);
  ColorRef old = dc.SetTextColor(colour);
  unsigned oldAlign = dc.SetTextAlign(kTaLeft | kTaTop);
  dc.TextOut(x, y, shown);
  int width = dc.GetTextExtent(shown).cx;
  if (at >= 0) {
    // The underline starts where the text before the marked letter ends and is as wide as that
    // letter, one pixel high, just below the baseline.
    int ux = x + dc.GetTextExtent(std::string_view(shown).substr(0, at)).cx;
    int uw = dc.GetTextExtent(std::string_view(shown).substr(at, 1)).cx;
    int uy = y + dc.GetTextMetrics().ascent + 1;
    dc.FillRect(Rect{ux, uy, ux + uw, uy + 1}, colour);
  }
  dc.SetTextAlign(oldAlign);
  dc.SetTextColor(old);
  return width;
}

void DrawBevel(Dc& dc, const Rect& r, bool pressed, bool thickBorder) {
  Rect b = r;
  if (thickBorder) {
    // The black border takes the outermost pixel all round, and the bevel is drawn inside what is
    // left. A rectangle used up by the border gets no bevel.
    dc.FrameRect(b, Rgb(0, 0, 0));
    b = Rect{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
  }
  if (b.Empty()) return;
  if (pressed) {
    dc.FrameRect(b, kShadowColour);
    return;
  }
  dc.FillRect(Rect{b.left, b.top, b.right, b.top + 1}, kHighlightColour);
  dc.FillRect(Rect{b.left, b.top, b.left + 1, b.bottom}, kHighlightColour);
  // The dark edges come after the light ones and so take the two corners they share, lower left
  // and upper right. A softer shadow lies one pixel inside them.
  dc.FillRect(Rect{b.left, b.bottom - 1, b.right, b.bottom}, kDarkShadowColour);
  dc.FillRect(Rect{b.right - 1, b.top, b.right, b.bottom}, kDarkShadowColour);
  dc.FillRect(Rect{b.left + 1, b.bottom - 2, b.right - 1, b.bottom - 1}, kShadowColour);
  dc.FillRect(Rect{b.right - 2, b.top + 1, b.right - 1, b.bottom - 1}, kShadowColour);
}

// The bevel's shading reversed: dark above and left, two pixels deep, and a single light line
// below and right. Edits and lists start their contents 2 pixels in to clear it.
void DrawSunkenFrame(Dc& dc, const Rect& r) {
  dc.FillRect(Rect{r.left, r.top, r.right, r.top + 1}, kShadowColour);
  dc.FillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, kShadowColour);
  dc.FillRect(Rect{r.left + 1, r.top + 1, r.right - 1, r.top + 2}, kDarkShadowColour);
  dc.FillRect(Rect{r.left + 1, r.top + 1, r.left + 2, r.bottom - 1}, kDarkShadowColour);
  dc.FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, kHighlightColour);
  dc.FillRect(Rect{r.right - 1, r.top, r.right, r.bottom}, kHighlightColour);
}

// Draws every second pixel along each side in solid black. Drawing it twice does not remove it, so
// a control must repaint its background to take the focus mark away.
void DrawFocusRect(Dc& dc, const Rect& r) {
  for (int x = r.left; x < r.right; x += 2) {
    dc.FillRect(Rect{x, r.top, x + 1, r.top + 1}, Rgb(0, 0, 0));
    dc.FillRect(Rect{x, r.bottom - 1, x + 1, r.bottom}, Rgb(0, 0, 0));
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    dc.FillRect(Rect{r.left, y, r.left + 1, y + 1}, Rgb(0, 0, 0));
    dc.FillRect(Rect{r.right - 1, y, r.right, y + 1}, Rgb(0, 0, 0));
  }
}

}  // namespace plat
