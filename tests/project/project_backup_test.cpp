// Backing up and closing a project: both kinds of backup given back whole
// by the restore, the archive's record order, a failed backup that leaves
// the earlier one of the day alone, the backup on close and its choices,
// the retry question for unsaved resources, and the locks.
#include "project/project_backup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "backup_fixture.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "project/control_lock.h"
#include "project/project_open.h"
#include "project/project_restore.h"
#include "worksheet/ews.h"

namespace projecttest {
namespace {

const char kDate[] = "Sat 19 Dec 2026";

// The paths of the plain records and the kinds of the sheet records, in
// the order the archive holds them ("6", "2:1", "Schedules\x" ...). Record
// headers are told from body lines by their exact forms.
std::vector<std::string> RecordOrder(const std::string& archive) {
  std::vector<std::string> order;
  std::istringstream in(archive);
  std::string line;
  std::getline(in, line);  // the job code
  const std::regex plain("^0,[0-9]+,(.*)\r$");
  const std::regex sheet("^(2|5|6|16),([0-9]+)\r$");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, plain)) order.push_back(m[1]);
    else if (std::regex_match(line, m, sheet)) order.push_back(m[1].str() == "2" ? "2:" + m[2].str() : m[1].str());
  }
  return order;
}

int Position(const std::vector<std::string>& order, const std::string& what) {
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i] == what) return static_cast<int>(i);
  return -1;
}

class ProjectBackupTest : public BackupTest {};

TEST_F(ProjectBackupTest, EitherKindOfBackupIsRestoredWithEveryFileAsItWas) {
  struct CASE {
    int compress;
    std::string chosen;  // the file the user picks for the restore
  } cases[] = {
      {1, backups + "DEMO " + kDate + ".backup"},
      {0, backups + "DEMO " + kDate + ".Dir/DEMO.CONTROL"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.compress ? "archive" : "folder");
    backupHost.Compress = c.compress;
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Lock(CONTROLLOCK::kExclusive), 1);
    ASSERT_EQ(BackupProject(*p, 0), 1);
    EXPECT_EQ(Said("inform").back(), "Project Backup Successful");
    CloseProject(p, 1);
    EXPECT_EQ(OpenProjects[0], nullptr);
    const auto before = Snapshot(Folder());
    ASSERT_TRUE(before.count("DEMO.Currencies") && before.count("RATES/DEMO.r1") && before.count("DEMO.Area"));

    std::filesystem::rename(Folder(), root + "DEMO.before");
    ASSERT_EQ(RestoreProjectFrom(c.chosen), 1) << (Said("error").empty() ? "" : Said("error").back());
    EXPECT_EQ(Said("inform").back(), "Restore Successful");
    const auto after = Snapshot(Folder());
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [path, bytes] : before) {
      auto it = after.find(path);
      ASSERT_NE(it, after.end()) << path << " was not restored";
      EXPECT_EQ(it->second, bytes) << path << " differs after the restore";
    }
    // Nothing of the project lingers open after the restore's own check.
    for (PROJECT* open : OpenProjects) EXPECT_EQ(open, nullptr);
    std::filesystem::remove_all(Folder());
    std::filesystem::rename(root + "DEMO.before", Folder());
  }
  // The folder copy leaves the worksheets' own backups out.
  EXPECT_FALSE(std::filesystem::exists(backups + "DEMO " + kDate + ".Dir/BackUp"));
  EXPECT_TRUE(std::filesystem::exists(backups + "DEMO " + kDate + ".Dir/Vetting/DEMO.ROOF"));
}

