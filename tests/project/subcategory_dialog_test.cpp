// The cost sub-categories dialog driven as a user drives it: edits reaching
// the file on OK (all 108 lines) and the project's own table at once, the
// category percentages button, Cancel and a failed write keeping the file.
#include "project/subcategory_dialog.h"

#include "dialogs_fixture.h"

namespace {

using namespace projecttest;

class SubcategoryDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    WriteBytes(Folder() + "DEMO.DEFAULTS", kDefaults);
    WriteBytes(File(), Subcategories());
    p = Load();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->SubCategories, nullptr);
  }
  void TearDown() override {
    delete p;
    DialogTest::TearDown();
  }
  std::string File() { return Folder() + "DEMO.Subcategories"; }
  PROJECT* p = nullptr;
};

TEST_F(SubcategoryDialogTest, TheListingHasTheCodedEntriesOfEachCategory) {
  const auto lines = SubcategoryListing(*p->SubCategories);
  const std::vector<std::vector<std::string>> want = {
      {"LA01", "Site labour", "12.5"}, {"LA02", "Gang", "0.0"}, {"", "", ""},
      {"MA01", "Bricks", "4.0"}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}, {"", "", ""}};
  EXPECT_EQ(want, lines);
}

TEST_F(SubcategoryDialogTest, OkWritesTheFileAndTheProjectTableFollows) {
  ASSERT_DOUBLE_EQ(12.5, p->SubCategories->Adjustment("LA03"));  // not defined: the category's
  ASSERT_TRUE(Drive("DefineSubCategories", [&](plat::Hwnd d) {
    EXPECT_EQ("LA", Text(d, 3));
    EXPECT_EQ("MA", Text(d, 16));
    EXPECT_EQ("Project : House 24 Acacia Road", Text(d, 81));
    EXPECT_EQ("01", Text(d, 4));
    EXPECT_EQ("12.5", Text(d, 82));
    EXPECT_EQ("", Text(d, 83));  // 0 shows empty
    am::SetControlText(d, 83, "7.5");    // LA02
    am::SetControlText(d, 6, "03");      // LA, third: a new one
    am::SetControlText(d, 12, "Plant hire labour");
    am::SetControlText(d, 84, "2");
    am::SetControlText(d, 17 + 1, "05");  // MA, second
    am::PressControl(d, 1);
  }, [&] { EXPECT_EQ(1, EditSubCategories(*p)); }));
  const std::string file = ReadBytes(File());
  EXPECT_EQ(108, std::count(file.begin(), file.end(), '\n'));
  EXPECT_NE(std::string::npos, file.find("\"03\"\r\n\"Plant hire labour\"\r\n2.000000\r\n"));
  // The project's own table, which the distributions read, has them now.
  EXPECT_DOUBLE_EQ(7.5, p->SubCategories->Adjustment("LA02"));
  EXPECT_DOUBLE_EQ(2.0, p->SubCategories->Adjustment("LA03"));
  EXPECT_DOUBLE_EQ(3.25, p->SubCategories->Adjustment("TM01"));  // no sub-category: TM's
  EXPECT_DOUBLE_EQ(0.0, p->SubCategories->Adjustment("LAES"));
}

TEST_F(SubcategoryDialogTest, CategoryPercentagesButtonThenCancelKeepsTheFile) {
  const std::string before = ReadBytes(File());
  for (int button : {2, 0}) {
    ASSERT_TRUE(Drive("DefineSubCategories", [&](plat::Hwnd d) {
      am::PressControl(d, 118);
      EXPECT_EQ("12.5", Text(d, 83));  // LA02 takes LA's 12.5
      EXPECT_EQ("", Text(d, 84));      // no code: unchanged
      EXPECT_EQ("", Text(d, 88));      // MA01 takes MA's 0
      am::SetControlText(d, 4, "99");
      if (button) am::PressControl(d, button);
      else plat::SendMessage(d, plat::kWmClose, 0, 0);
    }, [&] { EXPECT_EQ(2, EditSubCategories(*p)); }));
    EXPECT_EQ(before, ReadBytes(File()));
    EXPECT_DOUBLE_EQ(12.5, p->SubCategories->Adjustment("LA01"));
    EXPECT_DOUBLE_EQ(4.0, p->SubCategories->Adjustment("MA01"));
  }
}

TEST_F(SubcategoryDialogTest, AFailedWriteKeepsTheFileAndSaysSo) {
  const std::string before = ReadBytes(File());
  std::string message;
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kRename && path.find("Subcategories") != std::string_view::npos;
  });
  ASSERT_TRUE(Drive("DefineSubCategories", [&](plat::Hwnd d) {
    am::SetControlText(d, 82, "50");
    am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd e) {
      message = Text(e, 2) + Text(e, 3);
      am::PressControl(e, 1);
    });
    am::PressControl(d, 1);
  }, [&] { EditSubCategories(*p); }));
  plat::SetFileFaultHook(nullptr);
  EXPECT_NE(std::string::npos, message.find("Cannot write")) << message;
  EXPECT_EQ(before, ReadBytes(File()));
  EXPECT_DOUBLE_EQ(12.5, p->SubCategories->Adjustment("LA01"));
}

}  // namespace
