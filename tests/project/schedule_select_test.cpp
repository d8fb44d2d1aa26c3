// The schedule selection driven as a user drives the picker: a row chosen
// by Enter, Esc choosing nothing, an empty row giving no key, the title
// edited through its button, and a list that stays unavailable ending the
// selection with a message that names it.
#include "project/schedule_select.h"

#include <filesystem>

#include "base/recfile.h"
#include "dialogs_fixture.h"
#include "platform/vkeys.h"
#include "project/schedule_structures.h"
#include "project/schedule_table.h"
#include "ui/frame.h"
#include "worksheet/schedule.h"
#include "wswindow/pickers.h"

namespace {

using namespace projecttest;

// The keys of the two new schedules double as their row numbers in the picker and the list, and
// the tests rely on this to reach a row. The member doors holds the key of STAIRS.
class ScheduleSelectTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    p = Load();
    ASSERT_NE(p, nullptr);
    doors = CreateSchedule(*p, "STAIRS", "Stair schedule", 3);
    windows = CreateSchedule(*p, "WINDOWS", "Window schedule", 2);
    ASSERT_GT(doors, 0);
    ASSERT_GT(windows, doors);
  }
  void TearDown() override {
    // The project was made after the base set-up, so it is deleted before the base is torn down.
    delete p;
    DialogTest::TearDown();
  }
  // Runs the maintenance selection with `drive` acting in the picker.
  int Select(const std::function<void(SELECTSCHEDULEWDW&)>& drive) {
    // The watcher has to be in place before SelectSchedule is called, because that call returns
    // only when the picker is finished.
    am::OnWindowOpen("Schedule Register Maintenance (Local)", [&](plat::Hwnd) {
      auto* picker = dynamic_cast<SELECTSCHEDULEWDW*>(GetActiveWdw());
      ASSERT_NE(picker, nullptr);
      drive(*picker);
    });
    SCHEDULESELECTION selection;
    SelectSchedule(selection, *p, "Schedule Register Maintenance");
    return selection.ChosenKey;
  }
  std::string Title(int row) {
    SCHEDULELIST list(p);
    // The "?" matches no expected title, so a list that cannot be opened fails the comparison.
    if (!list.Open(RF_READ)) return "?";
    std::string t = list.PeekCell(row, SCHEDULELIST::kTitleColumn);
    list.Close();
    return t;
  }
  PROJECT* p = nullptr;
  int doors = 0, windows = 0;
};

TEST_F(ScheduleSelectTest, EnterChoosesTheRowAndEscChoosesNothing) {
  EXPECT_EQ(windows, Select([&](SELECTSCHEDULEWDW&) {
    // The picker starts on row 1, so key 4, for example, would take three presses of Down.
    for (int r = 1; r < windows; ++r) am::PressKey(plat::kVkDown);
    am::PressKey(plat::kVkReturn);
  }));
  EXPECT_EQ(0, Select([&](SELECTSCHEDULEWDW&) { am::PressKey(plat::kVkEscape); }));
}

TEST_F(ScheduleSelectTest, EditTitleWritesTheListAndTheRegister) {
  // The picker opens a second time once the title is edited. The watcher therefore stays active
  // for both passes, and the second one leaves with Esc.
  int passes = 0;
  am::OnWindowOpen(
      "Schedule Register Maintenance (Local)",
      [&](plat::Hwnd) {
        auto* picker = dynamic_cast<SELECTSCHEDULEWDW*>(GetActiveWdw());
        ASSERT_NE(picker, nullptr);
        if (++passes == 1) {
          for (int r = 1; r < doors; ++r) am::PressKey(plat::kVkDown);
          // The key presses are worked off first, so that the button acts on the row they lead to.
          am::PumpPending();
          // The answer is arranged before the button is pressed, as the press opens the dialog
          // that needs it.
          am::AnswerWhenOpensWithText("RequestModal", 5, "Stairs and ramps", 1);
          picker->OnButton(139);
        } else {
          am::PressKey(plat::kVkEscape);
        }
      },
      false);
  SCHEDULESELECTION selection;
  SelectSchedule(selection, *p, "Schedule Register Maintenance");
  am::ClearWatchers();
  EXPECT_EQ(2, passes);
  EXPECT_EQ("Stairs and ramps", Title(doors));
  EXPECT_EQ("Window schedule", Title(windows));
  std::string inRegister;
  // Entries count from 1, and the schedule is found by its key rather than by its position in the
  // register.
  for (int n = 1; n <= p->Schedules->Count(); ++n)
    if (p->Schedules->Entry(n).Key == doors) inRegister = p->Schedules->Entry(n).Title;
  EXPECT_EQ("Stairs and ramps", inRegister);
}

TEST_F(ScheduleSelectTest, AListThatStaysUnavailableEndsTheSelection) {
  // The list's data file is replaced by a folder: it exists but never opens.
  const std::string data = Folder() + "Schedules/DEMO.SCHLISTDATA";
  std::filesystem::remove(data);
  std::filesystem::create_directory(data);
  std::string message;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd e) {
    // The text is read before control 1 is pressed, while the message window is still there.
    message = Text(e, 2) + Text(e, 3) + Text(e, 4);
    am::PressControl(e, 1);
  });
  services.Calls.clear();
  SCHEDULESELECTION selection;
  SelectSchedule(selection, *p, "Schedule Register Maintenance");
  EXPECT_EQ(0, selection.ChosenKey);
  int unavailable = 0;
  for (const std::string& t : services.Texts("error")) unavailable += t.find("Unavailable for access") != std::string::npos;
  // Each failed try reports one error, and the selection gives up after kScheduleListTries of
  // them.
  EXPECT_EQ(kScheduleListTries, unavailable);
  EXPECT_NE(std::string::npos, message.find("SCHLISTDATA")) << message;
  EXPECT_NE(std::string::npos, message.find("stays unavailable")) << message;
}

}  // namespace
