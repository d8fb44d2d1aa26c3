// The vetting reports over a demonstration project with a subcontract list
// and vetting sheets: the print-range preset, the dispatch, the worksheet
// prints, the estimated-against-accepted reports, the quotations summary,
// STOP part way and the CSV copy. Pages are read back from the preview
// store cell by cell.
#include "vetting/vetting_reports.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "vetting_reports_fixture.h"

namespace {

using projecttest::ReadBytes;
using vettest::LINE;
using vettest::PAGESHOT;
using vettest::VettingReports;

TEST_F(VettingReports, FirstPrintPresetsTheRangeToNamedRowsForThatProjectOnly) {
  WriteList({{"", ""}, {"EL", "Electrical"}, {"", ""}, {"RF", "Roofing"}, {"", ""}});
  project->VettingFirst = 1, project->VettingLast = 3;  // section numbers from the load
  PrintVettingReports(*project, 7);
  EXPECT_EQ(project->VettingFirst, 2);
  EXPECT_EQ(project->VettingLast, 4);
  EXPECT_EQ(project->PreviewChoice, 0);
  EXPECT_EQ(hooks.Dialogs, 1);
  // A range the user narrowed stays for the next run.
  project->VettingFirst = project->VettingLast = 4;
  PrintVettingReports(*project, 6);
  EXPECT_EQ(project->VettingFirst, 4);
  EXPECT_EQ(project->PreviewChoice, 1);
  // Another project gets its own preset instead of reading this range.
  PROJECT other("DEMO", root.c_str());
  EXPECT_EQ(other.VettingRangePreset, 0);
  // Page Setup runs the printer set-up dialog and nothing else.
  const int dialogs = print.dialogsRun;
  PrintVettingReports(*project, 5);
  EXPECT_EQ(print.dialogsRun, dialogs + 1);
  EXPECT_EQ(hooks.Dialogs, 2);
}

TEST_F(VettingReports, DispatchRunsTheChosenReportOnlyAfterOk) {
  WriteStandardPackages();
  project->VettingReport = vetreports::kEstimatedAcceptedSummary;
  hooks.Answer = 2;
  PrintVettingReports(*project, 6);
  EXPECT_TRUE(print.Pages.empty());
  hooks.Answer = 1;
  PrintVettingReports(*project, 6);
  ASSERT_EQ(print.Pages.size(), 1u);
  // The bid bill transfers first, then prints the summary with markups from
  // the vetted amounts, and puts both switches back.
  project->IncludeMarkups = 0, project->UseVettedAmounts = 0;
  RunVettingReport(*project, vetreports::kBidBill);
  EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"transfer", "summary markups=1 vetted=1"}));
  EXPECT_EQ(project->IncludeMarkups, 0);
  EXPECT_EQ(project->UseVettedAmounts, 0);
}

TEST_F(VettingReports, SummaryListsPackagesWithSheetsAndTotalsThem) {
  WriteStandardPackages();
  PrintEstimatedAcceptedSummary(*project);
  const PAGESHOT& p = OnlyPage();
  ASSERT_EQ(p.Columns.size(), 5u);
  EXPECT_EQ(p.Header[0], "SUMMARY OF ESTIMATED/ACCEPTED SUBCONTRACTS");
  EXPECT_EQ(p.Header[3], "INCLUDES   From : Electrical");
  EXPECT_EQ(p.Header[4], "SECTIONS   To   : Roofing");
  EXPECT_EQ(p.Headings,
            (std::vector<std::string>{"SC", "SUBCONTRACT NAME", "ESTIMATED AMT", "ACCEPTED AMT", "DIFFERENCE"}));
  // Plumbing has no sheet and the gap no code: two lines.
  EXPECT_EQ(p.At(1, 0), "EL");
  EXPECT_EQ(p.At(2, 0), "Electrical");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(3, 0)), 1500);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(4, 0)), 1600);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(5, 0)), 100);
  // Set as the whole column prints: two decimals, thousands separated.
  EXPECT_EQ(p.At(3, 0), "1,500.00");
  EXPECT_EQ(p.At(1, 1), "RF");
  // Equal totals give a zero difference, not an empty cell.
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(5, 1)), 0);
  EXPECT_FALSE(p.At(5, 1).empty());
  EXPECT_EQ(p.At(1, 2), "");
  const int last = Lines(p) - 1;
  EXPECT_EQ(p.At(2, last), "TOTAL COST OF SELECTED CONTRACTS");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(3, last)), 3500);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(4, last)), 3600);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(5, last)), 100);
}

