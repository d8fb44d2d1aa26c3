// The vetting data's fixed rules: file names, tag cells, the subcontractor
// of a column, discounts and the whole-text lookups.
#include "vetting/vetting_model.h"

#include <gtest/gtest.h>

using namespace vetting;

// The folder is passed with its closing backslash, so the functions only append to it. Sheets and
// collections go under Vetting, the lists and the sheet parameters beside it.
TEST(VettingModel, FileNames) {
  EXPECT_EQ(SubcontractListPath("D\\J1\\", "J1"), "D\\J1\\J1.SCLIST");
  EXPECT_EQ(SubbyListPath("D\\J1\\", "J1"), "D\\J1\\J1.subbylist");
  EXPECT_EQ(VetSheetPath("D\\J1\\", "J1", "E1"), "D\\J1\\Vetting\\J1.E1");
  EXPECT_EQ(VetSheetParmsPath("D\\J1\\", "J1"), "D\\J1\\J1.VetSheetParms");
  EXPECT_EQ(CollectionPath("D\\J1\\", "E1"), "D\\J1\\Vetting\\Collection.E1");
  EXPECT_EQ(CollectionTempPath("D\\J1\\"), "D\\J1\\Vetting\\Collection.temp");
  EXPECT_EQ(GenerateOptionsPath("D\\J1\\"), "D\\J1\\Vetting\\Generate Options");
}

TEST(VettingModel, ColumnsOfSubcontractors) {
  EXPECT_EQ(SubbyNameColumn(1), 3);
  EXPECT_EQ(SubbyDiscountColumn(10), 32);
  // Each subcontractor has three columns, the first group starting at 12: column 14 still belongs
  // to 1, and 41 gives (41 - 12) / 3 + 1 = 10.
  struct { int column, subby; } cases[] = {{12, 1}, {13, 1}, {14, 1}, {15, 2}, {41, 10}};
  for (auto c : cases) EXPECT_EQ(SubbyOfColumn(c.column, 9), c.subby) << c.column;
}

// The discount is a percentage taken off, so a negative one adds: 1000 at -5 becomes 1050.
TEST(VettingModel, DiscountedQuotation) {
  EXPECT_DOUBLE_EQ(DiscountedQuotation(1000, 10), 900);
  EXPECT_DOUBLE_EQ(DiscountedQuotation(1000, 100), 0);
  EXPECT_DOUBLE_EQ(DiscountedQuotation(1000, -5), 1050);
}

TEST(VettingModel, TagCells) {
  // The first character is the marker whatever it is, and only "#" means accepted. So "xINCL"
  // still reads as included, while "SL" loses its S and is unknown. Quotes stop at 10.
  struct { const char* cell; bool accepted; TagKind kind; int n; } cases[] = {
      {"", false, TagKind::kNone, 0},       {"#", true, TagKind::kNone, 0},
      {"#SL", true, TagKind::kSpreadLumpSum, 0}, {" EC", false, TagKind::kEstimatedCost, 0},
      {"#SQ03", true, TagKind::kSubbyQuote, 3},  {" SQ10", false, TagKind::kSubbyQuote, 10},
      {" SQ11", false, TagKind::kOther, 0},  {"xINCL", false, TagKind::kIncluded, 0},
      {"SL", false, TagKind::kOther, 0},
  };
  for (auto c : cases) {
    // Starting from -1 shows that the number is set to 0 for kinds that carry none.
    int n = -1;
    EXPECT_EQ(TagIsAccepted(c.cell), c.accepted) << c.cell;
    EXPECT_EQ(TagKindOf(c.cell, &n), c.kind) << c.cell;
    EXPECT_EQ(n, c.n) << c.cell;
  }
  EXPECT_EQ(TagWord(TagKind::kSubbyQuote, 7), "SQ07");
  EXPECT_EQ(WithTagWord("", "SL"), " SL");
  EXPECT_EQ(WithTagWord("#EC", "INCL"), "#INCL") << "the marker stays";
  EXPECT_EQ(WithTagWord(" SL", ""), " ");
  EXPECT_EQ(WithAcceptance(" SQ02", true), "#SQ02");
  EXPECT_EQ(WithAcceptance("#SQ02", false), " SQ02");
  EXPECT_EQ(WithAcceptance("", true), "#");
}

TEST(VettingModel, LookupsMatchWholeTexts) {
  EXPECT_TRUE(CodeMatches("E1", "E1"));
  EXPECT_FALSE(CodeMatches("E10", "E1"));
  EXPECT_FALSE(CodeMatches("e1", "E1"));
  EXPECT_TRUE(NameMatches("SMITH", "smith"));
  // The same accented letter in upper and lower case, as single bytes above ASCII.
  EXPECT_TRUE(NameMatches("\xC9tienne", "\xE9tienne"));
  EXPECT_FALSE(NameMatches("Smithson Ltd", "Smith"));
}

// Overlong texts are cut, not refused: names to 29 characters, postcodes to 9.
TEST(VettingModel, DetailsCutToTheirFields) {
  SUBBYDETAILS d;
  d.Name = std::string(40, 'n');
  d.Postcode = "AB12 3CDEFGH";
  d.CutToFields();
  EXPECT_EQ(d.Name.size(), 29u);
  EXPECT_EQ(d.Postcode, "AB12 3CDE");
}
