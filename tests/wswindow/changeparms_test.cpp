// The column parameters dialog on a small sheet in its window, driven as a
// user drives it: attribute edits, Cancel and RESET giving everything back,
// Accept writing the file, the bounded fields, and layout changes that ask
// before the data they discard goes (the file checked by the independent
// reader afterwards).
#include "wswindow/changeparms.h"

#include <cstring>

#include "platform/automation_dialogs.h"
#include "support/datafile_reader.h"
#include "ui/system_settings.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

TEST(ChangeParmsRules, FormatCodesAndWorkupLinks) {
  struct {
    const char* text;
    int code;
  } codes[] = {{"12", '1'}, {"", '0'}, {"7", '7'}, {"z", '0'}, {"-3", '0'}};
  for (const auto& c : codes) EXPECT_EQ(c.code, FormatCodeFromText(c.text)) << c.text;
  struct {
    int disabled, schedules, quantity, link;
  } links[] = {{1, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 2}, {0, 1, 1, 5}, {0, 1, 0, 6}};
  for (const auto& l : links) EXPECT_EQ(l.link, WorkupLinkFrom(l.disabled, l.schedules, l.quantity));
}

// A project side that names what a layout change discards and notes it.
class LAYOUTPROJECT : public RECORDINGWINDOWPROJECT {
 public:
  std::string DataLostByLayoutChange(WSPROJECT*, int) override { return Lost; }
  void DiscardLayoutData(WSPROJECT*, int kind) override { Discarded.push_back(kind); }
  void ParametersChanged(WSPROJECT*, int kind) override { Changed.push_back(kind); }
  std::string Lost;
  std::vector<int> Discarded, Changed;
};

class ChangeParmsTest : public WsWindowTest {
 protected:
  void SetUp() override {
    WsWindowTest::SetUp();
    keptEditing = Preferences().parameterEditingAllowed;
    Preferences().parameterEditingAllowed = 1;
    SetWindowProject(&layout);
  }
  void TearDown() override {
    SetWindowProject(nullptr);
    Preferences().parameterEditingAllowed = keptEditing;
    WsWindowTest::TearDown();
  }
  WSWDW* Open() { return OpenSheet(FourColumns(), 3, Numbered); }
  // Runs the dialog on the window's sheet with `script` given the dialog.
  int Run(WSWDW* w, const std::function<void(plat::Hwnd, CHANGEPARMS&)>& script, int structure = 0) {
    am::OnWindowOpen("EditParmsModal", [&, script](plat::Hwnd d) {
      auto* dialog = dynamic_cast<CHANGEPARMS*>(w->attachedDialog);
      ASSERT_NE(dialog, nullptr);
      script(d, *dialog);
    });
    CHANGEPARMS dialog(w->Sheet, w, w->Sheet->Kind, structure);
    am::ClearWatchers();
    return dialog.Result;
  }
  static PARMS FromFile(const std::string& name) {
    PARMS p;
    p.SetFileName(name.c_str());
    p.Load();
    return p;
  }
  LAYOUTPROJECT layout;
  int keptEditing = 0;
};

TEST_F(ChangeParmsTest, CancelGivesBackEveryEditAndAcceptWritesTheFile) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  const PARMS before = w->Sheet->Parms;
  const std::string file = before.fileName;
  w->GoToCell(1, 2);
  auto edits = [](plat::Hwnd d, CHANGEPARMS&) {
    am::SetControlText(d, 9, std::string(60, 'T'));  // a title longer than its field
    am::PressControl(d, 61);                        // Number
    am::PressControl(d, 29);
    am::SetControlText(d, 30, "12");
    am::PressControl(d, 21);                        // Upper Case
    am::SetControlText(d, 13, "A*2");
  };
  EXPECT_EQ(2, Run(w, [&](plat::Hwnd d, CHANGEPARMS& c) {
              edits(d, c);
              EXPECT_EQ('1', w->Sheet->Parms.formatCode[2]);
              am::PressControl(d, 2);
            }));
  EXPECT_EQ(0, std::memcmp(&before, &w->Sheet->Parms, sizeof before)) << "Cancel restores the parameters";
  EXPECT_STREQ("B", FromFile(file).name[2]);

  // RESET in the middle gives the opening state back too.
  EXPECT_EQ(1, Run(w, [&](plat::Hwnd d, CHANGEPARMS& c) {
              edits(d, c);
              am::PressControl(d, 3);
              EXPECT_STREQ("B", w->Sheet->Parms.name[2]);
              edits(d, c);
              am::PressControl(d, 1);
            }));
  const PARMS saved = FromFile(file);
  EXPECT_EQ(std::string(39, 'T'), saved.name[2]) << "the title is cut to its field";
  EXPECT_EQ(1, saved.formatAs[2]);
  EXPECT_EQ('1', saved.formatCode[2]);
  EXPECT_EQ(1, saved.upperCase[2]);
  EXPECT_STREQ("A*2", saved.formula[2]);
  EXPECT_FALSE(layout.Changed.empty()) << "the project hears of the change";
}