TEST_F(VettingReports, DetailsGiveEachPackageItsPagesAndTotalsOnTheLastLine) {
  WriteStandardPackages();
  // Enough lines for Roofing to run over a page.
  std::vector<LINE> many;
  for (int i = 1; i <= 90; ++i) many.push_back({"R" + std::to_string(i), "Line", "m", "1", "10", "", {}});
  WriteSheet("RF", many);
  PrintEstimatedAcceptedDetails(*project);
  ASSERT_GE(print.Pages.size(), 3u);
  const PAGESHOT& el = print.Pages[0];
  const int L = Lines(el);
  ASSERT_LT(L - 2, 90);
  EXPECT_EQ(el.Headings[0], "BQRef");
  EXPECT_EQ(el.Header[4], "Electrical");
  EXPECT_EQ(el.At(1, 0), "A1");
  EXPECT_EQ(el.At(2, 1), "Sockets");
  EXPECT_DOUBLE_EQ(vettest::Figure(el.At(5, 0)), 200);
  EXPECT_DOUBLE_EQ(vettest::Figure(el.At(5, 1)), -100);
  EXPECT_EQ(el.At(2, L - 1), "Totals for this Contract");
  EXPECT_DOUBLE_EQ(vettest::Figure(el.At(3, L - 1)), 1500);
  EXPECT_DOUBLE_EQ(vettest::Figure(el.At(5, L - 1)), 100);
  // Roofing starts a page of its own, goes on to the next under the same
  // header and ends with its totals; a line without an accepted amount
  // leaves its cell empty. No blank page follows.
  const PAGESHOT& rf = print.Pages[1];
  EXPECT_EQ(rf.Header[4], "Roofing");
  EXPECT_EQ(rf.At(1, 0), "R1");
  EXPECT_EQ(rf.At(4, 0), "");
  EXPECT_EQ(rf.At(1, L - 3), "R" + std::to_string(L - 2));
  const PAGESHOT& more = print.Pages[2];
  EXPECT_EQ(more.At(1, 0), "R" + std::to_string(L - 1));
  EXPECT_EQ(more.At(2, L - 1), "Totals for this Contract");
  EXPECT_DOUBLE_EQ(vettest::Figure(more.At(3, L - 1)), 900);
  EXPECT_EQ(print.Pages.size(), 3u);
}

TEST(QuotationOrder, LowestNonZeroFirstWithAtMostNineZerosLeftOut) {
  struct CASE {
    double quotes[10];
    std::vector<int> listed;
  };
  const CASE cases[] = {
      {{0, 120000, 0, 95500, 0, 0, 0, 0, 0, 0}, {4, 2}},
      {{0, 0, 0, 0, 0, 0, 700, 0, 0, 0}, {7}},
      // No quotation at all: one zero entry is still listed.
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1}},
      {{300, 0, -50, 0, 0, 0, 0, 0, 0, 0}, {3, 10, 9, 8, 7, 6, 5, 4, 2, 1}},
      {{5, 4, 3, 2, 1, 6, 7, 8, 9, 10}, {5, 4, 3, 2, 1, 6, 7, 8, 9, 10}},
      // Larger than a 20-character table entry holds.
      {{1500000000.33, 2, 0, 0, 0, 0, 0, 0, 0, 0}, {2, 1}},
  };
  for (const CASE& c : cases) {
    vetreports::QUOTEORDER order = vetreports::OrderQuotations(c.quotes);
    EXPECT_EQ(order.Subbies, c.listed) << c.quotes[0] << " " << c.quotes[1];
  }
}

