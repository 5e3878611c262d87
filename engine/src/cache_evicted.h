// Blocks the block cache dropped to make room for another, kept in plain
// memory up to a bound, so that asking for one of them again copies it back
// instead of reading the file again; the block cache then has no need to
// park such a block in the scratch file. Blocks of component files never
// change while a textbase is open, so a kept copy holds the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// Memory the kept blocks may take together; the least recently kept or
// used go first beyond it.
constexpr std::size_t kEvictedBytes = std::size_t{8} << 20;

// Keeps a copy of COUNT segments of KEY from FIRST on (DATA).
void evicted_keep(std::uint32_t key, std::uint16_t first, std::uint16_t count,
                  const unsigned char* data);

// How many segments from FIRST on one kept block of KEY holds, when that is
// at least LEAST; 0 otherwise.
std::uint16_t evicted_covers(std::uint32_t key, std::uint16_t first, std::uint16_t least);

// Copies COUNT segments of KEY from FIRST on to OUT from the block that
// evicted_covers found; false when no kept block holds them all.
bool evicted_copy(std::uint32_t key, std::uint16_t first, std::uint16_t count, unsigned char* out);

// Forgets every kept block.
void evicted_clear();

// Memory the kept blocks take now (for tests).
std::size_t evicted_bytes();

}  // namespace velt
