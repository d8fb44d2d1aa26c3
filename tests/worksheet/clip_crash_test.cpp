// Writes that fail part way: each operation runs in a child process whose
// file size limit makes every write past it fail, as a full disk does, and
// the child then ends. Whatever the limit, the parent finds the original
// rows (or the finished operation) and a file the check repairs to sound.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "clip_fixture.h"
#include "worksheet/chaincheck.h"

using namespace cliptest;
using storetest::ReadFile;
using storetest::WriteFile;

namespace {

void RunLimited(long limit, const std::function<void()>& op) {
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &rl);
    op();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

class ClipCrashTest : public ClipTest {
 protected:
  std::vector<std::string> Refs(WS& ws) {
    std::vector<std::string> out;
    for (int r = 1; r <= ws.Rows; r++) {
      ws.GotoRow(r);
      out.push_back(storetest::Cell(ws, 1));
    }
    return out;
  }
  // Repairs what the check finds, then the file must be sound.
  void Repair(WS& ws) {
    CHAINCHECK check(&ws);
    ASSERT_EQ(1, check.LoadLinks());
    check.Report();
    EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();
  }
  static bool Subsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t i = 0;
    for (const std::string& s : whole)
      if (i < part.size() && s == part[i]) i++;
    return i == part.size();
  }
  // Runs the import from the original file stopped after every half record
  // of growth (steps of them); after each stop and repair, the kept rows
  // must all still be there in order.
  void StopImportAtEveryHalfRecord(WS& ws, const std::string& original, int steps,
                                   const std::vector<std::string>& kept, const std::function<void()>& import) {
    const int L = ws.Parms.recordLength;
    for (int half = 0; half < steps; half++) {
      const long limit = static_cast<long>(original.size()) + half * L / 2;
      WriteFile(dir + "S", original);
      RunLimited(limit, [&] {
        if (!ws.Open(RF_UPDATE)) return;
        import();
        ws.Close();
      });
      Repair(ws);
      ASSERT_EQ(1, ws.Open(RF_READ));
      auto refs = Refs(ws);
      EXPECT_TRUE(Subsequence(kept, refs)) << "limit " << limit << ": " << testing::PrintToString(refs);
      ws.Close();
    }
  }
};

TEST_F(ClipCrashTest, OptimiseAndRestoreNeverLoseTheOriginal) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 30; i++) rows.push_back({"r" + std::to_string(i), "d"});
  auto ws = Filled("S", rows);
  AddWorkup(*ws, 4, 3, {{"a", "1"}, {"b", "2"}});
  for (int i = 0; i < 10; i++) {
    ws->GotoRow(10);
    ws->DeleteRow();
  }
  const auto before = Dump(*ws);
  ws->Close();
  const std::string original = ReadFile(dir + "S");
  const long size = static_cast<long>(original.size());
  ASSERT_EQ(1, ws->Backup(""));
  for (long limit = 0; limit <= 2 * size; limit += size / 7 + 1) {
    WriteFile(dir + "S", original);
    RunLimited(limit, [&] { ws->Optimize(); });
    ASSERT_EQ(1, ws->Open(RF_READ)) << limit;
    EXPECT_EQ(before, Dump(*ws)) << "optimise, limit " << limit;
    ws->Close();
    Repair(*ws);

    // A restore over a changed file gives the backup or leaves the file.
    std::string changed = original;
    changed.replace(static_cast<size_t>(2 * ws->Parms.recordLength + 1), 2, "zz");
    WriteFile(dir + "S", changed);
    RunLimited(limit, [&] { ws->Restore(""); });
    std::string now = ReadFile(dir + "S");
    EXPECT_TRUE(now == changed || now == original) << "restore, limit " << limit;
  }
}

TEST_F(ClipCrashTest, InsertingPasteStoppedPartWayKeepsEveryOriginalRow) {
  auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}});
  ws->Close();
  const std::string original = ReadFile(dir + "S");
  WriteFile(dir + "paste.qmx", "\"n1\",\r\n\"n2\",\r\n\"n3\",\r\n");
  StopImportAtEveryHalfRecord(*ws, original, 2 * 6, {"r1", "r2", "r3", "r4", "r5", "r6"}, [&] {
    CLIPREADER wizard((dir + "paste.qmx").c_str(), "", ws.get(), 0);
    wizard.MapColumns(1, 5);
    wizard.SetInsertMode(1);
    wizard.RecalcEachRecord = 0;
    ws->GotoRow(3);
    ws->ImportClipRows(1, 5, 3, 0, &wizard);
  });
}

TEST_F(ClipCrashTest, KeyedUpdateStoppedPartWayKeepsEveryKeyedRow) {
  std::vector<COLSPEC> cols = {{"REF", 8}, {"DESC", 10}, {"QTY", 12, 1}};
  auto ws = Filled("S", {{"A1", "one", "1"}, {"A2", "two", "2"}, {"A3", "three", "3"}, {"A4", "four", "4"}}, cols);
  ws->Parms.wrap[2] = 1;
  ws->Close();
  const std::string original = ReadFile(dir + "S");
  // A2 wraps into rows put in before A3; C9 is appended.
  WriteFile(dir + "update.csv", "\"A2\",\"alpha beta gamma\",\"5\",\r\n\"C9\",\"new\",\"7\",\r\n");
  StopImportAtEveryHalfRecord(*ws, original, 2 * 5, {"A1", "A2", "A3", "A4"}, [&] {
    CLIPREADER wizard((dir + "update.csv").c_str(), "", ws.get(), 0);
    wizard.SetSelectCriteria(1, "<=>");
    wizard.RecalcEachRecord = 0;
    ws->GotoRow(1);
    ws->ImportClipRows(1, 3, 1, 0, &wizard);
  });
}

TEST_F(ClipCrashTest, CutStoppedWhileWritingTheClipFileDeletesNothing) {
  auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}, {"r4"}});
  ws->Close();
  const std::string original = ReadFile(dir + "S");
  for (long limit = 0; limit <= 40; limit += 4) {
    WriteFile(dir + "S", original);
    std::filesystem::remove(dir + kClipFileName);
    RunLimited(limit, [&] {
      FAKEWINDOW window;
      if (!ws->Open(RF_UPDATE)) return;
      ws->Window = &window;
      window.Select(1, 5, 2, 3);
      ws->Cut();
      ws->Window = nullptr;
      ws->Close();
    });
    ASSERT_EQ(1, ws->Open(RF_READ));
    auto refs = Refs(*ws);
    ws->Close();
    std::string clipText = ReadFile(dir + kClipFileName);
    if (refs.size() == 2) {
      EXPECT_EQ((std::vector<std::string>{"r1", "r4"}), refs);
      EXPECT_EQ("\"r2\",\"\",\"\",\"\",\"\",\r\n\"r3\",\"\",\"\",\"\",\"\",\r\n", clipText) << limit;
    } else {
      EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3", "r4"}), refs) << limit;
    }
    Repair(*ws);
  }
}

}  // namespace
