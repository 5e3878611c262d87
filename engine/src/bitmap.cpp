#include "bitmap.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "bit_count.h"
#include "report.h"

namespace velt {
namespace {

constexpr int kErrorTextOutOfRange = 19;

struct Geometry {
  std::uint16_t words = 1;
  std::uint32_t chunks = 1;
};
Geometry g_geometry;

std::size_t chunk_bytes(const Bitmap* b) { return std::size_t{2} * b->words; }
std::uint32_t chunk_bits(const Bitmap* b) { return std::uint32_t{16} * b->words; }
std::uint64_t last_bit(const Bitmap* b) {
  return std::uint64_t{kChunkBits} * (b->chunks.size() - 1) + chunk_bits(b) - 1;
}

// Where text T lives in B; false when B has no bit for it.
bool locate(const Bitmap* b, std::uint32_t t, std::size_t& chunk, std::uint32_t& offset) {
  chunk = t >> 15;
  offset = t & (kChunkBits - 1);
  return chunk < b->chunks.size() && offset < chunk_bits(b);
}

bool same_shape(const Bitmap* a, const Bitmap* b) {
  return a->words == b->words && a->chunks.size() == b->chunks.size();
}

Handle new_chunk(const Bitmap* b) {
  Handle h = handle_alloc_zeroed(b->words, 2);
  if (h != 0) handle_release_ptr(h);  // allocation hands it out locked
  return h;
}

void drop_chunk(Handle& slot) {
  handle_free(slot);
  slot = 0;
}

void free_chunks(Bitmap* b) {
  for (Handle& h : b->chunks)
    if (h != 0) drop_chunk(h);
}

void adopt_geometry(Bitmap* b) {
  b->words = g_geometry.words;
  b->chunks.assign(g_geometry.chunks, 0);
}

std::int32_t clamp_count(std::uint64_t n) {
  return n > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(n);
}

// The second argument of a combination hands over one reference; the same
// bitmap passed twice with a single reference keeps it for the result.
void release_second(Bitmap* a, Bitmap* b) {
  if (b != a || b->references > 1) bitmap_free(b);
}

// Combining bitmaps of different geometry (one outlived a geometry change)
// goes member by member, so that no chunk of one is read with the other's size.
enum class Op { kAnd, kOr, kMinus };
// Only a member of B that A cannot hold is reported (by bitmap_set).
void combine_by_members(Bitmap* a, const Bitmap* b, Op op) {
  if (op == Op::kAnd) {
    for (std::uint32_t t = bitmap_next(a, 0); t != 0; t = bitmap_next(a, t))
      if (t > last_bit(b) || !bitmap_check(b, t)) bitmap_cut(a, t);
    return;
  }
  for (std::uint32_t t = bitmap_next(b, 0); t != 0; t = bitmap_next(b, t)) {
    if (op == Op::kOr)
      bitmap_set(a, t);
    else if (t <= last_bit(a))
      bitmap_cut(a, t);
  }
}

// Failed absorbs every combination; the other side's reference is dropped.
Bitmap* absorb_failed(Bitmap* a, Bitmap* b) {
  bitmap_free(a);
  bitmap_free(b);
  return kBitmapFailed;
}

// F combines two words of bits, eight bytes at a time (the byte order is
// the same on both sides, so any host may load them as it likes).
template <typename F>
void combine_bytes(Handle into, Handle from, std::size_t n, F f) {
  ChunkPtr d(into), s(from);
  if (!d || !s) return;
  unsigned char* to = d.get();
  const unsigned char* with = s.get();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, to + i, 8);
    std::memcpy(&y, with + i, 8);
    x = f(x, y);
    std::memcpy(to + i, &x, 8);
  }
  for (; i < n; ++i) {
    const std::uint64_t x = f(std::uint64_t{to[i]}, std::uint64_t{with[i]});
    to[i] = static_cast<unsigned char>(x);
  }
}

