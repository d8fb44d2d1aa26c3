// The data file as stored: a new master file and a new workup chain byte for
// byte, the view record's repair, nested opening and closing, and the links
// and records that are refused rather than followed; two processes on one
// file, of which only the first may write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store_fixture.h"
#include "support/decimal_comma_locale.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/datafile.h"

using namespace storetest;

namespace {

std::string Pad(const std::string& content, int length) {
  return content + std::string(length - 2 - content.size(), ' ') + "\r\n";
}

std::string EmptyDataRecord(int cellLength, int slotLength, const std::string& links) {
  return Pad("\"" + std::string(cellLength - 20, '\0') + "\"," + links, slotLength);
}

const std::vector<COLSPEC> kTwo = {{"NAME", 10}, {"QTY", 5, 1, 1}};

}  // namespace

class StoreDataFileTest : public StoreTest {};

TEST_F(StoreDataFileTest, NewMasterFileGoldenBytes) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  const int l = RecordLengthOf(cols);  // 61
  auto ws = MakeSheet("golden", cols);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ASSERT_EQ(1, ws->Close());
  std::string expected = Pad("3,3,3,1,3,1,0.0,0.0,", l) + Pad("0,1,1,1,1,1,1,0,0,1024,768,0,0,1.000000,", l) +
                         EmptyDataRecord(l, l, "0,0,");
  EXPECT_EQ(expected, ReadFile(dir + "golden"));
}

TEST_F(StoreDataFileTest, RecordTooShortForItsHeaderIsRefused) {
  // 36-byte records cannot hold the view record: the file is not created
  // rather than written across record boundaries.
  auto ws = MakeSheet("tiny", kTwo);
  services.Calls.clear();
  EXPECT_EQ(0, ws->Open(RF_UPDATE));
  EXPECT_FALSE(std::filesystem::exists(dir + "tiny"));
  ASSERT_EQ(1u, services.Texts("error").size());
  EXPECT_NE(std::string::npos, services.Texts("error")[0].find("does not fit"));
}

TEST_F(StoreDataFileTest, NewChainAfterRecord57GoldenBytes) {
  const std::vector<COLSPEC> cols = {{"DESCRIPTION", 30}, {"COST", 10, 3, 1, 2}};
  const int lm = RecordLengthOf(cols);  // 61
  auto master = MakeSheet("chained", cols);
  ASSERT_EQ(1, master->Open(RF_UPDATE));
  while (master->Highest < 57) {
    master->ClearRecordBuffer();
    ASSERT_EQ(1, master->AddRecord());
  }
  ASSERT_EQ(57, master->Highest);
  std::string before = ReadFile(dir + "chained");

  // The chain has narrower records than its master.
  const std::vector<COLSPEC> chainCols = {{"DESCRIPTION", 20}, {"COST", 10, 3, 1}};
  const int lc = RecordLengthOf(chainCols);  // 51
  WS chain;
  WriteFile(dir + "chain.PARMS", ParmsBytes(chainCols));
  chain.Define(&project, WSK_RATE, "", (dir + "chain.PARMS").c_str(), "");
  ASSERT_EQ(1, chain.Init());
  chain.AttachToParent(master.get(), 0, 5, 2);
  ASSERT_EQ(1, chain.Open(RF_UPDATE));
  EXPECT_EQ(58, chain.HeaderRecord);
  EXPECT_EQ(60, master->Highest);
  master->SetCell(5, 2, ("`" + std::to_string(chain.HeaderRecord)).c_str());
  ASSERT_EQ(1, chain.Close());
  ASSERT_EQ(1, master->Close());

  std::string after = ReadFile(dir + "chained");
  ASSERT_EQ(static_cast<size_t>(60 * lm), after.size());
  std::string chainBytes = after.substr(57 * lm);
  std::string expected = Pad("60,60,60,1,60,1,0.0,0.0,", lm) + Pad("0,1,1,1,1,1,1,0,0,1024,768,0,0,1.000000,", lm) +
                         EmptyDataRecord(lc, lm, "0,0,");
  EXPECT_EQ(expected, chainBytes);
  // The master's header now names 60 as the highest record.
  EXPECT_EQ(0, after.compare(0, 9, "3,60,57,5"));
  testsupport::DataFileReader reader;
  ASSERT_TRUE(reader.Load(dir + "chained"));
  auto rows = reader.Rows(1);
  ASSERT_EQ(55u, rows.size());
  EXPECT_EQ("`58", testsupport::DfCell(rows[4], 31, 10));
  EXPECT_TRUE(reader.Check({{58, lc}}).Ok()) << reader.Check({{58, lc}}).Text();
}

TEST_F(StoreDataFileTest, ChainLinksAreCheckedBeforeTheyAreFollowed) {
  const std::vector<COLSPEC> cols = {{"DESCRIPTION", 30}, {"COST", 10, 3, 1, 2}};
  auto master = MakeSheet("links", cols);
  ASSERT_EQ(1, master->Open(RF_UPDATE));
  for (int i = 0; i < 3; i++) {
    master->ClearRecordBuffer();
    master->AddRecord();
  }
  master->Flush();
  std::string before = ReadFile(dir + "links");
  // 1 and 2: the master's own header and view; 3: a data record; 6: past
  // the end; -4: nonsense.
  for (int h : {1, 2, 3, 4, 6, 1000, -4}) {
    WS chain;
    chain.Define(&project, WSK_RATE, "", (dir + "links.PARMS").c_str(), "");
    ASSERT_EQ(1, chain.Init());
    chain.AttachToParent(master.get(), h, 1, 2);
    services.Calls.clear();
    EXPECT_EQ(0, chain.Open(RF_UPDATE)) << h;
    EXPECT_EQ(1u, services.Texts("error").size()) << h;
  }
  ASSERT_EQ(1, master->Close());
  // Nothing was written for any of them beyond the master's own header.
  EXPECT_EQ(before.substr(122), ReadFile(dir + "links").substr(122));
  EXPECT_TRUE(Check("links").Ok());
}

TEST_F(StoreDataFileTest, ChainWiderThanItsMasterIsRefused) {
  const std::vector<COLSPEC> cols = {{"DESCRIPTION", 30}, {"COST", 10, 3, 1, 2}};
  auto master = MakeSheet("narrow", cols);
  ASSERT_EQ(1, master->Open(RF_UPDATE));
  WriteFile(dir + "wide.PARMS", ParmsBytes({{"DESCRIPTION", 50}, {"COST", 10}}));
  WS chain;
  chain.Define(&project, WSK_RATE, "", (dir + "wide.PARMS").c_str(), "");
  ASSERT_EQ(1, chain.Init());
  chain.AttachToParent(master.get(), 0, 1, 2);
  services.Calls.clear();
  EXPECT_EQ(0, chain.Open(RF_UPDATE));
  EXPECT_EQ(1u, services.Texts("error").size());
  EXPECT_EQ(3, master->Highest);
  master->Close();
  EXPECT_TRUE(Check("narrow").Ok());
}

