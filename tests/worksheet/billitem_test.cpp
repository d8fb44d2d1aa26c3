// Bill item commands on a window selection: numbering with and without the
// section prefix, description reflow in both directions, unit spacing.
#include "kinds_fixture.h"
#include "worksheet/billitem.h"
#include "worksheet/clip_services.h"
#include "worksheet/ews.h"

using namespace kindstest;

namespace {

// A window that reports a selection of rows and nothing else.
class SELECTIONWINDOW : public WSWINDOW {
 public:
  // The selected rows, counted from 1 and both included. First = 0 stands for no selection.
  int First = 0, Last = 0;
  void DrawCell(int, int, int) override {}
  void DrawColumnTotal(int) override {}
  void RefreshTotals() override {}
  void DrawItemRateAndCost() override {}
  void LoadEditBuffer() override {}
  void TraceLine(const std::string&, int) override {}
  // The rows are filled in either way, and the result alone tells whether there is a selection.
  // The column is fixed at 1.
  int Selection(int& c1, int& c2, int& r1, int& r2) override {
    c1 = 1;
    c2 = 1;
    r1 = First;
    r2 = Last;
    return First > 0;
  }
  void ClearRecalcMarker() override {}
  void DefaultRect(int&, int&, int&, int&) override {}
  void GetScreenRect(int&, int&, int&, int&) override {}
  void SetScreenRect(int, int, int, int) override {}
  int FindMatchCase() override { return 0; }
  void NoteFind(int, int, int) override {}
};

// Answers the numbering question from its fields without showing a dialog. In these tests an
// Answer of 1 goes ahead and 2 leaves the references as they are; Text stands between section and
// number, as in "4/1".
class NUMBERING : public BILLITEMDIALOGS {
 public:
  int Answer = 1, WithSection = 0;
  std::string Text = "/";
  int AskNumbering(int& withSection, std::string& text) override {
    withSection = WithSection;
    text = Text;
    return Answer;
  }
};

class KindsBillItemTest : public KindsTest {
 protected:
  // The base class goes first, because the project is made with its builder.
  void SetUp() override {
    KindsTest::SetUp();
    project = &builder->CreateProject("JOB", "Bill");
    SetBillItemDialogs(&dialogs);
    SetClipServices(&clip);
  }
  // The dialogs and clip services are members of this fixture, so the global pointers to them are
  // cleared before they are destroyed.
  void TearDown() override {
    SetBillItemDialogs(nullptr);
    SetClipServices(nullptr);
    KindsTest::TearDown();
  }
  // Section 4 with rows of descriptions ("" separates items).
  std::unique_ptr<EWS> Section(const std::vector<std::string>& descriptions) {
    auto sheet = std::make_unique<EWS>(project, 0, 4);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(sheet->Open(RF_UPDATE));
    for (size_t i = 0; i < descriptions.size(); ++i) {
      // A new sheet already has row 1, so the first description goes there and only the later ones
      // add a row. Going to the last row first keeps them in order.
      if (i) {
        sheet->GotoRow(sheet->Rows);
        sheet->ClearRecordBuffer();
        sheet->AddRecord();
      }
      sheet->SetCell(sheet->Rows, sheet->DESCRIPTION, descriptions[i].c_str());
    }
    // The sheet only borrows the window; the tests set the pointer back to null before closing.
    sheet->Window = &window;
    return sheet;
  }
  std::vector<std::string> Column(WS& s, int c) {
    std::vector<std::string> out;
    for (int r = 1; r <= s.Rows; ++r) out.push_back(Cell(s, r, c));
    return out;
  }
  fixture::FIXTUREPROJECT* project = nullptr;
  SELECTIONWINDOW window;
  NUMBERING dialogs;
  RECORDINGCLIPSERVICES clip;
};

using V = std::vector<std::string>;

TEST_F(KindsBillItemTest, NumberingSkipsHeadingsAndTakesTheSectionPrefix) {
  auto sheet = Section({"Excavate", "", "[GROUNDWORKS]", "", "Fill", "to levels", "", "Compact"});
  window.First = 1;
  window.Last = sheet->Rows;
  sheet->NumberSectionItems();
  // "to levels" continues the item "Fill" and gets no number of its own, and the heading neither
  // gets a number nor uses one up: "Fill" is 2.
  EXPECT_EQ(Column(*sheet, sheet->BQREF), (V{"1", "", "", "", "2", "", "", "3"}));
  dialogs.WithSection = 1;
  sheet->NumberSectionItems();
  EXPECT_EQ(Column(*sheet, sheet->BQREF), (V{"4/1", "", "", "", "4/2", "", "", "4/3"}));
  dialogs.Answer = 2;
  dialogs.WithSection = 0;
  sheet->NumberSectionItems();
  // Had the numbering gone ahead without the section, this would now read "1".
  EXPECT_EQ(Cell(*sheet, 1, sheet->BQREF), "4/1");
  // The answer is 1 again, so only the missing selection can hold the numbering back.
  window.First = 0;
  dialogs.Answer = 1;
  sheet->NumberSectionItems();
  EXPECT_EQ(Cell(*sheet, 1, sheet->BQREF), "4/1");
  sheet->Window = nullptr;
  sheet->Close();
}

TEST_F(KindsBillItemTest, HeadingTypes) {
  EXPECT_EQ(BillItemHeadingType({"[Groundworks]"}), 1);
  EXPECT_EQ(BillItemHeadingType({"[GROUNDWORKS]"}), 2);
  EXPECT_EQ(BillItemHeadingType({"\x02Title\x02"}), 1);  // underlined codes at both ends
  EXPECT_EQ(BillItemHeadingType({"Plain text"}), 0);
  EXPECT_EQ(BillItemHeadingType({"\x02Title", "\x04more"}), 1);
  EXPECT_EQ(BillItemHeadingType({"\x02Title", "\x03more"}), 0);
}

TEST_F(KindsBillItemTest, ReflowJoinsLinesAndRemovesRowsFromTheTop) {
  auto sheet = Section({"Excavate", "trenches", "for", "foundations", "", "Next item"});
  sheet->SetCell(1, sheet->BQREF, "B1");
  // Unit and quantity stand on the item's last row. Joining four lines into one removes rows, and
  // the values must end up on row 1 with the text.
  sheet->SetCell(4, sheet->UNIT, "m3");
  sheet->SetCell(4, sheet->QTY, "12.5");
  window.First = 1;
  window.Last = 4;
  sheet->ReflowItemDescriptions();
  EXPECT_EQ(Column(*sheet, sheet->DESCRIPTION), (V{"Excavate trenches for foundations", "", "Next item"}));
  EXPECT_EQ(Cell(*sheet, 1, sheet->BQREF), "B1");
  EXPECT_EQ(Cell(*sheet, 1, sheet->UNIT), "m3");
  EXPECT_DOUBLE_EQ(sheet->CellValue(1, sheet->QTY), 12.5);
  sheet->Window = nullptr;
  sheet->Close();
}

TEST_F(KindsBillItemTest, ReflowKeepsTheWidthBracketsAndTheNextItem) {
  std::vector<std::string> lines = {"Supply [and] fix", "timber", "skirting boards", "to walls"};
  // At width 24 the first line comes to 23 characters and has no room for "skirting"; the second
  // fills the 24 exactly.
  ReflowBillItemText(lines, 24);
  // The codes are written in octal because a hex escape would swallow the "a" of "and"; an octal
  // one ends after three digits.
  EXPECT_EQ(lines, (V{"Supply \002and\001 fix timber", "skirting boards to walls"}));
  auto sheet = Section({"Item one", "continues", "here", "", "Item two", "stays"});
  // "Item one continues" is 18 characters, and " here" would make it 23, over the 20 allowed, so
  // "here" stays on its own row.
  sheet->Parms.width[sheet->DESCRIPTION] = 20;
  window.First = 1;
  window.Last = 3;
  sheet->ReflowItemDescriptions();
  EXPECT_EQ(Column(*sheet, sheet->DESCRIPTION), (V{"Item one continues", "here", "", "Item two", "stays"}));
  sheet->Window = nullptr;
  sheet->Close();
}

TEST_F(KindsBillItemTest, UnitsAtTheBottomGetAnEmptyRowAfterThem) {
  auto sheet = Section({"Excavate", "trenches", "Fill", "to levels", "Cart away"});
  sheet->SetCell(2, sheet->UNIT, "m3");
  sheet->SetCell(4, sheet->UNIT, "m3");
  window.First = 1;
  window.Last = sheet->Rows;
  // Answer 2 means BOTTOM: a unit closes its item, so an empty row follows rows 2 and 4 and five
  // rows become seven. "Cart away" has no unit and gets none.
  clip.Answer = 2;
  sheet->AskUnitPosition();
  EXPECT_EQ(Column(*sheet, sheet->DESCRIPTION), (V{"Excavate", "trenches", "", "Fill", "to levels", "", "Cart away"}));
  EXPECT_EQ(clip.Boxes.back(), "Select whether the UNIT is located,at the TOP or BOTTOM of each item");
  sheet->Window = nullptr;
  sheet->Close();
}

}  // namespace
