// The resource library: code table and its check, lookups and pending new
// resources, copies between libraries, and composites broken down into the
// seven cost categories.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kinds_fixture.h"
#include "support/temp_folder.h"
#include "worksheet/workup_services.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "worksheet/clip_services.h"
#include "worksheet/rcf.h"
#include "worksheet/resource_totals.h"

using namespace kindstest;

namespace {

// Adds two things to the base fixture: a recorder for the clip services and a builder of small
// libraries. Library writes its rows to disk and closes them, so each test opens its own RCF on
// the returned project and sees only what the file holds. Several RCF objects on one project stand
// for several users of the same library.
class KindsResourcesTest : public KindsTest {
 protected:
  struct ROW {
    const char *code, *type, *rate;
  };
  // A library of plain rows written cell by cell (no build-ups).
  fixture::FIXTUREPROJECT& Library(const std::vector<ROW>& rows) {
    fixture::FIXTUREPROJECT& p = builder->CreateProject("JOB", "Test job");
    // A library whose code column is wider than the stored code width.
    std::vector<fixture::COLUMN> columns = fixture::ResourceColumns();
    // Widened before the parameters are written, so that the 20-character code of the check test
    // fits its cell whole.
    columns[0].Width = 30;
    fixture::WriteParms(p.ProjectFolder + "JOB.RESOURCEPARMS", columns);
    p.LoadMasters();
    RCF library(&p);
    EXPECT_TRUE(library.Open(RF_UPDATE));
    for (size_t i = 0; i < rows.size(); ++i) {
      // The new library already has one row, so the first entry fills that row and only later
      // entries add one. Adding for every entry would leave row 1 empty and shift the row numbers
      // the tests expect.
      if (i) {
        // The new record goes in after the current row, so the last row is made current first. The
        // buffer is cleared so that the new row does not start with the previous row's cells.
        library.GotoRow(library.Rows);
        library.ClearRecordBuffer();
        library.AddRecord();
      }
      int r = library.Rows;
      library.SetCell(r, library.RC, rows[i].code);
      library.SetCell(r, library.CC, rows[i].type);
      library.SetCell(r, library.RATE, rows[i].rate);
    }
    library.Close();
    return p;
  }
  RECORDINGCLIPSERVICES clip;
  void SetUp() override {
    KindsTest::SetUp();
    // Set after the base SetUp and taken away before the base TearDown, so the global pointer
    // never outlives the recorder it points to.
    SetClipServices(&clip);
  }
  void TearDown() override {
    SetClipServices(nullptr);
    KindsTest::TearDown();
  }
};

TEST_F(KindsResourcesTest, LookedUpRateIsTheCellUnlessItLinksToABuildUp) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}});
  RCF library(&p);
  ASSERT_TRUE(library.Open(RF_READ));
  ASSERT_TRUE(library.BuildCodeTable(0));
  KINDSERVICES kinds;
  kinds.SetLibrary(&library);
  WS sheet;
  std::string text;
  // This lookup has to come first. ResourceColumnText is given no code and answers from the record
  // the library looked up last, which is also why the edits to library.Record below change its
  // answers.
  ASSERT_STREQ(library.Lookup("A1").RateText, "5.0");
  ASSERT_TRUE(kinds.ResourceColumnText(sheet, "RATE", 1, text));
  EXPECT_EQ(text, "5");  // the cell as stored, not its number form
  EXPECT_FALSE(kinds.ResourceColumnText(sheet, "NOSUCH", 0, text));
  // A composite's link gives way to its rate.
  library.GotoRow(1);
  // The distance of the RATE cell from the start of the library's row buffer is also its place in
  // Record.Raw, which holds the same row layout.
  char* cell = library.Record.Raw + (library.CellPtr(library.RATE) - library.Buffer().data());
  // The link is seven characters and the terminator makes eight, which is exactly the size given.
  std::snprintf(cell, 8, "`r00012");
  // No build-up exists for this link. The rate is set by hand to a figure that differs from the
  // cell, so the last argument can be seen to choose: 1 gives the rate in place of a link, 0 gives
  // the link itself.
  std::snprintf(library.Record.RateText, sizeof library.Record.RateText, "12.0");
  ASSERT_TRUE(kinds.ResourceColumnText(sheet, "RATE", 1, text));
  EXPECT_EQ(text, "12.0");
  ASSERT_TRUE(kinds.ResourceColumnText(sheet, "RATE", 0, text));
  EXPECT_EQ(text, "`r00012");
  library.Close();
}

