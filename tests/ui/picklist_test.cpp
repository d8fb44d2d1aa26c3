// The pick list driven by keys, clicks, the wheel and its scroll bar, and
// the request box's list.
#include "ui/picklist.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/vkeys.h"
#include "ui/keys.h"
#include "ui/message_boxes.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Items of a fixed width, followed by the empty item that ends the list.
std::vector<char> MakeList(int count, int width = 30) {
  std::vector<char> list(static_cast<size_t>((count + 1) * width), 0);
  for (int i = 0; i < count; ++i)
    std::snprintf(&list[static_cast<size_t>(i * width)], static_cast<size_t>(width), "Item %02d", i + 1);
  return list;
}

class PickList : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
  }

  // Runs a pick over the list; `act` runs once when the list is shown.
  int Pick(const std::vector<char>& list, int selection, std::function<void(SELECTFROMLISTWDW*)> act,
           std::string* text = nullptr) {
    bool done = false;
    am::SetIdleHook([&]() {
      if (done) return true;
      for (const auto& e : WindowTable)
        if (auto* pick = dynamic_cast<SELECTFROMLISTWDW*>(e.wdw)) {
          done = true;
          act(pick);
        }
      return true;
    });
    char out[64] = "unchanged";
    SELECTFROMLISTWDW pick(main->hwnd, list.data(), 30, plat::Rect{100, 100, 300, 300}, out, &selection);
    am::SetIdleHook(nullptr);
    if (text) *text = out;
    return selection;
  }
};

TEST_F(PickList, StartsAtTheGivenItemAndReturnsTheChoice) {
  auto list = MakeList(3);
  int height = 0;
  std::string text;
  int sel = Pick(
      list, 5,
      [&](SELECTFROMLISTWDW* p) {
        height = p->clientHeight;
        EXPECT_EQ(p->current, 3);
        am::PressKey(plat::kVkReturn);
      },
      &text);
  EXPECT_EQ(sel, 3);
  EXPECT_EQ(text, "Item 03");
  // 200 pixels cut to 14-pixel rows before the font is set up.
  EXPECT_EQ(height, 196);

  sel = Pick(
      list, 0,
      [](SELECTFROMLISTWDW* p) {
        EXPECT_EQ(p->current, 1);
        am::PressKey(plat::kVkEscape);
      },
      &text);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(text, "");
}

TEST_F(PickList, KeysMoveTheHighlight) {
  auto list = MakeList(50);
  int rows = 0, topAfterEnd = 0;
  int sel = Pick(list, 1, [&](SELECTFROMLISTWDW* p) {
    rows = p->rows;
    p->OnChar(plat::Msg{}, KeyEnd);
    topAfterEnd = p->top;
    p->OnChar(plat::Msg{}, KeyPageUp);
    p->OnChar(plat::Msg{}, KeyUp);
    p->OnChar(plat::Msg{}, KeyDown);
    p->OnChar(plat::Msg{}, KeyDown);
    am::PressKey(plat::kVkReturn);
  });
  EXPECT_EQ(topAfterEnd, 50);
  EXPECT_EQ(sel, 50 - rows + 1);

  // A typed character with the same byte as a key code moves nothing.
  sel = Pick(list, 10, [](SELECTFROMLISTWDW* p) {
    am::TypeChar(KeyDown);
    am::PumpPending();
    EXPECT_EQ(p->current, 10);
    am::PressKey(plat::kVkDown);
    am::PressKey(plat::kVkReturn);
  });
  EXPECT_EQ(sel, 11);
}

