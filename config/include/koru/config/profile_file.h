// A profile (INI) file with a current section, a default value that marks a
// missing key, and an optional exception for failures.
//
// Reads keep the profile rules callers rely on: section and key names match
// without regard to case, one pair of quotes around a value is removed, and a
// missing file, section or key gives the default. A string value is cut to 255
// characters, an integer text to 18 before it is converted.
//
// The path may be an internal path (D:\BOOKS\X.INI, drive mapped through the
// settings store), a POSIX path, or a path relative to the current folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace koru::config {

class ProfileFile {
 public:
  static constexpr const char* kDefaultValue = "NONE-000";
  static constexpr std::size_t kMaxString = 255;
  static constexpr std::size_t kMaxIntText = 18;

  // How the file can be reached, for callers that want a clear message in
  // place of a file that silently reads as empty.
  enum class Access { kReadable, kMissing, kFolder, kUnreadable };

  // THROW_FLAG non-zero: an empty value or a failed write throws VeltINIException.
  ProfileFile(std::string path, int throw_flag);

  const std::string& path() const { return m_strPath; }
  Access access() const;

  void set_section(const std::string& section) { m_strSection = section; }
  const std::string& section() const { return m_strSection; }
  void set_default(const std::string& text) { m_strDefault = text; }
  const std::string& default_value() const { return m_strDefault; }
  bool is_default(const std::string& text) const { return text == m_strDefault; }

  // Number of characters read; a missing key gives the default and its length.
  int read_string(const std::string& key, std::string& out) const;
  int read_string_in(const std::string& section, const std::string& key, std::string& out) const;

  // Leading optional sign and digits of the value, saturated to 32 bits;
  // 0 for a missing key or a text that is not a number.
  std::int32_t read_int(const std::string& key) const;
  std::int32_t read_int_in(const std::string& section, const std::string& key) const;
  std::int32_t read_int_into(const std::string& key, std::int32_t& out) const;

  // Non-zero on success. A section, key or value that would break the line
  // structure of the file (line breaks, '=' in a key, ']' in a section) is
  // refused rather than written.
  int write_string(const std::string& key, const std::string& text) const;
  int write_string_in(const std::string& section, const std::string& key,
                      const std::string& text) const;
  int write_int(const std::string& key, std::int32_t n) const;
  int write_int_in(const std::string& section, const std::string& key, std::int32_t n) const;

  // The native path the file is read from; nullopt when its drive is not mapped.
  std::optional<std::string> native_path() const;

 private:
  std::optional<std::string> find(const std::string& section, const std::string& key,
                                  std::size_t max_len) const;
  [[noreturn]] void fail(int error, const std::string& detail) const;

  std::string m_strPath;
  std::string m_strSection;
  std::string m_strDefault = kDefaultValue;
  int m_nThrow;
};

}  // namespace koru::config
