// Tests of the file layer: case-insensitive resolution, either separator,
// Windows-1252 names on a UTF-8 host, listings, identity, atomic rename and
// the C-locale number helpers, and the one-writer lock between processes.
#include "platform/files.h"
#include "support/lock_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class FileLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testsupport::TempFolder>("files_test");
    ASSERT_TRUE(temp_->Made());
    root_ = temp_->Path();
  }
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    temp_.reset();
  }
  void Put(const std::string& rel, const std::string& bytes) { temp_->Put(rel, bytes); }
  std::string Get(const std::string& hostPath) { return testsupport::ReadWholeFile(hostPath); }
  std::unique_ptr<testsupport::TempFolder> temp_;
  std::string root_;
};

TEST_F(FileLayerTest, ExistingNamesAreFoundWhateverTheirCaseAndSeparator) {
  Put("Data/Sub/File.TXT", "x");
  EXPECT_EQ(plat::HostPath(root_ + "\\data\\SUB\\file.txt"), root_ + "/Data/Sub/File.TXT");
  EXPECT_EQ(plat::HostPath(root_ + "/DATA/sub/"), root_ + "/Data/Sub/");
  // New components keep the case they were given, below the part that exists.
  EXPECT_EQ(plat::HostPath(root_ + "\\DATA\\NewDir\\X.b0"), root_ + "/Data/NewDir/X.b0");
  FILE* f = plat::OpenFile(root_ + "\\DATA\\sub\\FILE.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'x');
  std::fclose(f);
  EXPECT_EQ(plat::GetPathKind(root_ + "\\data\\sub\\"), plat::PathKind::kFolder);
  EXPECT_EQ(plat::GetPathKind(root_ + "\\data\\sub\\file.txt"), plat::PathKind::kFile);
  EXPECT_EQ(plat::GetPathKind(root_ + "\\data\\nothing"), plat::PathKind::kNone);
}

TEST_F(FileLayerTest, ExactNameWinsOverOtherCaseVariants) {
  Put("abc", "lower");
  Put("ABC", "upper");
  EXPECT_EQ(plat::HostPath(root_ + "/ABC"), root_ + "/ABC");
  EXPECT_EQ(plat::HostPath(root_ + "/abc"), root_ + "/abc");
  EXPECT_EQ(plat::HostPath(root_ + "/Abc"), root_ + "/ABC");  // first in listing order
}

// The resolution as a plain walk, one component at a time, every component
// looked up afresh: what every quicker path of HostPath must agree with.
std::string WalkedHostPath(std::string_view path) {
  auto exists = [](const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
  };
  auto join = [](const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
  };
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  std::string result;
  size_t i = 0;
  if (!path.empty() && separator(path[0])) {
    result = "/";
    while (i < path.size() && separator(path[i])) ++i;
  }
  bool searching = true;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && !separator(path[j])) ++j;
    const std::string comp(path.substr(i, j - i));
    while (j < path.size() && separator(path[j])) ++j;
    i = j;
    std::string host = plat::ToHostName(comp);
    if (searching && comp != "." && comp != "..") {
      if (exists(join(result, host))) {
      } else if (exists(join(result, comp))) {
        host = comp;
      } else {
        std::string found;
        std::vector<std::string> names;
        std::error_code error;  // a folder that cannot be listed matches nothing
        for (fs::directory_iterator it(result.empty() ? "." : result, error), end; !error && it != end;
             it.increment(error))
          names.push_back(it->path().filename().string());
        for (const std::string& n : names)
          if (plat::NamesEqualNoCase(plat::FromHostName(n), comp) && (found.empty() || plat::NameLess(n, found)))
            found = n;
        if (found.empty()) searching = false;
        else host = found;
      }
    }
    result = join(result, host);
  }
  if (path.size() > 1 && separator(path.back()) && result.back() != '/') result.push_back('/');
  return result;
}

TEST_F(FileLayerTest, ResolutionAgreesWithAWalkOfEveryComponent) {
  Put("Job.Dir/Vetting/JOB.P01", "");
  Put("Job.Dir/Vetting/Collection.p01", "");
  Put("Job.Dir/vetting2/x", "");
  Put("Job.Dir/File", "");
  Put("Job.Dir/caf\xC3\xA9/Notes.TXT", "");
  Put("Twin/ab", "");
  Put("Twin/AB", "");
  const char* paths[] = {
      "/Job.Dir/Vetting/JOB.P01",          // exact
      "\\JOB.DIR\\vetting\\job.p01",       // every component in another case
      "/Job.Dir/Vetting/~JOB.P01",         // new name in a folder that exists as given
      "/job.dir/VETTING/~JOB.P01",         // new name in a folder of another case
      "/Job.Dir/Vetting/COLLECTION.P01",   // an existing file in another case, folder as given
      "/Job.Dir/Vetting/New/Deeper/x.b0",  // several new components
      "/Job.Dir/Vetting/",                 // a folder with its separator
      "/Job.Dir/File/under",               // a file where a folder should be
      "/Job.Dir/./Vetting/job.p01",        // dot components
      "/Job.Dir/Vetting/../vetting2/X",
      "/Job.Dir/CAF\xC9/notes.txt",        // Windows-1252 name in another case
      "/Job.Dir/caf\xC3\xA9/new.txt",      // a host name handed in as it is
      "/Job.Dir/CAF\xC9/New.txt",
      "/Twin/aB",                          // two case variants: the first in listing order
      "/Twin/new",
      "/Missing/Vetting/x",
  };
  for (const char* p : paths) EXPECT_EQ(plat::HostPath(root_ + p), WalkedHostPath(root_ + p)) << p;
}