TEST_F(PickList, WheelThumbAndClicks) {
  auto list = MakeList(50);
  Pick(list, 1, [&](SELECTFROMLISTWDW* p) {
    plat::Point in = plat::ClientToScreen(p->hwnd, plat::Point{20, 20});
    am::Wheel(in, -1);
    am::PumpPending();
    EXPECT_EQ(p->top, 2);
    am::Wheel(in, 1);
    am::PumpPending();
    EXPECT_EQ(p->top, 1);
    am::Wheel(in, 2);  // two notches at once only repaint
    am::PumpPending();
    EXPECT_EQ(p->top, 1);
    am::PressKey(plat::kVkEscape);
  });

  auto seven = MakeList(7);
  Pick(seven, 1, [&](SELECTFROMLISTWDW* p) {
    plat::PostMessage(p->hwnd, plat::kWmVScroll, plat::MakeWparam(4, 50), 0);
    am::PumpPending();
    EXPECT_EQ(p->top, 3);
    EXPECT_EQ(p->current, 1);
    am::PressKey(plat::kVkEscape);
  });

  // A click below the last item takes the last item.
  int sel = Pick(seven, 1, [&](SELECTFROMLISTWDW* p) {
    p->top = 1;
    am::Click(plat::ClientToScreen(p->hwnd, plat::Point{20, p->clientHeight - 3}));
    am::PumpPending();
    EXPECT_EQ(p->current, 7);
    am::PressKey(plat::kVkReturn);
  });
  EXPECT_EQ(sel, 7);
}

// Items wider than the callers' 256-byte buffers: the chosen text is cut to
// the buffer, never copied past it.
TEST_F(PickList, AWideItemIsCutToTheCallersBuffer) {
  constexpr int kWidth = 400;
  std::vector<char> list(3 * kWidth, 0);
  std::memset(list.data(), 'a', kWidth - 1);
  std::memset(list.data() + kWidth, 'b', kWidth - 1);
  auto chooseSecond = [] {
    am::SetIdleHook([]() {
      for (const auto& e : WindowTable)
        if (dynamic_cast<SELECTFROMLISTWDW*>(e.wdw)) {
          am::PressKey(plat::kVkReturn);
          am::SetIdleHook(nullptr);
        }
      return true;
    });
  };
  int sel = 2;
  chooseSecond();
  main->PickFromList(plat::Rect{10, 10, 200, 30}, list.data(), kWidth, &sel);
  EXPECT_EQ(sel, 2);

  DLG d;
  ASSERT_EQ(d.Create("ConfirmModal", 0), 1);
  sel = 2;
  chooseSecond();
  const char* text = d.PickFromList(1, list.data(), kWidth, &sel);
  EXPECT_EQ(sel, 2);
  EXPECT_EQ(std::string(text), std::string(255, 'b'));
  d.Destroy();

  // A buffer smaller than an item, given with its size.
  char out[8];
  sel = 1;
  chooseSecond();
  SELECTFROMLISTWDW pick(main->hwnd, list.data(), kWidth, plat::Rect{0, 0, 100, 100}, out, &sel,
                         static_cast<int>(sizeof out));
  EXPECT_STREQ(out, "aaaaaaa");
}

TEST_F(PickList, AnEmptyListShowsNothing) {
  auto list = MakeList(0);
  int sel = 4;
  char out[40] = "x";
  SELECTFROMLISTWDW pick(main->hwnd, list.data(), 30, plat::Rect{0, 0, 100, 100}, out, &sel);
  EXPECT_EQ(sel, 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(pick.hwnd, 0u);
}

TEST_F(PickList, RequestWithAListPutsTheChosenRowIntoTheField) {
  char answer[80] = "";
  auto rows = MakeList(3);
  int stage = 0;
  {
    REQUEST box("Choose", answer);
    char* list = new char[rows.size()];
    std::memcpy(list, rows.data(), rows.size());
    box.AttachList(list);
    box.ShowItems(6, 6);
    box.ShowItems(2, 2);
    am::SetIdleHook([&]() {
      SELECTFROMLISTWDW* pick = nullptr;
      for (const auto& e : WindowTable)
        if (auto* p = dynamic_cast<SELECTFROMLISTWDW*>(e.wdw)) pick = p;
      if (stage == 0) {
        stage = 1;
        am::PressControl(box.hwnd, 6);  // opens the list
      } else if (stage == 1 && pick) {
        stage = 2;
        pick->OnChar(plat::Msg{}, KeyDown);
        am::PressKey(plat::kVkReturn);
      } else if (stage == 2 && !pick) {
        stage = 3;
        am::PressControl(box.hwnd, 1);
      }
      return true;
    });
    box.Exec();
    EXPECT_EQ(box.Proceeded(), 1);
  }
  am::SetIdleHook(nullptr);
  EXPECT_EQ(stage, 3);
  EXPECT_STREQ(answer, "Item 02");
}

}  // namespace
}  // namespace uitest
