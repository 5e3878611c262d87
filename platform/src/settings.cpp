/*
 * Resolves which settings file reads and writes use. The order is a run-time override, then
 * KORU98_SETTINGS, then the user's file if it exists, then the installed system file. When none
 * exists it falls back to the user's path, so a first write creates it. The path is resolved anew
 * on every call, so a new override or a newly created file takes effect at once.
 */
#include "koru/platform/settings.h"

#include <cstdlib>
#include <mutex>

#include "koru/platform/fs.h"
#include "koru/platform/profile.h"
#include "user_dirs.h"

namespace koru::platform {
namespace {

// Guards override_path between settings_set_override and settings_path.
std::mutex override_mutex;
std::string override_path;

// Empty only when XDG_CONFIG_HOME is not absolute and no home folder is known.
std::string user_settings_path() {
  std::string base = detail::absolute_env("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = detail::home_dir();
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/koru98/settings.ini";
}

// The installed system settings; the build names the folder it installs to.
#ifndef KORU_SYSTEM_SETTINGS
#define KORU_SYSTEM_SETTINGS "/etc/koru98/settings.ini"
#endif
constexpr const char* kSystemSettings = KORU_SYSTEM_SETTINGS;

}  // namespace

void settings_set_override(std::string path) {
  std::lock_guard<std::mutex> lock(override_mutex);
  override_path = std::move(path);
}

std::string settings_path() {
  {
    std::lock_guard<std::mutex> lock(override_mutex);
    if (!override_path.empty()) return override_path;
  }
  if (const char* env = std::getenv("KORU98_SETTINGS"); env != nullptr && *env != '\0') return env;
  std::string user = user_settings_path();
  if (!user.empty() && file_exists(user)) return user;
  if (file_exists(kSystemSettings)) return kSystemSettings;
  // With no file anywhere, the user's path is preferred, so app_profile_write creates the user's
  // file rather than the system one.
  return user.empty() ? std::string(kSystemSettings) : user;
}

bool settings_exist() { return file_exists(settings_path()); }

std::optional<std::string> registry_value(std::string_view name) {
  return profile_find(settings_path(), kRegistrySection, name);
}

std::string app_profile_string(std::string_view section, std::string_view key, std::string_view def) {
  return profile_string(settings_path(), section, key, def);
}

int app_profile_int(std::string_view section, std::string_view key, int def) {
  return profile_int(settings_path(), section, key, def);
}

bool app_profile_write(std::string_view section, std::string_view key, std::string_view value) {
  std::string path = settings_path();
  // The folder passed on keeps its trailing slash; a path with no slash, or one directly under the
  // root, needs no folder made.
  std::size_t slash = path.rfind('/');
  // The user's configuration folder may not exist yet on a fresh account.
  if (slash != std::string::npos && slash > 0) make_folders(path.substr(0, slash + 1));
  return profile_write(path, section, key, value);
}

}  // namespace koru::platform
