// The publication's own HTML rules, read from the special-tags profile file:
// elements that never have content, elements whose newlines break
// paragraphs, and elements that do not break paragraphs.
#pragma once

#include <string>
#include <unordered_set>

namespace koru::markup {

struct SpecialTags {
  std::unordered_set<std::string> m_setEmpty;        // [HTML End Tag Immediatly]
  std::unordered_set<std::string> m_setNewline;      // [Newline Breaking Tags]
  std::unordered_set<std::string> m_setNonBreaking;  // [Non-Breaking Tags]

  // Fills the three lists from PATH, emptying them first. Each section has
  // "Number" and keys "Tag 0" .. "Tag <Number - 1>"; names are lower-cased,
  // since tag names are compared lower-cased. False (lists left empty) when
  // PATH is empty or cannot be read.
  bool Load(const std::string& path);

  // The path named by the application profile: [Files] "Special Tags".
  static std::string ConfiguredPath();
};

}  // namespace koru::markup