TEST_F(VettingReports, QuotationsSummarySetsQuotesCheapestFirstWithNamesBelow) {
  WriteList({{"EL", "Electrical", "Sparks Ltd", "Volt & Co", "Amp", "Ohm"},
             {"RF", "Roofing", "Tiles R Us"},
             {"GW", "Groundworks", "Digger"},
             {"PT", "Painting", "Brush"}});
  WriteSheet("EL", {{"A1", "Cabling", "m", "1", "100000", "110000", {"0", "120000", "0", "95500"}}});
  WriteSheet("RF", {{"B1", "Tiling", "m2", "1", "0", "500", {"500"}}});
  WriteSheet("GW", {{"C1", "Digging", "m3", "1", "10", "10", {}}});
  WriteSheet("PT", {{"D1", "Walls", "m2", "1", "10", "10", {"10"}}});
  project->VettingFirst = 1, project->VettingLast = 4, project->VettingRangePreset = 1;
  PrintQuotationsSummary(*project);
  const PAGESHOT& p = OnlyPage();
  ASSERT_EQ(p.Columns.size(), 16u);
  EXPECT_EQ(p.At(1, 0), "110,000");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(1, 0)), 110000);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(3, 0)), 10000);
  EXPECT_EQ(p.At(4, 0), "Electrical");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(5, 0)), 95500);
  EXPECT_EQ(p.At(5, 1), "Ohm");
  EXPECT_EQ(p.Numeric[4][1], 0);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(6, 0)), 120000);
  EXPECT_EQ(p.At(6, 1), "Volt & Co");
  EXPECT_EQ(p.At(7, 0), "");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(15, 0)), 24500);
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(16, 0)), 10);
  // A single quotation: no difference; an estimate of 0: no percentage.
  EXPECT_EQ(p.At(5, 3), "Tiles R Us");
  EXPECT_EQ(p.At(15, 2), "");
  EXPECT_EQ(p.At(16, 2), "");
  // No quotation at all still lists subcontractor 1 under "1".
  EXPECT_EQ(p.At(5, 5), "Digger");
  // The first lines of the second and fourth packages are shaded.
  const COLOUR shaded = PrintShade(defaults.boxShading);
  EXPECT_EQ(p.Backgrounds[0][0], kWhite);
  EXPECT_EQ(p.Backgrounds[0][2], shaded);
  EXPECT_EQ(p.Backgrounds[15][2], shaded);
  EXPECT_EQ(p.Backgrounds[0][4], kWhite);
  EXPECT_EQ(p.Backgrounds[0][6], shaded);
  const int last = Lines(p) - 1;
  EXPECT_EQ(p.At(4, last), "Quotations TOTALS");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(1, last)), 110520);
}

// The summary's 209 characters on an upright page: at the detailed font
// its columns held four characters, so every figure printed as overflow and
// the headings ran into each other.
TEST_F(VettingReports, QuotationsSummaryPrintsEveryFigureOnAnUprightPage) {
  WriteList({{"EL", "Electrical", "Sparks Ltd", "Volt & Co", "Amp", "Ohm"}});
  WriteSheet("EL", {{"A1", "Cabling", "m", "1", "100000", "110000", {"0", "120000", "0", "95500"}}});
  project->VettingFirst = project->VettingLast = 1;
  project->PreviewChoice = 0;
  PrintQuotationsSummary(*project);
  const std::vector<std::string> drawn = DrawnTexts();
  auto has = [&](const std::string& t) { return std::find(drawn.begin(), drawn.end(), t) != drawn.end(); };
  for (const char* figure : {"110,000", "100,000", "10,000", "95,500", "120,000", "24,500"})
    EXPECT_TRUE(has(figure)) << figure;
  // The percentage, in its seven characters, with its two decimals.
  EXPECT_TRUE(has("10.00"));
  for (const char* text : {"ACCEPTED", "VALUE IN", "ADJUSTMENT", "SUBCONTRACT NAME", "DIFF IN 2", "LOWEST", "ADJ'T",
                           "BY %", "Electrical", "Ohm", "Volt & Co", "Quotations TOTALS"})
    EXPECT_TRUE(has(text)) << text;
  for (const std::string& t : drawn) EXPECT_EQ(t.find("OV"), std::string::npos) << t;
}

