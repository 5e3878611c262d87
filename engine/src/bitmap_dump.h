// Chunk dumps: the stored form of a bitmap inside saved bitmap files. For
// every present chunk in ascending order: its index (u16, little-endian)
// and its 2W bytes, exactly as held in memory (little-endian words).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "bitmap.h"

namespace velt {

// Writes B's chunk dump at FILE's position, adding 2 + 2W to BYTES_WRITTEN
// for each chunk written. False when a write fails (the chunks written so far
// are counted). Special values have no chunks and write an empty dump.
bool bitmap_write_chunks(const Bitmap* b, std::FILE* file, std::uint32_t& bytes_written);

// A new bitmap from the LENGTH-byte chunk dump at FILE's position, or
// kBitmapIgnored when an entry names a chunk index the geometry does not
// have. Reading never goes past LENGTH bytes; a dump that ends early (short
// file, cut-off length) gives the chunks read up to there.
Bitmap* bitmap_read_chunks(std::FILE* file, std::uint32_t length);

// The same from a dump held in memory; its size is the length.
Bitmap* bitmap_read_chunks(std::span<const unsigned char> dump);

}  // namespace velt