TEST_F(ChangeParmsTest, ColumnStepsPickingAndTheCostColumnsOverheadSpread) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  w->GoToCell(1, 1);
  w->Sheet->COST = 3;
  std::string letters;
  Run(w, [&](plat::Hwnd d, CHANGEPARMS& c) {
    c.OnKey(0xb8);  // Left on column 1 stays
    letters += am::GetControl(d, 4).text;
    c.OnKey(0xb9);
    c.OnKey(0xb9);
    letters += am::GetControl(d, 4).text;
    am::PressControl(d, 40);  // the cost column never receives the spread
    EXPECT_EQ(0, w->Sheet->Parms.ohSpread[3]);
    for (int i = 0; i < 5; ++i) c.OnKey(0xb9);  // Right on the last column stays
    letters += am::GetControl(d, 4).text;
    // After a formula edit a click appends the column; otherwise it moves.
    c.PickCell(1, 2);
    letters += am::GetControl(d, 4).text;
    am::SetControlText(d, 13, "A");
    c.PickCell(1, 4);
    EXPECT_EQ("A(D)", am::GetControl(d, 13).text);
    am::PressControl(d, 2);
  });
  EXPECT_EQ("ACDB", letters);
}

TEST_F(ChangeParmsTest, LayoutChangesAskFirstAndKeepTheFileUsable) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  w->GoToCell(1, 2);
  const std::string data = w->Sheet->DataFileName;
  const int width = w->Sheet->Parms.width[2];
  layout.Lost = "the data of every section worksheet";
  // Not editable: the layout controls are off.
  Run(w, [&](plat::Hwnd d, CHANGEPARMS&) {
    EXPECT_FALSE(am::GetControl(d, 7).enabled);
    EXPECT_FALSE(am::GetControl(d, 8).enabled);
    am::PressControl(d, 2);
  });
  // Editable: the user is asked; No keeps everything.
  services.Answers = {0, 1};
  Run(
      w,
      [&](plat::Hwnd d, CHANGEPARMS& c) {
        EXPECT_EQ(0, c.ChangeStructure(7, 0));
        EXPECT_EQ(4, w->Sheet->Parms.Columns());
        EXPECT_EQ(1, c.ChangeStructure(11, +1));
        EXPECT_EQ(width + 1, w->Sheet->Parms.width[2]);
        am::PressControl(d, 2);
      },
      1);
  int asked = 0;
  for (const auto& call : services.Calls)
    if (call.what == "confirm" && call.text.find(layout.Lost) != std::string::npos) ++asked;
  EXPECT_EQ(2, asked) << "the question names what goes";
  EXPECT_EQ((std::vector<int>{w->Sheet->Kind}), layout.Discarded) << "only the agreed change discards";
  EXPECT_EQ(width, w->Sheet->Parms.width[2]) << "Cancel gives the width back";
  EXPECT_GE(w->Sheet->OpenCount, 1) << "the file is open again";
  EXPECT_EQ(0, w->Sheet->ReadOnly);
  EXPECT_TRUE(testsupport::CheckDataFile(data).Ok()) << testsupport::CheckDataFile(data).Text();

  // The width never goes below 1; with nothing to lose nobody is asked.
  layout.Lost.clear();
  const size_t calls = services.Calls.size();
  w->Sheet->Parms.width[2] = 1;
  Run(
      w,
      [&](plat::Hwnd d, CHANGEPARMS& c) {
        EXPECT_EQ(0, c.ChangeStructure(11, -1));
        EXPECT_EQ(1, w->Sheet->Parms.width[2]);
        am::PressControl(d, 2);
      },
      1);
  EXPECT_EQ(calls, services.Calls.size());
}

TEST_F(ChangeParmsTest, OwnColoursOnlyWhenTheColourIsChosen) {
  WSWDW* w = Open();
  ASSERT_NE(w, nullptr);
  w->GoToCell(1, 2);
  // The colour dialog answers from the idle hook: watchers do not fire
  // inside the parameter dialog's script.
  auto answer = [](int button) {
    am::SetIdleHook([button] {
      if (plat::Hwnd d = am::FindDialog("ColourDialog")) am::PressControl(d, button);
      return true;
    });
  };
  int afterCancel = -1, afterOk = -1;
  EXPECT_EQ(1, Run(w, [&](plat::Hwnd d, CHANGEPARMS&) {
              answer(2);
              am::PressControl(d, 65);
              afterCancel = w->Sheet->Parms.ownColours[2];
              answer(1);
              am::PressControl(d, 66);
              afterOk = w->Sheet->Parms.ownColours[2];
              am::SetIdleHook(nullptr);
              am::PressControl(d, 1);
            }));
  EXPECT_EQ(0, afterCancel);
  EXPECT_EQ(1, afterOk);
}

}  // namespace
