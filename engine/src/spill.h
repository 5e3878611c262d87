// Spill streams: growable byte streams made of 65280-byte chunks that
// overflow into the spill file "ecachqrn.$$$" (next to the scratch file) when
// memory for chunks runs short. Word merging writes one stream while it reads
// another, then swaps their roles.
//
// Writing: stream_rewind(s, 0), then stream_write, or write directly at pos
// (at most a few bytes past end) and call stream_next_write once pos has
// passed end; stream_finish closes the pass. Reading: stream_rewind(s, 1),
// then stream_read / stream_skip / stream_copy, or read at pos up to end and
// call stream_next_read. stream_restart before rewinding for writing again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velt {

constexpr std::uint32_t kSpillChunkSize = 65280;
// A writer may run past end by up to 9 bytes (one element of at most 3
// bytes, with room to spare) before it moves to the next chunk.
constexpr std::uint32_t kSpillChunkUsable = 65271;
constexpr std::uint16_t kSpillBeforeFirst = 0xFFFF;  // current, before chunk 0

struct SpillChunk {
  unsigned char* buffer = nullptr;  // in memory, or null
  std::uint32_t file_position = 0;  // in the spill file (below first_in_memory)
  std::uint16_t length = 0;         // bytes held
};

struct SpillStream {
  std::uint16_t last = 0;             // writing: chunk being written; read: last chunk
  std::uint16_t current = 0;          // chunk being read or written
  std::uint16_t capacity = 0;         // entries in the chunk table
  std::uint16_t first_in_memory = 0;  // lower chunks are in the spill file
  std::vector<SpillChunk> chunks;
  unsigned char* pos = nullptr;       // read or write position in the current chunk
  unsigned char* end = nullptr;       // end of its usable part
  std::int64_t remaining = 0;         // reading: bytes from the current chunk's start on
};

// Empties the chunk buffer free list, starts the spill file again at position
// 0, and creates it when it is not open: "ecachqrn.$$$", or the next free
// name ("ecachqrn.$01", ...) when another process holds that one or it is
// taken by something we must not write. False (after a warning to the
// user) when it cannot be created.
bool spill_open();
// Closes and deletes the spill file.
void spill_close();
bool spill_is_open();

// Registers the stream whose older chunks another stream may move to the
// spill file when it needs memory (null: none). Freeing it unregisters it.
void spill_set_donor(SpillStream* donor);

// Caps the number of chunk buffers held in memory by all streams together
// (0 = no cap); past it, streams overflow into the spill file.
void spill_set_buffer_limit(std::size_t buffers);
// Chunk buffers currently held by streams and the free list (diagnostics).
std::size_t spill_buffers_held();

bool stream_init(SpillStream* s);
// Mode 0: start writing from the beginning. Mode 1: start reading (false when
// the stream is empty). Other modes: false.
bool stream_rewind(SpillStream* s, int mode);
std::uint32_t stream_write(SpillStream* s, const void* bytes, std::uint32_t n);
std::uint32_t stream_read(SpillStream* s, void* buffer, std::uint32_t n);
std::uint32_t stream_skip(SpillStream* s, std::uint32_t n);
// Appends N bytes read from FROM to TO; true when FROM had to move on to a
// further chunk (or ran out), false when its current chunk gave them all.
bool stream_copy(SpillStream* to, SpillStream* from, std::uint32_t n);
void stream_finish(SpillStream* s);
void stream_restart(SpillStream* s);
bool stream_next_write(SpillStream* s);
bool stream_next_read(SpillStream* s);
void stream_free(SpillStream* s);

}  // namespace velt
