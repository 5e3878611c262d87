// Profile (INI) file services: the private-profile reads and writes the
// engine and the configuration code rely on.
//
// Rules shared by every reader:
//  - section and key names match without regard to case;
//  - a value has its surrounding whitespace trimmed, and one pair of matching
//    quotes ('...' or "...") around it removed;
//  - lines starting with ';' or '#' are comments;
//  - of duplicate sections or keys the first one counts;
//  - a line is read up to a NUL byte; CRLF and LF line ends are both read;
//  - a missing or unreadable file, section or key gives the caller's default
//    (a file over 16 MiB is read up to that size and never rewritten).
// Paths are native (POSIX) paths.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koru::platform {

namespace detail {
struct IniLine;
}

// The value of KEY in SECTION, or nullopt when the file, section or key is
// missing. The value is cut to MAX_LEN characters (the definition reader uses
// 199, the size of its buffer less the NUL).
std::optional<std::string> profile_find(const std::string& path, std::string_view section,
                                        std::string_view key,
                                        std::size_t max_len = std::string::npos);

// A file read once for many look-ups in a row: profile_find checks the file
// for changes at every call, a snapshot only when it is made. Its finds give
// what profile_find gave at that moment.
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(const std::string& path);
  std::optional<std::string> find(std::string_view section, std::string_view key,
                                  std::size_t max_len = std::string::npos) const;

 private:
  std::shared_ptr<const std::vector<detail::IniLine>> lines_;
};

// profile_find with a default.
std::string profile_string(const std::string& path, std::string_view section,
                           std::string_view key, std::string_view def,
                           std::size_t max_len = std::string::npos);

// The integer value of KEY, as the system's GetPrivateProfileInt gives it:
// DEF when the key is missing or its value is empty; otherwise the value of
// the leading optional sign and decimal digits, 0 when there are none ("abc"),
// wrapping around in 32 bits. The engine passes -1 as the default.
int profile_int(const std::string& path, std::string_view section, std::string_view key, int def);

// The conversion profile_int applies to a value: optional sign, decimal
// digits up to the first other character, 0 without digits, 32-bit wrap.
int profile_parse_int(std::string_view text);

// Names of the sections, in file order; names of the keys of one section.
std::vector<std::string> profile_sections(const std::string& path);
std::vector<std::string> profile_keys(const std::string& path, std::string_view section);

// Writes KEY=VALUE into SECTION, creating the file and section when missing and
// keeping every other line as it was. The file is replaced atomically
// (written beside it and renamed). False when it cannot be written, and for a
// name or value holding a line break or NUL, a key holding '=' or a section
// name holding ']' (they would write lines other than the one asked for).
bool profile_write(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

// Removes KEY from SECTION (or the whole section when KEY is empty).
bool profile_erase(const std::string& path, std::string_view section, std::string_view key);

}  // namespace koru::platform
