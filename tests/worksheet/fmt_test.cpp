// Section lists kept in step with their section files, the summary file,
// the estimate sheets' files and placement, and the generic worksheet.
#include "kinds_fixture.h"
#include "platform/files.h"
#include "support/datafile_reader.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/schedule.h"
#include "worksheet/sumfile.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/workup.h"

using namespace kindstest;

namespace {

// The code of section k in the lists built here.
std::string SectionCode(int k) {
  std::string code = "S";
  code += std::to_string(k);
  return code;
}

class KindsSectionsTest : public KindsTest {
 protected:
  fixture::FIXTUREPROJECT& Empty() { return builder->CreateProject("JOB", "Test job"); }
  std::string SectionFile(fixture::FIXTUREPROJECT& p, int k) { return p.ProjectFolder + "JOB.b" + std::to_string(k); }
  // A list of n sections, each section file holding its own number.
  void FiveSections(fixture::FIXTUREPROJECT& p, FMT& list) {
    ASSERT_TRUE(list.Open(RF_UPDATE));
    for (int k = 1; k <= 5; ++k) {
      if (k > 1) {
        list.GotoRow(list.Rows);
        list.ClearRecordBuffer();
        list.AddRecord();
      }
      list.SetCell(k, 1, SectionCode(k).c_str());
      WriteBytes(SectionFile(p, k - 1), "section " + std::to_string(k));
    }
    p.SectionList = &list;
  }
};

TEST_F(KindsSectionsTest, SectionTableHoldsEveryRowAndEmptiesTheRest) {
  fixture::FIXTUREPROJECT& p = Demo();
  FMT list(&p);
  ASSERT_EQ(list.Sections.size(), 500u);
  EXPECT_STREQ(list.Section(1)->Code, "A");
  EXPECT_STREQ(list.Section(2)->Name, "Substructure");
  EXPECT_STREQ(list.Section(3)->Code, "C");
  EXPECT_STREQ(list.Section(4)->Code, "");
  EXPECT_EQ(list.Section(499)->Quantity, 0);
  EXPECT_EQ(list.Section(500), nullptr);
  EXPECT_EQ(list.MaxRecords, 500);
  EXPECT_STREQ(list.Title, "Editing Section List");
  EXPECT_EQ(list.Def.Lines, 10);
  EXPECT_EQ(list.Def.Flag1, 1);
}

TEST_F(KindsSectionsTest, SummaryFileSetsTheTotalsOfItsLines) {
  fixture::FIXTUREPROJECT& p = Demo();
  FMT list(&p);
  list.Section(1)->Total = 7;
  SUMFILE missing(&p, &list);
  EXPECT_EQ(missing.Read(), 0);
  EXPECT_EQ(list.Section(1)->Total, 7);
  WriteBytes(p.ProjectFolder + "DEMO.SUM", "A,x,100.5,rest,\r\nB,y,abc,\r\nC,z,-3,\r\n");
  SUMFILE three(&p, &list);
  EXPECT_EQ(three.Read(), 1);
  EXPECT_DOUBLE_EQ(list.Section(1)->Total, 100.5);
  EXPECT_DOUBLE_EQ(list.Section(2)->Total, 0);
  EXPECT_DOUBLE_EQ(list.Section(3)->Total, -3);
  std::string many;
  for (int n = 1; n <= 501; ++n) many += "a,b," + std::to_string(n) + ",\r\n";
  WriteBytes(p.ProjectFolder + "DEMO.SUM", many);
  SUMFILE all(&p, &list);
  EXPECT_DOUBLE_EQ(list.Section(499)->Total, 499);
}

TEST_F(KindsSectionsTest, EstimateSheetsAreNamedAfterTheirSectionAndCascade) {
  fixture::FIXTUREPROJECT& p = Empty();
  EWS first(&p, 0, 1), twelfth(&p, 2, 12);
  EXPECT_EQ(std::string(first.DataFileName), p.ProjectFolder + "JOB.b0");
  EXPECT_EQ(std::string(twelfth.DataFileName), p.ProjectFolder + "JOB.b11");
  EXPECT_EQ(twelfth.Def.Section, 12);
  EXPECT_EQ(twelfth.Def.Left - first.Def.Left, 6);
  EXPECT_EQ(twelfth.Def.Top - first.Def.Top, 4);
}

TEST_F(KindsSectionsTest, LockedProjectMakesListsAndSectionsReadOnlyButNotTheAlternateList) {
  fixture::FIXTUREPROJECT& p = Empty();
  p.Locked = 1;
  FMT list(&p);
  EWS sheet(&p, 0, 1);
  ALTERNATEFMT alternate(&p);
  EXPECT_TRUE(list.ReadOnly);
  EXPECT_FALSE(list.LockAllowed);
  EXPECT_TRUE(sheet.ReadOnly);
  EXPECT_FALSE(alternate.ReadOnly);
  EXPECT_STREQ(alternate.Title, "Editing Alternate Section List");
  EXPECT_EQ(std::string(alternate.ParmsFileName), std::string(list.ParmsFileName));
}

TEST_F(KindsSectionsTest, InsertingAndDeletingSectionRowsMovesTheirFiles) {
  fixture::FIXTUREPROJECT& p = Empty();
  FMT list(&p);
  FiveSections(p, list);
  list.GotoRow(3);
  ASSERT_TRUE(list.InsertRow());
  EXPECT_FALSE(plat::Exists(SectionFile(p, 2)));
  EXPECT_EQ(ReadBytes(SectionFile(p, 3)), "section 3");
  EXPECT_EQ(ReadBytes(SectionFile(p, 5)), "section 5");
  EXPECT_EQ(Cell(list, 4, 1), "S3");

  // Deleting row 2 after confirming: its file goes, the later ones move up.
  services.Answers = {1};
  list.GotoRow(2);
  ASSERT_TRUE(list.DeleteRow());
  // Row 2 is now the new, empty section 2; S3 is row 3 again.
  EXPECT_FALSE(plat::Exists(SectionFile(p, 1)));
  EXPECT_EQ(ReadBytes(SectionFile(p, 2)), "section 3");
  EXPECT_EQ(ReadBytes(SectionFile(p, 4)), "section 5");
  EXPECT_FALSE(plat::Exists(SectionFile(p, 5)));
  // Each section's data sits under its row's number.
  for (int row = 1; row <= list.Rows; ++row) {
    std::string code = Cell(list, row, 1);
    if (code.empty()) continue;
    EXPECT_EQ(ReadBytes(SectionFile(p, row - 1)), "section " + code.substr(1)) << row;
  }
  list.Close();
}

TEST_F(KindsSectionsTest, SectionFileRenumberingRollsBackAFailedRename) {
  fixture::FIXTUREPROJECT& p = Empty();
  for (int k = 0; k < 5; ++k) WriteBytes(SectionFile(p, k), "section " + std::to_string(k + 1));
  // The rename onto section file 3 fails once, after two files have moved.
  static std::string failing;
  static int faults;
  failing = SectionFile(p, 3);
  faults = 1;
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kRename && path == failing && faults-- > 0;
  });
  services.Calls.clear();
  EXPECT_FALSE(RenumberSectionFiles(&p, 2, 5, -1));
  plat::SetFileFaultHook(nullptr);
  EXPECT_FALSE(services.Texts("error").empty());
  for (int k = 0; k < 5; ++k) EXPECT_EQ(ReadBytes(SectionFile(p, k)), "section " + std::to_string(k + 1)) << k;
  std::filesystem::remove(SectionFile(p, 2));
  // Without the obstacle the delete of row 2 goes through.
  ASSERT_TRUE(RenumberSectionFiles(&p, 2, 5, -1));
  EXPECT_EQ(ReadBytes(SectionFile(p, 0)), "section 1");
  EXPECT_FALSE(std::filesystem::exists(SectionFile(p, 1)));  // section 3 had no file
  EXPECT_EQ(ReadBytes(SectionFile(p, 2)), "section 4");
  EXPECT_EQ(ReadBytes(SectionFile(p, 3)), "section 5");
  // An insert at row 1 moves every file up one.
  ASSERT_TRUE(RenumberSectionFiles(&p, 1, 4, +1));
  EXPECT_FALSE(std::filesystem::exists(SectionFile(p, 0)));
  EXPECT_EQ(ReadBytes(SectionFile(p, 1)), "section 1");
  EXPECT_EQ(ReadBytes(SectionFile(p, 4)), "section 5");
  FMT list(&p);
  list.Section(3)->Open = 1;
  EXPECT_EQ(list.OpenSectionFrom(1), 3);
  EXPECT_EQ(list.OpenSectionFrom(4), 0);
}

