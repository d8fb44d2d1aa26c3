// The row sorter: each key kind with its tie rules, records that keep their
// numbers and links, and a stopped sort that leaves the file as it was.
#include "kinds_fixture.h"
#include "support/datafile_reader.h"
#include "worksheet/worksheet_generic.h"

using namespace kindstest;

namespace {

// Sorting is checked on a small sheet where TAG and N both hold a row's first position, so the
// order after a sort tells where each row came from, even among equal keys.
class KindsSortTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    project = &builder->CreateProject("JOB", "Sorting");
    fixture::WriteParms(project->ProjectFolder + "JOB.SORTPARMS",
                        {fixture::TextColumn("KEY", 10), fixture::TextColumn("TAG", 10),
                         fixture::NumberColumn("N", 10, '2', 1)});
  }
  // A sheet whose rows hold the keys, tagged with their first position.
  std::unique_ptr<WORKSHEET> Sheet(const std::vector<std::string>& keys) {
    // The sheet is returned open, and closing it is left to the caller. Its data file has a fixed
    // name, so a test that builds several sheets must delete the file in between.
    auto sheet = std::make_unique<WORKSHEET>(project, "SORTPARMS", "sort", 9);
    EXPECT_TRUE(sheet->Open(RF_UPDATE));
    for (size_t i = 0; i < keys.size(); ++i) {
      // The new sheet already has one row, which takes the first key. Later keys each add a row
      // after the last one, from a cleared record buffer.
      if (i) {
        sheet->GotoRow(sheet->Rows);
        sheet->ClearRecordBuffer();
        sheet->AddRecord();
      }
      int r = sheet->Rows;
      sheet->SetCell(r, 1, keys[i].c_str());
      sheet->SetCell(r, 2, std::to_string(i + 1).c_str());
      sheet->SetCell(r, 3, std::to_string(i + 1).c_str());
    }
    return sheet;
  }
  static std::vector<std::string> Column(WS& s, int c) {
    std::vector<std::string> out;
    for (int r = 1; r <= s.Rows; ++r) out.push_back(Cell(s, r, c));
    return out;
  }
  fixture::FIXTUREPROJECT* project = nullptr;
};

using V = std::vector<std::string>;

TEST_F(KindsSortTest, EachKeyKindOrdersTheBlock) {
  // Key 0 compares texts, 1 compares numbers, and adding 10 turns the order round. So 2, 10, 1
  // becomes 1, 2, 10 under key 1 and 10, 2, 1 under key 11, but stays put under key 10, because as
  // text "2" comes after "10".
  struct CASE {
    V keys;
    int key;
    V keysAfter;
    V tagsAfter;
  } cases[] = {
      {{"B", "A", "C"}, 0, {"A", "B", "C"}, {"2", "1", "3"}},
      {{"2", "10", "1"}, 11, {"10", "2", "1"}, {"2", "1", "3"}},
      {{"2", "10", "1"}, 10, {"2", "10", "1"}, {"1", "2", "3"}},
      {{"2", "10", "1"}, 1, {"1", "2", "10"}, {"3", "1", "2"}},
      // "none" descending reverses the block.
      {{"x", "y", "z", "w"}, 12, {"w", "z", "y", "x"}, {"4", "3", "2", "1"}},
      // Equal texts keep their order.
      {{"B", "A", "B", "A"}, 0, {"A", "A", "B", "B"}, {"2", "4", "1", "3"}},
      {{"only"}, 0, {"only"}, {"1"}},
  };
  for (const CASE& c : cases) {
    auto sheet = Sheet(c.keys);
    sheet->GotoRow(1);
    ASSERT_TRUE(sheet->Sort(1, 1, sheet->Rows, c.key)) << c.key;
    EXPECT_EQ(Column(*sheet, 1), c.keysAfter) << c.key;
    EXPECT_EQ(Column(*sheet, 2), c.tagsAfter) << c.key;
    sheet->Close();
    // The next case opens the same file name and would otherwise find this case's rows.
    sheet->DeleteDataFile();
  }
  EXPECT_EQ(services.Texts("status").back(), "3:100.00% Complete");
}

TEST_F(KindsSortTest, RecordsKeepTheirLinksAndTotalsTheirSums) {
  auto sheet = Sheet({"d", "b", "a", "c", "e"});
  std::vector<int> records;
  for (int r = 1; r <= sheet->Rows; ++r) {
    sheet->GotoRow(r);
    records.push_back(sheet->CurrentRecord);
  }
  sheet->GotoRow(4);
  // Sorts by column 1 over rows 2 to 4 only: b, a, c becomes a, b, c, while d and e outside the
  // block stay.
  ASSERT_TRUE(sheet->Sort(1, 2, 4, 0));
  EXPECT_EQ(Column(*sheet, 1), (V{"d", "a", "b", "c", "e"}));
  for (int r = 1; r <= sheet->Rows; ++r) {
    sheet->GotoRow(r);
    // Each row position still has its old record number, so the sort moves the contents between
    // records and leaves the chain's order alone.
    EXPECT_EQ(sheet->CurrentRecord, records[r - 1]);
  }
  // 1+2+3+4+5, which no reordering may change.
  EXPECT_DOUBLE_EQ(sheet->ColumnTotal(3), 15.0);
  // The current row keeps its number; it shows what was sorted there.
  sheet->GotoRow(4);
  EXPECT_EQ(sheet->CurrentRow, 4);
  std::string name = sheet->DataFileName;
  sheet->Close();
  testsupport::DataFileReader reader;
  ASSERT_TRUE(reader.Load(name));
  EXPECT_EQ(reader.Rows().size(), 5u);
}

TEST_F(KindsSortTest, AStoppedSortUndoesItsExchanges) {
  auto sheet = Sheet({"e", "d", "c", "b", "a"});
  // Buffered rows and the header are written out before the bytes are taken, so that the later
  // comparison starts from a complete file.
  sheet->Flush();
  sheet->WriteHeader();
  std::string name = sheet->DataFileName;
  sheet->Close();
  std::string before = ReadBytes(name);
  // The stop request comes after two exchanges were made.
  struct STOPLATER : RECORDINGSERVICES {
    int calls = 0;
    // The first three calls let the sort go on; the fourth and later ones ask it to stop.
    int AbortRequested() override { return ++calls > 3; }
  } stopping;
  SetWsServices(&stopping);
  ASSERT_TRUE(sheet->Open(RF_UPDATE));
  EXPECT_FALSE(sheet->Sort(1, 1, 5, 0));
  EXPECT_EQ(stopping.Texts("status").back(), "3:Restoring Original");
  EXPECT_EQ(Column(*sheet, 1), (V{"e", "d", "c", "b", "a"}));
  sheet->Close();
  // The stopping object is local to this test, so the fixture's services must be back in place
  // before it goes out of scope.
  SetWsServices(&services);
  // The restored file must match byte for byte, which also covers whatever closing the sheet
  // wrote.
  EXPECT_EQ(ReadBytes(name), before);
}

}  // namespace
