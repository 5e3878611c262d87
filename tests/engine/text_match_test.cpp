// Matching query words in stored text: wildcards, folding, whole words,
// the bytes that separate words, hidden keyword marks, and texts that end
// without a 0 byte.
#include "text_match.h"

#include <gtest/gtest.h>

#include <string>

namespace velt {
namespace {

constexpr unsigned kFold = kMatchFold;
constexpr unsigned kWhole = kMatchWholeWord;

TEST(TextMatchTest, MatchesPatternsAtAPosition) {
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
  EXPECT_EQ(kNoMatch, text_match_word("abc", 4, "a", 0));
}

TEST(TextMatchTest, ReadsNothingPastTheView) {
  const std::string buffer = "catalogue";
  const std::string_view cat(buffer.data(), 3);
  EXPECT_EQ(kNoMatch, text_match_word(cat, 0, "cata", 0));
  EXPECT_EQ(3u, text_match_word(cat, 0, "cat", kWhole));  // "a" beyond the view does not count
  EXPECT_EQ(3u, text_match_word(cat, 0, "c*", kWhole));
  std::size_t length = 0;
  EXPECT_EQ(kNoMatch, text_find_word(cat, 0, "catalogue", 0, length));
  // A 0 byte inside the view ends the text too.
  const std::string with_nul("ca\0t cat", 8);
  EXPECT_EQ(kNoMatch, text_find_word(with_nul, 0, "cat", 0, length));
}

TEST(TextMatchTest, ManyWildcardsOverALongWordFinishQuickly) {
  const std::string text(20000, 'a');
  EXPECT_EQ(kNoMatch, text_match_word(text, 0, "*a*a*a*a*a*a*a*b", 0));
  EXPECT_EQ(kNoMatch, text_match_word(text, 0, std::string(300, '!') + "b", 0));
  EXPECT_EQ(20000u, text_match_word(text, 0, "*a*a*a", kWhole));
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
    std::size_t length = 99;
    EXPECT_EQ(c.position, text_find_word(c.text, 0, c.pattern, c.flags, length)) << c.text;
    if (c.position != kNoMatch) {
      EXPECT_EQ(c.length, length) << c.text;
    }
  }
  // Searching on from the end of a hit.
  std::size_t length = 0;
  const std::string text = "cat, cat and cats";
  EXPECT_EQ(5u, text_find_word(text, 3, "cat", kWhole, length));
  EXPECT_EQ(kNoMatch, text_find_word(text, 8, "cat", kWhole, length));
  EXPECT_EQ(13u, text_find_word(text, 8, "cat", 0, length));
  EXPECT_EQ(kNoMatch, text_find_word(text, 14, "cat", kWhole, length));  // mid-word start
}

TEST(TextMatchTest, KeywordMarksGiveTheVisibleWordAfterThem) {
  const std::string text = "see \x01=big\xA0" "cat\x02\x01p\x02" "Felidae rest";
  std::size_t length = 0;
  EXPECT_EQ(text.find("Felidae"), text_find_word(text, 0, "big\xA0" "cat", kMatchKeywordMarks, length));
  EXPECT_EQ(7u, length);
  // Without the flag the mark is skipped unread; a partial mark gives nothing.
  EXPECT_EQ(kNoMatch, text_find_word(text, 0, "big\xA0" "cat", 0, length));
  EXPECT_EQ(kNoMatch, text_find_word(text, 0, "big", kMatchKeywordMarks, length));
  EXPECT_EQ(text.find("Felidae"), text_find_word(text, 0, "big\xA0*t", kMatchKeywordMarks, length));
  const std::string index_mark = "\x01IZoo\x02keeper";
  EXPECT_EQ(6u, text_find_word(index_mark, 0, "zoo", kMatchKeywordMarks | kFold, length));
  EXPECT_EQ(6u, length);
  // A mark that is never closed ends the text.
  EXPECT_EQ(kNoMatch, text_find_word("\x01=cat", 0, "cat", kMatchKeywordMarks, length));
}

}  // namespace
}  // namespace velt
