// Rows: walking, inserting, appending and deleting with their links checked
// by the independent reader, the record limits, the filter, the swap, the
// section files, and the damaged files that are refused or end the program.
#include <algorithm>
#include <fstream>
#include <string_view>

#include "platform/files.h"

#include "store_fixture.h"
#include "worksheet/cell_text.h"

using namespace storetest;

namespace {

const std::vector<COLSPEC> kCols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
const int kL = 61;

std::string LinkText(int previous, int next) {
  std::string t = std::to_string(previous) + "," + std::to_string(next) + ",";
  return t + std::string(15 - t.size(), ' ');
}

}  // namespace

class StoreRowsTest : public StoreTest {
 protected:
  // A sheet with rows named r1..rn in column 1.
  std::unique_ptr<WS> Sheet(const std::string& name, int rows) {
    auto ws = MakeSheet(name, kCols);
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 1, "r1");
    for (int i = 2; i <= rows; i++) {
      ws->ClearRecordBuffer();
      std::string text = "r";
      text += std::to_string(i);
      std::snprintf(ws->CellPtr(1), 30, "%s", text.c_str());
      EXPECT_EQ(1, ws->AddRecord());
    }
    return ws;
  }
  std::vector<std::string> Names(const std::string& name) { return ColumnByReader(name, 1, 30); }
};

TEST_F(StoreRowsTest, InsertDeleteAndAppendKeepTheLinks) {
  auto ws = Sheet("rows", 4);
  ASSERT_EQ(1, ws->GotoRow(1));
  ASSERT_EQ(1, ws->InsertRow());
  EXPECT_EQ(ws->Head, ws->CurrentRecord);
  EXPECT_EQ(0, ws->PrevLink);
  ws->SetCell(1, 1, "new1");
  ASSERT_EQ(1, ws->GotoRow(3));
  ASSERT_EQ(1, ws->InsertRow());
  ws->SetCell(3, 1, "new3");
  EXPECT_EQ(6, ws->Rows);
  ws->Flush();
  EXPECT_EQ((std::vector<std::string>{"new1", "r1", "new3", "r2", "r3", "r4"}), Names("rows"));
  EXPECT_TRUE(Check("rows").Ok()) << Check("rows").Text();

  // Deleting row 2 leaves a dead record with its cells.
  ASSERT_EQ(1, ws->GotoRow(2));
  int dead = ws->CurrentRecord;
  ASSERT_EQ(1, ws->DeleteRow());
  EXPECT_EQ(5, ws->Rows);
  EXPECT_EQ(2, ws->CurrentRow);
  EXPECT_EQ("new3", Cell(*ws, 1));
  // Deleting row 1 moves the head.
  ASSERT_EQ(1, ws->GotoRow(1));
  ASSERT_EQ(1, ws->DeleteRow());
  EXPECT_EQ("new3", Cell(*ws, 1));
  EXPECT_EQ(ws->Head, ws->CurrentRecord);
  // Deleting the last row blanks it and keeps the count.
  ASSERT_EQ(1, ws->LastRow());
  ASSERT_EQ(1, ws->DeleteRow());
  EXPECT_EQ(4, ws->Rows);
  ws->Flush();
  EXPECT_EQ((std::vector<std::string>{"new3", "r2", "r3", ""}), Names("rows"));
  testsupport::DataFileReader reader;
  ASSERT_TRUE(reader.Load(dir + "rows"));
  long previous = 0, next = 0;
  ASSERT_TRUE(reader.Links(dead, kL, previous, next));
  EXPECT_EQ(-1, previous);
  EXPECT_EQ(-1, next);
  EXPECT_EQ("r1", testsupport::DfCell(reader.Record(dead).substr(1), 1, 30));
  EXPECT_TRUE(reader.Check().Ok()) << reader.Check().Text();
  ws->Close();
  EXPECT_TRUE(Check("rows").Ok()) << Check("rows").Text();
}

