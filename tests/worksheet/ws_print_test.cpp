// Worksheet printing read back from PDF files: printed columns, omitted
// rows, unit-code subtotal lines and keywords, the totals line; and the
// recording printer's whole log of a set of prints compared with a golden
// file (BRONDEL_WRITE_GOLDEN=<folder> writes it afresh).
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "kinds_fixture.h"
#include "platform/clock.h"
#include "print/page.h"
#include "print/print_fixture.h"
#include "print/print_services.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printer_device.h"
#include "print/printjob.h"
#include "print/recording_device.h"
#include "support/fixed_clock.h"
#include "support/golden.h"
#include "support/pdf_reader.h"
#include "support/temp_folder.h"
#include "worksheet/ews.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_print.h"

using namespace kindstest;

namespace {

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// The exit status is dropped, so a failing command shows up as missing text in the caller's
// checks.
std::string Shell(const std::string& command) {
  std::string out;
  // unique_ptr skips its deleter for a null pointer, so pclose runs only when popen succeeded.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

// One object answers for the worksheet data and for the printed page, so a test passes the same
// project to a sheet and has it supply the headings and footers.
class PRINTINGPROJECT : public fixture::FIXTUREPROJECT, public WSPRINTPROJECT, public PRINTPROJECT {
 public:
  using FIXTUREPROJECT::FIXTUREPROJECT;
  PRINTPROJECT* PrintProject() override { return this; }
  std::string JobCode() const override { return Job; }
  std::string Folder() const override { return ProjectFolder; }
  std::string Title() const override { return "Demonstration Office Building"; }
  std::string SubTitle() const override { return ""; }
  std::string Location() const override { return ""; }
  std::string BidCurrency() const override { return "GBP"; }
  std::string Estimator() const override { return ""; }
  std::string SectionName(int s) const override { return "Section " + std::to_string(s); }
  int PreviewChoice() const override { return 0; }
  int GenerateCsvFile() const override { return 0; }
  std::string CsvFileName() const override { return ""; }
  // Every section gets the code B, which is why the footer test expects B/1 and B/2 even though it
  // prints section 1.
  std::string SectionCode(int) override { return "B"; }
  // Both bases name these; the worksheet side answers.
  using FIXTUREPROJECT::Folder;
  using FIXTUREPROJECT::JobCode;
  using FIXTUREPROJECT::SectionName;
};

class KindsPrintTest : public KindsTest {
 protected:
  // The base set-up runs first because it supplies root. The services and defaults are installed
  // globally as pointers to members of this fixture, so TearDown has to withdraw them before the
  // members are destroyed.
  void SetUp() override {
    KindsTest::SetUp();
    SetPrintServices(&print);
    SetPrinterDefaults(defaults.get());
    ResetPrinterSetup();
    pdf = root + "sheet.pdf";
    plat::PrintSettings s;
    s.printer = plat::kPdfFilePrinterName;
    s.paper = "A4";
    s.outputFile = pdf;
    s.landscape = true;
    // Holds one device, enough for one PDF per test. Making it creates no file, and the tests of
    // refused prints rely on that when they check that the PDF does not exist.
    print.nextDevice = std::make_unique<PRINTERDEVICE>(s);
  }
  void TearDown() override {
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
    KindsTest::TearDown();
  }
  // Prints what a bill page shows: reference, description, unit, quantity,
  // rate and cost.
  static void BillColumns(WS& sheet) {
    // Columns count from 1. Each flag is assigned, not just switched on, so whatever the layout
    // had marked printable is replaced.
    for (int c = 1; c <= sheet.Parms.Columns(); ++c)
      sheet.Parms.printable[c] = c == sheet.BQREF || c == sheet.DESCRIPTION || c == sheet.UNIT || c == sheet.QTY ||
                                 c == sheet.RATE || c == sheet.COST;
  }
  // The demonstration data under a project that also prints.
  PRINTINGPROJECT& Project() {
    // The files must be written before LoadMasters reads them. EXPECT is used because ASSERT
    // cannot return from a function that has a result.
    EXPECT_TRUE(builder->WriteDemonstration());
    SetFormulaServices(&builder->Services);
    project = std::make_unique<PRINTINGPROJECT>(root, "DEMO");
    project->LoadMasters();
    return *project;
  }
  // The -layout option keeps the cells of a row on one text line, and pdftotext ends each page
  // with a form feed. The tests use both to tell rows and pages apart.
  std::string Text() { return Shell("pdftotext -layout '" + pdf + "' -"); }
  PRINTSERVICES print;
  std::unique_ptr<PRINTERDEFAULTS> defaults = std::make_unique<PRINTERDEFAULTS>();
  std::unique_ptr<PRINTINGPROJECT> project;
  std::string pdf;
};

TEST_F(KindsPrintTest, EstimateSectionPrintsItsRowsSubtotalsAndTotalsLine) {
  PRINTINGPROJECT& p = Project();
  EWS sheet(&p, 0, 2);
  BillColumns(sheet);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  // An omitted row, a subtotal line and a NULL line that prints nothing.
  int b2 = RowOf(sheet, sheet.BQREF, "B2");
  sheet.GotoRow(sheet.Rows);
  // AddRecord stores the buffer as the new last row, so without the clearing the row would start
  // with the cells of the one just visited. Afterwards sheet.Rows is the new row's number.
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  int omitted = sheet.Rows;
  sheet.SetCell(omitted, sheet.DESCRIPTION, "Provisional omitted item");
  sheet.SetCell(omitted, sheet.F, "0");
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  sheet.SetCell(sheet.Rows, sheet.DESCRIPTION, "Carried to summary");
  sheet.SetCell(sheet.Rows, sheet.UNIT, "*");
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  sheet.SetCell(sheet.Rows, sheet.DESCRIPTION, "null");
  sheet.SetCell(sheet.Rows, sheet.UNIT, "*");
  // Row 1 to -1 means to the end of the sheet. The last two arguments choose the options dialog
  // and the preview, both off here.
  ASSERT_TRUE(sheet.Print(nullptr, nullptr, "Substructure", 1, -1, 0, 0))
      << ::testing::PrintToString(print.messages) << ::testing::PrintToString(services.Texts("error"));
  sheet.Close();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  std::string text = Text();
  size_t at = 0;
  // Each search starts just after the previous match, so the texts must appear in this order.
  // 261.40 is listed twice because the subtotal and the totals line must both show it: 206.40 +
  // 55.00, with nothing from the omitted row.
  for (const char* want :
       {"Substructure", "BQREF", "DESCRIPTION", "B1", "Excavate trenches for foundations", "17.20", "206.40", "B2",
        "Mortar bedding", "22.00", "55.00", "Carried to summary", "261.40", "Totals for Substructure", "261.40"}) {
    size_t found = text.find(want, at);
    ASSERT_NE(found, std::string::npos) << want << " after " << at << "\n" << text;
    at = found + 1;
  }
  EXPECT_EQ(text.find("Provisional omitted item"), std::string::npos);
  EXPECT_EQ(text.find("null"), std::string::npos);
  (void)b2;
}

TEST_F(KindsPrintTest, NewPageEndsItsPageAndResetsGoOnTotalling) {
  PRINTINGPROJECT& p = Project();
  EWS sheet(&p, 0, 1);
  BillColumns(sheet);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  // Appends a row at the end. An empty cost leaves the COST cell unwritten, as the subtotal and
  // keyword lines need.
  auto add = [&](const char* description, const char* unit, const char* cost) {
    sheet.GotoRow(sheet.Rows);
    sheet.ClearRecordBuffer();
    sheet.AddRecord();
    sheet.SetCell(sheet.Rows, sheet.DESCRIPTION, description);
    sheet.SetCell(sheet.Rows, sheet.UNIT, unit);
    if (cost[0]) sheet.SetCell(sheet.Rows, sheet.COST, cost);
  };
  add("Page one total", "**", "");
  add("NEWPAGE", "*", "");
  add("Later item", "item", "100");
  add("Page two total", "*", "");
  ASSERT_TRUE(sheet.Print(nullptr, nullptr, "Preliminaries", 1, -1, 0, 0));
  sheet.Close();
  std::string text = Text();
  // A one-page print would also contain a form feed, so finding one proves little. The break is
  // proved by the two texts lying on either side of it.
  size_t feed = text.find('\f');
  ASSERT_NE(feed, std::string::npos) << text;
  // If "Later item" were missing, later would be npos and still pass the comparison with feed. The
  // search for "Page two total" from npos then fails, and its ASSERT stops the test.
  size_t first = text.find("Page one total"), later = text.find("Later item");
  EXPECT_LT(first, feed);
  EXPECT_GT(later, feed);
  EXPECT_EQ(text.find("NEWPAGE"), std::string::npos);
  // The level-1 total was reset by "**": page two's subtotal holds only the later item.
  size_t second = text.find("Page two total", later);
  ASSERT_NE(second, std::string::npos);
  // Cuts out the one printed line, so the figures checked below cannot come from the totals line
  // further down.
  std::string line = text.substr(second, text.find('\n', second) - second);
  EXPECT_NE(line.find("100.00"), std::string::npos) << line;
  // 4720 is the total before the later item and 4820 the sum if the reset had not worked. Either
  // one here would mean that page one's costs were carried over.
  EXPECT_EQ(line.find("4720"), std::string::npos) << line;
  EXPECT_EQ(line.find("4820"), std::string::npos) << line;
  // The whole report's total keeps everything: 2,500 + 2,220 + 100, shown as
  // the COST column shows it (no "Comma Format").
  EXPECT_NE(text.find("4820.00", second), std::string::npos) << text;
}

TEST_F(KindsPrintTest, EstimatePagesAreNumberedAfterTheirSectionAtTheFootersRight) {
  PRINTINGPROJECT& p = Project();
  EWS sheet(&p, 0, 1);
  BillColumns(sheet);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  sheet.GotoRow(sheet.Rows);
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  sheet.SetCell(sheet.Rows, sheet.DESCRIPTION, "NEWPAGE");
  sheet.SetCell(sheet.Rows, sheet.UNIT, "*");
  sheet.ClearRecordBuffer();
  sheet.AddRecord();
  sheet.SetCell(sheet.Rows, sheet.DESCRIPTION, "Second page item");
  ASSERT_TRUE(sheet.Print(nullptr, nullptr, "Preliminaries", 1, -1, 0, 0));
  sheet.Close();
  std::string text = Text();
  size_t feed = text.find('\f');
  ASSERT_NE(feed, std::string::npos) << text;
  // Each page's footer: the job code at the left, the section's page number
  // ending the line at the right.
  auto footer = [](const std::string& page) {
    std::string last;
    size_t start = 0;
    while (start < page.size()) {
      size_t end = page.find('\n', start);
      if (end == std::string::npos) end = page.size();
      std::string line = page.substr(start, end - start);
      if (line.find_first_not_of(" \f") != std::string::npos) last = line;
      start = end + 1;
    }
    return last;
  };
  std::string one = footer(text.substr(0, feed)), two = footer(text.substr(feed + 1));
  EXPECT_EQ(one.substr(one.find_first_not_of(" \f"), 4), "DEMO") << one;
  // Takes the three characters that end at the last non-blank one: if that is at index 79, the
  // text starts at 77.
  EXPECT_EQ(one.substr(one.find_last_not_of(' ') - 2, 3), "B/1") << one;
  EXPECT_EQ(two.substr(two.find_last_not_of(' ') - 2, 3), "B/2") << two;
  // Right-justified: both numbers end at the same place, near the right
  // edge of the footer, far right of the job code.
  testsupport::WordBox b1, b2, job;
  ASSERT_TRUE(testsupport::FindWord(pdf, 1, "B/1", &b1));
  ASSERT_TRUE(testsupport::FindWord(pdf, 2, "B/2", &b2));
  ASSERT_TRUE(testsupport::FindWord(pdf, 1, "DEMO", &job));
  // The right edges are compared, not the left ones, because the digits 1 and 2 may differ in
  // width.
  EXPECT_NEAR(b1.xMax, b2.xMax, 0.5);
  EXPECT_GT(b1.xMin, job.xMax + 300);
  EXPECT_NEAR(b1.yMin, b2.yMin, 0.5);
}

// The worksheet window's print: every column of an estimate sheet,
// previewed on an upright page of a printer whose type is wider than the one
// the column widths count in, at the window's own font: every text and
// figure drawn whole and none over another.
TEST_F(KindsPrintTest, EveryColumnPreviewedIsDrawnWholeAndApart) {
  PRINTINGPROJECT& p = Project();
  printtest::CHECKINGPRINT checking;
  checking.WidthPercent = 57;
  // The services and the device get the same width percentage, so text is measured and drawn at
  // one scale.
  checking.nextDevice = std::make_unique<printtest::SPANDEVICE>(4800, 6600, 600, 57);
  ResetPrinterSetup();
  SetPrintServices(&checking);
  EWS sheet(&p, 0, 2);
  for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.Parms.printable[c] = 1;
  ASSERT_TRUE(sheet.Open(RF_READ));
  // A copy of the default font, passed by address. The other prints here pass null instead.
  FONTREC font = PrinterDefaults().generalFont;
  EXPECT_TRUE(sheet.Print(nullptr, &font, "Substructure", 1, sheet.Rows, 0, 1));
  sheet.Close();
  // checking is a local object, so the fixture's services must be back in place before it goes out
  // of scope.
  SetPrintServices(&print);
  EXPECT_EQ(checking.Previews, 1);
  // Without a checked page the empty fault list below would prove nothing.
  EXPECT_GT(checking.PagesChecked, 0);
  EXPECT_EQ(checking.Faults, std::vector<std::string>{});
}

TEST_F(KindsPrintTest, NoPrintableColumnPrintsNothing) {
  PRINTINGPROJECT& p = Project();
  EWS sheet(&p, 0, 1);
  for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.Parms.printable[c] = 0;
  ASSERT_TRUE(sheet.Open(RF_READ));
  EXPECT_FALSE(sheet.Print(nullptr, nullptr, "Preliminaries", 1, -1, 0, 0));
  sheet.Close();
  EXPECT_EQ(services.Texts("inform").back(), "No columns have been set as PRINTABLE,No printout will result");
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(KindsPrintTest, OptionsDialogCancelsAndPrintsTheColumnsNotHidden) {
  PRINTINGPROJECT& p = Project();
  // Stands in for the user at the dialog by sending one button command to the options: 2 cancels
  // the print and 1 accepts it.
  struct PRESS : PRINTOPTIONSRUNNER {
    int id = 2;
    void Run(PRINTWSOPTIONS& options) override { options.OnCommand(id); }
  } press;
  SetPrintOptionsRunner(&press);
  EWS sheet(&p, 0, 1);
  ASSERT_TRUE(sheet.Open(RF_READ));
  // The cancelled print must leave the fixture's PDF device unused, since the accepted print below
  // has no other to write with.
  EXPECT_FALSE(sheet.Print(nullptr, nullptr, "Preliminaries", 1, -1, 1, 0));
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // With the dialog, the Printable flags do not matter; Hide does.
  press.id = 1;
  // With these flags a print without the dialog is refused, so the success below shows that the
  // dialog's path goes by hide.
  for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.Parms.printable[c] = 0;
  for (int c = 1; c <= sheet.Parms.Columns(); ++c)
    sheet.Parms.hide[c] = c == sheet.RC || c == sheet.CC || c == sheet.SCDE;
  EXPECT_TRUE(sheet.Print(nullptr, nullptr, "Preliminaries", 1, -1, 1, 0));
  sheet.Close();
  // press is local to this test, so the global pointer to it is cleared here.
  SetPrintOptionsRunner(nullptr);
  std::string text = Text();
  EXPECT_NE(text.find("Site establishment"), std::string::npos) << text;
  // VETAMT is not among the bill columns, so its heading shows that the columns left unhidden are
  // printed, while SCDE is missing because it was hidden.
  EXPECT_NE(text.find("VETAMT"), std::string::npos);
  EXPECT_EQ(text.find("SCDE"), std::string::npos);
}

TEST_F(KindsPrintTest, OneRowFromFiveToFive) {
  PRINTINGPROJECT& p = Project();
  EWS sheet(&p, 0, 1);
  BillColumns(sheet);
  ASSERT_TRUE(sheet.Open(RF_READ));
  int row = RowOf(sheet, sheet.BQREF, "A2");
  // The same row as first and last prints that row alone; the texts of other rows must be absent.
  ASSERT_TRUE(sheet.Print(nullptr, nullptr, "Preliminaries", row, row, 0, 0));
  sheet.Close();
  std::string text = Text();
  EXPECT_NE(text.find("Hoarding around the site"), std::string::npos) << text;
  EXPECT_EQ(text.find("Site establishment"), std::string::npos);
  EXPECT_EQ(text.find("1.8 m high plywood"), std::string::npos);
}

// Each print's whole log: an estimate section with an omitted row, every
// unit code and keyword, a quantity in tonnes and enough rows for three
// pages, printed with and without the options dialog, one row of it, and
// the resource library with its shading.
TEST_F(KindsPrintTest, EachPrintDrawsWhatTheGoldenLogHolds) {
  // The header's date: a fixed local time while the prints run.
  testsupport::FixedClock clock(0);
  PRINTINGPROJECT& p = Project();
  std::string all;
  // Performs one print on a new recording device and appends its name, result, drawing log and
  // messages to the text compared at the end. The parameter hides the fixture's print member,
  // hence this->print.
  auto run = [&](const std::string& name, const std::function<int()>& print) {
    ResetPrinterSetup();
    auto d = std::make_unique<RECORDINGDEVICE>();
    // Ownership of the device moves to the print services, so this plain pointer is what still
    // reaches its log. The log is copied before the next run hands over another device.
    RECORDINGDEVICE* dev = d.get();
    this->print.nextDevice = std::move(d);
    // Drops the messages of earlier steps, so each section lists those of its own print.
    services.Calls.clear();
    const int ok = print();
    // The "==== " prefix is also given to GoldenDifference as the mark that starts a section, so
    // the two must stay the same.
    all += "==== " + name + " " + std::to_string(ok) + "\n";
    for (const std::string& l : dev->log) all += l + "\n";
    all += "-- messages\n";
    for (const auto& call : services.Calls) all += call.what + ": " + call.text + "\n";
  };
  EWS sheet(&p, 0, 2);
  BillColumns(sheet);
  ASSERT_TRUE(sheet.Open(RF_UPDATE));
  auto add = [&](const char* description, const char* unit, const char* qty = "", const char* f = "") {
    sheet.GotoRow(sheet.Rows);
    sheet.ClearRecordBuffer();
    sheet.AddRecord();
    sheet.SetCell(sheet.Rows, sheet.DESCRIPTION, description);
    sheet.SetCell(sheet.Rows, sheet.UNIT, unit);
    // Empty arguments leave their cells unwritten, so a row without a quantity differs from one
    // with a zero.
    if (*qty) sheet.SetCell(sheet.Rows, sheet.QTY, qty);
    if (*f) sheet.SetCell(sheet.Rows, sheet.F, f);
  };
  add("Provisional omitted item", "m", "3", "0");
  add("Steel", "T", "2.345");
  add("Carried", "*");
  add("Hash total", "#");
  add("Reset total", "**");
  // The keywords are in small letters here, while the page test above writes NEWPAGE in capitals.
  add("null", "*");
  add("lfy", "*");
  // The joined string is a temporary that lives until the call ends, so add may use its pointer
  // but must not keep it.
  for (int i = 0; i < 70; ++i) add(("Filler " + std::to_string(i)).c_str(), "nr", "1");
  add("newpage", "*");
  add("After the break", "m", "4");
  add("Hash reset", "##");
  run("estimate section", [&] { return sheet.Print(nullptr, nullptr, "Substructure", 1, -1, 0, 0); });
  run("estimate section through the options dialog", [&] {
    // Hiding exactly the columns that are not printable makes the dialog's print choose the same
    // columns as the first run. The flags stay set for the later prints of this sheet.
    for (int c = 1; c <= sheet.Parms.Columns(); ++c) sheet.Parms.hide[c] = !sheet.Parms.printable[c];
    return sheet.Print(nullptr, nullptr, "Substructure", 1, -1, 1, 0);
  });
  // The defaults object is shared with the printing code, so a change here takes effect at the
  // next print. The old value is kept to undo it, or the later runs would be shaded too.
  const int shading = defaults->boxShading;
  defaults->boxShading = 2;
  run("estimate section shaded", [&] { return sheet.Print(nullptr, nullptr, "Substructure", 1, -1, 0, 0); });
  defaults->boxShading = shading;
  run("one row", [&] { return sheet.Print(nullptr, nullptr, "Substructure", 2, 2, 0, 0); });
  // A range of 0 to 0 means the row the sheet stands on, so the move to row 3 decides what the
  // next run prints.
  sheet.GotoRow(3);
  run("the current row", [&] { return sheet.Print(nullptr, nullptr, "Substructure", 0, 0, 0, 0); });
  sheet.Close();
  RCF library(&p);
  // If the library does not open, its two sections are simply absent from the log, and the
  // comparison with a golden file that holds them fails.
  if (library.Open(RF_READ)) {
    for (int c = 1; c <= library.Parms.Columns(); ++c) library.Parms.printable[c] = 1;
    run("resource library", [&] { return library.Print(nullptr, nullptr, "Resources", 1, -1, 0, 0); });
    defaults->boxShading = 2;
    run("resource library shaded", [&] { return library.Print(nullptr, nullptr, "Resources", 1, -1, 0, 0); });
    defaults->boxShading = shading;
    library.Close();
  }

  const std::string golden = testsupport::GoldenText("worksheet/ws_print_golden.txt", all);
  // Stops at a missing or empty golden text before the comparison, whose empty result means that
  // nothing differs.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ("", testsupport::GoldenDifference(golden, all, "==== "));
}

}  // namespace
