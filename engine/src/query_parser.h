// The query parser: checks a query string, reporting the first error by a
// numeric code, and turns it into a node list (query_node.h). There is no
// operator precedence: terms and operators stay in the order written and
// only parentheses group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "query_node.h"

namespace velt {

enum QueryError : std::uint16_t {
  kQueryOk = 0,
  kErrWildcardInTerm = 2007,    // "*", "?" or "!" in an "&" word or a quoted term
  kErrAmpersandAlone = 2008,    // "&" without a word
  kErrEmptyTerm = 2009,
  kErrOrFirst = 2021,           // OR without a term before it
  kErrOrFirstInGroup = 2022,    // the same inside a group
  kErrOperatorAfterOperator = 2023,
  kErrCloseWithoutOpen = 2024,
  kErrCloseAfterAnd = 2025,
  kErrCloseAfterOr = 2026,
  kErrCloseAfterNot = 2027,
  kErrNoTerm = 2028,
  kErrEndsWithOr = 2029,
  kErrUnclosedGroup = 2030,
  kErrEndsWithNot = 2041,
  kErrBadSavedNumber = 2042,    // malformed number in braces, or a stray "}"
  kErrNoSuchSaved = 2043,
  kErrWildcardInPrefixField = 2062,
  kErrBadProximity = 2063,
  kErrProximityPlacement = 2064,  // a proximity operator not between two words
  kErrProximityNotAllowed = 2069,
  kErrBadDate = 2089,
  kErrBadNumericRange = 2125,
};

// The last error code (0 = none); cleared when the next token is read.
std::uint16_t query_error();

// A short English description of CODE for people ("unclosed \"(\""), or
// nullptr for a code the parser never reports.
const char* query_error_message(std::uint16_t code);

// The outcome of query_check: CODE 0 when the query is well formed, else
// the error and the byte position where the faulty token begins.
struct QueryCheck {
  std::uint16_t code = kQueryOk;
  std::size_t position = 0;
  bool ok() const { return code == kQueryOk; }
};

// Cleans QUERY in place (bytes 24-31 and control sequences 1 ... 2 are
// deleted) and checks it for FIELD (0 = all fields).
QueryCheck query_check(std::string& query, std::uint8_t field);

// Reads the token at POS of QUERY into NODE (cleared first, field FIELD)
// and moves POS past it; false with the code in the error slot on an error
// (POS then stands at the end of the faulty term). The end of the string
// (or a 0 byte) gives type 0 and leaves POS at the end.
bool query_next_token(std::string_view query, std::size_t& pos, QueryNode& node,
                      std::uint8_t field);

// The node list of QUERY: each term is resolved as it is read (words get
// their identifier, wildcard and "&" words are expanded). The list ends
// with a type-0 node; a token error (report_error 9) ends it early, its
// last node then being of type 0 as well. The caller frees it with
// node_list_free.
QueryNode* query_parse(std::string_view query, std::uint8_t field);

// Expansion of wildcard and "&" words (types 6 and 7), provided by the
// wildcard module: sets the node's value to the handle of its identifier
// list and returns the number of identifiers. Without one, such words
// match nothing.
using WildcardExpander = std::uint32_t (*)(QueryNode& node);
void query_set_wildcard_expander(WildcardExpander expand);

// Number of saved searches a number in braces may name (at most 10). No
// operation of this system records one, so it stays 0 unless a search
// history sets it.
void query_set_saved_search_count(std::uint16_t count);

}  // namespace velt