TEST_F(KindsSectionsTest, RefusedDeletionKeepsListAndFiles) {
  fixture::FIXTUREPROJECT& p = Empty();
  FMT list(&p);
  FiveSections(p, list);
  services.Answers = {0};
  list.GotoRow(2);
  list.DeleteRow();
  EXPECT_EQ(list.Rows, 5);
  EXPECT_EQ(ReadBytes(SectionFile(p, 1)), "section 2");
  list.Close();
}

TEST_F(KindsSectionsTest, OpenSectionsOrAFailedRenameStopTheRowChange) {
  fixture::FIXTUREPROJECT& p = Empty();
  FMT list(&p);
  FiveSections(p, list);
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(list.Rows, 5) << what;
    for (int k = 1; k <= 5; ++k) {
      EXPECT_EQ(Cell(list, k, 1), SectionCode(k)) << what;
      EXPECT_EQ(ReadBytes(SectionFile(p, k - 1)), "section " + std::to_string(k)) << what;
    }
  };
  // Section 4 is open: a change at row 4 or before would rename its file.
  list.Section(4)->Open = 1;
  for (int row : {2, 4}) {
    services.Calls.clear();
    services.Answers = {1};
    list.GotoRow(row);
    EXPECT_FALSE(list.InsertRow());
    list.GotoRow(row);
    EXPECT_FALSE(list.DeleteRow());
    EXPECT_EQ(services.Texts("error").size(), 2u) << row;
    unchanged("open section");
  }
  // After it, nothing of section 4 moves.
  list.GotoRow(5);
  services.Answers = {1};
  ASSERT_TRUE(list.DeleteRow());  // the last row: blanked, its file gone
  EXPECT_FALSE(plat::Exists(SectionFile(p, 4)));
  list.SetCell(5, 1, "S5");
  WriteBytes(SectionFile(p, 4), "section 5");
  list.Section(4)->Open = 0;

  // A rename that fails half way puts every file back and keeps the rows.
  // (Only the first rename onto section file 2 fails, so the undo can
  // rename back onto it.)
  static std::string failing;
  static int faults;
  failing = SectionFile(p, 2);
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kRename && path == failing && faults-- > 0;
  });
  services.Calls.clear();
  services.Answers = {1};
  faults = 1;
  list.GotoRow(2);
  EXPECT_FALSE(list.DeleteRow());
  faults = 1;
  list.GotoRow(2);
  EXPECT_FALSE(list.InsertRow());
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(services.Texts("error").size(), 2u);
  unchanged("failed rename");
  EXPECT_FALSE(plat::Exists(SectionFile(p, 1) + ".tmp"));
  EXPECT_FALSE(plat::Exists(SectionFile(p, 5) + ".tmp"));
  list.Close();
}

