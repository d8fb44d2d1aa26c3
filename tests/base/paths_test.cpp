// Tests of the path and folder utilities: splitting, existence, the plain
// copy (same file under two names, no half-written targets), folder tree
// copies with renaming and exclusions, deletions that end when a file
// cannot be deleted, the shared search and file lists.
#include "base/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/frame_hooks.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the path and folder utilities on real files in a temporary folder that is made afresh for
// each test, then compares return codes, file bytes and whole folder listings with what is
// expected. Put and Get take names relative to that folder with forward slashes, while the
// utilities get w_, the same folder with a backslash at its end, so both spellings must lead to
// the same files. The fault hook, the frame hooks and the open file search are shared by the whole
// process, which is why SetUp and TearDown reset them. Tests that install a fault hook take it off
// again before they inspect the files.
class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testsupport::TempFolder>("paths_test");
    ASSERT_TRUE(temp_->Made());
    root_ = temp_->Path();
    w_ = root_ + "\\";  // the program's form of the folder
    SetFrameHooks(nullptr);
    DefaultFrameHooks().Clear();
  }
  void TearDown() override {
    // A failed ASSERT leaves a test early and past its own clean-up, but TearDown still runs, so
    // no hook reaches the next test.
    plat::SetFileFaultHook(nullptr);
    SetFrameHooks(nullptr);
    // FindFile keeps its search open between calls; it is closed before the folder it may be
    // reading is given up.
    CloseFindFile();
    temp_.reset();
  }
  void Put(const std::string& rel, const std::string& bytes) { temp_->Put(rel, bytes); }
  std::string Get(const std::string& rel) { return temp_->Read(rel); }
  // Gives paths relative to the folder asked for, with a slash after each folder, as in "s/" and
  // "s/b.txt". The set makes the order of the directory walk irrelevant. A folder that does not
  // exist throws instead of giving an empty set.
  std::set<std::string> Tree(const std::string& rel) {
    std::set<std::string> out;
    fs::path base = fs::path(root_) / rel;
    for (auto& e : fs::recursive_directory_iterator(base))
      out.insert(fs::relative(e.path(), base).string() + (e.is_directory() ? "/" : ""));
    return out;
  }
  std::unique_ptr<testsupport::TempFolder> temp_;
  std::string root_, w_;
};

TEST(PathText, SplitAndSlashes) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {{"C:\\a\\b.txt", "C:\\a\\", "b.txt"}, {"b.txt", "", "b.txt"}, {"C:\\a\\", "C:\\a\\", ""}};
  for (const auto& c : cases) {
    char folder[64], name[64];
    // The last backslash stays with the folder, so folder and name joined give the path again. A
    // path that ends in a backslash has an empty name.
    SplitPath(c.path, folder, name);
    EXPECT_STREQ(folder, c.folder);
    EXPECT_STREQ(name, c.name);
  }
  char inPlace[64] = "x\\y\\z.b0";
  char name[64];
  // The path buffer also receives the folder, so the name must be taken out before the path is cut
  // short.
  EXPECT_STREQ(SplitPathGetFolder(inPlace, inPlace, name), "x\\y\\");
  EXPECT_STREQ(name, "z.b0");
  for (const char* path : {"C:\\a\\b.txt", "a/b.txt", "b.txt"}) EXPECT_STREQ(ShortName(path), "b.txt") << path;
  EXPECT_STREQ(ShortName("C:\\a\\"), "");

  char p[16] = "";
  // An empty folder stands for the current one; a backslash added to it would make it the root.
  AddBackslash(p);
  EXPECT_STREQ(p, "");
  std::strcpy(p, "a");
  AddBackslash(p);
  // The second call finds the backslash in place and adds none.
  AddBackslash(p);
  EXPECT_STREQ(p, "a\\");
  std::strcpy(p, "a\\\\");
  // Takes off one backslash of the two, not the whole run.
  StripBackslash(p);
  EXPECT_STREQ(p, "a\\");
  std::strcpy(p, "a/b/c");
  NormaliseSlashes(p);
  EXPECT_STREQ(p, "a\\b\\c");
  char full[3] = "ab";
  // The three bytes hold "ab" and its NUL; a backslash would need a fourth.
  AddBackslash(full, sizeof full);  // no room: unchanged
  EXPECT_STREQ(full, "ab");
}

