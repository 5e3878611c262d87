// The page-and-directory layout shared by the inverted index (WORDTEXT and
// its WRDTXT sub-files) and the numeric index (NUMB):
//   directory: u16 count, then count x {u32 smallest key, u16 segment};
//   page:      u16 count, then count x {u32 key, u16 offset of the key's
//              posting record from the page start}, then the records.
//
// Writing choices the readers leave open:
//  - Every page starts on a 2048-byte segment and, with its records, stays
//    within `page_bytes` (at most 8 segments): a page read asks for at least
//    8 segments, and a cached block may hold no more than that from the
//    page's first segment on.
//  - Entries go to pages in key order, filling each page before the next.
//  - A file with its own directory (sub-file, numeric index) keeps it from
//    segment 0, at most 8 segments (the directory read asks for 8), and its
//    pages after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace koru::indexer {

constexpr std::size_t kSegmentBytes = 2048;
constexpr std::size_t kMaxPageBytes = 8 * kSegmentBytes;
constexpr std::uint16_t kSubDirectorySegment = 0xFFFF;
// Directory entries that fit the 8 segments a directory read asks for.
constexpr std::size_t kMaxDirectoryEntries = (kMaxPageBytes - 2) / 6;

// A textbase that cannot be written within the formats' limits.
class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IndexEntry {
  std::uint32_t key;
  std::string_view record;  // a posting record (or one of a chain), held elsewhere
};

struct IndexPage {
  std::string bytes;
  std::uint32_t first_key = 0;
  bool continues_chain = false;  // its first entry continues the previous entry's chain
};

struct DirectoryEntry {
  std::uint32_t smallest_key;
  std::uint16_t segment;
};

// ENTRIES in key order, packed into pages of at most PAGE_BYTES. No entries
// give one empty page, so that every directory has an entry.
std::vector<IndexPage> pack_pages(const std::vector<IndexEntry>& entries, std::size_t page_bytes);

std::string encode_directory(const std::vector<DirectoryEntry>& directory);

struct PagedFile {
  std::string bytes;
  std::vector<DirectoryEntry> directory;
};

// PAGES laid out from segment FIRST_SEGMENT on, each on a segment boundary.
PagedFile lay_out_pages(const std::vector<IndexPage>& pages, std::size_t first_segment);

// PAGES in a file that holds its own directory at segment 0.
std::string file_with_directory(const std::vector<IndexPage>& pages);

}  // namespace koru::indexer
