#include "text_match.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include "chartable.h"

namespace velt {
namespace {

// Bytes a wildcard never takes.
bool run_stop(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c <= 2; }

class Matcher {
 public:
  Matcher(std::string_view text, std::string_view pattern, unsigned flags)
      : text_(text), pattern_(pattern), flags_(flags) {}

  // True when the pattern from PI matches the text from TI; END gets the
  // text position after the match.
  bool match(std::size_t pi, std::size_t ti, std::size_t& end) {
    for (; pi < pattern_.size(); ++pi) {
      const unsigned char p = static_cast<unsigned char>(pattern_[pi]);
      const unsigned char t = at(ti);
      if (p == '*' || p == '!') return gap(pi, ti, p == '*' ? kNoMatch : 1, end);
      if (p == '?') {
        if (run_stop(t)) return false;
        ++ti;
        continue;
      }
      if (t == 0) return false;
      if (p != t && !((flags_ & (kMatchFold | kMatchFoldAlso)) != 0 && char_fold(p) == char_fold(t)))
        return false;
      ++ti;
    }
    if ((flags_ & kMatchWholeWord) != 0 && is_word_char(at(ti))) return false;
    end = ti;
    return true;
  }

 private:
  unsigned char at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }

  // A wildcard at PI taking up to MOST bytes, shortest first. A state that
  // failed once fails again; for "*" a failure at a position also means
  // failure at every later one of the same run, so each position of a run
  // is tried once per wildcard however many wildcards the pattern has.
  bool gap(std::size_t pi, std::size_t ti, std::size_t most, std::size_t& end) {
    std::size_t tried = 0;
    for (;;) {
      if (failed_.count(key(pi, ti + tried)) != 0) break;
      if (match(pi + 1, ti + tried, end)) return true;
      ++tried;
      if (tried > most || run_stop(at(ti + tried - 1))) break;
    }
    // "!" states are kept one by one: a later position may still succeed.
    const std::size_t marks = most == kNoMatch ? tried : std::min<std::size_t>(tried, 1);
    for (std::size_t k = 0; k < marks; ++k) failed_.insert(key(pi, ti + k));
    return false;
  }

  static std::uint64_t key(std::size_t pi, std::size_t ti) {
    return (static_cast<std::uint64_t>(pi) << 32) ^ ti;
  }

  std::string_view text_;
  std::string_view pattern_;
  unsigned flags_;
  std::unordered_set<std::uint64_t> failed_;
};

class TextWalker {
 public:
  explicit TextWalker(std::string_view text) : text_(text) {}
  unsigned char at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }
  // Position after the byte 2 that closes the control sequence opened at
  // POS, or the end of the text.
  std::size_t after_sequence(std::size_t pos) const {
    std::size_t i = pos + 1;
    while (at(i) != 0 && at(i) != 2) ++i;
    return at(i) == 2 ? i + 1 : i;
  }
  // Position after a backslash control word: letters, one minus sign,
  // digits, one space.
  std::size_t after_control_word(std::size_t pos) const {
    std::size_t i = pos + 1;
    auto letter = [](unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    while (letter(at(i))) ++i;
    if (at(i) == '-') ++i;
    while (at(i) >= '0' && at(i) <= '9') ++i;
    if (at(i) == ' ') ++i;
    return i;
  }

 private:
  std::string_view text_;
};

bool ends_visible_word(unsigned char c) {
  return c == 0 || c == 1 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

std::size_t text_match_word(std::string_view text, std::size_t pos, std::string_view pattern,
                            unsigned flags) {
  if (pos > text.size()) return kNoMatch;
  Matcher m(text, pattern, flags);
  std::size_t end = 0;
  return m.match(0, pos, end) ? end - pos : kNoMatch;
}

std::size_t text_find_word(std::string_view text, std::size_t from, std::string_view pattern,
                           unsigned flags, std::size_t& length) {
  length = 0;
  TextWalker w(text);
  const bool whole = (flags & kMatchWholeWord) != 0;
  bool boundary = from == 0 || !is_word_char(w.at(from - 1));
  for (std::size_t pos = from; w.at(pos) != 0;) {
    const unsigned char c = w.at(pos);
    if (c == 1) {
      const std::size_t next = w.after_sequence(pos);
      const unsigned char mark = w.at(pos + 1);
      if ((flags & kMatchKeywordMarks) != 0 && (mark == '=' || mark == 'I')) {
        // The mark's text must be matched exactly up to its closing byte 2;
        // the hit is the visible word after it.
        const std::size_t n = text_match_word(text, pos + 2, pattern, flags);
        if (n != kNoMatch && w.at(pos + 2 + n) == 2) {
          std::size_t word = pos + 3 + n;
          while (w.at(word) == 1) word = w.after_sequence(word);
          std::size_t end = word;
          while (!ends_visible_word(w.at(end))) ++end;
          length = end - word;
          return word;
        }
      }
      pos = next;
      boundary = true;
    } else if (c < 32 || c == '{' || c == '}') {
      ++pos;
      boundary = true;
    } else if (c == '\\') {
      pos = w.after_control_word(pos);
      boundary = true;
    } else if (is_word_char(c)) {
      if (!whole || boundary) {
        const std::size_t n = text_match_word(text, pos, pattern, flags);
        if (n != kNoMatch) {
          length = n;
          return pos;
        }
      }
      boundary = false;
      ++pos;
    } else {
      ++pos;
      boundary = true;
    }
  }
  return kNoMatch;
}

}  // namespace velt
