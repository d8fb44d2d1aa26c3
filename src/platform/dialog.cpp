// Dialog creation from templates, the default dialog handling, keyboard
// navigation and modal runs.
#include "platform/dialog.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/dc.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

// Builds dialog windows from templates and gives them default message handling, keyboard
// navigation and a modal loop. State for each dialog lives in one map keyed by window handle:
// creation adds the entry before installing the window procedure, and kWmDestroy removes it. A
// message reaches the dialog's own procedure first, and the defaults here run only when that
// returns zero and the dialog still exists. The modal loop offers each message to IsDialogMessage
// before dispatching it normally. Ending a dialog only records a result; the loop returns it, and
// DialogBox then destroys the window.
struct DialogState {
  DialogProc proc;
  DialogTemplate tpl;
  Size base;
  // The control that had the focus when the dialog was last deactivated. It may since have been
  // destroyed, hidden or disabled, so it is tested before each use.
  Hwnd lastFocus = 0;
  int defId = kIdOk;
  bool ended = false;
  intptr_t result = 0;
};

// The map holds pointers, so a DialogState keeps its address when other dialogs are added. A
// pointer from StateOf stays good until that dialog's kWmDestroy erases the entry.
std::unordered_map<Hwnd, std::unique_ptr<DialogState>>& Dialogs() {
  static std::unordered_map<Hwnd, std::unique_ptr<DialogState>> dialogs;
  return dialogs;
}

DialogState* StateOf(Hwnd h) {
  auto it = Dialogs().find(h);
  return it == Dialogs().end() ? nullptr : it->second.get();
}

// The width is the average over the 52 letters, rounded to the nearest pixel: a total of 338 gives
// 338 / 26 = 13, then (13 + 1) / 2 = 7 for an average of 6.5. If the font can't be made, 6 by 13
// stands in.
Size BaseUnitsFor(const FontRecord& rec) {
  auto font = Font::Create(rec);
  if (!font) return Size{6, 13};
  int w = font->TextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return Size{(w / 26 + 1) / 2, font->Metrics().height};
}

// Converts points to pixels at 96 per inch: 10 points give (960 + 36) / 72 = 13, stored as -13. An
// 8 point template keeps the default font's own height.
FontRecord DialogFontFor(const DialogTemplate& tpl) {
  FontRecord f = DefaultGuiFont();
  if (tpl.fontPoints != 8) f.height = -((tpl.fontPoints * 96 + 36) / 72);
  return f;
}

