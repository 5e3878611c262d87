/*
 * Reads and writes keyed values in sections of a profile file through the platform profile
 * functions. Every call first resolves the stored path: a relative path is taken from the current
 * directory and converted to native form. Missing values fall back to defaults, strings to the
 * default text and integers to "0". With a non-zero throw flag, empty values and failed or invalid
 * writes raise VeltINIException with an errno code; otherwise they show up as empty or 0 results.
 * The methods without a section argument use m_strSection.
 */
#include "koru/config/profile_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "koru/config/velt_ini_exception.h"
#include "koru/platform/paths.h"
#include "koru/platform/profile.h"

namespace koru::config {
namespace {

bool is_rooted(const std::string& p) {
  if (p.empty()) return false;
  // "C:x" counts as rooted here even without a backslash.
  if (p[0] == '/' || p[0] == '\\') return true;
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// Leading whitespace, optional sign and up to the first non-digit, in 64 bits
// (18 digits always fit) and then saturated to the 32-bit range.
std::int32_t to_int32(const std::string& text) {
  // Examples: "  -42abc" gives -42, "" gives 0 and "9999999999" saturates to 2147483647.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : value > hi ? hi : value);
}

// A CR or LF in a section, key or value would split its line in the file.
bool breaks_line(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

}  // namespace

ProfileFile::ProfileFile(std::string path, int throw_flag)
    : m_strPath(std::move(path)), m_nThrow(throw_flag) {}

std::optional<std::string> ProfileFile::native_path() const {
  // An empty path names no file, so every read finds nothing and every write fails with ENOENT.
  if (m_strPath.empty()) return std::nullopt;
  std::string internal = platform::to_internal(m_strPath);
  if (!is_rooted(internal)) {
    // Relative to where the program runs, as a Linux user expects.
    std::error_code ec;
    std::string cwd = platform::to_internal(std::filesystem::current_path(ec).string());
    if (ec) return std::nullopt;
    // Adds the separator that the current directory lacks, so that the name is not glued to the
    // last folder name.
    if (cwd.empty() || cwd.back() != '\\') cwd += '\\';
    internal = cwd + internal;
  }
  return platform::to_native(internal);
}

ProfileFile::Access ProfileFile::access() const {
  std::optional<std::string> native = native_path();
  if (!native) return Access::kMissing;
  std::error_code ec;
  auto st = std::filesystem::status(*native, ec);
  if (ec || !std::filesystem::exists(st)) return Access::kMissing;
  if (std::filesystem::is_directory(st)) return Access::kFolder;
  // Opening the file tells a file that cannot be read, for example for lack of permission, apart
  // from one that can.
  std::ifstream probe(*native, std::ios::binary);
  return probe.is_open() ? Access::kReadable : Access::kUnreadable;
}

std::optional<std::string> ProfileFile::find(const std::string& section, const std::string& key,
                                             std::size_t max_len) const {
  std::optional<std::string> native = native_path();
  if (!native) return std::nullopt;
  std::error_code ec;
  // A folder at the path reads as a missing key, not as an error.
  if (std::filesystem::is_directory(*native, ec)) return std::nullopt;
  return platform::profile_find(*native, section, key, max_len);
}

void ProfileFile::fail(int error, const std::string& detail) const {
  throw VeltINIException(m_strPath, error, detail);
}

int ProfileFile::read_string(const std::string& key, std::string& out) const {
  return read_string_in(m_strSection, key, out);
}

int ProfileFile::read_string_in(const std::string& section, const std::string& key,
                                std::string& out) const {
  std::optional<std::string> value = find(section, key, kMaxString);
  // A missing key gives the default text cut to kMaxString.
  out = value ? *value : m_strDefault.substr(0, kMaxString);
  // An empty result (a present but empty value, or an empty default) throws only when the throw
  // flag is set.
  if (out.empty() && m_nThrow != 0) fail(ENODATA, "[" + section + "] " + key + " has no value");
  return static_cast<int>(out.size());
}

std::int32_t ProfileFile::read_int(const std::string& key) const {
  return read_int_in(m_strSection, key);
}

std::int32_t ProfileFile::read_int_in(const std::string& section, const std::string& key) const {
  // A missing key reads as "0", so only a key that is present with an empty value can throw.
  std::string text = find(section, key, kMaxIntText).value_or("0");
  if (text.empty() && m_nThrow != 0) fail(ENODATA, "[" + section + "] " + key + " has no value");
  return to_int32(text);
}

std::int32_t ProfileFile::read_int_into(const std::string& key, std::int32_t& out) const {
  out = read_int(key);
  return out;
}

int ProfileFile::write_string(const std::string& key, const std::string& text) const {
  return write_string_in(m_strSection, key, text);
}

int ProfileFile::write_string_in(const std::string& section, const std::string& key,
                                 const std::string& text) const {
  const std::string what = "writing [" + section + "] " + key;
  // These strings would break or shift the section line or the key=value line, so they are refused
  // with EINVAL before anything is written.
  if (key.empty() || breaks_line(section) || breaks_line(key) || breaks_line(text) ||
      key.find('=') != std::string::npos || section.find(']') != std::string::npos) {
    if (m_nThrow != 0) fail(EINVAL, what);
    return 0;
  }
  std::optional<std::string> native = native_path();
  // Cleared so that a failed write reports the errno that profile_write left, or EIO when it left
  // none.
  errno = 0;
  bool ok = false;
  if (native) {
    std::error_code ec;
    if (std::filesystem::is_directory(*native, ec))
      errno = EISDIR;
    else
      ok = platform::profile_write(*native, section, key, text);
  } else {
    errno = ENOENT;
  }
  if (ok) return 1;
  if (m_nThrow != 0) fail(errno != 0 ? errno : EIO, what);
  return 0;
}

int ProfileFile::write_int(const std::string& key, std::int32_t n) const {
  return write_int_in(m_strSection, key, n);
}

int ProfileFile::write_int_in(const std::string& section, const std::string& key,
                              std::int32_t n) const {
  return write_string_in(section, key, std::to_string(n));
}

}  // namespace koru::config
