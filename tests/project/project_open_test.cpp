// Opening and closing projects as the user does: the job code check, the
// password after the files, a project brought forward instead of opened
// twice, and closing the current one.
#include "project/project_open.h"

#include <gtest/gtest.h>

#include <string>

#include "project/control_lock.h"
#include "project/open_projects.h"
#include "project_fixture.h"

namespace projecttest {
namespace {

// Runs the job code check alone, then opens and closes a project that the fixture writes to disk
// before each test. Tests script the user's answers in host.Passwords and host.Choices, call
// OpenProjectCode, ChooseAndOpenProject or CloseCurrentProject, and read back what was asked and
// said from host.Prompts and services. Besides the return value they look at what an open leaves
// behind: the OpenProjects slots, CurrentProject and the lock on the control file. The services
// have to be in place before a project is opened and are taken out again in TearDown.
TEST(JobCodeCheck, RefusesWhatCouldLeaveTheDataFolderOrNameNoFile) {
  struct CASE {
    std::string code;
    bool valid;
  } cases[] = {
      {"", true},           {"DEMO", true},       {"J-12 West", true},   {std::string(30, 'A'), true},
      {"A\\B", false},      {"A/B", false},       {"..", false},         {"J.1", false},
      {"A:B", false},       {"A*", false},        {"A?", false},         {"A\"B", false},
      {"A<B", false},       {"A>B", false},       {"A|B", false},        {std::string("A\tB"), false},
      {std::string("A\nB"), false}, {std::string(1, '\x7f'), false},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(JobCodeFault(c.code).empty(), c.valid) << "code '" << c.code << "'";
  EXPECT_EQ(JobCodeFault("J.1"), "ILLEGAL CHARACTER IN JOB CODE");
}

// CheckJobCode changes its argument: 31 letters return 0 and leave 30 in the caller's string, with
// one message. The same string passed again returns 1, so a caller can show the cut code and let
// the user accept it.
TEST(JobCodeCheck, ALongCodeIsCutToTheLimitWithTheLimitMessage) {
  RECORDINGSERVICES services;
  SetWsServices(&services);
  std::string code(31, 'K');
  EXPECT_EQ(CheckJobCode(code), 0);
  EXPECT_EQ(code, std::string(30, 'K'));
  ASSERT_EQ(services.Texts("inform").size(), 1u);
  EXPECT_EQ(services.Texts("inform")[0], "JOB CODE MUST NOT EXCEED 30 CHARACTERS");
  EXPECT_EQ(CheckJobCode(code), 1);
  SetWsServices(nullptr);
}

class ProjectOpenTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    WriteDemo();
    host.Data = root;
    SetProjectServices(&ProjectLayerServices());
  }
  void TearDown() override {
    SetProjectServices(nullptr);
    ProjectTest::TearDown();
  }
  // Stores a password in DEMO's defaults (as the scramble would leave it).
  void SetPassword(const std::string& stored) {
    PROJECT* p = Load();
    ASSERT_NE(p, nullptr);
    std::snprintf(p->Defaults.Password, sizeof p->Defaults.Password, "%s", stored.c_str());
    ASSERT_EQ(p->WriteDefaults(), 1);
    p->CloseFiles();
    delete p;
  }
  // A slot in OpenProjects may be null, so the size of the list says nothing about how many
  // projects are open.
  static int OpenCount() {
    int n = 0;
    for (PROJECT* p : OpenProjects) n += p ? 1 : 0;
    return n;
  }
  // Whether another holder could take the project exclusively now.
  bool LockIsFree() {
    CONTROLLOCK other;
    // The probe's own hold has to end with the local object, because tests open DEMO again right
    // after this returned true.
    return other.Take(Folder() + "DEMO.CONTROL", 1) == 1;
  }
};

TEST_F(ProjectOpenTest, AWrongOrCancelledPasswordLeavesNoSlotAndNoLock) {
  // The stored text only makes the project ask. Whether an answer is accepted is decided by
  // host.Admits, so "right" gets in although "stored" is on disk.
  SetPassword("stored");
  host.Admits = "right";
  host.Passwords = {"wrong"};
  EXPECT_EQ(OpenProjectCode("DEMO", 1), 0);
  EXPECT_EQ(host.Prompts.back(), "Enter PASSWORD for 'DEMO'");
  ASSERT_EQ(services.Texts("error").size(), 1u);
  EXPECT_EQ(services.Texts("error")[0], "Sorry - PASSWORD Incorrect");
  EXPECT_EQ(OpenCount(), 0);
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_TRUE(LockIsFree());

  EXPECT_EQ(OpenProjectCode("DEMO", 1), 0);  // no answer: the box was cancelled
  EXPECT_EQ(OpenCount(), 0);

  host.Passwords = {"right"};
  EXPECT_EQ(OpenProjectCode("DEMO", 1), 1);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(OpenCount(), 1);
  EXPECT_FALSE(LockIsFree());
  CloseCurrentProject();
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_TRUE(LockIsFree());
}

// A DEFAULTS file that is not as written (bytes in the lines it writes as
// numbers, or no lines at all) is reported damaged: no password is asked
// for, nothing is held, and the file stays as it is.
TEST_F(ProjectOpenTest, ADamagedDefaultsFileIsReportedDamagedWithoutAskingForAPassword) {
  SetPassword("stored");
  const std::string sound = ReadBytes(Folder() + "DEMO.DEFAULTS");
  // Replaces the n-th line, counted from 1, and keeps its line end. For n = 3 the loop steps past
  // two '\n' and the text up to the next '\r' is exchanged. The file must have that many lines,
  // each ended by CR LF.
  auto line = [&](int n, const std::string& text) {
    std::string bytes = sound;
    size_t at = 0;
    for (int i = 1; i < n; i++) at = bytes.find('\n', at) + 1;
    bytes.replace(at, bytes.find('\r', at) - at, text);
    return bytes;
  };
  // The last case gives its length, 13, because the bytes include zeros: without it the string
  // would end at the first zero, after 9 bytes.
  struct CASE {
    std::string name, bytes;
  } cases[] = {
      {"empty", ""},
      {"garbage over the decimals", line(1, "\x93\xff\x01k")},
      {"a switch that is no number", line(23, "yes")},
      {"a percentage that is no number", line(16, "1.5.x")},
      {"random bytes throughout", std::string("\x7f\x45\x4c\x46\x02\x01\x01\r\n\x00\x00\r\n", 13) + sound},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Folder() + "DEMO.DEFAULTS", c.bytes);
    host.Prompts.clear();
    host.Passwords = {"stored"};
    services.Calls.clear();
    EXPECT_EQ(OpenProjectCode("DEMO", 1), 0);
    // The streamed text is evaluated only when the check fails, that is when Prompts has an entry,
    // so back() is not called on an empty list.
    EXPECT_TRUE(host.Prompts.empty()) << "asked: " << host.Prompts.back();
    const auto errors = services.Texts("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("The project's DEFAULTS file is damaged,'"), 0u) << errors[0];
    EXPECT_NE(errors[0].find("DEMO.DEFAULTS'"), std::string::npos) << errors[0];
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_TRUE(LockIsFree());
    // A refused open must not write the defaults back, or the damaged bytes would be lost to
    // whoever has to repair them.
    EXPECT_EQ(ReadBytes(Folder() + "DEMO.DEFAULTS"), c.bytes);
  }
  // The sound file still asks, and opens.
  WriteBytes(Folder() + "DEMO.DEFAULTS", sound);
  host.Admits = "right";
  host.Passwords = {"right"};
  EXPECT_EQ(OpenProjectCode("DEMO", 1), 1);
  EXPECT_EQ(host.Prompts.back(), "Enter PASSWORD for 'DEMO'");
  CloseCurrentProject();
}

TEST_F(ProjectOpenTest, NoPasswordAsksNothingAndAnOpenProjectIsBroughtForwardInAnyCase) {
  ASSERT_EQ(OpenProjectCode("DEMO", 1), 1);
  PROJECT* first = CurrentProject;
  EXPECT_TRUE(host.Prompts.empty());
  EXPECT_EQ(OpenProjectCode("demo", 1), 1);
  EXPECT_EQ(CurrentProject, first);
  EXPECT_EQ(OpenCount(), 1);
  EXPECT_EQ(OpenProjectCode("NOSUCH", 1), 0);
  // Joined to the data folder this path would lead back to DEMO's own files, so it has to be
  // refused as a code, not looked up. Neither this refusal nor the one for a missing project puts
  // up a message.
  EXPECT_EQ(OpenProjectCode("../DEMO.Dir/DEMO", 1), 0);
  EXPECT_TRUE(services.Texts("error").empty());
  for (auto& t : services.Texts("inform")) ADD_FAILURE() << t;  // the demonstration's structure is whole
  EXPECT_TRUE(services.Texts("confirm").empty());
}

TEST_F(ProjectOpenTest, TheOpenCommandOpensTheChoiceAndCloseMakesTheOtherCurrent) {
  std::filesystem::copy(Folder(), root + "COPY.Dir", std::filesystem::copy_options::recursive);
  // Only the control file gets the new code. The copy's other files keep their DEMO names, and the
  // project still opens as COPY.
  std::filesystem::rename(root + "COPY.Dir/DEMO.Control", root + "COPY.Dir/COPY.Control");
  host.Choices = {"DEMO", ""};
  EXPECT_EQ(ChooseAndOpenProject(), 1);
  EXPECT_EQ(host.Prompts.front(), "TO OPEN");
  PROJECT* demo = CurrentProject;
  EXPECT_EQ(ChooseAndOpenProject(), 0);  // nothing chosen
  EXPECT_EQ(CurrentProject, demo);
  ASSERT_EQ(OpenProjectCode("COPY", 1), 1);
  EXPECT_NE(CurrentProject, demo);
  CloseCurrentProject();
  EXPECT_EQ(CurrentProject, demo);
  CloseCurrentProject();
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_EQ(OpenCount(), 0);
  CloseCurrentProject();  // nothing open: nothing happens
}

}  // namespace
}  // namespace projecttest
