#include "koru/markup/highlight_term.h"

#include "koru/markup/markup_text.h"
#include "koru/markup/match_pattern.h"
#include "koru/markup/velt_section.h"

namespace koru::markup {

HighlightTerm::HighlightTerm(std::string_view word, std::int32_t field)
    : m_strPattern(AsciiLower(word)), m_nField(field), m_bWildcards(HasWildcards(m_strPattern)) {}

bool HighlightTerm::Matches(std::string_view word) const {
  return m_bWildcards ? MatchPattern(word, m_strPattern) : word == m_strPattern;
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