TEST_F(PathsTest, ExistenceKindsAndSizes) {
  Put("Sub/File.txt", "12345");
  // The folder on disk is "Sub", so these lookups must ignore letter case, and a backslash at the
  // end does no harm.
  EXPECT_EQ(FileExists((w_ + "sub\\").c_str()), 1);
  EXPECT_EQ(FileExists((w_ + "SUB\\file.TXT").c_str()), 1);
  EXPECT_EQ(FileExists((w_ + "none").c_str()), 0);
  EXPECT_EQ(FileExists(""), 0);
  // The kinds are 2 for a folder, 1 for a file and -1 for nothing there.
  EXPECT_EQ(GetPathKind((w_ + "sub").c_str()), 2);
  EXPECT_EQ(GetPathKind((w_ + "sub\\file.txt").c_str()), 1);
  EXPECT_EQ(GetPathKind((w_ + "none").c_str()), -1);
  // The sense of the result depends on the mode. Mode 0 answers 0 for a file that is there and 1
  // for a missing one; modes 4 and 6 answer 1 for the file that is there, and mode 4 answers 0 for
  // the missing one.
  EXPECT_EQ(FileAccess((w_ + "sub\\file.txt").c_str(), 0), 0);
  EXPECT_EQ(FileAccess((w_ + "none").c_str(), 0), 1);
  EXPECT_EQ(FileAccess((w_ + "sub\\file.txt").c_str(), 4), 1);
  EXPECT_EQ(FileAccess((w_ + "sub\\file.txt").c_str(), 6), 1);
  EXPECT_EQ(FileAccess((w_ + "none").c_str(), 4), 0);
  EXPECT_EQ(GetFileSize((w_ + "SUB\\FILE.TXT").c_str()), 5);
  // A missing file has size 0 just like an empty one, so the size cannot serve as a test of
  // existence.
  EXPECT_EQ(GetFileSize((w_ + "none").c_str()), 0);
}

TEST_F(PathsTest, CopyFileCopiesBytesExactly) {
  std::string data;
  // Keeps the low eight bits of i * 31, for example 279 - 256 = 23 for i = 9. As 31 is odd, 256
  // steps pass through all byte values, NUL and line ends among them.
  for (int i = 0; i < 25000; ++i) data.push_back(static_cast<char>(i * 31));
  Put("from/big.dat", data);
  // Makes the target folder exist beforehand, since CopyFile fails when it is missing.
  Put("to/keep", "");
  EXPECT_EQ(CopyFile("BIG.DAT", (w_ + "from").c_str(), "copy.dat", (w_ + "to\\").c_str()), 1);
  EXPECT_EQ(Get("to/copy.dat"), data);
  EXPECT_EQ(Tree("to"), (std::set<std::string>{"copy.dat", "keep"}));  // no temporary left
}

TEST_F(PathsTest, CopyFileRefusesTheSameFileUnderAnyName) {
  Put("a/data.b0", "precious");
  // Two names for one file cannot be told by comparing paths, in whatever case. A copy that
  // emptied its target first would empty the source as well.
  ASSERT_EQ(::link((root_ + "/a/data.b0").c_str(), (root_ + "/a/alias.b0").c_str()), 0);
  struct Case {
    const char* from;
    const char* name;
    const char* to;
    const char* newName;
  } cases[] = {
      {"a", "data.b0", "a", "data.b0"},        // same text
      {"a", "data.b0", "A\\", "DATA.B0"},      // same file, other case
      {"a", "data.b0", "a/", "data.b0"},       // other separator
      {"a", "data.b0", "a", "alias.b0"},       // hard link
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CopyFile(c.name, (w_ + c.from).c_str(), c.newName, (w_ + c.to).c_str()), 0) << c.to << c.newName;
    // The return value alone would not show a source that was damaged before the refusal.
    EXPECT_EQ(Get("a/data.b0"), "precious");
  }
}

