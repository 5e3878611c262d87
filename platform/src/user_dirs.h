// The user's home and base folders, as the freedesktop conventions name them.
#pragma once

#include <string>

namespace koru::platform::detail {

// $HOME, else the password database; empty when neither knows.
std::string home_dir();

// The value of an environment variable that must hold an absolute path
// (relative values are ignored, as the base-directory conventions ask);
// empty when unset or relative.
std::string absolute_env(const char* name);

}  // namespace koru::platform::detail