Handle copy_chunk(const Bitmap* b, Handle from) {
  Handle h = new_chunk(b);
  if (h == 0) return 0;
  ChunkPtr d(h), s(from);
  if (d && s) std::memcpy(d.get(), s.get(), chunk_bytes(b));
  return h;
}

}  // namespace

ChunkPtr::ChunkPtr(Handle h)
    : h_(h), p_(h != 0 ? static_cast<unsigned char*>(handle_get_ptr(h)) : nullptr) {}
ChunkPtr::~ChunkPtr() {
  if (p_ != nullptr) handle_release_ptr(h_);
}

void bitmap_set_geometry(std::uint32_t n) {
  if (n < kChunkBits) {
    g_geometry.words = static_cast<std::uint16_t>(n / 16 + 1);
    g_geometry.chunks = 1;
  } else {
    g_geometry.words = 2048;
    // Capped so that every chunk index fits the 16 bits of a chunk dump;
    // texts past the cap are reported as out of range, never wrapped.
    g_geometry.chunks = std::min(n / kChunkBits + 1, kBitmapMaxChunks);
  }
}

std::uint16_t bitmap_words_per_chunk() { return g_geometry.words; }
std::uint32_t bitmap_chunk_count() { return g_geometry.chunks; }

Bitmap* bitmap_new() {
  auto* b = new Bitmap;
  adopt_geometry(b);
  return b;
}

void bitmap_clear(Bitmap* b) {
  if (bitmap_is_special(b)) return;
  free_chunks(b);
  b->count = 0;
  // The references stay: other owners still hold this bitmap.
  adopt_geometry(b);
}

Bitmap* bitmap_free(Bitmap* b) {
  if (bitmap_is_special(b)) return nullptr;
  if (--b->references <= 0) {
    free_chunks(b);
    delete b;
  }
  return nullptr;
}

Bitmap* bitmap_addref(Bitmap* b) {
  if (!bitmap_is_special(b) && b->references < INT32_MAX) ++b->references;
  return b;
}

std::int32_t bitmap_copy(Bitmap* dest, Bitmap* source) {
  if (bitmap_is_special(dest) || dest == source) return bitmap_count(dest);
  bitmap_clear(dest);
  std::int32_t n = bitmap_count(source);
  if (n == 0) return 0;
  if (!same_shape(dest, source)) {
    combine_by_members(dest, source, Op::kOr);
    return bitmap_count(dest);
  }
  for (std::size_t i = 0; i < source->chunks.size(); ++i)
    if (source->chunks[i] != 0) dest->chunks[i] = copy_chunk(dest, source->chunks[i]);
  dest->count = n;
  return n;
}

Bitmap* bitmap_and(Bitmap* a, Bitmap* b) {
  if (a == kBitmapFailed || b == kBitmapFailed) return absorb_failed(a, b);
  if (a == kBitmapIgnored) return b;
  if (b == kBitmapIgnored) return a;
  if (a == nullptr || b == nullptr) {
    bitmap_free(a);
    bitmap_free(b);
    return nullptr;
  }
  if (!same_shape(a, b)) {
    combine_by_members(a, b, Op::kAnd);
  } else {
    for (std::size_t i = 0; i < a->chunks.size(); ++i) {
      if (a->chunks[i] == 0) continue;  // b's chunk goes with b
      if (b->chunks[i] == 0)
        drop_chunk(a->chunks[i]);
      else
        combine_bytes(a->chunks[i], b->chunks[i], chunk_bytes(a),
                      [](std::uint64_t x, std::uint64_t y) { return x & y; });
    }
  }
  a->count = 0;
  release_second(a, b);
  return a;
}