// Rounds halves away from zero, for a positive c: 7 * 6 / 4 becomes (42 + 2) / 4 = 11, and -7
// gives -11. The product is formed in 64 bits so that it can't overflow before the division.
int MulDivRound(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. Edges
// are rounded one by one, so rectangles that touch in units touch in pixels, though equal widths
// may differ: with a base width of 6, units 0 to 1 become pixels 0 to 2, and 1 to 2 become 2 to 3.
Rect UnitsToPixels(Size base, const Rect& u) {
  return Rect{MulDivRound(u.left, base.cx, 4), MulDivRound(u.top, base.cy, 8), MulDivRound(u.right, base.cx, 4),
              MulDivRound(u.bottom, base.cy, 8)};
}

// A window counts as its own descendant; callers that mean only the controls inside also compare
// with the dialog.
bool IsDescendant(Hwnd h, Hwnd ancestor) {
  for (Hwnd p = h; p; p = GetParent(p))
    if (p == ancestor) return true;
  return false;
}

bool Usable(Hwnd c) { return IsWindowVisible(c) && IsWindowEnabled(c); }

bool IsRadio(Hwnd c) { return IsControl(c) && KindOfControl(c) == ControlKind::RadioButton; }

// The radio buttons of c's group, in order.
std::vector<Hwnd> GroupOf(Hwnd dialog, Hwnd c) {
  std::vector<Hwnd> group;
  bool found = false;
  for (Hwnd k : GetChildren(dialog)) {
    // A group begins at a radio button with kWsGroup, or after any other control. The list
    // restarts at each beginning until c has been seen, and the next beginning then ends the walk.
    // With A (group), B, C (group), D and c = B, the result is A, B.
    bool starts = !IsRadio(k) || (GetWindowStyle(k) & kWsGroup);
    if (starts) {
      if (found) break;
      group.clear();
    }
    if (IsRadio(k)) group.push_back(k);
    if (k == c) found = true;
  }
  return found ? group : std::vector<Hwnd>{};
}

// The controls Tab visits, in order; a radio group counts once, by its
// checked button when it has one.
std::vector<Hwnd> TabStops(Hwnd dialog) {
  std::vector<Hwnd> stops;
  for (Hwnd c : GetChildren(dialog)) {
    if (!(GetWindowStyle(c) & kWsTabStop)) continue;
    if (IsRadio(c)) {
      // The stop can be a different button from c, even one without kWsTabStop. Hidden and
      // disabled buttons are passed over, and a group with no usable button yields no stop.
      Hwnd pick = 0;
      for (Hwnd r : GroupOf(dialog, c))
        if (Usable(r) && SendMessage(r, kBmGetCheck, 0, 0)) pick = r;
      if (!pick)
        for (Hwnd r : GroupOf(dialog, c))
          if (Usable(r)) { pick = r; break; }
      if (pick) stops.push_back(pick);
      continue;
    }
    if (Usable(c)) stops.push_back(c);
  }
  return stops;
}

void FocusControl(Hwnd c) {
  SetFocus(c);
  // The range 0 to -1 selects the whole text, so typing replaces it.
  if (IsControl(c) && KindOfControl(c) == ControlKind::Edit) SendMessage(c, kEmSetSel, 0, -1);
}

void PaintBackground(Hwnd h) {
  Dc* dc = GetDc(h);
  if (!dc) return;
  dc->FillRect(GetClientRect(h), kFaceColour);
  if (DialogState* st = StateOf(h))
    for (const ControlTemplate& c : st->tpl.controls)
      if (c.kind == ControlKind::Frame && !(c.flags & kCtlHidden))
        DrawSunkenFrame(*dc, UnitsToPixels(st->base, Rect{c.x, c.y, c.x + c.cx, c.y + c.cy}));
}

Lresult DialogWindowProc(Hwnd h, uint32_t msg, Wparam w, Lparam l) {
  DialogState* st = StateOf(h);
  if (!st) return DefWindowProc(h, msg, w, l);
  // The state is erased last, so the dialog's procedure can still use its template and ids while
  // handling kWmDestroy.
  if (msg == kWmDestroy) {
    DialogProc proc = st->proc;
    if (proc) proc(h, msg, w, l);
    Lresult r = DefWindowProc(h, msg, w, l);
    Dialogs().erase(h);
    return r;
  }
  if (msg == kWmActivate && LoWord(w) == kWaInactive) {
    Hwnd f = GetFocus();
    if (f && f != h && IsDescendant(f, h)) st->lastFocus = f;
  }
  DialogProc proc = st->proc;  // the procedure may end the dialog itself
  Lresult r = proc ? proc(h, msg, w, l) : 0;
  // Returned as it is, because zero here is an answer (leave the focus alone) and not a request
  // for default handling.
  if (msg == kWmInitDialog) return r;
  if (r) return r;
  // Looked up again because the procedure may have destroyed the dialog, which frees the state.
  st = StateOf(h);
  if (!st) return 0;
  switch (msg) {
    case kWmClose:
      // Closing becomes a Cancel command, so the dialog's procedure decides what happens. It is
      // posted, and so handled only after the current message.
      PostMessage(h, kWmCommand, MakeCommandWparam(kIdCancel, kBnClicked), static_cast<Lparam>(GetDlgItem(h, kIdCancel)));
      return 0;
    case kWmEraseBkgnd:
      PaintBackground(h);
      return 1;
    case kWmPaint: {
      // Painting through BeginPaint erases, which draws the frames.
      PaintStruct ps;
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    }
    case kWmActivate:
      if (LoWord(w) != kWaInactive) {
        Hwnd target = st->lastFocus && IsWindow(st->lastFocus) && Usable(st->lastFocus) ? st->lastFocus : 0;
        if (!target) {
          auto stops = TabStops(h);
          if (!stops.empty()) target = stops.front();
        }
        Hwnd f = GetFocus();
        // A control of this dialog that already has the focus keeps it; focus on the dialog window
        // itself counts as none.
        if (target && !(f && IsDescendant(f, h) && f != h)) SetFocus(target);
      }
      return 0;
    // The dialog window hands the focus on to a control: the remembered one if still usable,
    // otherwise the first Tab stop. With neither, it keeps the focus.
    case kWmSetFocus: {
      Hwnd target = st->lastFocus && IsWindow(st->lastFocus) && Usable(st->lastFocus) ? st->lastFocus : 0;
      if (!target) {
        auto stops = TabStops(h);
        if (!stops.empty()) target = stops.front();
      }
      if (target) SetFocus(target);
      return 0;
    }
    case kWmCommand:
    case kWmChar:
    case kWmHScroll:
    case kWmVScroll:
      return 0;
  }
  return DefWindowProc(h, msg, w, l);
}

// Changes only A to Z, whatever the locale; accented Windows-1252 letters must match exactly.
char Lower(unsigned c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); }

