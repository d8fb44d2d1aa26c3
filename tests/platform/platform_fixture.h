// Shared fixture of the window, queue, drawing and automation tests: a fresh
// headless desktop with the manual clock, and windows whose procedures log
// what they receive.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/window.h"

namespace plat::coretest {

struct Logged {
  Hwnd hwnd;
  uint32_t message;
  Wparam wParam;
  Lparam lParam;
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartPlatform(BackendKind::kHeadless, 1280, 800);
    UseManualClock(true);
    SetManualTicks(100000);
  }
  void TearDown() override {
    StopPlatform();
    UseManualClock(false);
  }

  // A window that logs every message and then does the default processing.
  Hwnd Make(const std::string& title, uint32_t style, Rect r, Hwnd owner = 0, bool dialog = false,
            uint32_t classStyle = kCsOwnDc | kCsDblClks) {
    CreateParams p;
    p.className = "Test";
    p.title = title;
    p.style = style;
    p.owner = owner;
    p.rect = r;
    p.dialog = dialog;
    p.classStyle = classStyle;
    p.proc = [this](Hwnd h, uint32_t m, Wparam w, Lparam l) -> Lresult {
      log.push_back({h, m, w, l});
      if (hook) {
        Lresult r = 0;
        if (hook(h, m, w, l, &r)) return r;
      }
      return DefWindowProc(h, m, w, l);
    };
    return CreateWindow(p);
  }

  std::vector<Logged> Of(uint32_t message) const {
    std::vector<Logged> out;
    for (const Logged& l : log) {
      if (l.message == message) out.push_back(l);
    }
    return out;
  }

  // Takes and dispatches everything waiting, paint included.
  int Pump() { return automation::PumpPending(); }

  std::vector<Logged> log;
  std::function<bool(Hwnd, uint32_t, Wparam, Lparam, Lresult*)> hook;
};

constexpr uint32_t kMainStyle = 0x82CA0000;   // pop-up, caption, system menu, minimise box
constexpr uint32_t kSheetStyle = 0x02FF0000;  // overlapped window with both scroll bars
constexpr uint32_t kPopupStyle = 0x80800000;  // pop-up with a border

}  // namespace plat::coretest