// The lookup keeps nothing between calls: whatever this process or another
// one creates, renames or removes is seen by the next lookup.
TEST_F(FileLayerTest, ResolutionFollowsEveryChangeToTheFolders) {
  const std::string v = root_ + "/Job.Dir/Vetting";
  fs::create_directories(v);
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* asked;
    const char* expected;
  } steps[] = {
      {"nothing yet", [] {}, "/job.dir/vetting/~job.p01", "/Job.Dir/Vetting/~job.p01"},
      {"created here", [&] {
         if (FILE* f = plat::OpenFile(v + "/~JOB.P01", "wb")) std::fclose(f);
       }, "/job.dir/vetting/~job.p01",
       "/Job.Dir/Vetting/~JOB.P01"},
      {"renamed here", [&] { plat::RenameFile(v + "/~job.p01", v + "/JOB.P01"); }, "/job.dir/vetting/~job.p01",
       "/Job.Dir/Vetting/~job.p01"},
      {"renamed here, seen under its new name", [] {}, "/job.dir/vetting/job.p01", "/Job.Dir/Vetting/JOB.P01"},
      {"removed here", [&] { plat::DeleteFile(v + "/job.p01"); }, "/job.dir/vetting/job.p01",
       "/Job.Dir/Vetting/job.p01"},
      {"created by another party", [&] { std::ofstream(v + "/Job.p01"); }, "/JOB.DIR/VETTING/JOB.P01",
       "/Job.Dir/Vetting/Job.p01"},
      {"exact name created by another party", [&] { std::ofstream(v + "/JOB.P01"); }, "/Job.Dir/Vetting/JOB.P01",
       "/Job.Dir/Vetting/JOB.P01"},
      {"removed by another party", [&] { fs::remove(v + "/Job.p01"); }, "/job.dir/vetting/job.p01",
       "/Job.Dir/Vetting/JOB.P01"},
      {"folder renamed by another party", [&] { fs::rename(v, root_ + "/Job.Dir/VET"); },
       "/job.dir/vetting/job.p01", "/Job.Dir/vetting/job.p01"},
      {"folder back in another case", [&] { fs::rename(root_ + "/Job.Dir/VET", root_ + "/Job.Dir/VETTING"); },
       "/job.dir/Vetting/job.p01", "/Job.Dir/VETTING/JOB.P01"},
      {"folder removed by another party", [&] { fs::remove_all(root_ + "/Job.Dir/VETTING"); },
       "/Job.Dir/Vetting/~JOB.P01", "/Job.Dir/Vetting/~JOB.P01"},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(plat::HostPath(root_ + s.asked), root_ + s.expected) << s.what;
    EXPECT_EQ(plat::HostPath(root_ + s.asked), WalkedHostPath(root_ + s.asked)) << s.what;
  }
}

// A layout with every kind of name the quicker queries and opens must get
// right: other cases, twins, links (good, dangling, to a folder), a file
// where a folder should be, Windows-1252 names and host names handed in.
void MakeAwkwardLayout(testsupport::TempFolder& t) {
  t.Put("Job.Dir/Vetting/JOB.P01", "sheet");
  t.Put("Job.Dir/Vetting/Collection.p01", "lines");
  t.Put("Job.Dir/File", "file");
  t.Put("Job.Dir/caf\xC3\xA9/Notes.TXT", "notes");
  t.Put("Twin/ab", "lower");
  t.Put("Twin/AB", "upper");
  t.Put("Twin/Ab", "mixed");
  const std::string r = t.Path();
  fs::create_directories(r + "/Job.Dir/Empty");
  fs::create_symlink(r + "/Job.Dir/Vetting/JOB.P01", r + "/Job.Dir/Link");
  fs::create_symlink(r + "/Job.Dir/nowhere", r + "/Job.Dir/Dangling");
  fs::create_symlink(r + "/Job.Dir/Vetting", r + "/Job.Dir/FolderLink");
  // A host name handed in as it is ("\xC3\xA9t\xC3\xA9"), alone and beside the
  // converted form of the same bytes.
  t.Put("One/\xC3\xA9t\xC3\xA9", "as given");
  t.Put("Both/\xC3\xA9t\xC3\xA9", "as given");
  t.Put("Both/" + plat::ToHostName("\xC3\xA9t\xC3\xA9"), "converted");
}

