// Finding a query word in a stored text for hit marking. Patterns use the
// wildcard characters of the query language: "*" any run of characters,
// "!" zero or one character, "?" exactly one; a run never crosses a space,
// line feed, tab, 0, 1 or 2. A text ends at its first 0 byte or at the end
// of the view, whichever comes first; nothing past the view is read.
//
// Matching never recurses: however many wildcards a pattern holds, the
// stack it needs is the same, and each wildcard position of the pattern is
// tried at each text position at most once per search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velt {

enum TextMatchFlag : unsigned {
  kMatchFold = 1,          // bytes that differ may still match through char_fold
  kMatchFoldAlso = 2,      // the same
  kMatchWholeWord = 4,     // no word character may follow (or, finding, precede) the match
  kMatchKeywordMarks = 8,  // match hidden "=" and "I" marks, giving the word after them
};

constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// Length of the match of PATTERN at POS of TEXT, or kNoMatch. Wildcards
// take the shortest run that lets the rest match.
std::size_t text_match_word(std::string_view text, std::size_t pos, std::string_view pattern,
                            unsigned flags);

// Position of the next match of PATTERN in TEXT at or after FROM, with its
// length in LENGTH; kNoMatch at the end of the text. Control sequences
// (1 ... 2), bytes 2-31, braces and backslash control words are passed
// over and separate words.
std::size_t text_find_word(std::string_view text, std::size_t from, std::string_view pattern,
                           unsigned flags, std::size_t& length);

class PatternMatcher;

// One pattern searched for again and again in one text, from positions in
// any order, with the answers of text_find_word. A search that comes to a
// place an earlier search passed through takes that search's answer, so
// that all searches together read each byte of the text about once.
class WordFinder {
 public:
  // Without REMEMBER, searches keep nothing but the compiled pattern: for
  // searches that each start where the one before ended.
  WordFinder(std::string_view text, std::string_view pattern, unsigned flags, bool remember = true);
  ~WordFinder();
  WordFinder(const WordFinder&) = delete;
  WordFinder& operator=(const WordFinder&) = delete;

  std::size_t find(std::size_t from, std::size_t& length);

 private:
  std::string_view text_;
  unsigned flags_;
  bool remember_;
  std::unique_ptr<PatternMatcher> matcher_;
  // Per position and word-boundary flag, the answer of a search passing
  // there: 0 unknown, kNone nothing more, else the hit's position + 1.
  std::vector<std::uint32_t> answers_;
  std::vector<std::uint32_t> lengths_;  // and the hit's length
  std::vector<std::uint32_t> passed_;   // the states of the search under way
};

}  // namespace velt
