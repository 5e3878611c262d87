// Whole-word match of a query word that may hold the wildcards of the query
// language: "?" exactly one byte, "!" up to one more byte, "*" up to 1000.
#pragma once

#include <string_view>

namespace koru::markup {

// True when all of WORD matches PATTERN (both already lower-cased). Runs in
// time proportional to pattern length times word length, however many
// wildcards the pattern holds.
bool MatchPattern(std::string_view word, std::string_view pattern);

// True when PATTERN holds a wildcard byte.
bool HasWildcards(std::string_view pattern);

}  // namespace koru::markup