TEST_F(KindsSectionsTest, SectionListRefusesTheFiveHundredthRow) {
  fixture::FIXTUREPROJECT& p = Empty();
  FMT list(&p);
  ASSERT_TRUE(list.Open(RF_UPDATE));
  while (list.Rows < 499) {
    list.GotoRow(list.Rows);
    list.ClearRecordBuffer();
    ASSERT_TRUE(list.AddRecord());
  }
  services.Calls.clear();
  list.GotoRow(1);
  EXPECT_FALSE(list.InsertRow());
  EXPECT_EQ(list.Rows, 499);
  list.Close();
}

TEST_F(KindsSectionsTest, FormulasReachOtherSectionsThroughTheirSheets) {
  fixture::FIXTUREPROJECT& p = Demo();
  FMT list(&p);
  ASSERT_TRUE(list.Open(RF_READ));
  list.GotoRow(1);
  EXPECT_NEAR(formula::ReadNumber(list.EvaluateFunction("@COLUMNTOTAL(EWS,2,COST)")), 17.2 * 12 + 55, 1e-9);
  EXPECT_EQ(list.EvaluateFunction("@COLUMNTOTAL(EWS,9,COST)"), "");
  list.Close();
}

TEST_F(KindsSectionsTest, GenericWorksheetFilesAndRecordLength) {
  fixture::FIXTUREPROJECT& p = Empty();
  fixture::WriteParms(p.ProjectFolder + "Schedules/JOB.SMALL", {fixture::TextColumn("A", 20), fixture::TextColumn("B", 19)});
  fixture::WriteParms(p.ProjectFolder + "JOB.SMALL", {fixture::TextColumn("A", 20), fixture::TextColumn("B", 19)});
  WORKSHEET plain(&p, "SMALL", "data", 9);
  ASSERT_TRUE(plain.Ok);
  EXPECT_EQ(plain.Kind, WSK_GENERIC);
  EXPECT_EQ(std::string(plain.DataFileName), p.ProjectFolder + "JOB.data");
  WORKSHEET scheduled(&p, "SMALL", "data", 7);
  EXPECT_EQ(std::string(scheduled.DataFileName), p.ProjectFolder + "Schedules/JOB.data");
  EXPECT_EQ(std::string(scheduled.ParmsFileName), p.ProjectFolder + "Schedules/JOB.SMALL");
  // Its own records are 60 long; the project's workups are longer.
  p.WorkupLength = 200;
  WORKSHEET raised(&p, "SMALL", "data", 9);
  EXPECT_EQ(raised.Parms.recordLength, 200);
  WORKSHEET missing(&p, "NOSUCH", "data", 9);
  EXPECT_FALSE(missing.Ok);
  EXPECT_TRUE(missing.ParmsFailed);
}

