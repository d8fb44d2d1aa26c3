// The choosers, the defaults dialogs, the calculator and the sign-on box.
#include "app/dialogs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "platform/clock.h"
#include "platform/commdlg.h"
#include "platform/control.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/window.h"
#include "ui/bitmaps.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/picklist.h"
#include "ui/window_table.h"

// ---- choosers -------------------------------------------------------------------

namespace {

// The chooser has no owner, so when it closes the window that was active
// is made active again, keeping the keyboard with the dialog that asked.
void Reactivate(plat::Hwnd before) {
  if (before && plat::IsWindow(before) && plat::GetForegroundWindow() != before)
    plat::SetForegroundWindowTo(before);
}

// The calculator operation of a key typed on its entry line: Enter (or
// Ctrl+C) for equals, then the operator keys; 0 for any other key.
int OperatorCommand(int key) {
  switch (key) {
    case 3: case 13: case '=': return 12;
    case '*': return 15;
    case '+': return 13;
    case '-': return 14;
    case '/': return 16;
    case '^': return 17;
    default: return 0;
  }
}

}  // namespace

int ChooseColour(COLOUR& colour) {
  // A fresh set of custom colours each time: white, then black.
  plat::ColorRef custom[16];
  custom[0] = plat::Rgb(255, 255, 255);
  for (int i = 1; i < 16; ++i) custom[i] = plat::Rgb(0, 0, 0);
  plat::ColorRef c = plat::Rgb(colour.r & 0xFF, colour.g & 0xFF, colour.b & 0xFF);
  plat::Hwnd before = plat::GetActiveWindow();
  TopmostRequest = before;
  bool ok = plat::ChooseColourDialog(0, &c, custom);
  Reactivate(before);
  if (!ok) return 0;
  colour.r = static_cast<uint16_t>(plat::RedOf(c));
  colour.g = static_cast<uint16_t>(plat::GreenOf(c));
  colour.b = static_cast<uint16_t>(plat::BlueOf(c));
  return 1;
}

int ChooseColourForSlot(COLOURPAIR& pair, int slot) {
  return ChooseColour(slot == 0 ? pair.foreground : pair.background);
}

int ChooseFont(FONTREC& font) {
  plat::ColorRef colour = plat::Rgb(0, 255, 255);
  plat::Hwnd before = plat::GetActiveWindow();
  TopmostRequest = before;
  BusyFlag = 1;
  FONTREC chosen = font;
  bool ok = plat::ChooseFontDialog(0, &chosen, &colour);
  BusyFlag = 0;
  Reactivate(before);
  if (ok) font = chosen;
  return ok ? 1 : 0;
}

// ---- printer defaults -------------------------------------------------------------

CHANGEPRINTERDEFAULTS::CHANGEPRINTERDEFAULTS(PRINTERDEFAULTS& r) : record(r) {
  record.dialog = this;
  helpId = 1110;
  DisableAllWindows();
  if (!Create("PrinterDefaultsModal", kDialogPrinterDefaults)) {
    EnableAllWindows();
    return;
  }
  CentreHigh();
  char t[20];
  std::snprintf(t, sizeof t, "%d", record.leftMargin);
  SetItemText(3, t);
  std::snprintf(t, sizeof t, "%d", record.topMargin);
  SetItemText(9, t);
  std::snprintf(t, sizeof t, "%d", record.boxShading);
  SetItemText(4, t);
  std::snprintf(t, sizeof t, "%d", record.textIndent);
  SetItemText(11, t);
  CheckItem(5, record.boxedFormat ? 1 : 0);
  CheckItem(10, record.includeShading ? 1 : 0);
  Exec(3);
  EnableAllWindows();
  Destroy();
}

CHANGEPRINTERDEFAULTS::~CHANGEPRINTERDEFAULTS() {
  if (record.dialog == this) record.dialog = nullptr;
}

void CHANGEPRINTERDEFAULTS::OnCommand(int id) {
  if (handling) return;
  handling = 1;
  switch (id) {
    case 1: {
      // Nothing is stored until every field holds a number.
      int32_t left = record.leftMargin, top = record.topMargin, shading = record.boxShading,
              indent = record.textIndent;
      if (!ReadNumber(3, "Default Left Margin (Chars)", left) || !ReadNumber(9, "Default Top Margin (Lines)", top) ||
          !ReadNumber(4, "Default Box Shading", shading) || !ReadNumber(11, "Text Indent", indent))
        break;
      record.leftMargin = left;
      record.topMargin = top;
      record.boxShading = shading;
      record.textIndent = indent;
      record.boxedFormat = IsChecked(5) ? 1 : 0;
      record.includeShading = IsChecked(10) ? 1 : 0;
      changed = 1;
      Done(id);
      break;
    }
    case 2: Done(id); break;
    case 6:
      if (ChooseFont(record.generalFont)) changed = 1;
      break;
    case 7:
      if (ChooseFont(record.detailedFont)) changed = 1;
      break;
    default:
      break;
  }
  handling = 0;
}

