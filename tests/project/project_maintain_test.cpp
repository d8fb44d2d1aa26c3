// Whole-project operations on real project folders: copies that rename only
// the job-code prefix (duplicate, new from template, make template), the
// template without the estimate's data, deletion that keeps its hold and
// removes the control file last, and every operation refused while
// another process has the project open.
#include "project/project_maintain.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/vkeys.h"
#include "project/control_lock.h"
#include "project/open_projects.h"
#include "project/project_open.h"
#include "project_fixture.h"
#include "ui/project_services.h"
#include "ui/window_table.h"

// POSIX has no header that must declare this, so the program does it itself; OTHERHOLDER passes
// these variables on to the process it starts.
extern char** environ;

namespace projecttest {
namespace {

namespace fs = std::filesystem;
namespace am = plat::automation;

// The code is replaced when the name begins with it, in either letter case, and a point follows
// directly. ES.CONTROL with code E stays, since the next character is S; S.S.b1 becomes K.S.b1, so
// a second match further on is left alone; a bare E has no point and stays, while "E." becomes
// "K.".
TEST(CopyRenaming, OnlyALeadingJobCodeAndPointIsReplaced) {
  struct CASE {
    const char* name;
    const char* oldCode;
    const char* expected;
  } cases[] = {
      {"E.CONTROL", "E", "K.CONTROL"},     {"e.defaults", "E", "K.defaults"},   {"Vetting", "E", "Vetting"},
      {"Schedules", "S", "Schedules"},     {"RATES", "A", "RATES"},             {"QUANTS", "S", "QUANTS"},
      {"ES.CONTROL", "E", "ES.CONTROL"},   {"E.CONTROL", "ES", "E.CONTROL"},    {"ES.b0", "ES", "K.b0"},
      {"DEMO.SCLIST", "DeMo", "K.SCLIST"}, {"xE.CONTROL", "E", "xE.CONTROL"},   {"E", "E", "E"},
      {"E.", "E", "K."},                   {"SE.S.b1", "S", "SE.S.b1"},         {"S.S.b1", "S", "K.S.b1"},
  };
  for (const CASE& c : cases) EXPECT_EQ(RenamedForCopy(c.name, c.oldCode, "K"), c.expected) << c.name;
}

// Every entry below folder, relative, folders ending in '/'.
std::vector<std::string> Tree(const std::string& folder) {
  std::vector<std::string> out;
  // The recursive iterator throws on a folder that does not exist; here that counts as an empty
  // tree.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string rel = fs::relative(e.path(), folder).string();
    out.push_back(e.is_directory() ? rel + "/" : rel);
  }
  // The directory iterator gives no fixed order, so two trees can be compared only after sorting.
  std::sort(out.begin(), out.end());
  return out;
}

// Drives the whole-project operations with the project layer's own services installed over the
// recording ones of ProjectTest. Open projects are left to the base TearDown, which deletes
// whatever is still in OpenProjects.
class MaintainTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    builder->WriteProgramFiles();
    host.Data = root;
    SetProjectServices(&ProjectLayerServices());
  }
  void TearDown() override {
    SetProjectServices(nullptr);
    // A test that stopped at a failed ASSERT may leave its fault hook behind; it has to go before
    // the base class clears up, and before the next test.
    plat::SetFileFaultHook(nullptr);
    ProjectTest::TearDown();
  }
  // A project whose sub-folders hold files carrying the job-code prefix, a
  // stray file whose name only starts like the code, and a BackUp folder.
  void WriteProject(const std::string& job, const std::string& folder = "") {
    // A given folder must end in '/', because the job's own folder name is appended to it
    // directly.
    fixture::FIXTUREPROJECT& p = builder->CreateProject(job, "Title of " + job, folder, true);
    // A failed ASSERT in a helper returns from the helper alone. The calling test goes on and is
    // stopped by its own check on the opened project.
    ASSERT_TRUE(builder->WriteSections(p, fixture::FIXTUREBUILDER::DemoSections()));
    ASSERT_TRUE(builder->WriteResources(p, fixture::FIXTUREBUILDER::DemoResources()));
    builder->Projects.clear();
    const std::string dir = (folder.empty() ? root : folder) + job + ".Dir/";
    // Schedules begins with S, one of the job codes used below, so a copy that replaced the bare
    // letter would show up as a renamed folder. BackUp is the one that copies must leave out.
    for (const char* sub : {"Vetting", "Schedules", "RATES", "QUANTS", "BackUp"}) fs::create_directories(dir + sub);
    WriteBytes(dir + "Vetting/" + job + ".PK1", "sheet");
    WriteBytes(dir + "Schedules/" + job + ".DOORS", "schedule");
    WriteBytes(dir + "RATES/" + job + ".r1", "rate");
    // This name has no job code at all and must come through every copy unchanged.
    WriteBytes(dir + "QUANTS/q1", "quantity");
    WriteBytes(dir + "BackUp/" + job + ".b0", "old");
    // For job S this is SX.note: it starts with the code, but no point follows, so a copy keeps
    // the name.
    WriteBytes(dir + job + "X.note", "not the code");
    InstallProjectServices();
  }
  // The opened project is handed back through CurrentProject. It stays owned by the open projects,
  // so a test must not delete it.
  PROJECT* Open(const std::string& job) {
    if (!OpenProjectCode(job, 1)) return nullptr;
    return CurrentProject;
  }
};