TEST_F(PathsTest, CopyFileMissingSourceAndFailures) {
  // A missing source counts as success and makes no target, so a result of 1 does not prove that
  // the target exists.
  EXPECT_EQ(CopyFile("none", w_.c_str(), "copy", w_.c_str()), 1);
  EXPECT_FALSE(fs::exists(fs::path(root_) / "copy"));
  Put("src", "new");
  EXPECT_EQ(CopyFile("src", w_.c_str(), "x", (w_ + "nofolder").c_str()), 0);

  // A copy that fails at the last step leaves the old target as it was.
  Put("target", "good old copy");
  // Returning true makes the operation fail. With only the rename refused, the copy has done its
  // writing but has not yet replaced the target.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(CopyFile("src", w_.c_str(), "target", w_.c_str()), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(Get("target"), "good old copy");
  // The exact set also shows that the failed rename left no temporary file behind.
  EXPECT_EQ(Tree(""), (std::set<std::string>{"src", "target"}));
  // So does a source that cannot be read (a folder).
  fs::create_directory(fs::path(root_) / "folder");
  EXPECT_EQ(CopyFile("folder", w_.c_str(), "target", w_.c_str()), 0);
  EXPECT_EQ(Get("target"), "good old copy");
  // A read-only target stays as it is, even for the super-user.
  fs::permissions(fs::path(root_) / "target", fs::perms::owner_read);
  // On Unix a rename is governed by the permissions of the folder, not by those of the file it
  // replaces, so a read-only target is kept only if CopyFile looks at it first.
  EXPECT_EQ(CopyFile("src", w_.c_str(), "TARGET", w_.c_str()), 0);
  EXPECT_EQ(Get("target"), "good old copy");
  fs::permissions(fs::path(root_) / "target", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(CopyFile("src", w_.c_str(), "TARGET", w_.c_str()), 1);
  EXPECT_EQ(Get("target"), "new");
}

TEST_F(PathsTest, CopyFolderTreeRenamesAndExcludesTopLevelOnly) {
  Put("jobs/JOB1.Dir/job1x.b0", "b0");
  Put("jobs/JOB1.Dir/Job1.JOB1", "ext");
  Put("jobs/JOB1.Dir/BackUp/old", "o");
  Put("jobs/JOB1.Dir/celldir/c", "c");
  Put("jobs/JOB1.Dir/sub/BackUp/deep", "d");
  Put("jobs/JOB1.Dir/sub/job1.txt", "t");
  // Copies JOB1.Dir with JOB1 changed to JOB2 in the names, ignoring case in the match: job1x.b0
  // becomes JOB2x.b0. In Job1.JOB1 only the first of the two is replaced.
  EXPECT_EQ(CopyFolderTree("JOB1.Dir", (w_ + "jobs\\").c_str(), (w_ + "jobs").c_str(), "JOB2", "JOB1",
                           "BackUp,celldir"),
            1);
  // BackUp and celldir are left out directly under the copied folder, but sub/BackUp is kept.
  // Renaming does reach into sub.
  EXPECT_EQ(Tree("jobs/JOB2.Dir"),
            (std::set<std::string>{"JOB2x.b0", "JOB2.JOB1", "sub/", "sub/BackUp/", "sub/BackUp/deep",
                                   "sub/JOB2.txt"}));
  EXPECT_EQ(Get("jobs/JOB2.Dir/JOB2x.b0"), "b0");
  // Exclusions compare exactly, letter case included.
  EXPECT_EQ(CopyFolderTree("JOB1.Dir", (w_ + "jobs\\").c_str(), w_.c_str(), "", "", "backup"), 1);
  EXPECT_TRUE(fs::exists(fs::path(root_) / "JOB1.Dir/BackUp/old"));
}

TEST_F(PathsTest, CopyFolderTreeWithEmptyNameCopiesTheContents) {
  Put("proj/a.txt", "a");
  Put("proj/s/b.txt", "b");
  // With no folder name the contents land directly in the target, which is created, without a
  // level of their own.
  EXPECT_EQ(CopyFolderTree("", (w_ + "proj\\").c_str(), (w_ + "backup\\").c_str(), "", "", ""), 1);
  EXPECT_EQ(Tree("backup"), (std::set<std::string>{"a.txt", "s/", "s/b.txt"}));
  // A missing source folder is a failure here, unlike a missing source file in CopyFile.
  EXPECT_EQ(CopyFolderTree("missing", w_.c_str(), w_.c_str(), "", "", ""), 0);
}

TEST_F(PathsTest, CopyFolderTreeHasNoFixedLimits) {
  for (int i = 0; i < 305; ++i) Put("many/f" + std::to_string(i), std::to_string(i));
  const std::string longName(120, 'n');
  Put("many/" + longName, "long");
  EXPECT_EQ(CopyFolderTree("many", w_.c_str(), (w_ + "out").c_str(), "", "", ""), 1);
  // 305 numbered files and the one with the 120-letter name.
  EXPECT_EQ(Tree("out/many").size(), 306u);
  EXPECT_EQ(Get("out/many/" + longName), "long");
}

// A main window whose status strip notes every line it is given.
class StripHooks : public RECORDINGFRAMEHOOKS {
 public:
  StripHooks() { MainWindow = 1; }
  // Overrides the base recorder without calling it, so the calls are kept in order and repeated
  // texts on one line are not lost.
  void ShowStatus(const char* text, int line) override { shown.emplace_back(line, text); }
  std::vector<std::pair<int, std::string>> shown;
};

TEST_F(PathsTest, CopyFolderTreeShowsEachFileOnStatusLine3) {
  Put("p/one.txt", "1");
  StripHooks hooks;
  // The hooks object is local to the test, so it must be taken out again before it goes out of
  // scope.
  SetFrameHooks(&hooks);
  EXPECT_EQ(CopyFolderTree("p", w_.c_str(), (w_ + "q").c_str(), "", "", ""), 1);
  SetFrameHooks(nullptr);
  using Line = std::pair<int, std::string>;
  // One line for the file and none for the folder, then an empty text that clears the strip.
  EXPECT_EQ(hooks.shown, (std::vector<Line>{{3, "Copying 'one.txt'"}, {3, ""}}));
}

TEST_F(PathsTest, CopyFolderTreeIntoItselfEnds) {
  Put("p/f", "1");
  // The target lies inside the source. A copy that followed its own output would make inner/inner
  // and so on without end.
  EXPECT_EQ(CopyFolderTree("", (w_ + "p\\").c_str(), (w_ + "p\\inner").c_str(), "", "", ""), 1);
  EXPECT_EQ(Tree("p"), (std::set<std::string>{"f", "inner/", "inner/f"}));
}

TEST_F(PathsTest, FindFileFirstAndNext) {
  fs::create_directory(fs::path(root_) / "empty");
  EXPECT_STREQ(FindFile("*.*", (w_ + "empty\\").c_str(), 0), "");
  Put("d/b.TXT", "");
  Put("d/A.txt", "");
  Put("d/.hidden", "");
  Put("d/c.dat", "");
  fs::create_directory(fs::path(root_) / "d/Sub");
  // A last argument of 0 starts a search and 1 goes on with it. Names come sorted without regard
  // to case, so "b.TXT" precedes "Sub"; the dot file is passed over, folders are reported, and
  // "*.*" matches names without a dot too.
  EXPECT_STREQ(FindFile("*.*", (w_ + "d\\").c_str(), 0), "A.txt");
  EXPECT_STREQ(FindFile("", "", 1), "b.TXT");
  EXPECT_STREQ(FindFile("", "", 1), "c.dat");
  EXPECT_STREQ(FindFile("", "", 1), "Sub");
  EXPECT_STREQ(FindFile("", "", 1), "");
  EXPECT_STREQ(FindFile("*.txt.", (w_ + "d\\").c_str(), 0), "A.txt");  // trailing dot dropped
  EXPECT_STREQ(FindFile("d\\c.*", w_.c_str(), 0), "c.dat");           // pattern with a folder
}

TEST_F(PathsTest, DeleteFilesDeletesMatchingFilesOnly) {
  Put("t/a.tmp", "");
  Put("t/B.TMP", "");
  Put("t/keep.txt", "");
  fs::create_directory(fs::path(root_) / "t/dir.tmp");
  // Nothing to delete is success, even when the folder itself is missing.
  EXPECT_EQ(DeleteFiles("*.tmp", (w_ + "nothing-here\\").c_str()), 1);
  EXPECT_EQ(DeleteFiles("*.xyz", (w_ + "t\\").c_str()), 1);
  EXPECT_EQ(DeleteFiles("t\\*.tmp", w_.c_str()), 1);
  // The folder dir.tmp matches the pattern but is not a file, so it stays.
  EXPECT_EQ(Tree("t"), (std::set<std::string>{"dir.tmp/", "keep.txt"}));
}

// Kept outside the tests so that the hook lambdas can count without capturing; each test that uses
// it sets it to 0 first.
int deleteAttempts = 0;

TEST_F(PathsTest, DeleteFilesEndsAndReportsWhenAFileCannotBeDeleted) {
  Put("t/a.tmp", "");
  Put("t/locked.tmp", "");
  Put("t/z.tmp", "");
  deleteAttempts = 0;
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    if (op != plat::FileOp::kDelete) return false;
    ++deleteAttempts;
    return path.find("locked") != std::string_view::npos;
  });
  // a.tmp goes, locked.tmp is refused and z.tmp is not tried. A loop that searched again from the
  // start would meet locked.tmp for ever.
  EXPECT_EQ(DeleteFiles("*.tmp", (w_ + "t").c_str()), 0);
  EXPECT_EQ(deleteAttempts, 2);  // tried once, then stopped
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(Tree("t"), (std::set<std::string>{"locked.tmp", "z.tmp"}));
}

