// The lengths of the component files, for readers that must not take the
// zeros the block cache gives past a file's end for data.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace velt {

// The length of the file of KEY (bits 16-23, the cache's segment bits, do
// not count); nullopt when it cannot be opened (reported as missing). Kept
// from its first look until the next start-up, as the block cache keeps the
// file's blocks and the positional tests the sizes of their files: every
// page read asks for it, and a look at the file each time cost more than
// the page.
std::optional<std::uint64_t> component_length(std::uint32_t key);

// Forgets every length (a new start-up).
void component_lengths_forget();

// Of BYTES, which a cache read gave from segment FIRST (with the high
// segment bits of KEY) on, the part the file really holds: empty when the
// file ends before them.
std::span<const unsigned char> within_file(std::uint32_t key, std::uint64_t first_segment,
                                           std::span<const unsigned char> bytes);

}  // namespace velt
