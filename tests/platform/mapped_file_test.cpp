// Tests of the shared mapping of a file: stores in place are what every
// other descriptor reads at once, writes past the end grow the file exactly
// as far as they reach (also past the room first reserved), growth made by
// another descriptor is seen, a read-only mapping refuses writes, and a
// mapping for reading kept at its let-go serves the file's next map.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testsupport::TempFolder>("mapped_file_test");
    ASSERT_TRUE(temp_->Made());
    path_ = temp_->Path() + "/data";
    temp_->Put("data", "0123456789");
    fd_ = ::open(path_.c_str(), O_RDWR);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
    temp_.reset();
  }
  std::string Bytes() { return testsupport::ReadWholeFile(path_); }
  std::unique_ptr<testsupport::TempFolder> temp_;
  std::string path_;
  int fd_ = -1;
};

TEST_F(MappedFileTest, StoresAndAppendsAreTheFileAtOnce) {
  plat::MappedFile map;
  ASSERT_TRUE(map.Map(fd_, true));
  EXPECT_EQ(10u, map.Size());
  char out[16] = {};
  EXPECT_EQ(4u, map.Read(3, out, 4));
  EXPECT_EQ("3456", std::string(out, 4));
  // A read that runs past the end gives what the file holds.
  EXPECT_EQ(2u, map.Read(8, out, 6));
  EXPECT_EQ(0u, map.Read(10, out, 1));

  EXPECT_TRUE(map.Write(2, "ab", 2));
  EXPECT_EQ("01ab456789", Bytes());
  // Straddling the end, then wholly past it: the file grows to the last
  // byte written and no further.
  EXPECT_TRUE(map.Write(8, "XYZ", 3));
  EXPECT_EQ("01ab4567XYZ", Bytes());
  EXPECT_TRUE(map.Write(11, "tail", 4));
  EXPECT_EQ("01ab4567XYZtail", Bytes());
  EXPECT_EQ(15u, map.Size());
  EXPECT_EQ(4u, map.Read(11, out, 4));
  EXPECT_EQ("tail", std::string(out, 4));
  // Far past the room first reserved: the mapping follows.
  const size_t far = (96u << 20);
  EXPECT_TRUE(map.Write(far, "end", 3));
  EXPECT_EQ(far + 3, map.Size());
  EXPECT_EQ(3u, map.Read(far, out, 3));
  EXPECT_EQ("end", std::string(out, 3));
  EXPECT_TRUE(map.Write(far + 1, "N", 1));
  char check[3] = {};
  ASSERT_EQ(3, ::pread(fd_, check, 3, static_cast<off_t>(far)));
  EXPECT_EQ("eNd", std::string(check, 3));
  EXPECT_TRUE(map.Sync());
}

