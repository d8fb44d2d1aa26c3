// The estimate's CITE export over the export fixture: the whole file against
// a golden file (also under a decimal-comma locale), xmllint, the currency
// code, and a failed write reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "export_fixture.h"
#include "project/cite_xml.h"
#include "project/currencies.h"
#include "project/project.h"
#include "support/decimal_comma_locale.h"
#include "support/xml_check.h"
#include "ui/services.h"
#include "worksheet/fmt.h"

namespace {

// Exports a small two-section project to BILL.xml and checks the bytes, the currency code and the
// messages the export reports. Build makes the project and also sets two frame-service texts that
// outlast a single test, which is why TearDown clears them. Each test calls Build first, changes
// what it needs, runs ExportCITE and reads the result back as raw bytes through Written.
class CiteExportTest : public billtest::BillTest {
 protected:
  PROJECT* Build() {
    // A null result makes the caller's ASSERT_TRUE(Build()) stop the test before it uses the
    // project.
    if (!MakeProject(exporttest::Sections())) return nullptr;
    std::snprintf(project->Defaults.Title, sizeof project->Defaults.Title, "%s", "Caf\xE9 \"Works\" & Co");
    std::snprintf(project->Defaults.BidCurrency, sizeof project->Defaults.BidCurrency, "%s", "Pound \xA3");
    project->FirstSection = 1;
    project->LastSection = 2;
    // CiteSystemText counts these from 1, so Texts[0] is its text 1 and Texts[1] its text 2.
    DefaultFrameServices().Texts[0] = "Smith & Sons";
    DefaultFrameServices().Texts[1] = "0042";
    return project;
  }
  void TearDown() override {
    DefaultFrameServices().Texts[0].clear();
    DefaultFrameServices().Texts[1].clear();
    // A hook left set would go on refusing renames in later tests.
    plat::SetFileFaultHook(nullptr);
    billtest::BillTest::TearDown();
  }
  std::string Written() { return testsupport::ReadWholeFile(Folder("BILL") + "BILL.xml"); }
};

TEST_F(CiteExportTest, EstimateMatchesGoldenFile) {
  ASSERT_TRUE(Build());
  // Lives to the end of the test, so both exports see the same time and can match one golden file.
  exporttest::FixedClock clock;
  EXPECT_EQ(project->ExportCITE(), 1);
  const std::string bytes = Written();
  const std::string golden = exporttest::Golden("estimate_cite.xml", bytes);
  // Two empty strings would compare equal, so an empty golden text has to stop the test here.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(bytes, golden);
  if (testsupport::XmlLintAvailable()) {
    EXPECT_EQ(testsupport::XmlWellFormed(Folder("BILL") + "BILL.xml"), 1);
  }
  // Counted before the second export, which would report again.
  EXPECT_EQ(Errors("Export to CITE Complete,File = '"), 1);
  EXPECT_FALSE(Ended());

  // A second run, under a decimal-comma locale, writes the same bytes.
  testsupport::DecimalCommaLocale comma;
  if (!comma.Name()) GTEST_SKIP() << "no decimal-comma locale installed";
  EXPECT_EQ(project->ExportCITE(), 1);
  EXPECT_EQ(Written(), golden);
}

TEST_F(CiteExportTest, MarkupsAreDistributedFirstAndCostsStayWithoutThem) {
  ASSERT_TRUE(Build());
  project->SectionRecord(2)->Markup = 10;
  project->IncludeMarkups = 1;
  EXPECT_EQ(project->ExportCITE(), 1);
  EXPECT_TRUE(std::filesystem::exists(Folder("BILL") + "NoDistributions"));
  // B'1 costs 8.00; its 0.80 markup is no part of the planned cost.
  EXPECT_NE(Written().find("description=\"Brick | wall\" unit=\"m2\" quantity=\"2.000000\" planned_item_cost=\"8.000000\""),
            std::string::npos);
}

TEST_F(CiteExportTest, CurrencyTableGivesTheIsoCode) {
  ASSERT_TRUE(Build());
  EXPECT_EQ(project->CiteCurrencyCode(), "Pound \xA3");
  project->Currencies = std::make_unique<CURRENCYTABLE>(Folder("BILL") + "BILL.Currencies");
  project->MultiCurrency = 1;
  std::snprintf(project->Currencies->Codes[1], CURRENCYTABLE::kCodeSize, "%s", "GBP");
  std::snprintf(project->Currencies->Names[1], CURRENCYTABLE::kNameSize, "%s", "Pound \xA3");
  // Bid counts from 1 and the arrays from 0, so 2 selects Codes[1], "GBP".
  project->Currencies->Bid = 2;
  EXPECT_EQ(project->CiteCurrencyCode(), "GBP");
  project->ExportCITE();
  EXPECT_NE(Written().find("iso_currency_code=\"GBP\""), std::string::npos);
  // DEFAULTS keeps the name.
  EXPECT_STREQ(project->Defaults.BidCurrency, "Pound \xA3");
}

TEST_F(CiteExportTest, FailedWriteIsReportedAndKeepsTheOldFile) {
  ASSERT_TRUE(Build());
  testsupport::TempFolder none("unused");
  {
    // The temporary stream closes at the end of this statement, so the old bytes are on disk
    // before the export starts.
    std::ofstream(Folder("BILL") + "BILL.xml", std::ios::binary) << "old";
  }
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  // The result is 1 even though the write fails; the message and the file's contents tell the
  // outcome.
  EXPECT_EQ(project->ExportCITE(), 1);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(Written(), "old");
  EXPECT_EQ(Errors("Export to CITE failed,File = '"), 1);
  EXPECT_EQ(Errors("Export to CITE Complete"), 0);
}

}  // namespace