const char* const kAwkwardPaths[] = {
    "/Job.Dir/Vetting/JOB.P01",          // exact
    "\\job.dir\\VETTING\\job.p01",       // every component in another case
    "/Job.Dir/Vetting/collection.P01",   // only the name in another case
    "/Job.Dir/Vetting/~JOB.P01",         // missing, folder as given
    "/job.dir/vetting/~JOB.P01",         // missing, folder in another case
    "/Job.Dir/Vetting/",                 // folders, with and without a separator
    "/Job.Dir/vetting",
    "/Job.Dir/Vetting//JOB.P01",         // doubled separator
    "/Job.Dir/Vetting/JOB.P01/",         // a file with a separator after it
    "/Job.Dir/File/under",               // a file where a folder should be
    "/Job.Dir/./Vetting/../Vetting/job.p01",
    "/Job.Dir/Link",                     // links: to a file, dangling, to a folder
    "/Job.Dir/LINK",
    "/Job.Dir/Dangling",
    "/Job.Dir/dangling",
    "/Job.Dir/FolderLink/JOB.P01",
    "/Job.Dir/folderlink/job.p01",
    "/Job.Dir/Empty",
    "/Job.Dir/CAF\xC9/notes.txt",        // Windows-1252 name in another case
    "/Job.Dir/caf\xC3\xA9/Notes.TXT",    // a host name handed in as it is
    "/Twin/aB",                          // three case variants
    "/Twin/AB",
    "/Missing/Vetting/x",                // a folder that is not there
    "/One/\xC3\xA9t\xC3\xA9",
    "/Both/\xC3\xA9t\xC3\xA9",
};

