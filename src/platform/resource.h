// Resources compiled into the executable: menus, dialog templates, bitmaps
// and the icon, looked up by type and by name without regard to case (a
// numeric id is the name written in decimal). Tests may add resources of
// their own at run time; those hide built-in ones of the same name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

enum class ResourceType { Menu, Dialog, Bitmap, Icon };

// The bytes of a resource; valid for the life of the process (built-in) or
// until RemoveResource (added).
std::optional<std::string_view> FindResource(ResourceType type, std::string_view name);
std::optional<std::string_view> FindResource(ResourceType type, int id);

// Every resource name of a type, in the order the table holds them.
std::string ListResourceNames(ResourceType type, char separator = ',');

void AddResource(ResourceType type, std::string_view name, std::string bytes);
void RemoveResource(ResourceType type, std::string_view name);

// Case-insensitive comparison of ASCII names, as resource names compare.
bool SameResourceName(std::string_view a, std::string_view b);

}  // namespace plat
