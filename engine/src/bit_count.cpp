/*
 * Counts the bits set in a byte range, eight bytes at a time with single bytes for the tail. A CPU
 * check on the first call picks between the population-count instruction path and the portable
 * arithmetic path.
 */
#include "bit_count.h"

#include <cstring>

namespace velt {
namespace {

std::uint64_t count_bits_portable(const unsigned char* p, std::size_t n) {
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    // memcpy reads eight bytes at any alignment of p + i; the count does not depend on byte order,
    // so the word's layout does not matter.
    std::memcpy(&w, p + i, 8);
    sum += bits_in(w);
  }
  // The tail loop counts the bytes left after the last whole word: with n = 13, the word loop
  // covers bytes 0 to 7 and this loop covers bytes 8 to 12.
  for (; i < n; ++i) sum += bits_in(p[i]);
  return sum;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The build targets every x86-64 processor; nearly all in use have the
// instruction, and it counts a chunk several times faster.
__attribute__((target("popcnt"))) std::uint64_t count_bits_popcnt(const unsigned char* p,
                                                                  std::size_t n) {
  std::uint64_t sum = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    sum += static_cast<std::uint64_t>(__builtin_popcountll(w));
  }
  for (; i < n; ++i) sum += static_cast<std::uint64_t>(__builtin_popcount(p[i]));
  return sum;
}
#endif

}  // namespace

std::uint64_t count_bits(const unsigned char* p, std::size_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // A function-local static, so the CPU is asked only once, on the first call, and the language
  // makes that first initialisation thread-safe.
  static const bool has_popcnt = __builtin_cpu_supports("popcnt");
  if (has_popcnt) return count_bits_popcnt(p, n);
#endif
  return count_bits_portable(p, n);
}

}  // namespace velt
