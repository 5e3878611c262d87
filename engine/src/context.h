// Contexts and hit marking. A context is the set of hit positions of one
// page or string, one bit per byte position, kept in blocks of 4096
// positions allocated only where hits are. Marking finds a result list's
// query terms again in a text: plain and wildcard words, keywords (after
// their keyword marks), and proximity pairs, which light up only when both
// words lie within the query's distance. Field changes inside the text
// (0x01 F<number> 0x02) decide which terms count where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "contents_list.h"
#include "handles.h"
#include "text_record.h"

struct VELT_context_s {
  std::uint16_t length = 0;  // positions 0 .. length - 1
  std::uint16_t page_count = 0;
  velt::Handle pages[16] = {};  // 513-byte blocks; 0 while nothing is marked there
};

namespace velt {

constexpr std::uint32_t kContextPagePositions = 4096;
// A context covers at most this many positions, so that the end of a run
// always fits 16 bits.
constexpr std::uint32_t kContextMaxLength = 0xFFFF;

// A context over N positions (at most kContextMaxLength are covered).
Context* context_new(std::size_t n);
void context_free(Context* c);
// Marks COUNT positions from START, those below the length; true when any
// position was recorded.
bool context_mark(Context* c, std::size_t start, std::size_t count);
bool context_marked(const Context* c, std::size_t position);
// The first run of marked positions at or after FROM: START its first
// position, END the one after its last. False (both 0xFFFF) when none.
bool context_next_highlight(const Context* c, std::uint16_t from, std::uint16_t& start,
                            std::uint16_t& end);
// A new context of COUNT positions holding C's marks from FROM on, shifted
// down by FROM.
Context* context_extract(const Context* c, std::uint16_t from, std::size_t count);

// Where TERM occurs in TEXT at or after POS, with the length of the hit;
// kNoMatch (text_match.h) when nowhere or the term has no word.
std::size_t find_term(std::string_view text, std::size_t pos, const QueryNode& term,
                      std::size_t& length);

// Marks the hits of CONTENTS in the page (its text must be in memory),
// looking ahead into the following page for proximity pairs.
void mark_page_hits(Page& page, const ContentsList& contents);

// A new context over TEXT with the hits of LIST's terms in FIELD, or null
// when the list has no contents or nothing was marked.
Context* mark_string(std::string_view text, std::uint8_t field, std::int32_t list);

}  // namespace velt
