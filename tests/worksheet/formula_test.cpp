// Column formulas and cell values over a small fixture sheet: tables of
// formulas and what they give, the reference forms, conditionals, writes
// made by formulas, and the guards against formulas that never end.
#include <cmath>

#include "base/frame_hooks.h"
#include "base/strings.h"
#include "formula_fixture.h"
#include "support/xorshift.h"
#include "worksheet/cell_text.h"
#include "worksheet/evaluate.h"
#include "worksheet/formula.h"
#include "worksheet/formula_call.h"
#include "worksheet/formula_internal.h"
#include "worksheet/staged_values.h"

namespace formulatest {
namespace {

using testsupport::XORSHIFT;

// Plain number texts of every length: signs, whole parts cut to any size,
// and fractions of up to seven digits.
void AddRandomNumberTexts(XORSHIFT& next, int count, std::vector<std::string>& texts) {
  for (int i = 0; i < count; ++i) {
    std::string t = next() % 3 ? "" : "-";
    t += std::to_string(next() % 1000000000ull >> (next() % 30));
    if (next() % 4) t += "." + std::to_string(next() % 10000000).substr(0, next() % 8);
    texts.push_back(t);
  }
}

class FormulaLanguage : public FormulaTest {
 protected:
  WS& Standard() {
    // A B C: numbers; D: text; E: result; F: a second number.
    return Sheet("LANG", {{"A"}, {"B"}, {"C", 10, 1, 1}, {"D", 12, 0}, {"E"}, {"F", 6, 1, 0, 0, "", '3'}},
                 {{"1", "2", "3", "Alpha", "", "12.345"},
                  {"12.5", "", "4", "Total cost", "", ""},
                  {"2+3", "7;9", "5", "abcdef", "", "x!"}});
  }
  double Eval(WS& ws, const std::string& formula, int row, int column = 5) {
    SetFormula(ws, column, formula);
    ws.GotoRow(row);
    ws.CurrentColumn = column;
    return ws.EvaluateColumnFormula(column, row);
  }
};

// One table per form of the formula language, over the standard sheet.
struct FORMULACASE {
  const char* formula;
  int row;
  double value;
};

class FormulaForms : public FormulaLanguage {
 protected:
  WS& Prepared() {
    WS& ws = Standard();
    ws.Totals[3] = 12;
    services.variables["RATE1"] = "4.5";
    services.variables["SELF"] = "{SELF}";
    services.area = 250.5;
    return ws;
  }
  void ExpectTable(std::initializer_list<FORMULACASE> cases) {
    WS& ws = Prepared();
    for (const FORMULACASE& c : cases)
      EXPECT_DOUBLE_EQ(c.value, Eval(ws, c.formula, c.row)) << c.formula << " on row " << c.row;
  }
};

TEST_F(FormulaForms, LetterReferences) {
  ExpectTable({
      {"A+B", 2, 12.5},  // an empty cell is 0
      {"A+B", 1, 3},
      {"A*2", 3, 8},     // a cell's text goes in as it stands: 2+3*2
      {"B", 3, 7},       // cut at its ";"
      {"F", 1, 12.34},   // three decimals, but only five characters fit
      {"A!", 1, 1},      // one trailing "!" dropped
      {"m+1", 1, 1},     // a letter beyond the last column is empty
  });
}

TEST_F(FormulaForms, ColumnRanges) {
  ExpectTable({
      {"A~C", 1, 6},   // a range adds the leading numbers, raw
      {"A~C", 3, 14},  // "2+3" counts 2, "7;9" counts 7
  });
}

TEST_F(FormulaForms, RowColumnReferences) {
  ExpectTable({
      {"{-1,C}+0", 2, 3},  // the previous row's C
      {"{+1,A}", 2, 5},    // next row's raw text 2+3
      {"{0,C}", 1, 12},    // the column total of C
      {"{X,C}", 3, 12},
      {"{1,3}x2", 3, 6},
      {"{.,-2}", 1, 3},    // this row, two columns left
      {"{9,A}", 1, 0},     // a row the sheet does not have
      {"{2,A", 1, 0},      // no "}"
      {"{2A}", 1, 0},      // no ","
  });
}

TEST_F(FormulaForms, QuotesAndEscapes) {
  ExpectTable({
      {"'Total;", 1, 0},   // quoted text reads as 0
      {"'\\A;", 1, 65},    // an escape inside a quote
      {"\\", 1, 0},
      {"\\A", 1, 65},      // an escape, not column A
      {"\\A+A", 2, 77.5},  // 65 + 12.5
      {"\\\\", 1, 92},
  });
}

TEST_F(FormulaForms, Substrings) {
  ExpectTable({
      {"[D:1:1]", 1, 0},     // a text part reads as 0
      {"[A:1:2]+1", 2, 13},  // "12" + 1
      {"[A:2]", 2, 2.5},     // from the second character on
      {"[A:1:2", 2, 0},      // no "]"
  });
}

TEST_F(FormulaForms, BraceVariablesAndSheetValues) {
  ExpectTable({
      {"{RATE1}xA", 1, 4.5},
      {"{G}", 1, 250.5},
      {"{XYZ}+2", 1, 0},        // left in the text, where the scan finds no ","
      {"{Total:1:3}+2", 1, 0},  // a long B/C/G/Q/T name empties the text
      {"{Q}+2", 1, 0},          // no parent
      {"{abc:2:3}", 1, 0},      // "bc" reads as 0
      {"{12345:2:3}", 1, 23},
      {"{SELF}+1", 1, 0},       // a variable naming itself stops
  });
}

TEST_F(FormulaForms, Conditionals) {
  ExpectTable({
      {"?A==B;1;2", 1, 2},
      {"?A==A;1;2", 1, 1},
      {"?A=B;1;2", 1, 2},  // compares the characters around "="
      {"?11=12;1;2", 1, 1},
      {"?=;3;4", 1, 3},
      {"?A;5;6", 1, 5},
      {"?A-A;5;6", 1, 6},
      {"?@OMIT();8;9", 1, 8},
  });
}

TEST_F(FormulaForms, FunctionCalls) {
  ExpectTable({
      {"@SUM(THIS,1,2,A,A)", 1, 13.5},
      {"@SUM(THIS,2,1,A,A)", 1, 0},
      {"@CELL(THIS,2,C)x2", 1, 8},
      {"@CELL(THIS,2,A", 1, 0},  // no closing bracket: no call
      {"@NOPE(1)+1", 1, 1},
  });
}

TEST_F(FormulaLanguage, ConditionalTexts) {
  WS& ws = Standard();
  Fill(ws, {{"0", "", "", "", "7.5"}});
  EXPECT_EQ(0, Eval(ws, "?A;1", 1) == 7.5 ? 0 : 1);
  EXPECT_EQ("7.5", ws.ConditionalText);  // false without else: the cell keeps its text
  EXPECT_EQ(3, Eval(ws, "?B;1;3", 1));
  EXPECT_EQ("3.0", ws.ConditionalText);
  EXPECT_EQ(0, Eval(ws, "?1;0;3", 1));
  EXPECT_EQ("", ws.ConditionalText);
}

TEST_F(FormulaLanguage, FormulaWritesHappenOnceAndEnd) {
  WS& ws = Standard();
  ws.AutoRecalc = 1;
  // An assignment into a column that formulas use, from a formula of that
  // same column: the write must not recalculate the row again.
  SetFormula(ws, 1, ">1,A+1");
  ws.FormulaWrites = 0;
  ws.GotoRow(1);
  EXPECT_EQ(0, ws.EvaluateColumnFormula(1, 1));
  EXPECT_EQ(1, ws.FormulaWrites);
  EXPECT_EQ("2.0", Text(ws, 1, 1));
  EXPECT_EQ(0, Eval(ws, ">0,1", 1));
  EXPECT_EQ(0, Eval(ws, ">99,1", 1));
  EXPECT_EQ(1, ws.FormulaWrites);

  // A text formula writes its text once, also when the typed path
  // recalculates the row.
  SetFormula(ws, 1, "");
  SetFormula(ws, 4, "[D:1:3]-[A:1:1]");
  ws.FormulaWrites = 0;
  ws.GotoRow(3);
  ws.CurrentColumn = 2;
  ws.EnterCellText("8");  // B is used by no formula; enter through D instead
  ws.CurrentColumn = 1;
  ws.EnterCellText("9");
  EXPECT_EQ("abc-9", Text(ws, 3, 4));
  EXPECT_GE(ws.FormulaWrites, 1);
  long writes = ws.FormulaWrites;
  ws.RecalcRange(3, 3, 4, 4);
  EXPECT_EQ(writes + 1, ws.FormulaWrites);
  EXPECT_EQ("abc-9", Text(ws, 3, 4));  // the text stays; no number form over it
}

TEST_F(FormulaLanguage, CellValueRoundsAsTheColumnShows) {
  WS& ws = Sheet("ROUND", {{"QTY", 10, 1, 0, 0, "", '2'}, {"UNIT", 6, 0}, {"N", 5, 1, 0, 0, "", '3'}, {"T", 8, 0}},
                 {{"1.005", "m", "12.345", "abc"}, {"2.5", "t", "OVF", "7"}, {"{Q}", "", "1e400", "2"}});
  EXPECT_DOUBLE_EQ(1.0, ws.CellValue(1, 1));  // not an estimate sheet: printed rounding
  EXPECT_DOUBLE_EQ(12.3, ws.CellValue(1, 3));  // only width - 1 characters count
  EXPECT_DOUBLE_EQ(2.5, ws.CellValue(2, 1));
  EXPECT_DOUBLE_EQ(0, ws.CellValue(2, 3));     // "OVF" reads as 0
  EXPECT_DOUBLE_EQ(0, ws.CellValue(3, 1));     // {Q} without a parent
  EXPECT_DOUBLE_EQ(0, ws.CellValue(3, 3));     // an infinite value
  EXPECT_DOUBLE_EQ(7, ws.CellValue(2, 4));     // a text column is not rounded
  EXPECT_DOUBLE_EQ(0, ws.CellValue(0, 1));
  EXPECT_DOUBLE_EQ(0, ws.CellValue(1, 0));
  EXPECT_DOUBLE_EQ(0, ws.CellValue(1, 9));
  EXPECT_DOUBLE_EQ(0, ws.CellValue(9, 1));

  WS& est = Sheet("EST", {{"QTY", 10, 1, 0, 0, "", '2'}, {"UNIT", 6, 0}, {"Z", 10, 1, 0, 0, "", '0'}},
                  {{"1.005", "m"}, {"2.5", "t"}}, WSK_ESTIMATE);
  EXPECT_DOUBLE_EQ(1.01, est.CellValue(1, 1));  // rounded half up on an estimate sheet
  SetFormula(est, 1, "");
  est.Parms.formatCode[1] = '0';
  EXPECT_DOUBLE_EQ(2.5, est.CellValue(2, 1));   // unit t keeps two decimals
  EXPECT_DOUBLE_EQ(1, est.CellValue(1, 1));     // 1.005 + 0.49 with none
}

TEST_F(FormulaLanguage, BraceSumsAndSubstringReferences) {
  WS& ws = Sheet("SUMS", {{"COST"}, {"X", 20, 0}, {"Y", 20, 0}},
                 {{"5", "hello world"}, {"7", "[2:7:11]"}, {"{C}", "[2:1:5]{T}"}});
  ws.GotoRow(3);
  ws.CurrentColumn = 1;
  EXPECT_DOUBLE_EQ(12, ws.CellValue(3, 1));  // {C}: COST of rows 1 and 2
  std::string text = "[2:7:11]/[2:1:5]-[2:99]+[0]";
  ws.ExpandReferences('[', text, 0, 1);
  EXPECT_EQ("world/hello-+", text);
  text = "[1:1]x[1";  // a "[" without "]" ends the expansion
  ws.ExpandReferences('[', text, 0, 2);
  EXPECT_EQ("7x[1", text);
  // A cell holding its own substring reference stops at the cap.
  Fill(ws, {{"", "", "[3:1:9]"}});
  text = "[3:1:9]";
  ws.ExpandReferences('[', text, 0, 1);
  EXPECT_EQ("[3:1:9]", text);
}

TEST_F(FormulaLanguage, ValuesOfOtherRowsLeaveTheSheetWhereItIs) {
  WS& ws = Sheet("STAY", {{"COST"}, {"QTY", 10, 1, 0, 0, "", '0'}, {"UNIT", 6, 0}, {"X", 10}},
                 {{"5", "1.25", "m"}, {"7", "2.25", "t"}, {"{C}", "", ""}});
  ASSERT_EQ(1, ws.GotoRow(1));
  ws.CurrentColumn = 1;
  // {C} sums the rows above the cell's own row, wherever the sheet is.
  EXPECT_DOUBLE_EQ(12, ws.CellValue(3, 1));
  // Row 2's unit "t" keeps two decimals of its quantity; row 1's does not.
  EXPECT_DOUBLE_EQ(1, ws.CellValue(1, 2));
  EXPECT_DOUBLE_EQ(2.25, ws.CellValue(2, 2));
  EXPECT_EQ(1, ws.CurrentRow);
  SetFormula(ws, 4, "{-1,A}+{.,B}*100");
  EXPECT_DOUBLE_EQ(5 + 225, ws.EvaluateColumnFormula(4, 2));
  EXPECT_EQ(2, ws.CurrentRow);
}

TEST_F(FormulaLanguage, LongFormulasAndReferencesAreNotCut) {
  WS& ws = Standard();
  std::string expr;
  for (int i = 0; i < 200; ++i) expr += "1+";
  expr += "1";
  services.variables["LONG"] = expr;
  EXPECT_DOUBLE_EQ(201, Eval(ws, "{LONG}", 1));
  EXPECT_DOUBLE_EQ(201, ws.EvaluateText(expr));
}

TEST_F(FormulaLanguage, CellsThatSumTheirColumnEnd) {
  // Every COST cell sums the COST cells above it, which sum again: the
  // nesting is cut off instead of growing without bound.
  std::vector<std::vector<std::string>> rows(60, std::vector<std::string>{"{C}", "{T}"});
  rows[0] = {"1", "1"};
  WS& ws = Sheet("NEST", {{"COST", 20}, {"T", 20}}, rows);
  ws.GotoRow(3);
  ws.CurrentColumn = 2;
  EXPECT_DOUBLE_EQ(2, ws.CellValue(3, 1));  // rows 1 and 2: 1 + 1
  ws.GotoRow(60);
  ws.CurrentColumn = 2;
  double v = ws.CellValue(60, 2);
  EXPECT_GE(v, 0);
  ws.RecomputeColumnTotal(1);
}

TEST(FormulaCall, ParseTable) {
  struct {
    const char* text;
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"SUM(THIS,1,3,QTY,QTY)", "SUM", {"THIS", "1", "3", "QTY", "QTY"}},
      {"OMIT()", "OMIT", {}},
      {"CELL(THIS,2,A", "", {}},
      {"F(a,(b,c),d)", "F", {"a", "(b,c)", "d"}},
      {"F(a,(b,c)", "F", {"a"}},  // brackets that do not balance drop the last piece
      {"F(1,2,3,4,5,6,7,8,9,10,11)", "F", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
      {"F(,)", "F", {"", ""}},
  };
  for (const auto& c : cases) {
    FORMULACALL call(c.text);
    call.Parse();
    EXPECT_EQ(c.name, call.Name()) << c.text;
    ASSERT_EQ(static_cast<int>(c.args.size()), call.ArgCount()) << c.text;
    for (int i = 0; i < call.ArgCount(); ++i) EXPECT_EQ(c.args[static_cast<size_t>(i)], call.Arg(i)) << c.text;
    EXPECT_EQ("", call.Arg(call.ArgCount()));
  }
  EXPECT_EQ(1, ColumnLetterToNumber('A'));
  EXPECT_EQ(26, ColumnLetterToNumber('Z'));
  EXPECT_EQ(27, ColumnLetterToNumber('a'));
  EXPECT_EQ(40, ColumnLetterToNumber('n'));
  EXPECT_EQ(0, ColumnLetterToNumber('o'));
  EXPECT_EQ(0, ColumnLetterToNumber('x'));
  EXPECT_EQ(0, ColumnLetterToNumber('@'));
}

TEST_F(FormulaLanguage, FunctionsOfThisSheet) {
  WS& ws = Sheet("FUN", {{"DESCRIPTION", 20, 0}, {"QTY"}, {"F", 4, 0}, {"CC", 6, 0}, {"COST"}, {"R"}},
                 {{"Preliminaries", "2", "", "MA05", "10"}, {"Walls", "3", "0", "LA01", "20"}, {"Roof", "4", "", "+X", "30"}});
  ws.GotoRow(1);
  EXPECT_EQ("1", ws.EvaluateFunction("@OMIT()"));
  ws.GotoRow(2);
  EXPECT_EQ("0", ws.EvaluateFunction("@OMIT()"));
  EXPECT_EQ("", ws.EvaluateFunction("@MANHOURS()"));  // omitted row
  EXPECT_EQ("9.000000", ws.EvaluateFunction("@SUM(THIS,1,3,QTY,QTY)"));
  EXPECT_EQ("60.000000", ws.EvaluateFunction("@SUM(THIS,1,3,COST,COST)"));
  EXPECT_EQ("", ws.EvaluateFunction("@SUM(THIS,0,3,QTY,QTY)"));
  EXPECT_EQ("", ws.EvaluateFunction("@SUM(OTHER,1,3,QTY,QTY)"));
  // Rows before the first add nothing and take no time.
  EXPECT_EQ("9.000000", ws.EvaluateFunction("@SUM(THIS,-1999999999,3,QTY,QTY)"));
  EXPECT_EQ("0.000000", ws.EvaluateFunction("@SUM(THIS,-1999999999,-1,QTY,QTY)"));
  EXPECT_EQ("20.000000", ws.EvaluateFunction("@CELL(THIS,'wall,COST)"));
  EXPECT_EQ("0.000000", ws.EvaluateFunction("@CELL(THIS,'none,COST)"));
  EXPECT_EQ("3.000000", ws.EvaluateFunction("@CELL(THIS,CURRENTROW,QTY)"));
  EXPECT_EQ(2, ws.CurrentRow);
  // Without a parent, CELL(PARENT...) gives the current cell's own text.
  ws.CurrentColumn = 4;
  EXPECT_EQ("LA01", ws.EvaluateFunction("@CELL(PARENTEWS,CURRENTROW,QTY)"));
  ws.GotoRow(1);
  EXPECT_EQ("2.000000", ws.EvaluateFunction("@CCTOTAL(MA)"));  // CC MA05, no link
  EXPECT_EQ("", ws.EvaluateFunction("@CCTOTAL(LA)"));
  EXPECT_EQ("", ws.EvaluateFunction("@CCTOTAL(ZZ)"));
  EXPECT_EQ("0.000000", ws.EvaluateFunction("@CCMARKUP()"));
  EXPECT_EQ("0.000000", ws.EvaluateFunction("@COLUMNTOTAL(THIS,COST)"));  // the stored total
  EXPECT_EQ("", ws.EvaluateFunction("@COLUMNTOTAL(RCF,COST)"));
  EXPECT_EQ("", ws.EvaluateFunction("SUM(THIS,1,3,QTY,QTY)"));
  EXPECT_EQ("", ws.EvaluateFunction("@sum(THIS,1,3,QTY,QTY)"));
}

// A number's value as its column shows it is computed without printing the
// cell, and must be exactly what printing it and reading it back gives:
// over columns of every kind of width and decimals, awkward values (ties,
// either side of a tie, the limit, too wide for the column, negative zero)
// and a large random set.
TEST_F(FormulaLanguage, ShownValuesAreThoseOfThePrintedCell) {
  WS& ws = Sheet("SHOWN", {{"PLAIN", 10, 0}, {"TWO", 10, 1, 0, 0, "", '2'}, {"NARROW", 6, 1, 0, 0, "", '3'},
                           {"WHOLE", 4, 1, 0, 0, "", '0'}, {"SIX", 14, 1, 0, 0, "", '6'}, {"TINY", 2, 1, 0, 0, "", '1'},
                           {"NINE", 20, 1, 0, 0, "", '9'}},
                 {{""}});
  std::vector<double> values = {0,          -0.0,         0.125,       0.375,        2.5,          -2.5,
                                0.005,      0.015,        1.005,       -1.005,       0.0000005,    0.00000049,
                                999.9995,   9999.5,       99999.0,     123456.789,   99999999999.0, 99999999999.5,
                                1e11 + 1,   -1e11 - 1,    1e15,        -1e300,       1.0 / 3,      2.0 / 3,
                                0.1 + 0.2,  5e-10,        -5e-10,      12.345,       -12.345,      4.35};
  values.push_back(std::nextafter(0.125, 1.0));
  values.push_back(std::nextafter(0.125, 0.0));
  values.push_back(std::nextafter(2.5, 0.0));
  // Exact ties at six decimals and at the column's, tiny negatives that
  // print as "-0", and the edges of the sizes worked on the numbers.
  for (double extra : {1.0 / 128, -1.0 / 128, 3.0 / 128, 0.0000005, 1e-9, -1e-9, -0.0000004, 4e9, 3.9999e9, -4.5e9,
                       99999999999.0, 99999999999.01, -99999999999.5, 123456789.125, 0.5, 1.5, -0.5, 9.995, 0.045})
    values.push_back(extra);
  XORSHIFT next{0x9e3779b97f4a7c15ull};
  for (int i = 0; i < 40000; ++i) {
    double v = static_cast<double>(next() % 10000000019ull) / std::pow(10.0, static_cast<int>(next() % 11));
    if (next() % 3 == 0) v = -v;
    if (next() % 10 == 0) v = static_cast<double>(next() % 100000) / 16;  // exact halves and quarters
    values.push_back(v);
  }
  int wrong = 0;
  for (double v : values)
    for (int c = 0; c <= ws.Parms.Columns() + 1; ++c) {
      const double byText = formula::ReadNumber(ws.FormatForColumn(formula::Fixed(v), c, 0, 0));
      const double direct = ws.ShownValue(v, c, 0);
      if (std::memcmp(&byText, &direct, sizeof direct) != 0 && ++wrong <= 10)
        ADD_FAILURE() << "column " << c << " value " << formula::Fixed(v, 12) << ": printed " << byText << ", direct "
                      << direct;
    }
  EXPECT_EQ(0, wrong);
}


// A quantity with a unit column follows its unit's rule (and on an estimate
// sheet the half-up rounding) on the numbers as in the printed text.
TEST_F(FormulaLanguage, QuantityShownValuesAreThoseOfThePrintedCell) {
  const std::vector<COL> cols = {{"QTY", 12, 1, 0, 0, "", '0'}, {"UNIT", 6, 0}, {"NARROW", 5, 1, 0, 0, "", '3'}};
  const std::vector<std::vector<std::string>> rows = {{"", "m"}, {"", "T"}, {"", "t"}, {"", ""}};
  WS& plain = Sheet("QPLAIN", cols, rows);
  WS& est = Sheet("QEST", cols, rows, WSK_ESTIMATE);
  std::vector<double> values = {0, -0.0, 0.5, 1.5, 2.5, -2.5, 1.005, 0.495, 0.51, 0.0049, 12.345, 99999.5,
                                99999999.25, 1e10, 99999999999.0, -1e10, 1.0 / 3, 7.0 / 128, -7.0 / 128};
  XORSHIFT next{0x13198a2e03707344ull};
  for (int i = 0; i < 20000; ++i) {
    double v = static_cast<double>(next() % 100000000000ull) / std::pow(10.0, static_cast<int>(next() % 9));
    if (next() % 3 == 0) v = -v;
    values.push_back(v);
  }
  int wrong = 0;
  for (WS* ws : {&plain, &est})
    for (char code : {'0', '2', '3'}) {
      ws->Parms.formatCode[1] = static_cast<unsigned char>(code);
      for (int row = 0; row <= 4; ++row) {
        ws->GotoRow(row == 0 ? 2 : row);  // row 0: the loaded row's unit
        for (double v : values) {
          const double byText = formula::ReadNumber(ws->FormatForColumn(formula::Fixed(v), 1, 0, row));
          const double direct = ws->ShownValue(v, 1, row);
          if (std::memcmp(&byText, &direct, sizeof direct) != 0 && ++wrong <= 10)
            ADD_FAILURE() << (ws == &est ? "estimate" : "plain") << " code " << code << " row " << row << " value "
                          << formula::Fixed(v, 12) << ": printed " << byText << ", direct " << direct;
        }
      }
    }
  EXPECT_EQ(0, wrong);
}

// A formula read once for a pass must give, row by row, the value of the
// general path, bit for bit and with the same beeps, or leave the row to it.
TEST_F(FormulaLanguage, FormulasReadOncePerPassGiveTheGeneralPathsValue) {
  // 28 columns, so the letters past Z are there; mixed forms and widths.
  std::vector<COL> cols;
  for (int c = 1; c <= 28; ++c) {
    const std::string name = "K" + std::to_string(c);
    if (c % 5 == 0) cols.push_back(COL(name, 12, 0));                      // text as it stands
    else if (c % 5 == 1) cols.push_back(COL(name, 10, 1, 1, 0, "", '2'));  // two decimals, totalled
    else if (c % 5 == 2) cols.push_back(COL(name, 6, 1, 0, 0, "", '3'));   // narrow: cut decimals, OVF
    else if (c % 5 == 3) cols.push_back(COL(name, 14, 1, 0, 0, "", '0'));  // whole numbers
    else cols.push_back(COL(name, 20, 1, 0, 0, "", '6'));
  }
  const std::vector<std::string> texts = {"", "0", "1", "-2.5", "12.345", "OVF", "007.50", "3;note", "x!", "2+3", "-",
                                          ".", "1.2.3", "99999999999999", "1e3", "0.005", "-0", ">5", "?x", "a\\b",
                                          " 4", "5 6", "1.25!", "123456", "-.5", "+7", "(2)", "9999999.999", ";x",
                                          // NumberText's own texts and near misses, for a branch of one letter.
                                          "45.0", "45.10", "0.5", "-0.5", "399999.5", "400000.5", "5.", "-3.0",
                                          "100.25", "0.0", "-0.0", "00.5", "+2.5", "12345678.25", "0.000001"};
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < 14; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < 27; ++c) row.push_back(texts[(r * 7 + c * 3) % texts.size()]);
    rows.push_back(row);
  }
  WS& ws = Sheet("QUICK", cols, rows);
  const int result = 28;
  const std::vector<std::string> formulas = {
      "A+B", "AxB", "A*B-C", "A/B", "(A+B)/(C-D)", "A-B*C+D/E", "-A", "A B", "1.5*A+2", "A<B", "A=B", "A!B", "A|B&C",
      "A+B!", "a+A", "bxZ", "{-1,E}+A", "{.,A}*2", "{+1,B}", "{0,C}+1", "{2,C}", "{-1,.}+1", "{x,A}", "{1,ZZ}+A",
      "{.,a}-b", "A;B", "((A+B)*(C+D))/(E-A)", "A/0", "0/A", "A+{-13,B}", "E+J+O+T+Y", "G*H*I", "{.,+1}+{.,-1}", "(A)B",
      "2A", "A--B", "(A+1)-B",
      // Conditionals of such parts, and sums over this sheet's cells.
      "?A;B;C", "?A-B;A/B", "?A", "?;1;2", "?A;;C", "?A<B;A+1;{-1,B}", "?A;B;C;D", "?a;B!;C", "?{.,C};1;0",
      // Parts that read the same columns, and a column read twice.
      "?A;A;BxC", "?A;{-1,A}+A;A", "?A-B;B;A*2-B", "?B;B", "A+A*A", "{.,A}+A-{0,A}",
      // Branches of one letter, whose text may be the value's own.
      "?D;D;BxC", "?E;T;Y", "?J;A;J", "?B-B;A;Z", "?K;K", "?M;-M;M+0", "@SUM(THIS,CURRENTROW,CURRENTROW,K1,K4)",
      "@SUM(THIS,1,3,K2,K2)", "@SUM(THIS,3,1,K2,K2)", "@SUM(THIS,CURRENTROW,CURRENTROW,THIS,THIS)",
      "@SUM(THIS,0,2,K1,K1)", "@SUM(THIS,CURRENTROW,CURRENTROW,CURRENTCOLUMN,K1)", "@SUM(THIS,-3,CURRENTROW,K6,K9)",
      "@SUM(THIS,CURRENTROW,CURRENTROW,NOSUCH,K1)", "@SUM(THIS,CURRENTROW,CURRENTROW,K3,K7)",
      "@SUM(THIS,CURRENTROW,2,K1,K2)"};
  int quick = 0, general = 0;
  long numbers = 0;
  // Without and with the row's values kept, as a recalculation keeps them
  // (each row's values read anew, and those of the row before refused).
  for (const bool kept : {false, true})
    for (const std::string& f : formulas) {
      SetFormula(ws, result, f);
      formula::COMPILEDFORMULA compiled;
      compiled.Compile(ws, result);
      const RECALCSTATE::ROWVALUESCOPE values(ws.Pass, ws.Parms.Columns(), kept);
      for (int r = 1; r <= ws.Rows; ++r) {
        ws.GotoRow(r);
        // Values kept by the row's readers before the formula (the totals,
        // a sum): the formula finds them, with the error state they leave.
        if (kept)
          for (int c = 1; c < result; c += 2)
            if (formula::PlainNumberText(ws.CurrentCellView(c))) ws.CellValue(r, c);
        ws.CurrentColumn = result;
        DefaultFrameHooks().Clear();
        double fast = 0;
        ws.ConditionalText = "unset";
        HelperError = 77;
        const bool taken = compiled.Evaluate(ws, r, fast);
        const int fastError = HelperError;
        const std::string fastText = ws.ConditionalText;
        const int fastBeeps = DefaultFrameHooks().BeepCount;
        DefaultFrameHooks().Clear();
        ws.ConditionalText = "unset";
        HelperError = 77;
        const double slow = ws.EvaluateColumnFormula(result, r);
        const int slowBeeps = DefaultFrameHooks().BeepCount;
        if (taken) {
          EXPECT_EQ(ws.ConditionalText, fastText) << f << " row " << r;
          EXPECT_EQ(HelperError, fastError) << f << " row " << r;
          // The text the pass would print for the value, when it says so.
          if (f[0] == '?' && compiled.ConditionalTextIsNumber()) {
            EXPECT_EQ(fast == 0 ? std::string() : formula::NumberText(fast), fastText) << f << " row " << r;
          }
        }
        if (!taken) {
          EXPECT_EQ(0, fastBeeps) << f << " row " << r;
          EXPECT_EQ(77, fastError) << f << " row " << r;
          ++general;
          continue;
        }
        ++quick;
        EXPECT_EQ(0, std::memcmp(&fast, &slow, sizeof fast))
            << f << " row " << r << ": " << fast << " against " << slow;
        EXPECT_EQ(slowBeeps, fastBeeps) << f << " row " << r;
      }
      numbers += compiled.NumberRows();
    }
  // Most rows of these forms take the quick path; links, escapes and the
  // like leave some to the general one. Of the quick rows many are worked
  // on the cells' numbers; texts like "OVF", "x!" or "5 6", tokens run
  // together ("A B") and sums of nothing build the expression.
  EXPECT_GT(quick, general * 3);
  EXPECT_GT(general, 0);
  EXPECT_GT(numbers, quick / 3);
  EXPECT_LT(numbers, quick);