// ADJ'T BY % keeps its two decimals where a figure of seven characters
// would have dropped them: printed, previewed and in the CSV copy.
TEST_F(VettingReports, QuotationsSummaryPercentageKeepsItsTwoDecimals) {
  WriteList({{"EL", "Electrical", "Sparks Ltd"}, {"RF", "Roofing", "Tiles R Us"}, {"PT", "Painting", "Brush"}});
  // 127.44 %, -3.5 %, and an accepted value equal to the estimate.
  WriteSheet("EL", {{"A1", "Cabling", "m", "1", "100000", "227440", {"227440"}}});
  WriteSheet("RF", {{"B1", "Tiling", "m2", "1", "2000", "1930", {"1930"}}});
  WriteSheet("PT", {{"D1", "Walls", "m2", "1", "10", "10", {"10"}}});
  project->VettingFirst = 1, project->VettingLast = 3, project->VettingRangePreset = 1;
  project->GenerateCsv = 1;
  project->SetCsvName("quotes");
  PrintQuotationsSummary(*project);
  const PAGESHOT& p = OnlyPage();
  EXPECT_EQ(p.At(16, 0), "127.44");
  EXPECT_EQ(p.At(16, 2), "-3.50");
  EXPECT_EQ(p.At(16, 4), "");
  const std::string csv = ReadBytes(Folder() + "CSVPrintFiles/quotes.csv");
  EXPECT_NE(csv.find("\"127.44\""), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"-3.50\""), std::string::npos) << csv;
  project->GenerateCsv = 0;
  project->PreviewChoice = 0;
  PrintQuotationsSummary(*project);
  const std::vector<std::string> drawn = DrawnTexts();
  for (const char* figure : {"127.44", "-3.50"})
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), figure), drawn.end()) << figure;
}

// Firms' names longer than their 11-character columns, previewed upright and
// landscape: each name is drawn whole (smaller, or on two lines within its
// line), as is every other text and figure, and none over another.
TEST_F(VettingReports, QuotationsSummaryDrawsLongNamesWhole) {
  WriteList(
      {{"RF", "Roof coverings", "Northern Roofing Ltd.", "Apex Roofs", "Weatherseal & Co", "Slate and Tile Supplies"}});
  WriteSheet("RF", {{"C2", "Roof covering", "m2", "140", "4550", "4340", {"4600", "4450", "4900", "4380"}}});
  project->VettingFirst = project->VettingLast = 1;
  for (const bool landscape : {false, true}) {
    SCOPED_TRACE(landscape);
    GivePrinter(landscape);
    print.Faults.clear();
    print.PagesChecked = 0;
    PrintQuotationsSummary(*project);
    ASSERT_EQ(print.PagesChecked, 1);
    const PAGESHOT& p = print.Pages[0];
    // Under "1" to "4": the names in the order of their quotations.
    EXPECT_EQ(p.At(5, 1), "Slate and Tile Supplies");
    EXPECT_EQ(p.At(6, 1), "Apex Roofs");
    EXPECT_EQ(p.At(7, 1), "Northern Roofing Ltd.");
    EXPECT_EQ(p.At(8, 1), "Weatherseal & Co");
    EXPECT_EQ(print.Faults, std::vector<std::string>{});
  }
}