// The names a project folder of job J should hold after a copy to K:
// prefix renamed, sub-folders as they were.
std::vector<std::string> Expected(const std::vector<std::string>& source, const std::string& oldCode,
                                  const std::string& newCode, bool withBackUp) {
  std::vector<std::string> out;
  for (const std::string& rel : source) {
    // Tests for a leading "BackUp/", which drops the folder's own entry as well as the files in
    // it.
    if (!withBackUp && rel.rfind("BackUp/", 0) == 0) continue;
    // The search starts before the last character, so the closing '/' of a folder entry is not
    // taken for a separator. "Vetting/" gives no parent and the leaf "Vetting/"; "Vetting/E.PK1"
    // gives the parent "Vetting/" and the leaf "E.PK1".
    size_t slash = rel.find_last_of('/', rel.size() - 2);
    std::string dir = slash == std::string::npos ? "" : rel.substr(0, slash + 1);
    std::string leaf = slash == std::string::npos ? rel : rel.substr(slash + 1);
    // Folder names are kept and files go through RenamedForCopy itself, so this checks that a copy
    // applies the rule throughout; the rule as such is checked by the CopyRenaming table.
    if (leaf.back() != '/') leaf = RenamedForCopy(leaf, oldCode, newCode);
    out.push_back(dir + leaf);
  }
  // New prefixes can change the order of the names, and Tree returns its list sorted.
  std::sort(out.begin(), out.end());
  return out;
}

