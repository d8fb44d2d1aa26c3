// Windows on the headless desktop: layout arithmetic with the fixed screen
// font, hot spots and buttons, text boxes, the character routing, the table
// of windows, activation after destruction and the modal lock.
#include "ui/wdw.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/vkeys.h"
#include "ui/dlg.h"
#include "ui/draw.h"
#include "ui/keys.h"
#include "ui/message_boxes.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// A plain window of the default kind (caption, system menu, sizing frame)
// that records the characters it receives.
class TESTWDW : public WDW {
 public:
  explicit TESTWDW(const char* title = "Test", int x = 100, int y = 100, int w = 300, int h = 150) {
    WINDOWDEF def;
    InitWindowDef(&def);
    std::snprintf(def.title, sizeof def.title, "%s", title);
    ok = Create(&def);
    if (!ok) return;
    SetPosition(x, y, w, h);
    Restore();
  }
  ~TESTWDW() override { Destroy(); }
  void OnChar(const plat::Msg& msg, int code) override {
    chars.push_back(code);
    keyCodes.push_back(IsProgramKeyCode(msg, code));
  }
  void Activate() override {
    ++activations;
    WDW::Activate();
  }
  int ok = 0;
  int activations = 0;
  std::vector<int> chars;
  std::vector<int> keyCodes;
};

class Windows : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
  }
};

TEST_F(Windows, PositionCutsToWholeRowsAndStaysOnTheScreen) {
  TESTWDW w;
  ASSERT_TRUE(w.ok);
  // Before its font is set up a window counts 14 pixels a row; the kind's
  // frame and caption are 8 by 28 pixels.
  EXPECT_EQ(w.clientHeight, 140);
  EXPECT_EQ(w.clientWidth, 300);
  EXPECT_EQ(plat::GetWindowRect(w.hwnd), (plat::Rect{100, 100, 408, 268}));

  w.SetPosition(plat::ScreenWidth() - 100, 10, 300, 150);
  EXPECT_EQ(plat::GetWindowRect(w.hwnd).left, plat::ScreenWidth() - 300 - 8);

  w.SetPosition(-50, -20, 300, 150);
  EXPECT_EQ(plat::GetWindowRect(w.hwnd).left, 0);
  EXPECT_EQ(plat::GetWindowRect(w.hwnd).top, 0);

  // Taller than the screen: cut to it, and then kept above the main
  // window's status strip.
  w.SetPosition(0, 0, 300, 5000);
  EXPECT_EQ(plat::GetWindowRect(w.hwnd).bottom, plat::GetWindowRect(main->hwnd).bottom - 24);
}

