// Lookup of built-in and added resources.
#include "platform/resource.h"

#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/resource_table.h"

namespace plat {
namespace {

// Finds resources by type and name in two places: a list filled at run time, searched first, and
// the table built into the executable. The type strings given here must match those in the table,
// since they are what links the enum to its entries. AddResource removes an equal entry before it
// appends, so the list holds at most one per type and name.
const char* TypeName(ResourceType type) {
  switch (type) {
    case ResourceType::Menu: return "menu";
    case ResourceType::Dialog: return "dialog";
    case ResourceType::Bitmap: return "bitmap";
    case ResourceType::Icon: return "icon";
  }
  return "";
}

// Entries move when the vector grows or one is erased. A short string held directly would take its
// characters along; behind the pointer they stay put, so views from FindResource remain valid.
struct Added {
  ResourceType type;
  std::string name;
  std::unique_ptr<std::string> bytes;  // stable address while listed
};

std::vector<Added>& AddedResources() {
  static std::vector<Added> added;
  return added;
}

// Folds ASCII letters only, whatever the locale; other bytes compare exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

bool SameResourceName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::optional<std::string_view> FindResource(ResourceType type, std::string_view name) {
  for (const Added& a : AddedResources())
    if (a.type == type && SameResourceName(a.name, name)) return std::string_view(*a.bytes);
  const char* typeName = TypeName(type);
  for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i) {
    const EmbeddedResource& r = kEmbeddedResources[i];
    if (std::strcmp(r.type, typeName) == 0 && SameResourceName(r.name, name))
      return std::string_view(reinterpret_cast<const char*>(r.data), r.size);
  }
  return std::nullopt;
}

// Id 12 looks up "12", so a resource named "012" is not found by number.
std::optional<std::string_view> FindResource(ResourceType type, int id) {
  return FindResource(type, std::to_string(id));
}

std::string ListResourceNames(ResourceType type, char separator) {
  std::string out;
  auto add = [&](std::string_view n) {
    if (!out.empty()) out += separator;
    out.append(n);
  };
  for (const Added& a : AddedResources())
    if (a.type == type) add(a.name);
  const char* typeName = TypeName(type);
  for (std::size_t i = 0; i < kEmbeddedResourceCount; ++i)
    if (std::strcmp(kEmbeddedResources[i].type, typeName) == 0) add(kEmbeddedResources[i].name);
  return out;
}

void AddResource(ResourceType type, std::string_view name, std::string bytes) {
  // Replacing frees the old bytes, which ends any view of them.
  RemoveResource(type, name);
  AddedResources().push_back({type, std::string(name), std::make_unique<std::string>(std::move(bytes))});
}

void RemoveResource(ResourceType type, std::string_view name) {
  auto& v = AddedResources();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it->type == type && SameResourceName(it->name, name)) {
      v.erase(it);
      return;
    }
}

}  // namespace plat