// Takes each code through the full chain: project, duplicate, template made from the duplicate,
// new project made from that template. The prefix changes at every step, for E from E to K0, then
// T0, then N0.
TEST_F(MaintainTest, CopiesRenameOnlyTheJobCodePrefixForEveryCode) {
  const char* codes[] = {"E", "S", "A", "ES", "DeMo"};
  int n = 0;
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    // The number keeps the names of each round apart, since all rounds share one data folder.
    const std::string job = code, copy = "K" + std::to_string(n), templ = "T" + std::to_string(n),
                      made = "N" + std::to_string(n);
    ++n;
    WriteProject(job);
    // A file the folder holds in another letter case is still the job's.
    std::string lower = job;
    // For DeMo this writes demo.extra, which the copy must turn into K4.extra. The cast is needed
    // because tolower is undefined for negative char values.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    WriteBytes(Folder(job) + lower + ".extra", "x");

    PROJECT* p = Open(job);
    ASSERT_NE(p, nullptr);
    // Taken after the opening, so files that the opening itself adds are part of the comparison.
    const std::vector<std::string> source = Tree(Folder(job));
    ASSERT_EQ(DuplicateProject(p, copy.c_str()), 1);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_STREQ(CurrentProject->JobCodeText, copy.c_str());
    // The copy's own load makes an empty BackUp folder again.
    std::vector<std::string> copied = Tree(Folder(copy));
    EXPECT_NE(std::find(copied.begin(), copied.end(), "BackUp/"), copied.end());
    copied.erase(std::find(copied.begin(), copied.end(), "BackUp/"));
    EXPECT_EQ(copied, Expected(source, job, copy, false));
    EXPECT_EQ(ReadBytes(Folder(copy) + "Vetting/" + copy + ".PK1"), "sheet");
    EXPECT_EQ(Tree(Folder(job)), source);  // the original is untouched

    // A template with the estimate's data keeps every file, renamed.
    host.Templates = {{templ, 1}};
    // Works on the duplicate, which DuplicateProject has left as the current project, so the
    // prefix to replace is now the copy's code.
    CurrentProject->MakeTemplate();
    const std::string templates = root + "Templates/";
    std::vector<std::string> fromCopy = Tree(Folder(copy));
    fromCopy.erase(std::find(fromCopy.begin(), fromCopy.end(), "BackUp/"));
    EXPECT_EQ(Tree(templates + templ + ".Dir/"), Expected(fromCopy, copy, templ, false));
    // The operation changes the hold on the control file while it runs and must give back the
    // shared one.
    EXPECT_EQ(CurrentProject->LockMode, CONTROLLOCK::kShared);

    host.NewProjects = {{made, templ}};
    ASSERT_EQ(NewProjectFromTemplate(), 1);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_STREQ(CurrentProject->JobCodeText, made.c_str());
    // Opening may add files of its own; everything of the template is there.
    const std::vector<std::string> fromTemplate = Expected(Tree(templates + templ + ".Dir/"), templ, made, true);
    const std::vector<std::string> made_tree = Tree(Folder(made));
    for (const std::string& rel : fromTemplate)
      EXPECT_TRUE(std::find(made_tree.begin(), made_tree.end(), rel) != made_tree.end()) << rel;
    while (CurrentProject) CloseCurrentProject();
  }
}

TEST_F(MaintainTest, ATemplateWithoutDataLosesOnlyTheEstimateAndItsOwnVettingFolder) {
  WriteProject("JOB");
  PROJECT* p = Open("JOB");
  ASSERT_NE(p, nullptr);
  host.Templates = {{"Bare", 0}};
  p->MakeTemplate();
  const std::string t = root + "Templates/Bare.Dir/";
  ASSERT_TRUE(fs::exists(t + "Bare.CONTROL") || fs::exists(t + "Bare.Control"));
  // These carry the estimate's data: sections, code list, resources and the like. The second value
  // of the Templates answer, 0, asks for them to be left out.
  for (const char* gone : {"Bare.b0", "Bare.b1", "Bare.CODELIST", "Bare.RESOURCES", "Bare.MRC", "Bare.Area"})
    EXPECT_FALSE(plat::Exists(t + gone)) << gone;
  EXPECT_FALSE(fs::exists(t + "Vetting"));
  EXPECT_TRUE(fs::exists(t + "Schedules/Bare.DOORS"));
  // CODELISTPARMS begins with the removed name CODELIST but has to stay, so the removal must go by
  // the whole extension and not by its start.
  EXPECT_TRUE(plat::Exists(t + "Bare.CODELISTPARMS"));
  EXPECT_TRUE(fs::exists(Folder("JOB") + "Vetting/JOB.PK1"));  // the project keeps its own

  // Declining to replace leaves the template as it was; agreeing replaces it.
  WriteBytes(t + "marker", "kept");
  services.Answers = {0};
  host.Templates = {{"Bare", 1}};
  p->MakeTemplate();
  EXPECT_EQ(ReadBytes(t + "marker"), "kept");
  EXPECT_EQ(services.Texts("confirm").back(), "This Template already exists,Do you want to REPLACE it");
  // Agreeing replaces the folder as a whole: the marker is gone, and as the data is kept this
  // time, the section file is back.
  services.Answers = {1};
  host.Templates = {{"Bare", 1}};
  p->MakeTemplate();
  EXPECT_FALSE(fs::exists(t + "marker"));
  EXPECT_TRUE(plat::Exists(t + "Bare.b0"));

  // A name that would leave the templates folder is refused.
  host.Templates = {{"../Escape", 0}};
  p->MakeTemplate();
  EXPECT_FALSE(fs::exists(root + "Escape.Dir"));
  EXPECT_EQ(services.Texts("inform").back(), "ILLEGAL CHARACTER IN JOB CODE");
}

