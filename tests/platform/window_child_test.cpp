// Child windows (the toolkit's controls stand on them): placement in the
// parent's client area, input and focus, clipping by the parent, the
// context menu raised by a right click.
#include "platform_fixture.h"

#include "platform/dc.h"
#include "platform/vkeys.h"

namespace plat::coretest {
namespace {

using Children = CoreTest;

TEST_F(Children, ChildrenSitInTheParentsClientAreaAndTakeInputAndFocus) {
  Hwnd dlg = Make("Box", kPopupStyle | kWsCaption | kWsVisible, {100, 100, 400, 300}, 0, true);
  CreateParams p;
  p.className = "Button";
  p.style = kWsChild | kWsVisible | kWsBorder;
  p.parent = dlg;
  p.id = 7;
  p.rect = {10, 10, 90, 40};
  p.proc = [this](Hwnd h, uint32_t m, Wparam w, Lparam l) -> Lresult {
    log.push_back({h, m, w, l});
    return DefWindowProc(h, m, w, l);
  };
  Hwnd button = CreateWindow(p);
  ASSERT_TRUE(button);
  EXPECT_EQ(GetDlgItem(dlg, 7), button);
  EXPECT_EQ(GetDlgCtrlId(button), 7);
  EXPECT_EQ(GetParent(button), dlg);
  EXPECT_EQ(GetTopLevel(button), dlg);
  Point origin = ClientToScreen(dlg, {0, 0});
  EXPECT_EQ(GetWindowRect(button), (Rect{origin.x + 10, origin.y + 10, origin.x + 90, origin.y + 40}));
  EXPECT_EQ(WindowFromPoint({origin.x + 20, origin.y + 20}), button);
  EXPECT_EQ(WindowFromPoint({origin.x + 200, origin.y + 100}), dlg);
  Pump();
  log.clear();
  automation::Click({origin.x + 20, origin.y + 20});
  Pump();
  ASSERT_EQ(Of(kWmLButtonDown).size(), 1u);
  EXPECT_EQ(Of(kWmLButtonDown)[0].hwnd, button);
  EXPECT_EQ(SignedLoWord(Of(kWmLButtonDown)[0].lParam), 9);  // inside the border
  // Focus on a child; keys go there; hiding it gives the focus back.
  SetFocus(button);
  EXPECT_EQ(GetFocus(), button);
  EXPECT_EQ(GetActiveWindow(), dlg);
  log.clear();
  automation::PressKey(kVkSpace);
  Pump();
  ASSERT_EQ(Of(kWmKeyDown).size(), 1u);
  EXPECT_EQ(Of(kWmKeyDown)[0].hwnd, button);
  ShowWindow(button, kSwHide);
  EXPECT_EQ(GetFocus(), dlg);
  // A disabled parent disables its children's input.
  ShowWindow(button, kSwShow);
  DisableWindowCounted(dlg);
  log.clear();
  automation::Click({origin.x + 20, origin.y + 20});
  Pump();
  EXPECT_TRUE(Of(kWmLButtonDown).empty());
  EnableWindowCounted(dlg);
  // Destroying the parent takes the child.
  DestroyWindow(dlg);
  EXPECT_FALSE(IsWindow(button));
}

TEST_F(Children, TheParentsSurfaceClipsAChildAndTheChildDrawsOverIt) {
  Hwnd top = Make("Top", 0x00040000 | kWsVisible, {0, 0, 200, 200});
  CreateParams p;
  p.className = "Static";
  p.style = kWsChild | kWsVisible;
  p.parent = top;
  p.rect = {150, 150, 300, 300};  // runs past the parent's client area
  p.background = Rgb(0, 0, 255);
  Hwnd child = CreateWindow(p);
  Pump();
  GetDc(top)->FillRect(GetClientRect(top), Rgb(255, 255, 0));
  auto desk = automation::DesktopImage();
  Point o = ClientToScreen(top, {0, 0});
  EXPECT_EQ(desk->Pixel(o.x + 160, o.y + 160), Rgb(0, 0, 255));   // the child
  EXPECT_EQ(desk->Pixel(o.x + 100, o.y + 100), Rgb(255, 255, 0));  // the parent
  EXPECT_EQ(desk->Pixel(210, 210), Rgb(0, 128, 128));             // cut at the parent's edge
  (void)child;
}

TEST_F(Children, RightClickRaisesTheContextMenuAtTheCursor) {
  Hwnd w = Make("Sheet", kSheetStyle | kWsVisible, {100, 100, 500, 400});
  Pump();
  log.clear();
  automation::Click({300, 250}, 2);
  Pump();
  ASSERT_EQ(Of(kWmRButtonDown).size(), 1u);
  ASSERT_EQ(Of(kWmContextMenu).size(), 1u);
  EXPECT_EQ(Of(kWmContextMenu)[0].hwnd, w);
  EXPECT_EQ(SignedLoWord(Of(kWmContextMenu)[0].lParam), 300);
  EXPECT_EQ(SignedHiWord(Of(kWmContextMenu)[0].lParam), 250);
}

TEST_F(Children, TextAboveTheSurfaceIsClippedButStillAdvances) {
  Hwnd w = Make("W", 0x00040000 | kWsVisible, {0, 0, 300, 200});
  Dc* dc = GetDc(w);
  dc->SetTextAlign(kTaUpdateCp);
  dc->MoveTo(0, -800);
  dc->TextOut(0, 0, "Measured off screen");
  EXPECT_EQ(dc->GetCurrentPosition().x, dc->GetTextExtent("Measured off screen").cx);
  EXPECT_EQ(dc->GetCurrentPosition().y, -800);
}

}  // namespace
}  // namespace plat::coretest