// The worksheet reports on an upright page, printed: the sample's printable
// columns at a type they fit, every text and figure whole, none over another
// and none struck through by a rule.
TEST_F(VettingReports, WideSheetsPrintEveryColumnReadableAndNoneOverAnother) {
  WriteStandardPackages();
  {
    // Also the first subcontractor of the list's first package.
    SUBBYLIST details(project);
    vetting::SUBBYDETAILS d;
    d.Name = "Northern Roofing Ltd";
    d.Address = "12 Slate Row";
    d.Postcode = "M1 1AA";
    d.Phone = "0161 555 0101";
    d.Fax = "0161 555 0199";
    ASSERT_TRUE(details.WriteDetails("EL", 1, d));
  }
  struct CASE {
    int report;
    std::vector<std::string> texts;
  } cases[] = {
      {vetreports::kSubcontractList,
       {"CODE", "SUBCONTRACT", "SUBBY1", "QUOTE1", "DISC1", "Electrical", "Northern Roofing Ltd"}},
      {vetreports::kSubcontractorDetails,
       {"NAME", "ADDRESS", "POSTCODE", "PHONE", "FAX", "STATUS", "COMMENT1", "COMMENT2", "Northern Roofing Ltd",
        "0161 555 0101", "0161 555 0199"}},
      {vetreports::kVettingSheetDetails,
       {"BQREF", "DESCRIPTION", "UNIT", "QTY", "ESTIMATED", "ACCEPTED", "AMOUNT1", "TAG2", "Northern Roofing Ltd",
        "Volt & Co",
        // The amounts have no "Comma Format": printed as the sheet shows them.
        "Cabling", "1000.00", "1200.00", "1100.00", /* totals */ "1500.00", "1600.00", "1550.00"}},
  };
  project->PreviewChoice = 0;
  for (const bool landscape : {false, true})
    for (const CASE& c : cases) {
      GivePrinter(landscape);
      RunVettingReport(*project, c.report);
      std::vector<std::string> drawn;
      for (const auto& span : Printer().Spans) drawn.push_back(span.text);
      for (const std::string& t : c.texts)
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), t), drawn.end()) << c.report << " " << landscape << ": " << t;
      EXPECT_EQ(Printer().Overlaps(), std::vector<std::string>{}) << c.report << " " << landscape;
      EXPECT_EQ(Printer().RulesThroughTexts(), std::vector<std::string>{}) << c.report << " " << landscape;
      if (c.report != vetreports::kVettingSheetDetails) continue;
      // A firm's name heads his rate, amount and tag, in the heads' type: the
      // three columns hold it.
      const auto& spans = Printer().Spans;
      const auto name =
          std::find_if(spans.begin(), spans.end(), [](const auto& s) { return s.text == "Northern Roofing Ltd"; });
      ASSERT_NE(name, spans.end());
      const auto rate = std::find_if(spans.begin(), spans.end(),
                                     [&](const auto& s) { return s.page == name->page && s.text == "RATE1"; });
      ASSERT_NE(rate, spans.end());
      EXPECT_EQ(name->x, rate->x) << landscape;
      EXPECT_EQ(name->h, rate->h) << landscape;
    }
}

// The tester's run: the list previewed with "Generate CSV File" ticked and
// the name "xqlist" left no file anywhere and said nothing.
TEST_F(VettingReports, CsvCopyIsWrittenInThePreviewTooAndTheUserToldWhere) {
  WriteStandardPackages();
  project->GenerateCsv = 1;
  project->SetCsvName("xqlist");
  struct CASE {
    int report;
    const char* line;  // a line of the file
  } cases[] = {
      {vetreports::kSubcontractList, "\"RF\",\"Roofing\",\"Tiles R Us\","},
      {vetreports::kEstimatedAcceptedSummary, "\"EL\",\"Electrical\",\"1,500.00\",\"1,600.00\",\"100.00\","},
  };
  const std::string csv = Folder() + "CSVPrintFiles/xqlist.csv";
  for (const CASE& c : cases) {
    std::filesystem::remove(csv);
    stopping.Calls.clear();
    GivePrinter();
    RunVettingReport(*project, c.report);
    EXPECT_FALSE(print.Pages.empty()) << c.report;  // previewed
    ASSERT_TRUE(std::filesystem::exists(csv)) << c.report;
    EXPECT_NE(ReadBytes(csv).find(c.line), std::string::npos) << c.report << ReadBytes(csv);
    std::vector<std::string> told;
    for (const auto& call : stopping.Calls)
      if (call.text.find("CSV File Complete") != std::string::npos) told.push_back(call.text);
    ASSERT_EQ(told.size(), 1u) << c.report;
    EXPECT_NE(told[0].find("CSVPrintFiles/xqlist.csv'"), std::string::npos) << told[0];
  }
  // Unticked: no file, nothing said.
  std::filesystem::remove(csv);
  project->GenerateCsv = 0;
  stopping.Calls.clear();
  GivePrinter();
  RunVettingReport(*project, vetreports::kSubcontractList);
  EXPECT_FALSE(std::filesystem::exists(csv));
  for (const auto& call : stopping.Calls) EXPECT_EQ(call.text.find("CSV File"), std::string::npos);
}

