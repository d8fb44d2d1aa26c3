// The data-file check: one damaged file per kind of damage, each with the
// listing line it must give and the bytes the repair must bring back (the
// sound file they were damaged from); a sound file, also one holding a line
// feed inside a cell, comes out unchanged; the damaged file is kept aside;
// an open sheet takes the repaired header; a repair keeps every row that
// either direction of the master's links reaches, after a stopped edit and
// after a damaged head link or row count; a workup chain keeps its header
// through damage around it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "clip_fixture.h"
#include "worksheet/chaincheck.h"

using namespace cliptest;
using storetest::ReadFile;
using storetest::WriteFile;

namespace {

class ChainCheckTest : public ClipTest {
 protected:
  // Master rows r1..r4 (records 3..6) and two workup chains of three and
  // two rows under rows 1 and 2.
  void Build() {
    auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}, {"r4"}});
    h1 = AddWorkup(*ws, 1, 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    h2 = AddWorkup(*ws, 2, 3, {{"x", "1"}, {"y", "2"}});
    ws->Close();
    sound = ReadFile(dir + "S");
    L = storetest::RecordLengthOf(MasterCols());
    Lw = storetest::RecordLengthOf(WorkupCols());
    ASSERT_EQ(0u, sound.size() % L);
  }
  // Replaces the links of record n (own record length len) in bytes.
  void SetLinks(std::string& bytes, int n, int len, long previous, long next) {
    std::string t = std::to_string(previous) + "," + std::to_string(next) + ",";
    size_t at = static_cast<size_t>(n - 1) * L + len - 17;
    t.resize(L - 2 - (len - 17), ' ');
    bytes.replace(at, t.size(), t);
  }
  // Replaces the six counts of header record h.
  void SetCounts(std::string& bytes, int h, const std::string& counts) {
    size_t at = static_cast<size_t>(h - 1) * L;
    std::string slot = bytes.substr(at, L);
    size_t p = 0;
    for (int i = 0; i < 6; i++) p = slot.find(',', p) + 1;
    std::string content = counts + slot.substr(p, slot.find_last_not_of(" \r\n") + 1 - p);
    content.resize(L - 2, ' ');
    bytes.replace(at, L - 2, content);
  }
  std::string Counts(int h) {
    std::string slot = sound.substr(static_cast<size_t>(h - 1) * L, L);
    size_t p = 0;
    for (int i = 0; i < 6; i++) p = slot.find(',', p) + 1;
    return slot.substr(0, p);
  }
  std::unique_ptr<WS> Sheet() {
    auto ws = std::make_unique<WS>();
    ws->Define(&project, 1, (dir + "S").c_str(), (dir + "S.PARMS").c_str(), "Test");
    EXPECT_EQ(1, ws->Init());
    ws->FindStandardColumns();
    return ws;
  }
  int h1 = 0, h2 = 0, L = 0, Lw = 0;
  std::string sound;
};

TEST_F(ChainCheckTest, EachKindOfDamageIsListedAndRepaired) {
  Build();
  const long records = static_cast<long>(sound.size() / L);
  struct CASE {
    std::string name;
    std::function<void(std::string&)> damage;
    std::vector<std::string> finding;  // the first line after the title
  };
  const std::string c1 = Counts(1), ch1 = Counts(h1);
  std::vector<CASE> cases = {
      {"next out of range",
       [&](std::string& b) { SetLinks(b, 4, L, 3, 200000); },
       {"", "4", "'next=200000' incorrect - resetting"}},
      {"next one past the end",
       [&](std::string& b) { SetLinks(b, 4, L, 3, records + 1); },
       {"", "4", "'next=" + std::to_string(records + 1) + "' incorrect - resetting"}},
      {"previous out of range",
       [&](std::string& b) { SetLinks(b, 5, L, -7, 6); },
       {"4", "5", "'previous=-7' incorrect - resetting"}},
      {"chain runs into another chain's header",
       [&](std::string& b) { SetLinks(b, h1 + 4, Lw, h1 + 3, h2); },
       {"c", std::to_string(h1 + 4), "This WUS has collided with another"}},
      {"loop",
       [&](std::string& b) { SetLinks(b, 6, L, 5, 3); },
       {"r4", "6", "The 'next' and 'previous' fields do not agree - truncating"}},
      {"chain count mismatch",
       [&](std::string& b) {
         std::string c = ch1;
         size_t p = 0;
         for (int i = 0; i < 3; i++) p = c.find(',', p) + 1;
         c.replace(p, c.find(',', p) - p, "5");
         SetCounts(b, h1, c);
       },
       {"Worksheet :: 3 != 5", std::to_string(h1 + 4), "Number of records incorrect"}},
      // A view record's first field is always 0: one that names a record
      // would read as a header; it gets its 0 back and keeps the rest.
      {"a view record's first field names a row",
       [&](std::string& b) { b[static_cast<size_t>(h1) * L] = '9'; },
       {"", std::to_string(h1 + 1), "View record incorrect - resetting"}},
      {"stale header after a crash",
       [&](std::string& b) {
         // The last row's append reached the file, its header did not.
         SetCounts(b, 1, "3," + std::to_string(records) + ",5,3,4,2,");
       },
       {"Worksheet :: 4 != 3", "6", "Number of records incorrect"}},
  };
  for (const CASE& c : cases) {
    std::string damaged = sound;
    c.damage(damaged);
    ASSERT_NE(sound, damaged) << c.name;
    WriteFile(dir + "S", damaged);
    std::filesystem::remove(dir + "S.damaged");
    clip.Boxes.clear();
    clip.Printed = 0;
    auto ws = Sheet();
    EXPECT_EQ(0, ws->CheckIntegrity()) << c.name;
    ASSERT_GE(clip.Listed.size(), 2u) << c.name;
    EXPECT_EQ((std::vector<std::string>{"Main Worksheet Follows", "0", ""}), clip.Listed[0]);
    EXPECT_EQ(c.finding, clip.Listed[1]) << c.name;
    EXPECT_EQ("Summary of Main Worksheet", clip.Listed[clip.Listed.size() - 7][0]) << c.name;
    EXPECT_EQ(std::vector<std::string>{"Data File errors have been found,What do you want to do"}, clip.Boxes);
    EXPECT_EQ(1, clip.Printed);
    EXPECT_EQ(sound, ReadFile(dir + "S")) << c.name;
    EXPECT_EQ(damaged, ReadFile(dir + "S.damaged")) << c.name;
    EXPECT_EQ(1, ws->CheckIntegrity()) << c.name << ": a second check finds nothing";
  }
}

