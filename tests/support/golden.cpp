// Golden files' reading and the report of where a text leaves its copy.
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace testsupport {

// The write-out comes before the read, so a fixture with no kept copy yet still leaves its text to
// be copied in.
std::string GoldenText(const std::string& relative, const std::string& written) {
  if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN")) {
    const std::filesystem::path out = std::filesystem::path(keep) / relative;
    std::filesystem::create_directories(out.parent_path());
    std::ofstream(out, std::ios::binary) << written;
  }
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  return fixtures ? ReadWholeFile(std::string(fixtures) + "/" + relative) : std::string();
}

std::string GoldenDifference(const std::string& golden, const std::string& written, const std::string& marker) {
  if (golden == written) return "";
  size_t at = 0, line = 1;
  while (at < golden.size() && at < written.size() && golden[at] == written[at]) {
    if (golden[at] == '\n') ++line;
    ++at;
  }
  auto lineAt = [at](const std::string& s) {
    // Searching from at - 1 keeps the right line when the difference falls on its closing newline.
    const size_t from = at == 0 ? 0 : s.rfind('\n', at - 1) + 1;
    const size_t to = s.find('\n', at);
    return s.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  std::string part;
  // The newline ties the marker to a line's start; a heading on the very first line needs the
  // compare below.
  const size_t head = written.rfind("\n" + marker, at);
  if (head != std::string::npos) part = written.substr(head + 1, written.find('\n', head + 1) - head - 1);
  else if (written.compare(0, marker.size(), marker) == 0) part = written.substr(0, written.find('\n'));
  return "differs at line " + std::to_string(line) + " in \"" + part + "\":\n  now:    " + lineAt(written) +
         "\n  golden: " + lineAt(golden);
}

}  // namespace testsupport
