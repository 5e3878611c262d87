// Line model of a profile file, shared by the reader and the writer so that
// both agree on what a section or a key line is.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace koru::platform::detail {

struct IniLine {
  enum class Kind { kBlank, kComment, kSection, kKey };
  Kind kind = Kind::kBlank;
  std::string name;                   // section or key name, trimmed
  std::optional<std::string> value;   // key lines: trimmed and unquoted; none without '='
  std::size_t begin = 0;              // offset of the line in the text
  std::size_t next = 0;               // offset of the following line
};

// Splits TEXT into lines at '\n' (a trailing '\r' belongs to the terminator).
// A NUL byte ends a line's content, as it would for a C-string reader; a
// UTF-8 byte-order mark at the start is skipped.
std::vector<IniLine> parse_ini(std::string_view text);

// The value as callers see it: surrounding whitespace trimmed, then one pair
// of matching quotes removed.
std::string unquote_value(std::string_view raw);

}  // namespace koru::platform::detail
