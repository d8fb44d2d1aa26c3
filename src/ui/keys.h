// The program's own key codes and the translation of special keys into them.
// Every window and dialog receives cursor, editing and function keys through
// its character operation as one of these codes, so the code table here is
// the one place that decides what a chord means.
#pragma once

#include <cstdint>

typedef uint8_t KEYCODE;

enum : KEYCODE {
  KeyClose = 0xA0,          // Alt+F4, Ctrl+W
  KeySelectAll = 0xA1,      // Ctrl+A
  KeyCut = 0xA2,            // Ctrl+X
  KeyCopy = 0xA3,           // Ctrl+C
  KeyPaste = 0xA4,          // Ctrl+V
  KeyUndo = 0xA5,           // Ctrl+Z
  KeyFind = 0xA6,           // Ctrl+F
  KeyFindAgain = 0x8B,      // Ctrl+G

  KeyTab = 0xA7,
  KeyShiftTab = 0xAE,
  KeyCtrlTab = 0x8A,
  KeyPageUp = 0xBE,
  KeyShiftPageUp = 0x96,
  KeyCtrlPageUp = 0xB4,
  KeyAltPageUp = 0x9E,
  KeyPageDown = 0xBF,
  KeyShiftPageDown = 0x97,
  KeyCtrlPageDown = 0xB5,
  KeyAltPageDown = 0x9F,
  KeyEnd = 0xBB,
  KeyShiftEnd = 0x99,
  KeyCtrlEnd = 0xB3,
  KeyShiftCtrlEnd = 0x91,
  KeyHome = 0xBA,
  KeyShiftHome = 0x98,
  KeyCtrlHome = 0xB2,
  KeyShiftCtrlHome = 0x90,
  KeyLeft = 0xB8,
  KeyShiftLeft = 0x94,
  KeyCtrlLeft = 0xAC,
  KeyShiftCtrlLeft = 0x8E,
  KeyUp = 0xB6,
  KeyShiftUp = 0x92,
  KeyCtrlUp = 0xAA,
  KeyShiftCtrlUp = 0x8C,
  KeyAltUp = 0x9C,
  KeyRight = 0xB9,
  KeyShiftRight = 0x95,
  KeyCtrlRight = 0xAD,
  KeyShiftCtrlRight = 0x8F,
  KeyDown = 0xB7,
  KeyShiftDown = 0x93,
  KeyCtrlDown = 0xAB,
  KeyShiftCtrlDown = 0x8D,
  KeyAltDown = 0x9D,
  KeyInsert = 0xBD,
  KeyCtrlInsert = 0xAF,
  KeyDelete = 0xBC,
  KeyShiftDelete = 0xB0,
  KeyCtrlDelete = 0xB1,
  KeyShiftCtrlDelete = 0xA9,

  KeyF1 = 0xC0, KeyF2, KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10,
  KeyF11, KeyF12,
  KeyShiftF1 = 0xCE,
  KeyCtrlF1 = 0xDC,
  KeyShiftCtrlF1 = 0xEA,
  KeyShiftCtrlF12 = 0xF5,
};

// Virtual key numbers of the special keys (the desktop's own numbering).
enum : int {
  VkTab = 0x09,
  VkPageUp = 0x21,
  VkPageDown = 0x22,
  VkEnd = 0x23,
  VkHome = 0x24,
  VkLeft = 0x25,
  VkUp = 0x26,
  VkRight = 0x27,
  VkDown = 0x28,
  VkInsert = 0x2D,
  VkDelete = 0x2E,
  VkF1 = 0x70,
  VkF4 = 0x73,
  VkF5 = 0x74,
  VkF12 = 0x7B,
  VkOemQuestion = 0xBF,
};

// The code for a virtual key under the given modifier state, or 0 when the
// key is not one of the program's.
KEYCODE TranslateKeyState(int virtualKey, bool shift, bool ctrl, bool alt);

// As above with the modifier state read at the moment of the call.
KEYCODE TranslateKey(unsigned message, int unused, int virtualKey);

// Asynchronous state of the modifier keys and the left mouse button.
int IsShiftDown();
int IsCtrlDown();
int IsAltDown();
int IsMouseButtonDown();
