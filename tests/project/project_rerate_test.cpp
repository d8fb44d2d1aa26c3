// Re-rating a project: composite rates brought up to date pass by pass,
// exchange rates from the currency table, the locks, a stopped run said to
// the user, and the offer made when a project of an earlier release opens.
#include "project/project_rerate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backup_fixture.h"
#include "base/recfile.h"
#include "project/control_lock.h"
#include "project/project_open.h"
#include "project/vetting_commands.h"
#include "worksheet/parms.h"
#include "worksheet/rcf.h"

namespace projecttest {
namespace {

class ProjectRerateTest : public BackupTest {
 protected:
  // The row of the library holding a resource code.
  static int RowOf(RCF& library, const char* code) {
    for (int r = 1; r <= library.Rows; ++r)
      if (library.PeekCell(r, library.RC) == code) return r;
    return 0;
  }
  bool Shows(const std::string& status) {
    const auto all = Said("status");
    return std::find(all.begin(), all.end(), status) != all.end();
  }
  int StatusIndex(const std::string& status) {
    const auto all = Said("status");
    return static_cast<int>(std::find(all.begin(), all.end(), status) - all.begin());
  }
  void SetRelease(const std::string& line) { WriteBytes(Folder() + "DEMO.Control", line.empty() ? "" : line + "\r\n"); }
};

TEST_F(ProjectRerateTest, CompositesTakeTheChangedRatesAndTheProjectIsLeftChangedAndShared) {
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->SheetsExist, 1);  // the vetting sheet of the fixture
  RCF& library = *p->OwnResources;
  ASSERT_TRUE(library.Open(RF_UPDATE));
  const int labourer = RowOf(library, "LA10"), mortar = RowOf(library, "MORTAR");
  ASSERT_GT(labourer, 0);
  ASSERT_GT(mortar, 0);
  const double before = library.CellValue(mortar, library.RATE);
  library.AutoRecalc = 0;  // the composite row is left stale, as a rate typed elsewhere leaves it
  library.SetCell(labourer, library.RATE, "6.00");
  library.Close();
  WriteBytes(Folder() + "NoDistributions", "0\r\n0\r\n");
  services.Calls.clear();
  RECORDINGVETTINGCOMMANDS vetting;
  SetVettingCommands(&vetting);

  RerateProject(*p);
  SetVettingCommands(nullptr);
  // The vetting layer is told before the work and its window pointer cleared after.
  ASSERT_EQ(vetting.Calls.size(), 2u);
  EXPECT_EQ(vetting.Calls[0].what, "bulk");
  EXPECT_EQ(vetting.Calls[1].what, "clear window");
  EXPECT_EQ(vetting.Calls[1].project, p);

  ASSERT_TRUE(library.Open(RF_READ));
  EXPECT_DOUBLE_EQ(library.CellValue(mortar, library.RATE), before + 2.0);  // two hours of labour
  library.Close();
  EXPECT_EQ(Said("inform").front(), "Changes you make,will not be reflected in the Vetting Sheets");
  EXPECT_TRUE(Shows("1:- Re-Rating 'DEMO' -"));
  EXPECT_LT(StatusIndex("2:Composite Rates - Pass 1"), StatusIndex("2:Composite Rates - Pass 2"));
  EXPECT_LT(StatusIndex("2:Composite Rates - Pass 2"), StatusIndex("2:Composite Rates - Pass 3"));
  EXPECT_FALSE(Shows("2:Composite Rates - Pass 4"));
  EXPECT_LT(StatusIndex("2:Composite Rates - Pass 3"), StatusIndex("2:Section 'A'-'Preliminaries'"));
  EXPECT_LT(StatusIndex("2:Section 'A'-'Preliminaries'"), StatusIndex("2:Tidying Up"));
  EXPECT_FALSE(Shows("2:Updating Exchange Rates"));  // the library has no exchange-rate column
  EXPECT_FALSE(std::filesystem::exists(Folder() + "NoDistributions"));
  EXPECT_EQ(p->Changed, 1);
  EXPECT_EQ(p->Rerating, 0);
  EXPECT_EQ(p->SheetsExist, 1);
  CONTROLLOCK other;
  EXPECT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kExclusive), 0);
  EXPECT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kShared), 1);
}

TEST_F(ProjectRerateTest, ALockedOrHeldProjectIsNotTouched) {
  for (int held : {0, 1}) {
    SCOPED_TRACE(held ? "held elsewhere" : "locked");
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    CONTROLLOCK other;
    if (held) ASSERT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kShared), 1);
    else p->Locked = 1;
    services.Calls.clear();
    RerateProject(*p);
    EXPECT_EQ(Said("error").back(), "Cannot PROCEED,Project in USE");
    EXPECT_FALSE(Shows("2:Composite Rates"));
    other.Release();
    // Back to the shared hold: another copy can read, none can take it whole.
    CONTROLLOCK third;
    EXPECT_EQ(third.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kExclusive), 0);
    CloseProject(p, 1);
  }
}

