// The finisher of fresh vetting sheets: each sheet replaces its old one
// only once synced, failures delete the fresh file and keep the old one and
// come back in the order handed over, more sheets than it holds at once
// wait their turn, and nothing is left undone when it goes.
#include "vetting/sheet_finisher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

using vetting::SHEETFINISHER;

// What the hook fails, and what it saw: asked from the finisher's thread.
std::mutex gHookLock;
std::set<std::string> gFailSync, gFailRename;
std::vector<std::string> gSynced;
std::atomic<int> gSyncDelayMs{0};

bool Hook(plat::FileOp op, std::string_view path) {
  if (op == plat::FileOp::kSync && gSyncDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gSyncDelayMs));
  std::lock_guard<std::mutex> hold(gHookLock);
  const std::string name = fs::path(std::string(path)).filename().string();
  if (op == plat::FileOp::kSync) {
    gSynced.push_back(name);
    return gFailSync.count(name) > 0;
  }
  return op == plat::FileOp::kRename && gFailRename.count(name) > 0;
}

class SheetFinisherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp = std::make_unique<testsupport::TempFolder>("finisher_test");
    ASSERT_TRUE(temp->Made());
    gFailSync.clear();
    gFailRename.clear();
    gSynced.clear();
    gSyncDelayMs = 0;
    plat::SetFileFaultHook(Hook);
  }
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    temp.reset();
  }
  // An old sheet "S<n>" and a fresh "~S<n>" open for the job.
  SHEETFINISHER::JOB Job(int n, bool withFd = true) {
    const std::string code = "S" + std::to_string(n);
    temp->Put(code, "old " + code);
    temp->Put("~" + code, "new " + code);
    SHEETFINISHER::JOB job;
    job.FreshHost = temp->Path() + "/~" + code;
    job.FinalHost = temp->Path() + "/" + code;
    job.Code = code;
    job.Fd = withFd ? ::open(job.FreshHost.c_str(), O_RDWR | O_CLOEXEC) : -1;
    return job;
  }
  std::unique_ptr<testsupport::TempFolder> temp;
};

TEST_F(SheetFinisherTest, EachSheetReplacesItsOldOneOrIsDeletedAndNamed) {
  // More than it holds at once; failures of either step spread over them.
  const int n = static_cast<int>(SHEETFINISHER::kMaxPending) + 9;
  std::vector<std::string> expectedFailed;
  for (int i = 0; i < n; ++i) {
    const std::string code = "S" + std::to_string(i);
    if (i % 7 == 3) gFailSync.insert("~" + code);
    if (i % 11 == 5) gFailRename.insert(code);
    if (i % 7 == 3 || i % 11 == 5) expectedFailed.push_back(code);
  }
  SHEETFINISHER finisher;
  for (int i = 0; i < n; ++i) finisher.Add(Job(i, i != 8));  // S8 came already synced
  EXPECT_EQ(finisher.Wait(), expectedFailed);
  for (int i = 0; i < n; ++i) {
    const std::string code = "S" + std::to_string(i);
    SCOPED_TRACE(code);
    const bool failed = std::find(expectedFailed.begin(), expectedFailed.end(), code) != expectedFailed.end();
    EXPECT_EQ(temp->Read(code), (failed ? "old " : "new ") + code);
    EXPECT_FALSE(fs::exists(temp->Path() + "/~" + code));
  }
  // In the order handed over; the one without a descriptor is not synced
  // again; a failed sync is never followed by a rename.
  std::vector<std::string> synced;
  for (int i = 0; i < n; ++i)
    if (i != 8) synced.push_back("~S" + std::to_string(i));
  EXPECT_EQ(gSynced, synced);
  // A second Wait reports only what failed since.
  EXPECT_TRUE(finisher.Wait().empty());
}

TEST_F(SheetFinisherTest, APendingCodeIsFoundWhateverItsCaseAndTheLastJobsAreDoneOnDestruction) {
  gSyncDelayMs = 40;
  {
    SHEETFINISHER finisher;
    SHEETFINISHER::JOB roof = Job(1);
    roof.Code = "Roof";
    finisher.Add(std::move(roof));
    finisher.Add(Job(2));
    EXPECT_TRUE(finisher.Pending("ROOF"));
    EXPECT_TRUE(finisher.Pending("s2"));
    EXPECT_FALSE(finisher.Pending("ROOFS"));
    EXPECT_FALSE(finisher.Pending("S3"));
    EXPECT_TRUE(finisher.Wait().empty());
    EXPECT_FALSE(finisher.Pending("ROOF"));
    EXPECT_EQ(temp->Read("S1"), "new S1");
    finisher.Add(Job(3));
    finisher.Add(Job(4));
  }
  // Gone without a Wait: what it held was still done.
  EXPECT_EQ(temp->Read("S3"), "new S3");
  EXPECT_EQ(temp->Read("S4"), "new S4");
  EXPECT_FALSE(fs::exists(temp->Path() + "/~S4"));
}

}  // namespace