TEST_F(ProjectBackupTest, TheArchiveHoldsItsRecordsInTheirOrderAndEndsWithTheExactCopies) {
  backupHost.Compress = 1;
  // A stray file whose name no restore could take back is left out, not
  // the reason the backup fails.
  WriteBytes(Folder() + "RATES/odd\x01name", "x");
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(BackupProject(*p, 0), 1);
  EXPECT_EQ(CheckBackupArchive(backups + "DEMO " + kDate + ".backup"), "");
  const std::string archive = ReadBytes(backups + "DEMO " + kDate + ".backup");
  EXPECT_EQ(archive.find("odd\x01name"), std::string::npos);
  ASSERT_EQ(archive.substr(0, 6), "DEMO\r\n");
  const auto order = RecordOrder(archive);
  ASSERT_FALSE(order.empty());
  // Parameter files first, then the named settings files in their order.
  int k = 0;
  auto isParms = [](std::string name) {
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return name.find("PARMS") != std::string::npos;
  };
  while (k < static_cast<int>(order.size()) && isParms(order[k])) ++k;
  for (size_t i = k; i < order.size(); ++i) EXPECT_FALSE(isParms(order[i])) << order[i];
  ASSERT_GT(k, 3);
  EXPECT_EQ(order[k], "DEMO.Control");
  EXPECT_LT(Position(order, "DEMO.Control"), Position(order, "DEMO.DEFAULTS"));
  EXPECT_LT(Position(order, "DEMO.DEFAULTS"), Position(order, "6"));
  EXPECT_LT(Position(order, "6"), Position(order, "5"));
  EXPECT_LT(Position(order, "5"), Position(order, "Schedules\\DEMO.SCHLISTDATA"));
  EXPECT_LT(Position(order, "Schedules\\DEMO.SCHLISTDATA"), Position(order, "2:1"));
  EXPECT_LT(Position(order, "2:1"), Position(order, "2:2"));
  EXPECT_LT(Position(order, "2:2"), Position(order, "Vetting\\DEMO.ROOF"));
  // The exact copies come last, each file once.
  for (const char* copy : {"DEMO.CODELIST", "DEMO.RESOURCES", "DEMO.b0", "DEMO.Currencies", "DEMO.Area", "DEMO.SUM",
                           "RATES\\DEMO.r1"}) {
    SCOPED_TRACE(copy);
    EXPECT_GT(Position(order, copy), Position(order, "Vetting\\DEMO.ROOF"));
    EXPECT_EQ(std::count(order.begin(), order.end(), copy), 1);
  }
  EXPECT_EQ(Position(order, "BackUp\\DEMO.b0"), -1);
  // A file without a final line end of two lines counts 2, the rule the
  // reader relies on to take the body exactly.
  EXPECT_NE(archive.find("0,2,RATES\\DEMO.r1\r\nrate workup bytes\r\nwithout a final line end\n"), std::string::npos);
}

// The archive of a known project, byte for byte against the kept copy: the
// writer may change how it writes, never what. Besides the enriched
// demonstration: a cell with a line break, a cell filled to its width, a
// file longer than one copy block with bare CRs, an empty file.
// BRONDEL_WRITE_GOLDEN=<folder> keeps the bytes written there, to renew it
// after a deliberate change of format only.
TEST_F(ProjectBackupTest, TheArchiveOfAKnownProjectKeepsItsBytes) {
  std::string longFile;
  for (int i = 0; i < 3000; ++i) longFile += "line " + std::to_string(i) + (i % 7 ? "\r\n" : "\r");
  WriteBytes(Folder() + "RATES/DEMO.long", longFile);
  WriteBytes(Folder() + "Vetting/DEMO.EMPTY", "");
  backupHost.Compress = 1;
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  {
    EWS sheet(p, -1, 1);
    ASSERT_EQ(sheet.Open(RF_UPDATE), 1);
    const int unit = sheet.FindColumn("UNIT");
    ASSERT_GT(unit, 0);
    sheet.SetCell(1, unit, "line\rbreak");
    sheet.SetCell(2, unit, std::string(static_cast<size_t>(sheet.Parms.width[unit]), 'W').c_str());
    sheet.WriteHeader();
    sheet.Close();
  }
  ASSERT_EQ(p->Lock(CONTROLLOCK::kExclusive), 1);
  ASSERT_EQ(BackupProject(*p, 0), 1);
  const std::string archive = ReadBytes(backups + "DEMO " + kDate + ".backup");
  const std::string name = "archive_DEMO.backup";
  if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN"))
    std::ofstream(std::string(keep) + "/" + name, std::ios::binary) << archive;
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  ASSERT_NE(fixtures, nullptr) << "BRONDEL_FIXTURES is not set";
  const std::string golden = ReadBytes(std::string(fixtures) + "/project/" + name);
  ASSERT_FALSE(golden.empty());
  size_t at = 0;
  while (at < archive.size() && at < golden.size() && archive[at] == golden[at]) ++at;
  EXPECT_EQ(archive.size(), golden.size());
  EXPECT_EQ(at, golden.size()) << "first difference at byte " << at << ": \""
                               << archive.substr(at > 40 ? at - 40 : 0, 80) << "\"";
}

