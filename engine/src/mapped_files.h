// Positional files seen through read-only mappings of the whole file, kept
// from one search to the next until the next start-up: a word's occurrence
// data and a text's units are then read where the page cache holds them,
// without a copy into a window of our own and without a call per window.
// A file that cannot be mapped is read through windows as before.
#pragma once

#include <cstdint>
#include <span>

namespace velt {

// The whole of the open file FD, as it is now; empty when it cannot be
// mapped (or is empty). Stays valid until mapped_files_forget(), even when
// a later call for FD maps another file or size behind it.
std::span<const unsigned char> mapped_file(int fd);

// A new search begins: each file's identity and size are checked again at
// its next use (once a search, not at every window opened on it).
void mapped_files_check_again();

// Unmaps every file (a new start-up).
void mapped_files_forget();

}  // namespace velt
