// Matching query words in stored text: wildcards, folding, whole words,
// the bytes that separate words, hidden keyword marks, and texts that end
// without a 0 byte.
#include "text_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "chartable.h"

namespace velt {
namespace {

// Short aliases for the flag bits the case tables below combine.
constexpr unsigned kFold = kMatchFold;
constexpr unsigned kWhole = kMatchWholeWord;

TEST(TextMatchTest, MatchesPatternsAtAPosition) {
  // One call from position 0: length is the expected result, the number of bytes matched or
  // kNoMatch.
  struct Case {
    const char* text;
    const char* pattern;
    unsigned flags;
    std::size_t length;
  } cases[] = {
      {"color", "colo!r", 0, 5},
      {"colour", "colo!r", 0, 6},
      {"colouur", "colo!r", 0, kNoMatch},
      {"colo r", "colo!r", 0, kNoMatch},  // "!" takes no space
      {"woman", "wom?n", 0, 5},
      {"wo man", "wom?n", 0, kNoMatch},
      {"wom\tn", "wom?n", 0, kNoMatch},
      {"cats", "cat", 0, 3},
      {"cats", "cat", kWhole, kNoMatch},
      {"cat's", "cat", kWhole, 3},
      {"cat\x01", "cat", kWhole, 3},
      {"CAT", "cat", 0, kNoMatch},
      {"CAT", "cat", kFold, 3},
      {"\xC4rger", "arger", kMatchFoldAlso, 5},
      {"cart", "c*t", 0, 4},
      {"ca t", "c*t", 0, kNoMatch},
      {"cabbage", "c*b", 0, 3},           // shortest run first
      {"cabbage", "c*b", kWhole, kNoMatch},
      {"abc", "*", 0, 0},
      {"abc def", "*", kWhole, 3},
      {"ab", "ab*", 0, 2},
      {"ab", "ab!!", 0, 2},
      {"ab", "abc", 0, kNoMatch},         // the text ends before the pattern
      {"", "?", 0, kNoMatch},
      {"x", "", 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.length, text_match_word(c.text, 0, c.pattern, c.flags))
        << c.text << " / " << c.pattern << " / " << c.flags;
  // A start position past the end of the three-byte text matches nothing, even with a pattern that
  // would match at 0.
  EXPECT_EQ(kNoMatch, text_match_word("abc", 4, "a", 0));
}

TEST(TextMatchTest, ReadsNothingPastTheView) {
  const std::string buffer = "catalogue";
  // The view covers only "cat"; the buffer goes on with "alogue" in memory, which the matcher must
  // not read.
  const std::string_view cat(buffer.data(), 3);
  EXPECT_EQ(kNoMatch, text_match_word(cat, 0, "cata", 0));
  EXPECT_EQ(3u, text_match_word(cat, 0, "cat", kWhole));  // "a" beyond the view does not count
  // The '*' runs to the end of the view, where the text reads as ended, so the whole-word check
  // passes at 3.
  EXPECT_EQ(3u, text_match_word(cat, 0, "c*", kWhole));
  std::size_t length = 0;
  // The pattern is longer than the view, so the search fails before reaching the bytes past it.
  EXPECT_EQ(kNoMatch, text_find_word(cat, 0, "catalogue", 0, length));
  // A 0 byte inside the view ends the text too.
  const std::string with_nul("ca\0t cat", 8);
  // Searching stops at the 0 byte at index 2, so the "cat" at index 5 is never reached.
  EXPECT_EQ(kNoMatch, text_find_word(with_nul, 0, "cat", 0, length));
}

TEST(TextMatchTest, ManyWildcardsOverALongWordFinishQuickly) {
  const std::string text(20000, 'a');
  // The text holds no 'b', so every split of the run among the stars fails; the matcher must not
  // try them all one by one.
  EXPECT_EQ(kNoMatch, text_match_word(text, 0, "*a*a*a*a*a*a*a*b", 0));
  EXPECT_EQ(kNoMatch, text_match_word(text, 0, std::string(300, '!') + "b", 0));
  // With the whole-word flag the last star must reach the end of the 20000 bytes before the match
  // is accepted.
  EXPECT_EQ(20000u, text_match_word(text, 0, "*a*a*a", kWhole));
}

TEST(TextMatchTest, PatternsOfAnyLengthNeedNoDeeperStack) {
  // Each wildcard once took a stack frame; these would overflow it.
  const std::string stars(100000, '*');
  const std::string marks(100000, '!');
  const std::string word(300, 'a');
  // Shortest run first: runs of 0 to 299 leave an 'a' after them and fail the whole-word check;
  // 300 stops before the space.
  EXPECT_EQ(300u, text_match_word(word + " b", 0, stars, kWhole));
  EXPECT_EQ(kNoMatch, text_match_word(word, 0, stars + "b", kWhole));
  // Each '!' takes at most one byte, so 300 of the 100000 marks cover the word and the rest take
  // nothing.
  EXPECT_EQ(300u, text_match_word(word, 0, marks, kWhole));
  EXPECT_EQ(kNoMatch, text_match_word(word, 0, marks + "b" + marks, kWhole));
  std::string alternating;
  for (int i = 0; i < 50000; ++i) alternating += "*a";
  // The pattern needs 50000 letters 'a' but the word has 300, so it cannot match.
  EXPECT_EQ(kNoMatch, text_match_word(word, 0, alternating, kWhole));
  std::size_t length = 0;
  // Neither "x" nor "y" has an 'a', so the first hit is the word at position 4, all 300 bytes
  // long.
  EXPECT_EQ(4u, text_find_word("x y " + word, 0, stars + "a", kWhole, length));
  EXPECT_EQ(300u, length);
}

// The matcher as it was first written: one recursive call per wildcard,
// each wildcard's runs tried shortest first. What it answers is what the
// query language means; the iterative matcher must answer the same.
class RecursiveMatcher {
 public:
  // Holds views only, so the text and pattern must outlive the matcher.
  RecursiveMatcher(std::string_view text, std::string_view pattern, unsigned flags)
      : text_(text), pattern_(pattern), flags_(flags) {}
  // Matches the pattern from index pi against the text from ti; on success end is the text index
  // just past the match.
  bool match(std::size_t pi, std::size_t ti, std::size_t& end) {
    for (; pi < pattern_.size(); ++pi) {
      const auto p = static_cast<unsigned char>(pattern_[pi]);
      const unsigned char t = at(ti);
      // A '*' gets no bound on its run, passed as kNoMatch; a '!' takes at most one byte.
      if (p == '*' || p == '!') return gap(pi, ti, p == '*' ? kNoMatch : 1, end);
      if (p == '?') {
        if (stop(t)) return false;
        ++ti;
        continue;
      }
      // At the end of the text or at a 0 byte no literal can match.
      if (t == 0) return false;
      // Either fold flag makes both bytes go through char_fold before comparing.
      if (p != t && !((flags_ & (kMatchFold | kMatchFoldAlso)) != 0 && char_fold(p) == char_fold(t)))
        return false;
      ++ti;
    }
    // Past the view at() gives 0, so a match ending at the view's end passes the whole-word check.
    if ((flags_ & kMatchWholeWord) != 0 && is_word_char(at(ti))) return false;
    end = ti;
    return true;
  }

 private:
  // Bytes that no '?' or wildcard run may take; 0 also stands for the end of the text.
  static bool stop(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c <= 2; }
  // Reading past the view gives 0, so the view's end behaves like a 0 byte.
  unsigned char at(std::size_t i) const {
    return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0;
  }
  // Tries run lengths 0, 1, 2 ... for the wildcard at pi. A run stops before a stop byte: for "ca
  // t" and "c*t", runs 0 and 1 fail, then the space at index 2 ends the loop. With most 1, runs 0
  // and 1 are tried.
  bool gap(std::size_t pi, std::size_t ti, std::size_t most, std::size_t& end) {
    for (std::size_t tried = 0;; ++tried) {
      if (match(pi + 1, ti + tried, end)) return true;
      if (tried + 1 > most || stop(at(ti + tried))) return false;
    }
  }
  std::string_view text_, pattern_;
  unsigned flags_;
};

std::string random_string(std::mt19937& rng, const std::string& alphabet, std::size_t most) {
  // The length is from 0 to most inclusive, so empty texts and patterns occur.
  std::string s(rng() % (most + 1), ' ');
  for (char& c : s) c = alphabet[rng() % alphabet.size()];
  return s;
}

TEST(TextMatchTest, AnswersAsTheRecursiveMatcherDid) {
  // A fixed seed makes every run check the same cases.
  std::mt19937 rng(1998);
  // Separators, the bytes 1 and 2, and bytes above 127 all appear, so stop bytes and folding are
  // exercised.
  const std::string text_bytes = std::string("aabAB .\t-") + '\x01' + '\x02' + '\xE4' + '\xC4';
  const std::string pattern_bytes = "aabB*!?**!!";
  int matched = 0;
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_string(rng, text_bytes, 12);
    const std::string pattern = random_string(rng, pattern_bytes, 7);
    const unsigned flags = rng() % 8;
    // Every start is tried, including the one at the end of the text.
    for (std::size_t pos = 0; pos <= text.size(); ++pos) {
      RecursiveMatcher reference(text, pattern, flags);
      std::size_t end = 0;
      // The reference gives an end index; subtracting pos turns it into the length text_match_word
      // returns.
      const std::size_t expected = reference.match(0, pos, end) ? end - pos : kNoMatch;
      ASSERT_EQ(expected, text_match_word(text, pos, pattern, flags))
          << "text \"" << text << "\" at " << pos << ", pattern \"" << pattern << "\", flags " << flags;
      if (expected != kNoMatch) ++matched;
    }
  }
  EXPECT_GT(matched, 10000);  // the cases are not all misses
}

TEST(TextMatchTest, AFinderSearchedManyTimesAnswersAsASingleSearch) {
  std::mt19937 rng(2026);
  // Backslashes, braces, byte 7, bytes 1 and 2, '=' and 'I' make control words and marks like
  // those in the tests below.
  const std::string text_bytes = std::string("abab ab.\\{}\x07") + '\x01' + '\x02' + "=I";
  for (int round = 0; round < 2000; ++round) {
    const std::string text = random_string(rng, text_bytes, 40);
    const std::string pattern = random_string(rng, "ab*!?", 4);
    const unsigned flags = rng() % 16;
    WordFinder finder(text, pattern, flags);
    // Positions in a scrambled order, each asked twice.
    std::vector<std::size_t> from;
    // Positions run up to one past the end, and asking each twice in shuffled order shows the
    // finder keeps no state that depends on the order of calls.
    for (std::size_t i = 0; i <= text.size() + 1; ++i) from.push_back(i), from.push_back(i);
    std::shuffle(from.begin(), from.end(), rng);
    for (std::size_t f : from) {
      std::size_t expected_length = 0, length = 0;
      // A single text_find_word call is the reference for each position.
      const std::size_t expected = text_find_word(text, f, pattern, flags, expected_length);
      ASSERT_EQ(expected, finder.find(f, length)) << text << " / " << pattern << " from " << f;
      ASSERT_EQ(expected_length, length) << text << " / " << pattern << " from " << f;
    }
  }
}

TEST(TextMatchTest, FindsWordsAndSkipsWhatIsNotText) {
  struct Case {
    const char* text;
    const char* pattern;
    unsigned flags;
    std::size_t position, length;
  } cases[] = {
      {"the cat sat", "cat", 0, 4, 3},
      {"bobcat", "cat", 0, 3, 3},              // inside a word without the whole-word flag
      {"bobcat cat", "cat", kWhole, 7, 3},
      {"bobcat", "cat", kWhole, kNoMatch, 0},
      {"\x01" "Fcat\x02" "dog cat", "cat", kWhole, 10, 3},   // control sequence skipped unread
      {"{\\b cat}", "cat", kWhole, 4, 3},                  // control word and braces
      {"{\\fs-24 24}", "24", kWhole, 8, 2},
      {"\\bcat cat", "cat", kWhole, 6, 3},                 // "\bcat" is one control word
      {"x\x07" "cat", "cat", kWhole, 2, 3},                // 7 separates words
      {"Colour!", "colo!r", kFold | kWhole, 0, 6},
      {"women and woman", "wom?n", kWhole, 0, 5},
      {"nothing here", "cat", 0, kNoMatch, 0},
  };
  for (const Case& c : cases) {
    // Starting at 99 shows a hit overwrites length.
    std::size_t length = 99;
    EXPECT_EQ(c.position, text_find_word(c.text, 0, c.pattern, c.flags, length)) << c.text;
    if (c.position != kNoMatch) {
      EXPECT_EQ(c.length, length) << c.text;
    }
  }
  // Searching on from the end of a hit.
  std::size_t length = 0;
  const std::string text = "cat, cat and cats";
  // From the comma after the first "cat", the next whole word is at 5.
  EXPECT_EQ(5u, text_find_word(text, 3, "cat", kWhole, length));
  EXPECT_EQ(kNoMatch, text_find_word(text, 8, "cat", kWhole, length));
  // Without the whole-word flag the "cat" inside "cats" at 13 counts.
  EXPECT_EQ(13u, text_find_word(text, 8, "cat", 0, length));
  EXPECT_EQ(kNoMatch, text_find_word(text, 14, "cat", kWhole, length));  // mid-word start
}

TEST(TextMatchTest, KeywordMarksGiveTheVisibleWordAfterThem) {
  const std::string text = "see \x01=big\xA0" "cat\x02\x01p\x02" "Felidae rest";
  std::size_t length = 0;
  // The hit is reported at the visible word after the mark, and the length is that of "Felidae",
  // 7.
  EXPECT_EQ(text.find("Felidae"), text_find_word(text, 0, "big\xA0" "cat", kMatchKeywordMarks, length));
  EXPECT_EQ(7u, length);
  // Without the flag the mark is skipped unread; a partial mark gives nothing.
  EXPECT_EQ(kNoMatch, text_find_word(text, 0, "big\xA0" "cat", 0, length));
  EXPECT_EQ(kNoMatch, text_find_word(text, 0, "big", kMatchKeywordMarks, length));
  EXPECT_EQ(text.find("Felidae"), text_find_word(text, 0, "big\xA0*t", kMatchKeywordMarks, length));
  const std::string index_mark = "\x01IZoo\x02keeper";
  // The hit is "keeper" at 6; folding lets "zoo" match "Zoo" inside the mark.
  EXPECT_EQ(6u, text_find_word(index_mark, 0, "zoo", kMatchKeywordMarks | kFold, length));
  EXPECT_EQ(6u, length);
  // A mark that is never closed ends the text.
  EXPECT_EQ(kNoMatch, text_find_word("\x01=cat", 0, "cat", kMatchKeywordMarks, length));
}

}  // namespace
}  // namespace velt