  // Padded to the column's decimals, then cut to its width: the number
  // worked on is the one the cut text reads as.
  // The compiled formula's value of row 1 from its cells' numbers, bit for
  // bit the general path's, with the same conditional text.
  auto sameAsGeneral = [&](const char* text) {
    formula::COMPILEDFORMULA compiled;
    ASSERT_TRUE(compiled.Compile(ws, result));
    double fast = 0;
    ASSERT_TRUE(compiled.Evaluate(ws, 1, fast)) << text;
    EXPECT_EQ(1, compiled.NumberRows()) << text;
    const std::string fastText = ws.ConditionalText;
    const double slow = ws.EvaluateColumnFormula(result, 1);
    EXPECT_EQ(0, std::memcmp(&fast, &slow, sizeof fast)) << text << ": " << fast << " against " << slow;
    EXPECT_EQ(ws.ConditionalText, fastText) << text;
  };
  SetFormula(ws, result, "B+D/2");
  for (const char* text : {"12.34", "-1.12", "1.5", "-.5", "+3.1", "0.001", "-0"}) {
    ws.GotoRow(1);
    std::snprintf(ws.CellPtr(2), 6, "%s", text);
    std::snprintf(ws.CellPtr(4), 20, "%s", text);
    sameAsGeneral(text);
  }

