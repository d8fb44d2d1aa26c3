// Golden files: what a test writes, compared with the copy kept under the
// fixtures folder. BRONDEL_WRITE_GOLDEN=<folder> also writes the new text
// there, at the same place under it, to be looked over and copied in.
#pragma once

#include <string>

namespace testsupport {

// The kept text of the fixture at `relative` (e.g. "worksheet/x.txt"), ""
// when it cannot be read; `written` goes to the write-out folder first.
std::string GoldenText(const std::string& relative, const std::string& written);

// Where `written` first leaves `golden`: the line number, the heading of the
// part it lies in (the last line before it starting with `marker`), and
// the two lines side by side. "" when they are equal.
std::string GoldenDifference(const std::string& golden, const std::string& written, const std::string& marker);

}  // namespace testsupport