TEST_F(StoreRowsTest, WalksBothWaysAndGotoStaysPutOutOfRange) {
  auto ws = Sheet("walk", 6);
  std::vector<std::string> forward, backward;
  ASSERT_EQ(1, ws->FirstRow());
  do forward.push_back(Cell(*ws, 1));
  while (ws->NextRow());
  EXPECT_EQ(6, ws->CurrentRow);
  do backward.push_back(Cell(*ws, 1));
  while (ws->PrevRow());
  EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3", "r4", "r5", "r6"}), forward);
  EXPECT_EQ((std::vector<std::string>{"r6", "r5", "r4", "r3", "r2", "r1"}), backward);
  ASSERT_EQ(1, ws->GotoRow(4));
  EXPECT_EQ(0, ws->GotoRow(0));
  EXPECT_EQ(0, ws->GotoRow(7));
  EXPECT_EQ(4, ws->CurrentRow);
  EXPECT_EQ("r4", Cell(*ws, 1));
  ASSERT_EQ(1, ws->GotoRow(2));
  EXPECT_EQ("r2", Cell(*ws, 1));
  ASSERT_EQ(1, ws->GotoRow(5));
  EXPECT_EQ("r5", Cell(*ws, 1));
}

TEST_F(StoreRowsTest, PeekCellReadsAnyRowWithoutMoving) {
  auto ws = Sheet("peek", 6);
  ASSERT_EQ(1, ws->GotoRow(4));
  // The current row's edit is seen before it is written.
  std::snprintf(ws->CellPtr(1), 30, "%s", "edited");
  ws->Modified = 1;
  const int record = ws->CurrentRecord;
  struct CASE {
    int row, column;
    const char* text;
  } cases[] = {{1, 1, "r1"}, {3, 1, "r3"}, {5, 1, "r5"}, {6, 1, "r6"}, {2, 1, "r2"},
               {4, 1, "edited"}, {0, 1, ""}, {7, 1, ""}, {2, 0, ""}, {2, 3, ""}};
  for (const CASE& c : cases) {
    EXPECT_EQ(c.text, ws->PeekCell(c.row, c.column)) << c.row << "," << c.column;
    EXPECT_EQ(4, ws->CurrentRow);
    EXPECT_EQ(record, ws->CurrentRecord);
    EXPECT_EQ(1, ws->Modified);
  }
  // A filter hides rows from walks, not from the reader.
  ws->SetFilter("r5", 1, 1);
  EXPECT_EQ("r2", ws->PeekCell(2, 1));
  ws->ClearFilter();
  // A fresh sheet finds rows it has never visited by their links.
  ws->Close();
  ASSERT_EQ(1, ws->Open(RF_READ));
  EXPECT_EQ("r3", ws->PeekCell(3, 1));
  EXPECT_EQ("r5", ws->PeekCell(5, 1));
  EXPECT_EQ("edited", ws->PeekCell(4, 1));
}

TEST_F(StoreRowsTest, CurrentRowSurvivesReopening) {
  auto ws = Sheet("again", 5);
  ASSERT_EQ(1, ws->GotoRow(4));
  ws->Close();
  ASSERT_EQ(1, ws->Open(RF_READ));
  EXPECT_EQ(4, ws->CurrentRow);
  EXPECT_EQ("r4", Cell(*ws, 1));
  ws->Close();
  services.Control = 1;  // Control held: back to row 1 at the top
  ASSERT_EQ(1, ws->Open(RF_READ));
  EXPECT_EQ(1, ws->CurrentRow);
  EXPECT_EQ(1, ws->TopRow);
  EXPECT_EQ("r1", Cell(*ws, 1));
}

TEST_F(StoreRowsTest, FilterHidesRowsFromWalks) {
  auto ws = Sheet("filter", 5);
  ws->SetCell(2, 1, "apple");
  ws->SetCell(4, 1, "ample");
  ws->SetFilter("a?ple", 1, 1);
  EXPECT_EQ(1, ws->FilterActive);
  ASSERT_EQ(1, ws->FirstRow());
  EXPECT_EQ(2, ws->CurrentRow);
  ASSERT_EQ(1, ws->NextRow());
  EXPECT_EQ(4, ws->CurrentRow);
  EXPECT_EQ(0, ws->NextRow());
  ws->ClearFilter();
  EXPECT_EQ(0, ws->FilterActive);
  ASSERT_EQ(1, ws->FirstRow());
  EXPECT_EQ(1, ws->CurrentRow);

  // A match far into a wide cell counts as well.
  auto wide = MakeSheet("widefilter", {{"NOTE", 1200}});
  ASSERT_EQ(1, wide->Open(RF_UPDATE));
  for (int i = 0; i < 2; i++) {
    wide->ClearRecordBuffer();
    ASSERT_EQ(1, wide->AddRecord());
  }
  wide->SetCell(2, 1, (std::string(1000, 'x') + "needle").c_str());
  wide->SetFilter("needle", 1, 1);
  ASSERT_EQ(1, wide->FirstRow());
  EXPECT_EQ(2, wide->CurrentRow);
  EXPECT_EQ(0, wide->NextRow());
  wide->Close();
}