TEST_F(ProjectRerateTest, AStoppedRerateFinishesItsTidyingAndSaysItWasStopped) {
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  services.Calls.clear();
  services.Abort = 1;
  RerateProject(*p);
  services.Abort = 0;
  EXPECT_TRUE(Shows("2:Composite Rates - Pass 1"));
  EXPECT_FALSE(Shows("2:Composite Rates - Pass 2"));
  EXPECT_FALSE(Shows("2:Section 'A'-'Preliminaries'"));
  EXPECT_TRUE(Shows("2:Tidying Up"));
  EXPECT_EQ(Said("inform").back(), "Re-Rating STOPPED,The project has been only partly re-rated");
  EXPECT_EQ(p->Changed, 1);
}

TEST_F(ProjectRerateTest, ExchangeRatesComeFromTheCurrencyTableByCode) {
  // The library's code and quantity columns serve as its currency columns.
  PARMS parms;
  parms.SetFileName((Folder() + "DEMO.RESOURCEPARMS").c_str());
  ASSERT_EQ(parms.Load(), 1);
  ASSERT_STREQ(parms.name[6], "SCDE");
  ASSERT_STREQ(parms.name[8], "QTY");
  std::snprintf(parms.name[6], sizeof parms.name[6], "CURR/N");
  std::snprintf(parms.name[8], sizeof parms.name[8], "EX RATE");
  ASSERT_EQ(parms.Save(), 1);
  PROJECT* p = Open();  // DEMO.Currencies has GBP at 0.8
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->MultiCurrency, 1);
  RCF& library = *p->OwnResources;
  const int code = library.FindColumn("CURR/N"), rate = library.FindColumn("EX RATE");
  ASSERT_EQ(code, 6);
  ASSERT_EQ(rate, 8);
  ASSERT_TRUE(library.Open(RF_UPDATE));
  const char* codes[] = {"GBP", "XXX", ""};
  for (int r = 1; r <= 3; ++r) {
    library.SetCell(r, code, codes[r - 1]);
    library.SetCell(r, rate, "9");
  }
  library.Close();
  services.Calls.clear();
  RerateProject(*p);
  for (auto& e : Said("error")) ADD_FAILURE() << e;
  EXPECT_TRUE(Shows("2:Updating Exchange Rates"));
  ASSERT_TRUE(library.Open(RF_READ));
  EXPECT_DOUBLE_EQ(library.CellValue(1, rate), 0.8);
  EXPECT_DOUBLE_EQ(library.CellValue(2, rate), 9);  // a code the table lacks
  EXPECT_DOUBLE_EQ(library.CellValue(3, rate), 9);
  library.Close();
  // Without the currencies file the step is left out.
  CloseProject(p, 1);
  std::filesystem::remove(Folder() + "DEMO.Currencies");
  p = Open();
  ASSERT_NE(p, nullptr);
  services.Calls.clear();
  RerateProject(*p);
  EXPECT_FALSE(Shows("2:Updating Exchange Rates"));
  EXPECT_TRUE(Shows("2:Tidying Up"));
}

TEST_F(ProjectRerateTest, OpeningAProjectOfAnEarlierReleaseOffersTheRerate) {
  struct CASE {
    const char* release;
    int control;
    bool offered;
  } cases[] = {
      {"Version 6 Release 2.090", 0, true},
      {"Version 6 Release 2.091", 0, false},
      {"Version 6 Release 2.408", 0, false},
      {"Version 6 Release 2.090", 1, false},  // Ctrl held while it opens
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.release) + (c.control ? " with Ctrl" : ""));
    SetRelease(c.release);
    host.Control = c.control;
    services.Calls.clear();
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    const auto informs = Said("inform");
    const bool asked =
        std::find(informs.begin(), informs.end(), "Need to Re-rate this,earlier version Project") != informs.end();
    EXPECT_EQ(asked, c.offered);
    EXPECT_EQ(Shows("1:- Re-Rating 'DEMO' -"), c.offered);
    EXPECT_EQ(p->Changed, c.offered ? 1 : 0);
    p->Changed = 0;
    CloseProject(p, 1);
  }
  EXPECT_EQ(ReleaseNeedsRerate(2.0909), 1);
  EXPECT_EQ(ReleaseNeedsRerate(2.091), 0);
}

// A control file with no release line was not written whole: the project
// is reported damaged and not opened, instead of being offered a re-rate
// that its own hold then refuses. Text where the release stands is no
// release line either.
TEST_F(ProjectRerateTest, AnEmptyControlFileIsReportedDamagedAndOffersNoRerate) {
  for (const std::string& bytes :
       {std::string(), std::string("\r\n"), std::string("   \r\nVersion 6 Release 2.408\r\n"),
        std::string("\0\0\0\0", 4), std::string("garbage\r\n"), std::string("this is not a control file at all\r\n"),
        std::string("Version 6 Release two\r\n"), std::string("Version 6 Release   \r\n")}) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    WriteBytes(Folder() + "DEMO.Control", bytes);
    services.Calls.clear();
    EXPECT_EQ(Open(), nullptr);
    const auto errors = Said("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("The project's control file is damaged,'"), 0u) << errors[0];
    EXPECT_NE(errors[0].find("DEMO.Control'"), std::string::npos) << errors[0];
    EXPECT_TRUE(Said("inform").empty());
    EXPECT_FALSE(Shows("1:- Re-Rating 'DEMO' -"));
  }
}

}  // namespace
}  // namespace projecttest
