// The project defaults dialog driven as a user drives it: fields into the
// project as they change, written by the project's edit of its defaults;
// the number rules; only Finished ends it; the password; the category
// lists read back (the first always LA LABOUR); the sub-category,
// currency and variable buttons; the job list dropped on a new title.
#include "project/project_defaults_dialog.h"

#include "dialogs_fixture.h"
#include "platform/vkeys.h"
#include "project/project_maintain.h"
#include "project/subcategories.h"

namespace {

using namespace projecttest;

TEST(ProjectDefaultsRules, NumberEdits) {
  struct Case {
    const char* text;
    int decimals, passes;
  } cases[] = {{"3", 3, 3}, {"", 0, 1}, {"abc", 0, 1}, {"0", 0, 1}, {"-5", 0, 1}, {"12", 10, 12}, {" 4 ", 4, 4},
               {"2x", 0, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.decimals, DecimalsFromText(c.text)) << c.text;
    EXPECT_EQ(c.passes, CompositePassesFromText(c.text)) << c.text;
  }
}

// The host as the program has it: the project's edit runs the real dialog.
class DIALOGHOST : public RECORDINGPROJECTHOST {
 public:
  void EditProjectDefaults(PROJECT& project) override { PROJECTHOST::EditProjectDefaults(project); }
};

class ProjectDefaultsDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    SetProjectHost(&dialogHost);
    dialogHost.Data = root;
    WriteBytes(Folder() + "DEMO.DEFAULTS", kDefaults);
    WriteBytes(Folder() + "DEMO.Subcategories", Subcategories());
    WriteBytes(Folder() + "DEMO.Currencies", kCurrencies);
    WriteBytes(root + kJobListFile, "list");
    p = Load();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    delete p;
    SetProjectHost(&host);
    DialogTest::TearDown();
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    std::string bytes = ReadBytes(Folder() + "DEMO.DEFAULTS"), line;
    for (char c : bytes)
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    return out;
  }
  DIALOGHOST dialogHost;
  PROJECT* p = nullptr;
};

TEST_F(ProjectDefaultsDialogTest, FieldsGoIntoTheProjectAndOnlyFinishedEnds) {
  ASSERT_TRUE(Drive("ProjectDefaults", [&](plat::Hwnd d) {
    EXPECT_EQ("Project 'DEMO'", Text(d, 10));
    EXPECT_EQ("House 24 Acacia Road", Text(d, 3));
    EXPECT_EQ("3", Text(d, 11));
    EXPECT_EQ("LA", Text(d, 29));
    EXPECT_EQ("LABOUR", Text(d, 30));  // whatever the file held
    EXPECT_FALSE(am::GetControl(d, 29).enabled);
    EXPECT_EQ("MA", Text(d, 31));
    EXPECT_EQ("Materials", Text(d, 32));
    EXPECT_EQ("12.5", Text(d, 50));
    EXPECT_FALSE(am::GetControl(d, 50).enabled);  // the sections have no CCADJ
    EXPECT_EQ(1, am::GetControl(d, 56).check);
    am::SetControlText(d, 5, "B. Quantity");
    am::SetControlText(d, 12, "abc");
    am::SetControlText(d, 43, "-5");
    am::SetControlText(d, 33, "xy");  // category 3's code, upper-cased on the way back
    am::PressControl(d, 56);          // back up on close off
    am::PressControl(d, 73);          // line 28 toggled
    am::SetControlText(d, 72, "PART");
    // Neither Esc nor the close box ends it.
    am::PressKey(plat::kVkEscape);
    am::PumpPending();
    plat::SendMessage(d, plat::kWmClose, 0, 0);
    EXPECT_TRUE(am::FindDialog("ProjectDefaults"));
    am::PressControl(d, 1);
  }, [&] { p->EditDefaults(); }));
  const auto lines = Lines();
  ASSERT_EQ(30u, lines.size());
  EXPECT_EQ("0", lines[1]);  // rates' decimals: not a number
  EXPECT_EQ("B. Quantity", lines[7]);
  EXPECT_EQ("LA,MA,XY,PO,PE,SC,", lines[11]);
  EXPECT_EQ("LABOUR,Materials,Temporary,Plant Owned,Plant Ext,Subcontract,", lines[12]);
  EXPECT_EQ("12.500000", lines[14]);
  EXPECT_EQ("1", lines[21]);  // composite passes at least 1
  EXPECT_EQ("0", lines[22]);
  EXPECT_EQ("PART", lines[26]);
  EXPECT_EQ("0", lines[27]);  // line 28 was 1
  // The title did not change: the job list stays.
  EXPECT_TRUE(plat::Exists(root + kJobListFile));
}