TEST_F(MappedFileTest, GrowthByAnotherDescriptorIsRead) {
  plat::MappedFile map;
  ASSERT_TRUE(map.Map(fd_, false));
  EXPECT_FALSE(map.Write(0, "x", 1));  // mapped for reading only
  const int other = ::open(path_.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(5, ::write(other, "abcde", 5));
  ::close(other);
  char out[8] = {};
  EXPECT_EQ(5u, map.Read(10, out, 5));
  EXPECT_EQ("abcde", std::string(out, 5));
  EXPECT_EQ(15u, map.Size());
  EXPECT_EQ("0123456789abcde", Bytes());
  // Far past the room a read-only mapping first took: it follows, and the
  // bytes it held before are still read.
  const std::string block(3u << 20, 'g');
  ASSERT_EQ(static_cast<ssize_t>(block.size()), ::pwrite(fd_, block.data(), block.size(), 15));
  ASSERT_EQ(2, ::pwrite(fd_, "zz", 2, static_cast<off_t>(15 + block.size())));
  EXPECT_EQ(2u, map.Read(15 + block.size(), out, 2));
  EXPECT_EQ("zz", std::string(out, 2));
  EXPECT_EQ(17u + block.size(), map.Size());
  EXPECT_EQ(3u, map.Read(12, out, 3));
  EXPECT_EQ("cde", std::string(out, 3));
  const char* held = map.View(16, 3);
  ASSERT_NE(nullptr, held);
  EXPECT_EQ("ggg", std::string(held, 3));
  // An empty file mapped for reading, filled afterwards.
  temp_->Put("empty", "");
  const int empty = ::open((temp_->Path() + "/empty").c_str(), O_RDWR);
  ASSERT_GE(empty, 0);
  plat::MappedFile none;
  ASSERT_TRUE(none.Map(empty, false));
  EXPECT_EQ(0u, none.Size());
  EXPECT_EQ(0u, none.Read(0, out, 1));
  ASSERT_EQ(3, ::pwrite(empty, "new", 3, 0));
  EXPECT_EQ(3u, none.Read(0, out, 3));
  EXPECT_EQ("new", std::string(out, 3));
  ::close(empty);
}

TEST_F(MappedFileTest, WritebackStartedEarlyLeavesTheBytesAndTheSync) {
  plat::MappedFile map;
  ASSERT_TRUE(map.Map(fd_, true));
  ASSERT_TRUE(map.Write(2, "ab", 2));
  ASSERT_TRUE(map.Write(10, "XYZ", 3));
  EXPECT_TRUE(map.StartWriteback());
  ASSERT_TRUE(map.Write(0, "#", 1));  // written after the writeback began
  EXPECT_TRUE(map.Sync());
  EXPECT_EQ(Bytes(), "#1ab456789XYZ");
  plat::MappedFile reading;
  ASSERT_TRUE(reading.Map(fd_, false));
  EXPECT_FALSE(reading.StartWriteback()) << "a read-only mapping has nothing to write";
  // The identity is the file's, as its descriptor sees it.
  struct stat st;
  ASSERT_EQ(::fstat(fd_, &st), 0);
  EXPECT_EQ(reading.Device(), static_cast<unsigned long long>(st.st_dev));
  EXPECT_EQ(reading.Inode(), static_cast<unsigned long long>(st.st_ino));
}

TEST_F(MappedFileTest, WhatCannotBeMappedIsRefused) {
  plat::MappedFile map;
  EXPECT_FALSE(map.Map(-1, true));
  EXPECT_FALSE(map.Mapped());
  const int folder = ::open(temp_->Path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  EXPECT_FALSE(map.Map(folder, false));
  ::close(folder);
  char out[1];
  EXPECT_EQ(0u, map.Read(0, out, 1));
  EXPECT_FALSE(map.Write(0, "x", 1));
}

}  // namespace

namespace {

// A mapping let go of is the caller's: the object is as after Unmap (and
// can map again), the stores made through it are the file's, and the
// region is dropped on another thread.
TEST_F(MappedFileTest, AMappingLetGoOfStaysUntilItsRegionIsDropped) {
  plat::MappedFile map;
  EXPECT_EQ(nullptr, map.Release().base) << "nothing mapped, nothing to hand over";
  ASSERT_TRUE(map.Map(fd_, true));
  ASSERT_TRUE(map.Write(1, "xy", 2));
  const plat::MappedRegion region = map.Release();
  ASSERT_NE(nullptr, region.base);
  EXPECT_GE(region.length, 10u);
  EXPECT_FALSE(map.Mapped());
  EXPECT_EQ(0u, map.Size());
  EXPECT_EQ(Bytes().substr(0, 4), "0xy3");
  // Still mapped: a store through it is seen in the file.
  static_cast<char*>(region.base)[0] = '#';
  EXPECT_EQ(Bytes().substr(0, 4), "#xy3");
  std::thread([&] { plat::MappedFile::UnmapRegion(region); }).join();
  plat::MappedFile::UnmapRegion(plat::MappedRegion());  // an empty one is nothing
  ASSERT_TRUE(map.Map(fd_, false));
  char out[3];
  EXPECT_EQ(3u, map.Read(0, out, 3));
  EXPECT_EQ("#xy", std::string(out, 3));
}

// A kept mapping is taken again by the next map of its file for reading,
// with the file's size as it is then: grown past the room first taken, or
// cut short (nothing past the new end is shown).
TEST_F(MappedFileTest, AKeptMappingServesTheNextMapAtTheFilesSizeNow) {
  plat::MappedFile::DropKept();
  plat::MappedFile map;
  ASSERT_TRUE(map.Map(fd_, false));
  const char* first = map.View(0, 10);
  ASSERT_NE(nullptr, first);
  map.UnmapKeeping();
  EXPECT_FALSE(map.Mapped());
  EXPECT_EQ(0u, map.Size());
  ASSERT_TRUE(map.Map(fd_, false));
  EXPECT_EQ(first, map.View(0, 10)) << "the same mapping, taken again";
  map.UnmapKeeping();

  const std::string block(3u << 20, 'g');
  ASSERT_EQ(static_cast<ssize_t>(block.size()), ::pwrite(fd_, block.data(), block.size(), 10));
  ASSERT_TRUE(map.Map(fd_, false));
  EXPECT_EQ(10u + block.size(), map.Size());
  const char* end = map.View(10 + block.size() - 3, 3);
  ASSERT_NE(nullptr, end);
  EXPECT_EQ("ggg", std::string(end, 3));
  map.UnmapKeeping();

  ASSERT_EQ(0, ::ftruncate(fd_, 4));
  ASSERT_TRUE(map.Map(fd_, false));
  EXPECT_EQ(4u, map.Size());
  EXPECT_EQ(nullptr, map.View(0, 5));
  char out[8] = {};
  EXPECT_EQ(4u, map.Read(0, out, 8));
  EXPECT_EQ("0123", std::string(out, 4));
  map.UnmapKeeping();
  EXPECT_EQ(1, plat::MappedFile::DropKept());
  EXPECT_EQ(0, plat::MappedFile::DropKept());
}

// What is kept: only mappings for reading, one per file, the last four,
// none of a file deleted since, none so large it would hold much memory.
TEST_F(MappedFileTest, OnlyAFewMappingsForReadingAreKept) {
  plat::MappedFile::DropKept();
  plat::MappedFile map;
  ASSERT_TRUE(map.Map(fd_, true));
  map.UnmapKeeping();
  EXPECT_EQ(0, plat::MappedFile::DropKept()) << "a writable mapping is unmapped";

  std::vector<int> fds;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "file" + std::to_string(i);
    temp_->Put(name, "bytes of " + name);
    fds.push_back(::open((temp_->Path() + "/" + name).c_str(), O_RDONLY));
    ASSERT_GE(fds.back(), 0);
  }
  for (int fd : fds) {
    ASSERT_TRUE(map.Map(fd, false));
    map.UnmapKeeping();
  }
  ASSERT_TRUE(map.Map(fds[5], false));  // the same file again: one kept
  map.UnmapKeeping();
  EXPECT_EQ(4, plat::MappedFile::DropKept());

  // A file deleted while kept is let go at the next keep.
  ASSERT_TRUE(map.Map(fds[0], false));
  map.UnmapKeeping();
  ASSERT_EQ(0, ::unlink((temp_->Path() + "/file0").c_str()));
  ASSERT_TRUE(map.Map(fds[1], false));
  map.UnmapKeeping();
  EXPECT_EQ(1, plat::MappedFile::DropKept());
  for (int fd : fds) ::close(fd);

  // A sparse file of 80 MB, mapped and let go: too large to keep.
  temp_->Put("large", "");
  const int large = ::open((temp_->Path() + "/large").c_str(), O_RDWR);
  ASSERT_GE(large, 0);
  ASSERT_EQ(0, ::ftruncate(large, 80 << 20));
  ASSERT_TRUE(map.Map(large, false));
  map.UnmapKeeping();
  EXPECT_EQ(0, plat::MappedFile::DropKept());
  ::close(large);
}

}  // namespace
