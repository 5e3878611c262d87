#include "dict_pages.h"

#include <algorithm>

#include "cache.h"
#include "coding.h"
#include "component_length.h"
#include "engine_state.h"
#include "files.h"
#include "handles.h"
#include "index_checks.h"
#include "mapped_files.h"
#include "report.h"

namespace velt {
namespace {

constexpr std::uint16_t kPriority = 3;
// A page with all its records lies within the 31 segments that a block can
// hold. Our own pages fit in the first 8, and a first read takes just those:
// in a fresh process, where every new page of memory costs a fault, reading
// on for each of a wildcard's scattered words cost more in faults than the
// search took. A page whose table or wanted record runs past what that read
// holds is read again with every segment it may use.
constexpr std::uint16_t kPageSegments = 8;
constexpr std::uint16_t kDirectoryLeast = 8, kDirectoryWanted = 8;

DictPosition g_position;
// The keys the page of the last dict_find_page may hold: from its directory
// entry's smallest key up to the next entry's.
std::optional<std::uint32_t> g_page_low, g_page_high;

std::uint32_t preload_key() { return component_key(kCompPreload, 0); }

void note_page_keys(const IndexTable& directory, std::size_t i) {
  g_page_low = directory.entry(i).key;
  g_page_high = i + 1 < directory.count() ? std::optional(directory.entry(i + 1).key) : std::nullopt;
}

std::uint32_t wordtext_key() { return component_key(kCompWordText, 0); }

// While a lookup of many words runs, pages are read in place from the
// mapped file rather than through the block cache (see dict_lookup_any).
bool g_in_place = false;
// Whether read_segments went to the cache since this was last cleared.
bool g_cache_read = false;

// WANTED segments of KEY from FIRST on, as far as the file holds them, in
// place from its mapping; nullopt when the file cannot be mapped.
std::optional<std::span<const unsigned char>> mapped_segments(std::uint32_t key,
                                                              std::uint16_t first,
                                                              std::uint16_t wanted) {
  constexpr std::uint32_t kSegmentBits = 0x00FF0000u;
  const std::span<const unsigned char> file = mapped_file(component_open(key & ~kSegmentBits));
  if (file.empty()) return std::nullopt;
  // Bits 16-23 of the key are the high part of the segment number.
  const std::uint64_t start = ((std::uint64_t{key} >> 16 & 0xFF) << 16 | first) * kSegmentSize;
  if (start >= file.size()) return std::span<const unsigned char>();
  return file.subspan(static_cast<std::size_t>(start),
                      static_cast<std::size_t>(std::min<std::uint64_t>(
                          std::uint64_t{wanted} * kSegmentSize, file.size() - start)));
}

// Segments of KEY from FIRST on, as far as the cache holds them together.
std::span<const unsigned char> read_segments(std::uint32_t key, std::uint16_t first,
                                             std::uint16_t least, std::uint16_t wanted) {
  if (g_in_place) {
    if (const auto bytes = mapped_segments(key, first, std::max(least, wanted))) return *bytes;
  }
  g_cache_read = true;
  std::uint16_t available = 0;
  const unsigned char* p = cache_get(key, first, least, wanted, kPriority, &available);
  if (p == nullptr) return {};
  // Past the file's end the cache gives zeros, which are no entries.
  return within_file(key, first, {p, static_cast<std::size_t>(available) * kSegmentSize});
}

// The preloaded top directory, held in use while the object lives.
class TopDirectory {
 public:
  TopDirectory() : handle_(preload_section(kSectionC)) {
    if (handle_ == 0) return;
    data_ = static_cast<const unsigned char*>(handle_access(handle_));
    if (data_ == nullptr) handle_ = 0;
  }
  ~TopDirectory() {
    if (handle_ != 0) handle_release_ptr(handle_);
  }
  TopDirectory(const TopDirectory&) = delete;
  TopDirectory& operator=(const TopDirectory&) = delete;
  std::span<const unsigned char> bytes() const {
    if (data_ == nullptr) return {};
    return {data_, handle_size(handle_)};
  }

