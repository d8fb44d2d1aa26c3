// The subcontract list, the subcontractor details and the vetting sheet on
// a fixture project: whole-cell lookups, reading and writing details, the
// named columns of a vetting sheet.
#include "vetting/vetting_sheets.h"

#include <gtest/gtest.h>

#include "base/recfile.h"
#include "support/fixture_builder.h"
#include "support/temp_folder.h"
#include "wswindow/wswdw.h"

namespace {

// Builds a throwaway project on disk for each test and checks the three sheet classes against it.
// SetUp creates the project and fills its subcontract list through AddList, so the packages sit in
// rows 1 to 3 in the order given. The tests then open the list, the details and one vetting sheet
// on that same project. What one test writes never reaches another, because the folder and project
// are made afresh.
class VettingSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.Made());
    builder = std::make_unique<fixture::FIXTUREBUILDER>(dir.Path() + "/");
    project = &builder->CreateProject("J1", "Vetting");
    // E10 comes before E1 so that a contains-search would find it first.
    AddList({{"E10", "Electrical ten", "Smithson Ltd", "500", "0"},
             {"e1", "Lower case", "Other", "1", "0"},
             {"E1", "Electrical", "Smith", "1000", "10"}});
  }
  void AddList(const std::vector<std::vector<std::string>>& rows) {
    SCLIST list(project);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    ASSERT_TRUE(list.GotoRow(1));
    bool first = true;
    // Rows land in the order given, and the lookups rely on that: E10 is row 1, e1 row 2 and E1
    // row 3.
    for (const auto& r : rows) {
      // A new list has one empty row; the first package takes it.
      if (!first || list.Rows != 1) {
        list.ClearRecordBuffer();
        ASSERT_TRUE(list.AddRecord());
      }
      first = false;
      // Read after the add, so the cells go to the row just made, or to the existing empty row for
      // the first package.
      int row = list.CurrentRow;
      for (int c = 0; c < static_cast<int>(r.size()); ++c) list.SetCell(row, c + 1, r[c].c_str());
      list.WriteRecord();
    }
    list.Close();
  }
  // Declared before the builder so that it is destroyed after it: members go in reverse order.
  testsupport::TempFolder dir{"vetsheets"};
  std::unique_ptr<fixture::FIXTUREBUILDER> builder;
  fixture::FIXTUREPROJECT* project = nullptr;
};

TEST_F(VettingSheets, ListLookupsMatchWholeCells) {
  SCLIST list(project);
  // Row 3 proves both rules at once: row 1 contains E1 but is longer, and row 2 differs only in
  // case.
  EXPECT_EQ(list.FindCode("E1"), 3);
  EXPECT_EQ(list.FindCode("E"), -1);
  EXPECT_EQ(list.GetCode(1), "E10");
  EXPECT_EQ(list.GetCode(9), "");
  EXPECT_EQ(list.GetName(3), "Electrical");
  EXPECT_EQ(list.GetSubbyName("E1", 1), "Smith");
  EXPECT_EQ(list.GetSubbyName("E1", 2), "");
  EXPECT_EQ(list.GetSubbyName("E2", 1), "");
  EXPECT_EQ(list.SetSubbyName("E1", 2, "Jones"), 1);
  EXPECT_EQ(list.SetSubbyName("E2", 2, "Jones"), 0);
  EXPECT_EQ(list.GetSubbyName("E1", 2), "Jones");
  EXPECT_EQ(list.GetSubbyName("E10", 2), "") << "E10 is not E1's row";
}

TEST_F(VettingSheets, DetailsReadAndWrite) {
  SUBBYLIST details(project);
  vetting::SUBBYDETAILS d;
  // Left in the field to show that a read finding nothing clears the old values.
  d.Name = "junk";
  EXPECT_EQ(details.ReadDetails("E1", 2, d), 0) << "an empty name slot";
  EXPECT_EQ(d.Name, "");
  EXPECT_EQ(d.Quotation, 0.0);

  // The return is 0 although the fields are filled from the list: 1000 less 10 % gives 900.
  EXPECT_EQ(details.ReadDetails("E1", 1, d), 0) << "named in the list, no details row yet";
  EXPECT_EQ(d.Name, "Smith");
  EXPECT_DOUBLE_EQ(d.Quotation, 1000);
  EXPECT_DOUBLE_EQ(d.Discounted, 900);

  // Smithson's row first: Smith's details must get a row of their own.
  vetting::SUBBYDETAILS other;
  other.Name = "Smithson Ltd";
  other.Address = "1 Long Road";
  other.Quotation = 500;
  EXPECT_EQ(details.WriteDetails("E10", 1, other), 1);
  d.Address = "2 Short Street";
  d.Phone = "0123";
  d.Quotation = 1200;
  d.Discount = 5;
  // Here d still holds the name Smith from the earlier read; Discounted is left at 900, and the
  // read back gives 1200 less 5 %, 1140.
  EXPECT_EQ(details.WriteDetails("E1", 1, d), 1);
  EXPECT_EQ(details.WriteDetails("E9", 1, d), 0) << "no such package";

  vetting::SUBBYDETAILS back;
  EXPECT_EQ(details.ReadDetails("E1", 1, back), 1);
  EXPECT_EQ(back.Address, "2 Short Street");
  EXPECT_EQ(back.Phone, "0123");
  EXPECT_DOUBLE_EQ(back.Quotation, 1200);
  EXPECT_DOUBLE_EQ(back.Discounted, 1140);
  EXPECT_EQ(details.ReadDetails("E10", 1, back), 1);
  EXPECT_EQ(back.Address, "1 Long Road");
  ASSERT_TRUE(details.Open(RF_READ));
  EXPECT_EQ(details.Rows, 2) << "a refused package still rewrites the known row, adding none";
  details.Close();
}

TEST_F(VettingSheets, VetSheetColumnsAndWindow) {
  VETSHEET sheet(project, "E1");
  EXPECT_EQ(std::string(sheet.Def.Title), "E1");
  EXPECT_EQ(sheet.COST, 9);
  EXPECT_EQ(sheet.AcceptedRateColumn(), 10);
  EXPECT_EQ(sheet.AcceptedCostColumn(), 11);
  EXPECT_EQ(sheet.SubbyRateColumn(1), 12);
  // Each subcontractor takes three columns from 12 on, so the tenth starts at 12 + 27 = 39 and his
  // tag is at 41.
  EXPECT_EQ(sheet.SubbyTagColumn(10), 41);
  EXPECT_EQ(sheet.SubbyOfColumn(sheet.SubbyAmountColumn(4)), 4);
  // The window opens the sheet for update and keeps the slot it was given.
  ASSERT_EQ(sheet.OpenWindow(&sheet.Def, 3, 1), 1);
  EXPECT_EQ(sheet.SlotIndex, 3);
  EXPECT_GT(sheet.OpenCount, 0);
  // Copied out because the sheet's own pointer is cleared before the window is destroyed.
  WSWINDOW* window = sheet.Window;
  ASSERT_NE(window, nullptr);
  sheet.Close();
  sheet.Window = nullptr;
  DestroyWorksheetWindow(window);
}

}  // namespace