TEST_F(VettingReports, BillsPrintOnlyTheSixColumnsUnpricedAndChangeNoFile) {
  WriteStandardPackages();
  const std::string parms = ReadBytes(Folder() + "DEMO.VetSheetParms");
  project->SuppressTotals = 0;
  PrintSubcontractBQs(*project);
  ASSERT_EQ(print.Pages.size(), 2u);
  const PAGESHOT& p = print.Pages[0];
  EXPECT_EQ(p.Header[0], "Subcontract BQ - 'Electrical'");
  EXPECT_EQ(p.Headings, (std::vector<std::string>{"BQREF", "DESCRIPTION", "UNIT", "QTY", "RATE", "COST"}));
  EXPECT_EQ(p.At(2, 0), "Cabling");
  EXPECT_NE(p.At(4, 0), "");
  EXPECT_EQ(p.At(5, 0), "");
  EXPECT_EQ(p.At(6, 0), "");
  for (const std::string& cell : p.Columns[5]) EXPECT_EQ(cell, "");
  EXPECT_EQ(print.Pages[1].Header[0], "Subcontract BQ - 'Roofing'");
  EXPECT_EQ(project->SuppressTotals, 0);
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.VetSheetParms"), parms);
  // The vetting sheet print keeps every printable column and its headings;
  // wider than the page, each sheet goes on in a further band of columns.
  print.Pages.clear();
  PrintVettingSheetDetails(*project);
  ASSERT_GE(print.Pages.size(), 2u);
  EXPECT_EQ(print.Pages[0].Header[0], "VETTING SHEET DETAILS - Electrical");
  EXPECT_EQ(print.Pages.back().Header[0], "VETTING SHEET DETAILS - Roofing");
  EXPECT_GT(print.Pages[0].Columns.size(), 6u);
}

TEST_F(VettingReports, SubcontractorDetailsPrintEveryColumnAndKeepTheirFlags) {
  WriteStandardPackages();
  std::filesystem::remove(vetting::SubbyListPath(project->FolderText, project->JobCodeText));
  {
    SUBBYLIST details(project);
    vetting::SUBBYDETAILS d;
    d.Name = "Sparks Ltd";
    d.Address = "1 High St";
    ASSERT_TRUE(details.WriteDetails("EL", 1, d));
  }
  // Mark the address column not printable in the file.
  PARMS file;
  file.SetFileName((Folder() + "DEMO.subbylistparms").c_str());
  ASSERT_TRUE(file.Load());
  file.printable[2] = 0;
  ASSERT_TRUE(file.Save());
  const std::string bytes = ReadBytes(Folder() + "DEMO.subbylistparms");
  PrintSubcontractorDetails(*project);
  const PAGESHOT& p = OnlyPage();
  EXPECT_EQ(p.Columns.size(), 8u);
  EXPECT_EQ(p.At(2, 0), "1 High St");
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.subbylistparms"), bytes);
}

