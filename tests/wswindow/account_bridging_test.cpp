// The account-code export's set-up dialog driven with scripted clicks and
// pick-list keys: the range rules (a reversed range refused by name), the
// markup switch, and OK only once a column is chosen.
#include "wswindow/account_bridging.h"

#include "platform/automation_dialogs.h"
#include "ui/picklist.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

TEST(SectionListEntries, CodeInTwoCharactersAndTheNameCutToTheEntry) {
  struct {
    const char* code;
    std::string name;
    int width;
    std::string entry;
  } cases[] = {
      {"1", "Substructure", 60, " 1  Substructure"},
      {"12", "Roofs", 60, "12  Roofs"},
      {"123", "Too long a code", 60, "12  Too long a code"},
      {"4", std::string(80, 'n'), 60, " 4  " + std::string(53, 'n')},
      {"5", "Walls", 10, " 5  Wal"},
  };
  for (const auto& c : cases) {
    std::string entry = SectionListEntry(c.code, c.name, c.width);
    EXPECT_EQ(c.entry, entry) << c.code;
    EXPECT_LT(entry.size(), static_cast<size_t>(c.width));
  }
}

class AccountBridgingTest : public WsWindowTest {
 protected:
  BRIDGINGCHOICES Choices() {
    BRIDGINGCHOICES c;
    c.Sections = {{"1", "Preliminaries"}, {"2", "Substructure"}, {"3", "Frame"}};
    c.Columns = {"RC", "ACCOUNT", "DESCRIPTION"};
    return c;
  }
  // Picks entry n of the list that control `id` opens.
  // The choice is made once the list waits for it; a message box that
  // follows is read and closed (watchers do not run inside a watcher).
  static void Pick(plat::Hwnd d, int id, int downs, std::string* message = nullptr) {
    bool given = false;
    am::SetIdleHook([&given, downs, message] {
      if (plat::Hwnd box = am::FindDialog("InformationModal")) {
        if (message) *message = am::GetControl(box, 2).text + "," + am::GetControl(box, 3).text;
        am::PressControl(box, 1);
        return true;
      }
      if (given) return true;
      for (const auto& e : WindowTable)
        if (auto* list = dynamic_cast<SELECTFROMLISTWDW*>(e.wdw)) {
          given = true;
          list->current = downs + 1;
          list->OnDoubleClick();
        }
      return true;
    });
    am::PressControl(d, id);
    am::SetIdleHook(nullptr);
    am::PumpPending();
  }
};

TEST_F(AccountBridgingTest, RangeMarkupsAndColumnAsTheUserChoosesThem) {
  BRIDGINGCHOICES c = Choices();
  std::string info;
  int result = 0;
  am::OnWindowOpen("AccountBridgingModal", [&](plat::Hwnd d) {
    EXPECT_EQ("Press to Select", am::GetControl(d, 6).text);
    EXPECT_FALSE(am::GetControl(d, 1).enabled) << "no column, no OK";
    EXPECT_FALSE(am::GetControl(d, 12).visible);
    am::PressControl(d, 5);
    EXPECT_TRUE(am::GetControl(d, 12).visible);
    Pick(d, 3, 2);  // the first section: Frame, both ends
    EXPECT_EQ("Frame", am::GetControl(d, 3).text);
    EXPECT_EQ("Frame", am::GetControl(d, 4).text);
    Pick(d, 4, 0, &info);  // a last section before the first is refused
    EXPECT_EQ("Frame", am::GetControl(d, 4).text);
    Pick(d, 6, 1);
    EXPECT_EQ("ACCOUNT", am::GetControl(d, 6).text);
    EXPECT_TRUE(am::GetControl(d, 1).enabled);
    am::PressControl(d, 1);
  });
  {
    ACCOUNT_BRIDGING dialog(c);
    result = dialog.Result;
  }
  am::ClearWatchers();
  EXPECT_EQ(1, result);
  EXPECT_EQ(3, c.First);
  EXPECT_EQ(3, c.Last);
  EXPECT_EQ(1, c.Markups);
  EXPECT_EQ("ACCOUNT", c.Column);
  EXPECT_NE(std::string::npos, info.find("Preliminaries")) << info;
  EXPECT_NE(std::string::npos, info.find("Frame")) << info;

  BRIDGINGCHOICES other = Choices();
  am::OnWindowOpen("AccountBridgingModal", [](plat::Hwnd d) { am::PressControl(d, 2); });
  ACCOUNT_BRIDGING cancelled(other);
  EXPECT_EQ(2, cancelled.Result);
  EXPECT_EQ("", other.Column);
}

}  // namespace
