// Checks that an exported XML file is well-formed, with xmllint run by exact
// path (libxml2-utils), so every export test parses what it wrote.
#pragma once

#include <string>

namespace testsupport {

// Whether xmllint is installed.
bool XmlLintAvailable();
// 1 when xmllint parses the file (given by host path) without an error; 0
// when it finds one, -1 when it cannot be run.
int XmlWellFormed(const std::string& hostPath);

}  // namespace testsupport
