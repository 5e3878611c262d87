// Saved lists: a result list written to a file as one record, with its
// textbase handle, its query terms and its bitmap's chunk dump, so that a
// search can be kept across runs and loaded again as a new list.
//
// Record, little-endian: u32 total length (this field included), i32
// textbase handle, the terms in chain order (i32 type, u8 field, then for
// word types u16 length and the word's bytes, for proximity its u32 value),
// i32 0 ending the terms, u32 length of the chunk dump, the chunk dump. The
// parent and the field mask are not kept: a loaded list has every field bit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velt {

// The record of LIST, or none when LIST names no list (special values have
// nothing to save) or the record would not fit its 32-bit length.
std::optional<std::string> saved_list_encode(std::int32_t list);

// Registers the list held by the whole RECORD (as far as its total length)
// and returns its handle, which may be a special list (a dump without
// members is the empty list). None when the record is malformed: lengths
// that disagree with each other or with the bytes there are, a term cut
// short, a dump that does not fit the textbase's chunk geometry.
std::optional<std::int32_t> saved_list_decode(std::span<const unsigned char> record);

// Writes LIST's record at FD's position; true when all of it was written.
bool saved_list_write(int fd, std::int32_t list);
// The same at byte OFFSET of PATH, created when missing, never shortened.
bool saved_list_write_at(const char* path, std::uint32_t offset, std::int32_t list);

// Reads the record at FD's position, leaving FD after it, and registers it.
// TOTAL_LENGTH (when given) gets the record's length. A record that cannot
// be read whole or is malformed gives the empty list with a length of 0,
// which no record has.
std::int32_t saved_list_read(int fd, std::uint32_t* total_length);
// The same from byte OFFSET of PATH; the empty list and length 0 when PATH
// cannot be opened.
std::int32_t saved_list_read_at(const char* path, std::uint32_t offset,
                                std::uint32_t* total_length);

}  // namespace velt