 private:
  Handle handle_;
  const unsigned char* data_ = nullptr;
};

// The directory of the current file: the preloaded one for WORDTEXT,
// segment 0 of any other.
std::span<const unsigned char> sub_directory(std::uint32_t key) {
  return read_segments(key, 0, kDirectoryLeast, kDirectoryWanted);
}

// Takes nothing: only the shape of a record is looked at.
class NoSink : public PostingSink {
 public:
  void text(std::uint32_t) override {}
  void slice(std::uint64_t, const unsigned char*, std::size_t) override {}
};

// True when BYTES hold the page's whole table and, for entry I when given,
// the whole posting record it points to.
bool page_holds(std::span<const unsigned char> bytes, std::optional<std::size_t> i) {
  const IndexTable page(bytes);
  if (page.count() < page.stored_count()) return false;
  if (!i || *i >= page.count()) return true;
  const std::uint16_t offset = page.entry(*i).value;
  if (offset == 0) return true;  // no record to read
  if (offset >= bytes.size()) return false;
  NoSink none;
  PostingHeader header;
  return decode_posting_record(bytes.subspan(offset), none, header) !=
         PostingStatus::kTruncated;
}

// The page at SEGMENT, held far enough for its table and for the record of
// the entry that PICK chooses from it (none: the table only).
template <typename Pick>
std::span<const unsigned char> read_page(std::uint32_t key, std::uint16_t segment, Pick pick) {
  // In place every segment the page may use costs nothing more, and what
  // the two reads below end with is then there at once.
  if (g_in_place) {
    if (const auto whole = mapped_segments(key, segment, kMaxBlockSegments)) return *whole;
  }
  std::span<const unsigned char> bytes =
      read_segments(key, segment, kPageSegments, kPageSegments);
  if (bytes.empty() || bytes.size() >= std::size_t{kMaxBlockSegments} * kSegmentSize)
    return bytes;
  if (page_holds(bytes, pick(IndexTable(bytes)))) return bytes;
  const std::span<const unsigned char> whole =
      read_segments(key, segment, kMaxBlockSegments, kMaxBlockSegments);
  return whole.empty() ? bytes : whole;
}

}  // namespace

IndexTable::IndexTable(std::span<const unsigned char> bytes) : bytes_(bytes) {
  ByteReader in(bytes.data(), bytes.size());
  stored_count_ = in.u16();
  if (!in.ok()) return;
  count_ = std::min<std::size_t>(stored_count_, in.remaining() / kIndexEntrySize);
}

std::optional<std::size_t> IndexTable::find_floor(std::uint32_t key) const {
  if (count_ == 0) return std::nullopt;
  std::size_t lo = 0, hi = count_;  // entries before lo have keys <= KEY
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (key < entry(mid).key) hi = mid;
    else lo = mid + 1;
  }
  return lo == 0 ? 0 : lo - 1;
}

std::optional<std::size_t> IndexTable::find_exact(std::uint32_t key) const {
  std::size_t lo = 0, hi = count_;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (entry(mid).key < key) lo = mid + 1;
    else hi = mid;
  }
  if (lo < count_ && entry(lo).key == key) return lo;
  return std::nullopt;
}

PostingBytes IndexTable::record(std::size_t i) const {
  const std::uint16_t offset = entry(i).value;
  if (i >= count_ || offset == 0 || offset >= bytes_.size()) return {};
  return bytes_.subspan(offset);
}

const DictPosition& dict_position() { return g_position; }
void dict_set_position(const DictPosition& position) { g_position = position; }

std::uint16_t dict_find_page(std::uint32_t id) {
  g_position = DictPosition{};
  g_position.key = wordtext_key();
  TopDirectory top;
  IndexTable directory(top.bytes());
  if (directory.count() == 0) report_damage(kDamageRange, preload_key());  // no section C
  index_table_sound_at(directory, false, preload_key(), kPreloadedTable);
  std::optional<std::size_t> i = directory.find_floor(id);
  if (!i) return kNoPage;
  note_page_keys(directory, *i);
  std::uint16_t segment = directory.entry(*i).value;
  if (segment == kNoPage) {
    // A sub-file: its own directory holds pages of that file only, and it
    // never names a further sub-file. A number with bit 6 set cannot name
    // one (the file layer reads that bit as its local-copy flag).
    if ((*i & kLocalCopyFlag) != 0) return kNoPage;
    g_position.key = component_key(kCompWrdTxt, static_cast<std::uint32_t>(*i));
    IndexTable sub(sub_directory(g_position.key));
    if (sub.count() == 0) report_damage(kDamageShort, g_position.key);
    index_table_sound_at(sub, false, g_position.key, 0, g_page_low, g_page_high);
    i = sub.find_floor(id);
    if (!i) return kNoPage;
    note_page_keys(sub, *i);
    segment = sub.entry(*i).value;
    if (segment == kNoPage) return kNoPage;
  }
  g_position.directory_index = static_cast<std::uint16_t>(*i);
  g_position.page_segment = segment;
  return segment;
}

namespace {

// Adds the texts of ID to RESULT (a new bitmap when it is none) and returns
// it; RESULT as it was when ID has no texts to give. The page's file key goes
// to KEY (0 when no page was read); the caller releases it.
Bitmap* lookup_into(Bitmap* result, std::uint32_t id, std::uint32_t& key) {
  key = 0;
  if (id == 0) return result;
  const std::uint16_t segment = dict_find_page(id);
  if (segment == kNoPage) return result;
  key = g_position.key;
  IndexTable page(read_page(key, segment, [id](const IndexTable& t) { return t.find_exact(id); }));
  if (page.count() == 0) report_damage(kDamageShort, key);
  index_table_sound_at(page, true, key, segment, g_page_low, g_page_high);
  std::optional<std::size_t> i = page.find_exact(id);
  if (i) {
    g_position.entry_index = static_cast<std::uint16_t>(*i);
    PostingBytes first = page.record(*i);
    const ReportScope in_page(key);
    if (!first.empty())
      result = bitmap_or_postings(result, first, [] { return dict_next_entry(); });
  }
  return result;
}

}  // namespace

