// Backup, restore, timed backup and optimisation: byte-identical round
// trips, the missing backup, open counts kept, dead records dropped with
// workups kept, and failures injected at every file operation of an
// optimisation and a restore, after which the sheet's rows are all there
// and the file is sound; a damaged backup copy is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "clip_fixture.h"
#include "platform/files.h"
#include "worksheet/chaincheck.h"

using namespace cliptest;
using storetest::ReadFile;
using storetest::WriteFile;

namespace {

// Counters for CountingHook: gOps is how many file operations have run since it was last zeroed,
// gFailAt the number, counted from 1, of the one to fail. A value of -1 matches nothing, so a run
// can be counted without a failure.
int gOps = 0, gFailAt = 0;
// True makes the operation fail. The test is for equality, so just one operation fails: with
// gFailAt = 3 the first two pass, the third fails and the fourth passes again.
bool CountingHook(plat::FileOp, std::string_view) { return ++gOps == gFailAt; }

class BackupTest : public ClipTest {
 protected:
  // The hook comes off before the base class cleans up, also when an ASSERT has left a test early,
  // so that no later file work is counted or failed.
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    ClipTest::TearDown();
  }
  // A sheet of n rows, each recognisable by its number: Rows("S", 5) ends in the row "r5", "d5",
  // "5".
  std::unique_ptr<WS> Rows(const std::string& name, int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= n; i++) rows.push_back({"r" + std::to_string(i), "d" + std::to_string(i), std::to_string(i)});
    return Filled(name, rows);
  }
};

TEST_F(BackupTest, BackupThenRestoreGivesIdenticalBytesAndRereadsTheHeader) {
  auto ws = Rows("S", 5);
  ASSERT_EQ(1, ws->OpenCount);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));  // open twice
  ASSERT_EQ(1, ws->Backup(""));
  EXPECT_EQ(2, ws->OpenCount);
  // Read while the sheet is still open twice. That it equals the file after both closes shows that
  // the copy already holds the header a close would write.
  std::string saved = ReadFile(dir + "BackUp/S");
  ws->Close();
  ws->Close();
  EXPECT_EQ(saved, ReadFile(dir + "S"));

  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->ClearRecordBuffer();
  ws->AddRecord();
  ws->SetCell(1, 1, "changed");
  // Restoring over an open sheet throws away both the added sixth row and the changed cell, so
  // Rows falls back from 6 to 5.
  ASSERT_EQ(1, ws->Restore(""));
  EXPECT_EQ(5, ws->Rows);
  EXPECT_EQ(5, ws->CurrentRow);  // the restored header's row
  ws->Close();  // the close writes the restored header, not the old one
  EXPECT_EQ(saved, ReadFile(dir + "S"));
  EXPECT_TRUE(Check("S").Ok());
}

TEST_F(BackupTest, RestoreWithoutABackupSaysSo) {
  auto ws = Rows("S", 2);
  ws->Close();
  std::string before = ReadFile(dir + "S");
  services.Clear();
  EXPECT_EQ(0, ws->Restore(""));
  EXPECT_EQ(std::vector<std::string>{"Restore Unsuccessful,No backup copy was found"}, services.Texts("inform"));
  EXPECT_EQ(before, ReadFile(dir + "S"));
  EXPECT_EQ(0, ws->Backup((dir + "S").c_str()));  // onto itself
  // The recorder is not cleared between the two calls, so the restore's message is still first and
  // the backup's is at index 1.
  auto informs = services.Texts("inform");
  ASSERT_EQ(2u, informs.size());
  EXPECT_EQ("Worksheet Backup Unsuccessful", informs[1]);
}

TEST_F(BackupTest, TimedBackupRunsOncePerInterval) {
  auto ws = Rows("S", 2);
  clip.Interval = 5;
  // The interval is in minutes and the ticks in milliseconds: 5 x 60,000 = 300,000, so this is one
  // tick short of due.
  services.Ticks = 299999;
  EXPECT_EQ(0, ws->TimedBackup());
  EXPECT_FALSE(std::filesystem::exists(dir + "BackUp/S"));
  services.Ticks = 300000;
  EXPECT_EQ(1, ws->TimedBackup());
  EXPECT_TRUE(std::filesystem::exists(dir + "BackUp/S"));
  auto status = services.Texts("status");
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ((std::vector<std::string>{"1:Starting Timed Backup", "1:Timed Backup Finished"}),
            std::vector<std::string>(status.end() - 2, status.end()));
  // The interval runs from the backup made at 300,000. The next is due at 600,000, and this is
  // again one tick short.
  services.Ticks = 300000 + 299999;
  EXPECT_EQ(0, ws->TimedBackup());
  // An interval of 0 turns the timed backup off, however many ticks have passed.
  clip.Interval = 0;
  services.Ticks = 10000000;
  EXPECT_EQ(0, ws->TimedBackup());
  ws->Close();
}

