// Distribution through workup sheets: multipliers of rate and cost links,
// nested workups, the item's own quantities for coded resources, composite
// resources broken down, headers once per package, and the chain of sheets
// under a coding error (a loop among them included).
#include "vetting/vetgen.h"

#include <gtest/gtest.h>

#include "vetgen_fixture.h"

namespace {

using namespace vetgentest;
using fixture::SECTION;

// A workup line: description, quantity, rate, package.
WLINE Line(const char* description, const char* qty, const char* rate, const char* scde,
           std::initializer_list<CELLS::value_type> more = {}) {
  WLINE l;
  l.Cells = {{"DESCRIPTION", description}, {"UNIT", "hr"}, {"QTY", qty}, {"RATE", rate}, {"SCDE", scde}};
  for (const auto& m : more) l.Cells.push_back(m);
  return l;
}

class WorkupTest : public VetGenTest {
 protected:
  // Section A with the item W1 of quantity q, unit m2 and no package; its
  // rate (or cost) built up by the lines.
  void MakeWith(double q, const char* column, const std::vector<WLINE>& lines) {
    ASSERT_TRUE(Make({SECTION{"A", "Works", {Item("W1", q, 0, "")}}}));
    Chain(1, 1, column, lines);
  }
  // A header line as consolidation writes it: fields 10 and 11 (an empty
  // quoted text and an empty field) stand in for rate and amount, twice.
  std::string ItemHeader(const char* qty) const {
    return std::string("W1,B,\"\",\"\",\"Item W1\",m2,") + qty + ",\"\",,\"\",\r\n";
  }
};

TEST_F(WorkupTest, RateWorkupLinesAreMultipliedByTheItemQuantity) {
  MakeWith(10, "RATE", {Line("Labour", "2", "15", "ROOF")});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("ROOF"), ItemHeader("10.0") +
                                    "W1,,,,\"Labour\",hr,20.0,15.0,300.0,15.0,300.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
  EXPECT_DOUBLE_EQ(last.Total, 300.0);
}

TEST_F(WorkupTest, CostWorkupLinesKeepTheirOwnQuantities) {
  MakeWith(10, "COST", {Line("Labour", "2", "15", "ROOF")});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("ROOF"), ItemHeader("10.0") +
                                    "W1,,,,\"Labour\",hr,2.0,15.0,30.0,15.0,30.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
}

TEST_F(WorkupTest, CodedResourcesTakeTheItemsQuantityWhenAsked) {
  struct CASE {
    bool useBq;
    const char* line;
  } cases[] = {{true, "W1,,R1,LA,\"Item W1\",m2,10.0,20.0,200.0,20.0,200.0\r\n"},
               {false, "W1,,R1,LA,\"Labourer\",hr,20.0,10.0,200.0,10.0,200.0\r\n"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.useBq);
    SetUp();
    // R1's package comes from the library into the line's SCDE.
    MakeWith(10, "RATE", {WLINE{{{"RC", "R1"}, {"QTY", "2"}}, {}, {}}});
    ui.SetChosen = true;
    ui.Chosen.UseBQQuantitiesForRCs = c.useBq ? 1 : 0;
    ASSERT_EQ(Run(), 1) << ReportText();
    EXPECT_EQ(Collection("GROUND"), ItemHeader("10.0") + c.line + ",,,,\"\",,,,,,\r\n");
    TearDown();
  }
}

TEST_F(WorkupTest, NestedRateWorkupMultipliesByBothQuantities) {
  WLINE gang = Line("Gang", "3", "", "", {{"BQREF", "G1"}});
  gang.Rate = {Line("Labour", "2", "5", "ROOF")};
  MakeWith(10, "RATE", {gang});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("ROOF"), ItemHeader("10.0") +
                                    "W1,B,\"\",\"\",\"Gang\",hr,3.0,\"\",,\"\",\r\n"
                                    "W1,G1,,,\"Labour\",hr,60.0,5.0,300.0,5.0,300.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
  EXPECT_DOUBLE_EQ(last.Total, 300.0);
}

TEST_F(WorkupTest, EachPackageGetsTheItemHeaderOnce) {
  MakeWith(1, "RATE",
           {Line("Roof labour", "1", "5", "ROOF"), Line("Bricks", "1", "6", "BRICK"), Line("More roof", "1", "7", "ROOF"),
            // Nothing to distribute: skipped even with a bad code.
            Line("Nothing", "0", "5", "NOPE")});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("ROOF"), ItemHeader("1.0") +
                                    "W1,,,,\"Roof labour\",hr,1.0,5.0,5.0,5.0,5.0\r\n"
                                    "W1,,,,\"More roof\",hr,1.0,7.0,7.0,7.0,7.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
  EXPECT_EQ(Collection("BRICK"), ItemHeader("1.0") +
                                     "W1,,,,\"Bricks\",hr,1.0,6.0,6.0,6.0,6.0\r\n"
                                     ",,,,\"\",,,,,,\r\n");
}

TEST_F(WorkupTest, CompositeResourcesGoAsTheirComponents) {
  // C1 = one R1 at 10 and two R2 at 4; the line's own package is carried
  // to every component.
  MakeWith(1, "RATE", {WLINE{{{"RC", "C1"}, {"QTY", "2"}, {"SCDE", "BRICK"}}, {}, {}}});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("BRICK"), ItemHeader("1.0") +
                                     "W1,,R1,LA,\"Labourer\",hr,2.0,10.0,20.0,10.0,20.0\r\n"
                                     "W1,,R2,MA,\"Bricks\",nr,4.0,4.0,16.0,4.0,16.0\r\n"
                                     ",,,,\"\",,,,,,\r\n");
  EXPECT_DOUBLE_EQ(last.Total, 36.0);
}

