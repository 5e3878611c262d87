// Text-number bitmaps: the engine's set of texts. One bit per text number,
// kept in chunks of W 16-bit words (at most 4096 bytes, one handle each);
// a chunk without members has no handle at all.
//
// Chunk bytes are kept in their stored order (little-endian words), so bit
// t of a chunk is bit (t & 7) of byte (t >> 3), on any host, and the stored
// forms (posting slices, chunk dumps) copy straight in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "handles.h"

namespace velt {

struct Bitmap {
  std::int32_t count = 0;       // cached member count; 0: count again on demand
  std::int32_t references = 1;  // wider than 16 bits so that sharing cannot wrap it
  // The geometry this bitmap was made with: every access is bounded by it,
  // so a bitmap that outlives a geometry change stays safe to use.
  std::uint16_t words = 1;      // W, words per chunk
  std::vector<Handle> chunks;   // C slots; 0 when the chunk has no members
};

// Special values, accepted wherever a bitmap is and never dereferenced:
// nullptr is the empty set, "ignored" constrains nothing, "failed" is the
// result of a cancelled or failed evaluation.
inline Bitmap* const kBitmapIgnored = reinterpret_cast<Bitmap*>(std::intptr_t{-1});
inline Bitmap* const kBitmapFailed = reinterpret_cast<Bitmap*>(std::intptr_t{-2});

inline bool bitmap_is_special(const Bitmap* b) {
  return b == nullptr || b == kBitmapIgnored || b == kBitmapFailed;
}

// Chunk index C is kept to 16 bits by the stored forms (chunk dumps carry a
// 16-bit index), so at most 65536 chunks: texts up to 2^31 - 1.
constexpr std::uint32_t kBitmapMaxChunks = 65536;
constexpr std::uint32_t kChunkBits = 32768;

// Sets W and C for bitmaps made from now on, from the text count N.
void bitmap_set_geometry(std::uint32_t n);
std::uint16_t bitmap_words_per_chunk();
std::uint32_t bitmap_chunk_count();

Bitmap* bitmap_new();
void bitmap_clear(Bitmap* b);
Bitmap* bitmap_free(Bitmap* b);  // always returns nullptr
Bitmap* bitmap_addref(Bitmap* b);
std::int32_t bitmap_copy(Bitmap* dest, Bitmap* source);

// Combining: returns the result (usually A changed in place) and releases
// one reference of B, which the caller must not use afterwards.
Bitmap* bitmap_and(Bitmap* a, Bitmap* b);
Bitmap* bitmap_or(Bitmap* a, Bitmap* b);
Bitmap* bitmap_minus(Bitmap* a, Bitmap* b);

std::int32_t bitmap_count(Bitmap* b);
bool bitmap_check(const Bitmap* b, std::uint32_t t);
void bitmap_set(Bitmap* b, std::uint32_t t);
void bitmap_cut(Bitmap* b, std::uint32_t t);
std::uint32_t bitmap_next(const Bitmap* b, std::uint32_t t);
std::uint32_t bitmap_prev(const Bitmap* b, std::uint32_t t);
std::int32_t bitmap_index(Bitmap* b, std::uint32_t t);
// The number of members of B above FROM and below TO; HAS_TO tells whether
// TO is one. Texts outside B's geometry are simply not members (nothing is
// reported). Counted by words: for walks that pass over many members.
std::uint32_t bitmap_count_between(const Bitmap* b, std::uint32_t from, std::uint32_t to,
                                   bool& has_to);
// Counts as bitmap_count_between does, keeping the chunk it last looked at
// locked until a count needs another one (or the counter ends): a walk that
// counts its way along a text set asks about one chunk many times over.
// Bitmap chunks are fixed handles, so the lock costs nothing in memory. The
// bitmap must outlive the counter (or be released from it first).
class BitmapCounter {
 public:
  explicit BitmapCounter(const Bitmap* b) : b_(bitmap_is_special(b) ? nullptr : b) {}
  ~BitmapCounter() { release(); }
  BitmapCounter(const BitmapCounter&) = delete;
  BitmapCounter& operator=(const BitmapCounter&) = delete;
  std::uint32_t between(std::uint32_t from, std::uint32_t to, bool& has_to);
  void release();

