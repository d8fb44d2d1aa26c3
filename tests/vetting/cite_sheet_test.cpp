// Which lines of a vetting sheet make the items of its CITE bill.
#include "vetting/cite_sheet.h"

#include <gtest/gtest.h>

using namespace vetting;

// Consecutive lines of kind B form one item, and a line of another kind, blank included, ends it.
// The item keeps the row number of its first line, joins the descriptions of its lines, and takes
// reference, unit and quantity from a later line only where that line has one.
TEST(CiteSheetItems, RunsOfBillItemLinesMakeItems) {
  std::vector<CITEROW> rows = {
      {1, "B", "A1", "Brick wall", "m2", "85"},
      {2, "B", "", "in cement mortar", "", ""},
      {3, "W1", "A1", "Labourer", "hr", "12"},   // a resource line ends the item
      {4, "", "", "", "", ""},
      {5, "B", "A2", "Roof", "m2", "140#"},     // a marked quantity
      {6, "B", "A3", "Gutter", "m", "40"},      // no line between: the same item
      {7, "", "", "", "", ""},
      {8, "B", "", "", "", ""},                // an item without reference
      {9, "K", "", "", "", ""},
      {10, "B", "A9", "Last item", "nr", "1"},  // open at the end of the sheet
  };
  std::vector<CITESHEETITEM> items = CiteItems(rows);
  // The four items are rows 1-2, 5-6, 8 and 10. The last has no line after it, so the end of the
  // sheet must close the open item too.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].firstRow, 1);
  EXPECT_EQ(items[0].reference, "A1");
  // Each line adds its description and one space, which is why the joined text ends in a space.
  EXPECT_EQ(items[0].description, "Brick wall in cement mortar ");
  EXPECT_EQ(items[0].unit, "m2");
  EXPECT_EQ(items[0].quantity, "85");
  EXPECT_EQ(items[1].firstRow, 5);
  EXPECT_EQ(items[1].reference, "A3") << "the last reference of the run";
  EXPECT_EQ(items[1].description, "Roof Gutter ");
  EXPECT_EQ(items[1].unit, "m");
  // Row 6 replaces the 140# of row 5; the quantities of a run are not added up.
  EXPECT_EQ(items[1].quantity, "40");
  EXPECT_EQ(items[2].firstRow, 8);
  EXPECT_EQ(items[2].reference, "");
  // An empty description still adds its space, so the text here is one space and not empty.
  EXPECT_EQ(items[2].description, " ");
  EXPECT_EQ(items[3].firstRow, 10);
  EXPECT_EQ(items[3].description, "Last item ");
  // The marker of a changed quantity never reaches the bill.
  EXPECT_EQ(CiteItems({{1, "B", "X", "d", "m", "140#"}, {2, "", "", "", "", ""}})[0].quantity, "140");
  EXPECT_TRUE(CiteItems({{1, "W", "", "", "", ""}}).empty());
}

// ---- the export of a sheet of a loaded project ----

#include <cstdlib>
#include <fstream>

#include "base/recfile.h"
#include "project/export_fixture.h"
#include "project/project_fixture.h"
#include "support/xml_check.h"
#include "vetting/vetting_sheets.h"

namespace {

// Fixture for exporting real sheets: it writes and loads the demo project and creates the vetting
// folder, where these tests look for the exported XML.
class CiteSheetExport : public projecttest::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    WriteDemo();
    project = Load();
    ASSERT_NE(project, nullptr);
    plat::CreateFolder(project->VettingFolder);
  }
  // Rows: line kind, reference, description, unit, quantity.
  void WriteSheet(VETSHEET& sheet, const std::vector<std::vector<std::string>>& rows) {
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    for (size_t i = 0; i < rows.size(); ++i) {
      // If the sheet opens with exactly one row, the first line fills that row. Otherwise a record
      // is added after the last row, with the record buffer cleared first.
      if (i > 0 || sheet.Rows != 1) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        ASSERT_TRUE(sheet.AddRecord());
      } else {
        sheet.GotoRow(1);
      }
      // Read only after both branches, so that it names the row just added or the first row being
      // filled.
      const int r = sheet.CurrentRow;
      // The line kind goes in by the fixed column number 2; the other four cells use the sheet's
      // own column members.
      sheet.SetCell(r, 2, rows[i][0].c_str());
      sheet.SetCell(r, sheet.BQREF, rows[i][1].c_str());
      sheet.SetCell(r, sheet.DESCRIPTION, rows[i][2].c_str());
      sheet.SetCell(r, sheet.UNIT, rows[i][3].c_str());
      sheet.SetCell(r, sheet.QTY, rows[i][4].c_str());
    }
  }
  // The code goes into the file name unchanged, so E&1 gives E&1.xml, and no separator is added
  // between folder and code.
  std::string Path(const std::string& code) { return std::string(project->VettingFolder) + code + ".xml"; }
  PROJECT* project = nullptr;
};