// Damage the first repairs left for a reader of the layout to find: after
// one repair the file is sound to that reader and to the check itself, and
// holds the bytes it had before the damage.
TEST_F(ChainCheckTest, TheRepairLeavesNothingForAReaderOfTheLayoutToFind) {
  Build();
  {
    // Row 3 deleted: record 5 is a dead record, outside every chain.
    auto ws = Sheet();
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    ws->GotoRow(3);
    ASSERT_EQ(1, ws->DeleteRow());
    ws->Close();
  }
  const std::string withDead = ReadFile(dir + "S");
  ASSERT_TRUE(Check("S").Ok()) << Check("S").Text();
  const std::string ch1 = withDead.substr(static_cast<size_t>(h1 - 1) * L, Counts(h1).size());
  struct CASE {
    std::string name;
    std::function<void(std::string&)> damage;
    std::vector<std::string> finding;
  };
  const std::vector<CASE> cases = {
      {"a chain header whose head is outside the file",
       [&](std::string& b) { SetCounts(b, h1, "999" + ch1.substr(ch1.find(','))); },
       {"", std::to_string(h1), "'next=999' incorrect - resetting"}},
      {"a dead record with one side alive",
       [&](std::string& b) { SetLinks(b, 5, L, -1, 6); },
       {"r3", "5", "'previous=-1,next=6' incorrect - deleted"}},
      {"a record that does not end in CR LF",
       [&](std::string& b) { b.replace(static_cast<size_t>(h1 + 2) * L - 2, 2, "x\n"); },
       {"", std::to_string(h1 + 2), "Record does not end in CR LF - mended"}},
      {"link text that no longer reads",
       [&](std::string& b) { b.replace(static_cast<size_t>(h1 + 2) * L + Lw - 17, 6, "1x,,9q"); },
       {}},
  };
  for (const CASE& c : cases) {
    std::string damaged = withDead;
    c.damage(damaged);
    ASSERT_NE(withDead, damaged) << c.name;
    WriteFile(dir + "S", damaged);
    clip.Listed.clear();
    EXPECT_EQ(0, Sheet()->CheckIntegrity()) << c.name;
    if (!c.finding.empty()) {
      ASSERT_GE(clip.Listed.size(), 2u) << c.name;
      EXPECT_EQ(c.finding, clip.Listed[1]) << c.name;
    }
    EXPECT_TRUE(Check("S").Ok()) << c.name << ": " << Check("S").Text();
    EXPECT_TRUE(withDead == ReadFile(dir + "S")) << c.name << ": the bytes before the damage";
    EXPECT_EQ(1, Sheet()->CheckIntegrity()) << c.name << ": a second check finds nothing";
  }
}

