// A table of small descriptors named by 32-bit values, as used by handles and
// by the scratch store. Ordinary work takes descriptors from a fixed pool of
// 512 entries (odd values 2i + 1); when the pool is full, further descriptors
// come from an overflow table (even values 2(k + 1)). Values stay 32-bit so
// that they can cross the engine's C interface; 0 names nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <functional>
#include <new>
#include <queue>
#include <vector>

#include "memory_shortage.h"

namespace velt {

template <typename T, std::size_t PoolSize = 512>
class DescriptorTable {
 public:
  static constexpr std::size_t kPoolSize = PoolSize;

  // A zeroed descriptor, or 0 when no memory is left for one.
  std::uint32_t alloc() {
    for (std::size_t i = 0; pool_in_use_ < PoolSize && i < PoolSize; ++i) {
      if (!pool_used_[i]) {
        pool_used_[i] = true;
        ++pool_in_use_;
        pool_[i] = T{};
        return static_cast<std::uint32_t>(2 * i + 1);
      }
    }
    try {
      // The lowest free overflow entry: a released one, else a new one.
      // Released entries wait in a heap, so that a query of a hundred
      // thousand terms does not scan the table for each of them.
      const bool reuse = !overflow_free_.empty();
      const std::size_t k = reuse ? overflow_free_.top() : overflow_.size();
      if (k >= kMaxOverflow) return 0;
      auto entry = std::make_unique<T>();
      if (k == overflow_.size()) overflow_.push_back(nullptr);
      if (reuse) overflow_free_.pop();
      overflow_[k] = std::move(entry);
      return static_cast<std::uint32_t>(2 * (k + 1));
    } catch (const std::bad_alloc&) {
      note_memory_short();
      return 0;
    }
  }

  // The live descriptor named by VALUE, or null for 0, a free entry or a
  // value that names nothing.
  T* get(std::uint32_t value) {
    if (value == 0) return nullptr;
    if (value & 1u) {
      std::size_t i = value / 2;
      return (i < PoolSize && pool_used_[i]) ? &pool_[i] : nullptr;
    }
    std::size_t k = value / 2 - 1;
    return k < overflow_.size() ? overflow_[k].get() : nullptr;
  }

  void release(std::uint32_t value) {
    if (value == 0) return;
    if (value & 1u) {
      std::size_t i = value / 2;
      if (i < PoolSize) {
        if (pool_used_[i]) --pool_in_use_;
        pool_used_[i] = false;
        pool_[i] = T{};
      }
      return;
    }
    std::size_t k = value / 2 - 1;
    if (k < overflow_.size() && overflow_[k]) {
      overflow_[k].reset();
      try {
        overflow_free_.push(k);
      } catch (const std::bad_alloc&) {
        // The entry stays unused: it only costs its slot.
      }
    }
  }

  void reset() {
    pool_used_.fill(false);
    pool_in_use_ = 0;
    pool_.fill(T{});
    overflow_.clear();
    overflow_free_ = {};
  }

 private:
  // Keeps 2(k + 1) within 32 bits.
  static constexpr std::size_t kMaxOverflow = 0x7FFFFFFE;

  std::array<T, PoolSize> pool_{};
  std::array<bool, PoolSize> pool_used_{};
  std::size_t pool_in_use_ = 0;
  std::vector<std::unique_ptr<T>> overflow_;
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> overflow_free_;
};

}  // namespace velt
