// SELECTFROMLISTWDW, the modal drop-down list that windows and dialogs
// open under a control, and SAMPLEWDW, the small window that shows text in
// the font and colours being chosen.
//
// A list is a run of items of a fixed width, each a zero-terminated text;
// it ends at the first item whose first byte is zero. Items count from 1.
#pragma once

#include "platform/types.h"
#include "ui/wdw.h"

class SELECTFROMLISTWDW : public WDW {
 public:
  // Runs the whole pick: the chosen item's text goes to textOut and its
  // number to *selection (0 after Esc). textOut holds textSize bytes, or an
  // item when textSize is 0; a longer item is cut to fit.
  SELECTFROMLISTWDW(plat::Hwnd owner, const char* list, int itemWidth, const plat::Rect& screen,
                    char* textOut, int* selection, int textSize = 0, const char* title = nullptr);
  ~SELECTFROMLISTWDW() override;

  void OnScroll(const plat::Msg& msg, int code) override;
  void OnMouseDown(const plat::Msg& msg, int x, int y) override;
  void OnDoubleClick() override;
  void PaintContents() override;
  void OnChar(const plat::Msg& msg, int code) override;
  void Close() override;

  const char* list;
  int current = 0;
  int top = 0;
  int count = 0;
  int itemWidth;
  plat::Hwnd owner;

 private:
  const char* Item(int n) const { return list + static_cast<long>(n - 1) * itemWidth; }
};

// Counts the items of a list.
int CountListItems(const char* list, int itemWidth);

class SAMPLEWDW : public WDW {
 public:
  SAMPLEWDW(COLOURPAIR* pair, plat::FontRecord* fontRecord, const char* menuName);
  ~SAMPLEWDW() override;
  void Paint() override;
  // The three lines shown (the display defaults dialog sizes the window by them).
  static const char* const kLines[3];
};
