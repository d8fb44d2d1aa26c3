// The transfer of accepted amounts: a loaded project with two sections and
// three vetting sheets, read back through the bill-item reader with vetted
// amounts; the error report's lines; a second transfer leaves every file as
// the first did; a template without VETAMT writes nothing. Over three
// sections: a kill at any step of the store leaves every section old or
// every section new once the project is opened again, and another copy
// holding the project refuses the transfer.
#include "vetting/transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>

#include "base/recfile.h"
#include "project/bqitem.h"
#include "project/control_lock.h"
#include "project/project_fixture.h"
#include "project/transfer_journal.h"
#include "vetting/vetting_host.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/fmt.h"

namespace {

struct VLINE {
  std::string ref;
  double cost;
};

class Transfer : public projecttest::ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    cwd = std::filesystem::current_path();
    std::filesystem::current_path(root);
    SetVettingHost(&host);
    builder->WriteProgramFiles();
    fixture::FIXTUREPROJECT& fp = builder->CreateProject("VT", "Transfer", "", true);
    fixture::SECTION a{"A", "First", {}}, b{"B", "Second", {}};
    a.Items.push_back({"A1", {"Site establishment"}, "item", 1, 2500, "", {}, {}});
    a.Items.push_back({"A2", {"Hoarding", "1.8 m high"}, "m", 120, 18.5, "", {}, {}});
    a.Items.push_back({"A3", {"Own work"}, "nr", 2, 50, "*OWN", {}, {}});
    a.Items.push_back({"A4", {"Not vetted"}, "nr", 3, 100, "", {}, {}});
    a.Items.push_back({"A5", {"Nothing"}, "nr", 0, 0, "", {}, {}});
    b.Items.push_back({"A1", {"Same reference again"}, "nr", 1, 10, "", {}, {}});
    std::vector<fixture::SECTION> sections{a, b};
    if (thirdSection) {
      b.Items.push_back({"B1", {"Second item"}, "nr", 4, 25, "", {}, {}});
      fixture::SECTION c{"C", "Third", {}};
      c.Items.push_back({"C1", {"Roofing"}, "m2", 40, 30, "", {}, {}});
      c.Items.push_back({"C2", {"Gutters"}, "m", 12, 15, "", {}, {}});
      sections = {a, b, c};
    }
    ASSERT_TRUE(builder->WriteSections(fp, sections));
    builder->Projects.clear();
    InstallProjectServices();
    project = Load("VT");
    ASSERT_NE(project, nullptr);
    ASSERT_GT(project->VetAmountColumn, 0);

    WriteList({"P1", "", "P2", "P3"});
    WriteSheet("P1", {{"A1", 2000}, {"A2", 1000}, {"Z9", 50}, {"", 7}, {"", 0}});
    WriteSheet("P2", {{"A2", 500}, {"A3", 999}});
    WriteSheet("P3", {{"B9", 100}, {"", 20}});
    if (thirdSection) WriteSheet("P3", {{"B1", 90}, {"C1", 1150}, {"C2", 170}});
  }
  void TearDown() override {
    SetVettingHost(nullptr);
    std::filesystem::current_path(cwd);
    ProjectTest::TearDown();
  }
  void WriteList(const std::vector<std::string>& codes) {
    SCLIST list(project);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    for (size_t i = 0; i < codes.size(); ++i) {
      if (i > 0) {
        list.GotoRow(list.Rows);
        list.ClearRecordBuffer();
        ASSERT_TRUE(list.AddRecord());
      } else {
        list.GotoRow(1);
      }
      list.SetCell(list.CurrentRow, 1, codes[i].c_str());
      list.SetCell(list.CurrentRow, 2, ("Package " + codes[i]).c_str());
    }
    list.Close();
  }
  void WriteSheet(const std::string& code, const std::vector<VLINE>& lines) {
    plat::CreateFolder(project->VettingFolder);
    VETSHEET sheet(project, code);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    const int cost = sheet.AcceptedCostColumn();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) {
        sheet.GotoRow(sheet.Rows);
        sheet.ClearRecordBuffer();
        ASSERT_TRUE(sheet.AddRecord());
      } else {
        sheet.GotoRow(1);
      }
      sheet.SetCell(sheet.CurrentRow, 1, lines[i].ref.c_str());
      sheet.SetCell(sheet.CurrentRow, 2, "B");
      sheet.SetCell(sheet.CurrentRow, cost, FormatNumber(lines[i].cost));
    }
    sheet.Close();
  }
  // Reference, amount read with vetted amounts and the VETAMT cell's text
  // of every item of a section.
  struct VETTED {
    std::string ref, amount, cell;
    bool operator==(const VETTED&) const = default;
  };
  std::vector<VETTED> Vetted(int section) {
    std::vector<VETTED> out;
    project->UseVettedAmounts = 1;
    EWS sheet(project, -1, section);
    EXPECT_TRUE(sheet.Open(RF_READ));
    BQITEM item(project, &sheet);
    while (item.ReadNext())
      out.push_back({item.Reference, item.CostText, sheet.PeekCell(item.AmountLine, project->VetAmountColumn)});
    sheet.Close();
    project->UseVettedAmounts = 0;
    return out;
  }
  std::vector<std::string> Messages(const char* what) {
    std::vector<std::string> out;
    for (const auto& c : services.Calls)
      if (c.what == what) out.push_back(c.text);
    return out;
  }
  std::map<std::string, std::string> ProjectFiles() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Folder("VT")))
      if (e.is_regular_file()) out[e.path().string()] = projecttest::ReadBytes(e.path().string());
    return out;
  }

  std::filesystem::path cwd;
  RECORDINGVETTINGHOST host;
  PROJECT* project = nullptr;
  bool thirdSection = false;
};

