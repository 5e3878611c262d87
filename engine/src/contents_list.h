// Contents lists: the query terms a result list remembers, so that hits can
// be marked long after the query string is gone, with the fields in which
// terms without a field of their own count. The terms are the evaluated
// query's own nodes, moved over, so a term owns its handles as a node does.
#pragma once

#include <cstdint>

#include "query_node.h"

namespace velt {

constexpr unsigned kFieldMaskBits = 128;

struct ContentsList {
  // Bit n is bit (n % 8) of byte (n / 8).
  std::uint8_t field_mask[kFieldMaskBits / 8] = {};
  QueryNode* terms = nullptr;  // chain in query order
};

// A contents list from the evaluated query's node chain, which it takes over
// whole: term nodes outside a NOT become the terms, every other node is
// freed. None when no term is kept; otherwise every field bit is set.
ContentsList* contents_from_query(QueryNode* chain);

// A new list: A's mask and copies of A's terms, then B's mask ORed in and
// copies of B's terms. Either may be none; with neither the result has an
// empty mask and no terms (still a list).
ContentsList* contents_merge(const ContentsList* a, const ContentsList* b);

// Frees the list with its terms (none: nothing).
void contents_free(ContentsList* contents);

void contents_set_all_fields(ContentsList& contents);
bool contents_has_field(const ContentsList& contents, unsigned field);
// Fields of 128 and above have no bit and are ignored.
void contents_set_field(ContentsList& contents, unsigned field);

}  // namespace velt