TEST_F(KindsResourcesTest, CodeTableSkipsEmptyCodesAndEndsWithAnEmptyEntry) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "1"}, {"B1", "MA", "2"}, {"", "", ""}, {"D1", "PE", "3"}});
  RCF library(&p);
  ASSERT_TRUE(library.BuildCodeTable(0));
  // Entries count from 1 and NextFreeEntry is one past the last, so four rows with one empty code
  // give three entries.
  EXPECT_EQ(library.NextFreeEntry - 1, 3);
  EXPECT_EQ(library.Table[1].Code, "A1");
  EXPECT_EQ(library.Table[3].Code, "D1");
  // Table index and sheet row part company after the empty row 3: entry 3 is D1 in row 4. Entry 4
  // is the empty end entry and gives row 0, the same answer as for no row.
  EXPECT_EQ(library.GetResourceRow(3), 4);
  EXPECT_EQ(library.GetResourceRow(4), 0);
  EXPECT_EQ(library.FindResourceIndex("D1"), 3);
  EXPECT_EQ(library.FindResourceIndex("C1"), 0);
}

TEST_F(KindsResourcesTest, CheckListsDuplicatesMisformedCompositesAndOverlongCodes) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"},
                                        {"B1", "MA", "2"},
                                        {"A1", "LA", "7"},
                                        {"BAD", "+", "12"},
                                        {"ABCDEFGHIJKLMNOPQRS9", "LA", "1"}});
  RCF library(&p);
  // The argument 1 asks for the check as well as the table; the findings are left in Errors.
  ASSERT_TRUE(library.BuildCodeTable(1));
  ASSERT_EQ(library.Errors.size(), 3u);
  // An error holds the code, the row and the message. The row named is that of the second A1, row
  // 3, not the first one.
  EXPECT_EQ(library.Errors[0], (std::vector<std::string>{"A1", "3", "Duplicate Resource Code"}));
  // BAD has the composite type "+" but a plain 12 as its rate, where a composite needs a link to
  // its build-up.
  EXPECT_EQ(library.Errors[1][2], "Misformed Composite - ** MUST BE FIXED **");
  EXPECT_EQ(library.Errors[2][0], "ABCDEFGHIJKLMNOPQRS9");
  // The three errors go out as one printed list, not one each.
  EXPECT_EQ(clip.Printed, 1);
  EXPECT_EQ(services.Texts("inform").back(), "List of Duplicate/Misformed Resources, will now be Printed");
  // Both A1 rows stay; the first is found. The misformed one is left out.
  EXPECT_EQ(library.Lookup("A1").Row, 1);
  EXPECT_STREQ(library.Lookup("A1").RateText, "5.0");
  // A code that is not found gives a record with an empty Code, not a null, so callers can test
  // the text directly.
  EXPECT_STREQ(library.Lookup("BAD").Code, "");
  // Codes longer than the stored width stay distinct.
  EXPECT_EQ(library.Lookup("ABCDEFGHIJKLMNOPQRS9").Row, 5);
  // The first 19 characters of a longer code must not match it; the comparison is on the whole
  // code.
  EXPECT_STREQ(library.Lookup("ABCDEFGHIJKLMNOPQRS").Code, "");
}