  // A value kept for the row whose text differs from the cell's in any
  // byte, the first or one past the first eight, is not the cell's; nor is
  // one of another length.
  {
    const RECALCSTATE::ROWVALUESCOPE values(ws.Pass, ws.Parms.Columns(), true);
    SetFormula(ws, result, "?A;A;A*2");
    ws.GotoRow(1);
    for (const char* text : {"123456.25", "123456.26", "923456.26", "123456.2", "123456.3", "123456.25"}) {
      std::snprintf(ws.CellPtr(1), 10, "%s", text);
      sameAsGeneral(text);
    }
  }

  // Forms that are never read once: each row goes the general way.
  for (const char* f : {"@ROUND(A)", "[A]", "?A=B;1;2", "?#A;1;2", "?A;@OMIT();2", "@SUM(THIS,'K1,1,K1,K1)",
                        "@SUM(THIS,1,1,K1,K1)+1", "@SUM(PARENT,1,1,K1,K1)", "@CELL(THIS,1,K1)", ">3,A", "<A", "A~C",
                        "'x;", "\\A", "[A:1:2]", "A^2", "{B}", "{1:2:3}", "{1}"}) {
    SetFormula(ws, result, f);
    formula::COMPILEDFORMULA compiled;
    EXPECT_FALSE(compiled.Compile(ws, result)) << f;
    ws.GotoRow(1);
    double v = 0;
    EXPECT_FALSE(compiled.Evaluate(ws, 1, v)) << f;
  }
  // A brace that names a variable is the variable's, row by row.
  services.variables["-1,A"] = "40";
  SetFormula(ws, result, "{-1,A}+1");
  formula::COMPILEDFORMULA compiled;
  EXPECT_TRUE(compiled.Compile(ws, result));
  ws.GotoRow(2);
  double v = 0;
  EXPECT_FALSE(compiled.Evaluate(ws, 2, v));
  EXPECT_EQ(41.0, ws.EvaluateColumnFormula(result, 2));
}

