/*
 * Matches a path against a pattern in which each '*' stands for any run of characters. The text
 * before the first star must begin the path, and each later segment is found at its first
 * occurrence after the previous match. The match holds only when the last segment ends exactly at
 * the end of the path.
 */
#include "koru/config/tag_path_pattern.h"

namespace koru::config {

bool tag_path_matches(std::string_view pattern, std::string_view path) {
  std::size_t pos = 0;
  bool floating = false;  // the segment comes after a '*'
  for (;;) {
    std::size_t star = pattern.find('*');
    std::string_view segment = pattern.substr(0, star);
    bool last = star == std::string_view::npos;
    if (last && floating && segment.empty()) return true;  // pattern ends with '*'
    if (floating) {
      std::size_t at = path.find(segment, pos);
      if (at == std::string_view::npos) return false;
      pos = at + segment.size();
    } else {
      if (path.substr(pos, segment.size()) != segment) return false;
      pos += segment.size();
    }
    // For example, "a*c" against "abc": "a" matches at 0, "c" is found at 2, pos becomes 3, which
    // is the size, so the path matches.
    if (last) return pos == path.size();
    pattern.remove_prefix(star + 1);
    floating = true;
  }
}

}  // namespace koru::config
