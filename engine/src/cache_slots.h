// The block cache's slot table, shared by the cache's own source files only.
#pragma once

#include <array>
#include <cstdint>

#include "cache.h"
#include "scratch_store.h"

namespace velt::cache_internal {

struct Slot {
  std::uint32_t file = 0;          // component key
  std::uint16_t first = 0;         // first segment held
  std::uint16_t count = 0;         // segments held (1..31)
  unsigned char* data = nullptr;   // count x 2048 bytes in memory, or none
  ScratchDescriptor copy = 0;      // copy in the scratch file, or none
  std::int32_t priority = 0;       // of the request that loaded the block
  std::uint32_t time = 0;          // tick of the last use; 0 = released
  std::uint16_t locks = 0;

  bool in_memory() const { return data != nullptr; }
  bool holds_block() const { return data != nullptr || copy != 0; }
  bool holds(std::uint32_t key, std::uint32_t segment, std::uint32_t n) const {
    return file == key && first <= segment && segment + n <= std::uint32_t{first} + count;
  }
};

std::array<Slot, kCacheSlots>& slots();

}  // namespace velt::cache_internal