// The code list's parameters give 105-byte records; the project's workup
// records are 119 long (the rate workup's), and the list takes those.
TEST_F(KindsSectionsTest, CodeListGoldenBytesAtTheProjectsRecordLength) {
  fixture::FIXTUREPROJECT& p = Empty();
  ASSERT_EQ(p.WorkupLength, 119);
  ASSERT_EQ(p.RecordLength(), 119);
  {
    FMT list(&p);
    ASSERT_EQ(list.Parms.recordLength, 119);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    list.SetCell(1, 1, "A");
    list.SetCell(1, 2, "Preliminaries");
    list.Close();
  }
  auto pad = [](const std::string& content) { return content + std::string(117 - content.size(), ' ') + "\r\n"; };
  std::string cells = "A" + std::string(9, '\0') + "Preliminaries" + std::string(37, '\0') + std::string(99 - 60, '\0');
  const std::string expected = pad("3,3,3,1,3,1,0.0,0.0,0.0,0.0,0.0,") +
                               pad("0,1,1,1,1,1,1,0,0,1024,768,0,0,1.000000,") + pad("\"" + cells + "\",0,0,");
  EXPECT_EQ(ReadBytes(p.ProjectFolder + "JOB.CODELIST"), expected);
}

TEST_F(KindsSectionsTest, KindsRaisedToTheProjectsRecordLengthAndKindsThatKeepTheirOwn) {
  fixture::FIXTUREPROJECT& p = Empty();
  p.WorkupLength = 400;
  // The section list reads its file when it is made; this one it makes anew.
  std::filesystem::remove(p.ProjectFolder + "JOB.CODELIST");
  EWS section(&p, 0, 1);
  FMT list(&p);
  ALTERNATEFMT alternate(&p);
  RCF library(&p);
  WORKSHEET area(&p, "AREAPARMS", "Area", 13);
  SCHEDULELIST schedules(&p);
  const struct {
    const char* kind;
    WS& sheet;
    int length;
  } kCases[] = {{"EWS", section, 400},      {"FMT", list, 400},          {"ALTERNATEFMT", alternate, 400},
                {"RCF", library, 400},      {"WORKSHEET", area, 400},    {"SCHEDULELIST", schedules, 123}};
  for (const auto& c : kCases) {
    EXPECT_EQ(c.sheet.Parms.recordLength, c.length) << c.kind;
    EXPECT_EQ(c.sheet.File->GetRecordLength(), c.length) << c.kind;
  }
  // A kind longer than the project's keeps its own.
  p.WorkupLength = 110;
  EWS wide(&p, 0, 1);
  EXPECT_EQ(wide.Parms.recordLength, 166);
}

