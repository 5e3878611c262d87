// Query evaluation: a node list (query_parser.h) evaluated strictly from left
// to right into a bitmap of texts. Operators apply to the result so far and
// the next term; terms written side by side are ANDed; a parenthesised group
// is one term. There is no precedence: "a or b and c" is (a OR b) AND c.
//
// Results: a bitmap, nullptr (no text matches) or kBitmapFailed (the
// evaluation was interrupted).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bitmap.h"
#include "proximity.h"
#include "query_node.h"
#include "query_parser.h"

namespace velt {

// Checks QUERY (cleaned in place) for FIELD and, when it is well formed,
// evaluates it: *RESULT gets the bitmap and *LIST the node list (nullptr
// when the result is none). On a syntax error nothing is evaluated and the
// check tells the code and position.
QueryCheck search_query(std::string& query, std::uint8_t field, Bitmap** result,
                        QueryNode** list);

// Parses and evaluates QUERY. LIST, when given, receives the node list if
// the result is not none; otherwise the list is freed.
Bitmap* search_evaluate(std::string_view query, std::uint8_t field, QueryNode** list);

// Evaluates the chain from FIRST up to its end node, or up to the ")" that
// closes the group FIRST lies in (its node goes to *GROUP_END). With TERMS,
// every word is checked against the positional index (subfield searches).
Bitmap* node_list_eval(QueryNode* first, const TermList* terms,
                       QueryNode** group_end = nullptr);

// The bitmap of one term node.
Bitmap* term_eval(QueryNode& node);

// Union of the texts of the identifiers of a wildcard or "&" word.
Bitmap* word_list_eval(const QueryNode& node);

// QUERY within the subfield named by TERM (one word, possibly a wildcard
// word) of FIELD; LIST receives the query's node list.
Bitmap* subfield_search(std::uint8_t field, std::string_view term, std::string_view query,
                        QueryNode** list);

// The searches behind VELT_search and VELT_search_subfield: the result as a
// registered result list of TEXTBASE (0 for none, -2 for failed). QUERY
// with the DATE field is a date range, with the PAGE field a page number.
std::int32_t search_list(std::int32_t textbase, std::string_view query, std::uint8_t field);
std::int32_t search_subfield_list(std::int32_t textbase, std::uint8_t field,
                                  std::string_view term, std::string_view query);

}  // namespace velt