// Short cells of number columns are read in whole words: every text of up
// to eight characters of digits, points, signs and other bytes, in columns
// of several decimals and widths, gives the general path's value, error
// state and conditional text, without and with the row's kept values; so
// do texts that come again while one compiled formula reads them (their
// values remembered, the texts alike in their first bytes or lengths).
TEST_F(FormulaLanguage, ShortNumberCellsGiveTheGeneralPathsValue) {
  WS& ws = Sheet("SHORT",
                 {{"A", 10, 1, 1, 0, "", '2'},
                  {"B", 9, 1, 0, 0, "", '0'},
                  {"C", 6, 1, 0, 0, "", '3'},
                  {"D", 17, 1, 0, 0, "", '6'},
                  {"E", 12, 1, 0, 0, "", '2'}},
                 {{"1"}});
  XORSHIFT next(0x2545f4914f6cdd1dull);
  const char alphabet[] = "0123456789000.-.+ x\x80";
  const std::vector<std::string> again = {"1",    "12",    "1.5",  "1.50", "15", "-1.5", "0.5",  ".5",
                                          "45.0", "45.00", "4.50", "450",  "7",  "-7",   "007",  "1.2.3",
                                          "9.99", "9.999", "99.9", "0",    "-0", "0.0",  "3.25", "3.250"};
  const std::vector<std::string> formulas = {"A+B+C+D", "?A;B;C", "?D;D;C", "?C;A"};
  int quick = 0;
  for (const bool kept : {false, true}) {
    const RECALCSTATE::ROWVALUESCOPE values(ws.Pass, ws.Parms.Columns(), kept);
    std::vector<formula::COMPILEDFORMULA> compiled(formulas.size());
    for (size_t k = 0; k < formulas.size(); ++k) {
      SetFormula(ws, 5, formulas[k]);
      ASSERT_TRUE(compiled[k].Compile(ws, 5));
    }
    for (int round = 0; round < 3000; ++round) {
      ws.GotoRow(1);
      // The result's own cell, which a false condition without an else keeps.
      std::snprintf(ws.CellPtr(5), 6, "%s", round % 2 ? "7.50" : "-0");
      for (int c = 1; c <= 4; ++c) {
        char text[17] = {};
        const size_t length = 1 + next() % std::min<size_t>(8, static_cast<size_t>(ws.Parms.width[c] - 1));
        for (size_t i = 0; i < length; ++i) text[i] = alphabet[next() % (sizeof alphabet - 1)];
        if (next() % 3 == 0)
          std::snprintf(text, sizeof text, "%.*f", static_cast<int>(next() % 4),
                        static_cast<double>(next() % 200000) / 100.0 - 1000.0);
        else if (next() % 2) std::snprintf(text, sizeof text, "%s", again[next() % again.size()].c_str());
        text[std::min<size_t>(std::strlen(text), static_cast<size_t>(ws.Parms.width[c] - 1))] = 0;
        std::memset(ws.CellPtr(c), 0, static_cast<size_t>(ws.Parms.width[c]));
        std::memcpy(ws.CellPtr(c), text, std::strlen(text));
      }
      for (size_t k = 0; k < formulas.size(); ++k) {
        const std::string& f = formulas[k];
        SetFormula(ws, 5, f);
        ws.CurrentColumn = 5;
        ws.ConditionalText = "unset";
        HelperError = 77;
        double fast = 0;
        const bool taken = compiled[k].Evaluate(ws, 1, fast);
        const int fastError = HelperError;
        const std::string fastText = ws.ConditionalText;
        ws.ConditionalText = "unset";
        HelperError = 77;
        const double slow = ws.EvaluateColumnFormula(5, 1);
        const std::string cells =
            ws.PeekCell(1, 1) + "|" + ws.PeekCell(1, 2) + "|" + ws.PeekCell(1, 3) + "|" + ws.PeekCell(1, 4);
        if (!taken) continue;
        ++quick;
        EXPECT_EQ(0, std::memcmp(&fast, &slow, sizeof fast)) << f << " " << cells << ": " << fast << " " << slow;
        EXPECT_EQ(HelperError, fastError) << f << " " << cells;
        EXPECT_EQ(ws.ConditionalText, fastText) << f << " " << cells;
        if (compiled[k].ConditionalTextIsNumber()) {
          EXPECT_EQ(fast == 0 ? std::string() : formula::NumberText(fast), fastText) << f << " " << cells;
        }
      }
    }
  }
  EXPECT_GT(quick, 2000);
}