TEST_F(StoreDataFileTest, ViewRecordIsRepairedWhenRead) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  const int l = RecordLengthOf(cols);
  std::string file = Pad("3,3,3,1,3,1,0.0,0.0,", l) + Pad("0,0,2,7,5,4,9,1,2,3,4,8,1,0.000000,", l) +
                     EmptyDataRecord(l, l, "0,0,");
  auto ws = MakeSheet("view", cols);
  WriteFile(dir + "view", file);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  EXPECT_EQ(1, ws->TopRow);
  EXPECT_EQ(1, ws->LastShownRow);
  EXPECT_EQ(1, ws->FirstColumn);
  EXPECT_EQ(1, ws->CurrentColumn);
  EXPECT_EQ(1.0, ws->Factor);
  EXPECT_EQ(0, ws->DisplayFlag);
  ws->Close();
  // Carried values come back unchanged.
  EXPECT_EQ(Pad("0,1,1,1,1,4,9,1,2,3,4,8,1,1.000000,", l), ReadFile(dir + "view").substr(l, l));
}

TEST_F(StoreDataFileTest, OpensNestAndOnlyTheLastCloseWrites) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  auto ws = MakeSheet("nest", cols);
  ASSERT_EQ(1, ws->Open(RF_READ));  // creates the file, opens it for reading
  EXPECT_EQ(0, ws->Open(RF_UPDATE));
  EXPECT_EQ(1, ws->OpenCount);
  ws->Close();
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ASSERT_EQ(1, ws->Open(RF_READ));
  EXPECT_EQ(2, ws->OpenCount);
  ws->SetCell(1, 2, "12");
  std::string header = ReadFile(dir + "nest").substr(0, 20);
  ws->Close();
  EXPECT_EQ(header, ReadFile(dir + "nest").substr(0, 20));  // still open: header unchanged
  ws->Close();
  EXPECT_EQ(0, ReadFile(dir + "nest").compare(0, 20, "3,3,3,1,3,1,0.0,12.0"));
  EXPECT_EQ(0, ws->OpenCount);
}

TEST_F(StoreDataFileTest, MissingParameterFileFailsInitWithItsMessage) {
  WS ws;
  ws.Define(&project, 1, (dir + "data").c_str(), (dir + "none.PARMS").c_str(), "");
  EXPECT_EQ(0, ws.Init());
  EXPECT_EQ(1, ws.ParmsFailed);
  ASSERT_EQ(1u, services.Texts("error").size());
  EXPECT_EQ("Cannot get Data File Parameters from,'" + dir +
                "none.PARMS',It is recommended you QUIT",
            services.Texts("error")[0]);
  EXPECT_EQ(0, ws.CreateDataFile());
  EXPECT_EQ(0, ws.Open(RF_UPDATE));
  EXPECT_FALSE(std::filesystem::exists(dir + "data"));
}

TEST_F(StoreDataFileTest, KindNamesAndMessages) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}};
  auto ws = MakeSheet("kinds", cols);
  char buffer[100];
  struct {
    int kind;
    const char* text;
  } table[] = {{2, "Section 'Section 0'"}, {3, "Quantity Workup Sheet"}, {4, "Rate Workup Sheet"},
               {5, "Resource Code Library"}, {6, "Section Code List"}, {8, "Subcontract Code List"},
               {1, "Unknown File Type"}};
  for (auto& row : table) {
    ws->Kind = static_cast<int16_t>(row.kind);
    EXPECT_STREQ(row.text, ws->KindName(buffer, sizeof buffer));
  }
  ws->ShowFileInUse();
  ws->ShowUnavailable();
  auto errors = services.Texts("error");
  ASSERT_EQ(2u, errors.size());
  EXPECT_EQ("Cannot continue - File in use,'" + dir + "kinds'", errors[0]);
  EXPECT_EQ("This File is Unavailable for access:,'kinds'", errors[1]);
  EXPECT_EQ(1, ws->CanOpen(2));  // missing: it would be created
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->Close();
  EXPECT_EQ(1, ws->CanOpen(2));
  EXPECT_EQ(3 * 51, ws->DataFileSize());
  EXPECT_EQ(1, ws->RemoveDataFileIfClosed());
}

TEST_F(StoreDataFileTest, UniqueScheduleNameIsNeverAnExistingOne) {
  std::filesystem::create_directories(dir + "SCHEDULES");
  auto ws = MakeSheet("u", {{"NAME", 30}});
  services.Ticks = 123456;
  WriteFile(dir + "SCHEDULES/3456.b0", "x");
  WriteFile(dir + "SCHEDULES/3457.b0", "x");
  std::string name = ws->MakeUniqueDataFileName();
  EXPECT_EQ(dir + "SCHEDULES/3458", name);
}

TEST_F(StoreDataFileTest, ChainWrittenBeforeAColumnWasAddedStillOpens) {
  const std::vector<COLSPEC> cols = {{"DESCRIPTION", 40}, {"COST", 10, 3, 1, 2}};
  auto master = MakeSheet("grown", cols);
  ASSERT_EQ(1, master->Open(RF_UPDATE));
  WriteFile(dir + "two.PARMS", ParmsBytes({{"DESCRIPTION", 20}, {"COST", 10, 3, 1}}));
  WS chain;
  chain.Define(&project, WSK_RATE, "", (dir + "two.PARMS").c_str(), "");
  ASSERT_EQ(1, chain.Init());
  chain.AttachToParent(master.get(), 0, 1, 2);
  ASSERT_EQ(1, chain.Open(RF_UPDATE));
  chain.SetCell(1, 2, "5");
  const int h = chain.HeaderRecord;
  chain.Close();
  // The rate sheets gained a column since, carved out of the description
  // so that the records keep their length.
  WriteFile(dir + "three.PARMS", ParmsBytes({{"DESCRIPTION", 15}, {"COST", 10, 3, 1}, {"NOTE", 5, 0, 1}}));
  WS wider;
  wider.Define(&project, WSK_RATE, "", (dir + "three.PARMS").c_str(), "");
  ASSERT_EQ(1, wider.Init());
  wider.AttachToParent(master.get(), h, 1, 2);
  ASSERT_EQ(1, wider.Open(RF_UPDATE)) << (services.Texts("error").empty() ? "" : services.Texts("error")[0]);
  EXPECT_DOUBLE_EQ(5, wider.Totals[2]);
  EXPECT_DOUBLE_EQ(0, wider.Totals[3]);
  wider.Close();
  master->Close();
  EXPECT_TRUE(Check("grown", {{h, RecordLengthOf({{"A", 20}, {"B", 10}})}}).Ok());
}

