// Shared set-up of the application tests: a fresh temporary program folder
// made the current folder, and helpers to write and read its files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace apptest