TEST_F(KindsResourcesTest, PendingResourcesAreFoundUntilTheCommitWritesThem) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}});
  RCF library(&p);
  RESOURCERECORD record;
  std::snprintf(record.Code, sizeof record.Code, "NEW1");
  std::snprintf(record.Type, sizeof record.Type, "MA");
  std::snprintf(record.RateText, sizeof record.RateText, "9.5");
  // Only the code is put into the raw row image, at its column's offset, with five bytes for four
  // characters and the terminator. The rate is given in RateText alone, yet the committed row must
  // show 9.5.
  std::snprintf(library.CellPtr(library.RC) - library.Buffer().data() + record.Raw, 5, "NEW1");
  library.AddNewResource(record, "", 0);
  // Found although no row exists in the file yet. Pending resources are kept on the project, not
  // in the sheet.
  EXPECT_STREQ(library.Lookup("NEW1").RateText, "9.5");
  ASSERT_TRUE(library.CommitNewResources());
  EXPECT_TRUE(p.Pending.empty());
  ASSERT_TRUE(library.Open(RF_READ));
  EXPECT_EQ(library.Rows, 2);
  EXPECT_EQ(Cell(library, 2, library.RC), "NEW1");
  EXPECT_EQ(Cell(library, 2, library.RATE), "9.5");
  library.Close();
  // With Pending empty the answer can only come from the file, now as row 2.
  EXPECT_EQ(library.Lookup("NEW1").Row, 2);
}

TEST_F(KindsResourcesTest, TheNinetyNinthPendingResourceIsRefused) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}});
  RCF library(&p);
  RESOURCERECORD record;
  // Codes N0 to N98 are all different, so it is the limit that stops the last one and not a
  // duplicate. 98 are kept and N98 brings the message.
  for (int i = 0; i < 99; ++i) {
    std::snprintf(record.Code, sizeof record.Code, "N%d", i);
    library.AddNewResource(record, "", 0);
  }
  EXPECT_EQ(p.Pending.size(), 98u);
  EXPECT_EQ(services.Texts("inform").back(), "Maximum number of NEW resources reached");
}

TEST_F(KindsResourcesTest, LookupsRebuildTheTableAfterTheFileGrew) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}});
  RCF library(&p);
  EXPECT_EQ(library.Lookup("A1").Row, 1);
  {
    // A second RCF makes the change and is closed before the next lookup, so the first one has to
    // notice the growth by itself; its table was built when the file had one row.
    RCF other(&p);
    ASSERT_TRUE(other.Open(RF_UPDATE));
    other.GotoRow(1);
    other.ClearRecordBuffer();
    other.AddRecord();
    other.SetCell(2, other.RC, "Z9");
    other.Close();
  }
  EXPECT_EQ(library.Lookup("Z9").Row, 2);
}

// Looked-up records are held: a code looked up again is not read from the
// file (opening it would fail here), until the library is written, in
// place or by a row added, when the next lookup reads what it holds now.
TEST_F(KindsResourcesTest, LookupsReadTheFileOnlyAfterTheLibraryChanged) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}, {"B2", "MA", "7"}});
  RCF library(&p);
  ASSERT_STREQ(library.Lookup("A1").RateText, "5.0");
  ASSERT_STREQ(library.Lookup("B2").RateText, "7.0");
  // Static so that the hook can name it without a capture. It is assigned separately on the next
  // line because an initialiser would run only once, and a repeated run of the test has a new
  // folder.
  static std::string gLibraryName;
  gLibraryName = library.DataFileName;
  // From here on, opening this one file fails. A lookup that still gives the right rate must have
  // taken it from the held records.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kOpen && path == gLibraryName;
  });
  EXPECT_STREQ(library.Lookup("A1").RateText, "5.0");
  EXPECT_STREQ(library.Lookup("B2").RateText, "7.0");
  EXPECT_EQ(library.Lookup("B2").Row, 2);
  // The hook is global and would also stop the edits below from opening the library.
  plat::SetFileFaultHook(nullptr);
  struct EDIT {
    const char* what;
    std::function<void(RCF&)> edit;
    const char* code;
    const char* rate;
  } edits[] = {
      {"a rate changed in place", [](RCF& other) { other.SetCell(1, other.RATE, "6"); }, "A1", "6.0"},
      {"another row's rate changed", [](RCF& other) { other.SetCell(2, other.RATE, "8.5"); }, "B2", "8.5"},
  };
  // The edits build on each other in one file. Neither adds a row, so a held record must be given
  // up for a change in place too, not just when the file grows.
  for (const EDIT& e : edits) {
    {
      RCF other(&p);
      ASSERT_TRUE(other.Open(RF_UPDATE));
      e.edit(other);
      other.Close();
    }
    EXPECT_STREQ(library.Lookup(e.code).RateText, e.rate) << e.what;
  }
}

