// Rows appended as one operation: the file, the sheet's state and the
// messages are those of as many single appends, on a fresh sheet, a sheet
// with rows and a workup chain, near the record limit and where the header
// would outgrow its record; a process killed while appending loses no row
// it was told was written and leaves what the check repairs.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "clip_fixture.h"

using namespace cliptest;
using storetest::COLSPEC;
using storetest::ReadFile;

namespace {

// Whole record buffers of the sheet's record length, one per row, with the
// texts given in columns 1 and 2.
std::vector<char> Images(WS& ws, const std::vector<std::pair<std::string, std::string>>& rows) {
  const size_t length = static_cast<size_t>(ws.Parms.recordLength);
  std::vector<char> out(rows.size() * length, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    char* image = out.data() + i * length;
    for (int c : {1, 2}) {
      const std::string& text = c == 1 ? rows[i].first : rows[i].second;
      const size_t at = static_cast<size_t>(ws.CellPtr(c) - ws.Buffer().data());
      std::memcpy(image + at, text.data(), std::min<size_t>(text.size(), static_cast<size_t>(ws.Parms.width[c] - 1)));
    }
  }
  return out;
}

// The same rows appended one at a time, as callers did before.
int OneByOne(WS& ws, const std::vector<char>& images) {
  const size_t length = static_cast<size_t>(ws.Parms.recordLength);
  for (size_t at = 0; at < images.size(); at += length) {
    ws.GotoRow(ws.Rows);
    ws.ClearRecordBuffer();
    std::copy(images.begin() + static_cast<long>(at), images.begin() + static_cast<long>(at + length),
              ws.Buffer().begin());
    if (!ws.AddRecord()) return 0;
  }
  return 1;
}

std::vector<std::pair<std::string, std::string>> Named(const std::string& prefix, int n) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({prefix + std::to_string(i), i % 3 ? "x\"y" : ""});
  return rows;
}

struct STATE {
  int Rows, Head, Tail, Highest, CurrentRow, CurrentRecord, LoadedRecord, PrevLink, NextLink, Modified;
  std::string First, Second;
  bool operator==(const STATE&) const = default;
};
std::ostream& operator<<(std::ostream& out, const STATE& s) {
  return out << s.Rows << "/" << s.Head << "/" << s.Tail << "/" << s.Highest << "/" << s.CurrentRow << "/"
             << s.CurrentRecord << "/" << s.LoadedRecord << "/" << s.PrevLink << "/" << s.NextLink << "/" << s.Modified
             << "/" << s.First << "/" << s.Second;
}
STATE StateOf(WS& ws) {
  return {ws.Rows,         ws.Head,       ws.Tail,     ws.Highest,       ws.CurrentRow,
          ws.CurrentRecord, ws.LoadedRecord, ws.PrevLink, ws.NextLink, ws.Modified,
          cells::Text(ws, 1), cells::Text(ws, 2)};
}

class AppendRowsTest : public ClipTest {
 protected:
  // Two sheets built alike; the first gets the rows one at a time, the
  // second as one operation. Everything that can be seen must agree.
  void Compare(const std::string& what, const std::vector<std::vector<std::string>>& start,
               const std::vector<std::pair<std::string, std::string>>& rows, int maxRecords = WS::kMaxRecords,
               const std::vector<COLSPEC>& cols = MasterCols()) {
    SCOPED_TRACE(what);
    std::string bytes[2];
    std::vector<std::string> calls[2];
    int results[2];
    STATE states[2];
    for (int way = 0; way < 2; ++way) {
      const std::string name = way ? "B" : "A";
      std::filesystem::remove(dir + name);
      auto ws = Filled(name, start, cols);
      ws->MaxRecords = maxRecords;
      ResetNearMaxWarning();
      services.Calls.clear();
      const std::vector<char> images = Images(*ws, rows);
      results[way] = way ? ws->AppendRows(images) : OneByOne(*ws, images);
      states[way] = StateOf(*ws);
      // Messages name the file: both are called "A" here.
      for (const auto& call : services.Calls) {
        std::string text = call.text;
        if (way && text.size() >= 3 && text.substr(text.size() - 3) == "'B'") text.replace(text.size() - 2, 1, "A");
        calls[way].push_back(call.what + ":" + text);
      }
      ws->Close();
      bytes[way] = ReadFile(dir + name);
      EXPECT_TRUE(Check(name).Ok()) << Check(name).Text();
    }
    EXPECT_EQ(results[0], results[1]);
    if (results[0]) {
      EXPECT_EQ(states[0], states[1]);
    }
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_TRUE(bytes[0] == bytes[1]) << "the files differ";
  }
};

