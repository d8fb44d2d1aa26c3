// Fuzz target for column formulas and cell values: the input gives a column
// formula and the texts of a small sheet's cells; evaluating, reading values
// and recalculating must end without a crash. Built alone with clang
// -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER (linked with the worksheet
// library); otherwise a deterministic corpus runs it under gtest.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/recfile.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "scratch_project.h"

namespace {

// Columns: DESCRIPTION (text), QTY (quantity link), RATE, COST (rate link,
// totals), F, then E and G for formulas.
const char kParms[] =
    "8\r\n1,21,31,41,51,55,75,95\r\nDESCRIPTION,QTY,RATE,COST,F,E,G\r\n0123012\r\n1111111\r\n"
    "0000000\r\n0000000\r\n0000000\r\n0120200\r\n0q22022\r\n0000000\r\n0101011\r\n0000000\r\n"
    "0000000\r\n1111111\r\n0000000\r\n0000000\r\n\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n\"\"\r\n"
    "\"\"\r\n\"\"\r\n";

struct FIXTURE {
  FIXTURE() {
    char pattern[] = "/tmp/formulafuzzXXXXXX";
    dir = mkdtemp(pattern);
    dir += "/";
    project.folder = dir;
    std::string parms = dir + "FZ.PARMS";
    std::ofstream(parms, std::ios::binary).write(kParms, sizeof kParms - 1);
    project.quantity.SetFileName(parms.c_str());
    project.quantity.Load();
    project.rate.SetFileName(parms.c_str());
    project.rate.Load();
    sheet.Define(&project, WSK_GENERIC, (dir + "FZ").c_str(), parms.c_str(), "Fuzz");
    sheet.Init();
    sheet.FindStandardColumns();
    sheet.Open(RF_UPDATE);
    for (int r = 2; r <= 3; ++r) {
      sheet.ClearRecordBuffer();
      sheet.AddRecord();
    }
  }
  ~FIXTURE() {
    sheet.EndChildEdits();
    sheet.Close();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  SCRATCHPROJECT project{"FZ"};
  WS sheet;
};

FIXTURE& Fixture() {
  static FIXTURE fixture;
  return fixture;
}

}  // namespace

static int ColumnFormulaOne(const uint8_t* data, size_t size) {
  FIXTURE& f = Fixture();
  WS& ws = f.sheet;
  // Pieces separated by LF: the formula of G, then cells row by row.
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\n') pieces.emplace_back();
    else if (c != 0 && c != '"') pieces.back().push_back(c);
  }
  std::snprintf(ws.Parms.formula[7], PARMS::kFormulaSize, "%s", pieces[0].c_str());
  std::snprintf(ws.Parms.formula[6], PARMS::kFormulaSize, "%s", pieces.size() > 1 ? pieces[1].c_str() : "");
  ws.Parms.ComputeUsed();
  ws.AutoRecalc = 0;
  for (size_t p = 2; p < pieces.size() && p < 2 + 3 * 7; ++p) {
    int row = static_cast<int>((p - 2) / 7) + 1, column = static_cast<int>((p - 2) % 7) + 1;
    ws.SetCell(row, column, pieces[p].c_str());
  }
  ws.AutoRecalc = 1;
  for (int r = 1; r <= 3; ++r) {
    ws.GotoRow(r);
    ws.CurrentColumn = 7;
    ws.EvaluateColumnFormula(7, r);
    for (int c = 1; c <= 7; ++c) ws.CellValue(r, c);
  }
  ws.GotoRow(2);
  ws.CurrentColumn = 1;
  ws.EnterCellText("x");
  ws.Recalculate();
  ws.EndChildEdits();
  DefaultServices().Clear();
  return 0;
}

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ColumnFormulaOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(ColumnFormulaFuzz, DeterministicCorpus) {
  static const char* const kTokens[] = {
      "A", "B", "C", "D", "E", "G", "a", "n", "x", "+", "-", "*", "/", "^", "(", ")", "1", "0", "2.5", ";",
      ",", "!", "=", "==", "?", "'", "\\", "~", "{-1,B}", "{+1,.}", "{0,D}", "{.,.}", "{Q}", "{B}", "{C}",
      "{T}", "{G}", "{abc:2:3}", "{Total}", "[A:1:2]", "[B:2]", "[2:1:3]", ">2,", ">7,", "?A==B;", "^S?,M1,C4;",
      "^S+,M1,C4,Z0;", "^", "@SUM(THIS,1,3,QTY,COST)", "@CELL(THIS,2,QTY)", "@CELL(PARENT,1,QTY)",
      "@COLUMNTOTAL(RWUS,COST)", "@COLUMNTOTALS(COST,COST)", "@OMIT()", "@MANHOURS()", "@CCTOTAL(MA)", "@",
      "`4", "`3", "`s", "`s\x22" "12FZ", "`l", "\x04", "\n", "\n", "\n", "1e400", "99999999999999",
  };
  FuzzCorpus corpus(0xf0f0u, "x");
  std::string input;
  const int kInputs = 20000;
  for (int i = 0; i < kInputs; ++i) {
    input.clear();
    int n = static_cast<int>(corpus.Rand() % 24);
    for (int k = 0; k < n; ++k) {
      uint64_t r = corpus.Rand();
      if (r % 11 == 0) input.push_back(static_cast<char>(r >> 16));
      else input += kTokens[(r >> 8) % (sizeof kTokens / sizeof kTokens[0])];
    }
    ColumnFormulaOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  // The sheet stayed sound and still computes.
  const char known[] = "B+1\n\n\n7";
  ColumnFormulaOne(reinterpret_cast<const uint8_t*>(known), sizeof known - 1);
  WS& ws = Fixture().sheet;
  EXPECT_EQ(3, ws.Rows);
  EXPECT_EQ(1, ws.OpenCount);
  ws.GotoRow(1);
  EXPECT_STREQ("8.0", ws.CellPtr(7));
}
#endif
