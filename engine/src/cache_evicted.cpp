/*
 * Keeps copies of blocks the cache dropped, in a map ordered by file and then first segment,
 * together with a list of map iterators that gives the use order. Each kept block stores its own
 * place in that list, so it can be moved to the front or forgotten without a search. The byte
 * total is always the sum of the counts times the segment size, and it is kept within
 * kEvictedBytes by forgetting entries from the back of the list. evicted_covers and evicted_copy
 * both find blocks through covering, and a successful copy makes that block the most recent.
 */
#include "cache_evicted.h"

#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include "cache.h"

namespace velt {
namespace {

struct Kept;
using Key = std::pair<std::uint32_t, std::uint16_t>;  // file, first segment
using Use = std::list<std::map<Key, Kept>::iterator>;

struct Kept {
  std::uint16_t count = 0;
  std::unique_ptr<unsigned char[]> data;
  // Splicing a std::list moves the node without invalidating this iterator, so it stays correct as
  // the block moves to the front.
  Use::iterator use;  // its place in the use order
};

struct Store {
  std::map<Key, Kept> blocks;
  Use use;  // most recent first
  std::size_t bytes = 0;
};
Store g_store;

std::size_t bytes_of(std::uint16_t count) { return std::size_t{count} * kSegmentSize; }

void forget(std::map<Key, Kept>::iterator it) {
  g_store.bytes -= bytes_of(it->second.count);
  g_store.use.erase(it->second.use);
  g_store.blocks.erase(it);
}

// The kept block of KEY that holds FIRST .. FIRST + LEAST - 1, the one
// starting nearest before FIRST; end() when none does. Blocks of one file
// seldom overlap, so a few neighbours before FIRST are enough to look at.
std::map<Key, Kept>::iterator covering(std::uint32_t key, std::uint16_t first, std::uint16_t least) {
  // upper_bound gives the first key past (key, first), so stepping back visits blocks that start
  // at or before FIRST, nearest first.
  auto it = g_store.blocks.upper_bound({key, first});
  for (int looked = 0; looked < 4 && it != g_store.blocks.begin(); ++looked) {
    --it;
    if (it->first.first != key) break;
    const std::uint32_t end = std::uint32_t{it->first.second} + it->second.count;
    // Only the end needs checking, because the map order already puts the block's start at or
    // before FIRST. For example, a block at 10 of 8 segments ends at 18, so a request for first 12
    // and least 3 needs 15 <= 18 and is found.
    if (std::uint32_t{first} + least <= end) return it;
  }
  return g_store.blocks.end();
}

}  // namespace

void evicted_keep(std::uint32_t key, std::uint16_t first, std::uint16_t count,
                  const unsigned char* data) {
  // A block larger than the whole bound is never kept, which also ensures the loop below can
  // always make enough room.
  if (count == 0 || bytes_of(count) > kEvictedBytes) return;
  const auto old = g_store.blocks.find({key, first});
  if (old != g_store.blocks.end()) {
    // A kept block of the same start and at least as many segments is left in place; a shorter one
    // is replaced.
    if (old->second.count >= count) {  // already held: now the most recent
      g_store.use.splice(g_store.use.begin(), g_store.use, old->second.use);
      return;
    }
    forget(old);
  }
  while (g_store.bytes + bytes_of(count) > kEvictedBytes && !g_store.use.empty())
    forget(g_store.use.back());
  Kept k;
  k.count = count;
  k.data = std::make_unique_for_overwrite<unsigned char[]>(bytes_of(count));
  std::memcpy(k.data.get(), data, bytes_of(count));
  const auto it = g_store.blocks.emplace(Key{key, first}, std::move(k)).first;
  g_store.use.push_front(it);
  it->second.use = g_store.use.begin();
  g_store.bytes += bytes_of(count);
}

std::uint16_t evicted_covers(std::uint32_t key, std::uint16_t first, std::uint16_t least) {
  const auto it = covering(key, first, least == 0 ? 1 : least);
  if (it == g_store.blocks.end()) return 0;
  // These are the segments from FIRST to the block's end, so a block at 10 of 8 segments with
  // FIRST 12 gives 6.
  return static_cast<std::uint16_t>(it->first.second + it->second.count - first);
}

bool evicted_copy(std::uint32_t key, std::uint16_t first, std::uint16_t count, unsigned char* out) {
  const auto it = covering(key, first, count);
  if (it == g_store.blocks.end()) return false;
  // The copy starts FIRST minus the block's start segments into the kept bytes.
  std::memcpy(out, it->second.data.get() + bytes_of(static_cast<std::uint16_t>(first - it->first.second)),
              bytes_of(count));
  g_store.use.splice(g_store.use.begin(), g_store.use, it->second.use);
  return true;
}

void evicted_clear() {
  g_store.blocks.clear();
  g_store.use.clear();
  g_store.bytes = 0;
}

std::size_t evicted_bytes() { return g_store.bytes; }

}  // namespace velt
