// Composing profile (INI) files that the project's profile reader reads back
// value for value.
#pragma once

#include <string>
#include <string_view>

#include "koru/indexer/paged_index.h"

namespace koru::indexer {

class ProfileText {
 public:
  void section(std::string_view name) {
    check(name, "section name");
    if (name.find(']') != std::string_view::npos) throw IndexError("section name with ']'");
    if (!text_.empty()) text_ += "\n";
    text_.append("[").append(name).append("]\n");
  }
  // The reader trims values and takes off one pair of quotes: such values
  // are quoted so that they come back as written.
  void value(std::string_view key, std::string_view value) {
    check(key, "key");
    check(value, "value");
    if (key.find('=') != std::string_view::npos) throw IndexError("key with '='");
    text_.append(key).append("=");
    const bool quote = !value.empty() && (is_blank(value.front()) || is_blank(value.back()) ||
                                          value.front() == '"' || value.front() == '\'');
    if (quote) text_.append("\"").append(value).append("\"\n");
    else text_.append(value).append("\n");
  }
  void value(std::string_view key, long long number) { value(key, std::to_string(number)); }
  const std::string& text() const { return text_; }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t'; }
  static void check(std::string_view s, const char* what) {
    if (s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
      throw IndexError(std::string(what) + " with a line break or NUL cannot be written: " + std::string(s));
  }
  std::string text_;
};

}  // namespace koru::indexer
