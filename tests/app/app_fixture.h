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

#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/single_copy.h"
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
    plat::ReleaseSingleCopy();
    plat::StopPlatform();
    ProgramFolderTest::TearDown();
  }
};

}  // namespace apptest
