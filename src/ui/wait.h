// BASESYSTEM, the part of the system object that the window framework owns:
// the wait state that long operations enter, the arrow and hour-glass
// cursors, the screen font and the default colour pair of new windows.
// The application's SYSTEM derives from it.
#pragma once

#include <cstdint>

#include "base/colour.h"
#include "platform/font.h"
#include "platform/input.h"

class WDW;

class BASESYSTEM {
 public:
  BASESYSTEM();
  BASESYSTEM(const BASESYSTEM&) = delete;
  BASESYSTEM& operator=(const BASESYSTEM&) = delete;
  virtual ~BASESYSTEM();

  // Waits nest: the first start disables the other windows and shows STOP,
  // the matching last end enables them again and shows "Ready"; an end
  // with no wait on changes nothing.
  void BeginWait();
  void EndWait();
  // Ends every level of a wait left on (the main loop's safety net).
  void EndAllWaits();
  void SetWaitCursor();
  void SetArrowCursor();
  int GetWaitCount() const { return waitCount; }

  int16_t waitCount = 0;
  WDW* rememberedWindow = nullptr;
  int32_t waitCursorFlag = 0;
  plat::CursorShape currentCursor = plat::CursorShape::kArrow;
  plat::FontRecord screenFont;
  COLOURPAIR defaultColours{{255, 255, 255}, {0, 0, 0}};
};

// The one system object, or null before start-up has made it.
extern BASESYSTEM* TheSystem;