TEST_F(StoreRowsTest, RecordLimits) {
  ResetNearMaxWarning();
  auto ws = Sheet("limits", 1);
  ws->MaxRecords = 300;  // the limits are 250 (refuse) and 100 (warn)
  while (ws->Highest < 249) {
    ws->ClearRecordBuffer();
    ASSERT_EQ(1, ws->AddRecord());
  }
  auto informs = services.Texts("inform");
  ASSERT_EQ(1u, informs.size());
  EXPECT_EQ("You are near the Maximum Number of records,Optimize NOW", informs[0]);
  ws->ClearRecordBuffer();
  ASSERT_EQ(1, ws->AddRecord());  // at 249 the row is still added
  EXPECT_EQ(250, ws->Highest);
  services.Calls.clear();
  EXPECT_EQ(0, ws->InsertRow());
  ws->ClearRecordBuffer();
  EXPECT_EQ(0, ws->AddRecord());
  EXPECT_EQ(250, ws->Highest);
  informs = services.Texts("inform");
  ASSERT_EQ(2u, informs.size());
  EXPECT_EQ("Maximum Number of records Reached,Optimize then continue", informs[0]);
  ws->Close();
  services.Calls.clear();
  ws->MaxRecords = 299;  // 250 is above 249
  ASSERT_EQ(1, ws->Open(RF_READ));
  EXPECT_EQ(std::vector<std::string>{"Maximum Number of records Reached,Optimize then continue"},
            services.Texts("inform"));
  ws->Close();
  EXPECT_TRUE(Check("limits").Ok()) << Check("limits").Text();
}

TEST_F(StoreRowsTest, CodeListRowLimit) {
  auto ws = Sheet("codes", 3);
  ws->Kind = WSK_CODELIST;
  ws->MaxRecords = 5;  // rows above 3 refuse
  ASSERT_EQ(1, ws->InsertRow());
  EXPECT_EQ(4, ws->Rows);
  EXPECT_EQ(0, ws->InsertRow());
  EXPECT_EQ(4, ws->Rows);
}

TEST_F(StoreRowsTest, AppendAfterASizeMismatchGoesToTheTrueEnd) {
  auto ws = Sheet("mismatch", 3);
  ws->Flush();
  // Someone else's record sits after the highest one the header knows.
  std::string stray = "\"" + std::string(kL - 20, 'x') + "\"," + LinkText(-1, -1) + "\r\n";
  {
    std::ofstream out(dir + "mismatch", std::ios::binary | std::ios::app);
    out << stray;
  }
  ws->ClearRecordBuffer();
  std::snprintf(ws->CellPtr(1), 30, "after");
  ASSERT_EQ(1, ws->AddRecord());
  EXPECT_EQ(std::vector<std::string>{"Last record setting error"}, services.Texts("error"));
  EXPECT_EQ(7, ws->CurrentRecord);
  EXPECT_EQ(7, ws->Highest);
  ws->Close();
  std::string bytes = ReadFile(dir + "mismatch");
  EXPECT_EQ(stray, bytes.substr(5 * kL, kL));  // not overwritten
  EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3", "after"}), Names("mismatch"));
  EXPECT_TRUE(Check("mismatch").Ok()) << Check("mismatch").Text();
}

TEST_F(StoreRowsTest, AppendOntoAnExistingRecordIsRefused) {
  auto ws = Sheet("onto", 3);
  ws->Close();
  // The tail (record 5) claims a next record.
  Patch(dir + "onto", 4 * kL + kL - 17, LinkText(4, 3));
  std::string before = ReadFile(dir + "onto");
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->ClearRecordBuffer();
  EXPECT_EQ(0, ws->AddRecord());
  EXPECT_EQ(std::vector<std::string>{"Attempt to ADD record,to an EXISTING Record,Call 'QMXI'"},
            services.Texts("error"));
  EXPECT_EQ(3, ws->Rows);
  ws->Close();
  EXPECT_EQ(before.substr(2 * kL), ReadFile(dir + "onto").substr(2 * kL));
}