Bitmap* bitmap_or(Bitmap* a, Bitmap* b) {
  if (a == kBitmapFailed || b == kBitmapFailed) return absorb_failed(a, b);
  if (a == nullptr || a == kBitmapIgnored) return b;
  if (b == nullptr || b == kBitmapIgnored) return a;
  if (!same_shape(a, b)) {
    combine_by_members(a, b, Op::kOr);
  } else {
    // b's chunks move over only when this call drops b's last reference;
    // a b that someone else still holds must keep its members.
    bool b_dies = b != a && b->references == 1;
    for (std::size_t i = 0; i < a->chunks.size(); ++i) {
      Handle& hb = b->chunks[i];
      if (hb == 0) continue;
      if (a->chunks[i] != 0) {
        combine_bytes(a->chunks[i], hb, chunk_bytes(a),
                      [](std::uint64_t x, std::uint64_t y) { return x | y; });
      } else if (b_dies) {
        a->chunks[i] = hb;
        hb = 0;
      } else {
        a->chunks[i] = copy_chunk(a, hb);
      }
    }
  }
  a->count = 0;
  release_second(a, b);
  return a;
}

Bitmap* bitmap_minus(Bitmap* a, Bitmap* b) {
  if (a == kBitmapFailed || b == kBitmapFailed) return absorb_failed(a, b);
  if (a == nullptr || a == kBitmapIgnored) {
    bitmap_free(b);
    return a;
  }
  if (b == nullptr || b == kBitmapIgnored) return a;
  if (!same_shape(a, b)) {
    combine_by_members(a, b, Op::kMinus);
  } else {
    for (std::size_t i = 0; i < a->chunks.size(); ++i)
      if (a->chunks[i] != 0 && b->chunks[i] != 0)
        combine_bytes(a->chunks[i], b->chunks[i], chunk_bytes(a),
                      [](std::uint64_t x, std::uint64_t y) { return x & ~y; });
  }
  a->count = 0;
  release_second(a, b);
  return a;
}

std::int32_t bitmap_count(Bitmap* b) {
  if (bitmap_is_special(b)) return 0;
  if (b->count != 0) return b->count;
  std::uint64_t total = 0;
  for (Handle& h : b->chunks) {
    if (h == 0) continue;
    std::uint64_t sum;
    {
      ChunkPtr p(h);
      if (!p) continue;
      sum = count_bits(p.get(), chunk_bytes(b));
    }
    if (sum == 0) drop_chunk(h);  // counting also drops chunks left empty
    total += sum;
  }
  b->count = clamp_count(total);
  return b->count;
}

bool bitmap_check(const Bitmap* b, std::uint32_t t) {
  if (bitmap_is_special(b)) return false;
  std::size_t i;
  std::uint32_t o;
  if (!locate(b, t, i, o)) {
    report_error(kErrorTextOutOfRange);
    return false;
  }
  ChunkPtr p(b->chunks[i]);
  return p && (p.get()[o >> 3] >> (o & 7) & 1) != 0;
}

void bitmap_set(Bitmap* b, std::uint32_t t) {
  if (bitmap_is_special(b) || t == 0) return;  // bit 0 never stands for a text
  std::size_t i;
  std::uint32_t o;
  if (!locate(b, t, i, o)) {
    report_error(kErrorTextOutOfRange);
    return;
  }
  if (b->chunks[i] == 0 && (b->chunks[i] = new_chunk(b)) == 0) return;
  ChunkPtr p(b->chunks[i]);
  if (!p) return;
  unsigned char& byte = p.get()[o >> 3];
  unsigned char mask = static_cast<unsigned char>(1u << (o & 7));
  if ((byte & mask) == 0) {
    byte = static_cast<unsigned char>(byte | mask);
    b->count = 0;
  }
}

void BitmapSetter::set(std::uint32_t t) {
  if (bitmap_is_special(b_) || t == 0) return;  // bit 0 never stands for a text
  std::size_t i;
  std::uint32_t o;
  if (!locate(b_, t, i, o)) {
    report_error(kErrorTextOutOfRange);
    return;
  }
  if (bytes_ == nullptr || i != chunk_) {
    // Unlocked before a new chunk is made, as bitmap_set holds none then.
    release();
    if (b_->chunks[i] == 0 && (b_->chunks[i] = new_chunk(b_)) == 0) return;
    bytes_ = static_cast<unsigned char*>(handle_get_ptr(b_->chunks[i]));
    if (bytes_ == nullptr) return;
    chunk_ = i;
  }
  unsigned char& byte = bytes_[o >> 3];
  const auto mask = static_cast<unsigned char>(1u << (o & 7));
  if ((byte & mask) == 0) {
    byte = static_cast<unsigned char>(byte | mask);
    b_->count = 0;
  }
}