// The plain-number value of a cell is CellValue's.
TEST_F(FormulaLanguage, PlainCellValuesAreCellValues) {
  WS& ws = Sheet("PLAINV", {{"TWO", 10, 1, 1, 0, "", '2'}, {"PLAIN", 12, 0}, {"NARROW", 5, 1, 0, 0, "", '3'}},
                 {{"1.005", "-0", "123.4567"}, {"", "+.5", "99999"}, {"-12.345", "7.", "1.2.3"},
                  {"2+3", "x", "-"}, {"99999999999999", "0.0000001", "5"}});
  int plain = 0;
  for (int r = 1; r <= ws.Rows; ++r)
    for (int c = 1; c <= 3; ++c) {
      ws.GotoRow(r);
      double fast = 0;
      DefaultFrameHooks().Clear();
      if (!formula::PlainCellValue(ws, r, c, ws.CurrentCellView(c), fast)) continue;
      const int fastBeeps = DefaultFrameHooks().BeepCount;
      ++plain;
      DefaultFrameHooks().Clear();
      const double slow = ws.CellValue(r, c);
      EXPECT_EQ(0, std::memcmp(&fast, &slow, sizeof fast)) << r << "," << c << ": " << fast << " against " << slow;
      EXPECT_EQ(DefaultFrameHooks().BeepCount, fastBeeps);
    }
  EXPECT_EQ(13, plain);
}