TEST_F(StoreRowsTest, ChainEndingEarlyShortensTheRowCount) {
  auto ws = Sheet("short", 5);
  ws->Close();
  Patch(dir + "short", 3 * kL + kL - 17, LinkText(3, 0));  // row 2 ends the chain
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ASSERT_EQ(1, ws->FirstRow());
  EXPECT_EQ(1, ws->NextRow());
  EXPECT_EQ(std::vector<std::string>{"Data error,Resetting number of records"}, services.Texts("error"));
  EXPECT_EQ(2, ws->Rows);
  EXPECT_EQ(0, ws->NextRow());
  ws->Close();
}

TEST_F(StoreRowsTest, CorruptWalkEndsTheProgramAfterClosingTheOthers) {
  auto ws = Sheet("broken", 5);
  ws->Close();
  Patch(dir + "broken", 3 * kL + kL - 17, LinkText(3, 0));
  Patch(dir + "broken", 0, "3,7,7,5,3,1,");  // the header still says 5 rows
  std::string damaged = ReadFile(dir + "broken");

  auto other = Sheet("other", 2);  // another sheet with unsaved header changes
  other->ClearRecordBuffer();
  ASSERT_EQ(1, other->AddRecord());
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  services.Calls.clear();
  EXPECT_EQ(0, ws->GotoRow(3));  // the walk from row 1 meets the early end
  EXPECT_EQ(std::vector<std::string>{"Data corruption in this Worksheet,Try re-opening it while holding,down the "
                                     "CONTROL key"},
            services.Texts("error"));
  EXPECT_EQ(1, services.Ended);
  EXPECT_EQ(-1, services.EndCode);
  EXPECT_EQ(0, other->OpenCount);
  EXPECT_TRUE(OpenSheets().empty());
  // The other sheet was closed cleanly: its header counts three rows.
  EXPECT_TRUE(Check("other").Ok()) << Check("other").Text();
  EXPECT_EQ(3u, Names("other").size());
  // The damaged file is as it was, and the sheet does nothing more.
  EXPECT_EQ(damaged, ReadFile(dir + "broken"));
  EXPECT_EQ(0, ws->InsertRow());
  ws->SetCell(1, 1, "x");
  EXPECT_EQ(0, ws->Open(RF_UPDATE));
  ws->Close();
  EXPECT_EQ(damaged, ReadFile(dir + "broken"));
}

TEST_F(StoreRowsTest, SwapExchangesCellsAndKeepsLinks) {
  auto ws = Sheet("swap", 3);
  ASSERT_EQ(1, ws->GotoRow(1));
  int a = ws->CurrentRecord;
  ASSERT_EQ(1, ws->GotoRow(3));
  int b = ws->CurrentRecord;
  ASSERT_EQ(1, ws->SwapRecords(a, b));
  ASSERT_EQ(1, ws->GotoRow(1));
  EXPECT_EQ("r3", Cell(*ws, 1));
  ws->Close();
  EXPECT_EQ((std::vector<std::string>{"r3", "r2", "r1"}), Names("swap"));
  EXPECT_TRUE(Check("swap").Ok());
}

class StoreSectionTest : public StoreRowsTest {
 protected:
  void Files(int n) {
    for (int i = 0; i < n; i++) WriteFile(File(i), "section " + std::to_string(i + 1));
  }
  std::string File(int n) { return dir + "JOB.b" + std::to_string(n); }
  std::string Content(int n) { return std::filesystem::exists(File(n)) ? ReadFile(File(n)) : "-"; }
};

TEST_F(StoreSectionTest, DeleteRenumbersTheFilesAfterAsking) {
  auto ws = Sheet("sections", 5);
  project.sectionList = ws.get();
  Files(5);
  ASSERT_EQ(1, ws->GotoRow(3));
  services.Answers = {0};
  EXPECT_EQ(0, ws->DeleteRow());
  EXPECT_EQ(5, ws->Rows);
  EXPECT_EQ("section 3", Content(2));
  services.Answers = {1};
  ASSERT_EQ(1, ws->DeleteRow());
  EXPECT_EQ(std::vector<std::string>(2, "This Section Exists,DELETE ALL ITS DATA ??"), services.Texts("confirm"));
  EXPECT_EQ("section 1", Content(0));
  EXPECT_EQ("section 2", Content(1));
  EXPECT_EQ("section 4", Content(2));
  EXPECT_EQ("section 5", Content(3));
  EXPECT_EQ("-", Content(4));
}

