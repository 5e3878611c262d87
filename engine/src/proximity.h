// Positional tests of words against the positional index: a word with a
// proximity operator and the word after it ("a /3w b", "a /+0s b",
// "a /1p b", "a ^ b"), and a single word that must stand inside a unit of
// its field (the word tests of a subfield search).
//
// Sentences and paragraphs come from the unit files (SNTCHEAD/SENTENCE,
// PARGHEAD/PARAG): per text, the field of the first units, then each unit's
// length in words (1..253; 0 + u16; 254: a unit without words), and 255 + a
// field number where another field's units begin.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bitmap.h"
#include "query_node.h"

namespace velt {

// Identifiers of the term that restricts a subfield search.
using TermList = std::vector<std::uint32_t>;

// The texts in which NODE passes its test: with PROXIMITY, NODE, the
// proximity node after it and the word after that; without, NODE alone
// (single-word mode). TERMS is not read: it only chose the mode. A
// sentence or paragraph distance in the node list is rewritten from
// n + 1 to n. Always a bitmap (empty when the test cannot be made).
Bitmap* occurrence_eval(QueryNode& node, const TermList* terms, bool proximity);

// The limits a proximity operator sets.
struct ProximityLimits {
  std::uint32_t unit = kUnitParagraph;  // which unit files
  std::uint32_t words = 65535;          // greatest word distance
  std::uint32_t units = 255;            // greatest number of unit boundaries between
  bool ordered = false;                 // the first word must come before the second
  bool swapped = false;                 // "-": the word after the operator comes first
  bool valid = true;                    // false for the field unit
};
// DISTANCE is n, the number written in the query.
ProximityLimits proximity_limits(std::uint32_t unit, std::uint32_t distance,
                                 std::uint32_t direction);

// One unit of a text: positions [start, end) of FIELD.
struct TextUnit {
  std::uint32_t start, end;
  std::uint8_t field;
};

// Decodes the unit data of one text; false when it is damaged. Positions
// beyond the last unit fall in an unlimited unit of the last field.
bool decode_units(const std::vector<unsigned char>& data, std::vector<TextUnit>& units);

// The unit data of one text decoded only as far as the positions asked
// about reach, for tests in which every field counts (the fields are not
// kept). The rest is checked, not decoded, by finish(): damaged data fails
// the text just as decode_units does, wherever the damage lies.
class LazyUnits {
 public:
  explicit LazyUnits(std::span<const unsigned char> data);
  // The index of the unit that holds P, as decode_units and a search of its
  // units give it; P is at or after every position asked before. Anything
  // when the data is damaged (finish() says so).
  std::size_t unit_of(std::uint32_t p) {
    if (end_ <= p) pass_to(p);
    return index_;
  }
  // False when the data is damaged (decode_units would refuse it).
  bool finish();

 private:
  // Moves on to the unit that holds P.
  void pass_to(std::uint32_t p);
  // Decodes the next unit and gives its end; at the end of the data (or at
  // damage) the unlimited last one's.
  std::uint32_t next_end();
  std::uint32_t stop(bool damaged);

  std::span<const unsigned char> data_;
  std::size_t i_ = 1;  // byte 0 is the field of the first units
  std::uint32_t pos_ = 0;
  std::size_t index_ = 0;  // the unit that holds the positions asked so far
  std::uint32_t end_ = 0;  // its end
  bool done_ = false;
  bool broken_;
};

// Whether some position of FIRST and some of SECOND (both ascending) lie
// within the limits, in units of FIELD (0: any field).
bool positions_pass(std::span<const std::uint16_t> first, std::span<const std::uint16_t> second,
                    const std::vector<TextUnit>& units, const ProximityLimits& limits,
                    std::uint8_t field);

}  // namespace velt
