// The project's dialogs on the headless desktop: the demonstration project
// loaded, the window table fresh, and the helpers a test needs to drive a
// dialog as a user does (set texts, press buttons, scroll) from inside the
// modal loop that runs it.
#pragma once

#include <functional>
#include <string>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/message.h"
#include "project_fixture.h"
#include "ui/window_table.h"

namespace projecttest {

namespace am = plat::automation;

class DialogTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
    WriteDemo();
  }
  void TearDown() override {
    am::ClearWatchers();
    ProjectTest::TearDown();
    ResetWindowTable();
    plat::StopPlatform();
  }
  // Runs `run` (which opens the dialog) with `drive` acting on the dialog
  // once it shows; false when it never showed.
  bool Drive(const char* templateName, const std::function<void(plat::Hwnd)>& drive,
             const std::function<void()>& run) {
    bool shown = false;
    am::OnWindowOpen(templateName, [&](plat::Hwnd d) {
      shown = true;
      drive(d);
    });
    run();
    return shown;
  }
  static std::string Text(plat::Hwnd d, int id) { return am::GetControl(d, id).text; }
  static void Scroll(plat::Hwnd d, int id, unsigned code, int position = 0) {
    const plat::Hwnd bar = am::GetControl(d, id).hwnd;
    plat::SendMessage(d, plat::kWmVScroll, (static_cast<plat::Wparam>(position) << 16) | code,
                      static_cast<plat::Lparam>(bar));
  }
};

}  // namespace projecttest