// Acts on the control whose text marks the letter; false when none does.
bool DoMnemonic(Hwnd dialog, unsigned ch) {
  char want = Lower(ch & 0xFF);
  if (want == 0 || want == ' ') return false;
  std::vector<Hwnd> children = GetChildren(dialog);
  for (std::size_t i = 0; i < children.size(); ++i) {
    Hwnd c = children[i];
    if (!IsControl(c) || !IsWindowVisible(c)) continue;
    ControlKind k = KindOfControl(c);
    if (k == ControlKind::Edit || k == ControlKind::ListBox || k == ControlKind::ScrollBar) continue;
    if ((ControlFlags(c) & kCtlNoPrefix) || MnemonicOf(GetWindowText(c)) != want) continue;
    if (k == ControlKind::Static || k == ControlKind::GroupBox) {
      // A label's letter moves to the control after it.
      for (std::size_t j = i + 1; j < children.size(); ++j)
        if (Usable(children[j]) && (GetWindowStyle(children[j]) & kWsTabStop || IsRadio(children[j]))) {
          FocusControl(children[j]);
          break;
        }
      // The letter is used up even when no usable control follows the label.
      return true;
    }
    // The search goes on, so a later enabled control with the same letter can still answer.
    if (!IsWindowEnabled(c)) continue;
    // A push button is clicked without being given the focus here; other kinds get it first.
    if (k != ControlKind::PushButton) FocusControl(c);
    SendMessage(c, kBmClick, 0, 0);
    return true;
  }
  return false;
}

// A focused push button takes precedence over the dialog's default. A disabled default button only
// beeps, but when no control has the default id the command is still sent, with a zero lParam.
void PressDefault(Hwnd dialog) {
  Hwnd f = GetFocus();
  if (f && IsDescendant(f, dialog) && IsControl(f) && KindOfControl(f) == ControlKind::PushButton) {
    SendMessage(f, kBmClick, 0, 0);
    return;
  }
  int id = GetDefaultId(dialog);
  Hwnd b = GetDlgItem(dialog, id);
  if (b && !IsWindowEnabled(b)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, kWmCommand, MakeCommandWparam(static_cast<unsigned>(id), kBnClicked), static_cast<Lparam>(b));
}

// Esc works without a Cancel button too: the command is then sent with a zero lParam. Only a
// disabled Cancel button blocks it.
void PressCancel(Hwnd dialog) {
  Hwnd b = GetDlgItem(dialog, kIdCancel);
  if (b && !IsWindowEnabled(b)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dialog, kWmCommand, MakeCommandWparam(kIdCancel, kBnClicked), static_cast<Lparam>(b));
}

