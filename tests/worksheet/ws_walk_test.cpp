// The row walk's reading in place: links in every form a file may hold them
// read as the independent reader reads them, whichever way the rows are
// walked or jumped to; and a sheet opened again over the mapping kept from
// its last open reads the file as it is now, after another sheet or another
// process wrote it, grew it, cut it short, rewrote it at another record
// length or replaced it, and while another process writes it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/mapped_file.h"
#include "store_fixture.h"

using namespace storetest;

namespace {

const std::vector<COLSPEC> kCols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
const int kL = 61;

// A number with leading zeros to `digits` digits.
std::string Padded(long value, int digits) {
  std::string t = std::to_string(value);
  return std::string(static_cast<size_t>(std::max<int>(digits - static_cast<int>(t.size()), 0)), '0') + t;
}

// What a walk saw of a row: its number, record, links and name.
struct SEEN {
  int row, record, previous, next;
  std::string name;
  bool operator==(const SEEN&) const = default;
};

SEEN Seen(WS& ws) {
  return {ws.CurrentRow, ws.CurrentRecord, ws.PrevLink, ws.NextLink, std::string(ws.CurrentCellView(1))};
}

std::string Describe(const std::vector<SEEN>& rows) {
  std::string out;
  for (const SEEN& s : rows)
    out += std::to_string(s.row) + ":" + std::to_string(s.record) + "(" + std::to_string(s.previous) + "," +
           std::to_string(s.next) + ")" + s.name + " ";
  return out;
}

}  // namespace

class StoreWalkTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    plat::MappedFile::DropKept();
  }
  void TearDown() override {
    plat::MappedFile::DropKept();
    StoreTest::TearDown();
  }
  // A sheet with rows named r1..rn (or prefix1..) in column 1, left open.
  std::unique_ptr<WS> Sheet(const std::string& name, int rows, const std::string& prefix = "r",
                            const std::vector<COLSPEC>& cols = kCols) {
    auto ws = MakeSheet(name, cols);
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 1, (prefix + "1").c_str());
    for (int i = 2; i <= rows; i++) {
      ws->ClearRecordBuffer();
      std::snprintf(ws->CellPtr(1), 30, "%s%d", prefix.c_str(), i);
      EXPECT_EQ(1, ws->AddRecord());
    }
    return ws;
  }
  // The rows as the independent reader finds them, in row order.
  std::vector<SEEN> ByReader(const std::string& name, int length = kL) {
    testsupport::DataFileReader reader;
    EXPECT_TRUE(reader.Load(dir + name, length));
    testsupport::DfHeader header;
    EXPECT_TRUE(reader.ParseHeader(1, header));
    std::vector<SEEN> rows;
    long record = header.head;
    for (int row = 1; row <= header.rows && record > 0; ++row) {
      long previous = 0, next = 0;
      EXPECT_TRUE(reader.Links(record, length, previous, next)) << record;
      rows.push_back({row, static_cast<int>(record), static_cast<int>(previous), static_cast<int>(next),
                      testsupport::DfCell(reader.Record(record).substr(1), 1, 30)});
      record = next;
    }
    return rows;
  }
  // The sheet's rows walked forwards, backwards, and jumped to in an order
  // that steps both ways from rows cached and not.
  void ExpectReadsAsTheReader(WS& ws, const std::vector<SEEN>& expected, const std::string& how) {
    SCOPED_TRACE(how);
    ASSERT_FALSE(expected.empty());
    std::vector<SEEN> forward, backward, jumped;
    ASSERT_EQ(1, ws.FirstRow());
    do forward.push_back(Seen(ws));
    while (ws.NextRow());
    EXPECT_EQ(expected, forward) << Describe(forward);
    do backward.push_back(Seen(ws));
    while (ws.PrevRow());
    std::vector<SEEN> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(reversed, backward) << Describe(backward);
    const int n = static_cast<int>(expected.size());
    for (int row : {n / 2 + 1, 2, n, n - 1, 1, n / 3 + 1, n / 2}) {
      if (row < 1 || row > n) continue;
      ASSERT_EQ(1, ws.GotoRow(row));
      jumped.push_back(Seen(ws));
      EXPECT_EQ(expected[static_cast<size_t>(row - 1)], jumped.back());
    }
  }
};