TEST_F(StoreSectionTest, InsertRenumbersTheFiles) {
  auto ws = Sheet("sections", 5);
  project.sectionList = ws.get();
  Files(5);
  WriteFile(File(5), "stale");
  ASSERT_EQ(1, ws->GotoRow(2));
  ASSERT_EQ(1, ws->InsertRow());
  EXPECT_EQ("section 1", Content(0));
  EXPECT_EQ("-", Content(1));
  EXPECT_EQ("section 2", Content(2));
  EXPECT_EQ("section 3", Content(3));
  EXPECT_EQ("section 4", Content(4));
  EXPECT_EQ("section 5", Content(5));
}

TEST_F(StoreSectionTest, AFailedStepStopsWithAMessage) {
  auto ws = Sheet("sections", 5);
  project.sectionList = ws.get();
  Files(5);
  std::filesystem::create_directories(File(5) + "/x");  // cannot be deleted as a file
  ASSERT_EQ(1, ws->GotoRow(2));
  EXPECT_EQ(0, ws->InsertRow());
  EXPECT_EQ(5, ws->Rows);
  ASSERT_EQ(1u, services.Texts("error").size());
  for (int i = 0; i < 5; i++) EXPECT_EQ("section " + std::to_string(i + 1), Content(i));
  ws->Close();
  EXPECT_TRUE(Check("sections").Ok());
}

TEST_F(StoreRowsTest, FatalReadsAndWritesShowTheirMessages) {
  auto ws = Sheet("fatal", 3);
  ws->Close();
  services.Calls.clear();
  EXPECT_EQ(0, ws->ReadRecord());
  EXPECT_EQ(std::vector<std::string>{"Attempt to Read UnOpen File,fatal"}, services.Texts("error"));
  EXPECT_EQ(0, services.Ended);

  std::string before = ReadFile(dir + "fatal");
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  services.Calls.clear();
  ws->CurrentRecord = 0;
  ws->LoadedRecord = 0;
  EXPECT_EQ(0, ws->ReadRecord());
  EXPECT_EQ(std::vector<std::string>{"Data access failure : CurrentRecord = 0,fatal"}, services.Texts("error"));
  EXPECT_EQ(1, services.Ended);
  EXPECT_EQ(before, ReadFile(dir + "fatal"));

  auto again = MakeSheet("fatal2", kCols);
  ASSERT_EQ(1, again->Open(RF_UPDATE));
  again->Highest = 2;  // the buffer's record now lies beyond the highest
  services.Calls.clear();
  again->SetCell(1, 1, "x");
  EXPECT_EQ(std::vector<std::string>{"A data corruption has occurred,before/after 'Writing Record',Terminating the "
                                     "Program"},
            services.Texts("error"));
  EXPECT_EQ(2, services.Ended);
  EXPECT_EQ(std::string(30, '\0'), ReadFile(dir + "fatal2").substr(2 * kL + 1, 30));
}

namespace {
std::string gFailTarget;
// Fails the first rename onto the target, then lets the undo through.
bool FailRenameTo(plat::FileOp op, std::string_view path) {
  if (op != plat::FileOp::kRename || path != gFailTarget) return false;
  gFailTarget.clear();
  return true;
}
}  // namespace

TEST_F(StoreSectionTest, ARenameThatFailsHalfwayPutsEverythingBack) {
  auto ws = Sheet("sections", 5);
  project.sectionList = ws.get();
  Files(5);
  WriteFile(File(5), "stale");
  gFailTarget = File(3);  // the third rename of an insertion at row 2
  plat::SetFileFaultHook(FailRenameTo);
  ASSERT_EQ(1, ws->GotoRow(2));
  EXPECT_EQ(0, ws->InsertRow());
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(5, ws->Rows);
  ASSERT_EQ(1u, services.Texts("error").size());
  EXPECT_NE(std::string::npos, services.Texts("error")[0].find("cannot be renamed"));
  for (int i = 0; i < 5; i++) EXPECT_EQ("section " + std::to_string(i + 1), Content(i));
  EXPECT_EQ("stale", Content(5));
  // Deleting with a failing rename keeps the section's data too.
  gFailTarget = File(3);
  plat::SetFileFaultHook(FailRenameTo);
  ASSERT_EQ(1, ws->GotoRow(3));
  services.Answers = {1};
  EXPECT_EQ(0, ws->DeleteRow());
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(5, ws->Rows);
  for (int i = 0; i < 5; i++) EXPECT_EQ("section " + std::to_string(i + 1), Content(i));
  ws->Close();
  EXPECT_TRUE(Check("sections").Ok());
}