// A section goes into the archive as a block exactly when its data file is
// there under any letter case or through a link that leads to a file.
TEST_F(ProjectBackupTest, ASectionIsBackedUpWhenItsDataFileIsThereInAnyCaseOrThroughALink) {
  namespace fs = std::filesystem;
  backupHost.Compress = 1;
  const std::string kept = root + "DEMO.b1.kept";
  fs::copy_file(Folder() + "DEMO.b1", kept);
  struct CASE {
    const char* what;
    std::function<void()> arrange;
    bool blocked;  // the block of section 2 is written
  } cases[] = {
      {"as named", [] {}, true},
      {"in other letters", [&] { fs::rename(Folder() + "DEMO.b1", Folder() + "demo.B1"); }, true},
      {"through a link",
       [&] {
         fs::remove(Folder() + "DEMO.b1");
         fs::create_symlink(kept, Folder() + "DEMO.b1");
       },
       true},
      {"missing", [&] { fs::remove(Folder() + "DEMO.b1"); }, false},
      {"a link to nothing",
       [&] {
         fs::remove(Folder() + "DEMO.b1");
         fs::create_symlink(root + "none", Folder() + "DEMO.b1");
       },
       false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"DEMO.b1", "demo.B1"})
      if (fs::is_symlink(Folder() + name) || fs::exists(Folder() + name)) fs::remove(Folder() + name);
    fs::copy_file(kept, Folder() + "DEMO.b1");
    c.arrange();
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Lock(CONTROLLOCK::kExclusive), 1);
    ASSERT_EQ(BackupProject(*p, 0), 1);
    CloseProject(p, 1);
    const auto order = RecordOrder(ReadBytes(backups + "DEMO " + kDate + ".backup"));
    EXPECT_NE(Position(order, "2:1"), -1);
    EXPECT_EQ(Position(order, "2:2") != -1, c.blocked);
    EXPECT_NE(Position(order, "2:3"), -1);
  }
}

// A backup that fails leaves the earlier backup of the day as it was.
bool gFailRenames = false;
bool FailRenames(plat::FileOp op, std::string_view) { return gFailRenames && op == plat::FileOp::kRename; }

TEST_F(ProjectBackupTest, AFailedSecondBackupOfTheDayLeavesTheFirstWhole) {
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  for (int compress : {1, 0}) {
    SCOPED_TRACE(compress ? "archive" : "folder");
    backupHost.Compress = compress;
    ASSERT_EQ(BackupProject(*p, 0), 1);
    const std::string first = backups + "DEMO " + kDate + (compress ? ".backup" : ".Dir");
    // A second one succeeds and replaces it whole.
    WriteBytes(Folder() + "DEMO.Currencies", std::string(kCurrencies) + "changed\r\n");
    ASSERT_EQ(BackupProject(*p, 0), 1);
    // A third one fails at the last step.
    WriteBytes(Folder() + "DEMO.Currencies", "third\r\n");
    plat::SetFileFaultHook(FailRenames);
    gFailRenames = true;
    EXPECT_EQ(BackupProject(*p, 0), 0);
    gFailRenames = false;
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(Said("inform").back(), "Project Backup NOT SUCCESSFUL,Disk FULL,Deleting Backup");
    const std::string second = compress ? ReadBytes(first) : Snapshot(first)["DEMO.Currencies"];
    EXPECT_NE(second.find("changed"), std::string::npos);
    EXPECT_EQ(second.find("third"), std::string::npos);
    // Nothing half-written is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(backups))
      EXPECT_EQ(e.path().string().find(".partial"), std::string::npos) << e.path();
    for (const auto& e : std::filesystem::directory_iterator(backups))
      EXPECT_EQ(e.path().string().find(".old"), std::string::npos) << e.path();
  }
}

// Fails the n-th file operation (open, rename, folder creation) from when
// it is armed.
int gFailAt = 0, gFileOps = 0;
bool FailNth(plat::FileOp op, std::string_view) {
  if (op == plat::FileOp::kDelete || op == plat::FileOp::kRemoveFolder) return false;
  return ++gFileOps == gFailAt;
}

