#include "bitmap_dump.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "coding.h"

namespace velt {
namespace {

// Reads dump entries through READ(buffer, n) -> bytes read, which never
// delivers more than asked; LENGTH bounds everything that is asked for.
template <typename Read>
Bitmap* read_entries(std::uint64_t length, Read read) {
  Bitmap* b = bitmap_new();
  const std::size_t cb = std::size_t{2} * b->words;
  std::vector<unsigned char> chunk(cb);
  // Entries are taken one after the other, so the count of entries need not
  // be worked out from the length in advance.
  for (std::size_t entries = 0; entries < b->chunks.size() && length >= 2; ++entries) {
    unsigned char index_bytes[2];
    if (read(index_bytes, 2) != 2) break;
    length -= 2;
    std::uint16_t index = decode_u16(index_bytes);
    if (index >= b->chunks.size()) {
      bitmap_free(b);
      return kBitmapIgnored;
    }
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(cb, length));
    std::size_t got = read(chunk.data(), want);
    length -= got;
    bitmap_or_bytes(b, std::uint64_t{index} * cb, chunk.data(), got);
    if (got != want) break;
  }
  return b;
}

}  // namespace

bool bitmap_write_chunks(const Bitmap* b, std::FILE* file, std::uint32_t& bytes_written) {
  if (bitmap_is_special(b)) return true;
  const std::size_t cb = std::size_t{2} * b->words;
  for (std::size_t i = 0; i < b->chunks.size(); ++i) {
    if (b->chunks[i] == 0) continue;
    ChunkPtr p(b->chunks[i]);
    if (!p) return false;
    unsigned char index[2];
    encode_u16(index, static_cast<std::uint16_t>(i));
    if (std::fwrite(index, 1, 2, file) != 2 || std::fwrite(p.get(), 1, cb, file) != cb)
      return false;
    bytes_written += static_cast<std::uint32_t>(2 + cb);
  }
  return true;
}

Bitmap* bitmap_read_chunks(std::FILE* file, std::uint32_t length) {
  return read_entries(length, [file](void* out, std::size_t n) {
    return std::fread(out, 1, n, file);
  });
}

Bitmap* bitmap_read_chunks(std::span<const unsigned char> dump) {
  std::size_t pos = 0;
  return read_entries(dump.size(), [&](void* out, std::size_t n) {
    n = std::min(n, dump.size() - pos);
    if (n > 0) std::memcpy(out, dump.data() + pos, n);
    pos += n;
    return n;
  });
}

}  // namespace velt
