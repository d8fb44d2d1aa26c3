// The error log: its file, and the list it shows in the page preview, with
// headers on every page and every second row shaded.
#include <memory>
#include <string>
#include <vector>

#include "app/errorlog.h"
#include "app/vetting_generation.h"
#include "app_fixture.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/print_services.h"
#include "print/recording_device.h"

namespace {

// Records the preview pages while the preview runs (the store is emptied
// when the job ends).
class PREVIEWRECORD : public PRINTSERVICES {
 public:
  // Copies the cell texts out as plain strings, so the tests can compare them after the job and
  // its pages are gone.
  void RunPreview(PRINTJOB& job) override {
    ++previewsRun;
    // Preview pages count from 1, and the second bound keeps the index inside PreviewPages however
    // many pages were counted.
    for (int i = 1; i <= CountedPages && i < kPreviewSlots; ++i) {
      PAGE* p = PreviewPages[i];
      if (!p) continue;
      std::vector<std::vector<std::string>> rows;
      std::vector<int> shaded;
      for (int r = 0; r < p->listRowsPerPage; ++r) {
        std::vector<std::string> row;
        // Cell rows count from 1 while r counts from 0, hence r + 1.
        for (size_t c = 0; c < p->listParts.size(); ++c) row.push_back(p->listParts[c]->Cell(r + 1).GetText());
        // An empty first and third column marks the end of the filled rows on a page. Reading
        // row[2] relies on the list having at least three columns.
        if (row[0].empty() && row[2].empty()) break;
        rows.push_back(row);
        // The first column stands for its whole row: 1 when its background is not white.
        shaded.push_back(p->listParts[0]->Cell(r + 1).background != kWhite);
      }
      pages.push_back(rows);
      shades.push_back(shaded);
      rowsPerPage = p->listRowsPerPage;
    }
    preview = job.preview;
  }
  std::vector<std::vector<std::vector<std::string>>> pages;
  std::vector<std::vector<int>> shades;
  int rowsPerPage = 0;
  int preview = -1;
};

// Installs the recording services and printer defaults for each test. Both are members handed over
// by pointer, so TearDown must take them out again before the fixture is destroyed.
class ErrorLog : public apptest::ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    SetPrintServices(&services);
    SetPrinterDefaults(&defaults);
    ResetPrinterSetup();
  }
  void TearDown() override {
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
    ProgramFolderTest::TearDown();
  }
  // Tests that need a printer call this first; the others run with no device waiting.
  void GivePrinter() { services.nextDevice = std::make_unique<RECORDINGDEVICE>(); }
  PREVIEWRECORD services;
  PRINTERDEFAULTS defaults;
};

TEST_F(ErrorLog, FileLinesKeepFieldsApart) {
  {
    // The inner block destroys the log before its file is read, so the comparison sees everything
    // written.
    ERRORLOG log(nullptr, "errors.txt");
    log.Add("B1", "12", "Cell text, with commas");
    log.Add("B,2", "1\n3", "two\nlines");
    EXPECT_EQ(log.Count(), 2);
  }
  // Commas in the first two fields become spaces, since a comma divides fields: "B,2" is written
  // "B 2". The description comes last and may keep its own, but line breaks turn into spaces
  // everywhere to hold one entry to one line.
  EXPECT_EQ(apptest::ReadBytes("errors.txt"), "B1,12,Cell text, with commas\nB 2,1 3,two lines\n");
}

TEST_F(ErrorLog, AFileThatCannotBeMadeStillCountsItsLines) {
  ERRORLOG log(nullptr, "no/such/folder/errors.txt");
  EXPECT_FALSE(log.FileOpen());
  log.Add("a", "b", "c");
  EXPECT_EQ(log.Count(), 1);
}

TEST_F(ErrorLog, NoLinesShowNothing) {
  GivePrinter();
  ERRORLOG log(nullptr, "errors.txt");
  // With nothing logged, Print returns 0 before any printer dialog or preview, even though a
  // printer is there.
  EXPECT_EQ(log.Print(nullptr, "Data File Error Listing"), 0);
  EXPECT_EQ(services.previewsRun, 0);
  EXPECT_EQ(services.dialogsRun, 0);
}

