// The transfer journal: its text read back, damaged journals refused, and
// the recovery of each state a kill can leave in the project folder.
#include "project/transfer_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "project/project_fixture.h"

namespace {

using namespace transferjournal;

TEST(TransferJournalText, ReadsBackWhatItWritesAndRefusesAnythingElse) {
  JOURNAL committed;
  committed.Committed = true;
  committed.Sections = {"J.b0", "J.b12"};
  EXPECT_EQ(Format(committed), "Transfer Journal 1\r\nCOMMIT 2\r\n~J.b0|J.b0\r\n~J.b12|J.b12\r\nEND\r\n");
  JOURNAL read;
  ASSERT_EQ(Parse(Format(committed), &read), 1);
  EXPECT_TRUE(read.Committed);
  EXPECT_EQ(read.Sections, committed.Sections);
  ASSERT_EQ(Parse(Format(JOURNAL{}), &read), 1);
  EXPECT_FALSE(read.Committed);

  const char* const damaged[] = {
      "",
      "Transfer Journal 1\r\nCOMMIT 2\r\n~J.b0|J.b0\r\nEND\r\n",            // one entry short
      "Transfer Journal 1\r\nCOMMIT 1\r\n~J.b0|J.b0\r\n",                   // cut before its end
      "Transfer Journal 1\r\nCOMMIT 1\r\n~J.b0|J.b0\r\nEND",                // last line without CR LF
      "Transfer Journal 1\r\nCOMMIT 1\r\n~J.b0|J.b1\r\nEND\r\n",            // staged name of another file
      "Transfer Journal 1\r\nCOMMIT 1\r\n~../J.b0|../J.b0\r\nEND\r\n",      // a name outside the folder
      "Transfer Journal 1\r\nCOMMIT 1\r\nJ.b0\r\nEND\r\n",                  // no staged name
      "Transfer Journal 1\r\nCOMMIT 0\r\nEND\r\n",                          // nothing to commit
      "Transfer Journal 1\r\nCOMMIT -1\r\nEND\r\n",
      "Transfer Journal 1\r\nSTAGING\r\n~J.b0|J.b0\r\nEND\r\n",             // staging names nothing
      "Transfer Journal 2\r\nSTAGING\r\nEND\r\n",
  };
  for (const char* bytes : damaged) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(Parse(bytes, &read), 0);
  }
}

class TransferJournalRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/journaltestXXXXXX";
    folder = mkdtemp(pattern);
    folder += "/";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void Put(const std::string& name, const std::string& bytes) { projecttest::WriteBytes(folder + name, bytes); }
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      out[e.path().filename().string()] = projecttest::ReadBytes(e.path().string());
    return out;
  }
  std::string folder;
};

TEST_F(TransferJournalRecovery, EachStateAKillLeavesIsFinishedOrUndone) {
  JOURNAL committed;
  committed.Committed = true;
  committed.Sections = {"J.b0", "J.b1"};
  using FILES = std::map<std::string, std::string>;
  struct CASE {
    const char* Name;
    FILES Before;
    RECOVERY Result;
    FILES After;
  };
  const std::vector<CASE> cases = {
      {"nothing left", {{"J.b0", "old0"}}, kNothing, {{"J.b0", "old0"}}},
      {"staging begun", {{"J.b0", "old0"}, {"J.TransferJournal", Format(JOURNAL{})}, {"~J.b0", "new0"}},
       kUndone, {{"J.b0", "old0"}}},
      {"a staged file without a journal", {{"J.b0", "old0"}, {"~J.b0", "ne"}}, kUndone, {{"J.b0", "old0"}}},
      {"the commit half written",
       {{"J.b0", "old0"}, {"J.TransferJournal", Format(JOURNAL{})}, {"J.TransferJournal~", "Transfer Jou"},
        {"~J.b0", "new0"}, {"~J.b1", "new1"}},
       kUndone, {{"J.b0", "old0"}}},
      {"committed, nothing in place",
       {{"J.b0", "old0"}, {"J.b1", "old1"}, {"J.TransferJournal", Format(committed)}, {"~J.b0", "new0"},
        {"~J.b1", "new1"}},
       kCompleted, {{"J.b0", "new0"}, {"J.b1", "new1"}}},
      {"committed, one in place",
       {{"J.b0", "new0"}, {"J.b1", "old1"}, {"J.TransferJournal", Format(committed)}, {"~J.b1", "new1"}},
       kCompleted, {{"J.b0", "new0"}, {"J.b1", "new1"}}},
      {"committed, all in place", {{"J.b0", "new0"}, {"J.b1", "new1"}, {"J.TransferJournal", Format(committed)}},
       kCompleted, {{"J.b0", "new0"}, {"J.b1", "new1"}}},
      {"a damaged journal is left for the user",
       {{"J.b0", "new0"}, {"J.b1", "old1"}, {"J.TransferJournal", "Transfer Journal 1\r\nCOMMIT 2\r\n"},
        {"~J.b1", "new1"}},
       kFailed,
       {{"J.b0", "new0"}, {"J.b1", "old1"}, {"J.TransferJournal", "Transfer Journal 1\r\nCOMMIT 2\r\n"},
        {"~J.b1", "new1"}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [name, bytes] : Files()) std::filesystem::remove(folder + name);
    for (const auto& [name, bytes] : c.Before) Put(name, bytes);
    EXPECT_EQ(Interrupted(folder, "J"), c.Result != kNothing);
    std::string file;
    EXPECT_EQ(Recover(folder, "J", &file), c.Result);
    EXPECT_EQ(Files(), c.After);
    if (c.Result == kFailed) {
      EXPECT_NE(file.find("J.TransferJournal"), std::string::npos);
      EXPECT_NE(RecoveryMessage(c.Result, file).find(file), std::string::npos);
    }
  }
}

}  // namespace