TEST_F(Windows, LayoutFollowsTheScreenFontsMetrics) {
  TESTWDW w;
  w.Paint();
  auto font = plat::Font::Create(plat::DefaultScreenFont());
  const plat::TextMetrics& tm = font->Metrics();
  const double letters = font->TextWidth("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52.0;
  EXPECT_EQ(w.lineHeight, 1 + tm.height + tm.externalLeading);
  EXPECT_DOUBLE_EQ(w.charWidth, letters);
  // Liberation Sans at 13 pixels: 16-pixel rows, letters 397/52 wide.
  EXPECT_EQ(w.lineHeight, 16);
  EXPECT_DOUBLE_EQ(w.charWidth, 397 / 52.0);
  EXPECT_EQ(w.columns, static_cast<int>(300 / w.charWidth));
  EXPECT_EQ(w.rows, 140 / 16);
  EXPECT_EQ(w.stripHeight, 140 - 8 * 16);
  EXPECT_EQ(w.nonClientWidth, 8);
  EXPECT_EQ(w.nonClientHeight, 28);

  // With the real rows known, a new position is cut to 16-pixel rows.
  w.SetPosition(100, 100, 300, 150);
  EXPECT_EQ(w.clientHeight, 16 * ((150 - 28) / 16) + 28);
}

TEST_F(Windows, MouseToCellCountsFromOne) {
  TESTWDW w;
  w.Paint();
  w.textTop = 20;
  struct {
    int x, y;
    int column, row;
  } cases[] = {{0, 25, 1, 1}, {0, 10, 1, 0}, {0, 0, 1, -1}, {7, 35, 1, 1}, {8, 36, 2, 2}, {8, 52, 2, 3}};
  for (auto& c : cases) {
    plat::SetCursorPos(Desktop(w.hwnd, c.x, c.y));
    int column = 0, row = 0;
    w.MouseToCell(&column, &row);
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
  }
}

TEST_F(Windows, HotSpotsAndButtonsHaveThirtyEntries) {
  TESTWDW w;
  for (int id = 1; id <= 30; ++id) EXPECT_EQ(w.AddHotSpot(id, id, id * 5, 0, 4, 4), id - 1);
  EXPECT_EQ(w.AddHotSpot(31, 31, 0, 0, 4, 4), -1);
  EXPECT_EQ(w.buttonCount, 30);
  EXPECT_EQ(w.AddButtonLabel(plat::Rect{0, 0, 1, 1}, 99), 0);  // not stored

  TESTWDW v;
  v.AddHotSpot(1, 1, 0, 0, 4, 4);
  v.AddHotSpot(2, 2, 10, 0, 4, 4);
  v.AddHotSpot(3, 3, 20, 0, 4, 4);
  v.RemoveHotSpot(2);
  EXPECT_EQ(v.FindHotSpot(2), -1);
  v.RemoveHotSpot(3);  // the search stops at the free entry before it
  EXPECT_EQ(v.FindHotSpot(3), 2);
  // The freed button entry is taken by the next new button.
  EXPECT_EQ(v.AddHotSpot(4, 4, 30, 0, 4, 4), 1);
  EXPECT_EQ(v.buttons[1].id, 4);
  EXPECT_EQ(v.buttonCount, 3);
}

TEST_F(Windows, HitTestTracksAPressedButton) {
  TESTWDW w;
  w.Paint();
  w.DrawBitmapButton(172, 172, 10, 10, 20, 20, 1, "STOP");
  w.lastMessage.pt = Desktop(w.hwnd, 15, 15);
  EXPECT_EQ(w.HitTest(0), 172);
  w.lastMessage.pt = Desktop(w.hwnd, 50, 50);
  EXPECT_EQ(w.HitTest(0), 0);

  // Pressed, dragged out and released outside: no id.
  w.lastMessage.pt = Desktop(w.hwnd, 15, 15);
  plat::SetCursorPos(w.lastMessage.pt);
  am::ScriptPolls({{1, false, {}, 1},
                   {2, true, Desktop(w.hwnd, 60, 60), -1},
                   {2, false, {}, 0}});
  EXPECT_EQ(w.HitTest(1), 0);
  // Released inside: the id.
  plat::SetCursorPos(w.lastMessage.pt);
  am::ScriptPolls({{1, false, {}, 1}, {3, false, {}, 0}});
  EXPECT_EQ(w.HitTest(1), 172);
}

TEST_F(Windows, TextBoxShortensInTheMiddleAndRestoresTheFont) {
  TESTWDW w;
  w.Paint();
  const int32_t height = w.font->height;
  w.DrawTextBox("ABCDEFGHIJ", COLOUR{0, 0, 0}, 10, 10, 50, 30, 0, 0);
  EXPECT_EQ(w.font->height, height);
  std::string shown;
  for (const auto& t : am::DrawnTexts(w.hwnd))
    if (t.text.find("...") != std::string::npos) shown = t.text;
  ASSERT_FALSE(shown.empty());
  size_t dots = shown.find("...");
  EXPECT_GT(dots, 0u);
  EXPECT_EQ(shown.substr(0, dots), std::string("ABCDEFGHIJ").substr(0, dots));
  std::string tail = shown.substr(dots + 3);
  EXPECT_FALSE(tail.empty());
  EXPECT_EQ(tail, std::string("ABCDEFGHIJ").substr(10 - tail.size()));
  EXPECT_LT(shown.size(), 13u);
}

TEST_F(Windows, CharactersReachTheForegroundWindowAsKeyCodesOrTypedText) {
  TESTWDW w;
  plat::SetActiveWindow(w.hwnd);
  am::PressKeyWith('Z', {plat::kVkControl});
  am::TypeChar(0xA3);  // a typed pound sign is text, not the copy command
  am::TypeChar('"');
  am::PressKey(plat::kVkTab);
  am::PressKey(plat::kVkDown);
  am::PumpPending();
  EXPECT_EQ(w.chars, (std::vector<int>{0xA5, 0xA3, 0x27, 0xA7, 0xB7}));
  EXPECT_EQ(w.keyCodes, (std::vector<int>{1, 0, 0, 1, 1}));
}

// A window a box has disabled is skipped too: it takes no input, and over a
// picker's window it would hide the one window that does.
TEST_F(Windows, CtrlTabActivatesTheNextProgramWindowSkippingTheMainWindowAndDisabledOnes) {
  TESTWDW a("A"), off("Off", 150, 150), b("B", 200, 200);
  off.Disable();
  plat::SetActiveWindow(a.hwnd);
  am::KeyDown(plat::kVkControl);
  am::PressKey(plat::kVkTab);
  am::PumpPending();
  EXPECT_EQ(plat::GetForegroundWindow(), b.hwnd);
  am::PressKey(plat::kVkTab);
  am::PumpPending();
  am::KeyUp(plat::kVkControl);
  EXPECT_EQ(plat::GetForegroundWindow(), a.hwnd);
  EXPECT_TRUE(a.chars.empty());
  EXPECT_TRUE(b.chars.empty());
  EXPECT_TRUE(off.chars.empty());
}

TEST_F(Windows, DestroyingActivatesTheHighestEntryThenTheMainWindow) {
  auto a = std::make_unique<TESTWDW>("A");
  auto b = std::make_unique<TESTWDW>("B");
  int before = a->activations;
  b.reset();
  EXPECT_GT(a->activations, before);
  EXPECT_EQ(plat::GetForegroundWindow(), a->hwnd);
  a.reset();
  EXPECT_EQ(plat::GetForegroundWindow(), main->hwnd);
}

TEST_F(Windows, AFullTableRefusesANewWindowWithAMessage) {
  // Fill the table up to the entry kept for the error box.
  std::vector<std::unique_ptr<TESTWDW>> windows;
  while (FreeWindowEntries() > 1) windows.push_back(std::make_unique<TESTWDW>("filler"));
  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd h) {
    shown = Text(h, 2) + "," + Text(h, 3);
    am::PressControl(h, 1);
  });
  TESTWDW refused("refused");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.hwnd, 0u);
  EXPECT_EQ(shown, "Too many Windows open,Close a Window and try again");
  am::AnswerWhenOpens("ErrorMessageModal", 1);
  DLG d;
  EXPECT_EQ(d.Create("ConfirmModal", 0), 0);
}