// A plain number read without the text round trip is the number the round
// trip gives, bit for bit and with the same error state, in columns of
// every format code and width (the quantity with its unit left to the
// text way), over awkward texts and a random sweep; the others say no.
// The number form from the exact digits is the printed one, text and error
// state alike: halves at the tenth decimal, signs, zeros and the bound.
TEST(QuickNumberText, IsTheFormatNumberText) {
  std::vector<double> values = {0.0,          -0.0,         0.5,           -2.5,       1e-11,      5e-11,
                                1.5e-10,      2.5e-10,      -0.00000000005, 0.1,        0.2 + 0.1,  123456.789,
                                399999.99999, -399999.9999, 1.0 / 3,        2.0 / 3,    1e-10,      0.00000000015};
  XORSHIFT next(0x7f4a7c159e3779b9ull);
  for (int i = 0; i < 20000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(next() % 16) - 10);
    double v = static_cast<double>(next() % 4000000000ull) * scale / 10000.0;
    if (next() % 2) v = -v;
    if (next() % 5 == 0) v = std::nearbyint(v * 1e10) / 1e10 + (next() % 2 ? 5e-11 : -5e-11);
    values.push_back(v);
  }
  int quick = 0, wrong = 0;
  for (double v : values) {
    std::string text;
    HelperError = 77;
    if (!formula::QuickNumberText(v, text)) continue;
    ++quick;
    const int quickError = HelperError;
    HelperError = 77;
    const std::string printed = FormatNumber(v);
    if ((text != printed || quickError != HelperError) && ++wrong <= 10)
      ADD_FAILURE() << std::hexfloat << v << ": " << text << " against " << printed;
  }
  EXPECT_EQ(0, wrong);
  EXPECT_GT(quick, 10000);
  std::string text;
  EXPECT_FALSE(formula::QuickNumberText(400000.0, text));
}

