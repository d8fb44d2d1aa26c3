// The quantity push on the demonstration project's library: a composite
// line becomes its build-up's resources in reverse order, each with the
// line's quantity times its own; an unknown composite stays as it is.
#include <gtest/gtest.h>

#include "kinds_fixture.h"
#include "worksheet/clip_internal.h"
#include "worksheet/rcf.h"

using namespace kindstest;

namespace {

class ClipPushTest : public KindsTest {
 protected:
  // A new sheet of rate columns in the project's folder, open for update.
  void OpenPushSheet(fixture::FIXTUREPROJECT& p, WS& s) {
    const std::string parms = p.ProjectFolder + "PUSH.PARMS";
    ASSERT_TRUE(fixture::WriteParms(parms, fixture::RateColumns()));
    s.Define(&p, 1, (p.ProjectFolder + "PUSH").c_str(), parms.c_str(), "Push");
    ASSERT_EQ(1, s.Init());
    s.FindStandardColumns();
    ASSERT_EQ(1, s.Open(RF_UPDATE));
  }
};

TEST_F(ClipPushTest, CompositeLineBecomesItsBuildUp) {
  fixture::FIXTUREPROJECT& p = Demo();
  WS s;
  ASSERT_NO_FATAL_FAILURE(OpenPushSheet(p, s));
  s.SetCell(1, s.RC, "MORTAR");
  s.SetCell(1, s.CC, "+");
  s.SetCell(1, s.QTY, "2");
  s.ClearRecordBuffer();
  s.AddRecord();
  s.SetCell(2, s.RC, "NOSUCH");
  s.SetCell(2, s.CC, "+");
  s.SetCell(2, s.QTY, "1");
  s.GotoRow(1);
  ASSERT_EQ(1, s.PushQuantityToCalc());
  ASSERT_EQ(4, s.Rows);
  EXPECT_EQ("", Cell(s, 1, s.RC));
  EXPECT_EQ("", Cell(s, 1, s.CC));
  EXPECT_EQ("MA20", Cell(s, 2, s.RC));
  EXPECT_EQ(0u, Cell(s, 2, s.QTY).find("2.0*(3"));
  EXPECT_EQ("LA10", Cell(s, 3, s.RC));
  EXPECT_EQ(0u, Cell(s, 3, s.QTY).find("2.0*(2"));
  // Texts too long for the column are written shorter, never cut into a
  // broken expression.
  EXPECT_DOUBLE_EQ(6.0, s.CellValue(2, s.QTY)) << Cell(s, 2, s.QTY);
  EXPECT_DOUBLE_EQ(4.0, s.CellValue(3, s.QTY)) << Cell(s, 3, s.QTY);
  EXPECT_EQ("NOSUCH", Cell(s, 4, s.RC));
  s.GotoRow(4);
  EXPECT_EQ(0, s.PushQuantityToCalc());
  // Every composite of the sheet: the unknown one stays and the walk ends.
  EXPECT_EQ(0, s.PushAllQuantities());
  EXPECT_EQ(4, s.Rows);
  s.Close();
}

TEST_F(ClipPushTest, OptimisedLibraryStillFindsItsResourcesAndBuildUps) {
  fixture::FIXTUREPROJECT& p = Demo();
  RCF library(&p);
  ASSERT_EQ(1, library.Open(RF_UPDATE));
  library.GotoRow(1);
  const std::string first = Cell(library, 1, library.RC);
  ASSERT_EQ(1, library.DeleteRow());
  const int rows = library.Rows;
  library.Close();
  ASSERT_EQ(1, library.Optimize());
  EXPECT_EQ(0, library.Lookup(first.c_str()).Row);
  const RESOURCERECORD& mortar = library.Lookup("MORTAR");
  ASSERT_GT(mortar.Row, 0);
  ASSERT_EQ(1, library.Open(RF_READ));
  EXPECT_EQ(rows, library.Rows);
  EXPECT_EQ("MORTAR", Cell(library, mortar.Row, library.RC));
  library.Close();
  // The composite's build-up came through with it.
  WS s;
  ASSERT_NO_FATAL_FAILURE(OpenPushSheet(p, s));
  s.SetCell(1, s.RC, "MORTAR");
  s.SetCell(1, s.CC, "+");
  s.SetCell(1, s.QTY, "1");
  s.GotoRow(1);
  ASSERT_EQ(1, s.PushQuantityToCalc());
  EXPECT_EQ("MA20", Cell(s, 2, s.RC));
  EXPECT_EQ("LA10", Cell(s, 3, s.RC));
  s.Close();
}

}  // namespace
