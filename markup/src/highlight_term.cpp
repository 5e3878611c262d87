#include "koru/markup/highlight_term.h"

#include <algorithm>

#include "koru/markup/markup_text.h"
#include "koru/markup/match_pattern.h"
#include "koru/markup/velt_section.h"

namespace koru::markup {

namespace {
constexpr std::size_t kStarSkip = 1000;  // what "*" may skip (match_pattern.cpp)

// A "*" sets the allowance whatever came before it in its run, so a run
// keeps only its last "*" and the "!" after it.
std::string ShortenWildcardRuns(const std::string& pattern) {
  std::string out;
  out.reserve(pattern.size());
  for (char c : pattern) {
    if (c == '*')
      while (!out.empty() && (out.back() == '*' || out.back() == '!')) out.pop_back();
    out.push_back(c);
  }
  return out;
}
}  // namespace

HighlightTerm::HighlightTerm(std::string_view word, std::int32_t field)
    : m_strPattern(AsciiLower(word)),
      m_strMatch(ShortenWildcardRuns(m_strPattern)),
      m_nField(field),
      m_bWildcards(HasWildcards(m_strPattern)) {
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

// A plain word has no wildcards: its prefix is all of it and both lengths
// are its length, so the tests below decide it alone.
bool HighlightTerm::Matches(std::string_view word) const {
  if (word.size() < m_nMinLength || word.size() > m_nMaxLength) return false;
  // The first byte alone turns most words of the right length away.
  if (m_nPrefix > 0 && word[0] != m_strPattern[0]) return false;
  if (word.compare(0, m_nPrefix, m_strPattern, 0, m_nPrefix) != 0) return false;
  return !m_bWildcards || MatchPattern(word, m_strMatch);
}

int HighlightTerm::MarkMatches(VeltSection& section) const {
  int count = 0;
  SectionWord* w = section.GetFirstWord();
  if (!w) return 0;
  for (SectionWord* end = w + section.GetWordCount(); w != end; ++w) {  // the words are contiguous
    if (!Matches(w->m_strText)) continue;
    w->m_bHit = true;
    ++count;
  }
  return count;
}

}  // namespace koru::markup