void BitmapSetter::release() {
  if (bytes_ != nullptr) handle_release_ptr(b_->chunks[chunk_]);
  bytes_ = nullptr;
}

void bitmap_cut(Bitmap* b, std::uint32_t t) {
  if (bitmap_is_special(b)) return;
  std::size_t i;
  std::uint32_t o;
  if (!locate(b, t, i, o)) {
    report_error(kErrorTextOutOfRange);
    return;
  }
  ChunkPtr p(b->chunks[i]);  // an absent chunk has nothing to cut
  if (!p) return;
  unsigned char& byte = p.get()[o >> 3];
  unsigned char mask = static_cast<unsigned char>(1u << (o & 7));
  if ((byte & mask) != 0) {
    byte = static_cast<unsigned char>(byte & ~mask);
    b->count = 0;
  }
}

namespace {

// Appends the members held in bytes [FROM, TO) of chunk I (at P) to OUT.
void collect_members(const unsigned char* p, std::size_t i, std::size_t from, std::size_t to,
                     std::vector<std::uint32_t>& out) {
  for (std::size_t j = from; j < to; j += 8) {
    // Bit k of the word is bit k % 8 of byte j + k / 8, on any host.
    std::uint64_t w = 0;
    const std::size_t take = std::min<std::size_t>(8, to - j);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, p + j, take);
    } else {
      for (std::size_t k = 0; k < take; ++k) w |= std::uint64_t{p[j + k]} << (8 * k);
    }
    for (; w != 0; w &= w - 1) {
      const std::uint64_t t =
          i * std::uint64_t{kChunkBits} + j * 8 + static_cast<unsigned>(std::countr_zero(w));
      if (t != 0) out.push_back(static_cast<std::uint32_t>(t));
    }
  }
}

}  // namespace

std::vector<std::uint32_t> bitmap_members(const Bitmap* b) {
  std::vector<std::uint32_t> out;
  if (bitmap_is_special(b)) return out;
  const std::size_t n = chunk_bytes(b);
  for (std::size_t i = 0; i < b->chunks.size(); ++i) {
    ChunkPtr p(b->chunks[i]);
    if (p) collect_members(p.get(), i, 0, n, out);
  }
  return out;
}

BitmapWalk::BitmapWalk(const Bitmap* b) : b_(bitmap_is_special(b) ? nullptr : b) {}

bool BitmapWalk::refill(std::size_t bytes) {
  batch_.clear();
  next_ = 0;
  if (b_ == nullptr) return false;
  const std::size_t n = chunk_bytes(b_);
  while (batch_.empty() && chunk_ < b_->chunks.size()) {
    ChunkPtr p(b_->chunks[chunk_]);
    if (!p || byte_ >= n) {
      ++chunk_;
      byte_ = 0;
      continue;
    }
    const std::size_t to = std::min(n, byte_ + bytes);
    collect_members(p.get(), chunk_, byte_, to, batch_);
    byte_ = to;
    bytes = kBatchBytes;  // a short first batch found nothing: go on as usual
  }
  return !batch_.empty();
}

void BitmapWalk::seek_after(std::uint32_t t) {
  batch_.clear();
  next_ = 0;
  if (b_ == nullptr) return;
  chunk_ = t / kChunkBits;
  byte_ = (t % kChunkBits) / 8;
  if (!refill(kSeekBatchBytes)) return;
  while (next_ < batch_.size() && batch_[next_] <= t) ++next_;
}

