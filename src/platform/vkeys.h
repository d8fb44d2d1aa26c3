// Virtual key codes with fixed numeric values; the program's key
// translation table is written against these.
#pragma once

namespace plat {

// Names the numeric key codes that key handling compares against: mouse buttons, editing and arrow
// keys, the number pad, function keys, locks and punctuation. The codes are plain constants with
// no state or call order, and only some of a run are named, so the other letters, digits and
// function keys are reached by adding to the first of their run.
constexpr unsigned kVkLButton = 0x01;
constexpr unsigned kVkRButton = 0x02;
constexpr unsigned kVkMButton = 0x04;
constexpr unsigned kVkBack = 0x08;
constexpr unsigned kVkTab = 0x09;
constexpr unsigned kVkReturn = 0x0D;
constexpr unsigned kVkShift = 0x10;
constexpr unsigned kVkControl = 0x11;
constexpr unsigned kVkMenu = 0x12;  // Alt
constexpr unsigned kVkPause = 0x13;
constexpr unsigned kVkCapital = 0x14;
constexpr unsigned kVkEscape = 0x1B;
constexpr unsigned kVkSpace = 0x20;
constexpr unsigned kVkPrior = 0x21;  // Page Up
constexpr unsigned kVkNext = 0x22;   // Page Down
constexpr unsigned kVkEnd = 0x23;
constexpr unsigned kVkHome = 0x24;
constexpr unsigned kVkLeft = 0x25;
constexpr unsigned kVkUp = 0x26;
constexpr unsigned kVkRight = 0x27;
constexpr unsigned kVkDown = 0x28;
constexpr unsigned kVkSnapshot = 0x2C;
constexpr unsigned kVkInsert = 0x2D;
constexpr unsigned kVkDelete = 0x2E;
constexpr unsigned kVkHelp = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' 0x41..0x5A, as their ASCII codes.
constexpr unsigned kVk0 = 0x30;
// The other letters follow by offset: 'C' is kVkA + 2 = 0x43.
constexpr unsigned kVkA = 0x41;
constexpr unsigned kVkLWin = 0x5B;
constexpr unsigned kVkApps = 0x5D;
// Pad digit n is kVkNumpad0 + n, so 5 is 0x65; these differ from the 0x30 codes of the main row.
constexpr unsigned kVkNumpad0 = 0x60;  // ..0x69
constexpr unsigned kVkMultiply = 0x6A;
constexpr unsigned kVkAdd = 0x6B;
constexpr unsigned kVkSeparator = 0x6C;
constexpr unsigned kVkSubtract = 0x6D;
constexpr unsigned kVkDecimal = 0x6E;
constexpr unsigned kVkDivide = 0x6F;
// Function key n is kVkF1 + n - 1, so F10 is 0x70 + 9 = 0x79.
constexpr unsigned kVkF1 = 0x70;  // ..kVkF12 = 0x7B
constexpr unsigned kVkF4 = 0x73;
constexpr unsigned kVkF10 = 0x79;
constexpr unsigned kVkF12 = 0x7B;
constexpr unsigned kVkNumLock = 0x90;
constexpr unsigned kVkScroll = 0x91;
// The punctuation codes have a gap between 0xC0 and 0xDB, so they cannot be walked as one range.
constexpr unsigned kVkOem1 = 0xBA;       // ;:
constexpr unsigned kVkOemPlus = 0xBB;    // =+
constexpr unsigned kVkOemComma = 0xBC;   // ,<
constexpr unsigned kVkOemMinus = 0xBD;   // -_
constexpr unsigned kVkOemPeriod = 0xBE;  // .>
constexpr unsigned kVkOem2 = 0xBF;       // /?
constexpr unsigned kVkOem3 = 0xC0;       // `~
constexpr unsigned kVkOem4 = 0xDB;       // [{
constexpr unsigned kVkOem5 = 0xDC;       // \|
constexpr unsigned kVkOem6 = 0xDD;       // ]}
constexpr unsigned kVkOem7 = 0xDE;       // '"

}  // namespace plat
