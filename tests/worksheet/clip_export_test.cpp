// The long-run block export writes the bytes of the block export, byte for
// byte: nested chains, a row with two chains, a link that cannot be
// followed, awkward cell bytes, every column or the visible ones, under the
// plain workup sheets and under the worksheet kinds' own; and it leaves the
// sheet where the block export leaves it.
#include <gtest/gtest.h>

#include <fstream>

#include "clip_fixture.h"
#include "worksheet/workup_services.h"

using namespace cliptest;
using storetest::ReadFile;

namespace {

class ExportRowsTest : public ClipTest {
 protected:
  // Rows with a quantity chain (itself holding a nested chain), a row with
  // both a quantity and a rate chain, a row whose link names no chain, and
  // cells with a quote, a line break and text filling the cell.
  std::unique_ptr<WS> Build(double factor = 1.0) {
    std::filesystem::remove(dir + "S");
    auto ws = Filled("S", {{"r1", "plain", "2", "3"},
                           {"r2", "with \"quote\"", "", "4"},
                           {"r3", "two chains"},
                           {"r4", "broken link"},
                           {"r5", "line\rbreak", "1.5"},
                           {"r6", "a description longer than its cell", "2.25", "", "9"}});
    AddWorkup(*ws, 2, 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    AddWorkup(*ws, 3, 3, {{"x", "1"}, {"y", "2"}});
    AddWorkup(*ws, 3, 4, {{"rate line", "5"}}, WSK_RATE);
    // A chain nested in the first chain's second row.
    {
      WS child;
      child.Define(&project, WSK_QUANTITY, "", (dir + "JOB.QUANTITYPARMS").c_str(), "W");
      EXPECT_EQ(1, child.Init());
      ws->GotoRow(2);
      const std::string link = storetest::Cell(*ws, 3);
      child.AttachToParent(ws.get(), std::atoi(link.c_str() + 1), 2, 3);
      EXPECT_EQ(1, child.Open(RF_UPDATE));
      AddWorkup(child, 2, 3, {{"deep", "7"}, {"deeper", "8"}}, WSK_RATE);
      child.Factor = factor;
      child.Close();
    }
    ws->SetCell(4, 3, "`99999");
    // Bytes no edit would store, as an older file may hold them: a quote
    // in a cell, and a cell filled to its last byte with no end.
    Poke(*ws, 2, 2, "with \"quote\"");
    Poke(*ws, 6, 2, std::string(static_cast<size_t>(ws->Parms.width[2]), 'X'));
    ws->GotoRow(1);
    return ws;
  }
  // Writes bytes into a cell of the open master's data file, past the edit
  // that would clean them.
  static void Poke(WS& ws, int row, int column, const std::string& bytes) {
    ASSERT_EQ(1, ws.GotoRow(row));
    const long at = static_cast<long>(ws.CurrentRecord - 1) * ws.Parms.recordLength + ws.Parms.start[column];
    std::fstream file(ws.DataFileName, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.good());
    file.seekp(at);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
  }
  std::string Export(WS& ws, bool rows, int c1, int c2, int r1, int r2) {
    const std::string path = dir + (rows ? "rows.out" : "block.out");
    RECFILE file;
    EXPECT_TRUE(file.Open(path.c_str(), RF_CREATE));
    EXPECT_EQ(1, rows ? ws.ExportRowsTo(c1, c2, r1, r2, file) : ws.ExportBlockTo(c1, c2, r1, r2, file));
    file.Close();
    return ReadFile(path);
  }
};

TEST_F(ExportRowsTest, TheBytesAndTheSheetAreThoseOfTheBlockExport) {
  KINDSERVICES kinds;
  struct CASE {
    const char* what;
    bool kindSheets;
    int allColumns, c1, c2, r1, r2;
    int hidden;     // a column of the sheet hidden, 0 none
    double factor;  // of the nested chain, whose block header carries it
  } cases[] = {{"every row and column", false, 0, 1, 5, 1, 0, 0, 1},
               {"a hidden column left out", false, 0, 1, 5, 1, 0, 2, 1},
               {"hidden columns too", false, 1, 1, 5, 1, 0, 2, 1},
               {"a block inside", false, 0, 2, 4, 2, 4, 0, 1},
               {"under the kinds' workup sheets", true, 0, 1, 5, 1, 0, 0, 1},
               {"a factor with a fraction", false, 0, 1, 5, 1, 0, 0, 2.5},
               {"a negative whole factor", false, 0, 1, 5, 1, 0, 0, -3},
               {"a factor past the whole numbers a double holds", false, 0, 1, 5, 1, 0, 0, 1e20}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    SetFormulaServices(c.kindSheets ? &kinds : nullptr);
    auto ws = Build(c.factor);
    ws->ClipAllColumns = c.allColumns;
    if (c.hidden) ws->Parms.hide[c.hidden] = 1;
    ws->GotoRow(5);
    ws->CurrentColumn = 2;
    const std::string block = Export(*ws, false, c.c1, c.c2, c.r1, c.r2);
    const int row = ws->CurrentRow, column = ws->CurrentColumn;
    ws->GotoRow(5);
    ws->CurrentColumn = 2;
    const std::string rows = Export(*ws, true, c.c1, c.c2, c.r1, c.r2);
    EXPECT_EQ(row, ws->CurrentRow);
    EXPECT_EQ(column, ws->CurrentColumn);
    EXPECT_EQ(block, rows);
    // The nested chain went out inside the export, and the poked bytes were
    // met and cleaned.
    EXPECT_NE(std::string::npos, rows.find("deeper")) << rows;
    if (c.r1 == 1 && c.hidden != 2) {
      EXPECT_NE(std::string::npos, rows.find("\"with quote\",")) << rows;
      EXPECT_NE(std::string::npos, rows.find("\"" + std::string(static_cast<size_t>(ws->Parms.width[2] - 1), 'X') + "\","))
          << rows;
    }
    ws->Close();
    SetFormulaServices(nullptr);
  }
}

}  // namespace
