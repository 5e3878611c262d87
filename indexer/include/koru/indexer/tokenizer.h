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

// The same tokens one at a time, without building strings: FORM views a
// buffer of the reader's own, valid until the next call.
struct TokenView {
  std::string_view form;
  bool new_position;
  bool ends_sentence;
};

class TokenReader {
 public:
  TokenReader(std::string_view text, std::uint16_t field_rules);
  // The next token; false after the last.
  bool next(TokenView& token);

 private:
  struct Span {
    std::size_t begin, end;
  };
  TokenView emit(Span span, bool new_position, bool ends_sentence);
  bool ends_sentence(Span word) const { return word.end < token_.size() && token_[word.end] == '.'; }

  std::string_view text_;
  std::size_t at_ = 0;        // scan position in text_
  bool prefix_, literal_;
  std::uint16_t rules_;
  std::string_view token_;    // the blank-delimited token being split
  std::vector<Span> words_;   // its words, in token_
  std::size_t next_word_ = 0;
  bool whole_next_ = false;   // the whole token follows its first word
  std::string form_;
};

std::vector<Token> tokenize(std::string_view text, std::uint16_t field_rules);

}  // namespace koru::indexer