bool MoveInRadioGroup(Hwnd dialog, Hwnd focus, bool back) {
  std::vector<Hwnd> group = GroupOf(dialog, focus);
  if (group.size() < 2) return false;
  std::size_t at = 0;
  for (std::size_t i = 0; i < group.size(); ++i)
    if (group[i] == focus) at = i;
  for (std::size_t step = 1; step < group.size(); ++step) {
    // Wraps at both ends. Adding the size before subtracting keeps the unsigned index from going
    // below zero: with three buttons, stepping back from 0 gives (0 + 3 - 1) % 3 = 2.
    std::size_t i = back ? (at + group.size() - step) % group.size() : (at + step) % group.size();
    if (Usable(group[i])) {
      SetFocus(group[i]);
      SendMessage(group[i], kBmClick, 0, 0);
      return true;
    }
  }
  return true;
}

}  // namespace

// Measured on the first call and kept for the life of the program.
Size DialogBaseUnits() {
  static Size base = BaseUnitsFor(DefaultGuiFont());
  return base;
}

// A handle that is no dialog gets the default font's units.
Rect MapDialogRect(Hwnd dialog, const Rect& units) {
  DialogState* st = StateOf(dialog);
  return UnitsToPixels(st ? st->base : DialogBaseUnits(), units);
}

Hwnd CreateDialogIndirect(const DialogTemplate& tpl, Hwnd owner, DialogProc proc, Lparam initParam) {
  auto st = std::make_unique<DialogState>();
  st->proc = std::move(proc);
  st->tpl = tpl;
  // Matches DialogFontFor, which leaves the default font unchanged at 8 points, so the stored
  // measurement can be shared.
  st->base = tpl.fontPoints == 8 ? DialogBaseUnits() : BaseUnitsFor(DialogFontFor(tpl));
  // The first control flagged as default wins; without one, defId stays kIdOk.
  for (const ControlTemplate& c : tpl.controls)
    if (c.flags & kCtlDefault) {
      st->defId = c.id;
      break;
    }
  uint32_t style = kWsPopup;
  if (tpl.style & kDlgCaption) style |= kWsCaption;
  if (tpl.style & kDlgSysMenu) style |= kWsSysMenu;
  if (tpl.style & kDlgModalFrame) style |= kWsDlgFrame;
  if (!(tpl.style & (kDlgCaption | kDlgModalFrame))) style |= kWsBorder;
  Rect pos = UnitsToPixels(st->base, Rect{tpl.x, tpl.y, tpl.x + tpl.cx, tpl.y + tpl.cy});
  // The template's size describes the client area, so the non-client size is added to it below.
  // Measuring from 0, 0 keeps the rounding independent of the dialog's position.
  Rect client = UnitsToPixels(st->base, Rect{0, 0, tpl.cx, tpl.cy});
  Size nc = NonClientSize(style, false);
  CreateParams p;
  p.className = kDialogClass;
  p.title = tpl.caption;
  p.style = style;
  p.owner = owner;
  p.rect = Rect{pos.left, pos.top, pos.left + client.right + nc.cx, pos.top + client.bottom + nc.cy};
  p.dialog = true;
  p.templateName = tpl.name;
  p.background = kFaceColour;
  Hwnd h = CreateWindow(p);
  if (!h) return 0;
  // Ownership moves into the map on the next line; raw still points to the same state.
  DialogState* raw = st.get();
  Dialogs()[h] = std::move(st);
  // Installed only once the state is in the map, since DialogWindowProc falls back to
  // DefWindowProc without it. Messages sent inside CreateWindow therefore never reach the dialog's
  // procedure.
  SetWindowProc(h, DialogWindowProc);
  for (const ControlTemplate& c : raw->tpl.controls)
    CreateControl(h, c, UnitsToPixels(raw->base, Rect{c.x, c.y, c.x + c.cx, c.y + c.cy}));
  auto stops = TabStops(h);
  Hwnd first = stops.empty() ? 0 : stops.front();
  // Sent after all controls exist, so the procedure can fill them in. A nonzero answer asks for
  // the focus to go to the first Tab stop, which was chosen before this call.
  Lresult focusIt = SendMessage(h, kWmInitDialog, static_cast<Wparam>(first), initParam);
  // The procedure may destroy the dialog while initialising; callers then see the same 0 as for a
  // failed creation.
  if (!IsWindow(h)) return 0;
  if (!(tpl.style & kDlgHidden)) ShowWindow(h, kSwShow);
  if (focusIt && first && IsWindow(first)) FocusControl(first);
  return h;
}

