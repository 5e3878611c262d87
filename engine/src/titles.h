// Titles: the title file (HEADER, component 8) read through the title
// directory that start-up preloads (PRELOAD section D): u16 b, then per
// title group the lowest text number it holds (u32). With r = 2^(b / 5119)
// runs per group, group i starts at segment 10 + 4 * r * i. A run is 4
// segments: u16 count m, m entries {u32 text number, u16 offset of the
// title from the run start} in ascending text number, then the
// NUL-terminated titles.
//
// Lookups read ahead adaptively: sequential lookups read up to 16 segments
// at a time, jumps shrink the read toward one run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velt {

constexpr std::size_t kTitleMaxLength = 126;
constexpr std::uint16_t kTitleFirstSegment = 10;
constexpr std::uint16_t kTitleRunSegments = 4;

// The title of text T into OUT (at most 126 characters and a NUL); OUT is
// empty, with error 11, when the directory or its group has no entry for T
// or the group's bytes are damaged. False in that case.
bool title_lookup(std::uint32_t t, char (&out)[128]);

// The title of the N-th text of LIST into BUFFER of SIZE bytes, cut to
// SIZE - 1 characters; false when the list has no N-th text or the title
// is empty.
bool list_title(std::int32_t list, std::int32_t n, char* buffer, std::int32_t size);

// The current read size in segments (4 to 16), and a fresh start (16, no
// previous lookup).
std::uint16_t title_read_size();
void titles_reset();

}  // namespace velt
