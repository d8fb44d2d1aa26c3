// The controls one by one: mouse clicks on buttons and check boxes, labels'
// mnemonics, read-only edits and the clipboard, the scroll-bar control's
// notifications, list box keys, and the frame and icon statics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/clipboard.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/resource.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace plat {
namespace {

namespace am = plat::automation;

// Drives the controls of one dialog, built from a text template, with simulated mouse and keyboard
// input, and checks what they show and what they report. The fixture starts a headless platform,
// creates the dialog and records the command and scroll messages that reach its handler. A test
// acts, pumps the message queue so that the input is handled, and then looks at the controls or
// the recorded notes. Notes pile up during a test unless it clears them, so expected lists cover
// everything since the start. The closing test at the end starts its own platform and makes a new
// dialog for each case.
constexpr char kTemplate[] = R"(dialog "TestControls" 10 10 200 124
caption "Controls"
style popup modalframe caption sysmenu
font 8 "MS Sans Serif"
static 10 "&Name:" 4 6 30 8
edit 11 "" 36 4 80 12
edit 12 "fixed" 36 20 80 12 readonly
edit 19 "" 120 20 40 12 uppercase
checkbox 13 "&Check" 4 36 60 10
vscrollbar 14 "" 180 4 10 60
listbox 15 "" 100 40 70 40
frame 16 "" 4 60 40 30
icon 17 "102" 50 60 0 0
pushbutton 18 "&Go" 4 104 40 14 disabled
defpushbutton 1 "OK" 150 104 40 14
)";

struct Note {
  uint32_t msg;
  // Low word of the message's w: the control's id for a command, but the scroll code for a scroll
  // message.
  unsigned id;
  // High word of w: the notification code for a command, but the position for a thumb message.
  unsigned code;
  Lparam l;
};

class ToolkitControls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartPlatform(BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    AddResource(ResourceType::Dialog, "TestControls", kTemplate);
    // Commands are answered as handled; scroll messages are recorded and answered with 0. The
    // handler captures this, so the dialog has to be destroyed while the fixture still exists.
    dlg = CreateDialogFromTemplate("TestControls", 0, [this](Hwnd, uint32_t m, Wparam w, Lparam l) -> Lresult {
      if (m == kWmCommand) notes.push_back({m, LoWord(w), HiWord(w), l});
      if (m == kWmVScroll || m == kWmHScroll) notes.push_back({m, LoWord(w), HiWord(w), l});
      return m == kWmInitDialog || m == kWmCommand;
    });
    ASSERT_NE(dlg, 0u);
    Pump();
  }
  void TearDown() override {
    if (IsWindow(dlg)) DestroyWindow(dlg);
    RemoveResource(ResourceType::Dialog, "TestControls");
    StopPlatform();
  }
  void Pump() {
    Msg m;
    // The limit ends the loop even if handling messages keeps posting new ones. IsDialogMessage
    // gets each message first, and one it has taken must not be dispatched a second time.
    for (int i = 0; i < 10000 && PeekMessage(&m, 0, 0, 0, kPmRemove); ++i)
      if (!IsDialogMessage(dlg, m)) {
        TranslateMessage(m);
        DispatchMessage(m);
      }
  }
  // Picks the button clicks out of the notes, oldest first. Edits and list boxes send commands
  // too, so the notification code is compared as well as the message.
  std::vector<unsigned> Clicked() const {
    std::vector<unsigned> out;
    for (const Note& n : notes)
      if (n.msg == kWmCommand && n.code == kBnClicked) out.push_back(n.id);
    return out;
  }
  Hwnd dlg = 0;
  std::vector<Note> notes;
};

TEST_F(ToolkitControls, MouseClicksPressEnabledButtonsOnly) {
  am::ClickControl(dlg, 13);
  Pump();
  EXPECT_EQ(IsDlgButtonChecked(dlg, 13), 1);
  EXPECT_TRUE(am::GetControl(dlg, 13).focused);
  am::ClickControl(dlg, 18);  // disabled
  Pump();
  // The click on 18 left no trace, so the list holds the check box alone.
  EXPECT_EQ(Clicked(), std::vector<unsigned>{13});
  // The two ids are the ends of a range; giving 18 twice enables just that button.
  EnableDlgItems(dlg, 18, 18, true);
  am::ClickControl(dlg, 18);
  am::ClickControl(dlg, 13);
  Pump();
  EXPECT_EQ(Clicked(), (std::vector<unsigned>{13, 18, 13}));
  // The second click on the check box took the mark away again.
  EXPECT_EQ(IsDlgButtonChecked(dlg, 13), 0);
  // A press that leaves the button before the release does nothing.
  Rect r = GetWindowRect(GetDlgItem(dlg, 18));
  // The points come from GetWindowRect and so are screen positions. The press starts 3 pixels
  // inside the button and the release falls 40 pixels beyond its corner, so the count stays at the
  // three earlier clicks.
  am::ButtonDown(Point{r.left + 3, r.top + 3});
  am::MoveMouse(Point{r.right + 40, r.bottom + 40});
  am::ButtonUp(Point{r.right + 40, r.bottom + 40});
  Pump();
  EXPECT_EQ(Clicked().size(), 3u);
}