TEST_F(MaintainTest, NewProjectRefusesAnExistingCodeAndAMissingTemplate) {
  WriteProject("OLD");
  ASSERT_TRUE(builder->WriteStandardTemplate());
  builder->Projects.clear();
  InstallProjectServices();
  // The existing code is refused and the dialog asked again; then a
  // template that is not there ends it before anything is copied.
  host.NewProjects = {{"old", "Standard"}, {"NEW", "Nowhere"}};
  EXPECT_EQ(NewProjectFromTemplate(), 0);
  EXPECT_EQ(services.Texts("error")[0], "THIS PROJECT ALREADY EXISTS");
  EXPECT_EQ(services.Texts("error")[1], "Template 'Nowhere' doesn't exist");
  EXPECT_FALSE(fs::exists(Folder("NEW")));
  // Cancelled: nothing.
  EXPECT_EQ(NewProjectFromTemplate(), 0);
  host.NewProjects = {{"NEW", "Standard"}};
  // The new project makes the stored job list out of date, so the creation must remove it.
  WriteBytes(root + kJobListFile, "stale");
  ASSERT_EQ(NewProjectFromTemplate(), 1);
  EXPECT_STREQ(CurrentProject->JobCodeText, "NEW");
  EXPECT_FALSE(fs::exists(root + kJobListFile));
  EXPECT_NE(std::find(host.Steps.begin(), host.Steps.end(), "defaults"), host.Steps.end());
}

TEST_F(MaintainTest, DuplicateAsksUntilTheCodeIsNewAndLeavesOutTheBackUpFolder) {
  WriteProject("A");
  WriteProject("B");
  PROJECT* p = Open("A");
  ASSERT_NE(p, nullptr);
  host.Choices = {"B", "C"};
  // A null code makes the function ask the host. B is refused with a message, the question is put
  // again, and C is accepted.
  ASSERT_EQ(DuplicateProject(p, nullptr), 1);
  EXPECT_EQ(services.Texts("inform")[0], "Project 'B' already exists");
  // The last two prompts belong to the answers B and C; this is the first of them.
  EXPECT_EQ(host.Prompts[host.Prompts.size() - 2], "for the DUPLICATE");
  EXPECT_TRUE(plat::Exists(Folder("C") + "C.CONTROL"));
  // Looks for the old file under both names, since a copied BackUp folder could hold it either
  // renamed or not.
  EXPECT_FALSE(fs::exists(Folder("C") + "BackUp/A.b0") || fs::exists(Folder("C") + "BackUp/C.b0"));
  // A given code that exists ends it, back in the shared hold.
  PROJECT* c = CurrentProject;
  // A code given by the caller is not asked for again: if it exists, the call ends with 0.
  EXPECT_EQ(DuplicateProject(c, "B"), 0);
  EXPECT_EQ(c->LockMode, CONTROLLOCK::kShared);
  // No code: nothing.
  EXPECT_EQ(DuplicateProject(c, nullptr), 0);
  EXPECT_EQ(c->LockMode, CONTROLLOCK::kShared);
}

// The order of deletions, and a delete that fails.
std::vector<std::string> gDeleted;
// Part of a path whose deletion is to fail; while it is empty no deletion is refused.
std::string gRefuse;
// File hook: true makes the operation fail. The path is recorded before that is decided, so
// gDeleted also holds attempts that were refused.
bool RecordDeletes(plat::FileOp op, std::string_view path) {
  if (op != plat::FileOp::kDelete) return false;
  gDeleted.emplace_back(path);
  return !gRefuse.empty() && path.find(gRefuse) != std::string_view::npos;
}

