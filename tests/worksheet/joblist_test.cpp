// The job list rebuilt from project folders, and a busy job list.
#include <filesystem>

#include "kinds_fixture.h"
#include "platform/files.h"
#include "worksheet/joblist.h"

using namespace kindstest;

namespace {

// Each test gets its own Data/ folder under the fixture's root, and the working directory moves to
// that root for the length of the test.
class JobListTest : public KindsTest {
 protected:
  void SetUp() override {
    KindsTest::SetUp();
    keptFolder = std::filesystem::current_path();
    std::filesystem::current_path(root);  // the job list's parameters are in the program folder
    builder->WriteProgramFiles();
    data = root + "Data/";
    std::filesystem::create_directories(data);
  }
  void TearDown() override {
    // The working directory and the static SortOrder outlive the fixture object, so both are put
    // back here; otherwise a descending order set by one test would carry into the next.
    std::filesystem::current_path(keptFolder);
    JOBLIST::SortOrder = 0;
    KindsTest::TearDown();
  }
  // The job code is the folder name less its last four characters, so "abc.dir" gets abc.Defaults,
  // with the title on the fourth line.
  void Project(const std::string& folder, const std::string& title) {
    std::filesystem::create_directories(data + folder);
    std::string job = folder.substr(0, folder.size() - 4);
    WriteBytes(data + folder + "/" + job + ".Defaults", "2\r\n2\r\n2\r\n" + title + "\r\n");
  }
  std::filesystem::path keptFolder;
  std::string data;
};

TEST_F(JobListTest, RecreateListsProjectsWithTitlesAndDropsEmptyFolders) {
  Project("abc.dir", "Alpha Building");
  Project("MID.Dir", "Middle School");
  // OLD.Dir is empty and gets removed, while X.Dir survives because it holds a file, yet gets no
  // row since it has no Defaults file.
  std::filesystem::create_directories(data + "OLD.Dir");
  std::filesystem::create_directories(data + "X.Dir");
  WriteBytes(data + "X.Dir/notes.txt", "kept");
  JOBLIST list(data.c_str(), "to Open");
  EXPECT_STREQ(list.Title, "Select JOB Code to Open");
  EXPECT_STREQ(list.Def.Menu, "DialogMenu");
  ASSERT_EQ(list.Recreate(), 1);
  EXPECT_FALSE(std::filesystem::exists(data + "OLD.Dir"));
  EXPECT_TRUE(std::filesystem::exists(data + "X.Dir"));
  ASSERT_TRUE(list.Open(RF_READ));
  // One empty row plus ABC and MID.
  ASSERT_EQ(list.Rows, 3);
  // The empty row a new file starts with comes first in ascending order.
  EXPECT_EQ(Cell(list, 1, 1), "");
  EXPECT_EQ(Cell(list, 2, 1), "ABC");
  EXPECT_EQ(Cell(list, 2, 2), "Alpha Building");
  EXPECT_EQ(Cell(list, 3, 1), "MID");
  list.Close();
  EXPECT_EQ(services.Texts("status").front(), "1:Recreating Job List");

  // Descending order puts MID ahead of ABC; Rebuild leaves the list open, hence the Close below.
  JOBLIST::SortOrder = 1;
  list.Rebuild();
  ASSERT_TRUE(list.OpenCount > 0);
  EXPECT_EQ(Cell(list, 1, 1), "MID");
  EXPECT_EQ(Cell(list, 2, 1), "ABC");
  list.Close();
}

TEST_F(JobListTest, ABusyJobListIsRetriedToALimitThenReported) {
  std::filesystem::create_directories(data + "Tolvane.jc");  // a folder where the file should be
  JOBLIST list(data.c_str(), "");
  // No pause between attempts, so running through all the retries stays quick.
  list.RetryWaitMs = 0;
  EXPECT_EQ(list.Recreate(), 0);
  auto statuses = services.Texts("status");
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "1:JobList file busy - rtrying"), JOBLIST::kBusyRetries);
  EXPECT_FALSE(services.Texts("error").empty());
}

}  // namespace