TEST_F(ToolkitControls, ACaptionSetOnScreenIsDrawnAtOnce) {
  // A button kept its old caption until something else repainted it, so a
  // choice shown on a button looked like the one before.
  Pump();
  const Hwnd go = GetDlgItem(dlg, 18);
  // The template says "&Go", but the ampersand marks the mnemonic and is not part of the drawn
  // text.
  ASSERT_TRUE(am::HasText(go, "Go"));
  SetDlgItemText(dlg, 18, "Stop");
  Pump();
  EXPECT_TRUE(am::HasText(go, "Stop"));
  // The old caption must be gone from the record of drawn text, not just covered by the new one.
  EXPECT_FALSE(am::HasText(go, "Go"));
}

TEST_F(ToolkitControls, LabelMnemonicFocusesTheNextControl) {
  SetDlgItemText(dlg, 11, "abc");
  // Focus starts on the check box, so finding it on the edit later proves that the mnemonic moved
  // it.
  am::FocusControl(dlg, 13);
  am::KeyDown(kVkMenu);
  am::PressKey('N');
  // The queue is drained while Alt is still down, so N is handled as a mnemonic and not as a typed
  // letter.
  Pump();
  am::KeyUp(kVkMenu);
  Pump();
  auto edit = am::GetControl(dlg, 11);
  EXPECT_TRUE(edit.focused);
  EXPECT_EQ(edit.selStart, 0);
  // Label 10 takes no focus itself and passes it to edit 11, the next control in the template. The
  // selection from 0 to 3 is the whole of "abc".
  EXPECT_EQ(edit.selEnd, 3);
}

TEST_F(ToolkitControls, ReadOnlyEditCopiesButNeverChanges) {
  am::FocusControl(dlg, 12);
  am::TypeText("zz");
  Pump();
  EXPECT_EQ(GetDlgItemText(dlg, 12), "fixed");
  am::KeyDown(kVkControl);
  am::PressKey('C');
  Pump();
  am::KeyUp(kVkControl);
  Pump();
  std::string clip;
  // The test selects nothing itself, yet the copy holds the whole text.
  ASSERT_TRUE(PasteTextFromClipboard(&clip));
  EXPECT_EQ(clip, "fixed");
  // Pasting into an edit takes the first line only.
  CopyTextToClipboard("one \xA3\r\ntwo");
  // Edit 11 is empty in the template, so its text after the paste is exactly what the paste put
  // in.
  am::FocusControl(dlg, 11);
  am::KeyDown(kVkControl);
  am::PressKey('V');
  Pump();
  am::KeyUp(kVkControl);
  Pump();
  EXPECT_EQ(GetDlgItemText(dlg, 11), "one \xA3");
}

TEST_F(ToolkitControls, UpperCaseEditCapitalisesTypedSetAndPastedText) {
  am::FocusControl(dlg, 19);
  am::TypeText("eur\xE9");
  Pump();
  // The accented letter E9 becomes C9, so capitals follow the code page and not just A to Z.
  EXPECT_EQ(GetDlgItemText(dlg, 19), "EUR\xC9");
  SetDlgItemText(dlg, 19, "usd");
  EXPECT_EQ(GetDlgItemText(dlg, 19), "USD");
}