TEST_F(WorkupTest, OnlyCompositesTheLibraryHoldsAreBrokenDown) {
  // Lines marked "+" that are not broken down are priced as they stand (a
  // coded one with the bill item's description and quantity, the option's
  // default): C1 marked "0" at its library rate of 18, C9 unknown to the
  // library at its own 2 x 7.
  MakeWith(1, "RATE", {WLINE{{{"RC", "C1"}, {"QTY", "1"}, {"SCDE", "BRICK"}}, {}, {}},
                       WLINE{{{"RC", "C1"}, {"QTY", "1"}, {"F", "0"}, {"SCDE", "ROOF"}}, {}, {}},
                       WLINE{{{"RC", "C9"}, {"CC", "+"}, {"DESCRIPTION", "Own build-up"}, {"UNIT", "m2"},
                              {"QTY", "2"}, {"RATE", "7"}, {"SCDE", "ROOF"}}, {}, {}},
                       WLINE{{{"CC", "+"}, {"DESCRIPTION", "No code"}, {"UNIT", "m"}, {"QTY", "3"}, {"RATE", "5"},
                              {"SCDE", "ROOF"}}, {}, {}}});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("BRICK"), ItemHeader("1.0") +
                                     "W1,,R1,LA,\"Labourer\",hr,1.0,10.0,10.0,10.0,10.0\r\n"
                                     "W1,,R2,MA,\"Bricks\",nr,2.0,4.0,8.0,4.0,8.0\r\n"
                                     ",,,,\"\",,,,,,\r\n");
  EXPECT_EQ(Collection("ROOF"), ItemHeader("1.0") +
                                    "W1,,C1,+,\"Item W1\",m2,1.0,18.0,18.0,18.0,18.0\r\n"
                                    "W1,,C9,+,\"Item W1\",m2,1.0,14.0,14.0,14.0,14.0\r\n"
                                    "W1,,,+,\"No code\",m,3.0,5.0,15.0,5.0,15.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
  EXPECT_DOUBLE_EQ(last.Total, 65.0);
}

TEST_F(WorkupTest, ComponentsWithoutAPackageTakeTheLibrarys) {
  MakeWith(1, "RATE", {WLINE{{{"RC", "C1"}, {"QTY", "1"}}, {}, {}}});
  EXPECT_EQ(Run(), 0);
  // R1 goes to GROUND as the library says; R2 has no package anywhere.
  EXPECT_EQ(ReportText(), "A,1,Undefined SCDE in WUS on line 1\n<- ,1,Item W1\n");
  // Not consolidated: as collected.
  EXPECT_EQ(Collection("GROUND"),
            "W1,B,\"\",\"\",\"Item W1\",m2,1.0,\"\",\"\",\"\",\n"
            "W1,,R1,LA,\"Labourer\",hr,1.0,10.0,10.0,10.0,10.0\n");
}