TEST_F(PathsTest, RemoveFolderTreeRemovesEverything) {
  Put("gone/a", "");
  Put("gone/.dot", "");
  Put("gone/s/t/deep", "");
  Put("outside/keep", "k");
  fs::create_directory_symlink(fs::path(root_) / "outside", fs::path(root_) / "gone/s/link");
  EXPECT_NE(RemoveFolderTree("GONE", w_.c_str()), 0);
  EXPECT_FALSE(fs::exists(fs::path(root_) / "gone"));
  EXPECT_EQ(Get("outside/keep"), "k");  // a link is removed, never followed
  // Removing a folder that is already gone reports 0, whereas DeleteFiles reports 1 when there is
  // nothing to do.
  EXPECT_EQ(RemoveFolderTree("gone", w_.c_str()), 0);
  EXPECT_EQ(RemoveFolderTree("", ""), 0);  // never the file system root
}

TEST_F(PathsTest, RemoveFolderTreeEndsWhenAnEntryCannotBeRemoved) {
  Put("r/a", "");
  Put("r/s/locked", "");
  Put("r/z", "");
  deleteAttempts = 0;
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    if (op == plat::FileOp::kDelete) ++deleteAttempts;
    return op == plat::FileOp::kDelete && path.find("locked") != std::string_view::npos;
  });
  EXPECT_EQ(RemoveFolderTree("r", w_.c_str()), 0);
  // The fixed count shows that the refused entry is not tried again and that the removal goes no
  // further.
  EXPECT_EQ(deleteAttempts, 2);
  plat::SetFileFaultHook(nullptr);
  EXPECT_TRUE(fs::exists(fs::path(root_) / "r/s/locked"));
}

