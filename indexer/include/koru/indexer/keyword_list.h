// Keyword lists: the text of a field with the KEYWORDS rule is a list of
// keywords, each indexed whole as one dictionary entry beside its words. The
// entry is what a quoted query term looks up: the keyword folded as query
// terms are, with byte 160 where the keyword has blanks, as the query parser
// writes a space inside quotes.
#pragma once

#include <string>
#include <string_view>

namespace koru::indexer {

// Bytes that end one keyword of a list and start the next.
inline bool is_keyword_separator(char c) { return c == ',' || c == ';'; }

// The dictionary form of one list item (code-page bytes): folded; blanks at
// either end and a closing full stop dropped, each inner run of blanks one
// byte 160; ended by a folded 0 byte. Empty when nothing is left.
std::string keyword_form(std::string_view item);

// Whether FORM holds a word character: an item of punctuation only is no
// keyword.
bool keyword_has_word(std::string_view form);

}  // namespace koru::indexer