Bitmap* dict_lookup(std::uint32_t id) {
  std::uint32_t key = 0;
  Bitmap* result = lookup_into(nullptr, id, key);
  if (key != 0) cache_release(key);
  return result;
}

Bitmap* dict_lookup_any(std::span<const std::uint32_t> ids, const std::function<bool()>& stop) {
  // A short list's pages stay unreleased until the list is done, so that
  // they do not push one another out on the way (a released block is the
  // first to go). A list spread over more blocks than the cache keeps
  // releases each page after use: that keeps most of the cache's blocks for
  // the next time round instead of cycling all of them out.
  constexpr std::size_t kHeldBlocks = kCacheSlots - 4;
  // A list of many words (a wildcard's) finds them on pages all over the
  // index, more than the cache keeps: each search cycled every one of them
  // through it again and copied each back from the blocks kept behind it.
  // Their pages are read in place from the mapped file instead, as the
  // words' numbers are; the cache keeps what it held.
  constexpr std::size_t kManyWords = 32;
  if (ids.size() > kManyWords && !g_in_place) {
    g_in_place = true;
    Bitmap* result = nullptr;
    for (std::uint32_t id : ids) {
      if (stop && stop()) {
        result = bitmap_free(result);
        break;
      }
      std::uint32_t key = 0;
      g_cache_read = false;
      result = lookup_into(result, id, key);
      // A file that could not be mapped was read through the cache.
      if (key != 0 && g_cache_read) cache_release(key);
    }
    g_in_place = false;
    return result;
  }
  Bitmap* result = nullptr;
  std::uint32_t keys[4] = {};
  std::size_t held = 0;
  bool holding = true;
  std::size_t blocks = 0;
  std::uint32_t block_key = 0;
  std::uint32_t block_first = 0;
  auto release_all = [&] {
    for (std::size_t k = 0; k < held; ++k) cache_release(keys[k]);
    held = 0;
  };
  for (std::uint32_t id : ids) {
    if (stop && stop()) {
      release_all();
      return bitmap_free(result);
    }
    std::uint32_t key = 0;
    result = lookup_into(result, id, key);
    if (key == 0) continue;
    if (!holding) {
      cache_release(key);
      continue;
    }
    // A page is read as a block of its own: each page not met just before
    // takes one more.
    const std::uint32_t first = g_position.page_segment;
    if (blocks == 0 || key != block_key || first != block_first) {
      ++blocks;
      block_key = key;
      block_first = first;
    }
    if (blocks > kHeldBlocks) {
      holding = false;
      release_all();
      cache_release(key);
      continue;
    }
    if (std::find(keys, keys + held, key) != keys + held) continue;
    if (held == std::size(keys)) {
      cache_release(keys[0]);
      std::copy(keys + 1, keys + held, keys);
      --held;
    }
    keys[held++] = key;
  }
  release_all();
  return result;
}

PostingBytes dict_next_entry() {
  if (g_position.page_segment == kNoPage) return {};
  std::size_t next = static_cast<std::size_t>(g_position.entry_index) + 1;
  IndexTable page(read_page(g_position.key, g_position.page_segment,
                            [next](const IndexTable&) { return std::optional<std::size_t>(next); }));
  if (next >= page.count()) {
    std::uint16_t segment = kNoPage;
    const std::size_t index = static_cast<std::size_t>(g_position.directory_index) + 1;
    if (g_position.key == wordtext_key()) {
      TopDirectory top;
      IndexTable directory(top.bytes());
      if (index < directory.count()) segment = directory.entry(index).value;
    } else {
      IndexTable directory(sub_directory(g_position.key));
      if (index < directory.count()) segment = directory.entry(index).value;
    }
    // The end of the directory, or a sub-file entry: the chain ends here.
    if (segment == kNoPage) {
      g_position.page_segment = kNoPage;
      return {};
    }
    g_position.directory_index = static_cast<std::uint16_t>(index);
    g_position.page_segment = segment;
    page = IndexTable(read_page(g_position.key, segment, [](const IndexTable&) {
      return std::optional<std::size_t>(0);
    }));
    next = 0;
    if (page.count() == 0) return {};
  }
  g_position.entry_index = static_cast<std::uint16_t>(next);
  return page.record(next);
}

}  // namespace velt