TEST_F(BackupTest, OptimiseDropsDeadRecordsAndKeepsWorkups) {
  auto ws = Rows("S", 100);
  // The rows below move up after each delete, so row 10 is another row each time: the original
  // rows 10 to 49 go and 60 stay.
  for (int i = 0; i < 40; i++) {
    ws->GotoRow(10);
    ASSERT_EQ(1, ws->DeleteRow());
  }
  ws->Close();
  ASSERT_EQ(1, ws->Optimize());
  auto report = Check("S");
  EXPECT_TRUE(report.Ok()) << report.Text();
  // The 60 rows left and two records that are not rows of the sheet. The 40 deleted records would
  // still be counted had the rewrite copied them.
  EXPECT_EQ(62, report.records);

  // With a workup chain and a hidden column.
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  AddWorkup(*ws, 3, 3, {{"a", "1"}, {"b", "2"}});
  ws->SetCell(4, 2, "hidden text");
  ws->Parms.hide[2] = 1;
  // Taken with the workup and the hidden column in place, so the comparison below fails if the
  // rewrite loses a chain or the text of a column that is not shown.
  auto before = Dump(*ws);
  ASSERT_EQ(1, ws->Optimize());  // open: closed for the rewrite, opened again
  EXPECT_EQ(1, ws->OpenCount);
  EXPECT_EQ(before, Dump(*ws));
  ws->Close();
  EXPECT_TRUE(Check("S").Ok());
  EXPECT_FALSE(std::filesystem::exists(dir + "S.opt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "S.new"));
}

TEST_F(BackupTest, OptimiseInAWindowLeavesTheClipFileAlone) {
  auto ws = Rows("S", 3);
  WriteFile(dir + kClipFileName, "\"mine\",\r\n");
  FAKEWINDOW window;
  ws->Window = &window;
  ASSERT_EQ(1, ws->Optimize());
  EXPECT_EQ("\"mine\",\r\n", ReadFile(dir + kClipFileName));
  EXPECT_EQ(3, ws->Rows);
  // The window is a local declared after the sheet and so is destroyed before it. The sheet must
  // let go of the pointer first.
  ws->Window = nullptr;
  ws->Close();
}

TEST_F(BackupTest, FailuresAtEveryFileOperationNeverLoseTheOriginal) {
  auto ws = Rows("S", 6);
  // The workup chain and the deleted row give the optimisation links to carry over and a dead
  // record to drop, so that the failures strike a rewrite with real work in it.
  AddWorkup(*ws, 2, 3, {{"a", "1"}, {"b", "2"}});
  ws->GotoRow(5);
  ws->DeleteRow();
  const auto before = Dump(*ws);
  ws->Close();
  const std::string original = ReadFile(dir + "S");

  gOps = 0;
  // A dry run in which nothing fails: it only counts the operations of a whole optimisation, which
  // sets the range of k below.
  gFailAt = -1;
  plat::SetFileFaultHook(CountingHook);
  ASSERT_EQ(1, ws->Optimize());
  const int total = gOps;
  // Guards the loop: with a total near zero the hook would hardly have been reached and the rounds
  // below would prove nothing.
  ASSERT_GT(total, 5);
  for (const char* op : {"optimise", "restore"}) {
    for (int k = 1; k <= total; k++) {
      // Each round starts from the same bytes with no leftovers of the round before. The hook is
      // off meanwhile, so that this preparation is neither counted nor failed.
      plat::SetFileFaultHook(nullptr);
      WriteFile(dir + "S", original);
      std::filesystem::remove(dir + "S.opt");
      std::filesystem::remove(dir + "S.new");
      if (std::string(op) == "restore") WriteFile(dir + "BackUp/S", original);
      gOps = 0;
      gFailAt = k;
      plat::SetFileFaultHook(CountingHook);
      // The result is not checked, as a run may succeed or give up depending on which operation
      // fails. What counts is the state of the sheet afterwards.
      if (std::string(op) == "optimise")
        ws->Optimize();
      else
        ws->Restore("");
      plat::SetFileFaultHook(nullptr);
      ASSERT_EQ(0, ws->OpenCount);
      ASSERT_EQ(1, ws->Open(RF_READ)) << op << " " << k;
      EXPECT_EQ(before, Dump(*ws)) << op << " failing at operation " << k;
      ws->Close();
      // The rows reading back correctly is not enough: the links of the file are checked as well.
      // They have to be loaded before the report.
      CHAINCHECK check(ws.get());
      check.LoadLinks();
      check.Report();
      EXPECT_EQ(0, check.Errors) << op << " " << k;
    }
  }
}

}  // namespace

namespace {

TEST_F(BackupTest, EndingAnEditBacksUpAndEmptiesTheParentsCost) {
  // Rate workups with a COST column for this test.
  storetest::WriteFile(dir + "JOB.RATEPARMS",
                       storetest::ParmsBytes({{"DESC", 16}, {"QTY", 10, 1, 1}, {"RATE", 10, 2}, {"COST", 10, 3, 1}}));
  ASSERT_EQ(1, rateParms.Load());
  auto ws = Filled("S", {{"r1", "", "2", "", "50"}});
  auto* child = new WS;
  child->Define(&project, WSK_RATE, "", (dir + "JOB.RATEPARMS").c_str(), "W");
  ASSERT_EQ(1, child->Init());
  child->FindStandardColumns();
  child->AttachToParent(ws.get(), 0, 1, ws->RATE);
  ASSERT_EQ(1, child->Open(RF_UPDATE));
  // Only the description is filled, so the workup has no cost to pass up, and the parent's 50 has
  // to give way to an empty cell.
  child->SetCell(1, 1, "nothing priced");
  // A rate cell refers to its workup by a backquote and the workup's header record, so header
  // record 7 would give "`7".
  const std::string link = "`" + std::to_string(child->HeaderRecord);
  ws->SetCell(1, ws->RATE, link.c_str());
  // The slot in the parent and the child's SlotIndex have to agree. EndEdit deletes the child and
  // empties this slot, so child must not be used after it.
  ws->Children[0] = child;
  child->SlotIndex = 0;
  ws->GotoRow(1);
  ASSERT_EQ("50", storetest::Cell(*ws, ws->COST));
  FAKEWINDOW window;
  child->Window = &window;
  child->EndEdit(1);  // deletes the child
  EXPECT_EQ(nullptr, ws->Children[0]);
  ws->GotoRow(1);
  EXPECT_EQ("", storetest::Cell(*ws, ws->COST));
  EXPECT_EQ(link, storetest::Cell(*ws, ws->RATE));

  // A top-level sheet is checked and backed up when its edit ends.
  clip.OnClose = 1;
  ws->EndEdit(1);
  EXPECT_EQ(0, ws->OpenCount);
  EXPECT_EQ(ReadFile(dir + "S"), ReadFile(dir + "BackUp/S"));
  EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();
}

}  // namespace

namespace {

TEST_F(BackupTest, EndingAnEditCommitsTheWindowAndHandsTheSheetToTheProject) {
  auto ws = Rows("S", 2);
  FAKEWINDOW window;
  ws->Window = &window;
  clip.EditSteps.clear();
  ws->EndEdit(0);
  EXPECT_EQ((std::vector<std::string>{"commit", "ended"}), clip.EditSteps);
  EXPECT_EQ(0, ws->OpenCount);
  EXPECT_EQ(nullptr, ws->Window);

  // A sheet its holder releases is not touched again by the edit's end.
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  clip.EditSteps.clear();
  clip.Releases = 1;
  // No window is attached this time, so there is no "commit" step; the release follows once the
  // edit has ended.
  ws->EndEdit(1);
  EXPECT_EQ((std::vector<std::string>{"ended", "release"}), clip.EditSteps);
  clip.Releases = 0;
}

TEST_F(BackupTest, DamagedFileIsNeitherBackedUpNorOptimised) {
  auto ws = Rows("S", 4);
  ws->Close();
  std::string bytes = ReadFile(dir + "S");
  const int L = ws->Parms.recordLength;
  // Row 2's next link points far outside the file.
  std::string links = "3,200000,";
  // The links field starts 17 bytes before the record's end and stops 2 before it, so it is 15
  // wide. The 9 characters are padded with 6 blanks to keep every later record in its place.
  links.resize(L - 2 - (L - 17), ' ');
  // Two records stand before row 1, so row 2 is record 3 counted from 0. With records of 80 bytes
  // its links would start at 240 + 63 = 303.
  bytes.replace(static_cast<size_t>(3) * L + L - 17, links.size(), links);
  WriteFile(dir + "S", bytes);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  clip.Interval = 1;
  services.Ticks = 60000;
  services.Clear();
  // The result is 1 although no copy is made: the backup was due, and the error text tells that it
  // was refused.
  EXPECT_EQ(1, ws->TimedBackup());
  EXPECT_EQ(std::vector<std::string>{"Worksheet Corrupt,Cannot do timed backup"}, services.Texts("error"));
  EXPECT_FALSE(std::filesystem::exists(dir + "BackUp/S"));
  ws->Close();

  // The damage is written afresh, since the check may have repaired the file in the meantime.
  WriteFile(dir + "S", bytes);
  std::filesystem::remove_all(dir + "BackUp");
  services.Clear();
  EXPECT_EQ(0, ws->Optimize());
  EXPECT_FALSE(std::filesystem::exists(dir + "S.opt"));
  EXPECT_EQ(1u, services.Texts("error").size());
  EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();  // repaired by the check, not rewritten

  // The last good backup outlives an optimisation of a damaged file.
  ASSERT_EQ(1, ws->Backup(""));
  const std::string good = ReadFile(dir + "BackUp/S");
  WriteFile(dir + "S", bytes);
  EXPECT_EQ(0, ws->Optimize());
  EXPECT_EQ(good, ReadFile(dir + "BackUp/S"));
}

TEST_F(BackupTest, RestoreRefusesADamagedBackupAndKeepsTheFile) {
  auto ws = Rows("S", 4);
  ASSERT_EQ(1, ws->Backup(""));
  ws->Close();
  std::string backup = ReadFile(dir + "BackUp/S");
  const int L = ws->Parms.recordLength;
  struct CASE {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a next link outside the file", [&] {
         std::string b = backup;
         std::string links = "3,200000,";
         links.resize(L - 2 - (L - 17), ' ');
         b.replace(static_cast<size_t>(3) * L + L - 17, links.size(), links);
         return b;
       }()},
      {"cut short", backup.substr(0, backup.size() - L / 2)},
      {"a wrong row count", [&] {
         std::string b = backup;
         // Swaps the row count 4 for 9 in the first match, at equal length, so the count alone is
         // wrong and the records stay aligned.
         b.replace(b.find(",4,"), 3, ",9,");
         return b;
       }()},
  };
  ws->Open(RF_UPDATE);
  // Makes the sheet differ from every backup, so a restore that went through wrongly would show in
  // the bytes.
  ws->SetCell(1, 1, "current");
  ws->Close();
  const std::string current = ReadFile(dir + "S");
  for (const CASE& c : cases) {
    // Makes sure the damage really changed the copy; otherwise the case would test a sound backup.
    ASSERT_NE(backup, c.bytes) << c.name;
    WriteFile(dir + "BackUp/S", c.bytes);
    services.Clear();
    EXPECT_EQ(0, ws->Restore("")) << c.name;
    EXPECT_EQ(std::vector<std::string>{"Restore Unsuccessful,The backup copy is damaged"}, services.Texts("inform"))
        << c.name;
    EXPECT_EQ(current, ReadFile(dir + "S")) << c.name;
    EXPECT_EQ(c.bytes, ReadFile(dir + "BackUp/S")) << c.name << ": the copy is not repaired either";
    EXPECT_FALSE(std::filesystem::exists(dir + "S.restore")) << c.name;
    EXPECT_TRUE(clip.Boxes.empty()) << c.name;
  }
  // A sound copy still comes back, into an open sheet too.
  WriteFile(dir + "BackUp/S", backup);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  EXPECT_EQ(1, ws->Restore(""));
  EXPECT_EQ(4, ws->CurrentRow);  // the restored header's row
  EXPECT_EQ("r4", storetest::Cell(*ws, 1));
  ws->Close();
  EXPECT_EQ(backup, ReadFile(dir + "S"));
}

}  // namespace
