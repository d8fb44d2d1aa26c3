// Temporary test folders and whole-file reads and writes.
#include "support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

// Gives a test its own folder and handles whole files as binary bytes. The constructor has mkdtemp
// choose a unique name; if that fails, path_ stays empty and the destructor removes nothing.
TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data())) path_ = name.data();
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  // With an error code, remove_all reports a failed removal here instead of throwing from the
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempFolder::Put(const std::string& rel, const std::string& bytes) const {
  fs::path p = fs::path(path_) / rel;
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary) << bytes;
}

std::string TempFolder::Read(const std::string& rel) const { return ReadWholeFile((fs::path(path_) / rel).string()); }

std::string ReadWholeFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace testsupport
