// The node list: a parsed query as a chain of typed nodes in the order
// written, evaluated from left to right. Its term nodes live on as the
// contents list of a result list and are what a saved list stores, so a
// node owns its handles and copies share them by reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "handles.h"

namespace velt {

enum NodeType : std::int32_t {
  kNodeEnd = 0,
  kNodeAnd = 1,
  kNodeOr = 2,
  kNodeNot = 3,      // AND NOT
  kNodeOpen = 4,
  kNodeClose = 5,
  kNodeWildcard = 6,  // word with "*", "?" or "!"
  kNodeAmpersand = 7, // "&" word, expanded like a wildcard word
  kNodeWord = 8,
  kNodeSaved = 9,     // saved search number
  kNodeProximity = 11,
  kNodeQuoted = 12,
  kNodeDate = 14,
  kNodeNumeric = 15,
};

struct QueryNode {
  std::int32_t type = kNodeEnd;
  // The term's folded text (NUL-terminated), for term nodes; 0 otherwise.
  Handle text = 0;
  // By type: word identifier (8, 12); handle of the zero-terminated,
  // ascending identifier list (6, 7; 0 when nothing was expanded); saved
  // search number (9); proximity value (11); first date in bits 0-15 and
  // last date in bits 16-31 (14).
  std::uint32_t value = 0;
  QueryNode* next = nullptr;
  std::uint8_t field = 0;  // 0 = all fields
};

// A new node of type end.
QueryNode* node_new();
// Frees one node with its text handle and, for types 6 and 7, its
// identifier list. NEXT is not followed.
void node_free(QueryNode* node);
// Frees every node of the chain from FIRST on.
void node_list_free(QueryNode* first);
// A copy sharing the handles (one more reference each), next cleared.
QueryNode* node_copy(const QueryNode& node);

// The node's text, or "" when it has none.
std::string node_text(const QueryNode& node);
// Replaces the node's text handle by a new one holding TEXT (at most 65534
// bytes are kept); false when no handle could be had.
bool node_set_text(QueryNode& node, std::string_view text);

// True for the types that name a word of the text: 6, 8, 12.
constexpr bool node_is_word(std::int32_t type) {
  return type == kNodeWildcard || type == kNodeWord || type == kNodeQuoted;
}

// Proximity value: bits 0-10 distance n + 1, bits 11-13 unit, bits 14-15
// direction.
enum ProximityUnit : std::uint32_t { kUnitField = 1, kUnitParagraph = 2, kUnitSentence = 3, kUnitWord = 4 };
enum ProximityDirection : std::uint32_t { kEitherOrder = 0, kFirstBefore = 1, kSecondBefore = 2 };
constexpr std::uint32_t kMaxProximityDistance = 2046;

constexpr std::uint32_t proximity_spec(std::uint32_t distance_field, std::uint32_t unit,
                                       std::uint32_t direction) {
  return (distance_field & 0x7FF) | ((unit & 7) << 11) | ((direction & 3) << 14);
}
constexpr std::uint32_t proximity_distance(std::uint32_t value) { return value & 0x7FF; }
constexpr std::uint32_t proximity_unit(std::uint32_t value) { return (value >> 11) & 7; }
constexpr std::uint32_t proximity_direction(std::uint32_t value) { return (value >> 14) & 3; }

// Dates of a type-14 node (packed day + month * 32 + year * 512).
constexpr std::uint32_t date_pair(std::uint16_t first, std::uint16_t last) {
  return first | (static_cast<std::uint32_t>(last) << 16);
}
constexpr std::uint16_t node_first_date(const QueryNode& n) { return static_cast<std::uint16_t>(n.value); }
constexpr std::uint16_t node_last_date(const QueryNode& n) { return static_cast<std::uint16_t>(n.value >> 16); }

}  // namespace velt