// Links as they may stand in a file: the usual ones, padded with zeros to
// seven digits (the most the quick read takes) or to eight, where the
// ordinary parse reads them; and rows out of record order, where the step
// cannot take the record after the current one.
TEST_F(StoreWalkTest, LinksInEveryFormReadAsTheirParse) {
  struct CASE {
    const char* name;
    int previousDigits, nextDigits;  // 0: as written
    bool shuffled;
  };
  const CASE cases[] = {
      {"as written", 0, 0, false},           {"seven-digit previous", 7, 6, false}, {"seven-digit next", 6, 7, false},
      {"eight-digit previous", 8, 0, false}, {"eight-digit next", 1, 8, false},     {"out of order", 0, 0, true},
      {"out of order, padded", 7, 5, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("links") + std::to_string(&c - cases);
    auto writer = Sheet(name, 9);
    if (c.shuffled) {
      // New records linked in before rows 1, 4 and 7, and row 5 deleted.
      for (int row : {7, 4, 1}) {
        ASSERT_EQ(1, writer->GotoRow(row));
        ASSERT_EQ(1, writer->InsertRow());
        writer->SetCell(row, 1, ("new" + std::to_string(row)).c_str());
      }
      ASSERT_EQ(1, writer->GotoRow(5));
      ASSERT_EQ(1, writer->DeleteRow());
    }
    writer->Close();
    std::vector<SEEN> expected = ByReader(name);
    if (c.previousDigits || c.nextDigits) {
      for (const SEEN& s : expected) {
        std::string tail = (c.previousDigits ? Padded(s.previous, c.previousDigits) : std::to_string(s.previous)) +
                           "," + (c.nextDigits ? Padded(s.next, c.nextDigits) : std::to_string(s.next)) + ",";
        ASSERT_LE(tail.size(), 15u);
        tail += std::string(15 - tail.size(), ' ');
        Patch(dir + name, static_cast<long>(s.record - 1) * kL + kL - 17, tail);
      }
      ASSERT_EQ(expected, ByReader(name)) << "the patch keeps what the links say";
    }
    for (uint8_t mode : {RF_READ, RF_UPDATE}) {
      auto ws = MakeSheet(name, kCols);
      ASSERT_EQ(1, ws->Open(mode));
      ExpectReadsAsTheReader(*ws, expected, mode == RF_READ ? "reading" : "updating");
      ws->Close();
    }
    EXPECT_TRUE(services.Texts("error").empty()) << services.Texts("error").front();
  }
}

// The kept mapping of a closed reader, taken again by its next open, after
// each way the file can change in between.
TEST_F(StoreWalkTest, AReopenedReaderReadsTheFileAsItIsNow) {
  auto writer = Sheet("kept", 5);
  writer->Close();
  auto reader = MakeSheet("kept", kCols);
  auto reread = [&](const std::string& how, int length = kL) {
    ASSERT_EQ(1, reader->Open(RF_READ));
    ExpectReadsAsTheReader(*reader, ByReader("kept", length), how);
    reader->Close();
    EXPECT_EQ(1, plat::MappedFile::DropKept() ? 1 : 0) << how << ": the mapping is kept at the close";
    // Kept again for the next step: read once more and closed.
    ASSERT_EQ(1, reader->Open(RF_READ));
    reader->Close();
  };
  reread("first");

  // Another sheet writes a row and appends far past the room the reader's
  // mapping took.
  ASSERT_EQ(1, writer->Open(RF_UPDATE));
  writer->SetCell(3, 1, "written by another");
  writer->MaxRecords = 50000;
  for (int i = 0; i < 6000; ++i) {
    writer->ClearRecordBuffer();
    std::snprintf(writer->CellPtr(1), 30, "grown %d", i);
    ASSERT_EQ(1, writer->AddRecord());
  }
  writer->Close();
  reread("grown");

  // Cut short in place (the same file, fewer rows): nothing past its new
  // end is read.
  {
    auto small = Sheet("small", 3, "s");
    small->Close();
  }
  WriteFile(dir + "kept", ReadFile(dir + "small"));
  reread("cut short");

  // Rewritten in place at a longer record length: the sheet takes the
  // file's length from its first record, as any open does.
  {
    auto wide = Sheet("wide", 4, "w", {{"NAME", 40}, {"QTY", 10, 1, 1}});
    wide->Close();
  }
  WriteFile(dir + "kept", ReadFile(dir + "wide"));
  reread("wider records", kL + 10);

  // Replaced by another file under its name.
  {
    auto other = Sheet("other", 7, "o");
    other->Close();
  }
  std::filesystem::rename(dir + "other", dir + "kept");
  reread("replaced");
  EXPECT_EQ(0, services.Texts("error").size());
}

// Writes made while a reader walks over a kept mapping are read at once:
// another sheet's of this process, and another process's under its lock.
TEST_F(StoreWalkTest, WritesUnderAWalkOverAKeptMappingAreReadAtOnce) {
  auto writer = Sheet("live", 8);
  writer->Close();
  auto reader = MakeSheet("live", kCols);
  ASSERT_EQ(1, reader->Open(RF_READ));
  reader->Close();  // its mapping kept for the open below
  ASSERT_EQ(1, reader->Open(RF_READ));
  ASSERT_EQ(1, reader->FirstRow());
  ASSERT_EQ(1, reader->NextRow());

  // (Nothing of this process writes the row a sheet views: the debug
  // build asserts it.)
  ASSERT_EQ(1, writer->Open(RF_UPDATE));
  writer->SetCell(3, 1, "this process");
  writer->Close();

  int ready[2], go[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(go));
  pid_t child = fork();
  if (child == 0) {
    auto other = MakeSheet("live", kCols);
    char c = other->Open(RF_UPDATE) ? 'y' : 'n';
    if (c == 'y') {
      other->SetCell(5, 1, "another process");
      other->SetCell(7, 1, "and again");
    }
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);  // the lock held until the reader has read
    other->Close();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  ASSERT_EQ('y', c);
  std::vector<std::string> names;
  do names.push_back(std::string(reader->CurrentCellView(1)));
  while (reader->NextRow());
  EXPECT_EQ((std::vector<std::string>{"r2", "this process", "r4", "another process", "r6", "and again", "r8"}), names);
  ASSERT_EQ(1, write(go[1], "g", 1));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]), close(ready[1]), close(go[0]), close(go[1]);
  reader->Close();
}