int CHANGEPRINTERDEFAULTS::ReadNumber(int id, const char* label, int32_t& value) {
  char t[80];
  GetItemText(id, t);
  const char* p = t;
  while (*p == ' ') ++p;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(p, &end, 10);
  const char* rest = end;
  while (rest && *rest == ' ') ++rest;
  if (end != p && rest && *rest == 0 && errno == 0 && v >= INT32_MIN && v <= INT32_MAX) {
    value = static_cast<int32_t>(v);
    return 1;
  }
  char text[200];
  std::snprintf(text, sizeof text, "%s,'%s' is not a whole number,The old value %d is kept", label, t,
                static_cast<int>(value));
  ShowErrorMessage(text);
  char old[20];
  std::snprintf(old, sizeof old, "%d", static_cast<int>(value));
  SetItemText(id, old);
  FocusItem(id);
  return 0;
}

int OpenPrinterDefaults(PRINTERDEFAULTS& defaults) {
  CHANGEPRINTERDEFAULTS dialog(defaults);
  return dialog.changed;
}

// ---- display defaults ---------------------------------------------------------------

CHANGEVIDEODEFAULTS::CHANGEVIDEODEFAULTS(VIDEODEFAULTS& r) : record(r) {
  helpId = 1120;
  sample = new SAMPLEWDW(&record.colours[1], &record.fonts[1], "PISMenu");
  sample->Paint();
  DisableAllWindows();
  if (!Create("VideoDefaultsModal", kDialogVideoDefaults)) {
    EnableAllWindows();
    return;
  }
  LayOutBesideSample();
  selectedItem = 2;
  lastColourButton = 12;
  SelectRadio(2, 11, 2);
  Exec();
}

CHANGEVIDEODEFAULTS::~CHANGEVIDEODEFAULTS() {
  delete sample;
  sample = nullptr;
  if (record.dialog == this) record.dialog = nullptr;
  if (Exists()) {
    EnableAllWindows();
    Destroy();
  }
}

void CHANGEVIDEODEFAULTS::OnCommand(int id) {
  if (handling) return;
  handling = 1;
  if (id == 1) {
    EnableAllWindows();
    Destroy();
    Done(id);
    handling = 0;
    return;
  }
  if (id >= 2 && id <= 11) {
    SelectRadio(2, 11, id);
    selectedItem = id;
    sample->SetColours(&record.colours[id - 1]);
    if (id <= 10) sample->font = &record.fonts[id - 1];
  } else if (id == 12 || id == 13) {
    lastColourButton = id;
    ChooseColourForSlot(record.colours[selectedItem - 1], id - 12);
  } else if (id == 14) {
    if (selectedItem >= 2 && selectedItem <= 10) ChooseFont(record.fonts[selectedItem - 1]);
  }
  if (sample) {
    sample->SetupFont();
    if (id == 14 || (id >= 2 && id <= 11)) LayOutBesideSample();
    sample->Paint();
  }
  handling = 0;
}

