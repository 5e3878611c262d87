#include "spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "koru/platform/fs.h"
#include "koru/platform/message.h"
#include "koru/platform/safe_file.h"
#include "koru/platform/trace.h"
#include "memory_shortage.h"
#include "scratch_file.h"

namespace velt {
namespace {

constexpr std::uint16_t kTableGrowth = 256;
// Chunk indices stop below the "before chunk 0" mark.
constexpr std::uint32_t kMaxChunks = kSpillBeforeFirst;
// Enough for large merges without letting one take all memory; past it the
// streams overflow into the spill file.
constexpr std::size_t kDefaultBufferLimit = 128;

int g_fd = -1;
std::string g_path;
std::uint32_t g_end = 0;  // where the next chunk is appended
std::vector<unsigned char*> g_free_buffers;
SpillStream* g_donor = nullptr;
std::size_t g_buffer_limit = kDefaultBufferLimit;
std::size_t g_buffers_held = 0;  // in streams and on the free list

unsigned char* new_buffer() {
  if (!g_free_buffers.empty()) {
    unsigned char* b = g_free_buffers.back();
    g_free_buffers.pop_back();
    return b;
  }
  if (g_buffer_limit != 0 && g_buffers_held >= g_buffer_limit) return nullptr;
  auto* b = new (std::nothrow) unsigned char[kSpillChunkSize];
  if (b) ++g_buffers_held;
  return b;
}

void delete_buffer(unsigned char* b) {
  if (!b) return;
  delete[] b;
  --g_buffers_held;
}

void give_back(unsigned char* b) {
  if (!b) return;
  try {
    g_free_buffers.push_back(b);
  } catch (const std::bad_alloc&) {
    delete_buffer(b);  // the buffer goes, the stream is whole
  }
}

void empty_free_list() {
  for (unsigned char* b : g_free_buffers) delete_buffer(b);
  g_free_buffers.clear();
}

std::uint16_t length_written(const SpillStream* s) {
  const unsigned char* b = s->chunks[s->current].buffer;
  if (!b || s->pos <= b) return 0;
  return static_cast<std::uint16_t>(
      std::min<std::ptrdiff_t>(s->pos - b, static_cast<std::ptrdiff_t>(kSpillChunkSize)));
}

// Appends chunk K of S to the spill file and records its position there. A
// write that stops short fails: the chunk's bytes would be lost.
bool append_chunk(SpillStream* s, std::uint16_t k) {
  SpillChunk& c = s->chunks[k];
  if (g_fd < 0 || !c.buffer) return false;
  if (std::uint64_t{g_end} + c.length > std::numeric_limits<std::uint32_t>::max()) return false;
  std::size_t done = 0;
  while (done < c.length) {
    ssize_t n = ::pwrite(g_fd, c.buffer + done, c.length - done, static_cast<off_t>(g_end + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  c.file_position = g_end;
  g_end += c.length;
  return true;
}

// Moves the oldest in-memory chunk of S below LIMIT to the spill file and
// returns its buffer; null when it has none to give.
unsigned char* spill_oldest(SpillStream* s, std::uint32_t limit) {
  std::uint16_t k = s->first_in_memory;
  if (k >= limit || k >= s->chunks.size() || !s->chunks[k].buffer) return nullptr;
  if (!append_chunk(s, k)) return nullptr;
  unsigned char* b = s->chunks[k].buffer;
  s->chunks[k].buffer = nullptr;
  ++s->first_in_memory;
  return b;
}

bool read_chunk(const SpillChunk& c, unsigned char* buffer) {
  std::size_t done = 0;
  while (done < c.length) {
    ssize_t n = ::pread(g_fd, buffer + done, c.length - done,
                        static_cast<off_t>(std::uint64_t{c.file_position} + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void enter_chunk(SpillStream* s, std::uint16_t k, unsigned char* buffer, std::uint32_t usable) {
  s->chunks[k].buffer = buffer;
  s->current = k;
  s->pos = buffer;
  s->end = buffer + usable;
}

// Names tried for the spill file, the usual one first.
constexpr unsigned kSpillNames = 64;

std::string spill_file_name(unsigned n) {
  if (n == 0) return "ecachqrn.$$$";
  char name[24];
  std::snprintf(name, sizeof name, "ecachqrn.$%02x", n & 0xFFu);
  return name;
}

}  // namespace

bool spill_open() {
  empty_free_list();
  g_end = 0;
  if (g_fd >= 0) return true;
  std::string folder = scratch_folder_native();
  if (!folder.empty()) {
    if (folder.back() != '/') folder += '/';
    // Another process with its scratch file in the same folder holds its
    // own spill file: the next name is ours.
    for (unsigned n = 0; n < kSpillNames && g_fd < 0; ++n) {
      g_path = folder + spill_file_name(n);
      g_fd = koru::platform::open_private_work_file(g_path, "spill file");
      if (g_fd < 0 && errno != EACCES && errno != EPERM) break;
    }
  }
  if (g_fd < 0) {
    g_path.clear();
    koru::platform::trace("velt: spill file not created in \"%s\"", folder.c_str());
    koru::platform::show_message("System Error\nRestarting the program is recommended", "",
                                 koru::platform::MessageIcon::kWarning);
    return false;
  }
  return true;
}

void spill_close() {
  if (g_fd >= 0) {
    // Removed while its lock is still held: once closed, the name may be
    // another process's.
    ::unlink(g_path.c_str());
    ::close(g_fd);
  }
  g_fd = -1;
  g_path.clear();
  g_end = 0;
  empty_free_list();
}

bool spill_is_open() { return g_fd >= 0; }

void spill_set_donor(SpillStream* donor) { g_donor = donor; }

void spill_set_buffer_limit(std::size_t buffers) { g_buffer_limit = buffers; }

std::size_t spill_buffers_held() { return g_buffers_held; }

bool stream_init(SpillStream* s) {
  *s = SpillStream{};
  try {
    s->chunks.assign(kTableGrowth, SpillChunk{});
  } catch (const std::bad_alloc&) {
    note_memory_short();
    return false;
  }
  unsigned char* b = new_buffer();
  if (!b) {
    s->chunks.clear();
    return false;
  }
  s->capacity = kTableGrowth;
  enter_chunk(s, 0, b, kSpillChunkUsable);
  return true;
}

bool stream_rewind(SpillStream* s, int mode) {
  if (s->chunks.empty()) return false;
  if (mode == 0) {
    unsigned char* b = s->chunks[0].buffer;
    // After a read pass without stream_restart, chunk 0 may have given its
    // buffer away: take another one.
    for (std::size_t k = 1; !b && k < s->chunks.size(); ++k) std::swap(b, s->chunks[k].buffer);
    if (!b) b = new_buffer();
    if (!b) return false;
    s->last = 0;
    s->first_in_memory = 0;
    s->chunks[0].length = 0;
    enter_chunk(s, 0, b, kSpillChunkUsable);
    return true;
  }
  if (mode == 1) {
    // Counted afresh, so that a finished stream may be read more than once.
    s->remaining = 0;
    for (std::uint32_t k = 0; k <= s->last && k < s->chunks.size(); ++k)
      s->remaining += s->chunks[k].length;
    s->current = kSpillBeforeFirst;
    return stream_next_read(s) && s->remaining > 0;
  }
  return false;
}

bool stream_next_write(SpillStream* s) {
  // Not after stream_finish (current is then before chunk 0).
  if (s->current >= s->chunks.size() || !s->chunks[s->current].buffer) return false;
  s->chunks[s->current].length = length_written(s);

  std::uint32_t next = std::uint32_t{s->current} + 1;
  if (next >= kMaxChunks) return false;
  if (next >= s->capacity) {
    std::uint32_t grown = std::min<std::uint32_t>(s->capacity + kTableGrowth, kMaxChunks);
    try {
      s->chunks.resize(grown, SpillChunk{});
    } catch (const std::bad_alloc&) {
      note_memory_short();
      return false;
    }
    s->capacity = static_cast<std::uint16_t>(grown);
  }

  // A chunk may still hold its buffer from an earlier pass.
  unsigned char* b = s->chunks[next].buffer;
  if (!b && s->first_in_memory == 0) b = new_buffer();
  // The donor keeps its last chunk and, while it is being read, the chunk
  // under its reader.
  if (!b && g_donor && g_donor != s && g_donor->current != g_donor->first_in_memory)
    b = spill_oldest(g_donor, g_donor->last);
  if (!b) b = spill_oldest(s, next);
  if (!b) return false;

  s->last = static_cast<std::uint16_t>(next);
  s->chunks[next].length = 0;
  enter_chunk(s, static_cast<std::uint16_t>(next), b, kSpillChunkUsable);
  return true;
}

bool stream_next_read(SpillStream* s) {
  if (s->chunks.empty() || s->current == s->last) return false;
  std::uint16_t next = static_cast<std::uint16_t>(s->current + 1);  // 0xFFFF wraps to 0
  if (next >= s->chunks.size()) return false;
  if (next > 0) s->remaining -= s->chunks[next - 1].length;

  unsigned char* b = nullptr;
  if (next < s->first_in_memory) {
    if (next == 0) {
      // Chunk 0 borrows the buffer of the oldest chunk still in memory,
      // which moves to the file in its place.
      b = s->chunks[0].buffer;
      if (!b) b = spill_oldest(s, std::uint32_t{s->last} + 1);
      // Read again after a full pass, every chunk is in the file and the
      // buffer of the last one read is free to serve.
      for (std::uint16_t k = 1; !b && k < s->first_in_memory && k < s->chunks.size(); ++k)
        std::swap(b, s->chunks[k].buffer);
      if (!b) b = new_buffer();
    } else {
      std::swap(b, s->chunks[next - 1].buffer);
    }
    bool ok = b && read_chunk(s->chunks[next], b);
    if (!ok) {
      // The stream cannot go on past a chunk that did not come back.
      koru::platform::trace("velt: spill chunk %u could not be read back", next);
      if (b) enter_chunk(s, next, b, 0);
      s->current = next;
      s->last = next;
      s->remaining = 0;
      return false;
    }
  } else {
    if (next > 0) {
      give_back(s->chunks[next - 1].buffer);
      s->chunks[next - 1].buffer = nullptr;
    }
    b = s->chunks[next].buffer;
    if (!b) {
      s->current = next;
      s->last = next;
      s->remaining = 0;
      return false;
    }
  }
  enter_chunk(s, next, b, s->chunks[next].length);
  return true;
}

std::uint32_t stream_write(SpillStream* s, const void* bytes, std::uint32_t n) {
  if (!s->pos) return 0;
  const auto* from = static_cast<const unsigned char*>(bytes);
  std::uint32_t written = 0;
  while (written < n) {
    if (s->pos >= s->end && !stream_next_write(s)) break;
    std::uint32_t take = std::min<std::uint32_t>(n - written, static_cast<std::uint32_t>(s->end - s->pos));
    std::memcpy(s->pos, from + written, take);
    s->pos += take;
    written += take;
  }
  return written;
}

namespace {

// Advances the reader by up to N bytes, copying them to OUT when given.
std::uint32_t read_or_skip(SpillStream* s, unsigned char* out, std::uint32_t n) {
  if (!s->pos) return 0;
  std::uint32_t done = 0;
  while (done < n) {
    if (s->pos >= s->end) {
      if (!stream_next_read(s)) break;
      continue;
    }
    std::uint32_t take = std::min<std::uint32_t>(n - done, static_cast<std::uint32_t>(s->end - s->pos));
    if (out) std::memcpy(out + done, s->pos, take);
    s->pos += take;
    done += take;
  }
  return done;
}

}  // namespace

std::uint32_t stream_read(SpillStream* s, void* buffer, std::uint32_t n) {
  return read_or_skip(s, static_cast<unsigned char*>(buffer), n);
}

std::uint32_t stream_skip(SpillStream* s, std::uint32_t n) { return read_or_skip(s, nullptr, n); }

bool stream_copy(SpillStream* to, SpillStream* from, std::uint32_t n) {
  bool moved = false;
  if (!from->pos) return true;
  while (n > 0) {
    if (from->pos >= from->end) {
      moved = true;
      if (!stream_next_read(from)) break;
      continue;
    }
    std::uint32_t take = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(from->end - from->pos));
    stream_write(to, from->pos, take);
    from->pos += take;
    n -= take;
  }
  return moved;
}

void stream_finish(SpillStream* s) {
  if (s->current >= s->chunks.size()) return;  // finished already
  s->chunks[s->current].length = length_written(s);
  s->last = s->current;
  s->remaining = 0;
  for (std::uint32_t k = 0; k <= s->last; ++k) s->remaining += s->chunks[k].length;
  s->current = kSpillBeforeFirst;
  s->end = s->pos;  // nothing more to take here: the next read starts at chunk 0
}

void stream_restart(SpillStream* s) {
  if (s->chunks.empty() || s->current == 0 || s->current >= s->chunks.size()) return;
  unsigned char*& current = s->chunks[s->current].buffer;
  if (!current) return;
  give_back(s->chunks[0].buffer);
  s->chunks[0].buffer = current;
  current = nullptr;
}

void stream_free(SpillStream* s) {
  for (SpillChunk& c : s->chunks) delete_buffer(c.buffer);
  if (g_donor == s) g_donor = nullptr;
  *s = SpillStream{};
}

}  // namespace velt
