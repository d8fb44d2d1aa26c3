// Dialog controls: static text, single-line edit, push button, check box,
// radio button, group box, scroll bar, icon, frame and list box, each a
// child window with its own window procedure. Messages and notification
// codes have fixed numeric values, which the program's dialogs compare.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dialog_template.h"
#include "platform/message.h"
#include "platform/types.h"

namespace plat {

class Dc;

// Class names, as automation lists them.
inline constexpr char kStaticClass[] = "Static";
inline constexpr char kEditClass[] = "Edit";
inline constexpr char kButtonClass[] = "Button";
inline constexpr char kScrollBarClass[] = "ScrollBar";
inline constexpr char kListBoxClass[] = "ListBox";
inline constexpr char kDialogClass[] = "Dialog";

// Standard command ids.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Messages to controls.
constexpr uint32_t kWmGetDlgCode = 0x0087;
constexpr uint32_t kEmGetSel = 0x00B0;      // returns start | end << 16
constexpr uint32_t kEmSetSel = 0x00B1;      // wParam start, lParam end (-1: the end)
constexpr uint32_t kEmReplaceSel = 0x00C2;  // lParam: const char* (zero-terminated)
constexpr uint32_t kEmLimitText = 0x00C5;   // wParam limit (0: the largest)
constexpr uint32_t kEmSetReadOnly = 0x00CF;
constexpr uint32_t kBmGetCheck = 0x00F0;
constexpr uint32_t kBmSetCheck = 0x00F1;
constexpr uint32_t kBmSetStyle = 0x00F4;    // wParam 1: default push button, 0: plain
constexpr uint32_t kBmClick = 0x00F5;
constexpr uint32_t kSbmSetPos = 0x00E0;     // wParam pos, lParam redraw
constexpr uint32_t kSbmGetPos = 0x00E1;
constexpr uint32_t kSbmSetRange = 0x00E2;   // wParam min, lParam max
constexpr uint32_t kSbmGetRange = 0x00E3;   // returns min | max << 16
constexpr uint32_t kStmSetIcon = 0x0170;    // wParam: icon resource id
constexpr uint32_t kLbAddString = 0x0180;   // lParam: const char*; returns the index
constexpr uint32_t kLbDeleteString = 0x0182;
constexpr uint32_t kLbResetContent = 0x0184;
constexpr uint32_t kLbSetCurSel = 0x0186;
constexpr uint32_t kLbGetCurSel = 0x0188;   // -1: none
constexpr uint32_t kLbGetText = 0x0189;     // lParam: std::string* out
constexpr uint32_t kLbGetCount = 0x018B;
constexpr uint32_t kLbSetTopIndex = 0x0197;
constexpr uint32_t kLbGetTopIndex = 0x018E;

// Dialog codes (WM_GETDLGCODE results).
constexpr Lresult kDlgcWantArrows = 0x0001;
constexpr Lresult kDlgcWantChars = 0x0080;
constexpr Lresult kDlgcHasSetSel = 0x0008;
constexpr Lresult kDlgcDefPushButton = 0x0010;
constexpr Lresult kDlgcUndefPushButton = 0x0020;
constexpr Lresult kDlgcRadioButton = 0x0040;
constexpr Lresult kDlgcStatic = 0x0100;
constexpr Lresult kDlgcButton = 0x2000;

// Notification codes (high word of WM_COMMAND's wParam).
constexpr unsigned kBnClicked = 0;
constexpr unsigned kEnSetFocus = 0x0100;
constexpr unsigned kEnKillFocus = 0x0200;
constexpr unsigned kEnChange = 0x0300;
constexpr unsigned kEnUpdate = 0x0400;
constexpr unsigned kEnMaxText = 0x0501;
constexpr unsigned kLbnSelChange = 1;
constexpr unsigned kLbnDblClk = 2;

// Check states.
constexpr int kUnchecked = 0;
constexpr int kChecked = 1;

constexpr int kEditDefaultLimit = 32767;

// Colours of the controls. The face colour is the strip texture's colour, so
// buttons drawn by the program and by the toolkit look alike.
constexpr ColorRef kFaceColour = Rgb(212, 208, 200);
constexpr ColorRef kShadowColour = Rgb(128, 128, 128);
constexpr ColorRef kDarkShadowColour = Rgb(64, 64, 64);
constexpr ColorRef kHighlightColour = Rgb(255, 255, 255);
constexpr ColorRef kSelectionColour = Rgb(10, 36, 106);
constexpr ColorRef kGreyTextColour = Rgb(128, 128, 128);

// Creates the control a template line describes as a child of the dialog;
// the rectangle is in the dialog's client pixels.
Hwnd CreateControl(Hwnd dialog, const ControlTemplate& tpl, const Rect& rect);

// What kind a control window is (from its class and style), and whether it
// is a default push button / a radio button.
bool IsControl(Hwnd control);
ControlKind KindOfControl(Hwnd control);
uint32_t ControlFlags(Hwnd control);  // kCtl... flags as created, hidden excluded
void SetControlFlags(Hwnd control, uint32_t flags);

// Shift and Ctrl as they were when the key message being handled was made:
// tracked from the key messages that pass through the dialogs and controls
// (the asynchronous state may already be ahead of the queue).
void NoteKeyMessage(uint32_t message, Wparam wParam);
bool ShiftHeld();
bool CtrlHeld();

// The dialog font for drawing controls (the dialog face at 8 points).
void SelectDialogFont(Dc& dc);

// Sends WM_COMMAND (id, code) from a control to its parent, synchronously.
void NotifyParent(Hwnd control, unsigned code);

// Draws a text with its "&" mnemonic underlined (noPrefix: "&" is plain).
// Returns the width drawn.
int DrawMnemonicText(Dc& dc, int x, int y, std::string_view text, bool noPrefix, ColorRef colour);
int MnemonicTextWidth(Dc& dc, std::string_view text, bool noPrefix);
// The letter a text's "&" marks, lower case; 0 when none.
char MnemonicOf(std::string_view text);

// Raised (pressed: sunken) bevel and the sunken field frame.
void DrawBevel(Dc& dc, const Rect& r, bool pressed, bool thickBorder);
void DrawSunkenFrame(Dc& dc, const Rect& r);
void DrawFocusRect(Dc& dc, const Rect& r);

}  // namespace plat