// With BRONDEL_WRITE_GOLDEN set, the bytes just written are also saved in that folder, which is
// how a new golden file is obtained. Without BRONDEL_FIXTURES the result is empty, and the
// caller's check for an empty golden file then fails the test.
std::string GoldenFile(const std::string& name, const std::string& written) {
  if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN"))
    std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << written;
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  return fixtures ? projecttest::ReadBytes(std::string(fixtures) + "/vetting/" + name) : std::string();
}

}  // namespace

TEST_F(CiteSheetExport, TheSheetsBillMatchesItsGoldenFileAndParses) {
  exporttest::FixedClock clock;
  VETSHEET sheet(project, "E&1");
  WriteSheet(sheet, {{"B", "A'1", "Wall <brick> & block", "m&2", "85.5#"},
                     {"B", "", "in caf\xE9 mortar", "", ""},
                     {"W1", "A'1", "Labourer", "hr", "12"},
                     {"B", "", "No reference", "nr", "3"},
                     {"", "", "", "", ""},
                     {"B", "\xC0" "B2", "Last \"quoted\" item", "m\xB2", "1"}});
  // WriteSheet leaves the sheet on its last row, 6. Moving to row 3 and column 5 lets the checks
  // after the export tell a restored position from an untouched one.
  sheet.CurrentRow = 3;
  sheet.GotoRow(3);
  sheet.CurrentColumn = 5;
  ASSERT_EQ(sheet.ExportToCite(), 1);
  EXPECT_EQ(sheet.CurrentRow, 3) << "the sheet is left where it was";
  EXPECT_EQ(sheet.CurrentColumn, 5);
  sheet.Close();
  const std::string bytes = projecttest::ReadBytes(Path("E&1"));
  const std::string golden = GoldenFile("vetting_cite.xml", bytes);
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(bytes, golden);
  // The check for well-formed XML runs only where the tool is present; the comparison with the
  // golden bytes does not depend on it.
  if (testsupport::XmlLintAvailable()) {
    EXPECT_EQ(testsupport::XmlWellFormed(plat::HostPath(Path("E&1"))), 1);
  }
  ASSERT_FALSE(services.Calls.empty());
  bool told = false;
  // The message may stand anywhere among the recorded calls, and it names the path with its plain
  // ampersand, not the XML escape.
  for (const auto& c : services.Calls) told = told || c.text == "Export to CITE Complete,File = '" + Path("E&1") + "'";
  EXPECT_TRUE(told);
}

// A sheet with only a resource line still exports with result 1, and the bill keeps an items
// element with nothing in it.
TEST_F(CiteSheetExport, ASheetWithoutBillItemsHasAnEmptyItemsList) {
  exporttest::FixedClock clock;
  VETSHEET sheet(project, "EMPTY");
  WriteSheet(sheet, {{"W1", "A1", "Labourer", "hr", "1"}});
  ASSERT_EQ(sheet.ExportToCite(), 1);
  sheet.Close();
  const std::string bytes = projecttest::ReadBytes(Path("EMPTY"));
  EXPECT_NE(bytes.find("<items>\r\n</items>\r\n</bill>\r\n"), std::string::npos);
}

TEST_F(CiteSheetExport, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept) {
  VETSHEET sheet(project, "E1");
  WriteSheet(sheet, {{"B", "A1", "Wall", "m2", "1"}});
  projecttest::WriteBytes(Path("E1"), "old");
  // The old file is written before this hook is set, because the hook faults operations on paths
  // containing .xml. It must be removed again before the file is read back below.
  plat::SetFileFaultHook([](plat::FileOp, std::string_view path) { return path.find(".xml") != std::string_view::npos; });
  EXPECT_EQ(sheet.ExportToCite(), 0);
  plat::SetFileFaultHook(nullptr);
  sheet.Close();
  EXPECT_EQ(projecttest::ReadBytes(Path("E1")), "old");
  bool failed = false;
  // Searching with rfind from position 0 accepts only a text that starts with these words, so
  // whatever follows them is free to vary.
  for (const auto& c : services.Calls) failed = failed || (c.what == "error" && c.text.rfind("Export to CITE failed", 0) == 0);
  EXPECT_TRUE(failed);
}
