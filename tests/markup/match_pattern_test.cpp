// Wildcard matching of query words against document words.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "koru/markup/highlight_term.h"
#include "koru/markup/match_pattern.h"
#include "koru/markup/velt_section.h"

namespace koru::markup {
namespace {

// Random patterns are checked against random words, and the term's verdict must equal the plain
// matcher's for every pair.
TEST(MatchPattern, TermsWithLongWildcardRunsMatchAsThePatternSays) {
  // A term shortens its wildcard runs; it must match what the whole
  // pattern matches.
  std::mt19937 rng(5);
  // Doubled "*" and "!" make wildcard runs common, so the term's shortening of runs is exercised
  // in most rounds.
  const std::string pattern_bytes = "ab**!!?";
  for (int round = 0; round < 20000; ++round) {
    // Both lengths run from 0 to 7, so empty patterns and empty words are included.
    std::string pattern(rng() % 8, ' '), word(rng() % 8, ' ');
    for (char& c : pattern) c = pattern_bytes[rng() % pattern_bytes.size()];
    // Words use only the pattern's two literals, so literal matches as well as mismatches occur.
    for (char& c : word) c = "ab"[rng() % 2];
    ASSERT_EQ(HighlightTerm(pattern, 0).Matches(word), MatchPattern(word, pattern))
        << pattern << " / " << word;
  }
  // A run of 100000 stars checks that the term copes with a huge run and still agrees with the
  // matcher on the unshortened pattern.
  const std::string stars(100000, '*');
  const HighlightTerm term("c" + stars + "t!" + stars, 0);
  // "c", a star matching "a", then "t", with "!" and the last star matching nothing.
  EXPECT_TRUE(term.Matches("cat"));
  EXPECT_TRUE(term.Matches("category"));
  EXPECT_FALSE(term.Matches("cow"));
  EXPECT_TRUE(MatchPattern("category", "c" + stars + "t"  + stars));
}

// From the table, "*" takes any run including none, "?" exactly one character, and each "!" at
// most one optional character.
TEST(MatchPattern, WholeWordsWithEachWildcard) {
  struct Case {
    const char* pattern;
    const char* word;
    bool match;
  } cases[] = {
      {"colo!r", "color", true},    {"colo!r", "colour", true},    {"colo!r", "colours", false},
      {"colo!!r", "colouur", true}, {"colo!r", "colouur", false},  {"col?r", "colr", false},
      {"co?or", "colo", false},     {"co?or", "color", true},      {"co?or", "coor", false},
      {"hous*", "hous", true},      {"hous*", "houses", true},     {"hous*", "hose", false},
      {"*ing", "walking", true},    {"*ing", "ingot", false},      {"w*k*g", "walking", true},
      {"cat", "cat", true},         {"cat", "cats", false},        {"cat", "ca", false},
      {"a!", "a", true},            {"a!", "ab", true},            {"a!", "abc", false},
      // "?" keeps the allowance of a "!" before it.
      {"a!?c", "abc", true},        {"a!?c", "abbc", true},        {"a!?c", "ac", false},
      {"*?", "", false},            {"*?", "x", true},             {"?", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchPattern(c.word, c.pattern), c.match) << c.pattern << " ~ " << c.word;
}

TEST(MatchPattern, StarReachesAThousandBytes) {
  const std::string a1000(1000, 'a');
  // These cases show a star covering up to 1000 characters: "x" plus 1000 "a" matches "x*", but
  // one more "a" is too many.
  EXPECT_TRUE(MatchPattern("x" + a1000, "x*"));
  EXPECT_FALSE(MatchPattern("x" + a1000 + "a", "x*"));
  EXPECT_TRUE(MatchPattern("x" + a1000 + "y", "x*y"));
  EXPECT_FALSE(MatchPattern("x" + a1000 + "ay", "x*y"));
  // The "!" adds room for the 1001st character.
  EXPECT_TRUE(MatchPattern("x" + a1000 + "ay", "x*!y"));
}

TEST(MatchPattern, ManyStarsAgainstALongWordStayFast) {
  // Tried choice by choice this takes about 1000^20 steps.
  std::string pattern;
  for (int i = 0; i < 20; ++i) pattern += "*a";
  // The pattern is "*a" twenty times, then "b".
  pattern += "b";
  const std::string word(25000, 'a');
  // No "b" ends the word, so the match must fail after the matcher has weighed every way of
  // placing the stars.
  EXPECT_FALSE(MatchPattern(word.substr(0, 15000), pattern));
  EXPECT_TRUE(MatchPattern(word.substr(0, 15000) + "b", pattern));
  // With each star reaching 1000 characters, a match is at most 20 * 1000 + 20 + 1 = 20021
  // characters long.
  EXPECT_FALSE(MatchPattern(word, pattern));  // longer than any match can be
}

TEST(HighlightTerm, QuickTestsNeverDisagreeWithTheMatcher) {
  // A term turns words away on their length and literal prefix before
  // matching: every pair of these must still come out as the matcher says.
  const char* patterns[] = {"cat", "c", "ca?", "c?t", "cat*", "*at", "c!t", "ca!!", "?", "*",
                            "!", "!a", "a*b*", "ab?*c", "*?*", "x!*y", "", "caté"};
  const char* words[] = {"",   "c",    "ca",   "cat",  "cats", "cart", "ct", "at",  "a",
                         "ab", "abxc", "abbc", "xy",   "xzy",  "xzzy", "y",  "caté", "catés"};
  for (const char* p : patterns) {
    HighlightTerm term(p, 0);
    for (const char* w : words)
      EXPECT_EQ(term.Matches(w), MatchPattern(w, p)) << p << " ~ " << w;
  }
  const std::string long_word = "x" + std::string(1000, 'a') + "y";
  EXPECT_TRUE(HighlightTerm("x*y", 0).Matches(long_word));
  EXPECT_TRUE(HighlightTerm("x*!y", 0).Matches("x" + std::string(1001, 'a') + "y"));
  // Without "!", 1001 characters exceed what one star may cover.
  EXPECT_FALSE(HighlightTerm("x*y", 0).Matches("x" + std::string(1001, 'a') + "y"));
}

TEST(HighlightTerm, LowerCasesItsWordAndMarksMatchingWords) {
  HighlightTerm term("Hous*", 3);
  EXPECT_EQ(term.GetPattern(), "hous*");
  EXPECT_EQ(term.GetField(), 3);
  // The section has no owner; Split breaks its text into words.
  VeltSection s(nullptr, "The HOUSE and houses; a hose.");
  s.Split();
  // "HOUSE" and "houses" match "hous*" with case ignored, and "hose" does not.
  EXPECT_EQ(term.MarkMatches(s), 2);
  std::string marked;
  for (const SectionWord& w : s.Words())
    if (w.m_bHit) marked += w.m_strText + " ";
  EXPECT_EQ(marked, "house houses ");
}

}  // namespace
}  // namespace koru::markup