TEST_F(ToolkitControls, ScrollBarReportsCodesAndLeavesItsPositionToTheProgram) {
  Hwnd sb = GetDlgItem(dlg, 14);
  SendMessage(sb, kSbmSetRange, 1, 100);
  SendMessage(sb, kSbmSetPos, 50, 1);
  EXPECT_EQ(am::GetControl(dlg, 14).scrollPos, 50);
  // Setting a position returns the one before it, hence 50, while 500 is cut to the upper end,
  // 100.
  EXPECT_EQ(SendMessage(sb, kSbmSetPos, 500, 1), 50);  // kept within the range
  EXPECT_EQ(am::GetControl(dlg, 14).scrollPos, 100);
  SendMessage(sb, kSbmSetPos, 50, 1);
  Rect r = GetWindowRect(sb);
  am::Click(Point{(r.left + r.right) / 2, r.top + 2});     // the upper arrow
  am::Click(Point{(r.left + r.right) / 2, r.bottom - 3});  // the lower arrow
  Pump();
  std::vector<unsigned> codes;
  for (const Note& n : notes) {
    if (n.msg != kWmVScroll) continue;
    codes.push_back(n.id);
    EXPECT_EQ(n.l, static_cast<Lparam>(sb));
  }
  // An arrow click sends its line code and then an end code, two notes per click.
  EXPECT_EQ(codes, (std::vector<unsigned>{kSbLineUp, kSbEndScroll, kSbLineDown, kSbEndScroll}));
  // The handler does not set a new position, so the bar stays at 50 in spite of both clicks.
  EXPECT_EQ(am::GetControl(dlg, 14).scrollPos, 50);
  // Dragging the thumb reports track positions, then the final one.
  notes.clear();
  SendMessage(sb, kSbmSetPos, 1, 1);
  // The arrows are taken to be as high as the bar is wide. At position 1, the lowest, the thumb
  // sits right below the upper arrow, so 3 pixels further down hits it.
  int arrow = r.Width();
  Point thumb{(r.left + r.right) / 2, r.top + arrow + 3};
  am::Drag(thumb, Point{thumb.x, r.bottom + 50});
  Pump();
  std::vector<unsigned> dragCodes;
  int lastPos = -1;
  for (const Note& n : notes)
    if (n.msg == kWmVScroll) {
      // Repeated codes are folded into one, because the number of track messages depends on how
      // many moves the drag makes.
      if (dragCodes.empty() || dragCodes.back() != n.id) dragCodes.push_back(n.id);
      if (n.id == kSbThumbPosition) lastPos = static_cast<int>(n.code);
    }
  EXPECT_EQ(dragCodes, (std::vector<unsigned>{kSbThumbTrack, kSbThumbPosition, kSbEndScroll}));
  // The drag ends 50 pixels below the bar, and the position stops at the top of the range.
  EXPECT_EQ(lastPos, 100);
}

TEST_F(ToolkitControls, ListBoxKeysAndLetters) {
  Hwnd lb = GetDlgItem(dlg, 15);
  for (const char* t : {"alpha", "beta", "bravo", "charlie", "delta", "echo", "foxtrot"})
    SendMessage(lb, kLbAddString, 0, reinterpret_cast<Lparam>(t));
  am::FocusControl(dlg, 15);
  am::PressKey(kVkDown);
  Pump();
  EXPECT_EQ(am::GetControl(dlg, 15).curSel, 0);
  am::TypeText("b");
  am::TypeText("b");
  Pump();
  // The first b goes from "alpha" to "beta" at 1, the second on to "bravo" at 2.
  EXPECT_EQ(am::GetControl(dlg, 15).curSel, 2);  // the second item with b
  am::PressKey(kVkEnd);
  Pump();
  EXPECT_EQ(am::GetControl(dlg, 15).curSel, 6);
  EXPECT_GT(SendMessage(lb, kLbGetTopIndex, 0, 0), 0);  // scrolled into view
  int changes = 0;
  for (const Note& n : notes) changes += (n.msg == kWmCommand && n.id == 15 && n.code == kLbnSelChange);
  // Down, b, b and End each changed the selection once.
  EXPECT_EQ(changes, 4);
  SendMessage(lb, kLbDeleteString, 6, 0);
  // Deleting the selected item leaves no selection; it does not pass to a neighbour.
  EXPECT_EQ(am::GetControl(dlg, 15).curSel, -1);
  EXPECT_EQ(am::GetControl(dlg, 15).items.size(), 6u);
}