// The names left in a tree, each with its bytes ("->" and a target for a
// link, "/" for a folder).
std::vector<std::string> TreeOf(const std::string& root) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().string().substr(root.size());
    if (it->is_symlink()) {
      out.push_back(rel + " -> " + fs::read_symlink(it->path()).filename().string());
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      out.push_back(rel + "/");
    } else {
      out.push_back(rel + " = " + testsupport::ReadWholeFile(it->path().string()));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Each query and open that may skip the lookup answers exactly as the same
// call made on the looked-up host path.
TEST_F(FileLayerTest, QueriesAndOpensAgreeWithTheLookedUpPath) {
  MakeAwkwardLayout(*temp_);
  auto trimmed = [](std::string p) {
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
  };
  auto readAll = [](FILE* f) {
    std::string out;
    if (!f) return std::string("(no file)");
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
  };
  auto inodeOf = [](int fd) {
    struct stat st {};
    if (fd < 0) return static_cast<ino_t>(0);
    ::fstat(fd, &st);
    ::close(fd);
    return st.st_ino;
  };
  for (const char* rel : kAwkwardPaths) {
    const std::string p = root_ + rel;
    SCOPED_TRACE(rel);
    const std::string host = plat::HostPath(trimmed(p));
    struct stat st {};
    const bool there = ::stat(host.c_str(), &st) == 0;
    EXPECT_EQ(plat::GetPathKind(p), !there ? plat::PathKind::kNone
                                           : S_ISDIR(st.st_mode) ? plat::PathKind::kFolder : plat::PathKind::kFile);
    EXPECT_EQ(plat::Exists(p), there);
    plat::FileStamp stamp;
    ASSERT_EQ(plat::GetFileStamp(p, &stamp), there);
    if (there) {
      EXPECT_EQ(stamp.id.inode, static_cast<uint64_t>(st.st_ino));
      EXPECT_EQ(stamp.size, static_cast<uint64_t>(st.st_size));
    }
    EXPECT_EQ(plat::IsReadOnly(p), there && ::access(host.c_str(), W_OK) != 0);
    struct stat own {};
    EXPECT_EQ(plat::IsPlainFile(p), ::lstat(host.c_str(), &own) == 0 && S_ISREG(own.st_mode));
    uint64_t size = 0;
    struct stat untrimmed {};
    const bool sized = ::stat(plat::HostPath(p).c_str(), &untrimmed) == 0;
    ASSERT_EQ(plat::GetFileSize(p, &size), sized);
    if (sized) {
      EXPECT_EQ(size, static_cast<uint64_t>(untrimmed.st_size));
    }
    for (const char* mode : {"rb", "r+b"})
      EXPECT_EQ(readAll(plat::OpenFile(p, mode)), readAll(std::fopen(plat::HostPath(p).c_str(), mode))) << mode;
    EXPECT_EQ(inodeOf(plat::OpenFd(p, O_RDONLY)), inodeOf(::open(plat::HostPath(p).c_str(), O_RDONLY)));
  }
  // Opens that may create go by the lookup: they write to the file it
  // finds and make a new name only where it finds none.
  for (const char* rel : kAwkwardPaths) {
    SCOPED_TRACE(rel);
    testsupport::TempFolder a("files_open_a"), b("files_open_b");
    MakeAwkwardLayout(a);
    MakeAwkwardLayout(b);
    for (const char* mode : {"ab", "wb"}) {
      if (FILE* f = plat::OpenFile(a.Path() + rel, mode)) std::fputs(mode, f), std::fclose(f);
      if (FILE* f = std::fopen(plat::HostPath(b.Path() + rel).c_str(), mode)) std::fputs(mode, f), std::fclose(f);
    }
    const int fa = plat::OpenFd(a.Path() + rel, O_WRONLY | O_CREAT | O_APPEND);
    const int fb = ::open(plat::HostPath(b.Path() + rel).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
    for (int fd : {fa, fb})
      if (fd >= 0) (void)!::write(fd, "fd", 2), ::close(fd);
    EXPECT_EQ(TreeOf(a.Path()), TreeOf(b.Path()));
  }
  // Relative paths, from the current folder.
  char* kept = getcwd(nullptr, 0);
  ASSERT_EQ(0, chdir((root_ + "/Job.Dir").c_str()));
  for (const char* rel : {"vetting\\JOB.P01", "Vetting/JOB.P01", "./File", "Twin", "LINK"}) {
    SCOPED_TRACE(rel);
    EXPECT_EQ(readAll(plat::OpenFile(rel, "rb")), readAll(std::fopen(plat::HostPath(rel).c_str(), "rb")));
    EXPECT_EQ(plat::Exists(rel), ::access(plat::HostPath(rel).c_str(), F_OK) == 0);
  }
  ASSERT_EQ(0, chdir(kept));
  free(kept);
}

// Clearing a name for a new file deletes what DeleteFile deletes, and gives
// a place only where nothing of that name in any case is left: there the
// new file is what the next lookup finds.
TEST_F(FileLayerTest, ClearingANameDeletesWhatDeleteFileDoesAndPlacesOnlyWhereNothingIsLeft) {
  struct CASE {
    const char* path;
    bool placed;  // a place is given
  } cases[] = {
      {"/Job.Dir/Vetting/~JOB.P01", true},         // nothing there
      {"/job.dir/VETTING/~JOB.P01", true},         // nothing there, folder in another case
      {"/Job.Dir/Vetting/JOB.P01", true},          // a leftover of that name
      {"/Job.Dir/Vetting/job.p01", true},          // a leftover in another case
      {"/Job.Dir/Vetting/COLLECTION.P01", true},
      {"/Twin/aB", false},                         // three variants: one goes, two are left
      {"/Twin/ab", false},
      {"/Job.Dir/Empty", false},                   // a folder is never deleted
      {"/Job.Dir/empty", false},
      {"/Job.Dir/Link", true},                     // a link goes, its file stays
      {"/Job.Dir/dangling", true},
      {"/Job.Dir/FolderLink", true},
      {"/Job.Dir/folderlink/job.p01", true},       // through a link to a folder
      {"/Job.Dir/CAF\xC9/NOTES.txt", true},        // Windows-1252 folder in another case
      {"/Job.Dir/caf\xC3\xA9/new", true},          // a host name handed in
      {"/Missing/Vetting/x", false},               // no folder to make it in
      {"/Job.Dir/File/under", false},
      {"/Job.Dir/Vetting/", false},                // not a plain name
      {"/Job.Dir/Vetting/.", false},
      {"/One/\xC3\xA9t\xC3\xA9", true},                // found as given
      {"/Both/\xC3\xA9t\xC3\xA9", false},              // the converted one goes, the other is found next
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.path);
    testsupport::TempFolder a("files_clear_a"), b("files_clear_b");
    MakeAwkwardLayout(a);
    MakeAwkwardLayout(b);
    const bool deleted = plat::DeleteFile(a.Path() + c.path);
    const std::string place = plat::ClearFileName(b.Path() + c.path);
    EXPECT_EQ(TreeOf(a.Path()), TreeOf(b.Path())) << "deleted " << deleted;
    EXPECT_EQ(!place.empty(), c.placed);
    if (place.empty()) continue;
    // The place is what the lookup gives now, and holds nothing.
    EXPECT_EQ(place, plat::HostPath(b.Path() + c.path));
    EXPECT_EQ(place, WalkedHostPath(b.Path() + c.path));
    EXPECT_FALSE(fs::exists(fs::symlink_status(place)));
    FILE* made = plat::CreateNewFile(b.Path() + c.path, place);
    ASSERT_NE(made, nullptr);
    std::fputs("new", made);
    std::fclose(made);
    FILE* found = plat::OpenFile(b.Path() + c.path, "rb");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::fgetc(found), 'n');
    std::fclose(found);
  }
}

