// The scratch store: space inside the engine's scratch file, handed out as
// extents. Swapped-out handles and cache blocks dropped from memory park
// their bytes here. The extents form one list in file order that covers the
// file without gaps; free extents are reused first-fit and merge with free
// neighbours when released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velt {

// Names one extent: odd values 2i + 1 are entries of a 512-entry pool, even
// non-zero values entries of an overflow table; 0 = none.
using ScratchDescriptor = std::uint32_t;

// Start-up: empties the descriptor pool and binds the store to the engine's
// scratch file (none when the file could not be created: writes are refused).
void scratch_store_init();
// The same, bound to an already open read-write file DESCRIPTOR (-1 = none).
void scratch_store_init(int descriptor);

// Stores LENGTH bytes; returns the extent holding them, or 0 when there is no
// scratch file, LENGTH is 0, or the file cannot take them.
ScratchDescriptor scratch_write(const void* bytes, std::uint16_t length);

// Number of bytes stored in the extent (0 for none or a free extent).
std::uint16_t scratch_used(ScratchDescriptor d);

// Reads the extent's stored bytes into BUFFER, which holds CAPACITY bytes.
// False when the extent holds nothing, the buffer is too small, or the file
// gives fewer bytes than were stored (the buffer is then zeroed).
bool scratch_read(void* buffer, std::size_t capacity, ScratchDescriptor d);
// The same into a new buffer of scratch_used(d) bytes; null on failure.
std::unique_ptr<unsigned char[]> scratch_read(ScratchDescriptor d);

// Releases the extent; it merges with free neighbours. Ignores none, unknown
// and already free extents, and the file's first byte, which is never freed.
void scratch_free(ScratchDescriptor d);

// A view of one extent, in file order, for tests and diagnostics.
struct ScratchExtent {
  ScratchDescriptor descriptor;
  std::uint32_t position;
  std::uint32_t size;
  std::uint16_t used;
};
// Fills OUT with up to MAX extents in file order; returns how many exist.
std::size_t scratch_extents(ScratchExtent* out, std::size_t max);

}  // namespace velt