void CHANGEVIDEODEFAULTS::LayOutBesideSample() {
  if (!sample || !sample->hwnd || !hwnd) return;
  // The sample centres its lines over its client area: narrower than the
  // longest line at the chosen font, they are cut at both sides.
  const DRAWTARGET previous = CurrentDC;
  sample->SetupFont();
  int widest = 0;
  for (const char* line : SAMPLEWDW::kLines) widest = std::max(widest, TextWidth(line));
  CurrentDC = previous;
  const plat::Rect outer = plat::GetWindowRect(sample->hwnd);
  const plat::Rect client = plat::GetClientRect(sample->hwnd);
  const int margin = static_cast<int>(std::ceil(2 * sample->charWidth));
  const int gridWidth = widest + 2 * margin;
  const int gridHeight = 5 * std::max(1, static_cast<int>(sample->lineHeight));  // a blank line above and below
  const plat::Rect dialog = plat::GetWindowRect(hwnd);
  const int sw = plat::ScreenWidth(), sh = plat::ScreenHeight();
  // At the largest fonts the lines are wider than the desktop: the sample
  // takes the room beside the dialog and no more (a window many times the
  // desktop paints a picture of hundreds of megabytes on every change).
  const int w =
      std::min(std::max(200, gridWidth) + (outer.Width() - client.Width()), std::max(200, sw - dialog.Width()));
  const int h = std::min(gridHeight + (outer.Height() - client.Height()), sh);
  int x = (sw - (w + dialog.Width())) / 2;
  int y = (sh - std::max(h, dialog.Height())) / 2;
  x = std::max(0, std::min(x, sw - (w + dialog.Width())));
  y = std::max(0, std::min(y, sh - std::max(h, dialog.Height())));
  plat::MoveWindow(sample->hwnd, x, y, w, h, true);
  const plat::Rect moved = plat::GetWindowRect(sample->hwnd);
  const plat::Rect inner = plat::GetClientRect(sample->hwnd);
  sample->windowWidth = moved.Width();
  sample->windowHeight = moved.Height();
  sample->clientWidth = inner.Width();
  sample->clientHeight = inner.Height();
  MoveTo(moved.right, moved.top);
}

void RunVideoDefaultsDialog(VIDEODEFAULTS& record) {
  auto* d = new CHANGEVIDEODEFAULTS(record);
  record.dialog = d;
  delete d;
  record.dialog = nullptr;
}

// ---- calculator -----------------------------------------------------------------------

CALCULATOR::CALCULATOR() {
  helpId = 1190;
  if (!Create("CalculatorModal", kDialogCalculator)) return;
  CentreHigh();
  for (double& m : memories) m = 0.0;
  decimals = 2;
  std::snprintf(xText, sizeof xText, "0");
  yText[0] = 0;
  ShowValues();
  FocusItem(36);
  MakeTopmost();
}

CALCULATOR::~CALCULATOR() {
  if (CalculatorWindow == this) CalculatorWindow = nullptr;
}

void CALCULATOR::AppendToEntry(const char* text) {
  size_t n = std::strlen(yText);
  if (n + std::strlen(text) <= kCalculatorTextSize - 1)
    std::snprintf(yText + n, sizeof yText - n, "%s", text);
}

void CALCULATOR::SetX(double value) {
  // FormatNumber shows "OVF" for what the line cannot hold; the X text
  // keeps at most 19 characters of it.
  std::snprintf(xText, sizeof xText, "%s", FormatNumber(value));
}

void CALCULATOR::Operate(int id) {
  double r = id == 13 ? x + y : id == 14 ? x - y : id == 15 ? x * y : x / y;
  SetX(r);
  yText[0] = 0;
}

void CALCULATOR::OnCommand(int id) {
  if (showing) return;
  // After a click on one of its buttons the typing goes on in the entry line.
  if (id >= 1 && id <= 34 && Exists()) {
    plat::Hwnd entry = plat::GetDlgItem(hwnd, 36);
    if (entry && plat::GetFocus() != entry) plat::SetFocus(entry);
  }
  if (id >= 1 && id <= 9) {
    char d[2] = {static_cast<char>('0' + id), 0};
    AppendToEntry(d);
  } else if (id == 10) {
    AppendToEntry("0");
  } else if (id == 11) {
    AppendToEntry(".");
  } else if (id == 12) {
    if (pendingOperation && yText[0]) {
      y = plat::ParseDoubleC(yText);
      Operate(pendingOperation);
    } else {
      std::snprintf(xText, sizeof xText, "%s", yText);
      yText[0] = 0;
    }
    pendingOperation = 0;
  } else if (id >= 13 && id <= 16) {
    // With nothing entered yet the operator waits for the entry rather than
    // working on an empty line (which would make X * nothing zero).
    if (!yText[0]) {
      pendingOperation = id;
    } else {
      Operate(id);
      pendingOperation = 0;
    }
  } else if (id == 17) {
    yText[0] = 0;
    pendingOperation = 0;
  } else if (id == 18) {
    xText[0] = 0;
    yText[0] = 0;
    pendingOperation = 0;
  } else if (id >= 19 && id <= 34) {
    int m = (id - 19) / 4;
    switch ((id - 19) % 4) {
      case 0: memories[m] += x; break;
      case 1: memories[m] -= x; break;
      case 2: std::snprintf(yText, sizeof yText, "%s", FormatNumber(memories[m])); break;
      case 3: memories[m] = 0.0; break;
    }
  } else if (id == 36) {
    char t[80];
    GetItemText(36, t);
    t[kCalculatorTextSize - 1] = 0;
    size_t n = std::strlen(t);
    const int command = n > 0 ? OperatorCommand(t[n - 1]) : 0;
    if (command) {
      t[n - 1] = 0;
      CopyBounded(yText, t);
      y = plat::ParseDoubleC(yText);
      OnCommand(command);
      return;
    }
    CopyBounded(yText, t);
  } else if (id == 45) {
    int code = GetScrollInfo();
    if (code == static_cast<int>(plat::kSbLineUp)) ++decimals;
    else if (code == static_cast<int>(plat::kSbLineDown)) --decimals;
    if (decimals < 0 || decimals > 9) decimals = 6;
  }
  ShowValues();
}

