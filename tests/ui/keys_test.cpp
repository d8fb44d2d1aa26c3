// The key translation table, chord by chord.
#include "ui/keys.h"

#include <gtest/gtest.h>

namespace {

// Checks how a virtual key with Shift, Ctrl and Alt becomes one key code, where 0 means that the
// chord has none. The table pins single results and the first test walks it row by row. The second
// test sweeps 256 key values with all eight modifier sets and checks only the range, so it also
// reaches chords that have no row.
struct Chord {
  int vk;
  bool shift, ctrl, alt;
  int code;
};

// Every cell of the table, plus the chords whose result comes from the order
// of the modifier tests rather than from a cell of their own.
const Chord kChords[] = {
    {VkTab, 0, 0, 0, 0xA7}, {VkTab, 1, 0, 0, 0xAE}, {VkTab, 0, 1, 0, 0x8A},
    {VkTab, 1, 1, 0, 0x8A}, {VkTab, 0, 0, 1, 0xA7},
    {VkPageUp, 0, 0, 0, 0xBE}, {VkPageUp, 1, 0, 0, 0x96}, {VkPageUp, 0, 1, 0, 0xB4},
    {VkPageUp, 1, 1, 0, 0xB4}, {VkPageUp, 0, 0, 1, 0x9E}, {VkPageUp, 1, 1, 1, 0x9E},
    {VkPageDown, 0, 0, 0, 0xBF}, {VkPageDown, 1, 0, 0, 0x97}, {VkPageDown, 0, 1, 0, 0xB5},
    {VkPageDown, 1, 1, 0, 0xB5}, {VkPageDown, 0, 0, 1, 0x9F}, {VkPageDown, 0, 1, 1, 0x9F},
    {VkEnd, 0, 0, 0, 0xBB}, {VkEnd, 1, 0, 0, 0x99}, {VkEnd, 0, 1, 0, 0xB3},
    {VkEnd, 1, 1, 0, 0x91}, {VkEnd, 0, 0, 1, 0xBB},
    {VkHome, 0, 0, 0, 0xBA}, {VkHome, 1, 0, 0, 0x98}, {VkHome, 0, 1, 0, 0xB2},
    {VkHome, 1, 1, 0, 0x90},
    {VkLeft, 0, 0, 0, 0xB8}, {VkLeft, 1, 0, 0, 0x94}, {VkLeft, 0, 1, 0, 0xAC},
    {VkLeft, 1, 1, 0, 0x8E}, {VkLeft, 0, 0, 1, 0xB8},
    {VkUp, 0, 0, 0, 0xB6}, {VkUp, 1, 0, 0, 0x92}, {VkUp, 0, 1, 0, 0xAA},
    {VkUp, 1, 1, 0, 0x8C}, {VkUp, 0, 0, 1, 0x9C}, {VkUp, 1, 0, 1, 0x9C},
    {VkRight, 0, 0, 0, 0xB9}, {VkRight, 1, 0, 0, 0x95}, {VkRight, 0, 1, 0, 0xAD},
    {VkRight, 1, 1, 0, 0x8F},
    {VkDown, 0, 0, 0, 0xB7}, {VkDown, 1, 0, 0, 0x93}, {VkDown, 0, 1, 0, 0xAB},
    {VkDown, 1, 1, 0, 0x8D}, {VkDown, 0, 0, 1, 0x9D}, {VkDown, 0, 1, 1, 0x9D},
    {VkInsert, 0, 0, 0, 0xBD}, {VkInsert, 1, 0, 0, 0xBD}, {VkInsert, 0, 1, 0, 0xAF},
    {VkInsert, 1, 1, 0, 0xAF},
    {VkDelete, 0, 0, 0, 0xBC}, {VkDelete, 1, 0, 0, 0xB0}, {VkDelete, 0, 1, 0, 0xB1},
    {VkDelete, 1, 1, 0, 0xA9},
    // Function keys: base, Shift +14, Ctrl +28, both +42; Alt+F4 closes.
    {VkF1, 0, 0, 0, 0xC0}, {VkF12, 0, 0, 0, 0xCB}, {VkF1, 1, 0, 0, 0xCE},
    {VkF12, 1, 0, 0, 0xD9}, {VkF1, 0, 1, 0, 0xDC}, {VkF12, 0, 1, 0, 0xE7},
    {VkF1, 1, 1, 0, 0xEA}, {VkF12, 1, 1, 0, 0xF5}, {VkF4, 0, 0, 1, 0xA0},
    {VkF4, 1, 0, 1, 0xAE}, {VkF4, 0, 1, 1, 0xBC}, {VkF5, 0, 0, 1, 0xC4},
    // Keys that are not the program's.
    {'A', 0, 0, 0, 0}, {0x0D, 0, 0, 0, 0}, {0x1B, 1, 1, 1, 0}, {0x7C, 0, 0, 0, 0},
};

TEST(TranslateKey, EveryChordOfTheTable) {
  for (const Chord& c : kChords) {
    // EXPECT_EQ does not stop the loop, so one run lists every wrong row; the message names the
    // chord because all rows share this one assertion.
    EXPECT_EQ(TranslateKeyState(c.vk, c.shift, c.ctrl, c.alt), c.code)
        << "vk " << std::hex << c.vk << " shift " << c.shift << " ctrl " << c.ctrl
        << " alt " << c.alt;
  }
}

TEST(TranslateKey, CodesStayInTheProgramRange) {
  for (int vk = 0; vk < 256; ++vk)
    for (int m = 0; m < 8; ++m) {
      // Bits 0, 1 and 2 of m stand for Shift, Ctrl and Alt: m = 5 is Shift+Alt. Ctrl arrives as 0
      // or 2 and Alt as 0 or 4, so nonzero has to mean held.
      int code = TranslateKeyState(vk, m & 1, m & 2, m & 4);
      if (code) {
        EXPECT_GE(code, 0x80);
        // The top is F12 with Shift and Ctrl: 0xC0 + 11 + 42 = 0xF5.
        EXPECT_LE(code, 0xF5);
      }
    }
}

}  // namespace