TEST_F(StoreDataFileTest, AUserLocaleChangesNoStoredByte) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  auto build = [&](const std::string& name) {
    auto ws = MakeSheet(name, cols);
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 2, "12.25");
    ws->Factor = 2.5;
    ws->Close();
    return ReadFile(dir + name);
  };
  std::string plain = build("plain");
  testsupport::DecimalCommaLocale comma;
  if (!comma.Name()) GTEST_SKIP() << "no locale with a decimal comma";
  std::string local = build("local");
  auto ws = MakeSheet("local", cols);
  ASSERT_EQ(1, ws->Open(RF_READ));
  double total = ws->Totals[2], factor = ws->Factor;
  ws->Close();
  comma.Restore();
  EXPECT_EQ(plain, local);
  EXPECT_EQ(0, plain.compare(0, 22, "3,3,3,1,3,1,0.0,12.25,"));
  EXPECT_DOUBLE_EQ(12.25, total);
  EXPECT_DOUBLE_EQ(2.5, factor);
}

TEST_F(StoreDataFileTest, TheReaderFollowsLinkCellsToTheirChains) {
  const std::vector<COLSPEC> cols = {{"DESCRIPTION", 30}, {"COST", 10, 3, 1, 2}};
  const int lm = RecordLengthOf(cols);
  auto master = MakeSheet("found", cols);
  ASSERT_EQ(1, master->Open(RF_UPDATE));
  WriteFile(dir + "narrow.PARMS", ParmsBytes({{"DESCRIPTION", 12}, {"COST", 10, 3, 1}}));
  WS chain;
  chain.Define(&project, WSK_RATE, "", (dir + "narrow.PARMS").c_str(), "");
  ASSERT_EQ(1, chain.Init());
  chain.AttachToParent(master.get(), 0, 1, 2);
  ASSERT_EQ(1, chain.Open(RF_UPDATE));
  const int h = chain.HeaderRecord;
  chain.Close();
  master->SetCell(1, 2, ("`" + std::to_string(h)).c_str());
  master->Close();
  testsupport::DataFileReader reader;
  ASSERT_TRUE(reader.Load(dir + "found"));
  EXPECT_EQ(std::vector<long>{h}, reader.LinkedHeaders(1, lm));
  EXPECT_EQ(RecordLengthOf({{"A", 12}, {"B", 10}}), reader.ChainRecordLength(h));
  EXPECT_TRUE(reader.Check().Ok()) << reader.Check().Text();
  // A chain row with a wrong previous link is found without being named.
  std::string bytes = ReadFile(dir + "found");
  const int lc = RecordLengthOf({{"A", 12}, {"B", 10}});
  bytes.replace(static_cast<size_t>(h + 1) * lm + lc - 17, 4, "9,0,");
  WriteFile(dir + "found", bytes);
  ASSERT_TRUE(reader.Load(dir + "found"));
  EXPECT_FALSE(reader.Check().Ok());
}

// A file's record length is where its first record ends, when that record
// reads as a header and the next, as long, as a view record.
TEST(DataFileLengthTest, TheFileShowsItsRecordLength) {
  auto file = [](int length, const std::string& header) {
    return Pad(header, length) + Pad("0,1,1,1,1,1,1,0,0,1024,768,0,0,1.000000,", length) +
           EmptyDataRecord(length, length, "0,0,");
  };
  const std::string sound = file(105, "3,3,3,1,3,1,0.0,");
  const struct {
    const char* what;
    std::string bytes;
    int least;
    int length;
  } kCases[] = {
      {"sound", sound, 90, 105},
      {"as long as the parameters", sound, 105, 105},
      {"shorter than the parameters", sound, 106, 0},
      {"first record quoted", "\"" + sound.substr(1), 90, 0},
      {"no line end", std::string(300, ' '), 90, 0},
      {"second record of another length", Pad("3,3,3,1,3,1,0.0,", 105) + Pad("0,1,1,1,1,1,1,0,0,1,1,0,0,1.0,", 90) +
                                              std::string(120, ' '), 90, 0},
      {"second record no view", Pad("3,3,3,1,3,1,0.0,", 105) + Pad("\"x\",0,0,", 105), 90, 0},
      {"cut after the first record", sound.substr(0, 150), 90, 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(datafile::DetectRecordLength(c.bytes.data(), static_cast<int>(c.bytes.size()), c.least), c.length)
        << c.what;
}

// A file of 61-byte records opened by a sheet whose record length is now 80
// (its project's): every read, write and new row keeps to the file's length,
// and the independent reader finds it sound.
TEST_F(StoreDataFileTest, AFileAtAnotherSoundLengthOpensAtItsOwn) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  {
    auto ws = MakeSheet("old", cols);
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 1, "first");
    ws->SetCell(1, 2, "4");
    ws->Close();
  }
  auto ws = MakeSheet("old", cols);
  ws->Parms.recordLength = 80;  // as the project raises it
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  EXPECT_EQ(61, ws->Parms.recordLength);
  EXPECT_EQ("first", Cell(*ws, 1));
  EXPECT_DOUBLE_EQ(4, ws->ColumnTotal(2));
  ws->ClearRecordBuffer();
  ASSERT_EQ(1, ws->AddRecord());
  ws->SetCell(2, 1, "second");
  ws->SetCell(2, 2, "5");
  ws->Close();
  EXPECT_TRUE(services.Texts("error").empty());
  EXPECT_EQ(4u * 61, ReadFile(dir + "old").size());
  testsupport::DfReport report = Check("old");
  EXPECT_TRUE(report.Ok()) << report.Text();
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), ColumnByReader("old", 1, 30));
  // The check and repair read it at its own length too.
  EXPECT_EQ(61, ws->DataFileRecordLength());
  EXPECT_EQ(1, ws->CheckIntegrity());
}