TEST_F(AppendRowsTest, TheFileAndTheSheetAreThoseOfSingleAppends) {
  const std::vector<std::vector<std::string>> one = {{}};
  const std::vector<std::vector<std::string>> five = {{"r1", "a"}, {"r2"}, {"r3", "c"}, {"r4"}, {"r5", "e"}};
  Compare("one row onto a fresh sheet", one, Named("n", 1));
  Compare("many rows onto a fresh sheet", one, Named("n", 250));
  Compare("rows onto a sheet with rows", five, Named("n", 7));
  // A sheet whose last row was deleted part way elsewhere is not a case
  // here: the tail's own link is checked, as a single append checks it.
  Compare("near the record limit: the warning, then the refusal at the limit", five, Named("n", 20), 70);
  // Records of 45 bytes: the view record outgrows its slot at 100 rows.
  Compare("a header that would outgrow its record", {{}}, Named("n", 120), WS::kMaxRecords,
          {{"REF", 12}, {"DESC", 12}});
}

TEST_F(AppendRowsTest, AChainAppendsAsItsSingleAppendsWouldAndTheMasterCountsIt) {
  std::string bytes[2];
  for (int way = 0; way < 2; ++way) {
    const std::string name = way ? "B" : "A";
    auto ws = Filled(name, {{"r1"}, {"r2"}, {"r3"}});
    const int h = AddWorkup(*ws, 2, 3, {{"a", "1"}, {"b", "2"}});
    ws->GotoRow(1);
    ws->SetCell(1, 2, "after the chain");
    WS child;
    child.Define(&project, WSK_QUANTITY, "", (dir + "JOB.QUANTITYPARMS").c_str(), "W");
    ASSERT_EQ(1, child.Init());
    child.AttachToParent(ws.get(), h, 2, 3);
    ASSERT_EQ(1, child.Open(RF_UPDATE));
    const std::vector<char> images = Images(child, Named("w", 4));
    EXPECT_EQ(1, way ? child.AppendRows(images) : OneByOne(child, images));
    EXPECT_EQ(6, child.Rows);
    child.Close();
    EXPECT_EQ(ws->Highest, child.Highest);
    ws->Close();
    bytes[way] = ReadFile(dir + name);
    EXPECT_TRUE(Check(name, {{h, storetest::RecordLengthOf(WorkupCols())}}).Ok());
  }
  EXPECT_TRUE(bytes[0] == bytes[1]) << "the files differ";
}

TEST_F(AppendRowsTest, NothingIsAppendedWhereASingleAppendIsRefused) {
  auto ws = Filled("S", {{"r1"}, {"r2"}});
  EXPECT_EQ(1, ws->AppendRows({}));
  std::vector<char> shortImage(static_cast<size_t>(ws->Parms.recordLength) - 1, 0);
  EXPECT_EQ(0, ws->AppendRows(shortImage));
  ws->Close();
  const std::string before = ReadFile(dir + "S");
  auto reader = MakeSheet("S", MasterCols());
  ASSERT_EQ(1, reader->Open(RF_READ));
  EXPECT_EQ(0, reader->AppendRows(Images(*reader, Named("n", 3))));
  EXPECT_EQ(2, reader->Rows);
  reader->Close();
  EXPECT_EQ(before, ReadFile(dir + "S"));
}