TEST_F(MaintainTest, DeleteRemovesTheControlFileLastAndKeepsItWhenSomethingStays) {
  WriteProject("GONE");
  PROJECT* p = Open("GONE");
  ASSERT_NE(p, nullptr);
  services.Answers = {0};
  EXPECT_EQ(DeleteProject(p), 0);  // declined
  EXPECT_EQ(services.Texts("confirm").back(), "PERMANENTLY DELETE JOB,*** GONE ***");
  ASSERT_EQ(CurrentProject, p);

  gDeleted.clear();
  // With one section file refusing to go, the control file must not even be tried. It keeps the
  // folder a project that can be opened again, which the second half of the test does to finish
  // the deletion.
  gRefuse = "GONE.b1";
  plat::SetFileFaultHook(RecordDeletes);
  services.Answers = {1};
  // The result is 1 although files remain: the project was closed and the deletion carried out as
  // far as it went. The error message is what tells the user.
  EXPECT_EQ(DeleteProject(p), 1);
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_TRUE(plat::Exists(Folder("GONE") + "GONE.CONTROL"));
  EXPECT_EQ(services.Texts("error").back(), "Project 'GONE' could not be deleted completely");
  for (const std::string& d : gDeleted) EXPECT_EQ(d.find("CONTROL"), std::string::npos) << d;

  gRefuse.clear();
  gDeleted.clear();
  p = Open("GONE");
  ASSERT_NE(p, nullptr);
  services.Answers = {1};
  EXPECT_EQ(DeleteProject(p), 1);
  ASSERT_FALSE(gDeleted.empty());
  // The control file is the last deletion the hook saw, yet the folder is gone too, so the
  // folder's own removal does not pass the hook as kDelete.
  EXPECT_NE(gDeleted.back().find("GONE.CONTROL"), std::string::npos);
  EXPECT_FALSE(fs::exists(Folder("GONE")));
}

