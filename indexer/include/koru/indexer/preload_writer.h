// The start-up tables, PRELOAD: a 316-byte header (marker -1, the textbase
// name in 9 bytes, 0x0300, 24, the highest field number, the number of texts
// at 260, and the descriptors {u32 offset, u16 length} of sections A, B, C,
// D and E at 268, 274, 280, 292 and 304), then the sections' bytes in that
// order. An empty section is absent (length 0, offset 0).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "koru/indexer/corpus.h"

namespace koru::indexer {

constexpr std::size_t kPreloadHeaderBytes = 316;

// Sections A..E; C is the word index's top directory, D the title directory.
using PreloadSectionBytes = std::array<std::string_view, 5>;

// Throws IndexError for a textbase name that is empty or longer than 8
// bytes, and for a section longer than 65535 bytes.
std::string build_preload(const Corpus& corpus, const PreloadSectionBytes& sections);
std::string build_preload(const std::string& name, const FieldSet& fields, std::uint32_t text_count,
                          const PreloadSectionBytes& sections);

}  // namespace koru::indexer