TEST_F(Windows, MovingAModalDialogKeepsItsLock) {
  DLG d;
  ASSERT_EQ(d.Create("ConfirmModal", 0), 1);
  d.MakeModal();
  d.Centre();
  EXPECT_TRUE(ModalLock.Holds(&d));
  plat::Rect r = plat::GetWindowRect(d.hwnd);
  EXPECT_EQ(r.left, (plat::ScreenWidth() - d.width) / 2);
  EXPECT_EQ(r.top, (plat::ScreenHeight() - d.height) / 2);
  EXPECT_TRUE(plat::IsWindowVisible(d.hwnd));
  d.Hide();
  EXPECT_EQ(ModalLock.kind, KindNone);
  d.Destroy();
  EXPECT_FALSE(d.Exists());
}

// A dialog asked to stand beyond an edge of the screen (beside a window
// that lies partly off it) is kept wholly on the screen.
TEST_F(Windows, ADialogIsMovedOnlyAsFarAsTheScreensEdges) {
  DLG d;
  ASSERT_EQ(d.Create("ConfirmModal", 0), 1);
  const int right = plat::ScreenWidth() - d.width, bottom = plat::ScreenHeight() - d.height;
  const struct {
    int x, y, left, top;
  } cases[] = {{40, 30, 40, 30},
               {-588, 600, 0, std::min(600, bottom)},
               {5000, -20, right, 0},
               {right + 1, bottom + 1, right, bottom},
               {-1, 5000, 0, bottom}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    d.MoveTo(c.x, c.y);
    const plat::Rect r = plat::GetWindowRect(d.hwnd);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
  }
  d.Destroy();
}

