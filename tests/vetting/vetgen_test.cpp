// Generation of vetting sheets on fixture projects: directly coded items,
// the item rules with their error-report lines, the section tolerance, the
// choice between Overwrite and Update, the options, STOP, and codes and
// references with awkward bytes.
#include "vetting/vetgen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "vetgen_fixture.h"

namespace {

using namespace vetgentest;
using fixture::SECTION;

TEST_F(VetGenTest, DirectItemsBuildOneSheetPerPackageAndLockTheProject) {
  ASSERT_TRUE(Make({SECTION{"A", "Roof", {Item("A1", 10, 15, "ROOF"), Item("A2", 4, 2.5, "GROUND")}},
                    SECTION{"B", "Walls", {Item("B1", 2, 50, "ROOF")}}}));
  ASSERT_EQ(Run(), 1);
  EXPECT_TRUE(ui.Called("options"));
  EXPECT_EQ(ui.Shown, vetting::VETGENOPTIONS());
  EXPECT_EQ(projecttest::ReadBytes(Vetting() + "Generate Options"), "1\n0\n0\n0\n");
  EXPECT_TRUE(ui.Called("inform:Total amount (including UNVETTED '*' items)|put to vetting sheets = 260"));
  EXPECT_TRUE(Shown("inform", kGenerationComplete));
  EXPECT_EQ(Collection("ROOF"),
            "A1,B,\"\",\"\",\"Item A1\",m2,10.0,15.0,150.0,15.0,150.0\r\n"
            "B1,B,\"\",\"\",\"Item B1\",m2,2.0,50.0,100.0,50.0,100.0\r\n"
            ",,,,\"\",,,,,,\r\n");
  using ROW = std::vector<std::string>;
  const std::vector<ROW> roof = Sheet("ROOF");
  ASSERT_EQ(roof.size(), 3u);
  EXPECT_EQ(roof[0], (ROW{"A1", "B", "", "", "Item A1", "m2", "10.0", "15.0", "150.0", "15.000000", "150.0"}));
  EXPECT_EQ(roof[1], (ROW{"B1", "B", "", "", "Item B1", "m2", "2.0", "50.0", "100.0", "50.000000", "100.0"}));
  // The consolidated file's closing line of empty fields; its accepted cost
  // is the estimate's, 0.
  const ROW blank = {"", "", "", "", "", "", "", "", "", "", "0.0"};
  EXPECT_EQ(roof[2], blank);
  EXPECT_EQ(Sheet("GROUND").size(), 2u);
  // A package without lines still gets its (empty) sheet.
  EXPECT_EQ(Sheet("BRICK"), (std::vector<ROW>{blank}));
  // Locked, closed and opened again.
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->Locked, 1);
  EXPECT_TRUE(std::filesystem::exists(Folder("VET") + "ProjectLocked"));
  EXPECT_TRUE(ui.Called("toggle"));
  {
    VETSHEET sheet(project, "ROOF");
    EXPECT_DOUBLE_EQ(sheet.ColumnTotal(sheet.COST), 250.0);
    EXPECT_DOUBLE_EQ(sheet.ColumnTotal(sheet.AcceptedCostColumn()), 250.0);
  }
}

}  // namespace
