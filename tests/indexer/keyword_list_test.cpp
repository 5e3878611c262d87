// One item of a keyword list becomes the dictionary form a quoted query term
// looks up: folded as query terms are, inner blanks byte 160.
#include <gtest/gtest.h>

#include <string>

#include "koru/indexer/keyword_list.h"

namespace koru::indexer {
namespace {

TEST(KeywordListTest, ItemsFoldAsQuotedTermsDo) {
  const struct {
    std::string item, form;
  } cases[] = {
      {"neural networks", "neural\xA0networks"},
      {"  Neural \t\n Networks. ", "neural\xA0networks"},   // ends trimmed, one 160 a run of blanks
      {"Resource-Based View", "resource-based\xA0view"},      // inner punctuation kept
      {"\xC4rger \xE4rger", "arger\xA0\xE4rger"},            // capitals lose accents, small letters keep them
      {"C++", "c++"},
      {"U.S. trade.", "u.s.\xA0trade"},                      // only a closing full stop goes
      {"no\xA0" "break", "no\xA0" "break"},                  // a no-break space is a blank
      {"cut\x15here", "cut"},                                // a byte that folds to 0 ends it, as in a query
      {" . ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keyword_form(c.item), c.form) << c.item;
}

TEST(KeywordListTest, SeparatorsAndWords) {
  EXPECT_TRUE(is_keyword_separator(','));
  EXPECT_TRUE(is_keyword_separator(';'));
  EXPECT_FALSE(is_keyword_separator('-'));
  EXPECT_TRUE(keyword_has_word("c++"));
  EXPECT_FALSE(keyword_has_word("---"));
  EXPECT_FALSE(keyword_has_word("\xA0"));
}

}  // namespace
}  // namespace koru::indexer
