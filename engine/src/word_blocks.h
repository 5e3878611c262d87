// Reads of the word list (WORDS) and of the word numbers (TREENOS).
//
// Every query looks words up, and the lookups come back to the same few
// blocks query after query; so the files stay open in the file layer's
// table and the blocks read are kept, a handful of them, the oldest going
// first. A wildcard scan walks large parts of the list instead and takes
// both files whole into memory (when they are not too large), together with
// the order of the wildcard section's words by their first two characters,
// so that a pattern that starts with two literal characters only looks at
// the words that start with them.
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

// A record of the wildcard section: its length and its number within the
// records of that length (block index in the section x records per block +
// index in the block).
struct WildcardRecord {
  std::uint32_t number;
  std::uint8_t length;
  std::uint16_t start;  // its first two bytes, the first one high
};

// The word list held whole, for wildcard scans.
struct HeldWordList {
  std::span<const unsigned char> words;  // all of WORDS
  // Every record of the wildcard section (lengths 1 to 20), ordered by its
  // first two bytes and, among equal ones, by length and position.
  std::vector<WildcardRecord> by_start;
};

// The word list whole in memory, read on first use; nullptr when the tables
// are not loaded, a file cannot be read or is too large to hold.
const HeldWordList* word_list_held();

// The records of BY_START that begin with the two bytes A and B.
std::span<const WildcardRecord> records_starting(const HeldWordList& list, unsigned char a,
                                                 unsigned char b);

// Forgets the kept blocks and the held list (called with the tables' unload).
void word_blocks_forget();

}  // namespace velt