// Damage around a workup chain's header (its counts, its view record, the
// record before it, links that no longer read elsewhere): the repair keeps
// the header, so the link cell that names it still opens the chain's rows,
// and keeps the rows of one chain out of another.
TEST_F(ChainCheckTest, AChainWhoseHeaderTheDamageTouchedKeepsItsHeaderAndRows) {
  Build();
  ASSERT_EQ(7, h1);
  ASSERT_EQ(12, h2);
  // Bytes written over record n from offset at.
  auto put = [&](std::string& b, int n, int at, const std::string& text) {
    b.replace(static_cast<size_t>(n - 1) * L + at, text.size(), text);
  };
  // The header's counts with field `field` (0 = head) made text.
  auto count = [&](std::string& b, int h, int field, const std::string& text) {
    std::string c = Counts(h);
    size_t at = 0;
    for (int i = 0; i < field; i++) at = c.find(',', at) + 1;
    c.replace(at, c.find(',', at) - at, text);
    SetCounts(b, h, c);
  };
  auto sheetRows = [&] {
    auto ws = Sheet();
    EXPECT_EQ(1, ws->Open(RF_READ));
    std::vector<std::string> out;
    for (const std::string& line : Dump(*ws)) out.push_back(line.substr(0, line.find('|')));
    ws->Close();
    return out;
  };
  auto rows = [](std::vector<std::string> gone) {
    std::vector<std::string> out;
    for (const char* r : {"r1", "  a", "  b", "  c", "r2", "  x", "  y", "r3", "r4"})
      if (std::find(gone.begin(), gone.end(), r) == gone.end()) out.push_back(r);
    return out;
  };
  struct CASE {
    std::string name;
    std::function<void(std::string&)> damage;
    std::vector<std::string> rows;  // what the sheet shows after the repair
    // What a reader of the layout still finds: a link cell's text is the
    // user's, and one naming a header the damage destroyed names nothing.
    std::vector<std::string> problems = {};
  };
  const std::vector<CASE> cases = {
      {"a header's row count no longer reads", [&](std::string& b) { count(b, h1, 3, "A"); }, rows({})},
      {"a view record begins with a quote", [&](std::string& b) { put(b, h1 + 1, 0, "\""); }, rows({})},
      {"both at once",
       [&](std::string& b) {
         count(b, h1, 3, "A");
         put(b, h1 + 1, 0, "\"");
       },
       rows({})},
      {"the row before a header lost its opening quote, the master's head links no longer read",
       [&](std::string& b) {
         put(b, h2 - 1, 0, " ");
         put(b, 3, L - 17, "?,?,");
       },
       rows({"  c"})},
      {"the master's last next link and a chain's first back link no longer read",
       [&](std::string& b) {
         put(b, 6, L - 17, "5,?,");
         put(b, h2 + 2, Lw - 17, "?,15,");
       },
       rows({})},
      {"the master's first row lost its opening quote, a header's count no longer reads",
       [&](std::string& b) {
         put(b, 3, 0, " ");
         count(b, h2, 4, "b");
       },
       rows({"r1", "  a", "  b", "  c"})},
      {"the row before a header lost its opening quote, the header's count and view no longer read",
       [&](std::string& b) {
         put(b, h1 - 1, 0, " ");
         count(b, h1, 3, "A");
         put(b, h1 + 1, 0, "\"");
       },
       rows({"r4"})},
      {"a header's head count and view record no longer read",
       [&](std::string& b) {
         count(b, h1, 0, "x");
         put(b, h1 + 1, 0, "\"");
       },
       rows({})},
      // A view record's first field that names a record before it is no
      // header's head: a chain's rows all lie past its view record.
      {"a header's counts no longer read, its view record names the master's first row",
       [&](std::string& b) {
         count(b, h1, 5, "x");
         put(b, h1 + 1, 0, "3");
       },
       rows({})},
      {"a header's row count no longer reads, its view record's cells close at once",
       [&](std::string& b) {
         count(b, h1, 3, "A");
         put(b, h1 + 1, 0, "\"\",");
       },
       rows({})},
      {"a header's highest record past the file's end", [&](std::string& b) { count(b, h1, 1, "99"); }, rows({})},
      // Text that reads like a header in a row's place is no header while
      // the record after it is a row.
      {"a row overwritten by text that names a chain's first row",
       [&](std::string& b) { put(b, 3, 0, std::to_string(h2 + 2) + ",1,"); }, rows({"r1", "  a", "  b", "  c"})},
      // Nor is it one where a header that reads whole names that row.
      {"a row overwritten by text that names a chain's first row, the next row's links no longer read",
       [&](std::string& b) {
         put(b, 3, 0, std::to_string(h2 + 2) + ",1,");
         put(b, 4, L - 17, "?,?,");
       },
       rows({"r1", "  a", "  b", "  c"})},
      {"a row overwritten by text that names a chain's first row, the next row's links and that chain's "
       "counts no longer read",
       [&](std::string& b) {
         put(b, 3, 0, std::to_string(h2 + 2) + ",1,");
         put(b, 4, L - 17, "?,?,");
         count(b, h2, 1, "x");
       },
       rows({"r1", "  a", "  b", "  c"})},
      {"a chain's last row overwritten by text that names the master's first row",
       [&](std::string& b) {
         put(b, h2 - 1, 0, "03,1");
         put(b, 3, L - 19, "x");
       },
       rows({"  c"})},
      // With the master's head gone and its first row read at another
      // layout, the master looks for a row whose back link names no row.
      {"a chain's first row lost its closing quote, the master's head and first row no longer read",
       [&](std::string& b) {
         count(b, 1, 0, "x");
         put(b, 3, L - 22, "\",");
         put(b, 3, L - 19, "x");
         put(b, h2 + 2, Lw - 19, "x");
       },
       rows({})},
      // A header that gained a quote reads as a record whose cells close at
      // once: no row of any sheet, so it is cleared, and the chain whose
      // rows all lost their quotes starts again at the next rows.
      {"a chain's rows lost their opening quotes, the next header gained one and its view no longer reads",
       [&](std::string& b) {
         for (int r = h1 + 2; r < h2; r++) put(b, r, 0, " ");
         put(b, h2, 0, "\"\",");
         put(b, h2 + 1, 0, "?");
       },
       {"r1", "  x", "  y", "r2", "unopenable", "r3", "r4"},
       {"link to " + std::to_string(h2) + " names no sheet header"}},
      // A view record that gained a quote and then reads ",0,0," looks like
      // a chain of one row; nothing names it, so it is no row of any chain.
      {"a header's counts no longer read, its view record reads as a row of its own",
       [&](std::string& b) {
         count(b, h1, 2, "x");
         put(b, h1 + 1, 0, "\"v\",0,0,");
       },
       rows({})},
      {"a view record begins with a quote, the master's head and first row no longer read",
       [&](std::string& b) {
         count(b, 1, 0, "x");
         put(b, 3, L - 22, "\",");
         put(b, 3, L - 19, "x");
         put(b, h1 + 1, 0, "\"");
       },
       rows({})},
      // Two rows that lost their opening quotes read as a header and its
      // view; the rows past a view record, even one that no longer reads,
      // are that view's header's, not theirs.
      {"the two rows before a header lost their opening quotes, its head count and view record no longer read",
       [&](std::string& b) {
         put(b, h1 - 2, 0, " ");
         put(b, h1 - 1, 0, " ");
         count(b, h1, 0, "x");
         put(b, h1 + 1, 2, "x");
       },
       rows({"r3", "r4"})},
      // A view record whose first field names a record is a header that
      // lost its head only where the record after it can be its view.
      {"a header's head count and its view record's first field name master rows",
       [&](std::string& b) {
         count(b, h2, 0, "3");
         put(b, h2 + 1, 0, "5");
       },
       rows({})},
      // Nor does a chain whose rows all lost their opening quotes take the
      // rows past the next header and view, however little of them reads:
      // its first row, which still holds its closing quote and links, gets
      // its opening quote back.
      {"a chain's rows lost their opening quotes, the next header's head count and view record no longer read",
       [&](std::string& b) {
         for (int r = h1 + 2; r < h2; r++) put(b, r, 0, " ");
         count(b, h2, 0, "x");
         put(b, h2 + 1, 0, "/");
       },
       rows({"  b", "  c"})},
      {"a header's head count names a master row, its rows lost their opening quotes",
       [&](std::string& b) {
         count(b, h2, 0, "3");
         for (int r = h2 + 2; r <= h2 + 3; r++) put(b, r, 0, " ");
       },
       rows({"  y"})},
      // A record that lost both its quotes, before a row whose back link
      // no longer reads, is no header and view: the row is the chain's.
      {"a header's head count names a master row, its first row lost both quotes, the next one its back link",
       [&](std::string& b) {
         count(b, h2, 0, "3");
         put(b, h2 + 2, 0, " ");
         put(b, h2 + 2, Lw - 19, "x");
         put(b, h2 + 3, Lw - 17, "?,");
       },
       rows({"  x"})},
      // A view record whose first field names a record is still one when
      // the rest of it reads as a view.
      {"a header's head count and its view record's first field name master rows, its first row's links "
       "no longer read",
       [&](std::string& b) {
         count(b, h2, 0, "3");
         put(b, h2 + 1, 0, "5");
         put(b, h2 + 2, Lw - 19, "x");
       },
       rows({})},
      // The first row gets its quote back whatever became of its links, or
      // of its cells, as long as its closing quote stands.
      {"a header's counts no longer read, its rows lost their opening quotes, the first its links",
       [&](std::string& b) {
         count(b, h2, 0, "3,x");
         for (int r = h2 + 2; r <= h2 + 3; r++) put(b, r, 0, " ");
         put(b, h2 + 2, Lw - 17, "?,");
       },
       rows({"  y"})},
      {"a header's counts no longer read, its rows lost their opening quotes, the first gained one after it",
       [&](std::string& b) {
         count(b, h2, 0, "3,x");
         put(b, h2 + 2, 0, " \"");
         put(b, h2 + 3, 0, " ");
       },
       {"r1", "  a", "  b", "  c", "r2", "  '", "r3", "r4"}},
      // A row that lost its links is no view record: it holds cells.
      {"a header's counts and view record no longer read, the view's first field names a master row, the "
       "first row lost its closing quote",
       [&](std::string& b) {
         count(b, h2, 0, "3,x");
         put(b, h2 + 1, 0, "5,x");
         put(b, h2 + 2, Lw - 19, "x");
       },
       rows({})},
      // A view record that gained a quote is one still with NULs in it: it
      // holds a view record's commas, as no row does.
      {"a header's counts no longer read, its view record gained a quote and NULs",
       [&](std::string& b) {
         count(b, h2, 2, "x");
         put(b, h2 + 1, 0, std::string("\"\0\0", 3));
       },
       rows({})},
      {"a header's counts no longer read, its view record gained a quote and reads a back link of 0",
       [&](std::string& b) {
         count(b, h2, 2, "x");
         put(b, h2 + 1, 0, "\"v\",0,?,");
       },
       rows({})},
      // Of two whole headers naming one head, the one nearer it keeps it.
      {"a header's head count names the next chain's first row",
       [&](std::string& b) { count(b, h1, 0, std::to_string(h2 + 2)); }, rows({})},
      {"a header's counts no longer read, its rows lost their opening quotes, the first its closing one too",
       [&](std::string& b) {
         count(b, h2, 0, "3,x");
         for (int r = h2 + 2; r <= h2 + 3; r++) put(b, r, 0, " ");
         put(b, h2 + 2, Lw - 19, "x");
       },
       rows({"  x"})},
      // With the master's head gone, its first row read at another layout
      // and a chain's first row that no header holds, the master's second
      // row still names its first.
      {"the master's head and first row no longer read, a header's head count names that row",
       [&](std::string& b) {
         count(b, 1, 0, "x");
         put(b, 3, L - 22, "\",");
         put(b, 3, L - 19, "x");
         count(b, h2, 0, "3");
       },
       rows({})},
      // Two rows that lost both their quotes are no header and view: the
      // first field of neither reads as a number.
      {"a header's head count names a master row, its first two rows lost both quotes",
       [&](std::string& b) {
         count(b, h1, 0, "3");
         for (int r = h1 + 2; r <= h1 + 3; r++) {
           put(b, r, 0, "x");
           put(b, r, Lw - 19, "x");
         }
       },
       rows({"  a", "  b"})},
      // A record is a row that lost its opening quote by a row's shape (a
      // long first field, or links at its end), not by a stray quote or NUL.
      {"a header's head count names a master row, a quote in its counts",
       [&](std::string& b) { count(b, h2, 0, "3,\""); }, rows({})},
      {"a chain's rows lost their opening quotes, the next header's head count names a master row, its view "
       "begins with a NUL",
       [&](std::string& b) {
         for (int r = h1 + 2; r < h2; r++) put(b, r, 0, " ");
         count(b, h2, 0, "3,x");
         put(b, h2 + 1, 0, std::string(1, '\0'));
       },
       rows({"  b", "  c"})},
      // A head that a whole header names stays its row when its cells
      // gain quotes that close them at once.
      {"a chain's first row's cells gained quotes that close them at once",
       [&](std::string& b) { put(b, h2 + 2, 0, "\"\",\""); },
       {"r1", "  a", "  b", "  c", "r2", "  ','", "  y", "r3", "r4"}},
      // A header that a link cell names stays one, and the record after it
      // its view, whatever the damage made of their shapes.
      {"a header's counts no longer read, its view record gained a quote and lost most of its commas",
       [&](std::string& b) {
         count(b, h1, 5, "x");
         std::string view =
             "\"yq\xa3m\xff\xff\x01\x01"
             "E1,0,0,1024,76";
         view.resize(static_cast<size_t>(L) - 2, 'e');
         put(b, h1 + 1, 0, view);
       },
       rows({})},
      {"a header's head count is a long run of digits naming a master row",
       [&](std::string& b) { count(b, h2, 0, "0000000000003"); }, rows({})},
      // Nor does a chain whose links lead into a named chain's first row
      // take it.
      {"a chain's last row names the next chain's first row, whose back link no longer reads",
       [&](std::string& b) {
         SetLinks(b, h1 + 4, Lw, h1 + 3, h2 + 2);
         put(b, h2 + 2, Lw - 17, "?,");
       },
       rows({})},
      // A view record's factor damaged into a number too long to write
      // back: a new file's view stands in, once.
      {"a view record's factor is a huge number",
       [&](std::string& b) {
         const size_t at = static_cast<size_t>(h1) * L;
         size_t factor = at;
         for (int i = 0; i < 13; i++) factor = b.find(',', factor) + 1;
         put(b, h1 + 1, static_cast<int>(factor - at), "1.0e81,");
       },
       rows({})},
      // The master's view record is no row, whatever its first byte became.
      {"the master's view record gained a quote and links naming r1, a chain's last row names r1",
       [&](std::string& b) {
         put(b, 2, 0, "\"'1\",3,1,");
         put(b, 3, L - 17, "?,?,");
         SetLinks(b, h2 + 3, Lw, h2 + 2, 3);
       },
       rows({})},
      // A link damaged to name a header's view record makes the view no
      // header, and the record after it no view: the chain keeps its head.
      {"a chain's view record no longer reads whole, a row's cell damaged to link to it",
       [&](std::string& b) {
         put(b, h2 + 1, 4, "ff");
         const size_t row = static_cast<size_t>(h1 + 1) * L;
         const size_t at = b.find(std::string(6, '\0'), row + 2) + 1;
         ASSERT_LT(at, row + Lw - 20);
         put(b, h1 + 2, static_cast<int>(at - row), "`" + std::to_string(h2 + 1));
       },
       rows({}),
       {"link to " + std::to_string(h2 + 1) + " names no sheet header"}},
      // Nor does a row overwritten to read as a header take a named
      // header's view record for its first row.
      {"a row overwritten as a header naming a chain's view record, which gained a quote",
       [&](std::string& b) {
         put(b, 5, 0, std::to_string(h1 + 1) + ",1,1,1,1,1,");
         put(b, 6, 0, " ");
         put(b, h1 + 1, 0, "\"");
       },
       rows({"r3", "r4"})},
      // A named header whose rows all lost their layout gets its first
      // record after the view back as a row at its workups' length.
      {"a header's head count names a master row, its rows lost both their quotes",
       [&](std::string& b) {
         count(b, h2, 0, "3");
         for (int r = h2 + 2; r <= h2 + 3; r++) {
           put(b, r, 0, " ");
           put(b, r, Lw - 19, "x");
         }
       },
       rows({"  y"})},
  };
  for (const CASE& c : cases) {
    std::string damaged = sound;
    c.damage(damaged);
    ASSERT_NE(sound, damaged) << c.name;
    WriteFile(dir + "S", damaged);
    EXPECT_EQ(0, Sheet()->CheckIntegrity()) << c.name;
    EXPECT_EQ(c.problems, Check("S").problems) << c.name;
    EXPECT_EQ(c.rows, sheetRows()) << c.name;
    EXPECT_EQ(1, Sheet()->CheckIntegrity()) << c.name << ": a second check finds nothing";
  }
}