TEST_F(PathsTest, AnEmptyFolderMeansTheCurrentFolder) {
  Put("left.tmp", "");
  Put("old.transfer", "");
  Put("keep.txt", "k");
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is saved before and put back after the
  // calls.
  fs::current_path(root_);
  EXPECT_EQ(DeleteFiles("*.tmp", ""), 1);
  EXPECT_EQ(DeleteFiles("*.TRANSFER", ""), 1);
  EXPECT_EQ(CopyFile("KEEP.TXT", "", "copy.txt", ""), 1);
  EXPECT_STREQ(FindFile("*.txt", "", 0), "copy.txt");
  CloseFindFile();
  fs::current_path(before);
  EXPECT_EQ(Tree(""), (std::set<std::string>{"copy.txt", "keep.txt"}));
  EXPECT_EQ(Get("copy.txt"), "k");
}

TEST_F(PathsTest, StatusLinesAreRecordedByTheHeadlessDefault) {
  Put("p/one.txt", "1");
  RECORDINGFRAMEHOOKS& hooks = DefaultFrameHooks();
  hooks.MainWindow = 1;
  FrameHooks().ShowStatus("before", 3);
  EXPECT_EQ(CopyFolderTree("p", w_.c_str(), (w_ + "q").c_str(), "", "", ""), 1);
  EXPECT_EQ(hooks.StatusText[3], "");  // cleared at the end
  FrameHooks().ShowStatus("x", 2);
  EXPECT_EQ(hooks.StatusText[2], "x");
}

TEST_F(PathsTest, ListFilesStripsTextAndStaysInsideTheTable) {
  Put("m/Tolvane.exe", "");
  Put("m/lumbrel.EXE", "");
  Put("m/readme.txt", "");
  char table[5][20];
  // Filled with x so that an empty row in the table can only have been written by ListFiles.
  std::memset(table, 'x', sizeof table);
  // The ending is stripped whatever its case, so lumbrel.EXE gives "lumbrel". The final 5 is the
  // number of rows, including the empty one that ends the list.
  EXPECT_EQ(ListFiles(&table[0][0], 20, "*.exe", (w_ + "m").c_str(), ".exe", 0, 5), 2);
  EXPECT_STREQ(table[0], "lumbrel");
  EXPECT_STREQ(table[1], "Tolvane");
  EXPECT_STREQ(table[2], "");
  // A table of two rows holds one name and the end row.
  EXPECT_EQ(ListFiles(&table[0][0], 20, "*.*", (w_ + "m").c_str(), "", 1, 2), 1);
  EXPECT_STREQ(table[1], "");

  char rows[4][8] = {"Bx", "ax", "Cx", ""};
  char sorted[4][8];
  // No row count is passed: the empty row ends the table. The order is by byte value, capitals
  // before small letters, unlike the order of ListFiles.
  SortTextTable(&rows[0][0], &sorted[0][0], 8);
  EXPECT_STREQ(sorted[0], "Bx");
  EXPECT_STREQ(sorted[1], "Cx");
  EXPECT_STREQ(sorted[2], "ax");
  EXPECT_STREQ(sorted[3], "");
}

}  // namespace