// The same project with a third section, each of the three taking amounts.
class TransferAcrossSections : public Transfer {
 protected:
  void SetUp() override {
    thirdSection = true;
    Transfer::SetUp();
  }
  std::map<std::string, std::string> SectionFiles() {
    std::map<std::string, std::string> out;
    for (int s = 1; s <= project->SectionCount(); ++s)
      if (project->SectionFileExists(s))
        out[project->SectionFilePath(s)] = projecttest::ReadBytes(project->SectionFilePath(s));
    return out;
  }
  void PutBack(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) projecttest::WriteBytes(name, bytes);
  }
  bool LeftOvers() { return transferjournal::Interrupted(project->FolderText, project->JobCodeText); }
};

}  // namespace

TEST_F(Transfer, AcceptedAmountsReachTheEstimateThroughTheirReferences) {
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);

  using P = std::vector<VETTED>;
  // A1 and A2 from the sheets (A2 from two sheets), A3 its own amount as an
  // unvetted item, A4 and A5 nothing; the second A1 line gets 0.
  EXPECT_EQ(Vetted(1), (P{{"A1", "2000.0", "2000.0"},
                          {"A2", "1500.0", "1500.0"},
                          {"A3", "100.0", "100.0"},
                          {"A4", "0.0", ""},
                          {"A5", "0.0", ""}}));
  EXPECT_EQ(Vetted(2), (P{{"A1", "0.0", "0.0"}}));

  // Errors listed and totals apart: never called complete, each reason said.
  EXPECT_EQ(Messages("inform").back(),
            "Transfer INCOMPLETE (4649 <=> 3500),1 estimate item(s) whose BQREF is in no Vetting Sheet,"
            "3 BQREF(s) of the Vetting Sheets not in the Estimate,3 other error(s) listed,"
            "The totals collected and stored differ");
  const std::string report = projecttest::ReadBytes(root + "Vetting Error Report");
  EXPECT_NE(report.find("P1,4,Blank BQREF found in this Vetting Sheet\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("P1,5,"), std::string::npos) << "a blank reference without cost is no error";
  EXPECT_NE(report.find("P3,2,Blank BQREF found in this Vetting Sheet\n"), std::string::npos);
  EXPECT_NE(report.find("P3,2,ACCEPTED Column Total Incorrect - 120 <=> 100\n"), std::string::npos);
  EXPECT_EQ(report.find("P1,5,ACCEPTED"), std::string::npos) << "7 is within the tolerance";
  EXPECT_NE(report.find(",BQREF A4 not found in Vetting Sheets\n"), std::string::npos);
  EXPECT_EQ(report.find("A5"), std::string::npos) << "an item without amount is not reported";
  EXPECT_NE(report.find(",0,BQREF 'Z9'(=50) not found in Estimate Worksheets\n"), std::string::npos);
  EXPECT_NE(report.find(",0,BQREF 'A3'(=999) not found in Estimate Worksheets\n"), std::string::npos);
  EXPECT_NE(report.find(",0,BQREF 'B9'(=100) not found in Estimate Worksheets\n"), std::string::npos);
  ASSERT_FALSE(host.Calls.empty());
  EXPECT_EQ(host.Calls.back(), "PreviewErrorReport Vetting Error Report Vetting Coding Errors");
}

TEST_F(Transfer, ASecondTransferLeavesEveryFileAsTheFirst) {
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  const auto first = ProjectFiles();
  const std::string report = projecttest::ReadBytes(root + "Vetting Error Report");
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  const auto second = ProjectFiles();
  for (const auto& [name, bytes] : first) {
    auto it = second.find(name);
    ASSERT_NE(it, second.end()) << name;
    if (it->second == bytes) continue;
    size_t at = 0;
    while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
    ADD_FAILURE() << name << " differs at byte " << at << ": " << plat::PrintableName(bytes.substr(at, 40)) << " / "
                  << plat::PrintableName(it->second.substr(at, 40));
  }
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(projecttest::ReadBytes(root + "Vetting Error Report"), report) << "the report starts afresh";
}

TEST_F(Transfer, NoVetamtColumnWritesNothing) {
  const auto before = ProjectFiles();
  project->EstimateTemplate.reset();
  EXPECT_EQ(TransferAcceptedQuotes(project), 0);
  EXPECT_EQ(ProjectFiles(), before);
  ASSERT_FALSE(Messages("error").empty());
  EXPECT_EQ(Messages("error").back(), "The estimate has no VETAMT column,Nothing has been transferred");
}

TEST_F(Transfer, TooManyReferencesAbandonTheRunBeforeWriting) {
  std::vector<VLINE> many;
  for (int i = 0; i < vetting::kMaxReferences; ++i) many.push_back({"R" + std::to_string(i), 1});
  WriteSheet("P2", many);  // 10,000 of its own plus P1's four: one too many
  const auto before = ProjectFiles();
  EXPECT_EQ(TransferAcceptedQuotes(project), 0);
  EXPECT_EQ(Messages("error").back(), "Max Number of BQREF's exceeded");
  EXPECT_EQ(ProjectFiles(), before);
  for (const auto& m : Messages("inform")) EXPECT_EQ(m.find("Transfer Complete"), std::string::npos);
}

TEST_F(Transfer, ASheetThatCannotBeReadIsListedAndTheRunNotCalledComplete) {
  // P3's sheet exists but every open of it fails.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kOpen && path.size() >= 5 && path.substr(path.size() - 5) == "VT.P3";
  });
  const int result = TransferAcceptedQuotes(project);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(result, 1) << "the other sheets are still transferred";
  const std::string report = projecttest::ReadBytes(root + "Vetting Error Report");
  EXPECT_NE(report.find("P3,0,Vetting Sheet could not be read - not transferred\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("B9"), std::string::npos) << "nothing of P3 was collected";
  const auto informed = Messages("inform");
  ASSERT_FALSE(informed.empty());
  EXPECT_EQ(informed.back().rfind("Transfer INCOMPLETE (4549 <=> 3500)", 0), 0u) << informed.back();
  for (const auto& m : informed) EXPECT_EQ(m.find("Transfer Complete"), std::string::npos);
}

// The amounts of a section go in under one header hold; the files are those
// the cell-by-cell store writes, header totals included.
TEST_F(Transfer, TheSectionsHoldWhatStoringCellByCellWrites) {
  const auto before = ProjectFiles();
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  const auto transferred = ProjectFiles();
  std::vector<std::vector<std::string>> texts;
  for (int s = 1; s <= project->SectionCount(); ++s) {
    EWS sheet(project, -1, s);
    ASSERT_TRUE(sheet.Open(RF_READ));
    texts.emplace_back();
    for (int r = 1; r <= sheet.Rows; ++r) texts.back().push_back(sheet.PeekCell(r, project->VetAmountColumn));
    sheet.Close();
  }
  for (const auto& [name, bytes] : before) std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
  for (int s = 1; s <= project->SectionCount(); ++s) {
    EWS sheet(project, -1, s);
    ASSERT_TRUE(sheet.Open(RF_UPDATE));
    sheet.ReadOnly = 0;
    const int keptRow = sheet.CurrentRow;
    for (int r = 1; r <= sheet.Rows; ++r) {
      const std::string& text = texts[static_cast<size_t>(s - 1)][static_cast<size_t>(r - 1)];
      if (sheet.PeekCell(r, project->VetAmountColumn) != text)
        sheet.SetCellText(text.c_str(), r, project->VetAmountColumn);
    }
    if (keptRow >= 1) sheet.GotoRow(keptRow);
    sheet.Close();
  }
  const auto stored = ProjectFiles();
  for (const auto& [name, bytes] : transferred) {
    auto it = stored.find(name);
    ASSERT_NE(it, stored.end()) << name;
    EXPECT_TRUE(it->second == bytes) << name << " differs";
  }
}

namespace {

// The process killed at a step of the store: every open of a section, a
// staged file or the journal, and every write, sync, rename and deletion.
std::atomic<int> gStepsLeft{-1};

bool KillAtStep(plat::FileOp op, std::string_view path) {
  const bool staging = path.find("/~") != std::string_view::npos ||
                       path.find("TransferJournal") != std::string_view::npos ||
                       path.find("/VT.b") != std::string_view::npos;
  if (op == plat::FileOp::kSync || op == plat::FileOp::kRename || op == plat::FileOp::kDelete ||
      op == plat::FileOp::kWrite || (op == plat::FileOp::kOpen && staging))
    if (gStepsLeft.fetch_sub(1) == 0) ::kill(::getpid(), SIGKILL);
  return false;
}

TEST_F(TransferAcrossSections, AKillAtAnyStepLeavesEverySectionOldOrEveryNewOnceReopened) {
  const auto old = SectionFiles();
  ASSERT_EQ(old.size(), 3u);
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  const auto fresh = SectionFiles();
  for (const auto& [name, bytes] : old) ASSERT_NE(fresh.at(name), bytes) << name << " takes no amount";
  // A lock held here would be held by the child too (one open file shared
  // across the fork), and refuse the child's transfer the hold it asks for.
  const int held = project->LockMode;
  project->Unlock();
  const std::string completed = transferjournal::RecoveryMessage(transferjournal::kCompleted, "");
  const std::string undone = transferjournal::RecoveryMessage(transferjournal::kUndone, "");
  int killed = 0, finished = 0, rolledBack = 0;
  for (int step = 0;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    PutBack(old);
    ASSERT_FALSE(LeftOvers());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gStepsLeft = step;
      plat::SetFileFaultHook(KillAtStep);
      const int result = TransferAcceptedQuotes(project);
      ::_exit(result == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    const bool leftOvers = LeftOvers();
    // The next open settles what the kill left, and says what it did.
    services.Calls.clear();
    {
      PROJECT reopened("VT", root.c_str());
      ASSERT_TRUE(reopened.LoadFiles());
    }
    const auto now = SectionFiles();
    const bool allOld = now == old, allNew = now == fresh;
    EXPECT_TRUE(allOld || allNew) << "a mix of old and new sections";
    EXPECT_FALSE(LeftOvers());
    const auto informed = Messages("inform");
    const bool saidCompleted = std::count(informed.begin(), informed.end(), completed) == 1;
    const bool saidUndone = std::count(informed.begin(), informed.end(), undone) == 1;
    if (leftOvers) {
      EXPECT_TRUE(allNew ? saidCompleted && !saidUndone : saidUndone && !saidCompleted);
      (allNew ? finished : rolledBack) += 1;
    } else {
      EXPECT_FALSE(saidCompleted || saidUndone) << "nothing was left to finish";
    }
    if (!wasKilled) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      EXPECT_TRUE(allNew);
      break;
    }
    ++killed;
    ASSERT_LT(step, 200);
  }
  // Three sections staged and synced, the journal written twice, three
  // renames: kills on both sides of the commit.
  EXPECT_GE(killed, 12);
  EXPECT_GE(finished, 3);
  EXPECT_GE(rolledBack, 3);
  project->Lock(held);
}

// Another copy of the program holding the project (here a child holding
// it shared, as an open project does) refuses the transfer: nothing is
// written and the user is told.
TEST_F(TransferAcrossSections, AnotherCopyHoldingTheProjectRefusesTheTransfer) {
  const auto before = ProjectFiles();
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CONTROLLOCK other;
    const char ok = other.Take(project->ControlFileName, CONTROLLOCK::kShared) ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    char end;
    (void)!::read(done[0], &end, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  const int held = project->LockMode;
  EXPECT_EQ(TransferAcceptedQuotes(project), 0);
  EXPECT_EQ(project->LockMode, held) << "the project keeps the hold it had";
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  ASSERT_FALSE(Messages("error").empty());
  EXPECT_EQ(Messages("error").back(), "Cannot PROCEED,Project in USE");
  EXPECT_EQ(ProjectFiles(), before);
  for (const auto& m : Messages("inform")) EXPECT_EQ(m.find("Transfer Complete"), std::string::npos);
  // Once the other copy has let go, the transfer runs.
  EXPECT_EQ(TransferAcceptedQuotes(project), 1);
}

}  // namespace

namespace {

// An estimate the transfer cannot read is said to be so, naming the file,
// and nothing is written: never "Transfer Complete (0 <=> 0)".
TEST_F(TransferAcrossSections, AnEstimateThatCannotBeReadIsSaidSoAndLeftAlone) {
  struct CASE {
    const char* File;
    const char* Said;
  };
  const std::vector<CASE> cases = {
      {"VT.CODELIST", "The Section Code List cannot be read"},
      {"VT.SCLIST", "The List of Subcontracts cannot be read"},
      {"VT.b2", "The Section worksheet 'C' cannot be read"},
  };
  const auto before = ProjectFiles();
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.File);
    static std::string gFailing;
    gFailing = c.File;
    if (gFailing == "VT.CODELIST") project->SectionList->Loaded = 0;  // as a load of a damaged list leaves it
    plat::SetFileFaultHook([](plat::FileOp op, std::string_view p) {
      return op == plat::FileOp::kOpen && p.size() >= gFailing.size() &&
             p.substr(p.size() - gFailing.size()) == gFailing;
    });
    services.Calls.clear();
    const int result = TransferAcceptedQuotes(project);
    plat::SetFileFaultHook(nullptr);
    project->SectionList->Loaded = 1;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ProjectFiles(), before);
    const auto errors = Messages("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind(c.Said, 0), 0u) << errors.back();
    EXPECT_NE(errors.back().find(c.File), std::string::npos) << errors.back();
    EXPECT_NE(errors.back().find("Nothing has been transferred"), std::string::npos) << errors.back();
    for (const auto& m : Messages("inform")) EXPECT_EQ(m.find("Transfer Complete"), std::string::npos);
  }
}

}  // namespace

