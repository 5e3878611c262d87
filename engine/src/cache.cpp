#include "cache.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "cache_evicted.h"
#include "cache_slots.h"
#include "files.h"
#include "handles.h"
#include "koru/platform/trace.h"
#include "report.h"
#include "scratch_file.h"
#include "scratch_store.h"

namespace velt {
namespace cache_internal {

std::array<Slot, kCacheSlots>& slots() {
  static std::array<Slot, kCacheSlots> table{};
  return table;
}

}  // namespace cache_internal

namespace {

using cache_internal::Slot;
using cache_internal::slots;

// Copies go to the scratch file only while its drive has more room than this.
constexpr std::uint32_t kCopyMinFreeKb = 1024;
// Blocks used in the last few ticks stay, so that a caller may go on using a
// block it did not lock while it fetches the next one.
constexpr std::uint32_t kRecentTicks = 4;

std::uint32_t g_tick = 0;
// The key being fetched by the cache_get in progress, -1 when none.
std::int64_t g_current_file = -1;
std::size_t g_memory_limit = 0;
std::size_t g_memory_used = 0;

std::size_t block_bytes(std::uint32_t count) { return std::size_t{count} * kSegmentSize; }

// Block memory. A search over scattered pages fills many slots at once, and
// in a fresh process each block's memory is faulted in page by page; past
// the first few blocks, memory comes from one region with a fixed place for
// each slot's largest block, asked for in huge pages, where the whole cache
// costs a single fault. The first blocks (all that a simple search needs)
// come from the heap, as do all blocks where the region cannot be had.
constexpr std::size_t kSlotBytes = std::size_t{kMaxBlockSegments} * kSegmentSize;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
static_assert(kSlotBytes * kCacheSlots <= kHugePage);
constexpr std::size_t kRegionFrom = 64 * 1024;  // bytes of blocks in memory

unsigned char* g_region = nullptr;

unsigned char* block_region() {
#if defined(__SANITIZE_ADDRESS__)
  return nullptr;  // heap blocks only, so that a read past a block is caught
#else
  static bool tried = false;
  if (tried) return g_region;
  tried = true;
  // Twice the size, so that an aligned huge page lies inside.
  void* p = ::mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > base) ::munmap(p, aligned - base);
  ::munmap(reinterpret_cast<void*>(aligned + kHugePage), base + kHugePage - aligned);
  g_region = reinterpret_cast<unsigned char*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(g_region, kHugePage, MADV_HUGEPAGE);
#endif
  return g_region;
#endif
}

bool in_region(const unsigned char* p) {
  return g_region != nullptr && p >= g_region && p < g_region + kHugePage;
}

unsigned char* block_alloc(const Slot& slot, std::uint16_t count) {
  std::size_t bytes = block_bytes(count);
  if (g_memory_limit != 0 && g_memory_used + bytes > g_memory_limit) return nullptr;
  unsigned char* p = nullptr;
  unsigned char* region = g_memory_used + bytes > kRegionFrom ? block_region() : nullptr;
  if (region != nullptr)
    p = region + static_cast<std::size_t>(&slot - slots().data()) * kSlotBytes;
  else
    p = new (std::nothrow) unsigned char[bytes];
  if (p) g_memory_used += bytes;
  return p;
}

void block_free(unsigned char* data, std::uint16_t count) {
  if (!data) return;
  if (!in_region(data)) delete[] data;
  g_memory_used -= block_bytes(count);
}

void clear_slot(Slot& s) {
  block_free(s.data, s.count);
  scratch_free(s.copy);
  s = Slot{};
}

// The engine cannot go on with nothing left to drop; the request fails
// instead of stopping the process, and callers treat it as absent data.
void report_nothing_to_drop() {
  koru::platform::trace("velt: fatal internal error: cache_discard(0)");
  report_fatal();
}

// The first slot holding segments FIRST .. FIRST + N - 1 of KEY, brought
// back into memory when it is on disk; null when there is none or it cannot
// come back (its copy is then dropped and the block will be read again).
Slot* cache_find(std::uint32_t key, std::uint32_t first, std::uint32_t n) {
  for (Slot& s : slots()) {
    if (!s.holds_block() || !s.holds(key, first, n)) continue;
    s.time = g_tick;
    if (s.in_memory()) return &s;

    unsigned char* buffer = block_alloc(s, s.count);
    while (!buffer && (cache_discard(s.priority) || cache_discard(0)))
      buffer = block_alloc(s, s.count);
    bool back = buffer && scratch_used(s.copy) == block_bytes(s.count) &&
                scratch_read(buffer, block_bytes(s.count), s.copy);
    if (!back) {
      block_free(buffer, s.count);
      clear_slot(s);
      return nullptr;
    }
    s.data = buffer;  // the copy stays: the block can go back for free
    return &s;
  }
  return nullptr;
}

// An empty slot, or else the on-disk (or copied) block most recently used
// before this request; null when every slot holds an uncopied, locked or
// just-used block.
Slot* cache_take_slot() {
  Slot* candidate = nullptr;
  for (Slot& s : slots()) {
    if (!s.holds_block()) {
      s = Slot{};
      return &s;
    }
    if (s.copy && s.time != g_tick && s.locks == 0 && (!candidate || s.time > candidate->time))
      candidate = &s;
  }
  if (candidate) clear_slot(*candidate);
  return candidate;
}

bool is_current_file(const Slot& s) {
  return g_current_file >= 0 && s.file == static_cast<std::uint32_t>(g_current_file);
}

// Reads N bytes at POSITION; the bytes past what the file gave are zeroed.
void read_segments(int fd, unsigned char* buffer, std::size_t n, std::uint64_t position) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, buffer + done, n - done, static_cast<off_t>(position + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      report_error(8);
      report_fatal();
    }
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  std::memset(buffer + done, 0, n - done);
}