TEST_F(WorkupTest, ACodingErrorListsTheChainOutermostFirst) {
  WLINE sub = Line("Sub gang", "1", "", "");
  sub.Rate = {Line("Bad", "1", "4", "NOPE"), Line("Blank", "1", "3", "")};
  WLINE gang = Line("Gang", "1", "", "");
  gang.Rate = {sub};
  MakeWith(1, "RATE", {gang});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReportText(),
            "A,1,Invalid SCDE in WUS on line 1\n<- ,1,Item W1\n<- ,1,Gang\n<- ,1,Sub gang\n"
            "A,1,Undefined SCDE in WUS on line 2\n<- ,1,Item W1\n<- ,1,Gang\n<- ,2,Sub gang\n");
}

TEST_F(WorkupTest, AWorkupThatLinksBackIntoItselfIsReportedNotFollowed) {
  MakeWith(1, "RATE", {Line("Labour", "1", "5", "ROOF"), Line("Loop", "1", "", "")});
  // The second line's rate links to the chain it stands in.
  {
    EWS sheet(project, -1, 1);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    const std::string link = sheet.PeekCell(1, sheet.RATE);
    ASSERT_TRUE(cells::IsChainLink(link));
    RWUS chain(&sheet, link.c_str() + 1, 0, 0);
    ASSERT_TRUE(chain.Open(RF_UPDATE));
    chain.SetCell(2, chain.RATE, link.c_str());
    chain.WriteHeader();
    chain.Close();
    sheet.Close();
  }
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(ReportText().substr(0, ReportText().find('\n') + 1), "A,1,Workup links back into itself on line 2\n");
  EXPECT_NE(ReportText().find("<- ,2,Item W1\n<- ,0,Loop\n"), std::string::npos) << ReportText();
}

}  // namespace

namespace {

TEST_F(WorkupTest, ChainsDeeperThanTheLimitAreReportedWithTheInnermostTenSheets) {
  // 22 nested workups, each a line of quantity 1 whose rate is the next.
  WLINE line = Line("Bottom", "1", "2", "ROOF");
  for (int depth = 21; depth >= 1; --depth) {
    WLINE outer = Line(("Level " + std::to_string(depth)).c_str(), "1", "", "");
    outer.Rate = {line};
    line = outer;
  }
  MakeWith(1, "RATE", {line});
  EXPECT_EQ(Run(), 0);
  std::string expected = "A,1,Workup links nested too deep on line 1\n";
  // Twenty sheets are open (the item's and levels 1 to 19); the link of
  // level 20 is refused and listed unread (row 0). The innermost ten,
  // outermost first.
  for (int level = 11; level <= 19; ++level) expected += "<- ,1,Level " + std::to_string(level) + "\n";
  expected += "<- ,0,Level 20\n";
  EXPECT_EQ(ReportText().substr(0, ReportText().find("A,1,Element")), expected) << ReportText();
}

}  // namespace

namespace {

TEST_F(WorkupTest, MoreThanFourHundredAndNinetyNinePackagesAreKeptApart) {
  std::vector<fixture::PACKAGE> packages;
  for (int i = 1; i <= 510; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "P%03d", i);
    packages.push_back({code, "Package", {}});
  }
  ASSERT_TRUE(Make({SECTION{"A", "Works", {Item("W1", 1, 0, "")}}}, packages));
  Chain(1, 1, "RATE", {Line("Far", "1", "5", "P505"), Line("Farther", "1", "6", "P509"), Line("Again", "1", "7", "P505")});
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(Collection("P505"), ItemHeader("1.0") +
                                    "W1,,,,\"Far\",hr,1.0,5.0,5.0,5.0,5.0\r\n"
                                    "W1,,,,\"Again\",hr,1.0,7.0,7.0,7.0,7.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
  EXPECT_EQ(Collection("P509"), ItemHeader("1.0") +
                                    "W1,,,,\"Farther\",hr,1.0,6.0,6.0,6.0,6.0\r\n"
                                    ",,,,\"\",,,,,,\r\n");
  EXPECT_EQ(last.Built.size(), 510u);
}

}  // namespace