// Another process holding a project's control file, as a second copy of
// the suite that has it open does (the test program itself, in the lock
// child mode of the control lock tests).
class OTHERHOLDER {
 public:
  // Returns only after the child has reported on the lock, so a test can rely on the hold from the
  // next statement on. A failure on the way leaves got_ at -1, which the tests' check on Got()
  // catches.
  OTHERHOLDER(const std::string& path, int mode) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Without this the child would hold the writing end of its own input open and would not see it
    // end when the parent closes its side.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string env = "BRONDEL_LOCK_CHILD=" + std::to_string(mode) + ":" + path;
    std::vector<char*> envp{env.data()};
    // An inherited value is left out, so the variable stands in the child's environment once, with
    // the value made here.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "BRONDEL_LOCK_CHILD=", 19) != 0) envp.push_back(*e);
    envp.push_back(nullptr);
    // This Linux path names the program that is running, so the child is the same test binary,
    // steered by the environment variable and not by arguments.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    if (posix_spawn(&pid_, self, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept out[1], the read below would wait forever
    // for a child that died without writing.
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    char buf[4] = {};
    // Blocks until the child writes its result or ends. The first byte is a digit, so '1' becomes
    // 1.
    if (pid_ > 0 && read(out[0], buf, 2) > 0) got_ = buf[0] - '0';
    close(out[0]);
  }
  // Closing the pipe ends the child's input and lets it finish; waiting first would hang. Once
  // waitpid returns, the child has exited and its hold is gone.
  ~OTHERHOLDER() {
    if (toChild_ >= 0) close(toChild_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  int Got() const { return got_; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int got_ = -1;
};

TEST_F(MaintainTest, EveryWholeProjectOperationIsRefusedWhileAnotherProcessHasTheProjectOpen) {
  WriteProject("HELD");
  PROJECT* p = Open("HELD");
  ASSERT_NE(p, nullptr);
  const std::vector<std::string> before = Tree(Folder("HELD"));
  // Two shared holds go together, so the child gets its own while p is open. The operations below
  // need more than a shared hold and must fail for as long as the child lives.
  OTHERHOLDER other(Folder("HELD") + "HELD.CONTROL", CONTROLLOCK::kShared);
  ASSERT_EQ(other.Got(), 1);
  struct CASE {
    const char* what;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"delete", [&] { services.Answers = {1}; DeleteProject(p); }, "Cannot PROCEED,Project in USE"},
      {"duplicate", [&] { DuplicateProject(p, "COPY"); }, "Cannot PROCEED,Project in USE"},
      {"template", [&] { host.Templates = {{"T", 1}}; p->MakeTemplate(); }, "Cannot PROCEED,Project in USE"},
      {"optimise", [&] { p->Optimize(); }, "Cannot PROCEED,Project in USE"},
      {"code list", [&] { p->EditCodeList(); }, "Cannot EDIT this File for,Project in USE"},
      {"library", [&] { p->EditResourceCodes(); }, "Cannot EDIT this File for,Project in USE"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing first makes sure that the last error checked below comes from this case and not
    // from the one before.
    services.Clear();
    c.run();
    // Must stop here on failure: had an operation gone through, p might no longer exist and the
    // next line would read it.
    ASSERT_EQ(CurrentProject, p);
    EXPECT_EQ(p->LockMode, CONTROLLOCK::kShared);
    ASSERT_FALSE(services.Texts("error").empty());
    EXPECT_EQ(services.Texts("error").back(), c.message);
  }
  EXPECT_FALSE(fs::exists(Folder("COPY")));
  EXPECT_FALSE(fs::exists(root + "Templates/T.Dir"));
  EXPECT_EQ(Tree(Folder("HELD")), before);
}

TEST_F(MaintainTest, APasswordThatCannotBeStoredLeavesTheOldOne) {
  PROJECT p("JOB", root.c_str());
  ASSERT_EQ(SetProjectPassword(p, "first"), 1);
  EXPECT_STREQ(p.Defaults.Password, "<first>");
  host.Unstorable = "bad";
  EXPECT_EQ(SetProjectPassword(p, "bad"), 0);
  EXPECT_STREQ(p.Defaults.Password, "<first>");
  EXPECT_EQ(services.Texts("error").back(), "This PASSWORD cannot be stored,Choose another");
  // The refusal must not show the password that was typed.
  EXPECT_EQ(services.Texts("error").back().find("bad"), std::string::npos);
  // An empty password is accepted and removes the one that was set.
  ASSERT_EQ(SetProjectPassword(p, ""), 1);
  EXPECT_STREQ(p.Defaults.Password, "");
}

// A copy that fails part-way: the open of one source file is refused.
bool RefuseOpenOfSectionTwo(plat::FileOp op, std::string_view path) {
  // Matches the source JOB.b1 but not the targets Kept.b1 or HALF.b1, so the copy fails on
  // reading. The size check keeps the subtraction from wrapping on short paths.
  return op == plat::FileOp::kOpen && path.size() >= 5 && path.substr(path.size() - 5) == "OB.b1";
}

TEST_F(MaintainTest, AFailedCopyLeavesNoHalfProjectAndKeepsTheOldTemplate) {
  WriteProject("JOB");
  PROJECT* p = Open("JOB");
  ASSERT_NE(p, nullptr);
  host.Templates = {{"Kept", 1}};
  p->MakeTemplate();
  const std::string t = root + "Templates/Kept.Dir/";
  ASSERT_TRUE(plat::Exists(t + "Kept.b1"));
  WriteBytes(t + "marker", "old template");

  plat::SetFileFaultHook(RefuseOpenOfSectionTwo);
  services.Answers = {1};
  host.Templates = {{"Kept", 1}};
  p->MakeTemplate();
  EXPECT_EQ(services.Texts("error").back(), "Unable to make Template");
  // The old template must still be whole, so it may not be removed until the new copy is complete.
  EXPECT_EQ(ReadBytes(t + "marker"), "old template");
  for (const std::string& rel : Tree(root + "Templates/"))
    EXPECT_EQ(rel.find(".copying"), std::string::npos) << rel;
  EXPECT_EQ(p->LockMode, CONTROLLOCK::kShared);

  EXPECT_EQ(DuplicateProject(p, "HALF"), 0);
  EXPECT_EQ(services.Texts("error").back(), "Error Duplicating 'JOB'");
  EXPECT_FALSE(fs::exists(Folder("HALF")));
  EXPECT_FALSE(fs::exists(root + "HALF.Dir.copying"));
  EXPECT_TRUE(plat::Exists(Folder("JOB") + "JOB.b1"));
  plat::SetFileFaultHook(nullptr);

  // A template folder without its control file is no template.
  fs::create_directories(root + "Templates/Empty.Dir");
  host.NewProjects = {{"FRESH", "Empty"}};
  EXPECT_EQ(NewProjectFromTemplate(), 0);
  EXPECT_EQ(services.Texts("error").back(), "Template 'Empty' doesn't exist");
  EXPECT_FALSE(fs::exists(Folder("FRESH")));
}

TEST_F(MaintainTest, AProjectHeldExclusivelyByAnotherProcessIsNotOpenedHere) {
  WriteProject("BUSY");
  OTHERHOLDER other(Folder("BUSY") + "BUSY.CONTROL", CONTROLLOCK::kExclusive);
  ASSERT_EQ(other.Got(), 1);
  EXPECT_EQ(OpenProjectCode("BUSY", 1), 0);
  EXPECT_EQ(services.Texts("error").back(), "Cannot OPEN,Project in USE");
  EXPECT_EQ(CurrentProject, nullptr);
  // A refused opening must not leave a half-opened project in any slot.
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
}

TEST_F(MaintainTest, OptimiseRewritesEverySectionAndReturnsToTheSharedHold) {
  WriteProject("OPT");
  PROJECT* p = Open("OPT");
  ASSERT_NE(p, nullptr);
  // The optimising must remove this file from the project folder.
  WriteBytes(Folder("OPT") + "NoCollectResources", "0\r\n0\r\n");
  EXPECT_EQ(p->Optimize(), 1);
  EXPECT_FALSE(fs::exists(Folder("OPT") + "NoCollectResources"));
  EXPECT_EQ(p->LockMode, CONTROLLOCK::kShared);
  EXPECT_EQ(p->Changed, 1);
  const auto status = services.Texts("status");
  EXPECT_NE(std::find(status.begin(), status.end(), "2:Optimizing Estimate Worksheets"), status.end());
  EXPECT_EQ(status.back(), "1:Ready");
  // Every section's data is still read after the rewrite.
  p->UpdateTotals(0);
  EXPECT_GT(p->ProjectTotal, 0);
}

// The dialogs themselves, driven as a user drives them on the headless
// desktop.
class DialogTest : public MaintainTest {
 protected:
  void SetUp() override {
    MaintainTest::SetUp();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
  }
  // Watchers and the idle hook refer to local variables of the test body, which are gone by now,
  // so they are dropped before anything else is taken down.
  void TearDown() override {
    am::ClearWatchers();
    am::SetIdleHook(nullptr);
    ResetWindowTable();
    plat::StopPlatform();
    MaintainTest::TearDown();
  }
};

TEST_F(DialogTest, NewProjectDialogTakesOnlyAValidCodeAndEnablesOkWhenBothAreGiven) {
  fs::create_directories(root + "Templates/Standard.Dir");
  fs::create_directories(root + "Templates/Offices.Dir");
  // Each of these starts with the opposite of what is expected, so the test also fails if the
  // dialog never opens and the watcher does not run.
  bool okAtStart = true, okWithCode = false, okWithoutTemplate = true;
  std::string emptied = "x", templateShown, picked;
  am::OnWindowOpen("CreateNewProjectModal", [&](plat::Hwnd d) {
    templateShown = am::GetControl(d, 5).text;
    okAtStart = am::GetControl(d, 1).enabled;
    am::SetControlText(d, 3, "A.B");
    emptied = am::GetControl(d, 3).text;
    am::SetControlText(d, 3, "NEW");
    okWithCode = am::GetControl(d, 1).enabled;
    // The template field offers the templates folder's projects.
    am::SetIdleHook([&] {
      // Installed before the focus moves to the template field, since the list that opens there
      // waits for a key. The hook removes itself, so Return is pressed once.
      am::PressKey(plat::kVkReturn);  // the first listed, "Offices"
      am::SetIdleHook(nullptr);
      return true;
    });
    am::FocusControl(d, 5);
    am::PumpPending();
    picked = am::GetControl(d, 5).text;
    am::FocusControl(d, 3);
    am::SetControlText(d, 5, "");
    okWithoutTemplate = am::GetControl(d, 1).enabled;
    am::SetControlText(d, 5, "Standard");
    am::PressControl(d, 1);
  });
  std::string job, templ;
  // The qualified call goes past the recording host's own version, which would answer from its
  // queue, and runs the real dialog.
  ASSERT_EQ(host.PROJECTHOST::AskNewProject(job, templ), 1);
  EXPECT_EQ(templateShown, "Standard");
  EXPECT_FALSE(okAtStart);
  EXPECT_EQ(emptied, "");
  EXPECT_EQ(services.Texts("inform").at(0), "ILLEGAL CHARACTER IN JOB CODE");
  EXPECT_TRUE(okWithCode);
  EXPECT_EQ(picked, "Offices");
  EXPECT_FALSE(okWithoutTemplate);
  EXPECT_EQ(job, "NEW");
  EXPECT_EQ(templ, "Standard");
  EXPECT_EQ(am::FindDialog("CreateNewProjectModal"), 0u);

  // Cancel empties both answers.
  am::OnWindowOpen("CreateNewProjectModal", [&](plat::Hwnd d) {
    am::SetControlText(d, 3, "OTHER");
    am::PressKey(plat::kVkEscape);
  });
  // Filled beforehand so that the emptying by Cancel can be seen; templ still holds "Standard"
  // from the first run.
  job = "keep";
  EXPECT_EQ(host.PROJECTHOST::AskNewProject(job, templ), 0);
  EXPECT_EQ(job, "");
  EXPECT_EQ(templ, "");
}

TEST_F(DialogTest, TemplateDialogGivesTheNameAndTheKeepDataBox) {
  PROJECT p("JOB", root.c_str());
  am::OnWindowOpen("CreateTemplateModal", [&](plat::Hwnd d) {
    EXPECT_EQ(am::GetControl(d, 4).check, 0);
    am::SetControlText(d, 3, "Offices");
    am::PressControl(d, 4);
    am::PressControl(d, 1);
  });
  std::string name;
  int keep = 0;
  ASSERT_EQ(host.PROJECTHOST::AskTemplateName(p, name, keep), 1);
  EXPECT_EQ(name, "Offices");
  EXPECT_EQ(keep, 1);
  am::OnWindowOpen("CreateTemplateModal", [&](plat::Hwnd d) { am::PressControl(d, 2); });
  EXPECT_EQ(host.PROJECTHOST::AskTemplateName(p, name, keep), 0);
}

TEST_F(DialogTest, TypedJobCodeIsAskedAgainUntilValid) {
  std::vector<std::string> prompts;
  int round = 0;
  am::OnWindowOpen("SelectJobModal", [&](plat::Hwnd d) {
    prompts.push_back(am::GetControl(d, 3).text);
    // The first round types a bad code and any later one a good code, so the test holds whether
    // the refusal keeps the dialog open or opens a new one.
    am::SetControlText(d, 4, round++ == 0 ? "BAD/CODE" : "GOOD");
    am::PressControl(d, 1);
    if (am::FindDialog("SelectJobModal")) {
      // Still open after the refusal: the user types again.
      am::SetControlText(d, 4, "GOOD");
      am::PressControl(d, 1);
    }
  }, false);
  EXPECT_EQ(EnterJobCode("for the DUPLICATE"), "GOOD");
  EXPECT_EQ(prompts.at(0), "for the DUPLICATE");
  EXPECT_EQ(services.Texts("inform").at(0), "ILLEGAL CHARACTER IN JOB CODE");
  // The first watcher would otherwise answer the next dialog too, with a valid code instead of
  // Esc.
  am::ClearWatchers();
  am::OnWindowOpen("SelectJobModal", [&](plat::Hwnd) { am::PressKey(plat::kVkEscape); });
  EXPECT_EQ(EnterJobCode("for the DUPLICATE"), "");
}

}  // namespace
}  // namespace projecttest