// A damaged file is not taken for one of another length: its first record
// ending early (below the parameters' length) leaves the computed length.
TEST_F(StoreDataFileTest, ADamagedFirstRecordIsNotAnotherLength) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  auto ws = MakeSheet("cut", cols);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->Close();
  std::string bytes = ReadFile(dir + "cut");
  bytes.replace(20, 2, "\r\n");
  WriteFile(dir + "cut", bytes);
  EXPECT_EQ(61, ws->DataFileRecordLength());
  ws->Open(RF_READ);
  EXPECT_EQ(61, ws->Parms.recordLength);
  ws->Close();
}

// Whatever writes a cell, the double quote is stored as "'": the file's cell
// area then always ends at its closing quote.
TEST_F(StoreDataFileTest, DoubleQuotesNeverReachACell) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"NOTE", 20}};
  auto ws = MakeSheet("quotes", cols);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  auto fill = [&](int column, const char* text) {
    std::memcpy(ws->CellPtr(column), text, std::strlen(text) + 1);
  };
  const struct {
    const char* path;
    std::function<void(int row)> write;
  } kPaths[] = {
      {"SetCell", [&](int r) { ws->SetCell(r, 1, "say \"hi\""); }},
      {"EnterCellText", [&](int r) { ws->GotoRow(r); ws->CurrentColumn = 1; ws->EnterCellText("say \"hi\""); }},
      {"SetCellText", [&](int r) { ws->SetCellText("say \"hi\"", r, 1); }},
      {"a filled buffer appended", [&](int) {
         ws->GotoRow(ws->Rows);
         ws->ClearRecordBuffer();
         fill(1, "say \"hi\"");
         ws->AddRecord();
       }},
      {"a buffer written", [&](int r) {
         ws->GotoRow(r);
         fill(1, "say \"hi\"");
         ws->Modified = 1;
         ws->WriteRecord();
       }},
  };
  int row = 0;
  for (const auto& p : kPaths) {
    ++row;
    if (row > ws->Rows) {
      ws->GotoRow(ws->Rows);
      ws->ClearRecordBuffer();
      if (std::string(p.path) != "a filled buffer appended") ws->AddRecord();
    }
    p.write(row);
    ws->GotoRow(row);
    EXPECT_EQ("say 'hi'", Cell(*ws, 1)) << p.path;
  }
  ws->Close();
  const std::vector<std::string> stored = ColumnByReader("quotes", 1, 30);
  ASSERT_EQ(5u, stored.size());
  for (const std::string& text : stored) EXPECT_EQ("say 'hi'", text);
  EXPECT_TRUE(Check("quotes").Ok()) << Check("quotes").Text();
}

const std::vector<COLSPEC> kShared = {{"NAME", 30}, {"QTY", 10, 1, 1}};

