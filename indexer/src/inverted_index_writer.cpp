/*
 * Builds inverted index files from a vocabulary. Every posting record of every field becomes a
 * keyed entry, the entries are sorted by key and packed into pages. Few pages go into one wordtext
 * file described by the top directory. Otherwise the pages are split into sub-files with their own
 * directories, and the top directory holds each sub-file's first key.
 */
#include "koru/indexer/inverted_index_writer.h"

#include <algorithm>

#include "koru/indexer/paged_index.h"

namespace koru::indexer {
namespace {

// Each record gets a key from its word, its field and its position in that field's record list.
std::vector<IndexEntry> index_entries(const Vocabulary& vocabulary) {
  std::vector<IndexEntry> entries;
  for (const VocabularyWord& w : vocabulary.words())
    for (const FieldPostings& p : w.postings)
      for (std::size_t i = 0; i < p.records.size(); ++i)
        entries.push_back({w.key(p.field, static_cast<std::uint32_t>(i)), p.records[i]});
  // Chain records of a word carry its reserved numbers, so key order keeps
  // every chain in consecutive entries.
  std::sort(entries.begin(), entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
  return entries;
}

}  // namespace

// Splits pages into [begin, end) groups of at most limit pages, moving a boundary back while the
// page at it continues a chain. With limit 4 and page 4 continuing a chain, the first group is (0,
// 3). If pages 1 to 4 all continue one chain, end stops at begin+1 and the call throws.
std::vector<std::pair<std::size_t, std::size_t>> group_pages(const std::vector<bool>& continues_chain,
                                                             std::size_t limit) {
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  const std::size_t count = continues_chain.size();
  std::size_t begin = 0;
  while (begin < count) {
    std::size_t end = std::min(count, begin + limit);
    while (end < count && end > begin + 1 && continues_chain[end]) --end;
    if (end < count && continues_chain[end]) throw IndexError("a posting chain is longer than a sub-file holds");
    groups.emplace_back(begin, end);
    begin = end;
  }
  return groups;
}

InvertedIndexFiles build_inverted_index(const Vocabulary& vocabulary,
                                        const InvertedIndexLayout& layout) {
  const std::vector<IndexPage> pages = pack_pages(index_entries(vocabulary), layout.page_bytes);
  InvertedIndexFiles files;
  // The limit is clamped to 1..kMaxTopEntries, so a zero limit still allows one page.
  if (pages.size() <= std::clamp<std::size_t>(layout.top_directory_limit, 1, kMaxTopEntries)) {
    PagedFile paged = lay_out_pages(pages, 0);
    files.wordtext = std::move(paged.bytes);
    files.top_directory = encode_directory(paged.directory);
    return files;
  }
  const std::size_t per_file =
      std::clamp<std::size_t>(layout.subfile_directory_limit, 1, kMaxDirectoryEntries);
  std::vector<DirectoryEntry> top;
  std::vector<bool> continues_chain;
  for (const IndexPage& page : pages) continues_chain.push_back(page.continues_chain);
  for (auto [begin, end] : group_pages(continues_chain, per_file)) {
    // Stops at kMaxSubfiles sub-files.
    if (files.subfiles.size() == kMaxSubfiles)
      throw IndexError("the inverted index needs more than 64 sub-files");
    top.push_back({pages[begin].first_key, kSubDirectorySegment});
    files.subfiles.push_back(file_with_directory(
        std::vector<IndexPage>(pages.begin() + static_cast<std::ptrdiff_t>(begin),
                               pages.begin() + static_cast<std::ptrdiff_t>(end))));
  }
  files.top_directory = encode_directory(top);
  return files;
}

}  // namespace koru::indexer