Hwnd CreateDialogFromTemplate(std::string_view templateName, Hwnd owner, DialogProc proc, Lparam initParam,
                              std::string* error) {
  DialogTemplate tpl;
  std::string why;
  if (!LoadDialogTemplate(templateName, tpl, why)) {
    if (error) *error = why;
    return 0;
  }
  Hwnd h = CreateDialogIndirect(tpl, owner, std::move(proc), initParam);
  if (!h && error) *error = "the dialog " + std::string(templateName) + " could not be created";
  return h;
}

// Leaves the window in place: whoever ran the dialog destroys it. Returns false for a handle that
// is no dialog.
bool EndDialog(Hwnd dialog, intptr_t result) {
  DialogState* st = StateOf(dialog);
  if (!st) return false;
  st->ended = true;
  st->result = result;
  // Wakes a modal run that waits for input.
  PostMessage(dialog, kWmNull, 0, 0);
  return true;
}

intptr_t RunModalDialog(Hwnd dialog) {
  DialogState* st = StateOf(dialog);
  if (!st) return -1;
  st->ended = false;
  // Puts the previous modal window back on every way out of the loop, so modal dialogs can nest.
  struct MODAL {
    Hwnd saved;
    explicit MODAL(Hwnd d) : saved(SetModalWindow(d)) {}
    ~MODAL() { SetModalWindow(saved); }
  } modal(dialog);
  while (true) {
    // Fetched anew each round, because the message just handled may have destroyed the dialog and
    // its state.
    st = StateOf(dialog);
    if (!st || !IsWindow(dialog)) return -1;
    if (st->ended) return st->result;
    Msg m;
    if (!GetMessage(&m, 0, 0, 0)) {
      // The quit message was meant for the whole program, so it is posted again with its exit code
      // for the outer loop to see.
      PostQuitMessage(QuitExitCode());
      return -1;
    }
    if (!IsDialogMessage(dialog, m)) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
  }
}

intptr_t DialogBox(std::string_view templateName, Hwnd owner, DialogProc proc, Lparam initParam,
                   std::string* error) {
  Hwnd h = CreateDialogFromTemplate(templateName, owner, std::move(proc), initParam, error);
  if (!h) return -1;
  // Done only after creation succeeded, so the early return above leaves the owner untouched. The
  // matching enable comes before the dialog is destroyed, so the owner can take input again by
  // then.
  if (owner) DisableWindowCounted(owner);
  intptr_t r = RunModalDialog(h);
  if (owner) EnableWindowCounted(owner);
  if (IsWindow(h)) DestroyWindow(h);
  return r;
}

bool IsDialog(Hwnd hwnd) { return StateOf(hwnd) != nullptr; }

// Points into the dialog's own copy of the template, valid until the dialog is destroyed.
const DialogTemplate* TemplateOf(Hwnd dialog) {
  DialogState* st = StateOf(dialog);
  return st ? &st->tpl : nullptr;
}

