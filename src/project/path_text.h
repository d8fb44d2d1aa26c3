// Path texts as the project's backup and restore compare and build them:
// either separator taken, letter case ignored in comparisons.
#pragma once

#include <string>

#include "base/paths.h"

namespace pathtext {

inline std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Program paths take either separator; compare them as one.
inline std::string Comparable(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return Upper(path);
}

inline std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  return folder;
}

inline std::string WithoutSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

// The last path component and what lies before it (with its separator).
inline void SplitLast(const std::string& path, std::string& parent, std::string& name) {
  SplitPath(path, parent, name);
}

}  // namespace pathtext