// Another process's edit is seen within a second of the last look at the
// file, without a look at it for every lookup before that.
TEST_F(KindsResourcesTest, AnotherProcesssEditIsSeenWithinASecond) {
  fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}});
  // With the manual clock, time passes only through AdvanceClock, so the one-second limit can be
  // tested to the tick.
  plat::UseManualClock(true);
  plat::SetManualTicks(5000);
  RCF library(&p);
  EXPECT_EQ(library.Lookup("A1").Row, 1);
  // This miss is remembered as well: the last look at the file is at tick 5000.
  EXPECT_EQ(library.Lookup("Z9").Row, 0);
  // A real second process is needed. The child changes only its own copy of the memory, so nothing
  // in the parent is told of the edit and only the file can show it.
  pid_t child = fork();
  if (child == 0) {
    RCF other(&p);
    // The child leaves with _exit on both paths. Returning would let it run the rest of the test
    // and the TearDown, which removes the folder the parent still uses.
    if (!other.Open(RF_UPDATE)) _exit(1);
    other.GotoRow(1);
    other.ClearRecordBuffer();
    other.AddRecord();
    other.SetCell(2, other.RC, "Z9");
    other.Close();
    _exit(0);
  }
  int status = 0;
  // Waiting here makes sure the row is written before the clock moves. A status of 0 means the
  // child opened the library and ended normally.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0, status);
  plat::AdvanceClock(999);
  // At tick 5999 only 999 have passed since the look at 5000, so the old answer still stands. This
  // lookup does not look at the file and so does not restart the second; at 6000 the new row is
  // seen.
  EXPECT_EQ(library.Lookup("Z9").Row, 0);
  plat::AdvanceClock(1);
  EXPECT_EQ(library.Lookup("Z9").Row, 2);
  // The clock setting is global and would otherwise stay manual for the tests that follow.
  plat::UseManualClock(false);
}