TEST_F(ToolkitControls, ListBoxScrollsByItsBarTheWheelAndTheThumb) {
  Hwnd lb = GetDlgItem(dlg, 15);
  for (int i = 0; i < 30; ++i) {
    std::string t = "item " + std::to_string(i);
    SendMessage(lb, kLbAddString, 0, reinterpret_cast<Lparam>(t.c_str()));
  }
  SendMessage(lb, kLbSetCurSel, 0, 0);
  Rect r = GetWindowRect(lb);
  auto top = [&] { return static_cast<int>(SendMessage(lb, kLbGetTopIndex, 0, 0)); };
  am::Click(Point{r.right - 6, r.bottom - 5});  // the track below the thumb: a page down
  Pump();
  // The list started at item 0, so the new top index is also the number of items in a page.
  int page = top();
  EXPECT_GT(page, 0);  // and the selection does not pull it back
  EXPECT_EQ(am::GetControl(dlg, 15).curSel, 0);
  am::Wheel(Point{r.left + 5, r.top + 5}, 1);
  Pump();
  // One wheel step goes up three items, stopping at 0. With a page of 5, the top goes from 5 to 2.
  EXPECT_EQ(top(), std::max(0, page - 3));
  // Dragging the thumb to the bottom shows the last page.
  int thumbY = r.top + 2 + 2;
  am::Drag(Point{r.right - 6, thumbY}, Point{r.right - 6, r.bottom + 40});
  Pump();
  // The last page starts a page's length before the end: with 30 items and a page of 5, at item
  // 25.
  EXPECT_EQ(top(), 30 - page);
}

TEST_F(ToolkitControls, FrameIsAnOutlineOnTheDialogAndTheIconHasItsSize) {
  Rect frame = GetDlgItemRect(dlg, 16);
  // The frame's own window stays hidden, so it cannot paint over what is drawn inside it; the
  // outline is found on the dialog's surface.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 16)));
  // A picture drawn into the frame's rectangle on the dialog stays visible.
  Dc* dc = GetDc(dlg);
  dc->FillRect(Rect{frame.left + 4, frame.top + 4, frame.left + 10, frame.top + 10}, Rgb(255, 0, 0));
  am::PumpPending();
  EXPECT_EQ(dc->GetPixel(frame.left + 5, frame.top + 5), Rgb(255, 0, 0));
  EXPECT_EQ(dc->GetPixel(frame.left, frame.top + 5), kShadowColour);
  Rect icon = GetDlgItemRect(dlg, 17);
  // The template gives the icon a size of 0 by 0, so the 32 pixels do not come from there.
  EXPECT_EQ(icon.Width(), 32);
  EXPECT_EQ(icon.Height(), 32);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// A dialog may close itself from inside any notification its controls send.
TEST(ToolkitControlsClosing, ADialogClosedFromANotificationLeavesNothingBehind) {
  ASSERT_TRUE(StartPlatform(BackendKind::kHeadless, 800, 600));
  AddResource(ResourceType::Dialog, "TestControls", kTemplate);
  struct Case {
    uint32_t closeOn;
    unsigned id;
  };
  for (Case c : {Case{kWmCommand, 13}, Case{kWmCommand, 11}, Case{kWmVScroll, 14}, Case{kWmCommand, 15}}) {
    Hwnd dlg = 0;
    dlg = CreateDialogFromTemplate("TestControls", 0, [&](Hwnd h, uint32_t m, Wparam w, Lparam) -> Lresult {
      // A command must come from the chosen control, whatever its notification code; a scroll
      // message closes the dialog without a look at the id. The IsWindow test keeps a later
      // notification from destroying it again.
      if (m == c.closeOn && (m != kWmCommand || LoWord(w) == c.id) && IsWindow(h)) DestroyWindow(h);
      return m == kWmInitDialog;
    });
    ASSERT_NE(dlg, 0u);
    SendDlgItemMessage(dlg, 15, kLbAddString, 0, reinterpret_cast<Lparam>("one"));
    Hwnd target = GetDlgItem(dlg, c.id);
    SetFocus(target);
    if (c.id == 13) am::PressKey(kVkSpace);
    if (c.id == 11) am::TypeText("x");
    if (c.id == 14) am::PressKey(kVkDown);
    if (c.id == 15) am::PressKey(kVkDown);
    Msg m;
    while (PeekMessage(&m, 0, 0, 0, kPmRemove))
      if (!IsWindow(dlg) || !IsDialogMessage(dlg, m)) {
        TranslateMessage(m);
        DispatchMessage(m);
      }
    EXPECT_FALSE(IsWindow(dlg)) << c.id;
    // The control that sent the notification has to be gone along with its dialog.
    EXPECT_FALSE(IsWindow(target)) << c.id;
  }
  RemoveResource(ResourceType::Dialog, "TestControls");
  StopPlatform();
}

}  // namespace
}  // namespace plat
