// The transfer journal: its text read back, damaged journals refused, and
// the recovery of each state a kill can leave in the project folder.
#include "project/transfer_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "project/project_fixture.h"

namespace {

using namespace transferjournal;

// A journal of two sections: one with two changed ranges (raw bytes, CR LF
// and a NUL among them), one cut shorter.
JOURNAL TwoSections() {
  JOURNAL j;
  j.Committed = true;
  // The first string is given its length because the NUL inside would otherwise end it after "ab".
  // The second section has no ranges: its new size of 3 is the whole change.
  j.Sections = {{"J.b0", 12, {{2, std::string("ab\0\r\n", 5)}, {10, "Z"}}}, {"J.b12", 3, {}}};
  return j;
}

TEST(TransferJournalText, ReadsBackWhatItWritesAndRefusesAnythingElse) {
  const std::string bytes = Format(TwoSections());
  // A section line holds name, size and number of ranges; a range line holds offset and length,
  // then the raw bytes. The length lets the CR LF inside the data be told from a line end. The 62
  // is again needed for the NUL.
  const std::string body =
      std::string("Transfer Journal 1\r\nCOMMIT 2\r\nJ.b0|12|2\r\n2|5\r\nab\0\r\n\r\n10|1\r\nZ\r\n", 62) +
      "J.b12|3|0\r\n";
  ASSERT_EQ(bytes.substr(0, body.size()), body);
  ASSERT_EQ(bytes.size(), body.size() + 22);  // "END " 16 hex digits CR LF
  EXPECT_EQ(bytes.substr(body.size(), 4), "END ");
  // The hash is FNV-1a of 64 bits: a journal written by one build reads in
  // another.
  JOURNAL small;
  small.Committed = true;
  small.Sections = {{"J.b0", 14, {{0, "S"}, {12, "!!"}}}, {"J.b1", 4, {}}};
  EXPECT_EQ(Format(small),
            "Transfer Journal 1\r\nCOMMIT 2\r\nJ.b0|14|2\r\n0|1\r\nS\r\n12|2\r\n!!\r\nJ.b1|4|0\r\n"
            "END dd2e6ca6cb47717a\r\n");
  JOURNAL read;
  ASSERT_EQ(Parse(bytes, &read), 1);
  EXPECT_TRUE(read.Committed);
  EXPECT_EQ(read.Sections, TwoSections().Sections);
  ASSERT_EQ(Parse(Format(JOURNAL{}), &read), 1);
  EXPECT_FALSE(read.Committed);
  // A journal still in staging carries no hash, since nothing is written to the sections on its
  // account.
  EXPECT_EQ(Format(JOURNAL{}), "Transfer Journal 1\r\nSTAGING\r\nEND\r\n");

  // Every cut of a committed journal, and every single byte changed, is
  // refused: a kill or a damaged disk never has a part of it written.
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    EXPECT_EQ(Parse(bytes.substr(0, n), &read), 0);
    std::string changed = bytes;
    // Flipping the lowest bit gives a different byte whatever the old one was, so no round
    // compares against an unchanged journal.
    changed[n] = static_cast<char>(changed[n] ^ 0x01);
    EXPECT_EQ(Parse(changed, &read), 0) << "byte " << n << " changed";
  }
  // In turn: an unknown format number, text after the end, and a commit without sections.
  const char* const damaged[] = {
      "Transfer Journal 2\r\nSTAGING\r\nEND\r\n",
      "Transfer Journal 1\r\nSTAGING\r\nEND\r\nEND\r\n",
      "Transfer Journal 1\r\nCOMMIT 0\r\nEND 0000000000000000\r\n",
  };
  for (const char* text : damaged) EXPECT_EQ(Parse(text, &read), 0) << text;
  // A name outside the folder, and a range past the section's size.
  JOURNAL outside = TwoSections();
  // Format computes a matching hash for these altered journals, so the refusal has to come from
  // the checks of name and range, not from the hash.
  outside.Sections[1].Name = "../J.b12";
  EXPECT_EQ(Parse(Format(outside), &read), 0);
  JOURNAL past = TwoSections();
  // The range at offset 10 with one byte ends at 11, past a size of 10; the first range, 2 to 7,
  // would still fit.
  past.Sections[0].Size = 10;
  EXPECT_EQ(Parse(Format(past), &read), 0);
}

TEST(TransferJournalText, TheDifferenceRebuildsTheNewBytesFromTheOld) {
  struct CASE {
    std::string Before, After;
    size_t Ranges;
  };
  // Changes 198 equal bytes apart stay two ranges, while 10 equal bytes between them are carried
  // along in one. A text that only got shorter needs no range, as the size alone cuts it.
  const std::vector<CASE> cases = {
      {"same bytes", "same bytes", 0},
      {std::string(200, 'a'), std::string(100, 'a') + "b" + std::string(99, 'a'), 1},
      {std::string(200, 'a'), "b" + std::string(198, 'a') + "b", 2},                         // far apart: two ranges
      {std::string(200, 'a'), "b" + std::string(10, 'a') + "b" + std::string(188, 'a'), 1},  // near: joined
      {"short", "shorter still", 1},
      {"longer before", "long", 0},  // only the size changes
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.After);
    const SECTIONCHANGE d = Difference("J.b0", c.Before, c.After);
    EXPECT_EQ(d.Ranges.size(), c.Ranges);
    std::string rebuilt = c.Before;
    // The size comes first: a range may lie past the old end, and replace throws when its offset
    // is beyond the string.
    rebuilt.resize(d.Size);
    for (const RANGE& r : d.Ranges) rebuilt.replace(r.Offset, r.Bytes.size(), r.Bytes);
    EXPECT_EQ(rebuilt, c.After);
  }
}

class TransferJournalRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/journaltestXXXXXX";
    // mkdtemp fills in the pattern in place, so it has to be a writable array. The slash is added
    // because names are appended to the folder directly.
    folder = mkdtemp(pattern);
    folder += "/";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  void Put(const std::string& name, const std::string& bytes) { projecttest::WriteBytes(folder + name, bytes); }
  // Names and contents together, so comparing two maps also finds a file too many or one missing.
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
  committed.Sections = {Difference("J.b0", "old0", "new0"), Difference("J.b1", "old1", "newer1")};
  const std::string journal = Format(committed);
  using FILES = std::map<std::string, std::string>;
  struct CASE {
    const char* Name;
    FILES Before;
    RECOVERY Result;
    FILES After;
  };
  // The complete commit journal is the dividing line. Before it, the staged files (~) and journals
  // are removed and the old sections stay. After it, the journal is replayed, even over a
  // half-written section: "nld1" becomes "newer1", since the ranges hold final bytes and not
  // steps. A journal that cannot be trusted changes nothing.
  const std::vector<CASE> cases = {
      {"nothing left", {{"J.b0", "old0"}}, kNothing, {{"J.b0", "old0"}}},
      {"staging begun",
       {{"J.b0", "old0"}, {"J.TransferJournal", Format(JOURNAL{})}, {"~J.b0", "new0"}},
       kUndone,
       {{"J.b0", "old0"}}},
      {"a staged file without a journal", {{"J.b0", "old0"}, {"~J.b0", "ne"}}, kUndone, {{"J.b0", "old0"}}},
      {"the commit half written",
       {{"J.b0", "old0"},
        {"J.TransferJournal", Format(JOURNAL{})},
        {"J.TransferJournal~", journal.substr(0, 30)},
        {"~J.b0", "new0"},
        {"~J.b1", "newer1"}},
       kUndone,
       {{"J.b0", "old0"}}},
      {"committed, nothing written yet",
       {{"J.b0", "old0"}, {"J.b1", "old1"}, {"J.TransferJournal", journal}, {"~J.b0", "new0"}, {"~J.b1", "newer1"}},
       kCompleted,
       {{"J.b0", "new0"}, {"J.b1", "newer1"}}},
      {"committed, one written and one half",
       {{"J.b0", "new0"}, {"J.b1", "nld1"}, {"J.TransferJournal", journal}},
       kCompleted,
       {{"J.b0", "new0"}, {"J.b1", "newer1"}}},
      {"committed, all written",
       {{"J.b0", "new0"}, {"J.b1", "newer1"}, {"J.TransferJournal", journal}},
       kCompleted,
       {{"J.b0", "new0"}, {"J.b1", "newer1"}}},
      {"a journal naming a file other than a section is left for the user",
       {{"J.b0", "old0"},
        {"J.TransferJournal", Format(JOURNAL{true, {Difference("J.DEFAULTS", "old0", "new0")}})},
        {"J.DEFAULTS", "old0"}},
       kFailed,
       {{"J.b0", "old0"},
        {"J.TransferJournal", Format(JOURNAL{true, {Difference("J.DEFAULTS", "old0", "new0")}})},
        {"J.DEFAULTS", "old0"}}},
      {"a damaged journal is left for the user",
       {{"J.b0", "new0"}, {"J.b1", "old1"}, {"J.TransferJournal", journal.substr(0, journal.size() - 3)}},
       kFailed,
       {{"J.b0", "new0"}, {"J.b1", "old1"}, {"J.TransferJournal", journal.substr(0, journal.size() - 3)}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.Name);
    // Files returns a finished copy of the listing, so removing files here does not disturb a
    // running directory iteration.
    for (const auto& [name, bytes] : Files()) std::filesystem::remove(folder + name);
    for (const auto& [name, bytes] : c.Before) Put(name, bytes);
    // Interrupted only reports that something is left, so it is also true for the journals that
    // Recover then refuses.
    EXPECT_EQ(Interrupted(folder, "J"), c.Result != kNothing);
    std::string file;
    EXPECT_EQ(Recover(folder, "J", &file), c.Result);
    EXPECT_EQ(Files(), c.After);
    // On failure the message must contain the journal's path, because the user has to find the
    // file that was left in place.
    if (c.Result == kFailed) {
      EXPECT_NE(file.find("J.TransferJournal"), std::string::npos);
      EXPECT_NE(RecoveryMessage(c.Result, file).find(file), std::string::npos);
    }
  }
}

}  // namespace
