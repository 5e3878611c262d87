// Units of a stored text for marking proximity pairs: where the unit of a
// word begins, and how many unit boundaries lie between two positions.
// Both come as plain functions, which walk the text each time, and as
// objects for the many questions one marking asks about one text, which
// remember what they walked so that the whole marking walks each byte a
// bounded number of times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velt {

// The start of the unit (kUnitField ... kUnitWord) holding the word at A,
// looking back no further than S: walking back, the last word character
// before a unit boundary (a blank line for paragraphs, a full stop before
// a blank for sentences, a blank for words); control sequences are passed
// over. The field unit starts at the first word character after S.
std::size_t unit_start(std::string_view text, std::size_t a, std::size_t s, std::uint32_t unit);

// Unit boundaries met walking from X up to and including the byte at Y (to
// the end of the text when Y is kNoMatch), counted until they exceed
// LIMIT: at most LIMIT + 1.
std::uint32_t count_boundaries(std::string_view text, std::size_t x, std::size_t y,
                               std::uint32_t unit, std::uint32_t limit);

// unit_start for words of one text between S and END, asked in any order.
class UnitStarts {
 public:
  UnitStarts(std::string_view text, std::size_t s, std::size_t end, std::uint32_t unit);
  std::size_t operator()(std::size_t a);

 private:
  std::string_view text_;
  std::size_t s_, end_;
  std::uint32_t unit_;
  std::size_t field_start_;
  // Per position and kind of the byte after it (other, line feed, blank):
  // the last word character the walk back from there meets before it
  // stops. 0 unknown, kNone none, else position + 1.
  std::vector<std::uint32_t> lowest_;
  std::vector<std::uint32_t> path_;
};

// count_boundaries for many pairs of positions of one text from S on. One
// walk from S keeps the running count; a walk from another position soon
// comes into the same state as that walk at the same place, and from there
// on the counts are the same.
class BoundaryCounts {
 public:
  BoundaryCounts(std::string_view text, std::size_t s, std::uint32_t unit);
  std::uint32_t operator()(std::size_t x, std::size_t y, std::uint32_t limit);

 private:
  struct State {
    bool pending = false, backslash = false;
    bool operator==(const State&) const = default;
  };
  // Extends the walk from S past POS (or to its end).
  void walk_to(std::size_t pos);
  bool visited(std::size_t i) const;
  State state_at(std::size_t i) const;
  std::uint32_t count_before(std::size_t i);
  std::size_t next_resolver(std::size_t i);

  std::string_view text_;
  std::size_t s_;
  std::uint32_t unit_;
  // The walk from S: per position from S, 0 when the walk passed it by,
  // else 1 + its state on arriving there; and the count before it.
  std::vector<std::uint8_t> states_;
  std::vector<std::uint32_t> counts_;
  std::size_t walked_;  // the next position the walk takes
  State walk_state_;
  std::uint32_t walk_count_ = 0;
  bool walk_done_ = false;
  // Per position, the next one the walk takes whose byte changes or reads
  // the backslash state (filled backwards on demand).
  std::vector<std::uint32_t> resolver_;
};

}  // namespace velt
