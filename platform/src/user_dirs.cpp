/*
 * Finds the user's folders. An environment variable counts only if it holds an absolute path, and
 * the home folder falls back to the password entry of the real user id.
 */
#include "user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace koru::platform::detail {

std::string absolute_env(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && v[0] == '/') ? std::string(v) : std::string();
}

std::string home_dir() {
  std::string home = absolute_env("HOME");
  if (!home.empty()) return home;
  struct passwd pw {};
  struct passwd* found = nullptr;
  // An entry larger than this buffer makes getpwuid_r fail, and the result is then empty.
  std::vector<char> buf(16384);
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  return {};
}

}  // namespace koru::platform::detail
