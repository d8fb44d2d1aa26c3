// CSV print files: a printed run writes the headings and every page, a
// preview or a run without pages leaves an earlier file alone, and only plain
// names inside the project's CSV folder are written.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "print/csv_print_file.h"
#include "print/page.h"
#include "print_fixture.h"

namespace {

// Gives each test an empty project folder of its own, with CSV output switched on under the name
// "report". PRINTJOB is handed the project's address and already checks the CSV name while it is
// constructed, so a test has to finish changing project before it builds the job.
class CsvPrint : public PrintTest {
 protected:
  void SetUp() override {
    PrintTest::SetUp();
    // The process id and the test name keep test programs that run side by side out of each
    // other's folders.
    dir = std::filesystem::temp_directory_path() / ("print_csv_" + std::to_string(getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left behind by an earlier process with the same id would upset the file counts
    // below, so it is emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    project.folder = dir.string() + "/";
    project.csv = 1;
    project.csvName = "report";
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    PrintTest::TearDown();
  }
  std::filesystem::path dir;
  TESTPROJECT project;
};

TEST_F(CsvPrint, PrintedRunWritesHeadingsAndEveryPage) {
  GivePrinter(4800, 1400);  // 15 lines: 5 list rows a page
  defaults->topMargin = 0;
  PRINTJOB job(&project, 80, 0);
  // Six rows at five a page need a second page, and the quotes in the text show that a quote
  // inside a field is written doubled.
  RunReport(job, 6, "Say \"hi\"");
  std::string csv = ReadFile(dir.string() + "/CSVPrintFiles/report.csv");
  std::string header =
      "\"Listing\"\r\n\"PROJECT : Riverside Clinic\"\r\n\"SubTitle : Phase 2\"\r\n\"COMPANY : \"\r\n"
      "\"DATE : " + std::string(job.DateText()) + " " + job.TimeText() + "\"\r\n\"Bid Currency : GBP\"\r\n\r\n";
  // The column headings come once, at the top of the file, while the page header and the footer
  // with job code and page number come with both pages. Page 2 holds only row 6, and its four
  // unused rows are still written, as empty fields.
  std::string expected =
      "\"\",\"\",\r\n\"Code\",\"Amount\",\r\n\"\",\"\",\r\n" + header +
      "\"Say \"\"hi\"\" 1\",\"1.00\",\r\n\"Say \"\"hi\"\" 2\",\"2.00\",\r\n\"Say \"\"hi\"\" 3\",\"3.00\",\r\n"
      "\"Say \"\"hi\"\" 4\",\"4.00\",\r\n\"Say \"\"hi\"\" 5\",\"5.00\",\r\n"
      "\r\n\"J123\"\r\n\"1\"\r\n" +
      header +
      "\"Say \"\"hi\"\" 6\",\"6.00\",\r\n\"\",\"\",\r\n\"\",\"\",\r\n\"\",\"\",\r\n\"\",\"\",\r\n"
      "\r\n\"J123\"\r\n\"2\"\r\n";
  EXPECT_EQ(csv, expected);
  int files = 0;
  // Counting the folder's entries shows that the run left nothing beside report.csv.
  for (const auto& e : std::filesystem::directory_iterator(dir / "CSVPrintFiles")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CsvPrint, PreviewLeavesAnEarlierFileAlone) {
  std::filesystem::create_directories(dir / "CSVPrintFiles");
  { std::ofstream(dir / "CSVPrintFiles" / "report.csv", std::ios::binary) << "earlier run\r\n"; }
  GivePrinter();
  project.preview = 1;
  // csvInPreview keeps its initial value here, unlike in the next test, so this preview must not
  // write the file.
  PRINTJOB job(&project, 80, 0);
  RunReport(job, 3);
  EXPECT_EQ(services.previewsRun, 1);
  EXPECT_EQ(ReadFile(dir.string() + "/CSVPrintFiles/report.csv"), "earlier run\r\n");
}

// A report that asks for it writes its preview into the file just as the
// printed run above, the figures as printed, and names the file it left.
TEST_F(CsvPrint, PreviewThatAsksForItWritesWhatAPrintedRunWrites) {
  GivePrinter(4800, 1400);
  defaults->topMargin = 0;
  PRINTJOB printed(&project, 80, 0);
  RunReport(printed, 6, "Say \"hi\"");
  const std::string path = dir.string() + "/CSVPrintFiles/report.csv";
  const std::string whole = ReadFile(path);
  EXPECT_EQ(printed.CsvWritten(), path);
  // With the first run's file gone, the comparison below can only succeed on a file that the
  // preview wrote itself.
  std::filesystem::remove(path);

  // The second run needs a printer of its own, of the same size, so that both runs break their
  // pages after the same rows.
  GivePrinter(4800, 1400);
  project.preview = 1;
  PRINTJOB previewed(&project, 80, 0);
  // The flag belongs to the job and not to the project, so it is set after construction and before
  // RunReport starts the document.
  previewed.csvInPreview = 1;
  // The same date and time as the printed run, so the two can be compared.
  std::snprintf(previewed.dateText, sizeof previewed.dateText, "%s", printed.DateText());
  std::snprintf(previewed.timeText, sizeof previewed.timeText, "%s", printed.TimeText());
  RunReport(previewed, 6, "Say \"hi\"");
  EXPECT_EQ(services.previewsRun, 1);
  EXPECT_EQ(ReadFile(path), whole);
  EXPECT_EQ(previewed.CsvWritten(), path);
}

TEST_F(CsvPrint, RunThatPrintsNoPageLeavesAnEarlierFileAlone) {
  std::filesystem::create_directories(dir / "CSVPrintFiles");
  { std::ofstream(dir / "CSVPrintFiles" / "report.csv", std::ios::binary) << "earlier run\r\n"; }
  GivePrinter();
  // Three rows do not reach page 7, so the chosen range of 7 to 9 selects nothing and the run ends
  // with a message instead of a file.
  PrinterSetupData().fromPage = 7;
  PrinterSetupData().toPage = 9;
  PRINTJOB job(&project, 80, 0);
  RunReport(job, 3);
  ASSERT_FALSE(services.messages.empty());
  EXPECT_EQ(services.messages.back(), "info: No PAGES resulted from Print Selections");
  EXPECT_EQ(ReadFile(dir.string() + "/CSVPrintFiles/report.csv"), "earlier run\r\n");
}

// Stops a report after its first page has gone to the CSV output. What was written by then must
// neither replace the earlier report.csv nor stay in the folder under another name.
TEST_F(CsvPrint, AbandonedRunLeavesAnEarlierFileAndNoOther) {
  std::filesystem::create_directories(dir / "CSVPrintFiles");
  { std::ofstream(dir / "CSVPrintFiles" / "report.csv", std::ios::binary) << "earlier run\r\n"; }
  GivePrinter(4800, 1400);  // 5 list rows a page
  defaults->topMargin = 0;
  PRINTJOB job(&project, 80, 0);
  ASSERT_EQ(job.StartDoc(0), 1);
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* heads[1];
  PAGEPART* lists[1];
  ASSERT_EQ(page->LayoutColumnReport("Listing", 0, 0, heads, lists, 1, 1, "Code", "20", 0), 1);
  ASSERT_TRUE(job.PageBreak());  // page 1 goes to the file
  // AddBox returns a false value once the page has no box slot left, so the empty loop fills the
  // page to its limit. That makes the next PageBreak fail.
  while (page->AddBox(PRINTRECT{0, 0, 10, 10}, 0, kBlack, kWhite)) {
  }
  // A null return is how PageBreak says the report cannot go on. The caller still ends the page,
  // deletes it and ends the job, in the same order as after a good run.
  EXPECT_EQ(job.PageBreak(), nullptr);
  job.EndPage();
  delete page;
  job.End();
  EXPECT_EQ(ReadFile(dir.string() + "/CSVPrintFiles/report.csv"), "earlier run\r\n");
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "CSVPrintFiles")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(CsvPrint, FileNames) {
  // One character more than the 79 that a name may have, so it tests the limit exactly.
  const std::string tooLong(80, 'x');
  struct Case {
    const char* name;
    const char* file;  // empty: refused
  } cases[] = {
      {"report", "report.csv"},
      {"report.csv", "report.csv"},
      {"my.csv.txt", "my.csv.txt"},
      {"REPORT.CSV", "REPORT.CSV.csv"},
      {"../evil", ""},
      {"..\\evil", ""},
      {"/tmp/evil", ""},
      {"sub/evil", ""},
      {"C:evil", ""},
      {"..", ""},
      {"line\nfeed", ""},
      {tooLong.c_str(), ""},  // longer than the settings hold
  };
  // As the table shows, .csv is added unless the name already contains it in lower case:
  // my.csv.txt stays as it is, while REPORT.CSV becomes REPORT.CSV.csv. Names with a separator, a
  // colon, a line feed or just two dots give an empty path.
  for (const Case& c : cases) {
    // The folder ends in a backslash here, and the expected path shows it turned into a slash.
    std::string path = CsvPrintPath("/p/J1.Dir\\", c.name);
    if (*c.file)
      EXPECT_EQ(path, std::string("/p/J1.Dir/CSVPrintFiles/") + c.file) << c.name;
    else
      EXPECT_EQ(path, "") << c.name;
  }
  project.csvName = "../outside";
  GivePrinter();
  PRINTJOB job(&project, 80, 0);
  // The refusal is reported by the constructor, before any document is started.
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_EQ(services.messages[0].rfind("error: CSV file name '../outside'", 0), 0u);
  RunReport(job, 3);
  EXPECT_FALSE(std::filesystem::exists(dir / "outside.csv"));
  // The refused name stops only the CSV output: RunReport still runs, and not even the
  // CSVPrintFiles folder is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "CSVPrintFiles"));
  // A name longer than its field is refused aloud, not dropped or cut.
  services.messages.clear();
  project.csvName = tooLong;
  // A new job is needed because the name is read at construction; the first job would not notice
  // the change.
  PRINTJOB longer(&project, 80, 0);
  ASSERT_EQ(services.messages.size(), 1u);
  EXPECT_NE(services.messages[0].find("is longer than 79 characters,No CSV file is written"), std::string::npos)
      << services.messages[0];
}

}  // namespace
