// The generation options file.
#include "vetting/vet_options.h"

#include <cstdio>

#include "platform/files.h"
#include "project/settings_files.h"

namespace vetting {

std::string FormatOptions(const VETGENOPTIONS& o) {
  return plat::FormatCString("%d\n%d\n%d\n%d\n", o.UseBQQuantitiesForRCs, o.IgnoreUnquantifiedItems,
                             o.IgnoreUncostedItems, o.AllDescriptionLines);
}

bool ParseOptions(const std::string& text, VETGENOPTIONS* o) {
  int v[4];
  const char* p = text.c_str();
  for (int& x : v) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    const char* end = p;
    long n = plat::ParseLongC(p, &end);
    if (end == p) return false;
    x = static_cast<int>(n);
    p = end;
  }
  *o = VETGENOPTIONS{v[0], v[1], v[2], v[3]};
  return true;
}

bool WriteOptionsFile(const std::string& path, const VETGENOPTIONS& o, int* error) {
  // Put in place as a new file, as the sheets are: a link planted under the
  // name is replaced, never written through.
  return projectfiles::ReplaceFile(path, FormatOptions(o), error) == 1;
}

bool ReadOptionsFile(const std::string& path, VETGENOPTIONS* o) {
  FILE* f = plat::OpenFile(path, "rb");
  if (!f) return false;
  std::string t;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && t.size() < 4096) t.append(buf, n);
  std::fclose(f);
  return ParseOptions(t, o);
}

}  // namespace vetting