TEST_F(ProjectBackupTest, AFailureAtAnyFileStepKeepsTheEarlierBackupWhole) {
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  for (int compress : {1, 0}) {
    SCOPED_TRACE(compress ? "archive" : "folder");
    backupHost.Compress = compress;
    const std::string first = backups + "DEMO " + kDate + (compress ? ".backup" : ".Dir");
    auto state = [&] { return compress ? std::map<std::string, std::string>{{"", ReadBytes(first)}} : Snapshot(first); };
    int failures = 0;
    for (gFailAt = 1;; ++gFailAt) {
      WriteBytes(Folder() + "DEMO.Currencies", "before " + std::to_string(gFailAt) + "\r\n");
      ASSERT_EQ(BackupProject(*p, 0), 1);
      const auto kept = state();
      WriteBytes(Folder() + "DEMO.Currencies", "after\r\n");
      gFileOps = 0;
      plat::SetFileFaultHook(FailNth);
      const int ok = BackupProject(*p, 0);
      plat::SetFileFaultHook(nullptr);
      if (gFileOps < gFailAt) {  // past the last step: nothing failed
        EXPECT_EQ(ok, 1);
        break;
      }
      if (ok) {
        // A step whose failure was got over: the backup must still be whole.
        const auto now = state();
        if (compress) EXPECT_NE(now.at("").find("after"), std::string::npos) << "failing step " << gFailAt;
        else EXPECT_EQ(now, Snapshot(Folder())) << "failing step " << gFailAt;
        continue;
      }
      ++failures;
      EXPECT_EQ(state(), kept) << "failing step " << gFailAt;
      for (const auto& e : std::filesystem::directory_iterator(backups)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.find(".partial") == std::string::npos && name.find(".old") == std::string::npos)
            << name << " left by failing step " << gFailAt;
      }
    }
    EXPECT_GT(failures, 3);
  }
}

TEST_F(ProjectBackupTest, ATargetInsideTheDataFolderOrACancelledChoiceMakesNoBackup) {
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  const std::string dataName = std::filesystem::path(root.substr(0, root.size() - 1)).filename().string();
  for (const std::string& inside : {root + "inside", backups + "../" + dataName + "/DEMO.Dir/inside"}) {
    SCOPED_TRACE(inside);
    backupHost.SavePaths = {inside};
    EXPECT_EQ(BackupProject(*p, 1), 0);
    EXPECT_EQ(Said("error").back(), "Cannot BACKUP project into itself");
  }
  EXPECT_FALSE(std::filesystem::exists(root + "inside.Dir"));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "inside.Dir"));
  backupHost.SavePaths = {""};
  const size_t informs = Said("inform").size();
  EXPECT_EQ(BackupProject(*p, 1), 0);  // cancelled: nothing said
  EXPECT_EQ(Said("inform").size(), informs);
  ASSERT_EQ(backupHost.Steps.size(), 3u);
  EXPECT_EQ(backupHost.Steps[0], "save Select Folder for Backup " + backups + "DEMO in " + backups);
  // A folder of that name that is no backup of the project is never replaced.
  std::filesystem::create_directories(backups + "Letters.Dir");
  WriteBytes(backups + "Letters.Dir/to the client.txt", "keep me");
  // The message names it as the host does, whatever separators it was given with.
  std::string mixed = backups;
  mixed.back() = '\\';
  backupHost.SavePaths = {mixed + "Letters"};
  EXPECT_EQ(BackupProject(*p, 1), 0);
  EXPECT_EQ(Said("error").back(), "Cannot BACKUP into '" + backups + "Letters.Dir',It is not a backup of 'DEMO'");
  EXPECT_EQ(ReadBytes(backups + "Letters.Dir/to the client.txt"), "keep me");
  // A chosen name keeps a ".Dir" it already has.
  backupHost.SavePaths = {backups + "Chosen.DIR"};
  EXPECT_EQ(BackupProject(*p, 1), 1);
  EXPECT_TRUE(std::filesystem::exists(backups + "Chosen.DIR/DEMO.Control"));
}

