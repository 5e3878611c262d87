/*
 * Joins a folder and a name in the internal backslash form: a name that is already absolute is
 * returned as it is, and any other name goes under the folder.
 */
#include "koru/config/path_join.h"

#include <cctype>

#include "koru/platform/paths.h"

namespace koru::config {

bool is_absolute_internal(std::string_view name) {
  // "\x" and "C:\x" count as absolute; "C:x" does not.
  if (!name.empty() && name[0] == '\\') return true;
  return name.size() >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         name[2] == '\\';
}

std::string join_path(const std::string& folder, std::string_view name) {
  std::string internal = platform::to_internal(name);
  if (is_absolute_internal(internal)) return internal;
  // A folder ending in a backslash would give a doubled one here; without_trailing_backslash
  // strips a single one.
  return folder + '\\' + internal;
}

std::string without_trailing_backslash(std::string path) {
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace koru::config