TEST_F(ChainCheckTest, SoundFilesComeOutUnchanged) {
  Build();
  std::string withLineFeed = sound;
  withLineFeed[static_cast<size_t>(3) * L + 3] = '\n';  // inside r2's cell area
  for (const std::string& bytes : {sound, withLineFeed}) {
    WriteFile(dir + "S", bytes);
    clip.Boxes.clear();
    clip.Printed = 0;
    auto ws = Sheet();
    EXPECT_EQ(1, ws->CheckIntegrity());
    EXPECT_TRUE(clip.Boxes.empty());
    EXPECT_EQ(0, clip.Printed);
    EXPECT_EQ(bytes, ReadFile(dir + "S"));
    EXPECT_FALSE(std::filesystem::exists(dir + "S.damaged"));
  }
}

TEST_F(ChainCheckTest, HighestRecordBelowTheLinksIsRaised) {
  Build();
  std::string damaged = sound;
  const long records = static_cast<long>(sound.size() / L);
  SetCounts(damaged, 1, "3,6,6,4,3,1,");
  WriteFile(dir + "S", damaged);
  auto ws = Sheet();
  EXPECT_EQ(0, ws->CheckIntegrity());
  std::vector<std::string> line;
  for (auto& l : clip.Listed)
    if (l[0] == "Incorrect LastRecord setting") line = l;
  ASSERT_EQ(3u, line.size());
  EXPECT_EQ("6", line[1]);
  EXPECT_EQ(std::to_string(records), line[2]);
  EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();
}