// A jump to the row next to the current one finds its record as the walk
// from the current row does, by the link the file holds now: after another
// sheet deleted the row after the current one, the jump reaches the row
// after that, where the step by the link read earlier reaches the deleted
// record; a row the cache knows is the cache's. Jumps row by row both ways
// read every row.
TEST_F(StoreWalkTest, AJumpToANeighbourFollowsTheLinkInTheFile) {
  auto writer = Sheet("jumps", 8);
  writer->Close();
  auto reader = MakeSheet("jumps", kCols);
  ASSERT_EQ(1, reader->Open(RF_READ));
  std::vector<std::string> names;
  for (int row = 2; row <= 7; ++row) {
    ASSERT_EQ(1, reader->GotoRow(row));
    names.push_back(std::string(reader->CurrentCellView(1)));
  }
  for (int row = 6; row >= 2; --row) {
    ASSERT_EQ(1, reader->GotoRow(row));
    names.push_back(std::string(reader->CurrentCellView(1)));
  }
  EXPECT_EQ((std::vector<std::string>{"r2", "r3", "r4", "r5", "r6", "r7", "r6", "r5", "r4", "r3", "r2"}), names);
  reader->Close();

  for (bool jump : {true, false}) {
    SCOPED_TRACE(jump ? "jump" : "step");
    ASSERT_EQ(1, reader->Open(RF_READ));
    ASSERT_EQ(1, reader->GotoRow(3));
    // Row 4 before the deletion: r4 the first time, r5 the second.
    const std::string before = jump ? "r4" : "r5", after = jump ? "r5" : "r6";
    ASSERT_EQ(1, writer->Open(RF_UPDATE));
    ASSERT_EQ(1, writer->GotoRow(4));
    ASSERT_EQ(1, writer->DeleteRow());
    writer->Close();
    if (jump) {
      ASSERT_EQ(1, reader->GotoRow(4));
      EXPECT_EQ(after, reader->CurrentCellView(1));
      ASSERT_EQ(1, reader->GotoRow(3));
      EXPECT_EQ("r3", reader->CurrentCellView(1));
    } else {
      ASSERT_EQ(1, reader->NextRow());
      EXPECT_EQ(before, reader->CurrentCellView(1)) << "the link read with row 3";
      // Row 4 is cached now: the jump back and forth is the cache's.
      ASSERT_EQ(1, reader->GotoRow(3));
      ASSERT_EQ(1, reader->GotoRow(4));
      EXPECT_EQ(before, reader->CurrentCellView(1));
    }
    reader->Close();
  }
}

// A link to a record another sheet added after this one opened leads
// inside the file as it is now: followed, not taken for a corruption.
TEST_F(StoreWalkTest, ALinkToARecordAddedSinceTheOpenIsFollowed) {
  for (bool jump : {true, false}) {
    SCOPED_TRACE(jump ? "jump" : "step back");
    const std::string name = jump ? "added" : "added back";
    auto writer = Sheet(name, 6);
    writer->Close();
    auto reader = MakeSheet(name, kCols);
    ASSERT_EQ(1, reader->Open(RF_READ));
    ASSERT_EQ(1, reader->GotoRow(jump ? 3 : 4));
    const int before = reader->PrevLink;
    ASSERT_EQ(1, writer->Open(RF_UPDATE));
    ASSERT_EQ(1, writer->GotoRow(4));
    ASSERT_EQ(1, writer->InsertRow());  // a new record at the file's end, linked in at row 4
    writer->SetCell(4, 1, "added");
    writer->Close();
    if (jump) {
      ASSERT_EQ(1, reader->GotoRow(4));
    } else {
      ASSERT_EQ(1, reader->LoadRow(reader->CurrentRecord, 5));  // the links as the file holds them now
      ASSERT_NE(before, reader->PrevLink);
      ASSERT_EQ(1, reader->PrevRow());
    }
    EXPECT_EQ("added", reader->CurrentCellView(1));
    EXPECT_TRUE(services.Texts("error").empty()) << services.Texts("error").front();
    EXPECT_FALSE(reader->Dead());
    reader->Close();
  }
}