Hwnd NextTabStop(Hwnd dialog, Hwnd from, bool previous) {
  auto stops = TabStops(dialog);
  if (stops.empty()) return 0;
  int at = -1;
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (stops[i] == from) at = static_cast<int>(i);
  // The focus may be on a radio button other than the one standing for its group; the group's stop
  // is then the starting point.
  if (at < 0 && from && IsRadio(from)) {
    auto group = GroupOf(dialog, from);
    for (std::size_t i = 0; i < stops.size(); ++i)
      for (Hwnd r : group)
        if (stops[i] == r) at = static_cast<int>(i);
  }
  if (at < 0 && from) {
    // A control that is no Tab stop: continue from the next one after it.
    std::vector<Hwnd> children = GetChildren(dialog);
    int pos = -1;
    for (std::size_t i = 0; i < children.size(); ++i)
      if (children[i] == from) pos = static_cast<int>(i);
    // Finds the first stop lying after the control. With children A, B, C, D and stops A and D,
    // starting from B gives D forwards and A backwards. If no stop lies after it, forwards wraps
    // to the first and backwards takes the last.
    if (pos >= 0) {
      for (std::size_t i = 0; i < stops.size(); ++i) {
        int si = -1;
        for (std::size_t k = 0; k < children.size(); ++k)
          if (children[k] == stops[i]) si = static_cast<int>(k);
        if (si > pos) {
          return previous ? stops[(i + stops.size() - 1) % stops.size()] : stops[i];
        }
      }
      return previous ? stops.back() : stops.front();
    }
  }
  int n = static_cast<int>(stops.size());
  if (at < 0) return previous ? stops.back() : stops.front();
  // Adding n - 1 steps back without a negative remainder: from 0 of 3 stops, (0 + 2) % 3 = 2.
  return stops[(at + (previous ? n - 1 : 1)) % n];
}

int GetDefaultId(Hwnd dialog) {
  DialogState* st = StateOf(dialog);
  return st ? st->defId : kIdOk;
}

// The old button is told to drop its default style before defId changes, since it is found through
// defId. The id is stored even when no control has it.
void SetDefaultId(Hwnd dialog, int id) {
  DialogState* st = StateOf(dialog);
  if (!st) return;
  if (Hwnd old = GetDlgItem(dialog, st->defId)) SendMessage(old, kBmSetStyle, 0, 1);
  st->defId = id;
  if (Hwnd b = GetDlgItem(dialog, id)) SendMessage(b, kBmSetStyle, 1, 1);
}