TEST_F(ChainCheckTest, AnOpenSheetTakesTheRepairedHeader) {
  Build();
  auto ws = Sheet();
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ASSERT_EQ(4, ws->Rows);
  // Row 3's next link breaks on disk while the sheet is open.
  std::string damaged = ReadFile(dir + "S");
  SetLinks(damaged, 5, L, 4, 0);
  WriteFile(dir + "S", damaged);
  EXPECT_EQ(0, ws->CheckIntegrity());
  EXPECT_EQ(4, ws->Rows);  // row 4 is still reached by its back link
  ws->Close();
  EXPECT_EQ(sound, ReadFile(dir + "S"));
  EXPECT_TRUE(Check("S").Ok()) << Check("S").Text();
}

TEST_F(ChainCheckTest, ExitChoiceEndsTheProgramAfterTheListing) {
  Build();
  std::string damaged = sound;
  SetLinks(damaged, 4, L, 3, 200000);
  WriteFile(dir + "S", damaged);
  clip.Answer = 1;
  auto ws = Sheet();
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  EXPECT_EQ(0, ws->CheckIntegrity());
  EXPECT_EQ(1, clip.Printed);
  EXPECT_EQ(1, services.Ended);
  EXPECT_EQ(-1, services.EndCode);
  EXPECT_EQ(sound, ReadFile(dir + "S"));  // the repair stands
}

// Thirty master rows (records 3..32) with a workup chain of three rows under
// row 2; each damage lists the rows the repair must keep.
class RepairTest : public ChainCheckTest {
 protected:
  void SetUp() override {
    ChainCheckTest::SetUp();
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 30; i++) rows.push_back({"r" + std::to_string(i)});
    auto ws = Filled("S", rows);
    h1 = AddWorkup(*ws, 2, 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    ws->Close();
    sound = ReadFile(dir + "S");
    L = storetest::RecordLengthOf(MasterCols());
    Lw = storetest::RecordLengthOf(WorkupCols());
  }
  static int Record(int row) { return row + 2; }
  // The first cells of every row after the repair, the workup rows indented.
  std::vector<std::string> Rows() {
    auto ws = Sheet();
    EXPECT_EQ(1, ws->Open(RF_READ));
    std::vector<std::string> out;
    for (const std::string& line : Dump(*ws)) out.push_back(line.substr(0, line.find('|')));
    ws->Close();
    return out;
  }
  std::vector<std::string> Expected(std::vector<int> gone) {
    std::vector<std::string> out;
    for (int i = 1; i <= 30; i++) {
      if (std::find(gone.begin(), gone.end(), i) != gone.end()) continue;
      out.push_back("r" + std::to_string(i));
      if (i == 2)
        for (const char* w : {"  a", "  b", "  c"}) out.push_back(w);
    }
    return out;
  }
};