TEST_F(StoreDataFileTest, ASecondProcessCannotOpenTheFileForUpdate) {
  auto ws = MakeSheet("shared", kShared);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->SetCell(1, 1, "first");
  ws->Close();
  int ready[2], go[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(go));
  pid_t writer = fork();
  if (writer == 0) {
    // The first writer: opens for update, waits, then appends 50 rows.
    auto mine = MakeSheet("shared", kShared);
    char c = mine->Open(RF_UPDATE) ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(go[0], &c, 1);
    int ok = 1;
    for (int i = 0; i < 50; i++) {
      mine->ClearRecordBuffer();
      std::snprintf(mine->CellPtr(1), 10, "w%d", i);
      ok = mine->AddRecord() && ok;
    }
    mine->Close();
    _exit(ok ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  ASSERT_EQ('y', c);
  auto second = MakeSheet("shared", kShared);
  EXPECT_EQ(0, second->Open(RF_UPDATE));
  EXPECT_EQ(0, second->CanOpen(2));
  EXPECT_EQ(1, second->CanOpen(1));
  ASSERT_EQ(1, second->Open(RF_READ));  // readers are not blocked
  EXPECT_EQ(1, second->Rows);
  second->Close();
  ASSERT_EQ(1, write(go[1], "g", 1));
  int status = 0;
  waitpid(writer, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]), close(ready[1]), close(go[0]), close(go[1]);
  // Nothing the first writer wrote is lost, and the file is free again.
  ASSERT_EQ(1, second->Open(RF_UPDATE));
  EXPECT_EQ(51, second->Rows);
  second->GotoRow(51);
  EXPECT_EQ("w49", Cell(*second, 1));
  second->Close();
  EXPECT_TRUE(Check("shared").Ok()) << Check("shared").Text();
}

// A sheet whose open is refused says why once: a damaged file is reported
// as damaged, with its name, and never also as a file in use; a file that
// another writer holds is the one reported in use.
TEST_F(StoreDataFileTest, ARefusedOpenIsReportedForWhatItIs) {
  struct CASE {
    std::string name;
    std::function<pid_t()> hold;  // what keeps the file from opening; a child to end, or 0
    std::string error;            // the start of the one error shown
  };
  // The write lock is per process: another writer is a child holding the
  // file open for update until it is killed.
  auto HeldByAChild = [this]() -> pid_t {
    int ready[2];
    EXPECT_EQ(0, pipe(ready));
    pid_t child = fork();
    if (child == 0) {
      auto mine = MakeSheet("refused", kShared);
      char c = mine->Open(RF_UPDATE) ? 'y' : 'n';
      (void)!write(ready[1], &c, 1);
      for (;;) pause();
    }
    char c = 0;
    EXPECT_EQ(1, read(ready[0], &c, 1));
    EXPECT_EQ('y', c);
    close(ready[0]), close(ready[1]);
    return child;
  };
  const std::vector<CASE> cases = {
      {"damaged header",
       [&] {
         std::string bytes = ReadFile(dir + "refused");
         bytes.replace(0, 6, "x,y,z,");
         WriteFile(dir + "refused", bytes);
         return pid_t(0);
       },
       "The header of this sheet is damaged,'"},
      {"held by another writer", [&] { return HeldByAChild(); }, "Cannot continue - File in use,'"},
  };
  for (const CASE& c : cases) {
    {
      auto ws = MakeSheet("refused", kShared);
      ASSERT_EQ(1, ws->Open(RF_UPDATE));
      ws->SetCell(1, 1, "kept");
      ws->Close();
    }
    const pid_t holder = c.hold();
    auto ws = MakeSheet("refused", kShared);
    services.Calls.clear();
    ws->OpenWindow(nullptr, 0, 1);
    const std::vector<std::string> errors = services.Texts("error");
    ASSERT_EQ(1u, errors.size()) << c.name << ": " << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(0u, errors[0].find(c.error)) << c.name << ": " << errors[0];
    EXPECT_NE(std::string::npos, errors[0].find("refused")) << c.name << ": the file is named";
    EXPECT_EQ(0, ws->OpenCount) << c.name;
    if (holder) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    std::filesystem::remove(dir + "refused");
  }
}

// A total stored as "OVF" is the sum of its rows to the sheet; a close that
// changed nothing writes the same bytes, and the first edit stores the sum.
TEST_F(StoreDataFileTest, AnOverflowedTotalIsRecomputedAndKeptUntilEdited) {
  const std::vector<COLSPEC> cols = {{"NAME", 10}, {"QTY", 12, 1, 1}};
  auto ws = MakeSheet("ovf", cols);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->SetCell(1, 2, "4");
  ws->ClearRecordBuffer();
  ws->AddRecord();
  ws->SetCell(2, 2, "5");
  ws->Close();
  std::string bytes = ReadFile(dir + "ovf");
  const size_t at = bytes.find("9.0,");
  ASSERT_LT(at, static_cast<size_t>(RecordLengthOf(cols)));
  bytes.replace(at, 4, "OVF,");
  WriteFile(dir + "ovf", bytes);

  for (uint8_t mode : {RF_UPDATE, RF_READ}) {
    ASSERT_EQ(1, ws->Open(mode));
    EXPECT_DOUBLE_EQ(9, ws->ColumnTotal(2));
    ws->GotoRow(2);
    ws->Close();
    EXPECT_EQ(bytes, ReadFile(dir + "ovf"));
  }
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  ws->SetCell(2, 2, "7");
  EXPECT_DOUBLE_EQ(11, ws->ColumnTotal(2));
  ws->Close();
  testsupport::DataFileReader reader;
  ASSERT_TRUE(reader.Load(dir + "ovf"));
  testsupport::DfHeader header;
  ASSERT_TRUE(reader.ParseHeader(1, header));
  EXPECT_EQ((std::vector<std::string>{"0.0", "11.0"}), header.totals);
}

// The header of a sheet whose records are short grows with its rows until
// it would no longer fit: the row after that is refused, and the file's
// header still counts every row it holds. The quick room check (counts that
// gain no digit) refuses the same row as the whole count, to the byte.
TEST_F(StoreDataFileTest, AHeaderThatWouldOutgrowItsRecordRefusesTheRow) {
  const std::vector<COLSPEC> cols = {{"NAME", 10}, {"QTY", 12, 1, 1}};
  std::string bytes[2];
  for (const bool quick : {true, false}) {
    const WS::QUICKPATHSCOPE paths(quick);
    const std::string name = quick ? "full" : "fullslow";
    auto ws = MakeSheet(name, cols);
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    int added = 0;
    for (int i = 0; i < 40; ++i) {
      ws->GotoRow(ws->Rows);
      ws->ClearRecordBuffer();
      if (!ws->AddRecord()) break;
      ++added;
      ws->SetCell(ws->Rows, 1, "row");
      ws->SetCell(ws->Rows, 2, std::to_string(i * 37 % 1000).c_str());
    }
    ASSERT_LT(added, 40);
    const int rows = ws->Rows;
    EXPECT_EQ(1 + added, rows);
    ASSERT_FALSE(services.Texts("error").empty());
    EXPECT_EQ("The sheet's header does not fit its record length,'" + name + "'", services.Texts("error").back());
    ws->GotoRow(2);
    EXPECT_EQ(0, ws->InsertRow());
    EXPECT_EQ(rows, ws->Rows);
    ws->Close();
    auto again = MakeSheet(name, cols);
    ASSERT_EQ(1, again->Open(RF_READ));
    EXPECT_EQ(rows, again->Rows);
    again->Close();
    testsupport::DfReport report = Check(name);
    EXPECT_TRUE(report.Ok()) << report.Text();
    EXPECT_EQ(static_cast<size_t>(rows), ColumnByReader(name, 1, 10).size());
    bytes[quick ? 0 : 1] = ReadFile(dir + name);
  }
  EXPECT_EQ(bytes[0], bytes[1]);
}

// A cell whose total would make the header too long is refused, and the
// header's totals stay the sums of what the cells hold. 72-byte records hold
// a header of 70 bytes: "3,3,3,1,3,1," and five totals.
TEST_F(StoreDataFileTest, AHeaderThatWouldOutgrowItsRecordRefusesTheCell) {
  const std::vector<COLSPEC> cols = {{"N", 3}, {"A", 12, 1, 1}, {"B", 12, 1, 1}, {"C", 12, 1, 1}, {"D", 12, 1, 1}};
  auto ws = MakeSheet("wide", cols);
  ASSERT_EQ(1, ws->Open(RF_UPDATE));
  std::vector<std::string> totals(5, "0.0");
  int refused = 0;
  for (int c = 2; c <= 5; ++c) {
    ws->SetCell(1, c, "1234567.89");
    std::vector<std::string> wanted = totals;
    wanted[c - 1] = FormatNumber(1234567.89);
    std::string header = "3,3,3,1,3,1,";
    for (const std::string& t : wanted) header += t + ",";
    ws->GotoRow(1);
    if (header.size() > 70) {
      ++refused;
      EXPECT_EQ("", Cell(*ws, c)) << c;
      EXPECT_EQ(0, ws->ColumnTotal(c)) << c;
    } else {
      totals = wanted;
      EXPECT_EQ("1234567.89", Cell(*ws, c)) << c;
    }
  }
  ASSERT_GE(refused, 1);
  ASSERT_LE(refused, 3);
  EXPECT_EQ(static_cast<size_t>(refused), services.Texts("error").size());
  EXPECT_EQ("The sheet's header does not fit its record length,'wide'", services.Texts("error").back());
  ws->Close();
  testsupport::DataFileReader reader;
  ASSERT_TRUE(reader.Load(dir + "wide"));
  testsupport::DfHeader header;
  ASSERT_TRUE(reader.ParseHeader(1, header));
  EXPECT_EQ(totals, header.totals);
  EXPECT_TRUE(Check("wide").Ok()) << Check("wide").Text();
}

namespace {

// The view record is the printf form "%d,...,%f," whatever its fields hold:
// negative and extreme whole numbers, factors that round at the sixth
// decimal, huge and negative factors.
TEST(ViewTextTest, IsThePrintfForm) {
  const double factors[] = {1.0, 0.0, -0.0, 2.5, 1.0000005, 0.0000004999, -3.75, 123456789.987654321, 1e300, -1e-300};
  const int numbers[] = {0, 1, -1, 1024, INT32_MAX, INT32_MIN};
  for (double factor : factors)
    for (int n : numbers) {
      datafile::VIEW v;
      v.TopRow = n;
      v.Left = n == INT32_MIN ? INT32_MAX : -n;  // -INT32_MIN does not exist
      v.Bottom = n / 3;
      v.Field13 = 1;
      v.Factor = factor;
      char expected[600];
      std::snprintf(expected, sizeof expected, "%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%f,", 0, v.TopRow,
                    v.FirstColumn, v.CurrentColumn, v.LastRow, v.Extra6, v.Extra7, v.Left, v.Top, v.Right, v.Bottom,
                    v.Extra12, v.Field13, v.Factor);
      EXPECT_EQ(expected, datafile::ViewText(v)) << factor << " " << n;
    }
}

}  // namespace

namespace {

// Header totals read by the short reader are the numbers ParseDoubleC reads,
// whatever their form.
TEST(HeaderTotals, AreTheNumbersTheTextsHold) {
  const std::vector<std::string> texts = {"0",     "-0",    "12.5",  "-12.25", "0.1",   "123456789012345",
                                          "1234567890123456",   "99999999999.99",  "1e5", "+3",    " 4",
                                          "OVF",   "",      ".",     "-.5",    "7.",    "1.2.3", "12x",
                                          "0.000000000000001",  "4.35", "-99999999999.5"};
  for (const std::string& t : texts) {
    std::string line = "1,1,1,1,1,1," + t + ",";
    datafile::HEADER h;
    ASSERT_EQ(1, datafile::ParseHeader(line.data(), static_cast<int>(line.size()), 1, h)) << t;
    ASSERT_EQ(1u, h.Totals.size());
    const double want = plat::ParseDoubleC(t.c_str());
    EXPECT_EQ(0, std::memcmp(&want, &h.Totals[0], sizeof want)) << t << ": " << h.Totals[0] << " against " << want;
    // The view record's factor, after its thirteen counts, reads the same.
    const std::string view = "0,1,2,3,4,5,6,7,8,9,10,11,12," + t + ",";
    datafile::VIEW v;
    ASSERT_EQ(1, datafile::ParseView(view.data(), static_cast<int>(view.size()), v)) << t;
    EXPECT_EQ(0, std::memcmp(&want, &v.Factor, sizeof want)) << t << ": " << v.Factor << " against " << want;
    EXPECT_EQ(v.Field13, 12) << t;
  }
}

// A header read into a record that held another one: the counts, one total
// and one overflow mark per column (0 past a short header's end), nothing
// kept from before; a damaged header leaves the record as it was.
TEST(HeaderTotals, EachColumnGetsItsTotalAndMarkWhateverTheRecordHeldBefore) {
  struct Case {
    const char* line;
    int columns;
    int parsed;
    std::vector<double> totals;
    std::vector<char> overflowed;
  };
  const Case cases[] = {
      {"3,9,4,2,3,1,1.5,OVF,-2,", 3, 1, {1.5, 0, -2}, {0, 1, 0}},
      {"3,9,4,2,3,1,7,", 3, 1, {7, 0, 0}, {0, 0, 0}},
      {"3,9,4,2,3,1,OVF,8,", 2, 1, {0, 8}, {1, 0}},
      {"3,9,4,2,3,1,", 2, 1, {0, 0}, {0, 0}},
      {"3,9,4,2,3,1,5,6,", 0, 1, {}, {}},
      {"3,9,4,2,3,1,5,6,", -1, 1, {}, {}},
      {"3,9,4,x,3,1,5,", 1, 0, {11, 12, 13, 14}, {1, 1, 0, 0}},
      {"\"3,9,4,2,3,1,5,", 1, 0, {11, 12, 13, 14}, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    datafile::HEADER h;
    h.Head = h.Rows = 99;
    h.Totals = {11, 12, 13, 14};
    h.Overflowed = {1, 1, 0, 0};
    const std::string line = c.line;
    EXPECT_EQ(c.parsed, datafile::ParseHeader(line.data(), static_cast<int>(line.size()), c.columns, h)) << c.line;
    EXPECT_EQ(h.Totals, c.totals) << c.line;
    EXPECT_EQ(h.Overflowed, c.overflowed) << c.line;
    EXPECT_EQ(h.Head, c.parsed ? 3 : 99) << c.line;
    EXPECT_EQ(h.Rows, c.parsed ? 2 : 99) << c.line;
  }
}

}  // namespace

TEST(DataFileQuotesTest, EveryQuoteInsideTheLengthBecomesAnApostrophe) {
  struct Case {
    const char* cells;
    int length;
    const char* expected;
  } cases[] = {
      {"abc", 3, "abc"},          {"\"", 1, "'"},           {"\"a\"", 3, "'a'"},
      {"\"\"\"x", 4, "'''x"},     {"ab\"", 3, "ab'"},       {"a\"b\"c", 2, "a'b\"c"},  // past the length: kept
      {"\"x", 0, "\"x"},          {"\"x", -1, "\"x"},       {"", 0, ""},
  };
  for (const Case& c : cases) {
    std::string cells = c.cells;
    datafile::ClearQuotes(cells.data(), c.length);
    EXPECT_EQ(cells, c.expected) << c.cells << " length " << c.length;
  }
  // A zero byte inside the length does not end the search.
  char bytes[] = {'a', 0, '"', 'b'};
  datafile::ClearQuotes(bytes, 4);
  EXPECT_EQ(bytes[2], '\'');
}

// An open settles the length from the file's mapping, the check reads it
// through a stream: both give the same length for every kind of file.
TEST_F(StoreDataFileTest, TheMappedAndTheReadFileGiveOneLength) {
  const std::vector<COLSPEC> cols = {{"NAME", 30}, {"QTY", 10, 1, 1}};
  std::string sound;
  {
    auto ws = MakeSheet("sound", cols);
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 1, "first");
    ws->Close();
    sound = ReadFile(dir + "sound");
  }
  ASSERT_EQ(3u * 61, sound.size());
  std::string damaged = sound;
  damaged.replace(20, 2, "\r\n");
  std::string longFile = sound;
  while (longFile.size() < 70000) longFile += sound.substr(122, 61);
  const struct {
    const char* what;
    std::string bytes;
    int computed;
    int length;
  } kCases[] = {
      {"sound", sound, 61, 61},
      {"written before the project raised it", sound, 80, 61},
      {"first record ends early", damaged, 61, 61},
      {"empty", "", 61, 61},
      {"one byte short of a record, no line end", std::string(60, ' '), 61, 61},
      {"no line end at all", std::string(300, ' '), 61, 61},
      {"longer than the window", longFile, 80, 61},
      {"first record only", sound.substr(0, 61), 80, 80},
  };
  int n = 0;
  for (const auto& c : kCases) {
    const std::string name = "f" + std::to_string(n++);
    WriteFile(dir + name, c.bytes);
    auto read = MakeSheet(name, cols);
    read->Parms.recordLength = static_cast<int16_t>(c.computed);
    EXPECT_EQ(c.length, read->DataFileRecordLength()) << c.what;
    auto mapped = MakeSheet(name, cols);
    mapped->Parms.recordLength = static_cast<int16_t>(c.computed);
    if (mapped->Open(RF_READ)) mapped->Close();
    EXPECT_EQ(c.length, mapped->Parms.recordLength) << c.what;
  }
}

// A data slot appended in place is the quote, the cells with their quotes
// cleared, the closing quote and comma and the link tail LinkTail writes:
// over record and slot lengths, links of every width (negative, the
// largest) and slots too short for their links, where nothing is appended.
TEST(DataSlotTest, AppendedSlotsAreTheCellsAndTheLinkTail) {
  const struct {
    int recordLength, slotLength, previous, next;
  } kCases[] = {{datafile::kMinRecordLength, datafile::kMinRecordLength, 0, 0},
                {60, 60, 1, 2},
                {60, 60, -1, -1},
                {60, 75, 12345, 67890},
                {60, 75, 9, 10},
                {60, 75, 99999, 100000},
                {60, 75, 999999, 1000000},
                {60, 75, -7, 1234567},
                {500, 500, 2147483647, -2147483647 - 1},
                {40, 40, 2147483647, 2147483647},  // 22 characters of links in room for 15
                {40, 46, 2147483647, 2147483647},
                {500, 520, 99, 0}};
  // One slot kept for every write, as a sheet keeps it: each written over
  // the last (longer, shorter, or one refused) without clearing.
  std::string reused(700, '#');
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.recordLength) + "/" + std::to_string(k.slotLength) + " " +
                 std::to_string(k.previous) + "," + std::to_string(k.next));
    std::string cells(static_cast<size_t>(k.recordLength), 0);
    for (size_t i = 0; i + 20 < cells.size(); ++i) cells[i] = "ab\"c d\0e,\"'"[i % 11];
    std::string cleared = cells.substr(0, static_cast<size_t>(k.recordLength - datafile::kOverhead));
    std::replace(cleared.begin(), cleared.end(), '"', '\'');
    const std::string tail = datafile::LinkTail(k.recordLength, k.slotLength, k.previous, k.next);
    const std::string want = tail.empty() ? std::string() : "\"" + cleared + "\"," + tail;
    std::string out = "kept";
    const bool appended = datafile::AppendDataSlot(out, cells.data(), k.recordLength, k.slotLength, k.previous, k.next);
    EXPECT_EQ(appended, !want.empty());
    EXPECT_EQ(out, "kept" + want);
    if (appended) {
      EXPECT_EQ(want.size(), static_cast<size_t>(k.slotLength));
    }
    EXPECT_EQ(datafile::DataSlot(cells.data(), k.recordLength, k.slotLength, k.previous, k.next), want);
    datafile::DataSlotInto(reused, cells.data(), k.recordLength, k.slotLength, k.previous, k.next);
    EXPECT_EQ(reused, want);
    // Cells cleared of quotes first, as a sheet's buffer is, need no second clearing.
    std::string clearedCells = cells;
    datafile::ClearQuotes(clearedCells.data(), k.recordLength - datafile::kOverhead);
    datafile::DataSlotInto(reused, clearedCells.data(), k.recordLength, k.slotLength, k.previous, k.next, true);
    EXPECT_EQ(reused, want);
  }
}

