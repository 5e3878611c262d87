// Counting the bits set in bitmap bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

// The bits set in W, in a few arithmetic steps that stay inline: where the
// build targets no population-count instruction, std::popcount is a library
// call for every word.
constexpr unsigned bits_in(std::uint64_t w) {
  w = w - ((w >> 1) & 0x5555555555555555u);
  w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((w * 0x0101010101010101u) >> 56);
}
static_assert(bits_in(0) == 0 && bits_in(~std::uint64_t{0}) == 64 &&
              bits_in(0x8000000000000001u) == 2);

// The bits set in the N bytes at P; with the processor's population-count
// instruction where it has one.
std::uint64_t count_bits(const unsigned char* p, std::size_t n);

}  // namespace velt
