// Paths and drives.
//
// Engine and configuration code keep internal paths: an optional drive letter
// and colon, backslash separators ("D:\BOOKS\INDEX\WORDS.QRN"). Paths entering
// from outside may be POSIX paths and are made internal with to_internal.
// Opening a file goes through to_native, which maps the drive through the
// [Drives] section of the settings store and finds each component without
// regard to case when the exact name is missing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koru::platform {

// A POSIX path becomes an internal one: '/' turns into '\', no drive.
// An internal path is returned unchanged.
std::string to_internal(std::string_view path);

// The native path of an internal path: drive letter through [Drives]
// (an unmapped drive gives nullopt), a path starting with a backslash
// rooted at '/', a relative path left relative to the working folder,
// backslashes turned into '/'. ".." never climbs above a drive's folder or
// '/', as at the root of a drive; a path holding a NUL gives nullopt. When the exact name does not exist, each
// component is looked up without regard to case; when no match exists the
// exact-case path is returned (so that creating the file uses it).
std::optional<std::string> to_native(std::string_view internal);

// The folder a drive letter maps to, from [Drives] (letters without regard to
// case); nullopt when not mapped.
std::optional<std::string> drive_folder(char letter);

// The mapped drive letters, upper case, in alphabetical order (the override's
// when one is set, else the single-letter keys of [Drives] with a folder).
std::vector<char> drive_letters();

// Replaces the drive map for tests and tools (letter -> folder); the settings
// store is no longer consulted for drives while an override is set.
void drives_set_override(std::optional<std::string> spec);  // "D=/x;E=/y" or nullopt

// The parts of an internal path, as _splitpath gives them: drive ("D:" or
// empty), folder (with trailing backslash, or empty), name, extension (with dot).
struct PathParts {
  std::string drive;
  std::string dir;
  std::string name;
  std::string ext;
};
PathParts split_path(std::string_view internal);

}  // namespace koru::platform