// A row read from the mapping is viewed there: what a reader sees of each
// cell is what the copy a writer takes holds, over records of every awkward
// kind (cells filled to their last byte, bytes after a NUL, high bytes, line
// ends, commas, a one-character column), walked both ways and jumped to.
TEST_F(StoreRowsTest, AViewedRowReadsAsItsCopy) {
  const std::vector<COLSPEC> cols = {{"A", 1}, {"B", 6}, {"C", 40, 1}, {"D", 3}};
  const int length = RecordLengthOf(cols);
  const int cellBytes = length - 20;
  std::vector<std::string> images = {
      std::string(static_cast<size_t>(cellBytes), '\0'),
      std::string(static_cast<size_t>(cellBytes), 'x'),
      std::string("\xff\xfe\x80\r\n,,\0tail\0\0z\"quoted\"\x01\x7f", 24),
      std::string("q\0hidden", 8),
  };
  unsigned seed = 7;
  for (int i = 0; i < 12; ++i) {
    std::string image;
    for (int b = 0; b < cellBytes; ++b) {
      seed = seed * 1103515245u + 12345u;
      image += static_cast<char>((seed >> 16) % 4 == 0 ? 0 : (seed >> 8) & 0xff);
    }
    images.push_back(image);
  }
  {
    auto ws = MakeSheet("views", cols);
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    for (size_t i = 0; i < images.size(); ++i) {
      std::vector<char>& buffer = ws->Buffer();
      std::fill(buffer.begin(), buffer.end(), 0);
      std::copy(images[i].begin(), images[i].begin() + std::min<long>(cellBytes, images[i].size()), buffer.begin());
      if (i == 0) {
        ws->Modified = 1;
        ws->WriteRecord();
      } else {
        ASSERT_EQ(1, ws->AddRecord()) << i << " "
                                      << (services.Calls.empty() ? std::string() : services.Calls.back().text);
      }
    }
    ws->Close();
  }
  const std::string file = ReadFile(dir + "views");
  auto ws = MakeSheet("views", cols);
  ASSERT_EQ(1, ws->Open(RF_READ));
  auto compare = [&](const char* how) {
    SCOPED_TRACE(std::string(how) + " row " + std::to_string(ws->CurrentRow));
    ASSERT_EQ(ws->CurrentRecord, ws->ViewedRecord);  // read in place, not copied
    std::vector<std::string> seen;
    for (int c = 0; c <= 5; ++c) {
      seen.push_back(std::string(ws->CurrentCellView(c)));
      EXPECT_EQ(seen.back(), cells::Text(*ws, c));
    }
    ASSERT_EQ(ws->CurrentRecord, ws->ViewedRecord);
    // The copy: what a writer's CellPtr holds.
    for (int c = 0; c <= 5; ++c) {
      const std::string copy = c >= 1 && c <= 4 ? Cell(*ws, c) : std::string();
      EXPECT_EQ(copy, seen[static_cast<size_t>(c)]) << "column " << c;
    }
    EXPECT_EQ(0, ws->ViewedRecord);
    const std::vector<char>& buffer = ws->Buffer();
    const size_t at = static_cast<size_t>(ws->CurrentRecord - 1) * static_cast<size_t>(length) + 1;
    EXPECT_EQ(file.substr(at, static_cast<size_t>(cellBytes)),
              std::string(buffer.data(), static_cast<size_t>(cellBytes)));
    EXPECT_TRUE(std::all_of(buffer.begin() + cellBytes, buffer.end(), [](char b) { return b == 0; }));
  };
  ASSERT_EQ(1, ws->FirstRow());
  do {
    compare("forward");
    // The copy is reread as a view after a move away and back.
    ws->LoadRow(ws->CurrentRecord, ws->CurrentRow);
  } while (ws->NextRow());
  EXPECT_EQ(static_cast<int>(images.size()), ws->CurrentRow);
  ASSERT_EQ(1, ws->LastRow());
  while (ws->PrevRow()) compare("backward");
  for (int row : {9, 3, 14, 2, 16, 7}) {
    ASSERT_EQ(1, ws->GotoRow(row));
    compare("jump");
  }
}

