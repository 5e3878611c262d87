// The inverted index: one entry per word identifier (word, field) holding its
// posting chain, in the page layout of paged_index.h.
//
// Small indexes keep every page in WORDTEXT, listed by the top directory,
// which start-up preloads (PRELOAD section C). When the pages outnumber
// `top_directory_limit`, the pages move to sub-files WRDTXT00, WRDTXT01, ...,
// each with its own directory at segment 0, and the top directory lists only
// the sub-files (segment 65535, sub-file number = entry index). Choices:
//  - at most 64 sub-files: the file layer takes bit 6 of a component number
//    as its local-copy flag, so numbers 64 and up would name other files;
//  - a chain never crosses into another sub-file (the reader does not
//    follow it there): sub-files are cut only before a page whose first
//    entry starts a word's chain;
//  - WORDTEXT is still written (empty) when sub-files hold the pages.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "koru/indexer/vocabulary.h"

namespace koru::indexer {

constexpr std::size_t kMaxSubfiles = 64;
// The preloaded directory lives in one handle of at most 65535 bytes.
constexpr std::size_t kMaxTopEntries = (0xFFFF - 2) / 6;

struct InvertedIndexLayout {
  std::size_t page_bytes = 16384;
  std::size_t top_directory_limit = 2730;  // 16 KB of preloaded directory
  std::size_t subfile_directory_limit = 2730;
};

struct InvertedIndexFiles {
  std::string wordtext;
  std::vector<std::string> subfiles;  // WRDTXT00, WRDTXT01, ...
  std::string top_directory;          // PRELOAD section C
};

// Sub-files of at most LIMIT pages, given whether each page's first entry
// continues the previous page's chain: [begin, end) each, cut only before a
// page that starts a chain. Throws IndexError for a chain longer than LIMIT.
std::vector<std::pair<std::size_t, std::size_t>> group_pages(const std::vector<bool>& continues_chain,
                                                             std::size_t limit);

InvertedIndexFiles build_inverted_index(const Vocabulary& vocabulary,
                                        const InvertedIndexLayout& layout);

}  // namespace koru::indexer
