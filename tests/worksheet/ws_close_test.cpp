// Closing a sheet and leaving its data file's sync to the caller: the same
// bytes as a plain close, a descriptor of that very file, and none where a
// close has nothing to hand over.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

#include "store_fixture.h"

using namespace storetest;

namespace {

const std::vector<COLSPEC> kCols = {{"NAME", 30}, {"QTY", 10, 1, 1}};

class StoreCloseTest : public StoreTest {
 protected:
  // Rows and a column total: the header is changed too, so a close that
  // skipped writing it would show.
  std::unique_ptr<WS> Written(const std::string& name) {
    auto ws = MakeSheet(name, kCols);
    EXPECT_EQ(1, ws->Open(RF_UPDATE));
    ws->SetCell(1, 1, "first");
    ws->SetCell(1, 2, "4");
    for (int i = 2; i <= 5; ++i) {
      ws->ClearRecordBuffer();
      std::snprintf(ws->CellPtr(1), 30, "row %d", i);
      std::snprintf(ws->CellPtr(2), 10, "%d", i);
      EXPECT_EQ(1, ws->AddRecord());
    }
    ws->SetColumnTotal(2, 18.0);
    ws->GotoRow(3);
    return ws;
  }
};

TEST_F(StoreCloseTest, TheFileHandedOverHoldsWhatAPlainCloseWrites) {
  auto plain = Written("plain");
  ASSERT_EQ(1, plain->Close());
  auto left = Written("left");
  auto mapped = Written("mapped");
  const int fd = left->CloseLeavingSync();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(0, left->OpenCount);
  EXPECT_EQ(ReadFile(dir + "plain"), ReadFile(dir + "left"));
  // With its mapping too: the bytes are the same before it is dropped.
  plat::MappedRegion region;
  const int mappedFd = mapped->CloseLeavingSync(&region);
  ASSERT_GE(mappedFd, 0);
  EXPECT_NE(nullptr, region.base);
  EXPECT_EQ(ReadFile(dir + "plain"), ReadFile(dir + "mapped"));
  plat::MappedFile::UnmapRegion(region);
  EXPECT_TRUE(plat::SyncAndClose(mappedFd, dir + "mapped"));
  EXPECT_EQ(ReadFile(dir + "plain"), ReadFile(dir + "mapped"));
  // The descriptor is of the sheet's own file, still usable after the close.
  struct stat byName {}, byFd {};
  ASSERT_EQ(0, ::stat((dir + "left").c_str(), &byName));
  ASSERT_EQ(0, ::fstat(fd, &byFd));
  EXPECT_EQ(byName.st_ino, byFd.st_ino);
  EXPECT_EQ(byName.st_dev, byFd.st_dev);
  EXPECT_TRUE(plat::SyncAndClose(fd, dir + "left"));
  // Opened again, it reads as written.
  auto again = MakeSheet("left", kCols);
  ASSERT_EQ(1, again->Open(RF_READ));
  EXPECT_EQ(5, again->Rows);
  EXPECT_EQ("row 3", again->PeekCell(3, 1));
  EXPECT_DOUBLE_EQ(18.0, again->ColumnTotal(2));
  again->Close();
}

TEST_F(StoreCloseTest, NothingIsHandedOverWhereTheCloseIsNotTheLastOrWritesNothing) {
  Written("seed")->Close();
  struct CASE {
    const char* name;
    uint8_t mode;
    int opens;
  };
  for (const CASE& c : {CASE{"read only", RF_READ, 1}, CASE{"nested", RF_UPDATE, 2}, CASE{"read only nested", RF_READ, 2}}) {
    SCOPED_TRACE(c.name);
    const std::string before = ReadFile(dir + "seed");
    auto ws = MakeSheet("seed", kCols);
    for (int i = 0; i < c.opens; ++i) ASSERT_EQ(1, ws->Open(c.mode));
    plat::MappedRegion region;
    region.length = 1;  // emptied: nothing is handed over
    EXPECT_EQ(-1, ws->CloseLeavingSync(&region));
    EXPECT_EQ(nullptr, region.base);
    EXPECT_EQ(0u, region.length);
    EXPECT_EQ(c.opens - 1, ws->OpenCount);
    if (ws->OpenCount) {
      // The outer close still belongs to the caller, and still syncs.
      ASSERT_EQ(1, ws->Close());
      EXPECT_EQ(0, ws->OpenCount);
    }
    EXPECT_EQ(before, ReadFile(dir + "seed"));
  }
}

}  // namespace