TEST_F(ErrorLog, ListIsPreviewedWithHeadersOnEveryPageAndAlternateShading) {
  GivePrinter();
  ERRORLOG log(nullptr, "errors.txt");
  const int lines = 130;
  for (int i = 0; i < lines; ++i) log.Add("S1", std::to_string(i + 1).c_str(), "Bad, very bad");
  ASSERT_EQ(log.Print(nullptr, "Data File Error Listing"), 1);
  EXPECT_EQ(services.previewsRun, 1);
  EXPECT_EQ(services.preview, 1);
  ASSERT_GT(services.rowsPerPage, 0);
  int perPage = services.rowsPerPage;
  // Rounds up to whole pages: at 50 rows a page, 130 lines give (130 + 49) / 50 = 3.
  ASSERT_EQ(static_cast<int>(services.pages.size()), (lines + perPage - 1) / perPage);
  EXPECT_EQ(services.pages[0][0], (std::vector<std::string>{"S1", "1", "Bad, very bad"}));
  // The second page must carry on where the first stopped: at 50 rows a page its first entry is
  // 51, so no line is lost or repeated at the break.
  EXPECT_EQ(services.pages[1][0][1], std::to_string(perPage + 1));
  EXPECT_EQ(services.shades[0][0], 0);
  EXPECT_EQ(services.shades[0][1], 1);
  EXPECT_EQ(services.shades[0][2], 0);
  EXPECT_EQ(services.shades[1][1], 1);
  // Adding after printing writes nothing but still counts.
  log.Add("x", "y", "z");
  EXPECT_EQ(log.Count(), lines + 1);
  // Print has closed the file, so the later Add raises only the count.
  EXPECT_FALSE(log.FileOpen());
}

TEST_F(ErrorLog, ErrorFilePrintsOnTheCallersJobWithoutShading) {
  GivePrinter();
  apptest::WriteBytes("codes.txt", "A1,4,No package, for item\nA2,7,Missing\n");
  PRINTJOB job(nullptr, 80, 0);
  // Set before StartDoc, so that the job starts as a preview.
  job.preview = 1;
  ASSERT_EQ(job.StartDoc(0), 1);
  ASSERT_EQ(PrintErrorFile(&job, "codes.txt", "Coding Errors"), 1);
  // The caller started this job and ends it itself; the recorded pages are looked at only
  // afterwards.
  job.End();
  ASSERT_EQ(services.pages.size(), 1u);
  ASSERT_EQ(services.pages[0].size(), 2u);
  // Only the first two commas divide a line, so the one inside the description stays in the third
  // column.
  EXPECT_EQ(services.pages[0][0][2], "No package, for item");
  // The second row, which the log's own listing shades, stays white here.
  EXPECT_EQ(services.shades[0][1], 0);
}

}  // namespace

namespace {

// GivePrinter is left out on purpose: the preview must run without asking for a printer and leave
// no printer context behind.
TEST_F(ErrorLog, PreviewNeedsNoPrinterAndLeavesNoneChosen) {
  ERRORLOG log(nullptr, "errors.txt");
  log.Add("S1", "1", "Missing");
  ASSERT_EQ(log.Print(nullptr, "Data File Error Listing"), 1);
  EXPECT_EQ(services.dialogsRun, 0);
  EXPECT_EQ(services.previewsRun, 1);
  ASSERT_EQ(services.pages.size(), 1u);
  EXPECT_EQ(services.pages[0][0][2], "Missing");
  EXPECT_EQ(PrinterDC(), nullptr);
}

}  // namespace

namespace {

// The problems of a log whose file could not be made are still listed.
TEST_F(ErrorLog, ProblemsAreListedEvenWhenTheFileCannotBeMade) {
  // The folder does not exist, so the listing cannot depend on reading the lines back from the
  // file.
  ERRORLOG log(nullptr, "no/such/folder/errors.txt");
  log.Add("S1", "4", "Missing, twice");
  log.Add("S2", "9", "Bad");
  ASSERT_EQ(log.Print(nullptr, "Data File Error Listing"), 1);
  ASSERT_EQ(services.pages.size(), 1u);
  ASSERT_EQ(services.pages[0].size(), 2u);
  EXPECT_EQ(services.pages[0][0], (std::vector<std::string>{"S1", "4", "Missing, twice"}));
  EXPECT_EQ(services.pages[0][1][0], "S2");
}

}  // namespace

namespace {

// Generation's coding errors on a printer: the title, the three columns and
// every line, the reference's comma kept in the description column.
TEST_F(ErrorLog, VettingCodingErrorsArePrintedOnAJobOfTheirOwn) {
  auto device = std::make_unique<RECORDINGDEVICE>();
  // The plain pointer is taken before the move, which leaves device empty. The checks below read
  // the log through it, so the device has to outlive the printing call.
  RECORDINGDEVICE* dev = device.get();
  services.nextDevice = std::move(device);
  apptest::WriteBytes("Vetting Error Report", "A,3,Duplicate BQREF Code 'A,1'\nB,0,Invalid SCDE\n");
  ASSERT_EQ(PrintVettingErrors(nullptr, "Vetting Error Report"), 1);
  std::string drawn;
  // Position 0 with rfind tests for a prefix, so only the records of drawn text are joined and
  // other drawing records are passed over.
  for (const auto& l : dev->log)
    if (l.rfind("text ", 0) == 0) drawn += l + "\n";
  for (const char* text : {"Vetting Coding Errors", "SECTN CODE", "ERROR DESCRIPTION", "Duplicate BQREF Code 'A,1'",
                           "Invalid SCDE"})
    EXPECT_NE(drawn.find(text), std::string::npos) << text << "\n" << drawn;
  EXPECT_EQ(dev->pagesStarted, 1);
}

}  // namespace
