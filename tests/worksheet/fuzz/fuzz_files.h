// Shared by the fuzz drivers of the project's files: a scratch folder that
// lives as long as the process, a column parameter file in its text form,
// and whole-file writes.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzfiles {

inline const std::string& Folder(const char* stem) {
  static std::string folder = [stem] {
    std::string pattern = std::string("/tmp/") + stem + "XXXXXX";
    char* made = mkdtemp(pattern.data());
    return std::string(made ? made : "/tmp") + "/";
  }();
  return folder;
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Bytes(const uint8_t* data, size_t size) {
  return size ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
}

// A parameter file: names "A,B", start offsets "1,9,..", twelve rows of
// one flag per column.
inline std::string Parms(const char* names, const char* widths, const char* flags, int n) {
  std::string out = std::to_string(n + 1) + "\r\n" + widths + "\r\n" + names + "\r\n";
  for (int row = 0; row < 12; row++) out += std::string(flags + row * n, n) + "\r\n";
  out += std::string(n, '0') + "\r\n" + std::string(n, '0') + "\r\n\r\n";
  for (int i = 0; i < n; i++) out += "\"\"\r\n";
  return out;
}

}  // namespace fuzzfiles
