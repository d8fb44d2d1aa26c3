// Generation on the demonstration project: every item of its estimate is
// coded, directly or through the library's packages of its build-ups, so a
// new user's first generation runs clean and fills every package's sheet.
#include "vetting/vetgen.h"

#include <gtest/gtest.h>

#include "vetgen_fixture.h"
#include "vetting/vetting_sheets.h"

namespace {

class DemoGeneration : public vetgentest::VetGenTest {};

TEST_F(DemoGeneration, TheDemonstrationGeneratesCleanlyIntoEveryPackage) {
  WriteDemo();
  project = Load();
  ASSERT_NE(project, nullptr);
  {
    SCLIST list(project);
    EXPECT_EQ(list.FindCode("BRICK"), 2);
    EXPECT_EQ(list.GetSubbyName("GROUND", 2), "Smithson Plant Hire");
    SUBBYLIST details(project);
    vetting::SUBBYDETAILS d;
    EXPECT_EQ(details.ReadDetails("BRICK", 2, d), 1);
    EXPECT_EQ(d.Name, "Smith Brickwork");
    EXPECT_EQ(d.Address, "22 Kiln Street");
    EXPECT_DOUBLE_EQ(d.Discounted, 10250 * 0.97);
  }
  VETGEN gen(project);
  gen.ErrorReportName = Report();
  ASSERT_EQ(gen.Generate(), 1) << ReportText();
  project = CurrentProject;
  EXPECT_EQ(gen.Built, (std::vector<std::string>{"ROOF", "BRICK", "GROUND", "PRELIM", "JOINERY"}));
  const auto brick = Sheet("BRICK");
  // B2 through the mortar composite, C1 through the brick wall composite
  // with the mortar nested in it: header lines, then the components.
  ASSERT_GE(brick.size(), 4u);
  EXPECT_EQ(brick[0][0], "B2");
  EXPECT_EQ(brick[0][1], "B");
  EXPECT_EQ(brick[1][2], "LA10");
  EXPECT_EQ(brick[1][6], "5.0");  // 2 hours a cubic metre of mortar, 2.5 m3
  EXPECT_EQ(brick[1][8], "25.0");
  bool facings = false;
  for (const auto& row : brick) facings = facings || (row[0] == "C1" && row[2] == "MA40");
  EXPECT_TRUE(facings);
  EXPECT_TRUE(ui.Called("inform:Total amount (including UNVETTED '*' items)|put to vetting sheets = 12,902"));
  EXPECT_EQ(Sheet("JOINERY")[0][0], "A9");
  EXPECT_EQ(Sheet("ROOF")[0][0], "C2");
  EXPECT_TRUE(Shown("inform", kGenerationComplete));
}

}  // namespace