TEST_F(FileLayerTest, ANewFileNeverWritesOverANameMadeSinceTheLook) {
  fs::create_directories(root_ + "/Vetting");
  const std::string path = root_ + "\\vetting\\~JOB.P01";
  const std::string place = plat::ClearFileName(path);
  ASSERT_EQ(place, root_ + "/Vetting/~JOB.P01");
  std::ofstream(place) << "theirs";  // another party, between the look and the making
  EXPECT_EQ(plat::CreateNewFile(path, place), nullptr);
  EXPECT_EQ(Get(place), "theirs");
  // The fault hook is asked with the program path, as for any open.
  fs::remove(place);
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view p) {
    return op == plat::FileOp::kOpen && p.substr(p.size() - 8) == "~JOB.P01";
  });
  EXPECT_EQ(plat::CreateNewFile(path, place), nullptr);
  EXPECT_FALSE(fs::exists(place));
  // A delete refused by the hook deletes nothing and gives no place.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kDelete; });
  Put("Vetting/~job.p01", "left");
  EXPECT_EQ(plat::ClearFileName(path), "");
  EXPECT_EQ(Get(root_ + "/Vetting/~job.p01"), "left");
}

// A faulted operation fails with the errno its hook chose (EIO when it
// chose none), so the cause shown is the one the test stands for.
TEST_F(FileLayerTest, AFaultedOperationLeavesTheHooksErrnoAndItsCauseIsNamed) {
  Put("a.txt", "x");
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) {
    if (op == plat::FileOp::kRename) errno = ENOSPC;
    return op != plat::FileOp::kOpen;
  });
  errno = 0;
  EXPECT_FALSE(plat::RenameFile(root_ + "/a.txt", root_ + "/b.txt"));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(plat::DeleteFile(root_ + "/a.txt"));
  EXPECT_EQ(errno, EIO);
  FILE* f = plat::OpenFile(root_ + "/a.txt", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  plat::SetFileFaultHook(nullptr);
  const struct {
    int error;
    const char* cause;
    bool refused;
  } causes[] = {{ENOSPC, "The disk is full", true},
                {EDQUOT, "The disk is full", true},
                {EFBIG, "The file has reached the largest size allowed", true},
                {EROFS, "The disk cannot be written (read-only)", true},
                {EACCES, "Permission to write there is denied", true},
                {EIO, "The disk reported an error", true},
                {EAGAIN, "The system refused the write", false},
                {0, "The system refused the write", false}};
  for (const auto& c : causes) {
    EXPECT_STREQ(plat::WriteFailureCause(c.error), c.cause) << c.error;
    EXPECT_EQ(plat::WriteRefused(c.error), c.refused) << c.error;
  }
}