// A process appending batches of rows is killed at a random moment, round
// after round. It journals each batch before and after; the repaired file
// holds every batch the journal shows done and, of the batch under way, a
// first part of its rows (the last of them perhaps empty).
TEST_F(AppendRowsTest, AProcessKilledWhileAppendingLosesNoWrittenRow) {
  const char* env = std::getenv("BRONDEL_KILL_ROUNDS");
  const int rounds = env ? std::atoi(env) : 12;
  constexpr int kBatches = 400, kBatch = 25;
  {
    auto ws = Filled("S", {{"r1"}, {"r2"}});
    ws->Close();
  }
  const std::string sound = ReadFile(dir + "S");
  auto names = [](int batch) { return Named("b" + std::to_string(batch) + ".", kBatch); };
  std::mt19937 delays(7);
  int idle = 0, partial = 0, done = 0;
  for (int round = 0; round < rounds; ++round) {
    storetest::WriteFile(dir + "S", sound);
    int journal[2];
    ASSERT_EQ(0, pipe(journal));
    pid_t child = fork();
    if (child == 0) {
      close(journal[0]);
      auto ws = MakeSheet("S", MasterCols());
      if (!ws->Open(RF_UPDATE)) _exit(1);
      for (int k = 0; k < kBatches; ++k) {
        if (write(journal[1], "b", 1) != 1) _exit(2);
        if (!ws->AppendRows(Images(*ws, names(k)))) _exit(3);
        if (write(journal[1], "e", 1) != 1) _exit(2);
        if (k % 2) usleep(100);
      }
      for (;;) pause();
    }
    close(journal[1]);
    usleep(static_cast<useconds_t>(delays() % 20000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    int batches = 0;
    bool underWay = false;
    char buffer[4096];
    for (ssize_t n; (n = read(journal[0], buffer, sizeof buffer)) > 0;)
      for (ssize_t i = 0; i < n; ++i) {
        underWay = buffer[i] == 'b';
        if (buffer[i] == 'e') ++batches;
      }
    close(journal[0]);
    done += batches;
    if (!underWay) {
      ++idle;
      EXPECT_TRUE(Check("S").Ok()) << "round " << round << ": " << Check("S").Text();
    }
    clip.Listed.clear();
    auto ws = MakeSheet("S", MasterCols());
    ws->Recover();
    ASSERT_EQ(1, ws->Open(RF_READ)) << "round " << round;
    std::vector<std::string> got;
    for (int r = 1; r <= ws->Rows; ++r) {
      ws->GotoRow(r);
      got.push_back(cells::Text(*ws, 1));
    }
    ws->Close();
    std::vector<std::string> want = {"r1", "r2"};
    for (int k = 0; k < batches; ++k)
      for (const auto& row : names(k)) want.push_back(row.first);
    ASSERT_GE(got.size(), want.size()) << "round " << round << ": rows of finished batches lost";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin())) << "round " << round;
    const auto under = names(batches);
    const size_t extra = got.size() - want.size();
    EXPECT_TRUE(underWay || extra == 0) << "round " << round;
    EXPECT_LE(extra, under.size()) << "round " << round;
    for (size_t i = 0; i < extra; ++i) {
      if (i + 1 < extra || !got[want.size() + i].empty()) {
        EXPECT_EQ(under[i].first, got[want.size() + i]) << "round " << round << " row " << i;
      }
    }
    if (extra) ++partial;
    EXPECT_TRUE(Check("S").Ok()) << "round " << round << ": " << Check("S").Text();
  }
  std::printf("[append kills] %d rounds, %d batches before the kills; %d between batches; %d part way\n", rounds,
              done, idle, partial);
}

}  // namespace
