// A fresh folder under /tmp for one test, removed with all it holds when the
// object goes, and the few whole-file helpers the file tests share.
#pragma once

#include <string>

namespace testsupport {

class TempFolder {
 public:
  // The folder is named after the prefix and made at once; Made() tells
  // whether that worked.
  explicit TempFolder(const std::string& prefix);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }

  // Writes bytes to a file below the folder, making the folders on its way.
  void Put(const std::string& rel, const std::string& bytes) const;
  // The bytes of a file below the folder; empty when it cannot be read.
  std::string Read(const std::string& rel) const;

 private:
  std::string path_;
};

// The whole contents of a file given by its host path; empty when it cannot
// be read.
std::string ReadWholeFile(const std::string& hostPath);

}  // namespace testsupport
