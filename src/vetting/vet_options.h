// The four generation options and their file "Generate Options" in the
// project's Vetting folder: four decimal integers, each followed by LF, in
// the order UseBQQuantitiesForRCs, IgnoreUnquantifiedItems,
// IgnoreUncostedItems, AllDescriptionLines. Read as four whitespace-separated
// integers.
#pragma once

#include <string>

namespace vetting {

struct VETGENOPTIONS {
  int UseBQQuantitiesForRCs = 1;
  int IgnoreUnquantifiedItems = 0;
  int IgnoreUncostedItems = 0;
  int AllDescriptionLines = 0;
  bool operator==(const VETGENOPTIONS&) const = default;
};

std::string FormatOptions(const VETGENOPTIONS& o);
// False (options unchanged) when the text does not hold four integers.
bool ParseOptions(const std::string& text, VETGENOPTIONS* o);

// Through a new file of the same folder renamed over the old one; false
// (the old file unchanged, the errno of the failure in *error when given)
// when it cannot be written.
bool WriteOptionsFile(const std::string& path, const VETGENOPTIONS& o, int* error = nullptr);
// False, options unchanged, when the file cannot be opened or read.
bool ReadOptionsFile(const std::string& path, VETGENOPTIONS* o);

}  // namespace vetting
