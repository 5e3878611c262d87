#include "scratch_store.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "descriptor_table.h"

namespace velt {
namespace {

struct Extent {
  std::uint32_t size = 0;      // bytes of the file this extent covers
  std::uint16_t used = 0;      // bytes stored; 0 = free
  std::uint32_t position = 0;  // where it starts in the file
  ScratchDescriptor previous = 0;
  ScratchDescriptor next = 0;
};

// A free extent is split only when more than this would be left unused.
constexpr std::uint32_t kSplitSlack = 512;

DescriptorTable<Extent> g_extents;
int g_fd = -1;
ScratchDescriptor g_first = 0;  // the extent at position 0, never freed
ScratchDescriptor g_last = 0;

std::size_t write_at(const void* bytes, std::size_t length, std::uint64_t position) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(g_fd, p + done, length - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

std::size_t read_at(void* buffer, std::size_t length, std::uint64_t position) {
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(g_fd, p + done, length - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// Links a new extent right after AFTER; returns it, or 0 without memory.
ScratchDescriptor insert_after(ScratchDescriptor after, std::uint32_t position,
                               std::uint32_t size) {
  ScratchDescriptor d = g_extents.alloc();
  Extent* e = g_extents.get(d);
  Extent* a = g_extents.get(after);
  if (!e || !a) {
    g_extents.release(d);
    return 0;
  }
  e->position = position;
  e->size = size;
  e->previous = after;
  e->next = a->next;
  if (Extent* n = g_extents.get(a->next))
    n->previous = d;
  else
    g_last = d;
  a->next = d;
  return d;
}

void unlink(ScratchDescriptor d) {
  Extent* e = g_extents.get(d);
  if (!e) return;
  if (Extent* p = g_extents.get(e->previous)) p->next = e->next;
  if (Extent* n = g_extents.get(e->next))
    n->previous = e->previous;
  else
    g_last = e->previous;
  g_extents.release(d);
}

// The first byte of the file is a space held by an extent that is never
// freed, so that no stored copy starts at position 0.
bool ensure_first_extent() {
  if (g_first) return true;
  ScratchDescriptor d = g_extents.alloc();
  Extent* e = g_extents.get(d);
  if (!e) return false;
  const unsigned char space = 0x20;
  if (write_at(&space, 1, 0) != 1) {
    g_extents.release(d);
    return false;
  }
  e->position = 0;
  e->size = 1;
  e->used = 1;
  g_first = g_last = d;
  return true;
}

// Marks D free and merges it with free neighbours, keeping the rule that no
// two free extents are adjacent.
void release_extent(ScratchDescriptor d) {
  Extent* e = g_extents.get(d);
  e->used = 0;
  Extent* n = g_extents.get(e->next);
  if (n && n->used == 0) {
    e->size += n->size;
    unlink(e->next);
  }
  Extent* p = g_extents.get(e->previous);
  if (p && p->used == 0) {
    p->size += e->size;
    unlink(d);
  }
}

// Grows the file at its end so that a free extent of at least LENGTH bytes
// lies there; returns that extent or 0.
ScratchDescriptor extend_file(std::uint16_t length) {
  Extent* last = g_extents.get(g_last);
  ScratchDescriptor d = g_last;
  bool appended = false;
  if (last->used != 0) {
    d = insert_after(g_last, last->position + last->size, 0);
    if (!d) return 0;
    appended = true;
  }
  Extent* e = g_extents.get(d);
  std::uint32_t grow = length - e->size;  // first-fit found no room, so size < length
  std::uint64_t new_end = std::uint64_t{e->position} + e->size + grow;
  // Positions are 32-bit; the file's last byte is written so that it really
  // has the room (a sparse file on most file systems).
  const unsigned char zero = 0;
  if (new_end > std::numeric_limits<std::uint32_t>::max() ||
      write_at(&zero, 1, new_end - 1) != 1) {
    if (appended) unlink(d);
    return 0;
  }
  e->size += grow;
  return d;
}

}  // namespace

void scratch_store_init(int descriptor) {
  g_extents.reset();
  g_first = g_last = 0;
  g_fd = descriptor;
}

ScratchDescriptor scratch_write(const void* bytes, std::uint16_t length) {
  if (g_fd < 0 || length == 0 || !bytes) return 0;
  if (!ensure_first_extent()) return 0;

  ScratchDescriptor d = 0;
  for (ScratchDescriptor i = g_first; i; i = g_extents.get(i)->next) {
    const Extent* e = g_extents.get(i);
    if (e->used == 0 && e->size >= length) {
      d = i;
      break;
    }
  }
  if (!d) d = extend_file(length);
  if (!d) return 0;

  Extent* e = g_extents.get(d);
  if (e->size > std::uint32_t{length} + kSplitSlack) {
    // Without memory for the remainder's descriptor the extent is simply
    // used whole.
    if (insert_after(d, e->position + length, e->size - length)) {
      e = g_extents.get(d);
      e->size = length;
    }
  }
  e = g_extents.get(d);
  e->used = length;  // marks it taken while written
  if (write_at(bytes, length, e->position) != length) {
    // The extent keeps covering its bytes of the file and stays free.
    release_extent(d);
    return 0;
  }
  return d;
}

std::uint16_t scratch_used(ScratchDescriptor d) {
  const Extent* e = g_extents.get(d);
  return e ? e->used : 0;
}

bool scratch_read(void* buffer, std::size_t capacity, ScratchDescriptor d) {
  const Extent* e = g_extents.get(d);
  if (!e || e->used == 0 || !buffer || capacity < e->used || g_fd < 0) return false;
  if (read_at(buffer, e->used, e->position) != e->used) {
    std::memset(buffer, 0, e->used);
    return false;
  }
  return true;
}

std::unique_ptr<unsigned char[]> scratch_read(ScratchDescriptor d) {
  std::uint16_t used = scratch_used(d);
  if (used == 0) return nullptr;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[used]);
  if (!buffer || !scratch_read(buffer.get(), used, d)) return nullptr;
  return buffer;
}

void scratch_free(ScratchDescriptor d) {
  const Extent* e = g_extents.get(d);
  if (!e || e->used == 0 || d == g_first) return;
  release_extent(d);
}

std::size_t scratch_extents(ScratchExtent* out, std::size_t max) {
  std::size_t count = 0;
  for (ScratchDescriptor i = g_first; i; i = g_extents.get(i)->next) {
    const Extent* e = g_extents.get(i);
    if (out && count < max) out[count] = ScratchExtent{i, e->position, e->size, e->used};
    ++count;
  }
  return count;
}

}  // namespace velt
