// The word list's start tables (TABLES) and the record layout of its word
// blocks (WORDS). TABLES is table A (20 rows, word lengths 1..20, the
// wildcard section) followed by table B (50 rows, lengths 1..50, the plain
// section); a row is 155 u32: entry k (0..153) is the WORDS position of the
// first record of that length whose greatest character is at least 97 + k,
// entry 154 the TREENOS position of the word number of the length's first
// record.
//
// A word block is 2048 bytes. Plain section: R = 2048 / L records from the
// start. Wildcard section: R = 16376 / (n + 8L) records, one 0 byte, then
// R x n flag bits (bit i * n + s - 1 set when record i occurs in the field
// of wildcard slot s), n being the number of WILDCARD fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velt {

constexpr std::size_t kWordBlockSize = 2048;
constexpr std::size_t kTableEntries = 155;
constexpr std::size_t kTreenosEntry = 154;
constexpr std::size_t kWildcardRows = 20;
constexpr std::size_t kPlainRows = 50;
constexpr std::size_t kTableASize = kWildcardRows * kTableEntries * 4;  // 12400
constexpr std::size_t kTableBSize = kPlainRows * kTableEntries * 4;     // 31000
constexpr std::uint16_t kNoSlot = 65535;

enum class WordSection { kWildcard, kPlain };

using TableRow = std::array<std::uint32_t, kTableEntries>;

// Loads TABLES once (numbering the wildcard slots from the field table the
// first time); true when both tables are held. A failed load leaves them
// unusable and is tried again at the next call.
bool dict_load_tables();
// Forgets the tables and the slot numbering (a new start-up), and with
// them what was kept of the word list (word_blocks.h).
void dict_unload_tables();

// Row of LENGTH (1-based) in SECTION; nullptr when the tables are not loaded
// or the section has no such length.
const TableRow* dict_table_row(WordSection section, std::size_t length);

// The start (entry 0) of the section of whichever length, in either table,
// comes next after POSITION in WORDS; UINT64_MAX when none does. A length's
// records never reach past it.
std::uint64_t dict_next_section_start(std::uint64_t position);

// Wildcard slot of FIELD: 0 for field 0, 1.. for the WILDCARD fields in
// ascending order, kNoSlot for the others (and before the first load).
std::uint16_t wildcard_slot(int field);
// Number of WILDCARD fields; kNoSlot before the first load.
std::uint16_t wildcard_slot_count();

// Records per block of a length; 0 for a length the section cannot hold.
std::size_t records_per_block(WordSection section, std::size_t length, std::size_t slots);

// The greatest character of a word (among those <= 250, at least 97) that
// picks its bucket, and the least (among those >= 97, at most 250) that
// orders records within the bucket.
unsigned word_greatest_char(std::string_view word);
unsigned word_least_char(std::string_view word);

// A bounded view of one word block of a length's section.
class WordBlock {
 public:
  WordBlock(std::span<const unsigned char> bytes, WordSection section, std::size_t length,
            std::size_t slots);
  // Record slots in the block (records may end earlier at a 0 byte).
  std::size_t capacity() const { return capacity_; }
  // Record I, or an empty view when I is past the capacity or the block.
  std::string_view record(std::size_t i) const;
  // True when record I starts a record (its first byte is not 0).
  bool present(std::size_t i) const;
  // Whether record I carries the flag of wildcard slot SLOT (1..n); slot 0
  // (any field) is always true. False for the plain section.
  bool has_slot(std::size_t i, std::uint16_t slot) const;

 private:
  std::span<const unsigned char> bytes_;
  WordSection section_;
  std::size_t length_;
  std::size_t slots_;
  std::size_t capacity_;
};

}  // namespace velt
