// The worksheet commands' small dialogs driven on the headless desktop:
// the formula editor of the formula box, the numbering question and the
// new resource code, with Cancel at each; and their text rules as tables.
#include "wswindow/ws_dialogs.h"

#include <cstring>

#include "platform/automation_dialogs.h"
#include "ui/system_settings.h"
#include "worksheet/rcf.h"
#include "wswindow_fixture.h"

using namespace wswtest;

namespace {

TEST(WorksheetDialogRules, ColumnLettersAndNumberingSamples) {
  struct {
    const char* text;
    int caret;
    char letter;
    int size;
    const char* result;
  } inserts[] = {
      {"A+B", 3, 'C', 80, "A+B(C)"},
      {"A+B", 0, 'C', 80, "(C)A+B"},
      {"A+B", 2, 'C', 80, "A+(C)B"},
      {"A+B", 99, 'C', 80, "A+B(C)"},    // a caret past the end is the end
      {"ABCDEF", 6, 'C', 9, "ABCDEF"},   // would not fit in 8 characters
      {"ABCDE", 5, 'C', 9, "ABCDE(C)"},  // just fits
  };
  // The size counts the terminator. The letter goes in with its brackets, three characters in all:
  // ABCDE becomes 8 and needs 9 bytes, which fits; ABCDEF would need 10 and comes back unchanged.
  for (const auto& c : inserts)
    EXPECT_EQ(c.result, InsertColumnLetter(c.text, c.caret, c.letter, c.size)) << c.text << " at " << c.caret;
  EXPECT_EQ("3/99", NumberingSample(3, 1, "/"));
  EXPECT_EQ("12.99", NumberingSample(12, 1, "."));
  // Without the section prefix neither the 12 nor the separator shows.
  EXPECT_EQ("99", NumberingSample(12, 0, "."));
}

class WsDialogsTest : public WsWindowTest {};

TEST_F(WsDialogsTest, NumberingAnswersOnlyOnOkWithTheTypedSeparator) {
  WINDOWBILLITEMDIALOGS dialogs;
  std::string sample;
  am::OnWindowOpen("AutonumberBillItems", [&](plat::Hwnd d) {
    am::SetControlText(d, 4, ".");
    // The sample is read after the separator is typed but before the section prefix is turned off,
    // so it must already hold 0.99.
    sample = am::GetControl(d, 7).text;
    am::PressControl(d, 3);  // no section prefix
    am::PressControl(d, 1);
  });
  int withSection = 1;
  std::string text = "/";
  EXPECT_EQ(1, dialogs.AskNumbering(withSection, text));
  EXPECT_EQ(0, withSection);
  EXPECT_EQ(".", text);
  EXPECT_NE(std::string::npos, sample.find("0.99")) << sample;

  am::OnWindowOpen("AutonumberBillItems", [](plat::Hwnd d) { am::PressControl(d, 2); });
  // The 5 is neither the 1 nor the 0 used for the prefix being on or off, so a value written back
  // on Cancel would show.
  withSection = 5;
  text = "/";
  EXPECT_NE(1, dialogs.AskNumbering(withSection, text));
  EXPECT_EQ(5, withSection) << "Cancel changes nothing";
}

TEST_F(WsDialogsTest, NewResourceIsAskedUntilCompleteAndCancelClearsIt) {
  RESOURCERECORD record;
  std::snprintf(record.Code, sizeof record.Code, "%s", "BRK01");
  int shown = 0;
  am::OnWindowOpen(
      "AddNewRCModal",
      [&](plat::Hwnd d) {
        ++shown;
        // Only the first opening is filled in. OK with fields missing must leave this same dialog
        // open, since the remaining fields are typed through the same handle before the second OK.
        if (shown == 1) {
          EXPECT_EQ("BRK01", am::GetControl(d, 8).text);
          EXPECT_FALSE(am::GetControl(d, 7).visible) << "no SCDE asked for";
          am::SetControlText(d, 3, "Common bricks");
          am::PressControl(d, 1);  // the cost code, unit and rate are missing
          am::PumpPending();
          am::SetControlText(d, 4, "mat");
          am::SetControlText(d, 5, "m2");
          am::SetControlText(d, 6, std::string(40, '9'));
          am::PressControl(d, 1);
        }
      },
      false);
  EXPECT_EQ(1, AskNewResource(record, 0, 0));
  am::ClearWatchers();
  EXPECT_STREQ("Common bricks", record.Description);
  EXPECT_STREQ("MAT", record.Type) << "the cost code is upper case";
  EXPECT_STREQ("m2", record.Unit);
  // Forty nines are more than the field holds; its last byte stays for the terminator.
  EXPECT_EQ(sizeof record.RateText - 1, std::strlen(record.RateText)) << "cut to its field";

  am::OnWindowOpen("AddNewRCModal", [](plat::Hwnd d) { am::PressControl(d, 2); });
  // The record still holds the values of the first run, so the empty code and description show
  // that Cancel clears it.
  EXPECT_EQ(0, AskNewResource(record, 1, 1));
  EXPECT_STREQ("", record.Code);
  EXPECT_STREQ("", record.Description);
}

TEST_F(WsDialogsTest, FormulaBoxEditsTheColumnFormulaOnlyWhenEditingIsAllowed) {
  WSWDW* w = OpenSheet(FourColumns(), 3, Numbered);
  ASSERT_NE(w, nullptr);
  w->FormulaBoxX = 120;
  w->GoToCell(1, 3);
  const int kept = Preferences().parameterEditingAllowed;
  Preferences().parameterEditingAllowed = 0;
  int opened = 0;
  // The watcher is set before the first press, while editing is off, so a dialog that opened then
  // would be counted.
  am::OnWindowOpen("EditTextModal", [&](plat::Hwnd d) {
    ++opened;
    am::SetControlText(d, 3, "A*2");
    am::PressControl(d, 1);
  }, false);
  w->OnButton(WSWDW::kFormulaButton);
  EXPECT_EQ(0, opened);
  Preferences().parameterEditingAllowed = 1;
  w->OnButton(WSWDW::kFormulaButton);
  am::ClearWatchers();
  // The preference is program-wide, so it is put back once both presses are done.
  Preferences().parameterEditingAllowed = kept;
  EXPECT_EQ(1, opened);
  EXPECT_STREQ("A*2", w->Sheet->Parms.formula[3]);
  EXPECT_EQ(3, w->Sheet->CurrentColumn) << "the cursor goes back to its cell";
}

}  // namespace
