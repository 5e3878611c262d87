// Joining a file name from a configuration to a folder, in internal path form
// (backslashes, optional drive letter).
#pragma once

#include <string>
#include <string_view>

namespace koru::config {

// True for a name that begins with a backslash, or with a letter, a colon and
// a backslash: such a name is used as it stands.
bool is_absolute_internal(std::string_view name);

// NAME unchanged when absolute, otherwise FOLDER, a backslash and NAME.
// NAME may be given as a POSIX path; it is made internal first.
std::string join_path(const std::string& folder, std::string_view name);

// One trailing backslash removed, if there is one.
std::string without_trailing_backslash(std::string path);

}  // namespace koru::config