// The number form a recalculation writes, made into a buffer on the number
// path, is the text path's at every magnitude and count of decimals: the
// same text, error state and beep, up to the bound and beyond it.
TEST(NumberTextInto, IsTheTextPathsNumberText) {
  std::vector<double> values = {0.0,
                                -0.0,
                                5e-11,
                                -5e-11,
                                4.9999999999e-11,
                                1e-10,
                                0.5,
                                -0.5,
                                9.5,
                                99.5,
                                1e5,
                                399999.9999999999,
                                400000.0,
                                400000.5,
                                -399999.99999999995,
                                9999999999999.0,
                                -9999999999999.0,
                                9999999999999.5,
                                1e14,
                                1e300,
                                std::nan(""),
                                INFINITY,
                                -INFINITY,
                                0.1 + 0.2,
                                1.0 / 3,
                                1.0 / 7,
                                123.456};
  XORSHIFT next(0x2545f4914f6cdd1dull);
  // Every magnitude from 1e-11 to 1e14, with 0 to 12 decimals of digits.
  for (int exponent = -11; exponent <= 14; ++exponent)
    for (int k = 0; k < 300; ++k) {
      const int decimals = static_cast<int>(next() % 13);
      double v = static_cast<double>(next() % 10000000000000ull) * std::pow(10.0, exponent - 12);
      if (k % 3) v = std::nearbyint(v * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
      values.push_back(next() % 2 ? -v : v);
    }
  // Whole numbers and binary fractions up to 2^-12, whose decimals are
  // exact, at every magnitude up to the bound and past it.
  for (int k = 0; k < 6000; ++k) {
    const uint64_t most = k % 2 ? 500000000ull : 20000000000000000ull;
    const double v = static_cast<double>(next() % most) / static_cast<double>(1u << (next() % 13));
    values.push_back(next() % 2 ? -v : v);
  }
  for (double v : {409600.0 - 1.0 / 1024, 4e5 + 0.5, 1e12 + 1.0 / 1024, 9999999999999.0 - 0.5, 1e13 + 0.125})
    values.insert(values.end(), {v, -v});
  int wrong = 0;
  const WS::QUICKPATHSCOPE quick(true);
  for (double v : values) {
    char text[formula::kNumberTextRoom];
    HelperError = 77;
    DefaultFrameHooks().Clear();
    const size_t n = formula::NumberTextInto(v, text);
    const int quickError = HelperError, quickBeeps = DefaultFrameHooks().BeepCount;
    std::string want;
    {
      const WS::QUICKPATHSCOPE textPath(false);
      HelperError = 77;
      DefaultFrameHooks().Clear();
      want = formula::NumberText(v);
    }
    bool ok = std::string(text, n) == want && text[n] == '\0' && quickError == HelperError &&
              quickBeeps == DefaultFrameHooks().BeepCount && formula::NumberText(v) == want;
    // The steps form: the same text, and the 1024ths of a number that is
    // a whole number of them below 400,000.
    char stepsText[formula::kNumberTextRoom];
    int64_t steps = 0;
    const size_t m = formula::NumberTextInto(v, stepsText, steps);
    const double scaled = std::fabs(v) * 1024.0;
    const int64_t wantSteps = std::fabs(v) < 4e5 && scaled == std::floor(scaled) ? static_cast<int64_t>(scaled) : -1;
    ok = ok && std::string(stepsText, m) == want && steps == wantSteps;
    if (!ok && ++wrong <= 10)
      ADD_FAILURE() << std::hexfloat << v << ": " << std::string(text, n) << " against " << want;
  }
  EXPECT_EQ(0, wrong);
}

TEST_F(FormulaLanguage, PlainNumbersReadDirectlyAreTheirShownValues) {
  const WS::QUICKPATHSCOPE quick(true);
  std::vector<COL> cols = {{"QTY", 12, 1, 0, 0, "", 'q'}, {"UNIT", 6, 0}, {"TEXT", 12, 0}};
  const char codes[] = {'0', '1', '2', '3', '6', '9', 'q', 'r', 'c'};
  for (char code : codes)
    for (int width : {2, 5, 9, 22})
      cols.push_back(COL(std::string("C") + code + std::to_string(width), width, 1, 0, 0, "", code));
  WS& ws = Sheet("DIRECT", cols, {{"", "t"}});
  std::vector<std::string> texts = {"",
                                    "0",
                                    "-0",
                                    "+0",
                                    "-",
                                    "+",
                                    ".",
                                    "0.",
                                    ".5",
                                    "-.5",
                                    "1.005",
                                    "12.345",
                                    "99999",
                                    "999999999",
                                    "1000000000",
                                    "123456789.123456",
                                    "0.0000001",
                                    "00000000012.5",
                                    "-12.50",
                                    "7.",
                                    "1.2.3",
                                    "4.25",
                                    "-99999999.999999",
                                    "0.125",
                                    "1234.5678"};
  XORSHIFT next{0x2545f4914f6cdd1dull};
  AddRandomNumberTexts(next, 4000, texts);
  ws.GotoRow(1);
  int direct = 0, wrong = 0;
  for (int c = 1; c <= ws.Parms.Columns(); ++c)
    for (const std::string& t : texts) {
      HelperError = 77;
      double fast = 0;
      if (!ws.PlainShownValue(t, c, fast)) continue;
      ++direct;
      const int fastError = HelperError;
      HelperError = 77;
      const double slow = ws.ShownValue(ReadDecimalPrefix(t), c, 1);
      if ((std::memcmp(&fast, &slow, sizeof fast) != 0 || fastError != HelperError) && ++wrong <= 10)
        ADD_FAILURE() << "column " << c << " text " << t << ": " << fast << " against " << slow;
    }
  EXPECT_EQ(0, wrong);
  EXPECT_GT(direct, 20000);
  double v = 0;
  EXPECT_FALSE(ws.PlainShownValue("2.5", 1, v));  // the quantity's unit decides
  const WS::QUICKPATHSCOPE textPath(false);
  EXPECT_FALSE(ws.PlainShownValue("2.5", 3, v));
}

// A recalculated cell's value read from its text before it is written is
// the one CellValue gives once it is, by the text path, bit for bit and
// with the same error state: over the columns and texts above.
TEST_F(FormulaLanguage, WrittenTextsReadBeforeTheWriteAreTheirCellValues) {
  const WS::QUICKPATHSCOPE quick(true);
  std::vector<COL> cols = {{"QTY", 12, 1, 0, 0, "", 'q'}, {"UNIT", 6, 0}, {"TEXT", 12, 0}};
  for (char code : {'0', '1', '2', '3', '6', '9', 'q', 'r', 'c'})
    for (int width : {2, 5, 9, 22})
      cols.push_back(COL(std::string("C") + code + std::to_string(width), width, code == '0' ? 0 : 1, 0, 0, "", code));
  WS& ws = Sheet("WRITTEN", cols, {{"", "t"}});
  std::vector<std::string> texts = {"",          "0",          "-0",
                                    "+0",        "-",          ".",
                                    "0.",        ".5",         "-.5",
                                    "1.005",     "12.345",     "99999",
                                    "999999999", "1000000000", "7.",
                                    "1.2.3",     "4.25",       "-0.0",
                                    "00012.5",   "-12.50",     "123456789.123456",
                                    "1e3",       "12.5!",      "-99999999.999999",
                                    "0.0000001", "1234.5678",  "9.9999999"};
  XORSHIFT next{0x9e3779b97f4a7c15ull};
  AddRandomNumberTexts(next, 3000, texts);
  ws.GotoRow(1);
  int read = 0, wrong = 0;
  for (int c = 1; c <= ws.Parms.Columns(); ++c)
    for (const std::string& t : texts) {
      if (t.size() > static_cast<size_t>(ws.Parms.width[c] - 1)) continue;
      HelperError = 77;
      double before = 0;
      if (!ws.WrittenPlainValue(1, c, t, nullptr, before)) continue;
      ++read;
      const int beforeError = HelperError;
      char* cell = ws.CellPtr(c);
      std::memcpy(cell, t.data(), t.size());
      cell[t.size()] = 0;
      HelperError = 77;
      double written = 0;
      {
        const WS::QUICKPATHSCOPE textPath(false);
        written = ws.CellValue(1, c);
      }
      if ((std::memcmp(&before, &written, sizeof before) != 0 || beforeError != HelperError) && ++wrong <= 10)
        ADD_FAILURE() << "column " << c << " text " << t << ": " << before << " against " << written;
    }
  EXPECT_EQ(0, wrong);
  EXPECT_GT(read, 20000);
}

// The value of a row's cell reckoned from its image before the row is
// written is the value CellValue gives once it is in the file, bit for bit
// and with the same beeps, read as the current row and from elsewhere; the
// values remembered across rows are those values, with the same beeps and
// error state (the table's texts recur in every column and unit): over
// columns of every form (text, numbers of every decimals and width, rate,
// cost, the other forms), quantities with their unit's rule on a plain and
// an estimate sheet, a table of awkward texts and a random sweep. Cells
// that need more than the row (a link, a reference) are refused.
TEST_F(FormulaLanguage, StagedRowValuesAreTheValuesOfTheWrittenRow) {
  const std::vector<COL> cols = {{"QTY", 12, 1, 1, 0, "", '0'},  {"UNIT", 6, 0},
                                 {"TEXT", 10, 0, 1},              {"WHOLE", 4, 1, 1, 0, "", '0'},
                                 {"TWO", 10, 1, 1, 0, "", '2'},   {"NARROW", 6, 1, 0, 0, "", '3'},
                                 {"RATE", 12, 2, 0, 0, "", 'r'},  {"COST", 14, 3, 1, 0, "", 'c'},
                                 {"FOUR", 10, 4, 0, 0, "", '2'},  {"FIVE", 10, 5, 0, 0, "", '6'},
                                 {"NINE", 20, 1, 0, 0, "", '9'},  {"TINY", 2, 1, 0, 0, "", '1'}};
  const int unitColumn = 2;
  const std::vector<std::string> texts = {
      "",           "0",          "-0",         "1",           "12.345",      "-12.345",      "1.005",
      "0.0049",     "2.5",        "-2.5",       "0.0000005",   "123456.789",  "99999999999",  "99999999999.5",
      "100000000000", "999999999999999999", "-99999999999.5", "1e3",   "12#",         "12.5##",       "#",
      "7#x",        "abc",        "OVF",        "2+3",         "2*3-1",       "1/3",          "2^3",
      "1,234.5",    "12,5",       " 4",         "5 6",         "-",           ".",            "1.2.3",
      "-.5",        "+7",         "3;note",     "(2)",         "1e400",       "12.3456789012345678", "0.125",
      "`1",         "`DATA,1",    "{C}",        "2+{Q}",       "{x:1:2}",     "a\\b",         "\xe9" "3"};
  const std::vector<std::string> units = {"m", "T", "t", "", "TT", "kg"};
  XORSHIFT next{0x2545f4914f6cdd1dull};
  const std::string alphabet = "0123456789012345678901234567890123456789...--+#, eExT{`";
  auto randomText = [&] {
    std::string t;
    const size_t n = next() % 14;
    for (size_t i = 0; i < n; ++i) t += alphabet[next() % alphabet.size()];
    return t;
  };
  for (int kind : {WSK_GENERIC, WSK_ESTIMATE}) {
    SCOPED_TRACE(kind == WSK_ESTIMATE ? "estimate" : "plain");
    WS& ws = Sheet(kind == WSK_ESTIMATE ? "STAGEDEST" : "STAGED", cols, {{"5", "m", "1"}}, kind);
    ASSERT_EQ(unitColumn, ws.UNIT);
    ASSERT_EQ(1, ws.QTY);
    // Each row: one text in every column but the unit, or random texts.
    std::vector<std::vector<std::string>> rows;
    for (const std::string& t : texts)
      for (const std::string& u : units) {
        std::vector<std::string> row(cols.size(), t);
        row[unitColumn - 1] = u;
        rows.push_back(row);
      }
    for (int i = 0; i < 3000; ++i) {
      std::vector<std::string> row;
      for (size_t c = 0; c < cols.size(); ++c) row.push_back(randomText());
      row[unitColumn - 1] = units[next() % units.size()];
      rows.push_back(row);
    }
    const size_t length = static_cast<size_t>(ws.Parms.recordLength);
    std::vector<char> images(rows.size() * length, 0);
    struct STAGED {
      bool known;
      double value;
      int beeps;
    };
    std::vector<STAGED> staged;
    STAGEDVALUES remembered(ws);
    const int first = ws.Rows + 1;
    int refused = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      char* image = images.data() + i * length;
      for (int c = 1; c <= ws.Parms.Columns(); ++c) {
        const std::string& t = rows[i][static_cast<size_t>(c - 1)];
        const size_t at = static_cast<size_t>(ws.CellPtr(c) - ws.Buffer().data());
        std::memcpy(image + at, t.data(), std::min(t.size(), static_cast<size_t>(ws.Parms.width[c] - 1)));
      }
      for (int c = 1; c <= ws.Parms.Columns(); ++c) {
        const int row = first + static_cast<int>(i);
        // Whatever the error state before, the remembered value leaves it
        // as the reckoning does.
        const int start = std::vector<int>{kHelperOk, kHelperTooLarge, kHelperEndOfList}[(i + c) % 3];
        HelperError = start;
        DefaultFrameHooks().Clear();
        STAGED one{};
        one.known = ws.StagedCellValue(image, length, row, c, one.value);
        one.beeps = DefaultFrameHooks().BeepCount;
        const int error = HelperError;
        HelperError = start;
        DefaultFrameHooks().Clear();
        double again = 0;
        EXPECT_EQ(remembered.Value(image, length, row, c, again), one.known);
        if (one.known) {
          EXPECT_EQ(0, std::memcmp(&again, &one.value, sizeof again)) << again << " " << one.value;
        }
        EXPECT_EQ(DefaultFrameHooks().BeepCount, one.beeps);
        EXPECT_EQ(HelperError, error);
        const std::string_view cell = ws.ImageCellView(image, length, c);
        const bool needsMore = cells::IsLink(cell) || cell.find('{') != std::string_view::npos;
        EXPECT_EQ(one.known, !needsMore) << "row " << i << " column " << c << " \"" << cell << "\"";
        refused += !one.known;
        staged.push_back(one);
      }
    }
    EXPECT_GT(refused, 0);
    ASSERT_EQ(1, ws.AppendRows(images));
    ASSERT_EQ(first - 1 + static_cast<int>(rows.size()), ws.Rows);
    int wrong = 0, compared = 0;
    for (bool current : {true, false})
      for (size_t i = 0; i < rows.size(); ++i) {
        const int r = first + static_cast<int>(i);
        for (int c = 1; c <= ws.Parms.Columns(); ++c) {
          const STAGED& one = staged[i * static_cast<size_t>(ws.Parms.Columns()) + static_cast<size_t>(c - 1)];
          if (!one.known) continue;
          ws.GotoRow(current ? r : 1);
          EXPECT_EQ(Text(ws, r, c), std::string(ws.ImageCellView(images.data() + i * length, length, c)));
          ws.GotoRow(current ? r : 1);
          DefaultFrameHooks().Clear();
          const double written = ws.CellValue(r, c);
          ++compared;
          if ((std::memcmp(&written, &one.value, sizeof written) != 0 || DefaultFrameHooks().BeepCount != one.beeps) &&
              ++wrong <= 10)
            ADD_FAILURE() << (current ? "current" : "peeked") << " row " << i << " column " << c << " \""
                          << rows[i][static_cast<size_t>(c - 1)] << "\" unit \"" << rows[i][unitColumn - 1]
                          << "\": staged " << formula::Fixed(one.value, 12) << " (" << one.beeps << " beeps), written "
                          << formula::Fixed(written, 12) << " (" << DefaultFrameHooks().BeepCount << ")";
        }
      }
    EXPECT_EQ(0, wrong) << "of " << compared;
  }
}

}  // namespace
}  // namespace formulatest