void CALCULATOR::ShowValues() {
  if (!Exists()) return;
  // Setting the entry line reports a change of it; that report is not a
  // new entry. (Disabling the dialog would take the focus from the line.)
  showing = 1;
  char t[80];
  std::snprintf(t, sizeof t, "%d", decimals);
  SetItemText(44, t);
  char shown[80];
  std::snprintf(shown, sizeof shown, "%s", xText);
  if (shown[0] && std::strcmp(shown, "OVF") != 0) FormatNumberTextWithCommas(shown, decimals);
  SetItemText(35, shown);
  SetItemText(36, yText);
  x = plat::ParseDoubleC(xText);
  y = plat::ParseDoubleC(yText);
  for (int k = 1; k <= 4; ++k) CheckItem(45 + k, std::trunc(memories[k - 1]) != 0.0 ? 1 : 0);
  // The caret goes after the entry, so that the next digit adds to it.
  int p = static_cast<int>(std::strlen(yText));
  plat::SendDlgItemMessage(hwnd, 36, plat::kEmSetSel, static_cast<plat::Wparam>(p),
                           static_cast<plat::Lparam>(p));
  showing = 0;
}

void CALCULATOR::OnKey(int code) {
  if (code == 27) {
    Close();
    return;
  }
  const int command = OperatorCommand(code);
  if (!command) {
    char t[80];
    GetItemText(36, t);
    t[kCalculatorTextSize - 1] = 0;
    CopyBounded(yText, t);
  }
  OnCommand(command);
}

void CALCULATOR::Close() {
  std::snprintf(CalculatorResult, sizeof CalculatorResult, "%s", xText);
  if (ModalLock.Holds(this)) ModalLoopActive = 0;
  Destroy();  // frees the calculator and forgets it
}

void OpenCalculator() {
  if (!CalculatorWindow) {
    auto* c = new CALCULATOR();
    if (!c->Exists()) {
      delete c;
      return;
    }
    CalculatorWindow = c;
  } else {
    CalculatorWindow->SetActive();
  }
}

// ---- sign-on -------------------------------------------------------------------------------

SIGNON::SIGNON(int seconds, const char* t1, const char* t2) {
  std::snprintf(text1, sizeof text1, "%s", t1 ? t1 : "");
  std::snprintf(text2, sizeof text2, "%s", t2 ? t2 : "");
  // Elapsed time on the monotonic tick count, so a wrap cannot end it early.
  startTick = plat::TickCount();
  durationMs = static_cast<uint32_t>(seconds) * 1000u;
  DisableAllWindows();
  Show();
  EnableAllWindows();
  Destroy();
}

void SIGNON::Show() {
  if (!Create("SignOnModal", 0)) {
    BeepKind(0);
    return;
  }
  MakeModal();
  Centre();
  DLG::Show();
  plat::Rect r;
  GetItemRect(4, &r);
  // The logo is round: it goes into the largest square of the frame,
  // centred, so that dialog units that are not square do not make an oval.
  const int side = std::min(r.Width(), r.Height());
  const int left = r.left + (r.Width() - side) / 2, top = r.top + (r.Height() - side) / 2;
  r = plat::Rect{left, top, left + side, top + side};
  SetDrawTarget(hwnd);
  DrawBitmap(kBitmapLogo, r);
  SetItemTextPadded(2, text1);
  SetItemTextPadded(3, text2);
  ExecTimed(startTick, durationMs);
}

void SIGNON::OnCommand(int id) {
  // OK, and Esc or the close box (2), end the box before its time.
  if (id == 1 || id == 2) Done(id);
}
