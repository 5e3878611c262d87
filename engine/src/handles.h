// Movable memory handles: small reference-counted descriptors that own one
// block of at most 65535 bytes. Code locks a handle to get a pointer and
// unlocks it when done; the pointer is valid only while the handle is locked
// (or, for the swappable kind, in use). Swappable handles may be written out
// to the scratch store while unlocked and come back on their next use.
//
// States: 1 locked, 2 unlocked, 3 swapped (bytes in the scratch file),
// 4 swappable (unlocked, may be written out), 5 in use (swappable, pointer
// handed out by handle_access).
#pragma once

#include <cstdint>

namespace velt {

// Odd values 2i + 1 name entries of a 512-entry pool, even values entries of
// an overflow table; 0 = no handle.
using Handle = std::uint32_t;

enum class HandleState : std::int32_t {
  kFree = 0,
  kLocked = 1,
  kUnlocked = 2,
  kSwapped = 3,
  kSwappable = 4,
  kInUse = 5,
};

// A new locked handle of SIZE bytes (contents undefined until written), at
// the head of the use list; 0 when memory is exhausted.
Handle handle_alloc(std::uint16_t size);
// A new locked handle of COUNT x ELEM_SIZE zero bytes; 0 when the product
// does not fit one handle (above 65535 bytes) or memory is exhausted.
Handle handle_alloc_zeroed(std::uint16_t count, std::uint16_t elem_size);
// A new swappable handle of SIZE bytes, in use; 0 when memory is exhausted.
Handle handle_alloc_swappable(std::uint16_t size);

// Locks H and returns its data; null for no handle, a handle in use (error
// 23), or when a swapped copy cannot be brought back. Locks do not nest.
void* handle_get_ptr(Handle h);
// Marks a swappable handle in use and returns its data; a locked handle
// just gives its data; null for an unlocked fixed handle or no handle.
void* handle_access(Handle h);
// Locked becomes unlocked, in use becomes swappable; other states stay.
void handle_release_ptr(Handle h);

// One more reference; returns H.
Handle handle_addref(Handle h);
// One reference less; the last one frees the data (or its scratch copy).
void handle_free(Handle h);

// Writes the least recently used swappable handle to the scratch store;
// false when there is none or the store refuses it.
bool handle_swap_out();

// For tests and diagnostics.
HandleState handle_state(Handle h);
std::uint16_t handle_size(Handle h);
std::int32_t handle_references(Handle h);
Handle handle_use_list_head();
// The handle after H towards the tail of the use list (0 at the tail).
Handle handle_older(Handle h);

}  // namespace velt
