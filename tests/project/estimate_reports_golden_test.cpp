// Every form of the estimate summary and the detailed report, over the bill
// fixture, a long section of subtotal lines and keywords, one whose items
// carry markup, assignment and overhead instructions, nested rate build-ups
// that link back, and the demonstration project: the recording printer's
// whole log, the CSV print file, every message and the section sheets,
// compared with golden files byte for byte, so that a change of how the
// reports are built that moves one cell or one message shows.
// BRONDEL_WRITE_GOLDEN=<folder> writes the files afresh (under reports/).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "estimate_reports_fixture.h"
#include "export_fixture.h"
#include "project/project.h"
#include "support/temp_folder.h"
#include "worksheet/ews.h"
#include "worksheet/formula_services.h"
#include "worksheet/workup.h"

namespace {

// Runs every report form over five different projects and compares all that comes out with one
// golden text per project. Each test fixes the clock, builds its project and passes the result of
// AllForms to ExpectGolden. AllForms takes the forms in table order through Run, which prints each
// twice, once for the pages and once for the CSV file, and then adds the cells of the section
// sheets. The forms share one project and its files, so what a form with markups writes into the
// sheets is still there for the forms after it.
struct FORM {
  const char* name;
  int detailed, categories, markups, allDetails, dimensions, nested;
};

// The numbers follow the order of FORM's fields. The order of the rows is part of the golden
// files: moving or renaming one changes all of them.
constexpr FORM kForms[] = {
    {"summary", 0, 0, 0, 0, 0, 0},
    {"summary by cost category", 0, 1, 0, 0, 0, 0},
    {"summary with markups", 0, 0, 1, 0, 0, 0},
    {"summary by cost category with markups", 0, 1, 1, 0, 0, 0},
    {"detailed", 1, 0, 0, 0, 0, 0},
    {"detailed by cost category", 1, 1, 0, 0, 0, 0},
    {"detailed with markups", 1, 0, 1, 0, 0, 0},
    {"detailed by cost category with markups", 1, 1, 1, 0, 0, 0},
    {"detailed with dimensions", 1, 0, 0, 0, 1, 0},
    {"detailed by cost category with dimensions", 1, 1, 0, 0, 1, 0},
    {"detailed with nested workup totals", 1, 0, 0, 0, 1, 1},
    {"detailed with all worksheet details", 1, 0, 0, 1, 0, 0},
    {"detailed with all worksheet details and dimensions", 1, 0, 0, 1, 1, 0},
    {"detailed with all worksheet details by cost category", 1, 1, 0, 1, 1, 0},
};

class EstimateReportsGoldenTest : public reportstest::ReportsTest {
 protected:
  // A section of subtotal lines of both kinds, their resets, the keywords
  // and enough two-line items to break onto further pages.
  PROJECT* BuildSubtotals() {
    // A line without reference, quantity or rate; its unit says what kind of line it is and its
    // text is the label or keyword.
    auto line = [](const char* unit, const char* text) {
      fixture::ITEM item = billtest::Item("", 0, 0, unit);
      item.Lines = {text};
      return item;
    };
    // A is 10 and B is 40, so "Sub one" stands at 50; C brings "Sub two" to 55, and its "**" then
    // resets the total, leaving D's 21 to start the next one.
    std::vector<fixture::ITEM> items = {billtest::Item("A", 1, 10), billtest::Item("B", 2, 20), line("*", "Sub one"),
                                        line("#", "Hash one"),      billtest::Item("C", 1, 5),  line("**", "Sub two"),
                                        line("*", "LFY"),           line("##", "Hash two"),     line("*", "NEWPAGE"),
                                        billtest::Item("D", 3, 7),  line("*", "NULL")};
    for (int i = 0; i < 40; ++i) {
      fixture::ITEM item = billtest::Item(("L" + std::to_string(i)).c_str(), i + 1, 1.5 * i, "m");
      item.Lines = {"Long item " + std::to_string(i), "its second line"};
      // Items 0, 9, 18, 27 and 36 get a rate build-up and items 0, 11, 22 and 33 a quantity
      // build-up, so item 0 has both.
      if (i % 9 == 0) item.RateWorkup = {{"R1", 1}, {"C1", 0.5}};
      if (i % 11 == 0) item.QuantityWorkup = {{"Part one", 2}, {"Part two", 3.5}};
      items.push_back(item);
      // Falls after items 19 and 39. The second is followed directly by "End", two subtotal lines
      // with no item between them.
      if (i % 20 == 19) items.push_back(line("*", "Twenty"));
    }
    items.push_back(line("*", "End"));
    if (!MakeProject({{"S", "Small", items}, {"T", "Other", {billtest::Item("T1", 4, 2.5)}}})) return nullptr;
    project->FirstSection = 1;
    project->LastSection = 2;
    return project;
  }
  // Items with markup, assignment and overhead instructions.
  PROJECT* BuildDistributed() {
    fixture::ITEM built = billtest::Item("D4", 4, 0);
    built.RateWorkup = {{"R1", 2}, {"R4", 1}};
    built.Cc = "LA";
    std::vector<fixture::ITEM> one = {billtest::Item("D1", 1, 1000), billtest::Item("D2", 2, 150),
                                      billtest::Item("D3", 1, 80), built};
    std::vector<fixture::ITEM> two = {billtest::Item("E1", 3, 100), billtest::Item("E2", 1, 400)};
    if (!MakeProject({{"S1", "One", one}, {"S2", "Two", two}})) return nullptr;
    // Items take two rows each, so D1 to D4 have their figures on rows 1, 3, 5 and 7. D1 passes
    // its cost to the overhead, and D3 gives its amount to X.
    SetCells(1, 1, {{"OH", "="}});
    SetCells(1, 3, {{"MU", "%5"}, {"ASSIGN", "<X"}});
    SetCells(1, 5, {{"ASSIGN", ">X"}, {"OH", "x"}});
    SetCells(1, 7, {{"MU", "2.5"}, {"OH", "*2"}});
    // X has receivers in both sections: D2 with the default weight and E1 with a weight of 3. E2
    // has no instructions, so its markup is the section's 4%.
    SetCells(2, 1, {{"ASSIGN", "<X;3"}, {"OH", "+25"}});
    project->SectionRecord(1)->Markup = 10;
    project->SectionRecord(2)->Markup = 4;
    project->Defaults.Percentages[0] = 10;
    project->FirstSection = 1;
    project->LastSection = 2;
    return project;
  }
  // A rate build-up with a reference, an omitted row, a calculation, blank
  // rows and subtotals, linking to a second build-up that links back.
  PROJECT* BuildNested() {
    fixture::ITEM item = billtest::Item("N1", 3, 0);
    item.Lines = {"Nested build-up"};
    item.RateWorkup = {{"R1", 2}, {"R2", 1}};
    // Built by hand because the rate sheets need the extra columns BQREF, F and CALC. The column
    // files are written before LoadMasters and the sheets after it.
    fixture::FIXTUREPROJECT& fp = builder->CreateProject("BILL", "Bill items");
    fixture::WriteParms(fp.ProjectFolder + "BILL.SECTIONPARMS", fixture::SectionColumnsWithMarkups());
    std::vector<fixture::COLUMN> rate = fixture::RateColumns();
    rate.push_back(fixture::TextColumn("BQREF", 8));
    rate.push_back(fixture::TextColumn("F", 3));
    rate.push_back(fixture::TextColumn("CALC", 12));
    fixture::WriteParms(fp.ProjectFolder + "BILL.RATEPARMS", rate);
    fp.LoadMasters();
    const std::vector<fixture::SECTION> sections = {{"S1", "One", {item, billtest::Item("N2", 1, 5)}}};
    if (!builder->WriteResources(fp, billtest::Resources()) || !builder->WriteSections(fp, sections)) return nullptr;
    builder->Projects.clear();
    InstallProjectServices();
    project = Load("BILL");
    if (!project) return nullptr;
    EWS sheet(project, -1, 1);
    if (!sheet.Open(RF_UPDATE)) return nullptr;
    // The item's RATE cell holds the link to its build-up. Without its first character it names
    // the sheet to open here; the whole text is used again below for the link back.
    const std::string self = sheet.PeekCell(1, sheet.RATE);
    RWUS chain(&sheet, self.c_str() + 1, 0, 0);
    if (!chain.Open(RF_UPDATE)) return nullptr;
    AddRow(chain,
           {{"CC", "LA"}, {"DESCRIPTION", "Gang"}, {"QTY", "2"}, {"RATE", "12"}, {"COST", "24"}, {"BQREF", "X1"}});
    // The "0" in column F marks the row as left out, although it carries a cost of 12.
    AddRow(chain, {{"DESCRIPTION", "Left out"}, {"QTY", "4"}, {"RATE", "3"}, {"COST", "12"}, {"F", "0"}});
    AddRow(chain, {{"DESCRIPTION", "Worked"}, {"QTY", "1.5"}, {"RATE", "2"}, {"COST", "3"}, {"CALC", "1.5 x 1"}});
    AddRow(chain, {});
    AddRow(chain, {});
    AddRow(chain, {{"UNIT", "*"}, {"DESCRIPTION", "Part"}});
    AddRow(chain, {{"UNIT", "**"}, {"DESCRIPTION", "NULL"}});
    const int r = AddRow(chain, {{"DESCRIPTION", "Deeper"}, {"QTY", "2"}, {"BQREF", "X2"}});
    // LinkCellToNewSheet is not told which cell to link, so the current row and column must first
    // be set to the RATE cell of "Deeper".
    chain.GotoRow(r);
    chain.CurrentColumn = chain.RATE;
    WS* deeper = chain.LinkCellToNewSheet(nullptr, 0);
    if (!deeper) return nullptr;
    deeper->SetCell(1, deeper->RC, "R4");
    deeper->SetCell(1, deeper->QTY, "1");
    deeper->RecalcRange(1, 1, 1, deeper->Parms.Columns());
    // This row closes the circle: its rate is the link to the first build-up. It is added after
    // the sheet's recalculation, with its cost of 7 written in.
    AddRow(*deeper, {{"DESCRIPTION", "Back"}, {"QTY", "1"}, {"RATE", self}, {"COST", "7"}, {"BQREF", "Y"}});
    deeper->WriteHeader();
    // The sheets are finished from the inside out: the deeper one is ended first, then the row
    // that links to it is recalculated, and last the item's row. In another order an outer row
    // would be worked out from an unfinished inner sheet.
    FormulaServices().EndChildEdit(chain, deeper->SlotIndex >= 0 ? deeper->SlotIndex : 0);
    chain.GotoRow(r);
    chain.RecalcRange(r, r, 1, chain.Parms.Columns());
    chain.WriteHeader();
    chain.Close();
    sheet.GotoRow(1);
    sheet.RecalcRange(1, 1, 1, sheet.Parms.Columns());
    sheet.WriteHeader();
    sheet.Close();
    project->FirstSection = project->LastSection = 1;
    return project;
  }
  // Goes to the last row and adds a record from a cleared buffer, so that no cell of that row is
  // carried over; an empty list of cells gives a blank row. The row number is read after the
  // record is added and returned for later use, as for the link on "Deeper".
  static int AddRow(WS& chain, const billtest::CELLS& cells) {
    chain.GotoRow(chain.Rows);
    chain.ClearRecordBuffer();
    chain.AddRecord();
    const int r = chain.Rows;
    for (const auto& [name, text] : cells) chain.SetCell(r, chain.FindColumn(name), text.c_str());
    return r;
  }
  PROJECT* BuildDemo() {
    WriteDemo();
    project = Load("DEMO");
    if (!project) return nullptr;
    project->FirstSection = 1;
    project->LastSection = project->SectionCount();
    return project;
  }