namespace {

// A section that cannot be written after the commit: the user is told the
// transfer is finished at the next open, and the next open finishes it.
TEST_F(TransferAcrossSections, ASectionNotWrittenAfterTheCommitIsFinishedAtTheNextOpen) {
  const auto old = SectionFiles();
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  const auto fresh = SectionFiles();
  PutBack(old);
  services.Calls.clear();
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view p) {
    return op == plat::FileOp::kSync && p.size() >= 6 && p.substr(p.size() - 6) == "/VT.b1";
  });
  EXPECT_EQ(TransferAcceptedQuotes(project), 1);
  plat::SetFileFaultHook(nullptr);
  ASSERT_FALSE(Messages("error").empty());
  EXPECT_EQ(Messages("error").back().rfind("The Transfer could not write every section,", 0), 0u);
  EXPECT_NE(Messages("error").back().find("VT.b1"), std::string::npos);
  for (const auto& m : Messages("inform")) EXPECT_EQ(m.find("Transfer Complete"), std::string::npos);
  EXPECT_TRUE(LeftOvers());
  services.Calls.clear();
  {
    const int held = project->LockMode;
    project->Unlock();  // the next open is another copy of the program
    PROJECT reopened("VT", root.c_str());
    ASSERT_TRUE(reopened.LoadFiles());
    reopened.CloseFiles();
    project->Lock(held);
  }
  const auto informed = Messages("inform");
  EXPECT_NE(
      std::find(informed.begin(), informed.end(), transferjournal::RecoveryMessage(transferjournal::kCompleted, "")),
      informed.end());
  EXPECT_EQ(SectionFiles(), fresh);
  EXPECT_FALSE(LeftOvers());
}

}  // namespace

