/*
 * Splits a text run into words and records which words end a sentence or paragraph. It then
 * answers word, sentence and paragraph numbers relative to the first numbers the parser set before
 * splitting. Split runs once, and the accessors that need words call it. Each break is stored as
 * the count of words before it, so a binary search turns a word index into a break count. Sections
 * are reference counted through Release, and Orphan detaches a section from its output so that the
 * last release deletes it.
 */
#include "koru/markup/velt_section.h"

#include <algorithm>

#include "koru/markup/markup_text.h"
#include "koru/markup/velt_output.h"

namespace koru::markup {

VeltSection::VeltSection(VeltOutput* owner, std::string text)
    : m_pOwner(owner), m_strText(std::move(text)) {}

// Every other byte, punctuation and space included, separates words.
bool VeltSection::IsWordChar(unsigned char c) const {
  // 224..250: the Hebrew letters of the 1255 and 8859-8 code pages.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c >= 224 && c <= 250);
}

// SetNewlineParagraph must come before the first call, because later calls return at once and
// ignore a changed setting.
void VeltSection::Split() {
  if (m_bSplit) return;
  m_bSplit = true;
  const std::string& t = m_strText;
  const std::size_t len = t.size();
  auto word_char = [&](std::size_t i) { return IsWordChar(static_cast<unsigned char>(t[i])); };
  // Calls ON_WORD(start, end) for each word; END is the byte after it.
  auto scan = [&](auto&& on_word) {
    std::size_t pos = 0;
    while (pos < len) {
      while (pos < len && !word_char(pos)) ++pos;
      if (pos == len) break;
      std::size_t start = pos++;
      while (pos < len) {
        if (word_char(pos)) ++pos;
        else if (t[pos] == '.' && pos + 1 < len && word_char(pos + 1)) ++pos;  // 3.14, e.g
        else break;
      }
      on_word(start, pos);
      if (pos == len) break;
      ++pos;  // the byte after the word has been looked at
    }
  };
  // One pass: counting the words first would classify every byte twice (a
  // virtual call each), which costs more than the vector's growth.
  scan([&](std::size_t start, std::size_t end) {
    SectionWord w;
    w.m_strText = AsciiLower(std::string_view(t).substr(start, end - start));
    w.m_nStart = static_cast<std::int32_t>(start);
    w.m_nLength = static_cast<std::int32_t>(end - start);
    // m_nEnd is the last byte of the word, inclusive: for "3.14" at offset 0 it is 3.
    w.m_nEnd = static_cast<std::int32_t>(end - 1);
    w.m_nIndex = static_cast<std::int32_t>(m_arrWords.size());
    m_arrWords.push_back(std::move(w));
    if (end == len) return;
    // Only the byte right after a word can make a break.
    auto n = static_cast<std::uint32_t>(m_arrWords.size());
    // Example: "Hi. Yo" gives "hi" and then a break stored as 1, so "yo", at index 1, falls in the
    // next sentence.
    if (t[end] == '.') {
      m_arrSentenceBreaks.push_back(n);
    } else if (t[end] == '\n' && m_bNewlineParagraph) {
      m_arrSentenceBreaks.push_back(n);
      m_arrParagraphBreaks.push_back(n);
    }
  });
}

std::string VeltSection::GetTextRange(std::int32_t first, std::int32_t last) const {
  if (m_arrWords.empty()) return {};
  auto count = static_cast<std::int32_t>(m_arrWords.size());
  // Indexes outside the word list are clamped to its ends.
  first = std::clamp(first, 0, count - 1);
  last = std::clamp(last, 0, count - 1);
  if (last < first) return {};
  const SectionWord& a = m_arrWords[static_cast<std::size_t>(first)];
  const SectionWord& b = m_arrWords[static_cast<std::size_t>(last)];
  return m_strText.substr(static_cast<std::size_t>(a.m_nStart),
                          static_cast<std::size_t>(b.m_nEnd - a.m_nStart + 1));
}

void VeltSection::OnReleased() {
  if (m_pOwner) m_pOwner->FlushPending();
}

void VeltSection::Release() {
  // The section stays alive while other holders remain.
  if (--m_nRefs >= 1) return;
  if (m_bOrphaned) {
    delete this;
    return;
  }
  OnReleased();  // may delete this section
}

void VeltSection::Orphan() {
  m_pOwner = nullptr;
  m_bOrphaned = true;
}

SectionWord* VeltSection::GetFirstWord() {
  Split();
  return m_arrWords.empty() ? nullptr : &m_arrWords.front();
}

SectionWord* VeltSection::GetNextWord(const SectionWord* word) {
  // Only pointers into this section's word array are accepted; any other pointer gives nullptr.
  if (word == nullptr || m_arrWords.empty() || word < m_arrWords.data() ||
      word >= m_arrWords.data() + m_arrWords.size())
    return nullptr;
  auto next = static_cast<std::size_t>(word - m_arrWords.data()) + 1;
  return next < m_arrWords.size() ? &m_arrWords[next] : nullptr;
}

SectionWord* VeltSection::GetLastWord() {
  Split();
  return m_arrWords.empty() ? nullptr : &m_arrWords.back();
}

namespace {
// upper_bound counts the breaks at or below the index, which are the breaks that come before this
// word.
std::int32_t BreaksUpTo(const std::vector<std::uint32_t>& breaks, std::int32_t index) {
  return static_cast<std::int32_t>(
      std::upper_bound(breaks.begin(), breaks.end(), static_cast<std::uint32_t>(index)) -
      breaks.begin());
}
}  // namespace

std::int32_t VeltSection::GetWordNumber(const SectionWord& word) const {
  return m_nFirstWord + word.m_nIndex;
}

std::int32_t VeltSection::GetSentenceNumber(const SectionWord& word) const {
  return m_nFirstSentence + BreaksUpTo(m_arrSentenceBreaks, word.m_nIndex);
}

std::int32_t VeltSection::GetParagraphNumber(const SectionWord& word) const {
  return m_nFirstParagraph + BreaksUpTo(m_arrParagraphBreaks, word.m_nIndex);
}

std::int32_t VeltSection::GetLastWordNumber() const {
  // For an empty section this is one below the first word number. Example: a first number of 10
  // with 3 words gives 12.
  return m_nFirstWord + static_cast<std::int32_t>(m_arrWords.size()) - 1;
}

std::int32_t VeltSection::GetLastSentenceNumber() const {
  return m_nFirstSentence + static_cast<std::int32_t>(m_arrSentenceBreaks.size());
}

std::int32_t VeltSection::GetLastParagraphNumber() const {
  return m_nFirstParagraph + static_cast<std::int32_t>(m_arrParagraphBreaks.size());
}

bool VeltSection::EndsWithSentenceBreak() const {
  // True when the last break sits after the last word, as for text ending "Hi."; OnText then adds
  // no second break.
  return !m_arrSentenceBreaks.empty() && m_arrSentenceBreaks.back() == m_arrWords.size();
}

bool VeltSection::EndsWithParagraphBreak() const {
  return !m_arrParagraphBreaks.empty() && m_arrParagraphBreaks.back() == m_arrWords.size();
}

}  // namespace koru::markup