  // The file name must agree with the PrintFileName set in Run. The folder follows the loaded
  // project, BILL or DEMO.
  std::string CsvPath() const { return Folder(project->JobCodeText) + "CSVPrintFiles/golden.csv"; }

  // One form: the pages without a CSV file, then the CSV file of a second
  // run, and the messages of both.
  std::string Run(const FORM& form) {
    // All five switches are set for each form, so none is left over from the form before. Whether
    // the report is detailed is no switch of the project but decides which print method is called.
    project->PrintCostCategories = form.categories;
    project->IncludeMarkups = form.markups;
    project->AllWorksheetDetails = form.allDetails;
    project->PrintDimensions = form.dimensions;
    project->NestedWorkupTotals = form.nested;
    std::string out = std::string("==== ") + form.name + "\n";
    for (int csv = 0; csv < 2; ++csv) {
      project->GenerateCsv = csv;
      std::snprintf(project->PrintFileName, sizeof project->PrintFileName, "%s", "golden");
      // All forms write to the same path; without this, a run that wrote no file would be credited
      // with the previous form's.
      std::filesystem::remove(CsvPath());
      services.Calls.clear();
      // The recorder belongs to the print services, so its log has to be read before the next
      // GivePrinter replaces it.
      RECORDINGDEVICE* dev = GivePrinter();
      if (form.detailed) project->PrintDetailed();
      else project->PrintSummary();
      if (!csv) {
        out += "-- pages\n";
        for (const std::string& l : dev->log) out += l + "\n";
      } else {
        out += "-- csv\n" + testsupport::ReadWholeFile(CsvPath()) + "\n";
      }
      out += "-- messages\n";
      for (const auto& call : services.Calls) out += call.what + ": " + call.text + "\n";
    }
    return out;
  }
  // Every cell of every section sheet: what the distributions wrote.
  std::string Sheets() {
    // Goes through all sections, including those outside the print range. A line such as "2/3|..."
    // is row 3 of section 2, and an empty cell still has its bar, so the columns can be counted.
    std::string out = "==== sheets\n";
    for (int s = 1; s <= project->SectionCount(); ++s) {
      EWS sheet(project, -1, s);
      if (sheet.ParmsFailed || !sheet.Open(RF_READ)) continue;
      for (int r = 1; r <= sheet.Rows; ++r) {
        out += std::to_string(s) + "/" + std::to_string(r);
        for (int c = 1; c <= sheet.Parms.Columns(); ++c) out += "|" + sheet.PeekCell(r, c);
        out += "\n";
      }
      sheet.Close();
    }
    return out;
  }
  // The run's texts with the scratch folder's name taken out.
  std::string Anonymous(std::string text) const {
    // The scratch folder's name would otherwise get into a comparison that goes byte for byte.
    for (size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
      text.replace(at, root.size(), "<root>/");
    return text;
  }
  void ExpectGolden(const std::string& name, const std::string& written) {
    const std::string file = "reports/" + name + ".txt";
    // The folder has to exist before the call below writes the golden file into it.
    if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN"))
      std::filesystem::create_directories(std::string(keep) + "/reports");
    const std::string golden = exporttest::Golden(file, written);
    ASSERT_FALSE(golden.empty()) << file;
    if (golden == written) return;
    // The first line that differs, with the form it belongs to.
    size_t at = 0, line = 1;
    // Counts the line breaks in the part both texts share, which gives the number of the first
    // differing line.
    while (at < golden.size() && at < written.size() && golden[at] == written[at]) {
      if (golden[at] == '\n') ++line;
      ++at;
    }
    // The text begins with a "==== " heading, so one is found even for a difference in the first
    // line. The sheets have a heading of their own and are named like a form.
    const size_t form = written.rfind("==== ", at);
    // Searches from the byte before the difference, so that a differing line break is not taken
    // for the start of its own line. On the first line nothing is found, and from + 1 wraps round
    // to 0. Up to the difference the texts are equal, so the same start serves both.
    const size_t from = written.rfind('\n', at == 0 ? 0 : at - 1);
    ADD_FAILURE() << file << " differs at line " << line << " in \""
                  << written.substr(form, written.find('\n', form) - form)
                  << "\":\n  now:    " << written.substr(from + 1, written.find('\n', at) - from - 1)
                  << "\n  golden: " << golden.substr(from + 1, golden.find('\n', at) - from - 1);
  }
  // The sheets are read only after the last form has run, so they show the state all the forms
  // together left behind.
  std::string AllForms() {
    std::string out;
    for (const FORM& form : kForms) out += Run(form);
    return Anonymous(out + Sheets());
  }
};

// The clock is fixed before the project is built and stays so until the test ends, covering both
// the building and the printing.
TEST_F(EstimateReportsGoldenTest, BillFixture) {
  exporttest::FixedClock clock;
  ASSERT_TRUE(Build());
  ExpectGolden("bill", AllForms());
}

TEST_F(EstimateReportsGoldenTest, SubtotalsKeywordsAndPageBreaks) {
  exporttest::FixedClock clock;
  ASSERT_TRUE(BuildSubtotals());
  ExpectGolden("subtotals", AllForms());
}

TEST_F(EstimateReportsGoldenTest, MarkupAssignmentAndOverheadInstructions) {
  exporttest::FixedClock clock;
  ASSERT_TRUE(BuildDistributed());
  ExpectGolden("distributed", AllForms());
}

// The two build-ups link to each other, so each form also has to come to an end on a circle of
// links.
TEST_F(EstimateReportsGoldenTest, NestedRateBuildUps) {
  exporttest::FixedClock clock;
  ASSERT_TRUE(BuildNested());
  ExpectGolden("nested", AllForms());
}

TEST_F(EstimateReportsGoldenTest, DemonstrationProject) {
  exporttest::FixedClock clock;
  ASSERT_TRUE(BuildDemo());
  ExpectGolden("demonstration", AllForms());
}

}  // namespace
