// Shared set-up of the application tests: a fresh temporary program folder
// made the current folder, helpers to write and read its files, the
// settings files of a configured folder, and the headless platform.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/system.h"
#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/files.h"
#include "platform/single_copy.h"
#include "ui/project_services.h"
#include "ui/window_table.h"

namespace apptest {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    startFolder = cwd;
    char tmpl[] = "/tmp/brondel-app-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    folder = tmpl;
    ASSERT_EQ(chdir(folder.c_str()), 0);
    setenv("BRONDEL_SINGLE_COPY_DIR", folder.c_str(), 1);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(startFolder.c_str()), 0);
    std::string cmd = "rm -rf '" + folder + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string startFolder;
  std::string folder;
};

// The system file and preferences of a configured program folder: data in
// "data\", printer "B", help in "Help\".
inline constexpr char kConfiguredSystemFile[] =
    "\"B\"\r\n\r\n\r\n\r\n\"data\\\"\r\n\r\n\r\n\"Acme\"\r\n\"Leeds\"\r\n\r\n\r\n\r\n\r\n\"\"\r\n\r\nX\r\n";
inline constexpr char kConfiguredPreferences[] =
    "1\r\nB\\\r\nR\\\r\n0\r\n0\r\n0\r\nHelp\\\r\n0\r\n0\r\n0\r\n0\r\n\r\n4\r\n0\r\n0\r\n";

// A settings file test: a fresh program folder, no platform.
class SettingsFiles : public ProgramFolderTest {};

// Projects as the start-up and the exit need them, without the project
// layer: a job opens when its folder "<data><job>.Dir" holds
// "<job>.CONTROL", and an open project is its job code in a slot. The
// handles are opaque (addresses of the slots' records, never looked into).
class JobFolderProjects : public RECORDINGPROJECTS {
 public:
  int OpenProject(const std::string& job, int flag) override {
    RECORDINGPROJECTS::OpenProject(job, flag);
    std::string dataFolder = System() ? System()->dataFolder : "";
    if (!plat::Exists(dataFolder + job + ".Dir\\" + job + ".CONTROL")) return 0;
    for (PROJECT* p : OpenProjects)
      if (p && plat::NamesEqualNoCase(JobCode(p), job)) {
        CurrentProject = p;
        return 1;
      }
    for (int i = 0; i < kProjectSlots; ++i) {
      if (OpenProjects[i]) continue;
      OpenProjects[i] = Handle(i);
      JobCodes[Handle(i)] = job;
      CurrentProject = OpenProjects[i];
      return 1;
    }
    return 0;
  }
  void CloseProject(PROJECT* project) override {
    RECORDINGPROJECTS::CloseProject(project);
    JobCodes.erase(project);
  }

 private:
  PROJECT* Handle(int slot) { return reinterpret_cast<PROJECT*>(&records[slot]); }
  char records[kProjectSlots] = {};
};

// A program folder with the headless platform running on a manual clock.
class HeadlessProgramTest : public ProgramFolderTest {
 protected:
  void SetUp() override {
    ProgramFolderTest::SetUp();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    plat::automation::UseManualClock();
    ResetWindowTable();
  }
  void TearDown() override {
    plat::automation::ClearWatchers();
    ResetWindowTable();
    plat::ResetQuit();
    plat::ReleaseProgramFolder();
    plat::ReleaseSingleCopy();
    plat::StopPlatform();
    ProgramFolderTest::TearDown();
  }
};

}  // namespace apptest