// Drops one unlocked block of at least LEAST_PRIORITY. TO_MEMORY: the drop
// only makes room in the slot table, memory is not short, so the block is
// kept in plain memory (cache_evicted.h) rather than parked in the scratch
// file; otherwise a copy goes to the scratch file when there is room.
bool drop_block(std::int32_t least_priority, bool to_memory) {
  std::uint32_t threshold = g_tick >= kRecentTicks ? g_tick - kRecentTicks : 0;
  Slot* victim = nullptr;
  for (Slot& s : slots()) {
    if (!s.in_memory() || s.locks != 0) continue;
    if (s.priority >= least_priority) {
      // The least recently used block not touched in the last few ticks;
      // failing that, prefer a block of another file to one being fetched.
      if (s.time < threshold ||
          (victim && is_current_file(*victim) && !is_current_file(s))) {
        victim = &s;
        threshold = s.time;
      }
    }
    if (s.time == 0 && !victim) victim = &s;
  }
  if (!victim) return false;

  // A block already copied keeps that copy: cache blocks never change, so it
  // holds the same bytes.
  if (!victim->copy && to_memory) {
    evicted_keep(victim->file, victim->first, victim->count, victim->data);
    block_free(victim->data, victim->count);
    *victim = Slot{};
    return true;
  }
  if (!victim->copy && !is_current_file(*victim) && scratch_free_kb() > kCopyMinFreeKb &&
      scratch_drive_flag() != 0) {
    victim->copy = scratch_write(victim->data, static_cast<std::uint16_t>(block_bytes(victim->count)));
  }
  block_free(victim->data, victim->count);
  victim->data = nullptr;
  return true;
}

// Makes room for one more block in the slot table. While memory is not
// capped, nothing else needs to leave memory for it: swappable handles stay
// where they are and the dropped block stays in plain memory.
bool drop_for_slot(std::int32_t least_priority) {
  if (g_memory_limit == 0) return drop_block(least_priority, true);
  return cache_discard(least_priority);
}

}  // namespace

