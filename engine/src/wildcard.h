// Wildcard expansion: a word with "*" (any run), "?" (one character) or "!"
// (zero or one character), or an "&" word, becomes the list of the word
// identifiers it matches in the word list's wildcard section (lengths 1 to
// 20), after the host program has had the chance to let the user pick among
// the candidates (the selection callback of the callback record). A choice
// is remembered per pattern and field, so that the same word asked again
// presents the earlier selection.
//
// The expanded list is the node's value: a handle of ascending u32
// identifiers (the node's field put in, native byte order) ended by 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query_node.h"

namespace velt {

// At most this many words are taken from one pattern; more is reported
// (2101) and the rest dropped.
constexpr std::size_t kWildcardLimit = 150;
constexpr int kErrorTooManyWords = 2101;
constexpr std::size_t kWildcardMaxLength = 20;
constexpr unsigned char kMarkSelected = 0xFB;
constexpr unsigned char kMarkUnselected = ' ';

// What the scan needs to know about a pattern.
struct PatternSummary {
  std::size_t least = 1;     // literal characters and "?", at least 1
  std::size_t greatest = 1;  // least + "!" (any with "*"), at most 20
  std::string anchor;        // the longest run of literal characters
  std::size_t fixed_before = 0;  // literal characters and "?" before the anchor
  std::size_t fixed_after = 0;   // and after it
  std::size_t optional_before = 0;  // "!" before the anchor
  bool star_before = false;
  unsigned greatest_char = 97;  // among the literals of 97..250 (97: none)
  unsigned least_char = 97;     // 97 also when a literal lies outside 97..250
  bool literals_in_range = true;  // every literal lies in 97..250
};
PatternSummary pattern_summary(std::string_view pattern);

// True when RECORD matches PATTERN as a whole.
bool wild_match(std::string_view record, std::string_view pattern);

// The identifiers (without field) of the words that match NODE's text in
// NODE's field, after the selection; empty when none are selected.
std::vector<std::uint32_t> wild_scan(const QueryNode& node);

// Expands NODE (type 6 or 7): its value becomes the identifier list handle
// (0 when nothing matched). Returns the number of identifiers.
std::uint32_t wild_expand(QueryNode& node);

// The identifiers of an expanded node, in list order.
std::vector<std::uint32_t> identifier_list(const QueryNode& node);

// Candidate strings are "<mark> <word>". Applies a remembered selection of
// PATTERN in FIELD, asks the host, remembers the answer; a cancel unmarks
// every candidate. Returns the host's answer.
bool wild_select(const std::string& pattern, std::vector<std::string>& candidates,
                 std::uint8_t field);

// True after the host cancelled a selection, until the next selection goes
// on or the state is cleared.
bool wild_cancelled();
void wild_clear_state();
// Forgets every remembered selection.
void wild_forget_selections();

}  // namespace velt