TEST_F(RepairTest, EveryRowEitherDirectionReachesIsKept) {
  const std::string c1 = Counts(1);
  struct CASE {
    std::string name;
    std::function<void(std::string&)> damage;
    std::vector<int> gone;  // rows the repair may not bring back
  };
  std::vector<CASE> cases = {
      // A delete writes the dead record, then its neighbours' links.
      {"delete stopped after the dead record", [&](std::string& b) { SetLinks(b, Record(10), L, -1, -1); }, {10}},
      {"delete stopped before the back link",
       [&](std::string& b) {
         SetLinks(b, Record(10), L, -1, -1);
         SetLinks(b, Record(9), L, Record(8), Record(11));
       },
       {10}},
      {"delete of the first row stopped after the dead record",
       [&](std::string& b) { SetLinks(b, Record(1), L, -1, -1); },
       {1}},
      {"forward link lost", [&](std::string& b) { SetLinks(b, Record(15), L, Record(14), 0); }, {}},
      {"back link lost", [&](std::string& b) { SetLinks(b, Record(15), L, 0, Record(16)); }, {}},
      {"back link names another row", [&](std::string& b) { SetLinks(b, Record(15), L, Record(3), Record(16)); }, {}},
      {"both directions broken apart",
       [&](std::string& b) {
         SetLinks(b, Record(8), L, Record(7), 0);
         SetLinks(b, Record(18), L, 0, Record(19));
       },
       {9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"head link names the workup chain's first row",
       [&](std::string& b) { SetCounts(b, 1, std::to_string(h1 + 2) + c1.substr(c1.find(','))); },
       {}},
      {"head link names a row in the middle",
       [&](std::string& b) { SetCounts(b, 1, std::to_string(Record(12)) + c1.substr(c1.find(','))); },
       {}},
      {"head link out of range", [&](std::string& b) { SetCounts(b, 1, "999999" + c1.substr(c1.find(','))); }, {}},
  };
  for (const CASE& c : cases) {
    std::string damaged = sound;
    c.damage(damaged);
    ASSERT_NE(sound, damaged) << c.name;
    WriteFile(dir + "S", damaged);
    auto ws = Sheet();
    EXPECT_EQ(0, ws->CheckIntegrity()) << c.name;
    EXPECT_EQ(Expected(c.gone), Rows()) << c.name;
    EXPECT_TRUE(Check("S").Ok()) << c.name << ": " << Check("S").Text();
    EXPECT_EQ(1, Sheet()->CheckIntegrity()) << c.name << ": a second check finds nothing";
  }
}

// One edit of the kill rounds, the same in the child that makes it and in
// the model that follows it: insert a row with a new text, delete a row, or
// change a cell that the model does not keep.
struct EDIT {
  int kind, row;
  std::string text;
};
EDIT NextEdit(std::mt19937& random, int rows, int k) {
  EDIT e{static_cast<int>(random() % 3), 1 + static_cast<int>(random() % rows), "n" + std::to_string(k)};
  if (e.kind == 1 && rows < 2) e.kind = 2;
  return e;
}
void Apply(WS& ws, const EDIT& e) {
  ws.GotoRow(e.row);
  if (e.kind == 0) {
    ws.InsertRow();
    ws.SetCell(e.row, 1, e.text.c_str());
  } else if (e.kind == 1) {
    ws.DeleteRow();
  } else {
    ws.SetCell(e.row, 2, e.text.c_str());
  }
}
void Apply(std::vector<std::string>& rows, const EDIT& e) {
  if (e.kind == 0) rows.insert(rows.begin() + (e.row - 1), e.text);
  if (e.kind == 1) {
    // Deleting the last row only empties it.
    if (e.row == static_cast<int>(rows.size())) rows.back().clear();
    else rows.erase(rows.begin() + (e.row - 1));
  }
}

// A process editing the sheet is killed at a random moment, over and over;
// each time the repair must give a sound file holding the rows as they were
// before or after the edit under way (an insert stopped early may leave its
// row empty). Each edit ends with its row written, as leaving the row would.
// BRONDEL_KILL_ROUNDS sets the number of rounds.
TEST_F(RepairTest, AProcessKilledMidEditLosesNoRow) {
  const char* env = std::getenv("BRONDEL_KILL_ROUNDS");
  const int rounds = env ? std::atoi(env) : 12;
  std::vector<std::string> start;
  for (int i = 1; i <= 30; i++) start.push_back("r" + std::to_string(i));
  auto texts = [&](WS& ws) {
    std::vector<std::string> out;
    for (int r = 1; r <= ws.Rows; r++) {
      ws.GotoRow(r);
      out.push_back(storetest::Cell(ws, 1));
    }
    return out;
  };
  {
    // The model follows the sheet when nothing is killed.
    std::mt19937 random(99);
    std::vector<std::string> model = start;
    auto ws = Sheet();
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    for (int k = 0; k < 300; k++) {
      EDIT e = NextEdit(random, static_cast<int>(model.size()), k);
      Apply(*ws, e);
      Apply(model, e);
    }
    EXPECT_EQ(model, texts(*ws));
    ws->Close();
    WriteFile(dir + "S", sound);
  }
  int opened = 0, sound2 = 0, before = 0, after = 0, empty = 0, edits = 0, listed = 0;
  std::mt19937 delays(7);
  for (int round = 0; round < rounds; round++) {
    WriteFile(dir + "S", sound);
    int done[2];
    ASSERT_EQ(0, pipe(done));
    const unsigned seed = 1000u + static_cast<unsigned>(round);
    pid_t child = fork();
    if (child == 0) {
      close(done[0]);
      std::mt19937 random(seed);
      auto ws = Sheet();
      if (!ws->Open(RF_UPDATE)) _exit(1);
      int rows = 30;
      for (int k = 0;; k++) {
        EDIT e = NextEdit(random, rows, k);
        Apply(*ws, e);
        ws->WriteRecord();  // the row being edited is held in memory until the cursor leaves it
        if (e.kind == 0) rows++;
        if (e.kind == 1 && e.row < rows) rows--;
        if (write(done[1], "e", 1) != 1) _exit(2);
      }
    }
    close(done[1]);
    usleep(static_cast<useconds_t>(delays() % 20000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    int k = 0;
    char buffer[4096];
    for (ssize_t n; (n = read(done[0], buffer, sizeof buffer)) > 0;) k += static_cast<int>(n);
    close(done[0]);
    edits += k;
    // The rows before and after the edit that was under way.
    std::mt19937 random(seed);
    std::vector<std::string> model = start, next;
    EDIT e;
    for (int i = 0; i <= k; i++) {
      next = model;
      e = NextEdit(random, static_cast<int>(model.size()), i);
      Apply(next, e);
      if (i < k) model = next;
    }
    std::vector<std::string> emptied = next;
    if (e.kind == 0) emptied[static_cast<size_t>(e.row - 1)].clear();

    clip.Listed.clear();
    auto ws = Sheet();
    ws->Recover();
    if (clip.Listed.size() > 1) listed++;
    if (ws->Open(RF_READ)) {
      opened++;
      std::vector<std::string> got = texts(*ws);
      ws->Close();
      if (got == model) before++;
      else if (got == next) after++;
      else if (got == emptied) empty++;
      else {
        auto join = [](const std::vector<std::string>& v) {
          std::string out;
          for (const std::string& t : v) out += t + " ";
          return out;
        };
        if (std::getenv("BRONDEL_KILL_KEEP"))
          std::filesystem::copy_file(dir + "S.damaged",
                                     std::string(std::getenv("BRONDEL_KILL_KEEP")) + std::to_string(round),
                                     std::filesystem::copy_options::overwrite_existing);
        ADD_FAILURE() << "round " << round << " after " << k << " edits (then kind " << e.kind << " at row " << e.row
                      << "):\n got   " << join(got) << "\n before " << join(model) << "\n after  " << join(next)
                      << "\n listing:" << [&] {
                           std::string out;
                           for (auto& l : clip.Listed) out += "\n  " + l[0] + " | " + l[1] + " | " + l[2];
                           return out;
                         }();
      }
    }
    clip.Listed.clear();
    const int checked = Sheet()->CheckIntegrity();
    if (checked == 1 && Check("S").Ok()) sound2++;
    else
      ADD_FAILURE() << "round " << round << ": not sound after the repair: " << Check("S").Text() << [&] {
        std::string out;
        for (auto& l : clip.Listed) out += "\n  " + l[0] + " | " + l[1] + " | " + l[2];
        return out;
      }();
  }
  EXPECT_EQ(rounds, opened);
  EXPECT_EQ(rounds, sound2);
  EXPECT_EQ(rounds, before + after + empty);
  std::printf(
      "[kill rounds] %d rounds, %d edits before the kills; repaired after %d; opened %d; sound %d; "
      "rows as before the edit %d, as after %d, inserted row empty %d\n",
      rounds, edits, listed, opened, sound2, before, after, empty);
}

// One step of the journalled kill rounds: append a row, insert one, delete
// one (never a row with a workup), write a cell, import three lines after
// the last row, or make a new workup chain under a row. The same steps are
// made by the child that is killed and by the run that records the sheet
// after each step. Chosen from the sheet itself, so both choose alike.
void JournalStep(WS& ws, std::mt19937& random, int k, const std::string& csv, std::function<int(WS&, int)> addWorkup) {
  const int kind = static_cast<int>(random() % 6);
  const int row = 1 + static_cast<int>(random() % static_cast<unsigned>(ws.Rows));
  const std::string text = "n" + std::to_string(k);
  ws.GotoRow(row);
  const bool chained = cells::IsChainLink(cells::Text(ws, 3));
  switch (kind) {
    case 0:
      ws.GotoRow(ws.Rows);
      ws.ClearRecordBuffer();
      if (ws.AddRecord()) ws.SetCell(ws.Rows, 1, text.c_str());
      break;
    case 1:
      if (ws.InsertRow()) ws.SetCell(row, 1, text.c_str());
      break;
    case 2:
      if (!chained && ws.Rows > 2) {
        ws.DeleteRow();
        break;
      }
      [[fallthrough]];
    case 3: ws.SetCell(row, 2, text.c_str()); break;
    case 4: {
      CLIPREADER wizard(csv.c_str(), "", &ws, 0);
      wizard.MapColumns(1, 1);
      wizard.RecalcEachRecord = 0;
      wizard.SetInsertMode(1);
      ws.ImportClipRows(1, 1, ws.Rows + 1, 0, &wizard);
      break;
    }
    default:
      if (!chained) addWorkup(ws, row);
      else ws.SetCell(row, 2, text.c_str());
      break;
  }
  ws.WriteRecord();
}

// A process making such steps on a real data file is killed at a random
// moment, round after round. It journals each step before and after making
// it; the file must then hold every step the journal shows done. When no
// step was under way the file is sound as it stands (the check finds
// nothing); otherwise the check repairs at most that step, which is then
// either not made, made, or (a row added or an import) made up to a row
// that may be empty. BRONDEL_KILL_ROUNDS sets the number of rounds.
TEST_F(RepairTest, AKilledProcessLosesNoJournalledStep) {
  const char* env = std::getenv("BRONDEL_KILL_ROUNDS");
  const int rounds = env ? std::atoi(env) : 12;
  constexpr int kSteps = 1500;
  const std::string csv = dir + "in.csv";
  WriteFile(csv, "\"i1\",\r\n\"i2\",\r\n\"i3\",\r\n");
  auto addWorkup = [this](WS& ws, int row) {
    return AddWorkup(ws, row, 3, {{"w" + std::to_string(row), "1"}, {"v", "2"}});
  };
  auto state = [this](WS& ws) { return Dump(ws); };
  // The sheet after each step, from a run that is not killed.
  std::vector<std::vector<std::string>> states;
  {
    auto ws = Sheet();
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    std::mt19937 random(4242);
    states.push_back(state(*ws));
    for (int k = 0; k < kSteps; k++) {
      JournalStep(*ws, random, k, csv, addWorkup);
      states.push_back(state(*ws));
    }
    ws->Close();
  }
  const std::string emptyRow = "|||||";
  int idle = 0, before = 0, after = 0, partial = 0, steps = 0;
  std::mt19937 delays(11);
  for (int round = 0; round < rounds; round++) {
    WriteFile(dir + "S", sound);
    int journal[2];
    ASSERT_EQ(0, pipe(journal));
    pid_t child = fork();
    if (child == 0) {
      close(journal[0]);
      std::mt19937 random(4242);
      auto ws = Sheet();
      if (!ws->Open(RF_UPDATE)) _exit(1);
      for (int k = 0; k < kSteps; k++) {
        if (write(journal[1], "b", 1) != 1) _exit(2);
        JournalStep(*ws, random, k, csv, addWorkup);
        if (write(journal[1], "e", 1) != 1) _exit(2);
        // Pauses between some steps, so that kills land there as well.
        if (k % 2) usleep(200);
      }
      for (;;) pause();
    }
    close(journal[1]);
    usleep(static_cast<useconds_t>(delays() % 30000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    int done = 0;
    bool underWay = false;
    char buffer[4096];
    for (ssize_t n; (n = read(journal[0], buffer, sizeof buffer)) > 0;)
      for (ssize_t i = 0; i < n; i++) {
        underWay = buffer[i] == 'b';
        if (buffer[i] == 'e') done++;
      }
    close(journal[0]);
    steps += done;
    if (done >= kSteps) underWay = false;

    // Between steps the file is sound as it is: nothing to repair.
    if (!underWay) {
      idle++;
      EXPECT_TRUE(Check("S").Ok()) << "round " << round << " after " << done << " steps: " << Check("S").Text();
      clip.Listed.clear();
      EXPECT_EQ(1, Sheet()->CheckIntegrity()) << "round " << round << " after " << done << " steps";
    }
    clip.Listed.clear();
    auto ws = Sheet();
    ws->Recover();
    ASSERT_EQ(1, ws->Open(RF_READ)) << "round " << round;
    const std::vector<std::string> got = state(*ws);
    ws->Close();
    const std::vector<std::string>& was = states[static_cast<size_t>(done)];
    if (got == was) {
      before++;
    } else if (underWay && got == states[static_cast<size_t>(done) + 1]) {
      after++;
    } else {
      // A step stopped part way: rows added at the end up to one (perhaps
      // still empty), or a row inserted and not yet written.
      const std::vector<std::string>& next = states[static_cast<size_t>(done) + 1];
      bool matched = false;
      if (underWay) {
        size_t first = 0;
        while (first < was.size() && first < next.size() && was[first] == next[first]) first++;
        for (size_t end = first; end <= next.size() && !matched; end++) {
          std::vector<std::string> cut(next.begin(), next.begin() + static_cast<long>(end));
          cut.insert(cut.end(), was.begin() + static_cast<long>(std::min(first, was.size())), was.end());
          if (cut.size() < was.size()) continue;
          matched = got == cut;
          if (!matched && end > first) {
            cut[end - 1] = emptyRow;
            matched = got == cut;
          }
        }
      }
      if (matched) {
        partial++;
      } else {
        auto join = [](const std::vector<std::string>& v) {
          std::string out;
          for (const std::string& t : v) out += "\n    " + t;
          return out;
        };
        ADD_FAILURE() << "round " << round << " after " << done << " steps" << (underWay ? " (one under way)" : "")
                      << ":\n  got" << join(got) << "\n  before" << join(was) << "\n  after" << join(next);
      }
    }
    EXPECT_TRUE(Check("S").Ok()) << "round " << round << ": " << Check("S").Text();
  }
  std::printf(
      "[journalled kills] %d rounds, %d steps before the kills; %d between steps; as before %d, as after %d, "
      "part way %d\n",
      rounds, steps, idle, before, after, partial);
}

// Files as a kill inside an import leaves them, opened without a repair by
// hand: the header still counts the rows from before the import, and the
// walks meet links to records that never reached the file. Each walk that
// meets one repairs the file instead of ending the program, and goes on.
TEST_F(RepairTest, ALinkOutsideTheFileIsRepairedWhereTheWalkMeetsIt) {
  const long records = static_cast<long>(sound.size() / L);
  const int past = static_cast<int>(records) + 1;
  struct CASE {
    std::string name;
    std::function<void(std::string&)> damage;
    std::function<void(WS&)> walk;
    std::vector<int> gone;
  };
  auto forward = [](WS& ws) {
    for (int r = 1; r <= ws.Rows; r++) ws.GotoRow(r);
  };
  std::vector<CASE> cases = {
      // An insert writes the row before's next link, the row after's back
      // link, then the new record.
      {"insert stopped after the next link",
       [&](std::string& b) { SetLinks(b, Record(9), L, Record(8), past); },
       forward,
       {}},
      {"insert stopped before the new record",
       [&](std::string& b) {
         SetLinks(b, Record(9), L, Record(8), past);
         SetLinks(b, Record(10), L, past, Record(11));
       },
       [](WS& ws) {
         for (int r = ws.Rows; r >= 1; r--) ws.GotoRow(r);
       },
       {}},
      {"the same met row by row",
       [&](std::string& b) {
         SetLinks(b, Record(9), L, Record(8), past);
         SetLinks(b, Record(10), L, past, Record(11));
       },
       [](WS& ws) {
         for (int ok = ws.FirstRow(); ok; ok = ws.NextRow()) {
         }
       },
       {}},
      {"a link far past the end, met by reading a cell",
       [&](std::string& b) { SetLinks(b, Record(20), L, Record(19), 99999); },
       [](WS& ws) {
         for (int r = 1; r <= ws.Rows; r++) ws.PeekCell(r, 1);
       },
       {}},
      {"a delete stopped after its dead record",
       [&](std::string& b) { SetLinks(b, Record(12), L, -1, -1); },
       forward,
       {12}},
  };
  for (const CASE& c : cases) {
    std::string damaged = sound;
    c.damage(damaged);
    WriteFile(dir + "S", damaged);
    clip.Boxes.clear();
    services.Calls.clear();
    services.Ended = 0;
    auto ws = Sheet();
    ASSERT_EQ(1, ws->Open(RF_UPDATE)) << c.name;
    c.walk(*ws);
    EXPECT_EQ(0, services.Ended) << c.name << ": the program must not end";
    EXPECT_EQ(std::vector<std::string>{"Data File errors have been found,What do you want to do"}, clip.Boxes)
        << c.name;
    EXPECT_TRUE(services.Texts("error").empty()) << c.name << ": " << services.Texts("error")[0];
    ws->Close();
    EXPECT_EQ(Expected(c.gone), Rows()) << c.name;
    EXPECT_TRUE(Check("S").Ok()) << c.name << ": " << Check("S").Text();
    EXPECT_TRUE(std::filesystem::exists(dir + "S.damaged")) << c.name << ": the damaged file is kept aside";
  }
}

// A read-only sheet cannot be repaired: a link outside the file still
// ends the program, as before, and nothing is written.
TEST_F(RepairTest, AReadOnlySheetMeetingALinkOutsideTheFileStillEnds) {
  std::string damaged = sound;
  SetLinks(damaged, Record(9), L, Record(8), static_cast<int>(sound.size() / L) + 1);
  WriteFile(dir + "S", damaged);
  auto ws = Sheet();
  ws->ReadOnly = 1;
  ASSERT_EQ(1, ws->Open(RF_READ));
  for (int r = 1; r <= ws->Rows && !services.Ended; r++) ws->GotoRow(r);
  EXPECT_EQ(1, services.Ended);
  EXPECT_TRUE(clip.Boxes.empty());
  EXPECT_TRUE(damaged == ReadFile(dir + "S"));
}

// A process importing a long list of lines into the middle of the sheet is
// killed at a random moment, round after round; then the sheet is opened
// and every row visited, with no repair by hand. The program never ends,
// and the rows are those before the import with the lines it had put in
// (the last perhaps still empty) at the import's place.
// BRONDEL_KILL_ROUNDS sets the number of rounds.
TEST_F(RepairTest, ASheetCutByAKillInsideAnImportOpensWithoutEndingTheProgram) {
  const char* env = std::getenv("BRONDEL_KILL_ROUNDS");
  const int rounds = env ? std::atoi(env) : 12;
  constexpr int kLines = 30000, kAt = 5;
  const std::string csv = dir + "long.csv";
  std::string lines;
  for (int i = 1; i <= kLines; i++) lines += "\"i" + std::to_string(i) + "\",\r\n";
  WriteFile(csv, lines);
  std::mt19937 delays(23);
  int repaired = 0, whole = 0;
  for (int round = 0; round < rounds; round++) {
    WriteFile(dir + "S", sound);
    std::filesystem::remove(dir + "S.damaged");
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t child = fork();
    if (child == 0) {
      close(ready[0]);
      auto ws = Sheet();
      if (!ws->Open(RF_UPDATE)) _exit(1);
      if (write(ready[1], "r", 1) != 1) _exit(2);
      CLIPREADER wizard(csv.c_str(), "", ws.get(), 0);
      wizard.MapColumns(1, 1);
      wizard.RecalcEachRecord = 0;
      wizard.SetInsertMode(1);
      ws->ImportClipRows(1, 1, kAt, 0, &wizard);
      ws->Close();
      for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    close(ready[0]);
    usleep(static_cast<useconds_t>(delays() % 30000));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    clip.Boxes.clear();
    services.Ended = 0;
    auto ws = Sheet();
    ASSERT_EQ(1, ws->Open(RF_UPDATE)) << "round " << round;
    std::vector<std::string> got;
    for (int r = 1; r <= ws->Rows && !services.Ended; r++) {
      ws->GotoRow(r);
      got.push_back(storetest::Cell(*ws, 1));
    }
    ws->Close();
    ASSERT_EQ(0, services.Ended) << "round " << round << ": the program ended";
    if (!clip.Boxes.empty()) repaired++;
    // Rows 1..4, the lines imported, rows 5..30.
    bool matched = got.size() >= 30;
    const size_t imported = matched ? got.size() - 30 : 0;
    for (size_t i = 0; matched && i < got.size(); i++) {
      std::string want;
      if (i < kAt - 1) want = "r" + std::to_string(i + 1);
      else if (i < kAt - 1 + imported) want = "i" + std::to_string(i - (kAt - 1) + 1);
      else want = "r" + std::to_string(i - imported + 1);
      const bool lastImported = imported && i == kAt - 2 + imported;
      matched = got[i] == want || (lastImported && got[i].empty());
    }
    EXPECT_TRUE(matched) << "round " << round << ": " << got.size() << " rows";
    if (imported == kLines) whole++;
    EXPECT_TRUE(Check("S").Ok()) << "round " << round << ": " << Check("S").Text();
  }
  std::printf("[import kills] %d rounds; repaired on opening or walking %d; import whole %d\n", rounds, repaired,
              whole);
}

TEST_F(RepairTest, DamagedRowCountsAreRepairedWhenTheSheetOpens) {
  const std::string c1 = Counts(1);
  size_t p = 0;
  for (int i = 0; i < 3; i++) p = c1.find(',', p) + 1;
  for (const char* count : {"-2001", "-2147483647", "500000000", "99999999999", "0"}) {
    std::string damaged = sound;
    std::string counts = c1;
    counts.replace(p, counts.find(',', p) - p, count);
    SetCounts(damaged, 1, counts);
    WriteFile(dir + "S", damaged);
    clip.Boxes.clear();
    auto ws = Sheet();
    ASSERT_EQ(1, ws->Open(RF_UPDATE)) << count;
    EXPECT_EQ(30, ws->Rows) << count;
    EXPECT_EQ(std::vector<std::string>{"Data File errors have been found,What do you want to do"}, clip.Boxes) << count;
    ws->Close();
    EXPECT_EQ(Expected({}), Rows()) << count;
    EXPECT_EQ(sound, ReadFile(dir + "S")) << count;
  }
}

}  // namespace