const unsigned char* cache_get(std::uint32_t key, std::uint16_t first, std::uint16_t least,
                               std::uint16_t wanted, std::uint16_t priority,
                               std::uint16_t* available) {
  g_current_file = key;
  ++g_tick;
  auto done = [&](const unsigned char* result, std::uint32_t count) {
    g_current_file = -1;
    if (available) *available = static_cast<std::uint16_t>(result ? count : 0);
    return result;
  };

  if (least > kMaxBlockSegments) {
    report_error(13);
    report_fatal();
    least = kMaxBlockSegments;
  }
  if (least == 0) least = 1;
  wanted = std::clamp<std::uint16_t>(wanted, least, kMaxBlockSegments);

  if (Slot* s = cache_find(key, first, least))
    return done(s->data + block_bytes(first - s->first), s->first + s->count - first);

  // A copy of the block dropped earlier: its segments come back from memory.
  std::uint16_t kept = g_memory_limit == 0 ? evicted_covers(key, first, least) : 0;
  if (kept != 0) wanted = std::clamp<std::uint16_t>(kept, least, wanted);

  Slot* slot = cache_take_slot();
  while (!slot) {
    // A request of high priority that finds only blocks of lower priority
    // falls back on the last resort rather than waiting for ever.
    if (!drop_for_slot(priority) && !drop_for_slot(0)) {
      report_nothing_to_drop();
      return done(nullptr, 0);
    }
    slot = cache_take_slot();
  }

  unsigned char* buffer = block_alloc(*slot, wanted);
  while (!buffer) {
    if (!cache_discard(priority)) {
      if (wanted > least) {
        --wanted;
      } else if (!cache_discard(0)) {
        report_nothing_to_drop();
        return done(nullptr, 0);
      }
    }
    buffer = block_alloc(*slot, wanted);
  }

  // A block holding the first segment but not the least count: its segments
  // are copied rather than read again.
  Slot* overlap = cache_find(key, first, 1);

  *slot = Slot{};
  slot->file = key;
  slot->first = first;
  slot->count = wanted;
  slot->data = buffer;
  slot->priority = priority;
  slot->time = g_tick;

  std::uint32_t copied = 0;
  if (overlap) {
    copied = std::min<std::uint32_t>(overlap->first + overlap->count - first, wanted);
    std::memcpy(buffer, overlap->data + block_bytes(first - overlap->first), block_bytes(copied));
  } else if (kept != 0 && evicted_copy(key, first, wanted, buffer)) {
    copied = wanted;
  }
  if (copied < wanted) {
    int fd = component_open(key);
    if (fd < 0) {
      clear_slot(*slot);
      return done(nullptr, 0);
    }
    // Bits 16-23 of the key are the high part of the segment number.
    std::uint64_t segment = ((std::uint64_t{key} >> 16 & 0xFF) << 16) + first + copied;
    read_segments(fd, buffer + block_bytes(copied), block_bytes(wanted - copied),
                  segment * kSegmentSize);
  }
  return done(buffer, wanted);
}

void cache_release(std::uint32_t key) {
  for (Slot& s : slots())
    if (s.file == key) s.time = 0;
}

void cache_lock(std::uint32_t key, std::uint16_t segment) {
  for (Slot& s : slots()) {
    if (s.in_memory() && s.holds(key, segment, 1)) {
      if (s.locks < 0xFFFF) ++s.locks;
      return;
    }
  }
}

void cache_unlock(std::uint32_t key, std::uint16_t segment) {
  for (Slot& s : slots()) {
    if (s.in_memory() && s.holds(key, segment, 1) && s.locks > 0) {
      --s.locks;
      return;
    }
  }
}

bool cache_discard(std::int32_t least_priority) {
  while (handle_swap_out()) {
  }
  return drop_block(least_priority, false);
}

void cache_close() {
  for (Slot& s : slots()) clear_slot(s);
  evicted_clear();
  g_current_file = -1;
}

void cache_set_memory_limit(std::size_t bytes) { g_memory_limit = bytes; }

CacheSlotView cache_slot(int index) {
  if (index < 0 || index >= kCacheSlots) return {};
  const Slot& s = slots()[static_cast<std::size_t>(index)];
  return CacheSlotView{s.file,       s.first,       s.count, s.in_memory(), s.copy != 0,
                       s.priority,   s.time,        s.locks};
}

std::uint32_t cache_tick() { return g_tick; }

}  // namespace velt
