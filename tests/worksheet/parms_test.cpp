// Column parameters: byte-exact parameter files, the computed fields, column
// insertion and deletion with the renaming of column letters.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>

#include "platform/files.h"

#include "store_fixture.h"

using namespace storetest;

namespace {

// A parameter file built by hand from the layout: three columns, a font
// record holding CR, LF and high bytes, own colours on column 2.
std::string HandBuiltFile() {
  std::string f;
  f += "4\r\n";
  f += "1,11,16,41\r\n";
  f += "DESCRIPTION,QTY,COST\r\n";
  f += "013\r\n";   // formatAs
  f += "101\r\n";   // allowSpaces
  f += "001\r\n";   // commaFormat
  f += "100\r\n";   // wrap
  f += "010\r\n";   // upperCase
  f += "016\r\n";   // workup
  f += "0qc\r\n";   // formatCode, the characters themselves
  f += "012\r\n";   // alignment
  f += "011\r\n";   // showTotals
  f += "000\r\n";   // hide
  f += "100\r\n";   // protect
  f += "111\r\n";   // printable
  f += "012\r\n";   // editMode
  f += "001\r\n";   // ohSpread
  f += "\r\n";
  f += "\"\"\r\n";
  f += "\"\"\r\n";
  f += "\"BxC+@SUM(A,B)\"\r\n";
  for (int c = 1; c <= 3; c++) {
    f += c == 2 ? "1\r\n" : "0\r\n";
    for (int k = 0; k < 6; k++) f += std::to_string(c * 10 + k) + "\r\n";
  }
  for (int c = 1; c <= 3; c++) {
    f += c == 3 ? "1\r\n" : "0\r\n";
    std::string font(60, '\0');
    if (c == 3) {
      font[0] = '\xF4';
      font[1] = '\xFF';
      font[2] = '\xFF';
      font[3] = '\xFF';
      font[16] = '\x90';
      font[17] = '\x01';
      font[20] = '\r';
      font[21] = '\n';
      std::memcpy(&font[28], "Arial", 5);
    }
    f += font;
  }
  return f;
}

}  // namespace

class StoreParmsTest : public StoreTest {};