bool BitmapWalk::advance_across(std::size_t steps, std::uint32_t& t) {
  if (steps == 0) return false;
  while (steps > batch_.size() - next_) {
    steps -= batch_.size() - next_;
    if (!refill()) return false;
  }
  next_ += steps;
  t = batch_[next_ - 1];
  return true;
}

std::uint32_t bitmap_next(const Bitmap* b, std::uint32_t t) {
  if (bitmap_is_special(b)) return 0;
  std::uint64_t start = std::uint64_t{t} + 1;
  if (start > last_bit(b)) return 0;
  const std::size_t n = chunk_bytes(b);
  for (std::size_t i = start >> 15; i < b->chunks.size(); ++i) {
    std::uint32_t o = i == (start >> 15) ? static_cast<std::uint32_t>(start & (kChunkBits - 1)) : 0;
    ChunkPtr p(b->chunks[i]);
    if (!p) continue;
    std::size_t j = o >> 3;
    unsigned v = p.get()[j] & (0xFFu << (o & 7));
    for (;;) {
      if (v != 0)
        return static_cast<std::uint32_t>(i * kChunkBits + j * 8 +
                                          static_cast<unsigned>(std::countr_zero(v)));
      // Skip runs of empty bytes eight at a time.
      while (j + 9 <= n) {
        std::uint64_t w;
        std::memcpy(&w, p.get() + j + 1, 8);
        if (w != 0) break;
        j += 8;
      }
      if (++j >= n) break;
      v = p.get()[j];
    }
  }
  return 0;
}

std::uint32_t bitmap_prev(const Bitmap* b, std::uint32_t t) {
  if (bitmap_is_special(b)) return 0;
  const std::uint64_t last = last_bit(b);
  const std::uint64_t start = t == 0 ? last : std::min<std::uint64_t>(t - 1, last);
  for (std::size_t i = (start >> 15) + 1; i-- > 0;) {
    std::uint32_t o = i == (start >> 15) ? static_cast<std::uint32_t>(start & (kChunkBits - 1))
                                         : chunk_bits(b) - 1;
    ChunkPtr p(b->chunks[i]);
    if (!p) continue;
    std::size_t j = o >> 3;
    unsigned v = p.get()[j] & (0xFFu >> (7 - (o & 7)));
    for (;;) {
      if (v != 0)
        return static_cast<std::uint32_t>(i * kChunkBits + j * 8 +
                                          static_cast<unsigned>(std::bit_width(v)) - 1);
      while (j >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p.get() + j - 8, 8);
        if (w != 0) break;
        j -= 8;
      }
      if (j-- == 0) break;
      v = p.get()[j];
    }
  }
  return 0;
}

std::int32_t bitmap_index(Bitmap* b, std::uint32_t t) {
  if (bitmap_is_special(b)) return 1;
  if (t == 0) return clamp_count(std::uint64_t(bitmap_count(b)) + 1);
  // Members below t, counted chunk by chunk instead of stepping back one by one.
  const std::uint64_t limit = std::min<std::uint64_t>(t, last_bit(b) + 1);
  std::uint64_t below = 0;
  for (std::size_t i = 0; i < b->chunks.size() && i * std::uint64_t{kChunkBits} < limit; ++i) {
    ChunkPtr p(b->chunks[i]);
    if (!p) continue;
    std::uint64_t bits = std::min<std::uint64_t>(limit - i * kChunkBits, chunk_bits(b));
    below += count_bits(p.get(), bits >> 3);
    if ((bits & 7) != 0) below += static_cast<unsigned>(
        bits_in(p.get()[bits >> 3] & ((1u << (bits & 7)) - 1)));
  }
  return clamp_count(below + 1);
}