namespace {

// A failure before the commit (a staged file that cannot be made, the
// journal that cannot be written) leaves every section as it was and no
// file of the transfer behind.
TEST_F(TransferAcrossSections, AFailureBeforeTheCommitChangesNothing) {
  struct CASE {
    plat::FileOp Op;
    const char* Path;  // the end of the path that fails
    const char* Said;
  };
  const std::vector<CASE> cases = {
      {plat::FileOp::kOpen, "~VT.b1", "The Section worksheet 'B' could not be written,"},
      {plat::FileOp::kRename, "VT.TransferJournal", "Cannot write the Transfer Journal,"},
  };
  const auto before = ProjectFiles();
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.Path);
    static CASE gFault;
    gFault = c;
    int calls = 0;
    static int* gCalls;
    gCalls = &calls;
    plat::SetFileFaultHook([](plat::FileOp op, std::string_view p) {
      const std::string_view end = gFault.Path;
      // The journal's first rename (staging begins) goes through; its second
      // (the commit) fails.
      if (op != gFault.Op || p.size() < end.size() || p.substr(p.size() - end.size()) != end) return false;
      return op != plat::FileOp::kRename || ++*gCalls == 2;
    });
    services.Calls.clear();
    EXPECT_EQ(TransferAcceptedQuotes(project), 0);
    plat::SetFileFaultHook(nullptr);
    EXPECT_EQ(ProjectFiles(), before);
    EXPECT_FALSE(LeftOvers());
    ASSERT_FALSE(Messages("error").empty());
    EXPECT_EQ(Messages("error").back().rfind(c.Said, 0), 0u) << Messages("error").back();
  }
}

}  // namespace
