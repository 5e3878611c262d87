// The settings store: one profile file in place of the registry key and the
// application profile.
//
// Found in this order: the override (velt/koru98 --settings FILE), the
// environment variable KORU98_SETTINGS, $XDG_CONFIG_HOME/koru98/settings.ini
// (default ~/.config/koru98/settings.ini), /etc/koru98/settings.ini.
// A file named explicitly (override or variable) is used whether or not it
// exists yet, so that reads and writes go where the user said. Otherwise the
// first existing one of the last two is used, and when neither exists the
// user's file is where writes go.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace koru::platform {

// Section that stands for HKEY_LOCAL_MACHINE "SOFTWARE\\VELT\\KORU98".
inline constexpr std::string_view kRegistrySection = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELT\\KORU98";

// Sets (or, with an empty string, clears) the path given on the command line.
void settings_set_override(std::string path);

// The settings file in use, as described above.
std::string settings_path();

// True when the settings file in use exists.
bool settings_exist();

// A value of the registry key ("ConfigFile", "documentfile", "documentURL");
// nullopt when the file, the section or the value is missing.
std::optional<std::string> registry_value(std::string_view name);

// The application profile, kept in the same file.
std::string app_profile_string(std::string_view section, std::string_view key,
                               std::string_view def);
int app_profile_int(std::string_view section, std::string_view key, int def);
// Creates the settings file's folder when missing; false when it cannot write.
bool app_profile_write(std::string_view section, std::string_view key, std::string_view value);

}  // namespace koru::platform