TEST_F(FileLayerTest, Windows1252NamesAreUtf8OnTheHost) {
  const std::string name = "caf\xE9 \x80.txt";  // e acute, euro sign
  FILE* f = plat::OpenFile(root_ + "\\" + name, "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(fs::exists(fs::path(root_) / "caf\xC3\xA9 \xE2\x82\xAC.txt"));
  std::vector<plat::FolderEntry> list;
  ASSERT_TRUE(plat::ListFolder(root_, "*", &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, name);
  // Accented capitals match their small letters.
  EXPECT_TRUE(plat::Exists(root_ + "\\CAF\xC9 \x80.TXT"));
  // A host name passed through unconverted is still found.
  EXPECT_TRUE(plat::Exists(root_ + "/caf\xC3\xA9 \xE2\x82\xAC.txt"));
  EXPECT_EQ(plat::FromHostName(plat::ToHostName(std::string("\x81\x8D\x9F\xFF", 4))),
            std::string("\x81\x8D\x9F\xFF", 4));
}

TEST(WildcardMatchTest, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},  {"*.*", "a.b", true},     {"*.tmp", "X.TMP", true},
      {"*.tmp", "x.tmpl", false}, {"a?c", "ABC", true},   {"a?c", "ac", false},
      {"JOB.*", "job", true},   {"JOB.*", "job.b0", true}, {"JOB.*", "jobs", false},
      {"*", "", true},          {"*x*", "aXb", true},     {"*.b?", "f.B1", true},
      {"Estimate.v6", "ESTIMATE.V6", true}, {"*ab", "aab", true}, {"", "a", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST_F(FileLayerTest, ListingIsSortedWithoutCaseAndMarksFolders) {
  Put("b.txt", "");
  Put("A.txt", "");
  Put("c.dat", "");
  fs::create_directory(fs::path(root_) / "Zfolder.txt");
  std::vector<plat::FolderEntry> list;
  ASSERT_TRUE(plat::ListFolder(root_ + "\\", "*.TXT", &list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "A.txt");
  EXPECT_EQ(list[1].name, "b.txt");
  EXPECT_EQ(list[2].name, "Zfolder.txt");
  EXPECT_FALSE(list[0].isFolder);
  EXPECT_TRUE(list[2].isFolder);
  EXPECT_FALSE(plat::ListFolder(root_ + "\\missing", "*", &list));
}

TEST_F(FileLayerTest, ListingTellsFilesFoldersAndLinksApart) {
  Put("file", "");
  fs::create_directory(fs::path(root_) / "folder");
  fs::create_symlink(fs::path(root_) / "folder", fs::path(root_) / "link to folder");
  fs::create_symlink(fs::path(root_) / "file", fs::path(root_) / "link to file");
  fs::create_symlink(fs::path(root_) / "nowhere", fs::path(root_) / "link to nothing");
  std::vector<plat::FolderEntry> list;
  ASSERT_TRUE(plat::ListFolder(root_, "*", &list));
  struct CASE {
    const char* name;
    bool folder, link;
  } expected[] = {{"file", false, false},
                  {"folder", true, false},
                  {"link to file", false, true},
                  {"link to folder", true, true},
                  {"link to nothing", false, true}};
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(list[i].name, expected[i].name);
    EXPECT_EQ(list[i].isFolder, expected[i].folder);
    EXPECT_EQ(list[i].isLink, expected[i].link);
  }
}

TEST_F(FileLayerTest, IdentityTellsOneFileUnderTwoNames) {
  Put("one.txt", "1");
  Put("two.txt", "2");
  ASSERT_EQ(::link((root_ + "/one.txt").c_str(), (root_ + "/alias.txt").c_str()), 0);
  EXPECT_TRUE(plat::SameFile(root_ + "/one.txt", root_ + "\\ALIAS.TXT"));
  EXPECT_TRUE(plat::SameFile(root_ + "/one.txt", root_ + "\\ONE.txt"));
  EXPECT_FALSE(plat::SameFile(root_ + "/one.txt", root_ + "/two.txt"));
  EXPECT_FALSE(plat::SameFile(root_ + "/one.txt", root_ + "/none.txt"));
}

TEST_F(FileLayerTest, RenameReplacesAnExistingTargetWhateverItsCase) {
  Put("new.tmp", "fresh");
  Put("Target.DAT", "old");
  EXPECT_TRUE(plat::RenameFile(root_ + "\\new.tmp", root_ + "\\target.dat"));
  EXPECT_EQ(Get(root_ + "/Target.DAT"), "fresh");
  EXPECT_FALSE(fs::exists(fs::path(root_) / "new.tmp"));
}

TEST_F(FileLayerTest, FoldersAndFilesAreCreatedAndRemoved) {
  EXPECT_TRUE(plat::CreateFolder(root_ + "\\Sub\\"));
  EXPECT_FALSE(plat::CreateFolder(root_ + "\\SUB"));  // already there
  Put("Sub/f", "abc");
  uint64_t size = 0;
  EXPECT_TRUE(plat::GetFileSize(root_ + "\\sub\\F", &size));
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(plat::RemoveFolder(root_ + "\\sub"));  // not empty
  EXPECT_FALSE(plat::DeleteFile(root_ + "\\sub"));    // folders are not files
  EXPECT_TRUE(plat::DeleteFile(root_ + "\\SUB\\f"));
  EXPECT_TRUE(plat::RemoveFolder(root_ + "\\sub\\"));
  EXPECT_FALSE(plat::Exists(root_ + "\\sub"));
}

TEST_F(FileLayerTest, TempFilesAreUniqueAndOrdinary) {
  std::string a, b;
  FILE* fa = plat::CreateTempFile(root_ + "\\", &a);
  FILE* fb = plat::CreateTempFile(root_, &b);
  ASSERT_NE(fa, nullptr);
  ASSERT_NE(fb, nullptr);
  EXPECT_NE(a, b);
  std::fputs("x", fa);
  std::fclose(fa);
  std::fclose(fb);
  EXPECT_EQ(Get(plat::HostPath(a)), "x");
  struct stat st;
  ASSERT_EQ(::stat(plat::HostPath(a).c_str(), &st), 0);
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileLayerTest, ReadOnlyFiles) {
  Put("ro.txt", "x");
  EXPECT_FALSE(plat::IsReadOnly(root_ + "\\RO.TXT"));
  EXPECT_FALSE(plat::IsReadOnly(root_ + "\\missing"));
  // The attribute itself, which binds everyone.
  fs::permissions(fs::path(root_) / "ro.txt", fs::perms::owner_read);
  EXPECT_TRUE(plat::IsReadOnly(root_ + "\\RO.TXT"));
  fs::permissions(fs::path(root_) / "ro.txt", fs::perms::owner_read | fs::perms::owner_write);
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";
  fs::permissions(fs::path(root_) / "ro.txt", fs::perms::owner_read);
  EXPECT_TRUE(plat::IsReadOnly(root_ + "\\RO.TXT"));
  EXPECT_EQ(plat::OpenFile(root_ + "\\ro.txt", "r+b"), nullptr);
}

TEST_F(FileLayerTest, FaultHookFailsTheNamedOperation) {
  Put("f", "1");
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kDelete; });
  EXPECT_FALSE(plat::DeleteFile(root_ + "/f"));
  EXPECT_TRUE(plat::Exists(root_ + "/f"));
  plat::SetFileFaultHook(nullptr);
  EXPECT_TRUE(plat::DeleteFile(root_ + "/f"));
}

// The host-path functions serve a worker thread: they look nothing up, so
// a name is taken exactly as given, and each honours the fault hook with the
// host path. A descriptor given to SyncAndClose is closed whatever happens.
TEST_F(FileLayerTest, HostPathFunctionsTakeNamesAsGivenAndHonourTheFaultHook) {
  static std::vector<std::pair<plat::FileOp, std::string>> asked;
  static plat::FileOp failing;
  asked.clear();
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    asked.emplace_back(op, std::string(path));
    return op == failing;
  });
  auto closed = [](int fd) { return ::fcntl(fd, F_GETFD) == -1; };
  const std::string a = root_ + "/a", b = root_ + "/b";
  for (plat::FileOp fail : {plat::FileOp::kSync, plat::FileOp::kRename, plat::FileOp::kDelete}) {
    SCOPED_TRACE(static_cast<int>(fail));
    failing = fail;
    asked.clear();
    Put("a", "new");
    Put("b", "old");
    const int fd = ::open(a.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const int second = plat::DuplicateDescriptor(fd);
    ASSERT_GE(second, 0);
    EXPECT_NE(second, fd);
    EXPECT_EQ(::fcntl(second, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ::close(fd);
    EXPECT_EQ(plat::SyncAndClose(second, a), fail != plat::FileOp::kSync);
    EXPECT_TRUE(closed(second));
    EXPECT_EQ(plat::RenameHostFile(a, b), fail != plat::FileOp::kRename);
    EXPECT_EQ(Get(b), fail == plat::FileOp::kRename ? "old" : "new");
    const std::string left = fail == plat::FileOp::kRename ? a : b;
    EXPECT_EQ(plat::DeleteHostFile(left), fail != plat::FileOp::kDelete);
    EXPECT_EQ(fs::exists(left), fail == plat::FileOp::kDelete);
    const std::vector<std::pair<plat::FileOp, std::string>> expected = {
        {plat::FileOp::kSync, a}, {plat::FileOp::kRename, b}, {plat::FileOp::kDelete, left}};
    EXPECT_EQ(asked, expected);
    fs::remove(a);
    fs::remove(b);
  }
  plat::SetFileFaultHook(nullptr);
  // Exactly the names given: another case is another name here.
  Put("Mixed", "x");
  EXPECT_FALSE(plat::DeleteHostFile(root_ + "/MIXED"));
  EXPECT_TRUE(plat::RenameHostFile(root_ + "/Mixed", root_ + "/MIXED"));
  EXPECT_TRUE(fs::exists(root_ + "/MIXED"));
  // Folders are not files to delete; a bad descriptor syncs nothing.
  fs::create_directory(root_ + "/folder");
  EXPECT_FALSE(plat::DeleteHostFile(root_ + "/folder"));
  EXPECT_TRUE(fs::is_directory(root_ + "/folder"));
  EXPECT_FALSE(plat::SyncAndClose(-1, root_ + "/MIXED"));
  EXPECT_EQ(plat::DuplicateDescriptor(-1), -1);
}

// WriteAt puts every byte at its offset (past the end too, leaving a
// hole of zeros) and asks the fault hook first, with the host path.
TEST_F(FileLayerTest, WriteAtWritesAtTheOffsetAndHonoursTheFaultHook) {
  Put("w", "0123456789");
  const std::string w = root_ + "/w";
  const int fd = ::open(w.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(plat::WriteAt(fd, 2, "ab", w));
  EXPECT_TRUE(plat::WriteAt(fd, 12, std::string("c\0d", 3), w));
  static std::string asked;
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    asked = std::string(path);
    return op == plat::FileOp::kWrite;
  });
  EXPECT_FALSE(plat::WriteAt(fd, 0, "zz", w));
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(asked, w);
  ::close(fd);
  EXPECT_EQ(Get(w), std::string("01ab456789\0\0c\0d", 15));
  EXPECT_FALSE(plat::WriteAt(-1, 0, "x", w));
}

TEST(CLocaleNumbersTest, ParsingTable) {
  struct Case {
    const char* text;
    double value;
    size_t consumed;
  } cases[] = {
      {" -12.5e1x", -125.0, 8}, {"+7", 7.0, 2},   {"abc", 0.0, 0},  {"inf", 0.0, 0},
      {"nan", 0.0, 0},          {"0x10", 0.0, 1}, {".5", 0.5, 2},   {"5.", 5.0, 2},
      {"1e", 1.0, 1},           {"2,5", 2.0, 1},  {"\t3", 3.0, 2},  {"-", 0.0, 0},
  };
  for (const auto& c : cases) {
    const char* end = nullptr;
    EXPECT_DOUBLE_EQ(plat::ParseDoubleC(c.text, &end), c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << c.text;
  }
  EXPECT_EQ(plat::ParseLongC("  -42abc"), -42);
  EXPECT_EQ(plat::ParseLongC("99999999999999999999999"), LONG_MAX);
  EXPECT_EQ(plat::ParseLongC("-99999999999999999999999"), LONG_MIN);
  EXPECT_EQ(plat::ParseIntC("99999999999"), INT_MAX);
  EXPECT_EQ(plat::ParseIntC("x"), 0);
}

TEST(CLocaleNumbersTest, Formatting) {
  char buf[8];
  EXPECT_EQ(plat::FormatC(buf, sizeof buf, "%.2f", 1234.5), 7);
  EXPECT_STREQ(buf, "1234.50");
  EXPECT_EQ(plat::FormatC(buf, sizeof buf, "%d", 123456789), 9);  // truncated, never overrun
  EXPECT_STREQ(buf, "1234567");
  EXPECT_EQ(plat::FormatCString("%.1f|%s", 2.25, std::string(300, 'x').c_str()).size(), 304u);
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 17;
  t.tm_wday = 4;
  t.tm_hour = 21;
  t.tm_min = 5;
  char date[40];
  plat::FormatTimeC(date, sizeof date, "%a %d %b %Y %I:%M%p", t);
  EXPECT_STREQ(date, "Thu 17 Dec 2026 09:05PM");
}

using testsupport::OtherProcessGetsLock;

TEST_F(FileLayerTest, OneProcessAtATimeHoldsTheWriteLock) {
  Put("data", "bytes");
  const std::string path = root_ + "/DATA";  // found whatever its case
  EXPECT_TRUE(OtherProcessGetsLock(path));
  {
    plat::FileWriteLock first, second;
    ASSERT_TRUE(first.Acquire(path));
    ASSERT_TRUE(second.Acquire(root_ + "/data"));  // this process again: counted, not refused
    EXPECT_FALSE(OtherProcessGetsLock(path));
    first.Release();
    EXPECT_FALSE(OtherProcessGetsLock(path)) << "still held by the second";
    // Readers are never blocked.
    std::ifstream in(root_ + "/data");
    std::string text;
    in >> text;
    EXPECT_EQ("bytes", text);
  }
  EXPECT_TRUE(OtherProcessGetsLock(path)) << "released when the last holder goes";

  // A holder that is killed leaves no lock behind.
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t holder = fork();
  if (holder == 0) {
    plat::FileWriteLock lock;
    char c = lock.Acquire(path) ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  ASSERT_EQ('y', c);
  plat::FileWriteLock mine;
  EXPECT_FALSE(mine.Acquire(path));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(mine.Acquire(path));
  close(ready[0]);
  close(ready[1]);

  plat::FileWriteLock missing;
  EXPECT_FALSE(missing.Acquire(root_ + "/none"));
}

// The lock taken on a descriptor already open is the same lock: refused to
// another process, counted with holds taken by name, kept until released
// even when the descriptor it came from is closed.
TEST_F(FileLayerTest, TheWriteLockCanBeTakenOnAnOpenFile) {
  Put("data", "bytes");
  const std::string path = root_ + "/Data";
  FILE* f = plat::OpenFile(path, "r+b");
  ASSERT_NE(f, nullptr);
  plat::FileWriteLock byFd;
  ASSERT_TRUE(byFd.AcquireOpen(fileno(f)));
  EXPECT_FALSE(OtherProcessGetsLock(path));
  {
    plat::FileWriteLock byName;
    EXPECT_TRUE(byName.Acquire(path));  // this process again
  }
  std::fclose(f);
  EXPECT_FALSE(OtherProcessGetsLock(path)) << "held past the close of the stream";
  byFd.Release();
  EXPECT_TRUE(OtherProcessGetsLock(path));
  // A descriptor open for reading only is refused, whether or not this
  // process already holds the file.
  FILE* reader = plat::OpenFile(path, "rb");
  ASSERT_NE(reader, nullptr);
  plat::FileWriteLock refused;
  EXPECT_FALSE(refused.AcquireOpen(fileno(reader)));
  plat::FileWriteLock holder;
  ASSERT_TRUE(holder.Acquire(path));
  EXPECT_FALSE(refused.AcquireOpen(fileno(reader)));
  std::fclose(reader);
  EXPECT_FALSE(refused.AcquireOpen(-1));
}

}  // namespace
