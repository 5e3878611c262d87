// The block cache: every structure the engine reads from its component files
// comes through here, in 2048-byte segments. At most 30 blocks are held, each
// a run of up to 31 consecutive segments of one component file. Which block
// goes when room is needed depends on a use tick, the priority of the request
// that loaded it and a few tie-breaks; a dropped block may be parked in the
// scratch file and brought back from there instead of from the (slow) disc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scratch_store.h"

namespace velt {

constexpr std::uint32_t kSegmentSize = 2048;
constexpr std::uint16_t kMaxBlockSegments = 31;
constexpr int kCacheSlots = 30;

// The bytes of segment FIRST of the component file named by KEY, followed by
// at least LEAST (at most 31) and, when memory allows, WANTED segments; null
// when the file cannot be opened. Bits 16-23 of KEY carry the high part of
// the segment number. AVAILABLE, when given, receives how many segments are
// held contiguously from FIRST on. Bytes past the end of the file read as
// zero. The pointer stays valid until the next cache_get unless the block
// is locked.
const unsigned char* cache_get(std::uint32_t key, std::uint16_t first, std::uint16_t least,
                               std::uint16_t wanted, std::uint16_t priority,
                               std::uint16_t* available = nullptr);

// The blocks of KEY are done with: they are the first to go.
void cache_release(std::uint32_t key);

// One more / one less lock on the first in-memory block of KEY that holds
// SEGMENT. A locked block is never dropped.
void cache_lock(std::uint32_t key, std::uint16_t segment);
void cache_unlock(std::uint32_t key, std::uint16_t segment);

// Drops one unlocked block of at least LEAST_PRIORITY from memory (parking a
// copy in the scratch file when there is room); swappable handles are written
// out first. False when nothing could be dropped.
bool cache_discard(std::int32_t least_priority);

// Frees every block and scratch copy and empties all slots.
void cache_close();

// One line per slot that holds a block, in memory or on disk.
std::string cache_dump();

// Caps the memory held by blocks (0 = no cap); when a block would exceed it,
// blocks are dropped and requests shrink towards their least count just as
// when memory runs out.
void cache_set_memory_limit(std::size_t bytes);

// For tests and diagnostics.
struct CacheSlotView {
  std::uint32_t file = 0;
  std::uint16_t first = 0;
  std::uint16_t count = 0;
  bool in_memory = false;
  bool has_copy = false;
  std::int32_t priority = 0;
  std::uint32_t time = 0;
  std::uint16_t locks = 0;
};
CacheSlotView cache_slot(int index);
std::uint32_t cache_tick();

}  // namespace velt