// A slot already framed as a write would frame its cells is written by its
// cells alone: the check must say yes exactly when every byte around the
// cells is DataSlot's, whatever the memo was left holding by the slots
// checked before (links counted on, across carries and new digits, or not).
TEST(DataSlotTest, AFramedSlotIsExactlyTheOneDataSlotWrites) {
  struct CASE {
    int recordLength, slotLength, previous, next;
  };
  std::vector<CASE> cases = {{datafile::kMinRecordLength, datafile::kMinRecordLength, 0, 0},
                             {60, 60, 0, 1},
                             {60, 60, -1, -1},
                             {60, 60, -1, 0},
                             {60, 75, 12345, 67890},
                             {60, 75, 2147483646, 2147483646},
                             {60, 75, 2147483647, 2147483647},
                             {40, 40, 2147483647, 2147483647},  // do not fit
                             {40, 40, 1234567, 7654321},
                             {40, 40, 1234568, 7654322},
                             {500, 520, 99, 0},
                             {60, 105, 5, 6},   // a tail of the most the memo holds
                             {60, 106, 5, 6}};  // one longer
  // Walks of records one after another: each link one up, through 9s.
  for (int start : {0, 7, 17, 97, 997, 1097, 9997, 999996, 1999997}) {
    for (int r = start; r < start + 5; ++r) cases.push_back({123, 123, r, r + 2});
    for (int r = start; r < start + 3; ++r) cases.push_back({60, 75, r, r});
    cases.push_back({123, 123, start + 5, start + 10});  // only the first counted on
    cases.push_back({123, 123, start + 9, start + 11});  // only the second
  }
  datafile::LINKMEMO memo;
  for (const CASE& k : cases) {
    SCOPED_TRACE(std::to_string(k.recordLength) + "/" + std::to_string(k.slotLength) + " " +
                 std::to_string(k.previous) + "," + std::to_string(k.next));
    std::string cells(static_cast<size_t>(k.recordLength), 'c');
    std::string slot = datafile::DataSlot(cells.data(), k.recordLength, k.slotLength, k.previous, k.next);
    const bool framable = !slot.empty() && k.slotLength - k.recordLength + 19 <= datafile::LINKMEMO::kMost;
    if (slot.empty()) slot.assign(static_cast<size_t>(k.slotLength), ' ');
    datafile::LINKMEMO fresh;
    EXPECT_EQ(datafile::SlotFramesCells(slot.data(), k.recordLength, k.slotLength, k.previous, k.next, fresh),
              framable);
    EXPECT_EQ(datafile::SlotFramesCells(slot.data(), k.recordLength, k.slotLength, k.previous, k.next, memo), framable);
    if (!framable) continue;
    // The cells themselves are never looked at.
    slot[1] = '"';
    EXPECT_TRUE(datafile::SlotFramesCells(slot.data(), k.recordLength, k.slotLength, k.previous, k.next, memo));
    // Every other byte changed, alone, is a slot the write must replace.
    const size_t cellsEnd = static_cast<size_t>(1 + k.recordLength - datafile::kOverhead);
    for (size_t i = 0; i < slot.size(); i = i == 0 ? cellsEnd : i + 1) {
      for (const char other : {'0', '9', ' ', ',', '-', '\r', 'x'}) {
        if (slot[i] == other) continue;
        const char was = slot[i];
        slot[i] = other;
        datafile::LINKMEMO again = memo;
        EXPECT_FALSE(datafile::SlotFramesCells(slot.data(), k.recordLength, k.slotLength, k.previous, k.next, again))
            << "byte " << i << " made " << other;
        slot[i] = was;
      }
    }
    // Nor do other links frame it; a memo left by a refusal still serves.
    // (Wrapping at the ends of int, as no link can be past them.)
    auto step = [](int v, int by) { return static_cast<int>(static_cast<unsigned>(v) + static_cast<unsigned>(by)); };
    for (const auto& [p, n] : {std::pair{step(k.previous, 1), k.next},
                               {k.previous, step(k.next, 1)},
                               {step(k.previous, -1), k.next},
                               {k.previous, step(k.next, -1)}}) {
      datafile::LINKMEMO again = memo;
      EXPECT_FALSE(datafile::SlotFramesCells(slot.data(), k.recordLength, k.slotLength, p, n, again));
      EXPECT_TRUE(datafile::SlotFramesCells(slot.data(), k.recordLength, k.slotLength, k.previous, k.next, again));
    }
  }
}