// The table kept by CurrentCodeTable is always the one a rebuild would
// make now: kept (no walk) only while the file holds the bytes it was built
// from, whoever changed it and however (in place within one clock tick, a
// row added, the file replaced by an equal copy, grown by another party).
TEST_F(KindsResourcesTest, TheCodeTableIsKeptOnlyWhileTheFileHoldsItsBytes) {
  // Writes the table as text for comparison. The index found for each code is included, so the
  // search is compared along with the entries.
  auto tableOf = [](RCF& library) {
    std::vector<std::string> out;
    for (int i = 1; i < library.NextFreeEntry; ++i)
      out.push_back(library.Table[i].Code + "@" + std::to_string(library.Table[i].Record) + "/" +
                    std::to_string(library.Table[i].Row) + "#" +
                    std::to_string(library.FindResourceIndex(library.Table[i].Code.c_str())));
    return out;
  };
  // Counts table walks by the status message that a walk shows. A kept table shows none.
  auto walks = [&] {
    int n = 0;
    for (const auto& call : services.Calls) n += call.what == "status" && call.text == "2:Updating RC Codelist";
    return n;
  };
  auto editOther = [](fixture::FIXTUREPROJECT& p, const std::function<void(RCF&)>& edit) {
    RCF other(&p);
    ASSERT_TRUE(other.Open(RF_UPDATE));
    edit(other);
    other.Close();
  };
  struct CASE {
    const char* what;
    std::function<void(fixture::FIXTUREPROJECT&, RCF&)> change;
    bool kept;
  } cases[] = {
      {"nothing changed", [](fixture::FIXTUREPROJECT&, RCF&) {}, true},
      {"looked up since", [](fixture::FIXTUREPROJECT&, RCF& library) { library.Lookup("B2"); }, true},
      {"a code rewritten in place by another party",
       [&](fixture::FIXTUREPROJECT& p, RCF&) { editOther(p, [](RCF& o) { o.SetCell(2, o.RC, "Q7"); }); }, false},
      {"written over with its own bytes", [](fixture::FIXTUREPROJECT&, RCF& library) {
         // The bytes are read before the file is opened for writing, which empties it. The file
         // stays the same one with the same contents, so the table may be kept even if the stamp
         // has moved.
         const std::string host = plat::HostPath(library.DataFileName);
         const std::string bytes = testsupport::ReadWholeFile(host);
         std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
       }, true},
      {"two bytes changed in place, the size and perhaps the stamp kept", [](fixture::FIXTUREPROJECT&, RCF& library) {
         const std::string host = plat::HostPath(library.DataFileName);
         const size_t at = testsupport::ReadWholeFile(host).find("B2");
         ASSERT_NE(at, std::string::npos);
         // Opened for both reading and writing, which does not empty the file. Two bytes replace
         // two, so the size gives no hint and the contents have to be compared.
         std::fstream f(host, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(static_cast<std::streamoff>(at));
         f.write("Q7", 2);
       }, false},
      {"a row added by another party", [&](fixture::FIXTUREPROJECT& p, RCF&) {
         editOther(p, [](RCF& o) {
           o.GotoRow(o.Rows);
           o.ClearRecordBuffer();
           o.AddRecord();
           o.SetCell(o.Rows, o.RC, "Z9");
         });
       }, false},
      {"a row added here", [](fixture::FIXTUREPROJECT&, RCF& library) {
         ASSERT_TRUE(library.Open(RF_UPDATE));
         library.GotoRow(library.Rows);
         library.ClearRecordBuffer();
         library.AddRecord();
         library.SetCell(library.Rows, library.RC, "H4");
         // Even though the library itself is told of the new row, the table no longer matches the
         // bytes it was built from, so a walk is expected.
         library.NoteNewRow(library.Rows);
         library.Close();
       }, false},
      {"replaced by an equal copy", [](fixture::FIXTUREPROJECT&, RCF& library) {
         const std::string host = plat::HostPath(library.DataFileName);
         // The copy has equal bytes but is another file under the old name. Unlike the rewrite
         // with its own bytes above, this must cause a walk.
         std::filesystem::copy_file(host, host + ".copy");
         std::filesystem::rename(host + ".copy", host);
       }, false},
      {"bytes added at the end by another party", [](fixture::FIXTUREPROJECT&, RCF& library) {
         std::ofstream(plat::HostPath(library.DataFileName), std::ios::app | std::ios::binary) << "xx";
       }, false},
      {"built with the check", [](fixture::FIXTUREPROJECT&, RCF& library) { library.BuildCodeTable(1); }, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    // BAD is there for the last case: the check leaves a misformed composite out, so a table built
    // with it cannot serve as an ordinary one.
    fixture::FIXTUREPROJECT& p = Library({{"A1", "LA", "5"}, {"B2", "MA", "7"}, {"BAD", "+", "12"}});
    RCF library(&p);
    ASSERT_TRUE(library.RebuildCodeTable(0));
    // Leaves a looked-up record and a held entry behind, so the checks below that both are dropped
    // have something to drop.
    ASSERT_STREQ(library.Lookup("A1").RateText, "5.0");
    c.change(p, library);
    services.Calls.clear();
    ASSERT_TRUE(library.CurrentCodeTable());
    EXPECT_EQ(walks(), c.kept ? 0 : 1);
    // Made only after the walks are counted, because its own rebuild shows the same status
    // message.
    RCF fresh(&p);
    ASSERT_TRUE(fresh.RebuildCodeTable(0));
    EXPECT_EQ(tableOf(library), tableOf(fresh));
    EXPECT_EQ(library.TableFileSize, fresh.TableFileSize);
    EXPECT_TRUE(library.TableFile == fresh.TableFile);
    EXPECT_STREQ(library.Record.Code, "") << "the record is dropped as a rebuild drops it";
    for (int i = 1; i < library.NextFreeEntry; ++i) EXPECT_EQ(library.Table[i].Filled, 0);
    // Kept again at once while nothing changes.
    services.Calls.clear();
    ASSERT_TRUE(library.CurrentCodeTable());
    EXPECT_EQ(walks(), 0);
    EXPECT_EQ(tableOf(library), tableOf(fresh));
    // The next case creates project JOB again and must not find this case's library.
    std::filesystem::remove_all(p.ProjectFolder);
  }
}

TEST_F(KindsResourcesTest, CompositesExplodeIntoTheSevenCategories) {
  fixture::FIXTUREPROJECT& p = builder->CreateProject("JOB", "Test job");
  std::vector<fixture::RESOURCE> resources = {
      {"LA10", "LA", "Labour", "hr", 5.0, "", {}},   {"MA20", "MA", "Material", "nr", 4.0, "", {}},
      {"LAES", "LAES", "Escalation", "nr", 2.0, "", {}}, {"XX1", "XX", "Other", "nr", 3.0, "", {}},
      {"MIX", "+", "Mix", "nr", 0, "", {{"LA10", 2}, {"MA20", 3}}},
      {"ODD", "+", "Odd", "nr", 0, "", {{"LAES", 1}, {"XX1", 2}, {"MIX", 1}}}};
  // MIX is 2 x 5 labour and 3 x 4 material, so 10 and 12. ODD adds 1 x 2 of LAES to labour and 2 x
  // 3 of XX1 to the seventh category, giving 12, 12 and 6. Its hours stay at the 2 that come from
  // MIX.
  ASSERT_TRUE(builder->WriteResources(p, resources));
  RCF library(&p);
  // The amounts count from category 1, so index 0 is only a filler. The labour field is compared
  // with Total, which holds labour quantity and not the sum of the amounts.
  struct CASE {
    const char* code;
    double quantity;
    double amount[8];
    double labour;
  } cases[] = {
      {"MIX", 1, {0, 10, 12, 0, 0, 0, 0, 0}, 2},
      {"MIX", 2.5, {0, 25, 30, 0, 0, 0, 0, 0}, 5},
      // Escalation types count in labour's amount but not its hours; an
      // unknown category goes to the seventh; composites nest.
      {"ODD", 1, {0, 12, 12, 0, 0, 0, 0, 6}, 2},
      {"LA10", 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"", 1, {0, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  for (const CASE& c : cases) {
    CATEGORYTOTALS k;
    // Only composites are broken down: a plain code such as LA10, or an empty one, adds nothing.
    // The quantity scales everything, so 2.5 of MIX gives 25, 30 and 5 hours.
    library.ExplodeComposite(c.code, k, c.quantity);
    for (int i = 1; i <= 7; ++i) EXPECT_NEAR(k.Amount[i], c.amount[i], 1e-9) << c.code << " category " << i;
    EXPECT_NEAR(k.Total, c.labour, 1e-9) << c.code;
  }
  // The category is found from the start of the type, so SCxx counts as SC. Escalation types,
  // below, must match whole.
  EXPECT_EQ(ResourceCategory(library, "SCxx"), 6);
  EXPECT_EQ(ResourceCategory(library, "X"), 7);
  EXPECT_EQ(ResourceCategory(library, "+"), 0);
  EXPECT_TRUE(IsEscalationType("LAES"));
  EXPECT_FALSE(IsEscalationType("LAESX"));
}

TEST_F(KindsResourcesTest, ResourceTotalsCarryAmountsAndPostCompositesToTheirBuildUps) {
  fixture::FIXTUREPROJECT& p = Demo();
  RCF library(&p);
  ASSERT_TRUE(library.BuildCodeTable(0));
  RESOURCETOTALS held(library), target(library);
  EXPECT_EQ(held.N, 10);
  // Two slots more than the ten entries: index 0 is unused and one follows the last, so table
  // indexes can be used directly.
  ASSERT_EQ(held.Amounts.size(), 12u);
  held.Clear();
  target.Clear();
  // Two units of mortar held as a composite amount.
  const int mortar = library.FindResourceIndex("MORTAR");
  ASSERT_GT(mortar, 0);
  held.Amounts[mortar] = 2;
  held.Escalation = 1.5;
  // A unit of mortar takes 2 of LA10 and 3 of MA20, so two units post 4 and 6. The composite's own
  // amount is not posted; that is left to AddTo.
  held.PostToComposites(target);
  EXPECT_DOUBLE_EQ(target.Amounts[library.FindResourceIndex("LA10")], 4);
  EXPECT_DOUBLE_EQ(target.Amounts[library.FindResourceIndex("MA20")], 6);
  EXPECT_DOUBLE_EQ(target.Amounts[mortar], 0);
  held.AddTo(target);
  EXPECT_DOUBLE_EQ(target.Amounts[mortar], 2);
  EXPECT_DOUBLE_EQ(target.Escalation, 1.5);
  CATEGORYTOTALS k;
  // 4 x 5 gives 20 of labour and 6 x 4 gives 24 of material, with the escalation in the seventh
  // category. The two units of mortar also in target add nothing here, or their build-up would be
  // counted twice.
  target.PostToCategories(k);
  EXPECT_DOUBLE_EQ(k.Amount[1], 20);
  EXPECT_DOUBLE_EQ(k.Amount[2], 24);
  EXPECT_DOUBLE_EQ(k.Amount[7], 1.5);
  EXPECT_DOUBLE_EQ(k.Total, 4);
  // Sums carry the adjusted amounts too; Get reads those, from category 1
  // at index 0, and nothing outside the seven.
  for (int i = 1; i <= 7; ++i) k.Adjusted[i] = 10 * i;
  CATEGORYTOTALS sum;
  sum.Add(k);
  sum.Add(k);
  EXPECT_DOUBLE_EQ(sum.Amount[2], 48);
  EXPECT_DOUBLE_EQ(sum.Amount[7], 3);
  EXPECT_DOUBLE_EQ(sum.Total, 8);
  const double expected[] = {20, 40, 60, 80, 100, 120, 140};
  // Get(i) reads Adjusted[i + 1]. Category 1 was 10 and was added twice, so Get(0) is 20.
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(sum.Get(i), expected[i]) << i;
  EXPECT_EQ(sum.Get(-1), 0);
  EXPECT_EQ(sum.Get(7), 0);
  sum.Clear();
  for (int i = 0; i < 7; ++i) EXPECT_EQ(sum.Get(i), 0);
  // Get shows only the adjusted amounts, so the plain amounts and the total are checked
  // separately.
  EXPECT_EQ(sum.Amount[1] + sum.Total, 0);
}

TEST_F(KindsResourcesTest, FormulaFunctionsBreakWorkupsDown) {
  fixture::FIXTUREPROJECT& p = Demo();
  RCF library(&p);
  // The formula functions reach resources through the services, which keep a pointer to this local
  // library. It is taken back at the end, before the library goes out of scope.
  builder->Services.SetLibrary(&library);
  EWS sheet(&p, 0, 2);
  ASSERT_TRUE(sheet.Open(RF_READ));
  int row = RowOf(sheet, sheet.BQREF, "B2");
  // The functions work on the current row, so the row has to be selected before they are
  // evaluated.
  sheet.GotoRow(row);
  // 2.5 m3 of mortar: 5 hours of labour, 12.5 of labour cost... per unit
  // 2 x 5.00 labour and 3 x 4.00 material.
  EXPECT_NEAR(formula::ReadNumber(sheet.EvaluateFunction("@MANHOURS()")), 5.0, 1e-9);
  // 2.5 x 3 x 4.00 is 30 of material; the labour below is 2.5 x 2 x 5.00, which is 25.
  EXPECT_NEAR(formula::ReadNumber(sheet.EvaluateFunction("@CCTOTAL(MA)")), 30.0, 1e-9);
  EXPECT_NEAR(formula::ReadNumber(sheet.EvaluateFunction("@CCTOTAL(LA)")), 25.0, 1e-9);
  sheet.Close();
  builder->Services.SetLibrary(nullptr);
}

TEST_F(KindsResourcesTest, CopyingACompositeCarriesItsBuildUpThroughATransferFile) {
  fixture::FIXTUREPROJECT& source = Demo();
  fixture::FIXTUREPROJECT& target = builder->CreateProject("JOB", "Target");
  ASSERT_TRUE(builder->WriteResources(target, {fixture::FIXTUREBUILDER::DemoResources()[0],
                                               fixture::FIXTUREBUILDER::DemoResources()[3]}));
  RCF from(&source), to(&target);
  builder->Services.SetLibrary(&to);
  RESOURCERECORD record;
  // Only the code is filled in. The copy finds everything else in the source library, and fails
  // for a code the source does not have.
  std::snprintf(record.Code, sizeof record.Code, "MORTAR");
  ASSERT_TRUE(to.CopyResourceFrom(record, from));
  ASSERT_EQ(target.Pending.size(), 1u);
  // Copied out, because the pending entry is gone after the commit while the name is still needed
  // to check that the file was deleted.
  std::string transfer = target.Pending[0].Transfer;
  ASSERT_FALSE(transfer.empty());
  EXPECT_TRUE(plat::Exists(transfer));
  std::string text = ReadBytes(transfer);
  // The transfer text opens with a quote and then the link mark, so the build-up travels as a
  // quoted text.
  EXPECT_EQ(text.substr(0, 2), "\"`");
  EXPECT_NE(text.find("LA10"), std::string::npos);
  // A second copy within the same tick gets its own file.
  RESOURCERECORD again;
  std::snprintf(again.Code, sizeof again.Code, "MORTAR");
  ASSERT_TRUE(to.CopyResourceFrom(again, from));
  EXPECT_NE(std::string(target.Pending[1].Transfer), transfer);

  RESOURCERECORD unknown;
  std::snprintf(unknown.Code, sizeof unknown.Code, "NOPE");
  EXPECT_FALSE(to.CopyResourceFrom(unknown, from));

  // The second copy is dropped by hand, file first, since its name is lost with the entry. One
  // MORTAR is then left to commit.
  plat::DeleteFile(target.Pending.back().Transfer);
  target.Pending.pop_back();
  ASSERT_TRUE(to.CommitNewResources());
  // The commit uses up the transfer file: its build-up is now in the target project and the file
  // is deleted.
  EXPECT_FALSE(plat::Exists(transfer));
  ASSERT_TRUE(to.Open(RF_READ));
  int row = RowOf(to, to.RC, "MORTAR");
  ASSERT_GT(row, 0);
  EXPECT_EQ(Cell(to, row, to.CC), "+");
  std::string link = Cell(to, row, to.RATE);
  ASSERT_EQ(link[0], '`');
  // The cell holds a link, but its value is worked out from the copied build-up: 2 x 5 + 3 x 4 =
  // 22.
  EXPECT_DOUBLE_EQ(to.CellValue(row, to.RATE), 22.0);
  to.Close();
  plat::DeleteFile(target.Pending.empty() ? "" : target.Pending[0].Transfer);
  builder->Services.SetLibrary(nullptr);
}

}  // namespace
