/*
 * Packs index entries into pages of at most page_bytes, each page holding a 2-byte entry count,
 * then a 4-byte key and a 2-byte record offset per entry, then the records themselves.
 * lay_out_pages starts each page on a segment boundary and records its first key and starting
 * segment. file_with_directory puts that directory first, padded to whole segments, so the segment
 * numbers count from the start of the file. A page is marked as continuing a chain when the entry
 * just before its first entry has the continued flag set in its first record byte.
 */
#include "koru/indexer/paged_index.h"

#include "bitmap_postings.h"
#include "coding.h"

namespace koru::indexer {
namespace {

struct PageBuilder {
  std::vector<const IndexEntry*> entries;
  std::size_t record_bytes = 0;

  std::size_t size_with(const IndexEntry& e) const {
    // The 2-byte count, 6 bytes per entry with E included, and all record bytes: e.g. entries with
    // 10 and 20 bytes of records plus an E of 5 bytes give 2 + 18 + 35 = 55.
    return 2 + 6 * (entries.size() + 1) + record_bytes + e.record.size();
  }

  IndexPage finish(bool continues_chain) const {
    IndexPage page;
    page.continues_chain = continues_chain;
    page.first_key = entries.empty() ? 0 : entries.front()->key;
    std::string& out = page.bytes;
    velt::put_u16(out, static_cast<std::uint16_t>(entries.size()));
    std::size_t offset = 2 + 6 * entries.size();
    for (const IndexEntry* e : entries) {
      velt::put_u32(out, e->key);
      // Offsets count from the page start, past the whole key table, so the first record's offset
      // is 2 + 6 times the entry count.
      velt::put_u16(out, static_cast<std::uint16_t>(offset));
      offset += e->record.size();
    }
    for (const IndexEntry* e : entries) out += e->record;
    return page;
  }
};

bool continues(const IndexEntry* previous) {
  return previous && !previous->record.empty() &&
         (static_cast<unsigned char>(previous->record[0]) & velt::kPostingContinued);
}

}  // namespace

std::vector<IndexPage> pack_pages(const std::vector<IndexEntry>& entries, std::size_t page_bytes) {
  if (page_bytes > kMaxPageBytes) page_bytes = kMaxPageBytes;
  std::vector<IndexPage> pages;
  PageBuilder page;
  bool page_continues = false;
  const IndexEntry* previous = nullptr;
  for (const IndexEntry& e : entries) {
    // An entry that would not fit even alone on an empty page is rejected; records are never split
    // across pages.
    if (2 + 6 + e.record.size() > page_bytes)
      throw IndexError("a posting record of " + std::to_string(e.record.size()) +
                       " bytes does not fit a page of " + std::to_string(page_bytes));
    // An empty page always takes the next entry, so no finished page is empty except when ENTRIES
    // is empty, in which case one page with no entries and first key 0 is returned.
    if (!page.entries.empty() && page.size_with(e) > page_bytes) {
      pages.push_back(page.finish(page_continues));
      page = PageBuilder{};
    }
    // The continuation flag is set once per page, from the entry just before the page's first
    // entry.
    if (page.entries.empty()) page_continues = continues(previous);
    page.entries.push_back(&e);
    page.record_bytes += e.record.size();
    previous = &e;
  }
  pages.push_back(page.finish(page_continues));
  return pages;
}

std::string encode_directory(const std::vector<DirectoryEntry>& directory) {
  std::string out;
  velt::put_u16(out, static_cast<std::uint16_t>(directory.size()));
  for (const DirectoryEntry& d : directory) {
    velt::put_u32(out, d.smallest_key);
    velt::put_u16(out, d.segment);
  }
  return out;
}

PagedFile lay_out_pages(const std::vector<IndexPage>& pages, std::size_t first_segment) {
  PagedFile file;
  std::size_t segment = first_segment;
  for (const IndexPage& page : pages) {
    if (segment >= kSubDirectorySegment)
      throw IndexError("an index file would need more than 65534 segments");
    file.directory.push_back({page.first_key, static_cast<std::uint16_t>(segment)});
    // Pads to the segment this page starts at, relative to first_segment, so every page begins on
    // a segment boundary.
    file.bytes.resize((segment - first_segment) * kSegmentBytes);
    file.bytes += page.bytes;
    // Rounds up: a page one byte longer than a segment takes two segments.
    segment += (page.bytes.size() + kSegmentBytes - 1) / kSegmentBytes;
  }
  return file;
}

std::string file_with_directory(const std::vector<IndexPage>& pages) {
  if (pages.size() > kMaxDirectoryEntries)
    throw IndexError("an index directory would need more than " +
                     std::to_string(kMaxDirectoryEntries) + " entries");
  const std::size_t dir_bytes = 2 + 6 * pages.size();
  // The directory needs 2 + 6 bytes per page, rounded up to whole segments; e.g. 100 pages need
  // 602 bytes, so pages start at segment 1 whenever a segment holds at least 602 bytes.
  const std::size_t first = (dir_bytes + kSegmentBytes - 1) / kSegmentBytes;
  PagedFile paged = lay_out_pages(pages, first);
  std::string out = encode_directory(paged.directory);
  // Pads the directory to FIRST segments, so paged.bytes, which is laid out from segment FIRST,
  // starts exactly where the directory says.
  out.resize(first * kSegmentBytes);
  return out + paged.bytes;
}

}  // namespace koru::indexer