// Files written before the code list took the project's record length hold
// 105-byte records. They open at that length, take edits and rows at it, and
// a list made new is written at 119.
TEST_F(KindsSectionsTest, CodeListsOpenAtTheLengthTheirFileWasWrittenWith) {
  fixture::FIXTUREPROJECT& p = Empty();
  const std::string file = p.ProjectFolder + "JOB.CODELIST";
  std::filesystem::remove(file);
  p.WorkupLength = 0;  // as the lists were written before
  {
    FMT list(&p);
    ASSERT_EQ(list.Parms.recordLength, 105);
    ASSERT_TRUE(list.Open(RF_UPDATE));
    list.SetCell(1, 1, "A");
    list.SetCell(1, 2, "Preliminaries");
    list.Close();
  }
  ASSERT_EQ(ReadBytes(file).size(), 3u * 105);
  p.WorkupLength = 119;
  for (int pass = 0; pass < 2; ++pass) {
    FMT list(&p);
    EXPECT_EQ(list.Section(1)->Code, std::string("A"));
    ASSERT_TRUE(list.Open(RF_UPDATE));
    EXPECT_EQ(list.Parms.recordLength, 105);
    EXPECT_EQ(Cell(list, 1, 2), "Preliminaries");
    list.GotoRow(list.Rows);
    list.ClearRecordBuffer();
    ASSERT_TRUE(list.AddRecord());
    list.SetCell(list.Rows, 1, pass ? "C" : "B");
    list.Close();
    EXPECT_EQ(list.Parms.recordLength, 105);
  }
  EXPECT_TRUE(services.Texts("error").empty());
  EXPECT_EQ(ReadBytes(file).size(), 5u * 105);
  testsupport::DfReport report = testsupport::CheckDataFile(file);
  EXPECT_TRUE(report.Ok()) << report.Text();
  EXPECT_EQ(report.recordLength, 105);
  {
    FMT list(&p);
    ASSERT_TRUE(list.Open(RF_READ));
    ASSERT_EQ(list.Rows, 3);
    EXPECT_EQ(Cell(list, 2, 1), "B");
    EXPECT_EQ(Cell(list, 3, 1), "C");
    list.Close();
  }
  // The file replaced by a new one is written at the computed length by the
  // same object.
  FMT list(&p);
  ASSERT_TRUE(list.Open(RF_READ));
  list.Close();
  std::filesystem::remove(file);
  ASSERT_TRUE(list.Open(RF_UPDATE));
  EXPECT_EQ(list.Parms.recordLength, 119);
  list.Close();
  EXPECT_EQ(ReadBytes(file).size(), 3u * 119);
}

}  // namespace