namespace {

// The bits set at bit positions [A, E) of the chunk bytes at P. Most ranges
// asked for are a few bytes long: those are counted here, inline.
std::uint64_t bits_between(const unsigned char* p, std::uint64_t a, std::uint64_t e) {
  if (a >= e) return 0;
  const std::uint64_t first = a >> 3, last = (e - 1) >> 3;
  const unsigned low = (0xFFu << (a & 7)) & 0xFFu, high = 0xFFu >> (7 - ((e - 1) & 7));
  if (first == last) return bits_in(p[first] & low & high);
  std::uint64_t n = bits_in(p[first] & low) + bits_in(p[last] & high);
  std::uint64_t j = first + 1;
  if (last - j > 64) {
    n += count_bits(p + j, last - j);
    return n;
  }
  for (; j + 8 <= last; j += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + j, 8);  // the bits counted do not depend on the byte order
    n += bits_in(w);
  }
  for (; j < last; ++j) n += bits_in(p[j]);
  return n;
}

}  // namespace

std::uint32_t bitmap_count_between(const Bitmap* b, std::uint32_t from, std::uint32_t to,
                                   bool& has_to) {
  return BitmapCounter(b).between(from, to, has_to);
}

const unsigned char* BitmapCounter::chunk(std::size_t i) {
  if (bytes_ != nullptr && held_ == i) return bytes_;
  const Handle h = b_->chunks[i];
  if (h == 0) return nullptr;
  release();
  bytes_ = static_cast<const unsigned char*>(handle_get_ptr(h));
  held_ = i;
  return bytes_;
}

void BitmapCounter::release() {
  if (bytes_ != nullptr) handle_release_ptr(b_->chunks[held_]);
  bytes_ = nullptr;
}

std::uint32_t BitmapCounter::between(std::uint32_t from, std::uint32_t to, bool& has_to) {
  has_to = false;
  if (b_ == nullptr || to <= from) return 0;
  const std::uint64_t last = last_bit(b_);
  const std::uint64_t end = std::min<std::uint64_t>(to, last + 1);  // past the range
  std::uint64_t n = 0;
  // Chunk by chunk; TO's bit is looked at with the last.
  for (std::uint64_t at = std::uint64_t{from} + 1; at <= std::min<std::uint64_t>(to, last);) {
    const std::uint64_t i = at / kChunkBits, base = i * kChunkBits;
    const std::uint64_t stop = std::min(end, base + kChunkBits);
    if (const unsigned char* p = chunk(static_cast<std::size_t>(i))) {
      n += bits_between(p, at - base, stop - base);
      if (to <= last && to / kChunkBits == i) {
        const std::uint64_t o = to - base;
        has_to = (p[o >> 3] >> (o & 7) & 1) != 0;
      }
    }
    at = base + kChunkBits;
  }
  return static_cast<std::uint32_t>(n);
}

bool bitmap_or_bytes(Bitmap* b, std::uint64_t byte_pos, const unsigned char* bytes,
                     std::size_t size) {
  if (bitmap_is_special(b)) return true;
  const std::size_t cb = chunk_bytes(b);
  bool all_kept = true;
  bool changed = false;
  for (std::size_t k = 0; k < size;) {
    std::uint64_t pos = byte_pos + k;
    std::uint64_t i = pos / cb;
    std::size_t off = static_cast<std::size_t>(pos % cb);
    std::size_t n = std::min(cb - off, size - k);
    if (i >= b->chunks.size()) {
      // Past the last chunk: nothing more can be kept.
      all_kept = all_kept && std::all_of(bytes + k, bytes + size, [](unsigned char c) { return c == 0; });
      break;
    }
    const unsigned char* src = bytes + k;
    k += n;
    if (std::all_of(src, src + n, [](unsigned char c) { return c == 0; })) continue;
    Handle& h = b->chunks[static_cast<std::size_t>(i)];
    if (h == 0 && (h = new_chunk(b)) == 0) continue;
    ChunkPtr p(h);
    if (!p) continue;
    for (std::size_t j = 0; j < n; ++j) p.get()[off + j] |= src[j];
    if (i == 0) p.get()[0] &= 0xFE;  // bit 0 never stands for a text
    changed = true;
  }
  if (changed) b->count = 0;
  return all_kept;
}

}  // namespace velt