TEST_F(Windows, AClickUnderADialogLockReachesOnlyTheAttachedNotify) {
  class CLICKWDW : public TESTWDW {
   public:
    void OnMouseDown(const plat::Msg&, int, int) override { ++downs; }
    void NotifyAttached() override { ++notifies; }
    int downs = 0, notifies = 0;
  } w;
  DLG d;
  ASSERT_EQ(d.Create("ConfirmModal", 0), 1);
  d.MakeModal();
  am::Click(Desktop(w.hwnd, 20, 20));
  am::PumpPending();
  EXPECT_EQ(w.downs, 0);
  EXPECT_GE(w.notifies, 1);
  d.Destroy();
  am::AdvanceClock(1000);
  am::Click(Desktop(w.hwnd, 20, 20));
  am::PumpPending();
  EXPECT_EQ(w.downs, 1);
}

TEST_F(Windows, MenusByNumberAndItem) {
  MENU m;
  m.Load("MainMenu");
  m.AppendItem(152, "Extra");
  char text[50];
  EXPECT_STREQ(m.GetItemText(152, 10, text), "Extra");
  m.GrayItems(152, 0, 0);
  plat::Menu* drop = m.FindSubMenu(152);
  ASSERT_NE(drop, nullptr);
  EXPECT_TRUE(drop->FindById(15201)->grayed);
  EXPECT_TRUE(drop->FindById(15209)->grayed);
  m.EnableItems(152, 1, 3);
  EXPECT_FALSE(drop->FindById(15203)->grayed);
  m.SetItemText(132, 1, "Other");
  EXPECT_STREQ(m.GetItemText(132, 1, text), "Other");
  m.CheckItem(154, 2, 1);
  EXPECT_TRUE(m.FindSubMenu(154)->FindById(15402)->checked);

  MENU ws;
  ws.Load("WorksheetMenu");
  int before = ws.FindSubMenu(138)->Count();
  ws.DeleteItems(138, 2, 3);
  EXPECT_EQ(ws.FindSubMenu(138)->Count(), before - 2);
  EXPECT_EQ(ws.FindSubMenu(138)->ItemId(0), 13801);

  MENU missing;
  missing.Load("NoSuchMenu");
  missing.AppendItem(152, "x");  // changes nothing, ends nothing
  EXPECT_EQ(missing.FindSubMenu(152), nullptr);
}

TEST_F(Windows, NamedMenusWithoutResourcesAreSuppliedAndAMissingOneIsNotFatal) {
  for (const char* name : {"PISMenu", "SelectMenu", "SelectFromWSMenu", "MainMenu"})
    EXPECT_NE(LoadMenuBar(name), nullptr) << name;

  class MENUWDW : public TESTWDW {
   public:
    explicit MENUWDW(const char* name) { menuName = name; }
  };
  MENUWDW sample("PISMenu");
  EXPECT_EQ(sample.LoadMenu(), 1);
  EXPECT_NE(plat::GetWindowMenu(sample.hwnd), nullptr);

  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd h) {
    shown = Text(h, 2);
    am::PressControl(h, 1);
  });
  MENUWDW lost("NoSuchMenu");
  EXPECT_EQ(lost.LoadMenu(), 0);
  EXPECT_EQ(shown, "Menu ID 'NoSuchMenu' not found");
  EXPECT_TRUE(plat::IsWindow(lost.hwnd));
}

