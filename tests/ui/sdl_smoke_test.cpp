// The main window on the real SDL backend (under Xvfb in CI): it shows its
// strip, takes a menu command and runs a message box. Skipped where no
// display can be opened.
#include <gtest/gtest.h>

#include <memory>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/menu_bar.h"
#include "platform/message.h"
#include "platform/window.h"
#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/services.h"
#include "ui/wait.h"
#include "ui/window_table.h"

namespace {

namespace am = plat::automation;

class CommandLog : public MENU {
 public:
  CommandLog() { Load("MainMenu"); }
  void DoCommand(int menu, int item) override { last = menu * 100 + item; }
  int last = 0;
};

TEST(SdlSmoke, MainWindowMenuStripAndABox) {
  if (!plat::StartPlatform(plat::BackendKind::kSdl, 1024, 768)) GTEST_SKIP() << "no display";
  ResetWindowTable();
  {
    BASESYSTEM system;
    CommandLog menu;
    TheMainMenu = &menu;
    {
      MAINWINDOW main(1);
      am::PumpPending();
      EXPECT_TRUE(am::HasText(main.hwnd, "Ready"));
      EXPECT_NE(plat::GetWindowMenu(main.hwnd), nullptr);

      EXPECT_TRUE(plat::ChooseMenuCommand(main.hwnd, 15405));
      am::PumpPending();
      EXPECT_EQ(menu.last, 15405);

      am::AnswerWhenOpens("ConfirmModal", 1);
      plat::PostMessage(main.hwnd, plat::kWmNull, 0, 0);
      EXPECT_EQ(AskYesNo("Smoke,test"), 1);

      system.BeginWait();
      ShowStatus("Working", 2);
      YieldToUser();
      system.EndWait();
      EXPECT_STREQ(main.StatusText(1), "Ready");
    }
    TheMainMenu = nullptr;
  }
  ResetWindowTable();
  plat::ResetQuit();
  plat::StopPlatform();
}

}  // namespace
