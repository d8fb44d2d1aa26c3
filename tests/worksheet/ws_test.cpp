// Opening a master sheet on a file made new where the caller has just found
// its name free: the sheet, its file and its messages are those of the
// ordinary open of a missing file, and whatever appears under the name in
// between is opened as the ordinary open would open it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "support/lock_probe.h"
#include "store_fixture.h"
#include "worksheet/cell_text.h"

using storetest::COLSPEC;
using storetest::ReadFile;

namespace {

const std::vector<COLSPEC>& Cols() {
  static const std::vector<COLSPEC> cols = {{"REF", 8}, {"DESC", 20}, {"COST", 12, 3, 1}};
  return cols;
}

using testsupport::OtherProcessGetsLock;

class OpenNewTest : public storetest::StoreTest {
 protected:
  // A closed sheet file of two rows under name.
  void WriteSheet(const std::string& name) {
    auto ws = MakeSheet(name, Cols());
    ASSERT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 1, "R1");
    ws->ClearRecordBuffer();
    ASSERT_EQ(1, ws->AddRecord());
    ws->SetCell(2, 2, "second");
    ws->Close();
  }
};

TEST_F(OpenNewTest, TheSheetAndFileAreThoseOfTheOrdinaryOpen) {
  struct CASE {
    const char* what;
    // Run after the look at the name, before the open; given the name.
    std::function<void(const std::string&)> between;
  } cases[] = {
      {"nothing there", [](const std::string&) {}},
      {"a sheet made under the name by another party", [&](const std::string& name) {
         std::filesystem::remove(dir + "made");
         WriteSheet("made");
         std::filesystem::copy_file(dir + "made", dir + name);
       }},
      {"the parameter file gone", [&](const std::string& name) { std::filesystem::remove(dir + name + ".PARMS"); }},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    struct SEEN {
      int opened, fresh, rows;
      std::string cells, bytes;
      std::vector<std::string> calls;
      bool lockedWhileOpen, lockedAfter, exists;
    } seen[2];
    for (int way = 0; way < 2; ++way) {
      const std::string name = way ? "NEW" : "OLD";
      std::filesystem::remove(dir + name);
      auto ws = MakeSheet(name, Cols());
      const std::string place = plat::ClearFileName(dir + name);
      ASSERT_EQ(place, dir + name);
      c.between(name);
      services.Calls.clear();
      SEEN& s = seen[way];
      s.opened = way ? ws->OpenNew(RF_UPDATE, place) : ws->Open(RF_UPDATE);
      s.fresh = ws->Fresh;
      s.rows = s.opened ? ws->Rows : 0;
      for (int r = 1; s.opened && r <= ws->Rows; ++r)
        if (ws->GotoRow(r)) s.cells += cells::Text(*ws, 1) + "|" + cells::Text(*ws, 2) + ";";
      for (const auto& call : services.Calls) s.calls.push_back(call.what);
      s.lockedWhileOpen = s.opened && !OtherProcessGetsLock(dir + name);
      ws->Close();
      s.lockedAfter = std::filesystem::exists(dir + name) && !OtherProcessGetsLock(dir + name);
      s.exists = std::filesystem::exists(dir + name);
      s.bytes = ReadFile(dir + name);
    }
    EXPECT_EQ(seen[0].opened, seen[1].opened);
    EXPECT_EQ(seen[0].fresh, seen[1].fresh);
    EXPECT_EQ(seen[0].rows, seen[1].rows);
    EXPECT_EQ(seen[0].cells, seen[1].cells);
    EXPECT_EQ(seen[0].calls, seen[1].calls);
    EXPECT_EQ(seen[0].lockedWhileOpen, seen[1].lockedWhileOpen);
    EXPECT_TRUE(seen[1].lockedWhileOpen || !seen[1].opened);
    EXPECT_FALSE(seen[1].lockedAfter);
    EXPECT_EQ(seen[0].exists, seen[1].exists);
    EXPECT_TRUE(seen[0].bytes == seen[1].bytes) << "the files differ";
    if (seen[1].exists) {
      EXPECT_TRUE(Check("NEW").Ok()) << Check("NEW").Text();
    }
  }
}

// A sheet made new keeps working as one opened the ordinary way: rows
// written through it reach the file, and it opens again.
TEST_F(OpenNewTest, ASheetMadeNewIsWrittenAndReopened) {
  auto ws = MakeSheet("NEW", Cols());
  const std::string place = plat::ClearFileName(dir + "new");
  ASSERT_EQ(place, dir + "new");
  ASSERT_EQ(1, ws->OpenNew(RF_UPDATE, place));
  ws->SetCell(1, 1, "A1");
  for (int r = 2; r <= 30; ++r) {
    ws->ClearRecordBuffer();
    ASSERT_EQ(1, ws->AddRecord());
    ws->SetCell(r, 1, ("A" + std::to_string(r)).c_str());
  }
  ws->Close();
  EXPECT_TRUE(Check("new").Ok()) << Check("new").Text();
  auto again = MakeSheet("NEW", Cols());
  ASSERT_EQ(1, again->Open(RF_READ));
  EXPECT_EQ(again->Rows, 30);
  ASSERT_TRUE(again->GotoRow(30));
  EXPECT_EQ(cells::Text(*again, 1), "A30");
  again->Close();
}

}  // namespace
