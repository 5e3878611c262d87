#include "koru/markup/highlight_term.h"

#include <algorithm>

#include "koru/markup/markup_text.h"
#include "koru/markup/match_pattern.h"
#include "koru/markup/velt_section.h"

namespace koru::markup {

namespace {
constexpr std::size_t kStarSkip = 1000;  // what "*" may skip (match_pattern.cpp)
}

HighlightTerm::HighlightTerm(std::string_view word, std::int32_t field)
    : m_strPattern(AsciiLower(word)), m_nField(field), m_bWildcards(HasWildcards(m_strPattern)) {
  // "?" and each literal byte take exactly one byte of the word; "!" and "*"
  // allow up to one and up to kStarSkip more. Summing the allowances can
  // only overstate the longest match, which is all a quick test may do.
  m_nPrefix = std::min(m_strPattern.find_first_of("*?!"), m_strPattern.size());
  for (char c : m_strPattern) {
    if (c == '!') ++m_nMaxLength;
    else if (c == '*') m_nMaxLength += kStarSkip;
    else ++m_nMinLength, ++m_nMaxLength;
  }
}

bool HighlightTerm::Matches(std::string_view word) const {
  if (!m_bWildcards) return word == m_strPattern;
  if (word.size() < m_nMinLength || word.size() > m_nMaxLength) return false;
  if (word.compare(0, m_nPrefix, m_strPattern, 0, m_nPrefix) != 0) return false;
  return MatchPattern(word, m_strPattern);
}

int HighlightTerm::MarkMatches(VeltSection& section) const {
  int count = 0;
  for (SectionWord* w = section.GetFirstWord(); w; w = section.GetNextWord(w)) {
    if (!Matches(w->m_strText)) continue;
    w->m_bHit = true;
    ++count;
  }
  return count;
}

}  // namespace koru::markup