// A caller that writes gets its own copy, and what the copy is taken from
// is the row as it was read: by a write through CellPtr, a swap of the
// viewed record, the close, and after the mapping moved with the file's
// growth.
TEST_F(StoreRowsTest, AViewGivesWayToTheCopyWhereverTheRowMayChange) {
  auto ws = Sheet("copies", 4);
  ws->SetCell(2, 2, "12.5");
  ws->Close();
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ASSERT_EQ(1, ws->GotoRow(2));
  ASSERT_EQ(ws->CurrentRecord, ws->ViewedRecord);
  const std::string_view qty = ws->CurrentCellView(2);
  std::snprintf(ws->CellPtr(1), 30, "%s", "changed");
  EXPECT_EQ(0, ws->ViewedRecord);
  EXPECT_EQ("changed", ws->CurrentCellView(1));
  EXPECT_EQ("12.5", ws->CurrentCellView(2));
  EXPECT_EQ("12.5", qty);
  // Not in the file until the row is written.
  EXPECT_EQ((std::vector<std::string>{"r1", "r2", "r3", "r4"}), Names("copies"));
  ws->Modified = 1;
  ASSERT_EQ(1, ws->NextRow());
  EXPECT_EQ((std::vector<std::string>{"r1", "changed", "r3", "r4"}), Names("copies"));

  // A swap under the viewed row: the loaded row keeps the cells it was read
  // with, as a copy would have, until it is read again.
  ASSERT_EQ(1, ws->GotoRow(1));
  const int a = ws->CurrentRecord;
  ASSERT_EQ(1, ws->GotoRow(4));
  const int b = ws->CurrentRecord;
  ASSERT_EQ(b, ws->ViewedRecord);
  ASSERT_EQ(1, ws->SwapRecords(a, b));
  EXPECT_EQ("r4", cells::Text(*ws, 1));
  ASSERT_EQ(1, ws->LoadRow(b, 4));
  EXPECT_EQ("r1", cells::Text(*ws, 1));

  // The last row shown stays readable after the close.
  ASSERT_EQ(1, ws->GotoRow(3));
  ASSERT_EQ(ws->CurrentRecord, ws->ViewedRecord);
  ws->Close();
  EXPECT_EQ(0, ws->ViewedRecord);
  EXPECT_EQ("r3", cells::Text(*ws, 1));

  // A reader's view follows its mapping when the file grows under it.
  auto writer = Sheet("growing", 2);
  writer->Flush();
  auto reader = MakeSheet("growing", kCols);
  ASSERT_EQ(1, reader->Open(RF_READ));
  ASSERT_EQ(1, reader->GotoRow(2));
  ASSERT_EQ(reader->CurrentRecord, reader->ViewedRecord);
  writer->MaxRecords = 50000;
  for (int i = 0; i < 20000; ++i) {
    writer->ClearRecordBuffer();
    std::snprintf(writer->CellPtr(1), 30, "grown %d", i);
    ASSERT_EQ(1, writer->AddRecord());
  }
  writer->Flush();
  { WS::HEADERHOLD look(*reader, true); }  // takes the file's new end
  EXPECT_EQ("r2", reader->CurrentCellView(1));
  EXPECT_EQ("r2", cells::Text(*reader, 1));
  reader->Close();
  writer->Close();

  // A change of the record length copies the viewed row at the length it
  // was read with: the bytes past its cells stay empty.
  auto longer = MakeSheet("copies", kCols);
  ASSERT_EQ(1, longer->Open(RF_READ));
  ASSERT_EQ(1, longer->GotoRow(3));
  ASSERT_EQ(longer->CurrentRecord, longer->ViewedRecord);
  project.workupLength = kL + 20;
  longer->UseProjectRecordLength();
  EXPECT_EQ(0, longer->ViewedRecord);
  EXPECT_EQ("r3", cells::Text(*longer, 1));
  const std::vector<char>& bytes = longer->Buffer();
  EXPECT_TRUE(std::all_of(bytes.begin() + (kL - 20), bytes.end(), [](char b) { return b == 0; }));
  project.workupLength = 0;
  longer->Close();
}
