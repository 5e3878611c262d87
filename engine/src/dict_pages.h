// The paged key index shared by the inverted index (WORDTEXT, WRDTXT%02d)
// and the numeric index (NUMB%04d):
//   directory: u16 count, count x {u32 smallest key of the page, u16 page
//              segment}; in the top directory of WORDTEXT (preload section
//              C) segment 65535 names sub-file WRDTXT%02d number = the
//              entry's index, whose segment 0 holds its own directory;
//   page:      u16 count, count x {u32 key, u16 offset from the page start
//              to the key's first posting record}, sorted by key.
// A page and its records lie within the segments read for it; what is not
// there is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "bitmap.h"
#include "bitmap_postings.h"
#include "coding.h"

namespace velt {

constexpr std::uint16_t kNoPage = 65535;
constexpr std::size_t kIndexEntrySize = 6;

struct IndexEntryView {
  std::uint32_t key = 0;
  std::uint16_t value = 0;  // segment (directory) or offset (page)
};

// A bounded view of a directory or a page: the count is cut to the entries
// that the bytes actually hold.
class IndexTable {
 public:
  explicit IndexTable(std::span<const unsigned char> bytes);
  std::size_t count() const { return count_; }
  std::uint16_t stored_count() const { return stored_count_; }
  // The number of bytes the table was read from.
  std::size_t size() const { return bytes_.size(); }
  IndexEntryView entry(std::size_t i) const {
    if (i >= count_) return {};
    const unsigned char* p = bytes_.data() + 2 + i * kIndexEntrySize;
    return {decode_u32(p), decode_u16(p + 4)};
  }
  // Last entry whose key <= KEY (0 when KEY is below all); nullopt when empty.
  std::optional<std::size_t> find_floor(std::uint32_t key) const;
  // First entry whose key equals KEY.
  std::optional<std::size_t> find_exact(std::uint32_t key) const;
  // The posting bytes at an entry's offset up to the end of the bytes held;
  // empty for offset 0 or an offset outside them.
  PostingBytes record(std::size_t i) const;

 private:
  std::span<const unsigned char> bytes_;
  std::uint16_t stored_count_ = 0;
  std::size_t count_ = 0;
};

// Where the last lookup stopped: the file, its directory entry, the page
// segment and the page entry. Valid until the next lookup.
struct DictPosition {
  std::uint32_t key = 0;
  std::uint16_t directory_index = 0;
  std::uint16_t page_segment = kNoPage;
  std::uint16_t entry_index = 0;
};
const DictPosition& dict_position();
// The numeric search sets the position of an entry it reads itself, so that
// continued records follow on from there.
void dict_set_position(const DictPosition& position);

// The page segment in WORDTEXT or its sub-file that may hold ID; kNoPage
// when no directory can be read. Sets the file and directory entry.
std::uint16_t dict_find_page(std::uint32_t id);

// A new bitmap of the texts of ID, or nullptr (none) when ID is 0, not in
// the index, or its page cannot be read.
Bitmap* dict_lookup(std::uint32_t id);

// The texts of any of IDS (the union of their dict_lookup), built in one
// bitmap; the pages read are released when the list is done rather than
// after each word. nullptr when none has texts, or when STOP says so between
// two words.
Bitmap* dict_lookup_any(std::span<const std::uint32_t> ids, const std::function<bool()>& stop);

// The posting record of the entry after the current one in key order,
// crossing into the next page of the same directory; empty at the end.
PostingBytes dict_next_entry();

}  // namespace velt
