// Cuts code-page text into dictionary words with the engine's character
// table, the way the query side and the highlighter see words:
//  - a word is a run of word characters; a '.' between two word characters
//    belongs to it ("3.14");
//  - a '.' right after a word ends the sentence (as the highlighter counts);
//  - a blank-delimited token holding several words ("e-mail", "o'clock") is
//    also indexed whole, at the position of its first word, since a query
//    keeps inner punctuation and looks the whole token up;
//  - NO_UNPUNCTUATE and NO_UNHYPHEN fields keep such a token whole only;
//    LITERAL fields keep every blank-delimited token whole and untrimmed, as
//    their queries are not trimmed;
//  - PREFIX fields put "~" in front of each word, as their queries do.
// Every form is folded with char_fold; a folded 0 byte (from byte 21) ends
// the form, as it ends the query string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace koru::indexer {

// The longest word the dictionary holds (the plain section's rows).
constexpr std::size_t kMaxWordLength = 50;
// The longest word with wildcard flags (the wildcard section's rows).
constexpr std::size_t kMaxWildcardWordLength = 20;

struct Token {
  std::string form;        // folded; may exceed kMaxWordLength (the caller skips it)
  bool new_position;       // false: shares the position of the token before it
  bool ends_sentence;      // a sentence ends after this position
};

std::vector<Token> tokenize(std::string_view text, std::uint16_t field_rules);

}  // namespace koru::indexer
