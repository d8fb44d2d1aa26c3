// What keeps a link's refresh from being spared: formulas and cells that
// read beyond the chain's own bytes, and every read of the refresh.
#include "worksheet/refresh_reads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "worksheet/parms.h"

namespace {

TEST(RefreshReads, FormulasThatReadBeyondTheirRowAreNeverSpared) {
  struct CASE {
    const char* formula;
    int columns;
    bool sparable;
  };
  const CASE cases[] = {
      {"", 4, true},           {"BxC", 4, true},     {"(A+B)/2-D*3.5", 4, true},
      {"D", 4, true},          {"E", 4, false},   // past the sheet's last column
      {"Z", 26, true},         {"a", 40, false},  // the letters past Z
      {"{-1,B}", 4, false},                       // another row's cell
      {"B+{C}", 4, false},                        // a reference
      {"@SUM(A,B)", 4, false},                    // a function
      {"?A>0", 4, false},                         // a condition
      {"A[1:2]", 4, false},                       // a substring
      {"^KEY", 4, false},                         // a directive
      {"B^2", 4, false},       {"A;note", 4, false}, {"~A", 4, false},
      {"A,B", 4, false},       {"\\A", 4, false},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(c.sparable, refresh::FormulaReadsOnlyItsRow(c.formula, c.columns)) << '"' << c.formula << '"';

  // A sheet is kept only on the master's record length, with every formula
  // reading its own row.
  PARMS master, sheet;
  master.count = sheet.count = 4;
  master.recordLength = sheet.recordLength = 60;
  std::strcpy(sheet.formula[3], "AxB");
  EXPECT_TRUE(refresh::FormulasSparable(sheet, master));
  std::strcpy(sheet.formula[2], "{-1,C}");
  EXPECT_FALSE(refresh::FormulasSparable(sheet, master));
  sheet.formula[2][0] = 0;
  sheet.recordLength = 80;
  EXPECT_FALSE(refresh::FormulasSparable(sheet, master));
}

TEST(RefreshReads, CellsThatReadBeyondTheChainAreNeverSpared) {
  struct CASE {
    const char* cell;
    bool sparable;
  };
  const CASE cases[] = {
      {"", true},         {"12.5", true},    {"Foundations", true}, {"-3", true},     {"`12", false},
      {"`sDOORS", false}, {"`lDATA", false}, {"{C}", false},        {"2+{Q}", false}, {"@OMIT()", false},
      {"ab[1:2]", false}, {"~x", false},     {"total {", false},
  };
  for (const CASE& c : cases) EXPECT_EQ(c.sparable, refresh::CellSparable(c.cell)) << '"' << c.cell << '"';
}

// Each thing a refresh reads tells two refreshes apart.
TEST(RefreshReads, EveryReadTellsRefreshesApart) {
  refresh::REFRESHREADS base;
  base.columns = 3;
  int there = 0;
  const std::vector<std::function<void(refresh::REFRESHREADS&)>> changes = {
      [&](auto& r) { r.services = &there; },
      [&](auto& r) { r.hooks = &there; },
      [&](auto& r) { r.formulas = &there; },
      [](auto& r) { r.project = reinterpret_cast<const WSPROJECT*>(&r); },
      [](auto& r) { r.masterParms = reinterpret_cast<const PARMS*>(&r); },
      [](auto& r) { ++r.parmsNumber; },
      [](auto& r) { r.projectReadOnly = 1; },
      [](auto& r) { ++r.highest; },
      [](auto& r) { ++r.slot; },
      [](auto& r) { r.streamMode = 1; },
      [](auto& r) { r.headersHeld = 1; },
      [](auto& r) { r.helperError = 2; },
      [](auto& r) { ++r.columns; },
      [](auto& r) { ++r.knownSize; },
      [](auto& r) { r.decimals[1] = 2; },
      [](auto& r) { r.decimals[3] = 4; },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    refresh::REFRESHREADS changed = base;
    EXPECT_TRUE(changed == base);
    changes[i](changed);
    EXPECT_FALSE(changed == base) << "change " << i;
  }
}

}  // namespace