TEST_F(VettingReports, StopKeepsWhatWasDoneSaysSoAndLeavesAnEarlierCsvFile) {
  WriteStandardPackages();
  // Printed, with a CSV copy.
  project->PreviewChoice = 0;
  project->GenerateCsv = 1;
  project->SetCsvName("summary");
  PrintEstimatedAcceptedSummary(*project);
  const std::string csv = Folder() + "CSVPrintFiles/summary.csv";
  ASSERT_TRUE(std::filesystem::exists(csv));
  const std::string whole = ReadBytes(csv);
  EXPECT_NE(whole.find("Roofing"), std::string::npos);
  // Stopped after the first package.
  GivePrinter();
  stopping.StopAfter = 1;
  PrintEstimatedAcceptedSummary(*project);
  EXPECT_EQ(ReadBytes(csv), whole);
  bool said = false;
  for (const auto& c : stopping.Calls) said |= c.text.find("The report was stopped") != std::string::npos;
  EXPECT_TRUE(said);
  // In the preview the stopped run still shows the packages done and their totals.
  stopping.Yields = 0;
  stopping.Abort = 0;
  project->PreviewChoice = 1;
  GivePrinter();
  PrintEstimatedAcceptedSummary(*project);
  const PAGESHOT& p = OnlyPage();
  EXPECT_EQ(p.At(1, 0), "EL");
  EXPECT_EQ(p.At(1, 1), "");
  EXPECT_DOUBLE_EQ(vettest::Figure(p.At(3, Lines(p) - 1)), 1500);
}

}  // namespace

namespace {

TEST_F(VettingReports, SubcontractListPrintsTheListsPrintableColumns) {
  // The demonstration's list marks the package and its first three
  // subcontractors printable: every firm of the sample with its quotation
  // and discount, on a page that stays readable.
  // Wider than the page, the list goes on in bands of columns, each under
  // the code and the name again.
  PrintSubcontractList(*project);
  ASSERT_FALSE(print.Pages.empty());
  const PAGESHOT& p = print.Pages[0];
  EXPECT_EQ(p.Header[0], "List of Subcontracts");
  std::vector<std::string> headings;
  for (const PAGESHOT& page : print.Pages) {
    ASSERT_GE(page.Headings.size(), 2u);
    EXPECT_EQ(page.Headings[0], "CODE");
    EXPECT_EQ(page.Headings[1], "SUBCONTRACT");
    headings.insert(headings.end(), page.Headings.begin() + 2, page.Headings.end());
  }
  EXPECT_EQ(headings, (std::vector<std::string>{"SUBBY1", "QUOTE1", "DISC1", "SUBBY2", "QUOTE2", "DISC2", "SUBBY3",
                                                "QUOTE3", "DISC3"}));
  EXPECT_FALSE(p.At(1, 0).empty());

  // Printed: each firm's name and figures drawn whole, none over another.
  project->PreviewChoice = 0;
  GivePrinter();
  PrintSubcontractList(*project);
  std::vector<std::string> drawn;
  for (const auto& span : Printer().Spans) drawn.push_back(span.text);
  for (const auto& package : fixture::FIXTUREBUILDER::DemoPackages())
    for (const auto& firm : package.Subbies) {
      char quote[40];
      std::snprintf(quote, sizeof quote, "%.2f", firm.Quote);
      // The quotations have no "Comma Format" in this list.
      const std::string shown = quote;
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), firm.Name), drawn.end()) << firm.Name;
      EXPECT_NE(std::find(drawn.begin(), drawn.end(), shown), drawn.end()) << firm.Name << " " << shown;
    }
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "5.00"), drawn.end());  // the third firm's discount
  EXPECT_EQ(Printer().Overlaps(), std::vector<std::string>{});
}

}  // namespace

namespace {

TEST_F(VettingReports, TheReportsCoverTheirOwnPackageRangeNotTheSections) {
  WriteStandardPackages();
  // Only Roofing; the estimate's range holds sections, which ending the
  // sheets' edits presets again.
  project->VettingFirst = project->VettingLast = 5;
  project->FirstSection = 1, project->LastSection = 3;
  PrintEstimatedAcceptedSummary(*project);
  const PAGESHOT& p = OnlyPage();
  EXPECT_EQ(p.At(1, 0), "RF");
  EXPECT_EQ(p.At(1, 1), "");
  EXPECT_EQ(project->VettingFirst, 5);
  EXPECT_EQ(project->VettingLast, 5);
}

}  // namespace