TEST_F(ProjectDefaultsDialogTest, ANewTitleDropsTheJobList) {
  ASSERT_TRUE(Drive("ProjectDefaults", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "House 25");
    am::PressControl(d, 1);
  }, [&] { p->EditDefaults(); }));
  EXPECT_EQ("House 25", Lines()[3]);
  EXPECT_FALSE(plat::Exists(root + kJobListFile));
}

TEST_F(ProjectDefaultsDialogTest, PasswordSetOnlyByANonEmptyAnswerAndClearedByUnchecking) {
  ASSERT_TRUE(Drive("ProjectDefaults", [&](plat::Hwnd d) {
    EXPECT_EQ(0, am::GetControl(d, 14).check);
    dialogHost.Passwords = {""};
    am::PressControl(d, 14);
    EXPECT_EQ(0, am::GetControl(d, 14).check);
    EXPECT_STREQ("", p->Defaults.Password);
    dialogHost.Passwords = {"secret"};
    am::PressControl(d, 14);
    EXPECT_EQ(1, am::GetControl(d, 14).check);
    EXPECT_STREQ("<secret>", p->Defaults.Password);  // the host's scramble, never the clear text
    am::PressControl(d, 1);
  }, [&] { p->EditDefaults(); }));
  EXPECT_EQ("<secret>", Lines()[9]);
  // A password the scramble cannot store is refused with a message.
  dialogHost.Unstorable = "bad";
  services.Calls.clear();
  ASSERT_TRUE(Drive("ProjectDefaults", [&](plat::Hwnd d) {
    EXPECT_EQ(1, am::GetControl(d, 14).check);
    am::PressControl(d, 14);  // unchecked: cleared
    EXPECT_STREQ("", p->Defaults.Password);
    dialogHost.Passwords = {"bad"};
    am::PressControl(d, 14);
    EXPECT_EQ(0, am::GetControl(d, 14).check);
    am::PressControl(d, 1);
  }, [&] { p->EditDefaults(); }));
  ASSERT_FALSE(services.Texts("error").empty());
  EXPECT_NE(std::string::npos, services.Texts("error").back().find("cannot be stored"));
  EXPECT_EQ("", Lines()[9]);
}

TEST_F(ProjectDefaultsDialogTest, TheButtonsRunTheirDialogsOnTheNewCategories) {
  std::string subCode, bidShown;
  int variables = 0;
  ASSERT_TRUE(Drive("ProjectDefaults", [&](plat::Hwnd d) {
    am::SetControlText(d, 31, "MX");  // the second category's code
    am::OnWindowOpen("DefineSubCategories", [&](plat::Hwnd s) {
      subCode = Text(s, 16);
      am::SetControlText(s, 17, "07");  // MX's first: a new code
      am::SetControlText(s, 88, "9");
      am::PressControl(s, 1);
    });
    am::PressControl(d, 16);
    am::OnWindowOpen("EditCurrenciesModal", [&](plat::Hwnd c) {
      am::PressControl(c, 42);  // EUR becomes the bid currency
      am::OnWindowOpen("InformationModal", [](plat::Hwnd i) { am::PressControl(i, 1); });
      am::PressControl(c, 1);
    });
    am::PressControl(d, 44);
    bidShown = Text(d, 6);
    am::OnWindowOpen("DefineProjectVariables", [&](plat::Hwnd v) {
      ++variables;
      am::PressControl(v, 2);
    });
    am::PressControl(d, 74);
    am::PressControl(d, 1);
  }, [&] { p->EditDefaults(); }));
  EXPECT_EQ("MX", subCode);
  EXPECT_EQ("Euro", bidShown);
  EXPECT_EQ(1, variables);
  EXPECT_EQ("Euro", Lines()[6]);
  // The project's own table knows the new category and its sub-category.
  EXPECT_DOUBLE_EQ(9.0, p->SubCategories->Adjustment("MX07"));
}

}  // namespace