 private:
  // The bytes of chunk I, locked and held; null when it has no members.
  const unsigned char* chunk(std::size_t i);
  const Bitmap* b_;
  std::size_t held_ = 0;  // the chunk held, while bytes_ is not null
  const unsigned char* bytes_ = nullptr;
};
// The members of B from 1 on, ascending, as bitmap_next gives them one by
// one (none for a special value): for walks that go through most of them.
std::vector<std::uint32_t> bitmap_members(const Bitmap* b);

// The members of a bitmap from 1 on, ascending, as bitmap_members gives
// them, but read a few hundred bytes of the bitmap at a time: a walk over a
// large set holds a small buffer instead of the whole list. The bitmap must
// not change while it is walked.
class BitmapWalk {
 public:
  explicit BitmapWalk(const Bitmap* b);
  // The member STEPS (at least 1) places after the last one given (the
  // first member counts as 1 place after the start) into T; false, T
  // unchanged, when the set has fewer.
  bool advance(std::size_t steps, std::uint32_t& t) {
    // Most steps stay within the batch: no call for them.
    if (steps != 0 && steps <= batch_.size() - next_) {
      next_ += steps;
      t = batch_[next_ - 1];
      return true;
    }
    return advance_across(steps, t);
  }
  // Goes on from member T as if it had just been given: the next advance
  // counts from the first member after T.
  void seek_after(std::uint32_t t);

 private:
  static constexpr std::size_t kBatchBytes = 512;
  // A walk that goes on from a text decodes a short batch first: it may
  // soon go on from another.
  static constexpr std::size_t kSeekBatchBytes = 16;
  bool advance_across(std::size_t steps, std::uint32_t& t);
  bool refill(std::size_t bytes = kBatchBytes);
  const Bitmap* b_;
  std::size_t chunk_ = 0;  // where the next batch starts
  std::size_t byte_ = 0;
  std::vector<std::uint32_t> batch_;
  std::size_t next_ = 0;  // the first member of the batch not given yet
};

// Keeps chunk handle H locked while the object lives (null: no pointer).
class ChunkPtr {
 public:
  explicit ChunkPtr(Handle h);
  ~ChunkPtr();
  ChunkPtr(const ChunkPtr&) = delete;
  ChunkPtr& operator=(const ChunkPtr&) = delete;
  unsigned char* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  Handle h_;
  unsigned char* p_;
};

// Adds members to a bitmap one at a time as bitmap_set does, keeping the
// chunk of the last one locked while the next ones fall in the same chunk:
// a posting record's texts come in runs of one chunk, and locking the chunk
// for each of them cost more than setting its bit. Nothing else may use the
// bitmap or lock handles between two set() calls; release() (or the end of
// the object) unlocks the chunk.
class BitmapSetter {
 public:
  explicit BitmapSetter(Bitmap* b) : b_(b) {}
  ~BitmapSetter() { release(); }
  BitmapSetter(const BitmapSetter&) = delete;
  BitmapSetter& operator=(const BitmapSetter&) = delete;
  void set(std::uint32_t t);
  void release();

 private:
  Bitmap* b_;
  std::size_t chunk_ = 0;  // the chunk held, while bytes_ is not null
  unsigned char* bytes_ = nullptr;
};

// ORs BYTES, laid out as chunk bytes starting at byte BYTE_POS of the chunk
// array, into B (creating chunks as needed). Bytes that fall outside B's
// geometry are dropped; returns false if any of them had a bit set.
bool bitmap_or_bytes(Bitmap* b, std::uint64_t byte_pos, const unsigned char* bytes,
                     std::size_t size);

}  // namespace velt
