// The table of built-in resources. The build generates its definition from
// the files under resources/ (tools/rescomp.cpp); only resource.cpp reads it.
#pragma once

#include <cstddef>

namespace plat {

struct EmbeddedResource {
  const char* type;  // "menu", "dialog", "bitmap", "icon"
  const char* name;  // the file name without its extension
  const unsigned char* data;
  std::size_t size;
};

extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;

}  // namespace plat