TEST_F(StoreParmsTest, LoadThenSaveIsByteIdentical) {
  std::string bytes = HandBuiltFile();
  WriteFile(dir + "a.PARMS", bytes);
  PARMS p;
  p.SetFileName((dir + "a.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  EXPECT_EQ(4, p.count);
  EXPECT_EQ(61, p.recordLength);
  EXPECT_EQ(10, p.width[1]);
  EXPECT_EQ(25, p.width[3]);
  EXPECT_STREQ("QTY", p.name[2]);
  EXPECT_EQ('q', p.formatCode[2]);
  EXPECT_EQ(6, p.workup[3]);
  EXPECT_EQ(2, p.editMode[3]);
  EXPECT_EQ(1, p.ohSpread[3]);
  EXPECT_EQ(1, p.ownColours[2]);
  EXPECT_EQ(21, p.colours[2].background.g);
  EXPECT_EQ(25, p.colours[2].foreground.b);
  EXPECT_EQ(1, p.ownFont[3]);
  EXPECT_EQ('\r', static_cast<char>(p.font[3].Bytes[20]));
  EXPECT_STREQ("BxC+@SUM(A,B)", p.formula[3]);
  // Column 2 (B) and 3 (C) are named by a formula; column 1 (A) only
  // inside a function call, which still counts as a plain character.
  EXPECT_EQ(1, p.used[1]);
  EXPECT_EQ(1, p.used[2]);
  EXPECT_EQ(1, p.used[3]);

  p.SetFileName((dir + "b.PARMS").c_str());
  ASSERT_EQ(1, p.Save());
  EXPECT_EQ(bytes, ReadFile(dir + "b.PARMS"));
}

TEST_F(StoreParmsTest, ShortFilesLoadWithZerosAndSaveWhole) {
  // Empty edit-mode and spread rows, no colour or font blocks, and line 2
  // starting at 5: the saved file has both rows filled, both blocks, and
  // starts at 1.
  std::string f = "3\r\n5,10,25\r\nA,B\r\n00\r\n11\r\n00\r\n00\r\n00\r\n00\r\n22\r\n00\r\n00\r\n00\r\n00\r\n11\r\n"
                  "\r\n\r\n\r\n\"\"\r\n\"\"\r\n";
  WriteFile(dir + "s.PARMS", f);
  PARMS p;
  p.SetFileName((dir + "s.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  EXPECT_EQ(0, p.editMode[1]);
  EXPECT_EQ(0, p.ohSpread[2]);
  EXPECT_EQ(0, p.ownColours[1]);
  EXPECT_EQ(0, p.ownFont[2]);
  EXPECT_EQ(45, p.recordLength);
  EXPECT_EQ(0, p.used[1]);
  ASSERT_EQ(1, p.Save());
  std::string expected = "3\r\n1,6,21\r\nA,B\r\n00\r\n11\r\n00\r\n00\r\n00\r\n00\r\n22\r\n00\r\n00\r\n00\r\n00\r\n11\r\n"
                         "00\r\n00\r\n\r\n\"\"\r\n\"\"\r\n";
  for (int c = 0; c < 2; c++) expected += "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
  for (int c = 0; c < 2; c++) expected += "0\r\n" + std::string(60, '\0');
  EXPECT_EQ(expected, ReadFile(dir + "s.PARMS"));
}

TEST_F(StoreParmsTest, RefusedFilesChangeNothing) {
  PARMS p;
  p.SetFileName((dir + "missing.PARMS").c_str());
  EXPECT_EQ(0, p.Load());
  EXPECT_EQ(0, p.count);

  // 50 columns: one more than a sheet can hold.
  std::vector<COLSPEC> cols(50, COLSPEC{"X"});
  WriteFile(dir + "wide.PARMS", ParmsBytes(cols));
  p.SetFileName((dir + "wide.PARMS").c_str());
  EXPECT_EQ(0, p.Load());
  EXPECT_EQ(0, p.count);

  // Long names and formulas are cut to their slots.
  std::vector<COLSPEC> one = {{std::string(60, 'N'), 10, 0, 0, 0, std::string(100, 'A')}};
  WriteFile(dir + "long.PARMS", ParmsBytes(one));
  p.SetFileName((dir + "long.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  EXPECT_EQ(39u, std::strlen(p.name[1]));
  EXPECT_EQ(79u, std::strlen(p.formula[1]));
}

// Load against a parse of the file itself: the same block (or the same
// refusal, the block untouched) whatever Load remembers of earlier files.
// Files are rewritten in place at the same size straight after a load, so
// their stamps may not change; every load must still see the new bytes.
TEST_F(StoreParmsTest, LoadsGiveWhatAParseOfTheFileGivesHoweverOftenRead) {
  auto parsed = [](const std::string& path, PARMS& out) {
    RECFILE file;
    out.SetFileName(path.c_str());
    return file.Open(path.c_str(), RF_READ) ? out.Parse(file) : 0;
  };
  auto same = [](const PARMS& a, const PARMS& b) { return std::memcmp(&a, &b, sizeof(PARMS)) == 0; };
  std::string lf = HandBuiltFile();
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  std::string flipped = HandBuiltFile();
  flipped[flipped.find("013")] = '2';  // one byte, same size
  const std::string files[] = {
      HandBuiltFile(),
      flipped,
      lf,
      ParmsBytes({{"REF", 8}, {"DESC", 20}, {"COST", 12, 3, 1}}),
      ParmsBytes({{"REF", 8}, {"DESC", 20}, {"COST", 12, 3, 1}}, false),
      ParmsBytes(std::vector<COLSPEC>(49, COLSPEC{"X", 3})),
      ParmsBytes(std::vector<COLSPEC>(50, COLSPEC{"X", 3})),  // refused
      HandBuiltFile().substr(0, HandBuiltFile().size() - 30),  // a font cut short
      "3\r\n",                                                  // refused
      "",
  };
  std::mt19937 random(25);
  // Two names, so a file's bytes under another name are a file of their own.
  const std::string names[] = {dir + "one.PARMS", dir + "two.PARMS"};
  for (int round = 0; round < 300; ++round) {
    const std::string& name = names[random() % 2];
    std::string bytes = files[random() % std::size(files)];
    // Now and then one byte changed, the size kept.
    if (!bytes.empty() && random() % 3 == 0) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    // Written over in place, never made anew, so the stamp may stay.
    {
      std::fstream f(name, std::ios::binary | std::ios::in | std::ios::out);
      if (!f) std::ofstream(name, std::ios::binary) << bytes;
      else f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::resize_file(name, bytes.size());
    SCOPED_TRACE("round " + std::to_string(round));
    PARMS expected, loaded;
    const int parsedOk = parsed(name, expected);
    for (int twice = 0; twice < 2; ++twice) {
      loaded.Clear();
      loaded.SetFileName(name.c_str());
      PARMS before = loaded;
      ASSERT_EQ(loaded.Load(), parsedOk);
      if (parsedOk) {
        EXPECT_TRUE(same(loaded, expected));
      } else {
        EXPECT_TRUE(same(loaded, before)) << "a refused file changes nothing";
      }
    }
  }
}

TEST_F(StoreParmsTest, FailedSaveKeepsTheOldFile) {
  WriteFile(dir + "k.PARMS", HandBuiltFile());
  PARMS p;
  p.SetFileName((dir + "k.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  p.SetFileName((dir + "no such folder/k.PARMS").c_str());
  EXPECT_EQ(0, p.Save());
  EXPECT_EQ(HandBuiltFile(), ReadFile(dir + "k.PARMS"));
}

TEST_F(StoreParmsTest, SaveThatCannotReplaceTheFileLeavesItWhole) {
  WriteFile(dir + "r.PARMS", HandBuiltFile());
  PARMS p;
  p.SetFileName((dir + "r.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  ASSERT_EQ(1, p.InsertColumn(1));
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(0, p.Save());
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(HandBuiltFile(), ReadFile(dir + "r.PARMS"));
  EXPECT_FALSE(std::filesystem::exists(dir + "r.PARMS.tmp"));
}

TEST_F(StoreParmsTest, InsertAndDeleteKeepTheLayout) {
  std::vector<COLSPEC> cols = {{"A", 10}, {"B", 25}, {"C", 5}};
  WriteFile(dir + "i.PARMS", ParmsBytes(cols));
  PARMS p;
  p.SetFileName((dir + "i.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  EXPECT_EQ(61, p.recordLength);
  ASSERT_EQ(1, p.InsertColumn(2));
  EXPECT_EQ(5, p.count);
  EXPECT_EQ(71, p.recordLength);
  EXPECT_EQ(51, p.start[5]);
  EXPECT_STREQ("COL 2", p.name[2]);
  EXPECT_EQ('0', p.formatCode[2]);
  EXPECT_EQ(1, p.allowSpaces[2]);
  EXPECT_EQ(1, p.printable[2]);
  EXPECT_STREQ("B", p.name[3]);
  EXPECT_EQ(25, p.width[3]);
  for (int i = 1; i < p.count; i++) EXPECT_EQ(p.start[i + 1], p.start[i] + p.width[i]);
  ASSERT_EQ(1, p.DeleteColumn(3));  // the column of width 25
  EXPECT_EQ(46, p.recordLength);
  EXPECT_EQ(26, p.start[4]);
  EXPECT_STREQ("C", p.name[3]);
  EXPECT_EQ(0, p.DeleteColumn(4));
  EXPECT_EQ(0, p.InsertColumn(0));
  EXPECT_EQ(1, p.InsertColumn(4));  // after the last
  EXPECT_STREQ("COL 4", p.name[4]);
}

TEST_F(StoreParmsTest, NoFiftiethColumnAndNoEmptySheet) {
  std::vector<COLSPEC> cols(49, COLSPEC{"X", 1});
  WriteFile(dir + "f.PARMS", ParmsBytes(cols));
  PARMS p;
  p.SetFileName((dir + "f.PARMS").c_str());
  ASSERT_EQ(1, p.Load());
  EXPECT_EQ(0, p.InsertColumn(3));
  EXPECT_EQ(50, p.count);
  PARMS single;
  WriteFile(dir + "one.PARMS", ParmsBytes({{"X", 5}}));
  single.SetFileName((dir + "one.PARMS").c_str());
  ASSERT_EQ(1, single.Load());
  EXPECT_EQ(0, single.DeleteColumn(1));
}

// Renaming column letters: the table gives a formula of some column before
// and after an insertion (+1) or deletion (-1) at a column.
struct RENUMBERCASE {
  const char* before;
  int column;
  int delta;
  const char* after;
};

class StoreRenumberTest : public ::testing::TestWithParam<RENUMBERCASE> {};

TEST_P(StoreRenumberTest, Renames) {
  const RENUMBERCASE& c = GetParam();
  PARMS p;
  p.count = 11;
  for (int i = 1; i <= 10; i++) p.width[i] = 5;
  p.start[1] = 1;
  p.RecomputeStarts();
  std::snprintf(p.formula[5], sizeof p.formula[5], "%s", c.before);
  p.RenumberColumnLetters(c.column, c.delta);
  EXPECT_STREQ(c.after, p.formula[5]);
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, StoreRenumberTest,
    ::testing::Values(
        RENUMBERCASE{"CxD", 3, +1, "DxE"},                              // letters from the column on move
        RENUMBERCASE{"BxC", 3, +1, "BxD"},                              // wherever the formula lives
        RENUMBERCASE{"E+@SUM(THIS,1,2,E,F)", 2, -1, "D+@SUM(THIS,1,2,E,F)"},  // calls are left alone
        RENUMBERCASE{"@SUM(A,B)", 1, +1, "@SUM(A,B)"},
        RENUMBERCASE{"B+'Total C;", 2, +1, "C+'Total C;"},             // quoted text is text
        RENUMBERCASE{"Z+a", 3, +1, "a+b"},                              // across the case boundary
        RENUMBERCASE{"n+A", 1, +1, "0+B"},                              // column 41 cannot be named
        RENUMBERCASE{"A+B", 1, -1, "0+A"},                              // the deleted first column
        RENUMBERCASE{"CxD", 4, -1, "CxC"},                              // a deleted column moves left
        RENUMBERCASE{"^S?,M1,C3;BxC", 2, +1, "^S?,M1,C4;CxD"},        // directive numbers and formula
        RENUMBERCASE{"{-1,C}+{.,3}+{Cost}", 2, +1, "{-1,D}+{.,4}+{Cost}"},  // references, not names
        RENUMBERCASE{">3,B*2", 2, +1, ">4,C*2"},                        // assignment target
        RENUMBERCASE{"\\A+B", 1, +1, "\\A+C"},                          // an escaped letter is a code
        RENUMBERCASE{"[C:1:3]x2", 3, -1, "[B:1:3]x2"},                  // substring of a column
        RENUMBERCASE{"^S+", 1, +1, "^S+"}));
