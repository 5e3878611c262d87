// Reads of the word list (WORDS) and of the word numbers (TREENOS).
//
// Every query looks words up, and the lookups come back to the same few
// blocks query after query; so the files stay open in the file layer's
// table and the blocks read are kept, a handful of them, the oldest going
// first. Wildcard scans walk large parts of the list instead; from the
// second one on they take WORDS whole into memory (when it is not too
// large), together with the order of the wildcard section's words by their
// first two characters, so that a pattern that starts with two literal
// characters only looks at the words that start with them. Fresh memory is
// dear where pages are first touched, so the order is four bytes a word and
// built with small counts.
//
// What is kept belongs to the word tables: dict_unload_tables forgets it,
// as a new start-up does. The files do not change while they are in use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velt {

// The bytes of the 2048-byte block BLOCK of WORDS, as far as the file holds
// them (empty when nothing can be read). Valid until the next call here.
std::span<const unsigned char> word_block(std::uint64_t block);

// The 16-bit word number stored at byte POSITION of TREENOS.
std::optional<std::uint16_t> word_number_at(std::uint64_t position);

// The word list held whole, for wildcard scans.
struct HeldWordList {
  std::span<const unsigned char> words;  // all of WORDS
  // Every record of the wildcard section (lengths 1 to 20) as its position
  // in WORDS with its length - 1 in the top five bits, ordered by its first
  // two bytes and, among equal ones, by length and position.
  std::vector<std::uint32_t> by_start;
  std::vector<std::uint32_t> first_byte;  // 257 bounds in by_start
};
constexpr unsigned kHeldLengthShift = 27;
constexpr std::uint32_t kHeldPositionMask = (1u << kHeldLengthShift) - 1;

// The word list whole in memory, for a wildcard scan: read at the second
// scan since the tables were loaded; nullptr before, and when the tables are
// not loaded, WORDS cannot be read or is too large to hold.
const HeldWordList* word_list_held();

// The entries of BY_START whose records begin with the two bytes A and B.
std::span<const std::uint32_t> records_starting(const HeldWordList& list, unsigned char a,
                                                unsigned char b);

// Forgets the kept blocks and the held list (called with the tables' unload).
void word_blocks_forget();

}  // namespace velt
