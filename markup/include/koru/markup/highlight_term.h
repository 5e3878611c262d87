// One word of the current query, possibly with wildcards, restricted to a
// field: every word of a section in that field that matches it is a hit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koru::markup {

class VeltSection;

class HighlightTerm {
 public:
  // FIELD 0 is the whole text. The word is stored lower-cased, as section
  // words are.
  HighlightTerm(std::string_view word, std::int32_t field);
  virtual ~HighlightTerm() = default;

  // Whether a (lower-cased) section word matches the pattern.
  bool Matches(std::string_view word) const;
  // Sets the hit flag of every word of SECTION that matches; returns how many
  // words matched.
  int MarkMatches(VeltSection& section) const;

  const std::string& GetPattern() const { return m_strPattern; }
  std::int32_t GetField() const { return m_nField; }

 private:
  std::string m_strPattern;
  // The pattern with each run of wildcards cut to what it allows ("**" is
  // "*", "!*" is "*"): the same matches, at the cost of one wildcard.
  std::string m_strMatch;
  std::int32_t m_nField;
  bool m_bWildcards;  // plain words compare directly
  // Cheap tests that turn most words away before the pattern is matched:
  // the literal bytes before the first wildcard must start the word, and its
  // length must lie within what the pattern can match.
  std::size_t m_nPrefix = 0;
  std::size_t m_nMinLength = 0;
  std::size_t m_nMaxLength = 0;
};

}  // namespace koru::markup