// True means the message is finished with, whether used as a dialog key or dispatched here, so the
// caller must not dispatch it again. Messages for windows outside the dialog return false
// untouched.
bool IsDialogMessage(Hwnd dialog, const Msg& msg) {
  if (!dialog || !msg.hwnd || !IsWindow(dialog) || !IsDescendant(msg.hwnd, dialog)) return false;
  NoteKeyMessage(msg.message, msg.wParam);
  Hwnd focus = GetFocus();
  if (focus && !IsDescendant(focus, dialog)) focus = 0;
  // Asks the focused control which keys it wants. The answer matters only for arrows and plain
  // characters; Tab, Enter and Esc are taken without consulting it.
  Lresult code = focus && focus != dialog ? SendMessage(focus, kWmGetDlgCode, msg.wParam, 0) : 0;
  switch (msg.message) {
    case kWmKeyDown: {
      unsigned vk = static_cast<unsigned>(msg.wParam);
      if (vk == kVkTab && !CtrlHeld()) {
        Hwnd next = NextTabStop(dialog, focus, ShiftHeld());
        if (next) FocusControl(next);
        return true;
      }
      if (vk == kVkReturn) {
        PressDefault(dialog);
        return true;
      }
      if (vk == kVkEscape) {
        PressCancel(dialog);
        return true;
      }
      if (vk == kVkLeft || vk == kVkRight || vk == kVkUp || vk == kVkDown) {
        // Arrows move within a radio group before the control's own wishes are considered, and are
        // used up even if no other button can be chosen.
        if (focus && IsRadio(focus)) {
          MoveInRadioGroup(dialog, focus, vk == kVkLeft || vk == kVkUp);
          return true;
        }
        if (code & kDlgcWantArrows) break;
        // No control has a use for the arrow: it is the dialog's own key.
        Msg toDialog = msg;
        toDialog.hwnd = dialog;
        DispatchMessage(toDialog);
        return true;
      }
      break;
    }
    case kWmChar: {
      unsigned c = static_cast<unsigned>(msg.wParam) & 0xFF;
      // Tab, Enter and Esc did their work as keys.
      if (c == 9 || c == 13 || c == 27) return true;
      // A letter typed without Alt also works as a mnemonic, unless the focused control takes
      // characters itself.
      if (!(code & kDlgcWantChars) && IsTypedChar(msg.lParam) && DoMnemonic(dialog, c)) return true;
      break;
    }
    case kWmSysKeyDown: {
      // Alt+letter: the letter's key code is its capital.
      unsigned vk = static_cast<unsigned>(msg.wParam);
      // Digit key codes equal their characters, so they can be mnemonics too. Returning here skips
      // TranslateMessage, so a handled key produces no kWmSysChar that would act a second time.
      if (((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) && DoMnemonic(dialog, vk)) return true;
      break;
    }
    case kWmSysChar:
      if (DoMnemonic(dialog, static_cast<unsigned>(msg.wParam))) return true;
      break;
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return true;
}

// A dialog larger than the screen is placed at 0 rather than at a negative position: 900 wide on
// 800 gives -50, moved to 0. The zero size passed is ignored because of kSwpNoSize.
void CentreDialog(Hwnd dialog) {
  Rect r = GetWindowRect(dialog);
  int x = (ScreenWidth() - r.Width()) / 2, y = (ScreenHeight() - r.Height()) / 2;
  SetWindowPos(dialog, kHwndTop, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, kSwpNoSize | kSwpNoZOrder | kSwpNoActivate);
}

bool SetDlgItemText(Hwnd dialog, int id, std::string_view text) {
  Hwnd c = GetDlgItem(dialog, id);
  return c && SetWindowText(c, text);
}

// A missing control and an empty one both give an empty string.
std::string GetDlgItemText(Hwnd dialog, int id) {
  Hwnd c = GetDlgItem(dialog, id);
  return c ? GetWindowText(c) : std::string();
}

Lresult SendDlgItemMessage(Hwnd dialog, int id, uint32_t msg, Wparam w, Lparam l) {
  Hwnd c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, w, l) : 0;
}

bool CheckDlgButton(Hwnd dialog, int id, int state) {
  Hwnd c = GetDlgItem(dialog, id);
  if (!c) return false;
  SendMessage(c, kBmSetCheck, static_cast<Wparam>(state), 0);
  return true;
}

// A missing control reads as 0, the same as unchecked.
int IsDlgButtonChecked(Hwnd dialog, int id) {
  return static_cast<int>(SendDlgItemMessage(dialog, id, kBmGetCheck, 0, 0));
}

// Clears the whole range, both ends included, before checking one, so at most id is left checked
// there. An id of 0 leaves none checked, and ids without a control are skipped.
bool CheckRadioButton(Hwnd dialog, int first, int last, int id) {
  for (int i = first; i <= last; ++i) CheckDlgButton(dialog, i, 0);
  if (id) CheckDlgButton(dialog, id, 1);
  return true;
}

// Both ends are included and gaps in the ids are allowed; the result tells whether any control was
// found, not whether its visibility changed.
bool ShowDlgItems(Hwnd dialog, int first, int last, bool show) {
  bool any = false;
  for (int i = first; i <= last; ++i)
    if (Hwnd c = GetDlgItem(dialog, i)) {
      ShowWindow(c, show ? kSwShowNa : kSwHide);
      any = true;
    }
  return any;
}

bool EnableDlgItems(Hwnd dialog, int first, int last, bool enable) {
  bool any = false;
  for (int i = first; i <= last; ++i)
    if (Hwnd c = GetDlgItem(dialog, i)) {
      EnableWindow(c, enable);
      any = true;
    }
  return any;
}

Rect GetDlgItemRect(Hwnd dialog, int id) {
  Hwnd c = GetDlgItem(dialog, id);
  if (!c) return Rect{};
  Rect r = GetWindowRect(c);
  // Only the corner needs converting from screen to the dialog's client coordinates; the size is
  // the same in both.
  Point tl = ScreenToClient(dialog, Point{r.left, r.top});
  return Rect{tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height()};
}

}  // namespace plat
