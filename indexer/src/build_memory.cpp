#include "koru/indexer/build_memory.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#endif

namespace koru::indexer {
namespace {

#if defined(__GLIBC__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMostReserved = std::size_t{1} << 30;

// Grows the heap by a stretch no larger than a quarter of physical memory
// (at most 1 GB), marks it for huge pages and frees it to the heap's top,
// where later blocks are carved from it. Untouched, it costs no memory.
void reserve_huge_page_heap() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return;
  const std::size_t physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(page_size);
  const std::size_t size = std::min(kMostReserved, physical / 4);
  if (size < 4 * kHugePage) return;
  void* block = std::malloc(size);
  if (block == nullptr) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
#ifdef MADV_HUGEPAGE
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
  std::free(block);
#endif
}
#endif

std::once_flag allocator_set_up;

}  // namespace

void keep_default_allocator() {
  std::call_once(allocator_set_up, [] {});
}

void retain_freed_memory() {
  std::call_once(allocator_set_up, [] {
#if defined(__GLIBC__)
    // Blocks of any size come from the heap (none mapped and unmapped on its
    // own), the heap is never trimmed, and threads share the main heap.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_ARENA_MAX, 1);
    reserve_huge_page_heap();
#endif
  });
}

}  // namespace koru::indexer