TEST_F(Windows, MenuCommandsReachTheWindowsHandlerSplit) {
  class CMDWDW : public TESTWDW {
   public:
    CMDWDW() {
      menuObject = &handler;
    }
    RecordingMenu handler;
  } w;
  plat::PostMessage(w.hwnd, plat::kWmCommand, 12904, 0);
  plat::PostMessage(w.hwnd, plat::kWmCommand, 15405, 0);
  am::PumpPending();
  EXPECT_EQ(w.handler.commands,
            (std::vector<std::pair<int, int>>{{129, 4}, {154, 5}}));
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(Windows, AMaximisedWindowLeavesTheStatusStripVisible) {
  class SHEET : public WDW {
   public:
    SHEET() {
      WINDOWDEF def;
      InitWindowDef(&def);
      def.kind = 3;
      Create(&def);
      SetPosition(10, 10, 300, 200);
      Restore();
    }
    ~SHEET() override { Destroy(); }
  } sheet;
  plat::ShowWindow(sheet.hwnd, plat::kSwShowMaximized);
  am::PumpPending();
  EXPECT_EQ(plat::GetWindowRect(sheet.hwnd).bottom,
            plat::GetWindowRect(main->hwnd).bottom - main->stripHeight);
  EXPECT_EQ(sheet.minimised, 0);
}

// Moved by its caption down to the foot of the screen and then sized by an
// edge, a window is cut at the status strip, but never below a caption and
// a line: cut to nothing (or less) it could not be seen or reached.
TEST_F(Windows, AWindowSizedAtTheFootKeepsACaptionAndALine) {
  TESTWDW w("Low", 100, 100, 300, 150);
  ASSERT_TRUE(w.ok);
  am::PumpPending();
  const int limit = plat::GetWindowRect(main->hwnd).bottom - main->stripHeight;
  for (int to : {limit - 30, limit - 2, limit + 6, plat::ScreenHeight() - 1}) {
    plat::Rect r = plat::GetWindowRect(w.hwnd);
    am::Drag(plat::Point{r.left + 40, r.top + 8}, plat::Point{r.left + 40, to});
    am::PumpPending();
    r = plat::GetWindowRect(w.hwnd);
    const int y = std::min(r.top + 12, plat::ScreenHeight() - 1);
    am::Drag(plat::Point{r.right - 2, y}, plat::Point{r.right + 10, y});
    am::PumpPending();
    r = plat::GetWindowRect(w.hwnd);
    const plat::Rect c = plat::GetClientRect(w.hwnd);
    EXPECT_GE(c.Height(), w.lineHeight) << to;
    EXPECT_GT(r.Height(), c.Height()) << to;
    EXPECT_LE(r.bottom, std::max(limit, r.top + r.Height() - c.Height() + w.lineHeight)) << to;
    EXPECT_LT(r.top, plat::ScreenHeight()) << to;
  }
}

TEST_F(Windows, DestroyingTheLockHolderGivesTheLockBack) {
  DLG d;
  ASSERT_EQ(d.Create("ConfirmModal", 0), 1);
  d.MakeModal();
  {
    TESTWDW w;
    w.BeginModal();
    EXPECT_TRUE(ModalLock.Holds(&w));
  }
  EXPECT_TRUE(ModalLock.Holds(&d));
  d.Destroy();
  EXPECT_EQ(ModalLock.kind, KindNone);
}

TEST_F(Windows, StyleAndOwnerFollowTheKind) {
  struct {
    int kind, v, h;
    uint32_t style;
    bool owned;
  } rows[] = {{0, 0, 0, 0x82CA0000u, false}, {1, 0, 0, 0x00040000u, true},
              {7, 0, 0, 0x00040000u, true},  {2, 15, 0, 0x80800000u | 0x00240000u, false},
              {3, 0, 0, 0x02FF0000u, true},  {8, 0, 0, 0x02FF0000u, true},
              {5, 0, 0, 0x00C80000u, true},  {6, 0, 0, 0x00FF0000u, true},
              {4, 0, 0, 0x00CC0000u, true},  {9, 0, 1, 0x00CC0000u | 0x00140000u, true}};
  for (auto& r : rows) {
    EXPECT_EQ(WindowStyleForKind(r.kind, r.v, r.h), r.style) << r.kind;
    EXPECT_EQ(KindIsOwnedByMain(r.kind), r.owned) << r.kind;
  }
  TESTWDW w;
  EXPECT_EQ(plat::GetOwner(w.hwnd), main->hwnd);
  // Created after the main window and above it.
  auto list = am::ListWindows();
  int wIndex = -1, mainIndex = -1;
  for (const auto& info : list) {
    if (info.hwnd == w.hwnd) wIndex = info.zIndex;
    if (info.hwnd == main->hwnd) mainIndex = info.zIndex;
  }
  EXPECT_LT(wIndex, mainIndex);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(Windows, RightClickOpensThePopupMenuPreparedByTheWindow) {
  class POPUPWDW : public TESTWDW {
   public:
    POPUPWDW() {
      popupMenuAllowed = 1;
      menuObject = &handler;
    }
    void PrepareMenu(MENU* m) override {
      if (m != &handler) {
        prepared = m->FindSubMenu(158) != nullptr;
      }
    }
    RecordingMenu handler;
    bool prepared = false;
  } w;
  plat::SetActiveWindow(w.hwnd);
  bool chose = false;
  am::SetIdleHook([&]() {
    if (!chose && plat::MenuTracking()) {
      chose = true;
      // A click outside the menu closes it.
      am::Click(Desktop(w.hwnd, 5, 5));
    }
    return true;
  });
  am::Click(Desktop(w.hwnd, 30, 30), 2);
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_TRUE(w.prepared);
  EXPECT_TRUE(chose);
  EXPECT_FALSE(plat::MenuTracking());

  // A window that does not offer it opens nothing.
  TESTWDW plain;
  am::AdvanceClock(1000);
  am::Click(Desktop(plain.hwnd, 30, 30), 2);
  am::PumpPending();
  EXPECT_FALSE(plat::MenuTracking());
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Keys typed while the pop-up menu is open work it as a user expects: the
// arrows move through the items and Enter chooses one.
TEST_F(Windows, KeysWorkThePopupMenu) {
  class POPUPWDW : public TESTWDW {
   public:
    POPUPWDW() {
      popupMenuAllowed = 1;
      menuObject = &handler;
    }
    RecordingMenu handler;
  } w;
  plat::SetActiveWindow(w.hwnd);
  bool typed = false;
  am::SetIdleHook([&]() {
    if (!typed && plat::MenuTracking()) {
      typed = true;
      am::PressKey(plat::kVkDown);
      am::PressKey(plat::kVkReturn);
    }
    return true;
  });
  am::Click(Desktop(w.hwnd, 30, 30), 2);
  am::PumpPending();
  am::SetIdleHook(nullptr);
  EXPECT_TRUE(typed);
  EXPECT_FALSE(plat::MenuTracking());
  ASSERT_EQ(w.handler.commands.size(), 1u);

  // Typed ahead of the menu: the keys wait in the queue for it.
  am::AdvanceClock(1000);
  am::Click(Desktop(w.hwnd, 30, 30), 2);
  am::PressKey(plat::kVkDown);
  am::PressKey(plat::kVkDown);
  am::PressKey(plat::kVkReturn);
  am::PumpPending();
  EXPECT_FALSE(plat::MenuTracking());
  ASSERT_EQ(w.handler.commands.size(), 2u);
  EXPECT_NE(w.handler.commands[1], w.handler.commands[0]);
}

}  // namespace
}  // namespace uitest