namespace {

// The link reading rule written out plainly: an optional '-', digits (those
// after the value reached 100000000 are passed over), then a comma.
bool ReferenceField(const std::string& text, size_t& pos, int& value) {
  size_t p = pos;
  const bool negative = p < text.size() && text[p] == '-';
  if (negative) ++p;
  const size_t first = p;
  long v = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
    if (v < 100000000L) v = v * 10 + (text[p] - '0');
  if (p == first || p >= text.size() || text[p] != ',') return false;
  value = static_cast<int>(negative ? -v : v);
  pos = p + 1;
  return true;
}

bool ReferenceLinks(const std::string& text, int& previous, int& next) {
  size_t pos = 0;
  int p = 0, n = 0;
  if (!ReferenceField(text, pos, p) || !ReferenceField(text, pos, n)) return false;
  previous = p;
  next = n;
  return true;
}

}  // namespace

// Links are read a word at a time when they are short; every form, short or
// not, at any distance from the end of the bytes, reads as the rule says.
TEST(LinkFieldsTest, EveryFormReadsAsTheDigitByDigitRule) {
  const std::vector<std::string> links = {"0,0,",
                                          "3,0,",
                                          "12345,12346,",
                                          "99999,100000,",
                                          "007,0010,",
                                          "1234567,7654321,",
                                          "12345678,87654321,",
                                          "123456789,1,",
                                          "1,9876543210,",
                                          "99999999999999999999,5,",
                                          "-1,-1,",
                                          "-0,-12,",
                                          "4,-,",
                                          ",5,",
                                          "5,,",
                                          "5",
                                          "5,",
                                          "5,6",
                                          "5,6 ",
                                          "5 ,6,",
                                          " 5,6,",
                                          "5,6x,",
                                          "5x,6,",
                                          "+5,6,",
                                          "5,6,7,",
                                          "1\r\n",
                                          "2,3\r\n",
                                          std::string("4\0,5,", 5),
                                          "9:,1,",
                                          "/1,2,",
                                          "18446744073709551615,1,"};
  for (const std::string& text : links) {
    // Each form as a record's links followed by the usual blanks, and cut
    // short at every length, so that the word reader meets the end.
    const std::string padded = text + std::string(15, ' ');
    for (size_t length = 0; length <= padded.size(); ++length) {
      const std::string bytes = padded.substr(0, length);
      int p = -7, n = -7, rp = -7, rn = -7;
      const bool expected = ReferenceLinks(bytes, rp, rn);
      ASSERT_EQ(expected ? 1 : 0, datafile::ParseLinkFields(bytes.data(), static_cast<int>(length), p, n))
          << "'" << bytes << "'";
      if (expected) {
        EXPECT_EQ(std::make_pair(rp, rn), std::make_pair(p, n)) << "'" << bytes << "'";
      }
      // The same links at L - 17 of a record of length L.
      const std::string record = std::string(30, 'x') + bytes;
      int q = -7, m = -7;
      ASSERT_EQ(expected ? 1 : 0, datafile::ParseLinks(record.data(), static_cast<int>(record.size()), 30 + 17, q, m));
      if (expected) {
        EXPECT_EQ(std::make_pair(rp, rn), std::make_pair(q, m));
      }
    }
  }
  // A sweep of numbers of every digit count, with every byte after them.
  unsigned seed = 38;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int field = 0; field < 2; ++field) {
      const int digits = static_cast<int>(next() % 11);
      if (next() % 16 == 0) text += '-';
      for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + next() % 10);
      text += next() % 8 ? ',' : static_cast<char>(next() % 256);
    }
    text += std::string(next() % 12, ' ');
    int p = -7, n = -7, rp = -7, rn = -7;
    const bool expected = ReferenceLinks(text, rp, rn);
    ASSERT_EQ(expected ? 1 : 0, datafile::ParseLinkFields(text.data(), static_cast<int>(text.size()), p, n))
        << "'" << text << "'";
    if (expected) {
      ASSERT_EQ(std::make_pair(rp, rn), std::make_pair(p, n)) << "'" << text << "'";
    }
  }
}

// The word-at-a-time length of a short cell is strnlen's, wherever the first
// NUL falls (or none within 16 bytes), for every bound up to 16, with
// bytes of every value before it.
TEST(ShortLength, IsStrnlen) {
  for (size_t nul = 0; nul <= 16; ++nul)
    for (unsigned fill : {0x01u, 0x7Fu, 0x80u, 0xFFu, 0x30u})
      for (size_t most = 0; most <= 16; ++most) {
        char bytes[16];
        for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>(fill + i * 37);
        for (size_t i = 0; i < sizeof bytes; ++i)
          if (bytes[i] == 0) bytes[i] = 1;
        if (nul < sizeof bytes) bytes[nul] = 0;
        // Bytes after the first NUL may be anything, another NUL too.
        if (nul + 2 < sizeof bytes) bytes[nul + 2] = 0;
        EXPECT_EQ(strnlen(bytes, most), WS::ShortLength(bytes, most)) << nul << " " << fill << " " << most;
      }
}
