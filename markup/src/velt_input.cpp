/*
 * Tokenizes a buffer kept only as a pointer and remaining count, so the text given to SetBuffer
 * must outlive the reading. Words end at delimiter bytes, single-character delimiters come back as
 * one-byte words, and the space after a word is saved for TakeSpace.
 */
#include "koru/markup/velt_input.h"

#include <algorithm>

#include "koru/markup/markup_text.h"

namespace koru::markup {

std::string_view VeltInput::GetSpaceChars() const { return " \n\r\t"; }
std::string_view VeltInput::GetDelimiters() const { return " \n\r\t()|?*,+"; }
std::string_view VeltInput::GetSingleChars() const { return "()|?*,+"; }

// One table lookup per byte instead of a search of the set: the tokenizer
// classifies every byte of the document.
void VeltInput::BuildClasses() {
  m_aClass.fill(0);
  for (char c : GetSpaceChars()) m_aClass[static_cast<unsigned char>(c)] |= kSpace;
  for (char c : GetDelimiters()) m_aClass[static_cast<unsigned char>(c)] |= kDelimiter;
  for (char c : GetSingleChars()) m_aClass[static_cast<unsigned char>(c)] |= kSingle;
  m_bClassesBuilt = true;
}

void VeltInput::SetBuffer(std::string_view text) {
  // The class table is built on the first buffer only and reused afterwards.
  if (!m_bClassesBuilt) BuildClasses();
  m_pPos = text.data();
  m_nRemaining = text.size();
  m_strLastSpace.clear();
}

void VeltInput::Skip(std::size_t n) {
  // Clamped to what remains, so skipping past the end stops at it.
  n = std::min(n, m_nRemaining);
  m_pPos += n;
  m_nRemaining -= n;
}

void VeltInput::SkipSpace() {
  std::size_t n = 0;
  while (n < m_nRemaining && IsSpace(m_pPos[n])) ++n;
  // With more text ahead and no space here, the previous last space is left as it was.
  if (n == m_nRemaining) {
    // Only space is left (or nothing): it becomes the last space, possibly empty.
    m_strLastSpace.assign(m_pPos, n);
    Skip(n);
  } else if (n > 0) {
    m_strLastSpace.assign(m_pPos, n);
    Skip(n);
  }
}

std::string VeltInput::TakeSpace() {
  std::string space;
  // Swapping empties the saved space, so a second call returns an empty string.
  space.swap(m_strLastSpace);
  if (m_bLowerCase) return AsciiLower(space);
  return space;
}

std::size_t VeltInput::WordLength() const {
  std::size_t n = 0;
  while (n < m_nRemaining && !IsDelimiter(m_pPos[n])) ++n;
  return n;
}

std::string VeltInput::Result(std::string_view bytes) const {
  return m_bLowerCase ? AsciiLower(bytes) : std::string(bytes);
}

std::string VeltInput::ReadWord() {
  std::size_t n = WordLength();
  // A word running to the end has no space after it, so any saved space is cleared.
  if (n == m_nRemaining) {
    std::string word = Result({m_pPos, n});
    Skip(n);
    m_strLastSpace.clear();
    return word;
  }
  // At a single-character delimiter such as "(" the word is that one byte; at a space the word is
  // empty and only the space is consumed.
  if (n == 0 && (ClassOf(*m_pPos) & kSingle)) n = 1;
  std::string word = Result({m_pPos, n});
  Skip(n);
  SkipSpace();
  return word;
}

std::string VeltInput::PeekWord() const { return Result({m_pPos, WordLength()}); }

std::string VeltInput::ReadUntil(char c, bool consume) {
  std::string_view rest(m_pPos, m_nRemaining);
  std::size_t at = rest.find(c);
  if (at == std::string_view::npos) {
    Skip(m_nRemaining);
    return Result(rest);
  }
  Skip(at + (consume ? 1 : 0));
  return Result(rest.substr(0, at));
}

std::string VeltInput::ReadUntil(std::string_view s, bool consume) {
  std::string_view rest(m_pPos, m_nRemaining);
  // An empty S matches at once: nothing is skipped and the result is empty.
  std::size_t at = s.empty() ? 0 : rest.find(s);
  if (at == std::string_view::npos) {
    Skip(m_nRemaining);
    return Result(rest);
  }
  Skip(at + (consume ? s.size() : 0));
  return Result(rest.substr(0, at));
}

std::string VeltInput::ReadUntilAny(std::string_view set) {
  // A bit per byte value: find_first_of would search SET once per byte read.
  std::uint64_t stop[4] = {0, 0, 0, 0};
  for (char ch : set) {
    auto c = static_cast<unsigned char>(ch);
    // Byte C sets bit C & 63 of word C >> 6: '>' (62) sets bit 62 of stop[0].
    stop[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  std::string_view rest(m_pPos, m_nRemaining);
  std::size_t at = 0;
  while (at < rest.size()) {
    auto c = static_cast<unsigned char>(rest[at]);
    if (stop[c >> 6] & (std::uint64_t{1} << (c & 63))) break;
    ++at;
  }
  Skip(at);
  return Result(rest.substr(0, at));
}

bool VeltInput::ReadValue(std::string& value, bool quoted_only) {
  char quote = PeekChar();
  if (m_nRemaining > 0 && (quote == '"' || quote == '\'')) {
    Skip(1);
    std::string_view rest(m_pPos, m_nRemaining);
    std::size_t at = rest.find(quote);
    // An unclosed quote returns false with the opening quote already consumed.
    if (at == std::string_view::npos) return false;
    value = Result(rest.substr(0, at));
    Skip(at + 1);
    return true;
  }
  if (quoted_only) return false;
  value = ReadWord();
  return true;
}

}  // namespace koru::markup