TEST_F(ProjectBackupTest, ClosingBacksUpOnlyAChangedProjectThatAsksForItAsThePreferencesSay) {
  struct CASE {
    const char* name;
    int changed, projectWants, onClose, ask, compress;
    std::vector<int> answers, ticked;  // the dialog's choice and compress box
    const char* made;                  // "" none
  } cases[] = {
      {"unchanged", 0, 1, 1, 0, 0, {}, {}, ""},
      {"project does not ask", 1, 0, 1, 0, 0, {}, {}, ""},
      {"preference off", 1, 1, 0, 0, 0, {}, {}, ""},
      {"folder", 1, 1, 1, 0, 0, {}, {}, ".Dir"},
      {"archive", 1, 1, 1, 0, 1, {}, {}, ".backup"},
      {"dialog cancelled", 1, 1, 1, 1, 0, {0}, {0}, ""},
      {"dialog ticks compress", 1, 1, 1, 1, 0, {1}, {1}, ".backup"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(backups);
    std::filesystem::create_directories(backups);
    backupHost.OnClose = c.onClose;
    backupHost.Ask = c.ask;
    backupHost.Compress = c.compress;
    backupHost.DialogAnswers = c.answers;
    backupHost.DialogCompress = c.ticked;
    backupHost.Steps.clear();
    backupHost.SavePaths = {backups + "DEMO " + kDate};
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    p->Changed = c.changed;
    p->BackupOnClose = c.projectWants;
    CloseProject(p, 1);
    EXPECT_EQ(CurrentProject, nullptr);
    std::vector<std::string> made;
    for (const auto& e : std::filesystem::directory_iterator(backups)) made.push_back(e.path().filename().string());
    if (!*c.made) {
      EXPECT_TRUE(made.empty());
    } else {
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(made[0], std::string("DEMO ") + kDate + c.made);
    }
    EXPECT_EQ(backupHost.Steps.empty(), !c.ask || !c.changed) << "the dialog runs only when asked for";
    // The preference is left as it was.
    EXPECT_EQ(backupHost.Compress, c.compress);
    // The lock is gone: another holder takes the project exclusively.
    CONTROLLOCK other;
    EXPECT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kExclusive), 1);
  }
}

TEST_F(ProjectBackupTest, ClosingMakesTheProjectInTheHighestRemainingSlotCurrent) {
  for (const char* copy : {"B", "C"}) {
    std::filesystem::copy(Folder(), root + copy + ".Dir", std::filesystem::copy_options::recursive);
    std::filesystem::rename(root + copy + ".Dir/DEMO.Control", root + copy + ".Dir/" + copy + ".Control");
  }
  PROJECT* a = Open();
  PROJECT* b = Open("B");
  PROJECT* c = Open("C");
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(OpenProjects[2], c);
  b->Activate();
  CloseProject(b, 1);
  EXPECT_EQ(CurrentProject, c);
  a->Activate();
  CloseProject(c, 1);  // not the current one: the highest left still becomes current
  EXPECT_EQ(CurrentProject, a);
  CloseProject(a, 1);
  EXPECT_EQ(CurrentProject, nullptr);
}

TEST_F(ProjectBackupTest, AProjectInUseElsewhereClosesWithoutItsBackup) {
  backupHost.OnClose = 1;
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  p->Changed = 1;
  p->BackupOnClose = 1;
  CONTROLLOCK other;
  ASSERT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kShared), 1);
  CloseProject(p, 1);
  EXPECT_EQ(Said("error").back(), "Cannot PROCEED,Project in USE");
  EXPECT_TRUE(std::filesystem::is_empty(backups));
}

TEST_F(ProjectBackupTest, UnsavedResourcesAreOfferedAgainUntilTheUserGivesThemUp) {
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  PENDINGRESOURCE pending;
  std::snprintf(pending.Record.Code, sizeof pending.Record.Code, "NEW1");
  p->NewResources.push_back(pending);
  p->OwnResources->ReadOnly = 1;  // every write of the library fails
  services.Answers = {1, 0};      // retry once, then give up
  CloseProject(p, 1);
  const auto asked = Said("confirm");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], "Cannot Save - 'NEW1',RETRY");
  EXPECT_EQ(OpenProjects[0], nullptr);
}

TEST_F(ProjectBackupTest, TheBackupCommandLeavesTheProjectWithItsSharedHold) {
  backupHost.Ask = 1;
  backupHost.DialogAnswers = {1, 0};
  backupHost.DialogCompress = {1};
  backupHost.SavePaths = {backups + "Asked"};
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BackupCommand(*p), 1);
  EXPECT_TRUE(std::filesystem::exists(backups + "Asked.backup"));
  EXPECT_EQ(backupHost.Compress, 0);
  CONTROLLOCK other;
  EXPECT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kExclusive), 0);
  EXPECT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kShared), 1);
  other.Release();
  EXPECT_EQ(BackupCommand(*p), 0);  // cancelled in the dialog
  // Held shared elsewhere: no exclusive hold, no backup.
  backupHost.Ask = 0;
  ASSERT_EQ(other.Take(Folder() + "DEMO.CONTROL", CONTROLLOCK::kShared), 1);
  EXPECT_EQ(BackupCommand(*p), 0);
  EXPECT_EQ(Said("error").back(), "Cannot PROCEED,Project in USE");
}

}  // namespace
}  // namespace projecttest
